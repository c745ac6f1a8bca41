// The layout of the process-settings panel: the preset controls above the tab view and every page with its
// controls, each named after its outlet, and the connections of the controls to their handlers.
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "panels/PresetSheets.h"
#include "views/CStringsTable.h"
#include "views/HYConstrainedViews.h"
#include "views/HYPathControl.h"
#include "views/MenuAdditions.h"
#include "views/RadioButtonGroup.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Looks the key up in the panel's own strings table, so a title is always given as a key and not
// as text. The key is read as Latin-1, which is enough for the plain ASCII keys used here.
QString sText(const char* key)
{
    return CStringsTable::getString(QStringLiteral("MediaAssetProcessSettingsView"),
                                    QString::fromLatin1(key));
}

// Returns the pointer it was given with its own type, so that creating a widget, naming it and
// storing it in its outlet fit in one expression without a cast. For a new QLabel, T is QLabel and
// the result goes straight into a QLabel pointer.
template <typename T> T* sNamed(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The first string is the object name, the second the key of the title. Both are plain C strings,
// so the compiler does not notice when they are swapped: the box would then be named after the key
// and its title looked up under the outlet's name.
QCheckBox* sCheckBox(QWidget* page, const char* name, const char* titleKey)
{
    return sNamed(new QCheckBox(sText(titleKey), page), name);
}

// Takes its strings in the same order as sCheckBox: object name, then title key. Several buttons
// share one key, for instance "settingsEllipsisButtonTitle", so only the object name tells them
// apart.
QPushButton* sButton(QWidget* page, const char* name, const char* titleKey)
{
    return sNamed(new QPushButton(sText(titleKey), page), name);
}

// The page is created without a parent; adding it to the tab view in buildView gives it one, and
// with it an owner. The identifier is kept both as a property and as the object name, because the
// tab title cannot serve for that: "general" and "generalPro" show the same one.
QWidget* sPage(const char* identifier)
{
    auto* page = new QWidget;
    page->setProperty("identifier", QString::fromLatin1(identifier));
    page->setObjectName(QString::fromLatin1(identifier));
    return page;
}

// The split pop-up's items, by the option's value: interleaved files, one file per channel, and split only
// where the source is split (the settings' default, which a pop-up of two items would show as nothing).
void sAddSplitItems(HYPopUpButton* popUp, QObject* target, const QByteArray& action)
{
    // The position of an item carries its meaning: interleaved is 0, one file per channel 1, like
    // the source 2. Inserting or reordering items here would change what a stored value selects,
    // on the Audio page and the Audio Pro page alike, since both are filled by this function.
    popUp->addEnabledItemWithTitle(sText("splitInterleavedItemTitle"), target, action, QString());
    popUp->addEnabledItemWithTitle(sText("splitPerChannelItemTitle"), target, action, QString());
    popUp->addEnabledItemWithTitle(sText("splitLikeSourceItemTitle"), target, action, QString());
}

} // namespace

