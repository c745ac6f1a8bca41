// The WAVE 'fmt ' chunk: its format tags, the WAVE_FORMAT_EXTENSIBLE sub-formats and speaker masks, and the
// decoding of a body into the track format of a file media info.
#pragma once

#include "toolbox/CData.h"

#include <array>
#include <span>

class CAudioTrackMediaInfo;

enum EWAVEFormatTag : UInt16 {
    kWAVEFormatPCM = 0x0001,
    kWAVEFormatIEEEFloat = 0x0003,
    kWAVEFormatALaw = 0x0006,
    kWAVEFormatMuLaw = 0x0007,
    kWAVEFormatIMAADPCM = 0x0011,
    kWAVEFormatGSM610 = 0x0031,
    kWAVEFormatMPEG = 0x0050,
    kWAVEFormatExtensible = 0xFFFE,
};

// Codec IDs of formats known only by their tag: 'ms' and the tag.
inline constexpr UInt32 kWAVEIMAADPCMCodecID = 0x6D730011;
inline constexpr UInt32 kWAVEGSM610CodecID = 0x6D730031;
inline constexpr UInt32 kWAVEMPEGCodecID = '.mp2';

// The sub-format identifiers of an extensible 'fmt ' body, in the order of their bytes in the file.
using WAVESubFormat = std::array<UInt8, 16>;
extern const WAVESubFormat kWAVEPCMSubFormat;
extern const WAVESubFormat kWAVEIEEEFloatSubFormat;

// The speaker masks that name a channel layout of ours, with the layout's channel map.
struct SWAVEChannelMaskMapping
{
    UInt32 mChannelMask;
    UInt16 mChannelMap;
};
std::span<const SWAVEChannelMaskMapping> getWAVEChannelMaskMappings();
// The channel map of a speaker mask, 0 for a mask without one.
UInt16 getWAVEChannelMapFromChannelMask(UInt32 channelMask);

// The channel map a file of the count is read by, given its speaker mask: the layout the mask names; the
// bare count for no mask (0) and for the speakers the count stands for by itself (mono's FC, stereo's FL FR);
// a map of the count that names no speakers (getUnnamedChannelMap) for speakers the program has no layout
// of (a front left and a centre, a lone side pair), so that they are never taken for the count's usual
// ones. A mask of another
// number of speakers than channels is set aside: the bare count, and setAside (when given) says why.
UInt16 getWAVEChannelMapOfMask(UInt32 channelMask, UInt16 channels, CString* setAside);

// Sets the track's codec, bits, channel map, sample rate, data flags and bit rate from a 'fmt ' body and
// answers the format's bits (non-zero), or 0 for a format the program can't read: an unknown tag (logged),
// a body too short for its fields, no channels, more than 255 channels, a sample rate of 0, sample widths
// the tag doesn't allow, or IMA ADPCM in blocks its codec can't cut (readIMAADPCMBlockLayout). Integer PCM is
// delivered in its container width (a 20-bit sample in 3 bytes is read as 24 bits), so that frames are read
// whole.
UInt32 readWAVEFormatChunk(const CData& body, CAudioTrackMediaInfo& track);

// The speaker mask of a channel map (the inverse of the reading table), 0 for a map without one.
UInt32 getWAVEChannelMaskForChannelMap(UInt16 channelMap);

// The mask a written file of the channel map (as getWrittenChannelMap gives it) and channel count carries:
// a layout's own mask always, for only the mask says which speakers its channels are; mono (front centre,
// 0x4) and plain stereo (front left and right, 0x3), which every reader takes as such without one, only when
// monoAndStereoMasks (the "Write the channel mask" setting) asks. 0: the file has none.
UInt32 getWAVEChannelMaskToWrite(UInt16 channelMap, UInt16 channels, bool monoAndStereoMasks);

// The 'fmt ' body the writer gives a track of codec 'NONE', 'alaw', 'ulaw' or IMA ADPCM: 18 bytes (tag,
// channels, rate, bytes per second, block align, bits, extra size 0), for IMA ADPCM 20 (4 bits, extra
// size 2, 505 frames per block), and for 'NONE' with a channel mask the 40-byte WAVE_FORMAT_EXTENSIBLE
// form (valid bits = bits, the mask, the PCM sub-format). The rate field is the rate rounded to the
// nearest integer; the products use the rate truncated. Empty for any other codec.
CData buildWAVEFormatChunk(const CAudioTrackMediaInfo& track, UInt32 channelMask);
