#include "ToneDetection.h"

#include <algorithm>
#include <cmath>

namespace tonedetection {

std::vector<double> tonePowers(const float* samples, size_t frames, uint32_t channels, uint32_t channel,
                               double rate, const std::vector<double>& tones)
{
    std::vector<double> powers(tones.size(), 0.0);
    if ((channels == 0) || (channel >= channels))
        return powers;
    // The tones a few at a time, their filters' states in arrays of the stack that the compiler keeps in
    // registers: under the sanitizers' checks, states in the heap made each step several times as costly.
    constexpr size_t kBlock = 8;
    for (size_t first = 0; first < tones.size(); first += kBlock) {
        const size_t count = std::min(kBlock, tones.size() - first);
        double coefficients[kBlock] = {}, s1[kBlock] = {}, s2[kBlock] = {};
        for (size_t t = 0; t < count; t++)
            coefficients[t] = 2 * std::cos(2 * M_PI * tones[first + t] / rate);
        for (size_t frame = 0, at = channel; frame < frames; frame++, at += channels) {
            const double value = samples[at];
            for (size_t t = 0; t < kBlock; t++) {
                const double s0 = value + coefficients[t] * s1[t] - s2[t];
                s2[t] = s1[t];
                s1[t] = s0;
            }
        }
        for (size_t t = 0; t < count; t++)
            powers[first + t] = s1[t] * s1[t] + s2[t] * s2[t] - coefficients[t] * s1[t] * s2[t];
    }
    return powers;
}

} // namespace tonedetection
