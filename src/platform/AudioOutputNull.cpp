// The null audio device: a thread that renders one period at a time and sleeps until the period's end on
// the monotonic clock, so that playback runs in real time without a sound card.
#include "platform/AudioOutput.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// Plays into nothing at real-time pace: start() launches a thread that fills one period of buffers
// through the render procedure, passes the result to the capture procedure if one is set, then
// sleeps to the next deadline. setInputFormat() and setRenderCallback() must both come before
// start(), because the thread reads the format, buffers and procedure without a lock. Two atomic
// flags end the loop: stop() sets one and joins the thread, while haltRunningNullAudioOutputs()
// sets the other through a mutex-guarded list of started devices.
class NullAudioOutput;

// The capture procedure is read by the device threads at every period; it is set between playbacks.
std::atomic<NullAudioOutputCaptureProc> sCaptureProc{nullptr};
std::atomic<void*> sCaptureUserData{nullptr};

// Guards sRunning, which holds a device from start() until stop(). A halted device stays listed
// until it is stopped.
std::mutex sRunningMutex;
std::vector<NullAudioOutput*> sRunning;

// Carries whole seconds out of tv_nsec, because clock_nanosleep rejects a value of 1000000000 or
// more. For example, 995000000 plus 10666666 becomes one more second and 5666666 ns.
void sAddNanoseconds(timespec& time, long nanoseconds)
{
    time.tv_nsec += nanoseconds;
    while (time.tv_nsec >= 1000000000L) {
        time.tv_nsec -= 1000000000L;
        time.tv_sec += 1;
    }
}

class NullAudioOutput : public AudioOutput
{
public:
    // The thread uses this object's members, so it has to be joined before they are destroyed;
    // destroying a joinable std::thread would also terminate the program.
    ~NullAudioOutput() override { (void)stop(); }

    bool isNullDevice() const override { return true; }
    SInt32 initialize() override { return 0; }

    SInt32 getDeviceFormat(SAudioStreamFormat& outFormat) const override
    {
        outFormat = SAudioStreamFormat();
        outFormat.mSampleRate = 48000;
        outFormat.mFormatID = kAudioFormatLinearPCM;
        outFormat.mFormatFlags = kAudioFlagFloat | kAudioFlagPacked;
        outFormat.mChannelsPerFrame = 2;
        outFormat.mBitsPerChannel = 32;
        outFormat.mBytesPerFrame = 8;
        outFormat.mBytesPerPacket = 8;
        outFormat.mFramesPerPacket = 1;
        return 0;
    }

    SInt32 setInputFormat(const SAudioStreamFormat& format) override
    {
        if (!isLinearPCM(format) || format.mChannelsPerFrame == 0 || format.mBytesPerFrame == 0 ||
            format.mSampleRate <= 0 || (format.mFormatFlags & kAudioFlagBigEndian) != 0)
            return kAudioOutputFormatNotSupported;
        mFormat = format;
        bool nonInterleaved = (format.mFormatFlags & kAudioFlagNonInterleaved) != 0;
        UInt32 bufferCount = nonInterleaved ? format.mChannelsPerFrame : 1;
        // mBytesPerFrame covers one channel when the format is non-interleaved. Stereo float gives
        // one buffer of 512 * 8 = 4096 bytes interleaved, or two of 512 * 4 = 2048 bytes
        // otherwise.
        UInt32 bytes = kAudioOutputMaximumFramesPerSlice * format.mBytesPerFrame;
        mStorage.assign(bufferCount, std::vector<UInt8>(bytes, 0));
        mBuffers.assign(bufferCount, SAudioBuffer());
        mDevicePointers.assign(bufferCount, nullptr);
        for (UInt32 i = 0; i < bufferCount; ++i) {
            mDevicePointers[i] = mStorage[i].data();
            mBuffers[i].mChannels = nonInterleaved ? 1 : format.mChannelsPerFrame;
        }
        mFormatSet = true;
        return 0;
    }

    SInt32 setRenderCallback(AudioOutputRenderProc proc, void* refCon) override
    {
        mProc = proc;
        mRefCon = refCon;
        return 0;
    }

    SInt32 getMaximumFramesPerSlice(UInt32& outFrames) const override
    {
        outFrames = kAudioOutputMaximumFramesPerSlice;
        return 0;
    }

