// The window of a search session, the program's main window: the whole media database in a source list on
// the left, the assets of the chosen source (or of a search) in an asset list at the top right, below it a
// tab pane with the media information of the selection, the copy settings and the process settings, and
// at the bottom the transport, a status line and the Copy and Process buttons.
//
// The pane layout belongs to the user (preferences, one layout for every search window); the lists, the
// chosen tab and the panels' display belong to the session and travel in its file as extra root keys. What
// the window restores at set-up never counts as a change of the session.
//
// The tab pane keeps its height when the window is resized (the asset list takes the change); a double
// click on the divider above it collapses it or brings it back, and with Alt brings back the height it was
// built with.
#pragma once

#include "app/SearchWindowCommandRules.h"
#include "app/SessionWindowController.h"
#include "panels/JobInterfaceHooks.h"
#include "panels/JobProgressWindows.h"
#include "panels/MediaAssetCopierSettingsViewController.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "views/HYMediaAssetsOutlineView.h"
#include "views/HYSearchMasterOutlineView.h"
#include "views/HYTransportButtons.h"
#include "views/HYWindow.h"
#include "views/MediaAssetAudioWaveformViewController.h"
#include "views/MediaInfosViewController.h"
#include "views/PlaybackControlsUIHelper.h"

#include <QPointer>

#include <vector>

class CSearchSession;
class HYBinToggleButton;
class HYNewSetButton;
class HYSearchField;
class HYSplitSubview;
class HYSplitView;
class HYTabView;
class HYWaveformEditButton;
class MediaAssetAudioWaveformViewController;
class PlaybackControlsUIHelper;
class QMenu;
class QPushButton;
class Status;
class StatusView;

