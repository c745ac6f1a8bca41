// Software update and crash reporting. This build has no update framework and no reporting client, and
// nothing leaves the machine: no feed is fetched, no system profile or log is sent, nothing is downloaded
// or installed. The wrappers keep what the shell hands them and build the requests an updater would make,
// so that the commands around them stand; the menu commands for checking are hidden, as there is nothing
// to check.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QMenu;

// One parameter of the system profile an updater would send.
struct SUpdateProfileParameter
{
    QString mKey;
    QString mDisplayKey;
    QString mValue;
    QString mDisplayValue;
};

class UpdaterInstance
{
public:
    // The update server's address; nothing is ever sent there.
    static const char* const kUpdateServer;

    explicit UpdaterInstance(const QString& applicationName);

    // The feed an updater would read: the server's "/updates" with "application" = the application name.
    QUrl feedURL() const;
    // Whether the system profile would go with the feed request (as the shell asks for).
    bool sendsSystemProfile() const { return true; }

    // Never: there is no updater. Setting it changes nothing.
    bool automaticallyChecksForUpdates() const { return false; }
    void setAutomaticallyChecksForUpdates(bool) {}
    double updateCheckInterval() const { return mUpdateCheckInterval; }
    void setUpdateCheckInterval(double seconds) { mUpdateCheckInterval = seconds; }
    // Does nothing: there is nothing to check.
    void checkForUpdates() {}
    // Whether the check commands can do anything: no.
    static bool canCheckForUpdates() { return false; }

    // A valid update's release notes address with the running version: notes + "&fromVersion=" + version.
    static QString releaseNotesURLForUpdate(const QString& releaseNotesURL);
    // The parameters of the system profile when it is sent ("applicationVersion" and "applicationBuild"),
    // else none.
    static QList<SUpdateProfileParameter> systemProfileParameters(bool sendingProfile);

private:
    QString mApplicationName;
    double mUpdateCheckInterval = 86400.0;
};

namespace SoftwareUpdate {

// Makes the shared updater with the name, replacing an earlier one. Called once at launch.
void setupCheckForUpdateWithApplicationName(const QString& applicationName);
// The shared updater, or null before the set-up.
UpdaterInstance* getUpdaterInstance();

// In the application menu, the items "automaticallyCheckForUpdatesMenuItem" and "checkForUpdatesMenuItem"
// (by object name) are hidden; the first would carry the check mark of automatic checking. Called each
// time the application menu is about to show.
void updateCheckForUpdateMenuItems(QMenu* applicationMenu);
// The menu commands: nothing to switch, nothing to check.
void automaticallyCheckForUpdates();
void doCheckForUpdate();

} // namespace SoftwareUpdate

// Crash and hang reporting: none. Nothing is started and no report, log or attachment is sent.
class CrashReportSupport
{
public:
    static void setupWithDSN(const QString& serviceAddress, const QString& logFilePath);
    static void pauseAppHangTracking() {}
    static void resumeAppHangTracking() {}
    // False: no reporting client runs.
    static bool isReporting() { return false; }
};
