// States 10 to 14: the checked items' files are copied one by one with a progress event before each, and
// the copies are opened with the chosen application at the end. A copy that fails is logged, told to the
// user with its reason (or, silent, to the log window), counted in the end event and never opened.
//
// A file is copied a slice at a time, as many slices a step as its time allows, with a progress event at
// most every 0.1 s: a multi-gigabyte recording on a slow disk takes minutes, and the window must paint and
// hear Stop all the while. Each copy is written to a hidden partial file beside its destination and renamed
// over it only once whole (CFileCopyX), then its folder is flushed: an existing file the user chose to
// replace is never without either its old or its new contents, whether the copy fails, the run is stopped
// or the program is ended meanwhile, it keeps the permissions it had, and a copy told done is on the disk,
// as a converted output is.
//
// Only a whole copy of the source as the library imported it replaces a file, as only a whole output does
// for a conversion. A source that changed while it was copied (its size, or, at the same size, its
// modification or change time: written to, or its permissions or times changed) gives no copy, told as a
// failure that says which. A source smaller than the library recorded at its import (cut short since)
// leaves an existing copy as it was; where there is none, the copy is made of what is left. Either way the
// user is told.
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
    if (code == kFileChangedSizeWhileCopiedError)
        return CString(
            "its size changed while it was being copied (it may still be being recorded or edited), "
            "so no copy was made");
    if (code == kFileChangedWhileCopiedError)
        return CString("it was saved again while it was being copied (it may be open in an editor), so no "
                       "copy was made");
    if (code == kFilePermissionsChangedWhileCopiedError)
        return CString("its permissions changed while it was being copied, so no copy was made");
    if (code == kFileTimesChangedWhileCopiedError)
        return CString("its times changed while it was being copied, so no copy was made");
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
    // A copy that ran out of space on this disk may still be being closed aside, its room not back yet:
    // this one would find the disk full. It begins once that close is done, the window answering meanwhile.
    const CFileX& destination = item.getDestinationAtIndex(item.mCurrentFile);
    if (platform::isRemovedFileSpaceComingBack(destination.getURL().getFilesystemPath().getUTF8String())) {
        mOwner.sleep(kRoomWaitSeconds);
        return;
    }
    const CMediaAssetCopierItemFileInfo& file = *item.mFiles[item.mCurrentFile];
    mSourceName = file.mSource.getName();
    mDestinationName = destination.getName();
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
    ResultCode result = kNoError;
    bool done = false;
    if (!mFileCopy) {
        CMediaAssetCopierUI::showSheet(mUIInfo, &mOwner);
        // The values before this file: the listener hears which file is copied next and how far the run is.
        sendProgress(true);
        // The listener may have stopped the run, and the items with it.
        if (mState != CMediaAssetCopier::kStateCopyFile)
            return;
        CMediaAssetCopierItem& item = *getCurrentItem();
        const CMediaAssetCopierItemFileInfo& file = *item.mFiles[item.mCurrentFile];
        // What a run killed while copying to the same place left there goes; a copy another process is
        // writing holds its partial file locked and keeps it.
        const CFileX& destination = item.getDestinationAtIndex(item.mCurrentFile);
        (void)platform::removeStalePartialFiles(destination.getURL().getFilesystemPath().getUTF8String());
        // The file layer carries the resource-fork sidecar along with the data.
        mFileCopy =
            std::make_unique<CFileCopyX>(file.mSource, destination, CFileCopyX::kPermissionsOfReplacedFile);
        result = mFileCopy->begin();
        // What the copy began with is what it holds once whole (a source that changes size meanwhile gives
        // none). Less than the library recorded at the import, the file was cut short since: an existing copy
        // is replaced only by a whole one, so it stays, as a conversion's existing output does. A symbolic
        // link is copied as a link at once and holds no data of its own.
        mCurrentFileIsShort = (result == kNoError) && !mFileCopy->isPlaced() &&
                              (mFileCopy->getSourceSize() < file.mSizeAtImport);
        if (mCurrentFileIsShort && destination.exists()) {
            const UInt64 sizeNow = mFileCopy->getSourceSize();
            mFileCopy.reset();
            CMediaAssetCopierItemFileInfo& kept = endCurrentFile();
            kept.mExistingKept = true;
            tellSourceIsShort(kept, destination, sizeNow, true);
            return;
        }
    }

    if (result == kNoError) {
        const UInt64 before = mFileCopy->getBytesCopied();
        result = mFileCopy->copySlice(sCopySliceSize, done);
        if (sCopySliceHook)
            sCopySliceHook(getCurrentItem()->mFiles[getCurrentItem()->mCurrentFile]->mSource,
                           mFileCopy->getBytesCopied() - before);
        if ((result == kNoError) && !done) {
            mCurrentFileBytesDone = mFileCopy->getBytesCopied();
            // The next slice comes in this step while its time lasts, else with the next step, unless the
            // listener stopped the run.
            sendProgress(false);
            return;
        }
    }
    if (result != kNoError)
        LogFileErrorCode(mFileCopy->getFailedFile(), result, mFileCopy->getFailedActivity());
    const UInt64 sizeCopied = mFileCopy->getSourceSize();
    mFileCopy.reset();

    const CFileX& destination = getCurrentItem()->getDestinationAtIndex(getCurrentItem()->mCurrentFile);
    CMediaAssetCopierItemFileInfo& file = endCurrentFile();
    if (result == kNoError) {
        // Made of what the file holds now, where nothing was to be replaced: the copy is there, and told.
        if (mCurrentFileIsShort)
            tellSourceIsShort(file, destination, sizeCopied, false);
        return;
    }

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

