// The preferences the processor reads while it runs.
#pragma once

#include "toolbox/CPreferences.h"

// 1: log and skip instead of asking (read at every step).
constexpr SUInt32Pref kConverterSilentPref = {{"converterSilent"}, 0};
// 1: an output format the codec cannot encode is bent into one it can; otherwise it is refused.
constexpr SUInt32Pref kConverterAutoBoundOutputFormatPref = {{"converterAutoBoundOutputFormat"}, 1};
// The split naming scheme (EProcessorSplitNamingScheme). The key's spelling is what users have stored.
// A number naming no scheme (0 to 2; a hand-edited file) reads as the first.
constexpr SUInt32Pref kConverterSplitNamingSchemePref = {
    {"converterMakeFIlenamesConformToProtools"}, 0, 0, 2};
// 1: the processing information (date, format, codec, rate, bits, channels, plug-ins) is appended to
// each output's comment. The key's spelling is what users have stored.
constexpr SUInt32Pref kConverterProcessingInfoInFinderCommentPref = {
    {"converterProcessingInfoInFinderCommen"}, 0};
