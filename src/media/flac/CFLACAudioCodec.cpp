#include "media/flac/CFLACAudioCodec.h"

#include "media/flac/CFLACAudioCodecRecords.h"

#include "framework/CMacOSApplication.h"
#include "framework/CThreadX.h"
#include "library/CountLayouts.h"
#include "library/UnnamedChannelMaps.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/flac/FLACChannelMask.h"
#include "media/flac/FLACCommentFamily.h"
#include "media/flac/FLACErrors.h"
#include "media/flac/FLACHeaderBlocks.h"
#include "media/flac/FLACStreamEnd.h"
#include "media/flac/FLACStreamMaps.h"
#include "media/flac/OggFLACFramePackets.h"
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

void CFLACAudioCodec::walkStreamFrames(bool proveBySeekTable)
{
    // Another reader of the file (a window's, a conversion's) may have walked it since this one took its
    // map: the file is walked once a run.
    if (mRecord->mMapIdentity)
        if (std::shared_ptr<const SFLACStreamMap> kept = findFLACStreamMap(*mRecord->mMapIdentity, false);
            kept && kept->mLayout &&
            (kept->mLayout->mFramesWalked || (proveBySeekTable && kept->mLayout->mNumbersProven))) {
            mRecord->mMap = std::move(kept);
            return;
        }
    const FLACReadAtProc readAt = [this](UInt64 offset, void* buffer, UInt32 size) {
        return readStreamBytesAt(offset, buffer, size);
    };
    std::optional<SFLACHeaderLayout> layout =
        readFLACHeaderLayout(readAt, getStreamLength(), true, true, proveBySeekTable);
    // A walk that could not be made is not tried again: the read goes on as the numbers say. Numbers the
    // seek table proved need no walk; a read that meets a jump all the same walks then.
    if (!layout)
        layout = getStreamMap().mLayout;
    if (layout && !(proveBySeekTable && layout->mNumbersProven))
        layout->mFramesWalked = true;
    updateStreamMap([&layout](SFLACStreamMap& map) { map.mLayout = std::move(layout); });
}

std::shared_ptr<const SFLACHeaderLayout> CFLACAudioCodec::readHeaderLayout()
{
    const SFLACStreamMap& map = getStreamMap();
    // The map's own layout, which the decoder holds with the map: a walked stream's marks are 24 bytes a
    // frame, too many to copy at every open.
    std::shared_ptr<const SFLACHeaderLayout> layout;
    if (map.mLayout)
        layout = std::shared_ptr<const SFLACHeaderLayout>(mRecord->mMap, &*map.mLayout);
    // libFLAC reads the stream from its start, where every caller left it.
    if (setStreamPosition(kAudioStreamFromStart, 0) != kNoError)
        return nullptr;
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
    std::shared_ptr<const SFLACHeaderLayout> layout = readHeaderLayout();
    if (mRecord->mMap->mOtherStream)
        return makeResultCode(kFLACDecoderErrorDomain, FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM);
    std::optional<std::vector<UInt8>> commentBlock;
    if (layout && commentsWanted)
        commentBlock = layout->mComments;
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
    const std::shared_ptr<const SFLACHeaderLayout>& layout = decoder.mLayout;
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
    return makeFLACFormatList(mRecord->mDecodingInfo, fileTrack);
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
        info->setBits(UInt8(getFLACContainerBits(decoder.mBits)));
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
    // Fed a frame at a time, libFLAC comes to the end of every frame's bytes: only the last frame's is the
    // stream's.
    const bool lastFrame =
        !decoder.mFedByFrames || (decoder.mNextMark + 1 >= decoder.mLayout->mFrameMarks.size());
    const ResultCode crcMismatch =
        makeResultCode(kFLACDecoderErrorDomain, FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH);
    if (!decoder.mFrameDelivered && lastFrame && (decoder.mLastError != crcMismatch) &&
        (FLAC__stream_decoder_get_state(decoder.mDecoder) == FLAC__STREAM_DECODER_END_OF_STREAM))
        return kEndOfDataError;
    // The read going on starts at the frame after the damaged one.
    if (decoder.mFedByFrames && !decoder.mFrameDelivered)
        decoder.mNextMark++;
    // Anything else is damage in the audio: going past it would leave out frames, or put a frame of
    // silence in, and the stream would no longer be the one that was written. A read cut short by its job's
    // stop is no damage, and is not logged.
    if (decoder.mLogErrors && (decoder.mLastError != kThreadStoppingError))
        LogErrorCode(decoder.mLastError,
                     CString("decoding FLAC at sample ") + CString(decoder.mPosition) +
                         (decoder.mErrorText.isEmpty()
                              ? CString()
                              : CString(": ") + decoder.mErrorText + CString(" near byte ") +
                                    CString(decoder.mErrorOffset)));
    return decoder.mLastError;
}

