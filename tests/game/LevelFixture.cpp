/*
 * Builds a small level in code and plays it frame by frame. The constructor sets up the registry,
 * world, engine systems and silent audio, then loads a one-entry scene list whose loader calls
 * Build, so the scene's references are filled before any frame runs. Build makes the screen before
 * the squad and the member template before the members copied from it. After that the caller
 * drives the level through the pointer and Step, and reads results from the references, the
 * recorded sounds and the log.
 */
#include "game/LevelFixture.h"

#include <algorithm>
#include <array>
#include <utility>

#include "gameplay/stickManManager.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Collider.h"
#include "platform/EngineComponents.h"
#include "registry/GameComponents.h"
#include "services/gameanalytics.h"

namespace mobrix {

namespace {

// The rig's child indices from the member down to the point the squad label sits on.
constexpr std::array<int, 9> kAnchorPath{0, 2, 0, 0, 1, 0, 0, 0, 0};

// A child of a template has to be a template object too, so the parent decides which kind is
// created. With no parent the object is a scene root and the local position is its world position.
GameObject* Child(World& w, const std::string& name, GameObject* parent, Vec3 localPosition = Vec3(0)) {
    GameObject* o =
        parent && parent->isTemplate() ? w.CreateTemplateObject(name, parent) : w.CreateObject(name, parent);
    o->SetLocalPosition(localPosition);
    return o;
}

GameObject* Panel(World& w, const std::string& name, GameObject* canvas) {
    GameObject* o = Child(w, name, canvas);
    o->AddComponent<RectTransform>();
    return o;
}

Text* Label(World& w, const std::string& name, GameObject* canvas) {
    return Panel(w, name, canvas)->AddComponent<Text>();
}

}  // namespace

// Only queues the input: hold-to-play comes first, then the press and release, and the caller must
// run a frame for the tap to be seen.
void TapToStart(UIManager& screen, PointerTracker& pointer) {
    screen.HoldToPlay();
    const Vec2 centre(kCanvasWidth / 2, kCanvasHeight / 2);
    pointer.Down(centre);
    pointer.Up(centre);
}

// Compares whole lines, so a line that merely contains the text is not counted.
int CountLines(const Log& log, const std::string& line) {
    const auto& lines = log.Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

GameObject* FigureTemplate(World& w, const std::string& name, const std::string& tag) {
    GameObject* figure = w.CreateTemplateObject(name);
    figure->tag = tag;
    auto* trigger = figure->AddComponent<SphereCollider>();
    trigger->isTrigger = true;
    trigger->radius = 0.15f;
    // With the 0.15 radius the trigger spans heights 0.35 to 0.65 above the figure's origin.
    trigger->center = Vec3(0, 0.5f, 0);
    figure->AddComponent<Animator>()->controller = AnimatorController::Figure;
    return figure;
}

// The body reads the member `setup`, since the parameter has been moved from.
LevelFixture::LevelFixture(LevelSetup levelSetup) : setup(std::move(levelSetup)) {
    log.Quiet();
    RegisterGame(registry);
    world = std::make_unique<World>(registry, prefs, log);
    InstallEngineSystems(*world);
    // The systems must be installed first, or there is no AudioSystem to find. `audio` is a plain
    // pointer to a backend the system owns, so it is good only while the world lives.
    audio = &world->GetSystem<AudioSystem>()->SetBackend(std::make_unique<HeadlessAudio>());
    world->SetSceneList({SceneInfo{setup.buildIndex, "Level", ""}});
    // The loader captures `this` and ignores the scene entry: whatever index is loaded, Build
    // makes the scene from `setup`. An empty result reports no error.
    world->SetSceneLoader([this](World& w, const SceneInfo&) -> std::optional<std::string> {
        Build(w);
        return std::nullopt;
    });
    world->LoadSceneNow(setup.buildIndex);
}

LevelFixture::~LevelFixture() {
    // The world was built over the registry, store and log, so it goes while they still stand, and
    // before the references declared after it are destroyed.
    world.reset();
}

// Child order is part of the template: the rig is child 0 and the body child 1. The rig object is
// made even without `memberRig`, which keeps the body at its index.
GameObject* LevelFixture::BuildMemberTemplate(World& w) {
    GameObject* material = w.CreateTemplateObject("mat_member");
    material->AddComponent<Material>()->color = setup.memberColour;
    w.AddTemplate("mat_member", material);

    GameObject* member = FigureTemplate(w, "StickMan", "blue");

    // Child 0: the rig. Each joint of the anchor's path gets enough siblings for its index.
    GameObject* joint = Child(w, "Rig", member);
    if (setup.memberRig) {
        // Starts at depth 1 because entry 0 of the path is the rig itself. Entry 1 is 2, so
        // Bone1_0 to Bone1_2 are made and the walk goes down into Bone1_2. Eight steps of 0.2 put
        // the anchor 1.6 above the rig.
        for (size_t depth = 1; depth < kAnchorPath.size(); ++depth) {
            GameObject* next = nullptr;
            for (int i = 0; i <= kAnchorPath[depth]; ++i) {
                GameObject* bone = Child(w, "Bone" + std::to_string(depth) + "_" + std::to_string(i), joint,
                                         Vec3(0, 0.2f, 0));
                // The loop runs up to and including the path's index, so the last sibling made is
                // the one to descend into and `next` is set at every depth.
                if (i == kAnchorPath[depth]) next = bone;
            }
            joint = next;
        }
        joint->name = "LabelAnchor";
    }
    // Child 1: the body, whose material gives the member its colour.
    GameObject* body = Child(w, "Body", member);
    auto* skin = body->AddComponent<SkinnedMeshRenderer>();
    skin->material = material->GetComponent<Material>();
    w.AddTemplate("StickMan", member);
    return member;
}

GameObject* LevelFixture::BuildScreen(World& w) {
    GameObject* canvas = Child(w, "Canvas", nullptr);
    canvas->AddComponent<Canvas>();
    auto* ui = canvas->AddComponent<UIManager>();
    ui->initialPanel = Panel(w, "InitialPanel", canvas);
    ui->winPanel = Panel(w, "WinPanel", canvas);
    ui->RestartButton = Panel(w, "RestartPanel", canvas);
    ui->SeletcharButton = Panel(w, "SelectCharButton", canvas);
    ui->levelNo = Label(w, "LevelNo", canvas);
    ui->CoinAmt = Label(w, "CoinAmt", canvas);
    ui->levelAmoutText = Label(w, "LevelAmount", canvas);
    ui->coinPrefab = Panel(w, "Coin", canvas);
    ui->startPos = Panel(w, "CoinStart", canvas);
    ui->endtPos = Panel(w, "CoinEnd", canvas);
    ui->loadingCircle = Panel(w, "LoadingCircle", canvas);
    ui->noNetPopUp = Panel(w, "NoNetPopUp", canvas);
    // The win and restart panels start hidden; the other panels are left active.
    ui->winPanel->SetActive(false);
    ui->RestartButton->SetActive(false);
    screen = ui;
    return canvas;
}

void LevelFixture::Build(World& w) {
    GameObject* cameraObject = Child(w, "Main Camera", nullptr, Vec3(0, 8, -7));
    cameraObject->tag = "MainCamera";
    // Tilted 40 degrees down from height 8, the view's centre meets the ground about 9.5 ahead of
    // the camera, near z = 2.5.
    cameraObject->SetLocalEulerAngles(Vec3(40, 0, 0));
    camera = cameraObject->AddComponent<Camera>();

    GameObject* soundObject = Child(w, "Sounds", nullptr);
    auto* sfx = soundObject->AddComponent<AudioManager>();
    // Each clip is named after its own field, so a test can ask Heard for a sound by the field's
    // name.
    sfx->gatesAudio = "gatesAudio";
    sfx->enemyClashAudio = "enemyClashAudio";
    sfx->winAudio = "winAudio";
    sfx->deathAudio = "deathAudio";
    sfx->addingChar = "addingChar";
    sfx->jump = "jump";
    sfx->coin = "coin";
    sfx->speedup = "speedup";
    sfx->fighting = "fighting";
    sfx->running = "running";
    sfx->audi = soundObject->AddComponent<AudioSource>();
    sounds = sfx;

    // The level screen comes before the squad, so the tap that starts the run is seen by the
    // squad's steering in the same frame, as in the shipped levels.
    if (setup.withScreen) BuildScreen(w);
    if (setup.withAnalytics) Child(w, "Analytics", nullptr)->AddComponent<gameanalytics>();

    // Turned a quarter about Y: the road moves along its forward taken in its own axes, which
    // then points back at the squad (-Z).
    GameObject* roadObject = Child(w, "Road", nullptr);
    roadObject->SetLocalEulerAngles(Vec3(0, 90, 0));
    road = roadObject;

    fightPoint = Child(w, "FightPoint", nullptr, setup.fightPoint);

    if (setup.withBoss) {
        // The boss stands 3 beyond the fight point, at ground level whatever that point's height:
        // the default (0, 0, 5) puts it at (0, 0, 8).
        GameObject* bossObject =
            Child(w, "Boss", nullptr, Vec3(setup.fightPoint.x, 0, setup.fightPoint.z + 3));
        bossObject->AddComponent<Animator>()->controller = AnimatorController::Boss;
        bossObject->AddComponent<SkinnedMeshRenderer>()->figure = "boss";
        auto* b = bossObject->AddComponent<BiggbossManger>();
        b->BossCount = setup.bossCount;
        b->strength = setup.bossStrength;
        b->BossCounterTxt = Child(w, "BossCounter", bossObject, Vec3(0, 4, 0))->AddComponent<TextMesh>();
        boss = b;
    }

    GameObject* templ = BuildMemberTemplate(w);
    memberTemplate = templ;

    GameObject* squadObj = Child(w, "Squad", nullptr, Vec3(0, 0.55f, 0));
    squadObj->tag = "Player";
    auto* trigger = squadObj->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = Vec3(1.5f, 1, 1.5f);
    auto* own = squadObj->AddComponent<AudioSource>();
    own->clip = "running";
    auto* pm = squadObj->AddComponent<PlayerManager>();
    squad = pm;

    // The label has to be the squad's first child. Members then start at child index 1, which
    // Member, GiveMembersContacts and ContentRun's count of children minus one rely on.
    GameObject* labelObj = Child(w, "Label", squadObj, Vec3(0, 1.2f, 0));
    labelObj->SetLocalScale(Vec3(setup.scaleLMainObj));
    auto* counter = labelObj->AddComponent<TextMesh>();
    badge = Child(w, "Badge", labelObj, Vec3(-0.4f, 0, 0))->AddComponent<SpriteRenderer>();
    label = labelObj;

    pm->CounterTxt = counter;
    pm->labelColor = badge;
    pm->stickMan = templ;
    pm->road = roadObject;
    pm->fightPoint = fightPoint;
    pm->playerSpeed = setup.playerSpeed;
    pm->totalCount = setup.totalCount;
    pm->scaleMainObj = setup.scaleMainObj;
    pm->scaleLMainObj = setup.scaleLMainObj;
    // k is at once the child index, the number in the name and the ring slot: with 5 members the
    // squad has 6 children, and Member(5) is "StickMan 5".
    for (int k = 1; k <= setup.members; ++k) {
        GameObject* member = w.Instantiate(*templ, squadObj);
        member->name = "StickMan " + std::to_string(k);
        member->SetLocalPosition(pm->RingSlot(k));
    }
}

void LevelFixture::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        // The pointer is taken anew for each frame, so a press and release made before the call
        // both reach the first frame.
        world->input = pointer.Take();
        world->Step(setup.frame);
    }
}

