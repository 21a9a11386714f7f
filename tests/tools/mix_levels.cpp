// mix_levels: how loud each cue is in a recording of the game's mixed output, against the level
// the mix plans for it (PlannedOverRunning), and the longest run of samples held at the limiter's
// ceiling. The recording is what SDL's disk driver wrote (float stereo, 44.1 kHz) while the game
// ran in its window with --events, and the events file says which sound started on which frame.
//
//     SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw mobrix --scene 4 --input run.json --events ev.jsonl
//     build/debug/tests/mix_levels out.raw ev.jsonl
//
// A cue is heard over the footsteps, whose short ticks make a plain 50 ms window swing by several
// dB as a tick falls in it or not. So a cue is measured as itself: each sound of the events is
// found in the recording (the frame gives its place within a few hundred ms, the best match of its
// waveform the exact sample), then the gains of the sounds that overlap are fitted together by
// least squares against the recording. The footsteps and the other cues do not correlate with a
// cue's waveform, so the fit gives the gain the cue really has in the output, the limiter's work
// included, and the cue's level is the loudest 50 ms of its own waveform at that gain. Sounds of
// one clip that follow on each other (a rattle of kills, the count-in's coins, the finish merge's
// blips) are one cue, measured as their sum. The footsteps are measured straight from the
// recording: the RMS of whole loops of it where nothing else plays. The fight's loop likewise, by
// its loudest 50 ms where nothing else plays.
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
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/PeakLimiter.h"
#include "app/SynthClips.h"
#include "app/VoiceMixer.h"

