/*
 * Runs a rapid conversion from start to end: an optional settings window, an import of the given
 * folders and files into libraries made for this run, then the processing of the assets found.
 * Events drive it: the importer and the processor report through one bridge to handleEvent, which
 * starts the processor once the import is done and ends the run once the processor is. Stops and
 * cancels meet in the same finish, which acts only once. The process settings need to be in place
 * before start, which puts them before the user or into the progress window.
 */
#include "app/AudioRapidConvertWindowController.h"

#include "app/AudioRapidConvertWindows.h"
#include "framework/AppPreferences.h"
#include "framework/SDictionaryStorage.h"
#include "jobs/importer/ImportRecords.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataRegistry.h"
#include "media/aiff/AIFFMediaFileSettings.h"
#include "panels/ImportProgressSheets.h"
#include "panels/JobInterfaceHooks.h"
#include "toolbox/Assertion.h"
#include "views/CPresenter.h"

#include <QTimer>

#include <vector>

namespace {

// A new library of this run: no parent, same machine.
constexpr UInt32 kRapidConvertLibraryLoadFlags = CMediaAssetLibrary::kLoadFlagSameMachine;

} // namespace

AudioRapidConvertWindowController::AudioRapidConvertWindowController(QObject* parent)
    : QObject(parent), mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(this))
{
    // Read once for the whole run: a later change of the preference does not reach this importer.
    // Only a stored 1 turns the option on.
    mImporterOptions = (CPreferences::getSInt32(kImporterImportFinderCommentFlagPref) == 1)
                           ? UInt8(kImporterOptionImportFinderComments)
                           : UInt8(0);
    mMediaAssetImporter.setListener(mEventHandlerBridge.get(), mImporterOptions);
}

AudioRapidConvertWindowController::~AudioRapidConvertWindowController()
{
    // The importer's queue and the processor's assets name this run's libraries: both let go first.
    mMediaAssetImporter.stop();
    mMediaAssetProcessor.cancel();
    // The sheet goes with the progress window below; its closing is no stop of a run any more.
    mImportSheetUp = false;
    if (mActiveImportProgressSheet != nullptr)
        mActiveImportProgressSheet->hide();
    // The controller owns the libraries. Each one leaves the array before it is deleted, so the
    // array never holds a dangling pointer.
    while (mLibraryArray.getCount() > 0) {
        CMediaAssetLibrary* library = mLibraryArray[0];
        mLibraryArray.removeAtIndex(0);
        delete library;
    }
}

// The caller has to put the result into mLibraryArray, from which the destructor deletes it.
CMediaAssetLibrary* AudioRapidConvertWindowController::newLibraryAt(const CFolderX& folder)
{
    auto* library = new CMediaAssetLibrary(nullptr, CDictionaryX(), kRapidConvertLibraryLoadFlags);
    library->setLocation(folder);
    return library;
}

// Each entry gets a library of its own, so a folder listed twice is walked as two libraries.
void AudioRapidConvertWindowController::addFolders(const TPtrArray<CFolderX*>& folders)
{
    for (UInt32 i = 0; i < folders.getCount(); i++) {
        CMediaAssetLibrary* library = newLibraryAt(*folders[i]);
        mLibraryArray.add(library);
        mMediaAssetImporter.addLibraryToImport(library, kImportModeWalkFolder);
    }
}

// Works in two passes, because the importer takes a library together with its complete file list.
// The files /a/1, /b/2 and /a/3 make two records, /a with 1 and 3 and /b with 2, and then two
// libraries are queued.
void AudioRapidConvertWindowController::addFiles(const TPtrArray<CFileX*>& files)
{
    struct SAudioRapidConvertFilesRecord
    {
        CMediaAssetLibrary* mLibrary;
        TPtrArray<CFileX*> mFiles;
    };
    // Files of one folder go together however they are spread over the list.
    std::vector<SAudioRapidConvertFilesRecord> records;
    for (UInt32 i = 0; i < files.getCount(); i++) {
        CFolderX folder = files[i]->getFolder();
        SAudioRapidConvertFilesRecord* record = nullptr;
        // A folder has at most one record, so running on past a match cannot pick another.
        for (SAudioRapidConvertFilesRecord& candidate : records)
            if (candidate.mLibrary->getLocation() == folder)
                record = &candidate;
        if (record == nullptr) {
            records.push_back({newLibraryAt(folder), TPtrArray<CFileX*>()});
            // This pointer holds only until the next push_back, which may move the records; it is
            // therefore looked up afresh for every file.
            record = &records.back();
        }
        record->mFiles.add(files[i]);
    }
    for (SAudioRapidConvertFilesRecord& record : records) {
        mLibraryArray.add(record.mLibrary);
        mMediaAssetImporter.addLibraryToImport(record.mLibrary, kImportModeGivenFiles, &record.mFiles);
    }
}

