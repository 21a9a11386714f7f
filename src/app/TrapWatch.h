// TrapWatch: what the autopilot has seen of one trap's motion, and where it expects the trap to be
// a little later. Every frame it is shown the trap's shape in the course's frame (CourseView.h),
// where the motion that the trap repeats (a swing, a slide, a spin, a bob) is what is left once the
// track's slide is taken out. From the last few seconds it finds the period of that motion; the
// shape at a later time is then the one it had a whole number of periods before. A trap that stands
// still (or has stood for a second and a half) is expected where it is; one whose motion does not
// repeat within what was seen, or has just stopped keeping its period, is expected anywhere in the
// box around everything it covered (a cautious guess).
//
//     TrapWatch watch;
//     watch.See(CourseShape(collider, origin), world.time.time);   // every frame
//     ColliderShape later = watch.At(world.time.time + 0.8);       // where it will be
//
// Times are game seconds (the trap's motion runs on the game clock). At() of a time before the
// latest sighting gives the latest shape.
#pragma once

#include <deque>
#include <optional>

#include "platform/Collider.h"

namespace mobrix {

class TrapWatch {
public:
    // How much motion it keeps, and so the longest period it can find (half of it).
    static constexpr double kMemorySeconds = 8;

    void See(const ColliderShape& shape, double time);
    ColliderShape At(double time) const;

    enum class Motion : uint8_t { Unknown, Still, Repeating, Irregular };
    Motion motion() const { return motion_; }
    // The period found, for Repeating.
    double period() const { return period_; }
    bool empty() const { return seen_.empty(); }
    const ColliderShape& latest() const { return seen_.back().shape; }
    // The box around every shape seen.
    const Bounds& reach() const { return reach_; }

private:
    struct Sighting {
        double time;
        ColliderShape shape;
    };
    void Classify();
    // Whether the shape seen `lag` sightings earlier still matches what a period of that lag predicts.
    bool PeriodHolds(const Sighting& now) const;
    const Sighting& Nearest(double time) const;

    std::deque<Sighting> seen_;
    Bounds reach_;
    Motion motion_ = Motion::Unknown;
    double period_ = 0;
    double nextLook_ = 0;  // when to look for the period again
};

}  // namespace mobrix
