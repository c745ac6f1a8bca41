/*
 * Leads the user through an iTunes library import with one shared instance, from choosing the
 * library file to saving the database. start() proposes a file it found or opens a file dialog,
 * and both ways lead to makeJobAndStart or, when cancelled, to dropSharedInstance. The job then
 * reports by events, which handleEvent turns into one status window at a time. The ended event
 * goes to finish, which saves or shows an alert and then drops the instance.
 */
#include "app/ITunesLibraryImporterUI.h"

#include "app/ITunesLibraryImporterWindows.h"
#include "app/ImportedAssetFields.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/importer/ImportRecords.h"
#include "jobs/itunes/CITunesLibraryImporter.h"
#include "library/CDatabase.h"
#include "panels/PanelTexts.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const QString kTable = QStringLiteral("ITunesLibraryImporterUI");

// Answers a reference to the pointer itself, so that beginImport can set it and dropSharedInstance
// can clear it.
ITunesLibraryImporterUI*& sSharedInstance()
{
    static ITunesLibraryImporterUI* sShared = nullptr;
    return sShared;
}

} // namespace

void ITunesLibraryImporterUI::beginImport()
{
    // While an import is under way a second call does nothing.
    if (sSharedInstance() != nullptr)
        return;
    // The pointer is set before start() runs, because cancelling the file dialog drops the
    // instance inside start() and has to find the pointer to clear it.
    sSharedInstance() = new ITunesLibraryImporterUI();
    sSharedInstance()->start();
}

ITunesLibraryImporterUI* ITunesLibraryImporterUI::getSharedInstance()
{
    return sSharedInstance();
}

std::optional<CFileX> ITunesLibraryImporterUI::findProposedDatabaseFile()
{
    const CFolderX& music = CFolderX::getUserMusicFolder();
    if (!music.exists())
        return std::nullopt;
    CFolderX folder(music, CString("iTunes"));
    if (!folder.exists())
        return std::nullopt;
    // The first name wins when both files exist; the second is only tried when the first is
    // missing.
    CFileX file(folder, CString("iTunes Library.xml"));
    if (!file.exists())
        file = CFileX(folder, CString("iTunes Music Library.xml"));
    if (!file.exists())
        return std::nullopt;
    return file;
}

// The file starts as a placeholder so that later steps can assign through the pointer without a
// null test.
ITunesLibraryImporterUI::ITunesLibraryImporterUI()
    : mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(this)),
      mITunesDatabaseFile(std::make_unique<CFileX>(CFileX::getPlaceholderFile())),
      mChooseITunesDatabaseWindow(std::make_unique<ChooseITunesDatabaseWindow>(this)),
      mITunesLibraryImporterStatusWindow(std::make_unique<ITunesLibraryImporterStatusWindow>(this)),
      mReadingITunesLibraryTracksWindow(std::make_unique<ReadingITunesLibraryTracksWindow>(this)),
      mReadingITunesLibraryPlaylistsWindow(std::make_unique<ReadingITunesLibraryPlaylistsWindow>(this)),
      mImportingAssetsIntoDatabaseWindow(std::make_unique<ImportingAssetsIntoDatabaseWindow>(this))
{
}

ITunesLibraryImporterUI::~ITunesLibraryImporterUI()
{
    // Deleting the job stops it; what it reports while it goes finds the instance gone.
    mRelease.markGone();
    // The job goes first: it was given a plain pointer to the bridge, which must therefore outlive
    // it.
    mITunesLibraryImporter.reset();
    mITunesDatabaseFile.reset();
    mEventHandlerBridge.reset();
}

void ITunesLibraryImporterUI::start()
{
    std::optional<CFileX> proposed = findProposedDatabaseFile();
    if (!proposed.has_value()) {
        getDatabaseFileFromUser();
        return;
    }
    // The proposal is kept because chooseDatabaseUseFound needs it after this method has returned.
    mProposedFile = std::make_unique<CFileX>(*proposed);
    mChooseITunesDatabaseWindow->setProposedFile(*proposed);
    CPresenter::beginModalSession(mChooseITunesDatabaseWindow.get());
    mChooseSessionOpen = true;
}