CMediaAssetCopierItemFileInfo& CMediaAssetCopierInternals::endCurrentFile()
{
    CMediaAssetCopierItem& item = *getCurrentItem();
    CMediaAssetCopierItemFileInfo& file = *item.mFiles[item.mCurrentFile];
    mCurrentFileBytesDone = 0;
    mBytesDone += file.getSize();
    mFilesDone++;
    item.mCurrentFile++;
    mState = (item.mCurrentFile < item.getFileCount()) ? CMediaAssetCopier::kStatePrepareFile
                                                       : CMediaAssetCopier::kStateNextCopyItem;
    return file;
}

void CMediaAssetCopierInternals::tellSourceIsShort(const CMediaAssetCopierItemFileInfo& file,
                                                   const CFileX& destination, UInt64 sizeNow,
                                                   bool existingKept)
{
    constexpr UInt32 kExact = CString::kByteCount1000Units | CString::kByteCount1000ExactCount |
                              CString::kByteCount1000Separators | CString::kByteCount1000BytesWord;
    CString line = CString("The file ") + file.mSource.getName() + CString(" holds ") +
                   CString::forByteCount(sizeNow, kExact) + CString(" of the ") +
                   CString::forByteCount(file.mSizeAtImport, kExact) +
                   CString(" it held when it was imported: ");
    if (existingKept)
        line += CString("the existing copy ") + destination.getName() +
                CString(" stays as it was, not replaced by a copy of what is left");
    else
        line += CString("the copy holds what is left");
    // An error line, as for a copy that failed: a silent run shows it in the log window.
    LogError(line, CString("copying \"") + file.mSource.getPathForDisplay() + CString("\" to \"") +
                       destination.getPathForDisplay() + CString("\""));
    if (mSilent)
        return;
    mStateAfterFailure = mState;
    waitForAnswer(EQuestion::kCopyFailed);
    constexpr UInt32 kShown = kExact | CString::kByteCount1000ShortForm;
    CMediaAssetCopierUI::sourceIsShort(
        mUIInfo, &mOwner, file.mSource.getName(), CString::forByteCount(sizeNow, kShown),
        CString::forByteCount(file.mSizeAtImport, kShown), existingKept ? destination.getName() : CString());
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
                if (!item->mFiles[i]->mFailed && !item->mFiles[i]->mExistingKept &&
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
