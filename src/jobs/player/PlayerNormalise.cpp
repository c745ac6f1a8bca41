// States 2 to 5: with normalisation on, the items whose levels are not known (or that plug-ins change)
// are measured one after the other through an analysis chain; then one level is chosen for the list, the
// user is asked when it would clip, and every item gets the gain that brings it to the level.
#include "jobs/player/CMediaAssetPlayer.h"
#include "jobs/player/CMediaAssetPlayerInternals.h"
#include "jobs/player/CMediaAssetPlayerUI.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "processing/analysis/CAudioAnalyzerOutputUnit.h"
#include "toolbox/CLogFile.h"

#include <cmath>

namespace {

CString sLevelText(Float32 level)
{
    return CAudioTrackMediaInfo::sGetDecibelString(level, 1.0f) + CString("/") +
           CAudioTrackMediaInfo::sGetPercentString(level, 1.0f);
}

bool sIsMeasured(Float32 level)
{
    return std::isfinite(level) && (level >= 0.0f);
}

} // namespace

void CMediaAssetPlayerInternals::doSetUpAnalysis()
{
    CPlayerItem* item = mAnalysisList[size_t(mCurrentIndex)];
    if (item->setupForAnalysis(mSettings, &mCurrentName) != kNoError) {
        mState = CMediaAssetPlayer::kStateAnalysisDone;
        return;
    }
    mStatusText = CString("Analyzing...");
    // No asset plays while the levels are measured.
    mProgressEvent.setObjectParameter(kPlayerAssetParameter, nullptr);
    setProgressItem(UInt32(mCurrentIndex + 1), UInt32(mAnalysisList.size()));
    mCurrentTime = gZeroTime;
    mCurrentDuration = item->getAsset()->getDuration();
    mState = CMediaAssetPlayer::kStateAnalyseSlice;
}

void CMediaAssetPlayerInternals::doAnalyseSlice()
{
    CPlayerItem* item = mAnalysisList[size_t(mCurrentIndex)];
    CAudioAnalyzerOutputUnit* analyser = item->getAnalyser();
    STimeInfoAndCount amount;
    ResultCode result =
        (analyser != nullptr) ? analyser->processAudioSlice(&amount) : kPlayerItemNotValidError;
    if (result == kNoError) {
        mCurrentTime += amount.mTimeInfo;
        mAnalysedTime += amount.mTimeInfo;
    }
    CMediaAssetPlayerUI::showSheet(mUIInfo);
    sendProgress(UInt32(mCurrentIndex + 1), UInt32(mAnalysisList.size()), false);

    if (result == kEndOfDataError) {
        analyser->getPeakRMSValues(CAudioAnalyzerOutputUnit::kAllChannels, &item->mPeak, &item->mRMS);
        if (mSettings->mAudioPipeline.getCount() == 0) {
            // What was measured is the asset itself: the library keeps it, so it is not measured again.
            CMediaAsset* asset = item->getAsset();
            for (UInt32 i = 0; i < asset->getNumFileMediaInfos(); i++) {
                CFileMediaInfo* file = asset->getFileMediaInfoAtIndex(i);
                if (file->getNumAudioTrackMediaInfos() == 0)
                    continue;
                file->getAudioTrackMediaInfoAtIndex(0)->setPeakValue(item->mPeak);
                file->getAudioTrackMediaInfoAtIndex(0)->setRMSValue(item->mRMS);
            }
            CMediaAssetArray::postMediaAssetUpdated(asset, &mOwner);
        }
        mState = CMediaAssetPlayer::kStateAnalysisDone;
    } else if (result != kNoError) {
        // The rest of the asset is counted as done.
        mAnalysedTime += item->getAsset()->getDuration() - mCurrentTime;
        mState = CMediaAssetPlayer::kStateAnalysisDone;
    }
}

