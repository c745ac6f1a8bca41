// The copier's state between steps, and the steps themselves: collecting the assets' files (states 0–2)
// lives with the job, checking each item's destinations (3–9) and copying (10–14) in files of their own.
#pragma once

#include "framework/CEvent.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "library/CMediaAsset.h"
#include "library/HeldMetadataValueStorages.h"
#include "processing/units/CFileWriterFileInfo.h"
#include "toolbox/CString.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CFileCopyX;
class CMediaAssetCopier;
class CMediaAssetCopierSettings;
struct SMediaAssetProcessorUIInfo;

// One file of a copy item.
struct CMediaAssetCopierItemFileInfo
{
    explicit CMediaAssetCopierItemFileInfo(const CFileX& source);

    // Data and resource fork together: what the copy moves.
    UInt64 getSize() const { return mDataSize + mResourceForkSize; }

    CFileX mSource;
    UInt64 mDataSize = 0;
    // The size of the file's "._<name>" sidecar, 0 when there is none.
    UInt64 mResourceForkSize = 0;
    // The data size the library recorded when it imported the file; 0 when it recorded none.
    UInt64 mSizeAtImport = 0;
    // The copy was tried and failed: the file is counted as done but not opened afterwards.
    bool mFailed = false;
    // The file held less than at its import and an existing copy stayed in place of its copy: counted as
    // done, not opened afterwards.
    bool mExistingKept = false;
};

// One asset that has files.
struct CMediaAssetCopierItem
{
    explicit CMediaAssetCopierItem(const CHeldMediaAsset& asset) : mAsset(asset) {}

    UInt32 getFileCount() const { return UInt32(mFiles.size()); }
    // The file's copy; its name is set in state 5.
    const CFileX& getDestinationAtIndex(UInt32 index) const
    {
        return mDestinations->getFileWriterFileInfoAtIndex(index)->getFileAtIndex(0);
    }

    // False once the user (or an answer for all) skipped the item.
    bool mCopy = true;
    // The Desktop until state 4 sets it.
    CFolderX mFolder;
    // The asset may leave the database at any time, most likely while the run waits for an answer: before
    // each step that would act for it the item looks, and one whose asset went is left out as a skipped
    // one is.
    CHeldMediaAsset mAsset;
    std::vector<std::unique_ptr<CMediaAssetCopierItemFileInfo>> mFiles;
    // One set per file, in file order, holding that file's destination: the sets answer which copies
    // exist, are locked or are a source of the run.
    std::unique_ptr<CFileWriterFileInfos> mDestinations;
    UInt32 mCurrentFile = 0;
    UInt64 mTotalBytes = 0;
};

class CMediaAssetCopierInternals
{
public:
    explicit CMediaAssetCopierInternals(CMediaAssetCopier& owner);
    CMediaAssetCopierInternals(const CMediaAssetCopierInternals&) = delete;
    CMediaAssetCopierInternals& operator=(const CMediaAssetCopierInternals&) = delete;
    ~CMediaAssetCopierInternals();

    // The questions, each with the answer function that belongs to it.
    enum class EQuestion {
        kNone,
        kMissingSource,     // skipAsset
        kChooseFolder,      // continueAfterChooseFolder
        kOverwritingSource, // continueAfterOverwriteSource
        kFileExists,        // continueAfterFileExists
        kCantDelete,        // continueAfterCantDeleteFile (an existing copy can't be replaced)
        kCopyFailed,        // continueAfterCopyFailed
        kNameCollision,     // continueAfterNameCollision
    };

    // Ends the run: finished, parked, every item gone, no question open; 'Cpy3' when asked.
    void finish(bool sendEndEvent);
    // The waiting state with the question open, parked until its answer. Set before the hook is called,
    // so that a hook that answers at once wakes the job all the same.
    void waitForAnswer(EQuestion question);
    // Whether the job waits for the answer to this question: any other answer, or one that comes after
    // the run was stopped or restarted, would act on items it was not about.
    bool isAsked(EQuestion question) const;
    // Closes the open question, sets the state and wakes the job at once.
    void continueWithState(UInt32 state);
    CMediaAssetCopierItem* getCurrentItem() const;

    // The step of the current state.
    void performStep();

