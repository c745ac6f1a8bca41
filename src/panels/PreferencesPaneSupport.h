// What the preferences window's list editors share: their texts' table, a table of rows above New, Edit
// and Remove buttons, and an edit sheet run on the list's window that reports how it ended.
#pragma once

#include <QString>

#include <functional>

class HYTableView;
class QDialog;
class QObject;
class QPushButton;
class QStandardItemModel;
class QVBoxLayout;
class QWidget;

namespace preferencespane {

// The text of the key in the table "PreferencesWindow".
QString text(const char* key);

struct SListPane
{
    QWidget* mView = nullptr;
    QVBoxLayout* mLayout = nullptr;
    HYTableView* mTableView = nullptr;
    QPushButton* mNewButton = nullptr;
    QPushButton* mEditButton = nullptr;
    QPushButton* mRemoveButton = nullptr;
};

// A view named viewName: the model's table (one row selected at a time, not edited in place), then the
// three buttons, which Return never presses (it belongs to the window's OK).
SListPane makeListPane(const QString& viewName, QStandardItemModel* model);

// Opens the sheet window-modally; once it ends, hides it and calls the completion with its result code.
void runSheet(QDialog* sheet, QObject* context, std::function<void(int code)> completion);

} // namespace preferencespane