// The deadline is in game time. Unlike ContentRun::RunUntil, a frame runs before the first check,
// so a condition that already holds still costs one frame.
bool LevelFixture::StepUntil(const std::function<bool()>& done, float seconds) {
    const double until = now() + seconds;
    while (now() < until) {
        Step();
        if (done()) return true;
    }
    return false;
}

void LevelFixture::StartRun() {
    // Without a screen the flag is set and no frame runs; with one, the tap needs a frame, so the
    // game is one frame further on.
    if (!screen) {
        squad->gameState = true;
        return;
    }
    TapToStart(*screen, pointer);
    Step();
}

void LevelFixture::GiveMembersContacts(const std::vector<Ref<Material>>& colours) {
    // The template gets the component as well, so members copied from it later carry it like those
    // already standing.
    memberTemplate->AddComponent<stickManManager>()->matrealChar = colours;
    for (int k = 1; k < squadObject().childCount(); ++k)
        Member(k)->AddComponent<stickManManager>()->matrealChar = colours;
}

// Runs no frame itself, so the caller must Step before the contact counts. The marker is 3 wide
// against the squad's 1.5, reaching 0.75 past it on either side.
GameObject* LevelFixture::Touch(const std::string& tag) {
    GameObject* marker = world->CreateObject(tag + " trigger");
    marker->tag = tag;
    marker->SetPosition(squadObject().position());
    auto* box = marker->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = Vec3(3, 2, 0.5f);
    return marker;
}

Vec2 LevelFixture::ScreenPointOver(Vec3 ground) const {
    const Vec3 p = camera->WorldToScreenPoint(ground);
    return {p.x, p.y};
}

// Returns copies in the order recorded, empty when nothing matches both the kind and the clip.
std::vector<AudioEvent> LevelFixture::Heard(AudioEventKind kind, const std::string& clip) const {
    std::vector<AudioEvent> out;
    for (const AudioEvent& e : audio->events()) {
        if (e.kind == kind && e.clip == clip) out.push_back(e);
    }
    return out;
}

int LevelFixture::CountLines(const std::string& line) const {
    // Qualified because the member function's name hides the free one.
    return mobrix::CountLines(log, line);
}

}  // namespace mobrix
