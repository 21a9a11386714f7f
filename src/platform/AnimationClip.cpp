/*
 * Turns authored JSON into clips and evaluates them on a Transform. Reading happens once per clip
 * and checks everything the playback code relies on: known tracks, keys in time order from 0 up,
 * and a duration above 0. Playback maps play time to clip time, samples each track that has keys
 * by linear interpolation, and writes the results to the object. Sampling does no checks of its
 * own on key order, so clips built in code must keep the same rules.
 */
#include "platform/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace mobrix {

// With duration 2, a looping clip maps t = 5 to 1, and t = 2 to 0 rather than to the end pose. A
// clip that does not loop maps both to 2.
float AnimationClip::ClipTime(float t) const {
    if (duration <= 0) return 0;
    if (!loop) return std::clamp(t, 0.0f, duration);
    const float w = std::fmod(t, duration);
    // fmod keeps the sign of t, so a negative time is shifted up by one duration: t = -0.5 with
    // duration 2 becomes 1.5.
    return w < 0 ? w + duration : w;
}

Vec3 AnimationClip::Sample(const std::vector<AnimationKey>& track, float clipTime) {
    if (track.empty()) return Vec3(0);
    // Finds the first key strictly later than clipTime. With keys at 0, 0.5, 0.5 and 1, a clipTime
    // of 0.5 lands on the key at 1, and blending starts from the second of the equal keys, so two
    // keys at one time make a jump.
    auto after = std::upper_bound(track.begin(), track.end(), clipTime,
                                  [](float t, const AnimationKey& k) { return t < k.time; });
    if (after == track.begin()) return track.front().value;
    if (after == track.end()) return track.back().value;
    const AnimationKey& a = *(after - 1);
    const AnimationKey& b = *after;
    const float span = b.time - a.time;  // > 0: upper_bound never stops inside a run of equal times
    return glm::mix(a.value, b.value, (clipTime - a.time) / span);
}

// A track without keys leaves its property alone, so other code can drive the scale while a clip
// moves the position.
void AnimationClip::Apply(Transform& object, float t) const {
    const float ct = ClipTime(t);
    if (!localPosition.empty()) object.SetLocalPosition(Sample(localPosition, ct));
    if (!localEuler.empty()) object.SetLocalEulerAngles(Sample(localEuler, ct));
    if (!localScale.empty()) object.SetLocalScale(Sample(localScale, ct));
}

namespace {

const char* const kTracks[] = {"localPosition", "localEuler", "localScale"};

// Returns keys in the order Sample's binary search depends on. `where` prefixes each message, so
// an error names the clip, the track and the key index.
std::vector<AnimationKey> ReadTrack(const Json& rows, const std::string& where) {
    if (!rows.is_array())
        throw FieldError(where + ": expected a list of [t, x, y, z], got " + detail::TypeOf(rows));
    std::vector<AnimationKey> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Json& row = rows[i];
        const std::string at = where + " key " + std::to_string(i);
        if (!row.is_array() || row.size() != 4) {
            throw FieldError(
                at + ": expected [t, x, y, z], got " +
                (row.is_array() ? "an array of " + std::to_string(row.size()) : detail::TypeOf(row)));
        }
        AnimationKey k;
        try {
            k.time = detail::ReadNumber(row[0]);
            k.value =
                Vec3(detail::ReadNumber(row[1]), detail::ReadNumber(row[2]), detail::ReadNumber(row[3]));
        } catch (const FieldError& e) {
            throw FieldError(at + ": " + e.text());
        }
        if (k.time < 0) throw FieldError(at + ": time " + row[0].dump() + " is before 0");
        // Equal times pass, since they are how a track jumps from one value to another.
        if (!keys.empty() && k.time < keys.back().time)
            throw FieldError(at + ": time " + row[0].dump() + " comes before the previous key's");
        keys.push_back(k);
    }
    return keys;
}

}  // namespace

// Everything is built in `out` and moved into `clip` at the very end, so a throw on bad content
// leaves `clip` as it was.
void FieldCodec<AnimationClip>::Read(AnimationClip& clip, const Json& j, const RefResolver& resolve) {
    if (!j.is_object())
        throw FieldError("expected a clip {\"name\": ..., \"keys\": {...}}, got " + detail::TypeOf(j));
    if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
        throw FieldError("a clip needs a \"name\" (a non-empty string)");
    AnimationClip out;
    out.name = j["name"].get<std::string>();
    const std::string label = "clip '" + out.name + "'";
    for (const auto& [key, value] : j.items()) {
        if (key != "name" && key != "target" && key != "duration" && key != "loop" && key != "keys")
            throw FieldError(label + ": unknown key '" + key + "'");
    }
    try {
        if (j.contains("target")) {
            const Json& t = j["target"];
            // A plain string is wrapped as {"ref": ...}, so both spellings go through the same
            // reference reader.
            GameObject* obj = detail::ReadObjectRef(t.is_string() ? Json{{"ref", t}} : t, resolve);
            out.target = Ref<Transform>(obj);
        }
    } catch (const FieldError& e) {
        throw FieldError(label + ": target: " + e.text());
    }
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) throw FieldError(label + ": loop: expected true or false");
        out.loop = j["loop"].get<bool>();
    }
    float duration = 0;  // 0: from the keys
    if (j.contains("duration")) {
        try {
            duration = detail::ReadNumber(j["duration"]);
        } catch (const FieldError& e) {
            throw FieldError(label + ": duration: " + e.text());
        }
        if (duration <= 0) throw FieldError(label + ": duration: must be above 0");
    }
    if (!j.contains("keys") || !j["keys"].is_object())
        throw FieldError(label +
                         ": expected \"keys\": {\"localPosition\" | \"localEuler\" | \"localScale\": [...]}");
    float lastKey = 0;
    size_t keyCount = 0;
    for (const auto& [track, rows] : j["keys"].items()) {
        std::vector<AnimationKey>* dest = track == kTracks[0]   ? &out.localPosition
                                          : track == kTracks[1] ? &out.localEuler
                                          : track == kTracks[2] ? &out.localScale
                                                                : nullptr;
        if (!dest)
            throw FieldError(label + ": unknown track '" + track +
                             "' (localPosition, localEuler or localScale)");
        *dest = ReadTrack(rows, label + ": " + track);
        if (dest->empty()) continue;
        keyCount += dest->size();
        lastKey = std::max(lastKey, dest->back().time);
        // Checking the last key is enough, because ReadTrack has already rejected keys that go
        // back in time.
        if (duration > 0 && dest->back().time > duration) {
            throw FieldError(label + ": " + track + " key " + std::to_string(dest->size() - 1) + ": time " +
                             rows.back()[0].dump() + " is after the duration " + j["duration"].dump());
        }
    }
    if (keyCount == 0) throw FieldError(label + ": the clip has no keys");
    if (duration == 0 && lastKey <= 0)
        throw FieldError(label + ": give a \"duration\" or a key after time 0");
    // Without an authored duration the longest track decides: tracks ending at 0.5 and 0.8 give
    // 0.8, and the shorter one holds its last value.
    out.duration = duration > 0 ? duration : lastKey;
    clip = std::move(out);
}

}  // namespace mobrix
