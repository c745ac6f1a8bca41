#include "app/ImportUpdateFoldersFilesToDatabaseUI.h"

#include "app/ImportedAssetFields.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/HYAlert.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("ImportUpdateFoldersFilesToDatabaseUI");

// Made before the program's entry point runs; owns its items.
TIArray<CImportItem>& sQueue()
{
    static TIArray<CImportItem> sImportQueue;
    return sImportQueue;
}

ImportUpdateFoldersFilesToDatabaseUI*& sRunningInstance()
{
    static ImportUpdateFoldersFilesToDatabaseUI* sRunning = nullptr;
    return sRunning;
}

} // namespace

// MARK: Queue item

CImportItem::CImportItem(CMediaAssetLibrary* library, UInt32 mode, const TIArray<CFileX>& files)
    : mLibrary(library), mMode(mode)
{
    for (UInt32 i = 0; i < files.getCount(); i++)
        mFiles.add(new CFileX(files[i]));
}

// MARK: Status window

ImportUpdateFoldersFilesStatusWindow::ImportUpdateFoldersFilesStatusWindow(
    ImportUpdateFoldersFilesToDatabaseUI* owner)
    : mOwner(owner)
{
    setObjectName("ImportUpdateFoldersFilesStatusWindow");
    setWindowTitle(CStringsTable::getString(kTable, "statusWindowTitle"));
    QVBoxLayout* layout = new QVBoxLayout(this);
    QGridLayout* grid = new QGridLayout();
    layout->addLayout(grid);
    mFields = std::make_unique<ImportedAssetFields>(this, grid, SImportedAssetFieldTitles{kTable, true});
    SImportButtons buttons = addImportButtons(
        this, layout, kTable, [this] { mOwner->importerPause(); }, [this] { mOwner->importerResume(); },
        [this] { mOwner->importerStop(); });
    mPauseButton = buttons.mPause;
    mResumeButton = buttons.mResume;
    mStopButton = buttons.mStop;

    mFields->setDiscTrackIndexHidden(CPreferences::getSInt32(kImporterDecodeFilenameFlagPref) == 0);
    mFields->setSpotlightCommentsHidden(CPreferences::getSInt32(kImporterImportFinderCommentFlagPref) == 0);
    mFields->updateFromAsset(nullptr, QString(), 0);
}

ImportUpdateFoldersFilesStatusWindow::~ImportUpdateFoldersFilesStatusWindow() = default;

void ImportUpdateFoldersFilesStatusWindow::updateUIFromEvent(const CEvent& event)
{
    mFields->updateFromEvent(event);
}

void ImportUpdateFoldersFilesStatusWindow::reject()
{
    // Only a window in front of the user stops its import; closing a hidden one does nothing.
    if (isVisible())
        mOwner->importerStop();
}

// MARK: Class methods

void ImportUpdateFoldersFilesToDatabaseUI::addMediaAssetLibrary(CMediaAssetLibrary* library, UInt32 mode,
                                                                const TIArray<CFileX>& files)
{
    sQueue().add(new CImportItem(library, mode, files));
}

void ImportUpdateFoldersFilesToDatabaseUI::start()
{
    auto* instance = new ImportUpdateFoldersFilesToDatabaseUI();
    ImportUpdateFoldersFilesToDatabaseUI* previous = sRunningInstance();
    sRunningInstance() = instance;
    if (previous != nullptr)
        previous->release();
    instance->startImport();
}

void ImportUpdateFoldersFilesToDatabaseUI::cancelAndReset()
{
    ImportUpdateFoldersFilesToDatabaseUI* running = sRunningInstance();
    sRunningInstance() = nullptr;
    if (running != nullptr)
        running->release();
    sQueue().removeAll();
}

ImportUpdateFoldersFilesToDatabaseUI* ImportUpdateFoldersFilesToDatabaseUI::getRunningInstance()
{
    return sRunningInstance();
}

const TIArray<CImportItem>& ImportUpdateFoldersFilesToDatabaseUI::getQueue()
{
    return sQueue();
}

// MARK: Instance

ImportUpdateFoldersFilesToDatabaseUI::ImportUpdateFoldersFilesToDatabaseUI()
    : mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(this)),
      mMediaAssetImporter(std::make_unique<CMediaAssetImporter>()),
      mStatusWindow(std::make_unique<ImportUpdateFoldersFilesStatusWindow>(this))
{
}

ImportUpdateFoldersFilesToDatabaseUI::~ImportUpdateFoldersFilesToDatabaseUI()
{
    // The importer finishes what it still holds while it goes; those events find the instance gone.
    mRelease.markGone();
    mMediaAssetImporter.reset();
    mEventHandlerBridge.reset();
}

void ImportUpdateFoldersFilesToDatabaseUI::startImport()
{
    // A save of the import before this one may still be reading the libraries on its thread, which this
    // import is about to change.
    CDatabase::waitUntilIdle();
    UInt8 options = 0;
    if (CPreferences::getSInt32(kImporterDecodeFilenameFlagPref) == 1)
        options |= kImporterOptionDecodeFilenames;
    if (CPreferences::getSInt32(kImporterImportFinderCommentFlagPref) == 1)
        options |= kImporterOptionImportFinderComments;
    mMediaAssetImporter->setListener(mEventHandlerBridge.get(), options);
    TIArray<CImportItem>& queue = sQueue();
    while (queue.getCount() > 0) {
        CImportItem& item = queue[0];
        TPtrArray<CFileX*> files;
        for (UInt32 i = 0; i < item.mFiles.getCount(); i++)
            files.add(&item.mFiles[i]);
        mMediaAssetImporter->addLibraryToImport(item.mLibrary, item.mMode,
                                                files.isEmpty() ? nullptr : &files);
        queue.removeAtIndex(0);
    }
    mStarted = true;
    (void)mMediaAssetImporter->start();
}

