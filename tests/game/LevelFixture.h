// LevelFixture: a small level scene built in code, with everything a run touches: the squad
// (label, badge, members copied from a member template), the road, the main camera behind and
// above the squad looking down the track, the fight point, the boss, the sound registry and the
// level screen. Tests and samples build one, start the run and step frames.
//
//     LevelSetup setup;  setup.members = 12;
//     LevelFixture level(setup);              // the scene is loaded, no frame has run yet
//     level.StartRun();                       // hold-to-play, then a tap: the run begins
//     level.pointer.Down(level.ScreenPointOver({0, 0, 2}));
//     level.Step(10);
//     level.Touch("Finish");                  // the squad meets a trigger tagged "Finish"
//
// Everything lives in a World of its own with the headless sound recorder (`audio`) and a
// memory-only store (`prefs`). The references below read absent once the scene is unloaded.
// ContentRun (ContentRun.h) plays the shipped content instead, through a game session.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/HeadlessAudio.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Look.h"
#include "platform/Prefs.h"
#include "platform/UI.h"
#include "platform/World.h"

#include "flow/UIManager.h"
#include "gameplay/AudioManager.h"
#include "gameplay/BiggbossManger.h"
#include "gameplay/PlayerManager.h"

namespace mobrix {

inline constexpr float kFrame = 1.0f / 60;

// The level screen's way in: the hold-to-play control, then a tap at the canvas centre (down
// and up in one frame, which leaves no drag), seen by the next frame.
void TapToStart(UIManager& screen, PointerTracker& pointer);
// How many times the developer log holds exactly this line.
int CountLines(const Log& log, const std::string& line);
// A figure template as the shipped ones are made: tagged `tag`, with a member's trigger (radius
// 0.15, centred 0.5 up) and the figure controller; the caller adds the rig and the body.
GameObject* FigureTemplate(World& w, const std::string& name, const std::string& tag);

struct LevelSetup {
    float frame = kFrame;  // seconds per Step
    int buildIndex = 3;
    int members = 5;
    // Members carry the figure rig whose point the label sits on after the finish merge.
    bool memberRig = true;
    float playerSpeed = 10;
    float scaleMainObj = 1;
    float scaleLMainObj = 0.5f;
    int totalCount = 25;
    // Where the squad stops in front of the boss; the squad stands at (0, 0.55, 0).
    Vec3 fightPoint{0, 0, 5};
    int bossCount = 30;
    float bossStrength = 50;
    bool withBoss = true;
    bool withScreen = true;
    bool withAnalytics = false;
    Color memberColour{0.2f, 0.6f, 1, 1};
};

class LevelFixture {
public:
    explicit LevelFixture(LevelSetup setup = {});
    ~LevelFixture();
    LevelFixture(const LevelFixture&) = delete;
    LevelFixture& operator=(const LevelFixture&) = delete;

    // One frame of setup.frame seconds each, handing the world the pointer's state as a front end does.
    void Step(int frames = 1);
    // Frames until `done` holds (checked after each frame); false when `seconds` ran out first.
    bool StepUntil(const std::function<bool()>& done, float seconds);
    // The level screen's way in: the hold-to-play control, then a tap (down and up in one frame,
    // which leaves no drag). Without a screen the squad's run flag is set directly.
    void StartRun();
    // The member's contact component (stickManManager, with this colour table) on the member
    // template and on every member, as the shipped member template carries it.
    void GiveMembersContacts(const std::vector<Ref<Material>>& colours = {});
    // A trigger tagged `tag` on the squad's position: the next frame's physics step reports it.
    GameObject* Touch(const std::string& tag);
    // The canvas point the main camera shows over a point of the ground.
    Vec2 ScreenPointOver(Vec3 ground) const;
    // What the recorder heard of one clip, one kind of event, in order.
    std::vector<AudioEvent> Heard(AudioEventKind kind, const std::string& clip) const;
    // How many times the developer log holds exactly this line.
    int CountLines(const std::string& line) const;

    GameObject& squadObject() const { return *squad->gameObject(); }
    GameObject* Member(int childIndex) const { return squadObject().GetChild(childIndex); }
    double now() const { return world->time.time; }

    LevelSetup setup;
    ComponentRegistry registry;
    PrefsStore prefs;
    Log log;
    std::unique_ptr<World> world;
    HeadlessAudio* audio = nullptr;
    PointerTracker pointer;

    Ref<PlayerManager> squad;
    Ref<BiggbossManger> boss;
    Ref<UIManager> screen;
    Ref<AudioManager> sounds;
    Ref<Camera> camera;
    Ref<GameObject> road;
    Ref<GameObject> fightPoint;
    Ref<GameObject> memberTemplate;
    Ref<GameObject> label;
    Ref<SpriteRenderer> badge;

private:
    void Build(World& w);
    GameObject* BuildMemberTemplate(World& w);
    GameObject* BuildScreen(World& w);
};

}  // namespace mobrix
