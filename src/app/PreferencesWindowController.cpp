/*
 * Runs a tabbed settings dialog whose controls are built once, loaded from the stored preferences
 * each time showWindow runs, and written back when OK is clicked. The column choices and the
 * rapid-convert settings are edited in working copies: OK applies and saves them, Cancel reverts
 * or drops them, while the naming and split-file panels commit or cancel their own. The two column
 * lists are item models over configurator trees; a clicked box changes the tree, and the boxes are
 * then set again from it. showWindow has to come before OK, because until then the controls hold
 * no stored values. Other parts of the program are notified after the whole set has been stored.
 */
#include "app/PreferencesWindowController.h"

#include "app/AudioRapidConvertWindowController.h"

#include "jobs/session/CAudioConvertSession.h"
#include "jobs/session/CSearchSession.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioDisplaySettings.h"
#include "library/CDatabase.h"
#include "library/CDatabaseMetadataItems.h"
#include "library/CMetadataItemViewInfos.h"
#include "library/CMetadataRegistry.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "panels/NamingOptionsViewController.h"
#include "panels/PanelTexts.h"
#include "panels/PreferencesPaneSupport.h"
#include "panels/SplitAudioFileExtensionSetsViewController.h"
#include "views/CStringsTable.h"
#include "views/FocusChainOrder.h"
#include "views/HYAlert.h"
#include "views/HYMediaAssetsOutlineView.h"
#include "views/HYOutlineView.h"
#include "views/HYTableView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Names the strings table where setColumnChoice finds its alert; the titles in the panes go
// through text() instead.
const QString kTable = QStringLiteral("PreferencesWindow");

using preferencespane::text;

// A pop-up whose items are the comma-separated titles of the key, item index = stored value.
QComboBox* popUp(QWidget* parent, const char* name, const char* itemsKey)
{
    // The text is split at each comma, so a title can't contain one, and a translation has to keep
    // the number and order of the titles: "A,B,C" gives the stored values 0, 1 and 2.
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->addItems(text(itemsKey).split(QLatin1Char(',')));
    return box;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* titleKey)
{
    auto* box = new QCheckBox(text(titleKey), parent);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}

// The internal sample rates by pop-up index; the last item is the stored default of "no fixed rate".
constexpr const std::array<Float32, 7>& kInternalSampleRates = kProcessingSampleRateChoices;

// Holds one set of callbacks for the whole program, created on the first call. It belongs to no
// window, so the callbacks can be set before a preferences window exists.
PreferencesWindowController::SUpdateNotices& updateNotices()
{
    static PreferencesWindowController::SUpdateNotices notices;
    return notices;
}

// Reads back the node pointer that fillColumnList puts in every cell of a row. The model doesn't
// own the node, so the configurator tree has to live as long as the model that shows it. The role
// and the pointer type must match the ones used when storing, since a void pointer carries no type
// to check.
const CMetadataItemViewInfoConfigurator* nodeOf(const QStandardItem* item)
{
    return static_cast<const CMetadataItemViewInfoConfigurator*>(item->data(Qt::UserRole + 1).value<void*>());
}

// Turns the results of displayedState and searchedState into box states: 1 is checked, 0 is
// unchecked, and -1, like any other number, is partly checked.
Qt::CheckState checkState(int state)
{
    return state == 1 ? Qt::Checked : state == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
}

} // namespace

// Replaces the whole set, so a callback left empty in the new set is no longer called. OK tests
// each one before calling it.
void PreferencesWindowController::setUpdateNotices(SUpdateNotices notices)
{
    updateNotices() = std::move(notices);
}

// Creates the controls without loading them; their values come with showWindow.
PreferencesWindowController::PreferencesWindowController(QWidget* parent) : HYWindow(parent)
{
    setObjectName(QStringLiteral("BRPreferencesWindow"));
    setWindowTitle(text("preferencesWindowTitle"));
    buildView();
}

// Defined here because deleting what a unique_ptr holds needs the complete type, and this source
// includes the headers of the settings and configurator types.
PreferencesWindowController::~PreferencesWindowController() = default;

// ---------------------------------------------------------------------------------------------------------
// Layout.

