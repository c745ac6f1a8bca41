// The smart-set editor's window: the set's name, whether an asset must match any rule or all of them,
// and the rule rows in the order the database evaluates them. Nothing reaches the set before
// collectSettings, so that Cancel leaves it as it was.
#pragma once

#include "views/HYWindow.h"
#include "views/ParameterViewListView.h"

class CMediaAssetSet;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

class SmartSetSettingsWindow : public HYWindow, public ParameterViewListViewDelegate
{
public:
    explicit SmartSetSettingsWindow(QWidget* parent = nullptr);

    // Shows the set's name, method and rules (rules of unknown items or of no value kind are dropped).
    void setupWithMediaAssetSet(CMediaAssetSet* set);
    // A row for the default rule: the file name, operation 0, empty text.
    ParameterView* parameterViewForNewRow(ParameterViewListView* list) override;
    // OK is enabled exactly when the name is not empty.
    void controlTextDidChangeNotification();
    // Writes the name, the method and every row's rule, in row order, into the set.
    void collectSettings();

    CMediaAssetSet* mediaAssetSet() const { return mMediaAssetSet; }
    QLineEdit* nameTextField() const { return mNameTextField; }
    QComboBox* selectionMethodPopUpButton() const { return mSelectionMethodPopUpButton; }
    ParameterViewListView* parameterViewListView() const { return mParameterViewListView; }
    QMenu* numericOperationMenu() const { return mNumericOperationMenu; }
    QMenu* textOperationMenu() const { return mTextOperationMenu; }
    QMenu* booleanOperationMenu() const { return mBooleanOperationMenu; }
    QPushButton* okButton() const { return mOKButton; }
    QPushButton* cancelButton() const { return mCancelButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Tab goes name, method, each row's controls and minus button, plus, Cancel, OK; rows join the list
    // after their controls were made, so the chain is laid again whenever the rows change.
    void updateTabOrder();
    // The list places a row from its own height when the row joins, which a window not yet shown hasn't
    // settled: the rows set up before the window shows are placed again, top down, once it has.
    void placeRows();

    CMediaAssetSet* mMediaAssetSet = nullptr;
    QLineEdit* mNameTextField = nullptr;
    QComboBox* mSelectionMethodPopUpButton = nullptr;
    ParameterViewListView* mParameterViewListView = nullptr;
    QMenu* mNumericOperationMenu = nullptr;
    QMenu* mTextOperationMenu = nullptr;
    QMenu* mBooleanOperationMenu = nullptr;
    QPushButton* mOKButton = nullptr;
    QPushButton* mCancelButton = nullptr;
};
