// The base of every audio file reader and writer: one file on disk (a CFileX) together with the file media
// info that describes it, and one codec per audio track (a decoder when reading, an encoder when writing).
// The media file registry creates it, as a reader for a file identification has described or as a writer
// for a destination and the format the user chose; the file reader and writer units drive it.
//
// The base carries the protocol; a format supplies the per-track operations (the protected overloads):
//   reading: the format parses its headers and positions the file, then calls the base prepareForRead,
//            which binds one decoder per track and calls prepareForRead(track, codec), where the format
//            installs its byte-source callbacks; the unit then sets each track's decoding format and reads
//            until 'OSSt' -39;
//   writing: setWriteInfo, prepareForWrite (the format creates the file and writes its headers, the base
//            binds the encoders and hands them the tracks' codec settings through prepareForWrite(track,
//            codec), where the format installs its byte-sink callbacks), writeAudioData per buffer, and
//            completeWriting (codecs flush, the format patches sizes and appends its trailing chunks).
// A format that reads overrides prepareForRead(track, codec); one that writes overrides writeAudioData(track,
// codec, data) and completeWriting(track, codec, fileIndex). The base versions of those are illegal actions:
// they log 'MFil' 5 and answer it. A subclass that overrides one overload of a name brings the others into
// view with a using-declaration.
//
// An object serves reading or writing, never both, and each operation runs once: a second prepareForRead
// or prepareForWrite appends a second set of codecs. Writers open their file as a temporary file (CFileX
// modes 4, 5 and 9), so that a writer destroyed before completeWriting leaves no file behind. One thread at
// a time.
#pragma once

#include "framework/CFileX.h"
#include "library/CFileMediaInfo.h"
#include "media/AudioReadPosition.h"
#include "media/CAudioData.h"
#include "media/codecs/CAudioCodec.h"

#include <memory>
#include <vector>

class CMetadataValueProvider;
class CMultiFileMediaInfo;

constexpr OSType kMediaFileErrorDomain = 'MFil';
constexpr ResultCode kMediaFileUnknownTypeError = makeResultCode(kMediaFileErrorDomain, 1);
constexpr ResultCode kMediaFileCouldNotCreateError = makeResultCode(kMediaFileErrorDomain, 2);
constexpr ResultCode kMediaFileExceedsMaximumSizeError = makeResultCode(kMediaFileErrorDomain, 3);
constexpr ResultCode kMediaFileCouldNotReadAudioTrackError = makeResultCode(kMediaFileErrorDomain, 4);
constexpr ResultCode kMediaFileIllegalActionError = makeResultCode(kMediaFileErrorDomain, 5);
constexpr ResultCode kMediaFileUnknownAudioCodecError = makeResultCode(kMediaFileErrorDomain, 6);

// The texts of the 'MFil' codes. The registry's start-up registers them, and so does the first media file
// made, for the programs and tests that make media files without the start-up.
void registerMediaFileErrorDescriptions();

// Bits of the metadata write options (the process settings' "metadataOptions", 3 by default, 0 when the
// user turns metadata off).
enum EMediaFileWriteMetadataOptions : UInt32 {
    // The tag blocks: ID3 chunks and tags, the WAVE INFO list, MPEG-4 'udta', FLAC and Vorbis comments.
    kMediaFileWriteTagMetadata = 1,
    // The format's own metadata (Broadcast WAVE extension, Pro Tools chunks, regions, markers, loops), and
    // every written buffer folded into the track's waveform overview.
    kMediaFileWriteExtendedMetadata = 2,
};

// A track whose audio ended before the length it was identified with (a file cut short after it was
// imported, or one whose headers state more than it holds): the frames delivered up to that end and the
// frames stated, at the decoder's rate.
struct SAudioShortfall
{
    UInt64 mReadFrames = 0;
    UInt64 mStatedFrames = 0;
    Float32 mSampleRate = 0.0f;
};