// Creates the whole widget tree but connects nothing apart from the menu and pop-up items, which
// get their target as they are added. The buttons, check boxes, radio groups and slider are wired
// by connectControls, which can run only after this method has set the outlets.
void MediaAssetProcessSettingsViewController::buildView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("MediaAssetProcessSettingsView"));
    setView(view);
    auto* layout = new QVBoxLayout(view);
    // Has to come before the preset row is laid out: the label's buddy and the two widgets added
    // to the row are outlets that this call sets.
    buildPresetControls(view);
    auto* presetRow = new QHBoxLayout;
    auto* presetLabel = new QLabel(sText("presetTitle"), view);
    presetLabel->setBuddy(mMainPresetPopUpButton);
    presetRow->addWidget(presetLabel);
    // The stretch of 1 gives spare width to the preset pop-up, while the action button keeps its
    // natural size.
    presetRow->addWidget(mMainPresetPopUpButton, 1);
    presetRow->addWidget(mMainPresetActionPopUpButton);
    layout->addLayout(presetRow);

    mMainTabView = sNamed(new HYTabView(view), "mMainTabView");
    // Both forms of the General and Audio pages are built, so the outlets of either form can be
    // used whichever one is displayed. The indexes start as general 0, generalPro 1, portion 2,
    // audio 3, audioPro 4, plugins 5, metadata 6, but they shift when a page is removed: without
    // general, portion is at 1. The identifier of a page stays valid where its index does not.
    mMainTabView->addTab(buildGeneralPage(), sText("generalTabTitle"));
    mMainTabView->addTab(buildGeneralProPage(), sText("generalTabTitle"));
    mMainTabView->addTab(buildPortionPage(), sText("portionTabTitle"));
    mMainTabView->addTab(buildAudioPage(), sText("audioTabTitle"));
    mMainTabView->addTab(buildAudioProPage(), sText("audioTabTitle"));
    mMainTabView->addTab(buildPluginsPage(), sText("pluginsTabTitle"));
    mMainTabView->addTab(buildMetadataPage(), sText("metadataTabTitle"));
    // Removing a page later leaves it alive, hidden in the tab view: its controls stay usable.
    layout->addWidget(mMainTabView, 1);

    // No parent is passed to these two windows, unlike the controls above, so they are not handed
    // to the panel's widget tree here and their lifetime is a separate matter.
    mPresetNameWindow = new NewPresetNameWindow;
    mManagePresetsWindow = new ManagePresetsWindow;
}

// Creates the pop-up and the action button with its menu but leaves placing them to buildView. The
// menu items name their handlers by strings such as "mainCreatePreset", so renaming a handler
// means changing the string too; the compiler does not check the match.
void MediaAssetProcessSettingsViewController::buildPresetControls(QWidget* view)
{
    mMainPresetPopUpButton = sNamed(new HYPopUpButton(view), "mMainPresetPopUpButton");
    mMainPresetActionPopUpButton =
        sNamed(new QPushButton(sText("presetActionTitle"), view), "mMainPresetActionPopUpButton");
    // The button is the menu's parent because QPushButton::setMenu does not take ownership; the
    // parent is what deletes the menu together with the button.
    presetActionMenu = sNamed(new QMenu(mMainPresetActionPopUpButton), "presetActionMenu");
    createPresetMenuItem = presetActionMenu->addAction(sText("createPresetMenuItemTitle"));
    createPresetMenuItem->setObjectName(QStringLiteral("createPresetMenuItem"));
    MenuAdditions::setTarget(createPresetMenuItem, this, "mainCreatePreset");
    updatePresetMenu = sNamed(new QMenu(presetActionMenu), "updatePresetMenu");
    // Two outlets belong to the submenu: updatePresetMenu is the list that opens,
    // updatePresetMenuItem the entry in the parent menu that opens it. The entry gets no target,
    // since it only leads to the submenu, which is still empty at this point.
    updatePresetMenuItem =
        MenuAdditions::addSubmenu(presetActionMenu, updatePresetMenu, sText("updatePresetMenuItemTitle"));
    updatePresetMenuItem->setObjectName(QStringLiteral("updatePresetMenuItem"));
    managePresetsMenuItem = presetActionMenu->addAction(sText("managePresetsMenuItemTitle"));
    managePresetsMenuItem->setObjectName(QStringLiteral("managePresetsMenuItem"));
    MenuAdditions::setTarget(managePresetsMenuItem, this, "mainManagePresets");
    presetActionMenu->addSeparator();
    createDropletMenuItem = presetActionMenu->addAction(sText("createDropletMenuItemTitle"));
    createDropletMenuItem->setObjectName(QStringLiteral("createDropletMenuItem"));
    MenuAdditions::setTarget(createDropletMenuItem, this, "mainCreateDroplet");
    // With a menu set, a press on the button opens it, which is why connectControls has no click
    // connection for this button.
    mMainPresetActionPopUpButton->setMenu(presetActionMenu);
    // Items of menus outside the main menu send their actions only through the registered menus.
    NSMenuAdditionsSetup::shared()->registerSubmenu(presetActionMenu);
    NSMenuAdditionsSetup::shared()->registerSubmenu(updatePresetMenu);
}

