// The search window's relays between its playback controls, its waveform overview, its asset list and
// its status line; the start, pause, resume and stop of the session's copier and processor with their
// progress sheets; and what it does when the copy or process settings change.
#include "app/SearchWindowController.h"

#include "app/SearchWindowCommandRules.h"
#include "app/SessionWindowPlayback.h"
#include "framework/CTimeInfo.h"
#include "jobs/player/CMediaAssetPlayer.h"
#include "jobs/session/CSearchSession.h"
#include "library/CDatabase.h"
#include "library/CMetadataRegistry.h"
#include "panels/JobInterfaceHooks.h"
#include "panels/JobProgressWindows.h"
#include "views/CPresenter.h"
#include "views/CStringsTable.h"
#include "views/MediaAssetAudioWaveformViewController.h"
#include "views/PlaybackControlsUIHelper.h"

#include <QPushButton>

namespace Rules = SearchWindowCommandRules;

namespace {

QString sText(const char* key)
{
    return CStringsTable::getString(QString::fromLatin1(Rules::kStringsTable), QString::fromLatin1(key));
}

} // namespace

// Needs the playback controls, the waveform controller and both buttons to exist already, while a
// missing progress sheet is simply skipped. A second call would connect the buttons again and run
// each command twice per click. With this controller as context object, the connections end when
// it is destroyed.
void SearchWindowController::connectRelays()
{
    mPlaybackControlsUIHelper->setListener(this);
    mMediaAssetAudioWaveformViewController->setListener(this);
    connect(mTheCopyButton, &QPushButton::clicked, this, [this] { copy(); });
    connect(mProcessButton, &QPushButton::clicked, this, [this] { process(); });
    if (MediaAssetPlayerAnalysisProgressWindow* sheet = mMediaAssetPlayerAnalysisProgressWindow) {
        connect(sheet->pauseButton(), &QPushButton::clicked, this, [this] { playbackAnalysisPause(); });
        connect(sheet->resumeButton(), &QPushButton::clicked, this, [this] { playbackAnalysisResume(); });
        connect(sheet->stopButton(), &QPushButton::clicked, this, [this] { playbackAnalysisStop(); });
    }
    if (MediaAssetCopierProgressWindow* sheet = mMediaAssetCopierProgressWindow) {
        connect(sheet->pauseButton(), &QPushButton::clicked, this, [this] { copyPause(); });
        connect(sheet->resumeButton(), &QPushButton::clicked, this, [this] { copyResume(); });
        connect(sheet->stopButton(), &QPushButton::clicked, this, [this] { copyStop(); });
    }
    if (MediaAssetProcessorProgressWindow* sheet = mMediaAssetProcessorProgressWindow) {
        connect(sheet->pauseButton(), &QPushButton::clicked, this, [this] { processPause(); });
        connect(sheet->resumeButton(), &QPushButton::clicked, this, [this] { processResume(); });
        connect(sheet->stopButton(), &QPushButton::clicked, this, [this] { processStop(); });
    }
}

// The playback controls.

void SearchWindowController::playbackControlsUIHelperWillStart(PlaybackControlsUIHelper*)
{
    // Only the buttons and menus are refreshed at the start; the status text follows from the
    // progress reports.
    updateUI();
}

void SearchWindowController::playbackControlsUIHelperDidStartOrResume(PlaybackControlsUIHelper*) {}

void SearchWindowController::playbackControlsUIHelperPaused(PlaybackControlsUIHelper*)
{
    updateUI();
    updateStatus();
}

void SearchWindowController::playbackControlsUIHelperFinished(PlaybackControlsUIHelper*)
{
    updateUI();
    updateStatus();
}

// The helper called here chooses where progress goes: a text it returns is written to the status
// line, an empty optional leaves that line untouched.
void SearchWindowController::playbackControlsUIHelperContinuing(
    PlaybackControlsUIHelper*, const QString& phase, UInt32 assetIndex, UInt32 assetCount,
    const QString& assetName, const CTimeInfo& assetTime, const CTimeInfo& assetDuration,
    const CTimeInfo& overallTime, const CTimeInfo& overallTotal)
{
    // A phase is the analysis before playing: its sheet shows the progress, the status line stays.
    if (std::optional<QString> text = SessionWindowPlayback::showProgress(
            mMediaAssetPlayerAnalysisProgressWindow, sText("playbackControlsUIHelperStatusFormat"), phase,
            assetIndex, assetCount, assetName, assetTime, assetDuration, overallTime, overallTotal))
        setStatusToText(*text);
}

