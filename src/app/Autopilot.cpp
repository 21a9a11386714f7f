#include "app/Autopilot.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <limits>

#include "gameplay/GateManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/Ads.h"
#include "platform/Button.h"
#include "platform/Camera.h"
#include "platform/Geometry.h"
#include "words/Tags.h"

namespace mobrix {

namespace {

// What a player does on each screen, by the operations its buttons are bound to (what their
// captions say). A screen offers one way through it or a few; the autopilot takes one, drawn from
// its seed, and presses that way's buttons one after another. They are looked for in this order.
struct Way {
    std::string_view first, then;  // `then` empty: one press
    // Taken only when no other way is open, or when the way taken went unanswered.
    bool fallback = false;
};
struct ScreenPlay {
    std::vector<Way> ways;
    // A step waits until the button pressed before it can no longer be pressed: a gift box is
    // opened only once the one before it has paid out.
    bool oneAtATime = false;
};
const std::vector<ScreenPlay>& Screens() {
    static const std::vector<ScreenPlay> screens = {
        {{{"HoldToPlay", {}}}},                // the level's start panel (held: that finger steers)
        {{{"OnClickStart", {}}}},              // the start screen
        {{{"Claim", {}}, {"nextLevel", {}}}},  // the win panel: the wheel's video, or continue
        {{{"Restart", {}}}},                   // retry, on the lose panel
        // The gift boxes: a free one, then one by video; no thanks (continue) when there are no
        // boxes or no video.
        {{{"OnClicktButton(1)", "OnClicktButton(2)"},
          {"OnClicktButton(1)", "OnClicktButton(3)"},
          {"OnClicktButton(2)", "OnClicktButton(1)"},
          {"OnClicktButton(2)", "OnClicktButton(3)"},
          {"OnClicktButton(3)", "OnClicktButton(1)"},
          {"OnClicktButton(3)", "OnClicktButton(2)"},
          {"NextLevel", {}, true}},
         true},
        // The rate dialog: not now, or four stars or two and rate. Five would leave for the store
        // page, which an unattended run must not open.
        {{{"OnClickClose", {}}, {"OnClickStars(3)", "OnClickRate"}, {"OnClickStars(1)", "OnClickRate"}}},
        {{{"char_reward_buttn", {}}, {"nextFromCharSel", {}}}},  // the special character: video or no thanks
        {{{"backscene", {}}}},  // back to the level, on the scenes between levels
        {{{"home", {}}}},       // back, on the character screen
    };
    return screens;
}
constexpr std::string_view kHoldToPlay = "HoldToPlay";

// The finger's id on the touch screen: none a real screen hands out.
constexpr int64_t kAutopilotFinger = -1;
// The steering finger's row on the screen: low, where a thumb rests.
constexpr float kThumbRow = 1000;
// A new aim this often (frames): about a player's reaction. The whole track is looked over less
// often (what stands on it keeps its place), and the buttons a few times a second.
constexpr int kPlanEvery = 3;
constexpr int kLookEvery = 30;
constexpr int kButtonsEvery = 6;
// A screen still there this long after its last press (seconds of real time, videos not counted)
// did not answer it (no network, no video): the autopilot takes another way through it.
constexpr double kPatience = 10;
// How far ahead it looks (course units), and how long it takes to move across for the next thing.
constexpr float kSight = 70;
constexpr float kMoveTime = 0.6f;
// The aims it tries across the track.
constexpr int kAims = 41;
// A squad that has not gone where the drag should take it for this long gets a new grip.
constexpr double kRegripAfter = 0.6;
constexpr float kOffBy = 0.25f;
// Good keeps this much room from a trap's edge; bad aims right at it.
constexpr float kTrapRoom = 0.08f;

bool NearlyEqual(float a, float b) {
    return std::abs(a - b) < 1e-3f;
}

// Where the steering takes the drag's point: the ground under the screen point, a unit further.
std::optional<Vec3> DragPoint(const Camera& camera, Vec2 screen) {
    const Ray ray = camera.ScreenPointToRay(screen);
    const Plane ground(Vec3(0, 1, 0), Vec3(0, 0, 0));
    float distance = 0;
    if (!ground.Raycast(ray, distance)) return std::nullopt;
    return ray.GetPoint(distance + 1);
}

// A trap's shape seen from above, ready for many questions about bands of the track.
struct Footprint {
    ColliderShape::Kind kind = ColliderShape::Kind::Box;
    std::vector<Vec2> outline;  // a box: its outline from above (x, z)
    Vec2 a{0, 0}, b{0, 0};      // a capsule's core (a sphere's centre is a)
    float radius = 0;
    float z0 = 0, z1 = 0, low = 0, high = 0;  // its bounds along the track and in height

