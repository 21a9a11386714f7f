#include "app/SynthClips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

#include "platform/Audio.h"

namespace mobrix {

namespace {

constexpr double kTau = 2 * std::numbers::pi;
constexpr double kRate = kSynthSampleRate;

// Every clip's name and length, in the order SynthesizeGameClips returns them: the lengths are
// known without making a single sample (a run with no sound device needs only them).
constexpr ClipLength kClips[] = {{"gatesAudio", 0.6},  {"enemyClashAudio", 0.25}, {"winAudio", 1.2},
                                 {"deathAudio", 1.0},  {"addingChar", 0.12},      {"jump", 0.35},
                                 {"coin", 0.45},       {"speedup", 0.8},          {"fighting", 1.2},
                                 {"running", 0.8},     {"doorClose", 0.45},       {"ditchDown", 0.7},
                                 {"Rockfalling", 1.3}, {"giftboxopen", 0.9}};

double LengthOf(std::string_view name) {
    for (const ClipLength& c : kClips) {
        if (c.name == name) return c.seconds;
    }
    return 0;
}

// The samples a clip of that length has: what seconds() of the made clip then gives back.
size_t SampleCount(double seconds) {
    return static_cast<size_t>(std::lround(seconds * kRate));
}

// xorshift32: a few bits of noise per sample, the same on every machine.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    double Next() {  // in [-1, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (Next() + 1) / 2; }

private:
    uint32_t state_;
};

// A linear rise over `attack` seconds, then an exponential fall with time constant `decay`.
double Pluck(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Chamberlin state-variable filter; its cutoff may move every sample.
class Svf {
public:
    explicit Svf(double damping) : damping_(damping) {}
    void Run(double in, double cutoff) {
        const double f = 2 * std::sin(std::numbers::pi * std::min(cutoff, kRate / 6) / kRate);
        low += f * band;
        high = in - low - damping_ * band;
        band += f * high;
    }
    double low = 0, band = 0, high = 0;

private:
    double damping_;
};

class OnePole {
public:
    explicit OnePole(double cutoff) : a_(1 - std::exp(-kTau * cutoff / kRate)) {}
    double Run(double in) { return y_ += a_ * (in - y_); }

private:
    double a_;
    double y_ = 0;
};

// Fills the clip's length (kClips) of sound from f(t), then fades both ends (a clip that starts or
// stops at a non-zero sample clicks) and scales the peak to `peak`.
PcmClip Make(std::string name, double peak, const std::function<double(double)>& f) {
    PcmClip clip;
    const size_t n = SampleCount(LengthOf(name));
    clip.name = std::move(name);
    clip.samples.resize(n);
    std::vector<double> raw(n);
    double top = 0;
    for (size_t i = 0; i < n; ++i) {
        raw[i] = f(static_cast<double>(i) / kRate);
        top = std::max(top, std::abs(raw[i]));
    }
    const size_t fadeIn = static_cast<size_t>(0.003 * kRate);
    const size_t fadeOut = static_cast<size_t>(0.015 * kRate);
    const double scale = top > 0 ? peak / top : 0;
    for (size_t i = 0; i < n; ++i) {
        double g = scale;
        if (i < fadeIn) g *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / fadeIn);
        const size_t fromEnd = n - 1 - i;
        if (fromEnd < fadeOut)
            g *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(fromEnd) / fadeOut);
        clip.samples[i] = static_cast<float>(raw[i] * g);
    }
    return clip;
}

// A sine whose frequency moves: the phase is the running sum of the frequency.
class Voice {
public:
    double Sine(double hz) {
        phase_ += hz / kRate;
        phase_ -= std::floor(phase_);
        return std::sin(kTau * phase_);
    }
    double Triangle(double hz) {
        Sine(hz);
        return 4 * std::abs(phase_ - 0.5) - 1;
    }
    double phase() const { return phase_; }

private:
    double phase_ = 0;
};

// A bell-like note: the fundamental and an inharmonic partial that dies sooner.
double Bell(double t, double hz, double decay) {
    if (t < 0) return 0;
    return Pluck(t, 0.002, decay) *
           (std::sin(kTau * hz * t) + 0.3 * std::sin(kTau * 2.76 * hz * t) * std::exp(-t / (decay * 0.4)));
}

PcmClip GatesAudio() {
    // A bright rising chime: C6, E6, G6 struck in quick succession.
    return Make("gatesAudio", 0.8, [](double t) {
        return Bell(t, 1046.5, 0.15) + Bell(t - 0.06, 1318.5, 0.15) + Bell(t - 0.12, 1568.0, 0.2);
    });
}

