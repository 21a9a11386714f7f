// trigger_bench: the physics step of a squad as the game makes it, against Bullet doing the same.
//
//     cmake --preset release && cmake --build --preset release --target trigger_bench
//     ./build/release/bench/trigger_bench
//
// The scene: 100 box triggers (gates, 3 x 2 x 0.5) in three lanes along a road that scrolls toward a
// squad of N members, as a level's course does; the members are copies of content's member
// template made by PlayerManager::MakeStickMan (on their ring slots, on the members' layer, which
// ignores itself; past the game's limit of 1,000 members, see BigSquad.h), standing still while
// the road moves, or in the /steer rows steered across the track every step as a finger does, so
// every member moves. Each row is one step with the road (and squad) moved first. The rows, all in
// one run:
//
//   game        the members as the game makes them: trigger capsules on layer 8 (Layers.h)
//   no pairs    the same members made solid on layer 0, so they cannot pair with each other: the
//               floor the layer rule is measured against
//   bullet      Bullet's btCollisionWorld with a btDbvtBroadphase holding members and gates, the
//               members filtered off each other by collision groups (Bullet's own layer rule);
//               the step updates the gates' transforms, runs performDiscreteCollisionDetection
//               and reads the contact manifolds
//   bullet/q    a Bullet world of the gates alone, queried with contactTest once per member
//   asleep      `bullet` with the members put to sleep: told they do not move, Bullet skips their
//               bounds; a reference for what it does with knowledge the game works out itself
//
//   .../steer   the rows above with the squad steered; Bullet is told every member's new transform
//
// Before timing, one check: the game's step and both Bullet set-ups must find exactly the same
// member-gate overlaps, standing and steering (a line says how many). At the end a table puts the rows side
// by side, with each Bullet row's time as a multiple of the game's. With --benchmark_min_time below 0.5 s
// (scripts/test.sh passes 0.01) only the smallest squad runs, after the check on a thousand.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BigSquad.h"
#include "gameplay/PlayerManager.h"
#include "platform/Collider.h"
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

constexpr float kDt = 1.0f / 60;
constexpr int kGates = 100;
constexpr float kGateSpacing = 3;  // along z; the lanes repeat every 3 gates
constexpr float kRoadSpeed = 5;
const Vec3 kGateSize{3, 2, 0.5f};

Vec3 GateSpot(int i) {
    return {2.5f * static_cast<float>(i % 3 - 1), 1,
            (static_cast<float>(i) - kGates / 2.0f) * kGateSpacing + 0.37f};
}

// The game's world: the road with its gates and the squad with its members.
struct GameScene {
    GameScene(int members, bool canPair) {
        log.Quiet();
        RegisterGame(registry);
        world = std::make_unique<World>(registry, prefs, log);
        InstallEngineSystems(*world);
        SetUpGameLayers(*world);
        physics = world->GetSystem<PhysicsSystem>();

        road = world->CreateObject("Road");
        for (int i = 0; i < kGates; ++i) {
            GameObject* gate = world->CreateObject("Gate" + std::to_string(i), road);
            gate->tag = "gate";
            gate->SetLocalPosition(GateSpot(i));
            auto* box = gate->AddComponent<BoxCollider>();
            box->isTrigger = true;
            box->size = kGateSize;
            gates.push_back(gate);
        }

        std::string error;
        GameObject* member = content.Template(*world, "member", error);
        if (!member) {
            std::fprintf(stderr, "trigger_bench: %s\n", error.c_str());
            std::exit(2);
        }
        if (!canPair) {
            // A template of our own, made solid on the default layer.
            member = world->CopyTemplate(*member);
            member->layer = Layers::Default;
            if (auto* capsule = member->GetComponent<CapsuleCollider>()) capsule->isTrigger = false;
        }
        squad = world->CreateObject("Squad");
        squad->tag = "Player";
        squad->SetPosition({0, 0.55f, 0});
        world->CreateObject("Label", squad);
        auto* pm = squad->AddComponent<PlayerManager>();
        pm->stickMan = member;
        MakeBigSquad(*pm, members);
        // The ring's half-second tween ends; from then on the members stand still.
        for (int i = 0; i < 40; ++i)
            world->Step(kDt);
    }
    ~GameScene() { world.reset(); }

