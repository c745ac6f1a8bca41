/*
 * Shows the audio waveform of the one selected media asset, or a placeholder telling why there is
 * none. setMediaAssets is the centre: it picks one of six states, shows the matching widget and,
 * for a track without an overview, starts an analyser. When an update names the shown asset,
 * notifyMediaAssetsUpdated runs the same choice again, and that is how the preparing state gives
 * way to the waveform. The waveform view reports selections back to the controller, which keeps
 * them in the shared display settings and passes them to its listener. loadView must have run
 * before assets are set or the play head moves, as those methods use its widgets unchecked.
 */
#include "views/MediaAssetAudioWaveformViewController.h"

#include "jobs/analyzer/CMediaAssetAnalyzer.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "toolbox/CNotificationCenter.h"
#include "views/CStringsTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kTable = QStringLiteral("MediaAssetAudioWaveformView");

// The parent owns the label. Disabling it makes the style draw the text greyed, as a hint rather
// than as content.
QLabel* sPlaceholder(QWidget* parent, const char* name, const char* key)
{
    QLabel* label = new QLabel(CStringsTable::getString(kTable, QString::fromLatin1(key)), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setEnabled(false);
    return label;
}

} // namespace

const CString MediaAssetAudioWaveformViewController::mPreferencesWereUpdatedNotificationName(
    "mediaInfosViewControllerPreferencesWereUpdatedNotification");

void MediaAssetAudioWaveformViewController::preferencesWereUpdated()
{
    // Posted without a sender, and observed in loadView with none named, so one call reaches the
    // controllers whose views are loaded.
    CNotificationCenter::getStandard().postNotification(mPreferencesWereUpdatedNotificationName, nullptr,
                                                        nullptr);
}

MediaAssetAudioWaveformViewController::MediaAssetAudioWaveformViewController(QObject* parent)
    : HYViewController(parent)
{
}

MediaAssetAudioWaveformViewController::~MediaAssetAudioWaveformViewController()
{
    // The analyser goes first: it must not report to a bridge whose target is half gone.
    dropMediaAssetAnalyzer();
    // A view taken over by a window outlives the controller, and must not call back to it. The
    // pointer is null if loadView never ran or the view is already gone.
    if (mAudioWaveformOverviewView)
        mAudioWaveformOverviewView->setDelegate(nullptr);
    // The controller made the view and owns it, unless a window took it over.
    if (view() && (view()->parent() == nullptr))
        delete view();
}