// Lays the page out in a grid of three columns: labels, controls, and a narrow one for the button
// beside the path. The naming pop-up and the file-name limit are on this page; the Pro form has
// neither, and the portion page carries a pair of its own.
QWidget* MediaAssetProcessSettingsViewController::buildGeneralPage()
{
    QWidget* page = sPage("general");
    auto* form = new QGridLayout(page);
    mGeneralDestinationSameRadioButton = sNamed(new QRadioButton(sText("destinationSameAsSourceTitle"), page),
                                                "mGeneralDestinationSameRadioButton");
    mGeneralDestinationFolderRadioButton = sNamed(new QRadioButton(sText("destinationFolderTitle"), page),
                                                  "mGeneralDestinationFolderRadioButton");
    // The group belongs to the controller, the radio buttons to the page. Id 0 stands for the
    // source's folder and id 1 for a chosen folder; buildGeneralProPage uses the same ids, and the
    // two must stay alike for a setting to mean the same on both pages.
    mGeneralDestinationMatrix = new RadioButtonGroup(this);
    mGeneralDestinationMatrix->setObjectName(QStringLiteral("mGeneralDestinationMatrix"));
    mGeneralDestinationMatrix->setRadioButton(0, mGeneralDestinationSameRadioButton);
    mGeneralDestinationMatrix->setRadioButton(1, mGeneralDestinationFolderRadioButton);
    mGeneralDestinationPathControl = sNamed(new HYPathControl(page), "mGeneralDestinationPathControl");
    mGeneralDestinationSetPathButton =
        sButton(page, "mGeneralDestinationSetPathButton", "setPathButtonTitle");
    mGeneralRetainOriginalFolderStructureCheckBox =
        sCheckBox(page, "mGeneralRetainOriginalFolderStructureCheckBox", "retainStructureTitle");
    // No items are added to this pop-up here, nor to the open-with pop-up below, in contrast to
    // the split pop-ups, whose choices are fixed. They have to be filled before a selection can be
    // shown.
    mGeneralNamingOptionPopUpButton = sNamed(new HYPopUpButton(page), "mGeneralNamingOptionPopUpButton");
    mGeneralLimitFilenameLengthCheckBox =
        sCheckBox(page, "mGeneralLimitFilenameLengthCheckBox", "limitFilenameLengthTitle");
    mGeneralOpenWithCheckBox = sCheckBox(page, "mGeneralOpenWithCheckBox", "openWithTitle");
    mGeneralOpenWithPopUpButton = sNamed(new HYPopUpButton(page), "mGeneralOpenWithPopUpButton");

    form->addWidget(new QLabel(sText("destinationTitle"), page), 0, 0, Qt::AlignRight | Qt::AlignTop);
    // The last two numbers are the row span and column span: the radio buttons cover columns 1 and
    // 2, while the path control in row 2 takes only column 1 and leaves column 2 to its button.
    form->addWidget(mGeneralDestinationSameRadioButton, 0, 1, 1, 2);
    form->addWidget(mGeneralDestinationFolderRadioButton, 1, 1, 1, 2);
    form->addWidget(mGeneralDestinationPathControl, 2, 1);
    form->addWidget(mGeneralDestinationSetPathButton, 2, 2);
    form->addWidget(mGeneralRetainOriginalFolderStructureCheckBox, 3, 1, 1, 2);
    auto* namingLabel = new QLabel(sText("namingTitle"), page);
    namingLabel->setBuddy(mGeneralNamingOptionPopUpButton);
    form->addWidget(namingLabel, 4, 0, Qt::AlignRight);
    form->addWidget(mGeneralNamingOptionPopUpButton, 4, 1, 1, 2);
    form->addWidget(mGeneralLimitFilenameLengthCheckBox, 5, 1, 1, 2);
    // The check box stands in the label column and so serves as the label of the pop-up in the
    // same row.
    form->addWidget(mGeneralOpenWithCheckBox, 6, 0, Qt::AlignRight);
    form->addWidget(mGeneralOpenWithPopUpButton, 6, 1, 1, 2);
    form->setColumnStretch(1, 1);
    // Row 7 is empty and takes up the spare height, which keeps rows 0 to 6 together at the top. A
    // control added as row 7 needs this stretch moved to row 8.
    form->setRowStretch(7, 1);
    return page;
}

