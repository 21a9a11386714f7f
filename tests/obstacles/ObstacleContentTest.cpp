// The traps' content: every trap template and material loads, each trap template carries its
// class on an object with a trigger collider, and every trap's test scene (level 1 with one trap
// on the course, not in the scene list) loads and plays: run into, the trap does its work.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/ContentRun.h"
#include "obstacles/TrapKill.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Collider.h"
#include "platform/Content.h"
#include "platform/EngineComponents.h"
#include "platform/Log.h"
#include "platform/Look.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "platform/World.h"
#include "registry/GameComponents.h"

namespace mobrix {
namespace {

namespace fs = std::filesystem;

const fs::path kContent = MOBRIX_CONTENT_DIR;

// Each string serves several times and must match exactly, case included: as the template file
// name, the component's type name, the scene name and the test's name. For "axe" these are
// trap_axe.json, axe, trap_axe and axe.
const char* const kClasses[] = {
    "axe",
    "blade",
    "Hammer",
    "obstacleRemote",
    "spikewingRemote",
    "spike_gate",
    "rock_fall",
    "arrow",
    "circle_spike",
    "coneObstacle",
    "downObstacle",
    "groundspin",
    "groundspinsta",
    "one_spine_spin_rim",
    "Rockflow",
    "rocktransform",
    "rock_kill",
    "sliderobs",
    "spikewing",
    "spike_Rotate",
    "spinrotateground",
    "wall_obstacle",
    "deathCube",
    "doorclose",
};

// The classes whose scene holds a Switch plate to be pressed. Only doorclose is expected to spare
// the squad; the other three must press their plate and still cost members.
bool IsSwitch(const std::string& cls) {
    return cls == "obstacleRemote" || cls == "spikewingRemote" || cls == "spike_gate" || cls == "doorclose";
}

// The game's registry and content in a world of its own, as a front end has them.
struct Game {
    // The registry is filled before the world is built on it, and the engine systems go in last
    // because they need a world.
    Game() {
        log.Quiet();
        RegisterGame(registry);
        world = std::make_unique<World>(registry, prefs, log);
        InstallEngineSystems(*world);
    }
    // Members are destroyed in reverse order, so content would go before the world. Resetting the
    // world here ends it while everything it was built with is still alive.
    ~Game() { world.reset(); }

    ComponentRegistry registry;
    PrefsStore prefs;
    Log log;
    std::unique_ptr<World> world;
    Content content{kContent};
};

// Depth first, the root itself included, each parent before its children.
void ForEachObject(const GameObject& root, const std::function<void(const GameObject&)>& visit) {
    visit(root);
    for (const GameObject* child : root.children())
        ForEachObject(*child, visit);
}

TEST(TrapContentTest, EveryTrapTemplateAndMaterialLoads) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kContent / "templates")) {
        const std::string stem = entry.path().stem().string();
        // rfind with position 0 is a starts-with test. "mat_trap_" needs its own, as it does not
        // begin with "trap_".
        if (stem.rfind("trap_", 0) == 0 || stem.rfind("mat_trap_", 0) == 0 || stem == "fx_blood")
            names.push_back(stem);
    }
    // The names come from the disk, so a missing template would simply not be tried; this check
    // from the class list catches it.
    for (const char* cls : kClasses) {
        EXPECT_TRUE(fs::exists(kContent / "templates" / ("trap_" + std::string(cls) + ".json"))) << cls;
    }
    for (const std::string& name : names) {
        // A new world per template, so that none can lean on objects an earlier one left behind.
        Game game;
        std::string error;
        GameObject* root = game.content.Template(*game.world, name, error);
        ASSERT_NE(root, nullptr) << error;
        // Materials and the blood effect only have to load.
        if (name.rfind("trap_", 0) != 0) continue;
        // A trap object: the class and a trigger collider on the same object.
        const std::string cls = name.substr(5);
        int traps = 0;
        // Both flags start afresh for every object, so a trigger on a parent or child does not
        // count. One trigger among several colliders on the object is enough.
        ForEachObject(*root, [&](const GameObject& o) {
            bool hasClass = false;
            bool hasTrigger = false;
            for (const auto& c : o.components()) {
                if (c->typeName() == cls) hasClass = true;
                if (auto* collider = dynamic_cast<const Collider*>(c.get()))
                    hasTrigger |= collider->isTrigger;
            }
            if (hasClass) {
                ++traps;
                EXPECT_TRUE(hasTrigger) << name << ": " << o.Path() << " has no trigger collider";
            }
        });
        // Also catches a template without its class, where the trigger check above would never
        // run.
        EXPECT_EQ(traps, 1) << name;
    }
}

// One trap's test scene, played: the squad runs straight into the trap.
class TrapSceneTest : public testing::TestWithParam<const char*> {};

