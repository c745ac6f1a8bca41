// The naming options editor in the preferences window: the list of the user's naming options, edited as
// copies that reach the registry only when the window's changes are saved (commitChanges), a sheet that
// edits one option (its name, separator and a row per item), and the check box of the rule that keeps
// spaces out of file names.
#pragma once

#include "jobs/naming/CNamingOption.h"
#include "views/HYViewController.h"
#include "views/HYWindow.h"
#include "views/ParameterViewListView.h"

#include <memory>
#include <vector>

class HYPopUpButton;
class HYTableView;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;

// One row of the option sheet, editing its own copy of one item: the kind (file name, text, file index,
// or a metadata item from a submenu per family), the text field of a text item, and the name of a chosen
// metadata item.
class NamingOptionItemParameterView : public ParameterView
{
public:
    // The families offered: those of the categories of this mask.
    static constexpr UInt32 kMetadataCategoryMask = 131;

    // A copy of the item, or a file-name item without one.
    explicit NamingOptionItemParameterView(const CNamingOptionItem* item = nullptr,
                                           QWidget* parent = nullptr);

    const CNamingOptionItem& namingOptionItem() const { return mNamingOptionItem; }

    // A kind chosen from the pop-up or one of its submenus.
    void popUpButtonItemChanged(QAction* item);
    // Shows the item's kind: with no menu item given, the one that carries the item's type.
    void updateUIWithCurrentMenuItemOrNil(QAction* item);

    HYPopUpButton* popUpButton() const { return mPopUpButton; }
    QLineEdit* editTextField() const { return mEditTextField; }
    QLabel* displayTextField() const { return mDisplayTextField; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    CNamingOptionItem mNamingOptionItem;
    HYPopUpButton* mPopUpButton;
    QLineEdit* mEditTextField;
    QLabel* mDisplayTextField;
};

// The sheet that edits one option; OK writes the fields and the rows' items into it, Cancel leaves it.
class NamingOptionSettingsWindow : public HYWindow, public ParameterViewListViewDelegate
{
public:
    explicit NamingOptionSettingsWindow(QWidget* parent = nullptr);

    void setupWithNamingOption(CNamingOption* option);
    ParameterView* parameterViewForNewRow(ParameterViewListView* list) override;
    void ok();
    void cancel();

    void accept() override { ok(); }
    void reject() override { cancel(); }

    QLineEdit* nameTextField() const { return mNameTextField; }
    QLineEdit* separatorTextField() const { return mSeparatorTextField; }
    ParameterViewListView* parameterViewListView() const { return mParameterViewListView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeRows();
    // Name, separator, each row's controls then its minus button, the plus button, OK, Cancel.
    void updateTabOrder();

    // Not owned.
    CNamingOption* mNamingOption = nullptr;
    QLineEdit* mNameTextField;
    QLineEdit* mSeparatorTextField;
    ParameterViewListView* mParameterViewListView;
    QPushButton* mOKButton;
    QPushButton* mCancelButton;
};

class NamingOptionsViewController : public HYViewController
{
public:
    explicit NamingOptionsViewController(QObject* parent = nullptr);
    ~NamingOptionsViewController() override;

    // The copies go to the registry, the check box to its preference.
    void commitChanges();
    // Fresh copies from the registry, the check box from its preference.
    void cancelChanges();

    void newNamingOption();
    void editNamingOption();
    void removeNamingOption();
    void beginEditsForNamingOption(CNamingOption* option);

    void reloadTable();
    void tableViewSelectionDidChange();

    const std::vector<std::unique_ptr<CNamingOption>>& editNamingOptions() const
    {
        return mEditNamingOptions;
    }
    HYTableView* tableView() const { return mTableView; }
    QPushButton* newButton() const { return mNewButton; }
    QPushButton* editButton() const { return mEditButton; }
    QPushButton* removeButton() const { return mRemoveButton; }
    QCheckBox* disallowSpacesCheckBox() const { return mDisallowSpacesCheckBox; }
    NamingOptionSettingsWindow* namingOptionSettingsWindow() const { return mNamingOptionSettingsWindow; }

private:
    void takeCopiesFromRegistry();

    std::vector<std::unique_ptr<CNamingOption>> mEditNamingOptions;
    // A new option, added to the copies only when its sheet is confirmed.
    std::unique_ptr<CNamingOption> mEditNamingOptionToAddOnOK;
    HYTableView* mTableView;
    QStandardItemModel* mModel;
    QPushButton* mNewButton;
    QPushButton* mEditButton;
    QPushButton* mRemoveButton;
    QCheckBox* mDisallowSpacesCheckBox;
    QPointer<NamingOptionSettingsWindow> mNamingOptionSettingsWindow;
};
