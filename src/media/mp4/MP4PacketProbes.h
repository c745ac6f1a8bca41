// What the decoder makes of single packets of a sound track, read from the file: the few packets whose
// stated durations the walk can't take at their word (MP4PacketDurations.h).
#pragma once

#include "framework/CFileX.h"
#include "toolbox/CData.h"

#include <optional>

// Where a packet lies in the file.
struct SMP4PacketLocation
{
    UInt64 mOffset = 0;
    UInt32 mSize = 0;
};

// The probes read no byte past the packet's stated size, nor past the file. A packet too short to hold
// what a probe reads of it (damage: the sizes state fewer bytes than any packet of the codec has) says
// nothing of its frames and counts as stated: the probe answers `statedFrames`.

// The frames an AAC decoder (of the cookie's configuration, Low Delay for 'aacl') makes of the packet as the
// first of a stream, at the track's rate. None where the packet can't be read or decoded.
std::optional<UInt64> probeMP4AACPacket(CFileX& file, const CData& cookie, UInt32 codecID, UInt32 sampleRate,
                                        const SMP4PacketLocation& packet, UInt64 statedFrames);

// The frames an Apple Lossless packet holds, as its first element's header says: the frame length of the
// configuration, or the count the header carries. None where the packet can't be read or its header is not
// one a decoder takes.
std::optional<UInt64> probeMP4AppleLosslessPacket(CFileX& file, UInt32 frameLength,
                                                  const SMP4PacketLocation& packet, UInt64 statedFrames);
