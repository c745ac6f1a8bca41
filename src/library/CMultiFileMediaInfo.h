// The media info of one piece of media kept in one or more files: normally one file, or a split-file set of
// mono files that together carry the channels of one multichannel recording. It holds the file infos and
// the regions, markers, loops and fades of the media, answers metadata questions for the whole (its own
// edited values first, else the first file's) and offers shortcuts to the format of the first file's audio
// and video tracks. Media assets derive from it.
#pragma once

#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"

#include <memory>

class CAudioWaveformOverview;

class CMultiFileMediaInfo : public CMediaInfo
{
public:
    // No files, no annotations, channel map 0.
    CMultiFileMediaInfo();
    // The media-info keys, the annotations under "mediaFileMetadata" and the file infos under "fileInfos"
    // (loadFlags go to the file infos' audio tracks). Annotations that older documents kept in the first file
    // info are added to the media's. File infos kept here carry no format settings.
    CMultiFileMediaInfo(const CDictionaryX& dictionary, UInt32 loadFlags);
    CMultiFileMediaInfo(const CMultiFileMediaInfo& other) = delete;
    ~CMultiFileMediaInfo() override;

    // A new media info equal to this one. Assets override it, so it keeps the provider's return type.
    CMetadataValueProvider* clone() const override;
    // The media-info keys, "mediaFileMetadata", then "fileInfos" when there are files.
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const override;

    // Copies the files (owned by this media info), the annotations and the media-info part; the channel map
    // of a split-file set is not copied.
    using CMediaInfo::operator=;
    CMultiFileMediaInfo& operator=(const CMultiFileMediaInfo& other);
    // The files pairwise, then the media-info part; annotations and the channel map are not compared.
    using CMediaInfo::isEqual;
    bool isEqual(const CMultiFileMediaInfo& other) const;

    // Metadata: an item with a value of this media info's own, or any item while there is no file, is
    // answered from its own values; any other from the first file's. The data and resource fork sizes
    // ('FIda', 'FIrs') read as UInt64 are the sums over all files.
    bool hasValue(UInt32 itemID) const override;
    CData getData(UInt32 itemID) const override;
    CDictionaryX getDictionary(UInt32 itemID) const override;
    Float32 getFloat32(UInt32 itemID) const override;
    Float64 getFloat64(UInt32 itemID) const override;
    SInt8 getSInt8(UInt32 itemID) const override;
    SInt16 getSInt16(UInt32 itemID) const override;
    SInt32 getSInt32(UInt32 itemID) const override;
    SInt64 getSInt64(UInt32 itemID) const override;
    UInt8 getUInt8(UInt32 itemID) const override;
    UInt16 getUInt16(UInt32 itemID) const override;
    UInt32 getUInt32(UInt32 itemID) const override;
    UInt64 getUInt64(UInt32 itemID) const override;
    CString getString(UInt32 itemID) const override;
    std::u16string_view getStringUnits(UInt32 itemID, CString& holder) const override;
    // From its own values and from every file.
    void removeValue(UInt32 itemID) override;

    // The sum over all files.
    UInt32 getBitRate() const override;
    // The longest file's duration, computed from the files on each call without changing the media info.
    CTimeInfo getDuration() const override;

    // Takes the file info over and makes itself its owner.
    virtual void addFileMediaInfo(CFileMediaInfo* fileMediaInfo);
    // Told when its files are added, removed or replaced, and by a file info of its own when the file is
    // renamed or gains or loses tracks: media infos that keep what they read from their files forget it.
    virtual void filesChanged() {}
    UInt32 getNumFileMediaInfos() const;
    // The index must be below the count.
    CFileMediaInfo* getFileMediaInfoAtIndex(UInt32 index) const;
    void removeAllFileMediaInfos();

    // The file names joined by ", "; "**needs to be ripped from CD**" without files.
    CString getFilenamesString() const;
    CMediaFileMetadata& getMediaFileMetadata();
    const CMediaFileMetadata& getMediaFileMetadata() const;

    // Track shortcuts. A track index selects a track of the first file; −1 selects its only track of the
    // kind, and nothing when it has none or several. When nothing is selected each gives the value noted.
    UInt32 getAudioCodecTypeID(SInt32 trackIndex) const;         // 0
    UInt8 getAudioBits(SInt32 trackIndex) const;                 // 253
    CString getAudioBitsAsString(SInt32 trackIndex) const;       // empty
    Float32 getAudioSampleRate(SInt32 trackIndex) const;         // −40
    CString getAudioSampleRateAsString(SInt32 trackIndex) const; // empty
    Float32 getAudioPeakValue(SInt32 trackIndex) const;          // −1
    Float32 getAudioRMSValue(SInt32 trackIndex) const;           // −1
    CString getAudioPeakValueAsPercentString(SInt32 trackIndex) const;
    CString getAudioRMSValueAsPercentString(SInt32 trackIndex) const;
    CString getAudioPeakValueAsDecibelString(SInt32 trackIndex) const;
    CString getAudioRMSValueAsDecibelString(SInt32 trackIndex) const;
    // The selected track's overview, else a shared empty one of 256 frames per block, which nobody may fill.
    CAudioWaveformOverview& getAudioWaveformOverview(SInt32 trackIndex) const;
    UInt32 getVideoCodecTypeID(SInt32 trackIndex) const;          // 0
    Float32 getVideoFrameWidth(SInt32 trackIndex) const;          // −1
    Float32 getVideoFrameHeight(SInt32 trackIndex) const;         // −1
    CString getVideoFrameWidthAsString(SInt32 trackIndex) const;  // with the unit
    CString getVideoFrameHeightAsString(SInt32 trackIndex) const; // with the unit
    CString getVideoFrameSizeAsString(SInt32 trackIndex) const;   // without the unit
    Float32 getVideoFramerate(SInt32 trackIndex) const;           // −1
    CString getVideoFramerateAsString(SInt32 trackIndex) const;   // without the unit

    // Channels. In a split-file set (two or more files) each file is one channel and the set is track 0
    // (or −1): its channel count is the number of files and its channel map the one set with
    // setAudioChannelMap, else the number of files. With fewer files the selected track answers.
    UInt16 getAudioChannels(SInt32 trackIndex) const;          // 0xFFFD
    CString getAudioChannelsAsString(SInt32 trackIndex) const; // empty
    UInt16 getAudioChannelMap(SInt32 trackIndex) const;        // 0
    CString getAudioChannelMapName(SInt32 trackIndex) const;   // empty
    // The speakers the file names beyond the layouts (CAudioTrackMediaInfo::getChannelMask); for a
    // split-file set, whose files are mono each, the mask set with its map.
    UInt32 getAudioChannelMask(SInt32 trackIndex) const; // 0
    // The layout of a split-file set, with the speakers of a map that names none (a front left and a
    // centre): the track index must be 0 (or −1) and the media info must not hold exactly one file.
    void setAudioChannelMap(SInt32 trackIndex, UInt16 channelMap, UInt32 channelMask = 0);

private:
    struct SRecord;
    std::unique_ptr<SRecord> mRecord;
};
