// States 17 to 19 and 22: every item that is still to be processed gets its processing chain
// (ProcessorChains), which is pulled slice by slice until the end of its data, its written files kept to
// the disk's pace between two slices; they wait, a slice at a time, for the last of their bytes to reach
// the disk, are put in place of any they replace and
// reported (a source that ended short of its stated length is told, and its output
// replaces no file), and at the end the outputs of the items that succeeded are optionally opened
// with the chosen application.
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/processor/ProcessorFailureReasons.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioDisplaySettings.h"
#include "media/files/CMediaFile.h"
#include "platform/FileReplacement.h"
#include "processing/units/SourceShortfall.h"
#include "toolbox/CLogFile.h"
#include "toolbox/ResultCodes.h"

#include <memory>
#include <vector>

namespace {

// Frames at their rate as a time in the units the user chose for times, as the items' descriptions give
// their start and duration.
CString sTimeText(UInt64 frames, Float32 rate)
{
    UInt32 format =
        CAudioDisplaySettings::getTimeInfoFlagsForUnits(CAudioDisplaySettings::getDefaultHUnits(), false);
    return CTimeInfo(CTimeInfo::kFormatSamples, SInt64(frames), rate).getString(format);
}

} // namespace

CString CMediaAssetProcessorInternals::dropItem(CMediaAssetProcessorItem& item, const CTimeInfo& remaining,
                                                ResultCode failure)
{
    item.releaseChains();
    // What was written goes; the files it was to replace stay. An output that ran out of space gives it
    // back before the next output of the run is written.
    CString removed = item.removeWrittenFiles(failure);
    item.mProcess = false;
    mDone += remaining;
    return removed;
}

void CMediaAssetProcessorInternals::dropFailedItem(CMediaAssetProcessorItem& item, ResultCode result,
                                                   const CTimeInfo& remaining, SInt32 nextState)
{
    CString removed = dropItem(item, remaining, result);
    if (!removed.isEmpty())
        LogErrorCode(result, CString("processing, removed the partly written file(s) ") + removed);
    // The code stays in the log, with the item it failed; the window tells the reason in words.
    LogError(getConversionFailureLogText(result), CString("converting ") + item.mDescription);
    // Otherwise the user learns of it in the window, not only in the log, before the run goes on.
    if (mSilent) {
        mState = nextState;
        return;
    }
    mStateAfterFailure = nextState;
    waitForAnswer();
    CMediaAssetProcessorUI::conversionFailed(
        mUIInfo, &mOwner, item.mDescription,
        item.mFailureReason.isEmpty() ? getConversionFailureReason(result) : item.mFailureReason);
}

void CMediaAssetProcessorInternals::tellSourceEndedShort(const CMediaAssetProcessorItem& item,
                                                         const SSourceShortfall& source,
                                                         const CString& keptFiles, const CString& removed,
                                                         SInt32 nextState)
{
    const SAudioShortfall& shortfall = source.mShortfall;
    CString readText = sTimeText(shortfall.mReadFrames, shortfall.mSampleRate);
    CString statedText = sTimeText(shortfall.mStatedFrames, shortfall.mSampleRate);
    CString line = CString("The audio of ") + source.mFileName + CString(" ended after ") +
                   CString(shortfall.mReadFrames) + CString(" of its stated ") +
                   CString(shortfall.mStatedFrames) + CString(" sample frames (") + readText +
                   CString(" of ") + statedText + CString("): ");
    if (keptFiles.isEmpty())
        line += CString("the output holds what was read");
    else
        line += CString("the existing file(s) ") + keptFiles +
                CString(" stay as they were, not replaced by the shorter output; removed the partly read "
                        "output ") +
                removed;
    // An error line, as for an item that failed: a silent run shows it in the log window.
    LogError(line, CString("converting ") + item.mDescription);
    if (mSilent) {
        mState = nextState;
        return;
    }
    mStateAfterFailure = nextState;
    waitForAnswer();
    CMediaAssetProcessorUI::sourceEndedShort(mUIInfo, &mOwner, item.mDescription, readText, statedText,
                                             keptFiles);
}

