#include "media/mp3/CMPEGAudioFrameScanner.h"

#include "media/CAudioData.h"
#include "media/KeptStreamMaps.h"
#include "media/StreamTimeline.h"
#include "tags/id3/ID3TagReader.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Version index: 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1. Layer index: 0 reserved, 1 Layer III,
// 2 Layer II, 3 Layer I. Reserved entries are 0.
constexpr UInt32 kSampleRates[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

// Kilobits per second.
constexpr UInt16 kMPEG1BitRates[4][16] = {
    {},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}};
constexpr UInt16 kMPEG2BitRates[4][16] = {
    {},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}};

// [MPEG-1][layer]
constexpr UInt32 kSamplesPerFrame[2][4] = {{0, 576, 1152, 384}, {0, 1152, 1152, 384}};
constexpr UInt32 kLengthCoefficients[2][4] = {{0, 72, 144, 12}, {0, 144, 144, 12}};
constexpr UInt32 kSlotSizes[4] = {0, 1, 1, 4};
// [MPEG-1][single channel]
constexpr UInt32 kSideInformationSizes[2][2] = {{17, 9}, {32, 17}};

// The VBR header's fields and the LAME header after them, at most.
constexpr UInt32 kVBRHeaderReadSize = 8 + 4 + 4 + 100 + 4 + 36;
constexpr UInt32 kTableOfContentsCount = 100;
// The fixed fields of a VBRI header: identifier, version, delay, quality, bytes, frames, and the size and
// scale of its table.
constexpr UInt32 kVBRIHeaderSize = 4 + 2 + 2 + 2 + 4 + 4 + 2 + 2 + 2 + 2;
// The LAME header after the VBR header's fields: a 9-byte encoder version, then at offset 21 the encoder
// delay and padding, 12 bits each.
constexpr UInt32 kLAMEHeaderDelaysOffset = 21;
constexpr UInt32 kLAMEHeaderDelaysEnd = kLAMEHeaderDelaysOffset + 3;
// The frames by which an MPEG audio decoder's output lags its input (the synthesis filter bank's delay):
// decoders that trim by the LAME header drop them with the encoder's delay.
constexpr UInt32 kDecoderDelay = 528 + 1;
constexpr UInt32 kSearchBlockSize = 4096;

struct SHeaderFields
{
    UInt32 mVersion = 0;
    UInt32 mLayer = 0;
    UInt32 mBitRate = 0;
    UInt32 mSampleRate = 0;
};

UInt32 sVersionOf(UInt32 header)
{
    return (header >> 19) & 3;
}
UInt32 sLayerOf(UInt32 header)
{
    return (header >> 17) & 3;
}
UInt32 sBitRateIndexOf(UInt32 header)
{
    return (header >> 12) & 15;
}
UInt32 sSampleRateIndexOf(UInt32 header)
{
    return (header >> 10) & 3;
}
bool sIsMPEG1(UInt32 version)
{
    return version == 3;
}

UInt32 sBitRate(UInt32 version, UInt32 layer, UInt32 index)
{
    if ((version == 1) || (layer == 0))
        return 0;
    return UInt32(sIsMPEG1(version) ? kMPEG1BitRates[layer][index] : kMPEG2BitRates[layer][index]) * 1000;
}

UInt32 sReadBE32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
}

// Bytes that end an MPEG stream without being damage: an ID3v1 block or an APE tag after the last frame.
bool sIsTrailingTag(UInt32 word)
{
    return ((word >> 8) == 0x544147) || (word == 'APET');
}

// What the walk of a stream found: the opening's findings, and the frames' starts as far as they were walked.
// Kept by the stream's identity, and taken whole by a scanner opened on it afterwards.
struct SMPEGAudioWalk
{
    UInt32 mFirstVersionIndex = 0;
    UInt32 mFirstLayerIndex = 0;
    UInt32 mFirstSampleRateIndex = 0;

    UInt64 mAudioStart = 0;
    UInt64 mDataLength = 0;
    UInt32 mFrameCount = 0;
    UInt64 mTotalSamples = 0;

    // Where the VBR header frame starts and how long it is; it is never handed out as audio.
    OSType mVBRHeaderID = 0;
    UInt64 mVBRHeaderPosition = 0;
    UInt32 mVBRHeaderLength = 0;

    UInt32 mTableOfContentsCount = 0;
    std::vector<UInt64> mTableOfContents;

    // The LAME header's encoder delay and padding, and whether the VBR header gave the frame count.
    bool mHasEncoderDelays = false;
    UInt32 mEncoderDelay = 0;
    UInt32 mEncoderPadding = 0;
    bool mFrameCountFromHeader = false;
    // Whether the VBR header gave the byte count (then mDataLength).
    bool mDataLengthFromHeader = false;
    // Where more frames follow the ones the VBR header counts (a stream appended after its stated bytes by
    // less than holdsMoreThanStated allows), the samples of its count; mFrameCount is then the walk's.
    bool mFramesFollowCount = false;
    UInt64 mStatedSamples = 0;

    // Where the first audio frame starts (after the VBR header frame), and the frames found so far from
    // there, by the walk of the opening, of seekToSample or of readFrame from the start; complete once the
    // walk met the end.
    UInt64 mFirstAudioFrame = 0;
    std::vector<UInt64> mFrameStarts;
    // For each frame found, how many of the frames up to it (itself included) hold two channels.
    std::vector<UInt32> mTwoChannelFramesUpTo;
    bool mFrameStartsComplete = false;
};

} // namespace

