// Outputs of one run that would land at the same place: whether a conversion's outputs or a copy's copies,
// the later of two such files replaces the earlier without a word unless the run asks first. One finding
// for both, so that they ask about the same cases.
#pragma once

#include "toolbox/CString.h"

#include <cstddef>
#include <string>
#include <vector>

// The groups of outputs whose places are equal, given each output's place (a text that two outputs share
// exactly when they would be one file). Each group holds two or more indices in ascending order (the
// order of the run, so its last output is the one that stays); the groups come in the order of their
// places (a literal, case-sensitive order). An empty place is no output and meets nothing.
std::vector<std::vector<size_t>> findSameNamedOutputs(const std::vector<CString>& places);

// The place of each file at a path (UTF-8, absolute) as the disk that will hold it finds it: the nearest
// of its folders that exists, by its device and number (two ways to one folder are one folder), then the
// rest of the path, its letters folded to one case where that disk ignores case (FAT, exFAT, NTFS take
// "Take.wav" and "take.wav" for one file). An empty path gives an empty place.
std::vector<CString> getOutputPlaces(const std::vector<std::string>& paths);
