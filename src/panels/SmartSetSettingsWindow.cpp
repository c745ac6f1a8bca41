/*
 * Builds the form that edits one smart set and carries the set's data in and out of it.
 * setupWithMediaAssetSet keeps a pointer to the set, unpacks its rules into compare infos and
 * makes one row for each; collectSettings goes the other way, reading the rows back and archiving
 * them into the set. It has to follow a setup, since without a set it does nothing. Rows made at
 * setup and rows added later come from the same factory and share the operation menus built in the
 * constructor. Whenever rows join or leave the list, the Tab chain is rebuilt.
 */
#include "panels/SmartSetSettingsWindow.h"

#include "library/ApplicationMetadataItems.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetSet.h"
#include "library/CMetadataRegistry.h"
#include "panels/SmartItemParameterView.h"
#include "views/CStringsTable.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString sText(const char* key)
{
    return CStringsTable::getString("SmartSetSettingsWindow", QString::fromLatin1(key));
}

// Actions are appended in the order of the keys, so a key's place in the braces is its item index.
// The owner is the menu's parent and destroys it.
QMenu* sMenuWithItems(QWidget* owner, const char* name, std::initializer_list<const char*> keys)
{
    auto* menu = new QMenu(owner);
    menu->setObjectName(name);
    for (const char* key : keys)
        menu->addAction(sText(key));
    return menu;
}

} // namespace

SmartSetSettingsWindow::SmartSetSettingsWindow(QWidget* parent) : HYWindow(parent)
{
    setObjectName("SmartSetSettingsWindow");
    setWindowTitle(sText("windowTitle"));

    // The operation menus list the codes in order: item index = operation code.
    mNumericOperationMenu = sMenuWithItems(this, "mNumericOperationMenu",
                                           {"numericEqual", "numericNotEqual", "numericGreater",
                                            "numericGreaterOrEqual", "numericLess", "numericLessOrEqual"});
    // For example, textContains is the third key and so stands for operation code 2; a key
    // inserted before it would shift that code and change what existing rules mean.
    mTextOperationMenu =
        sMenuWithItems(this, "mTextOperationMenu",
                       {"textIs", "textIsNot", "textContains", "textDoesNotContain", "textBeginsWith",
                        "textDoesNotBeginWith", "textEndsWith", "textDoesNotEndWith"});
    mBooleanOperationMenu =
        sMenuWithItems(this, "mBooleanOperationMenu", {"booleanIsTrue", "booleanIsFalse"});

    auto* nameLabel = new QLabel(sText("nameLabel"), this);
    mNameTextField = new QLineEdit(this);
    mNameTextField->setObjectName("mNameTextField");
    nameLabel->setBuddy(mNameTextField);

    auto* prefix = new QLabel(sText("selectionMethodPrefix"), this);
    mSelectionMethodPopUpButton = new QComboBox(this);
    mSelectionMethodPopUpButton->setObjectName("mSelectionMethodPopUpButton");
    // Item index = the set's inclusion method.
    mSelectionMethodPopUpButton->addItem(sText("selectionMethodAny"));
    mSelectionMethodPopUpButton->addItem(sText("selectionMethodAll"));
    auto* suffix = new QLabel(sText("selectionMethodSuffix"), this);

    mParameterViewListView = new ParameterViewListView(this);
    mParameterViewListView->setObjectName("mParameterViewListView");
    mParameterViewListView->setDelegate(this);

    mCancelButton = new QPushButton(sText("cancelButtonTitle"), this);
    mCancelButton->setObjectName("cancelButton");
    mOKButton = new QPushButton(sText("okButtonTitle"), this);
    mOKButton->setObjectName("okButton");

    auto* nameRow = new QHBoxLayout();
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(mNameTextField, 1);
    auto* methodRow = new QHBoxLayout();
    methodRow->addWidget(prefix);
    methodRow->addWidget(mSelectionMethodPopUpButton);
    methodRow->addWidget(suffix);
    methodRow->addStretch(1);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addStretch(1);
    buttonRow->addWidget(mCancelButton);
    buttonRow->addWidget(mOKButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(methodRow);
    // The list is as high as its rows (and the plus band): it grows the window itself, row by row.
    mParameterViewListView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(mParameterViewListView);
    layout->addStretch(1);
    layout->addLayout(buttonRow);

    // The rows place their value controls from x = 524 on: the window leaves them room.
    setMinimumWidth(780);
    resize(780, sizeHint().height());

    connect(mNameTextField, &QLineEdit::textChanged, this, [this] { controlTextDidChangeNotification(); });
    mParameterViewListView->installEventFilter(this);
    updateTabOrder();
}

// Only watches the list: the event still goes to the base class, so the list handles its children
// as usual. A queued call is dropped if this window is destroyed before it runs.
bool SmartSetSettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == mParameterViewListView) &&
        ((event->type() == QEvent::ChildAdded) || (event->type() == QEvent::ChildRemoved)))
        // The list adds the row to its array after taking it as a child.
        QMetaObject::invokeMethod(
            this, [this] { updateTabOrder(); }, Qt::QueuedConnection);
    return HYWindow::eventFilter(watched, event);
}

