/*
 * Builds the naming options editor: a table of options, and a sheet that edits one of them with a
 * row for each item. A row changes its own copy of an item; confirming the sheet gathers the rows'
 * items into the option it was given, and the controller's commit writes the whole list to the
 * registry. An edit thus passes through two stages, row to option copy and copy to registry, and
 * can be dropped at either. The sheet holds a bare pointer to the option from its setup until it
 * ends, so that option has to outlive the run.
 */
#include "panels/NamingOptionsViewController.h"

#include "jobs/naming/CNamingOptionsRegistry.h"
#include "library/CDatabase.h"
#include "library/CMetadataRegistry.h"
#include "panels/PanelTexts.h"
#include "panels/PreferencesPaneSupport.h"
#include "views/CStringsTable.h"
#include "views/HYTableView.h"
#include "views/MenuAdditions.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using preferencespane::text;

// The menu item, at any depth, whose represented object is the type.
QAction* menuItemWithType(const QMenu* menu, UInt32 typeID)
{
    // Searches depth first and returns the first match. An entry with a submenu is searched but
    // not compared itself. The isValid test matters because an unset QVariant converts to 0, so
    // without it an entry that carries no type would answer to type 0.
    for (QAction* action : menu->actions()) {
        if (QMenu* submenu = action->menu()) {
            if (QAction* found = menuItemWithType(submenu, typeID))
                return found;
        } else if (action->data().isValid() && action->data().toUInt() == typeID) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// A row.

NamingOptionItemParameterView::NamingOptionItemParameterView(const CNamingOptionItem* item, QWidget* parent)
    : ParameterView(parent), mNamingOptionItem(item ? *item : CNamingOptionItem(CDictionaryX()))
{
    // The row's controls share a font at 85 percent of the inherited size: 13 points become 11.05.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    mPopUpButton = new HYPopUpButton(this);
    mPopUpButton->setObjectName(QStringLiteral("mPopUpButton"));
    mPopUpButton->setFont(small);
    // The three fixed kinds: their titles are the program's own, not translated.
    const std::pair<const char*, UInt32> kinds[] = {{"Filename", CNamingOptionItem::kTypeSourceFileName},
                                                    {"Text", CNamingOptionItem::kTypeText},
                                                    {"File Index", CNamingOptionItem::kTypeCounter}};
    // The type travels in the action's data, which is where menuItemWithType looks for it and
    // where popUpButtonItemChanged reads it back.
    for (const auto& [title, typeID] : kinds) {
        auto* action = new QAction(QString::fromUtf8(title), mPopUpButton);
        action->setData(QVariant::fromValue<UInt32>(typeID));
        mPopUpButton->addItem(action);
    }
    CHYMetadataRegistry& registry = CDatabase::getMetadataRegistry();
    TPtrArray<const SMetadataFamily*> families = registry.getFamilies(kMetadataCategoryMask, 0);
    for (UInt32 familyIndex = 0; familyIndex < families.getCount(); ++familyIndex) {
        const SMetadataFamily* family = families[familyIndex];
        auto* submenu = new QMenu(toQString(family->mName), mPopUpButton);
        TPtrArray<const CMetadataItem*> items = registry.getItemsOfFamily(family->mFamilyID, 8, 0);
        // Items that may not be displayed are skipped, but the family's submenu is added even if
        // that leaves it empty.
        for (UInt32 index = 0; index < items.getCount(); ++index) {
            if (!items[index]->isDisplayable())
                continue;
            QAction* action = submenu->addAction(toQString(items[index]->getName(0)));
            action->setData(QVariant::fromValue<UInt32>(items[index]->getItemID()));
            // Items inside a submenu report their own trigger, since the pop-up's handler below
            // deals with the top-level kinds. The row is the connection's context, so the link
            // ends with whichever of the two goes first.
            connect(action, &QAction::triggered, this, [this, action] { popUpButtonItemChanged(action); });
        }
        mPopUpButton->addItem(submenu->menuAction());
    }
    // An entry that opens a submenu has no type in its data, and reading one would give 0. It is
    // passed over here, and the item chosen inside it reports itself.
    connect(mPopUpButton, &HYPopUpButton::itemChosen, this, [this](QAction* action) {
        if (action->menu() == nullptr)
            popUpButtonItemChanged(action);
    });

    // The field gets its text before textChanged is connected, so filling it does not write back
    // into the item.
    mEditTextField = new QLineEdit(toQString(mNamingOptionItem.getText()), this);
    mEditTextField->setObjectName(QStringLiteral("mEditTextField"));
    mEditTextField->setFont(small);
    mDisplayTextField = new QLabel(this);
    mDisplayTextField->setObjectName(QStringLiteral("mDisplayTextField"));
    mDisplayTextField->setFont(small);
    // The row's item follows every keystroke, so the sheet's OK reads it from the rows alone.
    connect(mEditTextField, &QLineEdit::textChanged, this,
            [this](const QString& typed) { mNamingOptionItem.setText(toCString(typed)); });
    setTabOrder(mPopUpButton, mEditTextField);
    // With no menu entry at hand, this finds the one for the item's type. The menu has to be
    // filled and both fields created by now, as the call searches the first and shows or hides the
    // others.
    updateUIWithCurrentMenuItemOrNil(nullptr);
    layOut();
}

void NamingOptionItemParameterView::popUpButtonItemChanged(QAction* item)
{
    // The type is stored first because the update below takes the kind from the item, not from the
    // menu entry. The edit field keeps its contents while hidden, so switching from Text to
    // another kind and back shows the typed words again.
    mNamingOptionItem.setTypeID(item->data().toUInt());
    updateUIWithCurrentMenuItemOrNil(item);
}

void NamingOptionItemParameterView::updateUIWithCurrentMenuItemOrNil(QAction* item)
{
    // The search can still come back empty, when no entry in the menus carries the item's type.
    // The code below has to cope with a null entry.
    if (item == nullptr)
        item = menuItemWithType(mPopUpButton->popUpMenu(), mNamingOptionItem.getTypeID());
    UInt32 typeID = mNamingOptionItem.getTypeID();
    // The three fixed kinds sit at the top level of the pop-up, so their own entry can be
    // selected. Only Text has something to type; the other two show the pop-up alone.
    if (typeID == CNamingOptionItem::kTypeSourceFileName || typeID == CNamingOptionItem::kTypeCounter ||
        typeID == CNamingOptionItem::kTypeText) {
        mPopUpButton->selectItem(item);
        mEditTextField->setVisible(typeID == CNamingOptionItem::kTypeText);
        mDisplayTextField->setVisible(false);
        return;
    }
    mEditTextField->setVisible(false);
    mDisplayTextField->setVisible(true);
    // A metadata type that the menus do not offer leaves the pop-up without a selection and the
    // label empty. The item itself is not touched, so confirming the sheet writes the same type
    // back.
    if (item == nullptr) {
        mPopUpButton->selectItem(nullptr);
        mDisplayTextField->clear();
        return;
    }
    // The family's submenu entry stands for its items in the pop-up.
    QAction* parentItem = nullptr;
    // The check looks one level down, which is as deep as the constructor nests its menus. The
    // pop-up can select just its top-level entries, so the item's own name goes to the label
    // beside it.
    for (QAction* action : mPopUpButton->itemArray())
        if (action->menu() && action->menu()->actions().contains(item))
            parentItem = action;
    mPopUpButton->selectItem(parentItem);
    mDisplayTextField->setText(item->text());
}

void NamingOptionItemParameterView::resizeEvent(QResizeEvent* event)
{
    ParameterView::resizeEvent(event);
    layOut();
}

void NamingOptionItemParameterView::layOut()
{
    // The pop-up covers x from 2 to 182 and the fields start at 190, which leaves a gap of 8. Both
    // fields share that place because at most one of them is visible at a time.
    QRect area = bounds();
    int width = area.width();
    int height = area.height();
    mPopUpButton->setGeometry(area.x() + 2, area.y(), 180, height);
    // Centres the field by rounding down: in a row 22 high, (22 - 19) / 2 = 1.5 gives an offset of
    // 1, and the label's (22 - 14) / 2 gives 4. Dividing by 2.0 and flooring also rounds down when
    // the row is lower than the field: at 16 the offset is -2, where integer division would give
    // -1. A row narrower than 190 gets a field of width 0, not a negative one.
    mEditTextField->setGeometry(area.x() + 190, area.y() + int(std::floor((height - 19) / 2.0)),
                                std::max(0, width - 190), 19);
    mDisplayTextField->setGeometry(area.x() + 190, area.y() + int(std::floor((height - 14) / 2.0)),
                                   std::max(0, width - 190), 14);
}

// ---------------------------------------------------------------------------------------------------------
// The sheet.

NamingOptionSettingsWindow::NamingOptionSettingsWindow(QWidget* parent) : HYWindow(parent)
{
    setObjectName(QStringLiteral("NamingOptionSettingsWindow"));
    setWindowTitle(text("namingOptionSettingsWindowTitle"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    mNameTextField = new QLineEdit(this);
    mNameTextField->setObjectName(QStringLiteral("mNameTextField"));
    mSeparatorTextField = new QLineEdit(this);
    mSeparatorTextField->setObjectName(QStringLiteral("mSeparatorTextField"));
    form->addRow(text("namingOptionNameTitle"), mNameTextField);
    form->addRow(text("namingOptionSeparatorTitle"), mSeparatorTextField);
    layout->addLayout(form);
    mParameterViewListView = new ParameterViewListView(this);
    mParameterViewListView->setObjectName(QStringLiteral("mParameterViewListView"));
    // The list turns to this window for new rows, through parameterViewForNewRow.
    mParameterViewListView->setDelegate(this);
    // The list sets its own height, a row at a time; the window follows it.
    mParameterViewListView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(mParameterViewListView);
    layout->addStretch(1);
    auto* buttons = new QDialogButtonBox(this);
    mOKButton = buttons->addButton(text("okButtonTitle"), QDialogButtonBox::AcceptRole);
    mOKButton->setObjectName(QStringLiteral("okButton"));
    mOKButton->setDefault(true);
    mCancelButton = buttons->addButton(text("cancelButtonTitle"), QDialogButtonBox::RejectRole);
    mCancelButton->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);
    // Both buttons go through ok and cancel, as do the overridden accept and reject, so Escape
    // also clears the option pointer before the dialog ends.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { ok(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancel(); });
    setMinimumWidth(520);
    resize(560, sizeHint().height());
    // From here on, rows that come or go renew the tab order and the positions. The direct call
    // that follows sets the order for the sheet while it has no rows.
    mParameterViewListView->installEventFilter(this);
    updateTabOrder();
}

bool NamingOptionSettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Removal is watched as well as adding, since the rows below a removed one have to move up.
    // The window is the context of the queued call, so the call is dropped if the window is
    // destroyed first. The event itself goes on to the base class.
    if (watched == mParameterViewListView &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved))
        // The list adds the row to its array after taking it as a child.
        QMetaObject::invokeMethod(
            this,
            [this] {
                updateTabOrder();
                placeRows();
            },
            Qt::QueuedConnection);
    return HYWindow::eventFilter(watched, event);
}

void NamingOptionSettingsWindow::showEvent(QShowEvent* event)
{
    HYWindow::showEvent(event);
    // Rows placed before the window was shown used the width the list had then, so they are placed
    // again with the present one.
    placeRows();
}

void NamingOptionSettingsWindow::placeRows()
{
    // Stacks the rows in array order over the full width of the list: the first at 0, the second
    // at one row height, the third at two.
    int top = 0;
    for (ParameterView* row : mParameterViewListView->parameterViewsArray()) {
        row->setGeometry(0, top, mParameterViewListView->width(), ParameterView::kRowHeight);
        top += ParameterView::kRowHeight;
    }
}

void NamingOptionSettingsWindow::updateTabOrder()
{
    // Each step puts a widget right after the previous one, so the calls have to run in the order
    // the user should tab through. A control added to the sheet needs its own place in this
    // sequence.
    QWidget* previous = mNameTextField;
    auto chain = [&previous](QWidget* next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    chain(mSeparatorTextField);
    for (ParameterView* row : mParameterViewListView->parameterViewsArray()) {
        // Visibility is not tested, so a row's text field has its place even while hidden; Qt
        // passes over hidden widgets when tabbing, and a change of kind needs no new order. The
        // minus button is held back so that it comes last in its row, and children that are
        // windows of their own, such as menus, are left out.
        for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != row->minusButton() && !child->isWindow() && (child->focusPolicy() & Qt::TabFocus))
                chain(child);
        chain(row->minusButton());
    }
    chain(mParameterViewListView->plusButton());
    chain(mOKButton);
    chain(mCancelButton);
}

void NamingOptionSettingsWindow::setupWithNamingOption(CNamingOption* option)
{
    // The option must not be null and is kept by pointer until ok or cancel. The rows copy its
    // items, so nothing in it changes before ok.
    mNamingOption = option;
    mNameTextField->setText(toQString(option->getName()));
    mSeparatorTextField->setText(toQString(option->getSeparator()));
    std::vector<ParameterView*> rows;
    for (UInt32 index = 0; index < option->getNamingOptionItemCount(); ++index)
        rows.push_back(new NamingOptionItemParameterView(&option->getNamingOptionItemAtIndex(index)));
    mParameterViewListView->setParameterViewsArray(rows);
    updateTabOrder();
    // The cached size hint still counts the earlier rows. Dropping it first lets the resize fit
    // the height to the new ones, while the width stays as the user left it.
    layout()->invalidate();
    resize(width(), sizeHint().height());
    placeRows();
}

ParameterView* NamingOptionSettingsWindow::parameterViewForNewRow(ParameterViewListView*)
{
    // Without an item to copy, the row starts from one built on a default dictionary.
    return new NamingOptionItemParameterView(nullptr);
}

void NamingOptionSettingsWindow::ok()
{
    // The option is filled in before done, because done emits finished and the controller's
    // completion then reads the option's name for the table. Called without an option, this writes
    // nothing but still ends with code 1.
    if (mNamingOption != nullptr) {
        mNamingOption->setName(toCString(mNameTextField->text()));
        mNamingOption->setSeparator(toCString(mSeparatorTextField->text()));
        std::vector<CNamingOptionItem> items;
        // The cast holds because both places that make rows for this list, setupWithNamingOption
        // and parameterViewForNewRow, create this type. Another kind of row would break it.
        for (ParameterView* row : mParameterViewListView->parameterViewsArray())
            items.push_back(static_cast<NamingOptionItemParameterView*>(row)->namingOptionItem());
        mNamingOption->setNamingOptionItems(items);
    }
    mNamingOption = nullptr;
    done(1);
}

void NamingOptionSettingsWindow::cancel()
{
    // The fields and rows keep what was typed, but the next setup replaces them. Code 0 tells the
    // controller not to add a pending new option.
    mNamingOption = nullptr;
    done(0);
}

// ---------------------------------------------------------------------------------------------------------
// The list.

NamingOptionsViewController::NamingOptionsViewController(QObject* parent) : HYViewController(parent)
{
    mModel = new QStandardItemModel(0, 1, this);
    mModel->setHorizontalHeaderLabels({text("namingOptionsColumnTitle")});
    preferencespane::SListPane pane =
        preferencespane::makeListPane(QStringLiteral("NamingOptionsView"), mModel);
    QWidget* view = pane.mView;
    QVBoxLayout* layout = pane.mLayout;
    mTableView = pane.mTableView;
    mNewButton = pane.mNewButton;
    mEditButton = pane.mEditButton;
    mRemoveButton = pane.mRemoveButton;
    mDisallowSpacesCheckBox = new QCheckBox(text("disallowSpacesCheckBoxTitle"), view);
    mDisallowSpacesCheckBox->setObjectName(QStringLiteral("mDisallowSpacesCheckBox"));
    layout->addWidget(mDisallowSpacesCheckBox);
    setView(view);

    // The sheet is a child of the view and is destroyed with it.
    mNamingOptionSettingsWindow = new NamingOptionSettingsWindow(view);

    connect(mNewButton, &QPushButton::clicked, this, [this] { newNamingOption(); });
    connect(mEditButton, &QPushButton::clicked, this, [this] { editNamingOption(); });
    connect(mRemoveButton, &QPushButton::clicked, this, [this] { removeNamingOption(); });
    connect(mTableView, &QAbstractItemView::doubleClicked, this, [this] { editNamingOption(); });
    // The selection model exists only once the table has its model, which makeListPane has set by
    // now. Giving the table another model later would leave this connection on the old selection
    // model.
    connect(mTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });

    takeCopiesFromRegistry();
    reloadTable();
    // The box has no change handler: its state is read when the changes are committed.
    mDisallowSpacesCheckBox->setChecked(CNamingOptionsRegistry::getDisallowSpacesInFilenames());
}

