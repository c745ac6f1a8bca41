// One rule row of the smart-set editor: which metadata item, how it is compared and with what value. The
// row keeps its own copy of the rule and of the operation menus, so that the window's menus and the set's
// rules stay untouched until the window collects the rows.
//
// The item pop-up lists the registry's families, each a submenu of its displayable items; the operation
// pop-up shows the numeric menu (six codes) for number and date rules and the text menu (eight codes) for
// text rules, the item index being the operation code; a date rule shows a date picker in place of the
// value field.
#pragma once

#include "library/CMetadataItem.h"
#include "views/ParameterViewListView.h"

#include <QObject>

class HYPopUpButton;
class QAction;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;

class SmartItemParameterView : public ParameterView
{
    Q_OBJECT
public:
    // A row for a copy of the rule, with copies of the three menus.
    SmartItemParameterView(const CMetadataItemValueCompareInfo& compareInfo,
                           const QMenu* numericOperationMenu, const QMenu* textOperationMenu,
                           const QMenu* booleanOperationMenu, QWidget* parent = nullptr);
    ~SmartItemParameterView() override;

    static SmartItemParameterView* smartItemParameterViewWithMetadataItemValueCompareInfo(
        const CMetadataItemValueCompareInfo& compareInfo, const QMenu* numericOperationMenu,
        const QMenu* textOperationMenu, const QMenu* booleanOperationMenu);

    // Stores the controls into the row's rule first, then answers a copy of it.
    CMetadataItemValueCompareInfo metadataItemValueCompareInfo();

    // The item chosen in the item pop-up's submenus: its rule replaces the row's, with operation 0 and
    // no value.
    Q_INVOKABLE void metadataPopUpButtonItemChanged(QObject* sender);
    // Shows the row's rule; without an item the item pop-up's menu is searched for the rule's item.
    void updateUIWithCurrentMetadataMenuItemOrNil(QAction* item);
    // The operation and value of the controls into the rule, by the rule's value kind.
    void updateMetadataItemValueCompareInfo();
    // Leaving the value field: the value is stored and shown again as the item understood it.
    void valueTextDidEndEditingNotification();

    HYPopUpButton* metadataPopUpButton() const { return mMetadataPopUpButton; }
    QLabel* metadataTextField() const { return mMetadataTextField; }
    QComboBox* operationPopUpButton() const { return mOperationPopUpButton; }
    QLineEdit* valueTextField() const { return mValueTextField; }
    QDateTimeEdit* valueDatePicker() const { return mValueDatePicker; }

    // The seconds between 1 January 1970 and 1 January 2001, the reference date of stored date rules.
    static constexpr double kReferenceDateOffset = 978307200.0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMetadataMenu();
    void showOperationMenu(const QMenu* menu, UInt32 operation);

    CMetadataItemValueCompareInfo* mMetadataItemValueCompareInfo;
    QMenu* mNumericOperationMenu;
    QMenu* mTextOperationMenu;
    QMenu* mBooleanOperationMenu;
    // The menu the operation pop-up shows now, so that it is rebuilt only when the kind changes.
    const QMenu* mShownOperationMenu = nullptr;

    HYPopUpButton* mMetadataPopUpButton;
    QLabel* mMetadataTextField;
    QComboBox* mOperationPopUpButton;
    QLineEdit* mValueTextField;
    QDateTimeEdit* mValueDatePicker;
};