void PreferencesWindowController::buildView()
{
    // The tabs are added in the order in which they appear, which is also the order turnPane steps
    // through. The panes are made without a parent because addTab gives them one.
    auto* layout = new QVBoxLayout(this);
    mTabView = new QTabWidget(this);
    mTabView->setObjectName(QStringLiteral("mTabView"));
    layout->addWidget(mTabView, 1);

    mTabView->addTab(buildGeneralPane(), text("generalPaneTitle"));

    // An empty holder: the layout is installed on the widget by its constructor, and showWindow
    // later adds the controller's view through layout(). The split-file and rapid-convert holders
    // work the same way.
    mGeneralNamingOptionsParentView = new QWidget;
    mGeneralNamingOptionsParentView->setObjectName(QStringLiteral("mGeneralNamingOptionsParentView"));
    new QVBoxLayout(mGeneralNamingOptionsParentView);
    mGeneralNamingOptionsViewController = new NamingOptionsViewController(this);
    mTabView->addTab(mGeneralNamingOptionsParentView, text("namingPaneTitle"));

    mGeneralSplitAudioFileExtensionSetsParentView = new QWidget;
    mGeneralSplitAudioFileExtensionSetsParentView->setObjectName(
        QStringLiteral("mGeneralSplitAudioFileExtensionSetsParentView"));
    new QVBoxLayout(mGeneralSplitAudioFileExtensionSetsParentView);
    mGeneralSplitAudioFileExtensionSetsViewController = new SplitAudioFileExtensionSetsViewController(this);
    mTabView->addTab(mGeneralSplitAudioFileExtensionSetsParentView, text("splitFilesPaneTitle"));

    mTabView->addTab(buildDatabasePane(), text("databasePaneTitle"));
    // The outline view is made inside the call and handed back through the member passed by
    // reference. It has no model, and so no rows, until showWindow runs for the first time.
    mTabView->addTab(buildColumnsPane(mSearchOutlineView, "mSearchOutlineView"), text("searchPaneTitle"));
    mTabView->addTab(buildConvertPane(), text("convertPaneTitle"));

    mRapidConvertParentView = new QWidget;
    mRapidConvertParentView->setObjectName(QStringLiteral("mRapidConvertParentView"));
    new QVBoxLayout(mRapidConvertParentView);
    mRapidConvertMediaAssetProcessSettingsViewController = new MediaAssetProcessSettingsViewController(this);
    mTabView->addTab(mRapidConvertParentView, text("rapidConvertPaneTitle"));

    auto* buttons = new QDialogButtonBox(this);
    // The roles let Qt place the two buttons in the order usual on the platform. Their clicks are
    // connected directly to the save and cancel methods below, not to the box's accepted and
    // rejected signals.
    mOKButton = buttons->addButton(text("okButtonTitle"), QDialogButtonBox::AcceptRole);
    mOKButton->setObjectName(QStringLiteral("mOKButton"));
    mOKButton->setDefault(true);
    mCancelButton = buttons->addButton(text("cancelButtonTitle"), QDialogButtonBox::RejectRole);
    mCancelButton->setObjectName(QStringLiteral("mCancelButton"));
    layout->addWidget(buttons);
    // Keyboard order: the tabs and the pane they show, then OK and Cancel. The naming, split-file and
    // rapid-convert panes are filled as the window first shows, and the last makes controls again as its
    // settings change; the keeper holds them in their place rather than after the window's buttons.
    new FocusChainOrder(this, {mTabView, buttons});
    connect(mOKButton, &QPushButton::clicked, this, [this] { closeWindowAndSaveChanges(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { closeWindow(); });
    // Ctrl+Tab and Ctrl+Shift+Tab turn the panes from wherever the keyboard is, as in any tabbed dialog.
    // The tab widget sees those keys only from its own controls, not from OK and Cancel, and the rapid
    // convert pane's own pages would take them first: the window takes them before any control does.
    // Ctrl+Shift+Tab comes as Backtab, with Shift or (some keyboards) without. The X11 key map offers a
    // key under several of those names at once, and a key that matches several sequences reaches the
    // shortcut as ambiguous: each direction answers both ways.
    auto addPaneKeys = [this](const QList<QKeySequence>& keys, int step) {
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        connect(shortcut, &QShortcut::activated, this, [this, step] { turnPane(step); });
        connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, step] { turnPane(step); });
    };
    addPaneKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab)}, 1);
    addPaneKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                 QKeySequence(Qt::CTRL | Qt::Key_Backtab)},
                -1);
    resize(760, 600);
}