NamingOptionsViewController::~NamingOptionsViewController()
{
    // The table, buttons and sheet are the view's children and go with it. The option copies are
    // members, destroyed after this body, so they outlive a sheet that may still point to one.
    delete view();
}

void NamingOptionsViewController::takeCopiesFromRegistry()
{
    // Clearing destroys the old copies, so no sheet may be editing one of them at this point. Each
    // copy has its own allocation, which keeps a pointer given to the sheet valid when the vector
    // grows.
    mEditNamingOptions.clear();
    for (CNamingOption& option : CNamingOptionsRegistry::copyNamingOptions())
        mEditNamingOptions.push_back(std::make_unique<CNamingOption>(std::move(option)));
}

void NamingOptionsViewController::reloadTable()
{
    // Table row and vector index are the same number, and the edit and remove methods rely on it.
    // Going from five options to three drops rows 3 and 4; the remaining rows get new items in
    // place.
    mModel->setRowCount(int(mEditNamingOptions.size()));
    for (size_t row = 0; row < mEditNamingOptions.size(); ++row) {
        auto* item = new QStandardItem(toQString(mEditNamingOptions[row]->getName()));
        item->setToolTip(item->text());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        mModel->setItem(int(row), 0, item);
    }
    // Replacing items need not change the selection, so the buttons are brought up to date by a
    // direct call.
    tableViewSelectionDidChange();
}

