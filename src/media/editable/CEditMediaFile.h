// An editable audio document kept in a hidden scratch file: the audio recorded or pasted into it is
// appended to the scratch file as interleaved 32-bit float frames, and the document is an edit list of
// segments that point into that audio or stand for silence. Inserting, deleting and silencing change
// only the edit list, so they are instant and undo restores them exactly; the scratch file only grows,
// and is removed with the object.
//
// For every 65536 frames written it keeps one minimum/maximum pyramid per channel (CChannelOverview), so
// the waveform display draws any zoom level without reading audio; it reads single samples through
// getSampleDataAtPosition (a small read-only mapping) only when fewer than getMinResolution samples fall
// on a pixel column, and snaps to findZeroCrossing.
//
// Writing: prepareForWrite, writeAudioData for each buffer, then insertWrittenAudio at the insertion
// point. Reading: setReadRange and setReadChannels, then readAudioData until 'OSSt' -39. No codecs take
// part. One thread at a time.
#pragma once

#include "media/editable/EditMediaFileSegments.h"
#include "media/files/CMediaFile.h"

#include <memory>

// What undo restores: the edit list (a deep copy, pointing at blocks of the file it was saved from, which
// it must only be restored into), the sample rate, the read range and the read position.
struct SEditMediaFileState
{
    TEditMediaFileSegments mSegments;
    Float32 mSampleRate = 0;
    UInt64 mReadRangeStart = 0;
    UInt64 mReadRangeLength = 0;
    UInt64 mReadPosition = 0;
};

class CEditMediaFile : public CMediaFile
{
public:
    // What getSampleDataAtPosition found.
    enum SampleKind : UInt32 {
        kSampleKindAudio = 0,
        kSampleKindSilence = 1,
    };

    // Makes the scratch file in the user's private temporary folder, under a new name nobody can foresee,
    // opened exclusively for reading and writing (0600). A failure is logged and the object stays: its
    // file operations then fail with their own codes. The info's first audio track gives the channels and
    // the rate (a stereo 44100 Hz track is added when it has none); the data are 32-bit floats.
    explicit CEditMediaFile(const CFileMediaInfo& info);
    // Closes and removes the scratch file.
    ~CEditMediaFile() override;

    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::readAudioData;
    using CMediaFile::writeAudioData;

