// Converts linear PCM of one sample rate, sample type, bit depth, byte order, interleaving and channel
// count into another, through the platform's audio converter. The chain builder never makes it itself:
// it makes a CConverterAudioMPU, which owns one of these.
//
// A read asks the converter for as many frames as the caller's first buffer holds; the converter pulls
// the source through the input procedure as often as it needs (0 to n times per read). The amount handed
// back is what the source reported during the read, so a job measures its progress in source time. The
// frames delivered in total never pass the input consumed at the output rate, rounded: the frames a
// resampler emits after the end of the stream are dropped.
#pragma once

#include "platform/AudioConverter.h"
#include "processing/units/CMPU.h"

#include <memory>
#include <vector>

class CAudioConverterAudioMPU : public CAudioMPU
{
public:
    CAudioConverterAudioMPU();
    ~CAudioConverterAudioMPU() override;

    // Makes the converter for the two PCM formats; on success they are the unit's in and out formats. A
    // converter that can't be made: 'OSSt' with its status, and both stream descriptions in the log.
    [[nodiscard]] ResultCode setup(const CAudioTrackMediaInfo& inputFormat,
                                   const CAudioTrackMediaInfo& outputFormat);

    // Fills the caller's buffers (laid out as the out format says) with converted samples and stamps the
    // array with the position of its first frame at the output rate; a request in seek mode sets that
    // position and travels down with the first pull. End of data once nothing more comes out; a source's
    // error comes back unchanged.
    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;
    // Forgets the samples in flight and reads the source again, as a new stream.
    void resetSelf() override;
    // "Audio Converter:", then the input and the output format one tab further in.
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;

private:
    static SInt32 sInputProc(UInt32& ioPacketCount, platform::SAudioBufferList& ioData,
                             const platform::SAudioPacketDescription** outPacketDescriptions, void* context);
    SInt32 supplyInput(UInt32& ioPacketCount, platform::SAudioBufferList& ioData);

    std::unique_ptr<platform::CAudioConverter> mConverter;
    platform::SAudioStreamFormat mDestination;
    std::vector<platform::SAudioBuffer> mOutputBuffers;
    std::unique_ptr<CAudioDataArray> mInputBuffers;
    bool mSourceOffsetBinary = false;
    bool mOutputOffsetBinary = false;
    bool mMoreInput = true;
    Float64 mInputRate = 0;
    Float64 mOutputRate = 0;
    CTimeInfo mPosition;
    STimeInfoAndCount mPendingAmount;
    SAudioReadPosition mRequest;
    ResultCode mSourceResult = kNoError;
    // 64 bits: a long recording at a high rate passes 2^32 frames in a few hours.
    UInt64 mInputFramesConsumed = 0;
    UInt64 mOutputFramesDelivered = 0;
};