    SInt32 start() override
    {
        if (!mFormatSet || mProc == nullptr)
            return kAudioOutputNotReady;
        // A halted thread has left its loop but stays joinable, so stop() must come before a
        // start() that is to launch a new one.
        if (mThread.joinable())
            return 0;
        mStopRequested.store(false);
        mHalted.store(false);
        {
            // Listed before the thread exists and after the flags are cleared, so a halt arriving
            // in between is kept and seen by the loop's first test.
            std::lock_guard<std::mutex> lock(sRunningMutex);
            sRunning.push_back(this);
        }
        mThread = std::thread([this] { run(); });
        return 0;
    }

    SInt32 stop() override
    {
        {
            // Leaving the list first means no later halt can reach this device through its
            // pointer. Erasing a device that was never started changes nothing.
            std::lock_guard<std::mutex> lock(sRunningMutex);
            sRunning.erase(std::remove(sRunning.begin(), sRunning.end(), this), sRunning.end());
        }
        if (mThread.joinable()) {
            mStopRequested.store(true);
            // The loop tests the flag once per period, so the join can last for the rest of the
            // current render and sleep.
            mThread.join();
        }
        return 0;
    }

    bool isRunning() const override
    {
        return mThread.joinable() && !mStopRequested.load() && !mHalted.load();
    }

    void halt() { mHalted.store(true); }

private:
    void run()
    {
        const UInt32 frames = kAudioOutputMaximumFramesPerSlice;
        // Length of a period in nanoseconds, fraction dropped: 512 frames at 48000 Hz give
        // 10666666.
        const long period = long(1e9 * frames / mFormat.mSampleRate);
        SAudioBufferList list{UInt32(mBuffers.size()), mBuffers.data()};
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        while (!mStopRequested.load() && !mHalted.load()) {
            for (size_t i = 0; i < mBuffers.size(); ++i) {
                // Pointers and sizes are reset each period because the procedure may have changed
                // both in the previous one.
                mBuffers[i].mData = mDevicePointers[i];
                mBuffers[i].mDataByteSize = frames * mFormat.mBytesPerFrame;
            }
            UInt32 actionFlags = 0;
            (void)mProc(mRefCon, actionFlags, frames, list);
            // A procedure that points at memory of its own is copied from, as a device would.
            for (size_t i = 0; i < mBuffers.size(); ++i) {
                // The copy is limited to one period, the size of the device's own buffer, whatever
                // size the procedure reports.
                if (mBuffers[i].mData != mDevicePointers[i] && mBuffers[i].mData != nullptr)
                    std::memcpy(mDevicePointers[i], mBuffers[i].mData,
                                std::min<UInt32>(mBuffers[i].mDataByteSize, frames * mFormat.mBytesPerFrame));
                mBuffers[i].mData = mDevicePointers[i];
                mBuffers[i].mDataByteSize = frames * mFormat.mBytesPerFrame;
            }
            NullAudioOutputCaptureProc capture = sCaptureProc.load();
            if (capture != nullptr)
                capture(sCaptureUserData.load(), list, frames, actionFlags);

            // The deadline advances from the previous deadline, not from the present time, so time
            // spent rendering doesn't add up as drift. After a late render the sleep returns at
            // once until the schedule is caught up.
            sAddNanoseconds(deadline, period);
            // A signal can end the sleep early; since the deadline is absolute, repeating the call
            // doesn't lengthen the wait.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
            }
        }
    }

    SAudioStreamFormat mFormat;
    bool mFormatSet = false;
    AudioOutputRenderProc mProc = nullptr;
    void* mRefCon = nullptr;
    std::vector<std::vector<UInt8>> mStorage;
    std::vector<SAudioBuffer> mBuffers;
    // The start of each buffer in mStorage, kept apart from mBuffers so that run() can tell when
    // the procedure has redirected mData, and can restore it.
    std::vector<void*> mDevicePointers;
    std::thread mThread;
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mHalted{false};
};

} // namespace

std::unique_ptr<AudioOutput> makeNullAudioOutput()
{
    return std::make_unique<NullAudioOutput>();
}

void setNullAudioOutputCapture(NullAudioOutputCaptureProc proc, void* userData)
{
    // Stored before the procedure, while the device thread loads the procedure first: a thread
    // that sees the new procedure also finds its user data.
    sCaptureUserData.store(userData);
    sCaptureProc.store(proc);
}

void haltRunningNullAudioOutputs()
{
    // Held during the whole walk. A device being destroyed must take the same lock in stop(), so
    // the pointers stay valid here.
    std::lock_guard<std::mutex> lock(sRunningMutex);
    for (NullAudioOutput* device : sRunning)
        device->halt();
}

} // namespace platform