struct CMPEGAudioFrameScanner::SInternals : SMPEGAudioWalk
{
    SMPEGAudioFrameScannerCallbacks mCallbacks;
    CAudioData mHeaderBuffer{4};
    CAudioData mSearchBuffer{kSearchBlockSize};

    UInt32 mHeader = 0;
    UInt32 mVersionIndex = 0;
    UInt32 mLayerIndex = 0;
    UInt32 mBitRateIndex = 0;
    UInt32 mSampleRateIndex = 0;

    // Whether the source is where the frame readFrame handed out last ended (or on the first audio
    // frame), so that the next frame is due right there.
    bool mAfterFrame = false;
    // The index of the frame readFrame hands out next, where the source came to it from the first audio
    // frame or a frame whose start is known: its start is then the walk's, and is added where the walk
    // hadn't come so far. None after a seek by bytes.
    std::optional<UInt64> mNextFrame;
    // The stream's identity, where the callbacks tell it, and the frames found when a walk was last kept.
    std::optional<SAudioStreamIdentity> mIdentity;
    size_t mKeptFrames = 0;
    bool mKeptComplete = false;

    UInt64 getLength() const { return mCallbacks.mGetLength(mCallbacks.mContext); }
    UInt64 getPosition() const { return mCallbacks.mGetPosition(mCallbacks.mContext); }
    ResultCode seek(SInt32 whence, SInt64 offset) const
    {
        return mCallbacks.mSeek(mCallbacks.mContext, whence, offset);
    }
    ResultCode seekTo(UInt64 position) const
    {
        if (position > UInt64(std::numeric_limits<SInt64>::max()))
            return kEndOfDataError;
        return seek(0, SInt64(position));
    }
    ResultCode read(CAudioData* data) const { return mCallbacks.mRead(mCallbacks.mContext, data); }

    // Where the audio ends: the data length after the audio start, within the source.
    UInt64 getAudioEnd() const
    {
        UInt64 length = getLength();
        UInt64 end = (mDataLength > std::numeric_limits<UInt64>::max() - mAudioStart)
                         ? length
                         : mAudioStart + mDataLength;
        return std::min(end, length);
    }

    void clearHeader()
    {
        mHeader = 0;
        mVersionIndex = mLayerIndex = mBitRateIndex = mSampleRateIndex = 0;
    }

    void takeHeader(UInt32 word)
    {
        clearHeader();
        mHeader = word;
        if (isValidHeader(word)) {
            mVersionIndex = sVersionOf(word);
            mLayerIndex = sLayerOf(word);
            mBitRateIndex = sBitRateIndexOf(word);
            mSampleRateIndex = sSampleRateIndexOf(word);
        }
    }

    // The header word at the current position, which stays where it was. 'OSSt' -39 when fewer than four
    // bytes are left; an invalid word is no failure (isHeaderValid tells).
    ResultCode readHeader()
    {
        clearHeader();
        mHeaderBuffer.clear();
        ResultCode result = read(&mHeaderBuffer);
        if (result != kNoError)
            return result;
        UInt32 got = mHeaderBuffer.getUsedByteCount();
        if (got < 4) {
            result = seek(1, -SInt64(got));
            return (result != kNoError) ? result : kEndOfDataError;
        }
        result = seek(1, -4);
        if (result != kNoError)
            return result;
        takeHeader(sReadBE32(static_cast<const UInt8*>(mHeaderBuffer.getBytes())));
        return kNoError;
    }

    // The next valid header at or after the current position that starts before the limit, with the source
    // on it. Scans blocks in memory rather than a read and two seeks per byte.
    ResultCode synchronise(UInt64 limit)
    {
        // Between frames of an intact stream the header is right here: four bytes, not a block.
        if (getPosition() < limit) {
            ResultCode result = readHeader();
            if (result != kNoError)
                return result;
            if (isValidHeader(mHeader))
                return kNoError;
        }
        for (;;) {
            UInt64 start = getPosition();
            if (start >= limit)
                return kEndOfDataError;
            mSearchBuffer.clear();
            ResultCode result = read(&mSearchBuffer);
            if (result != kNoError)
                return result;
            UInt32 got = mSearchBuffer.getUsedByteCount();
            if (got < 4)
                return kEndOfDataError;
            const UInt8* bytes = static_cast<const UInt8*>(mSearchBuffer.getBytes());
            for (UInt32 i = 0; i + 4 <= got; i++) {
                if (start + i >= limit)
                    return kEndOfDataError;
                UInt32 word = sReadBE32(bytes + i);
                if (isValidHeader(word)) {
                    result = seekTo(start + i);
                    if (result != kNoError)
                        return result;
                    takeHeader(word);
                    return kNoError;
                }
            }
            result = seekTo(start + got - 3);
            if (result != kNoError)
                return result;
        }
    }

    bool matchesFirstFrame(UInt32 header) const
    {
        return (sVersionOf(header) == mFirstVersionIndex) && (sLayerOf(header) == mFirstLayerIndex) &&
               (sSampleRateIndexOf(header) == mFirstSampleRateIndex);
    }

