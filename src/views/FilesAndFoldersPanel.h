// An open panel in which files and folders can be chosen together, several at once. Qt's own file dialog
// chooses either files or one folder: here the Choose button takes whatever is selected in the panel's list
// among the rows of the folder it shows, folders included, and only a panel with none of them selected
// behaves as the plain dialog does (a typed name, or opening the folder). A double click on a file, or Return
// in the list, chooses as the button does.
//
// The chosen paths are known before the panel reports that it was accepted: whoever hears of the end
// (a sheet's completion runs inside the accept) finds them there.
#pragma once

#include <QFileDialog>
#include <QStringList>

class FilesAndFoldersPanel : public QFileDialog
{
public:
    FilesAndFoldersPanel(QWidget* parent, const QString& title, const QString& prompt);

    // The chosen paths once the panel was accepted.
    const QStringList& chosenPaths() const { return mChosenPaths; }

protected:
    // Qt's own way in for a double click on a file and for Return in the list.
    void accept() override;

private:
    void choose();
    // The paths of the rows selected in the panel's list, in the folder it shows.
    QStringList selectedPaths() const;

    QStringList mChosenPaths;
};
