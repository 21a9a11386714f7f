/*
 * Turns voice calls into a readable log instead of sound. Each voice slot holds the latest event
 * for its voice: Play fills it and SetParams alters it, and both append a copy to the log, so
 * later records still carry the clip and source given at Play. Stop logs the slot and then empties
 * it, while Ended only empties it. Lines renders what the log still holds, oldest first.
 */
#include "platform/HeadlessAudio.h"

#include <cstdio>

#include "platform/GameObject.h"
#include "platform/Journal.h"

namespace mobrix {

const char* AudioEventKindName(AudioEventKind kind) {
    switch (kind) {
        case AudioEventKind::Play:
            return "play";
        case AudioEventKind::OneShot:
            return "oneshot";
        case AudioEventKind::Stop:
            return "stop";
        case AudioEventKind::Params:
            return "params";
    }
    return "?";
}

std::string AudioEvent::ToString() const {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " volume=%g pitch=%g", static_cast<double>(volume),
                  static_cast<double>(pitch));
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f ", time);
    std::string line = stamp;
    line += AudioEventKindName(kind);
    line += ' ';
    line += clip;
    line += ' ';
    line += source;
    line += numbers;
    if (loop) line += " loop";
    return line;
}

void HeadlessAudio::Play(const VoicePlay& play, double now) {
    AudioEvent& e = sounding_[play.voice];
    e.time = now;
    e.kind = play.oneShot ? AudioEventKind::OneShot : AudioEventKind::Play;
    // A null source leaves the path empty, so the printed line has two spaces between clip and
    // volume.
    e.source = play.source ? play.source->Path() : std::string();
    e.clip = std::string(play.clipName);
    e.volume = play.volume;
    e.pitch = play.pitch;
    e.loop = play.loop;
    events_.push_back(e);
    KeepRecent(events_);
}

void HeadlessAudio::SetParams(VoiceId voice, float volume, float pitch, double now) {
    AudioEvent& e = sounding_[voice];
    e.time = now;
    // Clip, source and loop stay as Play set them, so a looping voice still prints " loop" here.
    e.kind = AudioEventKind::Params;
    e.volume = volume;
    e.pitch = pitch;
    events_.push_back(e);
    KeepRecent(events_);
}

void HeadlessAudio::Stop(VoiceId voice, double now) {
    // Carries the last volume and pitch set, not those at Play.
    AudioEvent e = sounding_[voice];
    e.time = now;
    e.kind = AudioEventKind::Stop;
    events_.push_back(std::move(e));
    KeepRecent(events_);
    sounding_[voice] = AudioEvent{};
}

void HeadlessAudio::Ended(VoiceId voice) {
    sounding_[voice] = AudioEvent{};
}

std::vector<std::string> HeadlessAudio::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(events_.size());
    for (const AudioEvent& e : events_)
        lines.push_back(e.ToString());
    return lines;
}

}  // namespace mobrix
