// The walk of an MPEG audio stream's frames, kept for the run by the stream's identity, and the reads and
// seeks that go by it.
#include "media/mp3/CMPEGAudioFrameScannerRecords.h"

#include "media/KeptStreamMaps.h"
#include "toolbox/CLogFile.h"

#include <limits>
#include <memory>

using namespace mpegaudio;

void CMPEGAudioFrameScanner::SInternals::addFrameStart()
{
    const bool two = ((mHeader >> 6) & 3) != CMPEGAudioFrameScanner::kChannelModeSingleChannel;
    const UInt32 before = mTwoChannelFramesUpTo.empty() ? 0 : mTwoChannelFramesUpTo.back();
    mFrameStarts.push_back(getPosition());
    mTwoChannelFramesUpTo.push_back(before + (two ? 1 : 0));
}

bool CMPEGAudioFrameScanner::SInternals::holdsTwoChannels(UInt64 frame) const
{
    const UInt32 before = (frame > 0) ? mTwoChannelFramesUpTo[frame - 1] : 0;
    return mTwoChannelFramesUpTo[frame] != before;
}

ResultCode CMPEGAudioFrameScanner::SInternals::findFrameStarts(UInt64 count)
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
        if (mMetPartOfAnotherKind)
            mPartOfAnotherKindSamples = countPartSamples(*mPartOfAnotherKind);
    }
    takeHeader(header);
    return result;
}

void CMPEGAudioFrameScanner::SInternals::keepWalk()
{
    if (!mIdentity || ((mFrameStarts.size() <= mKeptFrames) && (mFrameStartsComplete == mKeptComplete)) ||
        !isSettledStreamIdentity(*mIdentity))
        return;
    const std::shared_ptr<const SWalk> kept =
        findKeptStreamMap<SWalk>(*mIdentity, EStreamMapKind::kMPEGAudio);
    mKeptFrames = mFrameStarts.size();
    mKeptComplete = mFrameStartsComplete;
    if (kept && (kept->mFrameStartsComplete || (kept->mFrameStarts.size() >= mFrameStarts.size())))
        return;
    auto walk = std::make_shared<const SWalk>(static_cast<const SWalk&>(*this));
    const size_t bytes = sizeof(SWalk) + walk->mTableOfContents.capacity() * sizeof(UInt64) +
                         walk->mFrameStarts.capacity() * sizeof(UInt64) +
                         walk->mTwoChannelFramesUpTo.capacity() * sizeof(UInt32);
    keepStreamMap(*mIdentity, EStreamMapKind::kMPEGAudio, std::move(walk), bytes);
}

bool CMPEGAudioFrameScanner::SInternals::takeKeptWalk()
{
    if (!mIdentity)
        return false;
    const std::shared_ptr<const SWalk> kept =
        findKeptStreamMap<SWalk>(*mIdentity, EStreamMapKind::kMPEGAudio);
    if (!kept)
        return false;
    static_cast<SWalk&>(*this) = *kept;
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

void CMPEGAudioFrameScanner::SInternals::standOnFirstAudioFrame()
{
    mAfterFrame = true;
    mNextFrame = 0;
    if (readHeader() != kNoError)
        clearHeader();
}

void CMPEGAudioFrameScanner::SInternals::warnOfPartOfAnotherKind() const
{
    auto describe = [](bool single, UInt32 rate) {
        return CString(single ? "1 channel" : "2 channels") + CString(" at ") + CString(rate) +
               CString(" Hz");
    };
    LogWarning(
        CString("MP3 - frames of ") +
            describe(isSingleChannel(mHeader), kSampleRates[versionOf(mHeader)][sampleRateIndexOf(mHeader)]) +
            CString(" begin at byte ") + CString(mPartOfAnotherKind.value_or(0)) +
            CString(" of the stream, after frames of ") +
            describe(mFirstSingleChannel, kSampleRates[mFirstVersionIndex][mFirstSampleRateIndex]) +
            CString(": the audio read ends there"),
        CString());
}

ResultCode CMPEGAudioFrameScanner::readFrame(CAudioData* buffer)
{
    SInternals& in = *mInternals;
    ResultCode result = in.findNextAudioFrame(in.mAfterFrame);
    if (in.mMetPartOfAnotherKind)
        in.warnOfPartOfAnotherKind();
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
    UInt32 samplesPerFrame = kSamplesPerFrame[isMPEG1(in.mFirstVersionIndex) ? 1 : 0][in.mFirstLayerIndex];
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
