#include "processing/units/EarlierReadings.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "media/flac/CFLACAudioCodec.h"

#include <algorithm>
#include <vector>

namespace {

struct SSpeakers
{
    UInt16 mChannelMap;
    UInt32 mChannelMask;
    bool operator==(const SSpeakers&) const = default;
};

// The file types whose format chunk the WAVE reader reads.
constexpr UInt32 kWAVEFileTypes[] = {'WAVE', 'BWF ', 'RF64', 'BRF+', 'WV64', 'BW64'};
// The codec the WAVE reader gives 32-bit float samples, and the one float PCM is named by elsewhere.
constexpr UInt32 kWAVEFloatCodecID = 'fl32';

bool sIsWAVEFileType(UInt32 fileType)
{
    return std::find(std::begin(kWAVEFileTypes), std::end(kWAVEFileTypes), fileType) !=
           std::end(kWAVEFileTypes);
}

// What the previous version's readers recorded for a track that today's read as now: none where they
// recorded the same.
std::vector<SSpeakers> sEarlierSpeakers(UInt32 fileType, const CAudioTrackMediaInfo& now)
{
    const UInt16 map = now.getChannelMap();
    const UInt32 mask = now.getChannelMask();
    const SSpeakers plainCount = {now.getChannels(), 0};
    std::vector<SSpeakers> earlier;
    const UInt32 codec = now.getCodecTypeID();
    if ((codec == CFLACAudioCodec::kCodecID) && (map == 0x0905) && (mask == 0))
        // Five channels without a mask comment: rear surrounds then.
        earlier.push_back({0x0505, 0});
    if (sIsWAVEFileType(fileType) &&
        ((codec == kWAVEFloatCodecID) || (codec == CAudioTrackMediaInfo::kCodecTypeFloatPCM)))
        // The mask of float samples was not read: their count was all that was kept.
        earlier.push_back(plainCount);
    if (fileType == 'AIFF') {
        // Layouts the reader could not read were left to the count of the common chunk.
        earlier.push_back(plainCount);
        if ((map == 0x0904) && (mask == 0))
            earlier.push_back({0x0504, 0});
        if ((map == 0x0C08) && (mask == 0))
            earlier.push_back({0x0108, 0});
    }
    std::erase(earlier, SSpeakers{map, mask});
    return earlier;
}

bool sSameAudioButSpeakers(const CAudioTrackMediaInfo& a, const CAudioTrackMediaInfo& b)
{
    return (a.getCodecTypeID() == b.getCodecTypeID()) && (a.getSampleRate() == b.getSampleRate()) &&
           (a.getBits() == b.getBits()) && (a.isDataBigEndian() == b.isDataBigEndian()) &&
           (a.isDataOffsetBinary() == b.isDataOffsetBinary()) && (a.getChannels() == b.getChannels());
}

} // namespace

bool isEarlierReadingOfFile(const CFileMediaInfo& record, const CFileMediaInfo& file)
{
    if ((record.getFileTypeID() != file.getFileTypeID()) ||
        (record.getNumAudioTrackMediaInfos() != file.getNumAudioTrackMediaInfos()))
        return false;
    bool earlier = false;
    for (UInt32 i = 0; i < record.getNumAudioTrackMediaInfos(); i++) {
        const CAudioTrackMediaInfo& recorded = *record.getAudioTrackMediaInfoAtIndex(i);
        const CAudioTrackMediaInfo& now = *file.getAudioTrackMediaInfoAtIndex(i);
        if (!sSameAudioButSpeakers(recorded, now))
            return false;
        const SSpeakers speakers = {recorded.getChannelMap(), recorded.getChannelMask()};
        if (speakers == SSpeakers{now.getChannelMap(), now.getChannelMask()})
            continue;
        const std::vector<SSpeakers> candidates = sEarlierSpeakers(file.getFileTypeID(), now);
        if (std::find(candidates.begin(), candidates.end(), speakers) == candidates.end())
            return false;
        earlier = true;
    }
    return earlier;
}
