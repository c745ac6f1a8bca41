// The preferences window: one modal window over the program-wide preferences of import, display,
// editing, playback and processing, the naming options, the split-file extension sets, the titles of the
// database's user columns, the column sets of the search and convert windows and the stored rapid-convert
// settings. Nothing is written while it is open: OK writes every control in one preference batch (one
// synchronisation, the editors' own saves included) and then tells the rest of the program; Cancel
// writes nothing and puts the naming options, the extension sets and the column choices back.
#pragma once

#include "jobs/importer/CMediaAssetImporter.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "processing/chain/ProcessingPreferences.h"
#include "processing/playback/PlaybackPreferences.h"
#include "toolbox/CPreferences.h"
#include "views/HYWindow.h"

#include <array>
#include <functional>
#include <memory>

class CMediaAssetProcessSettings;
class CMetadataItemViewInfoConfigurator;
class CMetadataItemViewInfoConfigurators;
class CMetadataItemViewInfos;
class HYOutlineView;
class MediaAssetProcessSettingsViewController;
class NamingOptionsViewController;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class SplitAudioFileExtensionSetsViewController;

// The stored preferences the window edits. Some keys are misspelled; stored files rely on them as they are.
// A setting with a range or a list of choices is its owner's record, so the window reads what its owner
// reads.
inline constexpr SUInt32Pref kPrefImportSpotlightComments = {{"importerImportFinderCommentFlag"}, 1};
inline constexpr SUInt32Pref kPrefImportErrorReporting = kImporterErrorReportingModePref;
inline constexpr SUInt32Pref kPrefDisplayHelpInAssetList = {{"mediaFileBrowserDisplayHelp"}, 1};
inline constexpr SFloat64Pref kPrefReadAheadBufferTime = kReadAheadTimePref;
inline constexpr SUInt32Pref kPrefLogErrorsAndContinue = {{"converterSilent"}, 0};
inline constexpr SUInt32Pref kPrefProcessingInfoInSpotlightComments = {
    {"converterProcessingInfoInFinderCommen"}, 0};
inline constexpr SUInt32Pref kPrefAutoBoundOutputFormat = {{"converterAutoBoundOutputFormat"}, 1};
inline constexpr SUInt32Pref kPrefSplitFilesNaming = kConverterSplitNamingSchemePref;
inline constexpr SFloat32Pref kPrefInternalSampleRate = kConverterInternalProcessingSampleRatePref;
inline constexpr SUInt32Pref kPrefDatabaseAnalyzeAssets = {{"databaseAnalyzeAssetsInBackground"}, 1};
inline constexpr SUInt32Pref kPrefConvertAnalyzeImportedAssets = {
    {"convertAnalyzeImportedAssetsInBackground"}, 1};
inline constexpr SUInt32Pref kPrefConvertDisplaySaveAlert = {{"convertDisplaySaveAlert"}, 1};

class PreferencesWindowController : public HYWindow
{
public:
    static constexpr int kUserColumnCount = 30;
    // The column identifiers of the two column lists, by position.
    enum EColumn { kMetadataIDColumn, kDisplayedColumn, kSearchedColumn };

    // The windows whose displays follow the preferences and have no home in the layers below: called,
    // in this order, after the search settings notice of OK.
    struct SUpdateNotices
    {
        std::function<void()> mWaveformViewPreferencesWereUpdated;
        std::function<void()> mMediaInfosViewPreferencesWereUpdated;
    };
    static void setUpdateNotices(SUpdateNotices notices);

    explicit PreferencesWindowController(QWidget* parent = nullptr);
    ~PreferencesWindowController() override;

    // Fills every control from the stored preferences, then shows the window.
    void showWindow();
    // OK and Cancel.
    void closeWindowAndSaveChanges();
    void closeWindow();

    // The close item of the menu reads as the window's own; any other item reaching the window is off.
    void validateMenuItem(QAction* item, bool isCloseWindowItem) const;
    void generalPlaybackReadAheadBufferSizeSliderChanged();

    // The check-box state of a node as the lists show it: off 0, mixed −1, on 1.
    static int displayedState(const CMetadataItemViewInfoConfigurator& node);
    static int searchedState(const CMetadataItemViewInfoConfigurator& node);
    // A list's check box pressed: the node's pending choice, then OK's state from the search tree.
    void setColumnChoice(bool searchList, CMetadataItemViewInfoConfigurator* node, EColumn column, bool on);

