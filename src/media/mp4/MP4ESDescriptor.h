// The ES descriptor of an MPEG-4 audio sample description ('esds'): the few fields the reader needs to
// describe the track, with every position checked against the bytes that are there.
#pragma once

#include "toolbox/Types.h"

struct SMP4AudioDescription
{
    // 'mp4a' (AAC Low Complexity) or 'aacl' (AAC Low Delay).
    UInt32 mCodecID = 0;
    UInt32 mSampleRate = 0;
    // 0 takes the sample entry's channel count.
    UInt32 mChannelConfiguration = 0;
    UInt32 mMaxBitRate = 0;
    UInt32 mAverageBitRate = 0;
    // Where the maximum bit rate lies in the descriptor's bytes (big-endian, the average right after it).
    UInt32 mBitRatesOffset = 0;
};

// Parses the descriptor that fills bytes[0, length), its parts found as the decoder's cookie finds them
// (platform::findESDescriptorParts). False for anything but an audio stream of object type indication 0x40
// with audio object type 2 or 23, a frequency index up to 12 and a channel configuration up to 7, or when
// a part isn't there.
bool parseMP4ESDescriptor(const UInt8* bytes, UInt32 length, SMP4AudioDescription& description);

// The channel map (layout << 8 | channels) of a channel configuration 1 to 7; 0 for 0 and anything else.
UInt16 getMP4ChannelMapForConfiguration(UInt32 configuration);