// The file type, codec, bit depth, sample rate and channels controls are stored in a helper
// object, not in outlets of the controller. The controller sets itself as the helper's listener,
// and connectControls wires only the page's remaining check boxes and buttons.
QWidget* MediaAssetProcessSettingsViewController::buildAudioProPage()
{
    QWidget* page = sPage("audioPro");
    auto* form = new QGridLayout(page);
    // The controller is the helper's parent, whereas the widgets assigned to it below are children
    // of the page; the helper merely points to them.
    mAudioProMediaFileFormatUIHelper = new MediaFileFormatUIHelper(this);
    MediaFileFormatUIHelper* helper = mAudioProMediaFileFormatUIHelper;
    helper->setObjectName(QStringLiteral("mAudioProMediaFileFormatUIHelper"));
    helper->mFileTypePopUpButton = sNamed(new HYPopUpButton(page), "mAudioProFileTypePopUpButton");
    helper->mFileTypeSettingsButton = sButton(page, "mAudioProFileTypeSettingsButton", "settingsButtonTitle");
    helper->mCodecPopUpButton = sNamed(new HYPopUpButton(page), "mAudioProCodecPopUpButton");
    helper->mCodecSettingsButton = sButton(page, "mAudioProCodecSettingsButton", "settingsButtonTitle");
    helper->mBitDepthPopUpButton = sNamed(new HYPopUpButton(page), "mAudioProBitDepthPopUpButton");
    helper->mSampleRatePopUpButton = sNamed(new HYPopUpButton(page), "mAudioProSampleRatePopUpButton");
    helper->mSampleRateTextField = sNamed(new QLineEdit(page), "mAudioProSampleRateTextField");
    // Only a note beside the rate (the source's rate, adjusted): no field to type into.
    helper->mSampleRateTextField->setReadOnly(true);
    helper->mSampleRateTextField->setFrame(false);
    // The palette is copied, changed and set again, because the widget hands out its palette as
    // read-only. Base is the colour behind the text of a line edit; made transparent, it lets the
    // page show through so that the field looks like a label.
    QPalette notePalette = helper->mSampleRateTextField->palette();
    notePalette.setColor(QPalette::Base, Qt::transparent);
    helper->mSampleRateTextField->setPalette(notePalette);
    // Read-only alone would still let the Tab key and clicks move the focus into the field.
    helper->mSampleRateTextField->setFocusPolicy(Qt::NoFocus);
    helper->mChannelsPopUpButton = sNamed(new HYPopUpButton(page), "mAudioProChannelsPopUpButton");
    helper->mListener = this;
    mAudioProFormatPopUpButton = sNamed(new HYPopUpButton(page), "mAudioProFormatPopUpButton");
    sAddSplitItems(mAudioProFormatPopUpButton, this, "audioProSettingChanged");
    mAudioProNormalizeCheckBox = sCheckBox(page, "mAudioProNormalizeCheckBox", "normalizeTitle");
    mAudioProNormalizeSettingsButton =
        sButton(page, "mAudioProNormalizeSettingsButton", "settingsEllipsisButtonTitle");
    mAudioProRetainVideoTracksCheckBox =
        sCheckBox(page, "mAudioProRetainVideoTracksCheckBox", "retainVideoTracksTitle");
    mAudioProForceSampleRateCheckBox =
        sCheckBox(page, "mAudioProForceSampleRateCheckBox", "forceSampleRateTitle");
    mAudioProForceSampleRateSettingsButton =
        sButton(page, "mAudioProForceSampleRateSettingsButton", "settingsEllipsisButtonTitle");
    mAudioProDitheringTitleTextField =
        sNamed(new QLabel(sText("ditheringTitle"), page), "mAudioProDitheringTitleTextField");
    mAudioProDitheringPopUpButton = sNamed(new HYPopUpButton(page), "mAudioProDitheringPopUpButton");
    // Only the entry for no dithering is added here, so it comes first and any entry added later
    // follows it.
    mAudioProDitheringPopUpButton->addEnabledItemWithTitle(sText("ditheringNoneItemTitle"), this,
                                                           "audioProSettingChanged", QString());

    int row = 0;
    // Adds one labelled row and moves the shared row counter on, which it captures by reference.
    // Without a widget beside it the control spans columns 1 and 2; with one it keeps to column 1.
    // The file type in row 0 thus leaves column 2 to its settings button, and the bit depth in row
    // 2 fills both columns.
    auto addRow = [&](const char* titleKey, QWidget* control, QWidget* beside) {
        auto* label = new QLabel(sText(titleKey), page);
        label->setBuddy(control);
        form->addWidget(label, row, 0, Qt::AlignRight);
        form->addWidget(control, row, 1, 1, beside == nullptr ? 2 : 1);
        if (beside != nullptr)
            form->addWidget(beside, row, 2);
        ++row;
    };
    addRow("fileTypeTitle", helper->mFileTypePopUpButton, helper->mFileTypeSettingsButton);
    addRow("codecTitle", helper->mCodecPopUpButton, helper->mCodecSettingsButton);
    addRow("bitDepthTitle", helper->mBitDepthPopUpButton, nullptr);
    addRow("sampleRateTitle", helper->mSampleRatePopUpButton, nullptr);
    // The note has no label of its own and sits directly below the sample rate pop-up: that is row
    // 3, the note row 4, and the channels follow in row 5.
    form->addWidget(helper->mSampleRateTextField, row++, 1, 1, 2);
    addRow("channelsTitle", helper->mChannelsPopUpButton, nullptr);
    addRow("splitTitle", mAudioProFormatPopUpButton, nullptr);
    // The counter moves on only with the second widget of a pair, so that the check box and its
    // settings button share row 7; the forced sample rate does the same in row 8.
    form->addWidget(mAudioProNormalizeCheckBox, row, 1);
    form->addWidget(mAudioProNormalizeSettingsButton, row++, 2);
    form->addWidget(mAudioProForceSampleRateCheckBox, row, 1);
    form->addWidget(mAudioProForceSampleRateSettingsButton, row++, 2);
    form->addWidget(mAudioProRetainVideoTracksCheckBox, row++, 1, 1, 2);
    // Placed by hand because the label is an outlet; addRow creates its labels itself and does not
    // hand them back.
    form->addWidget(mAudioProDitheringTitleTextField, row, 0, Qt::AlignRight);
    form->addWidget(mAudioProDitheringPopUpButton, row++, 1, 1, 2);
    form->setColumnStretch(1, 1);
    // The counter has reached 11 here, one past the dithering row, so the stretch follows along
    // when rows are added above.
    form->setRowStretch(row, 1);
    return page;
}

