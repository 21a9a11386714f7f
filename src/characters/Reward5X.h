// Reward5X: the multiplier wheel on the win panel. An authored clip swings its pointer over bands
// of 2, 3 and 5; the claim button freezes the pointer and asks for a video, and the watched video
// earns the multiplier under it. The level screen then pays that many times the reward.
//
//     {"type": "Reward5X", "pointer": {"ref": "./Dial/Pointer"}}     // child 0 holds the clip's Animator
//     {"type": "Button", "target": {"ref": "..."}, "component": "Reward5X", "operation": "Claim"}
//     if (Reward5X::instance && Reward5X::instance->multi) reward *= Reward5X::instance->PointerStopedAt;
//
// Bands, by the pointer's wrapped angle a (its world Euler z; open intervals, first match):
// 53 < a < 78: 2; 18 < a < 53: 3; -18 < a < 18: 5; -47 < a < -18: 3; -78 < a < -47: 2. Elsewhere,
// or exactly on a boundary, the multiplier stays what it last was (0 before any band). Each frame
// in a band logs the multiplier.
#pragma once

#include <optional>

#include "platform/Animator.h"
#include "platform/Component.h"

namespace mobrix {

template <typename T>
class TypeBuilder;

class Reward5X : public Component {
public:
    static inline Ref<Reward5X> instance;
    // The largest multiplier content may set (content/README.md, "Limits").
    static constexpr int kMaxMultiplier = 100;

    Ref<Transform> pointer;
    int PointerStopedAt = 0;  // the multiplier under the pointer
    Ref<Animator> rewardAnimation;
    bool multi = false;  // the claim's video was watched
    // The claim button (optional): once the claim is spent it takes no more presses and greys.
    Ref<GameObject> claimButton;

    void Awake() override;
    void Start() override;
    void Update() override;

    void Claim();
    // The claim is spent: its video paid, or the player went on (CONTINUE) and the level screen
    // counts the reward in (a video now would play over the next level and pay nothing).
    bool Spent() const;
    // The level screen's word that the player went on without the claim.
    void WentOn() { wentOn_ = true; }
    Routine ClaimIE();
    Routine MakeNoNetFalse();
    // The claim's video was watched: the wheel's multiplier is earned, and the level screen counts
    // the multiplied reward in on its next frame.
    void ClaimAfterAd();

    // Degrees into (-180, 180].
    static float WrapAngle(float angle);
    // The multiplier of the band holding the wrapped angle `a`, or nothing between bands.
    static std::optional<int> Band(float a);

    static void Describe(TypeBuilder<Reward5X>& t);

private:
    float PointerAngle() const;
    // Greys the claim button and makes it take no presses.
    void SpendButton();
    bool claiming_ = false;  // a claim is on its way to the video: a second press adds nothing
    bool wentOn_ = false;
};

}  // namespace mobrix