UInt64 ImportUpdateFoldersFilesToDatabaseUI::handleEvent(const CEvent& event)
{
    if (mRelease.isReleased() || (event.getClass() != kEventClassCustom))
        return kEventNotHandledResult;
    // The instance may be released while it handles an event of the importer it owns.
    TReleaseOnNextTurn<ImportUpdateFoldersFilesToDatabaseUI>::CCall call(mRelease);

    switch (event.getKind()) {
    case kImporterLibraryFinishedEventKind:
        broadcastImporterLibraryEvent(event, this);
        return 0;
    case kImporterLibraryUpdatedEventKind: {
        broadcastImporterLibraryEvent(event, this);
        auto* library = static_cast<CMediaAssetLibrary*>(event.getObjectParameter(kImporterLibraryParameter));
        // The library's whole tree: its children are walked again as part of it (and finish as plain
        // libraries), and a child whose folder went is not walked at all, yet their assets' files are gone
        // just the same. An asset reported by a library and by its chosen ancestor is asked about once.
        CMediaAssetArray tree = (library != nullptr) ? library->getAllMediaAssets() : CMediaAssetArray();
        for (UInt32 i = 0; i < tree.getCount(); i++) {
            CMediaAsset* asset = tree[i];
            if (asset->getAvailability() == CMediaAsset::kAvailabilityMissing)
                mOfflineMediaAssets.add(asset, true);
        }
        return 0;
    }
    case kImporterLibraryRemovedEventKind:
        // The library is about to be deleted: whoever shows it must let it go now.
        broadcastImporterLibraryEvent(event, this);
        return 0;
    case kImporterProgressEventKind:
        mStatusWindow->updateUIFromEvent(event);
        if (!mHaveModalSession) {
            // The session only shows the window modally; the run loop, and with it the importer, runs on.
            CPresenter::beginModalSession(mStatusWindow.get());
            mHaveModalSession = true;
        }
        return 0;
    case kImporterFinishedEventKind:
        finish(event);
        return 0;
    default:
        return kEventNotHandledResult;
    }
}

void ImportUpdateFoldersFilesToDatabaseUI::finish(const CEvent& event)
{
    mEnded = true;
    endModalSession();
    if (auto* assets = static_cast<CMediaAssetArray*>(event.getObjectParameter(kImporterAssetsParameter)))
        CDatabase::updateSmartMediaAssetSets(*assets);

    if (!mOfflineMediaAssets.isEmpty()) {
        CMediaAssetArray offline = mOfflineMediaAssets;
        mOfflineMediaAssets.removeAll();
        UInt32 count = offline.getCount();
        QString stem = (count == 1) ? QStringLiteral("removeAsset") : QStringLiteral("removeAssets");
        UInt32 answer =
            HYAlert::showAppModal(HYAlert::kStyleWarning, SAlertKeys::fromStem(kTable, stem),
                                  {{QStringLiteral("<ASSETSCOUNT>"), QString::asprintf("%d", int(count))}});
        if (answer == 1)
            (void)CDatabase::removeMediaAssets(offline, false);
    }

    // A new import may have begun while the question was up: that one is not this one's to reset.
    if (sRunningInstance() == this)
        cancelAndReset();
    else
        release();
    saveDatabase();
}

void ImportUpdateFoldersFilesToDatabaseUI::importerPause()
{
    mMediaAssetImporter->pause();
    mStatusWindow->mPauseButton->hide();
    mStatusWindow->mResumeButton->show();
}

void ImportUpdateFoldersFilesToDatabaseUI::importerResume()
{
    mMediaAssetImporter->sleep(0);
    mStatusWindow->mPauseButton->show();
    mStatusWindow->mResumeButton->hide();
}

void ImportUpdateFoldersFilesToDatabaseUI::importerStop()
{
    if (mRelease.isReleased())
        return;
    // Releasing a running import stops its importer, ends the session and saves the database: no question
    // about missing assets is asked.
    if (sRunningInstance() == this)
        cancelAndReset();
    else
        release();
}

void ImportUpdateFoldersFilesToDatabaseUI::release()
{
    if (mRelease.isReleased())
        return;
    if (mStarted && !mEnded) {
        // What was imported so far stays: the importer finishes its open libraries and the database is
        // saved with them.
        mMediaAssetImporter->stop();
        mEnded = true;
        endModalSession();
        saveDatabase();
    } else
        endModalSession();
    mRelease.release();
}

void ImportUpdateFoldersFilesToDatabaseUI::endModalSession()
{
    if (!mHaveModalSession)
        return;
    mStatusWindow->hide();
    CPresenter::endModalSession(mStatusWindow.get());
    mHaveModalSession = false;
}

void ImportUpdateFoldersFilesToDatabaseUI::saveDatabase()
{
    CDatabase::save();
    CDatabase::startBackgroundAnalysis();
}