// Moves step panes on, wrapping at both ends and passing over disabled tabs, and takes the
// keyboard focus along if it was inside the pane that goes away.
void PreferencesWindowController::turnPane(int step)
{
    const int count = mTabView->count();
    int pane = mTabView->currentIndex();
    for (int pass = 0; pass < count; ++pass) {
        // The count is added because % keeps the sign of a negative number in C++: with 7 panes,
        // going back from pane 0 gives (0 - 1 + 7) % 7 = 6, where -1 % 7 would stay -1. After
        // count passes the index is back where it began, so the loop ends even if no other pane is
        // enabled.
        pane = (pane + step + count) % count;
        if (mTabView->isTabEnabled(pane))
            break;
    }
    // The keyboard stays on the tab bar or the window's buttons; from a control of the pane that goes
    // away it moves to the first control of the pane shown, or the tab bar when that pane has none.
    QWidget* focus = QApplication::focusWidget();
    QTabBar* tabs = mTabView->tabBar();
    // Worked out before the pane changes, because hiding the old pane takes the focus away from
    // its controls. The tab bar is a descendant of the tab widget too, so it has to be excluded by
    // name.
    const bool focusInPane = (focus != nullptr) && (focus != tabs) && mTabView->isAncestorOf(focus);
    mTabView->setCurrentIndex(pane);
    if (!focusInPane)
        return;
    QWidget* shown = mTabView->currentWidget();
    // The focus chain is a ring, so the walk starts at the tab bar and ends when it comes round to
    // it. It needs the new pane to be current already, since controls on a hidden pane aren't
    // visible. Widgets with a focus proxy are skipped because they would pass the focus on to
    // another widget.
    for (QWidget* next = tabs->nextInFocusChain(); next != tabs; next = next->nextInFocusChain()) {
        if (shown->isAncestorOf(next) && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus) && (next->focusProxy() == nullptr)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    tabs->setFocus(Qt::TabFocusReason);
}

QWidget* PreferencesWindowController::buildGeneralPane()
{
    // Only makes the controls. showWindow gives them their values and closeWindowAndSaveChanges
    // reads them back, so a setting added here needs a line in both of those as well.
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("generalPane"));
    auto* layout = new QVBoxLayout(pane);

    auto* importBox = new QGroupBox(text("importGroupTitle"), pane);
    auto* importForm = new QFormLayout(importBox);
    mGeneralImportSpotlightCommentsCheckBox =
        checkBox(importBox, "mGeneralImportSpotlightCommentsCheckBox", "importSpotlightCommentsTitle");
    importForm->addRow(mGeneralImportSpotlightCommentsCheckBox);
    mGeneralImportErrorReportingPopUpButton =
        popUp(importBox, "mGeneralImportErrorReportingPopUpButton", "importErrorReportingItems");
    importForm->addRow(text("importErrorReportingTitle"), mGeneralImportErrorReportingPopUpButton);
    layout->addWidget(importBox);

    auto* displayBox = new QGroupBox(text("displayGroupTitle"), pane);
    auto* displayForm = new QFormLayout(displayBox);
    mGeneralDisplayTimeReferencePopUpButton =
        popUp(displayBox, "mGeneralDisplayTimeReferencePopUpButton", "timeReferenceItems");
    displayForm->addRow(text("timeReferenceTitle"), mGeneralDisplayTimeReferencePopUpButton);
    mGeneralDisplayHelpInAssetListCheckBox =
        checkBox(displayBox, "mGeneralDisplayHelpInAssetListCheckBox", "displayHelpInAssetListTitle");
    displayForm->addRow(mGeneralDisplayHelpInAssetListCheckBox);
    layout->addWidget(displayBox);

    auto* editingBox = new QGroupBox(text("editingGroupTitle"), pane);
    auto* editingForm = new QFormLayout(editingBox);
    mGeneralEditingDoubleClickInAssetListPopUpButton =
        popUp(editingBox, "mGeneralEditingDoubleClickInAssetListPopUpButton", "assetListDoubleClickItems");
    editingForm->addRow(text("assetListDoubleClickTitle"), mGeneralEditingDoubleClickInAssetListPopUpButton);
    mGeneralEditingDoubleClickInOtherListsPopUpButton =
        popUp(editingBox, "mGeneralEditingDoubleClickInOtherListsPopUpButton", "otherListsDoubleClickItems");
    editingForm->addRow(text("otherListsDoubleClickTitle"),
                        mGeneralEditingDoubleClickInOtherListsPopUpButton);
    layout->addWidget(editingBox);

    auto* playbackBox = new QGroupBox(text("playbackGroupTitle"), pane);
    auto* playbackRow = new QHBoxLayout(playbackBox);
    playbackRow->addWidget(new QLabel(text("readAheadBufferSizeTitle"), playbackBox));
    mGeneralPlaybackReadAheadBufferSizeSlider = new QSlider(Qt::Horizontal, playbackBox);
    mGeneralPlaybackReadAheadBufferSizeSlider->setObjectName(
        QStringLiteral("mGeneralPlaybackReadAheadBufferSizeSlider"));
    // Milliseconds: from a short buffer for quick starts to two seconds for slow disks.
    mGeneralPlaybackReadAheadBufferSizeSlider->setRange(50, 2000);
    // One step of 10 ms changes the last digit of the time shown beside the slider, which has two
    // decimals.
    mGeneralPlaybackReadAheadBufferSizeSlider->setSingleStep(10);
    mGeneralPlaybackReadAheadBufferSizeSlider->setPageStep(250);
    playbackRow->addWidget(mGeneralPlaybackReadAheadBufferSizeSlider, 1);
    // The time is set with the slider; beside it, it is only shown: plain text, not a box that looks as
    // if it took typing. Wide enough for the longest time, so the slider keeps its length as it moves.
    mGeneralPlaybackReadAheadBufferSizeTextField = new QLabel(playbackBox);
    mGeneralPlaybackReadAheadBufferSizeTextField->setObjectName(
        QStringLiteral("mGeneralPlaybackReadAheadBufferSizeTextField"));
    mGeneralPlaybackReadAheadBufferSizeTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mGeneralPlaybackReadAheadBufferSizeTextField->setMinimumWidth(
        mGeneralPlaybackReadAheadBufferSizeTextField->fontMetrics().horizontalAdvance(
            QStringLiteral("0.00s")));
    playbackRow->addWidget(mGeneralPlaybackReadAheadBufferSizeTextField);
    // Connected after the range is set, so the slider's move from 0 to its minimum of 50 calls
    // nothing while the label doesn't exist yet.
    connect(mGeneralPlaybackReadAheadBufferSizeSlider, &QSlider::valueChanged, this,
            [this] { generalPlaybackReadAheadBufferSizeSliderChanged(); });
    layout->addWidget(playbackBox);

    auto* processingBox = new QGroupBox(text("processingGroupTitle"), pane);
    auto* processingForm = new QFormLayout(processingBox);
    mGeneralProcessingLogErrorsAndContinueProcessingCheckBox =
        checkBox(processingBox, "mGeneralProcessingLogErrorsAndContinueProcessingCheckBox",
                 "logErrorsAndContinueTitle");
    processingForm->addRow(mGeneralProcessingLogErrorsAndContinueProcessingCheckBox);
    mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox =
        checkBox(processingBox, "mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox",
                 "processingInfoInSpotlightCommentsTitle");
    processingForm->addRow(mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox);
    mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox =
        checkBox(processingBox, "mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox",
                 "makeOutputFormatValidTitle");
    processingForm->addRow(mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox);
    mGeneralProcessingSplitFilesNamingPopUpButton =
        popUp(processingBox, "mGeneralProcessingSplitFilesNamingPopUpButton", "splitFilesNamingItems");
    processingForm->addRow(text("splitFilesNamingTitle"), mGeneralProcessingSplitFilesNamingPopUpButton);
    mGeneralProcessingSampleRatePopUpButton =
        popUp(processingBox, "mGeneralProcessingSampleRatePopUpButton", "sampleRateItems");
    processingForm->addRow(text("sampleRateTitle"), mGeneralProcessingSampleRatePopUpButton);
    layout->addWidget(processingBox);
    layout->addStretch();

    // The groups can be taller than the window, so the pane is put in a scroll area, which takes
    // ownership of it and keeps it as wide as the view. The caller gets the scroll area, and that
    // becomes the tab's page.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(pane);
    return scroll;
}