PcmClip EnemyClash() {
    // A punchy thump with a crunch: a sine dropping fast from 200 Hz that rings a little, under a
    // burst of dull noise. Full and loud for its length: at the clash's volume of 0.1 it must
    // still sound over the running footsteps.
    Voice v;
    Noise noise(11);
    OnePole dull(2500);
    return Make("enemyClashAudio", 0.98, [=](double t) mutable {
        const double hz = 55 + 145 * std::exp(-t / 0.04);
        const double body = v.Sine(hz) * Pluck(t, 0.001, 0.09);
        const double snap = dull.Run(noise.Next()) * Pluck(t, 0.0005, 0.035);
        // Driven into a soft clip: the punch keeps its peak and gains body.
        return std::tanh(3 * (body + 1.2 * snap));
    });
}

PcmClip WinAudio() {
    // A happy arpeggio up C major, the top note left ringing.
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    return Make("winAudio", 0.8, [notes](double t) {
        double s = 0;
        for (int k = 0; k < 4; ++k) {
            const double u = t - 0.13 * k;
            if (u < 0) continue;
            const double hz = notes[k];
            const double env = Pluck(u, 0.004, k == 3 ? 0.35 : 0.12);
            s += env * (std::sin(kTau * hz * u) + 0.25 * std::sin(kTau * 2 * hz * u) +
                        0.1 * std::sin(kTau * 3 * hz * u));
        }
        return s;
    });
}

PcmClip DeathAudio() {
    // A falling tone with a little vibrato, sliding from 520 Hz down to 110 Hz.
    Voice v;
    return Make("deathAudio", 0.75, [=](double t) mutable {
        const double hz = 520 * std::pow(110.0 / 520.0, t / 1.0) * (1 + 0.015 * std::sin(kTau * 6 * t));
        const double env = std::min(1.0, t / 0.01) * std::min(1.0, (1.0 - t) / 0.3);
        return v.Triangle(hz) * env;
    });
}

PcmClip AddingChar() {
    // A soft blip that glides up a fifth.
    Voice v;
    return Make("addingChar", 0.5, [=](double t) mutable {
        const double hz = 660 + 220 * std::min(1.0, t / 0.03);
        return v.Sine(hz) * Pluck(t, 0.003, 0.03);
    });
}

PcmClip Jump() {
    // A springy sweep up two octaves with a fast wobble.
    Voice v;
    return Make("jump", 0.7, [=](double t) mutable {
        const double hz = 250 * std::pow(4.0, t / 0.35) * (1 + 0.04 * std::sin(kTau * 25 * t));
        const double s = v.Sine(hz);
        return (s + 0.3 * std::sin(3 * std::asin(s))) * Pluck(t, 0.005, 0.15);
    });
}

PcmClip Coin() {
    // Two-note ding: B5, then E6 ringing out; the first note stops as the second strikes.
    return Make("coin", 0.8, [](double t) {
        constexpr double kSecond = 0.08;
        double s = 0;
        if (t < kSecond + 0.005) {
            const double cut = std::clamp((kSecond + 0.005 - t) / 0.005, 0.0, 1.0);
            s += cut * Pluck(t, 0.002, 0.1) *
                 (std::sin(kTau * 987.77 * t) + 0.2 * std::sin(kTau * 1975.5 * t));
        }
        const double u = t - kSecond;
        if (u >= 0)
            s += Pluck(u, 0.002, 0.15) * (std::sin(kTau * 1318.5 * u) + 0.2 * std::sin(kTau * 2637.0 * u));
        return s;
    });
}

PcmClip Speedup() {
    // A whoosh: noise through a band-pass whose centre sweeps up from 400 Hz to 5 kHz.
    Noise noise(23);
    Svf filter(0.5);
    const double length = LengthOf("speedup");
    return Make("speedup", 0.8, [=](double t) mutable {
        filter.Run(noise.Next(), 400 * std::pow(12.5, t / length));
        return filter.band * std::pow(std::sin(std::numbers::pi * t / length), 1.5);
    });
}

double Kick(double t) {
    if (t < 0) return 0;
    // Integrated frequency of 50 + 100 e^{-t/0.04}: the phase has a closed form.
    const double phase = 50 * t + 100 * 0.04 * (1 - std::exp(-t / 0.04));
    return std::sin(kTau * phase) * Pluck(t, 0.001, 0.08);
}

