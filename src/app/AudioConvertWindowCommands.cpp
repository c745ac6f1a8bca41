// The convert window's commands, the events of its session's jobs, its answers to the list, the panes, the
// transport and the processor, its drops and its status line.
//
// One job sheet at a time: the import sheet, the processor's sheet and the playback analysis sheet each go up
// only on a window that shows no sheet, and each is taken down only when it is the one that is up.
#include "app/AudioConvertWindowController.h"

#include "app/SearchWindowCommandRules.h"
#include "app/SessionWindowPlayback.h"
#include "framework/CEvent.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "jobs/importer/ImportRecords.h"
#include "jobs/player/CMediaAssetPlayer.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/session/CAudioConvertSession.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataRegistry.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "panels/ImportProgressSheets.h"
#include "panels/JobProgressWindows.h"
#include "platform/Workspace.h"
#include "toolbox/CLogFile.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/FilesAndFoldersPanel.h"
#include "views/HYAlert.h"
#include "views/Status.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>

namespace {

QString sText(const char* key)
{
    return CStringsTable::getString(AudioConvertWindowController::kStringsTable, key);
}

QString sQ(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

// Present on disk with at least one file: what revealing and the waveform editor need.
bool sIsPresentWithFiles(CMediaAsset* asset, TIArray<CFileX>& files)
{
    // The array is filled before the availability test, so it may hold files even when the answer
    // is false. After true, files[0] exists and callers index it without a further check.
    asset->getFiles(files);
    return (asset->getAvailability() == CMediaAsset::kAvailabilityAvailable) && (files.getCount() > 0);
}

// The single URL of the desktop's URL type: the first line of its text, UTF-16 as browsers write it, or
// UTF-8.
QUrl sSingleURL(const QMimeData* data)
{
    // An even length with a zero byte in it is taken as UTF-16: Latin letters there carry a zero
    // byte each, while the UTF-8 text of a URL has none. "http" is 8 bytes with four zeros in
    // UTF-16, and 4 bytes with none in UTF-8.
    QByteArray raw = data->data(AudioConvertWindowController::kURLPasteboardType);
    QString text;
    if ((raw.size() >= 2) && (raw.size() % 2 == 0) && raw.contains('\0'))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
    else
        text = QString::fromUtf8(raw);
    return QUrl(text.section('\n', 0, 0).trimmed());
}

} // namespace

// Null when there is no delegate and also when the delegate does not implement the convert
// window's interface, so callers test the result before using it.
AudioConvertWindowControllerDelegate* AudioConvertWindowController::convertDelegate() const
{
    return dynamic_cast<AudioConvertWindowControllerDelegate*>(delegate());
}

// Makes the job sheets once, for reuse: the start of each run resets a sheet instead of making a
// new one. The panes, the transport helper and the Process button must exist before this runs,
// because the end of the method connects to them.
void AudioConvertWindowController::loadJobSheets()
{
    SessionWindow* window = sessionWindow();
    mAudioConvertAudioImportProgressSheet = new AudioConvertAudioVideoImportProgressSheet(window);
    mAudioConvertAudioVideoImportProgressSheet = new AudioConvertAudioVideoImportProgressSheet(window);
    // The import commands and events act on the sheet this points to. Both import sheets get the
    // same pause and resume connections below, so either can be the active one.
    mActiveImportProgressSheet = mAudioConvertAudioVideoImportProgressSheet;
    for (AudioConvertAudioVideoImportProgressSheet* sheet :
         {mAudioConvertAudioImportProgressSheet.data(), mAudioConvertAudioVideoImportProgressSheet.data()}) {
        connect(sheet->pauseButton(), &QPushButton::clicked, this, [this] { importPause(); });
        connect(sheet->resumeButton(), &QPushButton::clicked, this, [this] { importResume(); });
    }
    mMediaAssetProcessorProgressWindow = new MediaAssetProcessorProgressWindow(window);
    connect(mMediaAssetProcessorProgressWindow->pauseButton(), &QPushButton::clicked, this,
            [this] { processPause(); });
    connect(mMediaAssetProcessorProgressWindow->resumeButton(), &QPushButton::clicked, this,
            [this] { processResume(); });
    connect(mMediaAssetProcessorProgressWindow->stopButton(), &QPushButton::clicked, this,
            [this] { processStop(); });
    mMediaAssetPlayerAnalysisProgressWindow = new MediaAssetPlayerAnalysisProgressWindow(window);
    connect(mMediaAssetPlayerAnalysisProgressWindow->pauseButton(), &QPushButton::clicked, this,
            [this] { playbackAnalysisPause(); });
    connect(mMediaAssetPlayerAnalysisProgressWindow->resumeButton(), &QPushButton::clicked, this,
            [this] { playbackAnalysisResume(); });
    connect(mMediaAssetPlayerAnalysisProgressWindow->stopButton(), &QPushButton::clicked, this,
            [this] { playbackAnalysisStop(); });

    mMediaInfosViewController->setListener(this);
    mMediaAssetProcessSettingsViewController->setListener(this);
    mPlaybackControlsUIHelper->setListener(this);
    connect(mProcessButton, &QPushButton::clicked, this, [this] { process(); });
}

AudioConvertAudioVideoImportProgressSheet* AudioConvertWindowController::activeImportProgressSheet() const
{
    return mActiveImportProgressSheet;
}

MediaAssetProcessorProgressWindow* AudioConvertWindowController::mediaAssetProcessorProgressWindow() const
{
    return mMediaAssetProcessorProgressWindow;
}

MediaAssetPlayerAnalysisProgressWindow*
AudioConvertWindowController::mediaAssetPlayerAnalysisProgressWindow() const
{
    return mMediaAssetPlayerAnalysisProgressWindow;
}

// Puts up a job sheet, with the method to run if it closes by other means than endSheet. Returns
// false, and leaves the job running without a sheet, when the sheet is null or the window already
// shows one.
bool AudioConvertWindowController::beginSheet(QDialog* sheet, void (AudioConvertWindowController::*stop)())
{
    if ((sheet == nullptr) || CPresenter::hasSheet(sessionWindow()))
        return false;
    // The callback holds a guarded pointer because the sheet may be destroyed first. A destroyed
    // sheet reads as null there and equals mSheetBeingEnded while that is null, so the callback
    // returns without stopping the job.
    QPointer<QDialog> shown(sheet);
    return CPresenter::showSheet(sessionWindow(), sheet, [this, shown, stop](int) {
        // Taken down by the window: nothing more to do. Closed by the person (Escape): the job stops, as
        // with the sheet's Stop button, rather than running on without a sheet to control it.
        if (mSheetBeingEnded == shown.data())
            return;
        (this->*stop)();
    });
}

// Takes a sheet down if it is the one the window shows, otherwise does nothing. A stop command and
// a finish event may therefore both call it for the same run, in either order.
void AudioConvertWindowController::endSheet(QDialog* sheet)
{
    if ((sheet == nullptr) || (CPresenter::getSheet(sessionWindow()) != sheet))
        return;
    // The mark tells beginSheet's callback that the window itself is closing the sheet. Without
    // it, a job that ended normally would be answered with its stop method, which would call back
    // into endSheet. It is cleared afterwards so that a later Escape on the same sheet counts as
    // the person's.
    mSheetBeingEnded = sheet;
    JobInterface::hideProgressSheet(sessionWindow(), sheet);
    mSheetBeingEnded = nullptr;
}

void AudioConvertWindowController::markModified()
{
    session()->setModified(true);
}

// Actions.

void AudioConvertWindowController::importFilesFolders()
{
    // The panel is itself a sheet, so it gives way to one already up, such as that of a running
    // job.
    if (CPresenter::hasSheet(sessionWindow()))
        return;
    auto* panel = new FilesAndFoldersPanel(sessionWindow(), "Select File(s) and Folder(s)", "Choose");
    QPointer<FilesAndFoldersPanel> guard(panel);
    CPresenter::showSheet(sessionWindow(), panel, [this, guard](int result) {
        if (guard == nullptr)
            return;
        // The paths are copied out before the panel is scheduled for deletion. Choosing /a and /b
        // gives two file URLs for the delegate; cancelling leaves the list empty and the delegate
        // is not called, but the panel is deleted all the same.
        QList<QUrl> urls;
        if (result == QDialog::Accepted)
            for (const QString& path : guard->chosenPaths())
                urls.append(QUrl::fromLocalFile(path));
        guard->deleteLater();
        if ((result == QDialog::Accepted) && (convertDelegate() != nullptr))
            convertDelegate()->audioConvertWindowControllerReceivedURLs(this, urls);
    });
}

void AudioConvertWindowController::openInWaveformEditor()
{
    // Playback stops only after the delegate answers true. Without a delegate, or when it answers
    // false, what is playing goes on.
    AudioConvertWindowControllerDelegate* target = convertDelegate();
    if ((target != nullptr) && target->audioConvertWindowControllerOpenMediaAssetsInWaveformEditor(
                                   this, mMediaAssetsOutlineView->selectedMediaAssets()))
        mPlaybackControlsUIHelper->stop();
}

void AudioConvertWindowController::process()
{
    // Works on the list's action assets, the set whose count updateUI uses to enable the Process
    // button. The command can also come by name through performAction, so an empty set is checked
    // here too.
    CMediaAssetArray assets = mMediaAssetsOutlineView->actionMediaAssets();
    if (assets.getCount() == 0)
        return;
    // The defaults are kept except for the controller and the window, which tie the run to this
    // window.
    SMediaAssetProcessorUIInfo info = JobInterface::getDefaultProcessorUIInfo();
    info.mController = JobInterface::toRecordObject(this);
    info.mWindow = JobInterface::toRecordObject(sessionWindow());
    (void)convertSession()->startProcessing(&info, assets, &CHYMetadataRegistry::getSharedRegistry());
    // A run under way: Process is no longer available.
    updateUI();
}

void AudioConvertWindowController::removeAssetsFromSession()
{
    // The confirmation has its own texts for one asset and for several. Button 0 is the one that
    // removes; any other answer leaves the session as it was.
    CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
    if (selected.getCount() == 0)
        return;
    bool one = (selected.getCount() == 1);
    SAlertKeys keys;
    keys.mTable = kStringsTable;
    keys.mMessageTextKey = one ? "confirmRemoveAssetMessageTextKey" : "confirmRemoveAssetsMessageTextKey";
    keys.mInformativeTextKey = one ? "confirmRemoveAssetInfoTextKey" : "confirmRemoveAssetsInfoTextKey";
    keys.mButtonTitlesKey = one ? "confirmRemoveAssetButtonTitlesKey" : "confirmRemoveAssetsButtonTitlesKey";
    if (HYAlert::showAppModal(HYAlert::kStyleWarning, keys, {}) == 0)
        remove(selected);
}

// Asks nothing: removeAssetsFromSession confirms before it calls this, while Control with the
// delete key comes straight here.
void AudioConvertWindowController::remove(const CMediaAssetArray& assets)
{
    // A copy: the session's removal deletes the assets the list's selection points to.
    CMediaAssetArray removed = assets;
    // The list, the panes, the panel and the transport let the assets go before the session deletes them.
    mMediaAssetsOutlineView->removeMediaAssets(removed);
    // The list is already without the removed assets, so reading its selection again replaces the
    // arrays held for the panel and the transport. Done after the session's removal, they would
    // still hold pointers to deleted assets.
    mediaAssetsOutlineViewDidUpdate();
    convertSession()->removeMediaAssets(removed);
    updateUI();
    updateStatus();
}

void AudioConvertWindowController::revealInFinder()
{
    std::vector<std::string> paths;
    CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
    for (UInt32 index = 0; index < selected.getCount(); index++) {
        // A new array for each asset, so that files[0] cannot belong to the asset before it. An
        // asset adds the path of its first file, or none if it is unavailable or has no files:
        // three selected with one unavailable give two paths.
        TIArray<CFileX> files;
        if (sIsPresentWithFiles(selected[index], files))
            paths.push_back(files[0].getURL().getFilesystemPath().getUTF8String());
    }
    if (!paths.empty())
        platform::revealItems(paths);
}

// Adds the extension only when the chosen name has none: "list" becomes "list.csv", while
// "list.txt" stays, and so does "list.v2", whose suffix counts as "v2".
QString AudioConvertWindowController::csvExportPath(const QString& chosenPath)
{
    return QFileInfo(chosenPath).suffix().isEmpty() ? chosenPath + ".csv" : chosenPath;
}

void AudioConvertWindowController::exportAssetListAsCSV()
{
    QFileDialog* panel = CPresenter::makeFileDialog(sessionWindow(), sText("exportAssetListAsCSVPanelTitle"),
                                                    QFileDialog::AnyFile, QFileDialog::AcceptSave);
    panel->setOption(QFileDialog::ShowDirsOnly, false);
    panel->selectFile("Untitled.csv");
    QPointer<QFileDialog> guard(panel);
    // The panel has two ways to be disposed of: the callback deletes it once it has been answered,
    // and when showSheet returns false it is deleted at the end of this statement.
    if (!CPresenter::showSheet(sessionWindow(), panel, [this, guard](int result) {
            if (guard == nullptr)
                return;
            // Read before the panel is scheduled for deletion. value(0) gives an empty string for
            // an empty list, so no chosen file ends in the early return below, not in an index out
            // of range.
            QString chosen = guard->selectedFiles().value(0);
            guard->deleteLater();
            if ((result != QDialog::Accepted) || chosen.isEmpty())
                return;
            CFileX file(CURLX(CString(csvExportPath(chosen).toStdString()), false, CURLX::kPathStylePOSIX));
            ResultCode code = mMediaAssetsOutlineView->exportAllMediaAssetsAsCSVToFile(file);
            if (code != 0)
                LogErrorCode(code, CString("exporting CSV"));
        }))
        delete panel;
}

void AudioConvertWindowController::importPause()
{
    // The session is paused first and the sheet then shows it. The sheet has no part in the
    // pausing, so a missing one does not prevent it; the resume and processing counterparts follow
    // the same order.
    convertSession()->pauseImport();
    if (mActiveImportProgressSheet != nullptr)
        mActiveImportProgressSheet->importerDidPause();
}

void AudioConvertWindowController::importResume()
{
    convertSession()->resumeImport();
    if (mActiveImportProgressSheet != nullptr)
        mActiveImportProgressSheet->importerDidResume();
}

// Stops the import and takes its sheet down. It is also the stop method given to beginSheet, so
// closing the import sheet with Escape ends here.
void AudioConvertWindowController::importStop()
{
    // Dropped before the import stops, so that a finish event arriving because of the stop finds
    // no old progress to show.
    mImportProgressHeldBack = false;
    convertSession()->stopImport();
    endSheet(mActiveImportProgressSheet);
    updateUI();
    updateStatus();
}

void AudioConvertWindowController::processPause()
{
    convertSession()->pauseProcessing();
    if (mMediaAssetProcessorProgressWindow != nullptr)
        mMediaAssetProcessorProgressWindow->processorDidPause();
}

void AudioConvertWindowController::processResume()
{
    convertSession()->resumeProcessing();
    if (mMediaAssetProcessorProgressWindow != nullptr)
        mMediaAssetProcessorProgressWindow->processorDidResume();
}

// Reached from the sheet's Stop button, from closing the sheet, from stopConverting and by action
// name. If the sheet is already down, endSheet does nothing and the buttons and the status are
// still brought up to date.
void AudioConvertWindowController::processStop()
{
    convertSession()->stopProcessing();
    endSheet(mMediaAssetProcessorProgressWindow);
    updateUI();
    updateStatus();
}

bool AudioConvertWindowController::isConverting() const
{
    return convertSession()->isProcessing();
}

void AudioConvertWindowController::stopConverting()
{
    processStop();
}

// Null when no conversion runs. Otherwise it points to the object the session returns by
// reference, not to a copy, so the caller must not delete it or keep it beyond the session.
const CMediaAssetProcessSettings* AudioConvertWindowController::conversionSettings() const
{
    return isConverting() ? &convertSession()->getProcessSettings() : nullptr;
}

std::vector<QWidget*> AudioConvertWindowController::jobSheets() const
{
    // The Converting window stands in front of this one for as long as a conversion runs.
    if (mMediaAssetProcessorProgressWindow == nullptr)
        return {};
    return {mMediaAssetProcessorProgressWindow.data()};
}

// The analysis before playback has no job of its own in this window: the transport's pause, play
// and stop control it, and the sheet shows the state.
void AudioConvertWindowController::playbackAnalysisPause()
{
    mPlaybackControlsUIHelper->pause();
    if (mMediaAssetPlayerAnalysisProgressWindow != nullptr)
        mMediaAssetPlayerAnalysisProgressWindow->playbackAnalysisDidPause();
}

void AudioConvertWindowController::playbackAnalysisResume()
{
    mPlaybackControlsUIHelper->play();
    if (mMediaAssetPlayerAnalysisProgressWindow != nullptr)
        mMediaAssetPlayerAnalysisProgressWindow->playbackAnalysisDidResume();
}

void AudioConvertWindowController::playbackAnalysisStop()
{
    // Stopping the transport may already take the sheet down through
    // playbackControlsUIHelperHideSheet; the endSheet below then does nothing.
    mPlaybackControlsUIHelper->stop();
    endSheet(mMediaAssetPlayerAnalysisProgressWindow);
    updateUI();
    updateStatus();
}

bool AudioConvertWindowController::performAction(const QString& action)
{
    // Built on the first call and shared by all convert windows. The entries are member pointers,
    // not bound objects, so each call runs the command on its own controller. A new command of
    // this window needs its action name here to be reached by name.
    static const std::vector<std::pair<QString, void (AudioConvertWindowController::*)()>> kActions = {
        {kImportFilesFoldersAction, &AudioConvertWindowController::importFilesFolders},
        {"openInWaveformEditor", &AudioConvertWindowController::openInWaveformEditor},
        {"process", &AudioConvertWindowController::process},
        {kRemoveAssetsFromSessionAction, &AudioConvertWindowController::removeAssetsFromSession},
        {kRevealInFinderAction, &AudioConvertWindowController::revealInFinder},
        {kExportAssetListAsCSVAction, &AudioConvertWindowController::exportAssetListAsCSV},
        {"importPause", &AudioConvertWindowController::importPause},
        {"importResume", &AudioConvertWindowController::importResume},
        {"importStop", &AudioConvertWindowController::importStop},
        {"processPause", &AudioConvertWindowController::processPause},
        {"processResume", &AudioConvertWindowController::processResume},
        {"processStop", &AudioConvertWindowController::processStop},
        {"playbackAnalysisPause", &AudioConvertWindowController::playbackAnalysisPause},
        {"playbackAnalysisResume", &AudioConvertWindowController::playbackAnalysisResume},
        {"playbackAnalysisStop", &AudioConvertWindowController::playbackAnalysisStop},
    };
    for (const auto& [name, run] : kActions)
        if (name == action) {
            (this->*run)();
            return true;
        }
    // Importing metadata and the region spotter's buttons do nothing in this window.
    for (const char* quiet : {kImportMetadataAction, "spotRegionPause", "spotRegionResume", "spotRegionStop"})
        if (action == quiet)
            return true;
    // Names unknown here are left to the handling common to session windows. The quiet names above
    // return true first, so they do not get this far.
    return SessionWindowController::performAction(action);
}

// Returns false for any other key, which leaves it to the caller. The delete key asks before
// removing the selection; with Control held it removes at once.
bool AudioConvertWindowController::keyDown(QKeyEvent* event)
{
    if (!isDeleteKey(event))
        return false;
    if (event->modifiers().testFlag(Qt::ControlModifier))
        remove(mMediaAssetsOutlineView->selectedMediaAssets());
    else
        removeAssetsFromSession();
    return true;
}

// Status and refreshing.

void AudioConvertWindowController::updateUI()
{
    // One editable asset is enough to enable the waveform editor's button, so the loop ends at the
    // first. A protected asset selected together with a plain one still leaves the button enabled.
    CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
    bool editable = false;
    for (UInt32 index = 0; (index < selected.getCount()) && !editable; index++) {
        CMediaAsset* asset = selected[index];
        TIArray<CFileX> files;
        if (!sIsPresentWithFiles(asset, files) || (asset->getNumFileMediaInfos() == 0))
            continue;
        // The first audio track of the first file decides for the whole asset. An asset without
        // file information was skipped above, and one without audio tracks does not count as
        // editable.
        CFileMediaInfo* file = asset->getFileMediaInfoAtIndex(0);
        // Protected files can't be edited.
        editable = (file != nullptr) && (file->getNumAudioTrackMediaInfos() > 0) &&
                   (file->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() != 'drms');
    }
    mOpenInWaveformEditorButton->setEnabled(editable);

    CAudioConvertSession* session = convertSession();
    // Playing and processing share two conditions: no import or conversion under way, and at least
    // one action asset. Process also needs a usable destination and an inactive transport. The
    // transport's own state is not a condition for the transport, so it stays enabled while it
    // plays.
    UInt32 actionCount = mMediaAssetsOutlineView->actionMediaAssetsCount();
    bool jobsIdle = !session->isProcessing() && !session->isImporting();
    mPlaybackControlsUIHelper->setEnabled(jobsIdle && (actionCount != 0));

    const CMediaAssetProcessSettings& settings = session->getProcessSettings();
    mProcessButton->setEnabled(SearchWindowCommandRules::processDestinationUsable(settings) &&
                               !mPlaybackControlsUIHelper->isActive() && jobsIdle && (actionCount != 0));
    // Set on each pass, whether the button is enabled or not, so that the text follows the current
    // destination settings.
    mProcessButton->setToolTip(
        destinationToolTip(SearchWindowCommandRules::processDestinationMissing(settings),
                           settings.mDestFolder, sText("convertTabTitle")));
}

// The selection takes precedence over the total. One selected asset has a fixed text and three
// give the format with 3; with none selected the session's total is shown, where zero uses the
// format for several.
void AudioConvertWindowController::updateStatus()
{
    UInt32 selected = mMediaAssetsOutlineView->selectedMediaAssets().getCount();
    if (selected == 1)
        setStatusToText(sText("status1AssetSelectedText"));
    else if (selected > 1)
        setStatusToText(sText("statusMultipleAssetsSelectedFormat").arg(selected));
    else {
        UInt32 all = convertSession()->getMediaAssets().getCount();
        setStatusToText((all == 1) ? sText("status1AssetText")
                                   : sText("statusMultipleAssetsFormat").arg(all));
    }
}

// Hands the list's present selection and action assets to the information pane, the settings panel
// and the transport. It must follow a change of the list's rows, selection or order, or those
// three keep working on the old assets.
void AudioConvertWindowController::mediaAssetsOutlineViewDidUpdate()
{
    mMediaInfosViewController->setMediaInfos(mMediaAssetsOutlineView->selectedMediaInfos());
    // The panel receives the addresses of these arrays, so they are members: locals would be gone
    // when the method returns. Both are refilled before the panel is told.
    mPanelSelectedMediaAssets = mMediaAssetsOutlineView->selectedMediaAssets();
    mPanelActionMediaAssets = mMediaAssetsOutlineView->actionMediaAssets();
    mMediaAssetProcessSettingsViewController->setSelectedMediaAssets(&mPanelSelectedMediaAssets,
                                                                     &mPanelActionMediaAssets);
    mPlaybackControlsUIHelper->setMediaAssets(mPanelActionMediaAssets);
}

// The two overloads switch the display: plain text hides the progress indicator, and the one with
// a progress value shows it. A plain status text therefore also ends a progress display.
void AudioConvertWindowController::setStatusToText(const QString& text)
{
    mStatus->setText(text);
    mStatusView->setShowProgressIndicator(false);
}

void AudioConvertWindowController::setStatusToText(const QString& text, float progress)
{
    mStatus->setText(text);
    mStatus->setProgress(progress);
    mStatusView->setShowProgressIndicator(true);
}

// Events.

UInt64 AudioConvertWindowController::handleEvent(const CEvent& event)
{
    // Events answered in this window return 0. Other classes and kinds, and the cases that break
    // out of the switch, go on to the base class.
    if (event.getClass() != kEventClassCustom)
        return SessionWindowController::handleEvent(event);
    switch (event.getKind()) {
    case kConvertSessionSettingsChangedEventKind:
        mMediaAssetsOutlineView->viewport()->update();
        mPlaybackControlsUIHelper->updateUI();
        return 0;
    case kMediaAssetsUpdatedEventKind: {
        const auto* assets = static_cast<const CMediaAssetArray*>(
            event.hasParameter(kMediaAssetArrayEventParameter)
                ? event.getObjectParameter(kMediaAssetArrayEventParameter)
                : nullptr);
        // The assets may belong to another window's session. Only when this session holds one of
        // them is it marked as modified and the list and pane refreshed; an event without the
        // parameter is ignored.
        if ((assets != nullptr) && convertSession()->containsAnyMediaAsset(*assets)) {
            markModified();
            mMediaAssetsOutlineView->currentMediaAssetsUpdated();
            mMediaInfosViewController->currentMediaInfosUpdated();
        }
        return 0;
    }
    case kImporterStartedEventKind:
        // Reset before it is shown, so that the sheet does not come up with the figures of the run
        // before.
        if (mActiveImportProgressSheet != nullptr)
            mActiveImportProgressSheet->resetUI();
        mImportingAssetsAddedCount = 0;
        // An invalid timer makes showImportProgress show the first progress event at once.
        mImportSheetRefreshTimer.invalidate();
        mImportProgressHeldBack = false;
        // If another sheet is up, the import goes on without its own. Progress is still written to
        // the sheet, which then stays hidden.
        beginSheet(mActiveImportProgressSheet, &AudioConvertWindowController::importStop);
        // An import under way: neither playing nor processing can start.
        updateUI();
        return 0;
    case kImporterLibraryFinishedEventKind:
    case kImporterLibraryUpdatedEventKind: {
        if (auto* library =
                static_cast<CMediaAssetLibrary*>(event.getObjectParameter(kImporterLibraryParameter)))
            mMediaAssetsOutlineView->addMediaAssets(library->getAllMediaAssets());
        // The count is added to the total since the import started: events with 3 and then 2 give
        // the text for 5. An event without a count leaves the total alone.
        if (event.hasParameter(kImporterAssetCountParameter))
            mImportingAssetsAddedCount +=
                UInt32(event.getParameter(kImporterAssetCountParameter, kEventParameterTypeUInt32, 4));
        setStatusToText(
            (mImportingAssetsAddedCount == 1)
                ? sText("mediaAssetImporter1AssetAddedText")
                : sText("mediaAssetImporterMultipleAssetsAddedFormat").arg(mImportingAssetsAddedCount));
        markModified();
        return 0;
    }
    case kImporterProgressEventKind:
        showImportProgress(event);
        return 0;
    case kImporterLibraryRemovedEventKind:
        // Its assets go with it: a file held back for the sheet may be one of them.
        mImportProgressHeldBack = false;
        // Leaves the switch without returning, because the base class is still to receive this
        // event.
        break;
    case kImporterFinishedEventKind:
        // The last progress may have been held back, and it has to be shown while the sheet is up.
        // The panes, the transport and the buttons follow once the sheet is down.
        showHeldBackImportProgress();
        endSheet(mActiveImportProgressSheet);
        mediaAssetsOutlineViewDidUpdate();
        updateUI();
        updateStatus();
        return 0;
    case kMediaAssetAnalyzerBegunEventKind:
        return 0;
    case kMediaAssetAnalyzerProgressEventKind: {
        const auto* text = static_cast<const CString*>(event.getObjectParameter('StSt'));
        // Stays at 0 when the event carries no progress, and a missing text becomes an empty
        // status line.
        Float32 progress = 0.0f;
        if (event.hasParameter(kMediaAssetAnalyzerProgressParameter))
            (void)event.getParameter(kMediaAssetAnalyzerProgressParameter, kEventParameterTypeFloat32,
                                     sizeof(progress), &progress);
        setStatusToText((text != nullptr) ? sQ(*text) : QString(), progress);
        return 0;
    }
    case kMediaAssetAnalyzerDoneEventKind:
        updateStatus();
        return 0;
    case kProcessorStartedEventKind:
        if (mMediaAssetProcessorProgressWindow != nullptr) {
            // Here the sheet is only reset and given its first message;
            // mediaAssetProcessorShowSheet puts it up.
            mMediaAssetProcessorProgressWindow->resetUI();
            const auto* text = static_cast<const CString*>(event.getObjectParameter('InSt'));
            mMediaAssetProcessorProgressWindow->updateUIProgressMessage((text != nullptr) ? sQ(*text)
                                                                                          : QString());
        }
        return 0;
    case kProcessorProgressEventKind:
        if (mMediaAssetProcessorProgressWindow != nullptr)
            mMediaAssetProcessorProgressWindow->updateUIFromEvent(event);
        return 0;
    case kProcessorFinishedEventKind:
        // Does nothing if mediaAssetProcessorHideSheet has already taken the sheet down. The
        // refresh that follows lets Process be enabled again.
        endSheet(mMediaAssetProcessorProgressWindow);
        updateUI();
        updateStatus();
        return 0;
    default:
        break;
    }
    return SessionWindowController::handleEvent(event);
}

void AudioConvertWindowController::showImportProgress(const CEvent& event)
{
    if (mActiveImportProgressSheet == nullptr)
        return;
    // Limits how often the sheet is redrawn. With an interval of 0.5 seconds, an event 200 ms
    // after the last one shown would be held back, and one after 500 ms would be shown and start
    // the timer again.
    if (!mImportSheetRefreshTimer.isValid() ||
        (mImportSheetRefreshTimer.elapsed() >= qint64(kImportSheetRefreshSeconds * 1000))) {
        mActiveImportProgressSheet->updateUIFromImporterProgress(event);
        mImportSheetRefreshTimer.start();
        // What was held back is older than what has just been shown, so it must not appear later.
        mImportProgressHeldBack = false;
        return;
    }
    // Held back: what is needed to show it later, without copying the event.
    mImportProgressHeldBack = true;
    // Read again only while mImportProgressHeldBack is set. Each event held back replaces the one
    // before, and the flag is cleared when an import starts or stops or its library is removed, so
    // the asset is not used after that.
    mHeldBackImportAsset = static_cast<CMediaAsset*>(event.getObjectParameter(kImporterAssetParameter));
    mHeldBackFilesProcessed =
        event.hasParameter(kImporterFilesProcessedParameter)
            ? UInt32(event.getParameter(kImporterFilesProcessedParameter, kEventParameterTypeUInt32, 4))
            : 0;
    const auto* text = static_cast<const CString*>(event.getObjectParameter(kImporterTextParameter));
    // The text counts only when there is no asset. With neither asset nor text it is emptied, or
    // the text of an earlier event would be shown with the new file count; with an asset it is
    // left alone, as showHeldBackImportProgress does not pass it on.
    if ((mHeldBackImportAsset == nullptr) && (text != nullptr))
        mHeldBackImportText = *text;
    else if (mHeldBackImportAsset == nullptr)
        mHeldBackImportText = CString();
}

void AudioConvertWindowController::showHeldBackImportProgress()
{
    if (!mImportProgressHeldBack || (mActiveImportProgressSheet == nullptr))
        return;
    // Cleared first, so that the same progress is shown once. The refresh interval is not
    // consulted here: this is the last chance to show it.
    mImportProgressHeldBack = false;
    // A new event with the kind and parameters of the original lets the sheet update itself the
    // same way as from a live one.
    CEvent event(kEventClassCustom, kImporterProgressEventKind);
    event.setObjectParameter(kImporterAssetParameter, mHeldBackImportAsset);
    event.setParameter(kImporterFilesProcessedParameter, kEventParameterTypeUInt32, 4,
                       &mHeldBackFilesProcessed);
    if (mHeldBackImportAsset == nullptr)
        event.setStringParameter(kImporterTextParameter, mHeldBackImportText);
    mActiveImportProgressSheet->updateUIFromImporterProgress(event);
}

// Drops.

Qt::DropAction AudioConvertWindowController::draggingEntered(const QMimeData*, const QObject* source) const
{
    // Rows of the window's own list are already in the session.
    for (const QObject* object = source; object != nullptr; object = object->parent())
        if (object == mMediaAssetsOutlineView)
            return Qt::IgnoreAction;
    // The loop above climbs through the parents because a drag can start in a child of the list,
    // such as its viewport. Any other source, a null one included, is accepted as a copy.
    return Qt::CopyAction;
}

bool AudioConvertWindowController::performDragOperation(const QMimeData* data)
{
    QList<QUrl> urls;
    if ((data != nullptr) && data->hasUrls()) {
        QList<QUrl> files;
        // Only local files are kept from the URL list. A web address can come in through the
        // desktop's URL type below.
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files.append(url);
        // The single URL takes the place of the file only when exactly one local file came with
        // it: two files and a URL give the two files. If it turns out empty or invalid, the file
        // is used after all.
        QUrl single =
            ((files.size() == 1) && data->hasFormat(kURLPasteboardType)) ? sSingleURL(data) : QUrl();
        if (single.isValid() && !single.isEmpty())
            urls.append(single);
        else
            urls = files;
    }
    // The delegate is called even with an empty list, and the drop counts as handled whether or
    // not there is a delegate.
    if (AudioConvertWindowControllerDelegate* target = convertDelegate())
        target->audioConvertWindowControllerReceivedURLs(this, urls);
    return true;
}

// The list, the panes and the panel.

void AudioConvertWindowController::hyMediaAssetsOutlineViewSelectionChanged(HYMediaAssetsOutlineView*)
{
    // A new selection marks the session as modified, as opening or closing a container does. The
    // transport gets its new assets before updateUI decides what is enabled.
    markModified();
    mediaAssetsOutlineViewDidUpdate();
    updateUI();
    updateStatus();
}

void AudioConvertWindowController::hyMediaAssetsOutlineViewContainerOpenedOrClosed(HYMediaAssetsOutlineView*)
{
    markModified();
}

void AudioConvertWindowController::hyMediaAssetsOutlineViewWillBeginEditing(HYMediaAssetsOutlineView*)
{
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->stop();
}

void AudioConvertWindowController::hyMediaAssetsOutlineViewMetadataUpdated(HYMediaAssetsOutlineView*)
{
    markModified();
}

void AudioConvertWindowController::hyMediaAssetsOutlineViewSortingChanged(HYMediaAssetsOutlineView*)
{
    // The panes and the transport take their assets from the list again, so that they follow its
    // new order. Unlike a change of selection, sorting does not mark the session as modified.
    mediaAssetsOutlineViewDidUpdate();
}

void AudioConvertWindowController::hyMediaAssetsOutlineViewPlaySelectedMediaAssets(HYMediaAssetsOutlineView*)
{
    // play also resumes a paused transport, as playbackAnalysisResume relies on. An active one is
    // stopped first, so that playing starts afresh.
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->stop();
    mPlaybackControlsUIHelper->play();
}

bool AudioConvertWindowController::mediaInfosViewControllerValidateRevealInFinder(MediaInfosViewController*)
{
    // Asks under the command's own action name, so that the pane's item and the command follow one
    // rule.
    return isActionEnabled(kRevealInFinderAction, nullptr);
}

void AudioConvertWindowController::mediaInfosViewControllerRevealInFinder(MediaInfosViewController*)
{
    revealInFinder();
}

void AudioConvertWindowController::mediaAssetProcessSettingsViewControllerItemChanged(
    MediaAssetProcessSettingsViewController*, UInt32 changeCode)
{
    // Codes 1 and 2 save the settings as the last used and tell the transport about them, besides
    // marking the session as modified; code 0 only marks it. Other codes go straight to updateUI,
    // which runs in each case because the destination decides whether Process is enabled.
    if ((changeCode == 1) || (changeCode == 2)) {
        convertSession()->saveProcessSettingsAsLast();
        markModified();
        mPlaybackControlsUIHelper->informMediaAssetProcessSettingsChanged();
    } else if (changeCode == 0)
        markModified();
    updateUI();
}

// The transport.

void AudioConvertWindowController::playbackControlsUIHelperWillStart(PlaybackControlsUIHelper*)
{
    // Paired with the resume in playbackControlsUIHelperPaused, which a finish goes through as
    // well. A new way of ending playback has to reach that resume, or background analysis stays
    // paused.
    convertSession()->pauseBackgroundAnalysis();
    updateUI();
}

void AudioConvertWindowController::playbackControlsUIHelperPaused(PlaybackControlsUIHelper*)
{
    convertSession()->resumeBackgroundAnalysis();
    updateUI();
    updateStatus();
}

void AudioConvertWindowController::playbackControlsUIHelperFinished(PlaybackControlsUIHelper* helper)
{
    // The same as a pause for the window: analysis goes on and Process follows its other conditions.
    playbackControlsUIHelperPaused(helper);
}

void AudioConvertWindowController::playbackControlsUIHelperContinuing(
    PlaybackControlsUIHelper*, const QString& phase, UInt32 assetIndex, UInt32 assetCount,
    const QString& assetName, const CTimeInfo& assetTime, const CTimeInfo& assetDuration,
    const CTimeInfo& overallTime, const CTimeInfo& overallTotal)
{
    // Analysing before playing through the settings: the analysis sheet shows it, the status line stays.
    if (std::optional<QString> text = SessionWindowPlayback::showProgress(
            mMediaAssetPlayerAnalysisProgressWindow, sText("playbackControlsUIHelperStatusFormat"), phase,
            assetIndex, assetCount, assetName, assetTime, assetDuration, overallTime, overallTotal))
        setStatusToText(*text);
}

void AudioConvertWindowController::playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper*)
{
    // Without a free window the analysis goes on and no sheet is shown. Once up, closing the sheet
    // runs playbackAnalysisStop, which stops the transport.
    if (!CPresenter::hasSheet(sessionWindow()) && (mMediaAssetPlayerAnalysisProgressWindow != nullptr)) {
        mMediaAssetPlayerAnalysisProgressWindow->resetUI();
        beginSheet(mMediaAssetPlayerAnalysisProgressWindow,
                   &AudioConvertWindowController::playbackAnalysisStop);
    }
    updateStatus();
}