void AudioRapidConvertWindowController::setMediaAssetProcessSettings(
    const CMediaAssetProcessSettings* settings)
{
    if (AssertFailIfNil(settings))
        return;
    mMediaAssetProcessorSettings = *settings;
}

// Fills in the stored settings if they name an output file type, else a default AIFF output. The
// default sets only the fields below; whatever else the settings held before stays.
void AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(
    CMediaAssetProcessSettings* settings)
{
    if (AssertFailIfNil(settings))
        return;
    CDictionaryX stored = getAppDictionaryValue(kRapidConvertProcessSettingsPref);
    if (stored.getCount() > 0) {
        *settings = CMediaAssetProcessSettings(stored);
        // A file type of 0 means that the stored dictionary gave no usable output, so the default
        // is laid over what was read.
        if (settings->mFileMediaInfo.getFileTypeID() != 0)
            return;
    }
    CFileMediaInfo& output = settings->mFileMediaInfo;
    output.setFileTypeID('AIFF');
    output.setFileSettings(SAIFFMediaFileSettings().getData());
    // Makes sure that there is a track at index 0 for the lines below.
    if (output.getNumAudioTrackMediaInfos() == 0)
        output.addAudioTrackMediaInfo();
    CAudioTrackMediaInfo* track = output.getAudioTrackMediaInfoAtIndex(0);
    // 0 keeps the source's depth, rate and channels.
    track->setCodecTypeID('NONE');
    track->setBits(0);
    track->setSampleRate(0);
    track->setChannelMap(0);
    // Uncompressed AIFF samples are stored with the high byte first.
    track->setDataIsBigEndian(true);
}

void AudioRapidConvertWindowController::setMediaAssetProcessSettingsToPreferences(
    const CMediaAssetProcessSettings* settings)
{
    if (AssertFailIfNil(settings))
        return;
    // The storage is released through dispose, not delete, and lives to the end of the function,
    // past the point where the dictionary written with it is stored.
    std::unique_ptr<SDictionaryStorage, void (*)(SDictionaryStorage*)> storage(
        SDictionaryStorage::create(), [](SDictionaryStorage* s) { s->dispose(); });
    setAppDictionaryValue(kRapidConvertProcessSettingsPref, settings->writeToDictionary(*storage));
}

void AudioRapidConvertWindowController::loadWindows()
{
    // The windows are built together, so the progress window stands for them all; a second call
    // keeps the existing ones and their connections.
    if (mAudioRapidConvertProcessProgressWindow != nullptr)
        return;
    mAudioRapidConvertSettingsWindow = std::make_unique<AudioRapidConvertSettingsWindow>();
    mAudioRapidConvertSettingsWindow->mOnProcess = [this] { settingsGo(); };
    mAudioRapidConvertSettingsWindow->mOnCancel = [this] { settingsCancel(); };

    mAudioRapidConvertProcessProgressWindow = std::make_unique<AudioRapidConvertProcessProgressWindow>();
    AudioRapidConvertProcessProgressWindow* progress = mAudioRapidConvertProcessProgressWindow.get();
    connect(progress->pauseButton(), &QPushButton::clicked, this, [this] { processPause(); });
    connect(progress->resumeButton(), &QPushButton::clicked, this, [this] { processResume(); });
    connect(progress->stopButton(), &QPushButton::clicked, this, [this] { processStop(); });
    connect(progress->detailsDisclosureTriangle(), &QToolButton::toggled, this,
            [this] { processToggleDetails(); });
    // One window serves both phases, so what its stop means depends on whether the import sheet is
    // still up.
    progress->mOnStop = [this] {
        if (mImportSheetUp)
            importStop();
        else
            processStop();
    };

    // The progress window is the sheet's parent and deletes it with itself.
    mActiveImportProgressSheet = new AudioRapidConvertImportProgressSheet(progress);
    connect(mActiveImportProgressSheet->pauseButton(), &QPushButton::clicked, this,
            [this] { importPause(); });
    connect(mActiveImportProgressSheet->resumeButton(), &QPushButton::clicked, this,
            [this] { importResume(); });
}

