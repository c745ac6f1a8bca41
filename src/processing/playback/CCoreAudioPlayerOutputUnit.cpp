#include "processing/playback/CCoreAudioPlayerOutputUnit.h"

#include "platform/AudioOutput.h"
#include "processing/playback/CCoreAudioPlayerReaderThread.h"
#include "processing/playback/PlaybackPreferences.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CPreferences.h"
#include "toolbox/ResultCodes.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// How long a control operation waits for the render callback to come out before it gives up on the ring.
// A render takes microseconds; only a stuck device thread takes longer.
constexpr auto kRenderWaitLimit = std::chrono::seconds(1);

enum PlayState : UInt32 {
    kPlayStateStopped = 0,
    kPlayStatePlaying = 1,
    kPlayStatePaused = 2,
};

ResultCode sStatusCode(SInt32 status)
{
    return makeOSStatusResultCode(status);
}

// A time as a sample count at the rate: a sample count at another rate keeps its time, seconds are
// counted at the rate.
SInt64 sSamplesAt(const CTimeInfo& time, Float32 rate)
{
    // No rate before the input format is known, and no samples either.
    if (rate <= 0)
        return 0;
    CTimeInfo copy = time;
    copy.setSampleRate(rate);
    return copy.getSampleCount();
}

} // namespace

// What the render callback shares with the control operations. Every word both sides touch is atomic;
// the callback never waits for any of them.
struct SCoreAudioPlayerRenderState
{
    AudioRingBuffer* mRing = nullptr;
    CCoreAudioPlayerReaderThread* mReader = nullptr;
    std::atomic<UInt32> mPlayState{kPlayStateStopped};
    std::atomic<bool> mInCallback{false};
    // Set by a control operation that works on the ring: the callback then stays away from it.
    std::atomic<bool> mControlHoldsRing{false};
    // The list a render reads the ring through, one buffer per ring: made with the reader, so that the
    // callback never allocates.
    std::unique_ptr<platform::SAudioBuffer[]> mRingBuffers;
    platform::SAudioBufferList mRingList;
    std::atomic<SInt64> mPlaybackHead{0};
    std::atomic<SInt64> mRangeStart{0};
    std::atomic<bool> mEndReached{false};
    // One per channel, made with the reader and unchanged in size while it lives.
    std::unique_ptr<std::atomic<Float32>[]> mGains;
    UInt32 mChannels = 0;
    bool mFloatSamples = false;
};

struct CCoreAudioPlayerOutputUnit::SInternals
{
    std::unique_ptr<platform::AudioOutput> mOutput;
    platform::SAudioStreamFormat mInputFormat;
    platform::SAudioStreamFormat mDeviceFormat;
    bool mStarted = false;
    CTimeInfo mEndTime;
    Float32 mSampleRate = 0;
    UInt32 mSavedPlayState = kPlayStateStopped;
    SCoreAudioPlayerRenderState mRender;
    std::unique_ptr<CCoreAudioPlayerReaderThread> mReader;
    // The one input format offered, refreshed from the device.
    std::unique_ptr<CAudioTrackMediaInfo> mOfferedFormat;
};

