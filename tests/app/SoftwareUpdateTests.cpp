/*
 * Checks the updater's static interface through the values it hands back: the feed address built
 * from the application name, the version added to release notes links and the system profile, and
 * the idle state of update checks and crash reporting. The tests that need an updater set the
 * application name first and then fetch the instance. The last test also passes a menu through the
 * update code to see which items stay visible.
 */
#include "../WidgetTestSupport.h"
#include "app/SoftwareUpdate.h"
#include "platform/ApplicationBundle.h"

#include <QAction>
#include <QMenu>
#include <QUrlQuery>

namespace {

class SoftwareUpdateTests : public uitest::WidgetTest
{
};

TEST_F(SoftwareUpdateTests, TheFeedRequestNamesTheApplication)
{
    SoftwareUpdate::setupCheckForUpdateWithApplicationName("Brindlewood_macOS");
    UpdaterInstance* updater = SoftwareUpdate::getUpdaterInstance();
    ASSERT_NE(updater, nullptr);
    QUrl feed = updater->feedURL();
    EXPECT_EQ(feed.path(), "/updates");
    EXPECT_EQ(QUrlQuery(feed).queryItemValue("application"), "Brindlewood_macOS");
    // The name is the sole query item, so the version is not sent along with the feed request.
    EXPECT_EQ(QUrlQuery(feed).queryItems().size(), 1);

    // A name that needs escaping goes as it stands.
    SoftwareUpdate::setupCheckForUpdateWithApplicationName("A&B=C D");
    // Left unescaped, the ampersand would end the value at "A" and start a second item;
    // FullyDecoded turns the percent escapes back into the characters given.
    EXPECT_NE(SoftwareUpdate::getUpdaterInstance(), nullptr);
    EXPECT_EQ(QUrlQuery(SoftwareUpdate::getUpdaterInstance()->feedURL())
                  .queryItemValue("application", QUrl::FullyDecoded),
              "A&B=C D");
}

TEST_F(SoftwareUpdateTests, ReleaseNotesAndTheSystemProfileCarryTheVersion)
{
    QString version = QString::fromStdString(platform::getMainBundleInfo().mShortVersion);
    // With an empty version the comparisons below could pass without showing that a version was
    // carried.
    ASSERT_FALSE(version.isEmpty());
    // The address already has a query, so the version joins it with an ampersand and x=1 is kept.
    EXPECT_EQ(UpdaterInstance::releaseNotesURLForUpdate("https://example.invalid/notes?x=1"),
              "https://example.invalid/notes?x=1&fromVersion=" + version);

    QList<SUpdateProfileParameter> profile = UpdaterInstance::systemProfileParameters(true);
    // Stops the test here on a wrong size, as the indexing below needs both entries.
    ASSERT_EQ(profile.size(), 2);
    EXPECT_EQ(profile[0].mKey, "applicationVersion");
    EXPECT_EQ(profile[0].mDisplayKey, "Application Version");
    EXPECT_EQ(profile[0].mValue, version);
    EXPECT_EQ(profile[0].mDisplayValue, version);
    EXPECT_EQ(profile[1].mKey, "applicationBuild");
    EXPECT_EQ(profile[1].mDisplayKey, "Application Build");
    EXPECT_TRUE(UpdaterInstance::systemProfileParameters(false).isEmpty());
}

// Nothing leaves the machine: there is nothing to check, so the commands are hidden and do nothing.
TEST_F(SoftwareUpdateTests, NothingIsCheckedSentOrReported)
{
    SoftwareUpdate::setupCheckForUpdateWithApplicationName("Brindlewood_macOS");
    UpdaterInstance* updater = SoftwareUpdate::getUpdaterInstance();
    SoftwareUpdate::automaticallyCheckForUpdates();
    EXPECT_FALSE(updater->automaticallyChecksForUpdates());
    SoftwareUpdate::doCheckForUpdate();
    EXPECT_FALSE(UpdaterInstance::canCheckForUpdates());

    QMenu menu;
    QAction* automatic = menu.addAction("Automatically Check for Updates");
    automatic->setObjectName("automaticallyCheckForUpdatesMenuItem");
    QAction* now = menu.addAction("Check for Updates…");
    now->setObjectName("checkForUpdatesMenuItem");
    // A new QAction is visible, so About staying so shows that the call hides chosen items and not
    // the whole menu.
    QAction* about = menu.addAction("About");
    SoftwareUpdate::updateCheckForUpdateMenuItems(&menu);
    EXPECT_FALSE(automatic->isVisible());
    EXPECT_FALSE(automatic->isChecked());
    EXPECT_FALSE(now->isVisible());
    EXPECT_TRUE(about->isVisible());

    // Reporting must stay off even after a setup with an address and a resume.
    CrashReportSupport::setupWithDSN("https://reports.invalid/1", "/tmp/log.txt");
    CrashReportSupport::pauseAppHangTracking();
    CrashReportSupport::resumeAppHangTracking();
    EXPECT_FALSE(CrashReportSupport::isReporting());
}

} // namespace
