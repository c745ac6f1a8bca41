#include "library/StoredTrackValues.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/MediaFormatServices.h"
#include "library/UnnamedChannelMaps.h"
#include "toolbox/CLogFile.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The highest rate a file can state: WAVE's is an unsigned 32-bit count of frames a second.
constexpr Float64 kHighestStoredSampleRate = Float64(std::numeric_limits<UInt32>::max());
// The slowest rate a file format states: a frame a second.
constexpr Float32 kLowestStoredSampleRate = 1;
// Float samples of 64 bits are the widest any reader gives.
constexpr UInt8 kWidestStoredBits = 64;

CString sHex(UInt32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(value));
    return CString(text);
}

void sLogSetAside(const CString& filename, const CString& what, const char* outcome)
{
    logMessage(CString("Media Info - the stored ") + what + CString(" of \"") + filename +
               CString("\" is no value a file gives; ") + CString(outcome));
}

// A map a reader gives: a plain count, a layout of the table, or a map of up to 8 channels whose speakers
// no layout has.
bool sIsStoredChannelMap(UInt16 channelMap)
{
    const UInt16 channels = CAudioTrackMediaInfo::sGetChannelsFromChannelMap(channelMap);
    if ((channelMap >> 8) == 0)
        return true;
    if (isUnnamedChannelMap(channelMap))
        return getUnnamedChannelMap(channels) == channelMap;
    return !CAudioTrackMediaInfo::sGetChannelMapName(channelMap).isEmpty();
}

} // namespace