void MediaAssetAudioWaveformViewController::loadView()
{
    QWidget* view = new QWidget;
    view->setObjectName(QStringLiteral("mediaAssetAudioWaveformView"));
    QGridLayout* layout = new QGridLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    mNoSelectionTextField = sPlaceholder(view, "noSelectionTextField", "noSelectionText");
    mMultipleSelectionTextField = sPlaceholder(view, "multipleSelectionTextField", "multipleSelectionText");
    mNeedsToBeRippedFromCDTextField =
        sPlaceholder(view, "needsToBeRippedFromCDTextField", "needsToBeRippedFromCDText");
    mNoAudioTextField = sPlaceholder(view, "noAudioTextField", "noAudioText");

    mPreparingAudioWaveformView = new QWidget(view);
    mPreparingAudioWaveformView->setObjectName(QStringLiteral("preparingAudioWaveformView"));
    QVBoxLayout* preparing = new QVBoxLayout(mPreparingAudioWaveformView);
    preparing->addStretch();
    QLabel* preparingText =
        new QLabel(CStringsTable::getString(kTable, QStringLiteral("preparingAudioWaveformText")),
                   mPreparingAudioWaveformView);
    preparingText->setAlignment(Qt::AlignCenter);
    preparing->addWidget(preparingText);
    mPreparingAudioWaveformProgressIndicator = new QProgressBar(mPreparingAudioWaveformView);
    mPreparingAudioWaveformProgressIndicator->setObjectName(
        QStringLiteral("preparingAudioWaveformProgressIndicator"));
    mPreparingAudioWaveformProgressIndicator->setTextVisible(false);
    mPreparingAudioWaveformProgressIndicator->setMaximumWidth(240);
    preparing->addWidget(mPreparingAudioWaveformProgressIndicator, 0, Qt::AlignHCenter);
    preparing->addStretch();

    mAudioWaveformOverviewView = new HYAudioWaveformOverviewView(view);
    mAudioWaveformOverviewView->setObjectName(QStringLiteral("audioWaveformOverviewView"));
    mAudioWaveformOverviewView->setMinimumSize(200, 60);
    // From here on the view reports selection changes to this controller.
    mAudioWaveformOverviewView->setDelegate(this);
    // All six share the tab's area; one of them is shown at a time.
    for (QWidget* widget :
         {static_cast<QWidget*>(mNoSelectionTextField), static_cast<QWidget*>(mMultipleSelectionTextField),
          static_cast<QWidget*>(mNeedsToBeRippedFromCDTextField), static_cast<QWidget*>(mNoAudioTextField),
          mPreparingAudioWaveformView.data(), static_cast<QWidget*>(mAudioWaveformOverviewView)})
        layout->addWidget(widget, 0, 0);
    setView(view);

    mAudioDisplaySettings.mHUnits = CAudioDisplaySettings::getDefaultHUnits();
    // Both kinds of snapping are off here, so a selection is not pulled to the grid or to zero
    // crossings.
    mAudioDisplaySettings.mSnapToGrid = false;
    mAudioDisplaySettings.mSnapToZeroCrossing = false;
    // The analyser is given this bridge as its listener, so it has to exist before an asset that
    // needs measuring is set.
    mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(this);
    addNotificationObserverForName(
        mPreferencesWereUpdatedNotificationName, nullptr,
        [this](const CString&, const void*, void*) { preferencesWereUpdatedNotification(); });
    // Puts the fresh view into the state of no selection. It must come last, as it shows and hides
    // the widgets made above.
    setMediaAssets(CMediaAssetArray());
}

void MediaAssetAudioWaveformViewController::dropMediaAssetAnalyzer()
{
    // Letting go of the analyser may not end it at once, as a step can still be running. Without
    // its listener it can no longer report here in that time. Calling this with no analyser does
    // nothing.
    if (mMediaAssetAnalyzer)
        mMediaAssetAnalyzer->setListener(nullptr);
    mMediaAssetAnalyzer.reset();
}

