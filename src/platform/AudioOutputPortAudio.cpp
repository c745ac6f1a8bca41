// The default output device through PortAudio's callback interface.
#include "platform/AudioOutput.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Plays through a PortAudio stream whose callback passes the device's buffers to the render
// procedure. makePortAudioOutput() initialises the library and probes the default device; the
// object then owns that initialisation and ends it in its destructor. setInputFormat() opens the
// stream and prepares the buffer records, and start() needs both that stream and a render
// procedure. The callback reads the format, records and procedure without a lock, so they may
// change only while the stream is stopped.
class PortAudioOutput : public AudioOutput
{
public:
    explicit PortAudioOutput(PaDeviceIndex device) : mDevice(device) {}

    ~PortAudioOutput() override
    {
        // The stream must be closed while the library is still initialised. Pa_Terminate()
        // balances the Pa_Initialize() made in makePortAudioOutput().
        closeStream();
        Pa_Terminate();
    }

    bool isNullDevice() const override { return false; }

    SInt32 initialize() override
    {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(mDevice);
        if (info == nullptr)
            return paInvalidDevice;
        mDeviceFormat = SAudioStreamFormat();
        mDeviceFormat.mSampleRate = info->defaultSampleRate;
        mDeviceFormat.mFormatID = kAudioFormatLinearPCM;
        mDeviceFormat.mFormatFlags = kAudioFlagFloat | kAudioFlagPacked;
        // Offers stereo at most: a device with 8 outputs is described as 2 channels, hence 8 bytes
        // per frame, and a mono one as 1 channel with 4 bytes.
        mDeviceFormat.mChannelsPerFrame = UInt32(std::clamp(info->maxOutputChannels, 1, 2));
        mDeviceFormat.mBitsPerChannel = 32;
        mDeviceFormat.mBytesPerFrame = 4 * mDeviceFormat.mChannelsPerFrame;
        mDeviceFormat.mBytesPerPacket = mDeviceFormat.mBytesPerFrame;
        mDeviceFormat.mFramesPerPacket = 1;
        mInitialized = true;
        return 0;
    }

    SInt32 getDeviceFormat(SAudioStreamFormat& outFormat) const override
    {
        if (!mInitialized)
            return paNotInitialized;
        outFormat = mDeviceFormat;
        return 0;
    }

    SInt32 setInputFormat(const SAudioStreamFormat& format) override
    {
        PaSampleFormat sampleFormat = 0;
        // Checked before the old stream is closed, so a format refused here leaves an earlier
        // stream and its format in place.
        if (!sSampleFormatOf(format, sampleFormat))
            return kAudioOutputFormatNotSupported;
        closeStream();

        PaStreamParameters parameters = {};
        parameters.device = mDevice;
        parameters.channelCount = int(format.mChannelsPerFrame);
        parameters.sampleFormat = sampleFormat;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(mDevice);
        // Latency in seconds; the fixed value serves when the device can't be described.
        parameters.suggestedLatency = (info != nullptr) ? info->defaultLowOutputLatency : 0.05;
        // The null argument means no input side. PortAudio keeps this object's address for the
        // callback, so the object must outlive the stream.
        PaError error = Pa_OpenStream(&mStream, nullptr, &parameters, format.mSampleRate,
                                      kAudioOutputMaximumFramesPerSlice, paNoFlag, sCallback, this);
        if (error != paNoError) {
            // With the old stream already closed, a failed open leaves none, and start() answers
            // kAudioOutputNotReady until a format is accepted.
            mStream = nullptr;
            return error;
        }
        mFormat = format;
        bool nonInterleaved = (format.mFormatFlags & kAudioFlagNonInterleaved) != 0;
        // Sized here, while no callback can run, so that the real-time thread only fills in the
        // records and never allocates them.
        mBuffers.assign(nonInterleaved ? format.mChannelsPerFrame : 1, SAudioBuffer());
        for (SAudioBuffer& buffer : mBuffers)
            buffer.mChannels = nonInterleaved ? 1 : format.mChannelsPerFrame;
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
        if (mStream == nullptr || mProc == nullptr)
            return kAudioOutputNotReady;
        PaError error = Pa_StartStream(mStream);
        if (error != paNoError)
            return error;
        mStarted = true;
        return 0;
    }

    SInt32 stop() override
    {
        // Stopping a device that has no stream or wasn't started is a success, so closeStream()
        // and callers may repeat it.
        if (mStream == nullptr || !mStarted)
            return 0;
        mStarted = false;
        // Stopping waits for the callback to return; a stream that failed on its own stops at once.
        PaError error = Pa_StopStream(mStream);
        // A stream that is already stopped counts as success, since the wanted state is reached.
        return (error == paStreamIsStopped) ? 0 : error;
    }