// With settings to present, this returns before anything is imported, and settingsGo carries on
// from there. Otherwise the import starts at once.
void AudioRapidConvertWindowController::start()
{
    loadWindows();
    if (mPresentSettingsToUser) {
        mAudioRapidConvertSettingsWindow->setupWithMediaAssetProcessSettings(&mMediaAssetProcessorSettings);
        mWindow = mAudioRapidConvertSettingsWindow.get();
        CPresenter::centre(mAudioRapidConvertSettingsWindow.get());
        mAudioRapidConvertSettingsWindow->show();
        mAudioRapidConvertSettingsWindow->raise();
        mAudioRapidConvertSettingsWindow->activateWindow();
        return;
    }
    startImport();
}

// Reached from start or from settingsGo. From here on mWindow is the progress window, which makes
// isConverting true and closes the way for the settings window's buttons.
void AudioRapidConvertWindowController::startImport()
{
    AudioRapidConvertProcessProgressWindow* progress = mAudioRapidConvertProcessProgressWindow.get();
    progress->setupWithMediaAssetProcessSettings(&mMediaAssetProcessorSettings);
    CPresenter::centre(progress);
    mWindow = progress;
    progress->show();
    progress->raise();
    progress->activateWindow();

    mActiveImportProgressSheet->setupUI();
    QPointer<AudioRapidConvertImportProgressSheet> sheet = mActiveImportProgressSheet;
    mImportSheetUp = CPresenter::showSheet(progress, sheet, [this](int) {
        // Closed by the person (Escape) while the import runs: a stop.
        if (mImportSheetUp) {
            // Cleared before importStop, so that endImportSheet finds nothing to do: the sheet is
            // already closing.
            mImportSheetUp = false;
            importStop();
        }
    });
    // An empty import ends within the start, so the sheet goes up first.
    (void)mMediaAssetImporter.start();
}

void AudioRapidConvertWindowController::endImportSheet()
{
    if (!mImportSheetUp)
        return;
    // Cleared before done, because closing the sheet runs the callback given in startImport, which
    // would take a flag still set for a stop by the person.
    mImportSheetUp = false;
    if (mActiveImportProgressSheet != nullptr)
        mActiveImportProgressSheet->done(QDialog::Accepted);
}

void AudioRapidConvertWindowController::finish()
{
    if (mFinished)
        return;
    // Set before the window is hidden, so that a stop set off by the hiding returns at once and
    // the delegate is told only once.
    mFinished = true;
    if (mWindow != nullptr)
        mWindow->hide();
    // The run may end inside a job's event; the delegate releases the controller, and with it the job,
    // only once the job has returned.
    QTimer::singleShot(0, this, [this] {
        // The controller is the timer's context, so the call is dropped if the controller is
        // destroyed first. The delegate is read when the timer fires, not when the run ends.
        if (mDelegate != nullptr)
            mDelegate->audioRapidConvertWindowControllerFinished(this);
    });
}

void AudioRapidConvertWindowController::settingsGo()
{
    // Ignores a second click: after the first, mWindow is already the progress window, and a
    // second import must not start.
    if (mFinished || (mWindow != mAudioRapidConvertSettingsWindow.get()))
        return;
    mAudioRapidConvertSettingsWindow->hide();
    startImport();
}

void AudioRapidConvertWindowController::settingsCancel()
{
    // Once the import has begun, a cancel from the settings window no longer ends the run.
    if (mWindow != mAudioRapidConvertSettingsWindow.get())
        return;
    finish();
}

void AudioRapidConvertWindowController::importPause()
{
    mMediaAssetImporter.pause();
    if (mActiveImportProgressSheet != nullptr)
        mActiveImportProgressSheet->importerDidPause();
}

void AudioRapidConvertWindowController::importResume()
{
    // The importer is set going again by a sleep of zero length.
    mMediaAssetImporter.sleep(0.0);
    if (mActiveImportProgressSheet != nullptr)
        mActiveImportProgressSheet->importerDidResume();
}