    // The rapid-convert settings the window edits; exists only while the window runs.
    CMediaAssetProcessSettings* rapidConvertSettings() const { return mRapidConvertSettings.get(); }
    CMetadataItemViewInfoConfigurators* searchConfigurators() const
    {
        return mSearchMetadataItemViewInfoConfigurators.get();
    }
    CMetadataItemViewInfoConfigurators* convertConfigurators() const
    {
        return mConvertMetadataItemViewInfoConfigurators.get();
    }

    // Outlets.
    QTabWidget* mTabView = nullptr;
    QPushButton* mOKButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    QCheckBox* mGeneralImportSpotlightCommentsCheckBox = nullptr;
    QComboBox* mGeneralImportErrorReportingPopUpButton = nullptr;
    QComboBox* mGeneralDisplayTimeReferencePopUpButton = nullptr;
    QCheckBox* mGeneralDisplayHelpInAssetListCheckBox = nullptr;
    QComboBox* mGeneralEditingDoubleClickInAssetListPopUpButton = nullptr;
    QComboBox* mGeneralEditingDoubleClickInOtherListsPopUpButton = nullptr;
    QSlider* mGeneralPlaybackReadAheadBufferSizeSlider = nullptr;
    // The slider's time: shown, not typed.
    QLabel* mGeneralPlaybackReadAheadBufferSizeTextField = nullptr;
    QCheckBox* mGeneralProcessingLogErrorsAndContinueProcessingCheckBox = nullptr;
    QCheckBox* mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox = nullptr;
    QCheckBox* mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox = nullptr;
    QComboBox* mGeneralProcessingSplitFilesNamingPopUpButton = nullptr;
    QComboBox* mGeneralProcessingSampleRatePopUpButton = nullptr;
    QWidget* mGeneralSplitAudioFileExtensionSetsParentView = nullptr;
    SplitAudioFileExtensionSetsViewController* mGeneralSplitAudioFileExtensionSetsViewController = nullptr;
    QWidget* mGeneralNamingOptionsParentView = nullptr;
    NamingOptionsViewController* mGeneralNamingOptionsViewController = nullptr;
    std::array<QLineEdit*, kUserColumnCount> mDatabaseMetadataColumnTitleTextFields{};
    QCheckBox* mDatabaseAnalyzeAssetsCheckBox = nullptr;
    HYOutlineView* mSearchOutlineView = nullptr;
    HYOutlineView* mConvertOutlineView = nullptr;
    QCheckBox* mConvertAnalyzeImportedAssetsCheckBox = nullptr;
    QCheckBox* mConvertDisplayAlertForUnsavedChangesCheckBox = nullptr;
    QWidget* mRapidConvertParentView = nullptr;
    MediaAssetProcessSettingsViewController* mRapidConvertMediaAssetProcessSettingsViewController = nullptr;

    void accept() override { closeWindowAndSaveChanges(); }
    void reject() override { closeWindow(); }

private:
    void buildView();
    // Shows the next enabled pane (step 1) or the one before (−1), round from the last to the first.
    void turnPane(int step);
    QWidget* buildGeneralPane();
    QWidget* buildDatabasePane();
    QWidget* buildColumnsPane(HYOutlineView*& outlineView, const char* name);
    QWidget* buildConvertPane();

    void setCheckBoxValueFromPref(QCheckBox* checkBox, const SUInt32Pref& pref);
    void setPrefValueFromCheckBox(const SUInt32Pref& pref, QCheckBox* checkBox);
    void setPopUpButtonValueFromPref(QComboBox* popUpButton, const SUInt32Pref& pref);
    void setPrefValueFromPopUpButton(const SUInt32Pref& pref, QComboBox* popUpButton);

    // The list's rows from the tree, first show only; the check boxes from the pending choices.
    void fillColumnList(bool searchList);
    void refreshColumnStates(bool searchList);
    void columnItemChanged(bool searchList, QStandardItem* item);

    void releaseRapidConvertSettings();

    std::unique_ptr<CMediaAssetProcessSettings> mRapidConvertSettings;
    std::unique_ptr<CMediaAssetProcessSettings> mIdleSettings;
    std::unique_ptr<CMetadataItemViewInfoConfigurators> mSearchMetadataItemViewInfoConfigurators;
    QStandardItemModel* mSearchModel = nullptr;
    std::unique_ptr<CMetadataItemViewInfoConfigurators> mConvertMetadataItemViewInfoConfigurators;
    QStandardItemModel* mConvertModel = nullptr;
    bool mFillingColumns = false;
};