namespace mobrix {
namespace {

constexpr int kRate = kSynthSampleRate;
constexpr double kFrameSeconds = 1.0 / 60;  // the window's fixed step
constexpr size_t kWindow = kRate / 20;      // 50 ms
constexpr size_t kMatch = kRate * 3 / 10;   // how much of a sound is matched
constexpr double kTolerance = 2;            // dB
constexpr double kLongestCeilingMs = 10;

double Db(double x) {
    return x > 1e-12 ? 20 * std::log10(x) : -240;
}

struct Sound {
    int frame = 0;
    std::string clip, source;
    float volume = 1, pitch = 1;
    bool once = false, loop = false;
    int copies = 1;          // started together, on one frame: they sum
    std::vector<float> ref;  // the clip as the mixer plays it, at volume 1
    size_t at = 0, end = 0;  // where it sounds in the recording
    double match = 0;        // the normalised correlation it was found with
    // Where the source's volume or pitch changed while it sounded (a later cue on the source
    // sets them for every voice it plays): the sound's gain is fitted piece by piece.
    std::vector<size_t> cuts;
    std::vector<double> gains;  // one a piece, fitted
    double gain = 0;            // the first piece's: the cue as it was started
};

std::vector<float> Heard(const PcmClip& pcm, float pitch, bool loop) {
    // The game's own mixer, one voice at volume 1: the waveform exactly as it goes out.
    VoiceMixer mixer(kRate);
    mixer.SetClip(1, &pcm);
    mixer.Play(0, 1, 1.0f, pitch, loop);
    const double seconds = loop ? 0.5 : pcm.seconds() / std::max(0.05f, std::abs(pitch));
    std::vector<float> out(static_cast<size_t>(seconds * kRate) + mixer.latencyFrames() + 1);
    mixer.Mix(out.data(), static_cast<int>(out.size()));
    // Starts with the limiter's latency, as the recording does: the match finds the sound's start.
    return out;
}

// The offset in [from, to) where `ref`'s first n samples best match `mix`, and how well.
std::pair<size_t, double> BestMatch(const std::vector<float>& mix, const std::vector<float>& ref, size_t n,
                                    size_t from, size_t to) {
    n = std::min(n, ref.size());
    double refEnergy = 0;
    for (size_t i = 0; i < n; ++i)
        refEnergy += static_cast<double>(ref[i]) * ref[i];
    std::pair<size_t, double> best{from, -1};
    if (refEnergy <= 0 || from >= to || to + n > mix.size()) return best;
    double energy = 0;
    for (size_t i = 0; i < n; ++i)
        energy += static_cast<double>(mix[from + i]) * mix[from + i];
    for (size_t o = from; o < to; ++o) {
        double dot = 0;
        for (size_t i = 0; i < n; ++i)
            dot += static_cast<double>(mix[o + i]) * ref[i];
        const double c = energy > 0 ? dot / std::sqrt(energy * refEnergy) : 0;
        if (c > best.second) best = {o, c};
        energy += static_cast<double>(mix[o + n]) * mix[o + n] - static_cast<double>(mix[o]) * mix[o];
    }
    return best;
}

// Solves a x = b (symmetric, positive definite unless two sounds coincide) by elimination with
// partial pivoting; a singular row gets 0.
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

int Run(const std::string& rawPath, const std::string& eventsPath) {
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
    std::vector<Sound> sounds;
    std::ifstream events(eventsPath);
    if (!events) {
        std::cerr << "mix_levels: cannot read " << eventsPath << "\n";
        return 2;
    }
    for (std::string line; std::getline(events, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object() || j.value("kind", "") != "sound") continue;
        Sound s;
        s.frame = j.value("frame", 0);
        s.clip = j.value("clip", "");
        s.source = j.value("source", "");
        s.volume = j.value("volume", 1.0f);
        s.pitch = j.value("pitch", 1.0f);
        s.once = j.value("mode", "") == "once";
        s.loop = j.value("loop", false);
        const PcmClip* pcm = FindClip(clips, s.clip);
        if (!pcm) continue;
        if (!sounds.empty()) {
            Sound& last = sounds.back();
            if (last.frame == s.frame && last.source == s.source) {
                // Played as the source's clip twice on one frame: the second cuts the first off
                // before a sample of it is heard.
                if (!s.once && !last.once) sounds.pop_back();
                // The same one-shot twice on one frame: one waveform, twice the amplitude.
                else if (s.once && last.once && last.clip == s.clip && last.pitch == s.pitch &&
                         last.volume == s.volume) {
                    ++last.copies;
                    continue;
                }
            }
        }
        s.ref = Heard(*pcm, s.pitch, s.loop);
        sounds.push_back(std::move(s));
    }
    if (sounds.empty()) {
        std::cerr << "mix_levels: no sound in " << eventsPath << "\n";
        return 2;
    }

    // Find each sound: the first from where the recording stops being silent, the others from
    // the frames, with the rate of samples per frame the found ones give (the disk driver keeps
    // its own time, a few per cent off the game's). Each sound found is taken out of what the
    // next ones are matched against, so a rattle of one clip does not match its first sound
    // again and again; a second pass matches each once more, over more of it, against the
    // recording with all the others taken out.
    size_t firstSound = 0;
    while (firstSound < mix.size() && std::abs(mix[firstSound]) < 1e-5f)
        ++firstSound;
    double perFrame = kRate * kFrameSeconds;
    // What of each sound is heard before its source plays its next clip (it is cut off there).
    const auto heardFrames = [&](size_t i) {
        for (size_t k = i + 1; k < sounds.size(); ++k) {
            if (sounds[k].source == sounds[i].source && !sounds[k].once && !sounds[i].once)
                return sounds[k].frame - sounds[i].frame;
        }
        return 1 << 20;
    };
    const auto heardSamples = [&](size_t i) {
        const double heard = heardFrames(i) * perFrame - 0.006 * kRate;
        return std::min(sounds[i].ref.size(), static_cast<size_t>(std::max(256.0, heard)));
    };
    std::vector<float> rest = mix;
    const auto takeOut = [&](const Sound& s, size_t length, float sign) {
        const float gain = sign * s.volume * static_cast<float>(s.copies);
        for (size_t t = 0; t < length && s.at + t < rest.size(); ++t)
            rest[s.at + t] -= gain * s.ref[t];
    };
    const Sound* anchor = nullptr;
    const Sound* origin = nullptr;
    for (size_t i = 0; i < sounds.size(); ++i) {
        Sound& s = sounds[i];
        // Matched over its first 300 ms (a footstep's tick in a shorter span can pull the match a
        // period of the cue's tone off), up to where it is cut off or a later sound starts.
        size_t n = std::min(kMatch, heardSamples(i));
        for (size_t k = i + 1; k < sounds.size(); ++k) {
            if (sounds[k].frame == s.frame) continue;
            const double until = (sounds[k].frame - s.frame) * perFrame - 0.006 * kRate;
            n = std::min(n, static_cast<size_t>(std::max(512.0, until)));
            break;
        }
        const double guess = anchor ? static_cast<double>(anchor->at) + (s.frame - anchor->frame) * perFrame
                                    : static_cast<double>(firstSound);
        const auto search = [&](double seconds) {
            const double reach = seconds * kRate;
            const auto from = static_cast<size_t>(std::max(0.0, guess - reach));
            const auto to =
                static_cast<size_t>(std::clamp(guess + reach, 0.0, static_cast<double>(mix.size() - n - 1)));
            return BestMatch(rest, s.ref, n, from, to);
        };
        // Near where the last sound found puts it (events reach the device a buffer at a time,
        // about 12 ms), else further off (a frame that took long, a level loading).
        std::pair<size_t, double> found = search(anchor ? 0.03 : 0.3);
        if (found.second < 0.5) {
            const std::pair<size_t, double> wide = search(0.3);
            if (wide.second > found.second) found = wide;
        }
        s.at = found.first;
        s.match = found.second;
        if (s.match < 0.5) continue;  // not found: it guides nothing
        if (!s.loop) takeOut(s, heardSamples(i), 1);
        if (!origin) origin = &s;
        if (s.frame - origin->frame > 300)
            perFrame = static_cast<double>(s.at - origin->at) / (s.frame - origin->frame);
        anchor = &s;
    }
    for (size_t i = 0; i < sounds.size(); ++i) {
        Sound& s = sounds[i];
        if (s.loop || s.match < 0.5) continue;
        const size_t length = heardSamples(i);
        takeOut(s, length, -1);
        // Over up to a second of it: a cue whose notes repeat can match a note off in its first
        // 300 ms, never over its whole.
        const size_t n = std::min<size_t>(kRate, length);
        const auto reach = static_cast<size_t>(0.02 * kRate);
        const auto [at, match] = BestMatch(rest, s.ref, n, s.at > reach ? s.at - reach : 0,
                                           std::min(s.at + reach, mix.size() - n - 1));
        if (match >= s.match) {
            s.at = at;
            s.match = match;
        }
        takeOut(s, length, 1);
    }
    if (std::getenv("MIX_LEVELS_TRACE")) {
        for (const Sound& s : sounds)
            std::fprintf(stderr, "frame %d %s at %.3f s, match %.2f\n", s.frame, s.clip.c_str(),
                         static_cast<double>(s.at) / kRate, s.match);
    }
    // Where each stops: its own end, or the next sound played as its source's clip.
    for (size_t i = 0; i < sounds.size(); ++i) {
        Sound& s = sounds[i];
        s.end = s.loop ? mix.size() : std::min(mix.size(), s.at + s.ref.size());
        if (s.once) continue;
        for (size_t k = i + 1; k < sounds.size(); ++k) {
            if (sounds[k].source == s.source && !sounds[k].once) {
                s.end = std::min(s.end, std::max(s.at, sounds[k].at));
                break;
            }
        }
    }

    // A later cue on the same source sets its volume and pitch for what still sounds there: the
    // waveform goes on at the new pitch (made again with the mixer) and the gain is fitted anew.
    for (size_t i = 0; i < sounds.size(); ++i) {
        Sound& s = sounds[i];
        if (s.loop) continue;
        float pitch = s.pitch, volume = s.volume;
        std::vector<std::pair<size_t, float>> pitches;
        for (size_t k = i + 1; k < sounds.size() && sounds[k].at < s.end; ++k) {
            const Sound& o = sounds[k];
            if (o.source != s.source || o.match < 0.5 || o.at <= s.at) continue;
            if (o.volume == volume && o.pitch == pitch) continue;
            s.cuts.push_back(o.at - s.at);
            if (o.pitch != pitch) pitches.emplace_back(o.at - s.at, o.pitch);
            volume = o.volume;
            pitch = o.pitch;
        }
        if (!pitches.empty()) {
            VoiceMixer mixer(kRate);
            const PcmClip* pcm = FindClip(clips, s.clip);
            mixer.SetClip(1, pcm);
            mixer.Play(0, 1, 1.0f, s.pitch, false);
            size_t made = 0;
            for (const auto& [at, p] : pitches) {
                mixer.Mix(s.ref.data() + made, static_cast<int>(std::min(at, s.ref.size()) - made));
                made = std::min(at, s.ref.size());
                mixer.SetParams(0, 1.0f, p);
            }
            std::fill(s.ref.begin() + static_cast<long>(made), s.ref.end(), 0.0f);
            if (made < s.ref.size()) mixer.Mix(s.ref.data() + made, static_cast<int>(s.ref.size() - made));
        }
    }

    // The gains: the pieces of the cues (not the loops) that overlap, fitted together.
    struct Piece {
        size_t sound, from, to;  // [from, to) in the recording
    };
    std::vector<Piece> pieces;
    for (size_t i = 0; i < sounds.size(); ++i) {
        Sound& s = sounds[i];
        if (s.loop || s.match < 0.5) continue;
        size_t from = s.at;
        for (size_t cut : s.cuts) {
            if (s.at + cut >= s.end) break;
            pieces.push_back({i, from, s.at + cut});
            from = s.at + cut;
        }
        pieces.push_back({i, from, s.end});
        s.gains.assign(s.cuts.size() + 1, 0);
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.from < b.from; });
    std::vector<double> pieceGain(pieces.size(), 0);
    for (size_t first = 0; first < pieces.size();) {
        size_t last = first + 1;
        size_t reach = pieces[first].to;
        while (last < pieces.size() && pieces[last].from < reach)
            reach = std::max(reach, pieces[last++].to);
        const size_t n = last - first;
        std::vector<std::vector<double>> a(n, std::vector<double>(n, 0));
        std::vector<double> b(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const Piece& pi = pieces[first + i];
            const Sound& si = sounds[pi.sound];
            for (size_t t = pi.from; t < pi.to; ++t)
                b[i] += static_cast<double>(mix[t]) * si.ref[t - si.at];
            for (size_t j = i; j < n; ++j) {
                const Piece& pj = pieces[first + j];
                const Sound& sj = sounds[pj.sound];
                double dot = 0;
                for (size_t t = std::max(pi.from, pj.from); t < std::min(pi.to, pj.to); ++t)
                    dot += static_cast<double>(si.ref[t - si.at]) * sj.ref[t - sj.at];
                a[i][j] = a[j][i] = dot;
            }
        }
        const std::vector<double> g = Solve(a, b);
        for (size_t i = 0; i < n; ++i)
            pieceGain[first + i] = g[i];
        first = last;
    }
    for (size_t p = 0; p < pieces.size(); ++p) {
        Sound& s = sounds[pieces[p].sound];
        size_t k = 0;
        while (k < s.cuts.size() && s.at + s.cuts[k] <= pieces[p].from)
            ++k;
        s.gains[k] = pieceGain[p];
    }
    for (Sound& s : sounds)
        if (!s.gains.empty()) s.gain = s.gains[0];