    void MoveRoad() {
        Vec3 p = road->position();
        p.z -= kRoadSpeed * kDt;
        if (p.z < -3 * kGateSpacing) p.z += 3 * kGateSpacing;  // the lane pattern repeats
        road->SetPosition(p);
    }
    // The finger sweeps the squad across its band and back, as steering does: every member moves.
    void Steer() {
        ++steps;
        const float x = 0.67f * std::sin(0.05f * static_cast<float>(steps));
        Vec3 p = squad->position();
        p.x = x;
        squad->SetPosition(p);
    }
    void Step() {
        if (steering) Steer();
        MoveRoad();
        world->time.Advance(kDt);
        physics->Step(*world);
    }

    ComponentRegistry registry;
    PrefsStore prefs;
    Log log;
    std::unique_ptr<World> world;
    Content content{MOBRIX_CONTENT_DIR};
    PhysicsSystem* physics = nullptr;
    GameObject* road = nullptr;
    GameObject* squad = nullptr;
    std::vector<GameObject*> gates;
    bool steering = false;
    int steps = 0;
};

btTransform ToBullet(const GameObject& o, Vec3 center) {
    const Quat q = o.rotation();
    const Vec3 p = o.position() + q * center;
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
}

// Bullet's collision world with the same members and gates, placed from the game's scene.
struct BulletScene {
    enum class Kind { World, Asleep, Query };
    static constexpr int kGateGroup = 1, kMemberGroup = 2;

    BulletScene(const GameScene& game, Kind kind)
        : kind_(kind),
          dispatcher_(&config_),
          world_(&dispatcher_, &broadphase_, &config_),
          gateShape_(btVector3(kGateSize.x / 2, kGateSize.y / 2, kGateSize.z / 2)) {
        gateShape_.setMargin(0);  // the exact box, as the game tests it
        world_.setForceUpdateAllAabbs(false);
        for (const GameObject* g : game.gates) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(&gateShape_);
            o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
            o->setWorldTransform(ToBullet(*g, {}));
            world_.addCollisionObject(o.get(), kGateGroup, kMemberGroup);
            gates_.push_back(std::move(o));
        }
        const CapsuleCollider* first = nullptr;
        for (int k = 1; k < game.squad->childCount(); ++k) {
            const GameObject& m = *game.squad->GetChild(k);
            const auto* c = m.GetComponent<CapsuleCollider>();
            if (!first) {
                first = c;
                const float r = c->radius * m.lossyScale().x;
                memberShape_ = std::make_unique<btCapsuleShape>(r, c->height * m.lossyScale().y - 2 * r);
            }
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(memberShape_.get());
            o->setWorldTransform(ToBullet(m, c->center));
            if (kind != Kind::Query) {
                // Told they stand still, Bullet skips their bounds each step.
                if (kind == Kind::Asleep) o->setActivationState(ISLAND_SLEEPING);
                world_.addCollisionObject(o.get(), kMemberGroup, kGateGroup);
            }
            members_.push_back(std::move(o));
        }
        world_.updateAabbs();
    }

    // Where the game's gates are now, and with `members` its members too (a squad that moves).
    void Follow(const GameScene& game, bool members = false) {
        for (size_t i = 0; i < gates_.size(); ++i)
            gates_[i]->setWorldTransform(ToBullet(*game.gates[i], {}));
        if (!members) return;
        for (size_t k = 0; k < members_.size(); ++k) {
            const GameObject& m = *game.squad->GetChild(static_cast<int>(k) + 1);
            members_[k]->setWorldTransform(ToBullet(m, m.GetComponent<CapsuleCollider>()->center));
        }
    }

    // One step; returns the member-gate overlaps, as (gate index, member index) when `pairs` is set.
    size_t Step(std::set<std::pair<size_t, size_t>>* pairs = nullptr) {
        size_t count = 0;
        if (kind_ != Kind::Query) {
            world_.performDiscreteCollisionDetection();
            const int n = dispatcher_.getNumManifolds();
            for (int i = 0; i < n; ++i) {
                const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
                bool touching = false;
                for (int c = 0; c < m->getNumContacts() && !touching; ++c)
                    touching = m->getContactPoint(c).getDistance() <= 0;
                if (!touching) continue;
                ++count;
                if (pairs) pairs->insert(Ids(m->getBody0(), m->getBody1()));
            }
        } else {
            world_.updateAabbs();
            for (auto& member : members_) {
                Collect hits;
                hits.m_collisionFilterGroup = kMemberGroup;
                hits.m_collisionFilterMask = kGateGroup;
                world_.contactTest(member.get(), hits);
                count += hits.gates.size();
                if (pairs) {
                    for (const btCollisionObject* g : hits.gates)
                        pairs->insert(Ids(g, member.get()));
                }
            }
        }
        return count;
    }

