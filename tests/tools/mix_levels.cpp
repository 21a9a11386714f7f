// mix_levels: how loud each cue is in a recording of the game's mixed output, against the level
// the mix plans for it (PlannedOverRunning), and the longest run of samples held at the limiter's
// ceiling. The recording is what SDL's disk driver wrote (float stereo, 44.1 kHz) while the game
// ran in its window; the voice trail (MOBRIX_VOICE_TRAIL, VoiceMixer::TraceTo) says at which
// output sample each voice started, changed and stopped.
//
//     MOBRIX_VOICE_TRAIL=trail.txt SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw mobrix --scene 4 ...
//     build/debug/tests/mix_levels out.raw trail.txt
//
// A cue is heard over the footsteps, whose short ticks make a plain 50 ms window swing by several
// dB as a tick falls in it or not. So a cue is measured as itself: each voice is made again, alone,
// by the game's own mixer as the trail says it played (its clip, volume, pitch and their changes,
// its stop), and the gains of the voices that overlap are fitted together by least squares against
// the recording. The footsteps and the other cues do not correlate with a voice's waveform, so the
// fit gives the gain the voice really has in the output (1 when it went out as made; the limiter
// turning the mix down shows as less), and the cue's level is the loudest 50 ms of its waveform at
// that gain. Strikes of one clip that follow on each other (a rattle of kills, the count-in's
// coins, the finish merge's blips) are one cue, measured as their sum. The footsteps are measured
// straight from the recording: the RMS of whole loops of it where nothing else plays; the fight's
// loop likewise, by its loudest 50 ms where nothing else plays.
//
// Prints one line per cue; exit status 1 when a cue misses its plan by more than 2 dB or a run at
// the ceiling is longer than 10 ms, 2 on bad input. A tool, run by scripts/mix-levels.sh.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/SynthClips.h"
#include "app/VoiceMixer.h"

