#include "app/LaunchWiring.h"

#include "app/AppDelegate.h"
#include "app/DatabaseInterface.h"
#include "app/DatabaseUIController.h"
#include "app/MetadataImporterController.h"
#include "app/PreferencesWindowController.h"
#include "library/CDatabase.h"
#include "library/CMetadataRegistry.h"
#include "panels/ColorWindowController.h"
#include "views/MediaAssetAudioWaveformViewController.h"
#include "views/MediaInfosViewController.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace {

// A metadata import of the database: the importer's controller run for the database's registry, its end
// handed to the database interface, which releases it on a later turn of the loop.
class CDatabaseMetadataImportRun : public DatabaseMetadataImport, public MetadataImporterControllerDelegate
{
public:
    explicit CDatabaseMetadataImportRun(DatabaseMetadataImportDelegate* delegate) : mDelegate(delegate)
    {
        mController.setDelegate(this);
    }

    void begin() { mController.beginForDatabaseWithHYMetadataRegistry(&CDatabase::getMetadataRegistry()); }

    void metadataImporterControllerFinishedWithModifiedMediaAssets(MetadataImporterController*,
                                                                   CMediaAssetArray* modified) override
    {
        if (mDelegate == nullptr)
            return;
        DatabaseMetadataImportDelegate* delegate = mDelegate;
        // Told once: the delegate may release this run.
        mDelegate = nullptr;
        delegate->metadataImporterControllerFinished(this,
                                                     (modified != nullptr) ? *modified : CMediaAssetArray());
    }

private:
    MetadataImporterController mController;
    DatabaseMetadataImportDelegate* mDelegate;
};

DatabaseMetadataImport* sMakeDatabaseMetadataImport(DatabaseMetadataImportDelegate* delegate)
{
    auto* run = new CDatabaseMetadataImportRun(delegate);
    run->begin();
    return run;
}

QAction* sMenuItemTitled(QMenuBar* menuBar, const QString& title)
{
    if (menuBar == nullptr)
        return nullptr;
    for (QAction* menuAction : menuBar->actions())
        if (menuAction->menu() != nullptr)
            for (QAction* item : menuAction->menu()->actions())
                if (item->text() == title)
                    return item;
    return nullptr;
}

} // namespace

void installLaunchWiring()
{
    SLaunchSeams& seams = getLaunchSeams();
    seams.mInstallDatabaseInterfaceHooks = []() {
        DatabaseInterface::installHooks();
        DatabaseUIController::setMetadataImportFactory(&sMakeDatabaseMetadataImport);
    };
    seams.mMakeDatabaseUIController = []() { DatabaseUIController::sharedDatabaseUIController(); };
    seams.mMakeColorWindow = [](CColorRegistry& registry, QMenuBar* menuBar, const QString&) {
        // Lives as long as the application's loop: gone before the application object, whose destruction
        // its windows would otherwise meet half done.
        auto* controller =
            new ColorWindowController(registry, sMenuItemTitled(menuBar, "<COLORWINDOW>"), qApp);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, controller,
                         [controller]() { delete controller; });
    };
    PreferencesWindowController::setUpdateNotices(
        {&MediaAssetAudioWaveformViewController::preferencesWereUpdated,
         &MediaInfosViewController::preferencesWereUpdated});
}
