// The window of a convert session: the list of every asset of the session's libraries above, a lower pane
// with the media information of the selection and the process-settings panel, the transport, a status line
// and the Process button. It restores its list, tab and pane settings from the session file and writes
// them back with every save; the layout of its panes lives in the preferences.
//
// The lower pane keeps its height when the window is resized (the list takes the change); a double click
// on the divider collapses it or brings it back, and with Alt brings back the height it was built with.
#pragma once

#include "app/SessionWindowController.h"
#include "panels/JobInterfaceHooks.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "views/HYMediaAssetsOutlineView.h"
#include "views/HYTransportButtons.h"
#include "views/MediaInfosViewController.h"
#include "views/PlaybackControlsUIHelper.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>

class AudioConvertAudioVideoImportProgressSheet;
class CAudioConvertSession;
class HYSplitSubview;
class HYSplitView;
class HYTabView;
class MediaAssetPlayerAnalysisProgressWindow;
class MediaAssetProcessorProgressWindow;
class QDialog;
class QMenu;
class QMimeData;
class QPushButton;
class Status;
class StatusView;

// What the application does for the window. The application's delegate implements it beside the session
// window delegate; the window finds it by asking its delegate for it.
class AudioConvertWindowControllerDelegate
{
public:
    // Files and folders chosen or dropped: the application imports them into this window's session.
    virtual ~AudioConvertWindowControllerDelegate() = default;
    virtual void audioConvertWindowControllerReceivedURLs(class AudioConvertWindowController* controller,
                                                          const QList<QUrl>& urls) = 0;
    virtual bool audioConvertWindowControllerOpenMediaAssetsInWaveformEditor(
        class AudioConvertWindowController* controller, const CMediaAssetArray& assets) = 0;
};