ResultCode CFLACAudioCodec::startPacketDecoder(SDecoder& decoder)
{
    const ResultCode unreadable =
        makeResultCode(kFLACDecoderErrorDomain, FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM);
    if (!decoder.mStreamInfo)
        return unreadable;
    // The header a native stream begins with: the marker, and STREAMINFO marked as the last block.
    const FLAC__StreamMetadata_StreamInfo& info = *decoder.mStreamInfo;
    std::vector<UInt8> header = {'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
    auto put = [&header](UInt64 value, int bytes) {
        for (int b = bytes - 1; b >= 0; b--)
            header.push_back(UInt8(value >> (8 * b)));
    };
    put(info.min_blocksize, 2);
    put(info.max_blocksize, 2);
    put(info.min_framesize, 3);
    put(info.max_framesize, 3);
    put((UInt64(info.sample_rate & 0xFFFFF) << 44) | (UInt64((info.channels - 1) & 7) << 41) |
            (UInt64((info.bits_per_sample - 1) & 31) << 36) | (info.total_samples & 0xFFFFFFFFFull),
        8);
    header.insert(header.end(), info.md5sum, info.md5sum + 16);

    FLAC__StreamDecoder* native = FLAC__stream_decoder_new();
    if (native == nullptr)
        return makeResultCode(kFLACDecoderInitErrorDomain,
                              FLAC__STREAM_DECODER_INIT_STATUS_MEMORY_ALLOCATION_ERROR);
    decoder.mFedFromPackets = true;
    decoder.mFeed = std::move(header);
    decoder.mFeedAt = 0;
    const FLAC__StreamDecoderInitStatus status = FLAC__stream_decoder_init_stream(
        native, SDecoder::sDecoderReadFunc, SDecoder::sDecoderSeekFunc, SDecoder::sDecoderTellFunc,
        SDecoder::sDecoderLengthFunc, SDecoder::sDecoderEOFFunc, SDecoder::sDecoderWriteFunc,
        SDecoder::sDecoderMetadataFunc, SDecoder::sDecoderErrorFunc, &decoder);
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        FLAC__stream_decoder_delete(native);
        decoder.mFedFromPackets = false;
        return makeResultCode(kFLACDecoderInitErrorDomain, UInt32(status));
    }
    FLAC__stream_decoder_finish(decoder.mDecoder);
    FLAC__stream_decoder_delete(decoder.mDecoder);
    decoder.mDecoder = native;
    if (!FLAC__stream_decoder_process_until_end_of_metadata(native) || (decoder.mLastError != kNoError))
        return (decoder.mLastError != kNoError) ? decoder.mLastError : unreadable;
    return kNoError;
}

ResultCode CFLACAudioCodec::feedNextFrame(SDecoder& decoder)
{
    const std::vector<SFLACFrameMark>& marks = decoder.mLayout->mFrameMarks;
    if (decoder.mNextMark >= marks.size()) {
        decoder.mFrameEnd = std::numeric_limits<UInt64>::max();
        return kEndOfDataError;
    }
    const SFLACFrameMark& mark = marks[decoder.mNextMark];
    if (decoder.mFedFromPackets) {
        if (!FLAC__stream_decoder_flush(decoder.mDecoder))
            return kFLACDecoderReadAbortError;
        // The frame is the how-manieth of those that begin on its page.
        size_t first = decoder.mNextMark;
        while ((first > 0) && (marks[first - 1].mOffset == mark.mOffset))
            first--;
        if (decoder.mPacketsPage != mark.mOffset) {
            const FLACReadAtProc readAt = [this](UInt64 offset, void* buffer, UInt32 size) {
                return readStreamBytesAt(offset, buffer, size);
            };
            auto packets = readOggFLACFramePackets(readAt, getStreamLength(), mark.mOffset);
            decoder.mPagePackets =
                packets ? std::move(*packets) : std::vector<std::optional<std::vector<UInt8>>>();
            decoder.mPacketsPage = mark.mOffset;
        }
        const size_t index = decoder.mNextMark - first;
        if ((index >= decoder.mPagePackets.size()) || !decoder.mPagePackets[index])
            return lostFrameResult(decoder);
        decoder.mFeed = *decoder.mPagePackets[index];
        decoder.mFeedAt = 0;
        return kNoError;
    }
    if ((mark.mOffset > UInt64(std::numeric_limits<SInt64>::max())) ||
        !FLAC__stream_decoder_flush(decoder.mDecoder))
        return kFLACDecoderReadAbortError;
    const ResultCode result = setStreamPosition(kAudioStreamFromStart, SInt64(mark.mOffset));
    if (result != kNoError)
        return result;
    // Up to where the next frame begins: bytes the walk passed over after the frame are read as its own
    // (libFLAC looks no further than the frame's end), and the next frame is never read with it.
    decoder.mFrameEnd = (decoder.mNextMark + 1 < marks.size())
                            ? std::max(marks[decoder.mNextMark + 1].mOffset, mark.mOffset + 1)
                            : std::numeric_limits<UInt64>::max();
    return kNoError;
}