    // Whether the frame at the position is followed by two more of its version, layer and rate (or by the
    // end of the stream). The source is left anywhere.
    bool startsConsistentRun(UInt64 position, UInt32 header)
    {
        UInt64 end = getAudioEnd();
        for (int next = 0; next < 2; next++) {
            position += getFrameLength(header);
            if (position + 4 > end)
                return true;
            if (seekTo(position) != kNoError)
                return false;
            mHeaderBuffer.clear();
            if ((read(&mHeaderBuffer) != kNoError) || (mHeaderBuffer.getUsedByteCount() < 4))
                return true;
            UInt32 word = sReadBE32(static_cast<const UInt8*>(mHeaderBuffer.getBytes()));
            if (sIsTrailingTag(word))
                return true;
            if (!isValidHeader(word) || (sVersionOf(word) != sVersionOf(header)) ||
                (sLayerOf(word) != sLayerOf(header)) ||
                (sSampleRateIndexOf(word) != sSampleRateIndexOf(header)))
                return false;
            header = word;
        }
        return true;
    }

    // Reads a VBR header in the Layer III frame at the position; the source is left anywhere.
    void readVBRHeader(UInt64 position)
    {
        bool singleChannel = ((mHeader >> 6) & 3) == kChannelModeSingleChannel;
        UInt32 offset = 4 + kSideInformationSizes[sIsMPEG1(mVersionIndex) ? 1 : 0][singleChannel ? 1 : 0];
        if (seekTo(position + offset) != kNoError)
            return;
        CAudioData buffer(kVBRHeaderReadSize);
        if (read(&buffer) != kNoError)
            return;
        const UInt8* bytes = static_cast<const UInt8*>(buffer.getBytes());
        UInt32 size = buffer.getUsedByteCount();
        if (size < 8)
            return;
        OSType id = sReadBE32(bytes);
        if ((id != 'Xing') && (id != 'Info')) {
            readVBRIHeader(position);
            return;
        }
        UInt32 flags = sReadBE32(bytes + 4);
        UInt32 at = 8;
        UInt32 needed = at + (((flags & 1) != 0) ? 4 : 0) + (((flags & 2) != 0) ? 4 : 0) +
                        (((flags & 4) != 0) ? kTableOfContentsCount : 0);
        if (size < needed)
            return;
        mVBRHeaderID = id;
        mVBRHeaderPosition = position;
        mVBRHeaderLength = getFrameLength(mHeader);
        if ((flags & 1) != 0) {
            mFrameCount = sReadBE32(bytes + at);
            mFrameCountFromHeader = (mFrameCount != 0);
            at += 4;
        }
        if ((flags & 2) != 0) {
            mDataLength = sReadBE32(bytes + at);
            mDataLengthFromHeader = true;
            at += 4;
        }
        if ((flags & 4) != 0) {
            mTableOfContents.assign(kTableOfContentsCount, 0);
            for (UInt32 i = 0; i < kTableOfContentsCount; i++)
                mTableOfContents[i] = UInt64(bytes[at + i]) * mDataLength / 256;
            mTableOfContentsCount = kTableOfContentsCount;
        }
        readLAMEHeader(bytes, size, needed + (((flags & 8) != 0) ? 4 : 0), offset);
    }

    // The Fraunhofer encoder's VBR header ("VBRI", version 1), 32 bytes after the frame header whatever the
    // side information's size. Its frame carries no audio either: a decoder that played it would put a
    // frame of silence before the audio. Its counts and table are not taken: the walk counts the frames
    // that are read.
    void readVBRIHeader(UInt64 position)
    {
        constexpr UInt32 kOffset = 4 + 32;
        UInt32 length = getFrameLength(mHeader);
        if ((length < kOffset + kVBRIHeaderSize) || (seekTo(position + kOffset) != kNoError))
            return;
        UInt8 bytes[kVBRIHeaderSize] = {};
        CAudioData buffer(bytes, sizeof(bytes), 0, 0, 0);
        if ((read(&buffer) != kNoError) || (buffer.getUsedByteCount() < sizeof(bytes)) ||
            (sReadBE32(bytes) != 'VBRI') || (bytes[4] != 0) || (bytes[5] != 1))
            return;
        mVBRHeaderID = 'VBRI';
        mVBRHeaderPosition = position;
        mVBRHeaderLength = length;
    }

    // The LAME header at `at` of the VBR header's bytes, when its encoder is one that writes the delays
    // there and it lies within the VBR header frame (whose length after `frameOffset` bounds it).
    void readLAMEHeader(const UInt8* bytes, UInt32 size, UInt32 at, UInt32 frameOffset)
    {
        UInt64 end = UInt64(frameOffset) + at + kLAMEHeaderDelaysEnd;
        if ((UInt64(at) + kLAMEHeaderDelaysEnd > size) || (end > mVBRHeaderLength))
            return;
        const UInt8* header = bytes + at;
        if ((std::memcmp(header, "LAME", 4) != 0) && (std::memcmp(header, "Lavf", 4) != 0) &&
            (std::memcmp(header, "Lavc", 4) != 0))
            return;
        const UInt8* delays = header + kLAMEHeaderDelaysOffset;
        mEncoderDelay = (UInt32(delays[0]) << 4) | (delays[1] >> 4);
        mEncoderPadding = (UInt32(delays[1] & 0x0F) << 8) | delays[2];
        mHasEncoderDelays = true;
    }

