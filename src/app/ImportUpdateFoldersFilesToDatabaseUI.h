// The import of folders and files into the media database, and the rescan of its libraries. The database
// queues the libraries to import one by one (addMediaAssetLibrary) and then asks for the start; one
// importer job runs over them while a status window, application-modal from the importer's first progress
// report on, shows the file it looks at. New, updated and removed libraries are announced to the rest of
// the program ('LiAD', 'LiUp', 'LiRm'); assets whose files have gone from an updated library are offered
// for removal at the end, never removed without asking. Whatever way an import ends (finished, stopped,
// or replaced by a new one) the database is saved and its background analysis restarted, so that what
// was imported is kept.
//
// At most one import runs: the running instance. Releasing it while it runs stops its importer first.
// The instance itself goes on the next turn of the run loop, never from within the importer's own call
// into it (its finishing event is sent from inside the importer, which the instance owns).
#pragma once

#include "app/ReleaseOnNextTurn.h"
#include "framework/CEventHandlerBridge.h"
#include "library/CMediaAsset.h"
#include "toolbox/CArray.h"
#include "views/HYWindow.h"

#include <memory>

class CFileX;
class CMediaAssetImporter;
class CMediaAssetLibrary;
class ImportedAssetFields;
class ImportUpdateFoldersFilesToDatabaseUI;
class QPushButton;

// One queued library: the library (not owned), the importer's mode for it and copies of the chosen files
// (none: its whole folder).
class CImportItem
{
public:
    CImportItem(CMediaAssetLibrary* library, UInt32 mode, const TIArray<CFileX>& files);

    CMediaAssetLibrary* mLibrary;
    TIArray<CFileX> mFiles;
    UInt32 mMode;
};

class ImportUpdateFoldersFilesStatusWindow : public HYWindow
{
public:
    // The buttons act on the owner; the rows of disc, track and index and of the file comment are hidden
    // when their importer preference is not 1.
    explicit ImportUpdateFoldersFilesStatusWindow(ImportUpdateFoldersFilesToDatabaseUI* owner);
    ~ImportUpdateFoldersFilesStatusWindow() override;

    void updateUIFromEvent(const CEvent& event);

    ImportedAssetFields& fields() const { return *mFields; }
    QPushButton* mPauseButton;
    QPushButton* mResumeButton;
    QPushButton* mStopButton;

protected:
    // Escape and the close button stop the import.
    void reject() override;

private:
    ImportUpdateFoldersFilesToDatabaseUI* mOwner;
    std::unique_ptr<ImportedAssetFields> mFields;
};

class ImportUpdateFoldersFilesToDatabaseUI : public CEventHandlerBridgeTarget
{
public:
    // What the database's interface hooks call (main thread).
    // Queues the library with the mode and copies of the files.
    static void addMediaAssetLibrary(CMediaAssetLibrary* library, UInt32 mode, const TIArray<CFileX>& files);
    // A new instance becomes the running one (the previous one is released) and imports the queue.
    static void start();
    // Releases the running instance and empties the queue.
    static void cancelAndReset();

    static ImportUpdateFoldersFilesToDatabaseUI* getRunningInstance();
    static const TIArray<CImportItem>& getQueue();

    ImportUpdateFoldersFilesToDatabaseUI();
    ~ImportUpdateFoldersFilesToDatabaseUI() override;

    // Hands the queue to the importer and starts it.
    void startImport();
    UInt64 handleEvent(const CEvent& event) override;
    void importerPause();
    void importerResume();
    void importerStop();

    ImportUpdateFoldersFilesStatusWindow* importUpdateFoldersFilesStatusWindow() const
    {
        return mStatusWindow.get();
    }
    CMediaAssetImporter& getImporter() const { return *mMediaAssetImporter; }
    bool hasModalSession() const { return mHaveModalSession; }
    const CMediaAssetArray& getOfflineMediaAssets() const { return mOfflineMediaAssets; }
    // Released: the instance takes no more events and goes on the next turn of the run loop.
    bool isReleased() const { return mRelease.isReleased(); }

private:
    // Takes the instance out of service: a running import is stopped (which keeps what it imported), its
    // session ended, its window hidden and the database saved; then the instance is deleted from the
    // run loop once no call of the importer into it is under way.
    void release();
    void endModalSession();
    void saveDatabase();
    void finish(const CEvent& event);

    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::unique_ptr<CMediaAssetImporter> mMediaAssetImporter;
    CMediaAssetArray mOfflineMediaAssets;
    bool mHaveModalSession = false;
    // The import ended (finished or stopped) and the database was saved for it.
    bool mEnded = false;
    bool mStarted = false;
    TReleaseOnNextTurn<ImportUpdateFoldersFilesToDatabaseUI> mRelease{this};
    std::unique_ptr<ImportUpdateFoldersFilesStatusWindow> mStatusWindow;
};
