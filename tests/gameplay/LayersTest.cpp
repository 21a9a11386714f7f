// The game's collision layers (words/Layers.h) on the shipped templates: figures of one crowd never
// pair with each other, while a member still meets enemy figures and traps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Content.h"
#include "platform/EngineComponents.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Prefs.h"
#include "platform/World.h"
#include "registry/GameComponents.h"
#include "words/Layers.h"

namespace mobrix {
namespace {

// The game's registry and content in a world of its own; with or without the game's layer rules.
struct Crowds {
    // Passing false leaves out the game's layer rules, so every layer pairs with every other. The
    // tests use that as the yardstick for what the rules filter out. The physics system is looked
    // up last, after the engine's systems have been installed in the world.
    explicit Crowds(bool gameLayers) {
        log.Quiet();
        RegisterGame(registry);
        world = std::make_unique<World>(registry, prefs, log);
        InstallEngineSystems(*world);
        if (gameLayers) SetUpGameLayers(*world);
        physics = world->GetSystem<PhysicsSystem>();
    }
    // Members are destroyed in reverse order of declaration, which would take down the content
    // before the world. Resetting the world first lets its objects go while the content, log,
    // prefs and registry are still alive.
    ~Crowds() { world.reset(); }

    // `count` copies of a template, all on one point (as new members used to be made).
    std::vector<GameObject*> Make(const std::string& templ, int count, Vec3 at) {
        std::string error;
        const GameObject* t = content.Template(*world, templ, error);
        EXPECT_NE(t, nullptr) << error;
        std::vector<GameObject*> made;
        for (int i = 0; t && i < count; ++i)
            made.push_back(world->Instantiate(*t, at, Identity()));
        return made;
    }

    ComponentRegistry registry;
    PrefsStore prefs;
    Log log;
    std::unique_ptr<World> world;
    PhysicsSystem* physics = nullptr;
    Content content{MOBRIX_CONTENT_DIR};
};

TEST(LayersTest, TheTemplatesPutEachCrowdOnItsOwnLayer) {
    Crowds game(true);
    EXPECT_EQ(game.Make("member", 1, {})[0]->layer, Layers::Members);
    EXPECT_EQ(game.Make("enemy_member", 1, {})[0]->layer, Layers::EnemyMembers);
    EXPECT_FALSE(game.physics->LayersCollide(Layers::Members, Layers::Members));
    EXPECT_FALSE(game.physics->LayersCollide(Layers::EnemyMembers, Layers::EnemyMembers));
    // The rules must cut pairs within a crowd without cutting those a member needs, so the pairs
    // that have to remain are checked too.
    for (const int other : {Layers::Default, Layers::EnemyMembers})
        EXPECT_TRUE(game.physics->LayersCollide(Layers::Members, other)) << other;
    EXPECT_TRUE(game.physics->LayersCollide(Layers::EnemyMembers, Layers::Default));
}

TEST(LayersTest, MembersAndEnemyFiguresOnOnePointPairOnlyAcrossTheCrowds) {
    constexpr int kMembers = 12, kEnemies = 7;
    for (const bool gameLayers : {true, false}) {
        SCOPED_TRACE(gameLayers ? "the game's layers" : "every layer pairing");
        Crowds game(gameLayers);
        game.Make("member", kMembers, {0, 0, 0});
        game.Make("enemy_member", kEnemies, {0, 0, 0});
        // With every figure on one point, each pair that the layers allow starts touching in this
        // single step, so the count of entered pairs shows the layer rules directly.
        game.world->Step(1.0f / 60);
        // Across the crowds there are 12 * 7 = 84 pairs. Within them there are 12 * 11 / 2 = 66
        // and 7 * 6 / 2 = 21, or 87 together, so the world without the rules enters 171.
        const size_t across = kMembers * kEnemies;
        const size_t within = kMembers * (kMembers - 1) / 2 + kEnemies * (kEnemies - 1) / 2;
        EXPECT_EQ(game.physics->lastStep().entered, gameLayers ? across : across + within);
    }
}

TEST(LayersTest, AMemberStillMeetsATrapAndAnEnemyFigure) {
    Crowds game(true);
    GameObject* trap = game.Make("trap_wall_obstacle", 1, {0, 0, 0})[0];
    // Worked out in the trap's own space, so the point stays on the trap however the template is
    // turned or scaled.
    const Vec3 onTrap = trap->TransformPoint({0, 0.6f, 0});
    std::vector<Ref<GameObject>> onTheWall;
    for (GameObject* m : game.Make("member", 3, onTrap - Vec3(0, 0.3f, 0)))
        onTheWall.emplace_back(m);
    // The clash stands at z 30 and the bystander at z 60, well away from the trap at 0, so the
    // three situations cannot mix. Ref is used because these objects may be destroyed in the step,
    // after which the handle tests as false, while a raw pointer would dangle.
    const Ref<GameObject> clashing = game.Make("member", 1, {0, 0, 30})[0];
    const Ref<GameObject> enemy = game.Make("enemy_member", 1, {0, 0, 30})[0];
    enemy->SetParent(game.world->CreateObject("Group"));  // an enemy figure stands in its group
    const Ref<GameObject> bystander = game.Make("member", 1, {0, 0, 60})[0];
    game.world->Step(1.0f / 60);
    for (const Ref<GameObject>& m : onTheWall)
        EXPECT_FALSE(m) << "the wall kills every member on it, crowd or not";
    EXPECT_FALSE(clashing);
    EXPECT_FALSE(enemy) << "a member and an enemy figure take each other out";
    EXPECT_TRUE(bystander) << "a member that meets nothing stays";
}

}  // namespace
}  // namespace mobrix
