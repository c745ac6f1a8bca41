/*
 * Lets a person edit the registry's split-file extension sets through a table and a sheet. The
 * controller's table rows match registry indexes, so each command that changes the registry is
 * followed by a reload. New and Edit both open the sheet through
 * beginEditsForSplitAudioFileExtensionSet; the sheet works on its own copy and ends with code 1 or
 * 0, and the controller's callback then removes a new set that was cancelled and reloads. Both
 * classes use an mReloading flag to keep their own table updates from being taken for edits by the
 * person.
 */
#include "panels/SplitAudioFileExtensionSetsViewController.h"

#include "library/CAudioTrackMediaInfo.h"
#include "media/split/CSplitAudioFileRegistry.h"
#include "panels/PanelTexts.h"
#include "panels/PreferencesPaneSupport.h"
#include "views/CStringsTable.h"
#include "views/HYTableView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

using preferencespane::text;

// An extension's editor that Tab and Shift+Tab leave for the controls after and before the list, keeping
// what was typed. An item view's own editors hand Tab to the next row's editor, the last row's to the
// first, so that a person editing the extensions could never reach OK or Cancel by keyboard.
class ExtensionEditorDelegate : public QStyledItemDelegate
{
public:
    // The view is also the delegate's parent and so destroys it; setItemDelegate takes no
    // ownership.
    explicit ExtensionEditorDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), mView(view) {}

