#include "processing/playback/CCoreAudioPlayerReaderThread.h"

#include "processing/playback/CCoreAudioPlayerOutputUnit.h"
#include "toolbox/CString.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <sched.h>

namespace {

// Slice buffers start with room for this many frames and are sized exactly to each block.
constexpr UInt32 kInitialSliceFrames = 16384;
// The precedence the reader asks for within the fixed-priority policy.
constexpr int kReaderPriority = 63;
// What a pre-rolled seek reads at once, and plays.
constexpr Float32 kPreRollSeconds = 0.1f;

SInt64 sSamplesAt(const CTimeInfo& time, Float32 rate)
{
    CTimeInfo copy = time;
    copy.setSampleRate(rate);
    return copy.getSampleCount();
}

} // namespace

CCoreAudioPlayerReaderThread::CCoreAudioPlayerReaderThread(const platform::SAudioStreamFormat& format,
                                                           const CTimeInfo& start, const CTimeInfo& end,
                                                           UInt32 scratchByteCount,
                                                           CCoreAudioPlayerOutputUnit* unit,
                                                           Float32 readAheadSeconds)
    : CThreadX(CString("Core Audio Player Reader")), mFormat(format), mUnit(unit)
{
    mRing = AudioRingBufferCreate(format, scratchByteCount, readAheadSeconds);
    // No ring (too large, or no memory): the owner sees it through getRing and never starts the thread.
    if (mRing == nullptr)
        return;
    mWriteBuffers = std::make_unique<platform::SAudioBuffer[]>(mRing->mBuffersCount);
    bool nonInterleaved = (format.mFormatFlags & platform::kAudioFlagNonInterleaved) != 0;
    for (UInt32 i = 0; i < mRing->mBuffersCount; ++i)
        mWriteBuffers[i].mChannels = nonInterleaved ? 1 : format.mChannelsPerFrame;
    mWriteList = {mRing->mBuffersCount, mWriteBuffers.get()};
    UInt32 bytesPerFrame = std::max<UInt32>(format.mBytesPerFrame, 1);
    mSliceBuffers = std::make_unique<CAudioDataArray>(
        mRing->mBuffersCount, mRing->mBuffersCount * kInitialSliceFrames * bytesPerFrame);

    Float32 rate = Float32(format.mSampleRate);
    mRangeStart = mReadPosition = sSamplesAt(start, rate);
    mRangeEnd = sSamplesAt(end, rate);
}

CCoreAudioPlayerReaderThread::~CCoreAudioPlayerReaderThread()
{
    // doWork uses this object's members: the thread must be gone before they are.
    stop();
    AudioRingBufferDispose(mRing);
}

