// The sink of a playback chain: plays what its one audio input produces through the default audio output
// (platform/AudioOutput.h). The output's real-time render thread does not pull the chain: a reader thread
// (CCoreAudioPlayerReaderThread) pulls slices into a lock-free ring ahead of time, and the render callback
// only copies the ring's frames into the device's buffers with the channel gains and moves the playback
// head.
//
// The unit plays a play range once or in a loop, seeks with an optional 0.1 s pre-roll, pauses and
// resumes, and scrubs (between beginScrub and endScrub each pre-rolled seek plays 0.1 s from the new
// position). Use: setup, connect the input (setAudioTrackInFormat creates the reader), setPlayRange,
// startPlaying; then the control operations, all from one thread.
#pragma once

#include "processing/units/CMPU.h"

#include <memory>

// The output could not start.
constexpr ResultCode kAudioOutputCouldNotStartError = makeResultCode('AOut', 1);
// The output's device stopped calling without being stopped (unplugged, a stream error): nothing more plays.
constexpr ResultCode kAudioOutputWentAwayError = makeResultCode('AOut', 2);

class CCoreAudioPlayerReaderThread;
struct SCoreAudioPlayerRenderState;

class CCoreAudioPlayerOutputUnit : public CAudioOutputUnitMPU
{
public:
    CCoreAudioPlayerOutputUnit();
    // Stops the output, waits (for a bounded time) until the render callback is out, then stops the
    // reader.
    ~CCoreAudioPlayerOutputUnit() override;

    // Keeps the media duration as the end time, opens, initialises and asks the default output for its
    // format. Failures are logged and returned.
    [[nodiscard]] ResultCode setup(const CTimeInfo& endTime);

    // One format, refreshed from the device at every call: what the chain should deliver.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) override;
    // Installs the format and the render callback and starts the reader. Failures are logged, not
    // returned: the unit then has no reader and plays nothing.
    void setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format) override;
    // The unit is deleted by its owner, never through release.
    void dispose() override {}
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;
    void resetSelf() override {}
    // Audio inputs only: "\tAudio Pipeline <n>:", the sources and the unit's own line.
    void logPipeline() override;
    // The render callback drives the unit, never slices: 'Core' '!imp'.
    [[nodiscard]] ResultCode processAudioSlice(STimeInfoAndCount* amount) override;

    // The range [start, start + duration] (seconds), then setPlaybackHead (start, preRoll).
    [[nodiscard]] ResultCode setPlayRange(const CTimeInfo& start, const CTimeInfo& duration, bool preRoll);
    // Moves the playback head and the reader to the position. With preRoll 0.1 s are read at once and
    // play (no later than 0.1 s before the range end); without, the unit stays paused.
    [[nodiscard]] ResultCode setPlaybackHead(const CTimeInfo& position, bool preRoll);
    // Loop the range without end, or play it once.
    void setLooping(bool looping);
    [[nodiscard]] ResultCode startPlaying(bool startPaused);
    // The time of the last rendered frame; kEndOfDataError once the last frame of the range has been
    // rendered (also after a pull error, which ends the stream like the end of the data), else
    // kAudioOutputWentAwayError once the started device no longer runs: the head would never move again.
    [[nodiscard]] ResultCode getPlaybackHead(CTimeInfo& outTime) const;
    void pause();
    void resume();
    [[nodiscard]] ResultCode beginScrub();
    [[nodiscard]] ResultCode endScrub();
    // A linear gain for a channel; channels the format doesn't have are ignored.
    void setChannelGain(UInt16 channel, Float32 gain);

private:
    friend class CCoreAudioPlayerReaderThread;

    // Takes the ring from the render callback: afterwards the callback renders silence without touching
    // the ring until releaseRing, and no frame of the ring is still on its way to the device. False when the
    // callback didn't come out within a bounded time.
    bool claimRing();
    void releaseRing();

    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
};
