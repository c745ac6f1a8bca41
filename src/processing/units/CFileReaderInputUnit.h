// The sources of every graph: one media file read through its reader and decoders, one output per audio
// track and per video track of the file. Each read fills the first buffer of the caller's array with the
// next decoded samples; a read request in seek mode reaches the media file as it was given.
//
// A reader may feed several consumers (the audio and the video pipeline of one movie file): it goes only
// when the last of them has released it.
#pragma once

#include "processing/units/CMPU.h"

#include <memory>

class CFileMediaInfo;
class CFileX;
class CMediaFile;

class CFileReaderInputUnit : public CMPU
{
public:
    // One audio output per audio track and one video output per video track of the info (not owned; it
    // must outlive the unit).
    explicit CFileReaderInputUnit(CFileMediaInfo* fileMediaInfo);
    // The same with an info the unit keeps: the file as it was identified when it was to be read.
    explicit CFileReaderInputUnit(std::unique_ptr<CFileMediaInfo> fileMediaInfo);
    ~CFileReaderInputUnit() override;

    // Creates the file's reader through the media file registry and prepares it: 'MFil' 2 when no reader
    // can be made for the info's file type, else the reader's preparation result.
    [[nodiscard]] ResultCode setup(const CFileX& file);

    // What the track's decoder can deliver; the choice goes to the decoder.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 track) override;
    void setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format) override;
    TPtrArray<CVideoTrackMediaInfo*> getVideoTrackOutFormats(UInt32 track) override;
    void setVideoTrackOutFormat(UInt32 track, const CVideoTrackMediaInfo& format) override;

    // Reads into the first buffer; on success the amount is the out format's rate and the buffer's frame
    // count. Results, end of data included, come back unchanged.
    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;
    [[nodiscard]] ResultCode readVideoData(UInt32 track, SMPUVideoData* data, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;

    // "File Reader Input Unit: <name>, <duration> samples".
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;
    // Deletes the unit only once every output has been released by its consumer.
    void dispose() override;
    // The reader does not rewind.
    void resetSelf() override;

    // The reader media file; none until setup succeeded in making it.
    CMediaFile* getMediaFile() const { return mMediaFile.get(); }

private:
    std::unique_ptr<CFileMediaInfo> mOwnedFileMediaInfo;
    CFileMediaInfo* mFileMediaInfo;
    std::unique_ptr<CMediaFile> mMediaFile;
};