QWidget* PreferencesWindowController::buildDatabasePane()
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("databasePane"));
    auto* layout = new QVBoxLayout(pane);
    auto* titlesBox = new QGroupBox(text("userColumnTitlesGroupTitle"), pane);
    auto* grid = new QGridLayout(titlesBox);
    // Three columns of ten, numbered down each column, so that Tab walks them in number order.
    for (int index = 0; index < kUserColumnCount; ++index) {
        auto* field = new QLineEdit(titlesBox);
        field->setObjectName(QStringLiteral("mDatabaseMetadataColumnTitle%1TextField").arg(index + 1));
        mDatabaseMetadataColumnTitleTextFields[size_t(index)] = field;
        // Each block of ten takes two grid columns, one for the number and one for the field.
        // Index 12, for example, is shown as 13 in row 2, with its number in grid column 2 and its
        // field in grid column 3.
        int column = (index / 10) * 2;
        grid->addWidget(new QLabel(QString::number(index + 1), titlesBox), index % 10, column);
        grid->addWidget(field, index % 10, column + 1);
        // Links each field to the one before it. The first field has no predecessor and keeps its
        // place in the chain.
        if (index > 0)
            setTabOrder(mDatabaseMetadataColumnTitleTextFields[size_t(index - 1)], field);
    }
    layout->addWidget(titlesBox);
    mDatabaseAnalyzeAssetsCheckBox =
        checkBox(pane, "mDatabaseAnalyzeAssetsCheckBox", "databaseAnalyzeAssetsTitle");
    layout->addWidget(mDatabaseAnalyzeAssetsCheckBox);
    layout->addStretch();
    return pane;
}

QWidget* PreferencesWindowController::buildColumnsPane(HYOutlineView*& outlineView, const char* name)
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    // Sets the caller's member through the reference, so fillColumnList can later find the view
    // and attach a model to it.
    outlineView = new HYOutlineView(pane);
    outlineView->setObjectName(QString::fromUtf8(name));
    layout->addWidget(outlineView, 1);
    return pane;
}

QWidget* PreferencesWindowController::buildConvertPane()
{
    QWidget* pane = buildColumnsPane(mConvertOutlineView, "mConvertOutlineView");
    // The cast relies on buildColumnsPane using a vertical box layout. The two check boxes go
    // below the list, which has the only stretch and so takes the spare height.
    auto* layout = static_cast<QVBoxLayout*>(pane->layout());
    mConvertAnalyzeImportedAssetsCheckBox =
        checkBox(pane, "mConvertAnalyzeImportedAssetsCheckBox", "convertAnalyzeImportedAssetsTitle");
    layout->addWidget(mConvertAnalyzeImportedAssetsCheckBox);
    mConvertDisplayAlertForUnsavedChangesCheckBox =
        checkBox(pane, "mConvertDisplayAlertForUnsavedChangesCheckBox", "convertDisplaySaveAlertTitle");
    layout->addWidget(mConvertDisplayAlertForUnsavedChangesCheckBox);
    return pane;
}

// ---------------------------------------------------------------------------------------------------------
// Transfers between controls and preferences.

void PreferencesWindowController::setCheckBoxValueFromPref(QCheckBox* checkBox, const SUInt32Pref& pref)
{
    // Only a stored 1 shows as checked. Another value, such as 2, shows as unchecked and becomes 0
    // when OK writes the box back.
    checkBox->setChecked(CPreferences::getSInt32(pref) == 1);
}

void PreferencesWindowController::setPrefValueFromCheckBox(const SUInt32Pref& pref, QCheckBox* checkBox)
{
    CPreferences::set(pref, SInt32(checkBox->isChecked() ? 1 : 0));
}

void PreferencesWindowController::setPopUpButtonValueFromPref(QComboBox* popUpButton, const SUInt32Pref& pref)
{
    // The stored number is the item's index, so the order of the titles is part of the stored
    // format: inserting a title in the middle would change the meaning of values already saved.
    popUpButton->setCurrentIndex(CPreferences::getSInt32(pref));
}

void PreferencesWindowController::setPrefValueFromPopUpButton(const SUInt32Pref& pref, QComboBox* popUpButton)
{
    CPreferences::set(pref, SInt32(popUpButton->currentIndex()));
}

void PreferencesWindowController::generalPlaybackReadAheadBufferSizeSliderChanged()
{
    // The slider counts milliseconds and the label shows seconds: 1250 becomes "1.25s". A value
    // between two hundredths is rounded in the label only, so 1234 reads "1.23s" and is still
    // saved as 1.234. The decimal sign is a point in every locale, because asprintf doesn't use
    // the locale.
    mGeneralPlaybackReadAheadBufferSizeTextField->setText(
        QString::asprintf("%1.2fs", mGeneralPlaybackReadAheadBufferSizeSlider->value() / 1000.0));
}

// Enables the close item, after giving it this window's title for it, and disables whatever other
// item is passed in.
void PreferencesWindowController::validateMenuItem(QAction* item, bool isCloseWindowItem) const
{
    if (isCloseWindowItem)
        item->setText(text("closeWindowMenuItemTitle"));
    item->setEnabled(isCloseWindowItem);
}

// ---------------------------------------------------------------------------------------------------------
// Showing.

