#include "processing/analysis/CAudioAnalyzerOutputUnit.h"

#include "framework/CDictionaryX.h"
#include "processing/OfferedFormats.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr UInt32 kSamplesPerOverviewBlock = 256;

CAudioTrackMediaInfo* sInFormat()
{
    static CAudioTrackMediaInfo format(nullptr);
    static bool made = (setOfferedFormat(format, CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32,
                                         CAudioTrackMediaInfo::kChannelMapAny, true),
                        true);
    (void)made;
    return &format;
}

// Holds error alerts back for as long as it lives and then puts the flag back as it was, whichever way
// the read ends.
class CSuppressedErrorAlerts
{
public:
    CSuppressedErrorAlerts() : mWasSuppressed(getSuppressErrorAlerts()) { setSuppressErrorAlerts(true); }
    CSuppressedErrorAlerts(const CSuppressedErrorAlerts&) = delete;
    CSuppressedErrorAlerts& operator=(const CSuppressedErrorAlerts&) = delete;
    ~CSuppressedErrorAlerts() { setSuppressErrorAlerts(mWasSuppressed); }

private:
    bool mWasSuppressed;
};

} // namespace

CAudioAnalyzerOutputUnit::CAudioAnalyzerOutputUnit()
    : CAudioOutputUnitMPU(1), mBuffers(newMPUAudioDataArray(1)),
      mOverview(CDictionaryX(), kSamplesPerOverviewBlock)
{
}

CAudioAnalyzerOutputUnit::~CAudioAnalyzerOutputUnit() = default;

TPtrArray<CAudioTrackMediaInfo*> CAudioAnalyzerOutputUnit::getAudioTrackInFormats(UInt32 /*track*/)
{
    return {sInFormat()};
}

ResultCode CAudioAnalyzerOutputUnit::processAudioSlice(STimeInfoAndCount* amount)
{
    ResultCode result;
    {
        CSuppressedErrorAlerts suppressed;
        result = readAudioSliceFromSource(0, mBuffers.get(), amount);
    }
    if (result != kNoError)
        return result;

    UInt16 channels = getAudioTrackInFormat(0)->getChannels();
    // 0, 0xFFFE and 0xFFFF are no channel counts: the samples could not be told apart.
    if ((channels == 0) || (channels > 0xFF)) {
        LogErrorCode(kParamError, CString("analysing a track without a channel count"));
        return kParamError;
    }
    const CAudioData& buffer = *mBuffers->getAudioData(0);
    UInt32 frames =
        std::min(buffer.getFrameCount(), UInt32(buffer.getUsedByteCount() / (sizeof(Float32) * channels)));
    if (mChannelInfos.size() < channels)
        mChannelInfos.resize(channels);

    const auto* samples = static_cast<const Float32*>(buffer.getBytes());
    for (UInt16 channel = 0; channel < channels; channel++)
        mChannelInfos[channel].addSamples(samples + channel, frames, channels);
    mOverview.addFloatSamples(buffer.getBytes(), frames, channels);
    return kNoError;
}

void CAudioAnalyzerOutputUnit::getPeakRMSValues(UInt16 channel, Float32* peak, Float32* rms) const
{
    Float32 peakValue = 0;
    Float32 rmsValue = 0;
    if (channel == kAllChannels) {
        if (!mChannelInfos.empty() && (mChannelInfos.front().mFrames > 0)) {
            Float64 sumOfSquares = 0;
            for (const SChannelInfo& info : mChannelInfos) {
                peakValue = std::max(peakValue, info.mPeak);
                sumOfSquares += info.mSumOfSquares;
            }
            rmsValue = Float32(std::sqrt(
                sumOfSquares / (Float64(mChannelInfos.size()) * Float64(mChannelInfos.front().mFrames))));
        }
    } else if (!mChannelInfos.empty() && !AssertFailIf(channel >= mChannelInfos.size())) {
        peakValue = mChannelInfos[channel].mPeak;
        rmsValue = mChannelInfos[channel].getRMS();
    }
    if (peak != nullptr)
        *peak = peakValue;
    if (rms != nullptr)
        *rms = rmsValue;
}

void CAudioAnalyzerOutputUnit::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Analyzer Output Unit"));
}