    // States 0–2.
    void doCollectAsset();
    void doNextAsset();
    void doBeginChecks();
    // States 3–9.
    void doDestinationFolder();
    void doItemFolder();
    void doNameFiles();
    void doOverwritingSources();
    void doExistingFiles();
    void doCheckReplaceable();
    void doNextItem();
    // State 17.
    void doNameCollisions();
    // States 10–14.
    void doBeginCopying();
    void doPrepareFile();
    void doCopyFile();
    // The current file is done, copied or not: its bytes and itself count as done, and the run goes on with
    // the item's next file or the next item. Answers the file.
    CMediaAssetCopierItemFileInfo& endCurrentFile();
    // The source held less than the library recorded at its import: one error line says how much of how
    // much, and whether the copy holds that or the existing copy stayed; then the run goes on, silently or
    // once the user has been told.
    void tellSourceIsShort(const CMediaAssetCopierItemFileInfo& file, const CFileX& destination,
                           UInt64 sizeNow, bool existingKept);
    // The progress event with the current values; unless forced, held back within 0.1 s of the last.
    void sendProgress(bool force);
    void doNextCopyItem();
    void doOpenWith();

    CMediaAssetCopier& mOwner;

    // A step copies slices of a file until this much time of its tick has passed, as a conversion's step
    // pulls slices: as much as the disk takes in that time, so that the window paints and Stop is heard
    // while a large file is copied, however fast or slow the disk.
    static constexpr Float64 kStepBudgetSeconds = 0.01;
    // How much one slice copies: little enough that a slow disk writes it within a few hundredths of a
    // second. Tests make it smaller.
    static inline UInt64 sCopySliceSize = 256 * 1024;
    // How long state 11 waits before it looks again whether a copy that ran out of space on the next copy's
    // disk has given its room back: that copy's last close waits for the disk, seconds on a slow one, and
    // is made aside so that the window answers meanwhile.
    static constexpr Float64 kRoomWaitSeconds = 0.02;
    // Called after each slice with the source and the bytes the slice moved: tests stand in for a slow disk
    // or change the source between two slices.
    static inline std::function<void(const CFileX& source, UInt64 sliceBytes)> sCopySliceHook;

    // The answers given for all: replace or skip, for existing and for locked copies apart.
    bool mReplaceAllExisting = false;
    bool mReplaceAllLocked = false;
    bool mSkipAllExisting = false;
    bool mSkipAllLocked = false;
    // Whether the open file-exists question is of the locked kind.
    bool mAskedAboutLocked = false;
    EQuestion mOpenQuestion = EQuestion::kNone;
    // Where the run goes on after the failed copy that is being told.
    UInt32 mStateAfterFailure = 0;
    // "Log errors and continue processing", read at every step: a failed copy is logged to the log window
    // and the run goes on without asking.
    bool mSilent = false;
    const CMediaAssetCopierSettings* mSettings = nullptr;
    UInt32 mState;
    // Held by their lives: an asset that leaves the database before its files are collected is left out.
    std::vector<CHeldMediaAsset> mAssets;
    CEvent mProgressEvent;
    CEventHandler* mListener = nullptr;
    CFolderX mDestination;
    CString mSourceName;
    CString mDestinationName;
    SMediaAssetProcessorUIInfo* mUIInfo = nullptr;
    std::vector<std::unique_ptr<CMediaAssetCopierItem>> mItems;
    UInt32 mIndex = 0;
    UInt32 mFilesDone = 0;
    UInt32 mTotalFiles = 0;
    UInt64 mCurrentFileBytesDone = 0;
    UInt64 mBytesDone = 0;
    UInt64 mCurrentFileSize = 0;
    UInt64 mTotalBytes = 0;
    UInt32 mFailedFiles = 0;
    // The current file holds less than the library recorded at its import (set when its copy begins).
    bool mCurrentFileIsShort = false;
    // The copy of the current file while its slices are copied; ending the run abandons it, which leaves
    // the file it was to replace as it was.
    std::unique_ptr<CFileCopyX> mFileCopy;
    // The user chose to go on although copies of the run share a place: the sources whose copies are
    // replaced by later ones are told once, and the copy goes on.
    bool mSameNamesAccepted = false;
};

// The name of a copy of the source file by the settings: the source name made legal (option 1), or the
// name the registry's naming option builds with the counter (options 2 and up); splitChannels keeps the
// channel suffix of a file of a split asset in the built name. An invalid option is logged and the source
// name used; invalid is then set.
CString getCopierDestinationName(const CMediaAssetCopierSettings& settings, const CString& sourceName,
                                 const CMediaAsset& asset, bool splitChannels, UInt32 counter, bool* invalid);