void PreferencesWindowController::showWindow()
{
    // Each call loads the controls afresh, so values left in them by a cancelled visit are
    // overwritten. The column trees and their models are made on the first call only; later calls
    // just refresh the boxes.
    CHYMetadataRegistry& registry = CDatabase::getMetadataRegistry();

    setCheckBoxValueFromPref(mGeneralImportSpotlightCommentsCheckBox, kPrefImportSpotlightComments);
    setPopUpButtonValueFromPref(mGeneralImportErrorReportingPopUpButton, kPrefImportErrorReporting);
    // This value goes through the display settings and not straight to a preference. The unit's
    // number is used as the item index here and turned back into a unit on OK, so the titles must
    // follow the order of the units.
    mGeneralDisplayTimeReferencePopUpButton->setCurrentIndex(int(CAudioDisplaySettings::getDefaultHUnits()));
    setCheckBoxValueFromPref(mGeneralDisplayHelpInAssetListCheckBox, kPrefDisplayHelpInAssetList);
    // A double-click action the window doesn't offer (a hand-edited file) does nothing in the lists: it shows
    // as "Does nothing", the first entry, rather than as a blank pop-up.
    const UInt32 assetListAction = HYMediaAssetsOutlineView::doubleClickAction();
    mGeneralEditingDoubleClickInAssetListPopUpButton->setCurrentIndex(
        (assetListAction < UInt32(mGeneralEditingDoubleClickInAssetListPopUpButton->count()))
            ? int(assetListAction)
            : 0);
    // One pop-up serves outline and table views. Reading the outline views' action is enough,
    // because OK gives the same number to both.
    const UInt32 otherListsAction = HYOutlineView::doubleClickAction();
    mGeneralEditingDoubleClickInOtherListsPopUpButton->setCurrentIndex(
        (otherListsAction < UInt32(mGeneralEditingDoubleClickInOtherListsPopUpButton->count()))
            ? int(otherListsAction)
            : 0);
    // Rounding keeps a time such as 0.29 s, which isn't exact in binary, from losing a millisecond
    // on its way to an integer. The slider limits the result to its range: a stored 3.0 s gives
    // 3000 and shows as 2000, and OK then saves 2.0.
    mGeneralPlaybackReadAheadBufferSizeSlider->setValue(
        int(std::lround(CPreferences::getDouble(kPrefReadAheadBufferTime) * 1000.0)));
    // The slider sends valueChanged only when its value really changes. On a first show with 0.05
    // s stored it already stands at 50, so without this call the label would stay empty.
    generalPlaybackReadAheadBufferSizeSliderChanged();
    setCheckBoxValueFromPref(mGeneralProcessingLogErrorsAndContinueProcessingCheckBox,
                             kPrefLogErrorsAndContinue);
    setCheckBoxValueFromPref(mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox,
                             kPrefProcessingInfoInSpotlightComments);
    setCheckBoxValueFromPref(mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox,
                             kPrefAutoBoundOutputFormat);
    setPopUpButtonValueFromPref(mGeneralProcessingSplitFilesNamingPopUpButton, kPrefSplitFilesNaming);
    if (mGeneralProcessingSampleRatePopUpButton != nullptr) {
        Float32 rate = CPreferences::getFloat(kPrefInternalSampleRate);
        // Starts at the last item, which then stands for a rate the table doesn't have. The loop
        // leaves that item out for the same reason: with 7 rates it compares indexes 0 to 5.
        // Comparing floats exactly works for rates saved from this table.
        int index = int(kInternalSampleRates.size()) - 1;
        for (size_t item = 0; item + 1 < kInternalSampleRates.size(); ++item)
            if (kInternalSampleRates[item] == rate)
                index = int(item);
        mGeneralProcessingSampleRatePopUpButton->setCurrentIndex(index);
    }

    // Adding the view to the layout also makes the holder its parent, so the parent test keeps a
    // later show from adding it a second time. The naming and rapid-convert views are handled the
    // same way.
    QWidget* extensionSetsView = mGeneralSplitAudioFileExtensionSetsViewController->view();
    if (extensionSetsView->parentWidget() != mGeneralSplitAudioFileExtensionSetsParentView)
        mGeneralSplitAudioFileExtensionSetsParentView->layout()->addWidget(extensionSetsView);
    QWidget* namingView = mGeneralNamingOptionsViewController->view();
    if (namingView->parentWidget() != mGeneralNamingOptionsParentView)
        mGeneralNamingOptionsParentView->layout()->addWidget(namingView);

    // Columns are numbered from 1 and the fields are indexed from 0. A number without a registry
    // item gives an empty field, and OK passes over that number too.
    for (UInt32 number = 1; number <= kUserColumnCount; ++number) {
        const CMetadataItem* item = registry.getItem(getDatabaseUserItemID(number));
        mDatabaseMetadataColumnTitleTextFields[number - 1]->setText(item ? toQString(item->getName(0))
                                                                         : QString());
    }
    setCheckBoxValueFromPref(mDatabaseAnalyzeAssetsCheckBox, kPrefDatabaseAnalyzeAssets);

    // The tree of pending choices is kept between visits, since the model's cells point into it.
    // Cancel reverts it and OK applies it, so neither has to build it again.
    if (!mSearchMetadataItemViewInfoConfigurators) {
        mSearchMetadataItemViewInfoConfigurators = std::make_unique<CMetadataItemViewInfoConfigurators>(
            CMetadataItemViewInfos::getSearchColumnSettings());
        fillColumnList(true);
    }
    // Needed after the first fill as well as on later shows: fillColumnList makes the cells
    // checkable but gives them no state, and a cell without a state shows no box.
    refreshColumnStates(true);
    if (!mConvertMetadataItemViewInfoConfigurators) {
        mConvertMetadataItemViewInfoConfigurators = std::make_unique<CMetadataItemViewInfoConfigurators>(
            CMetadataItemViewInfos::getConvertColumnSettings());
        fillColumnList(false);
    }
    refreshColumnStates(false);
    // OK may have been left disabled by a visit that was cancelled with nothing searched.
    // Cancelling reverted those choices, so the button starts enabled again.
    mOKButton->setEnabled(true);

    setCheckBoxValueFromPref(mConvertAnalyzeImportedAssetsCheckBox, kPrefConvertAnalyzeImportedAssets);
    setCheckBoxValueFromPref(mConvertDisplayAlertForUnsavedChangesCheckBox, kPrefConvertDisplaySaveAlert);

    // Makes a working copy for this visit. OK writes it to the preferences and Cancel drops it
    // unsaved; the panel gets a plain pointer, so the window has to keep the copy alive while the
    // panel uses it.
    mRapidConvertSettings = std::make_unique<CMediaAssetProcessSettings>();
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(
        mRapidConvertSettings.get());
    mRapidConvertMediaAssetProcessSettingsViewController->setup(mRapidConvertSettings.get(), &registry, 0);
    QWidget* panel = mRapidConvertMediaAssetProcessSettingsViewController->view();
    if (panel->parentWidget() != mRapidConvertParentView)
        mRapidConvertParentView->layout()->addWidget(panel);

    show();
}