class SearchWindowController : public SessionWindowController,
                               public HYSearchMasterOutlineViewListener,
                               public HYMediaAssetsOutlineViewListener,
                               public MediaInfosViewControllerListener,
                               public MediaAssetCopierSettingsViewControllerListener,
                               public MediaAssetProcessSettingsViewControllerListener,
                               public HYKeyboardInputHandler,
                               public PlaybackControlsUIHelperListener,
                               public MediaAssetAudioWaveformViewControllerListener,
                               public MediaAssetCopierUIHandler,
                               public MediaAssetProcessorUIHandler
{
public:
    static constexpr const char* kStringsTable = "SearchWindow";

    static constexpr SFloat32Pref kWindowXPref = {{"searchWindowX"}, __builtin_nanf("")};
    static constexpr SFloat32Pref kWindowYPref = {{"searchWindowY"}, __builtin_nanf("")};
    static constexpr SFloat32Pref kWindowWidthPref = {{"searchWindowWidth"}, 0};
    static constexpr SFloat32Pref kWindowHeightPref = {{"searchWindowHeight"}, 0};
    static constexpr SFloat32Pref kHBarPosPref = {{"searchWindowHBarPos"}, 0};
    static constexpr SFloat32Pref kVBarPosPref = {{"searchWindowVBarPos"}, __builtin_nanf("")};
    static constexpr SFloat32Pref kVBarOpenedPosPref = {{"searchWindowVBarOpenedPos"}, __builtin_nanf("")};
    static constexpr SPref kDisplayedColumnsPref = {"searchDisplayedColumns"};
    static constexpr SUInt32Pref kSortTypePref = {{"searchSortType"}, 0};
    static constexpr SUInt32Pref kSortOrderPref = {{"searchSortOrder"}, 1};
    static constexpr SPref kLastCopyDestinationPref = {"searchLastCopyDestinationBookmarkData"};
    static constexpr SPref kLegacyLastCopyDestinationPref = {"searchLastCopyDestination"};

    // The asset list's options: tracks as child rows, dragging out, file-name editing and the bin column.
    static constexpr UInt64 kMediaAssetsOutlineViewOptions = 15;
    // The media-info panes show the tag families and the database family.
    static constexpr UInt32 kMediaInfoCategoryMask = 129;
    // The process settings panel: the copy-from-selection button and the full metadata categories.
    static constexpr UInt32 kProcessSettingsOptions = 3;

    // The session is taken over; see SessionWindowController for the read result.
    SearchWindowController(std::unique_ptr<CSearchSession> session, ResultCode* outReadSessionFromFileError);
    ~SearchWindowController() override;

    CSearchSession* searchSession() const;

    // Outlets.
    HYSplitView* verticalSplitView() const { return mVerticalSplitView; }
    HYSplitView* horizontalSplitView() const { return mHorizontalSplitView; }
    HYSplitSubview* verticalLeftSubview() const { return mVerticalLeftSubview; }
    HYSplitSubview* verticalRightSubview() const { return mVerticalRightSubview; }
    HYSplitSubview* horizontalTopSplitSubview() const { return mHorizontalTopSplitSubview; }
    HYSplitSubview* horizontalMiddleSplitSubview() const { return mHorizontalMiddleSplitSubview; }
    HYSplitSubview* horizontalBottomSplitSubview() const { return mHorizontalBottomSplitSubview; }
    int horizontalBottomSplitSubviewInitialDimension() const
    {
        return mHorizontalBottomSplitSubviewInitialDimension;
    }
    HYSearchMasterOutlineView* searchMasterOutlineView() const { return mSearchMasterOutlineView; }
    HYSearchField* searchField() const { return mSearchField; }
    QPushButton* searchInDisplayedAssetsButton() const { return mSearchInDisplayedAssetsButton; }
    HYMediaAssetsOutlineView* mediaAssetsOutlineView() const { return mMediaAssetsOutlineView; }
    HYBinToggleButton* addToCurrentBinButton() const { return mAddToCurrentBinButton; }
    HYBinToggleButton* removeFromCurrentBinButton() const { return mRemoveFromCurrentBinButton; }
    HYWaveformEditButton* waveformEditButton() const { return mWaveformEditButton; }
    HYNewSetButton* theNewSetButton() const { return mTheNewSetButton; }
    QPushButton* theCopyButton() const { return mTheCopyButton; }
    QPushButton* processButton() const { return mProcessButton; }
    HYTabView* tabView() const { return mTabView; }
    QWidget* mediaInfosParentView() const { return mMediaInfosParentView; }
    QWidget* mediaAssetCopierSettingsParentView() const { return mMediaAssetCopierSettingsParentView; }
    QWidget* mediaAssetProcessSettingsParentView() const { return mMediaAssetProcessSettingsParentView; }
    QWidget* mediaAssetAudioWaveformParentView() const { return mMediaAssetAudioWaveformParentView; }
    MediaInfosViewController* mediaInfosViewController() const { return mMediaInfosViewController; }
    MediaAssetAudioWaveformViewController* mediaAssetAudioWaveformViewController() const
    {
        return mMediaAssetAudioWaveformViewController;
    }
    MediaAssetCopierSettingsViewController* mediaAssetCopierSettingsViewController() const
    {
        return mMediaAssetCopierSettingsViewController;
    }
    MediaAssetProcessSettingsViewController* mediaAssetProcessSettingsViewController() const
    {
        return mMediaAssetProcessSettingsViewController;
    }
    PlaybackControlsUIHelper* playbackControlsUIHelper() const { return mPlaybackControlsUIHelper; }
    ColorView* statusBGView() const { return mStatusBGView; }
    StatusView* statusView() const { return mStatusView; }
    Status* status() const { return mStatus; }
    MediaAssetPlayerAnalysisProgressWindow* mediaAssetPlayerAnalysisProgressWindow() const
    {
        return mMediaAssetPlayerAnalysisProgressWindow;
    }
    MediaAssetCopierProgressWindow* mediaAssetCopierProgressWindow() const
    {
        return mMediaAssetCopierProgressWindow;
    }
    MediaAssetProcessorProgressWindow* mediaAssetProcessorProgressWindow() const
    {
        return mMediaAssetProcessorProgressWindow;
    }
    QMenu* mediaAssetsOutlineViewNormalContextualMenu() const
    {
        return mMediaAssetsOutlineViewNormalContextualMenu;
    }
    QMenu* mediaAssetsOutlineViewNormalContextualMenuOpenWithMenu() const
    {
        return mMediaAssetsOutlineViewNormalContextualMenuOpenWithMenu;
    }
    QMenu* mediaAssetsOutlineViewProContextualMenu() const
    {
        return mMediaAssetsOutlineViewProContextualMenu;
    }
    QMenu* mediaAssetsOutlineViewProContextualMenuOpenWithMenu() const
    {
        return mMediaAssetsOutlineViewProContextualMenuOpenWithMenu;
    }
    // The identifier of the selected tab ("assetInfo", "copy" or "process").
    QString selectedTabIdentifier() const;

    // Session window hooks.
    bool needToSaveSession() override;
    bool saveAndReturnSuccess() override;
    void finalizeSubviewSetup() override;
    void pauseActivity() override;
    void resumeActivity() override;
    bool isCopying() const override;
    void stopCopying() override;
    bool isConverting() const override;
    void stopConverting() override;
    const CFolderX* copyDestination() const override;
    const CMediaAssetProcessSettings* conversionSettings() const override;
    std::vector<QWidget*> jobSheets() const override;
    UInt64 handleEvent(const CEvent& event) override;

    // The divider above the tab pane was double-clicked (Alt held: back to the built height).
    void dividerDoubleClicked(int dividerIndex, bool alternate);

    // Delete and Backspace in the asset list remove the selected assets (the Remove item's command); every
    // other key goes on to the next handler of the window's chain.
    bool handleKeyPress(QKeyEvent* event) override;

    // The buttons, the status line and the asset list's menus, as the lists stand now.
    void updateUI();
    void updateStatus();
    void reloadOpenWithApplicationMenu();

    // HYSearchMasterOutlineViewListener.
    void hySearchMasterOutlineViewShowMediaAssets(HYSearchMasterOutlineView* view,
                                                  const CMediaAssetArray& assets) override;
    void hySearchMasterOutlineViewUpdateShownMediaAssets(HYSearchMasterOutlineView* view) override;
    CMediaAssetArray
    hySearchMasterOutlineViewGetSelectedMediaAssets(HYSearchMasterOutlineView* view) override;
    void hySearchMasterOutlineViewUpdateMediaAssetLibraries(
        HYSearchMasterOutlineView* view, const TPtrArray<CMediaAssetLibrary*>& libraries) override;
    void hySearchMasterOutlineViewReconnectMediaAssetLibrary(HYSearchMasterOutlineView* view,
                                                             CMediaAssetLibrary* library) override;
    void hySearchMasterOutlineViewRemoveMediaAssetLibraries(
        HYSearchMasterOutlineView* view, const TPtrArray<CMediaAssetLibrary*>& libraries) override;
    void hySearchMasterOutlineViewNewMediaAssetSet(HYSearchMasterOutlineView* view) override;
    void hySearchMasterOutlineViewNewMediaAssetSmartSet(HYSearchMasterOutlineView* view) override;
    void hySearchMasterOutlineViewEditMediaAssetSmartSet(HYSearchMasterOutlineView* view,
                                                         CMediaAssetSet* smartSet) override;
    void hySearchMasterOutlineViewRemoveMediaAssetSets(HYSearchMasterOutlineView* view,
                                                       const TPtrArray<CMediaAssetSet*>& sets) override;
    void hySearchMasterOutlineViewUIChanged(HYSearchMasterOutlineView* view) override;

    // MediaInfosViewControllerListener.
    bool mediaInfosViewControllerValidateRevealInFinder(MediaInfosViewController* controller) override;
    void mediaInfosViewControllerRevealInFinder(MediaInfosViewController* controller) override;

    // Settings listeners: the session keeps what its panels changed.
    void mediaAssetCopierSettingsViewController(MediaAssetCopierSettingsViewController* controller) override;
    void
    mediaAssetProcessSettingsViewControllerItemChanged(MediaAssetProcessSettingsViewController* controller,
                                                       UInt32 changeCode) override;

    // Searching, the lists' requests, the commands, the menus and drops (SearchWindowCommands.cpp).
    void newSearch();
    void searchInDisplayedAssets();
    // The matches of the text among the assets, over the search window's searched columns; the main
    // thread waits for the engine's workers.
    static CMediaAssetArray performSearchWithSearchString(const CString& searchString,
                                                          const CMediaAssetArray& assets);
    void mediaAssetsOutlineViewDidUpdate();
    void setStatusToText(const QString& text);
    void setStatusToText(const QString& text, float progress);
    void renameAsset();
    void addMediaAssetsToCurrentBin();
    void removeMediaAssetsFromCurrentBin();
    void addMediaAssetsToNewSet();
    void revealInFinder();
    void openSelectedMediaAssetsWithApplication(UInt32 applicationIndex);
    void exportAssetListAsCSV();
    bool isActionEnabled(const QString& action, QAction* item) override;
    bool validateMenuItem(QAction* item) override;
    bool performAction(const QString& action) override;
    // Drops: from anywhere but the window's own asset list; the addresses go to the delegate.
    bool acceptsDrag(const QObject* source, const QMimeData* data) const;
    void performDrop(const QMimeData* data);

    // HYMediaAssetsOutlineViewListener.
    void hyMediaAssetsOutlineViewSelectionChanged(HYMediaAssetsOutlineView* view) override;
    void hyMediaAssetsOutlineViewContainerOpenedOrClosed(HYMediaAssetsOutlineView* view) override;
    void hyMediaAssetsOutlineViewWillBeginEditing(HYMediaAssetsOutlineView* view) override;
    void hyMediaAssetsOutlineViewMetadataUpdated(HYMediaAssetsOutlineView* view) override;
    void hyMediaAssetsOutlineViewSortingChanged(HYMediaAssetsOutlineView* view) override;
    void hyMediaAssetsOutlineViewPlaySelectedMediaAssets(HYMediaAssetsOutlineView* view) override;
    bool hyMediaAssetsOutlineViewIsMediaAssetInBin(HYMediaAssetsOutlineView* view,
                                                   CMediaAsset* asset) override;
    void hyMediaAssetsOutlineViewMediaAssetsAddedToCurrentBin(HYMediaAssetsOutlineView* view,
                                                              const CMediaAssetArray& assets) override;
    void hyMediaAssetsOutlineViewMediaAssetsRemovedFromCurrentBin(HYMediaAssetsOutlineView* view,
                                                                  const CMediaAssetArray& assets) override;

    // Playback, copying and processing (SearchWindowRelays.cpp).
    void playbackControlsUIHelperWillStart(PlaybackControlsUIHelper* helper) override;
    void playbackControlsUIHelperDidStartOrResume(PlaybackControlsUIHelper* helper) override;
    void playbackControlsUIHelperPaused(PlaybackControlsUIHelper* helper) override;
    void playbackControlsUIHelperFinished(PlaybackControlsUIHelper* helper) override;
    void playbackControlsUIHelperContinuing(PlaybackControlsUIHelper* helper, const QString& phase,
                                            UInt32 assetIndex, UInt32 assetCount, const QString& assetName,
                                            const CTimeInfo& assetTime, const CTimeInfo& assetDuration,
                                            const CTimeInfo& overallTime,
                                            const CTimeInfo& overallTotal) override;
    void playbackControlsUIHelperPlayheadChanged(PlaybackControlsUIHelper* helper,
                                                 const CTimeInfo& time) override;
    void playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper* helper) override;
    void playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper* helper) override;
    bool playbackControlsUIHelperStepToAdjacentAsset(PlaybackControlsUIHelper* helper, bool next) override;
    void playbackControlsUIHelperMediaAssetChanged(PlaybackControlsUIHelper* helper,
                                                   CMediaAsset* asset) override;
    void
    mediaAssetAudioWaveformViewControllerSelectionChanged(MediaAssetAudioWaveformViewController* controller,
                                                          const CTimeInfo& start, const CTimeInfo& duration,
                                                          bool playPreview) override;
    void mediaAssetAudioWaveformViewControllerSelectionWillChange(
        MediaAssetAudioWaveformViewController* controller) override;
    void mediaAssetAudioWaveformViewControllerSelectionDidFinishChanging(
        MediaAssetAudioWaveformViewController* controller) override;
    void mediaAssetCopierShowSheet(CMediaAssetCopier* copier) override;
    void mediaAssetCopierHideSheet(CMediaAssetCopier* copier) override;
    void mediaAssetProcessorShowSheet(CMediaAssetProcessor* processor) override;
    void mediaAssetProcessorHideSheet(CMediaAssetProcessor* processor) override;
    void copy();
    void process();
    void openMediaAssetsInWaveformEditor();
    void playbackAnalysisPause();
    void playbackAnalysisResume();
    void playbackAnalysisStop();
    void copyPause();
    void copyResume();
    void copyStop();
    void processPause();
    void processResume();
    void processStop();
    void spotRegionPause();
    void spotRegionResume();
    void spotRegionStop();