    // Whether the Layer III frame at the position carries a VBR header: a frame whose header and identifier
    // agree is the stream's first, even where one of the frames after it is damaged (then the first audio
    // frames would be taken for the encoder's delay and played). The VBR header is read, and the source
    // left anywhere.
    bool holdsVBRHeader(UInt64 position, UInt32 header)
    {
        takeHeader(header);
        if (mLayerIndex != 1)
            return false;
        readVBRHeader(position);
        return mVBRHeaderID != 0;
    }

    // Whether the bytes from `from` up to `to` are all zeros; the source is left anywhere.
    bool holdsOnlyZeros(UInt64 from, UInt64 to)
    {
        if (seekTo(from) != kNoError)
            return false;
        while (from < to) {
            mSearchBuffer.clear();
            if ((read(&mSearchBuffer) != kNoError) || (mSearchBuffer.getUsedByteCount() == 0))
                return false;
            const UInt8* bytes = static_cast<const UInt8*>(mSearchBuffer.getBytes());
            const UInt64 count = std::min<UInt64>(mSearchBuffer.getUsedByteCount(), to - from);
            if (std::any_of(bytes, bytes + count, [](UInt8 byte) { return byte != 0; }))
                return false;
            from += count;
        }
        return true;
    }

    // From the current position, the next frame readFrame hands out: past the VBR header frame and past
    // frames of another version, layer or rate. With afterFrame, the current position is where the frame
    // before ended: a frame found after other bytes than zeros there is lost with them, as decoders lose it
    // (its main data begins in the bytes before it, which are damage, and a decoder that finds the frame
    // after such bytes takes them for the start of the frame and fails on it). The source is left on it, its
    // header taken.
    ResultCode findNextAudioFrame(bool afterFrame)
    {
        UInt64 expected = getPosition();
        for (;;) {
            ResultCode result = synchronise(std::numeric_limits<UInt64>::max());
            if (result != kNoError)
                return result;
            const UInt64 position = getPosition();
            const bool where = afterFrame && (position == expected);
            if ((mVBRHeaderID != 0) && (position == mVBRHeaderPosition)) {
                expected = position + mVBRHeaderLength;
                afterFrame = true;
                result = seekTo(expected);
            } else if (!matchesFirstFrame(mHeader) && !where) {
                result = seek(1, 1);
            } else if (!matchesFirstFrame(mHeader) ||
                       (afterFrame && !where && !holdsOnlyZeros(expected, position))) {
                // A frame of another kind right where one was due is passed over whole; a frame after
                // damage is lost whole.
                expected = position + getFrameLength(mHeader);
                afterFrame = true;
                result = seekTo(expected);
            } else {
                UInt32 header = mHeader;
                result = seekTo(position);
                if (result == kNoError) {
                    takeHeader(header);
                    return kNoError;
                }
            }
            if (result != kNoError)
                return result;
        }
    }

    // The frame the source is on, its header taken, as the next one found.
    void addFrameStart()
    {
        const bool two = ((mHeader >> 6) & 3) != CMPEGAudioFrameScanner::kChannelModeSingleChannel;
        const UInt32 before = mTwoChannelFramesUpTo.empty() ? 0 : mTwoChannelFramesUpTo.back();
        mFrameStarts.push_back(getPosition());
        mTwoChannelFramesUpTo.push_back(before + (two ? 1 : 0));
    }

    bool holdsTwoChannels(UInt64 frame) const
    {
        const UInt32 before = (frame > 0) ? mTwoChannelFramesUpTo[frame - 1] : 0;
        return mTwoChannelFramesUpTo[frame] != before;
    }

    // Walks the frames until `count` are known or the stream ends, from the first audio frame on as
    // readFrame goes from the start; the source is left anywhere. Only failures of the source are failures.
    ResultCode findFrameStarts(UInt64 count)
    {
        if (mFrameStartsComplete || (mFrameStarts.size() >= count))
            return kNoError;
        UInt32 header = mHeader;
        ResultCode result = seekTo(mFrameStarts.empty() ? mFirstAudioFrame : mFrameStarts.back());
        if (result == kNoError)
            result = mFrameStarts.empty() ? findNextAudioFrame(false) : readHeader();
        if ((result == kNoError) && mFrameStarts.empty())
            addFrameStart();
        while ((result == kNoError) && (mFrameStarts.size() < count)) {
            // The header of the last frame found tells where the next one may start.
            result = seekTo(mFrameStarts.back() + getFrameLength(mHeader));
            if (result == kNoError)
                result = findNextAudioFrame(true);
            if (result == kNoError)
                addFrameStart();
        }
        if (result == kEndOfDataError) {
            mFrameStartsComplete = true;
            result = kNoError;
        }
        takeHeader(header);
        return result;
    }

    // Whether the source holds more after the VBR header frame at `first` than its byte count states, by
    // more than a sixteenth: files joined by appending one to another (a `cat` of two encodes), whose
    // first header speaks of the first part only. The audio then runs on through every frame after it, as
    // ffmpeg reads such a file: the first part's encoder delay is dropped at the start, but its count, and
    // so its padding, are not taken. The bytes are counted from the end of the frame's header. Less than a
    // sixteenth more (a tag or a little junk after the frames) leaves the header's count standing.
    bool holdsMoreThanStated(UInt64 first) const
    {
        if (!mDataLengthFromHeader)
            return false;
        const UInt64 end = getLength();
        const UInt64 held = (end > first + 4) ? end - first - 4 : 0;
        return (held > mDataLength) && (held - mDataLength > (mDataLength >> 4));
    }