QWidget* MediaAssetProcessSettingsViewController::buildMetadataPage()
{
    QWidget* page = sPage("metadata");
    auto* layout = new QVBoxLayout(page);
    mMetadataProduceMetadataCheckBox =
        sCheckBox(page, "mMetadataProduceMetadataCheckBox", "produceMetadataTitle");
    // An empty holder for a view that is put into its layout later. The zero margins let that view
    // fill the holder to its edges, and the minimum height keeps the area from collapsing while
    // nothing is in it.
    mMetadataOutlineViewContainer = sNamed(new QWidget(page), "mMetadataOutlineViewContainer");
    mMetadataOutlineViewContainer->setLayout(new QVBoxLayout);
    mMetadataOutlineViewContainer->layout()->setContentsMargins(0, 0, 0, 0);
    mMetadataOutlineViewContainer->setMinimumHeight(120);
    mMetadataCopyFromSelectionButton =
        sButton(page, "mMetadataCopyFromSelectionButton", "copyFromSelectionTitle");
    layout->addWidget(mMetadataProduceMetadataCheckBox);
    layout->addWidget(mMetadataOutlineViewContainer, 1);
    auto* buttons = new QHBoxLayout;
    // The stretch in front of the button pushes it to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(mMetadataCopyFromSelectionButton);
    layout->addLayout(buttons);
    return page;
}

