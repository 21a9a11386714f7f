/*
 * Turns each incoming sample into a needed gain, keeps the least need of the window in a
 * ring-shaped queue, releases and averages it, and applies the average to a delayed sample. All
 * the rings advance with the one counter n_, and their state carries over between calls, so a
 * stream may be cut into blocks of any size.
 */
#include "app/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace mobrix {

// The window is at least one sample, since it is used as a divisor and modulus. At 48000 Hz the
// default release spans 3840 samples, so each sample closes about 0.00026 of the gap to 1.
PeakLimiter::PeakLimiter(int sampleRate, double lookaheadSeconds, double releaseSeconds)
    : window_(std::max(1, static_cast<int>(std::lround(lookaheadSeconds * sampleRate)))),
      release_(static_cast<float>(1 - std::exp(-1.0 / std::max(1.0, releaseSeconds * sampleRate)))),
      delay_(static_cast<size_t>(window_), 0.0f),
      needValue_(static_cast<size_t>(window_), 1.0f),
      needIndex_(static_cast<size_t>(window_), 0),
      gains_(static_cast<size_t>(window_), 1.0f),
      gainSum_(window_) {}

void PeakLimiter::Process(float* samples, int frames) {
    const auto w = static_cast<size_t>(window_);
    for (int i = 0; i < frames; ++i) {
        const float x = samples[i];
        const float level = std::abs(x);
        const float need = level > kCeiling ? kCeiling / level : 1.0f;

        // The least need of the last `window_` samples: the one that left the window goes first.
        if (needSize_ > 0 && needIndex_[static_cast<size_t>(needHead_)] <= n_ - window_) {
            needHead_ = (needHead_ + 1) % window_;
            --needSize_;
        }
        // An older need that is no smaller than the new one can never be the least again, so it is
        // dropped; this keeps the head the minimum.
        while (needSize_ > 0) {
            const auto back = static_cast<size_t>((needHead_ + needSize_ - 1) % window_);
            if (needValue_[back] < need) break;
            --needSize_;
        }
        const auto slot = static_cast<size_t>((needHead_ + needSize_) % window_);
        needValue_[slot] = need;
        needIndex_[slot] = n_;
        ++needSize_;
        const float least = needValue_[static_cast<size_t>(needHead_)];

        // Down at once, back up slowly; exactly 1 once it is all but there.
        float held = held_ + (1 - held_) * release_;
        // Without this snap the release would only creep towards 1, and the count of gains below
        // one would be slow to reach zero.
        if (held > 1 - 1e-3f) held = 1;
        held_ = std::min(held, least);

        const auto at = static_cast<size_t>(n_ % window_);
        const float old = gains_[at];
        gains_[at] = held_;
        gainSum_ += static_cast<double>(held_) - old;
        gainsBelowOne_ += (held_ < 1 ? 1 : 0) - (old < 1 ? 1 : 0);
        if (gainsBelowOne_ == 0) gainSum_ = static_cast<double>(w);  // no drift left behind
        const float gain = gainsBelowOne_ == 0 ? 1.0f : static_cast<float>(gainSum_ / static_cast<double>(w));

        // The sample taken window_ - 1 samples ago goes out now.
        delay_[at] = x;
        // The next slot in the ring holds the oldest sample. The new one is stored first because a
        // window of one reads back the same slot.
        samples[i] = delay_[static_cast<size_t>((n_ + 1) % window_)] * gain;
        lastGain_ = gain;
        ++n_;
    }
}

}  // namespace mobrix
