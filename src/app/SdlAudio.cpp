/*
 * Connects the game's voice calls to an SDL output device. Open builds the object first, opens the
 * device paused, fits the mixer and scratch buffer to what the device granted, and only then lets
 * it run. From there SDL calls Callback on its own thread to pull mixed sound, while the game's
 * calls change the same mixer under the device lock. Closing the device comes first at the end,
 * since the callback uses the mixer, the scratch buffer and the trail.
 */
#include "app/SdlAudio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mobrix {

namespace {

constexpr int kPreferredRate = 44100;
constexpr int kPreferredChannels = 2;
constexpr int kBufferFrames = 512;  // about 12 ms at 44.1 kHz

// Holds the device lock for a scope: the callback never sees a half-made change.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

}  // namespace

// ---- SdlAudio ---------------------------------------------------------------------------------

QuietStderr::QuietStderr() {
    // Text already buffered belongs to the real stderr, so it goes out before the switch.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int sink = ::open("/dev/null", O_WRONLY);
    // Redirects only when the old stderr could be kept, as it could not be put back otherwise. The
    // switch holds for the whole process, other threads included.
    if (saved_ >= 0 && sink >= 0) ::dup2(sink, STDERR_FILENO);
    if (sink >= 0) ::close(sink);
}

QuietStderr::~QuietStderr() {
    // Whatever was buffered during the scope must go to the sink before stderr is restored.
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
}

std::unique_ptr<SdlAudio> SdlAudio::Open(std::vector<PcmClip> clips, std::string& error) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // The callback finds its SdlAudio through userdata, so the object exists before the device.
    std::unique_ptr<SdlAudio> self(new SdlAudio(std::move(clips), 0, kPreferredRate, kPreferredChannels, 0));
    SDL_AudioSpec want{};
    want.freq = kPreferredRate;
    want.format = AUDIO_F32SYS;
    want.channels = kPreferredChannels;
    want.samples = kBufferFrames;
    want.callback = &SdlAudio::Callback;
    want.userdata = self.get();
    SDL_AudioSpec got{};
    // Rate and channel count may differ from the request, but the format may not: SDL converts if
    // needed, so Callback can treat its stream as floats.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
        nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0) {
        error = SDL_GetError();
        // device_ is still 0 here, so the destructor will not quit the subsystem; this call
        // balances the init above.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The callback does not run until the device is unpaused below.
    self->device_ = device;
    self->channels_ = std::max<int>(1, got.channels);
    // The mixer made at the preferred rate is replaced by one at the device's, before any tracing
    // is attached to it.
    self->mixer_ = VoiceMixer(got.freq);
    // A developer's trail of where each voice sounds in the output, read with a recording of it
    // (SDL's disk driver) by the mix's measurements.
    if (const char* trail = std::getenv("MOBRIX_VOICE_TRAIL"); trail && *trail) {
        self->trail_ = std::fopen(trail, "w");
        self->mixer_.TraceTo(self->trail_);
    }
    // Sized before the device starts, so the callback never has to allocate it.
    self->mono_.assign(std::max<int>(got.samples, kBufferFrames), 0.0f);
    SDL_PauseAudioDevice(device, 0);
    return self;
}

SdlAudio::SdlAudio(std::vector<PcmClip> clips, uint32_t device, int rate, int channels, int bufferFrames)
    : clips_(std::move(clips)),
      device_(device),
      channels_(channels),
      mixer_(rate),
      mono_(static_cast<size_t>(bufferFrames)) {}

SdlAudio::~SdlAudio() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Closed after the device, when no callback can still be mixing.
    if (trail_) std::fclose(trail_);
}

int SdlAudio::sampleRate() const {
    return mixer_.outputRate();
}

void SdlAudio::DefineClip(ClipId clip, const ClipInfo& info) {
    // The lookup reads only clips_, which stays as constructed, so the lock is needed just for the
    // mixer.
    const PcmClip* pcm = FindClip(clips_, info.name);
    DeviceLock lock(device_);
    mixer_.SetClip(clip, pcm);
}

// The time is not used; the voice is handed to the mixer at once.
void SdlAudio::Play(const VoicePlay& play, double /*now*/) {
    DeviceLock lock(device_);
    mixer_.Play(play);
}

void SdlAudio::SetParams(VoiceId voice, float volume, float pitch, double /*now*/) {
    DeviceLock lock(device_);
    mixer_.SetParams(voice, volume, pitch);
}

void SdlAudio::Stop(VoiceId voice, double /*now*/) {
    DeviceLock lock(device_);
    mixer_.Stop(voice);
}

void SdlAudio::SetMuted(bool muted) {
    DeviceLock lock(device_);
    mixer_.SetMuted(muted);
}

void SdlAudio::SetPaused(bool paused) {
    DeviceLock lock(device_);
    mixer_.SetPaused(paused);
}

void SdlAudio::Callback(void* userdata, uint8_t* stream, int bytes) {
    auto& self = *static_cast<SdlAudio*>(userdata);
    float* out = reinterpret_cast<float*>(stream);
    const int channels = self.channels_;
    // 4096 bytes in stereo are 4096 / 4 / 2 = 512 frames.
    int frames = bytes / static_cast<int>(sizeof(float)) / channels;
    const int chunk = static_cast<int>(self.mono_.size());
    while (frames > 0) {
        // A request longer than the scratch buffer is mixed in pieces: 1200 frames with a buffer
        // of 512 go as 512, 512 and 176.
        const int n = std::min(frames, chunk);
        self.mixer_.Mix(self.mono_.data(), n);
        for (int i = 0; i < n; ++i) {
            // The mix is mono, so every channel gets the same sample.
            for (int ch = 0; ch < channels; ++ch)
                *out++ = self.mono_[static_cast<size_t>(i)];
        }
        frames -= n;
    }
}

}  // namespace mobrix
