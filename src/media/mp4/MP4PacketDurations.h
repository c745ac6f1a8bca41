// The frames a track's decoder makes of each packet, where the sample tables state other durations. The
// decoder, not the tables, says where every frame lies: the identified length, every seek and the positions
// the edit list or the 'iTunSMPB' item state (counted in the stated durations) follow what it makes.
//
// - AAC: the decoder makes a whole packet's frames (1,024 for most streams) of every packet that holds a
//   channel element, whatever the table says of it. ffmpeg's concat (-c copy) states each joined part's last
//   packet by what is left of the part's length; a remux of AAC that passed through MPEG-TS states 1,023,
//   1,024 and 1,025 frames, 90 kHz timestamps rounded; a packet dropped from a copy leaves the one before it
//   stating both. So every packet between the first and the last takes a whole packet, and the last at
//   most one: its stated duration ends the audio. The first is left to the decode of it that identification
//   makes (an encoder's start may hold no audio at all), and so is any packet that a probe finds holding
//   none (the first packet of a joined part of libfaac's).
// - Apple Lossless: each packet's header says its frames; a joined part's last packet is short, and the
//   concat may state it otherwise. The tables stand where no probe says more.
//
// A probe reads a packet from the file, so only the packets that stand apart from the rest are probed: a
// join shows as a packet stated well apart from a whole packet, and the part after it begins with the next.
#pragma once

#include "media/AudioPacketInfo.h"
#include "toolbox/CArray.h"

#include <utility>
#include <vector>

// Consecutive packets of one stated duration, in frames at the track's rate.
struct SMP4DurationRun
{
    UInt64 mCount = 0;
    UInt64 mFrames = 0;
};

// Appends the packets to the runs, merged into the last run where their duration is its.
void addMP4DurationRun(std::vector<SMP4DurationRun>& runs, UInt64 count, UInt64 frames);

// The frames the runs state, all told (as far as 64 bits hold them).
UInt64 getMP4StatedFrames(const std::vector<SMP4DurationRun>& runs);

// Keeps the first `limit` packets of the runs: a time-to-sample table may claim more than the sample sizes
// list, which are all there is.
void limitMP4DurationRuns(std::vector<SMP4DurationRun>& runs, UInt64 limit);

// The stated frames of the packets of the indices (in increasing order), one pass over the runs; 0 for an
// index past their packets.
std::vector<UInt64> getMP4StatedFramesOf(const std::vector<SMP4DurationRun>& runs,
                                         const std::vector<UInt64>& indices);

// How a codec's decoder counts a track's packets.
struct SMP4PacketRule
{
    // The frames of a usual packet: a whole AAC packet, an Apple Lossless frame length; 0 when unknown.
    UInt64 mUsualFrames = 0;
    // AAC: every packet decodes to mUsualFrames whatever it states (see above).
    bool mWhole = false;
    // How far a stated duration may stray from mUsualFrames before the packet is probed: the rounding of
    // timestamps that passed through a coarser or other clock.
    UInt64 mTolerance = 0;
    // Whether the first and the last packet may be probed.
    bool mProbeFirst = true;
    bool mProbeLast = true;
};

class CMP4PacketDurations
{
public:
    // A probed packet: its index among the track's packets and the frames the decoder makes of it.
    using SProbe = std::pair<UInt64, UInt64>;

    // The runs' packets as the rule counts them, the probed ones (in order of their index) as their probes
    // say; the first packet keeps its stated duration when keepFirst is set and no probe says otherwise.
    CMP4PacketDurations(const std::vector<SMP4DurationRun>& runs, const SMP4PacketRule& rule, bool keepFirst,
                        const std::vector<SProbe>& probes);

    // The packets of the runs worth a probe, in order of their index, at most `limit`: each packet stated
    // apart from the rule's usual frames and the packet after it, those furthest apart first.
    static std::vector<UInt64> getPacketsToProbe(const std::vector<SMP4DurationRun>& runs,
                                                 const SMP4PacketRule& rule, size_t limit);

    UInt64 getStatedFrames() const { return mStatedFrames; }
    // The frames the decode has of all the packets.
    UInt64 getDecodedFrames() const { return mDecodedFrames; }
    // The frames the decode has of the last packet.
    UInt64 getLastDecodedFrames() const { return mLastDecodedFrames; }
    // Where a stated position (a frame count from the start of the stated durations) lies in the decode: a
    // position inside a packet stays that far into it, within the frames the decoder makes of it.
    UInt64 getDecodedPosition(UInt64 statedPosition) const;
    // Gives the packets of the table the frames they decode to: the table lists the runs' packets in order
    // (fewer where the tables broke off).
    void apply(TIArray<SAudioPacketLocationInfo>& packets) const;

private:
    // Consecutive packets of one stated duration that decode to another.
    struct SSpan
    {
        UInt64 mFirstPacket = 0;
        UInt64 mCount = 0;
        UInt64 mStatedStart = 0;
        UInt64 mDecodedStart = 0;
        UInt64 mStatedFrames = 0;
        UInt64 mDecodedFrames = 0;
    };
    void addSpan(UInt64 firstPacket, UInt64 count, UInt64 statedStart, UInt64 statedFrames,
                 UInt64 decodedFrames);

    std::vector<SSpan> mSpans;
    UInt64 mStatedFrames = 0;
    // Added up packet by packet: stated positions stop at the largest number where damaged tables claim
    // more, the decoder's frames don't.
    UInt64 mDecodedFrames = 0;
    UInt64 mLastDecodedFrames = 0;
};
