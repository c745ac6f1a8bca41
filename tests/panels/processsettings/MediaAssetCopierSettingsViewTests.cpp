// The copy settings panel over a record of the test's own: where the destination comes from at set-up,
// how a chosen or picked folder is remembered and reported, and what the switches and pop-ups write.
#include "ProcessSettingsPanelTestSupport.h"

#include "framework/CURLX.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/naming/CNamingOptionsRegistry.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "panels/MediaAssetCopierSettingsViewController.h"
#include "views/CPresenter.h"
#include "views/HYPathControl.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QPushButton>

#include <filesystem>

namespace {

using processsettingstest::ProcessSettingsPanelTest;

// The panel is told at set-up which preferences to use, so the tests give it names of their own.
// The first holds the folder's bookmark; the second stands for the older record.
constexpr SPref kLastPref = {"testLastCopyDestinationBookmarkData"};
constexpr SPref kLegacyPref = {"testLastCopyDestination"};

std::string sPath(const CFolderX& folder)
{
    // An empty URL gives an empty string without asking for a path, so "no folder" compares as
    // plain text.
    return folder.getURL().isEmpty() ? std::string() : folder.getPath().getUTF8String();
}

// A window holding the panel over its own record, counting what the panel told it.
struct SCopierHost : MediaAssetCopierSettingsViewControllerListener
{
    // Members are destroyed in reverse order, so the window and the record both outlive the panel
    // that works on them.
    QWidget mWindow;
    // The panel gets this record's address and writes into it directly, which is why tests can
    // look here right after a click.
    CMediaAssetCopierSettings mSettings;
    std::unique_ptr<MediaAssetCopierSettingsViewController> mPanel;
    int mNotices = 0;

    explicit SCopierHost(const CFolderX& destination)
    {
        // Only a starting value: set-up puts the remembered folder in its place when there is one
        // that still exists.
        mSettings.mDestination = destination;
        mPanel = std::make_unique<MediaAssetCopierSettingsViewController>();
        auto* layout = new QVBoxLayout(&mWindow);
        layout->addWidget(mPanel->view());
        // The listener is attached before set-up, so a notice sent during set-up would be counted.
        // The first test relies on this when it expects none.
        mPanel->setListener(this);
        mPanel->setup(&mSettings, kLastPref, kLegacyPref);
        mWindow.resize(560, 240);
        mWindow.show();
    }
    // The panel goes first, while the window holding its view and the record are still alive.
    ~SCopierHost() override { mPanel.reset(); }