void AudioConvertWindowController::playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper*)
{
    endSheet(mMediaAssetPlayerAnalysisProgressWindow);
}

bool AudioConvertWindowController::playbackControlsUIHelperStepToAdjacentAsset(
    PlaybackControlsUIHelper* helper, bool next)
{
    // The selection is what plays: selecting the neighbour hands it to the transport.
    CMediaAssetArray playing = helper->player()->getMediaAssets();
    // Steps only when exactly one asset is playing. With B playing in a list of A, B and C, a step
    // selects a neighbour of B, and the selection change passes it on through
    // mediaAssetsOutlineViewDidUpdate. With A and B both playing it returns false and the
    // selection stays.
    return (playing.getCount() == 1) && mMediaAssetsOutlineView->selectAdjacentMediaAsset(playing[0], next);
}

void AudioConvertWindowController::playbackControlsUIHelperMediaAssetChanged(PlaybackControlsUIHelper*,
                                                                             CMediaAsset* asset)
{
    mMediaAssetsOutlineView->setCurrentPlaybackMediaAsset(asset);
}

// The processor's sheet.

void AudioConvertWindowController::mediaAssetProcessorShowSheet(CMediaAssetProcessor*)
{
    // The result is not used: if another sheet is up, the conversion runs without this one.
    // Closing the sheet by hand runs processStop.
    beginSheet(mMediaAssetProcessorProgressWindow, &AudioConvertWindowController::processStop);
}

void AudioConvertWindowController::mediaAssetProcessorHideSheet(CMediaAssetProcessor*)
{
    endSheet(mMediaAssetProcessorProgressWindow);
}
