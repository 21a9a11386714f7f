/*
 * Finds the squad's controller and the track it runs on, then copies what stands there into a
 * CourseView. RefreshSquad has to come before the walk, because it sets the track origin that
 * Reader subtracts from the positions it stores; ReadCourse keeps that order. Reader goes through
 * the track's object tree and sorts what it meets into the view's lists by tag or, failing that,
 * by trap component. Gate texts pass through ParseGateLabel, and AfterGate turns such a label into
 * a squad size. CourseShape and FromAbove need no view: they give a single collider's outline on
 * the ground.
 */
#include "app/CourseView.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "gameplay/BiggbossManger.h"
#include "gameplay/PlayerManager.h"
#include "obstacles/TrapTable.h"
#include "platform/GameObject.h"
#include "platform/UI.h"
#include "words/Tags.h"

namespace mobrix {

namespace {

// Killing pieces that are not rows of the trap table (they have steps of their own).
constexpr std::string_view kOtherKillers[] = {"deathCube"};

// The whole text has to be a number: "12" gives 12, while "9+", an empty text and a number too big
// for an int give nothing. A leading '-' is accepted but a leading '+' is not, so ParseGateLabel
// strips signs itself.
std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// The text of the first label (a TextMesh) on the object or below it, as the screen shows it.
const TextMesh* LabelOf(const GameObject& object) {
    return object.GetComponentInChildren<TextMesh>();
}

std::optional<int> CountOn(const GameObject& object) {
    const TextMesh* label = LabelOf(object);
    if (!label) return std::nullopt;
    return WholeNumber(label->text);
}

Bounds Shifted(Bounds b, Vec3 by) {
    b.min -= by;
    b.max -= by;
    return b;
}

// The first live collider on the object: the one its contacts come through.
const Collider* ColliderOf(const GameObject& object) {
    for (const auto& c : object.components()) {
        if (auto* collider = dynamic_cast<const Collider*>(c.get()); collider && collider->enabled)
            return collider;
    }
    return nullptr;
}

// The component that makes the object a trap, if one does.
const Component* TrapComponentOf(const GameObject& object) {
    for (const auto& c : object.components()) {
        if (c->enabled && IsKillingTrap(c->typeName())) return c.get();
    }
    return nullptr;
}

// Fills the view's lists from one walk over the track. The view's origin must be set before the
// walk starts.
class Reader {
public:
    explicit Reader(CourseView& view) : view_(view) {}

    void Walk(const GameObject& object) {
        // An inactive or dying object hides its whole subtree, so its children are not looked at
        // either.
        if (!object.activeInHierarchy() || object.destroying()) return;
        Take(object);
        for (const GameObject* child : object.children())
            Walk(*child);
    }

private:
    void Take(const GameObject& object) {
        const std::string& tag = object.tag;
        // Figures: the squad's, an enemy group's, a joiner group's. Their groups are read whole.
        if (tag == Tags::Blue || tag == Tags::Red || tag == Tags::Player) return;
        // There is no return after this, so a boss that also has a collider goes on to the tag
        // tests below. The boss itself is recorded even without a collider, and a counter that is
        // not a whole number reads as 0.
        if (const auto* boss = object.GetComponent<BiggbossManger>()) {
            const Vec3 at = object.position() - view_.origin;
            const int count = boss->BossCounterTxt ? WholeNumber(boss->BossCounterTxt->text).value_or(0) : 0;
            view_.boss = BossView{at.x, at.z, count};
        }
        const Collider* collider = ColliderOf(object);
        if (!collider) return;
        const Bounds b = Shifted(collider->bounds(), view_.origin);
        if (tag == Tags::Gate) {
            const TextMesh* label = LabelOf(object);
            view_.gates.push_back(GateView{b.min.x, b.max.x, b.min.z, b.max.z,
                                           ParseGateLabel(label ? label->text : ""), object.handle()});
        } else if (tag == Tags::Enemy || tag == Tags::Adding) {
            GroupView g{b.min.x, b.max.x, b.min.z, b.max.z, CountOn(object).value_or(0), object.handle()};
            (tag == Tags::Enemy ? view_.enemies : view_.joiners).push_back(g);
        } else if (tag == Tags::Less5 || tag == Tags::Finish || tag == Tags::Hit || tag == Tags::Speedup ||
                   tag == Tags::Jump) {
            const TextMesh* label = LabelOf(object);
            view_.bands.push_back(
                BandView{b.min.x, b.max.x, b.min.z, b.max.z, tag, label ? label->text : ""});
        } else {
            // Trap components are looked for only when no tag above matched, so a tagged gate or
            // pad is never listed as a trap.
            if (const Component* trap = TrapComponentOf(object)) {
                for (const auto& c : object.components()) {
                    auto* trapCollider = dynamic_cast<Collider*>(c.get());
                    if (!trapCollider || !trapCollider->enabled) continue;
                    // Each enabled collider becomes a TrapView of its own, unlike gates and
                    // groups, which go by their first one. An object with two live colliders gives
                    // two entries of the same kind.
                    view_.traps.push_back(TrapView{Ref<Collider>(trapCollider), std::string(trap->typeName()),
                                                   Shifted(trapCollider->bounds(), view_.origin)});
                }
            }
        }
    }

