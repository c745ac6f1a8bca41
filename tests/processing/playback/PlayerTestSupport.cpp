/*
 * Feeds the player a numbered stereo pattern and records what the null audio device renders, so
 * that a test can tell which source frame came out where. makePlayer connects a CCountingSource to
 * a player, whose reads take the pattern from readAudioData. SCapture registers sCaptureProc,
 * which appends each render to the arrays of the capture. getDataFrames and hasForeignFrames then
 * turn the samples back into frame numbers or check them against the pattern.
 */
#include "PlayerTestSupport.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace playertest {

namespace {

void sCaptureProc(void* userData, const platform::SAudioBufferList& rendered, UInt32 frameCount,
                  UInt32 actionFlags)
{
    auto* capture = static_cast<SCapture*>(userData);
    if (capture->mCountDeviceThreadAllocations.load() && !allocationcounter::isCountingAThread())
        allocationcounter::countCurrentThread();
    // The flags are written before the count goes up, so a test that loads mRenders finds that
    // many entries filled.
    size_t renders = capture->mRenders.load();
    if (renders < SCapture::kMaxRenders) {
        capture->mRenderFlags[renders] = actionFlags;
        capture->mRenders.store(renders + 1);
    }
    size_t frames = capture->mFrames.load();
    // Frames beyond the room left are dropped: with 383900 of 384000 held, a render of 512 adds
    // 100, and later ones add none.
    size_t count = std::min<size_t>(frameCount, SCapture::kMaxFrames - frames);
    const auto* samples = static_cast<const float*>(rendered.mBuffers[0].mData);
    std::copy(samples, samples + 2 * count, capture->mSamples.begin() + ptrdiff_t(2 * frames));
    capture->mFrames.store(frames + count);
}

} // namespace

CCountingSource::CCountingSource(SInt64 frames, SInt64 failAtFrame)
    : CAudioMPU(0, 1), mFrames(frames), mFailAtFrame(failAtFrame)
{
}

ResultCode CCountingSource::readAudioData(UInt32, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                          const SAudioReadPosition& request)
{
    if (request.mMode == SAudioReadPosition::kModeSeek) {
        CTimeInfo time = request.mTime;
        time.setSampleRate(kRate);
        mPosition = time.getSampleCount();
        // The position is already set here; the read polls every millisecond until the test clears
        // the flag.
        if (mHoldSeeks.load()) {
            mHeldSeeks.fetch_add(1);
            while (mHoldSeeks.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    CAudioData* buffer = buffers->getAudioData(0);
    // A frame is two 4-byte floats, so 4096 bytes take 512 frames. At or past the end the
    // difference is zero or negative.
    SInt64 frames = std::min<SInt64>(buffer->getCapacity() / 8, mFrames - mPosition);
    if (frames <= 0)
        return kEndOfDataError;
    // The whole block fails and the position stays: with failure at 1000, a read of 512 from 512
    // would end at 1024 and fails, while one ending at 1000 passes.
    if (mFailAtFrame >= 0 && mPosition + frames > mFailAtFrame)
        return makeOSStatusResultCode(-36);
    auto* samples = static_cast<float*>(buffer->getBytes());
    for (SInt64 i = 0; i < frames; ++i) {
        samples[2 * i] = float(mPosition + i + 1);
        samples[2 * i + 1] = -float(mPosition + i + 1);
    }
    buffer->setUsedByteCount(UInt32(frames * 8));
    buffer->setFrameCount(UInt32(frames));
    buffer->setPacketCount(UInt32(frames));
    mPosition += frames;
    amount->mTimeInfo = CTimeInfo(CTimeInfo::kFormatSamples, frames, kRate);
    return kNoError;
}

void CCountingSource::logInstance(UInt32, UInt32, UInt32 indent)
{
    logIndentedLine(indent, CString("Counting Source"));
}

SCapture::SCapture()
{
    platform::setNullAudioOutputCapture(sCaptureProc, this);
}

SCapture::~SCapture()
{
    platform::setNullAudioOutputCapture(nullptr, nullptr);
}

std::vector<SInt64> SCapture::getDataFrames(size_t fromFrame) const
{
    std::vector<SInt64> frames;
    size_t count = mFrames.load();
    // fromFrame counts captured frames, silence included, not source frames. Left samples 0, 0, 1,
    // 2 give {0, 1}.
    for (size_t i = fromFrame; i < count; ++i)
        if (mSamples[2 * i] != 0)
            frames.push_back(SInt64(mSamples[2 * i]) - 1);
    return frames;
}

bool SCapture::hasForeignFrames() const
{
    size_t count = mFrames.load();
    // The whole-number check catches scaled or blended frames: {0.5, -0.5} is symmetric, but 0.5
    // truncates to 0.
    for (size_t i = 0; i < count; ++i)
        if (mSamples[2 * i + 1] != -mSamples[2 * i] || mSamples[2 * i] != float(SInt64(mSamples[2 * i])))
            return true;
    return false;
}

std::unique_ptr<CCoreAudioPlayerOutputUnit> makePlayer(SInt64 frames, CCountingSource** outSource,
                                                       SInt64 failAtFrame)
{
    // The machines the tests run on have no sound device.
    setenv("BRINDLEWOOD_AUDIO", "null", 1);
    auto player = std::make_unique<CCoreAudioPlayerOutputUnit>();
    CTimeInfo duration = CTimeInfo(CTimeInfo::kFormatSamples, frames, kRate);
    EXPECT_EQ(player->setup(duration), kNoError);
    auto* source = new CCountingSource(frames, failAtFrame);
    player->setAudioTrackInSource(0, source, 0);
    TPtrArray<CAudioTrackMediaInfo*> formats = player->getAudioTrackInFormats(0);
    EXPECT_EQ(formats.getCount(), 1u);
    player->setAudioTrackInFormat(0, *formats[0]);
    EXPECT_EQ(player->setPlayRange(gZeroTime, duration, false), kNoError);
    if (outSource != nullptr)
        *outSource = source;
    return player;
}

CTimeInfo seconds(Float32 value)
{
    return CTimeInfo(value);
}

} // namespace playertest