    // Where nothing but the loops plays.
    std::vector<bool> busy(mix.size(), false);
    const auto margin = static_cast<size_t>(0.3 * kRate);
    for (const Sound& s : sounds) {
        if (s.loop) continue;
        const size_t from = s.at > margin ? s.at - margin : 0;
        for (size_t t = from; t < std::min(mix.size(), s.end + margin); ++t)
            busy[t] = true;
    }
    const auto loopEnd = [&](size_t i) {
        // The next sound of its source, or a win or a loss, whose frame stops the loop.
        const Sound& s = sounds[i];
        for (size_t k = i + 1; k < sounds.size(); ++k) {
            const Sound& o = sounds[k];
            if ((o.source == s.source && !o.once) || o.clip == "winAudio" || o.clip == "deathAudio")
                return std::min(s.end, o.at > margin ? o.at - margin : 0);
        }
        return s.end;
    };
    const auto quiet = [&](size_t from, size_t n) {
        return std::none_of(busy.begin() + static_cast<long>(from),
                            busy.begin() + static_cast<long>(from + n), [](bool b) { return b; });
    };

    const PcmClip& running = *FindClip(clips, "running");
    const size_t loopLength = running.samples.size();
    std::vector<double> steps;
    for (size_t i = 0; i < sounds.size(); ++i) {
        const Sound& s = sounds[i];
        if (s.clip != "running" || s.volume != 0.8f || s.match < 0.5) continue;
        const size_t stop = loopEnd(i);
        for (size_t from = s.at + margin; from + loopLength <= stop; from += loopLength / 4) {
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
    const double bedPlan = PlannedClipLevel("running").value_or(0) + Db(0.8);
    std::printf(
        "footsteps (running at 0.8, RMS of a whole loop): %.1f dBFS, median of %zu loops (%.1f to %.1f); "
        "planned %.1f\n",
        bed, steps.size(), steps.front(), steps.back(), bedPlan);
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
    for (size_t i = 0; i < sounds.size(); ++i) {
        const Sound& s = sounds[i];
        if (s.clip != "fighting" || s.match < 0.5) continue;
        const size_t stop = loopEnd(i);
        double top = 0;
        for (size_t from = s.at; from + kWindow <= stop; from += kWindow / 10) {
            if (!quiet(from, kWindow)) continue;
            double sum = 0;
            for (size_t t = from; t < from + kWindow; ++t)
                sum += static_cast<double>(mix[t]) * mix[t];
            top = std::max(top, sum);
        }
        if (top > 0) row(s.clip, s.at, 1, s.volume, s.pitch, 1, Db(std::sqrt(top / kWindow)) - bed);
    }

    // The cues: runs of one clip that follow on each other are one cue.
    std::vector<size_t> cues;
    for (size_t i = 0; i < sounds.size(); ++i)
        if (!sounds[i].loop && sounds[i].match >= 0.5) cues.push_back(i);
    std::sort(cues.begin(), cues.end(), [&](size_t a, size_t b) { return sounds[a].at < sounds[b].at; });
    const auto gap = static_cast<size_t>(0.1 * kRate);
    for (size_t first = 0; first < cues.size();) {
        const Sound& head = sounds[cues[first]];
        size_t last = first + 1;
        size_t reach = head.end;
        while (last < cues.size() && sounds[cues[last]].clip == head.clip &&
               sounds[cues[last]].at < reach + gap)
            reach = std::max(reach, sounds[cues[last++]].end);
        std::vector<double> sum(reach - head.at, 0);
        int count = 0;
        std::vector<double> ratios;
        for (size_t k = first; k < last; ++k) {
            const Sound& s = sounds[cues[k]];
            size_t piece = 0;
            for (size_t t = s.at; t < s.end; ++t) {
                while (piece < s.cuts.size() && t >= s.at + s.cuts[piece])
                    ++piece;
                sum[t - head.at] += s.gains[piece] * s.ref[t - s.at];
            }
            count += s.copies;
            ratios.push_back(s.gain / (s.volume * s.copies));
        }
        std::sort(ratios.begin(), ratios.end());
        row(head.clip, head.at, count, head.volume, head.pitch, ratios[ratios.size() / 2],
            LoudestWindow(sum) - bed);
        first = last;
    }
    int lost = 0;
    for (const Sound& s : sounds)
        lost += s.match < 0.5 ? 1 : 0;
    if (lost > 0) std::printf("%d sound(s) of the events not found in the recording\n", lost);
    const double ceilingMs = static_cast<double>(longest) * 1000 / kRate;
    std::printf("longest run at the limiter's ceiling (|sample| >= 0.99): %.1f ms\n", ceilingMs);
    return missed || ceilingMs > kLongestCeilingMs || lost > 0 ? 1 : 0;
}

}  // namespace
}  // namespace mobrix

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mix_levels RECORDING.raw EVENTS.jsonl\n";
        return 2;
    }
    return mobrix::Run(argv[1], argv[2]);
}
