// The sinks of a processing run. CFileWriterOutputUnit writes the audio and video tracks of one output file
// through its output file set; CSplitFileWriterOutputUnit writes one multichannel track as one mono file
// per set of a list. A job calls processSlice until it answers end of data: each call pulls one buffer
// from the graph and writes it, and the call that finds everything read completes the files.
#pragma once

#include "processing/units/CMPU.h"
#include "toolbox/CString.h"

#include <memory>
#include <vector>

class CFileMediaInfo;
class CFileWriterFileInfo;
class CFileWriterFileInfos;
class CMetadataValueProvider;
class CMultiFileMediaInfo;

class CFileWriterOutputUnit : public COutputUnitMPU
{
public:
    // One audio input per audio track and one video input per video track of the output file media info.
    // Neither the info nor the set is owned; both must outlive the unit.
    CFileWriterOutputUnit(CFileMediaInfo* outputFileMediaInfo, CFileWriterFileInfo* fileSet);
    ~CFileWriterOutputUnit() override;

    // Creates and prepares the set's media file for the output file type, with the source asset, the
    // metadata to embed and the metadata write options. Without a write info for the type the error
    // 'Core' 'Parm' is logged ("getting write info") and answered. An empty comment sets none.
    [[nodiscard]] ResultCode setup(const CString& finderComment, CMultiFileMediaInfo* source,
                                   const CMetadataValueProvider* metadata, UInt32 options);

    // What the set's encoder accepts; the choice goes to the encoder.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) override;
    void setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format) override;
    TPtrArray<CVideoTrackMediaInfo*> getVideoTrackInFormats(UInt32 track) override;
    void setVideoTrackInFormat(UInt32 track, const CVideoTrackMediaInfo& format) override;

    // Serves the unfinished track furthest behind (lowest index on a tie; video before audio at equal
    // positions), writes what it read, and once every track has ended completes the file, sets the
    // comment and answers end of data. 'MFil' 2 without a media file.
    [[nodiscard]] ResultCode processSlice(STimeInfoAndCount* audioAmount,
                                          STimeInfoAndCount* videoAmount) override;

    // "File Writer Output Unit: <file name>".
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;
    // The owner deletes the writer.
    void dispose() override;
    void resetSelf() override;

private:
    struct STrackStates;

    CFileMediaInfo* mOutputFileMediaInfo;
    CFileWriterFileInfo* mFileSet;
    CString mFinderComment;
    std::unique_ptr<STrackStates> mTrackStates;
};

class CSplitFileWriterOutputUnit : public CAudioOutputUnitMPU
{
public:
    // One audio input. The output file media info's audio track 0 becomes mono and not interleaved (an
    // info without an audio track is a programming error). Neither the info nor the list is owned.
    CSplitFileWriterOutputUnit(CFileMediaInfo* outputFileMediaInfo, CFileWriterFileInfos* fileSets);
    ~CSplitFileWriterOutputUnit() override;

    // As CFileWriterOutputUnit::setup, for every set of the list.
    [[nodiscard]] ResultCode setup(const CString& finderComment, CMultiFileMediaInfo* source,
                                   const CMetadataValueProvider* metadata, UInt32 options);

    // The first format the first set's encoder accepts, with one channel per set, not interleaved; none
    // for an empty list.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) override;
    // Every set's encoder gets a mono copy.
    void setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format) override;

    // Reads one slice, buffer i to set i. At end of data completes every file: the completion's error, or
    // end of data; the comment is set on every written file once they are complete.
    [[nodiscard]] ResultCode processAudioSlice(STimeInfoAndCount* amount) override;

    // "Split File Writer Output Unit (<n> files): "<names>"".
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;
    void dispose() override;
    void resetSelf() override;

private:
    CFileMediaInfo* mOutputFileMediaInfo;
    CFileWriterFileInfos* mFileSets;
    CString mFinderComment;
    std::unique_ptr<CAudioTrackMediaInfo> mInFormat;
    std::unique_ptr<CAudioDataArray> mBuffers;
};