    bool isRunning() const override
    {
        // Pa_IsStreamActive() answers 1 for active, 0 for inactive and a negative code for an
        // error; comparing with 1 makes an error count as not running.
        return mStream != nullptr && mStarted && Pa_IsStreamActive(mStream) == 1;
    }

private:
    // Maps a linear PCM description to PortAudio's sample type, leaving outFormat untouched when
    // it refuses. Integers of 16, 24 and 32 bits must be signed and 8-bit ones unsigned; float is
    // taken at 32 bits only.
    static bool sSampleFormatOf(const SAudioStreamFormat& format, PaSampleFormat& outFormat)
    {
        if (!isLinearPCM(format) || format.mChannelsPerFrame == 0 || format.mSampleRate <= 0 ||
            (format.mFormatFlags & kAudioFlagBigEndian) != 0)
            return false;
        bool isFloat = (format.mFormatFlags & kAudioFlagFloat) != 0;
        bool isSigned = (format.mFormatFlags & kAudioFlagSignedInteger) != 0;
        if (isFloat && format.mBitsPerChannel == 32)
            outFormat = paFloat32;
        else if (!isFloat && isSigned && format.mBitsPerChannel == 16)
            outFormat = paInt16;
        else if (!isFloat && isSigned && format.mBitsPerChannel == 24)
            outFormat = paInt24;
        else if (!isFloat && isSigned && format.mBitsPerChannel == 32)
            outFormat = paInt32;
        else if (!isFloat && !isSigned && format.mBitsPerChannel == 8)
            outFormat = paUInt8;
        else
            return false;
        // The layout is a flag added to the sample type: 16-bit signed, one buffer per channel,
        // becomes paInt16 | paNonInterleaved.
        if ((format.mFormatFlags & kAudioFlagNonInterleaved) != 0)
            outFormat |= paNonInterleaved;
        return true;
    }

    // On PortAudio's real-time thread: hands the device's buffers to the render procedure and copies from
    // wherever the procedure pointed them.
    static int sCallback(const void*, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo*,
                         PaStreamCallbackFlags, void* userData)
    {
        auto* self = static_cast<PortAudioOutput*>(userData);
        bool nonInterleaved = (self->mFormat.mFormatFlags & kAudioFlagNonInterleaved) != 0;
        // Keeps the request within the limit that getMaximumFramesPerSlice() reports, on which a
        // render procedure may base its own buffers.
        UInt32 frames = UInt32(std::min<unsigned long>(frameCount, kAudioOutputMaximumFramesPerSlice));
        UInt32 bytes = frames * self->mFormat.mBytesPerFrame;
        for (size_t i = 0; i < self->mBuffers.size(); ++i) {
            // For a non-interleaved stream PortAudio passes an array of channel pointers as
            // output; otherwise output is the sample buffer itself.
            void* device = nonInterleaved ? static_cast<void**>(output)[i] : output;
            self->mBuffers[i].mData = device;
            self->mBuffers[i].mDataByteSize = bytes;
        }
        SAudioBufferList list{UInt32(self->mBuffers.size()), self->mBuffers.data()};
        UInt32 actionFlags = 0;
        (void)self->mProc(self->mRefCon, actionFlags, frames, list);
        for (size_t i = 0; i < self->mBuffers.size(); ++i) {
            // The device's address is worked out again because the procedure may have replaced
            // mData. An unchanged pointer means the samples were rendered in place and need no
            // copy.
            void* device = nonInterleaved ? static_cast<void**>(output)[i] : output;
            if (self->mBuffers[i].mData != device && self->mBuffers[i].mData != nullptr)
                std::memcpy(device, self->mBuffers[i].mData,
                            std::min(bytes, self->mBuffers[i].mDataByteSize));
        }
        // The stream goes on whatever status the procedure returned; playback is ended through
        // stop().
        return paContinue;
    }

    void closeStream()
    {
        if (mStream == nullptr)
            return;
        // Runs before mStream is cleared, because stop() does nothing without a stream. It also
        // resets mStarted, so a stream opened next begins as not started.
        if (mStarted)
            (void)stop();
        Pa_CloseStream(mStream);
        mStream = nullptr;
    }

    PaDeviceIndex mDevice;
    bool mInitialized = false;
    SAudioStreamFormat mDeviceFormat;
    SAudioStreamFormat mFormat;
    PaStream* mStream = nullptr;
    // Set by start() and cleared by stop(), not by the callback or a device failure; isRunning()
    // therefore asks PortAudio as well.
    bool mStarted = false;
    AudioOutputRenderProc mProc = nullptr;
    void* mRefCon = nullptr;
    std::vector<SAudioBuffer> mBuffers;
};

} // namespace

// Once Pa_Initialize() has succeeded, each way out must account for it: the refusal below calls
// Pa_Terminate(), and success leaves that to the destructor of the returned object.
std::unique_ptr<AudioOutput> makePortAudioOutput()
{
    if (Pa_Initialize() != paNoError)
        return nullptr;
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = (device != paNoDevice) ? Pa_GetDeviceInfo(device) : nullptr;
    // A device that can't even play its own default format would open nothing later either.
    PaStreamParameters parameters = {};
    if (info != nullptr) {
        parameters.device = device;
        parameters.channelCount = std::clamp(info->maxOutputChannels, 1, 2);
        parameters.sampleFormat = paFloat32;
        parameters.suggestedLatency = info->defaultLowOutputLatency;
    }
    // The order matters: a missing device ends the test before info is read or the unfilled
    // parameters reach PortAudio. The channel count is tested on its own because the clamp above
    // would turn 0 into 1.
    if (info == nullptr || info->maxOutputChannels < 1 ||
        Pa_IsFormatSupported(nullptr, &parameters, info->defaultSampleRate) != paFormatIsSupported) {
        Pa_Terminate();
        return nullptr;
    }
    return std::make_unique<PortAudioOutput>(device);
}

} // namespace platform
