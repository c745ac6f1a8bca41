/*
 * Ties one editor row's widgets to a heap copy of a metadata comparison rule and moves values both
 * ways. The constructor fills the item menu from the metadata registry, then shows the rule;
 * picking another item swaps in a fresh rule and shows that. The rule's value kind decides in both
 * directions which operation menu and which value control count, so the switch that shows a rule
 * and the one that stores it must agree. Edits reach the rule when the value field finishes
 * editing or when a caller asks for the rule, so the controls may be ahead of it in between.
 */
#include "panels/SmartItemParameterView.h"

#include "library/CDatabase.h"
#include "library/CMetadataRegistry.h"
#include "views/MenuAdditions.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <cmath>

namespace {

// The families of every category but the file-info records of category 16, whose items the later
// registration of the same family (category 32) carries.
constexpr UInt32 kRuleFamilyCategoryMask = 239;

QString sQString(const CString& text)
{
    return QString::fromStdString(text.getUTF8String());
}

CString sCString(const QString& text)
{
    return CString(text.toUtf8().constData());
}

// Menu items carry their ID as an unsigned QVariant. The menu search builds its key here too, so
// both sides compare with the same type.
QVariant sItemIDObject(UInt32 itemID)
{
    return QVariant::fromValue<uint>(itemID);
}

// A deep copy of the menu, its items independent of the source's.
QMenu* sCopyMenu(const QMenu* source, QWidget* owner)
{
    // A null source gives an empty menu rather than a null pointer, so later code can walk its
    // actions without a check.
    auto* menu = new QMenu(owner);
    if (source != nullptr)
        MenuAdditions::addItemsFromMenu(menu, source);
    return menu;
}

// The rule controls use the small control size of the other rule editors.
void sMakeSmall(QWidget* control)
{
    QFont font = control->font();
    // Two points smaller but never under 7: 13 becomes 11, 8 becomes 7. A font sized in pixels
    // reports -1 and also ends at 7.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 2));
    control->setFont(font);
}

} // namespace

SmartItemParameterView::SmartItemParameterView(const CMetadataItemValueCompareInfo& compareInfo,
                                               const QMenu* numericOperationMenu,
                                               const QMenu* textOperationMenu,
                                               const QMenu* booleanOperationMenu, QWidget* parent)
    : ParameterView(parent), mMetadataItemValueCompareInfo(compareInfo.clone()),
      mNumericOperationMenu(sCopyMenu(numericOperationMenu, this)),
      mTextOperationMenu(sCopyMenu(textOperationMenu, this)),
      mBooleanOperationMenu(sCopyMenu(booleanOperationMenu, this)),
      mMetadataPopUpButton(new HYPopUpButton(this)), mMetadataTextField(new QLabel(this)),
      mOperationPopUpButton(new QComboBox(this)), mValueTextField(new QLineEdit(this)),
      mValueDatePicker(new QDateTimeEdit(this))
{
    mMetadataPopUpButton->setObjectName("mMetadataPopUpButton");
    mMetadataTextField->setObjectName("mMetadataTextField");
    mOperationPopUpButton->setObjectName("mOperationPopUpButton");
    mValueTextField->setObjectName("mValueTextField");
    mValueDatePicker->setObjectName("mValueDatePicker");

    // Must run before the first display of the rule below, which searches this menu for the rule's
    // item.
    buildMetadataMenu();
    mMetadataTextField->setTextInteractionFlags(Qt::NoTextInteraction);
    mValueDatePicker->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
    mValueDatePicker->setCalendarPopup(false);
    for (QWidget* control :
         std::initializer_list<QWidget*>{mMetadataPopUpButton, mMetadataTextField, mOperationPopUpButton,
                                         mValueTextField, mValueDatePicker})
        sMakeSmall(control);
    mMetadataPopUpButton->setFocusPolicy(Qt::StrongFocus);
    mMetadataTextField->setFocusPolicy(Qt::NoFocus);
    // Tab goes through the row's controls left to right, then to the minus button.
    setTabOrder(mMetadataPopUpButton, mOperationPopUpButton);
    setTabOrder(mOperationPopUpButton, mValueTextField);
    setTabOrder(mValueTextField, mValueDatePicker);
    setTabOrder(mValueDatePicker, minusButton());

    updateUIWithCurrentMetadataMenuItemOrNil(nullptr);
    connect(mValueTextField, &QLineEdit::editingFinished, this,
            &SmartItemParameterView::valueTextDidEndEditingNotification);
}

