// The window of a convert session: the list of every asset of the session's libraries above, a lower pane
// with the media information of the selection and the process-settings panel, the transport, a status line
// and the Process button. It restores its list, tab and pane settings from the session file and writes
// them back with every save; the layout of its panes lives in the preferences.
//
// The lower pane keeps its height when the window is resized (the list takes the change); a double click
// on the divider collapses it or brings it back, and with Alt brings back the height it was built with.
#pragma once

#include "app/SessionWindowController.h"
#include "views/HYMediaAssetsOutlineView.h"

#include <QPointer>

class CAudioConvertSession;
class HYSplitSubview;
class HYSplitView;
class HYTabView;
class MediaAssetProcessSettingsViewController;
class MediaInfosViewController;
class PlaybackControlsUIHelper;
class QMenu;
class QPushButton;
class Status;
class StatusView;

class AudioConvertWindowControllerDelegate
{
public:
    virtual ~AudioConvertWindowControllerDelegate() = default;
    virtual void audioConvertWindowControllerReceivedURLs(class AudioConvertWindowController* controller,
                                                          const QList<QUrl>& urls) = 0;
    virtual bool audioConvertWindowControllerOpenMediaAssetsInWaveformEditor(
        class AudioConvertWindowController* controller, const CMediaAssetArray& assets) = 0;
};

class AudioConvertWindowController : public SessionWindowController, public HYMediaAssetsOutlineViewListener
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
    void doClose() override;
    bool isActionEnabled(const QString& action, QAction* item) override;
    bool validateMenuItem(QAction* item) override;

    // The divider's double click (Alt held: back to the built height).
    void dividerDoubleClicked(int dividerIndex, bool alternate);

    // Keys reach the controller before the transport; nothing is taken here yet.
    virtual bool keyDown(QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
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
    std::vector<UInt64> mRegisteredEventCodes;
};
