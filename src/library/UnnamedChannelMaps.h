// Channel maps of channels whose speakers a file names but no layout of the channel-layout table has (a
// channel mask of top speakers, say). Unlike the bare count, such a map stands for no speakers at all, so
// that nothing reads the channels as the count's usual layout (WAVE's 5.1 for six of them).
#pragma once

#include "toolbox/Types.h"

// The layout variant (high byte) of such maps; no row of the channel-layout table has it.
inline constexpr UInt16 kUnnamedChannelMapVariant = 0xF0;

// The map of the count. Mono and stereo have one too: a mask of a front left and a centre is no stereo pair,
// and a lone side or LFE channel no mono. Counts above 8 are their bare count, which stands for no layout
// anyway.
inline UInt16 getUnnamedChannelMap(UInt16 channels)
{
    return ((channels >= 1) && (channels <= 8)) ? UInt16((kUnnamedChannelMapVariant << 8) | channels)
                                                : channels;
}

inline bool isUnnamedChannelMap(UInt16 channelMap)
{
    return (channelMap >> 8) == kUnnamedChannelMapVariant;
}