// Stacks its controls in one column instead of a grid. Its outlets and actions are separate from
// those of the plain General page, so a change made on one page reaches the other only through the
// settings, not through shared widgets.
QWidget* MediaAssetProcessSettingsViewController::buildGeneralProPage()
{
    QWidget* page = sPage("generalPro");
    auto* layout = new QVBoxLayout(page);
    mGeneralProDestinationSameRadioButton =
        sNamed(new QRadioButton(sText("destinationSameAsSourceTitle"), page),
               "mGeneralProDestinationSameRadioButton");
    mGeneralProDestinationFolderRadioButton = sNamed(new QRadioButton(sText("destinationFolderTitle"), page),
                                                     "mGeneralProDestinationFolderRadioButton");
    mGeneralProDestinationMatrix = new RadioButtonGroup(this);
    mGeneralProDestinationMatrix->setRadioButton(0, mGeneralProDestinationSameRadioButton);
    mGeneralProDestinationMatrix->setRadioButton(1, mGeneralProDestinationFolderRadioButton);
    mGeneralProDestinationPathControl = sNamed(new HYPathControl(page), "mGeneralProDestinationPathControl");
    mGeneralProDestinationSetPathButton =
        sButton(page, "mGeneralProDestinationSetPathButton", "setPathButtonTitle");
    mGeneralProRetainOriginalFolderStructureCheckBox =
        sCheckBox(page, "mGeneralProRetainOriginalFolderStructureCheckBox", "retainStructureTitle");
    mGeneralProOpenWithCheckBox = sCheckBox(page, "mGeneralProOpenWithCheckBox", "openWithTitle");
    mGeneralProOpenWithPopUpButton = sNamed(new HYPopUpButton(page), "mGeneralProOpenWithPopUpButton");
    // The list type is spelled out because the outlets have different pointer types, from which a
    // bare braced list could not deduce a common one. The order of the list is the order on the
    // page, from top to bottom.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             mGeneralProDestinationSameRadioButton, mGeneralProDestinationFolderRadioButton,
             mGeneralProDestinationPathControl, mGeneralProDestinationSetPathButton,
             mGeneralProRetainOriginalFolderStructureCheckBox, mGeneralProOpenWithCheckBox,
             mGeneralProOpenWithPopUpButton})
        layout->addWidget(widget);
    return page;
}