    // Whether a frame that starts three consistent ones lies right where the VBR header frame's stated
    // bytes end, past the frames it counts; the source is left anywhere.
    bool framesFollowStatedBytes(UInt64 first)
    {
        if (!mDataLengthFromHeader || (mDataLength > std::numeric_limits<UInt64>::max() - first))
            return false;
        const UInt64 end = first + mDataLength;
        if ((end + 4 > getLength()) || (seekTo(end) != kNoError) || (readHeader() != kNoError) ||
            !isValidHeader(mHeader) || !matchesFirstFrame(mHeader))
            return false;
        return startsConsistentRun(end, mHeader);
    }

    // What the LAME header states of the first part's ends. Its padding ends the part only where the VBR
    // header counts the frames: a count the walk made may have met damage or a cut. Where frames follow the
    // counted ones, the part is the counted frames.
    SPartEnds getPartEnds() const
    {
        SPartEnds ends;
        ends.mPriming = mEncoderDelay;
        ends.mPadding = mEncoderPadding;
        ends.mDecoderLag = kDecoderDelay;
        ends.mCounted = mFrameCountFromHeader;
        ends.mSamples = mFramesFollowCount ? mStatedSamples : mTotalSamples;
        ends.mMoreFollow = mFramesFollowCount;
        return ends;
    }

    void forgetStream()
    {
        clearHeader();
        mHasEncoderDelays = false;
        mFrameCountFromHeader = false;
        mDataLengthFromHeader = false;
        mFramesFollowCount = false;
        mStatedSamples = 0;
        mFrameCount = 0;
        mTotalSamples = 0;
        mVBRHeaderID = 0;
        mVBRHeaderLength = 0;
        mTableOfContentsCount = 0;
        mTableOfContents.clear();
    }

    // Keeps the walk for the stream where it found more frames than were kept, and more than a map kept
    // by another scanner of it holds.
    void keepWalk()
    {
        if (!mIdentity || ((mFrameStarts.size() <= mKeptFrames) && (mFrameStartsComplete == mKeptComplete)))
            return;
        const std::shared_ptr<const SMPEGAudioWalk> kept =
            findKeptStreamMap<SMPEGAudioWalk>(*mIdentity, EStreamMapKind::kMPEGAudio);
        mKeptFrames = mFrameStarts.size();
        mKeptComplete = mFrameStartsComplete;
        if (kept && (kept->mFrameStartsComplete || (kept->mFrameStarts.size() >= mFrameStarts.size())))
            return;
        keepStreamMap(*mIdentity, EStreamMapKind::kMPEGAudio,
                      std::make_shared<const SMPEGAudioWalk>(static_cast<const SMPEGAudioWalk&>(*this)));
    }

    // Takes the walk kept for the stream, if any, and stands on the first audio frame as the opening leaves
    // the source; false when none is kept.
    bool takeKeptWalk()
    {
        if (!mIdentity)
            return false;
        const std::shared_ptr<const SMPEGAudioWalk> kept =
            findKeptStreamMap<SMPEGAudioWalk>(*mIdentity, EStreamMapKind::kMPEGAudio);
        if (!kept)
            return false;
        static_cast<SMPEGAudioWalk&>(*this) = *kept;
        mKeptFrames = mFrameStarts.size();
        mKeptComplete = mFrameStartsComplete;
        if (seekTo(mFirstAudioFrame) != kNoError) {
            clearHeader();
            return true;
        }
        standOnFirstAudioFrame();
        warnOfTrimPassingSamples();
        return true;
    }

    // The source on the first audio frame, as the opening leaves it.
    void standOnFirstAudioFrame()
    {
        mAfterFrame = true;
        mNextFrame = 0;
        if (readHeader() != kNoError)
            clearHeader();
    }

    void warnOfTrimPassingSamples() const
    {
        if (mHasEncoderDelays && !trimFits(getPartEnds()))
            LogWarning(CString("MP3 - the LAME header's encoder delay and padding (") +
                           CString(mEncoderDelay) + CString(" and ") + CString(mEncoderPadding) +
                           CString(" samples) pass the ") + CString(mTotalSamples) +
                           CString(" samples of the stream: it is read whole"),
                       CString());
    }
};

//----------------------------------------------------------------------------------------------------------------------

bool CMPEGAudioFrameScanner::isValidHeader(UInt32 header)
{
    return (header > 0xFFDFFFFF) && (sVersionOf(header) != 1) && (sLayerOf(header) != 0) &&
           (sBitRateIndexOf(header) != 0) && (sBitRateIndexOf(header) != 15) &&
           (sSampleRateIndexOf(header) != 3);
}

UInt32 CMPEGAudioFrameScanner::getFrameLength(UInt32 header)
{
    if (!isValidHeader(header))
        return 0;
    UInt32 version = sVersionOf(header);
    UInt32 layer = sLayerOf(header);
    UInt32 mpeg1 = sIsMPEG1(version) ? 1 : 0;
    UInt32 bitRate = sBitRate(version, layer, sBitRateIndexOf(header));
    UInt32 sampleRate = kSampleRates[version][sSampleRateIndexOf(header)];
    UInt32 padding = (header >> 9) & 1;
    return (kLengthCoefficients[mpeg1][layer] * bitRate / sampleRate + padding) * kSlotSizes[layer];
}

