// The channel layouts of AIFF 'CHAN' chunks and the program's channel map codes. A 'CHAN' body is the
// platform's channel layout record with every field big-endian: layout tag (UInt32), channel bitmap
// (UInt32), description count (UInt32), then 20 bytes per description: channel label (UInt32), flags
// (UInt32) and three Float32 coordinates.
#pragma once

#include "toolbox/CData.h"

inline constexpr UInt32 kAIFFChannelLayoutHeaderSize = 12;
inline constexpr UInt32 kAIFFChannelDescriptionSize = 20;
// The size of a body the writer gives by tag: the header and one description's worth of zero bytes.
inline constexpr UInt32 kAIFFChannelLayoutMinimumSize = 32;

// The channel map of a 'CHAN' body; 0 when the body is shorter than its 12-byte header or its layout maps to
// none. Tags of the table give their map (other writers' tags as ffmpeg writes and reads them: ITU's 2/2 as
// quadraphonic of side surrounds, MPEG's 7.1 A as 7.1(wide-side)); a layout given by descriptions gives
// the layout of the channel-layout table whose speakers are those labels in that order (as
// aiffChannelLayoutFromChannelMap labels them; rear surround left and right, 33 and 34, are the back pair
// surround's 5 and 6 name); descriptions of speakers no layout has, each
// a label of a WAVE speaker bit and in the order of those bits, give the map of their count that names no
// speakers (getUnnamedChannelMap) and, in unnamedMask when given, their WAVE mask; other descriptions give 0.
// One given by bitmap (tag 0x10000), whose bits are WAVE's speaker bits, gives what a WAVE mask of those bits
// gives (getWAVEChannelMapOfMask for the bitmap's own count, with the bitmap in unnamedMask where that map
// names no speakers); any other tag gives its own channel count (its low 16 bits) as a plain count.
UInt16 channelMapFromAIFFChannelLayout(const CData& body, UInt32* unnamedMask = nullptr);

// The 'CHAN' body for a channel map: a tag with bitmap 0, no descriptions and 20 zero bytes (32 bytes), or
// for a layout without a tag (or one of a back pair whose tag ffmpeg reads as other speakers: 4.1 of
// L R LFE Ls Rs, 5.0, 5.1, 6.1 and the 7.1 of Lc Rc), tag 0 and one description per channel holding the
// label of its speaker, the speaker WAVE's mask of the layout names for that channel (so a 5.1 of side
// surrounds keeps them apart from WAVE's 5.1 of back surrounds). A map that names no speakers
// (getUnnamedChannelMap) with the WAVE mask of its speakers (unnamedMask) has a description per speaker in
// the order of the mask's bits, when every bit has a label. Empty for any other map that names no speakers
// (plain channel counts).
CData aiffChannelLayoutFromChannelMap(UInt16 channelMap, UInt32 unnamedMask = 0);