void CCoreAudioPlayerReaderThread::raisePriority()
{
    sched_param parameters = {};
    parameters.sched_priority =
        std::clamp(kReaderPriority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
    // Ordinary users are usually not allowed a real-time policy; the reader then runs as any thread, and
    // the ring's read-ahead covers the difference. Not worth a log line on every playback.
    (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters);
}

void CCoreAudioPlayerReaderThread::doWork()
{
    raisePriority();
    while (!shouldStop()) {
        runControls();
        ResultCode result = kNoRoom;
        State state = getState();
        if (state == kStateFlushRequested) {
            AudioRingBufferFlush(mRing);
            setState(kStateIdle);
        } else if (state == kStateFill) {
            result = readAhead(0);
        }
        if (result == kNoError)
            continue;
        // The render callback wakes the reader at every render, a control at every post; the timeout only
        // lets a stop through.
        (void)mWakeUp.try_acquire_for(std::chrono::milliseconds(20));
    }
}

void CCoreAudioPlayerReaderThread::post(const SControl& control, bool claimRing)
{
    {
        std::lock_guard<std::mutex> lock(mControlLock);
        // The claim waits for a render in progress to come out (microseconds), never for the reader.
        if (claimRing && !mRingClaimed)
            mRingClaimed = mUnit->claimRing();
        mControls.push_back(control);
    }
    wake();
}

void CCoreAudioPlayerReaderThread::runControls()
{
    for (;;) {
        std::deque<SControl> controls;
        bool ringClaimed = false;
        {
            std::lock_guard<std::mutex> lock(mControlLock);
            if (mControls.empty()) {
                // Every control posted so far has been carried out: what the ring holds now is what plays.
                if (mRingClaimed) {
                    mRingClaimed = false;
                    mUnit->releaseRing();
                }
                return;
            }
            controls.swap(mControls);
            ringClaimed = mRingClaimed;
        }
        for (const SControl& control : controls) {
            switch (control.mKind) {
            case SControl::kRange:
                setRange(control.mStart, control.mEnd);
                break;
            case SControl::kSeek:
                mUnit->reset();
                // Without the ring (a render that never came out) nothing is flushed or read ahead: the
                // callback might still be reading it.
                if (ringClaimed)
                    AudioRingBufferFlush(mRing);
                setState(kStateIdle);
                if (control.mPreRoll) {
                    // The pre-roll plays whole, ending no later than the range.
                    const Float32 rate = Float32(mFormat.mSampleRate);
                    CTimeInfo seekTo = control.mPosition;
                    const Float32 rangeEnd = Float32(mRangeEnd) / rate;
                    if (seekTo.getSecondCount() + kPreRollSeconds > rangeEnd)
                        seekTo = CTimeInfo(rangeEnd - kPreRollSeconds);
                    seek(seekTo);
                    if (ringClaimed)
                        (void)readAhead(kPreRollSeconds);
                } else {
                    seek(control.mPosition);
                }
                break;
            case SControl::kState:
                if (control.mFlush && ringClaimed)
                    AudioRingBufferFlush(mRing);
                setState(control.mState);
                break;
            }
        }
    }
}

void CCoreAudioPlayerReaderThread::setRange(SInt64 start, SInt64 end)
{
    mRangeStart = start;
    mRangeEnd = end;
    mEnded = false;
}

void CCoreAudioPlayerReaderThread::seek(const CTimeInfo& position)
{
    mReadPosition = sSamplesAt(position, Float32(mFormat.mSampleRate));
    mSeekPending = true;
    mEnded = false;
    mPasses = 0;
}

void CCoreAudioPlayerReaderThread::writeEndOfData()
{
    UInt32 room = 0;
    AudioRingBufferGetWriteBuffers(mRing, mWriteList, room);
    for (UInt32 i = 0; i < mWriteList.mCount; ++i)
        mWriteBuffers[i].mDataByteSize = 0;
    SAudioRingFlag end{0, kAudioRingFlagEndOfData};
    AudioRingBufferDidWrite(mRing, mWriteList, 0, &end, 1);
    mEnded = true;
}

ResultCode CCoreAudioPlayerReaderThread::readAhead(Float32 limitSeconds)
{
    if (mEnded)
        return kEndOfDataError;
    const Float32 rate = Float32(mFormat.mSampleRate);
    const UInt32 bytesPerFrame = std::max<UInt32>(mFormat.mBytesPerFrame, 1);

    SInt64 remaining = mRangeEnd - mReadPosition;
    // Unsigned: a play count of 0 never ends.
    if (remaining <= 0 && (mPlayCount.load() - 1 < mPasses + 1 || mRangeEnd <= mRangeStart)) {
        mPasses += 1;
        writeEndOfData();
        return kEndOfDataError;
    }

    UInt32 room = 0;
    AudioRingBufferGetWriteBuffers(mRing, mWriteList, room);
    if (room == 0)
        return kNoRoom;

    bool newPass = false;
    if (remaining <= 0) {
        mPasses += 1;
        mReadPosition = mRangeStart;
        mSeekPending = true;
        mUnit->reset();
        remaining = mRangeEnd - mReadPosition;
        newPass = true;
    }
    SInt64 frames = std::min<SInt64>(room, remaining);
    if (limitSeconds > 0)
        frames = std::min<SInt64>(frames, SInt64(limitSeconds * rate));
    if (frames <= 0)
        return kNoRoom;

    for (UInt32 i = 0; i < mSliceBuffers->getCount(); ++i) {
        CAudioData* slice = mSliceBuffers->getAudioData(i);
        slice->setCapacity(UInt32(frames) * bytesPerFrame, true);
        slice->clear();
    }
    SAudioReadPosition request = kMPUContinueReadRequest;
    if (mSeekPending) {
        request.mMode = SAudioReadPosition::kModeSeek;
        request.mTime = CTimeInfo(CTimeInfo::kFormatSamples, mReadPosition, rate);
        mSeekPending = false;
    }
    STimeInfoAndCount amount;
    ResultCode result = mUnit->readAudioDataFromSource(0, mSliceBuffers.get(), &amount, request);
    if (result != kNoError) {
        // A failed pull ends the stream as the end of the data does.
        writeEndOfData();
        return result;
    }

    UInt32 pulled = std::min<UInt32>(mSliceBuffers->getAudioData(0)->getFrameCount(), UInt32(frames));
    if (pulled == 0)
        return kNoRoom;
    mReadPosition += pulled;

    for (UInt32 i = 0; i < mWriteList.mCount; ++i) {
        const CAudioData* slice = mSliceBuffers->getAudioData(i);
        UInt32 bytes = pulled * bytesPerFrame;
        UInt32 available = std::min(bytes, slice->getUsedByteCount());
        std::memcpy(mWriteBuffers[i].mData, slice->getBytes(), available);
        // A source that counts more frames than it filled leaves silence, never stale bytes.
        std::memset(static_cast<UInt8*>(mWriteBuffers[i].mData) + available, 0, bytes - available);
        mWriteBuffers[i].mDataByteSize = bytes;
    }
    SAudioRingFlag newPassFlag{0, kAudioRingFlagNewPass};
    AudioRingBufferDidWrite(mRing, mWriteList, pulled, &newPassFlag, newPass ? 1 : 0);
    return kNoError;
}
