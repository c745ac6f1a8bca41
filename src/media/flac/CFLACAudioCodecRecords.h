// The records of the FLAC codec (CFLACAudioCodec.h) its sources share: the libFLAC decoder and encoder with
// the state their callbacks share, and the codec's own.
#pragma once

#include "media/flac/CFLACAudioCodec.h"
#include "media/flac/FLACStreamMaps.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The whole-byte width that holds samples of the stream's width.
inline UInt32 getFLACContainerBits(UInt32 bits)
{
    return std::min<UInt32>(32, (bits + 7) / 8 * 8);
}

// The one format entry a codec hands out: integer PCM of the file track's bits, rate and channel count.
inline TPtrArray<CAudioTrackMediaInfo*> makeFLACFormatList(CAudioTrackMediaInfo& entry,
                                                           const CAudioTrackMediaInfo& fileTrack)
{
    entry = CAudioTrackMediaInfo(nullptr);
    entry.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    entry.setDataIsInterleaved(true);
    entry.setBits(fileTrack.getBits());
    entry.setSampleRate(fileTrack.getSampleRate());
    entry.setChannelMap(fileTrack.getChannels());
    return TPtrArray<CAudioTrackMediaInfo*>{&entry};
}

// A libFLAC stream decoder with the state its callbacks share.
struct CFLACAudioCodec::SDecoder
{
    SDecoder(CFLACAudioCodec* codec, bool logErrors) : mCodec(codec), mLogErrors(logErrors) {}
    SDecoder(const SDecoder&) = delete;
    SDecoder& operator=(const SDecoder&) = delete;
    ~SDecoder()
    {
        if (mDecoder != nullptr) {
            FLAC__stream_decoder_finish(mDecoder);
            FLAC__stream_decoder_delete(mDecoder);
        }
    }

    CFLACAudioCodec* mCodec;
    FLAC__StreamDecoder* mDecoder = nullptr;
    // Only the decoder that decode keeps reports the damage it meets; the short-lived ones stay quiet.
    bool mLogErrors;
    // The last error libFLAC or a read reported; 0 when none.
    ResultCode mLastError = kNoError;
    // libFLAC's words for the last error its callback reported, and the byte offset it was found near.
    CString mErrorText;
    UInt64 mErrorOffset = 0;
    // Receives the next frame; none outside decode.
    CAudioData* mAudioData = nullptr;
    // Receives the Vorbis comments; none when they are not asked for.
    CMetadataValueStorage* mMetadataTarget = nullptr;
    // The header as the walk found it, where it did: the stream map's, held with it.
    std::shared_ptr<const SFLACHeaderLayout> mLayout;
    // Where the stream's sample 0 is (the first frame's sample number: the stream's samples are counted
    // from it, as other readers count those of a stream cut from a longer one, whose frames keep their
    // numbers) and how many samples follow it, settled once the header is read.
    SAudioStreamTrim mTimeline;
    // A stream holding two comment blocks is read by its first, as mutagen reads it.
    bool mCommentsRead = false;
    // Whether the comments are read for the channel mask, and the layout the mask gives (0: none).
    bool mReadChannelMask = false;
    UInt16 mMaskLayout = 0;
    // The comment's mask where the layout names no speakers: it alone says which they are.
    UInt32 mUnnamedMask = 0;

    // From STREAMINFO.
    bool mHasStreamInfo = false;
    UInt32 mBits = 0;
    Float32 mSampleRate = 0;
    UInt16 mChannels = 0;
    // STREAMINFO's total, as it stands (0 when the encoder did not know it).
    UInt64 mStatedTotal = 0;