class CMediaFile : public CFileX
{
public:
    // The same path as the file, not open; a copy of the info; not writing, no source, no metadata,
    // options 0, no codecs.
    CMediaFile(const CFileX& file, const CFileMediaInfo& info);
    CMediaFile(const CMediaFile& other) = delete;
    CMediaFile& operator=(const CMediaFile& other) = delete;
    // Deletes the metadata and the codecs; the file part then closes the file (and removes a temporary one
    // that was never completed).
    ~CMediaFile() override;

    // Called by the file writer before prepareForWrite: the asset being written (not owned; its regions,
    // markers, loops, fades and source rate are what a writer embeds), a clone of the metadata to embed
    // (none when no metadata is given) and the metadata write options.
    void setWriteInfo(CMultiFileMediaInfo* source, const CMetadataValueProvider* metadata, UInt32 options);

    // Writes all bytes at the file's current position; CFileX::write's code.
    [[nodiscard]] ResultCode writeData(const CData& data);
    // The text's bytes in the encoding, without a loss byte. A text the encoding cannot represent converts
    // to no bytes (the conversion logs its own error): nothing is written and the answer is 0.
    [[nodiscard]] ResultCode writeString(const CString& text, CString::Encoding encoding);

    // Creates one decoder per audio track, in track order, then prepares each track. A track whose codec
    // has no decoder: 'MFil' 6 at once (the decoders made for earlier tracks stay, no track is prepared).
    // Otherwise the first failure of a track's preparation, or 0.
    [[nodiscard]] virtual ResultCode prepareForRead();
    // Reads through the track's decoder. In seek mode the time reaches the decoder at the decoder's sample
    // rate, so that a sample count means samples of the delivered format. 'OSSt' -39 at the end. A track
    // that ends before its stated duration delivers what it holds, with a warning; one that ends before
    // delivering any frame of the audio it states is 'MFil' 4, logged: there is nothing to convert.
    [[nodiscard]] virtual ResultCode readAudioData(UInt32 track, CAudioData* data,
                                                   const SAudioReadPosition& position);
    // No format reads video: an illegal action.
    [[nodiscard]] virtual ResultCode readVideoData(UInt32 track, void* frame,
                                                   const SAudioReadPosition& position);
    // Starts writing, creates one encoder per audio track and prepares each track; the first failure, or 0.
    // A track whose codec has no encoder: 'MFil' 6 (the callers choose codecs from the write info's list).
    [[nodiscard]] virtual ResultCode prepareForWrite();
    // Only track 0, and only while writing: anything else is a fatal precondition (fall-back 'Core' 'Parm').
    [[nodiscard]] virtual ResultCode writeAudioData(UInt32 track, CAudioData* data);
    // No format writes video: an illegal action.
    [[nodiscard]] virtual ResultCode writeVideoData(UInt32 track, void* frame);
    // Completes every track in order; the first failure is answered with writing still going on. Writing
    // ends when all tracks completed. Only while writing (else fatal; fall-back 'Core' 'Parm'). fileIndex is
    // the caller's, initialised by it to 0: the file writer renames the finished file to the output name at
    // that index when it is non-zero; no format of this layer changes it.
    [[nodiscard]] virtual ResultCode completeWriting(UInt32& fileIndex);

    // The formats the track's decoder can deliver (kept by the codec, see CAudioCodec), and the choice.
    virtual TPtrArray<CAudioTrackMediaInfo*> getDecodingAudioTrackMediaInfos(UInt32 track);
    virtual void setDecodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo& info);
    // The formats the track's encoder accepts, and the choice.
    virtual TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(UInt32 track);
    virtual void setEncodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo& info);
    // The file's own video track info of that index (not owned by the array); the set operations copy the
    // info into it. An index at or past the video track count is a fatal precondition (fall-back: an empty
    // array, no change).
    virtual TPtrArray<CVideoTrackMediaInfo*> getDecodingVideoTrackMediaInfos(UInt32 track);
    virtual void setDecodingVideoTrackMediaInfo(UInt32 track, const CVideoTrackMediaInfo& info);
    virtual TPtrArray<CVideoTrackMediaInfo*> getEncodingVideoTrackMediaInfos(UInt32 track);
    virtual void setEncodingVideoTrackMediaInfo(UInt32 track, const CVideoTrackMediaInfo& info);

    // Whether the track's audio has ended short of its stated length, and by how much: the reader sees
    // only an end, and what it made from the file would pass for the whole audio.
    bool getAudioShortfall(UInt32 track, SAudioShortfall* shortfall) const;
    // Whether such an end is warned of in the log, as it is unless turned off: a caller that tells of it
    // itself, with what became of what it made, turns the warning off so that the log says it once.
    void setWarnsOfShortfall(bool warns) { mWarnsOfShortfall = warns; }

    const CFileMediaInfo& getFileMediaInfo() const { return mFileMediaInfo; }
    bool isWriting() const { return mWriting; }
    UInt32 getAudioCodecCount() const { return UInt32(mAudioCodecs.size()); }

