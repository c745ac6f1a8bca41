/*
 * Maps the packet durations a track's tables state to the frames its decoder makes. Callers build
 * runs of equal durations, may ask getPacketsToProbe which packets deserve a look, and pass the
 * results to the constructor in index order. The constructor keeps totals and a sorted list of
 * spans where stated and decoded frames differ; getDecodedPosition searches that list and apply
 * writes it into a packet table. Work follows the number of runs and probes rather than packets,
 * except in apply, and sums stop at the largest 64-bit number instead of wrapping.
 */
#include "media/mp4/MP4PacketDurations.h"

#include <algorithm>
#include <limits>

namespace {

// The tables are outside data: counts and durations whose products pass 64 bits stop there.
UInt64 sSaturatingAdd(UInt64 a, UInt64 b)
{
    UInt64 sum;
    // The builtin returns true on overflow, when sum holds only the wrapped low bits. Pinning to
    // the maximum keeps running positions from ever going backwards.
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<UInt64>::max() : sum;
}

UInt64 sSaturatingMultiply(UInt64 a, UInt64 b)
{
    UInt64 product;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<UInt64>::max() : product;
}

UInt64 sPacketCount(const std::vector<SMP4DurationRun>& runs)
{
    UInt64 packets = 0;
    for (const SMP4DurationRun& run : runs)
        packets = sSaturatingAdd(packets, run.mCount);
    return packets;
}

} // namespace

void addMP4DurationRun(std::vector<SMP4DurationRun>& runs, UInt64 count, UInt64 frames)
{
    // Empty runs are dropped, so they can't separate two runs of the same duration that should
    // merge.
    if (count == 0)
        return;
    if (!runs.empty() && (runs.back().mFrames == frames))
        runs.back().mCount = sSaturatingAdd(runs.back().mCount, count);
    else
        runs.push_back(SMP4DurationRun{count, frames});
}

UInt64 getMP4StatedFrames(const std::vector<SMP4DurationRun>& runs)
{
    UInt64 frames = 0;
    for (const SMP4DurationRun& run : runs)
        frames = sSaturatingAdd(frames, sSaturatingMultiply(run.mCount, run.mFrames));
    return frames;
}

void limitMP4DurationRuns(std::vector<SMP4DurationRun>& runs, UInt64 limit)
{
    for (size_t run = 0; run < runs.size(); run++) {
        // With runs of 10 and 5 packets and a limit of 12, the first leaves 2 and the second is
        // cut to 2. A run that meets the limit exactly ends the list too, so the remaining limit
        // reaches 0 only if it was passed as 0, which empties the list. A limit above the total
        // changes nothing.
        if (runs[run].mCount >= limit) {
            runs[run].mCount = limit;
            runs.resize((limit > 0) ? run + 1 : run);
            return;
        }
        limit -= runs[run].mCount;
    }
}

std::vector<UInt64> getMP4StatedFramesOf(const std::vector<SMP4DurationRun>& runs,
                                         const std::vector<UInt64>& indices)
{
    std::vector<UInt64> frames(indices.size(), 0);
    // This only moves forward, which is why the indices must be increasing. Runs of 3 packets at
    // 1,024 and 1 at 500 with indices 2, 3 and 9 give 1,024, 500 and 0.
    size_t index = 0;
    UInt64 end = 0;
    for (const SMP4DurationRun& run : runs) {
        end = sSaturatingAdd(end, run.mCount);
        for (; (index < indices.size()) && (indices[index] < end); index++)
            frames[index] = run.mFrames;
    }
    return frames;
}