protected:
    // The view installs its delegate as event filter on each editor it opens, so keys typed in the
    // editor arrive here first.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if ((editor != nullptr) && (event->type() == QEvent::KeyPress)) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            const bool tab = (key->key() == Qt::Key_Tab) || (key->key() == Qt::Key_Backtab);
            // Shift+Tab usually arrives as Key_Backtab, hence the two key codes. With Ctrl or Alt
            // held, the key isn't a plain focus move and goes to the base class.
            if (tab && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
                // The text has to be committed before the editor is closed, because closing gives
                // the editor up and what was typed would be lost.
                emit commitData(editor);
                // The view takes the focus back from its editor, and the key moves it on from there.
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                // A fresh event is sent to the view with the same key and modifiers, so the
                // direction is kept. The view passes it on as a focus move because its own Tab
                // navigation is turned off.
                QKeyEvent leave(QEvent::KeyPress, key->key(), key->modifiers());
                QCoreApplication::sendEvent(mView, &leave);
                // The original key is used up here; the base class would answer it by opening the
                // next item's editor.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    QAbstractItemView* mView;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The edit sheet.

ExtensionListWindow::ExtensionListWindow(QWidget* parent) : HYWindow(parent)
{
    setObjectName(QStringLiteral("ExtensionListWindow"));
    setWindowTitle(text("extensionListWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* countRow = new QHBoxLayout;
    // A set that is edited keeps its count, shown as text; only the set New made has its count chosen,
    // with the stepper. Either is shown, never both.
    mChannelsTextField = new QLabel(this);
    mChannelsTextField->setObjectName(QStringLiteral("mChannelsTextField"));
    mChannelsTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mChannelsStepper = new QSpinBox(this);
    mChannelsStepper->setObjectName(QStringLiteral("mChannelsStepper"));
    // A set names the files of one recording split to mono: from one channel to the widest layouts.
    mChannelsStepper->setRange(1, 24);
    countRow->addWidget(mChannelsTextField);
    countRow->addWidget(mChannelsStepper);
    countRow->addStretch();
    form->addRow(text("extensionListChannelsTitle"), countRow);
    mChannelMapPopUpButton = new QComboBox(this);
    mChannelMapPopUpButton->setObjectName(QStringLiteral("mChannelMapPopUpButton"));
    form->addRow(text("extensionListLayoutTitle"), mChannelMapPopUpButton);
    layout->addLayout(form);

    mTableView = new HYTableView(this);
    mTableView->setObjectName(QStringLiteral("mTableView"));
    mModel = new QStandardItemModel(0, 1, this);
    mModel->setHorizontalHeaderLabels({text("extensionListExtensionColumnTitle")});
    mTableView->setModel(mModel);
    mTableView->horizontalHeader()->setStretchLastSection(true);
    mTableView->verticalHeader()->setVisible(true);
    // A row is edited by typing on it, F2, or a click; not on arriving at it, since an editor that opens
    // as Tab reaches the list passes each further Tab to the next row's editor, round and round, and OK
    // and Cancel are never reached. Tab leaves the list (and an open editor, keeping what was typed).
    mTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    mTableView->setTabKeyNavigation(false);
    mTableView->setItemDelegate(new ExtensionEditorDelegate(mTableView));
    layout->addWidget(mTableView);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* okButton = buttons->addButton(text("okButtonTitle"), QDialogButtonBox::AcceptRole);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    QPushButton* cancelButton = buttons->addButton(text("cancelButtonTitle"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { ok(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancel(); });

    // Only a change made by the person may reach channelsChanged, which puts a plain count in
    // place of the copy's layout; setup sets the stepper too, under mReloading.
    connect(mChannelsStepper, &QSpinBox::valueChanged, this, [this] {
        if (!mReloading)
            channelsChanged();
    });
    // Placing items in the model also sends itemChanged, so the flag separates a typed extension
    // from the rows reloadTable fills in.
    connect(mModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!mReloading)
            extensionEdited(item->row(), item->text());
    });
    setTabOrder(mChannelsStepper, mChannelMapPopUpButton);
    setTabOrder(mChannelMapPopUpButton, mTableView);
    setTabOrder(mTableView, okButton);
    setTabOrder(okButton, cancelButton);
    resize(340, 360);
}

// Has to run before each showing of the sheet, since ok and cancel both drop the set and the copy.
// With a null set there is no copy: the table and the layout list stay empty, and the edit
// handlers return early.
void ExtensionListWindow::setupWithSplitAudioFileExtensionSet(CSplitAudioFileExtensionSet* set, bool newSet)
{
    mSplitAudioFileExtensionSet = set;
    mEditedSet =
        set ? CSplitAudioFileExtensionSet::createFromDictionary(set->getDictionary(), set->getChannelMap())
            : nullptr;
    mChannelsTextField->setVisible(!newSet);
    mChannelsStepper->setVisible(newSet);
    // The stepper is set even when it is hidden. Without the flag, opening a six-channel set would
    // run channelsChanged and reduce its layout to the bare count 6.
    mReloading = true;
    mChannelsStepper->setValue(set ? set->getChannelCount() : 1);
    mReloading = false;
    reloadTable();
    // Each set's sheet starts at its first row, whichever row the last one was left on.
    mTableView->selectionModel()->clear();
    updateUI();
}

// Makes one row for each channel of the copy. The row number is the index of the extension, which
// extensionEdited relies on when it writes a typed text back.
void ExtensionListWindow::reloadTable()
{
    mReloading = true;
    UInt32 count = mEditedSet ? mEditedSet->getChannelCount() : 0;
    mModel->setRowCount(int(count));
    for (UInt32 row = 0; row < count; ++row)
        mModel->setItem(int(row), 0, new QStandardItem(toQString(mEditedSet->getExtensionAtIndex(row))));
    mReloading = false;
}

// The row is checked against the copy's present count, so an edit outside it, or one without a
// copy, is ignored.
void ExtensionListWindow::extensionEdited(int row, const QString& extension)
{
    if (!mEditedSet || row < 0 || UInt32(row) >= mEditedSet->getChannelCount())
        return;
    mEditedSet->setExtensionAtIndex(UInt32(row), toCString(extension));
}

void ExtensionListWindow::channelsChanged()
{
    if (!mEditedSet)
        return;
    // The stepper's range is 1 to 24, so the mask leaves its value as it is: 6 stays 6. The table
    // and the layout list both depend on the count and are rebuilt after it.
    mEditedSet->setChannelCount(UInt16(mChannelsStepper->value() & 0xFF));
    reloadTable();
    updateUI();
}

// Derives the count from the copy's channel map and offers only the layouts of that count. It
// rebuilds the pop-up from nothing, so a layout picked there but not yet confirmed is replaced by
// the copy's own.
void ExtensionListWindow::updateUI()
{
    UInt16 map = mEditedSet ? mEditedSet->getChannelMap() : 0;
    UInt16 count = CAudioTrackMediaInfo::sGetChannelsFromChannelMap(map);
    mChannelsTextField->setText(QString::number(count));
    mChannelMapPopUpButton->clear();
    if (!mEditedSet)
        return;
    TPtrArray<const CString*> names = CAudioTrackMediaInfo::sGetChannelMapNames(count, false);
    for (UInt32 index = 0; index < names.getCount(); ++index)
        mChannelMapPopUpButton->addItem(toQString(*names[index]));
    // findText gives -1 when the map's name isn't among the offered ones, as can happen with a
    // plain count; the first layout is then selected.
    int selected = mChannelMapPopUpButton->findText(toQString(CAudioTrackMediaInfo::sGetChannelMapName(map)));
    if (mChannelMapPopUpButton->count() > 0)
        mChannelMapPopUpButton->setCurrentIndex(selected >= 0 ? selected : 0);
}

// The layout chosen in the pop-up is applied to the copy only now, while counts and extensions
// were applied as they were changed. The copy then goes into the registry's set in one step.
void ExtensionListWindow::ok()
{
    if (mEditedSet && mChannelMapPopUpButton->count() > 0) {
        UInt16 map =
            CAudioTrackMediaInfo::sGetChannelMapForName(toCString(mChannelMapPopUpButton->currentText()));
        // setChannelCount is given the whole map here, not just a number of channels as in
        // channelsChanged. A result of 0 is taken as no map for that name, and the copy keeps what
        // it had.
        if (map != 0)
            mEditedSet->setChannelCount(map);
    }
    // The contents are copied into the existing object, so the controller's pointer to the set
    // still refers to the same one afterwards.
    if ((mSplitAudioFileExtensionSet != nullptr) && mEditedSet)
        mSplitAudioFileExtensionSet->copy(*mEditedSet);
    // The pointer is dropped before done, so the sheet holds no reference to the set once its run
    // is over.
    mSplitAudioFileExtensionSet = nullptr;
    mEditedSet.reset();
    done(1);
}

void ExtensionListWindow::cancel()
{
    // The registry's set was never touched: putting it back would move it behind the other sets of its
    // count, and the default of that count with it.
    mSplitAudioFileExtensionSet = nullptr;
    mEditedSet.reset();
    done(0);
}

// ---------------------------------------------------------------------------------------------------------
// The list of sets.

SplitAudioFileExtensionSetsViewController::SplitAudioFileExtensionSetsViewController(QObject* parent)
    : HYViewController(parent)
{
    mModel = new QStandardItemModel(0, 3, this);
    mModel->setHorizontalHeaderLabels({text("extensionSetsChannelsColumnTitle"),
                                       text("extensionSetsDefaultColumnTitle"),
                                       text("extensionSetsExtensionsColumnTitle")});
    preferencespane::SListPane pane =
        preferencespane::makeListPane(QStringLiteral("SplitAudioFileExtensionSetsView"), mModel);
    QWidget* view = pane.mView;
    mTableView = pane.mTableView;
    mNewButton = pane.mNewButton;
    mEditButton = pane.mEditButton;
    mRemoveButton = pane.mRemoveButton;
    setView(view);

    // As a child of the view, the sheet is destroyed together with it; the member is a QPointer
    // and turns null when that happens.
    mExtensionListWindow = new ExtensionListWindow(view);

    connect(mNewButton, &QPushButton::clicked, this, [this] { newExtensionSet(); });
    connect(mEditButton, &QPushButton::clicked, this, [this] { editExtensionSet(); });
    connect(mRemoveButton, &QPushButton::clicked, this, [this] { removeExtensionSet(); });
    connect(mTableView, &QAbstractItemView::doubleClicked, this, [this] { editExtensionSet(); });
    connect(mTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });
    // Without the flag, each reload would report its own check boxes as clicks, and defaultChecked
    // would queue another reload, without end.
    connect(mModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!mReloading && item->column() == kDefaultColumn)
            defaultChecked(item->row(), item->checkState() == Qt::Checked);
    });
    reloadTable();
    tableViewSelectionDidChange();
}

