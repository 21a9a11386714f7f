// The pointer arbiter: a window's mouse and touch screen made into the one pointer the game reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Input.h"

namespace mobrix {
namespace {

// One thing a front end hands the arbiter: an event, or the loss of the window's focus.
struct Step {
    // The kind has no default, but place and finger do, so a mouse step can leave out the finger
    // and a loss of focus can leave out both.
    enum Kind { MouseDown, MouseMove, MouseUp, TouchDown, TouchMove, TouchUp, FocusLost } kind;
    Vec2 at{0, 0};
    int64_t finger = 0;
};

// Plays one step into the arbiter and passes on its answer: whether that step moved the pointer.
bool Apply(PointerArbiter& arbiter, const Step& s) {
    const auto feed = [&](PointerDevice device, PointerPhase phase) {
        return arbiter.Feed({device, phase, s.at, s.finger});
    };
    switch (s.kind) {
        case Step::MouseDown:
            return feed(PointerDevice::Mouse, PointerPhase::Down);
        case Step::MouseMove:
            return feed(PointerDevice::Mouse, PointerPhase::Move);
        case Step::MouseUp:
            return feed(PointerDevice::Mouse, PointerPhase::Up);
        case Step::TouchDown:
            return feed(PointerDevice::Touch, PointerPhase::Down);
        case Step::TouchMove:
            return feed(PointerDevice::Touch, PointerPhase::Move);
        case Step::TouchUp:
            return feed(PointerDevice::Touch, PointerPhase::Up);
        case Step::FocusLost:
            // No position goes in here, so the release has to happen where the arbiter last
            // accepted one.
            return arbiter.LoseFocus();
    }
    // Each kind returns above; this covers a value outside the enumerators, which the language
    // lets an enum hold.
    return false;
}

TEST(PointerArbiterTest, OneDeviceHoldsThePointerUntilItLetsGo) {
    struct Case {
        const char* what;
        std::vector<Step> steps;  // all in one frame
        std::string taken;        // per step: 1 if it moved the pointer
        Pointer frame;            // what the frame then sees: pressed, released, held, position
        bool held;                // the arbiter still has a device down
    };
    // Three different points, so the position at the end tells which event was the last one
    // accepted. In the second-finger case it is c, from the first finger's lift, though the second
    // finger had been at c and b before.
    const Vec2 a(100, 200), b(300, 400), c(500, 600);
    const std::vector<Case> cases = {
        {"a mouse drag: down, move, up",
         {{Step::MouseDown, a}, {Step::MouseMove, b}, {Step::MouseUp, c}},
         "111",
         {true, true, false, c},
         false},
        {"a mouse moving with no button down is not the pointer",
         {{Step::MouseMove, a}},
         "0",
         {false, false, false, {0, 0}},
         false},
        {"a mouse release with no press is ignored",
         {{Step::MouseUp, a}},
         "0",
         {false, false, false, {0, 0}},
         false},
        {"a finger while the mouse holds it is ignored, its lift too",
         {{Step::MouseDown, a}, {Step::TouchDown, b, 1}, {Step::TouchMove, c, 1}, {Step::TouchUp, c, 1}},
         "1000",
         {true, false, true, a},
         true},
        {"the mouse while a finger holds it is ignored",
         {{Step::TouchDown, a, 1}, {Step::MouseDown, b}, {Step::MouseMove, c}, {Step::MouseUp, c}},
         "1000",
         {true, false, true, a},
         true},
        {"a second finger is ignored; the first one's lift releases",
         {{Step::TouchDown, a, 1},
          {Step::TouchDown, b, 2},
          {Step::TouchMove, c, 2},
          {Step::TouchUp, b, 2},
          {Step::TouchMove, b, 1},
          {Step::TouchUp, c, 1}},
         "100011",
         {true, true, false, c},
         false},
        {"once the first finger lifts, the next finger down is the pointer",
         {{Step::TouchDown, a, 1},
          {Step::TouchUp, a, 1},
          {Step::TouchDown, b, 2},
          {Step::TouchMove, c, 1},
          {Step::TouchMove, c, 2}},
         "11101",
         {true, true, true, c},
         true},
        {"losing the focus mid-drag lets go where the pointer last was, not at an ignored event",
         {{Step::MouseDown, a},
          {Step::MouseMove, b},
          {Step::TouchDown, c, 1},
          {Step::FocusLost},
          {Step::MouseUp, c}},
         "11010",
         {true, true, false, b},
         false},
        {"losing the focus with nothing down changes nothing",
         {{Step::FocusLost}},
         "0",
         {false, false, false, {0, 0}},
         false},
        {"a finger's id can be any number",
         {{Step::TouchDown, a, -1}, {Step::TouchMove, b, 0}, {Step::TouchUp, c, -1}},
         "101",
         {true, true, false, c},
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The tracker comes first because the arbiter feeds it, and so it is also destroyed last.
        // A new pair for each case keeps a device still held in one case out of the next.
        PointerTracker tracker;
        PointerArbiter arbiter(tracker);
        std::string taken;
        // One character for each step, so a mismatch such as "1010" against "1000" points at the
        // very step that was wrongly taken.
        for (const Step& s : k.steps)
            taken += Apply(arbiter, s) ? '1' : '0';
        EXPECT_EQ(taken, k.taken);
        // Taken once, after all the steps, as a frame does. A press and a release between two
        // calls both show: the mouse drag gives pressed and released true with held false.
        const Pointer p = tracker.Take();
        EXPECT_EQ(p.pressed, k.frame.pressed);
        EXPECT_EQ(p.released, k.frame.released);
        EXPECT_EQ(p.held, k.frame.held);
        EXPECT_EQ(p.position, k.frame.position);
        // The arbiter's own view, checked apart from the tracker's: a device left held here would
        // lock the other one out in later frames.
        EXPECT_EQ(arbiter.held(), k.held);
    }
}

// Across frames the arbiter keeps which device holds the pointer; the tracker keeps the edges to
// the frame they happened in.
TEST(PointerArbiterTest, ADragAcrossFramesKeepsItsDevice) {
    PointerTracker tracker;
    PointerArbiter arbiter(tracker);
    ASSERT_TRUE(arbiter.Feed({PointerDevice::Touch, PointerPhase::Down, {10, 10}, 5}));
    // Taking the pointer also uses up the press, which is why the next Take reports held without
    // pressed.
    EXPECT_TRUE(tracker.Take().pressed);
    // A frame has passed since the finger went down, yet the mouse is still refused: the hold
    // lasts until the lift, not until the frame ends.
    EXPECT_FALSE(arbiter.Feed({PointerDevice::Mouse, PointerPhase::Down, {90, 90}}));
    ASSERT_TRUE(arbiter.Feed({PointerDevice::Touch, PointerPhase::Move, {20, 10}, 5}));
    const Pointer moved = tracker.Take();
    EXPECT_FALSE(moved.pressed);
    EXPECT_TRUE(moved.held);
    // The refused mouse press at (90, 90) must leave no mark on the position.
    EXPECT_EQ(moved.position, Vec2(20, 10));
    ASSERT_TRUE(arbiter.Feed({PointerDevice::Touch, PointerPhase::Up, {30, 10}, 5}));
    EXPECT_TRUE(tracker.Take().released);
    // The lift just before has freed the pointer, so the same mouse press that was refused above
    // is now taken.
    EXPECT_TRUE(arbiter.Feed({PointerDevice::Mouse, PointerPhase::Down, {90, 90}}))
        << "free for the mouse again";
}

}  // namespace
}  // namespace mobrix
