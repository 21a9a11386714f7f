#include "app/TrapWatch.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mobrix {

namespace {

// A shape as numbers that move with it: the centre and the box's three half-axes (a sphere's or a
// capsule's radius and ends), so a turn shows as much as a slide.
using Signal = std::array<float, 12>;

Signal SignalOf(const ColliderShape& s) {
    Signal v{};
    const Vec3 parts[4] = {
        s.kind == ColliderShape::Kind::Capsule ? s.segmentA : s.center,
        s.kind == ColliderShape::Kind::Box
            ? s.axes[0] * s.halfSize.x
            : (s.kind == ColliderShape::Kind::Capsule ? s.segmentB : Vec3(s.radius)),
        s.kind == ColliderShape::Kind::Box ? s.axes[1] * s.halfSize.y : Vec3(0),
        s.kind == ColliderShape::Kind::Box ? s.axes[2] * s.halfSize.z : Vec3(0),
    };
    for (int i = 0; i < 4; ++i) {
        v[3 * i] = parts[i].x;
        v[3 * i + 1] = parts[i].y;
        v[3 * i + 2] = parts[i].z;
    }
    return v;
}

float Apart(const Signal& a, const Signal& b) {
    float d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

Bounds Union(Bounds a, const Bounds& b) {
    a.min = glm::min(a.min, b.min);
    a.max = glm::max(a.max, b.max);
    return a;
}

// Below this a trap counts as standing still (course units).
constexpr float kStill = 0.02f;
// Sightings needed before the motion is judged, and how often an unsettled one is judged again.
constexpr double kFirstLook = 2.5;
constexpr double kLookAgain = 1.0;
constexpr double kLookAgainRepeating = 4.0;
constexpr double kLookAfterChange = 0.5;
// No trap motion pauses this long: a trap that has not moved for it stands.
constexpr double kRestSeconds = 1.5;

}  // namespace

void TrapWatch::See(const ColliderShape& shape, double time) {
    reach_ = seen_.empty() ? shape.bounds : Union(reach_, shape.bounds);
    seen_.push_back({time, shape});
    while (seen_.size() > 2 && seen_.front().time < time - kMemorySeconds)
        seen_.pop_front();
    if (motion_ == Motion::Unknown && nextLook_ == 0) nextLook_ = time + kFirstLook;
    // A repeating motion is checked every frame against its period. One that stops keeping it
    // is not trusted until it has been judged again a little later (meanwhile: anywhere it has
    // been); every motion is judged anew now and then (a trap that came to rest repeats too,
    // trivially, but is better called still).
    if (motion_ == Motion::Repeating && !PeriodHolds(seen_.back())) {
        motion_ = Motion::Irregular;
        nextLook_ = time + kLookAfterChange;
    } else if (time >= nextLook_) {
        Classify();
    }
}

bool TrapWatch::PeriodHolds(const Sighting& now) const {
    const Sighting& before = Nearest(now.time - period_);
    // A step's worth of motion is the most that sampling alone can put between the two.
    const Sighting& previous = seen_[seen_.size() - 2];
    const float step = Apart(SignalOf(now.shape), SignalOf(previous.shape));
    return Apart(SignalOf(now.shape), SignalOf(before.shape)) <= 2 * step + 4 * kStill;
}

void TrapWatch::Classify() {
    const double now = seen_.back().time;
    nextLook_ = now + kLookAgain;
    reach_ = seen_.front().shape.bounds;
    for (const Sighting& s : seen_)
        reach_ = Union(reach_, s.shape.bounds);

    // Every other sighting is plenty to find a period and halves the work.
    std::vector<Signal> v;
    std::vector<double> t;
    for (size_t i = (seen_.size() - 1) % 2; i < seen_.size(); i += 2) {
        v.push_back(SignalOf(seen_[i].shape));
        t.push_back(seen_[i].time);
    }
    const size_t n = v.size();
    // How far it goes, and how far it moves between two sightings on the whole (a jump, such as
    // a turn that starts over, must not make every lag look like a period).
    float amplitude = 0, step = 0;
    for (size_t i = 0; i < n; ++i) {
        amplitude = std::max(amplitude, Apart(v[i], v.back()));
        if (i > 0) step += Apart(v[i], v[i - 1]) / static_cast<float>(n - 1);
    }
    // Standing still for a good while now (a piece a switch has stopped) counts as standing.
    float lately = 0;
    for (size_t i = n; i-- > 0 && t[i] >= now - kRestSeconds;)
        lately = std::max(lately, Apart(v[i], v.back()));
    if (amplitude < kStill || (t.front() < now - kRestSeconds && lately < kStill)) {
        motion_ = Motion::Still;
        return;
    }
    // The lag at which the motion comes back on itself: the mean gap, having grown to a good part
    // of the motion's size, falls back to what sampling explains. Two periods must have been seen.
    const float tolerance = 0.6f * step + kStill + 0.02f * amplitude;
    bool wentAway = false;
    size_t best = 0;
    float bestGap = 0;
    for (size_t lag = 1; lag <= n / 2; ++lag) {
        float sum = 0;
        for (size_t i = lag; i < n; ++i)
            sum += Apart(v[i], v[i - lag]);
        const float gap = sum / static_cast<float>(n - lag);
        if (gap > 0.3f * amplitude) wentAway = true;
        if (!wentAway) continue;
        if (best == 0 && gap <= tolerance) {
            best = lag;
            bestGap = gap;
        } else if (best != 0) {
            if (gap >= bestGap) break;  // past the bottom of the dip
            best = lag;
            bestGap = gap;
        }
    }
    if (best == 0) {
        motion_ = Motion::Irregular;
        return;
    }
    motion_ = Motion::Repeating;
    period_ = t[n - 1] - t[n - 1 - best];
    nextLook_ = now + kLookAgainRepeating;
}

const TrapWatch::Sighting& TrapWatch::Nearest(double time) const {
    const auto after = std::lower_bound(seen_.begin(), seen_.end(), time,
                                        [](const Sighting& s, double at) { return s.time < at; });
    if (after == seen_.begin()) return seen_.front();
    if (after == seen_.end()) return seen_.back();
    const auto before = std::prev(after);
    return (time - before->time) <= (after->time - time) ? *before : *after;
}

ColliderShape TrapWatch::At(double time) const {
    const Sighting& last = seen_.back();
    if (time <= last.time || motion_ == Motion::Still) return last.shape;
    if (motion_ == Motion::Repeating) {
        const double periods = std::ceil((time - last.time) / period_ - 1e-9);
        return Nearest(time - periods * period_).shape;
    }
    // Not understood (yet): anywhere it has been.
    ColliderShape box;
    box.kind = ColliderShape::Kind::Box;
    box.center = reach_.center();
    box.halfSize = reach_.extents();
    box.bounds = reach_;
    return box;
}

}  // namespace mobrix