namespace mobrix {
namespace {

constexpr int kRate = kSynthSampleRate;
constexpr size_t kWindow = kRate / 20;  // 50 ms
constexpr double kTolerance = 2;        // dB
constexpr double kLongestCeilingMs = 10;

double Db(double x) {
    return x > 1e-12 ? 20 * std::log10(x) : -240;
}

struct Change {
    size_t at;  // output sample
    bool stop;
    float volume, pitch;
};

struct Voice {
    std::string clip, source;
    float volume = 1, pitch = 1;
    bool loop = false, once = false;
    size_t at = 0, end = 0;  // [at, end) in the recording
    std::vector<Change> changes;
    std::vector<float> made;  // the voice alone, as the mixer played it, from `at` on
    double gain = 0;          // fitted
};

// The voice made again by the game's mixer: the same clip, volume, pitch and changes, at the same
// samples; the limiter's latency comes with it, as in the recording.
void Make(Voice& v, const PcmClip& pcm, size_t recordingEnd) {
    VoiceMixer mixer(kRate);
    mixer.SetClip(1, &pcm);
    mixer.Play(0, 1, v.volume, v.pitch, v.loop);
    const size_t limit = recordingEnd - v.at;
    std::vector<float> out;
    size_t made = 0;
    const auto mixUntil = [&](size_t until) {
        until = std::min(until, limit);
        if (until <= made) return;
        out.resize(until);
        mixer.Mix(out.data() + made, static_cast<int>(until - made));
        made = until;
    };
    for (const Change& c : v.changes) {
        mixUntil(c.at - v.at);
        if (c.stop) {
            mixer.Stop(0);
            break;
        }
        mixer.SetParams(0, c.volume, c.pitch);
    }
    // Until it has ended (or, a loop, for as long as the recording goes on).
    while (made < limit) {
        const size_t before = made;
        mixUntil(made + kWindow);
        bool silent = !mixer.sounding(0);
        for (size_t t = before; t < made && silent; ++t)
            silent = out[t] == 0;
        if (silent) break;
    }
    v.made = std::move(out);
    v.end = v.at + v.made.size();
}

// Solves a x = b (symmetric); a singular row gets 0.
std::vector<double> Solve(std::vector<std::vector<double>> a, std::vector<double> b) {
    const size_t n = b.size();
    for (size_t k = 0; k < n; ++k) {
        size_t p = k;
        for (size_t i = k + 1; i < n; ++i)
            if (std::abs(a[i][k]) > std::abs(a[p][k])) p = i;
        std::swap(a[k], a[p]);
        std::swap(b[k], b[p]);
        if (std::abs(a[k][k]) < 1e-12) continue;
        for (size_t i = k + 1; i < n; ++i) {
            const double f = a[i][k] / a[k][k];
            for (size_t j = k; j < n; ++j)
                a[i][j] -= f * a[k][j];
            b[i] -= f * b[k];
        }
    }
    std::vector<double> x(n, 0);
    for (size_t k = n; k-- > 0;) {
        if (std::abs(a[k][k]) < 1e-12) continue;
        double s = b[k];
        for (size_t j = k + 1; j < n; ++j)
            s -= a[k][j] * x[j];
        x[k] = s / a[k][k];
    }
    return x;
}

double LoudestWindow(const std::vector<double>& s) {
    const size_t w = std::min(kWindow, s.size());
    if (w == 0) return -240;
    double sum = 0, top = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        sum += s[i] * s[i];
        if (i >= w) sum -= s[i - w] * s[i - w];
        if (i + 1 >= w) top = std::max(top, sum);
    }
    // Over a full 50 ms even when the cue is shorter: a shorter window would flatter it.
    return Db(std::sqrt(std::max(0.0, top) / static_cast<double>(kWindow)));
}

int Run(const std::string& rawPath, const std::string& trailPath) {
    std::ifstream rawFile(rawPath, std::ios::binary);
    if (!rawFile) {
        std::cerr << "mix_levels: cannot read " << rawPath << "\n";
        return 2;
    }
    std::stringstream bytes;
    bytes << rawFile.rdbuf();
    const std::string raw = bytes.str();
    std::vector<float> stereo(raw.size() / sizeof(float));
    std::memcpy(stereo.data(), raw.data(), stereo.size() * sizeof(float));
    std::vector<float> mix(stereo.size() / 2);
    size_t run = 0, longest = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
        mix[i] = stereo[2 * i];
        const float peak = std::max(std::abs(stereo[2 * i]), std::abs(stereo[2 * i + 1]));
        run = peak >= 0.99f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    if (mix.size() < static_cast<size_t>(kRate)) {
        std::cerr << "mix_levels: " << rawPath << " holds less than a second\n";
        return 2;
    }

    const std::vector<PcmClip> clips = SynthesizeGameClips();
    std::ifstream trail(trailPath);
    if (!trail) {
        std::cerr << "mix_levels: cannot read " << trailPath << "\n";
        return 2;
    }
    std::vector<Voice> voices;
    std::map<unsigned, size_t> live;  // voice slot -> index in voices
    for (std::string line; std::getline(trail, line);) {
        std::istringstream in(line);
        std::string what;
        long long at = 0;
        unsigned slot = 0;
        in >> what >> at >> slot;
        if (!in || at < 0 || static_cast<size_t>(at) >= mix.size()) continue;
        if (what == "play") {
            Voice v;
            int loop = 0, once = 0;
            in >> v.clip >> v.volume >> v.pitch >> loop >> once;
            std::getline(in >> std::ws, v.source);
            v.at = static_cast<size_t>(at);
            v.loop = loop != 0;
            v.once = once != 0;
            live[slot] = voices.size();
            voices.push_back(std::move(v));
        } else if (const auto it = live.find(slot); it != live.end()) {
            Change c{static_cast<size_t>(at), what == "stop", 0, 0};
            if (what == "params") in >> c.volume >> c.pitch;
            voices[it->second].changes.push_back(c);
            if (c.stop) live.erase(it);
        }
    }
    std::erase_if(voices, [&](const Voice& v) { return !FindClip(clips, v.clip); });
    if (voices.empty()) {
        std::cerr << "mix_levels: no voice in " << trailPath << "\n";
        return 2;
    }
    // SDL's device thread may write a buffer or two of silence before the device starts pulling
    // from the mixer: the recording then runs that much behind the trail, the same all through.
    // The first voice, made again, finds by how much.
    {
        Voice first = voices.front();
        first.changes.clear();
        Make(first, *FindClip(clips, first.clip), mix.size());
        const size_t n = std::min<size_t>(first.made.size(), kRate / 2);
        double bestMatch = -1;
        long long bestShift = 0;
        double refEnergy = 0;
        for (size_t i = 0; i < n; ++i)
            refEnergy += static_cast<double>(first.made[i]) * first.made[i];
        for (long long shift = -4096; shift <= 8192; ++shift) {
            const long long from = static_cast<long long>(first.at) + shift;
            if (from < 0 || static_cast<size_t>(from) + n > mix.size()) continue;
            double dot = 0, energy = 0;
            for (size_t i = 0; i < n; ++i) {
                const double x = mix[static_cast<size_t>(from) + i];
                dot += x * first.made[i];
                energy += x * x;
            }
            const double match = energy > 0 ? dot / std::sqrt(energy * refEnergy) : 0;
            if (match > bestMatch) {
                bestMatch = match;
                bestShift = shift;
            }
        }
        if (bestMatch < 0.9) {
            std::cerr << "mix_levels: the recording does not hold the trail's first voice (" << first.clip
                      << ")\n";
            return 2;
        }
        if (bestShift != 0)
            std::printf(
                "the recording runs %lld samples behind the trail (silence before the device started)\n",
                bestShift);
        for (Voice& v : voices) {
            v.at = static_cast<size_t>(static_cast<long long>(v.at) + bestShift);
            for (Change& c : v.changes)
                c.at = static_cast<size_t>(static_cast<long long>(c.at) + bestShift);
        }
        std::erase_if(voices, [&](const Voice& v) { return v.at >= mix.size(); });
    }
    for (Voice& v : voices)
        Make(v, *FindClip(clips, v.clip), mix.size());

    // The gains: the cues (not the loops) that overlap, fitted together.
    std::vector<size_t> cues;
    for (size_t i = 0; i < voices.size(); ++i)
        if (!voices[i].loop) cues.push_back(i);
    std::sort(cues.begin(), cues.end(), [&](size_t a, size_t b) { return voices[a].at < voices[b].at; });
    for (size_t first = 0; first < cues.size();) {
        size_t last = first + 1;
        size_t reach = voices[cues[first]].end;
        while (last < cues.size() && voices[cues[last]].at < reach)
            reach = std::max(reach, voices[cues[last++]].end);
        const size_t n = last - first;
        std::vector<std::vector<double>> a(n, std::vector<double>(n, 0));
        std::vector<double> b(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const Voice& vi = voices[cues[first + i]];
            for (size_t t = vi.at; t < vi.end; ++t)
                b[i] += static_cast<double>(mix[t]) * vi.made[t - vi.at];
            for (size_t j = i; j < n; ++j) {
                const Voice& vj = voices[cues[first + j]];
                double dot = 0;
                for (size_t t = std::max(vi.at, vj.at); t < std::min(vi.end, vj.end); ++t)
                    dot += static_cast<double>(vi.made[t - vi.at]) * vj.made[t - vj.at];
                a[i][j] = a[j][i] = dot;
            }
        }
        const std::vector<double> g = Solve(a, b);
        for (size_t i = 0; i < n; ++i)
            voices[cues[first + i]].gain = g[i];
        first = last;
    }

    // Where nothing but the loops plays (with a margin: a stop and a start glide).
    std::vector<bool> busy(mix.size(), false);
    const auto margin = static_cast<size_t>(0.05 * kRate);
    for (const Voice& v : voices) {
        if (v.loop) continue;
        const size_t from = v.at > margin ? v.at - margin : 0;
        for (size_t t = from; t < std::min(mix.size(), v.end + margin); ++t)
            busy[t] = true;
    }
    const auto quiet = [&](size_t from, size_t n) {
        return std::none_of(busy.begin() + static_cast<long>(from),
                            busy.begin() + static_cast<long>(from + n), [](bool b) { return b; });
    };

    const size_t loopLength = FindClip(clips, "running")->samples.size();
    std::vector<double> steps;
    for (const Voice& v : voices) {
        const bool changed =
            std::any_of(v.changes.begin(), v.changes.end(), [](const Change& c) { return !c.stop; });
        if (v.clip != "running" || v.volume != 0.8f || changed) continue;
        for (size_t from = v.at + margin; from + loopLength + margin <= v.end; from += loopLength / 4) {
            if (!quiet(from, loopLength)) continue;
            double sum = 0;
            for (size_t t = from; t < from + loopLength; ++t)
                sum += static_cast<double>(mix[t]) * mix[t];
            steps.push_back(Db(std::sqrt(sum / static_cast<double>(loopLength))));
        }
    }
    if (steps.empty()) {
        std::cerr << "mix_levels: no stretch of the recording holds the footsteps alone\n";
        return 2;
    }
    std::sort(steps.begin(), steps.end());
    const double bed = steps[steps.size() / 2];
    std::printf(
        "footsteps (running at 0.8, RMS of a whole loop): %.1f dBFS, median of %zu loops (%.1f to %.1f); "
        "planned %.1f\n",
        bed, steps.size(), steps.front(), steps.back(), PlannedClipLevel("running").value_or(0) + Db(0.8));
    std::printf("%-16s %8s %6s %7s %6s %6s %7s %6s %6s\n", "cue", "at (s)", "sounds", "volume", "pitch",
                "gain", "level", "plan", "off");

    bool missed = false;
    const auto row = [&](const std::string& name, size_t at, int count, float volume, float pitch,
                         double gain, double level) {
        const std::optional<double> plan = PlannedOverRunning(name);
        const double off = plan ? level - *plan : 0;
        const bool miss = plan && std::abs(off) > kTolerance;
        missed = missed || miss;
        std::printf("%-16s %8.2f %6d %7.2f %6.2f %6.2f %+7.1f ", name.c_str(),
                    static_cast<double>(at) / kRate, count, static_cast<double>(volume),
                    static_cast<double>(pitch), gain, level);
        if (plan)
            std::printf("%+6.0f %+6.1f%s\n", *plan, off, miss ? "  MISSED" : "");
        else
            std::printf("%6s\n", "-");
    };

    // The fight's loop: its loudest 50 ms where nothing else plays.
    for (const Voice& v : voices) {
        if (v.clip != "fighting") continue;
        double top = 0;
        for (size_t from = v.at; from + kWindow + margin <= v.end; from += kWindow / 10) {
            if (!quiet(from, kWindow)) continue;
            double sum = 0;
            for (size_t t = from; t < from + kWindow; ++t)
                sum += static_cast<double>(mix[t]) * mix[t];
            top = std::max(top, sum);
        }
        if (top > 0) row(v.clip, v.at, 1, v.volume, v.pitch, 1, Db(std::sqrt(top / kWindow)) - bed);
    }

    // The cues: strikes of one clip that follow on each other are one cue.
    const auto gap = static_cast<size_t>(0.1 * kRate);
    for (size_t first = 0; first < cues.size();) {
        const Voice& head = voices[cues[first]];
        size_t last = first + 1;
        size_t reach = head.end;
        while (last < cues.size() && voices[cues[last]].clip == head.clip &&
               voices[cues[last]].at < reach + gap)
            reach = std::max(reach, voices[cues[last++]].end);
        std::vector<double> sum(reach - head.at, 0);
        std::vector<double> gains;
        for (size_t k = first; k < last; ++k) {
            const Voice& v = voices[cues[k]];
            for (size_t t = v.at; t < v.end; ++t)
                sum[t - head.at] += v.gain * v.made[t - v.at];
            gains.push_back(v.gain);
        }
        std::sort(gains.begin(), gains.end());
        row(head.clip, head.at, static_cast<int>(last - first), head.volume, head.pitch,
            gains[gains.size() / 2], LoudestWindow(sum) - bed);
        first = last;
    }
    const double ceilingMs = static_cast<double>(longest) * 1000 / kRate;
    std::printf("longest run at the limiter's ceiling (|sample| >= 0.99): %.1f ms\n", ceilingMs);
    return missed || ceilingMs > kLongestCeilingMs ? 1 : 0;
}

}  // namespace
}  // namespace mobrix

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mix_levels RECORDING.raw VOICE_TRAIL\n";
        return 2;
    }
    return mobrix::Run(argv[1], argv[2]);
}