CMPEGAudioFrameScanner::CMPEGAudioFrameScanner(const SMPEGAudioFrameScannerCallbacks& callbacks)
    : mInternals(std::make_unique<SInternals>())
{
    mInternals->mCallbacks = callbacks;
}

// What this scanner walked past what was kept (a read that stopped before the end) is left for the next.
CMPEGAudioFrameScanner::~CMPEGAudioFrameScanner()
{
    mInternals->keepWalk();
}

std::unique_ptr<CMPEGAudioFrameScanner>
CMPEGAudioFrameScanner::open(const SMPEGAudioFrameScannerCallbacks& callbacks)
{
    std::unique_ptr<CMPEGAudioFrameScanner> scanner(new CMPEGAudioFrameScanner(callbacks));
    if ((callbacks.mGetLength != nullptr) && (callbacks.mSeek != nullptr) &&
        (callbacks.mGetPosition != nullptr) && (callbacks.mRead != nullptr))
        scanner->runOpening();
    return scanner;
}

namespace {

// The ID3 tag reader's byte source over the scanner's callbacks.
struct SID3Source
{
    const SMPEGAudioFrameScannerCallbacks* mCallbacks;

    static UInt64 sGetSize(void* context)
    {
        auto& callbacks = *static_cast<SID3Source*>(context)->mCallbacks;
        return callbacks.mGetLength(callbacks.mContext);
    }
    static ResultCode sSeek(void* context, SInt32 mode, UInt64 offset)
    {
        auto& callbacks = *static_cast<SID3Source*>(context)->mCallbacks;
        if ((mode != kID3TagSourceSeekFromStart) || (offset > UInt64(std::numeric_limits<SInt64>::max())))
            return kID3TagSourceOutOfRangeError;
        return callbacks.mSeek(callbacks.mContext, 0, SInt64(offset));
    }
    static ResultCode sRead(void* context, void* buffer, UInt64 count)
    {
        auto& callbacks = *static_cast<SID3Source*>(context)->mCallbacks;
        if (count > std::numeric_limits<UInt32>::max())
            return kID3TagSourceOutOfRangeError;
        CAudioData data(buffer, UInt32(count), 0, 0, 0);
        ResultCode result = callbacks.mRead(callbacks.mContext, &data);
        if (result != kNoError)
            return result;
        return (data.getUsedByteCount() == count) ? kNoError : kID3TagSourceOutOfRangeError;
    }
};

} // namespace

void CMPEGAudioFrameScanner::runOpening()
{
    SInternals& in = *mInternals;
    SAudioStreamIdentity identity;
    if ((in.mCallbacks.mGetIdentity != nullptr) &&
        in.mCallbacks.mGetIdentity(in.mCallbacks.mContext, &identity))
        in.mIdentity = identity;
    if (in.takeKeptWalk())
        return;
    in.mDataLength = in.getLength();
    if (in.seek(0, 0) != kNoError)
        return;

    SID3Source id3{&in.mCallbacks};
    in.mAudioStart =
        readID3v2TagData(SID3Source::sGetSize, SID3Source::sSeek, SID3Source::sRead, &id3).getLength();
    in.mDataLength -= std::min(in.mDataLength, in.mAudioStart);
    const UInt64 sourceDataLength = in.mDataLength;

    // The first frame: one whose header is followed by two more of its kind, within the search span. One
    // header alone is four bytes any file may hold.
    UInt64 searchFrom = in.mAudioStart;
    UInt64 limit = in.mAudioStart + kFirstFrameSearchLimit;
    UInt64 first = 0;
    for (;;) {
        if ((in.seekTo(searchFrom) != kNoError) || (in.synchronise(limit) != kNoError)) {
            in.forgetStream();
            return;
        }
        first = in.getPosition();
        UInt32 header = in.mHeader;
        if (in.startsConsistentRun(first, header) || in.holdsVBRHeader(first, header)) {
            in.takeHeader(header);
            break;
        }
        searchFrom = first + 1;
    }
    in.mFirstVersionIndex = in.mVersionIndex;
    in.mFirstLayerIndex = in.mLayerIndex;
    in.mFirstSampleRateIndex = in.mSampleRateIndex;

    UInt64 audio = first;
    if (in.mLayerIndex == 1) {
        UInt32 header = in.mHeader;
        in.readVBRHeader(first);
        in.takeHeader(header);
        if (in.mFrameCountFromHeader && in.holdsMoreThanStated(first)) {
            // Its count is walked instead, as when the header gives none.
            in.mFrameCount = 0;
            in.mFrameCountFromHeader = false;
            in.mDataLength = sourceDataLength;
        } else if (in.mFrameCountFromHeader && in.framesFollowStatedBytes(first)) {
            // A little more appended: the count's padding is dropped where it lies, and the frames after
            // it play on, as ffmpeg reads such a file. The walk counts them all.
            in.mFramesFollowCount = true;
            in.mStatedSamples =
                UInt64(in.mFrameCount) * kSamplesPerFrame[sIsMPEG1(in.mFirstVersionIndex) ? 1 : 0][1];
            in.mFrameCount = 0;
        }
        in.takeHeader(header);
        if (in.mVBRHeaderID != 0) {
            // The VBR header frame holds no audio: the stream's frames start after it. Where it was taken
            // without two consistent frames after it (one of them damaged), they start with the first frame
            // of three consistent ones, as at the start: a frame followed by damage is passed over with it,
            // as decoders that check the first frames pass it over, and a header found inside a damaged
            // frame's bytes is no frame at all.
            const bool consistent = in.startsConsistentRun(first, header);
            in.takeHeader(header);
            const UInt64 audioLimit = first + in.mVBRHeaderLength + kFirstFrameSearchLimit;
            searchFrom = first + in.mVBRHeaderLength;
            for (;;) {
                if ((in.seekTo(searchFrom) != kNoError) || (in.synchronise(audioLimit) != kNoError)) {
                    in.forgetStream();
                    return;
                }
                audio = in.getPosition();
                if (consistent || in.startsConsistentRun(audio, in.mHeader))
                    break;
                searchFrom = audio + 1;
            }
        }
    }
    if (in.seekTo(audio) != kNoError) {
        in.forgetStream();
        return;
    }
    in.mFirstAudioFrame = audio;

    // The frames readFrame hands out, found as it finds them and kept for the seeks: a count that stopped
    // at damage or took frames it passes over would state another length than a read holds. A last frame
    // cut short counts: the stream states it, and a read that ends before it tells the loss. Where the VBR
    // header counts them, only the first is found now (readFrame and seekToSample go on from it).
    const UInt64 walked = (in.mFrameCount == 0) ? UInt64(std::numeric_limits<UInt32>::max()) : UInt64(1);
    (void)in.findFrameStarts(walked);
    if (in.mFrameCount == 0)
        in.mFrameCount = UInt32(std::min<size_t>(in.mFrameStarts.size(), std::numeric_limits<UInt32>::max()));
    if (in.seekTo(audio) != kNoError) {
        in.clearHeader();
        return;
    }
    in.standOnFirstAudioFrame();
    in.mTotalSamples = UInt64(in.mFrameCount) * getSamplesPerFrame();
    in.warnOfTrimPassingSamples();
    in.keepWalk();
}