bool setAsideUnusableStoredTrackValues(CAudioTrackMediaInfo& track, const CString& filename)
{
    // No file states a rate below 1 Hz: 0, what a track read without the key has, places the audio nowhere
    // either, and a fraction of a hertz would make hours of a second.
    const Float32 rate = track.getSampleRate();
    if (!(std::isfinite(rate) && (rate >= kLowestStoredSampleRate) &&
          (Float64(rate) <= kHighestStoredSampleRate))) {
        sLogSetAside(filename, CString("sample rate ") + CString::withFormat("%g", Float64(rate)),
                     "its track is set aside");
        return false;
    }

    const UInt16 channelMap = track.getChannelMap();
    if (!sIsStoredChannelMap(channelMap)) {
        // Codes 0xFFxx are wildcards of formats, whose low byte counts nothing.
        const UInt16 channels =
            ((channelMap >> 8) == 0xFF) ? 0 : CAudioTrackMediaInfo::sGetChannelsFromChannelMap(channelMap);
        sLogSetAside(filename, CString("channel map ") + sHex(channelMap),
                     (channels == 0) ? "its track is set aside" : "it is set aside for its channel count");
        if (channels == 0)
            return false;
        track.setChannelMap(channels);
    }
    // Only a map that names no speakers keeps the speakers of its channels in a mask, one bit a channel;
    // any other mask would have an output name speakers the channels don't hold.
    const UInt32 mask = track.getChannelMask();
    if ((mask != 0) && (!isUnnamedChannelMap(track.getChannelMap()) ||
                        (UInt32(std::popcount(mask)) != track.getChannels()))) {
        sLogSetAside(filename,
                     CString("channel mask ") + sHex(mask) + CString(" of ") +
                         CString(UInt32(track.getChannels())) + CString(" channels"),
                     "it is set aside");
        track.setChannelMask(0);
    }

    // PCM is placed by its depth, as a reader's format chunk is; a codec's depth is only what it decodes to.
    const bool pcm = (track.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeIntegerPCM) ||
                     (track.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    const UInt8 bits = track.getBits();
    if (pcm && (bits > kWidestStoredBits)) {
        sLogSetAside(filename, CString("bit depth ") + CString(UInt32(bits)) + CString(" of PCM"),
                     "its track is set aside");
        return false;
    }
    if (bits > kWidestStoredBits) {
        sLogSetAside(filename, CString("bit depth ") + CString(UInt32(bits)), "it is set aside");
        track.setBits(0);
    }
    const Float32 seconds = track.getDuration().getSecondCount();
    if (!std::isfinite(seconds) || (seconds < 0)) {
        sLogSetAside(filename,
                     CString("length ") + CString::withFormat("%g", Float64(seconds)) + CString(" seconds"),
                     "it is set aside");
        track.getDuration() = CTimeInfo();
    }
    return true;
}

void setAsideUnusableStoredTrackValues(CFileMediaInfo& file)
{
    std::vector<bool> placed;
    bool setAside = false;
    for (UInt32 i = 0; i < file.getNumAudioTrackMediaInfos(); i++) {
        placed.push_back(
            setAsideUnusableStoredTrackValues(*file.getAudioTrackMediaInfoAtIndex(i), file.getFilename()));
        setAside = setAside || !placed.back();
    }
    if (!setAside)
        return;
    // The tracks kept, copied with their overviews, go back in their order.
    std::vector<std::unique_ptr<CAudioTrackMediaInfo>> kept;
    for (UInt32 i = 0; i < placed.size(); i++) {
        if (!placed[i])
            continue;
        CAudioTrackMediaInfo& track = *file.getAudioTrackMediaInfoAtIndex(i);
        kept.push_back(std::make_unique<CAudioTrackMediaInfo>(nullptr));
        *kept.back() = track;
        kept.back()->setAudioWaveformOverview(track.getAudioWaveformOverview());
    }
    file.removeAllAudioTrackMediaInfos();
    for (const std::unique_ptr<CAudioTrackMediaInfo>& track : kept) {
        CAudioTrackMediaInfo& added = *file.addAudioTrackMediaInfo();
        added = *track;
        added.setAudioWaveformOverview(track->getAudioWaveformOverview());
    }
}

bool isRecordedAudioOfFile(const CFileMediaInfo& record, const CFileMediaInfo& file)
{
    if ((record.getFileTypeID() != file.getFileTypeID()) ||
        (record.getNumAudioTrackMediaInfos() != file.getNumAudioTrackMediaInfos()))
        return false;
    for (UInt32 i = 0; i < record.getNumAudioTrackMediaInfos(); i++) {
        const CAudioTrackMediaInfo& a = *record.getAudioTrackMediaInfoAtIndex(i);
        const CAudioTrackMediaInfo& b = *file.getAudioTrackMediaInfoAtIndex(i);
        if ((a.getCodecTypeID() != b.getCodecTypeID()) || (a.getSampleRate() != b.getSampleRate()) ||
            (a.getBits() != b.getBits()) || (a.isDataBigEndian() != b.isDataBigEndian()) ||
            (a.isDataOffsetBinary() != b.isDataOffsetBinary()) || (a.getChannelMap() != b.getChannelMap()) ||
            (a.getChannelMask() != b.getChannelMask()))
            return false;
    }
    return true;
}

CString describeRecordedAudio(const CFileMediaInfo& info)
{
    CString text = CMediaFormatServices::getFileTypeNameForID(info.getFileTypeID());
    if (info.getNumAudioTrackMediaInfos() == 0)
        return text + CString(" without audio");
    const CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
    // The layout's name lists its speakers in their order: two layouts of one count ("4"), or of one
    // count and LFE ("5.1"), read apart.
    const CString layout = track.getChannelMapName();
    text += CString(", ") + CMediaFormatServices::getAudioDecoderNameForID(track.getCodecTypeID()) +
            CString(", ") + track.getSampleRateAsString(true) + CString(", ") + track.getBitsAsString(true) +
            CString(", ") + (layout.isEmpty() ? track.getChannelsAsString(true) : layout);
    if (track.getChannelMask() != 0)
        text += CString(" (speakers ") + sHex(track.getChannelMask()) + CString(")");
    return text;
}
