// States 13 to 16: with normalisation on, every item gets a peak and an RMS level (stored, or measured by
// an analysis chain built in ProcessorChains), the run one normalise level, and every item the gain that
// brings it there without clipping.
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaAsset.h"
#include "processing/analysis/CAudioAnalyzerOutputUnit.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr SInt32 kPeakMethod = 1;

CString sLevelText(Float32 level)
{
    return CAudioTrackMediaInfo::sGetDecibelString(level, 1.0f) + CString("/") +
           CAudioTrackMediaInfo::sGetPercentString(level, 1.0f);
}

} // namespace

void CMediaAssetProcessorInternals::doBeginItems()
{
    if (mItems.empty()) {
        finish(true);
        return;
    }
    mIndex = 0;
    mState = mSettings->mNormalizeEnabled ? CMediaAssetProcessor::kStateSetUpAnalysis
                                          : CMediaAssetProcessor::kStateSetUpProcessing;
}

void CMediaAssetProcessorInternals::doSetUpAnalysis()
{
    CMediaAssetProcessorItem& item = *mItems[mIndex];
    if (!item.mNeedsAnalysis) {
        mState = CMediaAssetProcessor::kStateAnalysisDone;
        return;
    }
    ResultCode result = setUpAnalysisChain(item);
    if (result != kNoError) {
        // Neither its analysis nor its processing will be done.
        dropFailedItem(item, result, getItemWorkDuration(item), CMediaAssetProcessor::kStateAnalysisDone);
        return;
    }
    mPhaseText = CString("Analyzing...");
    mItemDescription = item.mDescription;
    mOutputNames = CString();
    setProgressItem(item.mAssetRecord->mAsset, mIndex, UInt32(mItems.size()));
    mPosition = gZeroTime;
    mItemDuration = item.mDuration;
    mState = CMediaAssetProcessor::kStateAnalyseSlice;
}

void CMediaAssetProcessorInternals::doAnalyseSlice()
{
    CMediaAssetProcessorItem& item = *mItems[mIndex];
    auto* analyser = static_cast<CAudioAnalyzerOutputUnit*>(item.mAnalysisChain);
    STimeInfoAndCount amount;
    ResultCode result = (analyser != nullptr) ? analyser->processAudioSlice(&amount) : kParamError;

    if (result == kEndOfDataError) {
        analyser->getPeakRMSValues(CAudioAnalyzerOutputUnit::kAllChannels, &item.mPeak, &item.mRMS);
        // A source that ended short of the item's duration was measured as far as it goes; what it lacked
        // counts as done, as when it is converted.
        mDone += getItemTimeLeft(item);
        sendProgress(true);
        CMediaAssetProcessorAsset& record = *item.mAssetRecord;
        CMediaAsset* asset = record.mAsset;
        // Only the whole asset as it is measures what the asset's own levels mean.
        if ((item.mStart.getSecondCount() <= 0.0f) && (item.mDuration == asset->getDuration()) &&
            (mSettings->mAudioPipeline.getCount() == 0)) {
            for (UInt32 f = 0; f < asset->getNumFileMediaInfos(); f++) {
                CFileMediaInfo* file = asset->getFileMediaInfoAtIndex(f);
                if (file->getNumAudioTrackMediaInfos() == 0)
                    continue;
                file->getAudioTrackMediaInfoAtIndex(0)->setPeakValue(item.mPeak);
                file->getAudioTrackMediaInfoAtIndex(0)->setRMSValue(item.mRMS);
            }
            CMediaAssetArray::postMediaAssetUpdated(asset, &mOwner);
        }
        item.releaseChains();
        mState = CMediaAssetProcessor::kStateAnalysisDone;
        return;
    }
    if (result != kNoError) {
        mDone -= mPosition;
        dropFailedItem(item, result, getItemWorkDuration(item), CMediaAssetProcessor::kStateAnalysisDone);
        return;
    }

    if (amount.mTimeInfo.getSecondCount() > 0) {
        mPosition += amount.mTimeInfo;
        mDone += amount.mTimeInfo;
    }
    CMediaAssetProcessorUI::showSheet(mUIInfo, &mOwner);
    sendProgress(false);
}

