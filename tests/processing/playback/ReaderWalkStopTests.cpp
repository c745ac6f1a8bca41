// The player's reader is a job whose stop, when the window lets go of the asset, waits for the read it is in;
// and the first read from a position in a file whose frames must be walked reads the whole file first (on a
// share, for minutes). The walk ends at its next read once the stop is asked for, nothing is logged for it,
// and what it saw up to there is not kept as the file's map, which a later reader would take for the whole
// file. A job of its own stands in for the reader here.
#include "framework/CThreadX.h"
#include "media/KeptStreamMaps.h"
#include "media/MediaStartup.h"
#include "media/flac/CFLACAudioCodec.h"
#include "media/flac/FLACStreamMaps.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../../media/codecs/MemoryStream.h"
#include "../../media/flac/FLACTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

namespace {

// The stream's reads, counted; once one reads past a third of the stream, each takes a millisecond (a slow
// share) and the test is told the walk is under way.
struct SSlowStream
{
    CMemoryStream mMemory;
    SAudioCodecReadCallbacks mInner;
    std::atomic<UInt32> mReads{0};
    std::atomic<bool> mStopAsked{false};
    std::atomic<UInt32> mReadsAfterStop{0};
    // Set once the stream was identified (whose looks read places through the stream).
    std::atomic<bool> mArmed{false};
    bool mPastAThird = false;
    std::binary_semaphore mUnderWay{0};

    explicit SSlowStream(std::vector<UInt8> bytes) : mMemory(std::move(bytes)) {}

    SAudioCodecReadCallbacks callbacks()
    {
        mInner = mMemory.readCallbacks();
        SAudioCodecReadCallbacks callbacks = mInner;
        callbacks.mContext = this;
        callbacks.mGetDataLength = [](void* context) {
            auto& self = *static_cast<SSlowStream*>(context);
            return self.mInner.mGetDataLength(self.mInner.mContext);
        };
        callbacks.mSetPosition = [](void* context, SInt32 whence, SInt64 offset) {
            auto& self = *static_cast<SSlowStream*>(context);
            return self.mInner.mSetPosition(self.mInner.mContext, whence, offset);
        };
        callbacks.mGetPosition = [](void* context) {
            auto& self = *static_cast<SSlowStream*>(context);
            return self.mInner.mGetPosition(self.mInner.mContext);
        };
        callbacks.mGetIdentity = [](void* context, SAudioStreamIdentity* identity) {
            auto& self = *static_cast<SSlowStream*>(context);
            return self.mInner.mGetIdentity(self.mInner.mContext, identity);
        };
        callbacks.mReadData = [](void* context, CAudioData* data) {
            auto& self = *static_cast<SSlowStream*>(context);
            if (self.mStopAsked.load())
                self.mReadsAfterStop++;
            ++self.mReads;
            // Past the header and the stream's first frames: the walk (or a seek) is under way.
            if (self.mArmed && !self.mPastAThird &&
                (self.mInner.mGetPosition(self.mInner.mContext) * 3 > self.mMemory.mBytes.size())) {
                self.mPastAThird = true;
                self.mUnderWay.release();
            }
            if (self.mPastAThird)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return self.mInner.mReadData(self.mInner.mContext, data);
        };
        return callbacks;
    }
};

// A worker that reads one block from a position, as the player's reader does at a seek.
class CReadFromAPosition : public CThreadX
{
public:
    CReadFromAPosition(CFLACAudioCodec& codec, SInt64 position)
        : CThreadX(CString("Read from a position")), mCodec(codec), mPosition(position)
    {
    }
    ~CReadFromAPosition() override { stop(); }

    void doWork() override
    {
        CAudioData data(100);
        const SAudioReadPosition seek{SAudioReadPosition::kModeSeek,
                                      CTimeInfo(CTimeInfo::kFormatSamples, mPosition, 44100)};
        mResult = mCodec.decode(&data, seek);
        mDone.release();
    }

    CFLACAudioCodec& mCodec;
    SInt64 mPosition;
    std::atomic<ResultCode> mResult{kNoError};
    std::binary_semaphore mDone{0};
};

class WalkStop : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }
};

} // namespace

// Noise ending in a second of silence, encoded without a seek table: the silence makes STREAMINFO's smallest
// frame a few bytes, so nothing proves the frames' numbers, and the first read from a position walks every
// frame.
TEST_F(WalkStop, AWalkEndsAtItsJobsStopAndIsNotKept)
{
    ASSERT_TRUE(flactest::sRun("sox -R -n -r 44100 -c 2 -b 16 '" + pathOf("quiet.wav") +
                               "' synth 20 pinknoise vol 0.5 pad 0 1"));
    ASSERT_TRUE(flactest::sRun("flac -s -f --no-seektable -o '" + pathOf("quiet.flac") + "' '" +
                               pathOf("quiet.wav") + "'"));
    SSlowStream stream(flactest::sReadFile(pathOf("quiet.flac")));
    SAudioStreamIdentity identity{0xB2, 1, stream.mMemory.mBytes.size(), 1700000000, 0};
    // Walked long after it was written: a whole walk's map would be kept.
    identity.mTakenSeconds = identity.mModifiedSeconds + 60;
    stream.mMemory.mIdentity = identity;

    CFLACAudioCodec codec;
    codec.setReadCallbacks(stream.callbacks());
    ASSERT_EQ(codec.canDecode(), CFLACAudioCodec::kCodecID);
    stream.mArmed = true;

    CLogCapture log;
    CReadFromAPosition reader(codec, 15 * 44100);
    ASSERT_EQ(reader.start(), kNoError);
    // Only a hang is caught here: the walk is under way long before.
    ASSERT_TRUE(stream.mUnderWay.try_acquire_for(std::chrono::minutes(2)));
    stream.mStopAsked = true;
    reader.stop();

    // The walk would have read on, frame after frame, to the file's end.
    EXPECT_LE(stream.mReadsAfterStop.load(), 1u) << "of " << stream.mReads.load() << " reads";
    ASSERT_TRUE(reader.mDone.try_acquire());
    EXPECT_NE(reader.mResult.load(), kNoError);
    EXPECT_EQ(log.take(), "");
    // The next reader of the file walks it anew: what the stopped walk saw is no map of the file.
    const std::shared_ptr<const SFLACStreamMap> kept = findFLACStreamMap(identity, false);
    EXPECT_TRUE(!kept || !kept->mLayout || !kept->mLayout->mFramesWalked);
}
