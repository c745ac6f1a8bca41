// The panel in which the user sets up a processing run: where the outputs go and how they are named,
// which application opens them, the output format, splitting, normalising, a forced sample rate, retained
// video and the metadata written. It edits its host's settings record in place (the host keeps the record
// alive while the panel shows it) and tells the host after every change with a change code:
//   0  only the panel's display changed (a page chosen, the metadata list's display);
//   1  settings changed (a control, the destination, the metadata values, a preset applied);
//   2  the output format or a processing step changed (a preset applied sends 1, then 2).
// Above the pages sit the preset pop-up, which applies a preset and shows the one the settings equal, and
// the preset action menu, which creates, updates and manages presets.
//
// The layout holds more pages than the user sees: the pages "generalPro", "portion", "audio" and
// "plugins" are removed at creation, but their controls and handlers stay, so the panel keeps one class for
// every host. After each change the panel re-reads every control from the record in one updateUI.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CEventHandlerBridge.h"
#include "panels/MediaFileFormatUIHelper.h"
#include "panels/PresetSheets.h"
#include "views/HYMetadataOutlineView.h"
#include "views/HYViewController.h"

#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class CHYMetadataRegistry;
class CMediaAssetArray;
class CMediaAssetProcessSettings;
class CMediaAssetProcessSettingsPreset;
class HYPathControl;
class HYPopUpButton;
class HYTabView;
class MediaAssetProcessSettingsViewController;
class QAbstractButton;
class QAction;
class QCheckBox;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class RadioButtonGroup;

class MediaAssetProcessSettingsViewControllerListener
{
public:
    virtual ~MediaAssetProcessSettingsViewControllerListener() = default;
    virtual void
    mediaAssetProcessSettingsViewControllerItemChanged(MediaAssetProcessSettingsViewController* controller,
                                                       UInt32 changeCode) = 0;
};

// A settings sheet opened from a button of the panel (export portion, regions, loops; normalise, forced
// sample rate, tails): filled from the record, run modally, and written back only after OK.
class ProcessSettingsSheet
{
public:
    virtual ~ProcessSettingsSheet() = default;
    virtual QDialog* window() = 0;
    virtual void setupUIWithSettings(const CMediaAssetProcessSettings* settings) = 0;
    virtual void collectUIToSettings(CMediaAssetProcessSettings* settings) = 0;
};

