/*
 * Holds one shared updater, made by setupCheckForUpdateWithApplicationName, and lets the menu
 * functions work on it. The functions that use it test for null first, so they may be called
 * before the set-up. The updater's own switches and checks are empty, so the commands run through
 * without effect, while the addresses and profile values are really built.
 */
#include "app/SoftwareUpdate.h"

#include "platform/ApplicationBundle.h"

#include <QAction>
#include <QMenu>
#include <QUrlQuery>

#include <memory>

namespace {

std::unique_ptr<UpdaterInstance> sUpdater;

QString sShortVersion()
{
    return QString::fromStdString(platform::getMainBundleInfo().mShortVersion);
}

} // namespace

// ".invalid" never resolves: a reminder that nothing is sent.
const char* const UpdaterInstance::kUpdateServer = "https://updates.halcyra.invalid";

UpdaterInstance::UpdaterInstance(const QString& applicationName) : mApplicationName(applicationName) {}

// The name goes in as a query item, not by joining strings, so QUrlQuery takes care of the
// separators: the name "Demo" gives "/updates?application=Demo".
QUrl UpdaterInstance::feedURL() const
{
    QUrl url(QString(kUpdateServer) + "/updates");
    QUrlQuery query;
    query.addQueryItem("application", mApplicationName);
    url.setQuery(query);
    return url;
}

QString UpdaterInstance::releaseNotesURLForUpdate(const QString& releaseNotesURL)
{
    return releaseNotesURL + "&fromVersion=" + sShortVersion();
}

QList<SUpdateProfileParameter> UpdaterInstance::systemProfileParameters(bool sendingProfile)
{
    if (!sendingProfile)
        return {};
    // The build's version stands for both: the program has one version number.
    QString version = sShortVersion();
    return {{"applicationVersion", "Application Version", version, version},
            {"applicationBuild", "Application Build", version, version}};
}

namespace SoftwareUpdate {

void setupCheckForUpdateWithApplicationName(const QString& applicationName)
{
    // Replacing the updater deletes the earlier one, so a pointer got from getUpdaterInstance
    // before must not be used after this.
    sUpdater = std::make_unique<UpdaterInstance>(applicationName);
}

UpdaterInstance* getUpdaterInstance()
{
    return sUpdater.get();
}

void updateCheckForUpdateMenuItems(QMenu* applicationMenu)
{
    if (applicationMenu == nullptr)
        return;
    // Looks only at the menu's own actions, not into submenus, and leaves items with other names
    // untouched.
    for (QAction* item : applicationMenu->actions()) {
        if (item->objectName() == "automaticallyCheckForUpdatesMenuItem") {
            item->setCheckable(true);
            item->setChecked((sUpdater != nullptr) && sUpdater->automaticallyChecksForUpdates());
            item->setVisible(UpdaterInstance::canCheckForUpdates());
        } else if (item->objectName() == "checkForUpdatesMenuItem")
            item->setVisible(UpdaterInstance::canCheckForUpdates());
    }
}

// Asks for the opposite of the present state; the updater ignores it and still answers false, so
// the menu item never gets a check mark.
void automaticallyCheckForUpdates()
{
    if (sUpdater != nullptr)
        sUpdater->setAutomaticallyChecksForUpdates(!sUpdater->automaticallyChecksForUpdates());
}

void doCheckForUpdate()
{
    if (sUpdater != nullptr)
        sUpdater->checkForUpdates();
}

} // namespace SoftwareUpdate

void CrashReportSupport::setupWithDSN(const QString&, const QString&)
{
    // Nothing to start: the log stays on this machine.
}