ResultCode CFLACAudioCodec::lostFrameResult(SDecoder& decoder)
{
    const SFLACFrameMark& mark = decoder.mLayout->mFrameMarks[decoder.mNextMark];
    // The read going on starts at the frame after it.
    decoder.mNextMark++;
    if (decoder.mLogErrors)
        LogError(CString("FLAC Audio Codec - The audio from sample ") + CString(mark.mSample) +
                     CString(" to sample ") + CString(mark.mSample + mark.mBlockSize) +
                     CString(" is lost: the stream is read up to it"),
                 CString());
    return makeResultCode(kFLACDecoderErrorDomain, FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC);
}

ResultCode CFLACAudioCodec::decode(CAudioData* data, const SAudioReadPosition& position)
{
    const ResultCode result = decodeBlock(data, position);
    if (!mRecord->mDecoder || !mRecord->mDecoder->mResumeAfterWalk)
        return result;
    // The frames are walked once for the file, and the read goes on where it stopped, by the walk's map; the
    // stream's length is then the walk's (the next identification of the file states it).
    const UInt64 resumeAt = *mRecord->mDecoder->mResumeAfterWalk;
    const Float32 sampleRate = mRecord->mDecoder->mSampleRate;
    walkStreamFrames(mRecord->mDecoder->mMayProveBySeekTable);
    mRecord->mDecoder.reset();
    return decodeBlock(data, {SAudioReadPosition::kModeSeek,
                              CTimeInfo(CTimeInfo::kFormatSamples, SInt64(resumeAt), sampleRate)});
}