void MediaAssetAudioWaveformViewController::setMediaAssets(const CMediaAssetArray& assets)
{
    // Also reached from the update the analyser announces at the end of its track, with its step still
    // under way: the reset releases it rather than deleting it.
    dropMediaAssetAnalyzer();
    enum class EState { kNoSelection, kMultipleSelection, kNeedsRipping, kNoAudio, kPreparing, kWaveform };
    EState state = EState::kNoSelection;
    // Stays null for none or several assets, which makes notifyMediaAssetsUpdated ignore updates
    // in those states.
    mMediaAsset = nullptr;
    if (assets.getCount() > 1)
        state = EState::kMultipleSelection;
    else if (assets.getCount() == 1) {
        mMediaAsset = assets.getAt(0);
        // Only the first file of the asset, and below it the file's first audio track, is looked
        // at.
        CFileMediaInfo* file =
            (mMediaAsset->getNumFileMediaInfos() > 0) ? mMediaAsset->getFileMediaInfoAtIndex(0) : nullptr;
        // A file of no audio track: a movie without sound, or a record whose damaged track was set aside as
        // the database was read. There is nothing to draw, nor for an analyser to measure.
        CAudioTrackMediaInfo* track = ((file != nullptr) && (file->getNumAudioTrackMediaInfos() > 0))
                                          ? file->getAudioTrackMediaInfoAtIndex(0)
                                          : nullptr;
        // The order of the tests matters: each one relies on what the earlier ones have ruled out,
        // so the track is asked for its overview only once it is known to exist.
        if (file == nullptr)
            state = EState::kNeedsRipping;
        else if (track == nullptr)
            state = EState::kNoAudio;
        else if (track->getAudioWaveformOverview().getNumBlocks() > 0) {
            state = EState::kWaveform;
            // A newly shown waveform starts with an empty selection and the play head at the
            // beginning, including when the same asset is shown again after an update.
            mAudioDisplaySettings.mSelectionStartTime = CTimeInfo();
            mAudioDisplaySettings.mSelectionDuration = CTimeInfo();
            mAudioDisplaySettings.mPlayHeadCurrentTime = CTimeInfo();
            // The play head gets the track's sample rate at once, because playheadChangedToTime
            // later sets only its seconds.
            mAudioDisplaySettings.mPlayHeadCurrentTime.setSampleRate(mMediaAsset->getAudioSampleRate(0));
            mAudioWaveformOverviewView->setupWithAudioDisplaySettings(
                &mAudioDisplaySettings, &mMediaAsset->getMediaFileMetadata(), 0.0);
            mAudioWaveformOverviewView->setAudioTrackMediaInfo(track);
        } else {
            // A track without an overview gets one.
            state = EState::kPreparing;
            mMediaAssetAnalyzer = makeJob<CMediaAssetAnalyzer>();
            // The listener is set and the asset added before the job is woken, so that it starts
            // with its work and its reports have a receiver.
            mMediaAssetAnalyzer->setListener(mEventHandlerBridge.get());
            mMediaAssetAnalyzer->addMediaAssets(CMediaAssetArray(mMediaAsset, false));
            mMediaAssetAnalyzer->wake();
        }
    }

    // Each widget is compared with the one state, so exactly one of the six is visible afterwards.
    mNoSelectionTextField->setHidden(state != EState::kNoSelection);
    mMultipleSelectionTextField->setHidden(state != EState::kMultipleSelection);
    mNeedsToBeRippedFromCDTextField->setHidden(state != EState::kNeedsRipping);
    mNoAudioTextField->setHidden(state != EState::kNoAudio);
    mPreparingAudioWaveformView->setHidden(state != EState::kPreparing);
    // A busy indicator while preparing; still otherwise.
    if (state == EState::kPreparing)
        mPreparingAudioWaveformProgressIndicator->setRange(0, 0);
    else
        mPreparingAudioWaveformProgressIndicator->setRange(0, 1);
    mAudioWaveformOverviewView->setHidden(state != EState::kWaveform);
    // The hidden view must not hold on to a track of an asset that is no longer shown.
    if (state != EState::kWaveform)
        mAudioWaveformOverviewView->setAudioTrackMediaInfo(nullptr);
}

void MediaAssetAudioWaveformViewController::notifyMediaAssetsUpdated(const CMediaAssetArray& assets)
{
    // Without a single shown asset there is nothing to refresh.
    if (mMediaAsset == nullptr)
        return;
    for (UInt32 i = 0; i < assets.getCount(); i++)
        if (assets.getAt(i) == mMediaAsset) {
            // Runs the whole choice again. If the track now has an overview the waveform appears;
            // if not, the current analyser is dropped and a new one started. The return keeps a
            // list that names the asset twice from doing this twice.
            setMediaAssets(CMediaAssetArray(mMediaAsset, false));
            return;
        }
}

void MediaAssetAudioWaveformViewController::playheadChangedToTime(const CTimeInfo& time)
{
    // The view is told of the old place first, while the settings still hold it, and then of the
    // new one. With a single call after the change, the line at the old place could remain on
    // screen.
    mAudioWaveformOverviewView->updateMediaFileMetadataChanged(mAudioDisplaySettings.mPlayHeadCurrentTime,
                                                               std::nullopt);
    mAudioDisplaySettings.mPlayHeadCurrentTime.setSecondCount(time.getSecondCount());
    mAudioWaveformOverviewView->updateMediaFileMetadataChanged(mAudioDisplaySettings.mPlayHeadCurrentTime,
                                                               std::nullopt);
}