class AudioConvertWindowController : public SessionWindowController,
                                     public HYMediaAssetsOutlineViewListener,
                                     public MediaInfosViewControllerListener,
                                     public MediaAssetProcessSettingsViewControllerListener,
                                     public PlaybackControlsUIHelperListener,
                                     public MediaAssetProcessorUIHandler
{
public:
    static constexpr const char* kStringsTable = "AudioConvertWindow";

    static constexpr SFloat32Pref kWindowXPref = {{"convertWindowX"}, __builtin_nanf("")};
    static constexpr SFloat32Pref kWindowYPref = {{"convertWindowY"}, __builtin_nanf("")};
    static constexpr SFloat32Pref kWindowWidthPref = {{"convertWindowWidth"}, 0};
    static constexpr SFloat32Pref kWindowHeightPref = {{"convertWindowHeight"}, 0};
    static constexpr SFloat32Pref kTopHSeparatorPosPref = {{"convertWindowTopHSeparatorPos"},
                                                           __builtin_nanf("")};
    static constexpr SFloat32Pref kHSeparatorPosPref = {{"convertWindowHSeparatorPos"}, __builtin_nanf("")};
    static constexpr SFloat32Pref kHSeparatorOpenedPosPref = {{"convertWindowHSeparatorOpenedPos"},
                                                              __builtin_nanf("")};
    static constexpr SPref kDisplayedColumnsPref = {"convertDisplayedColumns"};
    static constexpr SUInt32Pref kSortTypePref = {{"convertSortType"}, 0};
    static constexpr SUInt32Pref kSortOrderPref = {{"convertSortOrder"}, 1};

    // The menu items the window validates beside the base's (object names of the items).
    static constexpr const char* kImportFilesFoldersAction = "importFilesFolders";
    static constexpr const char* kImportMetadataAction = "importMetadata";
    static constexpr const char* kRemoveAssetsFromSessionAction = "removeAssetsFromSession";
    static constexpr const char* kRevealInFinderAction = "revealInFinder";
    static constexpr const char* kExportAssetListAsCSVAction = "exportAssetListAsCSV";

    // The session is taken over; see SessionWindowController for the read result.
    AudioConvertWindowController(std::unique_ptr<CAudioConvertSession> session,
                                 ResultCode* outReadSessionFromFileError);
    ~AudioConvertWindowController() override;

    CAudioConvertSession* convertSession() const;

    // Outlets.
    HYMediaAssetsOutlineView* mediaAssetsOutlineView() const { return mMediaAssetsOutlineView; }
    HYSplitView* splitView() const { return mSplitView; }
    HYSplitSubview* topSplitSubview() const { return mTopSplitSubview; }
    HYSplitSubview* middleSplitSubview() const { return mMiddleSplitSubview; }
    HYSplitSubview* bottomSplitSubview() const { return mBottomSplitSubview; }
    HYTabView* infoProcessingTabView() const { return mInfoProcessingTabView; }
    MediaInfosViewController* mediaInfosViewController() const { return mMediaInfosViewController; }
    MediaAssetProcessSettingsViewController* processSettingsViewController() const
    {
        return mMediaAssetProcessSettingsViewController;
    }
    PlaybackControlsUIHelper* playbackControlsUIHelper() const { return mPlaybackControlsUIHelper; }
    QPushButton* processButton() const { return mProcessButton; }
    StatusView* statusView() const { return mStatusView; }
    Status* status() const { return mStatus; }
    QWidget* waveformView() const { return mWaveformView; }
    int bottomSplitSubviewInitialDimension() const { return mBottomSplitSubviewInitialDimension; }
    // The identifier of the selected tab.
    QString selectedTabIdentifier() const;

    // Session window hooks.
    bool needToSaveSession() override;
    bool saveAndReturnSuccess() override;
    void finalizeSubviewSetup() override;
    void pauseActivity() override;
    void resumeActivity() override;
    bool isConverting() const override;
    void stopConverting() override;
    const CMediaAssetProcessSettings* conversionSettings() const override;
    std::vector<QWidget*> jobSheets() const override;
    void doClose() override;
    bool isActionEnabled(const QString& action, QAction* item) override;
    bool validateMenuItem(QAction* item) override;

    // The divider's double click (Alt held: back to the built height).
    void dividerDoubleClicked(int dividerIndex, bool alternate);

    // Keys reach the controller before the transport: Backspace and Delete remove the selection (asking
    // first unless Ctrl is held); the rest goes on to the transport.
    virtual bool keyDown(QKeyEvent* event);

    // The application's side of the window: the delegate when it also answers the window's requests.
    AudioConvertWindowControllerDelegate* convertDelegate() const;

    // Actions.
    void importFilesFolders();
    void openInWaveformEditor();
    void process();
    void removeAssetsFromSession();
    void remove(const CMediaAssetArray& assets);
    void revealInFinder();
    void exportAssetListAsCSV();
    void importPause();
    void importResume();
    void importStop();
    void processPause();
    void processResume();
    void processStop();
    void playbackAnalysisPause();
    void playbackAnalysisResume();
    void playbackAnalysisStop();
    bool performAction(const QString& action) override;

    // The file the CSV export writes for the path chosen in its panel: "csv" added to a name without
    // extension.
    static QString csvExportPath(const QString& chosenPath);

    // Status and refreshing.
    void updateUI();
    void updateStatus();
    void mediaAssetsOutlineViewDidUpdate();
    void setStatusToText(const QString& text);
    void setStatusToText(const QString& text, float progress);

    UInt64 handleEvent(const CEvent& event) override;

    // Drops on the window: the drag's operation (copy, or none for rows of this window's own list), and
    // the drop, which hands the URLs it carries to the delegate.
    Qt::DropAction draggingEntered(const QMimeData* data, const QObject* source) const;
    bool performDragOperation(const QMimeData* data);
    // The pasteboard type of a single URL beside the file list (the desktop's "URL" type).
    static constexpr const char* kURLPasteboardType = "text/x-moz-url";

    // The job sheets.
    AudioConvertAudioVideoImportProgressSheet* activeImportProgressSheet() const;
    MediaAssetProcessorProgressWindow* mediaAssetProcessorProgressWindow() const;
    MediaAssetPlayerAnalysisProgressWindow* mediaAssetPlayerAnalysisProgressWindow() const;
    QPushButton* openInWaveformEditorButton() const { return mOpenInWaveformEditorButton; }
    UInt32 importingAssetsAddedCount() const { return mImportingAssetsAddedCount; }

    // HYMediaAssetsOutlineViewListener.
    void hyMediaAssetsOutlineViewSelectionChanged(HYMediaAssetsOutlineView*) override;
    void hyMediaAssetsOutlineViewContainerOpenedOrClosed(HYMediaAssetsOutlineView*) override;
    void hyMediaAssetsOutlineViewWillBeginEditing(HYMediaAssetsOutlineView*) override;
    void hyMediaAssetsOutlineViewMetadataUpdated(HYMediaAssetsOutlineView*) override;
    void hyMediaAssetsOutlineViewSortingChanged(HYMediaAssetsOutlineView*) override;
    void hyMediaAssetsOutlineViewPlaySelectedMediaAssets(HYMediaAssetsOutlineView*) override;
    // MediaInfosViewControllerListener.
    bool mediaInfosViewControllerValidateRevealInFinder(MediaInfosViewController*) override;
    void mediaInfosViewControllerRevealInFinder(MediaInfosViewController*) override;
    // MediaAssetProcessSettingsViewControllerListener.
    void mediaAssetProcessSettingsViewControllerItemChanged(MediaAssetProcessSettingsViewController*,
                                                            UInt32 changeCode) override;
    // PlaybackControlsUIHelperListener.
    void playbackControlsUIHelperWillStart(PlaybackControlsUIHelper*) override;
    void playbackControlsUIHelperDidStartOrResume(PlaybackControlsUIHelper*) override {}
    void playbackControlsUIHelperPaused(PlaybackControlsUIHelper*) override;
    void playbackControlsUIHelperFinished(PlaybackControlsUIHelper*) override;
    void playbackControlsUIHelperContinuing(PlaybackControlsUIHelper*, const QString& phase,
                                            UInt32 assetIndex, UInt32 assetCount, const QString& assetName,
                                            const CTimeInfo& assetTime, const CTimeInfo& assetDuration,
                                            const CTimeInfo& overallTime,
                                            const CTimeInfo& overallTotal) override;
    void playbackControlsUIHelperPlayheadChanged(PlaybackControlsUIHelper*, const CTimeInfo&) override {}
    void playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper*) override;
    void playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper*) override;
    bool playbackControlsUIHelperStepToAdjacentAsset(PlaybackControlsUIHelper* helper, bool next) override;
    void playbackControlsUIHelperMediaAssetChanged(PlaybackControlsUIHelper*, CMediaAsset* asset) override;
    // MediaAssetProcessorUIHandler.
    void mediaAssetProcessorShowSheet(CMediaAssetProcessor*) override;
    void mediaAssetProcessorHideSheet(CMediaAssetProcessor*) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    // The three job sheets and their buttons; the listeners of the panes and the transport.
    void loadJobSheets();
    // Puts the sheet up unless the window shows one; a person closing it (Escape) runs stop.
    bool beginSheet(QDialog* sheet, void (AudioConvertWindowController::*stop)());
    void endSheet(QDialog* sheet);
    void markModified();
    // The waveform overview's place in the window.
    QWidget* makeWaveformView();
    void restoreState(const CDictionaryX& state);
    // The bottom pane's height, all the rest going to the list.
    void setBottomPaneHeight(int height);
    void collapseBottomPane();
    void panesLaidOut();

    Status* mStatus = nullptr;
    UInt32 mImportingAssetsAddedCount = 0;
    HYSplitView* mSplitView = nullptr;
    HYSplitSubview* mTopSplitSubview = nullptr;
    // Built and then taken out of the split view: the window shows the list and the tabs only.
    HYSplitSubview* mMiddleSplitSubview = nullptr;
    HYSplitSubview* mBottomSplitSubview = nullptr;
    int mBottomSplitSubviewInitialDimension = 0;
    // The split view's changes are stored only once the window is shown.
    bool mRecordsPanes = false;
    HYMediaAssetsOutlineView* mMediaAssetsOutlineView = nullptr;
    QMenu* mMediaAssetsOutlineViewNormalContextualMenu = nullptr;
    QMenu* mMediaAssetsOutlineViewProContextualMenu = nullptr;
    QPushButton* mOpenInWaveformEditorButton = nullptr;
    QWidget* mWaveformView = nullptr;
    HYTabView* mInfoProcessingTabView = nullptr;
    QWidget* mMediaInfosParentView = nullptr;
    QWidget* mMediaAssetProcessSettingsParentView = nullptr;
    MediaInfosViewController* mMediaInfosViewController = nullptr;
    MediaAssetProcessSettingsViewController* mMediaAssetProcessSettingsViewController = nullptr;
    PlaybackControlsUIHelper* mPlaybackControlsUIHelper = nullptr;
    QPushButton* mProcessButton = nullptr;
    StatusView* mStatusView = nullptr;
    // The transport, the status line and Convert.
    QWidget* mBottomBar = nullptr;
    std::vector<UInt64> mRegisteredEventCodes;
    QPointer<AudioConvertAudioVideoImportProgressSheet> mActiveImportProgressSheet;
    // Held beside the sheet above, never shown.
    QPointer<AudioConvertAudioVideoImportProgressSheet> mAudioConvertAudioImportProgressSheet;
    QPointer<AudioConvertAudioVideoImportProgressSheet> mAudioConvertAudioVideoImportProgressSheet;
    QPointer<MediaAssetProcessorProgressWindow> mMediaAssetProcessorProgressWindow;
    QPointer<MediaAssetPlayerAnalysisProgressWindow> mMediaAssetPlayerAnalysisProgressWindow;
    // The panel keeps pointers to the selection it was given: the window holds the arrays.
    CMediaAssetArray mPanelSelectedMediaAssets;
    CMediaAssetArray mPanelActionMediaAssets;
    // The importer reports every file; the sheet shows at most kImportSheetRefreshSeconds' worth of them, and
    // the last one held back is shown when the import ends.
    static constexpr double kImportSheetRefreshSeconds = 0.04;
    void showImportProgress(const CEvent& event);
    void showHeldBackImportProgress();
    QElapsedTimer mImportSheetRefreshTimer;
    bool mImportProgressHeldBack = false;
    CMediaAsset* mHeldBackImportAsset = nullptr;
    UInt32 mHeldBackFilesProcessed = 0;
    CString mHeldBackImportText;
    // The sheet that the window itself put up and is about to take down: its closing is no stop.
    QDialog* mSheetBeingEnded = nullptr;
};