ResultCode CMPEGAudioFrameScanner::readFrame(CAudioData* buffer)
{
    SInternals& in = *mInternals;
    ResultCode result = in.findNextAudioFrame(in.mAfterFrame);
    // Frames handed out one after the other from a known one are the frames the walk finds: a read from the
    // start leaves every frame's start for the seeks after it.
    if ((result == kEndOfDataError) && in.mNextFrame && (*in.mNextFrame == in.mFrameStarts.size()) &&
        !in.mFrameStartsComplete) {
        in.mFrameStartsComplete = true;
        in.keepWalk();
    }
    if (result != kNoError) {
        in.mNextFrame.reset();
        return result;
    }
    if (in.mNextFrame) {
        const UInt64 frame = *in.mNextFrame;
        if ((frame == in.mFrameStarts.size()) && (frame > 0) && !in.mFrameStartsComplete)
            in.addFrameStart();
        else if ((frame >= in.mFrameStarts.size()) || (in.mFrameStarts[frame] != in.getPosition()))
            in.mNextFrame.reset();
    }
    const UInt32 length = getFrameLength(in.mHeader);
    buffer->setCapacity(length, true);
    buffer->clear();
    result = in.read(buffer);
    if (result != kNoError) {
        in.mNextFrame.reset();
        return result;
    }
    in.mAfterFrame = true;
    // A frame cut short at the end of the source is no frame: a decoder would make the bytes it lacks
    // zeros, and pass that for its audio.
    if (buffer->getUsedByteCount() < length) {
        in.mNextFrame.reset();
        buffer->clear();
        return kEndOfDataError;
    }
    if (in.mNextFrame)
        ++*in.mNextFrame;
    buffer->setPacketCount(1);
    buffer->setFrameCount(getSamplesPerFrame());
    return kNoError;
}

