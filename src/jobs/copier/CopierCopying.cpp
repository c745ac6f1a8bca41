// States 10 to 14: the checked items' files are copied one by one with a progress event before each, and
// the copies are opened with the chosen application at the end. A copy that fails is logged, told to the
// user with its reason (or, silent, to the log window), counted in the end event and never opened.
//
// A file is copied a slice at a time, one slice per step, with a progress event at most every 0.1 s: a
// multi-gigabyte recording on a slow disk takes minutes, and the window must paint and hear Stop all the
// while. Each copy is written to a hidden partial file beside its destination and renamed over it only
// once whole (CFileCopyX): an existing file the user chose to replace is never without either its old or
// its new contents, whether the copy fails, the run is stopped or the program is ended meanwhile, and it
// keeps the permissions it had, as a converted output does.
#include "jobs/copier/CMediaAssetCopier.h"

#include "framework/CFileCopyX.h"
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

void CMediaAssetCopierInternals::sendProgress(bool force)
{
    // The run's bytes take in what is done of the current file, so that its bar moves with the file's.
    UInt64 bytesDone = mBytesDone + mCurrentFileBytesDone;
    mProgressEvent.setParameter(kCopierFilesDoneParameter, kEventParameterTypeUInt32, sizeof(mFilesDone),
                                &mFilesDone);
    mProgressEvent.setParameter(kCopierFileBytesDoneParameter, kEventParameterTypeUInt64,
                                sizeof(mCurrentFileBytesDone), &mCurrentFileBytesDone);
    mProgressEvent.setParameter(kCopierBytesDoneParameter, kEventParameterTypeUInt64, sizeof(bytesDone),
                                &bytesDone);
    mProgressEvent.setParameter(kCopierFileSizeParameter, kEventParameterTypeUInt64, sizeof(mCurrentFileSize),
                                &mCurrentFileSize);
    if (mListener != nullptr)
        CEventHandler::sendEvent(mProgressEvent, mListener, force);
}

void CMediaAssetCopierInternals::doCopyFile()
{
    if (!mFileCopy) {
        CMediaAssetCopierUI::showSheet(mUIInfo, &mOwner);
        // The values before this file: the listener hears which file is copied next and how far the run is.
        sendProgress(true);
        // The listener may have stopped the run, and the items with it.
        if (mState != CMediaAssetCopier::kStateCopyFile)
            return;
        CMediaAssetCopierItem& item = *getCurrentItem();
        // What a run killed while copying to the same place left there goes; a copy another process is
        // writing holds its partial file locked and keeps it.
        const CFileX& destination = item.getDestinationAtIndex(item.mCurrentFile);
        (void)platform::removeStalePartialFiles(destination.getURL().getFilesystemPath().getUTF8String());
        // The file layer carries the resource-fork sidecar along with the data.
        mFileCopy = std::make_unique<CFileCopyX>(item.mFiles[item.mCurrentFile]->mSource, destination,
                                                 CFileCopyX::kPermissionsOfReplacedFile);
    }

    bool done = false;
    ResultCode result = mFileCopy->copySlice(sCopySliceSize, done);
    if ((result == kNoError) && !done) {
        mCurrentFileBytesDone = mFileCopy->getBytesCopied();
        // The next slice comes with the next step, unless the listener stopped the run.
        sendProgress(false);
        return;
    }
    if (result != kNoError)
        LogFileErrorCode(mFileCopy->getFailedFile(), result, mFileCopy->getFailedActivity());
    mFileCopy.reset();

    CMediaAssetCopierItem& item = *getCurrentItem();
    CMediaAssetCopierItemFileInfo& file = *item.mFiles[item.mCurrentFile];
    const CFileX& destination = item.getDestinationAtIndex(item.mCurrentFile);
    mCurrentFileBytesDone = 0;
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