    // Nothing to prepare or complete: 0.
    [[nodiscard]] ResultCode prepareForRead() override;
    [[nodiscard]] ResultCode completeWriting(UInt32& fileIndex) override;
    // Starts a new run of written audio at the next page boundary of the scratch file; written blocks
    // never placed in the edit list are dropped. 0.
    [[nodiscard]] ResultCode prepareForWrite() override;
    // Track 0 only (else fatal; fall-back 'Core' 'Parm'), after prepareForWrite (likewise). Appends the
    // buffer's whole frames to the scratch file and folds them into the overviews. A write error is
    // answered with nothing counted as written.
    [[nodiscard]] ResultCode writeAudioData(UInt32 track, CAudioData* data) override;
    // Track 0 only (else fatal; fall-back 'Core' 'Parm'). A seek goes to the time (at the file's rate)
    // from the read range's start. Reads up to the buffer's frames from the read position, never past
    // the range's end nor past the end of the segment holding the position (silence gives zeros), in the
    // read channels; the buffer's time is the position. At or past the range's end: an empty buffer, the
    // read position back at the range's start, and 'OSSt' -39.
    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioData* data,
                                           const SAudioReadPosition& position) override;

    // A copy of the track, narrowed to the read channel count when that is smaller; the copy is this
    // object's and is overwritten by the next call. Track 0 only (else fatal; fall-back: empty).
    TPtrArray<CAudioTrackMediaInfo*> getDecodingAudioTrackMediaInfos(UInt32 track) override;
    // The file's own track. Track 0 only (else fatal; fall-back: empty).
    TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(UInt32 track) override;
    // The file delivers and takes only its own float format, so a reader or writer unit's choice changes
    // nothing (the base would find no codec to hand it to). Track 0 only (else fatal).
    void setDecodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo& info) override;
    void setEncodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo& info) override;

    // Editing. Positions and counts are frames.

    // Places the audio written since prepareForWrite at the position (at most the length, else
    // 'OSSt' -39 and the written audio stays ready for another position). Without a prepareForWrite
    // since the last insertion: fatal, fall-back 'Core' 'Parm'.
    [[nodiscard]] ResultCode insertWrittenAudio(UInt64 position);
    // 'OSSt' -39 for a position past the end.
    [[nodiscard]] ResultCode insertSilence(UInt64 position, UInt64 count);
    // The count is limited to the end; 'OSSt' -39 for a start at or past the end.
    [[nodiscard]] ResultCode deleteSamples(UInt64 start, UInt64 count);
    // Only before any audio was written (else fatal; fall-back: no change). Resets the read channels to
    // all channels.
    void setChannels(UInt16 channelMap);
    // Keeps the length in samples.
    void setSampleRate(Float32 sampleRate);

    UInt64 getSampleCount() const;
    Float32 getSampleRate() const;
    UInt16 getChannelCount() const;
    UInt32 getBitDepth() const { return 32; }

    // Undo.
    static std::unique_ptr<SEditMediaFileState> newEditState();
    void saveEditState(SEditMediaFileState& state) const;
    // Sets the length to the sum of the restored segments.
    void restoreEditState(const SEditMediaFileState& state);

    // The document's edit list as it stands.
    const TEditMediaFileSegments& getSegments() const { return mSegments; }

    // Reading for display and playback.

    // Limits start to the length and length to what follows start; the read position moves to start.
    // Answers the range's size in bytes of all channels.
    UInt64 setReadRange(UInt64 start, UInt64 length);
    void getReadRange(UInt64& start, UInt64& length) const;
    UInt64 getReadPosition() const { return mReadPosition; }
    // A count above the channel count reads every channel.
    void setReadChannels(UInt16 count, UInt64 mask);

    // The frames from the position to the end of its segment, or the part of them one window maps: for
    // silence no pointer, for audio interleaved floats of all channels, valid until the next call.
    // 'OSSt' -39 past the end; a mapping error as it comes.
    [[nodiscard]] ResultCode getSampleDataAtPosition(UInt64 position, UInt32& kind, const Float32*& samples,
                                                     UInt64& framesAvailable);
    // Below this many samples per pixel column the display draws samples instead of minimum and maximum.
    UInt32 getMinResolution() const { return CChannelOverview::kSamplesPerPair[0]; }
    // Extremes of the channel (0xFFFF: all channels) over the frames from the overviews, widened to whole
    // pairs. 0 and 0 where nothing was found. A channel or range outside the document: fatal, fall-back
    // 'Core' 'Parm'.
    [[nodiscard]] ResultCode getMinMaxSample(UInt64 start, UInt64 count, UInt16 channel, Float32& minimum,
                                             Float32& maximum) const;
    // The frame nearest the position where the channel crosses zero (or comes within 0.01 of it), searched
    // in the directions asked; silence counts as a crossing, and of two equally near the later one wins.
    // A search asked for at the document's edge stops there at once. A position past the end or a channel
    // the document lacks answers the position.
    UInt64 findZeroCrossing(UInt64 position, UInt16 channel, bool searchBackwards, bool searchForwards);

    // Inserts the new segments at the position (splitting the segment there; at the length they are
    // appended), adds their lengths to the duration and normalises. 'OSSt' -39 past the end, with
    // nothing changed; no new segments: fatal ('Core' 'nil!'), fall-back 'Core' 'Parm'.
    [[nodiscard]] static ResultCode sInsertSamples(TEditMediaFileSegments& segments,
                                                   const TEditMediaFileSegments& newSegments, UInt64 position,
                                                   CTimeInfo& duration);

    static constexpr UInt16 kAllChannels = 0xFFFF;

private:
    CAudioTrackMediaInfo& getTrack() const;
    UInt64 getFrameSize() const { return UInt64(getChannelCount()) * sizeof(Float32); }
    void setLength(UInt64 length);
    // Starts a block at the file offset with one overview per channel.
    void startBlock(UInt64 fileOffset);

    TEditMediaFileSegments mSegments;
    UInt64 mReadRangeStart = 0;
    UInt64 mReadRangeLength = 0;
    UInt64 mReadPosition = 0;
    UInt16 mReadChannelCount = 0;
    UInt64 mReadChannelMask = 0;
    // Written since prepareForWrite, not yet placed; the last one is being filled.
    std::vector<std::unique_ptr<SEditMediaFileBlock>> mWritingBlocks;
    // Whether prepareForWrite started a run that insertWrittenAudio has not placed yet.
    bool mWriteRunStarted = false;
    // The end of the scratch file's used part.
    UInt64 mWriteOffset = 0;
    // Placed in the edit list; kept until destruction.
    std::vector<std::unique_ptr<SEditMediaFileBlock>> mPlacedBlocks;
    // Whether this object made the scratch file, and so removes it.
    bool mMadeScratchFile = false;
    std::unique_ptr<CAudioTrackMediaInfo> mDecodingTrackInfo;
};