SplitAudioFileExtensionSetsViewController::~SplitAudioFileExtensionSetsViewController()
{
    // Takes the sheet, a child of the view, with it.
    delete view();
}

// The wording depends on whether the set is already the default and on the singular: a set of 6
// channels that isn't the default gives "Click to use this extension set when exporting 6
// channels".
QString SplitAudioFileExtensionSetsViewController::defaultToolTip(const CSplitAudioFileExtensionSet* set)
{
    QString tip = CSplitAudioFileRegistry::isDefaultExtensionSet(set)
                      ? QStringLiteral("This extension set will be used when exporting ")
                      : QStringLiteral("Click to use this extension set when exporting ");
    UInt32 channels = set->getChannelCount();
    return tip + (channels == 1 ? QStringLiteral("1 channel")
                                : QString::number(channels) + QStringLiteral(" channels"));
}

void SplitAudioFileExtensionSetsViewController::reloadTable()
{
    // The selection is remembered as a row number, not as a set: if the registry's order changes,
    // the same position is selected again, possibly with another set in it. When no complete row
    // is selected, value(0) is an invalid index, whose row is -1.
    int selectedRow = mTableView->selectionModel()->hasSelection()
                          ? mTableView->selectionModel()->selectedRows().value(0).row()
                          : -1;
    mReloading = true;
    UInt32 count = CSplitAudioFileRegistry::getExtensionSetCount(0);
    mModel->setRowCount(int(count));
    for (UInt32 row = 0; row < count; ++row) {
        CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getExtensionSetAtIndex(row);
        auto* channels = new QStandardItem(
            toQString(CAudioTrackMediaInfo::sChannelMapToString(set->getChannelMap(), true)));
        channels->setToolTip(channels->text());
        // Leaving out ItemIsEditable keeps the texts from being edited in place, so a double click
        // only opens the sheet.
        channels->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* isDefault = new QStandardItem;
        isDefault->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        isDefault->setCheckState(CSplitAudioFileRegistry::isDefaultExtensionSet(set) ? Qt::Checked
                                                                                     : Qt::Unchecked);
        isDefault->setToolTip(defaultToolTip(set));
        auto* extensions = new QStandardItem(toQString(set->getDescription()));
        extensions->setToolTip(extensions->text());
        extensions->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        mModel->setItem(int(row), kChannelsColumn, channels);
        mModel->setItem(int(row), kDefaultColumn, isDefault);
        mModel->setItem(int(row), kExtensionsColumn, extensions);
    }
    mReloading = false;
    if (selectedRow >= 0 && selectedRow < int(count))
        mTableView->selectRow(selectedRow);
    // The buttons are updated directly as well, because a reload that leaves the selection as it
    // was sends no selectionChanged.
    tableViewSelectionDidChange();
}