    CourseView& view_;
};

// The squad controller of this world and the track it scrolls, or nullptr when there is none.
const GameObject* TrackOf(const World& world, const PlayerManager*& pm) {
    pm = PlayerManager::PlayerManagerInstance.get();
    const GameObject* road = pm ? pm->road.get() : nullptr;
    // The controller is a single shared instance and may belong to another world, so it counts
    // only when it is active in the world asked about. pm can be set even when the result is
    // nullptr; callers go by the result.
    if (!road || &pm->world() != &world || !pm->gameObject()->activeInHierarchy()) return nullptr;
    return road;
}

// Expects view.origin to be current and view.squad to hold its defaults, which stay wherever the
// scene gives no value.
void ReadSquad(const PlayerManager& pm, CourseView& view) {
    const GameObject& squad = *pm.gameObject();
    SquadView& s = view.squad;
    const Vec3 at = squad.position();
    s.x = at.x;
    s.z = at.z - view.origin.z;
    s.running = pm.gameState;
    s.clashing = pm.attack;
    s.followRate = pm.playerSpeed;
    if (const auto* own = squad.GetComponent<BoxCollider>()) {
        const Bounds b = own->bounds();
        s.halfWidth = b.extents().x;
        s.halfDepth = b.extents().z;
    }
    bool sized = false;
    // Child 0 carries the squad's counter label, so members start at child 1.
    for (int k = 1; k < squad.childCount(); ++k) {
        const GameObject* member = squad.GetChild(k);
        if (!member->activeInHierarchy() || member->destroying()) continue;
        const Vec3 m = member->position();
        s.members.emplace_back(m.x - at.x, m.z - at.z);
        // The first member with a live collider stands for them all; the later ones add only their
        // places.
        if (!sized) {
            if (const Collider* c = ColliderOf(*member)) {
                const Bounds b = c->bounds();
                s.memberRadius = std::max(b.extents().x, b.extents().z);
                s.memberLow = b.min.y - view.origin.y;
                s.memberHigh = b.max.y - view.origin.y;
                sized = true;
            }
        }
    }
    const GameObject* label = squad.GetChild(0);
    const std::optional<int> shown = label ? CountOn(*label) : std::nullopt;
    // The label wins over the head count: "12" above 11 active members gives 12, and an unreadable
    // label gives 11.
    s.count = shown.value_or(static_cast<int>(s.members.size()));
}

}  // namespace

GateLabel ParseGateLabel(std::string_view text) {
    if (text.empty()) return {};
    GateKind kind = GateKind::Add;
    std::string_view digits = text;
    constexpr std::string_view kTimes = "\u00D7";
    if (text[0] == 'X' || text[0] == 'x') {
        kind = GateKind::Multiply;
        digits.remove_prefix(1);
    } else if (text.substr(0, kTimes.size()) == kTimes) {
        // The sign can take more than one byte, so it is compared and cut by its full length
        // rather than by one character.
        kind = GateKind::Multiply;
        digits.remove_prefix(kTimes.size());
    } else if (text[0] == '-') {
        kind = GateKind::Subtract;
        digits.remove_prefix(1);
    } else if (text[0] == '+') {
        digits.remove_prefix(1);
    }
    const std::optional<int> n = WholeNumber(digits);
    // A second sign is refused here: "+-5" leaves "-5", which parses as a negative number and
    // makes the gate one without a number. A lone "+" leaves nothing to parse and ends the same
    // way.
    if (!n || *n < 0) return {};
    return {kind, *n};
}

// With 7 members, "+8" gives 15, "X3" gives 21 and "-10" gives 0, not -3. A multiplier of 0 or 1
// leaves the squad as it is, and so does a gate without a number.
int AfterGate(const GateLabel& gate, int members) {
    switch (gate.kind) {
        case GateKind::Add:
            return members + gate.number;
        case GateKind::Multiply:
            return gate.number > 1 ? members * gate.number : members;
        case GateKind::Subtract:
            return std::max(0, members - gate.number);
        case GateKind::None:
            break;
    }
    return members;
}

bool IsKillingTrap(std::string_view componentType) {
    for (const TrapRow& row : TrapTable()) {
        // The first row with this class name decides, even when its answer is no; the list of
        // other killers is asked only for names the table lacks.
        if (componentType == row.cls)
            return row.contact == TrapContact::Kill || row.contact == TrapContact::KillLogged ||
                   row.contact == TrapContact::KillBleeding;
    }
    return std::find(std::begin(kOtherKillers), std::end(kOtherKillers), componentType) !=
           std::end(kOtherKillers);
}

// Only the points move. Axes, half sizes and radius are the same in both frames, as the course
// frame is shifted but not turned.
ColliderShape CourseShape(const Collider& collider, Vec3 origin) {
    ColliderShape s = collider.WorldShape();
    s.center -= origin;
    s.segmentA -= origin;
    s.segmentB -= origin;
    s.bounds = Shifted(s.bounds, origin);
    return s;
}

CourseView ReadCourse(const World& world) {
    CourseView view;
    if (!RefreshSquad(world, view)) return view;
    const PlayerManager* pm = nullptr;
    if (const GameObject* road = TrackOf(world, pm)) Reader(view).Walk(*road);
    return view;
}

bool RefreshSquad(const World& world, CourseView& view) {
    const PlayerManager* pm = nullptr;
    const GameObject* road = TrackOf(world, pm);
    view.present = road != nullptr;
    if (!road) return false;
    view.origin = road->position();
    // Only the squad starts afresh. Gates, groups and traps keep what the last full read gave
    // them, so the bounds of a moving trap are as old as that read.
    view.squad = SquadView{};
    ReadSquad(*pm, view);
    return true;
}

std::vector<Vec2> FromAbove(const ColliderShape& s) {
    std::vector<Vec2> points;
    const auto circle = [&](Vec3 c, float radius) {
        // The 16 corners lie on the circle, so the edges between them run slightly inside it, by
        // about 2% of the radius at most.
        for (int i = 0; i < 16; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / 16;
            points.emplace_back(c.x + radius * std::cos(a), c.z + radius * std::sin(a));
        }
    };
    switch (s.kind) {
        case ColliderShape::Kind::Box:
            for (int i = 0; i < 8; ++i) {
                // The three low bits of i pick a side on each axis: i = 5 (binary 101) is +x, -y,
                // +z. All eight corners are taken because a tilted box can show any of them in its
                // outline.
                const Vec3 c = s.center + s.axes[0] * (i & 1 ? s.halfSize.x : -s.halfSize.x) +
                               s.axes[1] * (i & 2 ? s.halfSize.y : -s.halfSize.y) +
                               s.axes[2] * (i & 4 ? s.halfSize.z : -s.halfSize.z);
                points.emplace_back(c.x, c.z);
            }
            break;
        case ColliderShape::Kind::Sphere:
            circle(s.center, s.radius);
            break;
        case ColliderShape::Kind::Capsule:
            circle(s.segmentA, s.radius);
            circle(s.segmentB, s.radius);
            break;
    }
    // The hull of the points, counter-clockwise (monotone chain).
    std::sort(points.begin(), points.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Positive when o, a, b turn left: (0,0), (1,0), (1,1) gives 1. Zero means they are in line or
    // two of them coincide.
    const auto cross = [](Vec2 o, Vec2 a, Vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Vec2> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // Dropping on zero as well removes repeated points: an upright box puts its eight corners
        // on four places, and four remain.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The way back builds the other side of the hull. Starting t at k + 1 keeps the loop below
    // from removing points of the side already finished.
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
            --k;
        hull[k++] = points[i - 1];
    }
    // The way back ends on the starting point, which is cut off so that each corner appears once.
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

}  // namespace mobrix