void ITunesLibraryImporterUI::getDatabaseFileFromUser()
{
    QFileDialog* panel =
        CPresenter::makeFileDialog(nullptr, CStringsTable::getString(kTable, "selectFileTitle"),
                                   QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
    panel->setObjectName("selectITunesLibraryFilePanel");
    panel->setLabelText(QFileDialog::Accept, CStringsTable::getString(kTable, "selectFilePrompt"));
    // Qt's own dialog has no message line: it goes below the dialog's controls.
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
        QLabel* message = new QLabel(CStringsTable::getString(kTable, "selectFileMessage"), panel);
        message->setObjectName("selectFileMessage");
        message->setWordWrap(true);
        // rowCount() is the first row below the existing ones, so a grid with rows 0 to 2 gets the
        // message in row 3. The column span of -1 stretches it to the right edge.
        grid->addWidget(message, grid->rowCount(), 0, 1, -1);
    }
    int result = CPresenter::runModal(panel);
    panel->hide();
    // The selection is read before the panel is deleted, and it is used only if the dialog was
    // accepted.
    QStringList chosen = panel->selectedFiles();
    delete panel;
    if ((result != QDialog::Accepted) || chosen.isEmpty()) {
        dropSharedInstance();
        return;
    }
    *mITunesDatabaseFile = CFileX(CURLX(toCString(chosen.first()), false, CURLX::kPathStylePOSIX));
    makeJobAndStart();
}

void ITunesLibraryImporterUI::chooseDatabaseUseFound()
{
    // The choosing session ends before the job starts, so that it isn't still open when the first
    // status window begins its own.
    endChooseSession();
    if (mProposedFile != nullptr)
        *mITunesDatabaseFile = *mProposedFile;
    makeJobAndStart();
}

void ITunesLibraryImporterUI::chooseDatabaseSelectOther()
{
    endChooseSession();
    getDatabaseFileFromUser();
}

void ITunesLibraryImporterUI::chooseDatabaseCancel()
{
    endChooseSession();
    dropSharedInstance();
}

// Pausing works on the job even when no status window is current; the buttons are swapped only if
// there is a window to show them.
void ITunesLibraryImporterUI::importerPause()
{
    if (mITunesLibraryImporter != nullptr)
        mITunesLibraryImporter->pause();
    if (mCurrentStatusWindow != nullptr) {
        mCurrentStatusWindow->mPauseButton->hide();
        mCurrentStatusWindow->mResumeButton->show();
    }
}

void ITunesLibraryImporterUI::importerResume()
{
    if (mITunesLibraryImporter != nullptr)
        mITunesLibraryImporter->resume();
    if (mCurrentStatusWindow != nullptr) {
        mCurrentStatusWindow->mPauseButton->show();
        mCurrentStatusWindow->mResumeButton->hide();
    }
}

// Stopping does not go through finish, so neither its alert nor its save and background analysis
// run.
void ITunesLibraryImporterUI::importerStop()
{
    closeCurrentStatusWindow();
    dropSharedInstance();
}

void ITunesLibraryImporterUI::makeJobAndStart()
{
    // A save the database may still be writing reads the libraries this import is about to change.
    CDatabase::waitUntilIdle();
    mITunesLibraryImporter =
        std::make_unique<CITunesLibraryImporter>(*mITunesDatabaseFile, mEventHandlerBridge.get());
    (void)mITunesLibraryImporter->start();
}

void ITunesLibraryImporterUI::endChooseSession()
{
    // The flag makes a repeated call harmless: dropSharedInstance calls this again after a button
    // has already ended the session.
    if (!mChooseSessionOpen)
        return;
    mChooseITunesDatabaseWindow->hide();
    CPresenter::endModalSession(mChooseITunesDatabaseWindow.get());
    mChooseSessionOpen = false;
}

void ITunesLibraryImporterUI::showStatusWindow(ITunesLibraryImporterStatusWindow* window)
{
    // While one window is current, a request for another is ignored. The first track event opens
    // the tracks window and later ones merely update it; the tracks-done event has to close it
    // before the playlists window can appear.
    if (mCurrentStatusWindow != nullptr)
        return;
    mCurrentStatusWindow = window;
    CPresenter::beginModalSession(window);
}