    void mediaAssetCopierSettingsViewController(MediaAssetCopierSettingsViewController* panel) override
    {
        // Tells a notice from this panel apart from one carrying another panel's pointer.
        EXPECT_EQ(panel, mPanel.get());
        mNotices++;
    }
    MediaAssetCopierSettingsViewController& panel() { return *mPanel; }
};

class MediaAssetCopierSettingsView : public ProcessSettingsPanelTest
{
protected:
    // Answers the next folder chooser with the folder, or cancels it when none is given.
    void answerChooser(const std::optional<std::string>& folder)
    {
        // The folder is captured by value because the chooser opens after this function has
        // returned. The answer stays in force until another one is set.
        CPresenter::setScriptedAnswerer([folder](QDialog* dialog) {
            auto* chooser = qobject_cast<QFileDialog*>(dialog);
            // Other dialogs are left unanswered here.
            if (chooser == nullptr)
                return;
            EXPECT_EQ(chooser->windowTitle(), "Choose the Folder to Copy To");
            EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
            if (!folder.has_value()) {
                chooser->reject();
                return;
            }
            chooser->setDirectory(QString::fromStdString(*folder));
            chooser->selectFile(QString::fromStdString(*folder));
            // accept is protected in QFileDialog but public in QDialog. As it is virtual, calling
            // it through the base class still runs the file dialog's own version.
            static_cast<QDialog*>(chooser)->accept();
        });
    }
    std::string rememberedPath() const
    {
        CData data = CPreferences::getData(kLastPref);
        // No data gives an empty string, so a test can tell "nothing remembered" from a wrong
        // folder.
        return data.isEmpty()
                   ? std::string()
                   : CURLX::getFilesystemURLFromBookmarkData(data, false).getFilesystemPath().getUTF8String();
    }
};

TEST_F(MediaAssetCopierSettingsView, SetUpTakesTheRememberedFolderOnlyWhileItExists)
{
    const CFolderX session = makeFolder("Session");
    const CFolderX remembered = makeFolder("Remembered");
    // Gone with the folder it was in, so that nothing of that folder can stand in for it.
    const CFolderX gone = makeFolder("Removed/Gone");
    // The bookmark has to be made while the folder still exists.
    const CData goneBookmark = gone.getURL().getFilesystemBookmarkData();
    // An empty bookmark would turn the "since removed" case into a repeat of "nothing remembered".
    ASSERT_FALSE(goneBookmark.isEmpty());
    std::filesystem::remove_all(mFolder + "/Removed");

    // Each case stores both preferences, builds a host that starts in Session, and names the
    // folder it should end up with. Only a bookmark of an existing folder moves it away from
    // Session. An older record by itself does not.
    struct SCase
    {
        const char* mName;
        CData mBookmark;
        CData mLegacy;
        std::string mExpected;
    } cases[] = {
        {"nothing remembered", CData(), CData(), sPath(session)},
        {"a folder that exists", remembered.getURL().getFilesystemBookmarkData(), CData(), sPath(remembered)},
        {"a folder since removed", goneBookmark, CData(), sPath(session)},
        {"bytes that name nothing", CData("not a bookmark", 14), CData(), sPath(session)},
        {"an older record only", CData(), CData("alias", 5), sPath(session)},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // Both are written in each case, even when empty, so nothing is carried over from the case
        // before.
        CPreferences::setData(kLastPref, test.mBookmark);
        CPreferences::setData(kLegacyPref, test.mLegacy);
        SCopierHost host(session);
        EXPECT_EQ(sPath(host.mSettings.mDestination), test.mExpected);
        // The path control has to show the folder the record holds, also when set-up replaced it.
        EXPECT_EQ(host.panel().destinationPathControl()->url().toLocalFile().toStdString(), test.mExpected);
        // Set-up is not a change of the settings.
        EXPECT_EQ(host.mNotices, 0);
    }
}

TEST_F(MediaAssetCopierSettingsView, AChosenFolderIsRememberedAtOnceAndTheHostIsTold)
{
    const CFolderX session = makeFolder("Session");
    const std::string chosen = sPath(makeFolder("Chosen"));
    {
        // The inner block ends this host before the next one is made, so only the preference can
        // carry the folder across.
        SCopierHost host(session);
        answerChooser(std::nullopt);
        host.panel().setDestinationButton()->click();
        // Nothing should happen after a cancel, so there is no condition to wait for; the events
        // get a short fixed time in which a stray notice would show up.
        uitest::pumpFor(0.05);
        EXPECT_EQ(sPath(host.mSettings.mDestination), sPath(session));
        EXPECT_EQ(host.mNotices, 0);
        // Cancelling must not store the starting folder either.
        EXPECT_TRUE(CPreferences::getData(kLastPref).isEmpty());

        answerChooser(chosen);
        host.panel().setDestinationButton()->click();
        // The choice may take effect only after the click has returned, so the test waits for the
        // notice before reading anything the choice writes.
        ASSERT_TRUE(uitest::pumpUntil([&] { return host.mNotices == 1; }));
        EXPECT_EQ(sPath(host.mSettings.mDestination), chosen);
        EXPECT_EQ(host.panel().destinationPathControl()->url().toLocalFile().toStdString(), chosen);
        EXPECT_EQ(rememberedPath(), chosen);
        uitest::saveGrab(&host.mWindow, "chosen");
    }
    // The host went without saving its record; the next one starts in the chosen folder.
    SCopierHost next(session);
    // The next host is again given Session, so Chosen can only have come from the preference.
    EXPECT_EQ(sPath(next.mSettings.mDestination), chosen);
}

TEST_F(MediaAssetCopierSettingsView, APickedLocationIsTheDestinationTheHostHearsOf)
{
    SCopierHost host(makeFolder("Session"));
    const std::string picked = sPath(makeFolder("Picked"));
    // Picking in the path control needs no chooser and takes effect before the call returns, so
    // the checks follow without waiting.
    host.panel().destinationPathControl()->chooseURL(QUrl::fromLocalFile(QString::fromStdString(picked)));
    EXPECT_EQ(sPath(host.mSettings.mDestination), picked);
    EXPECT_EQ(rememberedPath(), picked);
    // Exactly one notice: updating the control to the picked folder must not report a second
    // change.
    EXPECT_EQ(host.mNotices, 1);
    EXPECT_EQ(host.panel().destinationPathControl()->url().toLocalFile().toStdString(), picked);
}

TEST_F(MediaAssetCopierSettingsView, SwitchesAndPopUpsWriteTheRecordInTheCopiersNumbering)
{
    auto option = [](const char* name) {
        CNamingOption naming;
        naming.setName(CString(name));
        return naming;
    };
    // Set before the host is built, so the pop-up is filled from these options at set-up.
    CNamingOptionsRegistry::setNamingOptions({option("Date first"), option("Project")});
    SCopierHost host(makeFolder("Session"));
    MediaAssetCopierSettingsViewController& panel = host.panel();

    // The unchanged name first, then the registry's options; index + 1 is the copier's own numbering.
    EXPECT_EQ(panelstest::titles(panel.namingOptionPopUpButton()),
              (QStringList{"Original name unchanged", "Date first", "Project"}));
    EXPECT_EQ(panel.namingOptionPopUpButton()->indexOfSelectedItem(), 0);
    panelstest::SFormatWindow::choose(panel.namingOptionPopUpButton(), 2);
    // Item 0 is the unchanged name and item 1 the first registry option, so item 2, "Project", is
    // the first option's number plus one.
    EXPECT_EQ(host.mSettings.mNamingOption, CMediaAssetCopierSettings::kNamingFirstRegistryOption + 1);
    panelstest::SFormatWindow::choose(panel.namingOptionPopUpButton(), 0);
    EXPECT_EQ(host.mSettings.mNamingOption, CMediaAssetCopierSettings::kNamingSourceName);

    panel.retainOriginalFolderStructureCheckBox()->click();
    panel.limitFilenameLengthCheckBox()->click();
    EXPECT_TRUE(host.mSettings.mRetainStructureEnabled);
    EXPECT_TRUE(host.mSettings.mLimitFilenameLengthEnabled);
    // Two choices in the pop-up and two switches, one notice for each.
    EXPECT_EQ(host.mNotices, 4);

    // No application to open with: the switch is off and disabled, the pop-up says so, and a change
    // elsewhere leaves the record's application alone.
    EXPECT_FALSE(panel.openWithCheckBox()->isEnabled());
    EXPECT_FALSE(panel.openWithCheckBox()->isChecked());
    EXPECT_FALSE(panel.openWithPopUpButton()->isEnabled());
    EXPECT_EQ(panelstest::titles(panel.openWithPopUpButton()), QStringList{"No application available"});
    // A change to another control, to show that writing the record does not put an application in
    // it while there is none to choose.
    panel.retainOriginalFolderStructureCheckBox()->click();
    EXPECT_EQ(host.mSettings.mOpenWithApplication, nullptr);

    // Applications arrive ('OWAA'): enabled, and the one chosen is written.
    addApplication("one/Player");
    // The pointer is kept to compare with the record, which stores the registry's entry itself.
    // Items stand in order of arrival, so this one is item 1 although "Editor" sorts before
    // "Player".
    CFolderX* second = addApplication("two/Editor");
    EXPECT_TRUE(panel.openWithCheckBox()->isEnabled());
    EXPECT_TRUE(panel.openWithPopUpButton()->isEnabled());
    panel.openWithCheckBox()->click();
    panelstest::SFormatWindow::choose(panel.openWithPopUpButton(), 1);
    EXPECT_TRUE(host.mSettings.mOpenWithEnabled);
    EXPECT_EQ(host.mSettings.mOpenWithApplication, second);
    // Another arrival keeps the chosen one selected, and the next change keeps it stored.
    addApplication("three/Viewer");
    // The selection has to survive the change to the list, or the next click would store a
    // different application.
    EXPECT_EQ(panel.openWithPopUpButton()->indexOfSelectedItem(), 1);
    panel.limitFilenameLengthCheckBox()->click();
    EXPECT_EQ(host.mSettings.mOpenWithApplication, second);
    uitest::saveGrab(&host.mWindow, "switches");

    // The registry's options renamed ('NORU'): the pop-up follows, the stored option stays selected.
    CNamingOptionsRegistry::setNamingOptions({option("Renamed"), option("Other")});
    EXPECT_EQ(panelstest::titles(panel.namingOptionPopUpButton()),
              (QStringList{"Original name unchanged", "Renamed", "Other"}));
    // The stored option is the unchanged name again since the second choice above, so item 0 stays
    // selected under the new titles.
    EXPECT_EQ(panel.namingOptionPopUpButton()->indexOfSelectedItem(), 0);
    // An event kind the panel does not know must come back as not handled.
    EXPECT_EQ(panel.handleEvent(CEvent(kEventClassCustom, 'ZZZZ')), UInt64(kEventNotHandledResult));
}

TEST_F(MediaAssetCopierSettingsView, TabWalksTheControlsTopToBottom)
{
    // Added before the host is made, so the two open-with controls are enabled. Tab passes over
    // disabled controls, and the chain would be shorter without them.
    addApplication("Player");
    SCopierHost host(makeFolder("Session"));
    MediaAssetCopierSettingsViewController& panel = host.panel();
    // The six entries include the button the walk starts from.
    QList<QWidget*> chain = processsettingstest::tabChain(panel.setDestinationButton(), 6);
    EXPECT_EQ(chain,
              (QList<QWidget*>{panel.setDestinationButton(), panel.retainOriginalFolderStructureCheckBox(),
                               panel.namingOptionPopUpButton(), panel.limitFilenameLengthCheckBox(),
                               panel.openWithCheckBox(), panel.openWithPopUpButton()}));
}

} // namespace
