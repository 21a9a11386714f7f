// AnimationClip: an authored transform animation, keyed in time, read from content as one entry
// of an Animator's `clips` list (Animator.h plays it).
//
//     {"name": "spike_left", "target": "./Spike", "duration": 0.5, "loop": false,
//      "keys": {"localPosition": [[0, 0, 0, 0], [0.5, -1.2, 0, 0]],
//               "localEuler":    [[0, 0, 0, 0], [0.25, 0, 0, 45], [0.5, 0, 0, 90]]}}
//
//     clip.Apply(*door, 0.3f);      // writes the animated local properties at t = 0.3 s
//
// - `target`: the animated object, a path as in any reference ("." the animator's own object,
//   "./Spike" a child of it), given as a string or as {"ref": "..."}; left out, the animator's own
//   object. It is a reference, so a template's copy animates the copy's own child.
// - `keys`: any of localPosition, localEuler (degrees), localScale; each a list of [t, x, y, z] with
//   t from 0 up to the duration, in order. Values are linear between keys and held before the first
//   and after the last. Euler angles are interpolated as numbers, so 0 -> 360 is a full turn.
// - `duration`: seconds; left out, the time of the last key. `loop`: wraps around the duration.
#pragma once

#include <string>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Handle.h"
#include "platform/Math.h"

namespace mobrix {

struct AnimationKey {
    float time = 0;
    Vec3 value{0, 0, 0};
};

struct AnimationClip {
    std::string name;
    Ref<Transform> target;  // unset: the animator's own object
    float duration = 0;
    bool loop = false;
    std::vector<AnimationKey> localPosition;
    std::vector<AnimationKey> localEuler;
    std::vector<AnimationKey> localScale;

    // Clip time for `t` seconds of play: wrapped when looping, else clamped to [0, duration].
    float ClipTime(float t) const;
    // True once a clip that does not loop has reached its end.
    bool Finished(float t) const { return !loop && t >= duration; }
    // Writes each animated property of `object` at `t` seconds of play.
    void Apply(Transform& object, float t) const;

    static Vec3 Sample(const std::vector<AnimationKey>& track, float clipTime);
};

template <>
struct FieldCodec<AnimationClip> {
    static constexpr bool kScalar = false;
    static constexpr bool kRef = true;
    static void Read(AnimationClip& clip, const Json& j, const RefResolver& resolve);
    static void Remap(AnimationClip& clip, const RefRemap& remap) {
        clip.target = Ref<Transform>::FromHandle(remap(clip.target.handle()));
    }
};

}  // namespace mobrix
