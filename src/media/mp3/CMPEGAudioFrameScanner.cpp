// Opening an MPEG audio stream: the first frame found after an ID3v2 tag, the VBR header in it and what its
// stated size makes of the stream's count; and the frame header's own fields.
#include "media/mp3/CMPEGAudioFrameScannerRecords.h"

#include "tags/id3/ID3TagReader.h"

#include <algorithm>
#include <limits>

using namespace mpegaudio;

namespace {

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
constexpr UInt32 kLengthCoefficients[2][4] = {{0, 72, 144, 12}, {0, 144, 144, 12}};
constexpr UInt32 kSlotSizes[4] = {0, 1, 1, 4};

UInt32 sBitRate(UInt32 version, UInt32 layer, UInt32 index)
{
    if ((version == 1) || (layer == 0))
        return 0;
    return UInt32(isMPEG1(version) ? kMPEG1BitRates[layer][index] : kMPEG2BitRates[layer][index]) * 1000;
}

} // namespace

void CMPEGAudioFrameScanner::SInternals::forgetStream()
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
    mPartOfAnotherKind.reset();
    mPartOfAnotherKindSamples = 0;
}

//----------------------------------------------------------------------------------------------------------------------

bool CMPEGAudioFrameScanner::isValidHeader(UInt32 header)
{
    return (header > 0xFFDFFFFF) && (versionOf(header) != 1) && (layerOf(header) != 0) &&
           (bitRateIndexOf(header) != 0) && (bitRateIndexOf(header) != 15) &&
           (sampleRateIndexOf(header) != 3);
}

UInt32 CMPEGAudioFrameScanner::getFrameLength(UInt32 header)
{
    if (!isValidHeader(header))
        return 0;
    UInt32 version = versionOf(header);
    UInt32 layer = layerOf(header);
    UInt32 mpeg1 = isMPEG1(version) ? 1 : 0;
    UInt32 bitRate = sBitRate(version, layer, bitRateIndexOf(header));
    UInt32 sampleRate = kSampleRates[version][sampleRateIndexOf(header)];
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

    // The first frame: one whose header is followed by two more of its kind, one that holds a VBR header, or
    // the first of two before damage that the walk reads on past. One header alone is four bytes any file may
    // hold. A stream after an ID3v2 tag (its own, or one before the bytes the file hands over) is an MP3 a
    // tagger wrote: it may start anywhere after the tag (one that states less than it takes, a picture or
    // other data before the audio), and is searched for as far as the file goes. Without one only the span
    // decoders search is: every file an import can't tell by its name is offered here, and one of another
    // kind is not read to its end.
    const bool afterTag = (in.mAudioStart > 0) || (in.mIdentity && (in.mIdentity->mStreamStart > 0));
    const UInt64 searchEnd = afterTag ? in.getLength() : std::min(in.getLength(), kFirstFrameSkipSpan + 4);
    UInt64 first = 0;
    bool afterOtherBytes = false;
    if (in.findStreamStart(in.mAudioStart, searchEnd, true, first, afterOtherBytes) != kNoError) {
        in.forgetStream();
        return;
    }
    if (afterOtherBytes && (first - in.mAudioStart >= kFirstFrameSkipSpan)) {
        // Past the span decoders skip: the frame is lost with the bytes before it, and what it holds (a VBR
        // header) with it. The stream starts with the next run.
        const UInt64 next = first + getFrameLength(in.mHeader);
        if (in.findStreamStart(next, searchEnd, false, first, afterOtherBytes) != kNoError) {
            in.forgetStream();
            return;
        }
    }
    in.mFirstVersionIndex = in.mVersionIndex;
    in.mFirstLayerIndex = in.mLayerIndex;
    in.mFirstSampleRateIndex = in.mSampleRateIndex;
    in.mFirstSingleChannel = isSingleChannel(in.mHeader);

    UInt64 audio = first;
    if (in.mLayerIndex == 1) {
        UInt32 header = in.mHeader;
        in.readVBRHeader(first);
        in.takeHeader(header);
        // The header speaks of its own part: where the file holds more (another encode appended to it), the
        // timeline decides whether its count stands.
        const SStatedPartCount count = decideStatedPartCount(in.getStatedPartSize(first));
        if (in.mFrameCountFromHeader && !count.mCounted) {
            // Its count is walked instead, as when the header gives none.
            in.mFrameCount = 0;
            in.mFrameCountFromHeader = false;
            in.mDataLength = sourceDataLength;
        } else if (count.mMoreFollow) {
            // A little more appended: the count's padding is dropped where it lies, and the frames after
            // it play on, as ffmpeg reads such a file. The walk counts them all.
            in.mFramesFollowCount = true;
            in.mStatedSamples =
                UInt64(in.mFrameCount) * kSamplesPerFrame[isMPEG1(in.mFirstVersionIndex) ? 1 : 0][1];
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
            const UInt64 after = first + in.mVBRHeaderLength;
            ResultCode found = kNoError;
            if (consistent) {
                found = in.seekTo(after);
                if (found == kNoError)
                    found = in.synchronise(in.getLength());
                audio = in.getPosition();
            } else {
                found = in.findStreamStart(after, afterTag ? in.getLength() : after + kFirstFrameSkipSpan,
                                           false, audio, afterOtherBytes);
            }
            if (found != kNoError) {
                in.forgetStream();
                return;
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
    in.mTotalSamples = UInt64(in.mFrameCount) * getSamplesPerFrame() + in.mPartOfAnotherKindSamples;
    in.warnOfTrimPassingSamples();
    in.keepWalk();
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
    return kSamplesPerFrame[isMPEG1(mInternals->mVersionIndex) ? 1 : 0][mInternals->mLayerIndex];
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
