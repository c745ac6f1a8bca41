// The WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment of a FLAC stream: FLAC fixes one speaker order for each
// channel count up to 8 (getLayoutOfCount's FLAC reading: WAVE's own masks for 1 to 4, 6 and 8 channels;
// FL FR FC SL SR for 5, FL FR FC LFE BC SL SR for 7), and a
// stream whose channels are other speakers says which in this comment, as the flac tool writes it
// ("WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x00FF") and ffmpeg reads it. Readers do not agree on FLAC's own
// orders (ffmpeg takes six channels for side surrounds), so the flac tool writes the comment for every
// input whose speakers a mask names, and so do we.
#pragma once

#include "toolbox/CString.h"

#include <string_view>

inline constexpr char kFLACChannelMaskField[] = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK";

// The mask to write for a stream of the layout: its WAVE mask, 0 for a layout without one (mono, plain
// stereo); for a plain count of 3 to 8, the mask of the speakers a file of only that count is read as
// (getLayoutOfCount's plain reading), lest a reader take FLAC's own five, or ffmpeg's six, for them.
UInt32 getFLACChannelMaskForLayout(UInt16 channelMap);

// The comment's value for the mask: "0x" and four upper-case hexadecimal digits at least.
CString formatFLACChannelMask(UInt32 channelMask);

// Whether the comment entry ("NAME=value") is the mask comment, whatever the case of its name.
bool isFLACChannelMaskComment(std::string_view entry);

// The mask a comment entry ("NAME=value", any case of NAME) states when it is the mask comment and its value
// a hexadecimal number with or without "0x"; else 0.
UInt32 getFLACChannelMaskOfComment(std::string_view entry);

// The layout a comment entry ("NAME=value", any case of NAME) gives a stream of the channel count: when the
// entry is the mask comment, its value a hexadecimal number with or without "0x", and the mask names as
// many speakers as the stream has channels, the map the mask reads as (getWAVEChannelMapOfMask: a map that
// names no speakers for speakers we have no layout of); else 0. A mask of another number of speakers is set
// aside, and setAside (when given) says why.
UInt16 getLayoutFromFLACChannelMaskComment(std::string_view entry, UInt16 channels,
                                           CString* setAside = nullptr);