PcmClip Fighting() {
    // A loop of four beats at 200 bpm: kick, snare, kick, snare, with a tick between each. Dense
    // and loud: at the fight's volume of 0.1 it must sound as big as the run's footsteps did.
    Noise noise(37);
    Svf bright(0.7);
    return Make("fighting", 0.98, [=](double t) mutable {
        constexpr double kBeat = 0.3;
        const int beat = static_cast<int>(t / kBeat);
        const double inBeat = t - beat * kBeat;
        bright.Run(noise.Next(), 6000);
        double s = 0;
        if (beat % 2 == 0) {
            s += Kick(inBeat) * 1.2;
        } else {
            s += 0.9 * bright.high * Pluck(inBeat, 0.001, 0.09) +
                 0.5 * std::sin(kTau * 190 * inBeat) * Pluck(inBeat, 0.001, 0.07);
        }
        const double half = inBeat - kBeat / 2;
        if (half >= 0) s += 0.45 * bright.high * Pluck(half, 0.0005, 0.025);
        // Driven into a soft clip, as drums are, for a loud and even beat.
        return std::tanh(2.5 * s);
    });
}

PcmClip Running() {
    // Soft footsteps, four to the loop, every other one a little lower: short ticks under the
    // game's cues, never over them.
    Noise noise(41);
    OnePole dull(800);
    return Make("running", 0.3, [=](double t) mutable {
        constexpr double kStep = 0.2;
        const int step = static_cast<int>(t / kStep);
        const double u = t - step * kStep;
        const double thumpHz = step % 2 == 0 ? 95 : 80;
        const double scuff = dull.Run(noise.Next());
        return (scuff * 3 + 0.5 * std::sin(kTau * thumpHz * u)) * Pluck(u, 0.002, 0.009);
    });
}

PcmClip DoorClose() {
    // A low clunk and its latch: a heavy thump with a click, then a smaller knock.
    Noise noise(53);
    OnePole dull(1500);
    return Make("doorClose", 0.85, [=](double t) mutable {
        const double click = dull.Run(noise.Next());
        auto knock = [&](double u, double size) {
            if (u < 0) return 0.0;
            const double body = std::sin(kTau * 85 * u) + 0.5 * std::sin(kTau * 130 * u);
            return size * (body * Pluck(u, 0.002, 0.09) + 2 * click * Pluck(u, 0.0005, 0.01));
        };
        return knock(t, 1.0) + knock(t - 0.07, 0.35);
    });
}

PcmClip DitchDown() {
    // A descending wobble: from 700 Hz down to 150 Hz, with a wide 9 Hz vibrato.
    Voice v;
    return Make("ditchDown", 0.75, [=](double t) mutable {
        const double hz = 700 * std::pow(150.0 / 700.0, t / 0.7) * (1 + 0.12 * std::sin(kTau * 9 * t));
        const double s = v.Sine(hz);
        const double env = std::min(1.0, t / 0.01) * std::min(1.0, (0.7 - t) / 0.25);
        return (s + 0.3 * std::sin(kTau * 2 * v.phase())) * env;
    });
}

PcmClip RockFalling() {
    // A rumble: low brown noise that swells with each rock that hits.
    Noise noise(67);
    OnePole low(180);
    OnePole lower(90);
    const double hits[] = {0.0, 0.22, 0.41, 0.7, 0.86};
    return Make("Rockfalling", 0.85, [=](double t) mutable {
        const double rumble = lower.Run(low.Run(noise.Next()));
        double swell = 0.25 * std::min(1.0, t / 0.05) * std::min(1.0, (1.3 - t) / 0.4);
        for (double h : hits)
            swell += Pluck(t - h, 0.01, 0.12);
        return rumble * swell;
    });
}

PcmClip GiftBoxOpen() {
    // A sparkle: a shower of short high pings over a rising shimmer.
    Noise pick(79);
    struct Ping {
        double at, hz, size;
    };
    std::vector<Ping> pings;
    for (int i = 0; i < 18; ++i) {
        const double at = pick.Uniform(0, 0.6);
        pings.push_back({at, pick.Uniform(2000, 5000), 1 - at});
    }
    Voice shimmer;
    return Make("giftboxopen", 0.75, [=](double t) mutable {
        double s = 0.15 * shimmer.Sine(1500 + 2500 * t) * std::sin(std::numbers::pi * t / 0.9);
        for (const Ping& p : pings) {
            const double u = t - p.at;
            if (u >= 0) s += p.size * std::sin(kTau * p.hz * u) * Pluck(u, 0.001, 0.06);
        }
        return s;
    });
}

// ---- one loudness ---------------------------------------------------------------------------