void CMediaAssetProcessorInternals::doAnalysisDone()
{
    mIndex++;
    if (mIndex < mItems.size()) {
        mState = CMediaAssetProcessor::kStateSetUpAnalysis;
        return;
    }

    const CNormalizeSettings& normalize = mSettings->mNormalizeSettings;
    bool peakMethod = normalize.mMethod == kPeakMethod;
    // A silent or unmeasured item has no level to take part: the lowest of a run with one silent item
    // would otherwise be 0 and silence every output.
    std::vector<Float32> levels;
    for (const auto& item : mItems) {
        Float32 measured = peakMethod ? item->mPeak : item->mRMS;
        if (item->mProcess && (measured > 0.0f))
            levels.push_back(measured);
    }
    Float32 level = normalize.mTargetLevel;
    if (!levels.empty()) {
        switch (normalize.mSource) {
        case 1:
            level = *std::min_element(levels.begin(), levels.end());
            break;
        case 2: {
            Float32 sum = 0.0f;
            for (Float32 value : levels)
                sum += value;
            level = sum / Float32(levels.size());
            break;
        }
        case 3:
            level = *std::max_element(levels.begin(), levels.end());
            break;
        default:
            break;
        }
    }
    mNormalizeLevel = level;

    bool clipping = false;
    if (peakMethod) {
        clipping = level > 1.0f;
        mClipFreeLevel = 1.0f;
    } else {
        const CMediaAssetProcessorItem* loudest = nullptr;
        Float32 loudestPeak = 0.0f;
        for (const auto& item : mItems) {
            if (!item->mProcess || !(item->mRMS > 0.0f) || !(item->mPeak > 0.0f))
                continue;
            Float32 peak = item->mPeak * level / item->mRMS;
            if ((loudest == nullptr) || (peak > loudestPeak)) {
                loudest = item.get();
                loudestPeak = peak;
            }
        }
        clipping = (loudest != nullptr) && (loudestPeak > 1.0f);
        mClipFreeLevel = clipping ? (loudest->mRMS / loudest->mPeak) : level;
    }

    if (!clipping) {
        computeItemGains();
        mIndex = 0;
        mState = CMediaAssetProcessor::kStateSetUpProcessing;
        return;
    }
    CString current = sLevelText(mNormalizeLevel);
    CString proposed = sLevelText(mClipFreeLevel);
    if (mSilent) {
        LogWarning(CString("Normalizing will produce clipping, preventing clipping") +
                       CString("          Current Setting: ") + current + CString("          New Setting: ") +
                       proposed,
                   CString());
        mNormalizeLevel = mClipFreeLevel;
        computeItemGains();
        mIndex = 0;
        mState = CMediaAssetProcessor::kStateSetUpProcessing;
    } else {
        waitForAnswer();
        CMediaAssetProcessorUI::normalizeWillClip(mUIInfo, &mOwner, current, proposed);
    }
}

void CMediaAssetProcessorInternals::computeItemGains()
{
    bool peakMethod = mSettings->mNormalizeSettings.mMethod == kPeakMethod;
    for (const auto& item : mItems) {
        Float32 measured = peakMethod ? item->mPeak : item->mRMS;
        Float32 gain = (measured > 0.0f) ? (mNormalizeLevel / measured) : 0.0f;
        // Silence or an unknown level has no gain that reaches the level (it would be infinite, NaN or
        // negative): the item keeps its own level.
        if (!(gain > 0.0f) || !std::isfinite(gain)) {
            if (item->mProcess)
                LogWarning(CString("Normalizing: no level measured for ") + item->mDescription +
                               CString(", leaving its gain at 1.0"),
                           CString());
            gain = 1.0f;
        }
        item->mGain = gain;
    }
}
