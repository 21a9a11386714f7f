#include "characters/Reward5X.h"

#include "gameplay/PlayerManager.h"
#include "platform/ComponentRegistry.h"
#include "platform/World.h"

namespace mobrix {

void Reward5X::Awake() {
    if (instance && instance.get() != this) {
        world().Destroy(this);  // the scene keeps one wheel; its object stays
        return;
    }
    instance = this;
}

void Reward5X::ClaimAfterAd() {
    multi = true;
    if (PlayerManager::PlayerManagerInstance) PlayerManager::PlayerManagerInstance->win = true;
}

void Reward5X::Describe(TypeBuilder<Reward5X>& t) {
    t.Field("multi", &Reward5X::multi).Field("PointerStopedAt", &Reward5X::PointerStopedAt, 0, kMaxMultiplier);
    t.Operation("ClaimAfterAd", &Reward5X::ClaimAfterAd);
}

}  // namespace mobrix
