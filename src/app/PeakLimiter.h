// PeakLimiter: keeps a stream of samples under full scale by turning its gain down just ahead of
// a peak and back up slowly after it, so that loud cues meeting in the mix never clip. Below the
// ceiling it passes the samples through untouched, only later by its look-ahead.
//
//     PeakLimiter limiter(48000);            // 1 ms look-ahead: 48 samples, 47 of latency
//     mixer.Sum(buffer, n);                  // voices added up, possibly past 1
//     limiter.Process(buffer, n);            // every sample now within +-kCeiling
//
// How: each sample needs the gain kCeiling / |x| (1 when it is under the ceiling). The gain used
// is the least need over the look-ahead window, let up again with an exponential release, then
// averaged over the window; every value in that average is at most the need of the sample it is
// applied to, so no output passes the ceiling, and the average turns a sudden cut into a ramp
// over the window, which does not click. Allocates only when made.
#pragma once

#include <cstdint>
#include <vector>

namespace mobrix {

class PeakLimiter {
public:
    static constexpr float kCeiling = 0.995f;

    explicit PeakLimiter(int sampleRate, double lookaheadSeconds = 0.001, double releaseSeconds = 0.08);

    // Limits `frames` samples in place (each comes out latencyFrames() samples later).
    void Process(float* samples, int frames);

    int latencyFrames() const { return window_ - 1; }
    // The gain the last sample went out with: 1 while nothing is being limited.
    float gain() const { return lastGain_; }

private:
    int window_;
    float release_;  // how much of the way back to 1 the gain comes per sample
    int64_t n_ = 0;  // samples taken in
    std::vector<float> delay_;
    // The needs of the window, least first: a monotonic queue in a ring.
    std::vector<float> needValue_;
    std::vector<int64_t> needIndex_;
    int needHead_ = 0;
    int needSize_ = 0;
    float held_ = 1;            // the released gain of the last sample
    std::vector<float> gains_;  // the released gains of the window, for the average
    double gainSum_;
    int gainsBelowOne_ = 0;
    float lastGain_ = 1;
};

}  // namespace mobrix