ResultCode CMPEGAudioFrameScanner::seekToSample(UInt64 sample, UInt64& firstSample)
{
    SInternals& in = *mInternals;
    firstSample = 0;
    // The current header is gone at the end of the stream: the frames are the first frame's kind.
    bool layer3 = (in.mFirstLayerIndex == 1);
    UInt32 samplesPerFrame = kSamplesPerFrame[sIsMPEG1(in.mFirstVersionIndex) ? 1 : 0][in.mFirstLayerIndex];
    if (samplesPerFrame == 0)
        return kEndOfDataError;
    UInt64 frame = sample / samplesPerFrame;
    in.mNextFrame.reset();
    ResultCode result = in.findFrameStarts(frame + 1);
    in.keepWalk();
    if (result != kNoError)
        return result;
    if (frame >= in.mFrameStarts.size())
        return kEndOfDataError;

    // The synthesis filter bank of every layer carries the last 15 blocks of 32 samples of each channel into
    // that channel's next block: one frame before covers them, but for Layer I, whose frames of 384 samples
    // need two. A frame of one channel carries the first channel's on and leaves the second's as it was, so
    // in a stream whose frames change between one channel and two, the next frame of two channels takes
    // the second channel's history from the last frames that held it, however far before: decoding starts
    // there too, unless no frame before holds two channels (the decoder then starts that channel from
    // silence either way). That walk is bounded: past kMostSecondChannelFrames frames back it stops, so that
    // a seek in a long single-channel passage decodes no more than that many frames first, wherever the
    // last stereo frame lies. A read that starts in such a passage then starts the next stereo frame's second
    // channel from silence, where the whole read carries on the history of the stereo audio before the
    // passage. A Layer III granule of 576 samples also adds the overlap of the granule before,
    // so the first granule a channel decodes is not its whole-read self, and the history starts after it.
    // The first of those frames takes its main data from up to 511 bytes of the frames before it, and what
    // the decoder keeps of them for the frames after depends on how it decoded them: in damaged frames
    // whose data overruns its stated length, on their own reservoir too. Decoding starts two reservoirs
    // back. Each frame before those holds its length less the header, a CRC and the side information as
    // main data at most.
    constexpr UInt64 kSynthesisHistory = 15 * 32;
    const UInt64 history = kSynthesisHistory + (layer3 ? 576 : 0);
    constexpr UInt64 kReservoirBytes = 2 * 511;
    constexpr UInt64 kLargestFrameOverhead = 4 + 2 + 32;
    UInt64 first = frame;
    UInt64 firstChannelHistory = 0, secondChannelHistory = 0;
    while ((first > 0) && ((firstChannelHistory < history) ||
                           ((secondChannelHistory < history) && (in.mTwoChannelFramesUpTo[first - 1] > 0) &&
                            (frame - first < kMostSecondChannelFrames)))) {
        first--;
        firstChannelHistory += samplesPerFrame;
        if (in.holdsTwoChannels(first))
            secondChannelHistory += samplesPerFrame;
    }
    UInt64 bytes = 0;
    const UInt32 header = in.mHeader;
    while (layer3 && (first > 0) && (bytes < kReservoirBytes)) {
        first--;
        // The frame's own length: the bytes up to the next frame handed out may hold frames lost with
        // damage, whose main data the decoder never had.
        result = in.seekTo(in.mFrameStarts[first]);
        if (result == kNoError)
            result = in.readHeader();
        if (result != kNoError)
            return result;
        UInt64 length = getFrameLength(in.mHeader);
        bytes += (length > kLargestFrameOverhead) ? length - kLargestFrameOverhead : 0;
    }
    in.takeHeader(header);
    firstSample = first * samplesPerFrame;
    in.mAfterFrame = true;
    result = in.seekTo(in.mFrameStarts[first]);
    if (result == kNoError)
        in.mNextFrame = first;
    return result;
}

ResultCode CMPEGAudioFrameScanner::seek(UInt64 samplePosition)
{
    SInternals& in = *mInternals;
    UInt64 byte = 0;
    if (in.mTotalSamples > 0) {
        if (!in.mTableOfContents.empty()) {
            UInt64 index = std::min<UInt64>(
                UInt64((unsigned __int128)(kTableOfContentsCount)*samplePosition / in.mTotalSamples),
                kTableOfContentsCount - 1);
            byte = in.mTableOfContents[index];
        } else {
            byte = UInt64((unsigned __int128)(in.mDataLength) * samplePosition / in.mTotalSamples);
        }
    }
    if (byte > std::numeric_limits<UInt64>::max() - in.mAudioStart)
        return kEndOfDataError;
    // Anywhere in a frame: the next frame found is not due anywhere in particular.
    in.mAfterFrame = false;
    in.mNextFrame.reset();
    return in.seekTo(in.mAudioStart + byte);
}

bool CMPEGAudioFrameScanner::hasTableOfContents() const
{
    return mInternals->mTableOfContentsCount != 0;
}

OSType CMPEGAudioFrameScanner::getVBRHeaderID() const
{
    return mInternals->mVBRHeaderID;
}

bool CMPEGAudioFrameScanner::isHeaderValid() const
{
    return isValidHeader(mInternals->mHeader);
}

UInt32 CMPEGAudioFrameScanner::getFrameCount() const
{
    return mInternals->mFrameCount;
}

UInt64 CMPEGAudioFrameScanner::getTotalSamples() const
{
    return mInternals->mTotalSamples;
}

UInt32 CMPEGAudioFrameScanner::getSamplesPerFrame() const
{
    if (!isHeaderValid())
        return 0;
    return kSamplesPerFrame[sIsMPEG1(mInternals->mVersionIndex) ? 1 : 0][mInternals->mLayerIndex];
}

Float32 CMPEGAudioFrameScanner::getSampleRate() const
{
    return Float32(kSampleRates[mInternals->mVersionIndex][mInternals->mSampleRateIndex]) *
           (isHeaderValid() ? 1 : 0);
}

UInt32 CMPEGAudioFrameScanner::getChannelMode() const
{
    return (mInternals->mHeader >> 6) & 3;
}

UInt32 CMPEGAudioFrameScanner::getBitRate() const
{
    if (!isHeaderValid())
        return 0;
    return sBitRate(mInternals->mVersionIndex, mInternals->mLayerIndex, mInternals->mBitRateIndex);
}

UInt64 CMPEGAudioFrameScanner::getAudioStart() const
{
    return mInternals->mAudioStart;
}

UInt64 CMPEGAudioFrameScanner::getDataLength() const
{
    return mInternals->mDataLength;
}

bool CMPEGAudioFrameScanner::getEncoderDelayAndPadding(UInt32& delay, UInt32& padding) const
{
    delay = mInternals->mEncoderDelay;
    padding = mInternals->mEncoderPadding;
    return mInternals->mHasEncoderDelays;
}

SAudioStreamTrim CMPEGAudioFrameScanner::getTrim() const
{
    if (!mInternals->mHasEncoderDelays)
        return {};
    return trimPartEnds(mInternals->getPartEnds());
}