void SearchWindowController::playbackControlsUIHelperPlayheadChanged(PlaybackControlsUIHelper*,
                                                                     const CTimeInfo& time)
{
    // Playback moves the waveform's playhead here; the selection relays below carry the other
    // direction, from the waveform to the playback range.
    mMediaAssetAudioWaveformViewController->playheadChangedToTime(time);
}

void SearchWindowController::playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper*)
{
    // A window that already has a sheet gets no second one, and the analysis then runs without its
    // own. The sheet is reset before it is shown, so that it does not open with what the previous
    // analysis left in it. The status line is refreshed in either case.
    if ((mMediaAssetPlayerAnalysisProgressWindow != nullptr) && !CPresenter::hasSheet(sessionWindow())) {
        mMediaAssetPlayerAnalysisProgressWindow->resetUI();
        JobInterface::showProgressSheet(sessionWindow(), mMediaAssetPlayerAnalysisProgressWindow);
    }
    updateStatus();
}

void SearchWindowController::playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper*)
{
    JobInterface::hideProgressSheet(sessionWindow(), mMediaAssetPlayerAnalysisProgressWindow);
}

bool SearchWindowController::playbackControlsUIHelperStepToAdjacentAsset(PlaybackControlsUIHelper* helper,
                                                                         bool next)
{
    // The selection is what plays: selecting the neighbour hands it to the transport.
    CMediaAssetArray playing = helper->player()->getMediaAssets();
    // Steps only when exactly one asset is playing. With none or, say, three, the answer is false
    // and the selection stays as it was; the count test also keeps playing[0] from being read in
    // an empty array.
    return (playing.getCount() == 1) && mMediaAssetsOutlineView->selectAdjacentMediaAsset(playing[0], next);
}

void SearchWindowController::playbackControlsUIHelperMediaAssetChanged(PlaybackControlsUIHelper*,
                                                                       CMediaAsset* asset)
{
    mMediaAssetsOutlineView->setCurrentPlaybackMediaAsset(asset);
}

// The waveform overview.

void SearchWindowController::mediaAssetAudioWaveformViewControllerSelectionWillChange(
    MediaAssetAudioWaveformViewController*)
{
    // First of three relays around a change of the waveform selection: this one announces it, the
    // next hands over the range, the last reports the end. The playback controls need all three to
    // tell a change in progress from a finished one.
    mPlaybackControlsUIHelper->playbackRangeWillChange();
}

void SearchWindowController::mediaAssetAudioWaveformViewControllerSelectionChanged(
    MediaAssetAudioWaveformViewController*, const CTimeInfo& start, const CTimeInfo& duration,
    bool playPreview)
{
    mPlaybackControlsUIHelper->setPlaybackRange(start, duration, playPreview);
}

void SearchWindowController::mediaAssetAudioWaveformViewControllerSelectionDidFinishChanging(
    MediaAssetAudioWaveformViewController*)
{
    mPlaybackControlsUIHelper->playbackRangeDidFinishChanging();
}

// The analysis sheet's buttons.

void SearchWindowController::playbackAnalysisPause()
{
    // Playback is paused before the sheet is told. The sheet is held by a QPointer, which turns
    // null when the widget is deleted, hence the test before each use.
    mPlaybackControlsUIHelper->pause();
    if (mMediaAssetPlayerAnalysisProgressWindow != nullptr)
        mMediaAssetPlayerAnalysisProgressWindow->playbackAnalysisDidPause();
}

void SearchWindowController::playbackAnalysisResume()
{
    // There is no separate resume call: play() continues the paused analysis.
    mPlaybackControlsUIHelper->play();
    if (mMediaAssetPlayerAnalysisProgressWindow != nullptr)
        mMediaAssetPlayerAnalysisProgressWindow->playbackAnalysisDidResume();
}

