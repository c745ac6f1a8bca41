// An open panel in which files and folders can be chosen together, several at once. Qt's own file dialog
// chooses either files or one folder: here the Choose button takes whatever is selected in the panel's list,
// folders included, and only a panel with nothing selected behaves as the plain dialog does (a typed name,
// or opening the folder).
#pragma once

#include <QFileDialog>
#include <QStringList>

class FilesAndFoldersPanel : public QFileDialog
{
public:
    FilesAndFoldersPanel(QWidget* parent, const QString& title, const QString& prompt);

    // The chosen paths once the panel was accepted.
    const QStringList& chosenPaths() const { return mChosenPaths; }

private:
    void choose();
    // The paths of the rows selected in the panel's list.
    QStringList selectedPaths() const;

    QStringList mChosenPaths;
};
