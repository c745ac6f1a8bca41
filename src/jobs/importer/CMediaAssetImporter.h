// The background job that turns folders and files into media assets. A caller queues libraries (each bound
// to a folder), optionally with an explicit list of files, and starts the job. It walks each library's
// folder, creates or reuses a child library for every subfolder, identifies every file through the media
// file registry, groups the files of a split multichannel set into one asset, refreshes the file info of
// files already in the library, removes new libraries that stayed empty, and reports every step to one
// listener through events (see ImportRecords.h for the kinds and parameters).
//
// The job is co-operative: it runs on the main thread from its CThreadX timer. One call of doWork works
// for up to about 10 ms (a folder walk, the listing of a library's names, or as many files as fit), so
// that a library of tens of thousands of files does not take one timer tick per file; pause and stop take
// effect between files. Queued libraries are worked on depth first: a folder's subfolders before its own
// files, and a library's finishing event after those of all its descendants. A folder reached a second
// time in one import (a symbolic link pointing back up the tree, or to a folder queued already) is not
// queued again.
#pragma once

#include "framework/CThreadX.h"
#include "jobs/importer/ImportRecords.h"
#include "toolbox/CPreferences.h"

#include <set>
#include <utility>

class CMediaAssetLibrary;

// The alert mode during each step (0 alerts, 1 the log window, 2 only the log file).
constexpr SUInt32Pref kImporterErrorReportingModePref = {{"importerErrorReportingMode"}, 2, 0, 2};
// Read by the callers to make the options.
constexpr SUInt32Pref kImporterDecodeFilenameFlagPref = {{"importerDecodeFilenameFlag"}, 1};
constexpr SUInt32Pref kImporterImportFinderCommentFlagPref = {{"importerImportFinderCommentFlag"}, 1};

class CMediaAssetImporter : public CThreadX
{
public:
    CMediaAssetImporter();
    // Stops the job (finishing every queued record) before the state goes.
    ~CMediaAssetImporter() override;

    // The listener receives every event; the options are the kImporterOption bits.
    void setListener(CEventHandler* listener, UInt8 options);
    // Queues the library with the mode (kImportMode bits). Given files are imported instead of (or, with
    // the walk bit, besides) the folder's, sorted by their names. Does not start the job; a record added
    // while the job runs is worked on next.
    void addLibraryToImport(CMediaAssetLibrary* library, UInt32 mode,
                            const TPtrArray<CFileX*>* files = nullptr);

    // A missing listener is a programming error. With an empty queue only 'Imp6' is sent (the array still
    // holds the previous run's assets). Otherwise sorts the queue, empties the imported assets, resets
    // the count, runs the job and sends 'Imp1'. Always 0.
    [[nodiscard]] ResultCode start() override;
    // Running with work queued.
    bool isRunning() const override;
    // Parks the job until a sleep of 0 wakes it.
    void pause();
    // Finishes every queued record, last first (pending split files are dropped), then parks the job;
    // 'Imp6' is not sent. Asked from inside one of the job's own events, it happens when that file is
    // done.
    void stop(const CCondition* condition = nullptr) override;
    void doWork() override;

    // The assets created since the last start (not owned).
    const CMediaAssetArray& getImportedAssets() const { return mState.mImportedAssets; }
    UInt32 getFilesProcessed() const { return mState.mFilesProcessed; }

    // How long one doWork call goes on taking files.
    static constexpr double kStepSeconds = 0.010;
    // The same for this importer: tests lengthen it so that how many files a tick takes does not depend on
    // the machine's speed.
    void setStepSeconds(double seconds) { mStepSeconds = seconds; }

    // The queue order of two folder paths: negative when the first goes before the second. A path that
    // begins with the other goes after it (no separator is looked for); otherwise the greater path, by
    // localized comparison, goes first. The job works on the last record.
    static SInt32 compareQueuePaths(const CString& path1, const CString& path2);
    // Folders the walk passes over: the system's at the root of the disk ("/private", "/cores",
    // "/Network", "/Volumes", and Linux's "/proc", "/sys", "/dev", "/run") and every folder at the root
    // whose name begins with a dot.
    static bool isSkippedFolderPath(const CString& path);

private:
    double mStepSeconds = kStepSeconds;
    // One unit of work on the last record: the walk, the listing of names, or one file.
    void doOneStep();
    void walkFolder(ImportLibraryRecord& record);
    void listExistingNames(ImportLibraryRecord& record);
    void doFileStep(ImportLibraryRecord& record);
    void refreshExistingFile(ImportLibraryRecord& record, const CString& name,
                             const ImportLibraryRecord::SExistingFile& where,
                             const CFileMediaInfo& fileMediaInfo);
    void finishRecord(ImportLibraryRecord& record);
    void queueRecord(ImportLibraryRecord* record);
    void sortQueue();
    void stopNow();
    void sendToListener(const CEvent& event);

    SImporterState mState;
    TPtrArray<ImportLibraryRecord*> mQueue;
    // Device and inode of every folder queued or walked in this import.
    std::set<std::pair<UInt64, UInt64>> mQueuedFolders;
    bool mInStep = false;
    bool mStopAsked = false;
    bool mPaused = false;
};