void SearchWindowController::playbackAnalysisStop()
{
    // The buttons and the status line are refreshed last, after playback was told to stop and the
    // sheet was taken away, so they do not describe the state before the stop.
    mPlaybackControlsUIHelper->stop();
    JobInterface::hideProgressSheet(sessionWindow(), mMediaAssetPlayerAnalysisProgressWindow);
    updateUI();
    updateStatus();
}

// Copying.

SMediaAssetProcessorUIInfo SearchWindowController::jobUIInfo()
{
    // Starts from the default record and replaces just the controller and the window, so every
    // other field keeps its default. Copying and processing both use it, which ties either job to
    // this window.
    SMediaAssetProcessorUIInfo info = JobInterface::getDefaultProcessorUIInfo();
    info.mController = JobInterface::toRecordObject(this);
    info.mWindow = JobInterface::toRecordObject(sessionWindow());
    return info;
}

void SearchWindowController::copy()
{
    // The list decides which assets the command acts on. They are taken once, and an empty answer
    // ends the command before any job is set up.
    const CMediaAssetArray assets = mMediaAssetsOutlineView->actionMediaAssets();
    if (assets.getCount() == 0)
        return;
    const SMediaAssetProcessorUIInfo info = jobUIInfo();
    (void)searchSession()->startCopy(&info, bridge(), assets);
    // Runs whatever startCopy answered, as its result is discarded; the buttons follow the state
    // of the session and not the click.
    updateUI();
}

void SearchWindowController::mediaAssetCopierShowSheet(CMediaAssetCopier*)
{
    JobInterface::showProgressSheet(sessionWindow(), mMediaAssetCopierProgressWindow);
}

void SearchWindowController::mediaAssetCopierHideSheet(CMediaAssetCopier*)
{
    JobInterface::hideProgressSheet(sessionWindow(), mMediaAssetCopierProgressWindow);
}

void SearchWindowController::copyPause()
{
    // The session pauses the job itself; the sheet is only told afterwards, if it still exists.
    searchSession()->pauseCopy();
    if (mMediaAssetCopierProgressWindow != nullptr)
        mMediaAssetCopierProgressWindow->copierDidPause();
}

void SearchWindowController::copyResume()
{
    searchSession()->resumeCopy();
    if (mMediaAssetCopierProgressWindow != nullptr)
        mMediaAssetCopierProgressWindow->copierDidResume();
}

void SearchWindowController::copyStop()
{
    // The Stop button of the sheet and stopCopying() both end here, so a stop from outside also
    // takes the sheet away and refreshes the window.
    searchSession()->stopCopy();
    JobInterface::hideProgressSheet(sessionWindow(), mMediaAssetCopierProgressWindow);
    updateUI();
    updateStatus();
}

bool SearchWindowController::isCopying() const
{
    // Asked of the session each time; the controller keeps no flag of its own that could fall out
    // of step with the job.
    return searchSession()->isCopying();
}

void SearchWindowController::stopCopying()
{
    copyStop();
}

bool SearchWindowController::isConverting() const
{
    return searchSession()->isProcessing();
}

void SearchWindowController::stopConverting()
{
    processStop();
}

const CFolderX* SearchWindowController::copyDestination() const
{
    // Points at the session's own object, not at a copy, so it must not be kept beyond the
    // session. Null while nothing is being copied, which callers have to test for.
    return isCopying() ? &searchSession()->getCopyDestination() : nullptr;
}

const CMediaAssetProcessSettings* SearchWindowController::conversionSettings() const
{
    // The same rule as for the copy destination: null unless processing runs, otherwise the
    // address of the settings held by the session.
    return isConverting() ? &searchSession()->getProcessSettings() : nullptr;
}

std::vector<QWidget*> SearchWindowController::jobSheets() const
{
    // The Copying and Converting windows stand in front of this one for as long as their job runs.
    std::vector<QWidget*> sheets;
    // Both pointers are cast to QWidget* because a braced list needs one element type. Deleted
    // sheets are left out, so the result has zero to two entries, the copier's first; with only
    // the processor's sheet alive it has one. The analysis sheet is not among them.
    for (QWidget* sheet : {static_cast<QWidget*>(mMediaAssetCopierProgressWindow.data()),
                           static_cast<QWidget*>(mMediaAssetProcessorProgressWindow.data())})
        if (sheet != nullptr)
            sheets.push_back(sheet);
    return sheets;
}