protected:
    // Per-track operations of the formats. The base versions of the preparation for reading, the writing
    // and the completion are illegal actions.
    [[nodiscard]] virtual ResultCode prepareForRead(UInt32 track, CAudioCodec* codec);
    // The codec's decode.
    [[nodiscard]] virtual ResultCode readAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data,
                                                   const SAudioReadPosition& position);
    // Hands the track's codec settings, when there are any, to the encoder. Formats install their write
    // callbacks first and then call this.
    [[nodiscard]] virtual ResultCode prepareForWrite(UInt32 track, CAudioCodec* codec);
    [[nodiscard]] virtual ResultCode writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data);
    [[nodiscard]] virtual ResultCode completeWriting(UInt32 track, CAudioCodec* codec, UInt32& fileIndex);

    // The layout a writer labels the track's channels with: the track's own when it names one (the chain
    // put the channels in its order), else the source's when the source has the channels written, else 0.
    UInt16 getWrittenChannelMap(const CAudioTrackMediaInfo& track) const;
    // The speakers (WAVE's mask bits) of channels written as the source has them when no layout names them
    // (getWrittenChannelMap gives a map that names none): the track's mask, else the source's; 0 for every
    // other write, and for a mask of another number of speakers than channels.
    UInt32 getWrittenChannelMask(const CAudioTrackMediaInfo& track) const;

    // The write callbacks of a codec whose stream is the whole file (FLAC, Ogg): they read too (a codec may
    // read back what it wrote), and answer the tag texts of the write's metadata only when the write asks
    // for tags.
    SAudioCodecWriteCallbacks getWholeFileWriteCallbacks();

    CFileMediaInfo mFileMediaInfo;
    // From prepareForWrite until a successful completeWriting.
    bool mWriting = false;
    // The asset being written; not owned; none when reading.
    CMultiFileMediaInfo* mWriteSource = nullptr;
    // What to embed, by item ID; none when no metadata was given.
    std::unique_ptr<CMetadataValueProvider> mWriteMetadata;
    // EMediaFileWriteMetadataOptions bits.
    UInt32 mWriteMetadataOptions = 0;
    // One per audio track, in track order; empty until prepareForRead or prepareForWrite.
    std::vector<std::unique_ptr<CAudioCodec>> mAudioCodecs;

private:
    // Per audio track while reading: the frame the next read delivers, the frames delivered so far, and
    // whether the track was found to end short of its stated duration (said once), with the frames stated
    // and their rate.
    struct SReadProgress
    {
        UInt64 mNextFrame = 0;
        UInt64 mDeliveredFrames = 0;
        bool mEndedShort = false;
        UInt64 mStatedFrames = 0;
        Float32 mSampleRate = 0.0f;
    };
    std::vector<SReadProgress> mReadProgress;
    bool mWarnsOfShortfall = true;

    // The answer to the end of the track's data: the end, with a warning said once when it came at a frame
    // before the duration its headers state; 'MFil' 4 when not one frame of that audio was delivered.
    [[nodiscard]] ResultCode noteEndOfData(UInt32 track, const CAudioCodec& codec);

    // Logs 'MFil' 5 for a base operation no format provided, and answers it.
    [[nodiscard]] static ResultCode sIllegalAction(const char* activity, const char* function, UInt32 line);
};