// Uses the table row as registry index, which holds only while the table has been reloaded since
// the registry last changed. The set stays the registry's own.
CSplitAudioFileExtensionSet* SplitAudioFileExtensionSetsViewController::selectedSet() const
{
    QModelIndexList rows = mTableView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    return CSplitAudioFileRegistry::getExtensionSetAtIndex(UInt32(rows.first().row()));
}

void SplitAudioFileExtensionSetsViewController::tableViewSelectionDidChange()
{
    bool selected = mTableView->selectionModel()->hasSelection();
    mEditButton->setEnabled(selected);
    mRemoveButton->setEnabled(selected);
}

// Checking a box also takes the default from another set of that count, whose box nobody clicked;
// the full reload brings both up to date.
void SplitAudioFileExtensionSetsViewController::defaultChecked(int row, bool checked)
{
    // Unchecking changes nothing (a count keeps its default until another set takes it): the reload
    // shows the box checked again.
    if (checked)
        CSplitAudioFileRegistry::setDefaultExtensionSet(
            CSplitAudioFileRegistry::getExtensionSetAtIndex(UInt32(row)));
    // Not from within the model's own signal: the reload replaces the item that sent it.
    QMetaObject::invokeMethod(
        this, [this] { reloadTable(); }, Qt::QueuedConnection);
}

