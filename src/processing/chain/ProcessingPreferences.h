// The stored setting that overrides the rate every chain processes at, with the rates the preferences window
// offers for it. Any other rate a chain can run at is taken as stored; one no chain could run at (not a
// number, not above 0, or past 768 kHz, four times the highest offered: a hand-edited or damaged file) reads
// as the default, so no chain sizes its buffers by it.
#pragma once

#include "toolbox/CPreferences.h"

#include <array>

// Leaves the rate to the source and the output.
inline constexpr Float32 kProcessingSampleRateUnset = -20.0f;
// The choices in the order the preferences window lists them, the default last.
inline constexpr std::array<Float32, 7> kProcessingSampleRateChoices = {
    44100, 48000, 88200, 96000, 176400, 192000, kProcessingSampleRateUnset};
inline constexpr Float32 kHighestProcessingSampleRate = 768000;
inline constexpr SFloat32Pref kConverterInternalProcessingSampleRatePref = {
    {"converterInternalProcessingSampleRate"}, kProcessingSampleRateUnset, 1, kHighestProcessingSampleRate};
