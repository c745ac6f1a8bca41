// What the playback tests share: a source unit that delivers a counting pattern, a capture of what the
// null audio device rendered, and the set-up of a player over them.
#pragma once

#include "platform/AudioOutput.h"
#include "processing/playback/CCoreAudioPlayerOutputUnit.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <vector>

namespace playertest {

constexpr Float32 kRate = 48000;

// Stereo interleaved float frames: frame n (from 0) is {n + 1, -(n + 1)}, so that a frame of silence is
// never part of the data and every frame tells where it came from. Seeks go to the requested sample;
// with a failure frame set, the read that would reach it fails with a pull error instead.
class CCountingSource : public CAudioMPU
{
public:
    explicit CCountingSource(SInt64 frames, SInt64 failAtFrame = -1);

    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;
    void resetSelf() override { mResets.fetch_add(1); }
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;

    std::atomic<UInt32> mResets{0};
    // While set, a read that seeks waits (a first read from a position that walks a whole file on a share);
    // each such read counts itself on entering.
    std::atomic<bool> mHoldSeeks{false};
    std::atomic<UInt32> mHeldSeeks{0};

private:
    SInt64 mFrames;
    SInt64 mFailAtFrame;
    SInt64 mPosition = 0;
};

// What the null device rendered, in order: the frames, and per render its action flags. Room is made
// before playing, so the capture itself never allocates on the device thread.
struct SCapture
{
    static constexpr size_t kMaxFrames = 48000 * 8;
    static constexpr size_t kMaxRenders = 4000;

    SCapture();
    ~SCapture();

    std::vector<float> mSamples = std::vector<float>(kMaxFrames * 2);
    std::vector<UInt32> mRenderFlags = std::vector<UInt32>(kMaxRenders);
    std::atomic<size_t> mFrames{0};
    std::atomic<size_t> mRenders{0};
    // Set, the first capture starts counting the allocations of the device thread
    // (AllocationCounter.h).
    std::atomic<bool> mCountDeviceThreadAllocations{false};

    // The frame numbers (the left sample minus 1) of the frames that are not silence, in order.
    std::vector<SInt64> getDataFrames(size_t fromFrame = 0) const;
    // Whether any frame failed to be a frame of the pattern (right = -left) or a silent one.
    bool hasForeignFrames() const;
};

// A player over a counting source of `frames` frames, set up, connected in float stereo at 48 kHz and given
// the play range [0, frames], not yet started.
std::unique_ptr<CCoreAudioPlayerOutputUnit> makePlayer(SInt64 frames, CCountingSource** outSource = nullptr,
                                                       SInt64 failAtFrame = -1);

CTimeInfo seconds(Float32 value);

} // namespace playertest