private:
    struct Collect : btCollisionWorld::ContactResultCallback {
        std::set<const btCollisionObject*> gates;
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            if (point.getDistance() > 0) return 0;  // near, not touching
            const btCollisionObject* first = a->getCollisionObject();
            const bool firstIsGate =
                (first->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
            gates.insert(firstIsGate ? first : b->getCollisionObject());
            return 0;
        }
    };

    std::pair<size_t, size_t> Ids(const btCollisionObject* a, const btCollisionObject* b) const {
        const bool aGate = (a->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        const btCollisionObject* gate = aGate ? a : b;
        const btCollisionObject* member = aGate ? b : a;
        auto index = [](const auto& list, const btCollisionObject* o) {
            for (size_t i = 0; i < list.size(); ++i) {
                if (list[i].get() == o) return i;
            }
            return list.size();
        };
        return {index(gates_, gate), index(members_, member)};
    }

    Kind kind_;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_;
    btBoxShape gateShape_;
    std::unique_ptr<btCapsuleShape> memberShape_;
    std::vector<std::unique_ptr<btCollisionObject>> gates_;
    std::vector<std::unique_ptr<btCollisionObject>> members_;
};

// The game's overlaps in the scene as it stands, as (gate index, member index).
std::set<std::pair<size_t, size_t>> GameOverlaps(const GameScene& game) {
    std::set<std::pair<size_t, size_t>> out;
    for (size_t g = 0; g < game.gates.size(); ++g) {
        const Collider& gate = *game.gates[g]->GetComponent<BoxCollider>();
        for (int k = 1; k < game.squad->childCount(); ++k) {
            const auto* member = game.squad->GetChild(k)->GetComponent<CapsuleCollider>();
            if (Overlaps(gate, *member)) out.insert({g, static_cast<size_t>(k - 1)});
        }
    }
    return out;
}

// The three set-ups must agree on what overlaps, a few steps into the scroll. Bullet's world keeps
// contact points from step to step for its solver, some of them stale for a step or two after
// shapes part, so its side of the check is a world made afresh at each step: what it detects.
bool CheckSameOverlaps(int members, bool steering) {
    GameScene game(members, true);
    game.steering = steering;
    BulletScene query(game, BulletScene::Kind::Query);
    bool same = true;
    size_t total = 0;
    for (int step = 0; step < 30; ++step) {
        game.Step();
        BulletScene world(game, BulletScene::Kind::World);
        query.Follow(game, true);
        std::set<std::pair<size_t, size_t>> a, b;
        world.Step(&a);
        query.Step(&b);
        const auto mine = GameOverlaps(game);
        same = same && mine == a && mine == b && game.physics->lastStep().overlaps == mine.size();
        total += mine.size();
    }
    std::printf(
        "trigger_bench: %d members%s, 30 steps: %zu member-gate overlaps; game and both Bullet set-ups %s\n",
        members, steering ? " steering" : "", total, same ? "find the same ones" : "DISAGREE");
    return same;
}

void BM_Game(benchmark::State& state, bool canPair, bool steering) {
    GameScene game(static_cast<int>(state.range(0)), canPair);
    game.steering = steering;
    for (int i = 0; i < 10; ++i)
        game.Step();
    for (auto _ : state)
        game.Step();
    state.counters["overlaps"] = static_cast<double>(game.physics->lastStep().overlaps);
    state.counters["candidates"] = static_cast<double>(game.physics->lastStep().candidates);
}

void BM_Bullet(benchmark::State& state, BulletScene::Kind kind, bool steering) {
    GameScene game(static_cast<int>(state.range(0)), true);
    BulletScene bullet(game, kind);
    size_t overlaps = 0;
    // The same scroll and sweep, so the transforms come from the same place; the game's own step
    // is not run, only its transforms are read.
    auto move = [&] {
        if (steering) game.Steer();
        game.MoveRoad();
        bullet.Follow(game, steering);
    };
    for (int i = 0; i < 10; ++i) {
        move();
        bullet.Step();
    }
    for (auto _ : state) {
        move();
        overlaps = bullet.Step();
    }
    state.counters["overlaps"] = static_cast<double>(overlaps);
}

