// The waveform tab of the search and convert windows: the overview of the one asset selected in the
// window's list, or a placeholder (nothing selected, several selected, an asset without files, one whose
// file has no audio track, an overview being prepared). It relays the selection and the play head between the
// overview and the window. An asset whose track has no overview yet gets one from the controller's own
// analyser job; the tab shows that it is preparing until the window reports the asset as updated.
#pragma once

#include "framework/CEventHandlerBridge.h"
#include "framework/CThreadX.h"
#include "library/CAudioDisplaySettings.h"
#include "library/CMediaAsset.h"
#include "views/HYAudioWaveformOverviewView.h"
#include "views/HYViewController.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <memory>

class CMediaAssetAnalyzer;
class MediaAssetAudioWaveformViewController;

// The window controller's side.
class MediaAssetAudioWaveformViewControllerListener
{
public:
    virtual ~MediaAssetAudioWaveformViewControllerListener() = default;
    // playPreview: the start moved (a new length alone does not start playing).
    virtual void
    mediaAssetAudioWaveformViewControllerSelectionChanged(MediaAssetAudioWaveformViewController* controller,
                                                          const CTimeInfo& start, const CTimeInfo& duration,
                                                          bool playPreview) = 0;
    virtual void mediaAssetAudioWaveformViewControllerSelectionWillChange(
        MediaAssetAudioWaveformViewController* controller) = 0;
    virtual void mediaAssetAudioWaveformViewControllerSelectionDidFinishChanging(
        MediaAssetAudioWaveformViewController* controller) = 0;
};

class MediaAssetAudioWaveformViewController : public HYViewController,
                                              public CEventHandlerBridgeTarget,
                                              private HYAudioWaveformOverviewViewDelegate
{
public:
    static const CString mPreferencesWereUpdatedNotificationName;

    // Posted by the preferences window after it saves: every controller reads the preferred units again.
    static void preferencesWereUpdated();

    explicit MediaAssetAudioWaveformViewController(QObject* parent = nullptr);
    ~MediaAssetAudioWaveformViewController() override;

    // Builds the view (placeholders and overview), takes the preferred time units, turns both snaps off
    // and starts with nothing selected.
    void loadView();

    // The window's current selection of assets (not owned; they outlive their display here).
    void setMediaAssets(const CMediaAssetArray& assets);
    // The assets whose measurements changed: the asset on display among them is shown afresh.
    void notifyMediaAssetsUpdated(const CMediaAssetArray& assets);
    void playheadChangedToTime(const CTimeInfo& time);

    // The controller keeps nothing of its own in a session.
    CDictionaryX UISettings() const { return CDictionaryX(); }
    void setUISettings(const CDictionaryX&) {}

    // The analyser's events are the window's to show: none is handled here.
    UInt64 handleEvent(const CEvent& event) override;

    MediaAssetAudioWaveformViewControllerListener* listener() const { return mListener; }
    void setListener(MediaAssetAudioWaveformViewControllerListener* listener) { mListener = listener; }

    QLabel* noSelectionTextField() const { return mNoSelectionTextField; }
    QLabel* multipleSelectionTextField() const { return mMultipleSelectionTextField; }
    QLabel* needsToBeRippedFromCDTextField() const { return mNeedsToBeRippedFromCDTextField; }
    QLabel* noAudioTextField() const { return mNoAudioTextField; }
    QWidget* preparingAudioWaveformView() const { return mPreparingAudioWaveformView; }
    QProgressBar* preparingAudioWaveformProgressIndicator() const
    {
        return mPreparingAudioWaveformProgressIndicator;
    }
    HYAudioWaveformOverviewView* audioWaveformOverviewView() const { return mAudioWaveformOverviewView; }

    CAudioDisplaySettings& audioDisplaySettings() { return mAudioDisplaySettings; }
    CMediaAsset* mediaAsset() const { return mMediaAsset; }
    CMediaAssetAnalyzer* mediaAssetAnalyzer() const { return mMediaAssetAnalyzer.get(); }

private:
    void audioWaveformOverviewViewSelectionChanged(HYAudioWaveformOverviewView* view, const CTimeInfo& start,
                                                   const CTimeInfo& duration) override;
    void audioWaveformOverviewViewMediaFileMetadataChanged(HYAudioWaveformOverviewView* view) override;
    void audioWaveformOverviewViewSelectionWillChange(HYAudioWaveformOverviewView* view) override;
    void audioWaveformOverviewViewSelectionDidFinishChanging(HYAudioWaveformOverviewView* view) override;
    void preferencesWereUpdatedNotification();
    // Lets the analyser go: it reports nothing more, here or to a bridge that goes with this controller.
    void dropMediaAssetAnalyzer();

    CAudioDisplaySettings mAudioDisplaySettings;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    CMediaAsset* mMediaAsset = nullptr;
    // Replaced on every new selection, also from the update the analyser itself announces: released, so
    // that its step never returns into a deleted job.
    TJobPointer<CMediaAssetAnalyzer> mMediaAssetAnalyzer;
    MediaAssetAudioWaveformViewControllerListener* mListener = nullptr;
    QPointer<QLabel> mNoSelectionTextField;
    QPointer<QLabel> mMultipleSelectionTextField;
    QPointer<QLabel> mNeedsToBeRippedFromCDTextField;
    QPointer<QLabel> mNoAudioTextField;
    QPointer<QWidget> mPreparingAudioWaveformView;
    QPointer<QProgressBar> mPreparingAudioWaveformProgressIndicator;
    QPointer<HYAudioWaveformOverviewView> mAudioWaveformOverviewView;
};