// Offers four choices of what to export, whose ids run from 0 to 3 in the order of the titles
// array: entire content, specified portion, regions, loops.
QWidget* MediaAssetProcessSettingsViewController::buildPortionPage()
{
    QWidget* page = sPage("portion");
    auto* layout = new QVBoxLayout(page);
    mPortionExportSelectionMatrix = new RadioButtonGroup(this);
    const char* titles[] = {"exportEntireContentTitle", "exportSpecifiedPortionTitle", "exportRegionsTitle",
                            "exportLoopsTitle"};
    // The index serves as place in the titles, place in the outlet array and id in the group at
    // once; for i = 2 that is the regions button with id 2. A further choice needs a title, room
    // in the outlet array and a higher bound here.
    for (int i = 0; i < 4; i++) {
        mPortionExportSelectionRadioButtons[size_t(i)] = new QRadioButton(sText(titles[i]), page);
        mPortionExportSelectionMatrix->setRadioButton(i, mPortionExportSelectionRadioButtons[size_t(i)]);
        layout->addWidget(mPortionExportSelectionRadioButtons[size_t(i)]);
    }
    // Choices 1 to 3 each have a settings button; the entire content, choice 0, has nothing to
    // set.
    mPortionExportSpecifiedPortionSettingsButton =
        sButton(page, "mPortionExportSpecifiedPortionSettingsButton", "settingsEllipsisButtonTitle");
    mPortionExportRegionsSettingsButton =
        sButton(page, "mPortionExportRegionsSettingsButton", "settingsEllipsisButtonTitle");
    mPortionExportLoopsSettingsButton =
        sButton(page, "mPortionExportLoopsSettingsButton", "settingsEllipsisButtonTitle");
    mPortionNamingOptionPopUpButton = sNamed(new HYPopUpButton(page), "mPortionNamingOptionPopUpButton");
    mPortionLimitFilenameLengthCheckBox =
        sCheckBox(page, "mPortionLimitFilenameLengthCheckBox", "limitFilenameLengthTitle");
    for (QWidget* widget : std::initializer_list<QWidget*>{
             mPortionExportSpecifiedPortionSettingsButton, mPortionExportRegionsSettingsButton,
             mPortionExportLoopsSettingsButton, mPortionNamingOptionPopUpButton,
             mPortionLimitFilenameLengthCheckBox})
        layout->addWidget(widget);
    return page;
}

// The pop-ups report through the target given to each item, the check box and the slider through
// connectControls; all of them end in audioSettingChanged.
QWidget* MediaAssetProcessSettingsViewController::buildAudioPage()
{
    QWidget* page = sPage("audio");
    auto* layout = new QVBoxLayout(page);
    mAudioFormatPopUpButton = sNamed(new HYPopUpButton(page), "mAudioFormatPopUpButton");
    sAddSplitItems(mAudioFormatPopUpButton, this, "audioSettingChanged");
    mAudioNormalizeCheckBox = sCheckBox(page, "mAudioNormalizeCheckBox", "normalizeTitle");
    mAudioNormalizePopUpButton = sNamed(new HYPopUpButton(page), "mAudioNormalizePopUpButton");
    // Peak is added first and RMS second, so they are at 0 and 1; the order matters to any code
    // that goes by the selected index.
    mAudioNormalizePopUpButton->addEnabledItemWithTitle(sText("normalizePeakItemTitle"), this,
                                                        "audioSettingChanged", QString());
    mAudioNormalizePopUpButton->addEnabledItemWithTitle(sText("normalizeRMSItemTitle"), this,
                                                        "audioSettingChanged", QString());
    mAudioNormalizeSlider = sNamed(new QSlider(Qt::Horizontal, page), "mAudioNormalizeSlider");
    mAudioNormalizeSlider->setRange(0, 1);
    for (QWidget* widget : std::initializer_list<QWidget*>{mAudioFormatPopUpButton, mAudioNormalizeCheckBox,
                                                           mAudioNormalizePopUpButton, mAudioNormalizeSlider})
        layout->addWidget(widget);
    return page;
}

// All three controls are wired in connectControls: the two buttons have an action each, and the
// check box sends the page's general change action.
QWidget* MediaAssetProcessSettingsViewController::buildPluginsPage()
{
    QWidget* page = sPage("plugins");
    auto* layout = new QVBoxLayout(page);
    mPluginsClearPipelineButton = sButton(page, "mPluginsClearPipelineButton", "clearPipelineTitle");
    mPluginsExtendAudioToKeepTailsCheckBox =
        sCheckBox(page, "mPluginsExtendAudioToKeepTailsCheckBox", "extendAudioToKeepTailsTitle");
    mPluginsExtendAudioToKeepTailsSettingsButton =
        sButton(page, "mPluginsExtendAudioToKeepTailsSettingsButton", "settingsEllipsisButtonTitle");
    layout->addWidget(mPluginsClearPipelineButton);
    layout->addWidget(mPluginsExtendAudioToKeepTailsCheckBox);
    layout->addWidget(mPluginsExtendAudioToKeepTailsSettingsButton);
    return page;
}

