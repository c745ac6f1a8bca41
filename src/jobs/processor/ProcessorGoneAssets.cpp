// Assets that leave the database while a run goes on. Another window may remove one, and an update of its
// library or a library replaced by an import may delete it, at any time between two steps, most likely while
// the run waits for an answer. Before each step that reads an asset the processor looks whether it is still
// there; when it went, its record or item is left out as a skipped one is (what its writer made goes, its
// work counts as done) and the run goes on with the next. Nothing gone is read.
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "toolbox/CLogFile.h"

bool CMediaAssetProcessorInternals::leaveOutGoneAsset()
{
    switch (mState) {
    case CMediaAssetProcessor::kStatePreflightAsset:
        // A fresh preflight finds its asset gone itself; only a record kept for a retry is looked at.
        if (!mRecheckOutputFormat)
            return false;
        [[fallthrough]];
    case CMediaAssetProcessor::kStateCarryVideo:
    case CMediaAssetProcessor::kStateAcceptAsset:
        if (!mCurrentAsset || !mCurrentAsset->isGone())
            return false;
        mCurrentAsset.reset();
        mRecheckOutputFormat = false;
        mState = CMediaAssetProcessor::kStateAcceptAsset;
        return true;

    case CMediaAssetProcessor::kStateDestinationFolder:
    case CMediaAssetProcessor::kStateFolderStructure:
    case CMediaAssetProcessor::kStateExtensionSet:
    case CMediaAssetProcessor::kStateCreateItems:
    case CMediaAssetProcessor::kStateOutputsAreSources:
    case CMediaAssetProcessor::kStateOutputsExist:
    case CMediaAssetProcessor::kStateCheckReplaceableOutputs: {
        const CMediaAssetProcessorAsset* record = getAssetRecordAtIndex();
        if ((record == nullptr) || !record->isGone())
            return false;
        // Committing an asset refused with its items drops them and counts its work as done.
        mResult = kConverterFilesMissingError;
        mState = CMediaAssetProcessor::kStateCommitItems;
        return true;
    }

    case CMediaAssetProcessor::kStateSetUpAnalysis:
    case CMediaAssetProcessor::kStateAnalyseSlice:
    case CMediaAssetProcessor::kStateSetUpProcessing:
    case CMediaAssetProcessor::kStateProcessSlice:
    case CMediaAssetProcessor::kStateFlushOutputs: {
        CMediaAssetProcessorItem& item = *mItems[mIndex];
        if (!item.mProcess || !item.mAssetRecord->isGone())
            return false;
        const bool analysing = (mState == CMediaAssetProcessor::kStateSetUpAnalysis) ||
                               (mState == CMediaAssetProcessor::kStateAnalyseSlice);
        // What is left of the item's work: all of it before its chain, the rest of it in a slice (a
        // measuring begun is taken back, as neither it nor the processing will be done).
        CTimeInfo remaining = analysing ? getItemWorkDuration(item) : item.mDuration;
        if (mState == CMediaAssetProcessor::kStateAnalyseSlice) {
            mDone -= mPosition;
        } else if ((mState == CMediaAssetProcessor::kStateProcessSlice) ||
                   (mState == CMediaAssetProcessor::kStateFlushOutputs)) {
            remaining = getItemTimeLeft(item);
        }
        item.releaseChains();
        // What was written goes; the files it was to replace stay.
        const CString removed = item.removeWrittenFiles();
        logMessage(CString("Media Asset Processor - the asset of ") + item.mDescription +
                   CString(" left the database, leaving it out") +
                   (removed.isEmpty() ? CString() : CString("; removed ") + removed));
        item.mProcess = false;
        mDone += remaining;
        // The progress no longer names it.
        setProgressItem(nullptr, mIndex, UInt32(mItems.size()));
        mState =
            analysing ? CMediaAssetProcessor::kStateAnalysisDone : CMediaAssetProcessor::kStateProcessingDone;
        return true;
    }

    default:
        return false;
    }
}