    // Stream sample of the next block.
    UInt64 mPosition = 0;
    // Set by the write callback: a frame went into mAudioData, starting at this stream sample.
    bool mFrameDelivered = false;
    // The error libFLAC reported since the last frame it delivered, and whether that frame failed its
    // CRC-16 (libFLAC hands such a frame over as silence; a seek may land on one, or on bytes of another
    // frame's audio that read as a frame header).
    std::optional<FLAC__StreamDecoderErrorStatus> mErrorSinceFrame;
    bool mDeliveredDamaged = false;
    // Whether the walk saw audio lost right before the frame delivered, however much.
    bool mDeliveredAfterLoss = false;
    UInt64 mFrameStart = 0;
    // In Ogg, where a later stream that is not read begins: libFLAC is given the file up to there.
    UInt64 mStreamEnd = std::numeric_limits<UInt64>::max();
    // In Ogg, in a stream whose frames play in the order they stand, the index of the walk's mark of the
    // next frame libFLAC is to hand over; in such a native stream, of the next frame it is fed.
    size_t mNextMark = 0;
    // A stream whose frames play in the order they stand (parts joined, of other block sizes than the
    // first part's STREAMINFO gives, numbered anew or forward past audio a cut left out) is fed to libFLAC
    // a frame at a time: natively each from where the walk found it up to where the next one begins (here),
    // in Ogg each frame's packet. libFLAC, flushed before each, then neither places a frame by its number
    // (times STREAMINFO's one block size) nor takes a number that doesn't follow the one before for a gap
    // it fills with silence of its own.
    bool mFedByFrames = false;
    UInt64 mFrameEnd = std::numeric_limits<UInt64>::max();
    // In Ogg, libFLAC (a native decoder then) is fed from here instead of the file: the header a native
    // stream would begin with, then each frame's packet as the pages hold it (OggFLACFramePackets.h).
    bool mFedFromPackets = false;
    std::vector<UInt8> mFeed;
    size_t mFeedAt = 0;
    // The frames of the page read last, each read once however many of them a read decodes.
    UInt64 mPacketsPage = std::numeric_limits<UInt64>::max();
    std::vector<std::optional<std::vector<UInt8>>> mPagePackets;
    // STREAMINFO as the stream's header gave it, for that native header.
    std::optional<FLAC__StreamMetadata_StreamInfo> mStreamInfo;
    // Where a read stopped that met a frame numbered past the ones before it in a native stream whose frames
    // no walk placed (the numbers seen at identification all went up: a later part cut from further on
    // in the same encode, ending where STREAMINFO's total does): the frames are walked then, and the read
    // goes on from there by the walk's map.
    std::optional<UInt64> mResumeAfterWalk;
    // Whether that read only asked for a position in a stream whose numbers identification couldn't prove,
    // having met no jump: the stream's seek table may prove them instead of a walk.
    bool mMayProveBySeekTable = false;

    // The stream as libFLAC is given it, without the bytes the walk skipped, and the other way round.
    UInt64 toStreamOffset(UInt64 offset) const
    {
        return (mLayout && (offset >= mLayout->mSkippedOffset)) ? offset + mLayout->mSkippedLength : offset;
    }
    UInt64 toLibraryOffset(UInt64 offset) const
    {
        if (!mLayout || (offset < mLayout->mSkippedOffset))
            return offset;
        return std::max(offset, mLayout->mSkippedOffset + mLayout->mSkippedLength) - mLayout->mSkippedLength;
    }

    static FLAC__StreamDecoderReadStatus sDecoderReadFunc(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                          size_t* bytes, void* clientData);
    static FLAC__StreamDecoderSeekStatus sDecoderSeekFunc(const FLAC__StreamDecoder*, FLAC__uint64 offset,
                                                          void* clientData);
    static FLAC__StreamDecoderTellStatus sDecoderTellFunc(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                                          void* clientData);
    static FLAC__StreamDecoderLengthStatus sDecoderLengthFunc(const FLAC__StreamDecoder*,
                                                              FLAC__uint64* length, void* clientData);
    static FLAC__bool sDecoderEOFFunc(const FLAC__StreamDecoder*, void* clientData);
    static FLAC__StreamDecoderWriteStatus sDecoderWriteFunc(const FLAC__StreamDecoder*,
                                                            const FLAC__Frame* frame,
                                                            const FLAC__int32* const buffer[],
                                                            void* clientData);
    static void sDecoderMetadataFunc(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata,
                                     void* clientData);
    static void sDecoderErrorFunc(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status,
                                  void* clientData);

