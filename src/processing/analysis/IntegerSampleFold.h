// Little-endian interleaved integer frames folded into the channel levels and the waveform overview in one
// pass over the bytes: turning them into floats first and then walking those floats twice more cost the
// analyser as much again as reading the file.
#pragma once

#include "library/CAudioWaveformOverview.h"
#include "processing/analysis/ChannelLevels.h"

// Folds frameCount frames of `channels` interleaved little-endian integers of bytesPerSample (2, 3 or 4)
// bytes into infos[0 … channels - 1] and the overview, as turning each sample (moved to the top of 32
// bits) into a float times 2^-31 and then folding those floats with addInterleavedSamples and
// addFloatSamples would: the same peaks and overview, sums of squares that differ at most in their last
// bits. Answers false, having folded nothing, where this machine or channel count has no such pass.
[[nodiscard]] bool addInterleavedIntegerSamples(SChannelInfo* infos, UInt32 channels, const void* bytes,
                                                UInt32 bytesPerSample, UInt32 frameCount,
                                                CAudioWaveformOverview& overview);
