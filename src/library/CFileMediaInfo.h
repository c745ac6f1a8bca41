// One media file: its name, its media file type, the settings of its format and its audio and video tracks.
// Media files fill it when they identify or open a file and read it when they write one; an asset holds one
// per file; the processing units build their readers and writers from it. Its bit rate and duration are
// computed from its tracks.
#pragma once

#include "library/CAudioTrackMediaInfo.h"
#include "library/CVideoTrackMediaInfo.h"

#include <memory>

class CMultiFileMediaInfo;

class CFileMediaInfo : public CMediaInfo
{
public:
    // No name, type 0, no settings, no tracks.
    explicit CFileMediaInfo(CMultiFileMediaInfo* owner);
    // The media-info keys, "filename", "fileTypeID", "fileSettings", then one track per element of
    // "audioTracks" and of "videoTracks"; loadFlags go to the audio tracks.
    CFileMediaInfo(CMultiFileMediaInfo* owner, const CDictionaryX& dictionary, UInt32 loadFlags);
    // Copies would share the owner; use clone or assignment.
    CFileMediaInfo(const CFileMediaInfo& other) = delete;
    ~CFileMediaInfo() override;

    UInt32 getTypeID() const override { return 'CFMI'; }
    // A new file info without owner, equal to this one.
    CFileMediaInfo* clone() const override;
    // The media-info keys (the stored bit rate and duration, not the computed ones), "filename",
    // "fileTypeID", then "fileSettings", "audioTracks" and "videoTracks" when there are any.
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const override;

    // Everything but the owner; the tracks are copied and owned by this file info.
    using CMediaInfo::operator=;
    CFileMediaInfo& operator=(const CFileMediaInfo& other);
    // Type, settings, name (case-sensitive; composed and decomposed forms are equal), the durations, the
    // tracks pairwise, then the media-info part. The owner is not compared.
    using CMediaInfo::isEqual;
    bool isEqual(const CFileMediaInfo& other) const;

    // The sum over all tracks.
    UInt32 getBitRate() const override;
    // The longest track's duration, computed on each call without changing the file info: as a frame count
    // for a video track, as a sample count for an audio track (an audio track wins over a video track of the
    // same length). Without tracks the duration the tracks had when they were removed.
    CTimeInfo getDuration() const override;

    CMultiFileMediaInfo* getOwner() const;
    void setOwner(CMultiFileMediaInfo* owner);

    // The file's name without its folder.
    CString getFilename() const;
    void setFilename(const CString& filename);
    UInt32 getFileTypeID() const;
    void setFileTypeID(UInt32 fileTypeID);
    // The settings record of the file's format, as opaque bytes; empty when there are none. Setting empty
    // settings removes them.
    CData getFileSettings() const;
    void setFileSettings(const CData& fileSettings);

    // A new track owned by this file info, appended.
    CAudioTrackMediaInfo* addAudioTrackMediaInfo();
    UInt32 getNumAudioTrackMediaInfos() const;
    // The index must be below the count.
    CAudioTrackMediaInfo* getAudioTrackMediaInfoAtIndex(UInt32 index) const;
    CVideoTrackMediaInfo* addVideoTrackMediaInfo();
    UInt32 getNumVideoTrackMediaInfos() const;
    CVideoTrackMediaInfo* getVideoTrackMediaInfoAtIndex(UInt32 index) const;

    // Each keeps the duration the tracks gave before they go.
    void removeAllAudioTrackMediaInfos();
    void removeAllVideoTrackMediaInfos();
    void removeAllTrackMediaInfos();

private:
    // CMultiFileMediaInfo::filesChanged of the owner, if any.
    void tellOwnerFilesChanged() const;

    struct SRecord;
    std::unique_ptr<SRecord> mRecord;
};