namespace {

// Posts a change of the reader's state, after the controls posted before it; with flush the ring is emptied
// first.
void sPostState(CCoreAudioPlayerReaderThread* reader, CCoreAudioPlayerReaderThread::State state, bool flush)
{
    if (reader == nullptr)
        return;
    CCoreAudioPlayerReaderThread::SControl control;
    control.mKind = CCoreAudioPlayerReaderThread::SControl::kState;
    control.mState = state;
    control.mFlush = flush;
    reader->post(control, flush);
}

void sSilence(platform::SAudioBufferList& ioData, UInt32& ioActionFlags)
{
    for (UInt32 i = 0; i < ioData.mCount; ++i)
        if (ioData.mBuffers[i].mData != nullptr)
            std::memset(ioData.mBuffers[i].mData, 0, ioData.mBuffers[i].mDataByteSize);
    ioActionFlags |= platform::kAudioOutputActionOutputIsSilence;
}

// Copies one buffer read from the ring into the device's buffer, with the channel gains when the samples
// are floats, and silences what the read didn't fill.
void sCopyToDevice(const SCoreAudioPlayerRenderState& state, const platform::SAudioBuffer& from,
                   platform::SAudioBuffer& to, UInt32 bufferIndex, bool interleaved)
{
    UInt32 bytes = std::min(from.mDataByteSize, to.mDataByteSize);
    if (state.mFloatSamples && state.mChannels > 0) {
        const auto* source = static_cast<const Float32*>(from.mData);
        auto* target = static_cast<Float32*>(to.mData);
        UInt32 count = bytes / sizeof(Float32);
        if (interleaved) {
            for (UInt32 i = 0; i < count; ++i)
                target[i] = source[i] * state.mGains[i % state.mChannels].load(std::memory_order_relaxed);
        } else {
            Float32 gain = (bufferIndex < state.mChannels)
                               ? state.mGains[bufferIndex].load(std::memory_order_relaxed)
                               : 1.0f;
            for (UInt32 i = 0; i < count; ++i)
                target[i] = source[i] * gain;
        }
    } else {
        std::memcpy(to.mData, from.mData, bytes);
    }
    std::memset(static_cast<UInt8*>(to.mData) + bytes, 0, to.mDataByteSize - bytes);
}

// On the device's real-time thread. It must never wait: no allocation, no lock, no log line, no system
// call that can block (the reader is woken through a semaphore, which never blocks its poster). The
// frames are copied into the device's own buffers and consumed before the callback returns: a device
// copies from the buffers it is handed after the callback is out, and by then a seek may have given the
// ring back to the reader, which writes over whatever the ring held.
SInt32 sRender(void* refCon, UInt32& ioActionFlags, UInt32 frameCount, platform::SAudioBufferList& ioData)
{
    auto* state = static_cast<SCoreAudioPlayerRenderState*>(refCon);
    state->mInCallback.store(true);
    if (state->mControlHoldsRing.load() || state->mRing == nullptr ||
        state->mPlayState.load() != kPlayStatePlaying) {
        sSilence(ioData, ioActionFlags);
        state->mInCallback.store(false);
        return 0;
    }

    state->mReader->wake();
    UInt32 flags = 0;
    UInt32 framesRead = 0;
    AudioRingBufferRead(state->mRing, frameCount, state->mRingList, flags, framesRead);
    bool interleaved = state->mRingList.mCount == 1;
    for (UInt32 b = 0; b < ioData.mCount; ++b) {
        platform::SAudioBuffer& device = ioData.mBuffers[b];
        if (device.mData == nullptr)
            continue;
        if (b < state->mRingList.mCount)
            sCopyToDevice(*state, state->mRingList.mBuffers[b], device, b, interleaved);
        else
            std::memset(device.mData, 0, device.mDataByteSize);
    }
    AudioRingBufferDidRead(state->mRing);

    state->mPlaybackHead.fetch_add(framesRead);
    if ((flags & kAudioRingFlagNewPass) != 0)
        state->mPlaybackHead.store(state->mRangeStart.load());
    state->mEndReached.store((flags & kAudioRingFlagEndOfData) != 0 && framesRead == 0);
    state->mInCallback.store(false);
    return 0;
}

} // namespace

CCoreAudioPlayerOutputUnit::CCoreAudioPlayerOutputUnit()
    : CAudioOutputUnitMPU(1), mInternals(std::make_unique<SInternals>())
{
    static std::once_flag sRegistered;
    std::call_once(sRegistered, [] {
        registerErrorDescription(kAudioOutputCouldNotStartError,
                                 CString("Core Audio Player Could Not Start"));
        registerErrorDescription(kAudioOutputWentAwayError, CString("Core Audio Player Output Went Away"));
    });
    mInternals->mRender.mGains = nullptr;
}

