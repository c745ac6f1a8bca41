/*
 * Supplies the building blocks of a list editor in the preferences: text lookup, a table with its
 * buttons, and the running of an edit sheet. The caller brings the model, connects the buttons and
 * takes over the returned view, which has no parent and owns the other widgets of the pane.
 */
#include "panels/PreferencesPaneSupport.h"

#include "views/CStringsTable.h"
#include "views/HYTableView.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace preferencespane {

QString text(const char* key)
{
    return CStringsTable::getString(QStringLiteral("PreferencesWindow"), QString::fromUtf8(key));
}

SListPane makeListPane(const QString& viewName, QStandardItemModel* model)
{
    SListPane pane;
    pane.mView = new QWidget;
    pane.mView->setObjectName(viewName);
    pane.mLayout = new QVBoxLayout(pane.mView);
    pane.mLayout->setContentsMargins(0, 0, 0, 0);
    pane.mTableView = new HYTableView(pane.mView);
    pane.mTableView->setObjectName(QStringLiteral("mTableView"));
    // This also creates the table's selection model, so callers can connect to it as soon as they
    // have the pane.
    pane.mTableView->setModel(model);
    pane.mTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    pane.mTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    pane.mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the buttons below it; the arrows move between its rows and cells (Space
    // ticks a cell's box), so that a table of several rows is no trap.
    pane.mTableView->setTabKeyNavigation(false);
    pane.mTableView->verticalHeader()->setVisible(false);
    pane.mTableView->horizontalHeader()->setStretchLastSection(true);
    pane.mLayout->addWidget(pane.mTableView);
    auto* buttons = new QHBoxLayout;
    pane.mNewButton = new QPushButton(text("newButtonTitle"), pane.mView);
    pane.mNewButton->setObjectName(QStringLiteral("mNewButton"));
    pane.mEditButton = new QPushButton(text("editButtonTitle"), pane.mView);
    pane.mEditButton->setObjectName(QStringLiteral("mEditButton"));
    pane.mRemoveButton = new QPushButton(text("removeButtonTitle"), pane.mView);
    pane.mRemoveButton->setObjectName(QStringLiteral("mRemoveButton"));
    for (QPushButton* button : {pane.mNewButton, pane.mEditButton, pane.mRemoveButton}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    pane.mLayout->addLayout(buttons);
    return pane;
}

void runSheet(QDialog* sheet, QObject* context, std::function<void(int code)> completion)
{
    sheet->setWindowModality(Qt::WindowModal);
    // The same sheet is run many times, and a link left from an earlier run would call its
    // completion again. This drops all of the context's connections to finished, so the context
    // should not keep one of its own.
    QObject::disconnect(sheet, &QDialog::finished, context, nullptr);
    QObject::connect(sheet, &QDialog::finished, context, [sheet, context, completion](int code) {
        // The link is cut and the sheet hidden before the completion runs, so the completion may
        // open the sheet again.
        QObject::disconnect(sheet, &QDialog::finished, context, nullptr);
        sheet->hide();
        completion(code);
    });
    sheet->open();
}

} // namespace preferencespane