SmartItemParameterView::~SmartItemParameterView()
{
    // The child widgets outlive this body and are destroyed by the base class. Cutting the
    // connection first keeps a late editingFinished from reaching the rule deleted next.
    disconnect(mValueTextField, nullptr, this, nullptr);
    delete mMetadataItemValueCompareInfo;
}

SmartItemParameterView* SmartItemParameterView::smartItemParameterViewWithMetadataItemValueCompareInfo(
    const CMetadataItemValueCompareInfo& compareInfo, const QMenu* numericOperationMenu,
    const QMenu* textOperationMenu, const QMenu* booleanOperationMenu)
{
    // The row is created without a parent, so the caller has to take ownership or put it in a
    // widget that does.
    return new SmartItemParameterView(compareInfo, numericOperationMenu, textOperationMenu,
                                      booleanOperationMenu);
}

void SmartItemParameterView::buildMetadataMenu()
{
    const CHYMetadataRegistry& registry = CDatabase::getMetadataRegistry();
    // The mask 239 is 255 - 16: the bit for category 16 is clear, while the one for 32 stays set.
    TPtrArray<const SMetadataFamily*> families =
        registry.getFamilies(kRuleFamilyCategoryMask, CMetadataRegistry::kListFlagSortByName);
    for (UInt32 i = 0; i < families.getCount(); i++) {
        const SMetadataFamily* family = families[i];
        auto* submenu = new QMenu(mMetadataPopUpButton->popUpMenu());
        TPtrArray<const CMetadataItem*> items = registry.getItemsOfFamily(
            family->mFamilyID,
            CMetadataRegistry::kListFlagDisplayable | CMetadataRegistry::kListFlagSortByName, 0);
        for (UInt32 j = 0; j < items.getCount(); j++)
            MenuAdditions::addEnabledItemWithTitle(submenu, sQString(items[j]->getName(0)), this,
                                                   "metadataPopUpButtonItemChanged", QString(),
                                                   sItemIDObject(items[j]->getItemID()));
        MenuAdditions::addSubmenu(mMetadataPopUpButton->popUpMenu(), submenu, sQString(family->mName));
        // The items of a pop-up's submenu send their actions through the shared set-up.
        NSMenuAdditionsSetup::shared()->registerSubmenu(submenu);
    }
}

CMetadataItemValueCompareInfo SmartItemParameterView::metadataItemValueCompareInfo()
{
    // Picks up text still being typed, for which the field has not yet reported the end of
    // editing.
    updateMetadataItemValueCompareInfo();
    return *mMetadataItemValueCompareInfo;
}

void SmartItemParameterView::metadataPopUpButtonItemChanged(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    if (item == nullptr)
        return;
    // An ID the registry doesn't know leaves the current rule and display as they are.
    const CMetadataItem* metadataItem = CDatabase::getMetadataRegistry().getItem(item->data().toUInt());
    if (metadataItem == nullptr)
        return;
    // The replacement is cloned before the old rule is deleted, so the member never points to a
    // freed rule while the new one is made.
    CMetadataItemValueCompareInfo* compareInfo = metadataItem->newValueCompareInfo(CDictionaryX()).clone();
    delete mMetadataItemValueCompareInfo;
    mMetadataItemValueCompareInfo = compareInfo;
    updateUIWithCurrentMetadataMenuItemOrNil(item);
}

void SmartItemParameterView::showOperationMenu(const QMenu* menu, UInt32 operation)
{
    // Menus are compared by pointer. Number and date rules share the numeric menu, so switching
    // between them keeps the entries and only moves the selection.
    if (mShownOperationMenu != menu) {
        mOperationPopUpButton->clear();
        for (const QAction* item : menu->actions())
            mOperationPopUpButton->addItem(item->text());
        mShownOperationMenu = menu;
    }
    // A code beyond the menu falls back to the first entry: with six entries, code 5 selects the
    // last and code 6 selects entry 0.
    mOperationPopUpButton->setCurrentIndex(int(operation) < mOperationPopUpButton->count() ? int(operation)
                                                                                           : 0);
}