void SplitAudioFileExtensionSetsViewController::commitChanges()
{
    CSplitAudioFileRegistry::savePreferences();
}

// The remembered set is forgotten first, since the pointer dates from before the registry makes
// its sets again. The reload then lines the rows up with the new sets.
void SplitAudioFileExtensionSetsViewController::cancelChanges()
{
    mSplitAudioFileExtensionSetToRemoveOnCancel = nullptr;
    CSplitAudioFileRegistry::createDefaultExtensionSets();
    reloadTable();
}

void SplitAudioFileExtensionSetsViewController::newExtensionSet()
{
    // The new set is in the registry while its sheet is still open. It has to be remembered before
    // the sheet is set up, because the comparison with this member is what shows the channel
    // stepper.
    mSplitAudioFileExtensionSetToRemoveOnCancel = CSplitAudioFileRegistry::addExtensionSet(2);
    reloadTable();
    beginEditsForSplitAudioFileExtensionSet(mSplitAudioFileExtensionSetToRemoveOnCancel);
}

void SplitAudioFileExtensionSetsViewController::editExtensionSet()
{
    CSplitAudioFileExtensionSet* set = selectedSet();
    if (set == nullptr)
        return;
    // Cleared so that cancelling the sheet of an existing set doesn't remove that set.
    mSplitAudioFileExtensionSetToRemoveOnCancel = nullptr;
    beginEditsForSplitAudioFileExtensionSet(set);
}

void SplitAudioFileExtensionSetsViewController::removeExtensionSet()
{
    CSplitAudioFileExtensionSet* set = selectedSet();
    if (set == nullptr)
        return;
    CSplitAudioFileRegistry::removeExtensionSet(set);
    // With the selection left in place, reloadTable would select the same row number again: after
    // removing row 2, the set that moved up from row 3 would be selected, and a second click on
    // Remove would delete it.
    mTableView->clearSelection();
    reloadTable();
}

void SplitAudioFileExtensionSetsViewController::beginEditsForSplitAudioFileExtensionSet(
    CSplitAudioFileExtensionSet* set)
{
    mExtensionListWindow->setupWithSplitAudioFileExtensionSet(
        set, (set != nullptr) && (set == mSplitAudioFileExtensionSetToRemoveOnCancel));
    // The callback gets the code the sheet passed to done. Only 0 together with a remembered set
    // removes anything; the member is cleared in either case, so no later sheet can act on it, and
    // the reload comes last to show the registry as it then is.
    preferencespane::runSheet(mExtensionListWindow, this, [this](int code) {
        if (code == 0 && mSplitAudioFileExtensionSetToRemoveOnCancel != nullptr)
            CSplitAudioFileRegistry::removeExtensionSet(mSplitAudioFileExtensionSetToRemoveOnCancel);
        mSplitAudioFileExtensionSetToRemoveOnCancel = nullptr;
        reloadTable();
    });
}
