#include "media/flac/CFLACAudioCodec.h"

#include "framework/CMacOSApplication.h"
#include "library/CountLayouts.h"
#include "library/UnnamedChannelMaps.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/flac/FLACChannelMask.h"
#include "media/flac/FLACCommentFamily.h"
#include "media/flac/FLACErrors.h"
#include "media/flac/FLACHeaderBlocks.h"
#include "media/flac/FLACStreamEnd.h"
#include "media/flac/FLACStreamMaps.h"
#include "media/flac/OggFLACHeaderPackets.h"
#include "media/settings/SettingsWindowHooks.h"
#include "toolbox/CLogFile.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The whole-byte width that holds samples of the stream's width.
UInt32 sContainerBits(UInt32 bits)
{
    return std::min<UInt32>(32, (bits + 7) / 8 * 8);
}

// Interleaves the frame's channels as little-endian samples of the container's bytes, each shifted up by
// shift bits.
void sPackFrame(UInt8* destination, const FLAC__int32* const channels[], UInt32 channelCount, UInt32 frames,
                UInt32 bytesPerSample, UInt32 shift)
{
    // The common widths without the per-byte loop: decoding speed is this loop and libFLAC.
    if ((bytesPerSample == 2) && (shift == 0)) {
        for (UInt32 frame = 0; frame < frames; frame++)
            for (UInt32 channel = 0; channel < channelCount; channel++) {
                UInt32 value = UInt32(channels[channel][frame]);
                destination[0] = UInt8(value);
                destination[1] = UInt8(value >> 8);
                destination += 2;
            }
        return;
    }
    if ((bytesPerSample == 3) && (shift == 0)) {
        for (UInt32 frame = 0; frame < frames; frame++)
            for (UInt32 channel = 0; channel < channelCount; channel++) {
                UInt32 value = UInt32(channels[channel][frame]);
                destination[0] = UInt8(value);
                destination[1] = UInt8(value >> 8);
                destination[2] = UInt8(value >> 16);
                destination += 3;
            }
        return;
    }
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt32 channel = 0; channel < channelCount; channel++) {
            UInt32 value = UInt32(channels[channel][frame]) << shift;
            for (UInt32 byte = 0; byte < bytesPerSample; byte++)
                destination[byte] = UInt8(value >> (8 * byte));
            destination += bytesPerSample;
        }
}

