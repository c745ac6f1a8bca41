/*
 * Runs the floating colour window: a preset pop-up with an action menu at the top, then one row
 * for each colour in the registry's groups. Colours and presets live in the registry; the pop-up,
 * the rows and the menu item's title are views that must be refreshed after a change. Choosing a
 * preset, editing a colour and the three preset actions all lead to reloadPresetPopUpButton, which
 * finds the matching preset and decides which actions are enabled. Pop-up indexes follow
 * mColorSets, shifted by one while mHasPlaceholder is set, so those three must change together.
 */
#include "panels/ColorWindowController.h"

#include "views/CPresenter.h"
#include "views/CStringsTable.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("ColorWindow");

QString sText(const char* key)
{
    return CStringsTable::getString(kTable, QString::fromLatin1(key));
}

// Ties a colour to the strings table key of its title. Both codes are compared in the lookup, so
// two groups may use the same colour code.
struct SColorTitle
{
    UInt32 mGroupID;
    UInt32 mColorID;
    const char* mKey;
};

// The order here has no effect on the window, whose rows follow the registry; the table is just
// searched. A newly registered colour needs an entry here to get a readable title.
const SColorTitle sColorTitles[] = {
    {'WIND', 'BGCo', "windowGroupBackgroundTitle"},
    {'PAEW', 'Back', "audioWaveformChannelGUIElementGroupBackgroundTitle"},
    {'PAEW', 'Fade', "audioWaveformChannelGUIElementGroupFadeTitle"},
    {'PAEW', 'FadL', "audioWaveformChannelGUIElementGroupFadeLineTitle"},
    {'PAEW', 'FadN', "audioWaveformChannelGUIElementGroupFadeNameTitle"},
    {'PAEW', 'Grid', "audioWaveformChannelGUIElementGroupGridTitle"},
    {'PAEW', 'Lege', "audioWaveformChannelGUIElementGroupLegendTitle"},
    {'PAEW', 'Loop', "audioWaveformChannelGUIElementGroupLoopTitle"},
    {'PAEW', 'LooL', "audioWaveformChannelGUIElementGroupLoopLineTitle"},
    {'PAEW', 'LooN', "audioWaveformChannelGUIElementGroupLoopNameTitle"},
    {'PAEW', 'Mark', "audioWaveformChannelGUIElementGroupMarkerTitle"},
    {'PAEW', 'MarN', "audioWaveformChannelGUIElementGroupMarkerNameTitle"},
    {'PAEW', 'Play', "audioWaveformChannelGUIElementGroupPlayheadTitle"},
    {'PAEW', 'Regn', "audioWaveformChannelGUIElementGroupRegionTitle"},
    {'PAEW', 'RegL', "audioWaveformChannelGUIElementGroupRegionLineTitle"},
    {'PAEW', 'RegN', "audioWaveformChannelGUIElementGroupRegionNameTitle"},
    {'PAEW', 'Sele', "audioWaveformChannelGUIElementGroupSelectionTitle"},
    {'PAEW', 'View', "audioWaveformChannelGUIElementGroupViewWindowTitle"},
    {'PAEW', 'Wave', "audioWaveformChannelGUIElementGroupWaveformTitle"},
};

