// The player output's worker: pulls the chain through the unit's input 0 into the playback ring ahead of
// the render callback, one block per pull of at most the ring's free room, and marks the first block of
// each pass over the play range and the end of the data.
//
// The chain and the read positions belong to whoever holds the chain lock: the reader holds it for each
// read ahead, the unit's control operations (seek, scrub) while they reset, flush and move the reader.
// The render callback never takes it; it wakes the reader through a semaphore instead.
#pragma once

#include "framework/CThreadX.h"
#include "framework/CTimeInfo.h"
#include "platform/AudioStreamFormat.h"
#include "processing/playback/AudioRingBuffer.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <semaphore>

class CAudioDataArray;
class CCoreAudioPlayerOutputUnit;

class CCoreAudioPlayerReaderThread : public CThreadX
{
public:
    enum State : UInt32 {
        kStateFill = 0,
        kStateFlushRequested = 1,
        kStateIdle = 2,
    };

    // The ring holds readAheadSeconds of audio in the format; each of its scratch buffers
    // scratchByteCount bytes. The range is [start, end]; idle, play count 1.
    CCoreAudioPlayerReaderThread(const platform::SAudioStreamFormat& format, const CTimeInfo& start,
                                 const CTimeInfo& end, UInt32 scratchByteCount,
                                 CCoreAudioPlayerOutputUnit* unit, Float32 readAheadSeconds);
    // Stops the thread, then frees the ring.
    ~CCoreAudioPlayerReaderThread() override;

    void doWork() override;

    // Null when the ring could not be made; the thread is then never started.
    AudioRingBuffer* getRing() const { return mRing; }
    // Real-time safe: never blocks or allocates.
    void wake() { mWakeUp.release(); }

    State getState() const { return State(mState.load()); }
    void setState(State state) { mState.store(state); }
    // Passes to play: 1 once, 0 without end.
    void setPlayCount(UInt32 playCount) { mPlayCount.store(playCount); }

    // Only with the chain lock held.
    std::mutex& getChainLock() { return mChainLock; }
    // The range as sample counts at the format's rate.
    void setRange(SInt64 start, SInt64 end);
    SInt64 getRangeEndSamples() const { return mRangeEnd; }
    // The next pull starts at the position.
    void seek(const CTimeInfo& position);
    // Pulls one block into the ring: 0 when frames were written, kEndOfDataError or the pull's error
    // after the end has been written, kNoRoom when the ring is full. limitSeconds > 0 caps the block.
    [[nodiscard]] ResultCode readAhead(Float32 limitSeconds);
    static constexpr ResultCode kNoRoom = 1;

private:
    void writeEndOfData();
    // Fixed priority above the ordinary threads when the system allows it; silently none otherwise.
    static void raisePriority();

    platform::SAudioStreamFormat mFormat;
    CCoreAudioPlayerOutputUnit* mUnit;
    AudioRingBuffer* mRing = nullptr;
    std::unique_ptr<platform::SAudioBuffer[]> mWriteBuffers;
    platform::SAudioBufferList mWriteList;
    std::unique_ptr<CAudioDataArray> mSliceBuffers;
    bool mSeekPending = false;
    // After the end has been written nothing more is pulled until the next seek or range.
    bool mEnded = false;
    // Positions as sample counts at the format's rate.
    SInt64 mReadPosition = 0;
    SInt64 mRangeStart = 0;
    SInt64 mRangeEnd = 0;
    std::atomic<UInt32> mPlayCount{1};
    UInt32 mPasses = 0;
    std::atomic<UInt32> mState{kStateIdle};
    std::mutex mChainLock;
    std::counting_semaphore<> mWakeUp{0};
};
