// The player output's worker: pulls the chain through the unit's input 0 into the playback ring ahead of
// the render callback, one block per pull of at most the ring's free room, and marks the first block of
// each pass over the play range and the end of the data.
//
// The chain and the read positions belong to the reader: the unit's control operations (a range, a seek,
// a scrub's start and end) are posted to it and carried out in the order they were asked for, between two
// read-aheads. A control never waits for a read: the first read from a position can take as long as a walk
// of a whole file on a share, and the control runs on the window's thread. The render callback never takes
// a lock; it wakes the reader through a semaphore instead.
#pragma once

#include "framework/CThreadX.h"
#include "framework/CTimeInfo.h"
#include "platform/AudioStreamFormat.h"
#include "processing/playback/AudioRingBuffer.h"

#include <atomic>
#include <deque>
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

    // A control operation for the reader to carry out.
    struct SControl
    {
        enum Kind : UInt8 {
            // The range [mStart, mEnd] as sample counts at the format's rate.
            kRange,
            // The next pull starts at mPosition; with mPreRoll 0.1 s are read at once.
            kSeek,
            // The state becomes mState; with mFlush the ring is emptied first.
            kState,
        };
        Kind mKind = kState;
        SInt64 mStart = 0;
        SInt64 mEnd = 0;
        CTimeInfo mPosition;
        bool mPreRoll = false;
        State mState = kStateIdle;
        bool mFlush = false;
    };
    // Queues the control and wakes the reader. With claimRing the ring is taken from the render callback
    // (which renders silence meanwhile) until every control posted so far has been carried out: the ring
    // still holds what played before, and the seek or flush that empties it has yet to run. Never waits
    // for a read.
    void post(const SControl& control, bool claimRing);
    // Pulls one block into the ring: 0 when frames were written, kEndOfDataError or the pull's error
    // after the end has been written, kNoRoom when the ring is full. limitSeconds > 0 caps the block.
    [[nodiscard]] ResultCode readAhead(Float32 limitSeconds);
    static constexpr ResultCode kNoRoom = 1;

private:
    // Carries out the controls posted so far; then gives the ring back to the callback if a control
    // claimed it and none came meanwhile.
    void runControls();
    void setRange(SInt64 start, SInt64 end);
    void seek(const CTimeInfo& position);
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
    // Guards the posted controls and whether the ring is claimed for them; held only to queue or take.
    std::mutex mControlLock;
    std::deque<SControl> mControls;
    bool mRingClaimed = false;
    std::counting_semaphore<> mWakeUp{0};
};