// Takes the bytes from the highest down: 'Grid' is 0x47726964, so the shifts give G, r, i and d.
// This relies on the compiler putting the first character of such a literal in the highest byte,
// as the common ones do. The final 0 ends the string for fromLatin1.
QString sFourCharCode(UInt32 code)
{
    char text[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
    return QString::fromLatin1(text);
}

// A colour registered by another part of the program without a title here shows its code.
QString sColorTitle(UInt32 groupID, UInt32 colorID)
{
    for (const SColorTitle& title : sColorTitles)
        if ((title.mGroupID == groupID) && (title.mColorID == colorID))
            return sText(title.mKey);
    return sFourCharCode(colorID);
}

QString sGroupTitle(UInt32 groupID)
{
    if (groupID == CColorRegistry::kWindowColorGroupID)
        return sText("windowGroupTitle");
    if (groupID == 'PAEW')
        return sText("audioWaveformChannelGUIElementGroupTitle");
    // A group without a title gets an empty heading; its separator and rows are still made.
    return QString();
}

// OK and Cancel under a sheet's content; Return confirms and Escape cancels.
void sAddSheetButtons(HYWindow* sheet, QVBoxLayout* layout)
{
    QDialogButtonBox* buttons = new QDialogButtonBox(sheet);
    QPushButton* ok = buttons->addButton(sText("okButtonTitle"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("confirmSheetButton"));
    ok->setDefault(true);
    buttons->addButton(sText("cancelButtonTitle"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelSheetButton"));
    // accept() ends a QDialog with Accepted, whose value is 1, the number the sheet callbacks test
    // for.
    QObject::connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace

// Built once and shown again for every new preset, so the text field keeps its contents until
// createPreset clears it.
NewColorRegistryPresetNameWindow::NewColorRegistryPresetNameWindow(QWidget* parent) : HYWindow(parent)
{
    setObjectName(QStringLiteral("presetNameWindow"));
    QVBoxLayout* layout = new QVBoxLayout(this);
    QLabel* message = new QLabel(sText("presetNameSheetMessage"), this);
    layout->addWidget(message);
    mPresetNameTextField = new QLineEdit(this);
    mPresetNameTextField->setObjectName(QStringLiteral("presetNameTextField"));
    message->setBuddy(mPresetNameTextField);
    layout->addWidget(mPresetNameTextField);
    sAddSheetButtons(this, layout);
}

SelectColorRegistryPresetWindow::SelectColorRegistryPresetWindow(QWidget* parent) : HYWindow(parent)
{
    setObjectName(QStringLiteral("selectPresetWindow"));
    QVBoxLayout* layout = new QVBoxLayout(this);
    QLabel* message = new QLabel(sText("selectPresetSheetMessage"), this);
    layout->addWidget(message);
    mPresetsTableView = new QListWidget(this);
    mPresetsTableView->setObjectName(QStringLiteral("presetsTableView"));
    message->setBuddy(mPresetsTableView);
    layout->addWidget(mPresetsTableView);
    sAddSheetButtons(this, layout);
}

// Called before each showing. The sets are copied in list order, so row 2 of the list is set 2 of
// mColorSets; selectedColorSet depends on that.
void SelectColorRegistryPresetWindow::setupWithColorSets(const TNArray<CColorSet>& sets)
{
    mColorSets = sets;
    mPresetsTableView->clear();
    for (UInt32 i = 0; i < mColorSets.getCount(); i++)
        mPresetsTableView->addItem(ColorWindowController::displayName(mColorSets.getAt(i)));
    // Selecting the first row lets OK work without a click. With no sets there is no current row,
    // and selectedColorSet returns an empty optional.
    if (mColorSets.getCount() > 0)
        mPresetsTableView->setCurrentRow(0);
}

TOptional<CColorSet> SelectColorRegistryPresetWindow::selectedColorSet() const
{
    // Qt gives -1 when no row is current, so the sign is tested before the cast to unsigned.
    int row = mPresetsTableView->currentRow();
    if ((row < 0) || (UInt32(row) >= mColorSets.getCount()))
        return TOptional<CColorSet>();
    return TOptional<CColorSet>(mColorSets.getAt(UInt32(row)));
}

ColorWindowController::ColorWindowController(CColorRegistry& registry, QAction* menuItem, QObject* parent)
    : QObject(parent), mColorRegistry(registry), mMenuItem(menuItem)
{
    // Without a parent widget nothing else deletes this window; the destructor does.
    mWindow = new HYWindow(nullptr, Qt::Tool);
    mWindow->setObjectName(QStringLiteral("colorWindow"));
    mWindow->setWindowTitle(sText("colorWindowTitle"));
    QVBoxLayout* layout = new QVBoxLayout(mWindow);
    // The window takes the size its layout asks for and the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The gaps between views come from addSubviewToContentView; layout spacing would be added on
    // top of them.
    layout->setSpacing(0);
    layout->setContentsMargins(20, 12, 20, 20);

    // The presets, at the top.
    QHBoxLayout* presets = new QHBoxLayout;
    mPresetPopUpButton = new QComboBox(mWindow);
    mPresetPopUpButton->setObjectName(QStringLiteral("presetPopUpButton"));
    presets->addWidget(mPresetPopUpButton, 1);
    mPresetActionPopUpButton = new QToolButton(mWindow);
    mPresetActionPopUpButton->setObjectName(QStringLiteral("presetActionPopUpButton"));
    mPresetActionPopUpButton->setText(sText("presetActionsTitle"));
    mPresetActionPopUpButton->setPopupMode(QToolButton::InstantPopup);
    mPresetActionPopUpButton->setFocusPolicy(Qt::StrongFocus);
    // setMenu doesn't take ownership, so the button is made the parent here.
    QMenu* actions = new QMenu(mPresetActionPopUpButton);
    struct SActionItem
    {
        int mTag;
        const char* mKey;
        void (ColorWindowController::*mAction)();
    };
    for (SActionItem item :
         {SActionItem{kCreatePresetTag, "createPresetTitle", &ColorWindowController::createPreset},
          SActionItem{kUpdatePresetTag, "updatePresetTitle", &ColorWindowController::updatePreset},
          SActionItem{kRemovePresetTag, "removePresetTitle", &ColorWindowController::removePreset}}) {
        QAction* action = actions->addAction(sText(item.mKey));
        // The tag is how presetActionItem finds the action again.
        action->setData(item.mTag);
        // The item is captured by value because the loop variable is gone when the action fires.
        QObject::connect(action, &QAction::triggered, this, [this, item] { (this->*item.mAction)(); });
    }
    mPresetActionPopUpButton->setMenu(actions);
    presets->addWidget(mPresetActionPopUpButton);
    layout->addLayout(presets);
    // activated is emitted for a user's choice and not for setCurrentIndex, so
    // reloadPresetPopUpButton can select an item without calling presetSelected again.
    QObject::connect(mPresetPopUpButton, &QComboBox::activated, this,
                     [this](int index) { presetSelected(index); });

    // One section per group, in the registry's order.
    TNArray<CColorGroup> groups = mColorRegistry.getColorGroups();
    // The rows are made once, here, so a colour has to be registered before the controller is
    // constructed to get one.
    for (UInt32 i = 0; i < groups.getCount(); i++) {
        const CColorGroup& group = groups.getAt(i);
        QFrame* separator = new QFrame(mWindow);
        separator->setFrameShape(QFrame::HLine);
        separator->setFrameShadow(QFrame::Sunken);
        addSubviewToContentView(separator, 8);
        QLabel* heading = new QLabel(sGroupTitle(group.getGroupID()), mWindow);
        heading->setObjectName(QStringLiteral("heading") + sFourCharCode(group.getGroupID()));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        addSubviewToContentView(heading, 8);
        const TNumericArray<UInt32>& colorIDs = group.getColorIDs();
        for (UInt32 j = 0; j < colorIDs.getCount(); j++) {
            UInt32 colorID = colorIDs.getAt(j);
            ColorRegistryColorView* row =
                new ColorRegistryColorView(mColorRegistry, group.getGroupID(), colorID,
                                           sColorTitle(group.getGroupID(), colorID), this, mWindow);
            // Group and colour code make the name unique: the grid colour's row is
            // "colorPAEWGrid".
            row->setObjectName(QStringLiteral("color") + sFourCharCode(group.getGroupID()) +
                               sFourCharCode(colorID));
            // The first row stands 11 pixels below its heading, the others 7 below the row before.
            addSubviewToContentView(row, (j == 0) ? 11 : 7);
            // Kept so that presetSelected can refresh the rows; the window owns them.
            mColorRegistryColorViews.push_back(row);
        }
    }

    // Both sheets are children of the window and are deleted with it.
    mPresetNameWindow = new NewColorRegistryPresetNameWindow(mWindow);
    mSelectPresetWindow = new SelectColorRegistryPresetWindow(mWindow);
    // Must follow the menu's construction, because it looks up the three actions and enables or
    // disables them.
    reloadPresetPopUpButton();
    // Set before the filter is installed, since eventFilter compares the sender with it.
    mWindowObject = mWindow;
    mWindow->installEventFilter(this);
    // The menu item is optional: without one the window has no toggle here and no title to keep
    // up.
    if (mMenuItem) {
        QObject::connect(mMenuItem, &QAction::triggered, this, [this] { toggleColorWindowShowHide(); });
        validateMenuItem(mMenuItem);
    }
}

ColorWindowController::~ColorWindowController()
{
    // A window being destroyed hides itself: the filter must not see that.
    if (mWindow) {
        mWindow->removeEventFilter(this);
        // Takes the rows, the sheets and the action menu along, as they sit below the window in
        // the object tree.
        delete mWindow;
    }
}

// The cast holds because the constructor gives the window a QVBoxLayout before the first call.
void ColorWindowController::addSubviewToContentView(QWidget* view, int deltaOffset)
{
    // Each view below the ones added before it, with the extra space above it.
    QVBoxLayout* layout = static_cast<QVBoxLayout*>(mWindow->layout());
    layout->addSpacing(deltaOffset);
    layout->addWidget(view);
}

// Null for an unknown tag. reloadPresetPopUpButton uses the result unchecked, so the three preset
// tags must stay in the menu.
QAction* ColorWindowController::presetActionItem(int tag) const
{
    for (QAction* action : mPresetActionPopUpButton->menu()->actions())
        if (action->data().toInt() == tag)
            return action;
    return nullptr;
}

// A set with a factory ID gets its title from the strings table; a set without one is a user
// preset and shows its stored name. Static, so the preset selection sheet names its rows the same
// way.
QString ColorWindowController::displayName(const CColorSet& set)
{
    if (!set.getFactoryID().hasValue())
        return QString::fromStdString(set.getName().getUTF8String());
    switch (*set.getFactoryID()) {
    case CColorRegistry::kApplicationFactoryColorSetID:
        return sText("presetTitle");
    case 'Pre1':
        return sText("preset1Title");
    case 'Pre2':
        return sText("preset2Title");
    case 'Pre3':
        return sText("preset3Title");
    default:
        // A factory set without a title here shows its four-character code.
        return sFourCharCode(*set.getFactoryID());
    }
}

void ColorWindowController::reloadPresetPopUpButton()
{
    TOptional<CColorSet> match = mColorRegistry.findColorSetMatchingCurrent();
    mPresetPopUpButton->clear();
    // While the current colours match no set, an extra item at index 0 says so, and every set
    // moves down by one: set 1 is then at pop-up index 2, otherwise at 1.
    mHasPlaceholder = !match.hasValue();
    if (mHasPlaceholder)
        mPresetPopUpButton->addItem(sText("noPresetSelectedTitle"));
    mColorSets = mColorRegistry.getColorSets(true);
    // Index 0 is the placeholder when there is no match, so it needs no selection of its own.
    int selected = 0;
    for (UInt32 i = 0; i < mColorSets.getCount(); i++) {
        const CColorSet& set = mColorSets.getAt(i);
        mPresetPopUpButton->addItem(displayName(set));
        // The item just added is the last one, so count() - 1 is its index with or without the
        // placeholder.
        if (match.hasValue() && set.isSameSetAs(*match))
            selected = mPresetPopUpButton->count() - 1;
    }
    mPresetPopUpButton->setCurrentIndex(selected);

    // Saving makes sense only while the colours match no set; removing only for a user preset.
    bool matchIsUserPreset = match.hasValue() && !(*match).getFactoryID().hasValue();
    // With a factory preset matched all three actions are off; with a user preset just removing is
    // on; with no match creating and updating are on.
    presetActionItem(kCreatePresetTag)->setEnabled(!match.hasValue());
    presetActionItem(kUpdatePresetTag)->setEnabled(!match.hasValue());
    presetActionItem(kRemovePresetTag)->setEnabled(matchIsUserPreset);
}

void ColorWindowController::presetSelected(int index)
{
    // With the placeholder present, pop-up index 3 is set 2, and the placeholder itself gives -1,
    // which the next test turns away.
    int setIndex = index - (mHasPlaceholder ? 1 : 0);
    if ((setIndex < 0) || (UInt32(setIndex) >= mColorSets.getCount()))
        return;
    CColorSet set = mColorSets.getAt(UInt32(setIndex));
    mColorRegistry.setCurrentColorSet(set);
    // Rebuilds the list, since a match found now removes the placeholder and shifts the indexes.
    reloadPresetPopUpButton();
    // The rows aren't told of registry changes, so each must read its colour again.
    for (ColorRegistryColorView* row : mColorRegistryColorViews)
        row->updateUI();
}

// The sheet's result comes through the callback, and any result but 1 leaves the registry alone.
// addColorSet is given just a name, so the colours it saves have to come from the registry itself.
void ColorWindowController::createPreset()
{
    mPresetNameWindow->presetNameTextField()->clear();
    CPresenter::showSheet(mWindow, mPresetNameWindow, [this](int result) {
        if (result != 1)
            return;
        // Taken as typed, an empty name too.
        mColorRegistry.addColorSet(CString(mPresetNameWindow->presetNameTextField()->text().toStdString()));
        reloadPresetPopUpButton();
    });
}

void ColorWindowController::updatePreset()
{
    // Fetched anew at each showing, because presets may have been added or removed since the last
    // one.
    mSelectPresetWindow->setupWithColorSets(mColorRegistry.getColorSets(false));
    CPresenter::showSheet(mWindow, mSelectPresetWindow, [this](int result) {
        if (result != 1)
            return;
        // Empty when no row is selected, for instance with no presets to list; nothing is updated
        // then.
        TOptional<CColorSet> set = mSelectPresetWindow->selectedColorSet();
        if (set.hasValue())
            mColorRegistry.updateColorSet(*set);
        reloadPresetPopUpButton();
    });
}

// Acts on the pop-up's current item. The action is enabled just while the colours match a user
// preset, and reloadPresetPopUpButton has selected that match.
void ColorWindowController::removePreset()
{
    int setIndex = mPresetPopUpButton->currentIndex() - (mHasPlaceholder ? 1 : 0);
    if ((setIndex < 0) || (UInt32(setIndex) >= mColorSets.getCount()))
        return;
    mColorRegistry.removeColorSet(mColorSets.getAt(UInt32(setIndex)));
    // If the colours match no other set now, the placeholder returns and the preset can be created
    // again.
    reloadPresetPopUpButton();
}

void ColorWindowController::toggleColorWindowShowHide()
{
    mWindow->setVisible(!mWindow->isVisible());
    // Done after the change, because the title is chosen from the window's visibility.
    if (mMenuItem)
        validateMenuItem(mMenuItem);
}

// The title names what the next click will do, so a visible window gets the "hide" text. The
// result is true either way.
bool ColorWindowController::validateMenuItem(QAction* item)
{
    item->setText(
        sText(mWindow->isVisible() ? "hideColorWindowMenuItemTitle" : "showColorWindowMenuItemTitle"));
    return true;
}

// Catches showing and hiding that bypass toggleColorWindowShowHide, such as the window's own close
// button, which would otherwise leave the menu title out of date.
bool ColorWindowController::eventFilter(QObject* object, QEvent* event)
{
    if ((object == mWindowObject) && mMenuItem &&
        ((event->type() == QEvent::Show) || (event->type() == QEvent::Hide)))
        validateMenuItem(mMenuItem);
    return QObject::eventFilter(object, event);
}

// An edited colour may break the match with a preset or create one, so the selection and the
// enabled actions are worked out again. The row has already refreshed itself.
void ColorWindowController::colorRegistryColorViewColorUpdated(ColorRegistryColorView*)
{
    reloadPresetPopUpButton();
}