void CMediaAssetPlayerInternals::doAnalysisDone()
{
    // The measuring chain is done with: a long list must not keep a reader open for every asset.
    mAnalysisList[size_t(mCurrentIndex)]->reset();
    mCurrentIndex++;
    if (size_t(mCurrentIndex) >= mAnalysisList.size()) {
        mCurrentIndex = 0;
        mNextIndex = 1;
        mState = CMediaAssetPlayer::kStateNormalise;
    } else {
        mState = CMediaAssetPlayer::kStateSetUpAnalysis;
    }
}

void CMediaAssetPlayerInternals::doNormalise()
{
    const CNormalizeSettings& normalize = mSettings->mNormalizeSettings;
    bool peakMethod = normalize.mMethod == CNormalizeSettings::kMethodPeak;

    // Items whose level could not be measured take no part in choosing the level.
    Float32 level = normalize.mTargetLevel;
    switch (normalize.mSource) {
    case CNormalizeSettings::kSourceLowestLevel:
        level = 1.0f;
        for (const auto& item : mItems) {
            Float32 value = peakMethod ? item->mPeak : item->mRMS;
            if (sIsMeasured(value) && (value < level))
                level = value;
        }
        break;
    case CNormalizeSettings::kSourceAverageLevel: {
        Float32 sum = 0.0f;
        UInt32 count = 0;
        for (const auto& item : mItems) {
            Float32 value = peakMethod ? item->mPeak : item->mRMS;
            if (sIsMeasured(value)) {
                sum += value;
                count++;
            }
        }
        level = (count > 0) ? (sum / Float32(count)) : 0.0f;
        break;
    }
    case CNormalizeSettings::kSourceHighestLevel:
        level = 0.0f;
        for (const auto& item : mItems) {
            Float32 value = peakMethod ? item->mPeak : item->mRMS;
            if (sIsMeasured(value) && (value > level))
                level = value;
        }
        break;
    default:
        break;
    }
    mLevel = level;

    bool clipping = false;
    if (peakMethod) {
        clipping = level > 1.0f;
        mClipFreeLevel = 1.0f;
    } else {
        const CPlayerItem* loudest = nullptr;
        Float32 highest = 0.0f;
        for (const auto& item : mItems) {
            if (!sIsMeasured(item->mPeak) || !sIsMeasured(item->mRMS) || (item->mRMS == 0.0f))
                continue;
            Float32 ratio = item->mPeak * level / item->mRMS;
            if (ratio > highest) {
                highest = ratio;
                loudest = item.get();
            }
        }
        clipping = (loudest != nullptr) && (highest > 1.0f);
        mClipFreeLevel = clipping ? (loudest->mRMS / loudest->mPeak) : level;
    }

    if (!clipping) {
        computeItemGains();
        mState = CMediaAssetPlayer::kStateSetUpItem;
        return;
    }
    CString current = sLevelText(mLevel);
    CString maximum = sLevelText(mClipFreeLevel);
    if (!mAnalysisList.empty())
        sendProgress(UInt32(mAnalysisList.size()), UInt32(mAnalysisList.size()), true);
    waitFor(CMediaAssetPlayer::kQuestionNormalizeWillClip);
    CMediaAssetPlayerUI::normalizeWillClip(mUIInfo, &mOwner, current, maximum);
}

void CMediaAssetPlayerInternals::computeItemGains()
{
    bool peakMethod = mSettings->mNormalizeSettings.mMethod == CNormalizeSettings::kMethodPeak;
    for (const auto& item : mItems) {
        Float32 measured = peakMethod ? item->mPeak : item->mRMS;
        Float32 gain = mLevel / measured;
        // Silence, a level that was never measured or a level of nothing would put an infinite, negative
        // or undefined gain on the output: such an item plays as it is.
        if (!(measured > 0.0f) || !(mLevel > 0.0f) || !std::isfinite(gain)) {
            CString reason = !sIsMeasured(measured) ? CString("its level is unknown")
                             : !(measured > 0.0f)   ? CString("it is silent")
                                                    : CString("the normalise level is silence");
            LogWarning(CString("Cannot normalise \"") + item->getName() + CString("\": ") + reason +
                           CString(", playing it without gain"),
                       CString("computing the normalise gain"));
            gain = 1.0f;
        }
        item->mGainFactor = gain;
    }
}
