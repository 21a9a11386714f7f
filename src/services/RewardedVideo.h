// RewardedVideo: the one road of a rewarded video, from the screen that offers a reward to the
// screen that gets it. It owns the request (network check, busy indicator, the wait, the ad
// controller's video), the no-network pop-up, and the route of a watched video to its receiver.
//
//     void char_reward::Awake() {    // a screen says, by type, what gets its reward
//         RewardedVideo::Receive<&char_reward::CharRewardAfterAd>(RewardType::SplChar, *this);
//     }
//     co_await RewardedVideo::Request(world(), RewardType::SplChar);   // from the screen's routine
//     // ... the video is watched: 0.5 s later the ad controller routes it: CharRewardAfterAd()
//
// Request: the ad controller's rewardType := the type's name; with a network, the busy indicator,
// 1.4 s, then the controller's ShowRewardedAd (no controller: the indicator is hidden again);
// without one, the indicator hidden, the no-network pop-up for 1 s, and no video.
//
// Route, first match in RewardType's order: a type whose receiver is alive sets rewardType to
// "none" and then calls it; one whose receiver is gone (its scene was left) is dropped and leaves
// rewardType as it was; a name that is no type does nothing.
//
// Who fills the slots, each on its Awake: every offering screen its receiver; the level screen
// (UIManager) the busy indicator and the pop-up, which every scene that offers a video carries;
// the ad controller itself as the one that fetches the videos. A slot whose component is gone
// reads empty, as a singleton of an unloaded scene does.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/Component.h"
#include "platform/Sink.h"

namespace mobrix {

class World;

// What a rewarded video grants, in the order the route tries them.
enum class RewardType { SkipReward, Claim5xreward, SplChar, XtraCoins, giftBox };
inline constexpr std::array<RewardType, 5> kRewardTypes{RewardType::SkipReward, RewardType::Claim5xreward,
                                                        RewardType::SplChar, RewardType::XtraCoins,
                                                        RewardType::giftBox};
// The name the ad controller's rewardType holds and its reward line shows: "SkipReward", ...
const char* RewardTypeName(RewardType type);

class RewardedVideo {
public:
    // The screen's receiver of `type`: a member function of no arguments (a routine is started).
    template <auto Method, typename T>
    static void Receive(RewardType type, T& screen) {
        receivers_[static_cast<size_t>(type)].template Connect<Method>(screen);
    }
    // The busy indicator and the no-network pop-up, as fields of the screen that carries them.
    template <auto Busy, auto NoNetwork, typename T>
    static void ShowOn(T& screen) {
        busy_.template Connect<Busy>(screen);
        noNetwork_.template Connect<NoNetwork>(screen);
    }
    // The ad controller: its reward-type field and its request for a video.
    template <auto RewardTypeField, auto ShowVideo, typename T>
    static void FetchWith(T& controller) {
        rewardType_.template Connect<RewardTypeField>(controller);
        showVideo_.template Connect<ShowVideo>(controller);
    }

    // A screen's request, to co_await from its own routine: a screen that goes away stops it.
    static Routine Request(World& world, RewardType type);
    // After a second: the pop-up hidden (the screens' MakeNoNetFalse).
    static Routine HideNoNetworkLater();

    static void ShowBusy(bool visible);
    static void ShowNoNetwork(bool visible);
    // The watched video's reward to its receiver, by the controller's `rewardType` (see above).
    static void Route(std::string& rewardType);

    // Whether a live receiver waits for `type`.
    static bool Receives(RewardType type) { return bool(receivers_[static_cast<size_t>(type)]); }

private:
    static inline std::array<Sink<void()>, kRewardTypes.size()> receivers_;
    static inline Sink<Ref<GameObject>()> busy_;
    static inline Sink<Ref<GameObject>()> noNetwork_;
    static inline Sink<std::string&()> rewardType_;
    static inline Sink<void()> showVideo_;
};

}  // namespace mobrix
