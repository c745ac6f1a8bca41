#include "processing/converter/CAudioConverterAudioMPU.h"

#include "processing/converter/AudioStreamDescriptions.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The status the input procedure hands the converter when the source failed; the source's own result,
// which a 32-bit status can't carry, is kept by the unit and returned in its place.
constexpr SInt32 kSourceFailedStatus = SInt32('srcf');

// A request's time as a sample count at the rate, without the single-precision rescaling of CTimeInfo:
// a position hours into a file must land on its frame.
CTimeInfo sPositionAtRate(const CTimeInfo& time, Float64 rate)
{
    Float64 samples = 0;
    if ((time.getUnit() == CTimeInfo::kUnitSamples) && (time.getSampleRate() > 0))
        samples = Float64(time.getSampleCount()) * rate / time.getSampleRate();
    else
        samples = Float64(time.getSecondCount()) * rate;
    CTimeInfo position;
    position.setSampleRate(Float32(rate));
    position.setSampleCount(SInt64(std::llround(samples)));
    return position;
}

bool sIsZero(const CTimeInfo& time)
{
    return time.getSecondCount() == 0;
}

} // namespace

CAudioConverterAudioMPU::CAudioConverterAudioMPU() : CAudioMPU(1, 1) {}

CAudioConverterAudioMPU::~CAudioConverterAudioMPU() = default;

