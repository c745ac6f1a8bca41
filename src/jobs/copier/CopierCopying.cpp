// States 10 to 14: the checked items' files are copied one by one with a progress event before each, and
// the copies are opened with the chosen application at the end. A copy that fails is logged, told to the
// user with its reason (or, silent, to the log window), counted in the end event and never opened.
//
// Each copy is written to a hidden partial file beside its destination and renamed over it only once
// whole (CFileX::copyFrom): an existing file the user chose to replace is never without either its old
// or its new contents, whether the copy fails, the run is stopped or the program is ended meanwhile.
#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/copier/CMediaAssetCopierInternals.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/copier/CMediaAssetCopierUI.h"
#include "jobs/processor/ProcessorFailureReasons.h"
#include "platform/FileReplacement.h"
#include "toolbox/CFile.h"
#include "toolbox/CLogFile.h"

#include <set>
#include <string>

namespace {

// Why a file was not copied, as the alert's text takes it: a phrase without a final full stop.
CString sCopyFailureReason(ResultCode code)
{
    // The source was there when the run checked it: it went away while the run went on.
    if (code == kFileDoesNotExistError)
        return CString("the file is no longer in its folder; it may have been moved, renamed or deleted");
    return getConversionFailureReason(code);
}

} // namespace

void CMediaAssetCopierInternals::doBeginCopying()
{
    mIndex = 0;
    mState = CMediaAssetCopier::kStatePrepareFile;
}

void CMediaAssetCopierInternals::doPrepareFile()
{
    CMediaAssetCopierItem& item = *getCurrentItem();
    if (item.mCopy && (item.mAsset.get() == nullptr)) {
        // Gone from the database while the run went on: left out as a skipped item is, the bytes of its
        // files not yet copied counted as done.
        for (UInt32 i = item.mCurrentFile; i < item.getFileCount(); i++)
            mBytesDone += item.mFiles[i]->getSize();
        item.mCopy = false;
    }
    if (!item.mCopy) {
        mFilesDone += item.getFileCount() - item.mCurrentFile;
        item.mCurrentFile = item.getFileCount();
        mState = CMediaAssetCopier::kStateNextCopyItem;
        return;
    }
    const CMediaAssetCopierItemFileInfo& file = *item.mFiles[item.mCurrentFile];
    mSourceName = file.mSource.getName();
    mDestinationName = item.getDestinationAtIndex(item.mCurrentFile).getName();
    mCurrentFileBytesDone = 0;
    mCurrentFileSize = file.getSize();
    mState = CMediaAssetCopier::kStateCopyFile;
}

void CMediaAssetCopierInternals::doCopyFile()
{
    CMediaAssetCopierUI::showSheet(mUIInfo, &mOwner);

    // The values before this file: the listener hears which file is copied next and how far the run is.
    mProgressEvent.setParameter(kCopierFilesDoneParameter, kEventParameterTypeUInt32, sizeof(mFilesDone),
                                &mFilesDone);
    mProgressEvent.setParameter(kCopierFileBytesDoneParameter, kEventParameterTypeUInt64,
                                sizeof(mCurrentFileBytesDone), &mCurrentFileBytesDone);
    mProgressEvent.setParameter(kCopierBytesDoneParameter, kEventParameterTypeUInt64, sizeof(mBytesDone),
                                &mBytesDone);
    mProgressEvent.setParameter(kCopierFileSizeParameter, kEventParameterTypeUInt64, sizeof(mCurrentFileSize),
                                &mCurrentFileSize);
    if (mListener != nullptr)
        CEventHandler::sendEvent(mProgressEvent, mListener, true);
    // The listener may have stopped the run, and the items with it.
    if (mState != CMediaAssetCopier::kStateCopyFile)
        return;

    CMediaAssetCopierItem& item = *getCurrentItem();
    CMediaAssetCopierItemFileInfo& file = *item.mFiles[item.mCurrentFile];
    // The file layer carries the resource-fork sidecar along with the data.
    CFileX destination(item.getDestinationAtIndex(item.mCurrentFile));
    // What a run killed while copying to the same place left there goes; a copy another process is
    // writing holds its partial file locked and keeps it.
    (void)platform::removeStalePartialFiles(destination.getURL().getFilesystemPath().getUTF8String());
    ResultCode result = destination.copyFrom(file.mSource);

    mBytesDone += file.getSize();
    mFilesDone++;
    item.mCurrentFile++;
    mState = (item.mCurrentFile < item.getFileCount()) ? CMediaAssetCopier::kStatePrepareFile
                                                       : CMediaAssetCopier::kStateNextCopyItem;
    if (result == kNoError)
        return;

    file.mFailed = true;
    mFailedFiles++;
    // The log keeps the code with both paths; the person is told the file and the reason in words. Silent,
    // the step's alert mode puts the line into the log window.
    const CString reason = sCopyFailureReason(result);
    LogError(reason + CString(" (") + getConversionFailureLogText(result) + CString(")"),
             CString("copying \"") + file.mSource.getPathForDisplay() + CString("\" to \"") +
                 destination.getPathForDisplay() + CString("\""));
    if (mSilent)
        return;
    mStateAfterFailure = mState;
    waitForAnswer(EQuestion::kCopyFailed);
    CMediaAssetCopierUI::copyFailed(mUIInfo, &mOwner, file.mSource.getName(), reason);
}

void CMediaAssetCopierInternals::doNextCopyItem()
{
    mIndex++;
    mState =
        (mIndex < mItems.size()) ? CMediaAssetCopier::kStatePrepareFile : CMediaAssetCopier::kStateOpenWith;
}

void CMediaAssetCopierInternals::doOpenWith()
{
    if (mSettings->mOpenWithEnabled && (mSettings->mOpenWithApplication != nullptr)) {
        // Only copies that were made: a skipped item's files are not ours, a failed copy is not there. A
        // copy the user let a later one replace is the same file: it is opened once.
        std::vector<std::unique_ptr<CFileX>> copies;
        TPtrArray<CFileX*> files;
        std::set<std::string> paths;
        for (const auto& item : mItems) {
            if (!item->mCopy)
                continue;
            for (UInt32 i = 0; i < item->getFileCount(); i++)
                if (!item->mFiles[i]->mFailed &&
                    paths.insert(item->getDestinationAtIndex(i).getURL().getFilesystemPath().getUTF8String())
                        .second) {
                    copies.push_back(std::make_unique<CFileX>(item->getDestinationAtIndex(i)));
                    files.add(copies.back().get());
                }
        }
        if (files.getCount() > 0)
            (void)CFileX::openFilesWithApp(files, *mSettings->mOpenWithApplication); // reported there
    }
    finish(true);
}
