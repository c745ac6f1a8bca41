// The packet records of the packetised formats: a container that stores its packets in runs of equal
// packets describes them by runs, and its codec walks them one location per packet.
#pragma once

#include "toolbox/Types.h"

// A run of packets that hold the same number of frames and bytes.
struct SAudioPacketsInfo
{
    UInt32 mPacketCount;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerPacket;
};

// One packet: its frames and bytes, and where it starts, counted from the start of the audio data.
struct SAudioPacketLocationInfo
{
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerPacket;
    UInt64 mByteOffset;
};