void AudioRapidConvertWindowController::importStop()
{
    if (mFinished)
        return;
    // Only pauses: the importer's own stop comes in the destructor, when the delegate releases the
    // controller. Until then its libraries stay alive.
    mMediaAssetImporter.pause();
    endImportSheet();
    finish();
}

void AudioRapidConvertWindowController::processPause()
{
    mMediaAssetProcessor.pause();
    mAudioRapidConvertProcessProgressWindow->processorDidPause();
}

void AudioRapidConvertWindowController::processResume()
{
    mMediaAssetProcessor.resume();
    mAudioRapidConvertProcessProgressWindow->processorDidResume();
}

void AudioRapidConvertWindowController::processStop()
{
    if (mFinished)
        return;
    // As with the import, the job is paused here and cancelled in the destructor.
    mMediaAssetProcessor.pause();
    finish();
}

bool AudioRapidConvertWindowController::isConverting() const
{
    // True during the import as well as the processing, since both run under the progress window;
    // false while the settings are shown and after the end.
    return !mFinished && (mWindow != nullptr) && (mWindow == mAudioRapidConvertProcessProgressWindow.get());
}

void AudioRapidConvertWindowController::stopConverting()
{
    if (mImportSheetUp)
        importStop();
    else
        processStop();
}

void AudioRapidConvertWindowController::processToggleDetails()
{
    AudioRapidConvertProcessProgressWindow* progress = mAudioRapidConvertProcessProgressWindow.get();
    // The triangle has already switched when this runs, so its checked state is the one wanted.
    progress->setDetailsOpen(progress->detailsDisclosureTriangle()->isChecked(), true);
}

// Receives the events of both jobs. Custom events of the kinds below return 0 as handled;
// everything else is reported as not handled.
UInt64 AudioRapidConvertWindowController::handleEvent(const CEvent& event)
{
    if (event.getClass() != kEventClassCustom)
        return kEventNotHandledResult;
    AudioRapidConvertProcessProgressWindow* progress = mAudioRapidConvertProcessProgressWindow.get();
    switch (event.getKind()) {
    case kImporterProgressEventKind:
        if (mActiveImportProgressSheet != nullptr)
            mActiveImportProgressSheet->updateUIFromImporterProgress(event);
        return 0;
    case kImporterFinishedEventKind: {
        // The sheet goes first: with its flag cleared, a stop from the progress window now reaches
        // the processor.
        endImportSheet();
        CMediaAssetArray assets;
        // Gathers the assets of all libraries into one list, in the order in which the libraries
        // were added. The processor is started even if the list is empty.
        for (UInt32 i = 0; i < mLibraryArray.getCount(); i++)
            assets.add(mLibraryArray[i]->getAllMediaAssets());
        // No controller: the processor's questions come as sheets on the progress window, and its
        // requests to show its own progress sheet do nothing.
        SMediaAssetProcessorUIInfo info = JobInterface::getDefaultProcessorUIInfo();
        info.mWindow = JobInterface::toRecordObject(progress);
        mMediaAssetProcessor.setup(&info, mEventHandlerBridge.get(), &mMediaAssetProcessorSettings, assets,
                                   &CHYMetadataRegistry::getSharedRegistry());
        (void)mMediaAssetProcessor.start();
        return 0;
    }
    case kProcessorStartedEventKind:
        if (progress != nullptr)
            progress->updateProcessingMessage(static_cast<const CString*>(event.getObjectParameter('InSt')));
        return 0;
    case kProcessorProgressEventKind:
        if (progress != nullptr)
            progress->updateUIFromEvent(event);
        return 0;
    case kProcessorFinishedEventKind:
        // Only hides the window and schedules the delegate's call, so the processor can still
        // return from this event.
        finish();
        return 0;
    default:
        break;
    }
    return kEventNotHandledResult;
}

// Null until start has built the windows; the same goes for the two getters below.
AudioRapidConvertSettingsWindow* AudioRapidConvertWindowController::settingsWindow() const
{
    return mAudioRapidConvertSettingsWindow.get();
}

AudioRapidConvertProcessProgressWindow* AudioRapidConvertWindowController::progressWindow() const
{
    return mAudioRapidConvertProcessProgressWindow.get();
}

AudioRapidConvertImportProgressSheet* AudioRapidConvertWindowController::importProgressSheet() const
{
    return mActiveImportProgressSheet;
}