TEST_P(TrapSceneTest, LoadsAndTheTrapDoesItsWork) {
    const std::string cls = GetParam();
    ContentRun run("trap_" + cls);
    // The message is evaluated only when the assertion fails, so the empty optional is not
    // dereferenced on success.
    ASSERT_EQ(run.error, std::nullopt) << *run.error;
    World& w = run.world();
    ASSERT_NE(w.Find("Road/Course/Trap"), nullptr);
    GameObject& squad = *run.squad().gameObject();
    // One child of the squad object is not a member: 6 children mean 5 members.
    const int members = squad.childCount() - 1;

    run.StartRun();
    // Empty in a scene without a Rock; the loop then only runs the frames.
    Ref<GameObject> rock = w.Find("Road/Course/Trap/Rock");
    int putBack = 0;
    float lastY = rock ? rock->position().y : 0;
    for (int frame = 0; frame < 5 * 60; ++frame) {
        run.Frames(1);
        ASSERT_EQ(w.loadError(), std::nullopt);
        if (rock) {
            // Falling only lowers y, so a rise marks a return to the start: heights 3, 2.9, 6
            // count once.
            if (rock->position().y > lastY) ++putBack;
            lastY = rock->position().y;
        }
    }
    if (cls == "rock_fall") {
        EXPECT_GE(putBack, 2) << "the rock fell and was put back";
    } else if (cls == "doorclose") {
        EXPECT_EQ(squad.childCount() - 1, members) << "the door kills nobody";
        EXPECT_FALSE(w.Find("Road/Course/Trap/Ditch")->activeSelf()) << "covered by the closed door";
        for (const char* piece : {"Road/Course/Trap/DoorLeft", "Road/Course/Trap/DoorRight"}) {
            const auto* door = w.Find(piece);
            EXPECT_EQ(door->GetComponent<Animator>()->stateName(), "rot") << piece;
            // The state name alone could hold midway through the movement; the angle shows that
            // the door has come to rest flat.
            EXPECT_NEAR(door->localEulerAngles().z, 0, 1e-3) << piece << " lies flat over the ditch";
        }
    } else {
        EXPECT_LT(squad.childCount() - 1, members) << "the squad ran into it and lost members";
    }
    if (IsSwitch(cls)) {
        auto* plate = w.Find("Road/Course/Trap/Switch")->GetComponent<MeshRenderer>();
        // The plate has no colour of its own until it is pressed, so this guards the dereference
        // below.
        ASSERT_TRUE(plate->color.has_value());
        EXPECT_EQ(*plate->color, kPressedColour);
        EXPECT_FALSE(w.Find("Road/Course/Trap/Switch")->GetChild(0)->activeSelf());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTrap, TrapSceneTest, testing::ValuesIn(kClasses),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

// The scenery's templates on a plain track (content/tests/scenery.json), played for two seconds:
// the carousel and the spiked wheel turn, the water scrolls, the sign faces the camera and the
// hint has hidden itself.
TEST(SceneryContentTest, EveryPieceOfTheSceneryTestSceneMoves) {
    ContentRun run("scenery");
    ASSERT_EQ(run.error, std::nullopt) << *run.error;
    World& w = run.world();
    GameObject* carousel = w.Find("Road/Course/Carousel");
    GameObject* wheel = w.Find("Road/Course/Spinner/Wheel");
    GameObject* sign = w.Find("Road/Course/Sign/Label");
    Ref<GameObject> hint = w.Find("Road/Course/Hint");
    ASSERT_TRUE(carousel && wheel && sign && hint);
    auto* water = w.Find("Road/Course/Water")->GetComponent<MeshRenderer>();
    // Copied by value before any frame runs, to compare with the later rotation.
    const Quat carouselStart = carousel->localRotation();
    const Quat wheelStart = wheel->localRotation();

    run.Frames(2 * 60);

    // For unit quaternions the dot product is the cosine of half the angle between them, 1 when
    // nothing moved. The threshold asks for a turn of roughly 1.6 degrees.
    EXPECT_GT(std::abs(glm::dot(carouselStart, carousel->localRotation()) - 1), 1e-4f)
        << "the carousel turns";
    EXPECT_GT(std::abs(glm::dot(wheelStart, wheel->localRotation()) - 1), 1e-4f) << "the wheel turns";
    ASSERT_TRUE(water->material);
    // Measured against the world's own clock, not an assumed two seconds; at time 2 the offset is
    // -0.8.
    EXPECT_NEAR(water->material->mainTextureOffset.y, -(w.time.time * 0.4), 1e-4) << "the water scrolls";
    // The sign shares the camera's forward direction and does not point at the camera. The squared
    // length below 1e-8 allows a difference of 1e-4.
    const Vec3 facing = sign->forward() - Camera::main(w)->transform()->forward();
    EXPECT_LT(glm::dot(facing, facing), 1e-8f) << "the sign faces the way the camera looks";
    EXPECT_FALSE(hint->activeSelf()) << "the hint is gone after a second";
}

}  // namespace
}  // namespace mobrix
