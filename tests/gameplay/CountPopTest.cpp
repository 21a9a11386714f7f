#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/CountPop.h"
#include "platform/ComponentRegistry.h"
#include "platform/EngineComponents.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "registry/GameComponents.h"

namespace mobrix {
namespace {

constexpr float kStep = 1.0f / 60;

// A squad's counter and the numbers that float beside it as the count goes through `counts`,
// one a frame from the second on (the first is the count as the run finds it).
struct Pops {
    ComponentRegistry registry;
    PrefsStore prefs;
    Log log;
    World world{registry, prefs, log, 1};
    GameObject* label = nullptr;
    CountPop pop;

    Pops() {
        RegisterGame(registry);
        InstallEngineSystems(world);
        log.Quiet();
        label = world.CreateObject("Label");
        label->SetPosition({0, 1, 0});
    }
    void Count(int n) {
        pop.Refresh(world, label, n);
        world.Step(kStep);
    }
    const TextMesh* Shown() const {
        const GameObject* o = world.Find("CountPop");
        return o ? o->GetComponent<TextMesh>() : nullptr;
    }
};

TEST(CountPopTest, AChangeFloatsUpSignedInItsColourAndIsGoneAfterItsRise) {
    struct Case {
        int from, to;
        const char* text;
        bool green;
    };
    for (const Case& c : {Case{10, 22, "+12", true}, Case{10, 4, "-6", false}}) {
        SCOPED_TRACE(c.text);
        Pops p;
        p.Count(c.from);
        EXPECT_EQ(p.Shown(), nullptr) << "the count as found is no change";
        p.Count(c.to);
        const TextMesh* t = p.Shown();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->text, c.text);
        EXPECT_EQ(t->color.g > t->color.r, c.green);
        const float startY = t->gameObject()->position().y;
        for (int k = 0; k < 30; ++k)
            p.Count(c.to);
        ASSERT_NE(p.Shown(), nullptr);
        EXPECT_GT(p.Shown()->gameObject()->position().y, startY + 0.5f) << "it rises";
        for (int k = 0; k < 60; ++k)
            p.Count(c.to);
        EXPECT_EQ(p.Shown(), nullptr) << "gone once it has risen and faded";
    }
}

TEST(CountPopTest, ChangesCloseTogetherAddUpAndASignChangeOrAPauseStartsAnew) {
    Pops p;
    p.Count(20);
    // A trap taking one member a frame for five frames: one number, "-5".
    for (int n = 19; n >= 15; --n)
        p.Count(n);
    ASSERT_NE(p.Shown(), nullptr);
    EXPECT_EQ(p.Shown()->text, "-5");
    // A gain right after is a number of its own: the loss keeps its "-5" rather than turning "+5".
    p.Count(25);
    ASSERT_NE(p.Shown(), nullptr);
    EXPECT_EQ(p.Shown()->text, "-5");
    // A hidden counter shows nothing new.
    p.label->SetActive(false);
    p.Count(40);
    p.label->SetActive(true);
    for (int k = 0; k < 120; ++k)
        p.Count(40);
    EXPECT_EQ(p.Shown(), nullptr) << "nothing was shown for the change made while hidden";
}

}  // namespace
}  // namespace mobrix
