// The interface of the iTunes library import. It finds the library file in the user's music folder (or
// asks for one), runs the import job over it, shows each phase in an application-modal status window while
// the job runs on the main loop, passes library changes on to the rest of the program and at the end
// saves the database or says why nothing was imported. At most one import runs: the shared instance.
//
// Dropping the shared instance hides whatever window it shows; the instance, and with it the job, goes on
// the next turn of the run loop, never from within the job's own call into it (the job's end is reported
// from inside the job).
#pragma once

#include "app/ReleaseOnNextTurn.h"
#include "framework/CEventHandlerBridge.h"

#include <memory>
#include <optional>

class CFileX;
class CITunesLibraryImporter;
class ChooseITunesDatabaseWindow;
class ImportingAssetsIntoDatabaseWindow;
class ITunesLibraryImporterStatusWindow;
class ReadingITunesLibraryPlaylistsWindow;
class ReadingITunesLibraryTracksWindow;

class ITunesLibraryImporterUI : public CEventHandlerBridgeTarget
{
public:
    // Starts an import unless one runs (main thread).
    static void beginImport();
    static ITunesLibraryImporterUI* getSharedInstance();

    // "iTunes Library.xml" in the "iTunes" folder of the user's music folder, else "iTunes Music
    // Library.xml" there; nothing when neither exists.
    static std::optional<CFileX> findProposedDatabaseFile();

    ITunesLibraryImporterUI();
    ~ITunesLibraryImporterUI() override;

    // Proposes the found file in the choose window, else asks with the open panel.
    void start();
    void getDatabaseFileFromUser();
    void chooseDatabaseUseFound();
    void chooseDatabaseSelectOther();
    void chooseDatabaseCancel();
    void importerPause();
    void importerResume();
    void importerStop();
    UInt64 handleEvent(const CEvent& event) override;

    ChooseITunesDatabaseWindow* chooseITunesDatabaseWindow() const
    {
        return mChooseITunesDatabaseWindow.get();
    }
    ITunesLibraryImporterStatusWindow* iTunesLibraryImporterStatusWindow() const
    {
        return mITunesLibraryImporterStatusWindow.get();
    }
    ReadingITunesLibraryTracksWindow* readingITunesLibraryTracksWindow() const
    {
        return mReadingITunesLibraryTracksWindow.get();
    }
    ReadingITunesLibraryPlaylistsWindow* readingITunesLibraryPlaylistsWindow() const
    {
        return mReadingITunesLibraryPlaylistsWindow.get();
    }
    ImportingAssetsIntoDatabaseWindow* importingAssetsIntoDatabaseWindow() const
    {
        return mImportingAssetsIntoDatabaseWindow.get();
    }
    ITunesLibraryImporterStatusWindow* currentStatusWindow() const { return mCurrentStatusWindow; }
    CITunesLibraryImporter* getITunesLibraryImporter() const { return mITunesLibraryImporter.get(); }
    const CFileX& getITunesDatabaseFile() const { return *mITunesDatabaseFile; }
    bool isReleased() const { return mRelease.isReleased(); }

private:
    void makeJobAndStart();
    void endChooseSession();
    // Makes the window current and shows it in a modal session, unless a window is current.
    void showStatusWindow(ITunesLibraryImporterStatusWindow* window);
    void closeCurrentStatusWindow();
    // The import ends: the windows go and the instance is deleted from the run loop.
    void dropSharedInstance();
    void finish(const CEvent& event);

    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::unique_ptr<CFileX> mITunesDatabaseFile;
    std::unique_ptr<CFileX> mProposedFile;
    std::unique_ptr<CITunesLibraryImporter> mITunesLibraryImporter;
    bool mChooseSessionOpen = false;
    ITunesLibraryImporterStatusWindow* mCurrentStatusWindow = nullptr;
    std::unique_ptr<ChooseITunesDatabaseWindow> mChooseITunesDatabaseWindow;
    std::unique_ptr<ITunesLibraryImporterStatusWindow> mITunesLibraryImporterStatusWindow;
    std::unique_ptr<ReadingITunesLibraryTracksWindow> mReadingITunesLibraryTracksWindow;
    std::unique_ptr<ReadingITunesLibraryPlaylistsWindow> mReadingITunesLibraryPlaylistsWindow;
    std::unique_ptr<ImportingAssetsIntoDatabaseWindow> mImportingAssetsIntoDatabaseWindow;
    TReleaseOnNextTurn<ITunesLibraryImporterUI> mRelease{this};
};
