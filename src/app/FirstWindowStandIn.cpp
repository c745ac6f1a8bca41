/*
 * Builds a main window that lists the database file's path, the library names and their number.
 * The values are read once while the window is made, so later changes to the database don't show
 * in it.
 */
#include "app/FirstWindowStandIn.h"

#include "app/AppText.h"

#include "framework/CFileX.h"
#include "framework/CMacOSApplication.h"
#include "framework/CURLX.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "views/CStringsTable.h"

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QVBoxLayout>

namespace {

const QString kTable("FirstWindowStandIn");

} // namespace

QWidget* FirstWindowStandIn::make(const QString& sessionPath)
{
    QMainWindow* window = new QMainWindow();
    window->setObjectName("SearchWindow");
    // Closing the window deletes it together with its children, so a caller that keeps the pointer
    // must be able to notice that it is gone.
    window->setAttribute(Qt::WA_DeleteOnClose);
    CFileX databaseFile = CDatabase::findLocalDatabaseFile(true);
    QString title = sessionPath.isEmpty() ? appQString(CMacOSApplication::getDisplayName()) : sessionPath;
    window->setWindowTitle(title);

    // The labels and the list are children of this widget, which in turn belongs to the window, so
    // none of them needs deleting separately.
    QWidget* content = new QWidget(window);
    QLabel* databaseLabel = new QLabel(CStringsTable::getString(kTable, "databaseFormat")
                                           .arg(appQString(databaseFile.getURL().getFilesystemPath())),
                                       content);
    databaseLabel->setObjectName("databaseTextField");
    databaseLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QListWidget* libraries = new QListWidget(content);
    libraries->setObjectName("librariesList");
    for (UInt32 index = 0; index < CDatabase::getNumMediaAssetLibraries(); ++index)
        libraries->addItem(appQString(CDatabase::getMediaAssetLibraryAtIndex(index)->getName()));
    QLabel* countLabel = new QLabel(
        CStringsTable::getString(kTable, "libraryCountFormat").arg(CDatabase::getNumMediaAssetLibraries()),
        content);
    countLabel->setObjectName("libraryCountTextField");

    QVBoxLayout* layout = new QVBoxLayout(content);
    layout->addWidget(databaseLabel);
    // The stretch of 1 gives spare height to the list; the labels above and below have no stretch.
    layout->addWidget(libraries, 1);
    layout->addWidget(countLabel);
    window->setCentralWidget(content);
    window->resize(720, 460);
    return window;
}
