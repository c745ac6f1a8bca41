#include "views/FilesAndFoldersPanel.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

FilesAndFoldersPanel::FilesAndFoldersPanel(QWidget* parent, const QString& title, const QString& prompt)
    : QFileDialog(parent, title)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, prompt);
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The dialog's own accept opens a selected folder instead of choosing it: the button chooses here.
    auto* buttons = findChild<QDialogButtonBox*>("buttonBox");
    if (buttons == nullptr)
        return;
    disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { choose(); });
    // The dialog disables its button for a selection that mixes folders and files; any selection can be
    // chosen here. Queued, so that this comes after the dialog's own update.
    auto enable = [this, buttons] {
        if (QPushButton* accept = buttons->button(QDialogButtonBox::Open))
            if (!selectedPaths().isEmpty())
                accept->setEnabled(true);
    };
    if (auto* view = findChild<QAbstractItemView*>("listView"); (view != nullptr) && view->selectionModel())
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, enable,
                Qt::QueuedConnection);
    if (auto* name = findChild<QLineEdit*>("fileNameEdit"))
        connect(name, &QLineEdit::textChanged, this, enable, Qt::QueuedConnection);
}

QStringList FilesAndFoldersPanel::selectedPaths() const
{
    QStringList paths;
    auto* view = findChild<QAbstractItemView*>("listView");
    if ((view == nullptr) || !view->isVisible())
        view = findChild<QAbstractItemView*>("treeView");
    if ((view == nullptr) || (view->selectionModel() == nullptr))
        return paths;
    auto* model = qobject_cast<QFileSystemModel*>(findChild<QFileSystemModel*>());
    QSet<QString> seen;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) {
        // Only the rows of the folder shown are what the person sees selected: the name field also selects
        // the row of whatever a typed path names, in any folder. A folder typed elsewhere is then opened,
        // by the plain dialog's rules, instead of being taken unseen.
        if (index.parent() != view->rootIndex())
            continue;
        // The view may sit on a sorting proxy; the path is the file model's data of the row.
        QString path = index.data(QFileSystemModel::FilePathRole).toString();
        if (path.isEmpty() && (model != nullptr))
            path = model->filePath(index);
        if (!path.isEmpty() && !seen.contains(path)) {
            seen.insert(path);
            paths.append(path);
        }
    }
    return paths;
}

void FilesAndFoldersPanel::accept()
{
    choose();
}

void FilesAndFoldersPanel::choose()
{
    QStringList paths = selectedPaths();
    if (paths.isEmpty()) {
        // A typed name: the plain dialog's rules, which choose files only (a typed folder is opened, and
        // the panel stays). Its accept reports the end at once, so the names are set before it.
        mChosenPaths = selectedFiles();
        QFileDialog::accept();
        return;
    }
    mChosenPaths = paths;
    QDialog::done(QDialog::Accepted);
}
