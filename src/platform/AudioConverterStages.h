// The inside of the audio converter: a pull chain of stages that hand out interleaved doubles (the
// working form of PCMSampleConversion.h). The first stage draws on the caller's input procedure: linear
// PCM read as it is, or packets decoded by libavcodec (AudioDecoding.h). A rate stage (libsoxr) follows
// when the rates differ. The last step writes the destination: linear PCM (AudioConverter.cpp) or an
// encoder (AudioEncoding.h).
#pragma once

#include "platform/AudioStreamFormat.h"
#include "platform/PCMSampleConversion.h"

#include <vector>

struct soxr;

namespace platform {

// Frames each stage moves at a time: the working buffers are this many frames of every channel.
inline constexpr UInt32 kAudioConverterBlockFrames = 1024;

// The caller's input procedure, for the fill in progress.
struct SAudioInputSupplier
{
    AudioConverterInputProc mProc = nullptr;
    void* mContext = nullptr;
};

class CAudioFrameSource
{
public:
    virtual ~CAudioFrameSource() = default;

    virtual UInt32 getChannels() const = 0;
    // The rate of the frames handed out; a decoder learns it from the first decoded frame.
    virtual Float64 getSampleRate() const = 0;
    // Up to maxFrames frames into out (getChannels() doubles per frame). The frames produced are good
    // whatever the status; 0 frames with status 0 is the end of the stream.
    [[nodiscard]] virtual SInt32 read(const SAudioInputSupplier& supplier, double* out, UInt32 maxFrames,
                                      UInt32& produced) = 0;
    // Forgets all input and output in flight, ready for input from a new place.
    virtual void reset() = 0;

    // Whether readPlanarFloats works here: a stage that can hand its frames to an encoder's planar float
    // frame directly, with no working doubles between. False by default; callers then use read.
    virtual bool canReadPlanarFloats() const { return false; }
    // As read, but into one float buffer per channel (getChannels() of them), from element outFirst on.
    [[nodiscard]] virtual SInt32 readPlanarFloats(const SAudioInputSupplier& supplier, float* const* out,
                                                  size_t outFirst, UInt32 maxFrames, UInt32& produced)
    {
        (void)supplier;
        (void)out;
        (void)outFirst;
        (void)maxFrames;
        produced = 0;
        return kAudioConverterBadInput;
    }
};

// Linear PCM straight from the input procedure (one packet is one frame).
class CPCMInputSource final : public CAudioFrameSource
{
public:
    CPCMInputSource(const SAudioStreamFormat& format, const SSampleLayout& layout);

    UInt32 getChannels() const override { return mReader.getLayout().mChannels; }
    Float64 getSampleRate() const override { return mSampleRate; }
    SInt32 read(const SAudioInputSupplier& supplier, double* out, UInt32 maxFrames,
                UInt32& produced) override;
    void reset() override;
    // Integer samples of up to 24 bits.
    bool canReadPlanarFloats() const override { return mReader.canReadPlanarFloats(); }
    SInt32 readPlanarFloats(const SAudioInputSupplier& supplier, float* const* out, size_t outFirst,
                            UInt32 maxFrames, UInt32& produced) override;

private:
    SInt32 pull(const SAudioInputSupplier& supplier, UInt32 wanted);
    // Pulls input as needed and hands each run of frames on hand to deliver(count), at mPosition, before
    // it moves on.
    template <typename Deliver>
    SInt32 readFrames(const SAudioInputSupplier& supplier, UInt32 maxFrames, UInt32& produced,
                      Deliver deliver);

    Float64 mSampleRate;
    CSampleReader mReader;
    std::vector<SAudioBuffer> mBuffers;
    std::vector<const void*> mBases;
    size_t mPosition = 0;
    size_t mAvailable = 0;
    bool mEnded = false;
};

// Sample-rate conversion of another stage's frames with libsoxr, to a fixed output rate. Frames pass
// straight through while the rates are equal; the resampler is made when they first differ, and drained
// at the end of the stream, so the output lasts as long as the input.
class CResamplingSource final : public CAudioFrameSource
{
public:
    CResamplingSource(CAudioFrameSource& source, Float64 outputRate);
    ~CResamplingSource() override;
    CResamplingSource(const CResamplingSource&) = delete;
    CResamplingSource& operator=(const CResamplingSource&) = delete;

    // 0 to 127, as the converter's rate-conversion quality: 127 is libsoxr's very high quality, 96 and up
    // high, 64 and up medium, 32 and up low, below that quick. Takes effect when the resampler is made.
    void setQuality(UInt32 quality) { mQuality = quality; }

    UInt32 getChannels() const override { return mSource.getChannels(); }
    Float64 getSampleRate() const override { return mOutputRate; }
    SInt32 read(const SAudioInputSupplier& supplier, double* out, UInt32 maxFrames,
                UInt32& produced) override;
    void reset() override;

private:
    SInt32 makeResampler(Float64 inputRate);

    CAudioFrameSource& mSource;
    Float64 mOutputRate;
    UInt32 mQuality = 64;
    soxr* mResampler = nullptr;
    std::vector<double> mInput;
    size_t mInputOffset = 0;
    size_t mInputPending = 0;
    bool mDecided = false;
    bool mSourceEnded = false;
    bool mDrained = false;
};

} // namespace platform