// Keeps the console's rows and collects each row's time per step for the table at the end.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            const size_t slash = name.rfind('/');
            ms_[name.substr(0, slash)][std::stoi(name.substr(slash + 1))] =
                r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMicrosecond ? 1e-3 : 1.0);
        }
    }
    void PrintTable() const {
        const auto at = [this](const char* row, int n) {
            const auto r = ms_.find(row);
            if (r == ms_.end()) return 0.0;
            const auto v = r->second.find(n);
            return v == r->second.end() ? 0.0 : v->second;
        };
        std::printf("\nTrigger step against %d gates, ms per step (same run)\n", kGates);
        std::printf("%8s %9s %9s %9s %9s %9s | %11s %11s %11s %11s\n", "members", "game", "no pairs",
                    "bullet", "bullet/q", "asleep", "game/nopair", "bullet/game", "bullet/q", "asleep");
        for (const int n : {100, 1000, 10000}) {
            const double game = at("game", n), floor = at("no pairs", n), world = at("bullet", n),
                         query = at("bullet/q", n), asleep = at("bullet/asleep", n);
            if (game <= 0) continue;
            std::printf("%8d %9.3f %9.3f %9.3f %9.3f %9.3f | %10.2fx %10.1fx %10.1fx %10.1fx\n", n, game,
                        floor, world, query, asleep, floor > 0 ? game / floor : 0.0, world / game,
                        query / game, asleep / game);
        }
        std::printf("\nThe same with the squad steered every step (every member moves), ms per step\n");
        std::printf("%8s %9s %9s %9s | %11s %11s\n", "members", "game", "bullet", "bullet/q", "bullet/game",
                    "bullet/q");
        for (const int n : {100, 1000, 10000}) {
            const double game = at("game/steer", n), world = at("bullet/steer", n),
                         query = at("bullet/q/steer", n);
            if (game <= 0) continue;
            std::printf("%8d %9.3f %9.3f %9.3f | %10.1fx %10.1fx\n", n, game, world, query, world / game,
                        query / game);
        }
    }

private:
    std::map<std::string, std::map<int, double>> ms_;
};

}  // namespace
}  // namespace mobrix

int main(int argc, char** argv) {
    using namespace mobrix;
    // A short pass (scripts/test.sh gives 0.01 s) checks that the benchmark runs: the smallest
    // squad, and the check on a thousand members.
    bool brief = false;
    for (int i = 1; i < argc; ++i) {
        const char* flag = "--benchmark_min_time=";
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0 &&
            std::atof(argv[i] + std::strlen(flag)) < 0.5)
            brief = true;
    }
    benchmark::Initialize(&argc, argv);
    // Triggers want touching or overlapping, nothing nearer: Bullet need keep no contact points
    // for shapes that are merely close, which also spares it work.
    gContactBreakingThreshold = 1e-3f;
    const bool same = CheckSameOverlaps(1000, false) && CheckSameOverlaps(1000, true) &&
                      (brief || (CheckSameOverlaps(10000, false) && CheckSameOverlaps(10000, true)));
    for (const int n : brief ? std::vector<int>{100} : std::vector<int>{100, 1000, 10000}) {
        const auto us = benchmark::kMicrosecond;
        benchmark::RegisterBenchmark("game", BM_Game, true, false)->Arg(n)->Unit(us);
        benchmark::RegisterBenchmark("no pairs", BM_Game, false, false)->Arg(n)->Unit(us);
        benchmark::RegisterBenchmark("bullet", BM_Bullet, BulletScene::Kind::World, false)->Arg(n)->Unit(us);
        benchmark::RegisterBenchmark("bullet/q", BM_Bullet, BulletScene::Kind::Query, false)
            ->Arg(n)
            ->Unit(us);
        benchmark::RegisterBenchmark("bullet/asleep", BM_Bullet, BulletScene::Kind::Asleep, false)
            ->Arg(n)
            ->Unit(us);
        benchmark::RegisterBenchmark("game/steer", BM_Game, true, true)->Arg(n)->Unit(us);
        benchmark::RegisterBenchmark("bullet/steer", BM_Bullet, BulletScene::Kind::World, true)
            ->Arg(n)
            ->Unit(us);
        benchmark::RegisterBenchmark("bullet/q/steer", BM_Bullet, BulletScene::Kind::Query, true)
            ->Arg(n)
            ->Unit(us);
    }
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return same ? 0 : 1;
}