// Needs every outlet set, since it uses them without a check, and should run once: a second call
// would add second connections and each click would then act twice. Pop-ups do not appear here,
// because their items carry their own target.
void MediaAssetProcessSettingsViewController::connectControls()
{
    // Routes a click to the handler named by the action, with the button as sender. The button and
    // the action are captured by value because the connection outlives this call. QAbstractButton
    // emits clicked when the user clicks but not on setChecked, so filling the check boxes from
    // the settings does not trigger the handlers.
    auto clicked = [this](QAbstractButton* button, const QByteArray& action) {
        connect(button, &QAbstractButton::clicked, this,
                [this, button, action] { MenuAdditions::sendAction(this, action, button); });
    };
    // One target serves the whole group, so the radio buttons need no connections of their own.
    mGeneralDestinationMatrix->setTarget(this, "generalSettingChanged");
    clicked(mGeneralDestinationSetPathButton, "generalSetDestination");
    clicked(mGeneralRetainOriginalFolderStructureCheckBox, "generalSettingChanged");
    clicked(mGeneralLimitFilenameLengthCheckBox, "generalSettingChanged");
    clicked(mGeneralOpenWithCheckBox, "generalSettingChanged");
    clicked(mAudioProNormalizeCheckBox, "audioProSettingChanged");
    clicked(mAudioProNormalizeSettingsButton, "audioProNormalizeSettings");
    clicked(mAudioProRetainVideoTracksCheckBox, "audioProSettingChanged");
    clicked(mAudioProForceSampleRateCheckBox, "audioProSettingChanged");
    clicked(mAudioProForceSampleRateSettingsButton, "audioProForceSampleRateSettings");
    clicked(mMetadataProduceMetadataCheckBox, "metadataSettingChanged");

    mGeneralProDestinationMatrix->setTarget(this, "generalProSettingChanged");
    clicked(mGeneralProDestinationSetPathButton, "generalProSetDestination");
    clicked(mGeneralProRetainOriginalFolderStructureCheckBox, "generalProSettingChanged");
    clicked(mGeneralProOpenWithCheckBox, "generalProSettingChanged");
    mPortionExportSelectionMatrix->setTarget(this, "portionSettingChanged");
    clicked(mPortionExportSpecifiedPortionSettingsButton, "portionExportSpecifiedPortionSettings");
    clicked(mPortionExportRegionsSettingsButton, "portionExportRegionsSettings");
    clicked(mPortionExportLoopsSettingsButton, "portionExportLoopsSettings");
    clicked(mPortionLimitFilenameLengthCheckBox, "portionSettingChanged");
    clicked(mAudioNormalizeCheckBox, "audioSettingChanged");
    // The handler runs once when the user lets go of the slider, not at every step of the drag,
    // and setting the value from code does not set it off.
    connect(mAudioNormalizeSlider, &QSlider::sliderReleased, this,
            [this] { audioSettingChanged(mAudioNormalizeSlider); });
    clicked(mPluginsClearPipelineButton, "pluginsClearPipeline");
    clicked(mPluginsExtendAudioToKeepTailsCheckBox, "pluginsSettingChanged");
    clicked(mPluginsExtendAudioToKeepTailsSettingsButton, "pluginsExtendAudioToKeepTailsSettings");

    // The signal comes just before the menu appears, so whatever menuNeedsUpdate changes is
    // already visible in it, at every opening.
    connect(presetActionMenu, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(presetActionMenu); });
    // A QTabWidget also emits this signal when adding or removing pages changes the current one.
    // The flag keeps such changes during the set-up from reaching the listener as if the user had
    // switched tabs.
    connect(mMainTabView, &QTabWidget::currentChanged, this, [this] {
        if (mInitialised)
            tellListener(kDisplayChanged);
    });
}