// Where each clip sits in the mix, at the volume the game plays it at: the running's loop (its
// whole-loop RMS) at kRunningLevel, a cue's loudest 50 ms that many dB over it. The volumes are
// the callers' own; the clips are scaled to them, so the mix comes out as planned without a
// caller changing. Cues at volume 2 (the death) would otherwise tower over cues at 0.1 (a clash).
constexpr double kRunningLevel = -33;  // dBFS at volume 0.8: leaves room for every cue
struct PlannedLevel {
    std::string_view name;
    double volume;       // what the game sets on the source for it
    double overRunning;  // dB
};
constexpr PlannedLevel kPlanned[] = {
    {"running", 0.8, 0},
    {"gatesAudio", 0.5, 6},       // a gate fires, joiners join
    {"enemyClashAudio", 0.1, 8},  // a clash takes a member (pitch 2)
    {"deathAudio", 2, 10},
    {"winAudio", 0.3, 12},   // played at the volume the finish merge left on the source
    {"coin", 0.1, 6},        // the win panel's count-in
    {"addingChar", 0.3, 2},  // one member merging, many in a row
    {"jump", 0.1, 4},
    {"speedup", 1.2, 6},
    {"ditchDown", 0.1, 8},  // like a clash: members lost
    {"doorClose", 0.5, 6},
    {"fighting", 0.1, 4},  // the fight's bed takes the running's place, busier
};

double Decibels(double x) {
    return x > 1e-12 ? 20 * std::log10(x) : -240;
}

}  // namespace

double ClipLevel(const PcmClip& clip, bool wholeLoop) {
    const std::vector<float>& s = clip.samples;
    if (s.empty()) return -240;
    if (wholeLoop) {
        double sum = 0;
        for (float v : s)
            sum += static_cast<double>(v) * v;
        return Decibels(std::sqrt(sum / static_cast<double>(s.size())));
    }
    const size_t window = std::min(s.size(), static_cast<size_t>(clip.sampleRate / 20));
    double sum = 0, top = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        sum += static_cast<double>(s[i]) * s[i];
        if (i >= window) sum -= static_cast<double>(s[i - window]) * s[i - window];
        if (i + 1 >= window) top = std::max(top, sum);
    }
    return Decibels(std::sqrt(std::max(0.0, top) / static_cast<double>(window)));
}

std::optional<double> PlannedClipLevel(std::string_view name) {
    for (const PlannedLevel& p : kPlanned) {
        if (p.name == name) return kRunningLevel + p.overRunning - Decibels(p.volume);
    }
    return std::nullopt;
}

std::optional<double> PlannedOverRunning(std::string_view name) {
    for (const PlannedLevel& p : kPlanned) {
        if (p.name == name) return p.overRunning;
    }
    return std::nullopt;
}

namespace {

// Scales a clip to its planned level; a plan its peak cannot reach stops at the peak's limit.
void Level(PcmClip& clip) {
    const std::optional<double> planned = PlannedClipLevel(clip.name);
    if (!planned) return;
    double peak = 0;
    for (float v : clip.samples)
        peak = std::max(peak, static_cast<double>(std::abs(v)));
    if (peak <= 0) return;
    const double now = ClipLevel(clip, clip.name == "running");
    const double gain = std::min(std::pow(10.0, (*planned - now) / 20), kMaxPeak / peak);
    for (float& v : clip.samples)
        v = static_cast<float>(v * gain);
}

}  // namespace

const std::vector<std::string_view>& GameClipNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> all;
        for (const ClipLength& c : kClips)
            all.push_back(c.name);
        return all;
    }();
    return names;
}

std::vector<ClipLength> GameClipLengths() {
    std::vector<ClipLength> lengths;
    for (const ClipLength& c : kClips)
        lengths.push_back({c.name, static_cast<double>(SampleCount(c.seconds)) / kSynthSampleRate});
    return lengths;
}

std::vector<PcmClip> SynthesizeGameClips() {
    std::vector<PcmClip> clips;
    clips.push_back(GatesAudio());
    clips.push_back(EnemyClash());
    clips.push_back(WinAudio());
    clips.push_back(DeathAudio());
    clips.push_back(AddingChar());
    clips.push_back(Jump());
    clips.push_back(Coin());
    clips.push_back(Speedup());
    clips.push_back(Fighting());
    clips.push_back(Running());
    clips.push_back(DoorClose());
    clips.push_back(DitchDown());
    clips.push_back(RockFalling());
    clips.push_back(GiftBoxOpen());
    for (PcmClip& c : clips)
        Level(c);
    return clips;
}

const PcmClip* FindClip(const std::vector<PcmClip>& clips, std::string_view name) {
    for (const PcmClip& c : clips) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

void DefineGameClips(AudioSystem& audio, const std::vector<PcmClip>& clips) {
    for (const PcmClip& c : clips)
        audio.DefineClip(c.name, static_cast<float>(c.seconds()));
}

void DefineGameClipLengths(AudioSystem& audio) {
    for (const ClipLength& c : GameClipLengths())
        audio.DefineClip(std::string(c.name), static_cast<float>(c.seconds));
}

}  // namespace mobrix
