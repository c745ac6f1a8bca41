// The default audio output: a device that asks for audio on a real-time thread of its own. The owner
// installs a render procedure and the format it renders in; once started, the device calls the procedure
// with a frame count and a buffer list of that many frames, laid out as the format says, and plays what it
// finds there. The procedure must never block (no lock, no allocation, no log line): it runs on the
// device's deadline.
//
// Two devices stand behind this interface. PortAudio's default output device, driven by its callback.
// And a null device: a thread paced in real time that calls the same procedure once per period and hands
// what was rendered to a capture procedure (tests check playback with it). The null device is used when
// the environment variable BRINDLEWOOD_AUDIO is "null" (PortAudio is then never initialised) and when
// PortAudio finds no output device.
//
// Statuses are signed 32-bit values, 0 for success: PortAudio's error codes as it gives them, and our own
// four-character codes below.
#pragma once

#include "platform/AudioStreamFormat.h"

#include <memory>

namespace platform {

// Set by the render procedure in ioActionFlags when what it leaves in the buffers is silence.
inline constexpr UInt32 kAudioOutputActionOutputIsSilence = 16;
// The most frames one render asks for.
inline constexpr UInt32 kAudioOutputMaximumFramesPerSlice = 512;

// A format the device can't play (big-endian samples, no channels, a sample width it doesn't take).
inline constexpr SInt32 kAudioOutputFormatNotSupported = SInt32('aofm');
// Started before the format and the render procedure were given.
inline constexpr SInt32 kAudioOutputNotReady = SInt32('aonr');

// Renders frameCount frames into the buffers of ioData. The procedure may point a buffer's mData at memory
// of its own that stays valid until its next call; the device then copies from there.
using AudioOutputRenderProc = SInt32 (*)(void* refCon, UInt32& ioActionFlags, UInt32 frameCount,
                                         SAudioBufferList& ioData);

class AudioOutput
{
public:
    // The default output device, or the null device (see above). outStatus is 0 unless no device at all
    // could be made, and then the answer is null.
    static std::unique_ptr<AudioOutput> openDefault(SInt32& outStatus);

    // Stops the device; the render procedure is not called once this returns.
    virtual ~AudioOutput() = default;

    virtual bool isNullDevice() const = 0;
    // Prepares the device: from then on getDeviceFormat answers.
    [[nodiscard]] virtual SInt32 initialize() = 0;
    // The format the device plays best: 32-bit float, interleaved, at its own rate and channel count.
    [[nodiscard]] virtual SInt32 getDeviceFormat(SAudioStreamFormat& outFormat) const = 0;
    // The linear PCM format the render procedure fills (float or integer, interleaved or one buffer per
    // channel, host byte order). Only while stopped.
    [[nodiscard]] virtual SInt32 setInputFormat(const SAudioStreamFormat& format) = 0;
    // Only while stopped.
    [[nodiscard]] virtual SInt32 setRenderCallback(AudioOutputRenderProc proc, void* refCon) = 0;
    [[nodiscard]] virtual SInt32 getMaximumFramesPerSlice(UInt32& outFrames) const = 0;
    [[nodiscard]] virtual SInt32 start() = 0;
    // Waits until the render procedure has returned for the last time.
    [[nodiscard]] virtual SInt32 stop() = 0;
    // Started and still calling the render procedure: false once the device has gone away (unplugged, a
    // stream error) even though nobody stopped it.
    virtual bool isRunning() const = 0;
};

// What a null device rendered: called on its thread after every render, with the buffers as they will be
// played and the render's action flags. One procedure for every null device; null removes it.
using NullAudioOutputCaptureProc = void (*)(void* userData, const SAudioBufferList& rendered,
                                            UInt32 frameCount, UInt32 actionFlags);
void setNullAudioOutputCapture(NullAudioOutputCaptureProc proc, void* userData);

// Makes every null device that is running now behave like a device that was unplugged: it stops calling
// its render procedure and reports that it is not running. Devices started later are not affected.
void haltRunningNullAudioOutputs();

// The device types behind openDefault.
std::unique_ptr<AudioOutput> makeNullAudioOutput();
// Null when PortAudio can't be initialised or has no default output device.
std::unique_ptr<AudioOutput> makePortAudioOutput();

} // namespace platform
