// FirstSight: the moment each piece of a course first comes into the squad's view, as a window or
// a page of a given size shows it. A designer shoots each piece there (--shot-at-first-sight in
// the window, ?sights in the page) to see whether it reads for what it is at the distance a
// player first meets it.
//
//     FirstSightWatch watch;
//     for (;;) {
//         session.Step();
//         for (const Sighting& s : watch.Look(world, 390, 844)) note(s.kind, s.name, s.box);
//     }
//
// A piece is an object on the track that a player has to read: a trap or a switch (named by its
// class, "spike_gate", "doorclose"), a gate, an enemy or joiner group, a checkpoint, a pad, the
// finish line, the boss. Scenery, the track itself and invisible markers are not. It is in sight
// on the first frame that a corner of what it draws is inside the camera's view, below the top bar
// (and the progress bar under it), once the scene has run its first frame and while no video covers the
// screen, and no farther from the camera than SightDistance: further out the fog (the square of its ramp, as
// the renderer draws it) takes more than half its colour, and the run camera's view reaches hundreds of units
// down the road, so the frustum alone would see every piece on the level's first frame. A gate's
// panel is half see-through, so a piece behind one counts as seen, and says so (throughGate).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Handle.h"
#include "platform/Math.h"

namespace mobrix {

class World;
class GameObject;
class Camera;

struct Sighting {
    std::string kind;    // what the piece is ("sliderobs", "gate", "enemy group", ...)
    std::string name;    // the object's name in the level ("Slider")
    float distance = 0;  // from the camera to the nearest point of what it draws, world units
    // Where it shows in the window, pixels from the top left, clipped to the window.
    Vec2 min{0, 0}, max{0, 0};
    // Every sight line to it that is in view passes through a gate's panel: it shows only through
    // the half see-through panel, tinted by the gate's pattern.
    bool throughGate = false;
};

// What kind of piece this object of the track is, from its components and tags and those of its
// children; empty for scenery, the track and markers.
std::string PieceKind(const GameObject& object);

// The farthest from this camera a piece counts as seen: where the fog leaves half its colour.
float SightDistance(const Camera& camera);

class FirstSightWatch {
public:
    // The pieces that a width x height view of the world shows now for the first time since the
    // scene was loaded. Nothing outside a level (menus, interludes).
    std::vector<Sighting> Look(const World& world, int width, int height);

private:
    uint64_t scene_ = 0;
    uint64_t loadedAt_ = 0;  // the frame at whose end the scene was loaded
    std::vector<Handle> seen_;
};

}  // namespace mobrix