    // The comment entries of the stream's first comment block: the channel mask, and the tags into the
    // metadata target when there is one.
    void readComments(const std::vector<std::string_view>& entries);
    // In the write callback, the walk's mark of the frame of that size libFLAC delivers, in a stream fed a
    // frame at a time; none otherwise. Where the size is not the mark's, the delivery is no frame of it.
    const SFLACFrameMark* findDeliveredFrame(UInt32 blockSize);
};

// A libFLAC stream encoder with the state its callbacks share.
struct CFLACAudioCodec::SEncoder
{
    explicit SEncoder(CFLACAudioCodec* codec) : mCodec(codec) {}
    SEncoder(const SEncoder&) = delete;
    SEncoder& operator=(const SEncoder&) = delete;
    ~SEncoder()
    {
        if (mEncoder != nullptr)
            FLAC__stream_encoder_delete(mEncoder);
        // libFLAC reads the header blocks it was given until the stream is finished.
        if (mComments != nullptr)
            FLAC__metadata_object_delete(mComments);
    }

    CFLACAudioCodec* mCodec;
    FLAC__StreamEncoder* mEncoder = nullptr;
    FLAC__StreamMetadata* mComments = nullptr;
    // The caller's track duration, which gains the samples libFLAC writes; may be none.
    CTimeInfo* mDuration = nullptr;
    UInt64 mBytesWritten = 0;
    // The samples of one call as libFLAC takes them.
    std::vector<FLAC__int32> mSamples;
    // The first failure of the stream under the encoder: libFLAC only tells that its client failed, and the
    // user is to learn why (a full disk), whether it came at a write, the seek back to the header or a
    // read of what was written.
    ResultCode mStreamError = kNoError;

    // The stream's own failure when there was one, else what libFLAC's failure is called.
    ResultCode failure(ResultCode libraryFailure) const
    {
        return (mStreamError != kNoError) ? mStreamError : libraryFailure;
    }
    void keepStreamError(ResultCode result)
    {
        if (mStreamError == kNoError)
            mStreamError = result;
    }

    static FLAC__StreamEncoderWriteStatus sEncoderWriteFunc(const FLAC__StreamEncoder*,
                                                            const FLAC__byte buffer[], size_t bytes,
                                                            uint32_t samples, uint32_t, void* clientData);
    static FLAC__StreamEncoderSeekStatus sEncoderSeekFunc(const FLAC__StreamEncoder*, FLAC__uint64 offset,
                                                          void* clientData);
    static FLAC__StreamEncoderTellStatus sEncoderTellFunc(const FLAC__StreamEncoder*, FLAC__uint64* offset,
                                                          void* clientData);
    static FLAC__StreamEncoderReadStatus sEncoderReadFunc(const FLAC__StreamEncoder*, FLAC__byte buffer[],
                                                          size_t* bytes, void* clientData);
};

struct CFLACAudioCodec::SRecord
{
    bool mOggContainer = false;
    // What the walk of the stream found (its comments read), and the stream length it was made at: one
    // codec walks a stream once, and codecs reading the same file share the walk by its identity.
    std::shared_ptr<const SFLACStreamMap> mMap;
    UInt64 mMapLength = 0;
    std::optional<SAudioStreamIdentity> mMapIdentity;
    // The decoder of decode, made by its first call.
    std::unique_ptr<SDecoder> mDecoder;
    SFLACAudioCodecSettings mSettings;
    // Made by the first encode, ended by finish.
    std::unique_ptr<SEncoder> mEncoder;
    CAudioTrackMediaInfo mDecodingInfo{nullptr};
    CAudioTrackMediaInfo mEncodingInfo{nullptr};
    // The speakers the encoded channels are, as the file names them; 0 when it names none.
    UInt16 mEncodingLayout = 0;
    UInt32 mEncodingUnnamedMask = 0;
};
