/*
 * Works out how far the decode runs ahead of the durations a track states. The constructor keeps
 * just the stretches of short packets, each with its stated start; the position queries add up
 * what those stretches contribute, and lengthen() applies the same stretches to the packet table.
 * Sums and products in the runs stop at the 64-bit maximum, so damaged tables can't wrap them into
 * small values.
 */
#include "media/mp4/MP4ShortPackets.h"

#include <algorithm>
#include <limits>

namespace {

// The tables are outside data: counts and durations whose products pass 64 bits stop there.
UInt64 sSaturatingAdd(UInt64 a, UInt64 b)
{
    UInt64 sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<UInt64>::max() : sum;
}

UInt64 sSaturatingMultiply(UInt64 a, UInt64 b)
{
    UInt64 product;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<UInt64>::max() : product;
}

} // namespace

// Adding 5 and then 3 packets of 1024 frames leaves one run of 8; a count of zero leaves no trace.
void addMP4DurationRun(std::vector<SMP4DurationRun>& runs, UInt64 count, UInt64 frames)
{
    if (count == 0)
        return;
    if (!runs.empty() && (runs.back().mFrames == frames))
        runs.back().mCount = sSaturatingAdd(runs.back().mCount, count);
    else
        runs.push_back(SMP4DurationRun{count, frames});
}

// Runs of (3 packets, 1024 frames), (1, 400) and (2, 1024) with packetFrames 1024 keep one
// stretch: packet 3, stated start 3072, adding 624 frames.
CMP4ShortPackets::CMP4ShortPackets(const std::vector<SMP4DurationRun>& runs, UInt64 packetFrames,
                                   bool passOverFirst)
    : mPacketFrames(packetFrames)
{
    UInt64 packets = 0;
    for (const SMP4DurationRun& run : runs)
        packets = sSaturatingAdd(packets, run.mCount);
    // The last packet ends the audio where it says.
    UInt64 first = passOverFirst ? 1 : 0;
    // One past the last packet that may be lengthened; an empty track gives 0 instead of wrapping.
    UInt64 end = (packets > 0) ? packets - 1 : 0;
    UInt64 packet = 0, stated = 0;
    for (const SMP4DurationRun& run : runs) {
        UInt64 runEnd = sSaturatingAdd(packet, run.mCount);
        UInt64 from = std::max(packet, first), to = std::min(runEnd, end);
        if ((run.mFrames < packetFrames) && (from < to)) {
            // A packet passed over still takes its stated time: in a first run of 4 packets of 500
            // frames, the stretch begins at packet 1 and frame 500.
            UInt64 start = sSaturatingAdd(stated, sSaturatingMultiply(from - packet, run.mFrames));
            mRuns.push_back(SRun{from, start, to - from, run.mFrames});
            mAddedFrames =
                sSaturatingAdd(mAddedFrames, sSaturatingMultiply(to - from, packetFrames - run.mFrames));
        }
        packet = runEnd;
        stated = sSaturatingAdd(stated, sSaturatingMultiply(run.mCount, run.mFrames));
    }
}

// For one packet of 400 stated frames at 3072 that decodes to 1024, position 3471 adds nothing and
// 3472, where it ends, adds 624.
UInt64 CMP4ShortPackets::getAddedBefore(UInt64 statedPosition) const
{
    UInt64 added = 0;
    for (const SRun& run : mRuns) {
        // The stretches are in stated order, so none after this one can have begun.
        if (statedPosition < run.mStatedStart)
            break;
        // Packets of no stated duration all end where they start.
        UInt64 ended = (run.mStatedFrames == 0)
                           ? run.mCount
                           : std::min(run.mCount, (statedPosition - run.mStatedStart) / run.mStatedFrames);
        added = sSaturatingAdd(added, sSaturatingMultiply(ended, mPacketFrames - run.mStatedFrames));
    }
    return added;
}

// What is added never falls as the position grows, so the difference can't wrap.
UInt64 CMP4ShortPackets::getAddedBetween(UInt64 from, UInt64 to) const
{
    return (to > from) ? getAddedBefore(to) - getAddedBefore(from) : 0;
}

// Frame counts are only raised, so a second call changes nothing.
void CMP4ShortPackets::lengthen(TIArray<SAudioPacketLocationInfo>& packets) const
{
    UInt64 count = packets.getCount();
    for (const SRun& run : mRuns)
        for (UInt64 index = run.mFirstPacket; (index < run.mFirstPacket + run.mCount) && (index < count);
             index++) {
            SAudioPacketLocationInfo& packet = packets[UInt32(index)];
            if (packet.mFramesPerPacket < mPacketFrames)
                packet.mFramesPerPacket = UInt32(mPacketFrames);
        }
}
