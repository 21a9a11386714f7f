// The rewarded-video service on its own, with stand-ins for a screen and the ad controller: what a
// request shows and asks for, with and without a network; that each reward reaches the receiver
// connected for its type, once; and that a screen gone before its video ends gets nothing, with
// nothing left waiting on it.
#include <gtest/gtest.h>

#include <string>

#include "platform/Device.h"
#include "platform/EngineComponents.h"
#include "platform/World.h"
#include "services/RewardedVideo.h"
#include "support/TestWorld.h"

namespace mobrix {
namespace {

// Stands in for the ad controller: its reward-type field and its request for a video.
class FakeAds : public Component {
public:
    std::string rewardType;
    int shown = 0;
    void ShowRewardedAd() { ++shown; }
};

// Stands in for a screen that offers rewards and carries the busy indicator and the pop-up.
class Offer : public Component {
public:
    Ref<GameObject> busy;
    Ref<GameObject> noNet;
    int skips = 0;
    int coinFrames = 0;  // frames its routine receiver has run
    void Skip() { ++skips; }
    Routine Coins() {
        for (;;) {
            ++coinFrames;
            co_await NextFrame();
        }
    }
    Routine Ask(RewardType type) { co_await RewardedVideo::Request(world(), type); }
};

struct Stage : TestWorld {
    explicit Stage(bool reachable = true, bool withAds = true) {
        InstallEngineSystems(world);
        world.GetSystem<Device>()->ForceReachable(reachable);
        offer = world.CreateObject("Screen")->AddComponent<Offer>();
        offer->busy = world.CreateObject("Busy");
        offer->noNet = world.CreateObject("NoNet");
        offer->busy->SetActive(false);
        offer->noNet->SetActive(false);
        RewardedVideo::ShowOn<&Offer::busy, &Offer::noNet>(*offer);
        RewardedVideo::Receive<&Offer::Skip>(RewardType::SkipReward, *offer);
        RewardedVideo::Receive<&Offer::Coins>(RewardType::XtraCoins, *offer);
        if (withAds) {
            ads = world.CreateObject("Ads")->AddComponent<FakeAds>();
            RewardedVideo::FetchWith<&FakeAds::rewardType, &FakeAds::ShowRewardedAd>(*ads);
        }
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
    bool Busy() const { return offer && offer->busy->activeSelf(); }
    bool NoNet() const { return offer && offer->noNet->activeSelf(); }

    Ref<Offer> offer;
    Ref<FakeAds> ads;
};

TEST(RewardedVideo, ARequestShowsTheBusyIndicatorAndAsksForAVideoOrShowsThePopUpForASecond) {
    struct Case {
        const char* name;
        bool reachable, withAds;
        bool busyWhileWaiting, busyAfter, popUpWhileWaiting;
        int shown;
    };
    const Case cases[] = {
        {"network", true, true, true, true, false, 1},
        {"network, no ad controller", true, false, true, false, false, 0},
        {"no network", false, true, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s(c.reachable, c.withAds);
        s.offer->busy->SetActive(!c.reachable);  // without a network a shown indicator goes
        s.offer->StartCoroutine(s.offer->Ask(RewardType::XtraCoins));
        if (s.ads) {
            EXPECT_EQ(s.ads->rewardType, "XtraCoins") << "set at once";
        }
        s.Seconds(0.9f);
        EXPECT_EQ(s.Busy(), c.busyWhileWaiting);
        EXPECT_EQ(s.NoNet(), c.popUpWhileWaiting);
        if (s.ads) {
            EXPECT_EQ(s.ads->shown, 0);
        }
        s.Seconds(0.6f);
        EXPECT_EQ(s.Busy(), c.busyAfter);
        EXPECT_FALSE(s.NoNet()) << "the pop-up stays one second";
        if (s.ads) {
            EXPECT_EQ(s.ads->shown, c.shown);
        }
    }
}

TEST(RewardedVideo, EachRewardReachesTheReceiverConnectedForItsTypeOnce) {
    Stage s;
    std::string rewardType = "SkipReward";
    RewardedVideo::Route(rewardType);
    EXPECT_EQ(s.offer->skips, 1);
    EXPECT_EQ(rewardType, "none");
    RewardedVideo::Route(rewardType);  // "none" routes nowhere
    EXPECT_EQ(s.offer->skips, 1);

    // A routine receiver runs on the screen, so it ends with it.
    rewardType = "XtraCoins";
    RewardedVideo::Route(rewardType);
    EXPECT_EQ(rewardType, "none");
    s.Frames(3);
    EXPECT_GE(s.offer->coinFrames, 3);

    // A type no screen has connected in this world (a stand-in of another test may linger only as
    // a gone component) keeps its name; so does a name that is no type.
    for (const char* kept : {"giftBox", "Coins"}) {
        rewardType = kept;
        RewardedVideo::Route(rewardType);
        EXPECT_EQ(rewardType, kept);
    }

    s.world.Destroy(s.offer->gameObject());
    s.Frames(1);
    ASSERT_FALSE(s.offer) << "the screen is gone";
    rewardType = "SkipReward";
    RewardedVideo::Route(rewardType);
    EXPECT_EQ(rewardType, "SkipReward") << "dropped: left as it was";
    EXPECT_FALSE(RewardedVideo::Receives(RewardType::SkipReward));
}

TEST(RewardedVideo, AScreenLeftWhileItsRequestWaitsAsksForNothing) {
    Stage s;
    s.offer->StartCoroutine(s.offer->Ask(RewardType::SkipReward));
    s.Seconds(0.5f);
    s.world.Destroy(s.offer->gameObject());
    s.Seconds(2);
    EXPECT_EQ(s.ads->shown, 0);
    // The busy indicator and the pop-up went with the screen: showing them does nothing.
    RewardedVideo::ShowBusy(true);
    RewardedVideo::ShowNoNetwork(true);
}

}  // namespace
}  // namespace mobrix
