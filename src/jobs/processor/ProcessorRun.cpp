// States 17 to 19: every item that is still to be processed gets its processing chain, which is pulled
// slice by slice until the end of its data; then the run ends. The chain is built by its own step
// (setUpProcessingChain); until it exists every item fails there, is counted as done and gets no 'Pro4'.
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "toolbox/CLogFile.h"

void CMediaAssetProcessorInternals::doSetUpProcessing()
{
    CMediaAssetProcessorItem& item = *mItems[mIndex];
    if (!item.mProcess) {
        mState = CMediaAssetProcessor::kStateProcessingDone;
        return;
    }
    ResultCode result = setUpProcessingChain(item);
    if (result != kNoError) {
        item.releaseChains();
        item.mProcess = false;
        mDone += item.mDuration;
        mState = CMediaAssetProcessor::kStateProcessingDone;
        return;
    }
    mPhaseText = CString("Processing...");
    mItemDescription = item.mDescription;
    mOutputNames = item.mOutputNames;
    setProgressItem(item.mAssetRecord->mAsset, mIndex, UInt32(mItems.size()));
    mPosition = gZeroTime;
    mItemDuration = item.mDuration;
    if (mListener != nullptr)
        CEventHandler::sendEvent(CEvent(kProcessorItemBegunEventKind), mListener, true);
    mState = CMediaAssetProcessor::kStateProcessSlice;
}

ResultCode CMediaAssetProcessorInternals::setUpProcessingChain(CMediaAssetProcessorItem& item)
{
    (void)item;
    LogErrorCode(kUnimplementedError, CString("setting up the processing chain"));
    return kUnimplementedError;
}

void CMediaAssetProcessorInternals::doProcessSlice()
{
    // No chain writes yet (see setUpProcessingChain).
    mState = CMediaAssetProcessor::kStateProcessingDone;
}

void CMediaAssetProcessorInternals::doProcessingDone()
{
    mIndex++;
    if (mIndex < mItems.size()) {
        mState = CMediaAssetProcessor::kStateSetUpProcessing;
        return;
    }
    finish(true);
}
