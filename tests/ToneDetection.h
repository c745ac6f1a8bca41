// How loud each of a set of tones is in one channel of interleaved samples (Goertzel's filter, one pass for
// all the tones): the surround and speaker tests tell every channel's speakers by their tones. The filter
// runs over every sample of every decode these tests read, so it is compiled optimised (ToneDetection.cpp),
// where the tests' own unoptimised build spent a tenth of the speaker tables' time in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonedetection {

// The power of each tone (Hz, at the rate) in the channel of the interleaved samples: frames × channels
// floats.
std::vector<double> tonePowers(const float* samples, size_t frames, uint32_t channels, uint32_t channel,
                               double rate, const std::vector<double>& tones);

} // namespace tonedetection