class MediaAssetProcessSettingsViewController : public HYViewController,
                                                public MediaFileFormatUIHelperListener,
                                                public CEventHandlerBridgeTarget,
                                                public HYMetadataOutlineViewListener
{
    Q_OBJECT
public:
    // The change codes.
    enum : UInt32 { kDisplayChanged = 0, kSettingsChanged = 1, kProcessingChanged = 2 };
    // The set-up's option bits.
    enum : UInt32 { kOptionShowCopyFromSelection = 1, kOptionFullMetadataCategories = 2 };
    // The metadata category masks of the list.
    static constexpr UInt32 kFullMetadataCategoryMask = 145;
    static constexpr UInt32 kBasicMetadataCategoryMask = 17;

    // The sheets a button of the panel opens.
    enum ESheet : int {
        kExportSpecifiedPortionSheet,
        kExportRegionsSheet,
        kExportLoopsSheet,
        kNormalizeSheet,
        kForceSampleRateSheet,
        kExtendAudioToKeepTailsSheet,
        kSheetCount
    };

    // Builds the view and its pages, removes the pages the user does not see and fills the preset,
    // open-with and naming pop-ups; follows 'OWAA' and 'NORU' from here on.
    explicit MediaAssetProcessSettingsViewController(QObject* parent = nullptr);
    ~MediaAssetProcessSettingsViewController() override;

    // Once per host: the record (not owned), the registry for the metadata list and the option bits.
    void setup(CMediaAssetProcessSettings* settings, CHYMetadataRegistry* metadataRegistry, UInt32 options);
    // The host's selection: the copy-from-selection button is enabled by exactly one asset.
    void setSelectedMediaAssets(const CMediaAssetArray* selected, const CMediaAssetArray* playback);

    // The display state: "tabSelected" (page index + 1), "fileFormatUIHelper", "metadataOutlineView".
    CDictionaryX UISettings() const;
    void setUISettings(const CDictionaryX& settings);

    void updateUI();

    MediaAssetProcessSettingsViewControllerListener* listener() const { return mListener; }
    void setListener(MediaAssetProcessSettingsViewControllerListener* listener) { mListener = listener; }
    CMediaAssetProcessSettings* settings() const { return mSettings; }

    // A sheet for a button; none (the default) makes the button do nothing.
    void setSettingsSheet(ESheet which, std::unique_ptr<ProcessSettingsSheet> sheet);

    // The metadata list goes into this container. The list's listener calls the two notices below; the
    // list's display state is kept under "metadataOutlineView" of UISettings.
    QWidget* metadataOutlineViewContainer() const { return mMetadataOutlineViewContainer; }
    void metadataOutlineViewUIUpdated();
    void metadataOutlineViewMetadataUpdated();
    HYMetadataOutlineView* metadataOutlineView() const { return mMetadataOutlineView; }
    void HYMetadataOutlineViewMetadataUpdated(HYMetadataOutlineView*) override
    {
        metadataOutlineViewMetadataUpdated();
    }
    void HYMetadataOutlineViewUIUpdated(HYMetadataOutlineView*) override { metadataOutlineViewUIUpdated(); }
    // What the panel hands the list: its registry, the record's metadata source, the category mask (by
    // the set-up's options) and the host's selection.
    CHYMetadataRegistry* metadataRegistry() const { return mMetadataRegistry; }
    UInt32 metadataCategoryMask() const { return mMetadataCategoryMask; }
    const CMediaAssetArray* selectedMediaAssets() const { return mSelectedMediaAssets; }

    // Preset pop-up and action menu.
    void reloadPresetPopUpButton();
    void updatePresetPopUpButtonSelection();
    void menuNeedsUpdate(QMenu* menu);
    // The presets the pop-up lists (those whose output type is written with a codec, with one audio track),
    // in list order.
    static std::vector<CMediaAssetProcessSettingsPreset*> listedPresets();

    void reloadOpenWithApplicationPopUpButton();
    void updateNamingOptionPopUpButton();

    // Actions; the sender is the control or menu item.
    Q_INVOKABLE void generalSettingChanged(QObject* sender);
    Q_INVOKABLE void generalSetDestination(QObject* sender);
    Q_INVOKABLE void audioProSettingChanged(QObject* sender);
    Q_INVOKABLE void audioProNormalizeSettings(QObject* sender);
    Q_INVOKABLE void audioProForceSampleRateSettings(QObject* sender);
    Q_INVOKABLE void metadataSettingChanged(QObject* sender);
    Q_INVOKABLE void generalProSettingChanged(QObject* sender);
    Q_INVOKABLE void generalProSetDestination(QObject* sender);
    Q_INVOKABLE void portionSettingChanged(QObject* sender);
    Q_INVOKABLE void portionExportSpecifiedPortionSettings(QObject* sender);
    Q_INVOKABLE void portionExportRegionsSettings(QObject* sender);
    Q_INVOKABLE void portionExportLoopsSettings(QObject* sender);
    Q_INVOKABLE void audioSettingChanged(QObject* sender);
    Q_INVOKABLE void pluginsSettingChanged(QObject* sender);
    Q_INVOKABLE void pluginsClearPipeline(QObject* sender);
    Q_INVOKABLE void pluginsExtendAudioToKeepTailsSettings(QObject* sender);
    Q_INVOKABLE void mainSelectPreset(QObject* sender);
    Q_INVOKABLE void mainCreatePreset(QObject* sender);
    Q_INVOKABLE void mainUpdatePreset(QObject* sender);
    Q_INVOKABLE void mainManagePresets(QObject* sender);
    Q_INVOKABLE void mainCreateDroplet(QObject* sender);

    void mediaFileFormatUIHelperFileMediaInfoChanged(MediaFileFormatUIHelper* helper) override;
    UInt64 handleEvent(const CEvent& event) override;

    // Outlets.
    HYPopUpButton* mMainPresetPopUpButton = nullptr;
    QPushButton* mMainPresetActionPopUpButton = nullptr;
    QMenu* presetActionMenu = nullptr;
    QMenu* updatePresetMenu = nullptr;
    QAction* createPresetMenuItem = nullptr;
    QAction* updatePresetMenuItem = nullptr;
    QAction* managePresetsMenuItem = nullptr;
    QAction* createDropletMenuItem = nullptr;
    HYTabView* mMainTabView = nullptr;

    QRadioButton* mGeneralDestinationSameRadioButton = nullptr;
    QRadioButton* mGeneralDestinationFolderRadioButton = nullptr;
    RadioButtonGroup* mGeneralDestinationMatrix = nullptr;
    HYPathControl* mGeneralDestinationPathControl = nullptr;
    QPushButton* mGeneralDestinationSetPathButton = nullptr;
    QCheckBox* mGeneralRetainOriginalFolderStructureCheckBox = nullptr;
    HYPopUpButton* mGeneralNamingOptionPopUpButton = nullptr;
    QCheckBox* mGeneralLimitFilenameLengthCheckBox = nullptr;
    QCheckBox* mGeneralOpenWithCheckBox = nullptr;
    HYPopUpButton* mGeneralOpenWithPopUpButton = nullptr;

    MediaFileFormatUIHelper* mAudioProMediaFileFormatUIHelper = nullptr;
    HYPopUpButton* mAudioProFormatPopUpButton = nullptr;
    QCheckBox* mAudioProNormalizeCheckBox = nullptr;
    QPushButton* mAudioProNormalizeSettingsButton = nullptr;
    QCheckBox* mAudioProRetainVideoTracksCheckBox = nullptr;
    QCheckBox* mAudioProForceSampleRateCheckBox = nullptr;
    QPushButton* mAudioProForceSampleRateSettingsButton = nullptr;
    QLabel* mAudioProDitheringTitleTextField = nullptr;
    HYPopUpButton* mAudioProDitheringPopUpButton = nullptr;

    QCheckBox* mMetadataProduceMetadataCheckBox = nullptr;
    QPushButton* mMetadataCopyFromSelectionButton = nullptr;

    // The removed pages' controls.
    QRadioButton* mGeneralProDestinationSameRadioButton = nullptr;
    QRadioButton* mGeneralProDestinationFolderRadioButton = nullptr;
    RadioButtonGroup* mGeneralProDestinationMatrix = nullptr;
    HYPathControl* mGeneralProDestinationPathControl = nullptr;
    QPushButton* mGeneralProDestinationSetPathButton = nullptr;
    QCheckBox* mGeneralProRetainOriginalFolderStructureCheckBox = nullptr;
    QCheckBox* mGeneralProOpenWithCheckBox = nullptr;
    HYPopUpButton* mGeneralProOpenWithPopUpButton = nullptr;
    std::array<QRadioButton*, 4> mPortionExportSelectionRadioButtons{};
    RadioButtonGroup* mPortionExportSelectionMatrix = nullptr;
    QPushButton* mPortionExportSpecifiedPortionSettingsButton = nullptr;
    QPushButton* mPortionExportRegionsSettingsButton = nullptr;
    QPushButton* mPortionExportLoopsSettingsButton = nullptr;
    HYPopUpButton* mPortionNamingOptionPopUpButton = nullptr;
    QCheckBox* mPortionLimitFilenameLengthCheckBox = nullptr;
    HYPopUpButton* mAudioFormatPopUpButton = nullptr;
    QCheckBox* mAudioNormalizeCheckBox = nullptr;
    HYPopUpButton* mAudioNormalizePopUpButton = nullptr;
    class QSlider* mAudioNormalizeSlider = nullptr;
    QCheckBox* mPluginsExtendAudioToKeepTailsCheckBox = nullptr;
    QPushButton* mPluginsExtendAudioToKeepTailsSettingsButton = nullptr;
    QPushButton* mPluginsClearPipelineButton = nullptr;

    NewPresetNameWindow* presetNameWindow() const { return mPresetNameWindow; }
    ManagePresetsWindow* managePresetsWindow() const { return mManagePresetsWindow; }

private:
    // Builds the pages and the preset controls (the panel's layout).
    void buildView();
    QWidget* buildGeneralPage();
    QWidget* buildAudioProPage();
    QWidget* buildMetadataPage();
    QWidget* buildGeneralProPage();
    QWidget* buildPortionPage();
    QWidget* buildAudioPage();
    QWidget* buildPluginsPage();
    void buildPresetControls(QWidget* view);
    void connectControls();

    void tellListener(UInt32 changeCode);
    // Selects the first application named as the stored one; leaves the selection when none is.
    void selectStoredOpenWithApplication();
    // The shared folder chooser of both set-path buttons.
    void chooseDestinationFolder();
    void destinationPicked(const QUrl& url);
    void runSettingsSheet(ESheet which, UInt32 changeCode);
    void applyPreset(const CMediaAssetProcessSettingsPreset& preset);
    // Where the metadata list is told what the panel holds for it: once at set-up (registry, category
    // mask, source, contextual menu on), the source again after a preset replaced the settings, and the
    // host's selection.
    void setUpMetadataList();
    void giveMetadataListTheSource();
    void giveMetadataListTheSelection();

    CMediaAssetProcessSettings* mSettings = nullptr;
    MediaAssetProcessSettingsViewControllerListener* mListener = nullptr;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    MediaFileFormatUIHelper* mActiveMediaFileFormatUIHelper = nullptr;
    HYPopUpButton* mActiveNamingOptionPopUpButton = nullptr;
    QCheckBox* mActiveOpenWithCheckBox = nullptr;
    HYPopUpButton* mActiveOpenWithApplicationPopUpButton = nullptr;
    // Shown as sheets they move into the host's window, which may go first: held weakly, deleted with the
    // panel when still there.
    QPointer<NewPresetNameWindow> mPresetNameWindow;
    QPointer<ManagePresetsWindow> mManagePresetsWindow;
    std::array<std::unique_ptr<ProcessSettingsSheet>, kSheetCount> mSheets;

    QWidget* mMetadataOutlineViewContainer = nullptr;
    // In the container, made at set-up.
    HYMetadataOutlineView* mMetadataOutlineView = nullptr;
    CDictionaryX mMetadataOutlineViewSettings;
    CHYMetadataRegistry* mMetadataRegistry = nullptr;
    UInt32 mMetadataCategoryMask = kBasicMetadataCategoryMask;
    const CMediaAssetArray* mSelectedMediaAssets = nullptr;

    bool mInitialised = false;
};