// Cuts each run into stretches of usual packets and single packets with frames of their own. Under
// the whole-packet rule with 1,024 usual frames, runs of 10 at 1,024, 1 at 300 and 10 at 1,024
// state 20,780 frames but decode to 21,504, because the short packet lies in the middle.
CMP4PacketDurations::CMP4PacketDurations(const std::vector<SMP4DurationRun>& runs, const SMP4PacketRule& rule,
                                         bool keepFirst, const std::vector<SProbe>& probes)
{
    UInt64 packets = sPacketCount(runs);
    if (packets == 0)
        return;
    UInt64 last = packets - 1;
    // Without a known usual length the rule can't apply, and the stated durations stand.
    bool whole = rule.mWhole && (rule.mUsualFrames != 0);
    // What the decoder makes of a packet that nothing singles out.
    auto usual = [&](UInt64 stated) { return whole ? rule.mUsualFrames : stated; };
    size_t probe = 0;
    UInt64 packet = 0, stated = 0;
    for (const SMP4DurationRun& run : runs) {
        UInt64 end = sSaturatingAdd(packet, run.mCount);
        UInt64 index = packet;
        while (index < end) {
            // Leaves the probe at or after index, so the choice of the next single packet below
            // can't go back.
            while ((probe < probes.size()) && (probes[probe].first < index))
                probe++;
            // The next packet that takes frames of its own: the first, the last or a probed one.
            UInt64 single = end;
            if (index == 0)
                single = 0;
            else if ((probe < probes.size()) && (probes[probe].first < end))
                single = probes[probe].first;
            // The last packet wins only if it comes before the probed one; if it is index itself,
            // no stretch precedes it.
            if ((last >= index) && (last < single))
                single = last;
            UInt64 start = sSaturatingAdd(stated, sSaturatingMultiply(index - packet, run.mFrames));
            if (single > index) {
                addSpan(index, single - index, start, run.mFrames, usual(run.mFrames));
                index = single;
                continue;
            }
            // The order of the cases is the precedence: a probe, then keepFirst, then the cap on
            // the last packet. In a track of one packet keepFirst therefore wins over that cap.
            // With 1,024 usual frames, a last packet stated as 700 stays 700 and one stated as
            // 1,500 becomes 1,024.
            UInt64 frames = usual(run.mFrames);
            if ((probe < probes.size()) && (probes[probe].first == index))
                frames = whole ? std::min(probes[probe].second, rule.mUsualFrames) : probes[probe].second;
            else if ((index == 0) && keepFirst)
                frames = run.mFrames;
            else if (index == last)
                frames = whole ? std::min(run.mFrames, rule.mUsualFrames) : run.mFrames;
            addSpan(index, 1, start, run.mFrames, frames);
            if (index == last)
                mLastDecodedFrames = frames;
            index++;
        }
        packet = end;
        stated = sSaturatingAdd(stated, sSaturatingMultiply(run.mCount, run.mFrames));
    }
    mStatedFrames = stated;
}

// Has to be called in packet order: each span's decoded start is worked out from the spans before
// it, and the search relies on stated starts that don't decrease.
void CMP4PacketDurations::addSpan(UInt64 firstPacket, UInt64 count, UInt64 statedStart, UInt64 statedFrames,
                                  UInt64 decodedFrames)
{
    mDecodedFrames = sSaturatingAdd(mDecodedFrames, sSaturatingMultiply(count, decodedFrames));
    if (statedFrames == decodedFrames)
        return;
    // Looked up before the span is added; afterwards the search would find the new span itself.
    UInt64 decodedStart = getDecodedPosition(statedStart);
    mSpans.push_back(SSpan{firstPacket, count, statedStart, decodedStart, statedFrames, decodedFrames});
}

