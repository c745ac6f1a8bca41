// The seconds of audio the player reads ahead of the output. The range is the preferences window's slider:
// a stored time beyond it (a hand-edited file) reads as the default instead of sizing the ring from it.
#pragma once

#include "toolbox/CPreferences.h"

inline constexpr SFloat64Pref kReadAheadTimePref = {
    {"coreAudioPlayerOutputUnitReadAheadBufferTimeSecs"}, 0.25, 0.05, 2.0};