UInt64 MediaAssetAudioWaveformViewController::handleEvent(const CEvent&)
{
    // The controller acts on no event itself and says so for each one.
    return kEventNotHandledResult;
}

void MediaAssetAudioWaveformViewController::audioWaveformOverviewViewSelectionChanged(
    HYAudioWaveformOverviewView* view, const CTimeInfo& start, const CTimeInfo& duration)
{
    CAudioDisplaySettings& settings = mAudioDisplaySettings;
    // True only when the start moved. Dragging the end of a selection from 5 to 6 seconds with the
    // start at 2 gives false. It must be worked out before the settings are overwritten below.
    bool playPreview = start.getSecondCount() != settings.mSelectionStartTime.getSecondCount();
    // What changes on screen while a selection is dragged: where its start and its end moved, and the
    // play head's old and new place. One rectangle over all of them: a region of several would make every
    // drawing operation of the paint clip against each.
    Float32 first = 0, last = 0;
    bool moved = false;
    auto note = [&](const CTimeInfo& from, const CTimeInfo& to) {
        Float32 a = from.getSecondCount(), b = to.getSecondCount();
        if (a == b)
            return;
        // The first change sets both bounds outright. Taking the minimum with the initial 0 would
        // stretch the strip back to the start of the track.
        first = moved ? std::min({first, a, b}) : std::min(a, b);
        last = moved ? std::max({last, a, b}) : std::max(a, b);
        moved = true;
    };
    // For a selection from 2 to 5 seconds with the play head at 4, a new start of 1 and the same
    // end give 1 to 2 for the start, nothing for the end and 1 to 4 for the play head: the strip
    // is 1 to 4.
    note(settings.mSelectionStartTime, start);
    note(settings.mSelectionStartTime + settings.mSelectionDuration, start + duration);
    note(settings.mPlayHeadCurrentTime, start);
    if (moved)
        view->updateTimeStrip(CTimeInfo(first), CTimeInfo(last));
    // Stored only now, since the comparisons above need the old values.
    settings.mSelectionStartTime = start;
    settings.mSelectionDuration = duration;
    // The play head follows the start of the selection, which is why its move was part of the
    // strip.
    settings.mPlayHeadCurrentTime = start;
    // Told last, so a listener that turns back to this controller finds the new selection in
    // place.
    if (mListener != nullptr)
        mListener->mediaAssetAudioWaveformViewControllerSelectionChanged(this, start, duration, playPreview);
}

void MediaAssetAudioWaveformViewController::audioWaveformOverviewViewMediaFileMetadataChanged(
    HYAudioWaveformOverviewView* view)
{
    // Repaints the whole view, as the call doesn't say which part changed.
    view->update();
}

void MediaAssetAudioWaveformViewController::audioWaveformOverviewViewSelectionWillChange(
    HYAudioWaveformOverviewView*)
{
    // Together with the next method this brackets a change of the selection for the listener,
    // which may be unset.
    if (mListener != nullptr)
        mListener->mediaAssetAudioWaveformViewControllerSelectionWillChange(this);
}

void MediaAssetAudioWaveformViewController::audioWaveformOverviewViewSelectionDidFinishChanging(
    HYAudioWaveformOverviewView*)
{
    if (mListener != nullptr)
        mListener->mediaAssetAudioWaveformViewControllerSelectionDidFinishChanging(this);
}

void MediaAssetAudioWaveformViewController::preferencesWereUpdatedNotification()
{
    // Reads the units anew, as loadView did at first. The view was set up with the address of
    // these settings, so a repaint is enough and the selection is kept.
    mAudioDisplaySettings.mHUnits = CAudioDisplaySettings::getDefaultHUnits();
    if (mAudioWaveformOverviewView)
        mAudioWaveformOverviewView->update();
}