void CMediaAssetProcessorInternals::doSetUpProcessing()
{
    CMediaAssetProcessorItem& item = *mItems[mIndex];
    if (!item.mProcess) {
        mState = CMediaAssetProcessor::kStateProcessingDone;
        return;
    }
    // An output that ran out of space on this disk may still be being closed aside, its room not back yet:
    // this one would find the disk full. It begins once that close is done, the window answering meanwhile.
    const TArray<CString> outputPaths = item.mFileSets.getFilePaths();
    for (UInt32 i = 0; i < outputPaths.getCount(); i++)
        if (platform::isRemovedFileSpaceComingBack(outputPaths[i].getUTF8String())) {
            mOwner.sleep(kRoomWaitSeconds);
            return;
        }
    ResultCode result = setUpProcessingChain(item);
    if (result != kNoError) {
        dropFailedItem(item, result, item.mDuration, CMediaAssetProcessor::kStateProcessingDone);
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

void CMediaAssetProcessorInternals::doProcessSlice()
{
    CMediaAssetProcessorItem& item = *mItems[mIndex];
    // The outputs are kept to the disk's pace between two slices, one range a step, as a copy is: on a slow
    // disk the window paints and hears Stop between any two waits. Outputs further ahead of the disk than
    // the pacer's window are given no more audio until it has caught up. Handing a range to a busy disk
    // waits as long as waiting for one: either ends the tick.
    UInt64 waited = 0;
    UInt64 handed = 0;
    const bool writeOn = item.mFileSets.paceWrittenFilesSlice(sFlushSliceBytes, &waited, &handed);
    if ((waited > 0) || (handed > 0))
        mWaitedForTheDisk = true;
    if ((waited > 0) && sPaceSliceHook)
        sPaceSliceHook(waited);
    if (!writeOn) {
        CMediaAssetProcessorUI::showSheet(mUIInfo, &mOwner);
        sendProgress(false);
        return;
    }
    auto* writer = static_cast<COutputUnitMPU*>(item.mWriter);
    STimeInfoAndCount audioAmount;
    STimeInfoAndCount videoAmount;
    ResultCode result = (writer != nullptr) ? writer->processSlice(&audioAmount, &videoAmount) : kParamError;

    const CTimeInfo remaining = getItemTimeLeft(item);
    if (result == kEndOfDataError) {
        // A source that ended before its stated length gave what it holds, which is kept as the output
        // where there is nothing to replace; a file of the output's name is replaced only by a whole output,
        // so there the shorter one goes and the existing file stays as it was. What it lacked counts as
        // done.
        SSourceShortfall shortfall;
        const bool endedShort = findSourceShortfall(*writer, &shortfall);
        CString existing;
        bool locked = false;
        if (endedShort && (item.mFileSets.getExistingFilesText(&existing, &locked) > 0)) {
            CString removed = dropItem(item, remaining);
            tellSourceEndedShort(item, shortfall, existing, removed,
                                 CMediaAssetProcessor::kStateProcessingDone);
            return;
        }
        // Whole and closed, the item's files wait for the last of their bytes to reach the disk, a slice a
        // step, before they take their names: on a slow disk that is seconds, in which the window paints
        // and a Stop leaves the files they replace as they were.
        mState = CMediaAssetProcessor::kStateFlushOutputs;
        return;
    }
    if (result != kNoError) {
        dropFailedItem(item, result, remaining, CMediaAssetProcessor::kStateProcessingDone);
        return;
    }

    if (audioAmount.mTimeInfo.getSecondCount() > 0) {
        mPosition += audioAmount.mTimeInfo;
        mDone += audioAmount.mTimeInfo;
    }
    CMediaAssetProcessorUI::showSheet(mUIInfo, &mOwner);
    sendProgress(false);
}

void CMediaAssetProcessorInternals::doFlushOutputs()
{
    CMediaAssetProcessorItem& item = *mItems[mIndex];
    UInt64 flushed = 0;
    UInt64 handed = 0;
    const bool onDisk = item.mFileSets.flushWrittenFilesSlice(sFlushSliceBytes, &flushed, &handed);
    mWaitedForTheDisk = (flushed > 0) || (handed > 0);
    if (sFlushSliceHook)
        sFlushSliceHook(flushed);
    if (!onDisk) {
        CMediaAssetProcessorUI::showSheet(mUIInfo, &mOwner);
        sendProgress(false);
        return;
    }
    placeItemOutputs(item);
}

void CMediaAssetProcessorInternals::placeItemOutputs(CMediaAssetProcessorItem& item)
{
    auto* writer = static_cast<COutputUnitMPU*>(item.mWriter);
    SSourceShortfall shortfall;
    const bool endedShort = (writer != nullptr) && findSourceShortfall(*writer, &shortfall);
    const CTimeInfo remaining = getItemTimeLeft(item);
    // All of them together: until now any file they replace was left as it was.
    CString name;
    if (ResultCode placed = item.mFileSets.putWrittenFilesInPlace(&name); placed != kNoError) {
        LogErrorCode(placed, CString("putting the output in place of ") + name);
        dropFailedItem(item, placed, gZeroTime, CMediaAssetProcessor::kStateProcessingDone);
        return;
    }
    sendProgress(true);
    if (mListener != nullptr) {
        TPtrArray<CMediaFile*> files = item.mFileSets.getMediaFiles();
        CEvent written(kProcessorItemWrittenEventKind);
        written.setObjectParameter(kProcessorAssetParameter, item.mAssetRecord->mAsset);
        written.setObjectParameter(kProcessorMediaFilesParameter, &files);
        CTimeInfo duration = item.mDuration;
        written.setObjectParameter(kProcessorItemDurationParameter, &duration);
        CEventHandler::sendEvent(written, mListener, true);
    }
    item.releaseChains();
    if (endedShort) {
        mDone += remaining;
        tellSourceEndedShort(item, shortfall, CString(), CString(),
                             CMediaAssetProcessor::kStateProcessingDone);
        return;
    }
    mState = CMediaAssetProcessor::kStateProcessingDone;
}

void CMediaAssetProcessorInternals::doProcessingDone()
{
    mIndex++;
    if (mIndex < mItems.size()) {
        mState = CMediaAssetProcessor::kStateSetUpProcessing;
        return;
    }

    if (mSettings->mOpenWithEnabled && (mSettings->mOpenWithApp != nullptr)) {
        // The media files have gone with their writers; the file sets still name what was written.
        std::vector<std::unique_ptr<CFileX>> written;
        TPtrArray<CFileX*> files;
        for (const auto& item : mItems) {
            if (!item->mProcess)
                continue;
            for (UInt32 s = 0; s < item->mFileSets.getCount(); s++) {
                CFileWriterFileInfo* fileSet = item->mFileSets.getFileWriterFileInfoAtIndex(s);
                for (UInt32 f = 0; f < fileSet->getFileCount(); f++) {
                    const CFileX& file = fileSet->getFileAtIndex(f);
                    if (!file.exists())
                        continue;
                    written.push_back(std::make_unique<CFileX>(file));
                    files.add(written.back().get());
                    break;
                }
            }
        }
        if (files.getCount() > 0)
            // A failure is logged where it happens; the run has ended all the same.
            (void)CFileX::openFilesWithApp(files, *mSettings->mOpenWithApp);
    }
    finish(true);
}