void NamingOptionsViewController::tableViewSelectionDidChange()
{
    bool selected = mTableView->selectionModel()->hasSelection();
    mEditButton->setEnabled(selected);
    mRemoveButton->setEnabled(selected);
}

void NamingOptionsViewController::commitChanges()
{
    // The registry is given plain values, and the editor keeps its own copies, so editing can go
    // on after a commit.
    std::vector<CNamingOption> options;
    for (const auto& option : mEditNamingOptions)
        options.push_back(*option);
    CNamingOptionsRegistry::setNamingOptions(options);
    CNamingOptionsRegistry::setDisallowSpacesInFilenames(mDisallowSpacesCheckBox->isChecked());
}

void NamingOptionsViewController::cancelChanges()
{
    takeCopiesFromRegistry();
    // The fresh list may hold another option at the selected row, so the selection goes before the
    // table is filled again.
    mTableView->clearSelection();
    reloadTable();
    mDisallowSpacesCheckBox->setChecked(CNamingOptionsRegistry::getDisallowSpacesInFilenames());
}

void NamingOptionsViewController::newNamingOption()
{
    // The new option waits outside the list while the sheet edits it, so cancelling leaves no
    // trace in the table.
    mEditNamingOptionToAddOnOK = std::make_unique<CNamingOption>();
    beginEditsForNamingOption(mEditNamingOptionToAddOnOK.get());
}

