// AAC packets that a track's sample tables state shorter than the frames they decode to. An AAC decoder
// makes a whole packet's frames (1,024 for most streams) of every packet that holds a channel element,
// whatever the time-to-sample table says of it; only at the stream's end does the edit list or the
// 'iTunSMPB' item cut the decode short. ffmpeg's concat (-c copy) writes such a packet at every join of AAC
// files that carry an edit list (each part's last packet gets what is left of the part's stated length),
// and so may any tool that edits the tables. Were the stated durations taken for the packets' frames,
// everything after the packet would lie that much away from where the decode has it, and a trim at the
// stated end would drop that much real audio.
//
// So the packets before the last take the frames they decode to, in the packet table, the length and
// every seek, and the positions the edit list or the item states (counted in the stated durations) move
// with them. The stream's last packet keeps its stated duration, as the audio's end; and the first packet
// is left to the decode of it that identification makes (an encoder's start may hold no audio at all).
#pragma once

#include "media/AudioPacketInfo.h"
#include "toolbox/CArray.h"

#include <vector>

// Consecutive packets of one stated duration, in frames at the track's rate.
struct SMP4DurationRun
{
    UInt64 mCount = 0;
    UInt64 mFrames = 0;
};

// Appends the packets to the runs, merged into the last run where their duration is its.
void addMP4DurationRun(std::vector<SMP4DurationRun>& runs, UInt64 count, UInt64 frames);

class CMP4ShortPackets
{
public:
    // No packets lengthened: other codecs, or a packet length that isn't known.
    CMP4ShortPackets() = default;
    // The track's packets in order, each of which decodes to packetFrames; the first packet is passed over
    // when its frames are set apart (its decode at identification), and the last always is.
    CMP4ShortPackets(const std::vector<SMP4DurationRun>& runs, UInt64 packetFrames, bool passOverFirst);

    // The frames the decode has beyond the stated durations.
    UInt64 getAddedFrames() const { return mAddedFrames; }
    // The frames the lengthened packets that end by the stated position (a frame count from the start of
    // the stated durations) add before it: a position inside such a packet stays that far into it.
    UInt64 getAddedBefore(UInt64 statedPosition) const;
    // Those that end after `from` and by `to`.
    UInt64 getAddedBetween(UInt64 from, UInt64 to) const;
    // Gives the packets of the table the frames they decode to: the table lists the runs' packets in order
    // (fewer where the tables broke off).
    void lengthen(TIArray<SAudioPacketLocationInfo>& packets) const;

private:
    // Packets of one run that are lengthened: where the first starts, in stated frames.
    struct SRun
    {
        UInt64 mFirstPacket = 0;
        UInt64 mStatedStart = 0;
        UInt64 mCount = 0;
        UInt64 mStatedFrames = 0;
    };
    std::vector<SRun> mRuns;
    UInt64 mPacketFrames = 0;
    UInt64 mAddedFrames = 0;
};