std::vector<UInt64> CMP4PacketDurations::getPacketsToProbe(const std::vector<SMP4DurationRun>& runs,
                                                           const SMP4PacketRule& rule, size_t limit)
{
    UInt64 packets = sPacketCount(runs);
    if ((rule.mUsualFrames == 0) || (limit == 0) || (packets == 0))
        return {};
    // Packets by how far apart their run is stated, with the packet after each.
    std::vector<std::pair<UInt64, UInt64>> candidates;
    UInt64 packet = 0;
    for (const SMP4DurationRun& run : runs) {
        // The larger minus the smaller, as an unsigned difference would wrap.
        UInt64 apart = (run.mFrames > rule.mUsualFrames) ? run.mFrames - rule.mUsualFrames
                                                         : rule.mUsualFrames - run.mFrames;
        if (apart > rule.mTolerance) {
            // A long run of such packets says the same of each: its first few stand for it.
            UInt64 count = std::min<UInt64>(run.mCount, limit);
            // Runs one past count on purpose, to take in the packet after the run. A run of one
            // packet at index 10 gives candidates 10 and 11, both with the same distance.
            for (UInt64 k = 0; k <= count; k++)
                candidates.emplace_back(apart, packet + k);
        }
        packet = sSaturatingAdd(packet, run.mCount);
    }
    UInt64 last = packets - 1;
    // Done before the cut to the limit, so that packets that can't be probed don't take up places.
    std::erase_if(candidates, [&](const std::pair<UInt64, UInt64>& candidate) {
        return (candidate.second > last) || ((candidate.second == 0) && !rule.mProbeFirst) ||
               ((candidate.second == last) && !rule.mProbeLast);
    });
    // Each packet once, as far apart as it is found; then the furthest apart first.
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return (a.second != b.second) ? (a.second < b.second) : (a.first > b.first);
    });
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const auto& a, const auto& b) { return a.second == b.second; }),
                     candidates.end());
    // Stable, so among equal distances the earlier packets survive the cut.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    if (candidates.size() > limit)
        candidates.resize(limit);
    std::vector<UInt64> indices;
    for (const auto& candidate : candidates)
        indices.push_back(candidate.second);
    // Back to index order, which getMP4StatedFramesOf and the constructor's probes both need.
    std::sort(indices.begin(), indices.end());
    return indices;
}

UInt64 CMP4PacketDurations::getDecodedPosition(UInt64 statedPosition) const
{
    // The last span that starts by the position.
    auto after =
        std::upper_bound(mSpans.begin(), mSpans.end(), statedPosition,
                         [](UInt64 position, const SSpan& span) { return position < span.mStatedStart; });
    // Before the first span, stated and decoded frames agree, so the position is unchanged.
    if (after == mSpans.begin())
        return statedPosition;
    const SSpan& span = *(after - 1);
    UInt64 into = statedPosition - span.mStatedStart;
    UInt64 statedLength = sSaturatingMultiply(span.mCount, span.mStatedFrames);
    // Past the span the stated durations stand again; packets of no stated duration all end where they
    // start.
    if ((span.mStatedFrames == 0) || (into >= statedLength))
        return sSaturatingAdd(
            sSaturatingAdd(span.mDecodedStart, sSaturatingMultiply(span.mCount, span.mDecodedFrames)),
            into - statedLength);
    UInt64 ended = into / span.mStatedFrames;
    // A packet that decodes to less than stated holds the position at its end: 1,200 into a packet
    // of 1,500 that decodes to 1,024 gives 1,024.
    UInt64 within = std::min(into % span.mStatedFrames, span.mDecodedFrames);
    return sSaturatingAdd(span.mDecodedStart,
                          sSaturatingAdd(sSaturatingMultiply(ended, span.mDecodedFrames), within));
}

void CMP4PacketDurations::apply(TIArray<SAudioPacketLocationInfo>& packets) const
{
    UInt64 count = packets.getCount();
    UInt32 frames32 = 0;
    // Packets outside the spans aren't touched, so the table must already hold their stated
    // durations.
    for (const SSpan& span : mSpans) {
        frames32 = UInt32(std::min<UInt64>(span.mDecodedFrames, std::numeric_limits<UInt32>::max()));
        // Stops at the table's end; a span that starts beyond it writes nothing.
        UInt64 end = std::min(sSaturatingAdd(span.mFirstPacket, span.mCount), count);
        for (UInt64 index = span.mFirstPacket; index < end; index++)
            packets[UInt32(index)].mFramesPerPacket = frames32;
    }
}
