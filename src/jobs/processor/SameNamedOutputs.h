// Outputs of one run that would land at the same place: whether a conversion's outputs or a copy's copies,
// the later of two such files replaces the earlier without a word unless the run asks first. One finding
// for both, so that they ask about the same cases.
#pragma once

#include "toolbox/CString.h"

#include <cstddef>
#include <vector>

// The groups of outputs whose places are equal, given each output's place (a text that two outputs share
// exactly when they would be one file). Each group holds two or more indices in ascending order (the
// order of the run, so its last output is the one that stays); the groups come in the order of their
// places (a literal, case-sensitive order). An empty place is no output and meets nothing.
std::vector<std::vector<size_t>> findSameNamedOutputs(const std::vector<CString>& places);