void SmartSetSettingsWindow::showEvent(QShowEvent* event)
{
    HYWindow::showEvent(event);
    placeRows();
}

void SmartSetSettingsWindow::placeRows()
{
    // Rows are stacked without gaps: the third one starts at 2 * kRowHeight.
    int top = 0;
    for (ParameterView* row : mParameterViewListView->parameterViewsArray()) {
        row->setGeometry(0, top, mParameterViewListView->width(), ParameterView::kRowHeight);
        top += ParameterView::kRowHeight;
    }
}

void SmartSetSettingsWindow::updateTabOrder()
{
    QWidget* previous = mNameTextField;
    // setTabOrder links just two widgets, so each call starts from the widget the last one ended
    // on. Captured by reference, previous carries that widget along the whole chain.
    auto chain = [&previous](QWidget* next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    chain(mSelectionMethodPopUpButton);
    for (ParameterView* row : mParameterViewListView->parameterViewsArray()) {
        // The minus button is left out here because it is chained after the row's other controls.
        // Children that are windows of their own, such as menus, and those that don't accept Tab
        // focus are passed over.
        for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if ((child != row->minusButton()) && !child->isWindow() && (child->focusPolicy() & Qt::TabFocus))
                chain(child);
        chain(row->minusButton());
    }
    chain(mParameterViewListView->plusButton());
    chain(mCancelButton);
    chain(mOKButton);
}

// The set must not be null, as it is read at once. The window doesn't own it, and it has to stay
// alive until collectSettings has written to it.
void SmartSetSettingsWindow::setupWithMediaAssetSet(CMediaAssetSet* set)
{
    mMediaAssetSet = set;
    mNameTextField->setText(QString::fromStdString(set->getName().getUTF8String()));
    const CSmartItemSet& smartItemSet = set->getSmartItemSet();
    // Any method other than 1 shows as item 0, so the pop-up always has a valid item selected for
    // collectSettings to read.
    mSelectionMethodPopUpButton->setCurrentIndex(smartItemSet.getInclusionMethod() == 1 ? 1 : 0);

    TNArray<CMetadataItemValueCompareInfo> compareInfos =
        CDatabase::getMetadataRegistry().newMetadataItemValueCompareInfos(smartItemSet.getRules());
    std::vector<ParameterView*> rows;
    for (UInt32 i = 0; i < compareInfos.getCount(); i++)
        rows.push_back(SmartItemParameterView::smartItemParameterViewWithMetadataItemValueCompareInfo(
            compareInfos[i], mNumericOperationMenu, mTextOperationMenu, mBooleanOperationMenu));
    mParameterViewListView->setParameterViewsArray(rows);
    // The child events of the new rows queue this too, but only for the next pass of the event
    // loop; the direct call makes the chain right at once.
    updateTabOrder();
    // The layout caches its size hint; without dropping it, the resize below could still use the
    // height from before the rows were set.
    layout()->invalidate();
    resize(width(), sizeHint().height());

    // QLineEdit sends no textChanged when the text stays the same, so an unnamed set loaded into
    // an empty field would otherwise leave OK enabled.
    controlTextDidChangeNotification();
}

ParameterView* SmartSetSettingsWindow::parameterViewForNewRow(ParameterViewListView*)
{
    return SmartItemParameterView::smartItemParameterViewWithMetadataItemValueCompareInfo(
        getDefaultSmartSetRule(), mNumericOperationMenu, mTextOperationMenu, mBooleanOperationMenu);
}

// Only an empty string counts as no name: a single space enables OK.
void SmartSetSettingsWindow::controlTextDidChangeNotification()
{
    mOKButton->setEnabled(!mNameTextField->text().isEmpty());
}

void SmartSetSettingsWindow::collectSettings()
{
    if (mMediaAssetSet == nullptr)
        return;
    // Infos are added in list order, which becomes the order of the archived rules. A row of
    // another class than SmartItemParameterView is skipped.
    TNArray<CMetadataItemValueCompareInfo> compareInfos;
    for (ParameterView* row : mParameterViewListView->parameterViewsArray())
        if (auto* smartRow = dynamic_cast<SmartItemParameterView*>(row))
            compareInfos.add(smartRow->metadataItemValueCompareInfo());
    mMediaAssetSet->setName(CString(mNameTextField->text().toUtf8().constData()));
    // The whole rule set is replaced, not merged, so a rule whose row was removed is gone from the
    // set as well.
    CArrayX rules = CMetadataRegistry::archiveMetadataItemValueCompareInfos(compareInfos);
    mMediaAssetSet->setSmartItemSet(CSmartItemSet(UInt8(mSelectionMethodPopUpButton->currentIndex()), rules));
}
