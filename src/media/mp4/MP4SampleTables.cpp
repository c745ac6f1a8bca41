#include "media/mp4/MP4SampleTables.h"

#include <utility>

namespace {

void sPut32(std::vector<UInt8>& bytes, UInt32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(UInt8(value >> shift));
}

CData sData(const std::vector<UInt8>& bytes)
{
    return CData(bytes.data(), UInt32(bytes.size()));
}

} // namespace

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
