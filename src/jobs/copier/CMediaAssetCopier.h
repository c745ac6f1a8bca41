// The background job that copies the files of a list of assets, unchanged, into a destination folder:
// optionally below a rebuilt library path, optionally renamed by a naming option, and optionally opened
// with an application afterwards. A search session owns one and starts it for the assets the user chose.
//
// Before any file is touched every asset and every destination is checked, and the user is asked through
// the hooks of CMediaAssetCopierUI when a source file is missing, the destination folder is missing, a copy
// would land on a source of the run, or copies exist already or are locked. The files are then copied one
// by one with progress events, a large file in slices, as many a step as a hundredth of a second allows, so
// that the window paints and Stop is heard while it is copied however slow the disk. A file's resource fork
// (its "._<name>" sidecar) goes with it and counts in the byte totals. A file whose copy fails (its source
// went away meanwhile or changed size while it was copied, the disk is full) is told to the user with its
// reason, who may go on or stop; with the preference "converterSilent" ("Log errors and continue
// processing") the failure goes to the log window instead and the run goes on. A source that holds less
// than the library recorded at its import is told the same way: an existing copy then stays as it was, and
// where there is none the copy is made of what is left.
//
// An existing copy the user chose to replace is only checked to be replaceable at set-up: each new copy is
// written beside it under a hidden temporary name and renamed over it once whole, so a copy that fails or
// is stopped, or an asset that leaves the database, leaves it as it was; the new copy keeps the replaced
// file's permissions.
//
// It is a co-operative job: every tick of its timer on the main run loop performs one step of a state
// machine. While a question is open it is parked in the waiting state until an answer function wakes it.
// Everything runs on the main thread; the settings, the assets and the listener are used without locks and
// must outlive the run.
#pragma once

#include "framework/CThreadX.h"

class CFolderX;
class CMediaAssetArray;
class CMediaAssetCopierSettings;
class CMediaAssetCopierInternals;
struct SMediaAssetProcessorUIInfo;

// Events sent to the listener (class 'Cust').
constexpr OSType kCopierStartedEventKind = 'Cpy1';  // 'InSt'
constexpr OSType kCopierProgressEventKind = 'Cpy2'; // before each file, and while a file is copied at most
                                                    // every 0.1 s: the progress parameters below
constexpr OSType kCopierFinishedEventKind = 'Cpy3'; // once per run: finished, stopped, or nothing to do;
                                                    // 'Cpy9' when some copies failed

// Parameters.
constexpr OSType kCopierStartTextParameter = 'InSt';       // "Copying 1 asset", "Copying 3 assets"
constexpr OSType kCopierFilesDoneParameter = 'Cpy1';       // UInt32 ('magn'): copied or skipped so far
constexpr OSType kCopierTotalFilesParameter = 'Cpy2';      // UInt32 ('magn')
constexpr OSType kCopierFileBytesDoneParameter = 'Cpy3';   // UInt64 ('ucom'): of this file; 0 before it
constexpr OSType kCopierFileSizeParameter = 'Cpy4';        // UInt64 ('ucom'): data + resource fork
constexpr OSType kCopierBytesDoneParameter = 'Cpy5';       // UInt64 ('ucom'): of the run, this file's
                                                           // bytes done ('Cpy3') included
constexpr OSType kCopierTotalBytesParameter = 'Cpy6';      // UInt64 ('ucom')
constexpr OSType kCopierSourceNameParameter = 'Cpy7';      // CString ('ObjP'), the copier's own text
constexpr OSType kCopierDestinationNameParameter = 'Cpy8'; // CString ('ObjP'), the copier's own text
constexpr OSType kCopierFailedFilesParameter = 'Cpy9';     // UInt32 ('magn'): files whose copy failed

class CMediaAssetCopier : public CThreadX
{
public:
    // The steps of the job. States 0–1 run over the assets, 2–14 over the copy items.
    enum EState : UInt32 {
        kStateCollectAsset = 0,
        kStateNextAsset = 1,
        kStateBeginChecks = 2,
        kStateDestinationFolder = 3,
        kStateItemFolder = 4,
        kStateNameFiles = 5,
        kStateOverwritingSources = 6,
        kStateExistingFiles = 7,
        kStateCheckReplaceable = 8,
        kStateNextItem = 9,
        kStateBeginCopying = 10,
        kStatePrepareFile = 11,
        kStateCopyFile = 12,
        kStateNextCopyItem = 13,
        kStateOpenWith = 14,
        kStateWaiting = 15,
        kStateFinished = 16,
        // After the last item is checked, before anything is copied: copies of the run that would land at
        // one place are asked about once, as a conversion's outputs are.
        kStateNameCollisions = 17,
    };

    // The co-operative job "Media Asset Copier", finished (state 16), the Desktop as destination, no
    // listener and no settings.
    CMediaAssetCopier();
    // Stops the job as stop does, then frees the copied interface-information record.
    ~CMediaAssetCopier() override;

    // Keeps a copy of the interface-information record, the listener and the settings (not owned), takes
    // the settings' destination and a non-owning copy of the asset list.
    void setup(const SMediaAssetProcessorUIInfo* uiInfo, CEventHandler* listener,
               const CMediaAssetCopierSettings* settings, const CMediaAssetArray& assets);

    // Starts a run: without assets only 'Cpy3' is sent; otherwise the counters and answers are cleared,
    // the job starts (or wakes) at state 0 and 'Cpy1' says how many assets it has. Answers 0. No listener
    // or no settings is a programming error.
    [[nodiscard]] ResultCode start() override;
    // The job runs and has at least one copy item (false while the first asset is still collected).
    bool isRunning() const override;
    // Ends a run without an event: finished, every item gone, the timer removed.
    void stop(const CCondition* condition = nullptr) override;
    // One step of the state machine (see EState).
    void doWork() override;

    // Parks the job until resumed; resume wakes it at once.
    void pause();
    void resume();

    // The answers, called by the hooks on the main thread once the user replied. Each sets the next state
    // and wakes the job, or ends the run with 'Cpy3'; each is ignored unless its own question is open.
    // After "cannot be replaced": the run stops.
    void continueAfterCantDeleteFile();
    // After a missing source: the asset is left out.
    void skipAsset();
    // Cancelled: the run stops. Chosen: the folder becomes the destination.
    void continueAfterChooseFolder(bool cancelled, const CFolderX& folder);
    // ECopierAnswer: 1 replaces, 2 skips the item, 3 stops; applyToAll gives the same answer to every
    // later question of the same kind (existing, or existing and locked). Other answers change nothing.
    void continueAfterFileExists(UInt32 answer, bool applyToAll);
    // 2 skips the item; anything else stops the run.
    void continueAfterOverwriteSource(UInt32 answer);
    // After copies that would land at one place: 0 goes on (the later copy replaces the earlier, and
    // the sources left without a copy are told); 3 stops the run.
    void continueAfterNameCollision(UInt32 answer);
    // After a failed copy or a source smaller than at its import: 0 goes on with the next file; anything
    // else stops the run.
    void continueAfterCopyFailed(UInt32 answer);

    // The current state (EState), for the interface and tests.
    CMediaAssetCopierInternals& getInternals() const { return *mInternals; }
    UInt32 getState() const;
    // The destination folder of the run: the settings' one, or the folder the user chose.
    const CFolderX& getDestination() const;

private:
    CMediaAssetCopierInternals* mInternals;
};