ResultCode CFLACAudioCodec::decodeBlock(CAudioData* data, const SAudioReadPosition& position)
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
        decoder->mFedByFrames =
            decoder->mLayout && decoder->mLayout->mFramesInSequence && !decoder->mLayout->mFrameMarks.empty();
        // In Ogg, such a stream's frames are taken out of their pages: libFLAC reads none of them.
        if (decoder->mFedByFrames && mRecord->mOggContainer) {
            result = startPacketDecoder(*decoder);
            if (result != kNoError) {
                data->clear();
                return result;
            }
        }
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
        // A read from a position in a native stream whose numbers identification could neither trust nor
        // find a jump in: libFLAC's seek by number would find a later part's frame at its number (a cut
        // numbered forward past the audio it left out), other audio where the frames play, as success. The
        // frames are walked first, once for the file, and the read goes on by the walk's map. A read going
        // on from where the last one ended meets any jump in order, and walks then; so does one from the
        // start, which libFLAC finds by reading the header again.
        if (!mRecord->mOggContainer && decoder.mLayout && !decoder.mLayout->mNumbersProven &&
            !decoder.mLayout->mFramesWalked && (target != 0) && (target != decoder.mPosition)) {
            decoder.mResumeAfterWalk = target;
            decoder.mMayProveBySeekTable = true;
            result = makeResultCode(kFLACDecoderErrorDomain, FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC);
        } else if (decoder.mTimeline.isPastEnd(target)) {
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
            // frame that plays at or before the target, not from the start. So are those of a native stream
            // walked whole, whatever their numbers: libFLAC's search may come to a whole frame inside
            // another frame's audio before the frame the walk found there.
            const bool byMap =
                inSequence || (!mRecord->mOggContainer && decoder.mLayout && decoder.mLayout->mFramesWalked &&
                               !decoder.mLayout->mFrameMarks.empty());
            size_t markIndex = 0;
            const SFLACFrameMark* mark = nullptr;
            if (byMap && !fromStart) {
                if (const std::optional<size_t> found = findFrameMark(decoder, target)) {
                    markIndex = *found;
                    mark = &decoder.mLayout->mFrameMarks[markIndex];
                }
            }
            // libFLAC taken past a native header it couldn't read to its end (readHeaderBlocks) never
            // learnt where the frames begin: its seek searches the header's bytes as well, and takes bytes
            // there that read as frames (an earlier encode's, left in a damaged header) for the stream's
            // own, audio a read from the start never meets. The stream is decoded from its first frame
            // up to the target instead.
            // So is a native stream whose numbers nothing proved and whose walk could not be made (damage
            // the walk can't get past): libFLAC's search by number may land on another frame than a read from
            // the start has there.
            const bool unplaced = !mRecord->mOggContainer && decoder.mLayout &&
                                  !decoder.mLayout->mNumbersProven && decoder.mLayout->mFramesWalked &&
                                  decoder.mLayout->mFrameMarks.empty();
            // In Ogg, libFLAC's own seek searches pages a read from the start never comes to (a page
            // whose header stands inside another page's bytes, a damaged header it then reads frames
            // after) and hands on frames there: where no page of the walk places the target, the stream
            // is decoded from its start, as a read from the start finds it.
            const bool libraryKnowsFrames =
                !mRecord->mOggContainer &&
                !(decoder.mLayout && (decoder.mLayout->mWalkPastHeader || unplaced));
            const bool sought =
                !fromStart && !byMap && !page && libraryKnowsFrames &&
                FLAC__stream_decoder_seek_absolute(decoder.mDecoder, decoder.mTimeline.toMark(target));
            if (mark != nullptr)
                page = std::pair(mark->mOffset, mark->mSample);
            if (page && (page->first <= UInt64(std::numeric_limits<SInt64>::max())) &&
                FLAC__stream_decoder_flush(decoder.mDecoder) &&
                (setStreamPosition(kAudioStreamFromStart, SInt64(page->first)) == kNoError)) {
                decoder.mPosition = page->second;
                decoder.mNextMark = markIndex;
                skipTo = target;
                decoder.mFrameDelivered = false;
                data->clear();
            } else if (sought && !(decoder.mFrameDelivered && decoder.mDeliveredDamaged)) {
                decoder.mPosition = target;
            } else if ((mRecord->mOggContainer || sought || fromStart || byMap || !libraryKnowsFrames) &&
                       restartDecoder(decoder)) {
                // A seek may land on a frame that fails its CRC-16 (damage, or audio bytes that read as a
                // frame header), and in Ogg no page may place the target. The stream is decoded from its
                // start up to the target instead, which answers as a read from the start does.
                skipTo = target;
                decoder.mFrameDelivered = false;
                data->clear();
            } else {
                result = (decoder.mLastError != kNoError) ? decoder.mLastError : kFLACDecoderSeekError;
                // A decoder left in its seek-error state would answer every later read with nothing.
                FLAC__stream_decoder_flush(decoder.mDecoder);
                // No frame is numbered at the target: in a native stream whose frames no walk placed, it may
                // lie in a later part numbered forward past audio a cut left out.
                if (!mRecord->mOggContainer && decoder.mLayout && !decoder.mLayout->mFramesWalked)
                    decoder.mResumeAfterWalk = target;
            }
        }
    }

    // libFLAC hands over the rest of the target frame during the seek, starting at the target sample: that
    // is this block. Otherwise one frame, going past damage that yields none.
    while (result == kNoError) {
        // A frame numbered before where a read going on stands, in a stream its numbers place (no walk's
        // map): its place was passed (in Ogg, copies of pages already read, sequence numbers going back), so
        // it plays nowhere. Handed on, its samples would stand again at positions read already.
        // A native stream whose frames no walk placed is walked instead, as below.
        const bool unwalkedNative = !mRecord->mOggContainer && decoder.mLayout &&
                                    !decoder.mLayout->mFramesWalked && !decoder.mLayout->mFramesInSequence;
        if (decoder.mFrameDelivered && !skipTo && !unwalkedNative &&
            !(decoder.mLayout && decoder.mLayout->mFramesInSequence) &&
            (decoder.mFrameStart < decoder.mPosition)) {
            decoder.mFrameDelivered = false;
            data->clear();
        }
        if (decoder.mFrameDelivered) {
            // A frame numbered past the one before it, in a native stream whose frames no walk placed: a
            // later part cut from further on (libFLAC hands over silence for the numbers it skips, then the
            // frame), or frames lost. One numbered before it: a later part numbered from 0 again or back
            // to audio a cut kept, which other readers play in file order. Only a walk of the frames tells
            // which; the read stops here and goes on once it is made.
            if (unwalkedNative && (decoder.mFrameStart != decoder.mPosition)) {
                decoder.mResumeAfterWalk = skipTo ? *skipTo : decoder.mPosition;
                result = makeResultCode(kFLACDecoderErrorDomain, FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC);
                break;
            }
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
        if (decoder.mFedByFrames) {
            result = feedNextFrame(decoder);
            if (result != kNoError)
                break;
        }
        bool processed = FLAC__stream_decoder_process_single(decoder.mDecoder);
        if (decoder.mLastError != kNoError) {
            result = damageResult(decoder);
            break;
        }
        if (decoder.mFrameDelivered)
            continue;
        // A frame fed alone that libFLAC hands nothing of, and tells nothing of, is no frame it can read.
        if (decoder.mFedByFrames) {
            result = lostFrameResult(decoder);
            break;
        }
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
