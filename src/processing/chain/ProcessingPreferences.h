// The stored setting that overrides the rate every chain processes at, with the rates the program offers
// for it: a stored rate it never offered (a hand-edited file) reads as the default, so no chain runs at it.
#pragma once

#include "toolbox/CPreferences.h"

#include <array>

// Leaves the rate to the source and the output.
inline constexpr Float32 kProcessingSampleRateUnset = -20.0f;
// The choices in the order the preferences window lists them, the default last.
inline constexpr std::array<Float32, 7> kProcessingSampleRateChoices = {
    44100, 48000, 88200, 96000, 176400, 192000, kProcessingSampleRateUnset};
inline constexpr SFloat32Pref kConverterInternalProcessingSampleRatePref = {
    {"converterInternalProcessingSampleRate"}, kProcessingSampleRateUnset, kProcessingSampleRateChoices};