// ---------------------------------------------------------------------------------------------------------
// Column lists.

int PreferencesWindowController::displayedState(const CMetadataItemViewInfoConfigurator& node)
{
    // Any state that is neither on nor off becomes -1, which checkState shows as a partly checked
    // box.
    UInt32 state = node.getDisplayedState();
    return state == CMetadataItemViewInfoConfigurator::kStateOn    ? 1
           : state == CMetadataItemViewInfoConfigurator::kStateOff ? 0
                                                                   : -1;
}

// Same mapping as displayedState, for the searched column. Callers test hasSearchableItem first,
// because the cells of other nodes must stay without a box.
int PreferencesWindowController::searchedState(const CMetadataItemViewInfoConfigurator& node)
{
    UInt32 state = node.getSearchedState();
    return state == CMetadataItemViewInfoConfigurator::kStateOn    ? 1
           : state == CMetadataItemViewInfoConfigurator::kStateOff ? 0
                                                                   : -1;
}

// Builds the model of one list from its configurator tree, one row of three cells for each node,
// with child nodes below their parent. It runs once for each list, and the check states are left
// to refreshColumnStates.
void PreferencesWindowController::fillColumnList(bool searchList)
{
    HYOutlineView* outline = searchList ? mSearchOutlineView : mConvertOutlineView;
    // A reference to the pointer, so the new model is stored in the member of the chosen list and
    // not just in a local variable.
    QStandardItemModel*& model = searchList ? mSearchModel : mConvertModel;
    const CMetadataItemViewInfoConfigurators& tree =
        searchList ? *mSearchMetadataItemViewInfoConfigurators : *mConvertMetadataItemViewInfoConfigurators;
    model = new QStandardItemModel(0, 3, this);
    // The labels have to follow the order of the EColumn values, which also index the cells of a
    // row below.
    model->setHorizontalHeaderLabels(
        {text("metadataIDColumnTitle"), text("displayedColumnTitle"), text("searchedColumnTitle")});
    // A std::function and not a plain lambda, so that the body can call itself by name for the
    // children. It captures by reference, which is fine because it isn't kept after this method
    // returns.
    std::function<void(QStandardItem*, const CMetadataItemViewInfoConfigurators&)> add =
        [&](QStandardItem* parent, const CMetadataItemViewInfoConfigurators& nodes) {
            for (UInt32 index = 0; index < nodes.getCount(); ++index) {
                CMetadataItemViewInfoConfigurator* node = nodes[index];
                QList<QStandardItem*> row;
                for (int column = 0; column < 3; ++column) {
                    auto* item = new QStandardItem;
                    // Each of the three cells gets the pointer, so the node can be found from
                    // whichever cell reports a change.
                    item->setData(QVariant::fromValue<void*>(node), Qt::UserRole + 1);
                    // A new item can be edited by default. Setting the flags without the editable
                    // one keeps the names and the box cells from opening a text editor.
                    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                    row.append(item);
                }
                row[kMetadataIDColumn]->setText(toQString(node->getName()));
                row[kDisplayedColumn]->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                                                Qt::ItemIsUserCheckable);
                // Only nodes with an item the search can look at have a searched box; the others an empty
                // cell.
                if (node->hasSearchableItem())
                    row[kSearchedColumn]->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                                                   Qt::ItemIsUserCheckable);
                if (parent)
                    parent->appendRow(row);
                else
                    model->appendRow(row);
                // Children hang below the first cell of the row. refreshColumnStates depends on
                // this when it goes down through the index in column 0.
                add(row[0], node->getChildren());
            }
        };
    mFillingColumns = true;
    add(nullptr, tree);
    mFillingColumns = false;
    // The header has sections only once a model is attached, so the resize modes are set after
    // this call.
    outline->setModel(model);
    outline->header()->setSectionResizeMode(kMetadataIDColumn, QHeaderView::Stretch);
    outline->header()->setStretchLastSection(false);
    // Connected last, so that filling the model doesn't reach columnItemChanged.
    connect(model, &QStandardItemModel::itemChanged, this,
            [this, searchList](QStandardItem* item) { columnItemChanged(searchList, item); });
}

