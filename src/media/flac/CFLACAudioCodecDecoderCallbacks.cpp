// libFLAC's decoder callbacks: the stream's bytes as the walk set them right, the frames it delivers placed
// where they play, STREAMINFO and the comments.
#include "media/flac/CFLACAudioCodecRecords.h"

#include "library/CMetadataValueStorage.h"
#include "library/UnnamedChannelMaps.h"
#include "media/flac/FLACChannelMask.h"
#include "media/flac/FLACCommentFamily.h"
#include "media/flac/FLACErrors.h"
#include "toolbox/CLogFile.h"

#include <cstring>

namespace {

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

} // namespace

FLAC__StreamDecoderReadStatus CFLACAudioCodec::SDecoder::sDecoderReadFunc(const FLAC__StreamDecoder*,
                                                                          FLAC__byte buffer[], size_t* bytes,
                                                                          void* clientData)
{
    SDecoder& decoder = *static_cast<SDecoder*>(clientData);
    if (decoder.mFedFromPackets) {
        const size_t count = std::min(*bytes, decoder.mFeed.size() - decoder.mFeedAt);
        *bytes = count;
        if (count == 0)
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        std::memcpy(buffer, decoder.mFeed.data() + decoder.mFeedAt, count);
        decoder.mFeedAt += count;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    UInt32 capacity = UInt32(std::min<size_t>(*bytes, std::numeric_limits<UInt32>::max()));
    const std::vector<SFLACRepair>* repairs =
        (decoder.mLayout && !decoder.mLayout->mRepairs.empty()) ? &decoder.mLayout->mRepairs : nullptr;
    const bool skips = decoder.mLayout && (decoder.mLayout->mSkippedLength > 0);
    const UInt64 end = std::min(decoder.mStreamEnd, decoder.mFrameEnd);
    const bool capped = end != std::numeric_limits<UInt64>::max();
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
        if (at >= end) {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }
        capacity = UInt32(std::min<UInt64>(capacity, end - at));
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
    if (decoder.mFedFromPackets)
        return decoder.mFeedAt >= decoder.mFeed.size();
    return decoder.mCodec->getStreamPosition() >=
           std::min({decoder.mCodec->getStreamLength(), decoder.mStreamEnd, decoder.mFrameEnd});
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
    // In a stream whose numbers place no frame (parts joined, frames lost or out of order), fed a frame at
    // a time, the walk's map says where the frame plays.
    const bool inSequence = decoder.mLayout && decoder.mLayout->mFramesInSequence;
    const SFLACFrameMark* mark = inSequence ? decoder.findDeliveredFrame(header.blocksize) : nullptr;
    if ((mark != nullptr) && (mark->mBlockSize != header.blocksize)) {
        decoder.mErrorSinceFrame.reset();
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    UInt32 containerBits = getFLACContainerBits(header.bits_per_sample);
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
        decoder.mStreamInfo = info;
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