void NamingOptionsViewController::editNamingOption()
{
    QModelIndexList rows = mTableView->selectionModel()->selectedRows();
    // A double click can arrive here without a selected row, and then nothing opens.
    if (rows.isEmpty() || size_t(rows.first().row()) >= mEditNamingOptions.size())
        return;
    // A waiting option is the completion's sign to append on OK. It has to be empty here, or
    // confirming an edit would add an entry as well.
    mEditNamingOptionToAddOnOK.reset();
    beginEditsForNamingOption(mEditNamingOptions[size_t(rows.first().row())].get());
}

void NamingOptionsViewController::removeNamingOption()
{
    QModelIndexList rows = mTableView->selectionModel()->selectedRows();
    if (rows.isEmpty() || size_t(rows.first().row()) >= mEditNamingOptions.size())
        return;
    // Erasing destroys the copy and moves the later ones up: after removing row 1 of three, the
    // option from row 2 is at row 1. Clearing the selection keeps a second press of Remove from
    // taking that one too. The registry still has the option until a commit, so cancelChanges
    // brings it back.
    mEditNamingOptions.erase(mEditNamingOptions.begin() + rows.first().row());
    mTableView->clearSelection();
    reloadTable();
}

void NamingOptionsViewController::beginEditsForNamingOption(CNamingOption* option)
{
    // The sheet is filled before it opens, so that it appears with its final rows and height.
    mNamingOptionSettingsWindow->setupWithNamingOption(option);
    preferencespane::runSheet(mNamingOptionSettingsWindow, this, [this](int code) {
        // An edited option was changed in place and needs no move; a new one passes from the
        // waiting pointer to the end of the list. The table is reloaded on either code, which
        // picks up a changed name.
        if (code == 1 && mEditNamingOptionToAddOnOK)
            mEditNamingOptions.push_back(std::move(mEditNamingOptionToAddOnOK));
        mEditNamingOptionToAddOnOK.reset();
        reloadTable();
    });
}