// Copies the states from the configurator tree to the boxes, never the other way. The whole tree
// is walked, so rows whose state depends on another node's choice follow it.
void PreferencesWindowController::refreshColumnStates(bool searchList)
{
    QStandardItemModel* model = searchList ? mSearchModel : mConvertModel;
    // A list has no model before the first showWindow, and closeWindow calls this without
    // checking.
    if (model == nullptr)
        return;
    // setCheckState sends itemChanged just as a click does. Without the flag a refreshed box would
    // be taken for a choice of the user, and a partly checked one, which doesn't count as checked,
    // would switch its node off.
    mFillingColumns = true;
    std::function<void(const QModelIndex&)> refresh = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            QModelIndex index = model->index(row, 0, parent);
            QStandardItem* displayed = model->itemFromIndex(index.siblingAtColumn(kDisplayedColumn));
            const CMetadataItemViewInfoConfigurator* node = nodeOf(displayed);
            displayed->setCheckState(checkState(displayedState(*node)));
            QStandardItem* searched = model->itemFromIndex(index.siblingAtColumn(kSearchedColumn));
            // Giving a state to a cell of another node would make a box appear in it, though there
            // is nothing to search.
            if (node->hasSearchableItem())
                searched->setCheckState(checkState(searchedState(*node)));
            refresh(index);
        }
    };
    refresh(QModelIndex());
    mFillingColumns = false;
}

// Receives the changes of one list's items and passes on those made to a box. Changes made while
// the boxes are being refreshed, and those in the name column, are ignored.
void PreferencesWindowController::columnItemChanged(bool searchList, QStandardItem* item)
{
    if (mFillingColumns || (item->column() != kDisplayedColumn && item->column() != kSearchedColumn))
        return;
    // The nodes were stored from non-const pointers and only nodeOf adds the const, so removing it
    // here is valid.
    auto* node = const_cast<CMetadataItemViewInfoConfigurator*>(nodeOf(item));
    // The state, node and column are copied into the queued call, so that call doesn't depend on
    // the item. Having the window as its context, the call is dropped if the window is destroyed
    // first.
    bool on = item->checkState() == Qt::Checked;
    // The model's own signal: the states are refreshed once the box has finished its change.
    QMetaObject::invokeMethod(
        this,
        [this, searchList, node, column = EColumn(item->column()), on] {
            setColumnChoice(searchList, node, column, on);
        },
        Qt::QueuedConnection);
}

void PreferencesWindowController::setColumnChoice(bool searchList, CMetadataItemViewInfoConfigurator* node,
                                                  EColumn column, bool on)
{
    // Both setters change the pending choices only. The settings themselves stay as they were
    // until OK calls apply, and Cancel can still revert.
    if (column == kDisplayedColumn) {
        node->setDisplayed(on);
    } else if (column == kSearchedColumn) {
        node->setSearched(on);
        // A search with nothing to look at finds nothing: OK waits until some item is searched again.
        if (mSearchMetadataItemViewInfoConfigurators->hasSearchedItems()) {
            mOKButton->setEnabled(true);
        } else {
            // The boxes are brought up to date before the alert opens, so the list behind it
            // already shows the choice it is about. OK stays disabled until a later choice in the
            // searched column leaves something to search, or until the window is shown again; a
            // displayed box doesn't change it.
            refreshColumnStates(searchList);
            mOKButton->setEnabled(false);
            HYAlert::showAppModal(HYAlert::kStyleWarning,
                                  SAlertKeys::fromStem(kTable, QStringLiteral("noSearchItemsSelected")), {});
            return;
        }
    }
    refreshColumnStates(searchList);
}

// ---------------------------------------------------------------------------------------------------------
// OK and Cancel.

void PreferencesWindowController::releaseRapidConvertSettings()
{
    // The panel stays alive with the window and follows notices ('NORU') while hidden: it is pointed at
    // a record of the window's own before the working copy goes.
    if (!mIdleSettings) {
        mIdleSettings = std::make_unique<CMediaAssetProcessSettings>();
        AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(mIdleSettings.get());
    }
    // This has to come before the reset below, which frees the record the panel was using.
    mRapidConvertMediaAssetProcessSettingsViewController->setup(mIdleSettings.get(),
                                                                &CDatabase::getMetadataRegistry(), 0);
    mRapidConvertSettings.reset();
}

