#include "gameplay/Enemy.h"

#include "platform/ComponentRegistry.h"

namespace mobrix {

void Enemy::Describe(TypeBuilder<Enemy>& /*t*/) {}

}  // namespace mobrix