// Processing.

void SearchWindowController::process()
{
    // Follows the same steps as copy(), with the database's metadata registry as an extra
    // argument: an empty list of assets starts nothing, and the buttons are refreshed whatever the
    // start answered.
    const CMediaAssetArray assets = mMediaAssetsOutlineView->actionMediaAssets();
    if (assets.getCount() == 0)
        return;
    const SMediaAssetProcessorUIInfo info = jobUIInfo();
    (void)searchSession()->startProcessing(&info, assets, &CDatabase::getMetadataRegistry());
    updateUI();
}

void SearchWindowController::mediaAssetProcessorShowSheet(CMediaAssetProcessor*)
{
    JobInterface::showProgressSheet(sessionWindow(), mMediaAssetProcessorProgressWindow);
}

void SearchWindowController::mediaAssetProcessorHideSheet(CMediaAssetProcessor*)
{
    JobInterface::hideProgressSheet(sessionWindow(), mMediaAssetProcessorProgressWindow);
}

void SearchWindowController::processPause()
{
    searchSession()->pauseProcessing();
    if (mMediaAssetProcessorProgressWindow != nullptr)
        mMediaAssetProcessorProgressWindow->processorDidPause();
}

void SearchWindowController::processResume()
{
    searchSession()->resumeProcessing();
    if (mMediaAssetProcessorProgressWindow != nullptr)
        mMediaAssetProcessorProgressWindow->processorDidResume();
}

void SearchWindowController::processStop()
{
    // Shared by the sheet's Stop button and stopConverting(). The job is stopped first, then the
    // sheet goes, then the window is refreshed.
    searchSession()->stopProcessing();
    JobInterface::hideProgressSheet(sessionWindow(), mMediaAssetProcessorProgressWindow);
    updateUI();
    updateStatus();
}

// The spotting commands' sheet never shows in this window.
void SearchWindowController::spotRegionPause() {}
void SearchWindowController::spotRegionResume() {}
void SearchWindowController::spotRegionStop() {}

// The settings panels.

void SearchWindowController::mediaAssetCopierSettingsViewController(MediaAssetCopierSettingsViewController*)
{
    // The copy settings belong to the session, so a change marks it as modified. Unlike a change
    // of the process settings, it is not stored as the last used and playback is not informed.
    session()->setModified(true);
    updateUI();
}

void SearchWindowController::mediaAssetProcessSettingsViewControllerItemChanged(
    MediaAssetProcessSettingsViewController*, UInt32 changeCode)
{
    // What a change costs depends on its code. A display change alters only what the session file
    // records, so it just marks the session. A change of settings or processing is also stored as
    // the last used settings and passed to the playback controls. Any other code leaves the
    // session unmodified and only refreshes the buttons.
    switch (changeCode) {
    case MediaAssetProcessSettingsViewController::kDisplayChanged:
        session()->setModified(true);
        break;
    case MediaAssetProcessSettingsViewController::kSettingsChanged:
    case MediaAssetProcessSettingsViewController::kProcessingChanged:
        searchSession()->saveProcessSettingsAsLast();
        session()->setModified(true);
        mPlaybackControlsUIHelper->informMediaAssetProcessSettingsChanged();
        break;
    default:
        break;
    }
    updateUI();
}

// The waveform editor: none takes the assets on this platform, and the button stays hidden.
void SearchWindowController::openMediaAssetsInWaveformEditor()
{
    // The cast gives null when there is no delegate or when it does not implement the search
    // window's interface; the command then does nothing.
    auto* searchDelegate = dynamic_cast<SearchWindowControllerDelegate*>(delegate());
    // The delegate gets the selected assets, not the action assets that copy() and process() use.
    // Playback stops only when it answers true; if it declines, playback goes on undisturbed.
    if ((searchDelegate != nullptr) && searchDelegate->searchWindowControllerOpenMediaAssetsInWaveformEditor(
                                           this, mMediaAssetsOutlineView->selectedMediaAssets()))
        mPlaybackControlsUIHelper->stop();
}