void ITunesLibraryImporterUI::closeCurrentStatusWindow()
{
    if (mCurrentStatusWindow == nullptr)
        return;
    mCurrentStatusWindow->hide();
    CPresenter::endModalSession(mCurrentStatusWindow);
    // Clearing the pointer lets showStatusWindow open the window of the next phase.
    mCurrentStatusWindow = nullptr;
}

void ITunesLibraryImporterUI::dropSharedInstance()
{
    // Only the first call does the work, as several paths can end the same import.
    if (mRelease.isReleased())
        return;
    endChooseSession();
    closeCurrentStatusWindow();
    // The job goes with the instance; until then it does no more work.
    if (mITunesLibraryImporter != nullptr)
        mITunesLibraryImporter->pause();
    // The shared pointer is cleared before the release, so beginImport can make a new instance
    // without waiting for this one to go.
    if (sSharedInstance() == this)
        sSharedInstance() = nullptr;
    mRelease.release();
}

UInt64 ITunesLibraryImporterUI::handleEvent(const CEvent& event)
{
    // Once released, the instance no longer reacts to events, so a late one can't open a window
    // again.
    if (mRelease.isReleased() || (event.getClass() != kEventClassCustom))
        return kEventNotHandledResult;
    // The instance may be dropped while it handles an event of the job it owns.
    TReleaseOnNextTurn<ITunesLibraryImporterUI>::CCall call(mRelease);

    switch (event.getKind()) {
    case kITunesImportOpenedEventKind:
        mITunesLibraryImporterStatusWindow->startProgressAnimation();
        // The window is current like those of the later phases, so that Stop and Pause reach it.
        showStatusWindow(mITunesLibraryImporterStatusWindow.get());
        return 0;
    case kITunesImportReadEventKind:
    case kITunesImportTracksDoneEventKind:
    case kITunesImportPlaylistsDoneEventKind:
        closeCurrentStatusWindow();
        return 0;
    case kITunesImportTrackEventKind:
        // The values are filled in before the window is shown, so it doesn't first appear without
        // them.
        mReadingITunesLibraryTracksWindow->updateUIFromEvent(event);
        showStatusWindow(mReadingITunesLibraryTracksWindow.get());
        return 0;
    case kITunesImportPlaylistEventKind:
        mReadingITunesLibraryPlaylistsWindow->updateUIFromEvent(event);
        showStatusWindow(mReadingITunesLibraryPlaylistsWindow.get());
        return 0;
    case kImporterLibraryFinishedEventKind:
    case kImporterLibraryUpdatedEventKind:
    case kImporterLibraryRemovedEventKind:
        broadcastImporterLibraryEvent(event, this);
        return 0;
    case kImporterProgressEventKind:
        mImportingAssetsIntoDatabaseWindow->updateUIFromEvent(event);
        showStatusWindow(mImportingAssetsIntoDatabaseWindow.get());
        return 0;
    case kImporterFinishedEventKind:
        closeCurrentStatusWindow();
        // The smart sets are updated from the assets this event carries; without that parameter
        // only the window is closed.
        if (auto* assets = static_cast<CMediaAssetArray*>(event.getObjectParameter(kImporterAssetsParameter)))
            CDatabase::updateSmartMediaAssetSets(*assets);
        return 0;
    case kITunesImportEndedEventKind:
        finish(event);
        return 0;
    default:
        return kEventNotHandledResult;
    }
}

void ITunesLibraryImporterUI::finish(const CEvent& event)
{
    closeCurrentStatusWindow();
    UInt64 result = event.getParameter(kITunesImportResultParameter, kEventParameterTypeUInt64, 8);
    const char* stem = nullptr;
    // Two results show an alert and skip the save; any other result goes on to the save and the
    // analysis.
    if (result == UInt64(kITunesLibraryNoTrackFilesError))
        stem = "noTracksFound";
    else if (result == UInt64(kITunesLibraryNotReadableError))
        stem = "invalidITunesDatabase";
    if (stem != nullptr)
        (void)HYAlert::showAppModal(HYAlert::kStyleInformational, SAlertKeys::fromStem(kTable, stem), {});
    else {
        CDatabase::save();
        CDatabase::startBackgroundAnalysis();
    }
    // Both outcomes end here, which makes room for the next import.
    dropSharedInstance();
}