    explicit Footprint(const ColliderShape& s)
        : kind(s.kind),
          radius(s.radius),
          z0(s.bounds.min.z),
          z1(s.bounds.max.z),
          low(s.bounds.min.y),
          high(s.bounds.max.y) {
        switch (kind) {
            case ColliderShape::Kind::Box:
                outline = FromAbove(s);
                break;
            case ColliderShape::Kind::Sphere:
                a = Vec2(s.center.x, s.center.z);
                break;
            case ColliderShape::Kind::Capsule:
                a = Vec2(s.segmentA.x, s.segmentA.z);
                b = Vec2(s.segmentB.x, s.segmentB.z);
                break;
        }
    }

    // The x it covers within the band of the track between z0 and z1.
    std::optional<std::pair<float, float>> Across(float from, float to) const {
        const float grow = kind == ColliderShape::Kind::Box ? 0 : radius;
        if (to < z0 || from > z1) return std::nullopt;
        float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
        // The part of the segment p-q inside the band (grown by `grow` all round).
        const auto segment = [&](Vec2 p, Vec2 q) {
            const float bz0 = from - grow, bz1 = to + grow;
            if (p.y > q.y) std::swap(p, q);
            if (q.y < bz0 || p.y > bz1) return;
            const auto xAt = [&](float z) {
                return NearlyEqual(p.y, q.y) ? p.x : p.x + (q.x - p.x) * (z - p.y) / (q.y - p.y);
            };
            for (const float x : {xAt(std::max(p.y, bz0)), xAt(std::min(q.y, bz1))}) {
                lo = std::min(lo, x - grow);
                hi = std::max(hi, x + grow);
            }
        };
        switch (kind) {
            case ColliderShape::Kind::Box:
                for (size_t i = 0; i < outline.size(); ++i)
                    segment(outline[i], outline[(i + 1) % outline.size()]);
                break;
            case ColliderShape::Kind::Sphere: {
                const float dz = std::clamp(a.y, from, to) - a.y;
                if (std::abs(dz) <= radius) {
                    const float half = std::sqrt(radius * radius - dz * dz);
                    lo = a.x - half;
                    hi = a.x + half;
                }
                break;
            }
            case ColliderShape::Kind::Capsule:
                segment(a, b);
                break;
        }
        if (lo > hi) return std::nullopt;
        return std::make_pair(lo, hi);
    }
};

using AimSet = std::bitset<kAims>;

// The squad's x a while after the finger asked for `aim`: it closes the gap at its follow rate.
struct Follow {
    float from, rate;
    // x(t) = aim + (from - aim) * e^(-rate t): the weight of `from` after t seconds.
    float Stay(float t) const { return std::exp(-rate * std::max(0.0f, t)); }
};

// The aims (indices) that put a point of the squad, `offset` from its centre, inside [lo, hi]
// at time t.
AimSet AimsInside(const std::vector<float>& aims, const Follow& follow, float offset, float t, float lo,
                  float hi) {
    AimSet set;
    const float stay = follow.Stay(t);
    for (size_t i = 0; i < aims.size(); ++i) {
        const float x = aims[i] + (follow.from - aims[i]) * stay + offset;
        if (x >= lo && x <= hi) set.set(i);
    }
    return set;
}

}  // namespace

std::optional<AutopilotMode> AutopilotModeNamed(std::string_view name) {
    if (name == "good") return AutopilotMode::Good;
    if (name == "bad") return AutopilotMode::Bad;
    if (name == "casual") return AutopilotMode::Casual;
    return std::nullopt;
}

int Autopilot::presses(std::string_view operation) const {
    const auto at = presses_.find(operation);
    return at == presses_.end() ? 0 : at->second;
}

void Autopilot::Down(PointerArbiter& pointer, Vec2 at) {
    if (!pointer.Feed({PointerDevice::Touch, PointerPhase::Down, at, kAutopilotFinger})) return;
    at_ = at;
    finger_ = Finger::Tapping;
}

void Autopilot::Up(PointerArbiter& pointer) {
    if (finger_ != Finger::Up) pointer.Feed({PointerDevice::Touch, PointerPhase::Up, at_, kAutopilotFinger});
    finger_ = Finger::Up;
}

void Autopilot::NewScene(const World& world) {
    if (world.scenesLoaded() != scene_) {
        // A new scene: its screens are new to the player.
        scene_ = world.scenesLoaded();
        screens_.assign(Screens().size(), ScreenState{});
    }
    const PlayerManager* pm = PlayerManager::PlayerManagerInstance.get();
    const Handle squad = pm && &pm->world() == &world ? pm->handle() : Handle{};
    if (squad == squad_) return;
    squad_ = squad;
    steering_ = false;
    offSince_ = -1;
    originTime_ = -1;
    roadSpeed_ = 0;
    lastCount_ = -1;
    lockedUntil_ = -1;
    traps_.clear();
    lazyRows_.clear();
    trapTiming_.clear();
    planned_.clear();
    meant_ = 0;
    landError_ = 0;
    swingUntil_ = -1;
    view_ = CourseView{};
}

void Autopilot::Act(const World& world, PointerArbiter& pointer) {
    ++frames_;
    NewScene(world);
    // A tap is a press in one frame and a release in the next.
    if (finger_ == Finger::Tapping) {
        Up(pointer);
        return;
    }
    const bool plan = frames_ % kPlanEvery == 1 || !view_.present;
    if (frames_ % kLookEvery == 1 || !view_.present) {
        view_ = ReadCourse(world);
    } else if (plan) {
        RefreshSquad(world, view_);
    }
    Watch(world);
    if (Video(world, pointer)) return;
    if (frames_ % kButtonsEvery == 1 && Buttons(world, pointer)) return;
    if (steering_) Steer(world, pointer, plan);
}

bool Autopilot::Video(const World& world, PointerArbiter& pointer) {
    const AdsService* ads = world.GetSystem<AdsService>();
    const AdPanel* video = ads ? ads->panel() : nullptr;
    if (!video) {
        videoOver_ = -1;
        return false;
    }
    const double now = world.time.unscaledTime;
    lastVideo_ = now;
    if (finger_ != Finger::Up) {
        Up(pointer);
        steering_ = false;
        return true;
    }
    // Watched to the end (the countdown is at 0): its close control, after a moment's look.
    if (!video->finished || !video->closeShown) return true;
    if (videoOver_ < 0) videoOver_ = now;
    if (now - videoOver_ >= kReaction - 1e-9) Down(pointer, AdsService::kCloseRect.center());
    return true;
}

uint64_t Autopilot::Draw(uint64_t n) {
    // splitmix64: a stream of its own, so the game's random draws stay as they are.
    uint64_t z = (choices_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return (z ^ (z >> 31)) % n;
}

double Autopilot::Slip() {
    uint64_t z = (slips_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
}

float Autopilot::CasualFinger(float planned, double now, float squadX) {
    planned_.emplace_back(now + casual_.reaction, planned);
    bool due = false;
    float next = meant_;
    while (!planned_.empty() && planned_.front().first <= now + 1e-9) {
        next = planned_.front().second;
        planned_.erase(planned_.begin());
        due = true;
    }
    // A plan that differs from the one in hand by more than a wobble is a new move of the finger:
    // it lands somewhere near, and swings past on the way.
    constexpr float kNewMove = 0.15f;
    if (due && std::abs(next - meant_) > kNewMove) {
        const double spread = (Slip() + Slip() + Slip() - 1.5) * 2;  // about one standard deviation
        landError_ = static_cast<float>(spread) * casual_.aimError;
        swing_ = (next - squadX) * casual_.overshoot;
        swingUntil_ = now + casual_.settle;
    }
    if (due) meant_ = next;
    return meant_ + landError_ + (now < swingUntil_ ? swing_ : 0.0f);
}

bool Autopilot::Buttons(const World& world, PointerArbiter& pointer) {
    ui_.Build(world);
    const double now = world.time.unscaledTime;
    // What a finger can press now: each button in view, interactable, and not covered at the point
    // a finger goes for (its middle, or for hold-to-play where a thumb rests).
    struct Pressable {
        const Button* button;
        Vec2 at;
        bool ready;  // in view for a moment's look
    };
    std::vector<Pressable> pressable;
    std::map<Handle, double, HandleOrder> inView;
    for (GameObject* object : ui_.objects()) {
        const auto* b = object->GetComponent<Button>();
        const auto* rect = object->GetComponent<RectTransform>();
        if (!b || !rect || !b->interactable || !b->enabled) continue;
        const CanvasRect r = rect->ScreenRect();
        Vec2 point = r.center();
        if (b->operation == kHoldToPlay && r.Contains(Vec2(point.x, kThumbRow))) point.y = kThumbRow;
        if (HitTest(ui_, point) != b) continue;
        const auto seen = inView_.find(b->handle());
        const double since = seen == inView_.end() ? now : seen->second;
        inView[b->handle()] = since;
        pressable.push_back({b, point, now - since >= kReaction - 1e-9});
    }
    inView_ = std::move(inView);
    const auto find = [&](std::string_view operation) -> const Pressable* {
        for (const Pressable& p : pressable)
            if (p.button->operation == operation) return &p;
        return nullptr;
    };
    const auto& screens = Screens();
    for (size_t s = 0; s < screens.size(); ++s) {
        const ScreenPlay& play = screens[s];
        ScreenState& state = screens_[s];
        std::vector<int> open, first;  // the ways the screen shows now; those not kept for a fallback
        for (size_t w = 0; w < play.ways.size(); ++w) {
            if (!find(play.ways[w].first)) continue;
            open.push_back(static_cast<int>(w));
            if (!play.ways[w].fallback) first.push_back(static_cast<int>(w));
        }
        if (state.way < 0) {
            if (open.empty()) continue;
            const std::vector<int>& from = first.empty() ? open : first;
            state.way = from[Draw(from.size())];
            state.step = 0;
        }
        const Way& way = play.ways[static_cast<size_t>(state.way)];
        const int steps = way.then.empty() ? 1 : 2;
        if (state.step >= steps) {
            // Pressed through; a screen still there long after did not answer: its fallback, else
            // the next of its ways.
            if (!open.empty() && now - std::max(state.lastPress, lastVideo_) >= kPatience) {
                const auto fallback = std::find_if(open.begin(), open.end(), [&](int w) {
                    return w != state.way && play.ways[static_cast<size_t>(w)].fallback;
                });
                const auto next = std::upper_bound(open.begin(), open.end(), state.way);
                state.way = fallback != open.end() ? *fallback : next == open.end() ? open.front() : *next;
                state.step = 0;
            }
            continue;
        }
        // A way under way holds the finger while its screen is there: no other button is pressed.
        const bool underWay = state.step > 0 && !open.empty();
        if (play.oneAtATime && state.step > 0) {
            const bool answered = std::none_of(pressable.begin(), pressable.end(), [&](const Pressable& p) {
                return p.button->handle() == state.pressed;
            });
            if (!answered) return false;
        }
        const Pressable* target = find(state.step == 0 ? way.first : way.then);
        if (!target || !target->ready) {
            if (underWay) return false;
            continue;
        }
        // A finger still down from the run lifts first.
        if (finger_ != Finger::Up) {
            Up(pointer);
            steering_ = false;
            return true;
        }
        Down(pointer, target->at);
        if (finger_ == Finger::Up) return true;
        ++presses_[target->button->operation];
        ++state.step;
        state.lastPress = now;
        state.pressed = target->button->handle();
        if (target->button->operation == kHoldToPlay) {
            finger_ = Finger::Steering;
            steering_ = true;
            gripSquadX_ = view_.squad.x;
            aim_ = view_.squad.x;
            meant_ = aim_;
            const Camera* camera = Camera::main(world);
            const std::optional<Vec3> p = camera ? DragPoint(*camera, target->at) : std::nullopt;
            if (p) gripPoint_ = *p;
        }
        return true;
    }
    return false;
}

void Autopilot::Watch(const World& world) {
    if (!view_.present) return;
    const double now = world.time.time;
    // The track's position now (the full look may be a few frames old), and its speed from how
    // far it came since the last frame.
    const PlayerManager* pm = PlayerManager::PlayerManagerInstance.get();
    const Vec3 origin = pm && pm->road ? pm->road->position() : view_.origin;
    if (originTime_ >= 0 && now > originTime_ + 1e-9) {
        roadSpeed_ = static_cast<float>((origin_.z - origin.z) / (now - originTime_));
    }
    if (originTime_ < 0 || now > originTime_ + 1e-9) {
        origin_ = origin;
        originTime_ = now;
    }
    for (const TrapView& t : view_.traps)
        traps_.try_emplace(t.collider.handle());
    for (auto it = traps_.begin(); it != traps_.end();) {
        const Collider* c = nullptr;
        for (const TrapView& t : view_.traps) {
            if (t.collider.handle() == it->first) c = t.collider.get();
        }
        if (!c) {
            it = traps_.erase(it);
            continue;
        }
        it->second.See(CourseShape(*c, origin), now);
        ++it;
    }
}

std::optional<Vec2> Autopilot::ScreenFor(const World& world, float dragX, float row) const {
    const Camera* camera = Camera::main(world);
    if (!camera) return std::nullopt;
    float lo = 0, hi = kCanvasWidth;
    const auto xAt = [&](float sx) {
        const std::optional<Vec3> p = DragPoint(*camera, Vec2(sx, row));
        return p ? p->x : std::numeric_limits<float>::quiet_NaN();
    };
    const float left = xAt(lo), right = xAt(hi);
    if (std::isnan(left) || std::isnan(right)) return std::nullopt;
    // Screen right is the track's right unless the camera looks back; bisect either way.
    const bool rising = right >= left;
    if (rising ? dragX <= left : dragX >= left) return Vec2(lo, row);
    if (rising ? dragX >= right : dragX <= right) return Vec2(hi, row);
    for (int i = 0; i < 30; ++i) {
        const float mid = 0.5f * (lo + hi);
        ((xAt(mid) < dragX) == rising ? lo : hi) = mid;
    }
    return Vec2(0.5f * (lo + hi), row);
}

void Autopilot::Steer(const World& world, PointerArbiter& pointer, bool plan) {
    const SquadView& squad = view_.squad;
    if (!view_.present) return;
    const double now = world.time.time;
    const float reach = PlayerManager::SteeringBand(squad.count);
    if (finger_ == Finger::Up) {
        // A new grip, over the squad, while it runs (the steering takes a press only then).
        if (!squad.running || squad.clashing) return;
        const std::optional<Vec2> at = ScreenFor(world, squad.x, kThumbRow);
        const Camera* camera = Camera::main(world);
        if (!at || !camera) return;
        Down(pointer, *at);
        if (finger_ == Finger::Up) return;
        finger_ = Finger::Steering;
        gripSquadX_ = squad.x;
        gripPoint_ = DragPoint(*camera, *at).value_or(gripPoint_);
        offSince_ = -1;
        return;
    }
    if (!squad.running || squad.clashing) return;
    if (plan) {
        SeeGatesFire(now);
        const float planned = Plan(view_, now, world.time.deltaTime > 0 ? world.time.deltaTime : 1.0f / 60);
        aim_ = mode_ == AutopilotMode::Casual ? CasualFinger(planned, now, squad.x) : planned;
    }
    const float dragX = gripPoint_.x + (aim_ - gripSquadX_);
    const std::optional<Vec2> to = ScreenFor(world, dragX, at_.y);
    if (to && std::abs(to->x - at_.x) > 0.01f) {
        pointer.Feed({PointerDevice::Touch, PointerPhase::Move, *to, kAutopilotFinger});
        at_ = *to;
    }
    // Where the drag takes the squad now, as the steering works it out; far from it for a while
    // (the squad was moved, or the finger ran out of screen): a new grip.
    const Camera* camera = Camera::main(world);
    const std::optional<Vec3> p = camera ? DragPoint(*camera, at_) : std::nullopt;
    if (!p) return;
    const float expected = std::clamp(gripSquadX_ + (p->x - gripPoint_.x), -reach, reach);
    const float wanted = std::clamp(aim_, -reach, reach);
    if (std::abs(squad.x - expected) > kOffBy || std::abs(expected - wanted) > kOffBy) {
        if (offSince_ < 0) offSince_ = now;
        if (now - offSince_ >= kRegripAfter) Up(pointer);
    } else {
        offSince_ = -1;
    }
}

void Autopilot::SeeGatesFire(double now) {
    // The counter changing while the squad is in a row of gates: a gate fired there, somewhen
    // since the last look. The lock is taken from the earliest it can have been.
    const SquadView& squad = view_.squad;
    float front = -std::numeric_limits<float>::max(), back = std::numeric_limits<float>::max();
    for (const Vec2& m : squad.members) {
        front = std::max(front, squad.z + m.y + squad.memberRadius);
        back = std::min(back, squad.z + m.y - squad.memberRadius);
    }
    const bool inRow = std::any_of(view_.gates.begin(), view_.gates.end(),
                                   [&](const GateView& g) { return front >= g.z0 && back <= g.z1; });
    if (inRow && lastCount_ >= 0 && squad.count != lastCount_)
        lockedUntil_ = lastLook_ + GateManager::kLockSeconds;
    lastCount_ = squad.count;
    lastLook_ = now;
}

float Autopilot::Plan(const CourseView& view, double now, float dt) {
    const SquadView& squad = view.squad;
    const float v = std::max(roadSpeed_, 0.5f);
    const float reach = PlayerManager::SteeringBand(squad.count);
    const float r = squad.memberRadius;
    float front = squad.halfDepth, back = -squad.halfDepth;
    for (const Vec2& m : squad.members) {
        front = std::max(front, m.y + r);
        back = std::min(back, m.y - r);
    }
    const float zFront = squad.z + front, zBack = squad.z + back;

    // What lies ahead, nearest first.
    struct Thing {
        enum Kind { Gates, Trap, Enemy, Joiner, Checkpoint } kind;
        float z0, z1;
        size_t index;  // into the view's list (for gates, the first gate of the row)
        size_t count;  // gates in the row
    };
    std::vector<Thing> ahead;
    std::vector<GateView> gates = view.gates;
    std::sort(gates.begin(), gates.end(), [](const GateView& a, const GateView& b) { return a.z0 < b.z0; });
    for (size_t i = 0; i < gates.size();) {
        size_t j = i + 1;
        float z1 = gates[i].z1;
        while (j < gates.size() && gates[j].z0 - gates[i].z0 < 1)
            z1 = std::max(z1, gates[j++].z1);
        // A row counts until the squad's back is through it: a member that reaches it after the
        // lock has gone fires again.
        if (z1 + r > zBack) ahead.push_back({Thing::Gates, gates[i].z0, z1, i, j - i});
        i = j;
    }
    for (size_t i = 0; i < view.traps.size(); ++i) {
        const auto watch = traps_.find(view.traps[i].collider.handle());
        if (watch == traps_.end() || watch->second.empty()) continue;
        const Bounds& reachBox = watch->second.reach();
        if (reachBox.max.z + r > zBack) ahead.push_back({Thing::Trap, reachBox.min.z, reachBox.max.z, i, 1});
    }
    const float squadFrontTrigger = squad.z + squad.halfDepth;
    for (size_t i = 0; i < view.enemies.size(); ++i)
        if (view.enemies[i].z0 > squadFrontTrigger)
            ahead.push_back({Thing::Enemy, view.enemies[i].z0, view.enemies[i].z1, i, 1});
    for (size_t i = 0; i < view.joiners.size(); ++i)
        if (view.joiners[i].z0 > squadFrontTrigger)
            ahead.push_back({Thing::Joiner, view.joiners[i].z0, view.joiners[i].z1, i, 1});
    for (size_t i = 0; i < view.bands.size(); ++i)
        if (view.bands[i].tag == Tags::Less5 && view.bands[i].z0 > squadFrontTrigger)
            ahead.push_back({Thing::Checkpoint, view.bands[i].z0, view.bands[i].z1, i, 1});
    const bool casual = mode_ == AutopilotMode::Casual;
    const float sight = casual ? std::min(kSight, casual_.sightSeconds * v) : kSight;
    std::erase_if(ahead, [&](const Thing& t) { return t.z0 > zFront + sight; });
    std::sort(ahead.begin(), ahead.end(), [](const Thing& a, const Thing& b) { return a.z0 < b.z0; });
    if (ahead.empty()) return 0;

    // The next thing, and what comes too soon after it to move in between.
    const float leaves = (ahead[0].z1 - zBack) / v + kMoveTime;
    std::erase_if(ahead, [&](const Thing& t) { return (t.z0 - zFront) / v > leaves; });

    std::vector<float> aims(kAims);
    for (int i = 0; i < kAims; ++i)
        aims[i] = -reach + 2 * reach * static_cast<float>(i) / (kAims - 1);
    const Follow follow{squad.x, squad.followRate};
    // The members, front first: the first to reach a gate fires it.
    std::vector<Vec2> members = squad.members;
    std::sort(members.begin(), members.end(), [](const Vec2& a, const Vec2& b) { return a.y > b.y; });
    const bool good = mode_ != AutopilotMode::Bad;

    // The squad size each aim would leave, thing by thing; -1 once the run is lost.
    std::vector<int> left(kAims, squad.count);
    // Until when (from now) the gates' lock is on, for each aim.
    std::vector<float> lockFree(kAims, std::max(0.0f, static_cast<float>(lockedUntil_ - now)));
    for (const Thing& t : ahead) {
        const float arrives = std::max(0.0f, (t.z0 - zFront) / v);
        switch (t.kind) {
            case Thing::Gates: {
                // Each member that has still to reach the row, in the order they reach it, fires
                // the gate it touches unless the lock is on; the lock lasts from each firing.
                for (int i = 0; i < kAims; ++i) {
                    float free = lockFree[i];
                    for (const Vec2& m : members) {
                        const float when = (t.z0 - (squad.z + m.y) - r) / v;
                        if (when < 0 || when < free || left[i] < 0) continue;
                        const float x = aims[i] + (follow.from - aims[i]) * follow.Stay(when) + m.x;
                        for (size_t g = t.index; g < t.index + t.count; ++g) {
                            if (x < gates[g].x0 - r || x > gates[g].x1 + r) continue;
                            left[i] = AfterGate(gates[g].label, left[i]);
                            free = when + GateManager::kLockSeconds;
                            break;
                        }
                    }
                    lockFree[i] = free;
                }
                break;
            }
            case Thing::Trap: {
                const Handle trap = view.traps[t.index].collider.handle();
                const TrapWatch& watch = traps_.at(trap);
                // Casual's sense of this trap's timing: early or late by its own draw.
                double late = 0;
                if (casual) {
                    const auto [at, fresh] = trapTiming_.try_emplace(trap, 0.0);
                    if (fresh) at->second = (2 * Slip() - 1) * casual_.trapTiming;
                    late = at->second;
                }
                const float grow = good ? kTrapRoom : 0;
                std::vector<AimSet> hit(members.size());
                std::vector<std::optional<Footprint>> at;  // the trap from above, frame by frame
                for (size_t k = 0; k < members.size(); ++k) {
                    const float z = squad.z + members[k].y;
                    const float from = std::max(0.0f, (t.z0 - r - z) / v), to = (t.z1 + r - z) / v;
                    for (float when = from; when <= to; when += dt) {
                        const size_t step = static_cast<size_t>(std::lround(when / dt));
                        if (at.size() <= step) at.resize(step + 1);
                        if (!at[step])
                            at[step].emplace(watch.At(now + static_cast<double>(step) * dt + late));
                        const Footprint& f = *at[step];
                        if (f.low > squad.memberHigh || f.high < squad.memberLow) continue;
                        const float mz = z + v * static_cast<float>(step) * dt;
                        const auto across = f.Across(mz - r, mz + r);
                        if (!across) continue;
                        hit[k] |= AimsInside(aims, follow, members[k].x, static_cast<float>(step) * dt,
                                             across->first - r - grow, across->second + r + grow);
                    }
                }
                const int present = std::max<int>(1, static_cast<int>(members.size()));
                for (int i = 0; i < kAims; ++i) {
                    if (left[i] < 0) continue;
                    int killed = 0;
                    for (const AimSet& h : hit)
                        killed += h[i] ? 1 : 0;
                    // Counted on today's ring; a gate before the trap changes how many stand in it.
                    left[i] -= static_cast<int>(std::lround(static_cast<double>(killed) * left[i] / present));
                    if (left[i] <= 0) left[i] = -1;
                }
                break;
            }
            case Thing::Enemy:
            case Thing::Joiner: {
                const GroupView& g = t.kind == Thing::Enemy ? view.enemies[t.index] : view.joiners[t.index];
                const AimSet meets =
                    AimsInside(aims, follow, 0, arrives, g.x0 - squad.halfWidth, g.x1 + squad.halfWidth);
                for (int i = 0; i < kAims; ++i) {
                    if (left[i] < 0 || !meets[i]) continue;
                    if (t.kind == Thing::Joiner) {
                        left[i] += g.count;
                    } else {
                        // Member for member, until the group's last figure goes with its group.
                        left[i] = left[i] > g.count - 1 ? left[i] - std::max(0, g.count - 1) : -1;
                    }
                }
                break;
            }
            case Thing::Checkpoint:
                for (int i = 0; i < kAims; ++i)
                    if (left[i] < PlayerManager::kCheckpointPass) left[i] = -1;
                break;
        }
    }

    // Each aim scored by the worst of its neighbours, so a small miss still gives what was meant;
    // good takes the highest score, bad the lowest. On a tie, the aim with more room before the
    // outcome changes, then the one nearest to where the squad is.
    constexpr int kNear = 4, kRoom = 6;
    int best = -1, bestScore = 0, bestRoom = 0;
    for (int i = 0; i < kAims; ++i) {
        int score = good ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
        for (int j = std::max(0, i - kNear); j <= std::min(kAims - 1, i + kNear); ++j)
            score = good ? std::min(score, left[j]) : std::max(score, left[j]);
        int room = 0;
        while (room < kRoom && (i - room - 1 < 0 || left[i - room - 1] == left[i]) &&
               (i + room + 1 >= kAims || left[i + room + 1] == left[i]))
            ++room;
        const bool better = best < 0 || (good ? score > bestScore : score < bestScore) ||
                            (score == bestScore &&
                             (room > bestRoom || (room == bestRoom && std::abs(aims[i] - squad.x) <
                                                                          std::abs(aims[best] - squad.x))));
        if (better) {
            best = i;
            bestScore = score;
            bestRoom = room;
        }
    }
    // Casual, before a row of gates whose better gate lies across the track: now and then the best
    // of what is near (a gate that adds less, never one that takes members), drawn once for the row.
    if (casual && ahead[0].kind == Thing::Gates && std::abs(aims[best] - squad.x) > casual_.lazyReach) {
        int near = -1;
        for (int i = 0; i < kAims; ++i)
            if (std::abs(aims[i] - squad.x) <= casual_.lazyReach && left[i] >= squad.count &&
                (near < 0 || left[i] > left[near]))
                near = i;
        if (near >= 0 && left[near] < left[best]) {
            const auto [row, fresh] = lazyRows_.try_emplace(gates[ahead[0].index].object, false);
            if (fresh) row->second = Slip() < casual_.lazyChance;
            if (row->second) return aims[near];
        }
    }
    return aims[best];
}

}  // namespace mobrix