ResultCode CAudioConverterAudioMPU::setup(const CAudioTrackMediaInfo& inputFormat,
                                          const CAudioTrackMediaInfo& outputFormat)
{
    SAudioStreamFormat source = makeAudioStreamFormat(inputFormat);
    SAudioStreamFormat destination = makeAudioStreamFormat(outputFormat);
    mSourceOffsetBinary = inputFormat.isDataOffsetBinary();
    mOutputOffsetBinary = outputFormat.isDataOffsetBinary();

    // Only linear PCM is converted here; codecs are the media files' business.
    auto isPCM = [](const CAudioTrackMediaInfo& format) {
        return (format.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeFloatPCM) ||
               (format.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    };
    std::unique_ptr<CAudioConverter> converter;
    SInt32 status = (isPCM(inputFormat) && isPCM(outputFormat))
                        ? CAudioConverter::create(source, destination, converter)
                        : kAudioConverterFormatNotSupported;
    if (status != kAudioConverterNoError) {
        logAudioStreamFormat(CString("Source ASBD:"), source);
        logAudioStreamFormat(CString("Destination ASBD:"), destination);
        return makeOSStatusResultCode(status);
    }
    // The converter's own description of its output (completed where the format left fields open).
    mDestination = converter->getOutputFormat();
    if (source.mSampleRate != destination.mSampleRate) {
        status = converter->setSampleRateConverterQuality(kAudioConverterQualityMax);
        if (status != kAudioConverterNoError)
            LogErrorCode(makeOSStatusResultCode(status), CString("setting converter quality"));
    }
    if ((source.mChannelsPerFrame == 1) && (destination.mChannelsPerFrame == 2)) {
        // Both output channels take the one input channel.
        const SInt32 map[2] = {0, 0};
        status = converter->setChannelMap(map, 2);
        if (status != kAudioConverterNoError) {
            LogErrorCode(makeOSStatusResultCode(status), CString("setting channel map"));
            return makeOSStatusResultCode(status);
        }
    }
    mConverter = std::move(converter);
    mInputRate = source.mSampleRate;
    mOutputRate = destination.mSampleRate;
    mInputBuffers = newMPUAudioDataArray(inputFormat);
    mOutputBuffers.assign(getMPUAudioDataBufferCount(outputFormat), SAudioBuffer{});
    mPosition = CTimeInfo();
    mPosition.setSampleRate(Float32(mOutputRate));
    mPosition.setSampleCount(0);
    setAudioTrackInFormat(0, inputFormat);
    setAudioTrackOutFormat(0, outputFormat);
    return kNoError;
}

SInt32 CAudioConverterAudioMPU::sInputProc(UInt32& ioPacketCount, SAudioBufferList& ioData,
                                           const SAudioPacketDescription** outPacketDescriptions,
                                           void* context)
{
    if (outPacketDescriptions != nullptr)
        *outPacketDescriptions = nullptr;
    return static_cast<CAudioConverterAudioMPU*>(context)->supplyInput(ioPacketCount, ioData);
}

SInt32 CAudioConverterAudioMPU::supplyInput(UInt32& ioPacketCount, SAudioBufferList& ioData)
{
    ioPacketCount = 0;
    CAudioData* first = mInputBuffers->getAudioData(0);
    while (mMoreInput) {
        STimeInfoAndCount fresh;
        ResultCode result = readAudioDataFromSource(0, mInputBuffers.get(), &fresh, mRequest);
        // Only the first pull of a read carries a seek; the rest go on from there.
        mRequest.mMode = SAudioReadPosition::kModeContinue;
        if (result == kEndOfDataError) {
            mMoreInput = false;
            break;
        }
        if (result != kNoError) {
            mInputBuffers->clear();
            mSourceResult = result;
            return kSourceFailedStatus;
        }
        if (fresh.mTimeInfo.getSecondCount() > 0) {
            if (sIsZero(mPendingAmount.mTimeInfo))
                mPendingAmount.mTimeInfo = fresh.mTimeInfo;
            else
                mPendingAmount.mTimeInfo += fresh.mTimeInfo;
        }
        mPendingAmount.mCount = fresh.mCount;
        UInt32 frames = first->getFrameCount();
        // A slice without frames is not the end: no packets would tell the converter that it is.
        if (frames == 0)
            continue;
        if (mSourceOffsetBinary)
            mInputBuffers->flipSignOf8BitSamples();
        mInputFramesConsumed += frames;
        UInt32 count = std::min(ioData.mCount, mInputBuffers->getCount());
        for (UInt32 b = 0; b < count; b++) {
            CAudioData* buffer = mInputBuffers->getAudioData(b);
            ioData.mBuffers[b].mData = buffer->getBytes();
            ioData.mBuffers[b].mDataByteSize = buffer->getUsedByteCount();
        }
        ioPacketCount = frames;
        return kAudioConverterNoError;
    }
    // The end of the input: no packets.
    mInputBuffers->clear();
    return kAudioConverterNoError;
}

ResultCode CAudioConverterAudioMPU::readAudioData(UInt32 /*track*/, CAudioDataArray* buffers,
                                                  STimeInfoAndCount* amount,
                                                  const SAudioReadPosition& request)
{
    if (AssertFailIfNil(mConverter) || AssertFailIfNil(buffers) || AssertFailIfNil(amount))
        return kNilValueError;
    if (AssertFailIf(buffers->getCount() < mOutputBuffers.size()))
        return kParamError;
    mRequest = request;
    if (request.mMode == SAudioReadPosition::kModeSeek)
        mPosition = sPositionAtRate(request.mTime, mOutputRate);

    UInt32 bytesPerPacket = mDestination.mBytesPerPacket;
    if (buffers->getAudioData(0)->getCapacity() < bytesPerPacket)
        for (UInt32 b = 0; b < mOutputBuffers.size(); b++)
            ensureMPUAudioDataCapacity(*buffers->getAudioData(b), bytesPerPacket * 1024);
    for (UInt32 b = 0; b < mOutputBuffers.size(); b++) {
        CAudioData* buffer = buffers->getAudioData(b);
        mOutputBuffers[b] = SAudioBuffer{(mOutputBuffers.size() == 1) ? mDestination.mChannelsPerFrame : 1,
                                         buffer->getCapacity(), buffer->getBytes()};
    }
    SAudioBufferList list{UInt32(mOutputBuffers.size()), mOutputBuffers.data()};
    UInt32 packets = buffers->getAudioData(0)->getCapacity() / bytesPerPacket;

    mPendingAmount = *amount;
    mSourceResult = kNoError;
    SInt32 status = mConverter->fill(&sInputProc, this, packets, list, nullptr);
    *amount = mPendingAmount;

    // The input consumed so far, at the output rate, bounds what may come out in total.
    UInt64 expected = mInputFramesConsumed;
    if (mInputRate != mOutputRate)
        expected = UInt64(Float64(mInputFramesConsumed) * mOutputRate / mInputRate + 0.5);
    UInt64 allowed = (expected > mOutputFramesDelivered) ? (expected - mOutputFramesDelivered) : 0;
    UInt32 frames = UInt32(std::min<UInt64>(packets, allowed));
    mOutputFramesDelivered += frames;
    UInt32 bytes = frames * mDestination.mBytesPerFrame;
    for (UInt32 b = 0; b < mOutputBuffers.size(); b++) {
        CAudioData* buffer = buffers->getAudioData(b);
        buffer->setUsedByteCount(bytes);
        buffer->setFrameCount(frames);
        buffer->setPacketCount(frames);
    }
    static_cast<CTimeInfo&>(*buffers) = mPosition;
    mPosition.addSamples(frames);

    if (mSourceResult != kNoError)
        return mSourceResult;
    if (status != kAudioConverterNoError)
        return makeOSStatusResultCode(status);
    // Nothing came out, or only what a drained resampler emits past the end.
    if ((packets == 0) || ((frames == 0) && !mMoreInput))
        return kEndOfDataError;
    if (mOutputOffsetBinary)
        buffers->flipSignOf8BitSamples();
    return kNoError;
}

void CAudioConverterAudioMPU::resetSelf()
{
    if (mConverter)
        mConverter->reset();
    mMoreInput = true;
    // What follows a reset is a new stream: its length is measured from here.
    mInputFramesConsumed = 0;
    mOutputFramesDelivered = 0;
}

void CAudioConverterAudioMPU::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Converter:"));
    logIndentedLine(indent + 1, CString("Input Format: ") + getAudioTrackInFormat(0)->getFormatDescription(
                                                                true, true, true, true, true, false));
    logIndentedLine(indent + 1, CString("Output Format: ") + getAudioTrackOutFormat(0)->getFormatDescription(
                                                                 true, true, true, true, true, false));
}