void SmartItemParameterView::updateUIWithCurrentMetadataMenuItemOrNil(QAction* item)
{
    const CMetadataItem* metadataItem = mMetadataItemValueCompareInfo->getItem();
    if ((item == nullptr) && (metadataItem != nullptr))
        item = MenuAdditions::submenuItemWithRepresentedObjectEquivalentTo(
            mMetadataPopUpButton->popUpMenu(), sItemIDObject(metadataItem->getItemID()));
    if (item != nullptr) {
        // The pop-up shows the family, the parent of the chosen submenu item, while the label
        // beside it names the item itself. An item without a parent is selected directly.
        QAction* familyItem = MenuAdditions::additionsParentItem(item);
        mMetadataPopUpButton->selectItem(familyItem != nullptr ? familyItem : item);
        mMetadataTextField->setText(item->text());
    } else {
        // A rule of an item the menu doesn't offer keeps its item; the row just can't name it.
        mMetadataTextField->setText(QString());
    }

    UInt32 operation = mMetadataItemValueCompareInfo->getOperation();
    switch (mMetadataItemValueCompareInfo->getValueKind()) {
    case CMetadataItemValueCompareInfo::kValueKindNumeric:
    case CMetadataItemValueCompareInfo::kValueKindText:
        showOperationMenu(mMetadataItemValueCompareInfo->getValueKind() ==
                                  CMetadataItemValueCompareInfo::kValueKindText
                              ? mTextOperationMenu
                              : mNumericOperationMenu,
                          operation);
        mValueTextField->setText(sQString(mMetadataItemValueCompareInfo->getValueAsString()));
        mValueTextField->setVisible(true);
        mValueDatePicker->setVisible(false);
        break;
    case CMetadataItemValueCompareInfo::kValueKindDate: {
        showOperationMenu(mNumericOperationMenu, operation);
        double seconds = mMetadataItemValueCompareInfo->getValueAsDouble() + kReferenceDateOffset;
        // Stored dates count seconds from 2001, Qt counts from 1970: 86400 becomes 978393600,
        // which is 2 January 2001 UTC, shown in local time. Fractions are rounded to the nearest
        // second.
        mValueDatePicker->setDateTime(QDateTime::fromSecsSinceEpoch(qint64(std::llround(seconds))));
        mValueTextField->setVisible(false);
        mValueDatePicker->setVisible(true);
        break;
    }
    default:
        break;
    }
}

void SmartItemParameterView::updateMetadataItemValueCompareInfo()
{
    // A combo box with nothing selected reports -1, which would wrap to a huge unsigned code; it
    // is stored as 0.
    UInt32 operation = UInt32(std::max(0, mOperationPopUpButton->currentIndex()));
    switch (mMetadataItemValueCompareInfo->getValueKind()) {
    case CMetadataItemValueCompareInfo::kValueKindText:
        mMetadataItemValueCompareInfo->setOperationAndString(operation, sCString(mValueTextField->text()));
        break;
    case CMetadataItemValueCompareInfo::kValueKindDate:
        // Reverses the shift made for display: 978393600 goes back to 86400.
        mMetadataItemValueCompareInfo->setOperationAndDouble(
            operation, double(mValueDatePicker->dateTime().toSecsSinceEpoch()) - kReferenceDateOffset);
        break;
    case CMetadataItemValueCompareInfo::kValueKindNumeric:
        mMetadataItemValueCompareInfo->setOperationAndNumericText(operation,
                                                                  sCString(mValueTextField->text()));
        break;
    default:
        break;
    }
}

void SmartItemParameterView::valueTextDidEndEditingNotification()
{
    // Storing comes first, because the refresh overwrites the field from the rule and would
    // otherwise discard what was typed. The refresh sets the text from code, which doesn't emit
    // editingFinished, so this doesn't call itself again.
    updateMetadataItemValueCompareInfo();
    updateUIWithCurrentMetadataMenuItemOrNil(nullptr);
}

void SmartItemParameterView::resizeEvent(QResizeEvent* event)
{
    ParameterView::resizeEvent(event);
    QRect area = bounds();
    int w = area.width();
    int h = area.height();
    int x = area.x();
    int y = area.y();
    mMetadataPopUpButton->setGeometry(x + 2, y, 180, h);
    mMetadataTextField->setGeometry(x + 190, y + (h - 14) / 2, 186, 14);
    mOperationPopUpButton->setGeometry(x + 384, y, 132, h);
    // The first three columns are fixed and the value takes the rest, leaving 8 pixels at the
    // right: a width of 700 gives 168, from 524 to 692. At 532 or less the width is 0, not
    // negative. The date picker uses the same place, since a rule shows just one of the two.
    mValueTextField->setGeometry(x + 524, y + (h - 19) / 2, std::max(0, w - 532), 19);
    mValueDatePicker->setGeometry(x + 524, y + (h - 20) / 2, std::max(0, w - 532), 20);
}