// The one format entry a codec hands out: integer PCM of the file track's bits, rate and channel count.
TPtrArray<CAudioTrackMediaInfo*> sFormatList(CAudioTrackMediaInfo& entry,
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

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// Records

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
    // The header as the walk found it (without the comments), where it did.
    std::optional<SFLACHeaderLayout> mLayout;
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
    // STREAMINFO's total, as it stands (0 when the encoder did not know it), and its block size where it
    // gives one (0 where its least and greatest differ).
    UInt64 mStatedTotal = 0;
    UInt32 mStatedBlockSize = 0;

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
    // In Ogg, where a read from the start ends (at a page that runs past the stream's end): libFLAC is
    // given the stream up to there, so that its seek finds no page a read from the start never reaches.
    UInt64 mStreamEnd = std::numeric_limits<UInt64>::max();
    // In Ogg, in a stream whose frames play in the order they stand, the index of the walk's mark of the
    // next frame libFLAC is to hand over.
    size_t mNextMark = 0;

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
    // In the write callback, the walk's mark of the frame libFLAC delivers, whose number and block size
    // libFLAC gives; none where the walk made no map.
    const SFLACFrameMark* findDeliveredFrame(UInt64 number, UInt32 blockSize);
    // Whether the sample number libFLAC gives a frame of that block size is the marked frame's. libFLAC
    // counts a frame number in blocks of STREAMINFO's one size, or of the frame's own, or, where it read no
    // STREAMINFO it can count by, not at all; the frames of silence it fills a gap with are numbered from
    // the gap's start, before the frame after it, in the same count.
    bool isNumberOf(const SFLACFrameMark& mark, UInt64 number, UInt32 blockSize) const
    {
        if (mark.mVariableBlocks)
            return number == mark.mNumber;
        return (number == mark.mNumber) || (number == mark.mNumber * blockSize) ||
               ((mStatedBlockSize != 0) && (number == mark.mNumber * mStatedBlockSize));
    }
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

CFLACAudioCodec::CFLACAudioCodec() : mRecord(std::make_unique<SRecord>()) {}

CFLACAudioCodec::~CFLACAudioCodec() = default;

void CFLACAudioCodec::setOggContainer(bool ogg)
{
    mRecord->mOggContainer = ogg;
}

void CFLACAudioCodec::setEncodingChannelLayout(UInt16 channelMap, UInt32 unnamedMask)
{
    mRecord->mEncodingLayout = channelMap;
    mRecord->mEncodingUnnamedMask = unnamedMask;
}

//----------------------------------------------------------------------------------------------------------------------
// Decoder callbacks

FLAC__StreamDecoderReadStatus CFLACAudioCodec::SDecoder::sDecoderReadFunc(const FLAC__StreamDecoder*,
                                                                          FLAC__byte buffer[], size_t* bytes,
                                                                          void* clientData)
{
    SDecoder& decoder = *static_cast<SDecoder*>(clientData);
    UInt32 capacity = UInt32(std::min<size_t>(*bytes, std::numeric_limits<UInt32>::max()));
    const std::vector<SFLACRepair>* repairs =
        (decoder.mLayout && !decoder.mLayout->mRepairs.empty()) ? &decoder.mLayout->mRepairs : nullptr;
    const bool skips = decoder.mLayout && (decoder.mLayout->mSkippedLength > 0);
    const bool capped = decoder.mStreamEnd != std::numeric_limits<UInt64>::max();
    UInt64 at = ((repairs != nullptr) || skips || capped) ? UInt64(decoder.mCodec->getStreamPosition()) : 0;
    if (skips) {
        // The bytes the walk skipped are never read: a read that would reach them stops before them, and
        // the next goes on after them.
        const UInt64 skipped = decoder.mLayout->mSkippedOffset,
                     after = skipped + decoder.mLayout->mSkippedLength;
        if ((at >= skipped) && (at < after)) {
            if (decoder.mCodec->setStreamPosition(kAudioStreamFromStart, SInt64(after)) != kNoError) {
                *bytes = 0;
                decoder.mLastError = kFLACDecoderReadAbortError;
                return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
            }
            at = after;
        } else if (at < skipped) {
            capacity = UInt32(std::min<UInt64>(capacity, skipped - at));
        }
    }
    if (capped) {
        if (at >= decoder.mStreamEnd) {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }
        capacity = UInt32(std::min<UInt64>(capacity, decoder.mStreamEnd - at));
    }
    CAudioData data(buffer, capacity, 0, 0, 0);
    ResultCode result = decoder.mCodec->readStreamData(&data);
    UInt32 delivered = std::min(data.getUsedByteCount(), capacity);
    if ((result == kNoError) && (delivered > 0)) {
        *bytes = delivered;
        // libFLAC reads the header as the walk set it right.
        if (repairs != nullptr)
            for (const SFLACRepair& repair : *repairs) {
                const UInt64 from = std::max(at, repair.mOffset);
                const UInt64 to = std::min(at + delivered, repair.mOffset + repair.mBytes.size());
                if (from < to)
                    std::memcpy(buffer + (from - at), repair.mBytes.data() + (from - repair.mOffset),
                                size_t(to - from));
            }
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    *bytes = 0;
    // A read that answers nothing without an error is the end as well: asking again would loop.
    if ((result == kEndOfDataError) || (result == kNoError))
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    decoder.mLastError = result;
    return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
}

FLAC__StreamDecoderSeekStatus
CFLACAudioCodec::SDecoder::sDecoderSeekFunc(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* clientData)
{
    SDecoder& decoder = *static_cast<SDecoder*>(clientData);
    offset = decoder.toStreamOffset(offset);
    if (offset > UInt64(std::numeric_limits<SInt64>::max()))
        return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    ResultCode result = decoder.mCodec->setStreamPosition(kAudioStreamFromStart, SInt64(offset));
    return (result == kNoError) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
}

FLAC__StreamDecoderTellStatus CFLACAudioCodec::SDecoder::sDecoderTellFunc(const FLAC__StreamDecoder*,
                                                                          FLAC__uint64* offset,
                                                                          void* clientData)
{
    const SDecoder& decoder = *static_cast<SDecoder*>(clientData);
    *offset = decoder.toLibraryOffset(decoder.mCodec->getStreamPosition());
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus CFLACAudioCodec::SDecoder::sDecoderLengthFunc(const FLAC__StreamDecoder*,
                                                                              FLAC__uint64* length,
                                                                              void* clientData)
{
    const SDecoder& decoder = *static_cast<SDecoder*>(clientData);
    *length = decoder.toLibraryOffset(std::min(decoder.mCodec->getStreamLength(), decoder.mStreamEnd));
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool CFLACAudioCodec::SDecoder::sDecoderEOFFunc(const FLAC__StreamDecoder*, void* clientData)
{
    const SDecoder& decoder = *static_cast<SDecoder*>(clientData);
    return decoder.mCodec->getStreamPosition() >=
           std::min(decoder.mCodec->getStreamLength(), decoder.mStreamEnd);
}

FLAC__StreamDecoderWriteStatus CFLACAudioCodec::SDecoder::sDecoderWriteFunc(const FLAC__StreamDecoder*,
                                                                            const FLAC__Frame* frame,
                                                                            const FLAC__int32* const buffer[],
                                                                            void* clientData)
{
    SDecoder& decoder = *static_cast<SDecoder*>(clientData);
    CAudioData* data = decoder.mAudioData;
    if (data == nullptr)
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;

    const FLAC__FrameHeader& header = frame->header;
    // The reader was promised STREAMINFO's format: a frame of other channels or width (a damaged or
    // crafted stream) would be read as something else, so it is left out.
    if (decoder.mHasStreamInfo &&
        ((header.channels != decoder.mChannels) || (header.bits_per_sample != decoder.mBits))) {
        decoder.mLastError =
            makeResultCode(kFLACDecoderErrorDomain, FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    // In a stream whose numbers place no frame (parts joined, frames lost or out of order), the walk's map
    // says where the frame plays: it is the last frame the map has before where libFLAC's reading stands
    // now, at the frame's end. A frame out of place plays nowhere, and is passed over.
    // libFLAC fills a gap it sees in the numbers with frames of silence of its own, handed over before the
    // frame after the gap: they are no frames of the stream, and are passed over too.
    const bool inSequence = decoder.mLayout && decoder.mLayout->mFramesInSequence;
    const UInt64 number = (header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER)
                              ? header.number.sample_number
                              : header.number.frame_number;
    const SFLACFrameMark* mark = inSequence ? decoder.findDeliveredFrame(number, header.blocksize) : nullptr;
    if ((mark != nullptr) && (mark->mOutOfPlace || !decoder.isNumberOf(*mark, number, header.blocksize))) {
        decoder.mErrorSinceFrame.reset();
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    UInt32 containerBits = sContainerBits(header.bits_per_sample);
    UInt32 bytesPerSample = containerBits / 8;
    // At most 65535 frames of 8 channels of 4 bytes.
    UInt32 size = header.blocksize * header.channels * bytesPerSample;
    if (data->getCapacity() < size)
        data->setCapacity(size, false);
    // A borrowed buffer cannot grow: the frame must not be written past its end.
    if (data->getCapacity() < size) {
        decoder.mLastError = kParamError;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    data->clear();
    sPackFrame(static_cast<UInt8*>(data->getBytes()), buffer, header.channels, header.blocksize,
               bytesPerSample, containerBits - header.bits_per_sample);
    data->setUsedByteCount(size);
    data->setPacketCount(header.blocksize);
    data->setFrameCount(header.blocksize);

    decoder.mFrameDelivered = true;
    decoder.mDeliveredAfterLoss = (mark != nullptr) && mark->mAfterLoss;
    decoder.mDeliveredDamaged =
        (decoder.mErrorSinceFrame == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH);
    decoder.mErrorSinceFrame.reset();
    // A frame numbered before the first one has no place of its own: it goes on from the last. So does a
    // frame of a stream whose numbers place none that the map doesn't know.
    if (mark != nullptr)
        decoder.mFrameStart = mark->mSample;
    else
        decoder.mFrameStart = (!inSequence && (header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER) &&
                               (header.number.sample_number >= decoder.mTimeline.mOrigin))
                                  ? header.number.sample_number - decoder.mTimeline.mOrigin
                                  : decoder.mPosition;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void CFLACAudioCodec::SDecoder::sDecoderMetadataFunc(const FLAC__StreamDecoder*,
                                                     const FLAC__StreamMetadata* metadata, void* clientData)
{
    SDecoder& decoder = *static_cast<SDecoder*>(clientData);
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
        // A later block of its type (another block's damaged type byte) would give the stream another
        // format: STREAMINFO comes once, first.
        if (decoder.mHasStreamInfo)
            return;
        const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
        decoder.mHasStreamInfo = true;
        decoder.mBits = info.bits_per_sample;
        decoder.mSampleRate = Float32(info.sample_rate);
        decoder.mChannels = UInt16(info.channels);
        decoder.mStatedTotal = info.total_samples;
        decoder.mStatedBlockSize = (info.min_blocksize == info.max_blocksize) ? info.min_blocksize : 0;
    } else if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
        const FLAC__StreamMetadata_VorbisComment& comments = metadata->data.vorbis_comment;
        std::vector<std::string_view> entries;
        for (FLAC__uint32 i = 0; i < comments.num_comments; i++) {
            const FLAC__StreamMetadata_VorbisComment_Entry& entry = comments.comments[i];
            if (entry.entry != nullptr)
                entries.emplace_back(reinterpret_cast<const char*>(entry.entry), entry.length);
        }
        decoder.readComments(entries);
    }
}

void CFLACAudioCodec::SDecoder::readComments(const std::vector<std::string_view>& entries)
{
    if (mCommentsRead)
        return;
    mCommentsRead = true;
    std::vector<UInt32> storedItems;
    for (std::string_view text : entries) {
        if (text.empty())
            continue;
        // The mask describes the stream, not its recording: it is no tag to keep.
        if (isFLACChannelMaskComment(text)) {
            CString setAside;
            if (UInt16 layout = getLayoutFromFLACChannelMaskComment(text, mChannels, &setAside);
                layout != 0) {
                mMaskLayout = layout;
                mUnnamedMask = isUnnamedChannelMap(layout) ? getFLACChannelMaskOfComment(text) : 0;
            } else if (!setAside.isEmpty() && mReadChannelMask)
                logMessage(CString("FLAC Media File - ") + setAside);
        } else if (mMetadataTarget != nullptr)
            storeFLACComment(text.data(), UInt32(text.size()), *mMetadataTarget, storedItems);
    }
}

void CFLACAudioCodec::SDecoder::sDecoderErrorFunc(const FLAC__StreamDecoder*,
                                                  FLAC__StreamDecoderErrorStatus status, void* clientData)
{
    SDecoder& decoder = *static_cast<SDecoder*>(clientData);
    decoder.mLastError = makeResultCode(kFLACDecoderErrorDomain, UInt32(status));
    decoder.mErrorText = (UInt32(status) <= FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA)
                             ? CString(FLAC__StreamDecoderErrorStatusString[status])
                             : CString(UInt32(status));
    decoder.mErrorOffset = decoder.mCodec->getStreamPosition();
    decoder.mErrorSinceFrame = status;
}

//----------------------------------------------------------------------------------------------------------------------
// Decoding

const SFLACStreamMap& CFLACAudioCodec::getStreamMap()
{
    const UInt64 streamLength = getStreamLength();
    if (mRecord->mMap && (mRecord->mMapLength == streamLength))
        return *mRecord->mMap;
    // Another reader of the same file (identification before the record check and the reader, each
    // conversion's identification of its sources) walked it already.
    std::optional<SAudioStreamIdentity> identity = getStreamIdentity();
    if (identity && (identity->mSize != streamLength))
        identity.reset();
    std::shared_ptr<const SFLACStreamMap> map;
    if (identity)
        map = findFLACStreamMap(*identity, mRecord->mOggContainer);
    if (!map) {
        FLACReadAtProc readAt = [this](UInt64 offset, void* buffer, UInt32 size) {
            return readStreamBytesAt(offset, buffer, size);
        };
        auto walked = std::make_shared<SFLACStreamMap>();
        // Only a stream that begins as FLAC is handed to libFLAC: it would search anything else to its end
        // for a header (an Ogg FLAC or Vorbis file named as a native one, damaged or not).
        walked->mOtherStream = mRecord->mOggContainer ? !beginsOggFLACStream(readAt, streamLength)
                                                      : !beginsFLACStream(readAt, streamLength);
        // The comments are always read: a walk of bytes between the header and the first frame costs more
        // than the comment block, and the next open of the stream reads the comments.
        bool partsPossible = false;
        if (!walked->mOtherStream)
            walked->mLayout = mRecord->mOggContainer
                                  ? readOggFLACHeaderLayout(readAt, streamLength, true, &partsPossible)
                                  : readFLACHeaderLayout(readAt, streamLength, true);
        // In Ogg, the header walk reads the first pages and the last: where they disagree on the end, the
        // pages are walked once to learn whether parts or chained streams play one after another.
        if (mRecord->mOggContainer && walked->mLayout && partsPossible) {
            walked->mSequence = walkOggFLACSequence(readAt, streamLength);
            if (walked->mSequence->mParts)
                applyOggFLACParts(*walked->mSequence->mParts, *walked->mLayout);
        }
        map = std::move(walked);
        if (identity)
            keepFLACStreamMap(*identity, mRecord->mOggContainer, map);
    }
    mRecord->mMap = std::move(map);
    mRecord->mMapLength = streamLength;
    mRecord->mMapIdentity = identity;
    return *mRecord->mMap;
}

void CFLACAudioCodec::updateStreamMap(const std::function<void(SFLACStreamMap&)>& update)
{
    auto map = std::make_shared<SFLACStreamMap>(*mRecord->mMap);
    update(*map);
    mRecord->mMap = map;
    if (mRecord->mMapIdentity)
        keepFLACStreamMap(*mRecord->mMapIdentity, mRecord->mOggContainer, std::move(map));
}

std::optional<SFLACHeaderLayout> CFLACAudioCodec::readHeaderLayout(bool readComments)
{
    std::optional<SFLACHeaderLayout> layout = getStreamMap().mLayout;
    if (layout && !readComments)
        layout->mComments.reset();
    // libFLAC reads the stream from its start, where every caller left it.
    if (setStreamPosition(kAudioStreamFromStart, 0) != kNoError)
        return std::nullopt;
    return layout;
}

ResultCode CFLACAudioCodec::startDecoder(SDecoder& decoder, bool respondToComments)
{
    decoder.mDecoder = FLAC__stream_decoder_new();
    if (decoder.mDecoder == nullptr)
        return makeResultCode(kFLACDecoderInitErrorDomain,
                              FLAC__STREAM_DECODER_INIT_STATUS_MEMORY_ALLOCATION_ERROR);
    if (respondToComments)
        FLAC__stream_decoder_set_metadata_respond(decoder.mDecoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);

    auto init =
        mRecord->mOggContainer ? FLAC__stream_decoder_init_ogg_stream : FLAC__stream_decoder_init_stream;
    FLAC__StreamDecoderInitStatus status = init(
        decoder.mDecoder, SDecoder::sDecoderReadFunc, SDecoder::sDecoderSeekFunc, SDecoder::sDecoderTellFunc,
        SDecoder::sDecoderLengthFunc, SDecoder::sDecoderEOFFunc, SDecoder::sDecoderWriteFunc,
        SDecoder::sDecoderMetadataFunc, SDecoder::sDecoderErrorFunc, &decoder);
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        FLAC__stream_decoder_delete(decoder.mDecoder);
        decoder.mDecoder = nullptr;
        return makeResultCode(kFLACDecoderInitErrorDomain, UInt32(status));
    }

    bool processed = readHeaderBlocks(decoder);
    // Without STREAMINFO there is no format to deliver: not a FLAC stream, or one cut before its audio.
    if (!processed || !decoder.mHasStreamInfo || (decoder.mSampleRate <= 0) || (decoder.mChannels == 0)) {
        FLAC__stream_decoder_finish(decoder.mDecoder);
        FLAC__stream_decoder_delete(decoder.mDecoder);
        decoder.mDecoder = nullptr;
        if (decoder.mLastError != kNoError)
            return decoder.mLastError;
        return makeResultCode(kFLACDecoderErrorDomain, FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM);
    }
    return kNoError;
}

ResultCode CFLACAudioCodec::openDecoder(SDecoder& decoder, bool readComments)
{
    bool commentsWanted = readComments || decoder.mReadChannelMask;
    // The header is walked here: libFLAC gives up on a whole header for a comment block other readers read
    // in part, and trusts wrong last-block marks and block lengths.
    std::optional<SFLACHeaderLayout> layout = readHeaderLayout(commentsWanted);
    if (mRecord->mMap->mOtherStream)
        return makeResultCode(kFLACDecoderErrorDomain, FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM);
    std::optional<std::vector<UInt8>> commentBlock;
    if (layout) {
        commentBlock = std::move(layout->mComments);
        layout->mComments.reset();
    }
    decoder.mLayout = std::move(layout);
    // One timeline: the first frame is sample 0, as other readers count a stream cut from a longer one.
    decoder.mTimeline = SAudioStreamTrim();
    decoder.mTimeline.mOrigin =
        (decoder.mLayout && decoder.mLayout->mFirstSample) ? *decoder.mLayout->mFirstSample : 0;

    // Where the walk found the comment block, libFLAC passes it over by its length; where the walk gave
    // up (and at most set STREAMINFO right), libFLAC reads it.
    bool libraryReadsComments = commentsWanted && !commentBlock;
    ResultCode result = startDecoder(decoder, libraryReadsComments);
    // libFLAC gives up on a whole header at a comment block whose lengths run past it (where the header is
    // no walk's to find); passed over by its length, the block costs the stream nothing else.
    if (libraryReadsComments &&
        (result == makeResultCode(kFLACDecoderErrorDomain, FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA)) &&
        (setStreamPosition(kAudioStreamFromStart, 0) == kNoError)) {
        decoder.mLastError = kNoError;
        decoder.mHasStreamInfo = false;
        result = startDecoder(decoder, false);
        if ((result == kNoError) && (decoder.mMetadataTarget != nullptr))
            LogWarning(
                CString("FLAC Audio Codec - Damaged comment block: it says more than it holds, and its "
                        "comments were skipped. The audio is read all the same"),
                CString());
    }
    if (result != kNoError)
        return result;
    if (commentsWanted && commentBlock) {
        SFLACCommentEntries comments = readFLACCommentEntries(*commentBlock);
        decoder.readComments(comments.mEntries);
        // Identification reads the tags once; the reading of the channel mask alone says nothing.
        if (!comments.mSkipped.empty() && (decoder.mMetadataTarget != nullptr))
            LogWarning(CString("FLAC Audio Codec - Damaged comment block: ") +
                           CString(comments.mSkipped.c_str()) + CString(". The audio is read all the same"),
                       CString());
    }
    settleTimeline(decoder);
    // The reader says once what its header walk passed over.
    if (decoder.mLogErrors && decoder.mLayout)
        for (const std::string& damage : decoder.mLayout->mDamage)
            LogWarning(CString("FLAC Audio Codec - ") + CString(damage.c_str()), CString());
    return kNoError;
}

void CFLACAudioCodec::settleTimeline(SDecoder& decoder)
{
    SAudioStreamTrim& timeline = decoder.mTimeline;
    const std::optional<SFLACHeaderLayout>& layout = decoder.mLayout;
    const UInt64 stated = decoder.mStatedTotal;
    // The stream's own end where its last frame says it (a stream cut from a longer one keeps STREAMINFO's
    // total, a damaged total is no end), else STREAMINFO's; in Ogg, else the last page's granule.
    std::optional<UInt64> end;
    if (layout && layout->mEndSample && (layout->mEndIsFinal || (*layout->mEndSample > stated)))
        end = layout->mEndSample;
    else if (stated > 0)
        end = stated;
    else if (mRecord->mOggContainer)
        end = getLastOggGranulePosition();
    // A stream that says it ends before its first frame doesn't say how long it is, except in Ogg, whose
    // pages say there is no audio.
    timeline.mFrameCount = SAudioStreamTrim::kToTheEnd;
    if (end && (*end > timeline.mOrigin))
        timeline.mFrameCount = *end - timeline.mOrigin;
    else if (end && mRecord->mOggContainer && (stated == 0))
        timeline.mFrameCount = 0;
}

bool CFLACAudioCodec::readHeaderBlocks(SDecoder& decoder)
{
    if (!decoder.mLayout || !decoder.mLayout->mWalkPastHeader)
        return FLAC__stream_decoder_process_until_end_of_metadata(decoder.mDecoder);
    // libFLAC reads the blocks whose lengths are right one at a time (a block wrongly marked as the last
    // stops it early), and is then taken past the rest of the header: its input is emptied, which also
    // ends its reading of the header, and the stream goes on at the first frame.
    const SFLACHeaderLayout& layout = *decoder.mLayout;
    for (UInt32 block = 0; block < layout.mBlocksToRead; block++) {
        FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder.mDecoder);
        if ((state != FLAC__STREAM_DECODER_SEARCH_FOR_METADATA) &&
            (state != FLAC__STREAM_DECODER_READ_METADATA))
            break;
        if (!FLAC__stream_decoder_process_single(decoder.mDecoder))
            return false;
    }
    return (layout.mFirstFrameOffset <= UInt64(std::numeric_limits<SInt64>::max())) &&
           FLAC__stream_decoder_flush(decoder.mDecoder) &&
           (setStreamPosition(kAudioStreamFromStart, SInt64(layout.mFirstFrameOffset)) == kNoError);
}

std::optional<size_t> CFLACAudioCodec::findFrameMark(const SDecoder& decoder, UInt64 target)
{
    if (!decoder.mLayout)
        return std::nullopt;
    const std::vector<SFLACFrameMark>& marks = decoder.mLayout->mFrameMarks;
    auto after =
        std::upper_bound(marks.begin(), marks.end(), target,
                         [](UInt64 sample, const SFLACFrameMark& mark) { return sample < mark.mSample; });
    // A frame out of place plays nowhere: decoding goes on from the last frame before it that plays.
    while ((after != marks.begin()) && (after - 1)->mOutOfPlace)
        after--;
    // In Ogg, decoding begins with the first frame that begins on the frame's page.
    while ((after != marks.begin()) && (after - 1 != marks.begin()) &&
           ((after - 2)->mOffset == (after - 1)->mOffset))
        after--;
    // The first frame is found by reading the header again, which takes libFLAC to it.
    if ((after == marks.begin()) || (after - 1 == marks.begin()) ||
        ((after - 1)->mOffset > UInt64(std::numeric_limits<SInt64>::max())))
        return std::nullopt;
    return size_t(after - 1 - marks.begin());
}

const SFLACFrameMark* CFLACAudioCodec::SDecoder::findDeliveredFrame(UInt64 number, UInt32 blockSize)
{
    if (!mLayout)
        return nullptr;
    const std::vector<SFLACFrameMark>& marks = mLayout->mFrameMarks;
    // libFLAC tells no byte position in Ogg, but hands over the frames in the order the walk met them (a
    // frame of silence it fills a gap in the numbers with is none of them, and leaves the next one due).
    if (mCodec->mRecord->mOggContainer) {
        if (mNextMark >= marks.size())
            return nullptr;
        const SFLACFrameMark& due = marks[mNextMark];
        if (isNumberOf(due, number, blockSize))
            mNextMark++;
        return &due;
    }
    FLAC__uint64 end = 0;
    if (!FLAC__stream_decoder_get_decode_position(mDecoder, &end))
        return nullptr;
    auto after =
        std::lower_bound(marks.begin(), marks.end(), toStreamOffset(end),
                         [](const SFLACFrameMark& mark, UInt64 offset) { return mark.mOffset < offset; });
    return (after == marks.begin()) ? nullptr : &*(after - 1);
}

bool CFLACAudioCodec::restartDecoder(SDecoder& decoder)
{
    // A decoder left in its seek-error state must be flushed before it can be reset.
    FLAC__stream_decoder_flush(decoder.mDecoder);
    decoder.mLastError = kNoError;
    if (!FLAC__stream_decoder_reset(decoder.mDecoder) || !readHeaderBlocks(decoder) ||
        (decoder.mLastError != kNoError)) {
        FLAC__stream_decoder_flush(decoder.mDecoder);
        return false;
    }
    decoder.mPosition = 0;
    decoder.mNextMark = 0;
    return true;
}

const SOggFLACSequence& CFLACAudioCodec::getOggSequence()
{
    // The stream is left where the caller had it, whatever the walks read.
    const UInt64 at = getStreamPosition();
    if (!getStreamMap().mSequence) {
        const FLACReadAtProc readAt = [this](UInt64 offset, void* buffer, UInt32 size) {
            return readStreamBytesAt(offset, buffer, size);
        };
        SOggFLACSequence sequence = walkOggFLACSequence(readAt, getStreamLength());
        updateStreamMap([&sequence](SFLACStreamMap& map) { map.mSequence = std::move(sequence); });
    }
    (void)setStreamPosition(kAudioStreamFromStart, SInt64(at));
    return *mRecord->mMap->mSequence;
}

std::optional<std::pair<UInt64, UInt64>> CFLACAudioCodec::findOggPageMark(const SDecoder& decoder,
                                                                          UInt64 target)
{
    const std::vector<SOggFLACPageMark>& pages = getOggSequence().mPages;
    // Frames that give their numbers are numbered by the stream's block size, that of every frame but
    // the last: the first's.
    auto fixed = std::find_if(pages.begin(), pages.end(),
                              [](const SOggFLACPageMark& page) { return !page.mVariableBlocks; });
    const UInt64 blockSize = (fixed != pages.end()) ? fixed->mBlockSize : 0;
    const UInt64 audioFrom = decoder.mLayout ? decoder.mLayout->mFirstFrameOffset : 0;
    std::optional<std::pair<UInt64, UInt64>> found;
    for (const SOggFLACPageMark& page : pages) {
        if (page.mVariableBlocks && (page.mNumber > std::numeric_limits<UInt64>::max() / 2))
            break;
        if (!page.mVariableBlocks && (blockSize > 0) &&
            (page.mNumber > std::numeric_limits<UInt64>::max() / blockSize))
            break;
        const UInt64 sample = page.mVariableBlocks ? page.mNumber : page.mNumber * blockSize;
        if ((page.mOffset < audioFrom) || (sample < decoder.mTimeline.mOrigin))
            continue;
        const UInt64 position = sample - decoder.mTimeline.mOrigin;
        // The numbers go up page after page; where they don't, the pages place nothing.
        if (found && (position < found->second))
            return std::nullopt;
        if (position > target)
            break;
        found = std::pair(page.mOffset, position);
    }
    return found;
}

UInt64 CFLACAudioCodec::getLastOggGranulePosition()
{
    // The stream is left where the caller had it, whatever the walks read.
    const UInt64 at = getStreamPosition();
    if (!getStreamMap().mLastGranule) {
        const UInt64 granule = findLastOggGranulePosition();
        updateStreamMap([granule](SFLACStreamMap& map) { map.mLastGranule = granule; });
    }
    (void)setStreamPosition(kAudioStreamFromStart, SInt64(at));
    return *mRecord->mMap->mLastGranule;
}

UInt64 CFLACAudioCodec::findLastOggGranulePosition()
{
    const FLACReadAtProc readAt = [this](UInt64 offset, void* buffer, UInt32 size) {
        return readStreamBytesAt(offset, buffer, size);
    };
    auto little = [](const UInt8* bytes, UInt32 count) {
        UInt64 value = 0;
        for (UInt32 i = count; i > 0; i--)
            value = (value << 8) | bytes[i - 1];
        return value;
    };
    // The first page starts the stream: its serial number tells the stream's pages from another's.
    UInt8 first[18] = {};
    const UInt64 length = getStreamLength();
    if ((length < sizeof(first)) || !readAt(0, first, sizeof(first)) || (std::memcmp(first, "OggS", 4) != 0))
        return 0;
    const UInt64 serial = little(first + 14, 4);
    // The stream's last page that has a position, back from the end (a page on which no packet ends has
    // none: all bits set).
    UInt64 granule = 0;
    searchFLACStreamEnd(readAt, 0, length, 65536, 27, [&](std::span<const UInt8> bytes, size_t at, UInt64) {
        const UInt8* page = bytes.data() + at;
        if ((std::memcmp(page, "OggS", 4) != 0) || (page[4] != 0) || (little(page + 14, 4) != serial) ||
            (little(page + 6, 8) == std::numeric_limits<UInt64>::max()))
            return EFLACEndLook::kGoOn;
        granule = little(page + 6, 8);
        return EFLACEndLook::kFound;
    });
    return granule;
}

UInt32 CFLACAudioCodec::canDecode()
{
    if (setStreamPosition(kAudioStreamFromStart, 0) != kNoError)
        return 0;
    SDecoder decoder(this, false);
    return (openDecoder(decoder, false) == kNoError) ? kCodecID : 0;
}

TPtrArray<CAudioTrackMediaInfo*>
CFLACAudioCodec::getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack)
{
    return sFormatList(mRecord->mDecodingInfo, fileTrack);
}

ResultCode CFLACAudioCodec::updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags)
{
    return updateTrackMediaInfo(info, flags, nullptr);
}

ResultCode CFLACAudioCodec::updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags,
                                                 CMetadataValueStorage* metadataTarget)
{
    ResultCode result = setStreamPosition(kAudioStreamFromStart, 0);
    if (result != kNoError)
        return result;
    SDecoder decoder(this, false);
    bool readComments = ((flags & kUpdateMetadata) != 0) && (metadataTarget != nullptr);
    if (readComments)
        decoder.mMetadataTarget = metadataTarget;
    decoder.mReadChannelMask = (flags & kUpdateChannelMap) != 0;
    result = openDecoder(decoder, readComments);
    if (result != kNoError)
        return result;

    if ((flags & kUpdateBits) != 0)
        info->setBits(UInt8(sContainerBits(decoder.mBits)));
    if ((flags & kUpdateSampleRate) != 0)
        info->setSampleRate(decoder.mSampleRate);
    if ((flags & kUpdateChannelMap) != 0) {
        info->setChannelMap((decoder.mMaskLayout != 0)
                                ? decoder.mMaskLayout
                                : getLayoutOfCount(ECountReading::kFLAC, decoder.mChannels));
        info->setChannelMask(decoder.mUnnamedMask);
    }
    if ((flags & kUpdateDuration) != 0) {
        const UInt64 frames = decoder.mTimeline.knowsLength() ? decoder.mTimeline.mFrameCount : 0;
        SInt64 samples = SInt64(std::min<UInt64>(frames, std::numeric_limits<SInt64>::max()));
        info->getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, samples, decoder.mSampleRate);
    }
    if ((flags & kUpdateBitRate) != 0) {
        Float32 seconds = info->getDuration().getSecondCount();
        if (seconds > 0) {
            Float32 bitRate = Float32(getStreamLength()) * 8.0f / seconds;
            info->setBitRate((bitRate >= 4294967296.0f) ? std::numeric_limits<UInt32>::max()
                                                        : UInt32(bitRate));
        }
    }
    return kNoError;
}

ResultCode CFLACAudioCodec::damageResult(SDecoder& decoder)
{
    // Bytes after the last of the stated samples (a tag another program appended, say) are no audio:
    // they end the stream.
    if (!decoder.mFrameDelivered && decoder.mTimeline.isPastEnd(decoder.mPosition))
        return kEndOfDataError;
    // A stream cut inside its last frame: the data ends there, there is no more to go wrong. The reader
    // tells a file shorter than it says. A last frame whose CRC-16 fails is damage like any other: its
    // audio is lost, and that is told.
    const ResultCode crcMismatch =
        makeResultCode(kFLACDecoderErrorDomain, FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH);
    if (!decoder.mFrameDelivered && (decoder.mLastError != crcMismatch) &&
        (FLAC__stream_decoder_get_state(decoder.mDecoder) == FLAC__STREAM_DECODER_END_OF_STREAM))
        return kEndOfDataError;
    // Anything else is damage in the audio: going past it would leave out frames, or put a frame of
    // silence in, and the stream would no longer be the one that was written.
    if (decoder.mLogErrors)
        LogErrorCode(decoder.mLastError,
                     CString("decoding FLAC at sample ") + CString(decoder.mPosition) +
                         (decoder.mErrorText.isEmpty()
                              ? CString()
                              : CString(": ") + decoder.mErrorText + CString(" near byte ") +
                                    CString(decoder.mErrorOffset)));
    return decoder.mLastError;
}

ResultCode CFLACAudioCodec::decode(CAudioData* data, const SAudioReadPosition& position)
{
    if (!mRecord->mDecoder) {
        // The stream is the whole file, which identification may have left anywhere.
        ResultCode result = setStreamPosition(kAudioStreamFromStart, 0);
        if (result != kNoError) {
            data->clear();
            return result;
        }
        auto decoder = std::make_unique<SDecoder>(this, true);
        result = openDecoder(*decoder, false);
        if (result != kNoError) {
            data->clear();
            return result;
        }
        // Where the walk found a later stream that is not read, libFLAC is given the file up to it.
        if (const std::optional<SOggFLACSequence>& sequence = mRecord->mMap->mSequence;
            mRecord->mOggContainer && sequence && sequence->mParts)
            decoder->mStreamEnd = sequence->mEnd;
        mRecord->mDecoder = std::move(decoder);
    }
    SDecoder& decoder = *mRecord->mDecoder;
    data->clear();
    decoder.mAudioData = data;
    decoder.mFrameDelivered = false;
    Float32 sampleRate = decoder.mSampleRate;

    ResultCode result = kNoError;
    decoder.mLastError = kNoError;
    decoder.mErrorText = CString();
    // Where a seek that libFLAC couldn't make is made by decoding from the start.
    std::optional<UInt64> skipTo;
    if (position.mMode == SAudioReadPosition::kModeSeek) {
        CTimeInfo time = position.mTime;
        time.setSampleRate(sampleRate);
        UInt64 target = UInt64(std::max<SInt64>(0, time.getSampleCount()));
        if (decoder.mTimeline.isPastEnd(target)) {
            decoder.mPosition = decoder.mTimeline.mFrameCount;
            result = kEndOfDataError;
        } else {
            decoder.mLastError = kNoError;
            decoder.mErrorSinceFrame.reset();
            // The start is the first frame, wherever else a frame of its number may lie (a copy of it in
            // another frame's audio, which libFLAC's search may come to first).
            const bool fromStart = (target == 0);
            // libFLAC's seek finds a frame by its number: in a stream whose numbers go back, the number
            // of a frame of another part (or none at all).
            const bool inSequence = decoder.mLayout && decoder.mLayout->mFramesInSequence;
            // In Ogg, decoding goes on from the last page a frame at or before the target begins on.
            std::optional<std::pair<UInt64, UInt64>> page;
            if (mRecord->mOggContainer && !fromStart) {
                decoder.mStreamEnd = getOggSequence().mEnd;
                if (!inSequence)
                    page = findOggPageMark(decoder, target);
            }
            // Such a stream's frames are found by the walk's map instead: decoding goes on from the last
            // frame that plays at or before the target, not from the start.
            const std::optional<size_t> markIndex =
                (inSequence && !fromStart) ? findFrameMark(decoder, target) : std::nullopt;
            const SFLACFrameMark* mark = markIndex ? &decoder.mLayout->mFrameMarks[*markIndex] : nullptr;
            const bool sought =
                !fromStart && !inSequence && !page &&
                FLAC__stream_decoder_seek_absolute(decoder.mDecoder, decoder.mTimeline.toMark(target));
            if (mark != nullptr)
                page = std::pair(mark->mOffset, mark->mSample);
            if (page && (page->first <= UInt64(std::numeric_limits<SInt64>::max())) &&
                FLAC__stream_decoder_flush(decoder.mDecoder) &&
                (setStreamPosition(kAudioStreamFromStart, SInt64(page->first)) == kNoError)) {
                decoder.mPosition = page->second;
                decoder.mNextMark = markIndex.value_or(0);
                skipTo = target;
                decoder.mFrameDelivered = false;
                data->clear();
            } else if (sought && !(decoder.mFrameDelivered && decoder.mDeliveredDamaged)) {
                decoder.mPosition = target;
            } else if ((mRecord->mOggContainer || sought || fromStart || inSequence) &&
                       restartDecoder(decoder)) {
                // libFLAC's Ogg seek looks for the target between pages, and fails where a page holds all
                // the frames around it or no page holds audio at all; a seek may also land on a frame that
                // fails its CRC-16 (damage, or audio bytes that read as a frame header). The stream is
                // decoded from its start up to the target instead, which answers as a read from the start
                // does.
                skipTo = target;
                decoder.mFrameDelivered = false;
                data->clear();
            } else {
                result = (decoder.mLastError != kNoError) ? decoder.mLastError : kFLACDecoderSeekError;
                // A decoder left in its seek-error state would answer every later read with nothing.
                FLAC__stream_decoder_flush(decoder.mDecoder);
            }
        }
    }

    // libFLAC hands over the rest of the target frame during the seek, starting at the target sample: that
    // is this block. Otherwise one frame, going past damage that yields none.
    while (result == kNoError) {
        if (decoder.mFrameDelivered) {
            // A frame after a gap, in a read going on from the frame before it (pages of Ogg that failed
            // their checksum or are missing, frames cut out): the audio between them is lost. Handed on,
            // the frame would stand at the lost positions, and every sample after it would be early.
            // At the start, where audio was lost before the first frame, that frame comes after the loss too.
            const bool lostBefore = decoder.mLayout && decoder.mLayout->mAudioLostBefore;
            // A frame the walk saw pages lost before, by an amount its number can't tell (they held the
            // end of a part, or the start of the next), has no gap to show it.
            if (!skipTo && ((decoder.mPosition > 0) || lostBefore) &&
                ((decoder.mFrameStart > decoder.mPosition) || decoder.mDeliveredAfterLoss)) {
                if (decoder.mLogErrors)
                    LogError((decoder.mFrameStart > decoder.mPosition)
                                 ? CString("FLAC Audio Codec - The audio from sample ") +
                                       CString(decoder.mPosition) + CString(" to sample ") +
                                       CString(decoder.mFrameStart) +
                                       CString(" is lost: the stream is read up to it")
                                 : CString("FLAC Audio Codec - Audio is lost before sample ") +
                                       CString(decoder.mFrameStart) +
                                       CString(": the stream is read up to it"),
                             CString());
                result = makeResultCode(kFLACDecoderErrorDomain, FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC);
                break;
            }
            if (!skipTo)
                break;
            // Decoding up to the target: the frames before it are passed over, the frame holding it starts
            // at it.
            UInt32 frames = data->getFrameCount();
            // A frame past the target after a gap (a page of audio that failed its checksum): the audio
            // asked for is not there, and what follows the gap is no answer for it.
            if (decoder.mFrameStart > *skipTo) {
                if (decoder.mLogErrors)
                    LogError(CString("FLAC Audio Codec - There is no audio at sample ") + CString(*skipTo) +
                                 CString(": the stream's audio goes on at sample ") +
                                 CString(decoder.mFrameStart),
                             CString());
                decoder.mPosition = *skipTo;
                result = kFLACDecoderSeekError;
                break;
            }
            if (decoder.mFrameStart + frames > *skipTo) {
                UInt32 dropped = UInt32(std::max<UInt64>(*skipTo, decoder.mFrameStart) - decoder.mFrameStart);
                UInt32 frameBytes = (frames > 0) ? data->getUsedByteCount() / frames : 0;
                auto* bytes = static_cast<UInt8*>(data->getBytes());
                std::memmove(bytes, bytes + size_t(dropped) * frameBytes,
                             size_t(frames - dropped) * frameBytes);
                data->setUsedByteCount((frames - dropped) * frameBytes);
                data->setFrameCount(frames - dropped);
                data->setPacketCount(frames - dropped);
                decoder.mFrameStart += dropped;
                break;
            }
            decoder.mPosition = decoder.mFrameStart + frames;
            decoder.mFrameDelivered = false;
            data->clear();
        }
        bool processed = FLAC__stream_decoder_process_single(decoder.mDecoder);
        if (decoder.mLastError != kNoError) {
            result = damageResult(decoder);
            break;
        }
        if (decoder.mFrameDelivered)
            continue;
        FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder.mDecoder);
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
            result = kEndOfDataError;
        else if (!processed || ((state != FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC) &&
                                (state != FLAC__STREAM_DECODER_READ_FRAME)))
            result = (decoder.mLastError != kNoError) ? decoder.mLastError : kFLACDecoderReadAbortError;
    }
    decoder.mAudioData = nullptr;

    if (result != kNoError) {
        data->clear();
        static_cast<CTimeInfo&>(*data) =
            CTimeInfo(CTimeInfo::kFormatSamples, SInt64(decoder.mPosition), sampleRate);
        return result;
    }
    decoder.mPosition = decoder.mFrameStart;
    static_cast<CTimeInfo&>(*data) =
        CTimeInfo(CTimeInfo::kFormatSamples, SInt64(decoder.mPosition), sampleRate);
    decoder.mPosition += data->getFrameCount();
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Encoder callbacks

FLAC__StreamEncoderWriteStatus CFLACAudioCodec::SEncoder::sEncoderWriteFunc(const FLAC__StreamEncoder*,
                                                                            const FLAC__byte buffer[],
                                                                            size_t bytes, uint32_t samples,
                                                                            uint32_t, void* clientData)
{
    SEncoder& encoder = *static_cast<SEncoder*>(clientData);
    if (bytes > std::numeric_limits<UInt32>::max())
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    CAudioData data(const_cast<FLAC__byte*>(buffer), UInt32(bytes), UInt32(bytes), 0, 0);
    ResultCode result = encoder.mCodec->writeStreamData(&data);
    if (result != kNoError) {
        LogErrorCode(result, CString("writing FLAC data"));
        encoder.keepStreamError(result);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    if (encoder.mDuration != nullptr) {
        // A duration without a rate yet counts at the track's, so that its samples have a time.
        if (encoder.mDuration->getSampleRate() == 0)
            encoder.mDuration->setSampleRate(encoder.mCodec->mTrackInfo.getSampleRate());
        encoder.mDuration->addSamples(samples);
    }
    encoder.mBytesWritten += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus
CFLACAudioCodec::SEncoder::sEncoderSeekFunc(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* clientData)
{
    SEncoder& encoder = *static_cast<SEncoder*>(clientData);
    if (offset > UInt64(std::numeric_limits<SInt64>::max()))
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    ResultCode result = encoder.mCodec->setStreamPosition(kAudioStreamFromStart, SInt64(offset));
    if (result == kNoError)
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    encoder.keepStreamError(result);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

FLAC__StreamEncoderTellStatus CFLACAudioCodec::SEncoder::sEncoderTellFunc(const FLAC__StreamEncoder*,
                                                                          FLAC__uint64* offset,
                                                                          void* clientData)
{
    *offset = static_cast<SEncoder*>(clientData)->mCodec->getStreamPosition();
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

FLAC__StreamEncoderReadStatus CFLACAudioCodec::SEncoder::sEncoderReadFunc(const FLAC__StreamEncoder*,
                                                                          FLAC__byte buffer[], size_t* bytes,
                                                                          void* clientData)
{
    SEncoder& encoder = *static_cast<SEncoder*>(clientData);
    UInt32 capacity = UInt32(std::min<size_t>(*bytes, std::numeric_limits<UInt32>::max()));
    CAudioData data(buffer, capacity, 0, 0, 0);
    ResultCode result = encoder.mCodec->readStreamData(&data);
    UInt32 delivered = std::min(data.getUsedByteCount(), capacity);
    if ((result == kNoError) && (delivered > 0)) {
        *bytes = delivered;
        return FLAC__STREAM_ENCODER_READ_STATUS_CONTINUE;
    }
    *bytes = 0;
    if ((result == kEndOfDataError) || (result == kNoError))
        return FLAC__STREAM_ENCODER_READ_STATUS_END_OF_STREAM;
    encoder.keepStreamError(result);
    return FLAC__STREAM_ENCODER_READ_STATUS_ABORT;
}

//----------------------------------------------------------------------------------------------------------------------
// Encoding

TPtrArray<CAudioTrackMediaInfo*>
CFLACAudioCodec::getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack)
{
    return sFormatList(mRecord->mEncodingInfo, fileTrack);
}

void CFLACAudioCodec::setEncodingSettings(const CData& settings)
{
    mRecord->mSettings = SFLACAudioCodecSettings(settings);
}

const SFLACAudioCodecSettings& CFLACAudioCodec::getEncodingSettings() const
{
    return mRecord->mSettings;
}

// Appends NAME=value. An entry libFLAC refuses (a value that is not UTF-8 cannot come from a CString) is
// left out.
static void sAppendComment(FLAC__StreamMetadata* block, const char* name, const CString& value)
{
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name,
                                                                        value.getUTF8String().c_str()))
        return;
    if (!FLAC__metadata_object_vorbiscomment_append_comment(block, entry, false))
        std::free(entry.entry);
}

// Failure lines name the encode call, the one the codec's callers see fail (the encoder starts in it).
static const CString kInPerformEncode(" in performEncode()");

// Whether the record's block size and orders are ones a streamable-subset encoder takes at the rate.
static bool sStaysInStreamableSubset(const SFLACAudioCodecSettings& settings, Float32 sampleRate)
{
    const UInt32 rate = (sampleRate > 0) ? UInt32(sampleRate) : 0;
    return FLAC__format_blocksize_is_subset(settings.mBlockSize, rate) &&
           (settings.mMaxResidualPartitionOrder <= FLAC__SUBSET_MAX_RICE_PARTITION_ORDER) &&
           ((rate > 48000) || ((settings.mBlockSize <= FLAC__SUBSET_MAX_BLOCK_SIZE_48000HZ) &&
                               (settings.mMaxLPCOrder <= FLAC__SUBSET_MAX_LPC_ORDER_48000HZ)));
}

ResultCode CFLACAudioCodec::startEncoder()
{
    UInt32 bits = mTrackInfo.getBits();
    if ((bits != 8) && (bits != 16) && (bits != 24) && (bits != 32)) {
        LogErrorCode(kParamError,
                     CString("encoding FLAC from samples of ") + CString(bits) + CString(" bits"));
        return kParamError;
    }

    auto encoder = std::make_unique<SEncoder>(this);
    encoder->mEncoder = FLAC__stream_encoder_new();
    if (encoder->mEncoder == nullptr)
        return makeResultCode(kFLACEncoderInitErrorDomain, FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR);
    FLAC__StreamEncoder* flac = encoder->mEncoder;
    const SFLACAudioCodecSettings& settings = mRecord->mSettings;
    Float32 sampleRate = mTrackInfo.getSampleRate();
    FLAC__stream_encoder_set_verify(flac, false);
    // The level first: it brings what the record has no field for (apodization, coefficient precision
    // search, Rice parameter search); the record's fields then replace what they name.
    FLAC__stream_encoder_set_compression_level(flac, settings.mCompressionLevel);
    // Orders and block sizes kept from a record beyond what the streamable subset allows at this rate
    // (the settings window never makes them) are encoded as they are, outside the subset.
    FLAC__stream_encoder_set_streamable_subset(flac, sStaysInStreamableSubset(settings, sampleRate));
    FLAC__stream_encoder_set_do_mid_side_stereo(flac, settings.mMidSideStereo);
    FLAC__stream_encoder_set_loose_mid_side_stereo(flac, settings.mLooseMidSideStereo);
    FLAC__stream_encoder_set_channels(flac, mTrackInfo.getChannels());
    FLAC__stream_encoder_set_bits_per_sample(flac, bits);
    FLAC__stream_encoder_set_sample_rate(flac, (sampleRate > 0) ? UInt32(sampleRate) : 0);
    FLAC__stream_encoder_set_blocksize(flac, settings.mBlockSize);
    FLAC__stream_encoder_set_max_lpc_order(flac, settings.mMaxLPCOrder);
    FLAC__stream_encoder_set_do_exhaustive_model_search(flac, settings.mExhaustiveModelSearch);
    FLAC__stream_encoder_set_min_residual_partition_order(flac, settings.mMinResidualPartitionOrder);
    FLAC__stream_encoder_set_max_residual_partition_order(flac, settings.mMaxResidualPartitionOrder);

    // The write's comments, then ENCODER, whatever the write holds for it.
    encoder->mComments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (encoder->mComments != nullptr) {
        for (const SFLACCommentField& field : getFLACCommentFields()) {
            if (field.mItemID == kFLACCommentEncoderItemID)
                continue;
            CString value = getStreamMetadataText(field.mItemID);
            if (!value.isEmpty())
                sAppendComment(encoder->mComments, field.mFieldName, value);
        }
        sAppendComment(encoder->mComments, "ENCODER", CMacOSApplication::getNameAndVersion());
        // Without it, channels that are not the speakers a reader gives their count are played from the
        // wrong places: a 7.1 with a front-centre pair as one with side surrounds.
        UInt32 mask = getFLACChannelMaskForLayout(mRecord->mEncodingLayout);
        if (mask == 0)
            mask = mRecord->mEncodingUnnamedMask;
        if ((mask != 0) && (CAudioTrackMediaInfo::sGetChannelsFromChannelMap(mRecord->mEncodingLayout) ==
                            mTrackInfo.getChannels()))
            sAppendComment(encoder->mComments, kFLACChannelMaskField, formatFLACChannelMask(mask));
        FLAC__stream_encoder_set_metadata(flac, &encoder->mComments, 1);
    }

    FLAC__StreamEncoderInitStatus status =
        mRecord->mOggContainer
            ? FLAC__stream_encoder_init_ogg_stream(flac, SEncoder::sEncoderReadFunc,
                                                   SEncoder::sEncoderWriteFunc, SEncoder::sEncoderSeekFunc,
                                                   SEncoder::sEncoderTellFunc, nullptr, encoder.get())
            : FLAC__stream_encoder_init_stream(flac, SEncoder::sEncoderWriteFunc, SEncoder::sEncoderSeekFunc,
                                               SEncoder::sEncoderTellFunc, nullptr, encoder.get());
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        LogError(
            CString("FLAC__stream_encoder_init_ogg_stream()/FLAC__stream_encoder_init_stream() returned ") +
                CString(UInt32(status)) + kInPerformEncode,
            CString());
        if (status == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR)
            LogError(CString("FLAC__stream_encoder_get_state() returned ") +
                         CString(UInt32(FLAC__stream_encoder_get_state(flac))) + kInPerformEncode,
                     CString());
        return encoder->failure(makeResultCode(kFLACEncoderInitErrorDomain, UInt32(status)));
    }
    mRecord->mEncoder = std::move(encoder);
    return kNoError;
}

ResultCode CFLACAudioCodec::performEncode(CAudioData* data, CTimeInfo*, CTimeInfo* duration)
{
    if (!mRecord->mEncoder) {
        ResultCode result = startEncoder();
        if (result != kNoError)
            return result;
    }
    SEncoder& encoder = *mRecord->mEncoder;
    encoder.mDuration = duration;

    UInt32 channels = mTrackInfo.getChannels();
    UInt32 bytesPerSample = mTrackInfo.getBits() / 8u;
    UInt32 samples = data->getUsedByteCount() / bytesPerSample;
    encoder.mSamples.resize(std::max<size_t>(samples, 1));
    samples = data->unpackToInt32(encoder.mSamples.data(), mTrackInfo.getBits());
    // Never more frames than the buffer holds whole.
    UInt32 frames = std::min(data->getFrameCount(), samples / channels);
    if (frames == 0)
        return kNoError;
    if (!FLAC__stream_encoder_process_interleaved(encoder.mEncoder, encoder.mSamples.data(), frames)) {
        LogError(CString("FLAC__stream_encoder_process_interleaved() failed with ") +
                     CString(UInt32(FLAC__stream_encoder_get_state(encoder.mEncoder))) + kInPerformEncode,
                 CString());
        return encoder.failure(kFLACEncoderWriteError);
    }
    // libFLAC tells the samples of each frame it writes, except in Ogg, whose pages it writes with 0.
    if (mRecord->mOggContainer && (duration != nullptr)) {
        if (duration->getSampleRate() == 0)
            duration->setSampleRate(mTrackInfo.getSampleRate());
        duration->addSamples(frames);
    }
    return kNoError;
}

ResultCode CFLACAudioCodec::finishEncode(CTimeInfo*, CTimeInfo* duration)
{
    if (!mRecord->mEncoder)
        return kNoError;
    std::unique_ptr<SEncoder> encoder = std::move(mRecord->mEncoder);
    encoder->mDuration = duration;
    // The last frames and the STREAMINFO rewrite are written here: a stream that fails now is incomplete.
    if (!FLAC__stream_encoder_finish(encoder->mEncoder)) {
        LogError(CString("FLAC__stream_encoder_finish() failed with ") +
                     CString(UInt32(FLAC__stream_encoder_get_state(encoder->mEncoder))) +
                     CString(" in finishEncode()"),
                 CString());
        return encoder->failure(kFLACEncoderWriteError);
    }
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Registration

static CAudioCodec* sCreateFLACAudioCodec(UInt32)
{
    return new CFLACAudioCodec;
}

// The encoder's window has no use for mode 1.
static void sShowFLACEncoderSettings(const SCodecSettingsWindowContext& context, UInt32 mode)
{
    if (mode != 1)
        CSettingsWindowHooks::showFLACEncoderSettings(context, mode);
}

// FLAC holds 4 to 32 bits, rates up to 2^20 - 1 Hz and up to 8 channels.
static void sMakeLegal(const CAudioCodecEncodingSettings&, CAudioTrackMediaInfo& track)
{
    UInt8 bits = track.getBits();
    if ((bits != 0) && (bits <= 3))
        track.setBits(4);
    else if (bits > 32)
        track.setBits(32);
    constexpr Float32 kHighestRate = 1048575;
    if (track.getSampleRate() > kHighestRate)
        track.setSampleRate(kHighestRate);
    if (track.getChannels() > 8)
        track.setChannelMap(8);
}

static void sSetUpEncodingSettings(CAudioCodecEncodingSettings& settings)
{
    settings.mShowSettingsProc = sShowFLACEncoderSettings;
    settings.mAllowUnchangedSampleRate = true;
    settings.mAllowOtherSampleRate = false;
    settings.mAllowPullUpPullDownSampleRates = false;
    settings.mAllowHighSampleRates = true;
    settings.mAllowUnchangedBits = true;
    settings.mAllowUnchangedChannels = true;
    for (Float32 rate : {8000.0f, 16000.0f, 22050.0f, 24000.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f})
        settings.addSampleRate(rate);
    for (UInt8 bits : {8, 16, 24})
        settings.addBits(bits);
    settings.addChannelMap(CAudioTrackMediaInfo::kChannelMapMono);
    settings.addChannelMap(CAudioTrackMediaInfo::kChannelMapStereo);
    settings.mMakeLegalProc = sMakeLegal;
}

void CFLACAudioCodec::registerCodec()
{
    registerFLACErrorDescriptions();
    CAudioCodecRegistry::registerCodec(kCodecID, CString("FLAC"), sCreateFLACAudioCodec,
                                       registerFLACCommentFamily, sSetUpEncodingSettings);
}
