// Enemy: the mark of an enemy object, the scene object on the track (tagged "enemy") whose trigger
// starts a clash and whose child 1 is the enemy group (enemyManager). It has no behaviour.
//
//     {"name": "Enemy", "tag": "enemy", "components": [{"type": "Enemy"}, {"type": "BoxCollider", ...}],
//      "children": [{"name": "Label", ...}, {"name": "Group", "components": [{"type": "enemyManager"}]}]}
#pragma once

#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class Enemy : public Component {
public:
    static void Describe(TypeBuilder<Enemy>& t);
};

}  // namespace mobrix
