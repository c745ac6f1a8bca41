/*
 * Builds the tables that time and place the packets of a written track, and measures the track's
 * bit rates, all from one list of packet groups. Each group becomes one chunk, so the groups must
 * stand in the order their bytes have in the file. Chunk offsets are made apart from the other
 * tables because they alone depend on where the audio starts.
 */
#include "media/mp4/MP4SampleTables.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

using UInt128 = unsigned __int128;

void sPut32(std::vector<UInt8>& bytes, UInt32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(UInt8(value >> shift));
}

CData sData(const std::vector<UInt8>& bytes)
{
    return CData(bytes.data(), UInt32(bytes.size()));
}

// A rate past 32 bits is held at the largest value instead of wrapping to a small one.
UInt32 sBitRate(UInt128 bitsPerSecond)
{
    return UInt32(std::min<UInt128>(bitsPerSecond, std::numeric_limits<UInt32>::max()));
}

// One packet after another through the groups: where each starts (in frames) and its size.
class CPacketWalk
{
public:
    // Moves to the first group with packets at once, so that bytes() is valid from the start
    // unless the walk is at its end.
    explicit CPacketWalk(const std::vector<SAudioPacketsInfo>& groups) : mGroups(groups) { skipEmpty(); }
    bool atEnd() const { return mGroup >= mGroups.size(); }
    UInt64 start() const { return mStart; }
    UInt32 bytes() const { return mGroups[mGroup].mBytesPerPacket; }
    void next()
    {
        mStart += mGroups[mGroup].mFramesPerPacket;
        if (++mPacket >= mGroups[mGroup].mPacketCount) {
            mGroup++;
            mPacket = 0;
            skipEmpty();
        }
    }

private:
    // Keeps the rule that mGroup names a group with packets or lies past the last; bytes() and
    // next() index without checking.
    void skipEmpty()
    {
        while (!atEnd() && (mGroups[mGroup].mPacketCount == 0))
            mGroup++;
    }

    // Held by reference: the groups must outlive the walk and stay unchanged during it.
    const std::vector<SAudioPacketsInfo>& mGroups;
    size_t mGroup = 0;
    UInt32 mPacket = 0;
    UInt64 mStart = 0;
};

} // namespace

// Groups of 10 and 5 packets of 1024 frames, then 1 of 300, give two duration entries, (15, 1024)
// and (1, 300), but three chunk entries, since chunks are never merged.
SMP4SampleTables makeMP4SampleTables(const std::vector<SAudioPacketsInfo>& groups)
{
    std::vector<std::pair<UInt32, UInt32>> runs;
    UInt32 sampleCount = 0;
    for (const SAudioPacketsInfo& group : groups) {
        if (!runs.empty() && (runs.back().second == group.mFramesPerPacket))
            runs.back().first += group.mPacketCount;
        else
            runs.emplace_back(group.mPacketCount, group.mFramesPerPacket);
        sampleCount += group.mPacketCount;
    }

    std::vector<UInt8> stts, stsc, stsz;
    sPut32(stts, 0);
    sPut32(stts, UInt32(runs.size()));
    for (const auto& [count, delta] : runs) {
        sPut32(stts, count);
        sPut32(stts, delta);
    }
    sPut32(stsc, 0);
    sPut32(stsc, UInt32(groups.size()));
    sPut32(stsz, 0);
    sPut32(stsz, 0);
    sPut32(stsz, sampleCount);
    for (UInt32 index = 0; index < groups.size(); index++) {
        sPut32(stsc, index + 1);
        sPut32(stsc, groups[index].mPacketCount);
        sPut32(stsc, 1);
        for (UInt32 packet = 0; packet < groups[index].mPacketCount; packet++)
            sPut32(stsz, groups[index].mBytesPerPacket);
    }
    return {sData(stts), sData(stsc), sData(stsz)};
}

// With audioStart 1000, a group of 3 packets of 200 bytes and one after it, the offsets are 1000
// and 1600.
CData makeMP4ChunkOffsets(const std::vector<SAudioPacketsInfo>& groups, UInt64 audioStart)
{
    std::vector<UInt8> stco;
    sPut32(stco, 0);
    sPut32(stco, UInt32(groups.size()));
    UInt64 offset = audioStart;
    for (const SAudioPacketsInfo& group : groups) {
        sPut32(stco, UInt32(offset));
        offset += UInt64(group.mPacketCount) * group.mBytesPerPacket;
    }
    return sData(stco);
}

SMP4BitRates getMP4BitRates(const std::vector<SAudioPacketsInfo>& groups, UInt32 sampleRate)
{
    SMP4BitRates rates;
    UInt64 bytes = 0, frames = 0;
    for (const SAudioPacketsInfo& group : groups) {
        bytes += UInt64(group.mPacketCount) * group.mBytesPerPacket;
        frames += UInt64(group.mPacketCount) * group.mFramesPerPacket;
    }
    if ((sampleRate == 0) || (frames == 0))
        return rates;
    // Bytes times 8 times the rate can pass 64 bits, hence the wider type; adding half the divisor
    // rounds to the nearest. 300,000 bytes over 441,000 frames at 44100 Hz give 240,000.
    rates.mAverage = sBitRate((UInt128(bytes) * 8 * sampleRate + frames / 2) / frames);
    // Each second that starts with a packet: no other holds more of them. A stream shorter than a second
    // holds all its bits in one, fewer than its average states.
    UInt64 inSecond = 0, most = 0;
    // `inSecond` holds the bytes from `first` up to, but not including, `last`. Both only move
    // forward, so each packet is added once and taken off once. At a rate of 2048 with packets of
    // 1024 frames, the packets at 0 and 1024 share a second and the one at 2048 doesn't.
    CPacketWalk first(groups), last(groups);
    for (; !first.atEnd(); first.next()) {
        for (; !last.atEnd() && (last.start() - first.start() < sampleRate); last.next())
            inSecond += last.bytes();
        most = std::max(most, inSecond);
        // `last` is already past `first`, because a distance of 0 is below the nonzero rate; only
        // bytes that were added come off.
        inSecond -= first.bytes();
    }
    rates.mMaximum = sBitRate(UInt128(most) * 8);
    return rates;
}