CCoreAudioPlayerOutputUnit::~CCoreAudioPlayerOutputUnit()
{
    SInternals& internals = *mInternals;
    if (internals.mOutput != nullptr && internals.mStarted)
        (void)internals.mOutput->stop();
    internals.mRender.mPlayState.store(kPlayStateStopped);
    auto deadline = std::chrono::steady_clock::now() + kRenderWaitLimit;
    while (internals.mRender.mInCallback.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    // The device goes first, so that no render can reach the ring the reader frees.
    internals.mOutput.reset();
    internals.mReader.reset();
}

ResultCode CCoreAudioPlayerOutputUnit::setup(const CTimeInfo& endTime)
{
    SInternals& internals = *mInternals;
    internals.mEndTime = endTime;

    SInt32 status = 0;
    internals.mOutput = platform::AudioOutput::openDefault(status);
    if (internals.mOutput == nullptr) {
        ResultCode result = sStatusCode(status != 0 ? status : platform::kAudioOutputNotReady);
        LogErrorCode(result, CString("opening component"));
        return result;
    }
    status = internals.mOutput->initialize();
    if (status != 0) {
        LogErrorCode(sStatusCode(status), CString("initializing output unit"));
        return sStatusCode(status);
    }
    status = internals.mOutput->getDeviceFormat(internals.mDeviceFormat);
    if (status != 0) {
        LogErrorCode(sStatusCode(status), CString("getting output unit output format"));
        return sStatusCode(status);
    }
    return kNoError;
}

TPtrArray<CAudioTrackMediaInfo*> CCoreAudioPlayerOutputUnit::getAudioTrackInFormats(UInt32)
{
    SInternals& internals = *mInternals;
    if (internals.mOfferedFormat == nullptr)
        internals.mOfferedFormat = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    const platform::SAudioStreamFormat& device = internals.mDeviceFormat;
    CAudioTrackMediaInfo& format = *internals.mOfferedFormat;
    format.setCodecTypeID((device.mFormatFlags & platform::kAudioFlagFloat) != 0
                              ? CAudioTrackMediaInfo::kCodecTypeFloatPCM
                              : CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    format.setBits(UInt8(device.mBitsPerChannel));
    format.setSampleRate(Float32(device.mSampleRate));
    format.setChannelMap(UInt16(device.mChannelsPerFrame));
    format.setDataIsBigEndian((device.mFormatFlags & platform::kAudioFlagBigEndian) != 0);
    format.setDataIsInterleaved((device.mFormatFlags & platform::kAudioFlagNonInterleaved) == 0);
    TPtrArray<CAudioTrackMediaInfo*> formats;
    formats.add(&format);
    return formats;
}

void CCoreAudioPlayerOutputUnit::setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    CAudioOutputUnitMPU::setAudioTrackInFormat(track, format);
    SInternals& internals = *mInternals;
    if (internals.mOutput == nullptr || internals.mReader != nullptr) {
        // Without setup there is no device; once playing, the format is fixed.
        LogErrorCode(kParamError, CString("setting output unit input format"));
        return;
    }

    platform::SAudioStreamFormat input;
    UInt32 channels = format.getChannels();
    UInt32 bits = format.getBits();
    bool interleaved = format.isDataInterleaved() || channels == 1;
    bool isFloat = format.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM;
    input.mSampleRate = format.getSampleRate();
    input.mFormatID = platform::kAudioFormatLinearPCM;
    input.mFormatFlags = isFloat ? (platform::kAudioFlagFloat | platform::kAudioFlagPacked)
                                 : (platform::kAudioFlagSignedInteger | platform::kAudioFlagPacked);
    if (format.isDataBigEndian())
        input.mFormatFlags |= platform::kAudioFlagBigEndian;
    if (!interleaved)
        input.mFormatFlags |= platform::kAudioFlagNonInterleaved;
    input.mBytesPerFrame = bits / 8 * (interleaved ? channels : 1);
    input.mBytesPerPacket = input.mBytesPerFrame;
    input.mFramesPerPacket = 1;
    input.mChannelsPerFrame = channels;
    input.mBitsPerChannel = bits;

    SInt32 status = internals.mOutput->setInputFormat(input);
    if (status != 0) {
        LogErrorCode(sStatusCode(status), CString("setting output unit input format"));
        return;
    }
    status = internals.mOutput->setRenderCallback(sRender, &internals.mRender);
    if (status != 0) {
        LogErrorCode(sStatusCode(status), CString("setting render callback for output unit"));
        return;
    }
    internals.mInputFormat = input;
    internals.mSampleRate = Float32(input.mSampleRate);

    SCoreAudioPlayerRenderState& render = internals.mRender;
    render.mChannels = channels;
    render.mFloatSamples = isFloat && bits == 32;
    render.mGains = std::make_unique<std::atomic<Float32>[]>(channels);
    for (UInt32 i = 0; i < channels; ++i)
        render.mGains[i].store(1.0f);

    UInt32 maximumFrames = 0;
    status = internals.mOutput->getMaximumFramesPerSlice(maximumFrames);
    if (status != 0) {
        LogErrorCode(sStatusCode(status), CString("getting max frames per slice"));
        return;
    }

    Float32 readAhead = Float32(CPreferences::getDouble(kReadAheadTimePref));
    internals.mReader = std::make_unique<CCoreAudioPlayerReaderThread>(
        input, gZeroTime, internals.mEndTime, input.mBytesPerFrame * maximumFrames, this, readAhead);
    if (internals.mReader->getRing() == nullptr) {
        // The ring logged why; without it nothing plays, and the unit stays as it was before the format.
        internals.mReader.reset();
        return;
    }
    render.mRing = internals.mReader->getRing();
    render.mRingBuffers = std::make_unique<platform::SAudioBuffer[]>(render.mRing->mBuffersCount);
    render.mRingList = {render.mRing->mBuffersCount, render.mRingBuffers.get()};
    render.mReader = internals.mReader.get();
    ResultCode result = internals.mReader->start();
    if (result != kNoError) {
        // The thread logged why; nothing will fill the ring.
        render.mRing = nullptr;
        render.mReader = nullptr;
        internals.mReader.reset();
        return;
    }
    render.mRangeStart.store(0);
    render.mPlaybackHead.store(0);
}

void CCoreAudioPlayerOutputUnit::logInstance(UInt32, UInt32, UInt32 indent)
{
    logIndentedLine(indent, CString("Core Audio Player Output Unit"));
}

void CCoreAudioPlayerOutputUnit::logPipeline()
{
    for (UInt32 input = 0; input < getAudioTrackInCount(); ++input) {
        logMessage(CString("\tAudio Pipeline ") + CString(input + 1) + CString(":"));
        logAudioSources(input, 2);
        logInstance('CAMI', input, 2);
    }
}

ResultCode CCoreAudioPlayerOutputUnit::processAudioSlice(STimeInfoAndCount*)
{
    return kUnimplementedError;
}

bool CCoreAudioPlayerOutputUnit::claimRing()
{
    SCoreAudioPlayerRenderState& render = mInternals->mRender;
    render.mControlHoldsRing.store(true);
    // A callback that began before the claim finishes its render; one that begins after it sees the claim.
    auto deadline = std::chrono::steady_clock::now() + kRenderWaitLimit;
    while (render.mInCallback.load()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            LogWarning(CString("The audio output's render callback did not return"),
                       CString("waiting for the audio output"));
            render.mControlHoldsRing.store(false);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Every render has consumed its read and copied it into the device's buffers before it came out.
    return true;
}

void CCoreAudioPlayerOutputUnit::releaseRing()
{
    mInternals->mRender.mControlHoldsRing.store(false);
}

ResultCode CCoreAudioPlayerOutputUnit::setPlayRange(const CTimeInfo& start, const CTimeInfo& duration,
                                                    bool preRoll)
{
    SInternals& internals = *mInternals;
    if (internals.mReader != nullptr) {
        SInt64 startSamples = sSamplesAt(start, internals.mSampleRate);
        internals.mRender.mRangeStart.store(startSamples);
        CCoreAudioPlayerReaderThread::SControl range;
        range.mKind = CCoreAudioPlayerReaderThread::SControl::kRange;
        range.mStart = startSamples;
        range.mEnd = startSamples + sSamplesAt(duration, internals.mSampleRate);
        internals.mReader->post(range, false);
    }
    return setPlaybackHead(start, preRoll);
}

ResultCode CCoreAudioPlayerOutputUnit::setPlaybackHead(const CTimeInfo& position, bool preRoll)
{
    SInternals& internals = *mInternals;
    SCoreAudioPlayerRenderState& render = internals.mRender;
    render.mPlaybackHead.store(sSamplesAt(position, internals.mSampleRate));
    render.mEndReached.store(false);
    if (internals.mReader == nullptr)
        return kNoError;
    // Played or paused from here on, as the seek asks; the callback renders silence until the reader has
    // made the seek, so nothing from before it plays.
    render.mPlayState.store(preRoll ? kPlayStatePlaying : kPlayStatePaused);
    CCoreAudioPlayerReaderThread::SControl seek;
    seek.mKind = CCoreAudioPlayerReaderThread::SControl::kSeek;
    seek.mPosition = position;
    seek.mPreRoll = preRoll;
    internals.mReader->post(seek, true);
    return kNoError;
}

void CCoreAudioPlayerOutputUnit::setLooping(bool looping)
{
    if (mInternals->mReader != nullptr)
        mInternals->mReader->setPlayCount(looping ? 0 : 1);
}

ResultCode CCoreAudioPlayerOutputUnit::startPlaying(bool startPaused)
{
    SInternals& internals = *mInternals;
    SInt32 status =
        (internals.mOutput != nullptr) ? internals.mOutput->start() : platform::kAudioOutputNotReady;
    if (status != 0) {
        ResultCode result = sStatusCode(status);
        LogErrorCode(result, CString("starting output unit"));
        return result;
    }
    internals.mStarted = true;
    internals.mRender.mPlayState.store(startPaused ? kPlayStatePaused : kPlayStatePlaying);
    sPostState(internals.mReader.get(), CCoreAudioPlayerReaderThread::kStateFill, false);
    return kNoError;
}

ResultCode CCoreAudioPlayerOutputUnit::getPlaybackHead(CTimeInfo& outTime) const
{
    const SInternals& internals = *mInternals;
    outTime =
        CTimeInfo(CTimeInfo::kFormatSamples, internals.mRender.mPlaybackHead.load(), internals.mSampleRate);
    if (internals.mRender.mEndReached.load())
        return kEndOfDataError;
    if (internals.mStarted && (internals.mOutput != nullptr) && !internals.mOutput->isRunning())
        return kAudioOutputWentAwayError;
    return kNoError;
}

void CCoreAudioPlayerOutputUnit::pause()
{
    UInt32 expected = kPlayStatePlaying;
    mInternals->mRender.mPlayState.compare_exchange_strong(expected, kPlayStatePaused);
}

void CCoreAudioPlayerOutputUnit::resume()
{
    UInt32 expected = kPlayStatePaused;
    mInternals->mRender.mPlayState.compare_exchange_strong(expected, kPlayStatePlaying);
}

ResultCode CCoreAudioPlayerOutputUnit::beginScrub()
{
    SInternals& internals = *mInternals;
    SCoreAudioPlayerRenderState& render = internals.mRender;
    internals.mSavedPlayState = render.mPlayState.load();
    // The reader empties the ring and stays idle; the callback renders silence until it has.
    sPostState(internals.mReader.get(), CCoreAudioPlayerReaderThread::kStateIdle, true);
    render.mPlayState.store(kPlayStatePlaying);
    return kNoError;
}

ResultCode CCoreAudioPlayerOutputUnit::endScrub()
{
    SInternals& internals = *mInternals;
    internals.mRender.mPlayState.store(internals.mSavedPlayState);
    sPostState(internals.mReader.get(), CCoreAudioPlayerReaderThread::kStateFill, false);
    return kNoError;
}

void CCoreAudioPlayerOutputUnit::setChannelGain(UInt16 channel, Float32 gain)
{
    SCoreAudioPlayerRenderState& render = mInternals->mRender;
    if (channel >= render.mChannels || render.mGains == nullptr)
        return;
    render.mGains[channel].store(gain);
}