// Stores the controls and working copies as one set of changes, then sends the notices and closes.
// The order matters: the rapid-convert copy is saved before it is released, and listeners are told
// only when the preferences are complete.
void PreferencesWindowController::closeWindowAndSaveChanges()
{
    // Refuses to save while no item is searched, even if the method is called by something other
    // than the button. It returns before beginChanges, so no set of changes is left open.
    if (!mOKButton->isEnabled())
        return;
    // Opens the set of changes that endChanges closes further down. Code added between the two
    // must not return early, or the set would stay open.
    CPreferences::beginChanges();

    setPrefValueFromCheckBox(kPrefImportSpotlightComments, mGeneralImportSpotlightCommentsCheckBox);
    setPrefValueFromPopUpButton(kPrefImportErrorReporting, mGeneralImportErrorReportingPopUpButton);
    CAudioDisplaySettings::setDefaultHUnits(UInt32(mGeneralDisplayTimeReferencePopUpButton->currentIndex()));
    setPrefValueFromCheckBox(kPrefDisplayHelpInAssetList, mGeneralDisplayHelpInAssetListCheckBox);
    HYMediaAssetsOutlineView::setDoubleClickAction(
        UInt64(mGeneralEditingDoubleClickInAssetListPopUpButton->currentIndex()));
    UInt32 otherListsAction = UInt32(mGeneralEditingDoubleClickInOtherListsPopUpButton->currentIndex());
    HYOutlineView::setDoubleClickAction(otherListsAction);
    HYTableView::setDoubleClickAction(otherListsAction);
    // Back from milliseconds to the seconds that are stored: 1250 becomes 1.25.
    CPreferences::set(kPrefReadAheadBufferTime, mGeneralPlaybackReadAheadBufferSizeSlider->value() / 1000.0);
    setPrefValueFromCheckBox(kPrefLogErrorsAndContinue,
                             mGeneralProcessingLogErrorsAndContinueProcessingCheckBox);
    setPrefValueFromCheckBox(kPrefProcessingInfoInSpotlightComments,
                             mGeneralProcessingPutProcessingInfoInSpotlightCommentsCheckBox);
    setPrefValueFromCheckBox(kPrefAutoBoundOutputFormat,
                             mGeneralProcessingAutomaticallyMakeOutputFormatValidCheckBox);
    setPrefValueFromPopUpButton(kPrefSplitFilesNaming, mGeneralProcessingSplitFilesNamingPopUpButton);
    if (mGeneralProcessingSampleRatePopUpButton != nullptr) {
        // The index picks the rate from the same table showWindow searches. A pop-up without a
        // selection has index -1, which fails the range test and stores 0.
        int index = mGeneralProcessingSampleRatePopUpButton->currentIndex();
        Float32 rate = (index >= 0 && size_t(index) < kInternalSampleRates.size())
                           ? kInternalSampleRates[size_t(index)]
                           : 0;
        CPreferences::set(kPrefInternalSampleRate, rate);
    }

    // The two panels keep their own pending changes, so they are asked to commit while the set of
    // changes is still open.
    mGeneralSplitAudioFileExtensionSetsViewController->commitChanges();
    mGeneralNamingOptionsViewController->commitChanges();

    CHYMetadataRegistry& registry = CDatabase::getMetadataRegistry();
    for (UInt32 number = 1; number <= kUserColumnCount; ++number) {
        // The registry's user items are renamed in place; each keeps its title in its own preference.
        if (auto* item = const_cast<CMetadataItem*>(registry.getItem(getDatabaseUserItemID(number))))
            item->setName(toCString(mDatabaseMetadataColumnTitleTextFields[number - 1]->text()));
    }
    setPrefValueFromCheckBox(kPrefDatabaseAnalyzeAssets, mDatabaseAnalyzeAssetsCheckBox);

    // The column lists' cells are check boxes that change the pending choices at once: no edit is open.
    if (mSearchMetadataItemViewInfoConfigurators) {
        // apply has to come first: it moves the pending choices into the column settings, and
        // saveToPreferences writes those settings. The convert list below follows the same order.
        mSearchMetadataItemViewInfoConfigurators->apply();
        CMetadataItemViewInfos::getSearchColumnSettings().saveToPreferences();
    }
    if (mConvertMetadataItemViewInfoConfigurators) {
        mConvertMetadataItemViewInfoConfigurators->apply();
        CMetadataItemViewInfos::getConvertColumnSettings().saveToPreferences();
    }

    setPrefValueFromCheckBox(kPrefConvertAnalyzeImportedAssets, mConvertAnalyzeImportedAssetsCheckBox);
    setPrefValueFromCheckBox(kPrefConvertDisplaySaveAlert, mConvertDisplayAlertForUnsavedChangesCheckBox);

    // The copy exists only between showWindow and the close that follows, so there is nothing to
    // write outside that time.
    if (mRapidConvertSettings)
        AudioRapidConvertWindowController::setMediaAssetProcessSettingsToPreferences(
            mRapidConvertSettings.get());
    // Comes after the save above, because it frees the copy. On the first close it also loads the
    // idle record, which then gets the values just stored.
    releaseRapidConvertSettings();

    CPreferences::endChanges();

    // Sent after endChanges, so that a receiver reading the preferences finds the new values and
    // not a half-written set.
    CAudioConvertSession::postSettingsChanged();
    CDatabase::updateBackgroundAnalysis();
    CSearchSession::postSettingsChanged();
    if (updateNotices().mWaveformViewPreferencesWereUpdated)
        updateNotices().mWaveformViewPreferencesWereUpdated();
    if (updateNotices().mMediaInfosViewPreferencesWereUpdated)
        updateNotices().mMediaInfosViewPreferencesWereUpdated();
    HYMediaAssetsOutlineView::preferencesWereUpdated();

    // Closes with result 1, where closeWindow gives 0, so a caller can tell a save from a cancel.
    done(1);
}

// Drops the pending changes of this visit without writing preferences. Plain controls such as the
// check boxes and pop-ups keep what was entered, because showWindow loads them again next time.
void PreferencesWindowController::closeWindow()
{
    mGeneralSplitAudioFileExtensionSetsViewController->cancelChanges();
    mGeneralNamingOptionsViewController->cancelChanges();
    if (mSearchMetadataItemViewInfoConfigurators)
        mSearchMetadataItemViewInfoConfigurators->revert();
    if (mConvertMetadataItemViewInfoConfigurators)
        mConvertMetadataItemViewInfoConfigurators->revert();
    // Comes after the reverts, since the boxes are set from the trees; in the other order they
    // would keep the abandoned choices. With no model yet, both calls do nothing.
    refreshColumnStates(true);
    refreshColumnStates(false);
    // Frees the rapid-convert copy with its edits, after pointing the panel at the idle record, so
    // the hidden panel isn't left with a freed one.
    releaseRapidConvertSettings();
    done(0);
}
