// The two sheets of the process-settings presets: one asks for the name of a new preset, the other renames
// and removes presets. Both edit the program-wide preset list, which saves itself after every change.
#pragma once

#include "views/HYWindow.h"
#include "views/ListCells.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>

class HYTextField;
class QPushButton;

class NewPresetNameWindow : public HYWindow
{
public:
    explicit NewPresetNameWindow(QWidget* parent = nullptr);

    HYTextField* presetNameTextField() const { return mPresetNameTextField; }
    QPushButton* okButton() const { return mOKButton; }
    QPushButton* cancelButton() const { return mCancelButton; }

    // An empty name, and OK disabled until one is typed.
    void reset();
    // End the sheet with 0 and 1.
    void cancelSheet();
    void confirmSheet();

private:
    HYTextField* mPresetNameTextField;
    QPushButton* mCancelButton;
    QPushButton* mOKButton;
};

// One row per preset, in the list's order; the name is edited in place.
class PresetsTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void reload();
};

// The list of the manage sheet; it can end an edit in progress so the typed name is kept. Delete and
// Backspace, outside an edit, ask to remove the chosen row.
class PresetsTableView : public QTableView
{
public:
    using QTableView::QTableView;
    void endEditing();
    void setRemoveProc(std::function<void()> proc) { mRemoveProc = std::move(proc); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> mRemoveProc;
};

// The one cell of every row: the name and a remove button. The button's action learns its row from the
// press that started it.
class RemovePresetCell : public TextAndButtonCell
{
public:
    explicit RemovePresetCell(QObject* parent = nullptr);
    int pressedRow() const { return mPressedRow; }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    int mPressedRow = -1;
};

class ManagePresetsWindow : public HYWindow
{
public:
    explicit ManagePresetsWindow(QWidget* parent = nullptr);

    PresetsTableView* tableView() const { return mTableView; }
    RemovePresetCell* textAndButtonCell() const { return mTextAndButtonCell; }
    QPushButton* removeButton() const { return mRemoveButton; }
    QPushButton* closeButton() const { return mCloseButton; }

    // Reloads the table.
    void updateUI();
    // Ends an edit in progress (keeping its text) and the sheet, with 1.
    void closeSheet();
    // Removes the preset of the row and reloads.
    void removePreset(int row);
    // Asks whether to remove the preset of the row (the chosen one when -1), and removes it when told to.
    void confirmRemovePreset(int row = -1);

private:
    PresetsTableModel* mModel;
    PresetsTableView* mTableView;
    void updateRemoveButton();

    RemovePresetCell* mTextAndButtonCell;
    QPushButton* mRemoveButton;
    QPushButton* mCloseButton;
};
