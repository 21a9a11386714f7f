#include "app/WebAudio.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "app/StepClock.h"

namespace mobrix {

namespace {

// The page keeps its contexts in Module.mobrixAudio; a handle is an index into it plus one.
// clang-format off
EM_JS(int, mobrix_audio_open, (void* self, int frames), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    let ctx;
    try {
        ctx = new Context({latencyHint: "interactive"});
    } catch (e) {
        return 0;
    }
    const node = ctx.createScriptProcessor(frames, 0, 1);
    node.onaudioprocess = (event) => {
        const out = event.outputBuffer.getChannelData(0);
        const at = _mobrix_web_audio_pull(self, out.length) >> 2;
        out.set(HEAPF32.subarray(at, at + out.length));
    };
    node.connect(ctx.destination);
    const record = {ctx, node, touched: false};
    // Browsers let a context start only from a touch, click or key: the first one wakes it.
    record.wake = () => {
        record.touched = true;
        if (ctx.state === "suspended" && !document.hidden) ctx.resume();
    };
    record.visibility = () => {
        if (document.hidden) {
            ctx.suspend();
        } else if (record.touched) {
            ctx.resume();
        }
    };
    for (const type of ["touchend", "mousedown", "keydown"]) {
        document.addEventListener(type, record.wake, {capture: true});
    }
    document.addEventListener("visibilitychange", record.visibility);
    Module.mobrixAudio = Module.mobrixAudio || [];
    Module.mobrixAudio.push(record);
    return Module.mobrixAudio.length;
});

EM_JS(int, mobrix_audio_rate, (int handle), {
    return Module.mobrixAudio[handle - 1].ctx.sampleRate;
});

EM_JS(int, mobrix_audio_running, (int handle), {
    return Module.mobrixAudio[handle - 1].ctx.state === "running" ? 1 : 0;
});

EM_JS(void, mobrix_audio_close, (int handle), {
    const record = Module.mobrixAudio[handle - 1];
    if (!record) return;
    Module.mobrixAudio[handle - 1] = null;
    for (const type of ["touchend", "mousedown", "keydown"]) {
        document.removeEventListener(type, record.wake, {capture: true});
    }
    document.removeEventListener("visibilitychange", record.visibility);
    record.node.onaudioprocess = null;
    record.node.disconnect();
    record.ctx.close();
});
// clang-format on

}  // namespace

std::unique_ptr<WebAudio> WebAudio::Open(std::vector<PcmClip> clips, std::string& error) {
    // The node finds its WebAudio by address, so the object exists before the node.
    std::unique_ptr<WebAudio> self(new WebAudio(std::move(clips), 0, 48000));
    const int handle = mobrix_audio_open(self.get(), kBufferFrames);
    if (handle == 0) {
        error = "this browser has no Web Audio";
        return nullptr;
    }
    self->handle_ = handle;
    // Nothing has been mixed yet, so the mixer can still take the context's real rate.
    self->mixer_ = VoiceMixer(mobrix_audio_rate(handle));
    return self;
}

WebAudio::WebAudio(std::vector<PcmClip> clips, int handle, int rate)
    : clips_(std::move(clips)), handle_(handle), mixer_(rate), buffer_(kBufferFrames, 0.0f) {}

WebAudio::~WebAudio() {
    if (handle_ != 0) mobrix_audio_close(handle_);
}

void WebAudio::DefineClip(ClipId clip, const ClipInfo& info) {
    mixer_.SetClip(clip, FindClip(clips_, info.name));
}

void WebAudio::Play(const VoicePlay& play, double /*now*/) {
    mixer_.Play(play);
}

void WebAudio::SetParams(VoiceId voice, float volume, float pitch, double /*now*/) {
    mixer_.SetParams(voice, volume, pitch);
}

void WebAudio::Stop(VoiceId voice, double /*now*/) {
    mixer_.Stop(voice);
}

void WebAudio::SetMuted(bool muted) {
    mixer_.SetMuted(muted);
}

void WebAudio::SetPaused(bool paused) {
    mixer_.SetPaused(paused);
}

void WebAudio::Pull(int frames) {
    mixer_.Mix(buffer_.data(), std::clamp(frames, 0, kBufferFrames));
}

void WebAudio::Tick(double realSeconds) {
    if (mobrix_audio_running(handle_)) {
        unheard_ = 0;
        return;
    }
    // The game itself never runs more than this behind the wall clock, and the sound follows it.
    unheard_ += std::clamp(realSeconds, 0.0, StepClock::kMaxCatchUp);
    const double due = std::floor(unheard_ * mixer_.outputRate());
    unheard_ -= due / mixer_.outputRate();
    for (int left = static_cast<int>(due); left > 0; left -= kBufferFrames)
        Pull(std::min(left, kBufferFrames));
}

}  // namespace mobrix

// The context's processing node calls this from the page's main thread.
extern "C" EMSCRIPTEN_KEEPALIVE float* mobrix_web_audio_pull(mobrix::WebAudio* self, int frames) {
    self->Pull(frames);
    return self->buffer();
}