private:
    // Wires the field, the buttons, the relays and the drops; once, at set-up.
    void connectCommands();
    void connectRelays();
    void searchAndRecord(const CMediaAssetArray& assets);
    // A job's interface record: this controller and its window.
    SMediaAssetProcessorUIInfo jobUIInfo();
    // The selection as the process settings panel holds it (by address).
    CMediaAssetArray mPanelSelectedMediaAssets;
    CMediaAssetArray mPanelActionMediaAssets;
    void buildWindow();
    // The asset list's contextual menu: the commands on the selected assets, with the open-with submenu.
    void buildAssetContextualMenu(QMenu* menu, QMenu* openWithMenu);
    void buildBottomBar(QWidget* window);
    void restoreLists(const CDictionaryX& state);
    void setTabPaneHeight(int height);
    // After a split view adjusted its panes: their sizes go to the preferences.
    void horizontalPanesLaidOut();
    void verticalPanesLaidOut();

    Status* mStatus = nullptr;
    HYSplitView* mVerticalSplitView = nullptr;
    HYSplitView* mHorizontalSplitView = nullptr;
    HYSplitSubview* mVerticalLeftSubview = nullptr;
    HYSplitSubview* mVerticalRightSubview = nullptr;
    HYSplitSubview* mHorizontalTopSplitSubview = nullptr;
    // Built and then taken out of the split view: the window shows the asset list above the tab pane.
    HYSplitSubview* mHorizontalMiddleSplitSubview = nullptr;
    HYSplitSubview* mHorizontalBottomSplitSubview = nullptr;
    int mHorizontalBottomSplitSubviewInitialDimension = 0;
    // The split views' changes are stored only once the window is shown.
    bool mRecordsPanes = false;

    HYSearchMasterOutlineView* mSearchMasterOutlineView = nullptr;
    HYSearchField* mSearchField = nullptr;
    QPushButton* mSearchInDisplayedAssetsButton = nullptr;
    HYMediaAssetsOutlineView* mMediaAssetsOutlineView = nullptr;
    HYBinToggleButton* mAddToCurrentBinButton = nullptr;
    HYBinToggleButton* mRemoveFromCurrentBinButton = nullptr;
    HYWaveformEditButton* mWaveformEditButton = nullptr;
    HYNewSetButton* mTheNewSetButton = nullptr;
    QPushButton* mTheCopyButton = nullptr;
    QPushButton* mProcessButton = nullptr;
    HYTabView* mTabView = nullptr;
    QWidget* mMediaInfosParentView = nullptr;
    QWidget* mMediaAssetCopierSettingsParentView = nullptr;
    QWidget* mMediaAssetProcessSettingsParentView = nullptr;
    QWidget* mMediaAssetAudioWaveformParentView = nullptr;
    MediaInfosViewController* mMediaInfosViewController = nullptr;
    MediaAssetAudioWaveformViewController* mMediaAssetAudioWaveformViewController = nullptr;
    MediaAssetCopierSettingsViewController* mMediaAssetCopierSettingsViewController = nullptr;
    MediaAssetProcessSettingsViewController* mMediaAssetProcessSettingsViewController = nullptr;
    PlaybackControlsUIHelper* mPlaybackControlsUIHelper = nullptr;
    ColorView* mStatusBGView = nullptr;
    StatusView* mStatusView = nullptr;
    QPointer<MediaAssetPlayerAnalysisProgressWindow> mMediaAssetPlayerAnalysisProgressWindow;
    QPointer<MediaAssetCopierProgressWindow> mMediaAssetCopierProgressWindow;
    QPointer<MediaAssetProcessorProgressWindow> mMediaAssetProcessorProgressWindow;
    QMenu* mMediaAssetsOutlineViewNormalContextualMenu = nullptr;
    QMenu* mMediaAssetsOutlineViewNormalContextualMenuOpenWithMenu = nullptr;
    QMenu* mMediaAssetsOutlineViewProContextualMenu = nullptr;
    QMenu* mMediaAssetsOutlineViewProContextualMenuOpenWithMenu = nullptr;
};
