// The search window's searching and commands with a real window over a small database: Return searches
// and records one recent search, the listed assets follow, the buttons, the status line and the menus
// follow the selection, the comma-separated export writes what is listed, and drops reach the application.
#include "../LogCapture.h"
#include "../toolbox/FileTestSupport.h"
#include "SearchWindowTestSupport.h"

#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CDatabaseUI.h"
#include "library/CMediaAssetSet.h"
#include "panels/MediaAssetCopierSettingsViewController.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "views/CPresenter.h"
#include "views/HYConstrainedViews.h"
#include "views/HYTransportButtons.h"
#include "views/Status.h"

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

using namespace searchwindowtest;
namespace Rules = SearchWindowCommandRules;

namespace {

// Takes a search window over four small assets through typing, key presses, clicks and direct
// calls, then reads back its list, status line, buttons and menus. Work left to the event loop is
// let through by short pumps before results are compared. Whatever would ask the user is answered
// by script: choosers are rejected through CPresenter, the export's file name is set ahead, and
// database questions go to hooks that the test installs and later replaces with the previous ones.
class SearchWindowCommandsTest : public SearchWindowTest
{
protected:
    // The expected counts rest on these names: ignoring case, two contain "rain", one "thunder"
    // and one "door", and all four contain "wav". Another asset matching one of these words would
    // change the results of several tests.
    void makeAssets()
    {
        mRain = addAsset("Rain on roof.wav");
        mRainLight = addAsset("Light rain.wav");
        mThunder = addAsset("Thunder.wav");
        mDoor = addAsset("Door slam.wav");
    }

    // These stay null until makeAssets has run, so a test has to call it before it selects or
    // changes one of them.
    CMediaAsset* mRain = nullptr;
    CMediaAsset* mRainLight = nullptr;
    CMediaAsset* mThunder = nullptr;
    CMediaAsset* mDoor = nullptr;
};

TEST_F(SearchWindowCommandsTest, ReturnSearchesAndRecordsOneRecentSearchPerSearch)
{
    makeAssets();
    SearchWindowController& controller = makeWindow();
    CSearchSession* session = controller.searchSession();
    // Created after the window, so that events sent while the window was being made are not
    // counted.
    CSessionEventCounter recentAdded(kSearchSessionRecentSearchAddedEventKind);
    const UInt32 recentBefore = session->getRecentSearchCount();
    const std::set<std::string> listedBefore = names(controller.mediaAssetsOutlineView()->allMediaAssets());

    // Typing alone searches nothing.
    controller.searchField()->setFocus();
    QTest::keyClicks(controller.searchField(), "rain");
    // Gives a search that typing might have started or queued the time to run, so that the zero
    // below means something.
    uitest::pumpFor(0.05);
    EXPECT_EQ(recentAdded.mCount, 0);
    EXPECT_EQ(names(controller.mediaAssetsOutlineView()->allMediaAssets()), listedBefore);

    QTest::keyClick(controller.searchField(), Qt::Key_Return);
    uitest::pumpFor(0.05);
    EXPECT_EQ(recentAdded.mCount, 1);
    EXPECT_EQ(session->getRecentSearchCount(), recentBefore + 1);
    // Recording a search counts as a change to the session, so the session is modified from here
    // on.
    EXPECT_TRUE(session->isModified());
    EXPECT_EQ(names(controller.mediaAssetsOutlineView()->allMediaAssets()),
              (std::set<std::string>{"Rain on roof.wav", "Light rain.wav"}));
    EXPECT_EQ(controller.status()->text().toStdString(), "2 sounds");
    uitest::saveGrab(controller.sessionWindow(), "rain");

    // Within the listed assets only.
    controller.searchField()->setText(QStringLiteral("roof"));
    // Each search of this kind starts from the result of the one before: two assets are listed
    // first, then one, then none.
    controller.searchInDisplayedAssets();
    uitest::pumpFor(0.05);
    EXPECT_EQ(recentAdded.mCount, 2);
    EXPECT_EQ(names(controller.mediaAssetsOutlineView()->allMediaAssets()),
              (std::set<std::string>{"Rain on roof.wav"}));

    // "Thunder" is not among the one listed asset: nothing matches, and the search is still recorded.
    controller.searchField()->setText(QStringLiteral("thunder"));
    controller.searchInDisplayedAssets();
    uitest::pumpFor(0.05);
    EXPECT_EQ(recentAdded.mCount, 3);
    EXPECT_EQ(controller.mediaAssetsOutlineView()->allMediaAssets().getCount(), 0u);
    EXPECT_EQ(controller.status()->text().toStdString(), "0 sounds");
    // With an empty list there is nothing left to search within, so the button goes off.
    EXPECT_FALSE(controller.searchInDisplayedAssetsButton()->isEnabled());

    // An empty text does nothing.
    controller.searchField()->clear();
    // Both ways of starting a search are tried with the empty field, the command itself and the
    // Return key. Neither may raise the count of 3.
    controller.newSearch();
    QTest::keyClick(controller.searchField(), Qt::Key_Return);
    uitest::pumpFor(0.05);
    EXPECT_EQ(recentAdded.mCount, 3);
    EXPECT_EQ(session->getRecentSearchCount(), recentBefore + 3);

    // Over the whole library again.
    search(controller, QStringLiteral("thunder"));
    EXPECT_EQ(recentAdded.mCount, 4);
    // The list was empty before this search, so finding Thunder.wav shows that it did not start
    // from the listed assets.
    EXPECT_EQ(names(controller.mediaAssetsOutlineView()->allMediaAssets()),
              std::set<std::string>{"Thunder.wav"});
}

// Return in the search field searches, whichever tab is shown, also after a button of a tab had the focus;
// the folder buttons of the tabs still take their own Return and Space.
TEST_F(SearchWindowCommandsTest, ReturnInTheSearchFieldOnlySearchesWhicheverTabIsShown)
{
    makeAssets();
    SearchWindowController& controller = makeWindow();
    QWidget* window = controller.sessionWindow();
    std::vector<std::string> dialogs;
    // Notes the title of a dialog and rejects it at once, so that an unwanted folder chooser fails
    // the test instead of holding it up.
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        dialogs.push_back(dialog->windowTitle().toStdString());
        dialog->reject();
    });
    auto* copyFolderButton =
        controller.mediaAssetCopierSettingsViewController()->view()->findChild<QPushButton*>(
            "mSetDestinationButton");
    auto* processFolderButton =
        controller.mediaAssetProcessSettingsViewController()->view()->findChild<QPushButton*>(
            "mGeneralDestinationSetPathButton");
    // The buttons are looked up by object name, and a renamed one would come back null. In the
    // table below null means that no button had the focus, so the case would quietly test
    // something else without these checks.
    ASSERT_NE(copyFolderButton, nullptr);
    ASSERT_NE(processFolderButton, nullptr);
    // The window active again: a chooser that closed may have left no window active.
    auto activate = [window] {
        // Activation is up to the window system and takes effect later, so it is waited for. A
        // failed ASSERT leaves only this lambda; the failure is recorded and the test body goes
        // on.
        window->activateWindow();
        ASSERT_TRUE(uitest::pumpUntil([window] { return QApplication::activeWindow() == window; }));
    };
    // The buttons of the window that Return from another control would press.
    auto defaultButtons = [window] {
        std::vector<std::string> found;
        // findChildren also returns buttons of windows that are children of this one, and the
        // window() comparison leaves those out. A button that has the focus is left out as well,
        // since it takes its own Return.
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->window() == window && button->isDefault() && !button->hasFocus())
                found.push_back(button->objectName().toStdString());
        return found;
    };
    auto showTab = [&](const char* identifier) {
        HYTabView* tabs = controller.tabView();
        // Pages are found by object name. An unknown identifier changes nothing in the loop and is
        // reported by the ASSERT after it.
        for (int index = 0; index < tabs->count(); index++)
            if (tabs->widget(index)->objectName() == QLatin1String(identifier))
                tabs->setCurrentIndex(index);
        ASSERT_EQ(controller.selectedTabIdentifier(), identifier);
    };

    struct SCase
    {
        const char* mTab;
        // A button that has had the focus before the search field gets it; none for the window as opened.
        QPushButton* mFocusedBefore;
        const char* mText;
        std::set<std::string> mFound;
    };
    // Each case finds a different set from the one before it, so a search that never ran shows up
    // as the previous result still being listed.
    const SCase cases[] = {
        {"assetInfo", nullptr, "rain", {"Rain on roof.wav", "Light rain.wav"}},
        {"copy", nullptr, "thunder", {"Thunder.wav"}},
        {"process", nullptr, "door", {"Door slam.wav"}},
        {"copy", copyFolderButton, "roof", {"Rain on roof.wav"}},
        {"process", processFolderButton, "light", {"Light rain.wav"}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(std::string(test.mTab) + " " + test.mText);
        activate();
        showTab(test.mTab);
        if (test.mFocusedBefore != nullptr) {
            // Puts the focus on the button as the Tab key would, so the checks after the search
            // can show whether it is still a default button once the focus has moved to the search
            // field.
            test.mFocusedBefore->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(uitest::pumpUntil([&] { return test.mFocusedBefore->hasFocus(); }));
        }
        // Cleared for each case, so that a dialog from an earlier one is not held against this
        // one.
        dialogs.clear();
        search(controller, QString::fromUtf8(test.mText));
        uitest::pumpFor(0.1);
        EXPECT_EQ(names(controller.mediaAssetsOutlineView()->allMediaAssets()), test.mFound);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(dialogs.empty()) << dialogs.front();
        EXPECT_FALSE(CPresenter::hasSheet(window));
        EXPECT_EQ(QApplication::focusWidget(), controller.searchField());
        EXPECT_EQ(defaultButtons(), std::vector<std::string>());
        uitest::saveGrab(window, std::string("searched-on-") + test.mTab + "-" + test.mText);
    }

    // A folder button with the focus is pressed by its own Return and Space.
    const std::pair<const char*, QPushButton*> buttons[] = {{"copy", copyFolderButton},
                                                            {"process", processFolderButton}};
    for (const auto& [tab, button] : buttons) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            SCOPED_TRACE(std::string(tab) + (key == Qt::Key_Return ? " Return" : " Space"));
            activate();
            showTab(tab);
            button->setFocus(Qt::TabFocusReason);
            // The button comes from a structured binding, which a lambda cannot capture directly
            // before C++20; the init-capture makes an ordinary copy of the pointer.
            ASSERT_TRUE(uitest::pumpUntil([focused = button] { return focused->hasFocus(); }));
            dialogs.clear();
            QTest::keyClick(button, key);
            // Waits first for the chooser to come up and then for its sheet to be gone, so the
            // next key starts from a clear window. The size check then shows that one key press
            // opened one chooser.
            EXPECT_TRUE(uitest::pumpUntil([&] { return !dialogs.empty(); }));
            EXPECT_TRUE(uitest::pumpUntil([&] { return !CPresenter::hasSheet(window); }));
            EXPECT_EQ(dialogs.size(), 1u);
        }
    }
}

TEST_F(SearchWindowCommandsTest, TheSearchCoversExactlyTheGivenAssets)
{
    makeAssets();
    // Light rain.wav matches "rain" too but is not among the given assets, so it must not be
    // found.
    CMediaAssetArray some;
    some.add(mRain);
    some.add(mThunder);
    EXPECT_EQ(names(SearchWindowController::performSearchWithSearchString(CString("rain"), some)),
              std::set<std::string>{"Rain on roof.wav"});
    // Given no assets, the search must find none and not fall back on the whole library.
    EXPECT_EQ(
        SearchWindowController::performSearchWithSearchString(CString("rain"), CMediaAssetArray()).getCount(),
        0u);
}

TEST_F(SearchWindowCommandsTest, ButtonsAndStatusFollowTheSelectionAndTheBin)
{
    makeAssets();
    // The name contains "rain", so the search lists this asset beside the two plain ones and the
    // count becomes 3.
    CMediaAsset* protectedAsset = addAsset("Protected rain.m4p", 'drms');
    SearchWindowController& controller = makeWindow();
    search(controller, QStringLiteral("rain"));
    ASSERT_EQ(controller.mediaAssetsOutlineView()->allMediaAssets().getCount(), 3u);

    // Nothing selected: every listed asset is acted on.
    EXPECT_EQ(controller.status()->text().toStdString(), "3 sounds");
    EXPECT_FALSE(controller.theNewSetButton()->isEnabled());
    EXPECT_FALSE(controller.addToCurrentBinButton()->isEnabled());

    select(controller, {protectedAsset});
    EXPECT_EQ(controller.status()->text().toStdString(), "1 sound selected");
    EXPECT_FALSE(controller.waveformEditButton()->isEnabled());
    // One editable asset in the selection is enough, even when a protected one is selected with
    // it.
    select(controller, {protectedAsset, mRain});
    EXPECT_EQ(controller.status()->text().toStdString(), "2 sounds selected");
    EXPECT_TRUE(controller.waveformEditButton()->isEnabled());
    // The button follows the selection although it is hidden here, so its enabled state and its
    // visibility are checked separately.
    EXPECT_TRUE(controller.waveformEditButton()->isHidden());

    // Into the bin: the remove button takes the add button's place.
    EXPECT_FALSE(controller.addToCurrentBinButton()->isHidden());
    EXPECT_TRUE(controller.removeFromCurrentBinButton()->isHidden());
    // A real click, so the connection from the button to the bin is tested along with the command
    // itself.
    QTest::mouseClick(controller.addToCurrentBinButton(), Qt::LeftButton);
    CMediaAssetBin* bin = controller.searchSession()->getCurrentMediaAssetBin();
    EXPECT_TRUE(bin->getIndexOfMediaAsset(mRain).hasValue());
    EXPECT_TRUE(controller.addToCurrentBinButton()->isHidden());
    EXPECT_FALSE(controller.removeFromCurrentBinButton()->isHidden());
    uitest::saveGrab(controller.sessionWindow(), "in-bin");
    // A mixed selection offers adding again.
    select(controller, {mRain, mRainLight});
    EXPECT_FALSE(controller.addToCurrentBinButton()->isHidden());
    EXPECT_TRUE(controller.removeFromCurrentBinButton()->isHidden());
    // Both of these went into the bin above, so the remove button is showing and can be clicked.
    select(controller, {mRain, protectedAsset});
    QTest::mouseClick(controller.removeFromCurrentBinButton(), Qt::LeftButton);
    EXPECT_FALSE(bin->getIndexOfMediaAsset(mRain).hasValue());
    EXPECT_FALSE(controller.addToCurrentBinButton()->isHidden());
}

TEST_F(SearchWindowCommandsTest, CopyAndProcessNeedAnExistingDestination)
{
    makeAssets();
    SearchWindowController& controller = makeWindow();
    search(controller, QStringLiteral("rain"));
    // Taken by reference, because the cases below write straight into the session's settings; a
    // copy would leave the window unaffected.
    CMediaAssetCopierSettings& copySettings = controller.searchSession()->getCopySettings();
    CMediaAssetProcessSettings& processSettings = controller.searchSession()->getProcessSettings();
    std::filesystem::create_directories(mFolder + "/out");
    const CFolderX existing(CURLX(CString(mFolder + "/out"), true, 0));
    const CFolderX missing(CURLX(CString(mFolder + "/gone"), true, 0));

    // In the last case both folders are gone. Copying is off, but processing stays on because its
    // option writes beside the sources and needs no folder.
    const struct
    {
        const char* mName;
        const CFolderX* mCopyDestination;
        SInt32 mProcessOption;
        const CFolderX* mProcessDestination;
        bool mCopy;
        bool mProcess;
    } cases[] = {
        {"both folders exist", &existing, CMediaAssetProcessSettings::kDestinationFolder, &existing, true,
         true},
        {"both folders gone", &missing, CMediaAssetProcessSettings::kDestinationFolder, &missing, false,
         false},
        {"process beside the sources", &missing, CMediaAssetProcessSettings::kDestinationSameAsSource,
         &missing, false, true},
    };
    for (const auto& each : cases) {
        copySettings.mDestination = *each.mCopyDestination;
        processSettings.mDestFolderOption = each.mProcessOption;
        processSettings.mDestFolder = *each.mProcessDestination;
        // The settings were written directly and the window has not been told, so it is asked to
        // bring its buttons in line.
        controller.updateUI();
        EXPECT_EQ(controller.theCopyButton()->isEnabled(), each.mCopy) << each.mName;
        EXPECT_EQ(controller.processButton()->isEnabled(), each.mProcess) << each.mName;
        // A button off for a missing folder says which, and where another is chosen; else it says nothing.
        const QString gone = QString::fromStdString(mFolder + "/gone");
        EXPECT_EQ(controller.theCopyButton()->toolTip(),
                  each.mCopy ? QString()
                             : "The destination folder \"" + gone +
                                   "\" is not there. Choose another on the Copy tab.")
            << each.mName;
        // In the last case this button is enabled again after being off, so the text it got in the
        // case before must have been cleared.
        EXPECT_EQ(controller.processButton()->toolTip(),
                  each.mProcess ? QString()
                                : "The destination folder \"" + gone +
                                      "\" is not there. Choose another on the Convert tab.")
            << each.mName;
    }
}

TEST_F(SearchWindowCommandsTest, MenusAskTheSourceListThenTheExportThenTheBase)
{
    makeAssets();
    // The search for "rain" lists this asset like the others, and the table below uses it as the
    // one whose file is not there.
    CMediaAsset* missing = addAsset("Lost rain.wav", 'NONE', false);
    SearchWindowController& controller = makeWindow();
    // Returns the answer together with the text after validation, since validating may retitle the
    // item. It also checks that the item was switched to the same state as the answer.
    auto validate = [&](const char* action) {
        QAction item(QString::fromLatin1(action));
        item.setObjectName(QString::fromLatin1(action));
        const bool enabled = controller.validateMenuItem(&item);
        EXPECT_EQ(item.isEnabled(), enabled) << action;
        return std::make_pair(enabled, item.text().toStdString());
    };
    // The source list's command, which the window itself does not know.
    EXPECT_TRUE(validate("mbNewBin").first);
    // A name that none of those asked knows must end up disabled.
    EXPECT_FALSE(validate("frobnicate").first);

    // Matches no asset, and with nothing listed there is nothing to export.
    search(controller, QStringLiteral("zzzz"));
    EXPECT_FALSE(validate(Rules::kExportAssetListAsCSVAction).first);
    search(controller, QStringLiteral("rain"));
    EXPECT_TRUE(validate(Rules::kExportAssetListAsCSVAction).first);

    // The title goes by how many assets are selected, the enabled state by whether one of them is
    // present. A missing and a present asset together therefore give an enabled item titled "Show
    // All in File Manager", although only one file can be shown.
    const struct
    {
        const char* mName;
        std::vector<CMediaAsset*> mSelection;
        bool mEnabled;
        const char* mRevealTitle;
    } cases[] = {
        {"nothing selected", {}, false, "Show in File Manager"},
        {"one missing asset", {missing}, false, "Show in File Manager"},
        {"one present asset", {mRain}, true, "Show in File Manager"},
        {"a missing and a present asset", {missing, mRainLight}, true, "Show All in File Manager"},
    };
    for (const auto& each : cases) {
        select(controller, each.mSelection);
        auto [revealEnabled, revealTitle] = validate(Rules::kRevealInFinderAction);
        EXPECT_EQ(revealEnabled, each.mEnabled) << each.mName;
        EXPECT_EQ(revealTitle, each.mRevealTitle) << each.mName;
        EXPECT_EQ(validate(Rules::kOpenWithApplicationAction).first, each.mEnabled) << each.mName;
    }
}

TEST_F(SearchWindowCommandsTest, OpenWithSubmenusFollowTheApplicationsList)
{
    makeAssets();
    SearchWindowController& controller = makeWindow();
    QMenu* normal = controller.mediaAssetsOutlineViewNormalContextualMenuOpenWithMenu();
    QMenu* pro = controller.mediaAssetsOutlineViewProContextualMenuOpenWithMenu();
    for (QMenu* menu : {normal, pro}) {
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text().toStdString(), "No Applications");
        EXPECT_FALSE(menu->actions()[0]->isEnabled());
    }

    // A stand-in editor that writes its arguments down; adding it is announced and the menus follow.
    const std::string editor = mFolder + "/Wave Editor.app";
    std::ofstream(editor) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                             "mv \"$0.tmp\" \"$0.out\"\n";
    // Adds the permission to execute, without which the script could not be started as an
    // application.
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    COpenWithApplicationsRegistry::addOpenWithApplication(
        CFolderX(CURLX(CString(editor), false, CURLX::kPathStylePOSIX)));
    // The menus are refilled in answer to the announcement, so the event loop gets a moment before
    // they are read.
    uitest::pumpFor(0.02);
    for (QMenu* menu : {normal, pro}) {
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Wave Editor");
        EXPECT_TRUE(menu->actions()[0]->isEnabled());
    }

    search(controller, QStringLiteral("rain"));
    select(controller, {mRainLight, mRain});
    // Triggers the menu item itself, so the way from the item and its stored index to the command
    // is covered as well.
    pro->actions()[0]->trigger();
    std::vector<std::string> opened = waitForLines(editor + ".out", 2);
    // Sorted because the order of the two selected assets is not what is tested here, only that
    // both files arrive.
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened,
              (std::vector<std::string>{libraryPath("Light rain.wav"), libraryPath("Rain on roof.wav")}));
}

TEST_F(SearchWindowCommandsTest, ExportWritesTheListedAssetsUnderACSVName)
{
    makeAssets();
    SearchWindowController& controller = makeWindow();
    search(controller, QStringLiteral("rain"));

    const struct
    {
        const char* mTyped;
        const char* mWritten;
    } cases[] = {{"sounds", "sounds.csv"}, {"sounds.txt", "sounds.txt"}};
    for (const auto& each : cases) {
        // Sets the name the save panel will answer with, so it has to come before the command that
        // asks for it.
        answerDialogs(std::nullopt, std::string(each.mTyped));
        controller.exportAssetListAsCSV();
        // The file is waited for instead of being expected as soon as the command returns.
        ASSERT_TRUE(uitest::pumpUntil([&] { return std::filesystem::exists(docPath(each.mWritten)); }))
            << each.mTyped;
        EXPECT_EQ(mPanelProposedName, "Untitled.csv");
        // Python's reader: a header line, then one row per listed asset, its file name among the fields.
        std::string rows = runPython("import csv\nrows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                                     "print(len(rows) - 1)\n"
                                     "print(sorted(f for r in rows[1:] for f in r if f.endswith('.wav')))\n",
                                     docPath(each.mWritten));
        // Two rows, not four: Thunder.wav and Door slam.wav are in the library but not in the
        // list, and only the list is written.
        EXPECT_EQ(rows, "2\n['Light rain.wav', 'Rain on roof.wav']\n") << each.mTyped;
    }

    // A folder stands where the file would go: the failure is logged with its activity.
    std::filesystem::create_directories(docPath("taken.csv") + "/inside");
    // The typed "taken" becomes "taken.csv", which is now a folder with something in it, so it can
    // be neither opened for writing nor replaced by a file.
    answerDialogs(std::nullopt, std::string("taken"));
    CLogCapture capture;
    controller.exportAssetListAsCSV();
    // No file will appear that could be waited for, so the loop runs for a fixed time before the
    // log is read.
    uitest::pumpFor(0.2);
    EXPECT_NE(capture.take().find("exporting CSV"), std::string::npos);
}

TEST_F(SearchWindowCommandsTest, DropsReachTheApplicationButOwnRowsAreRefused)
{
    makeAssets();
    SearchWindowController& controller = makeWindow();
    QMimeData data;
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString(libraryPath("Thunder.wav")));
    data.setUrls({file});

    // The enter event goes first, as in a real drag, and has to be accepted as a copy before the
    // drop is sent.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(controller.sessionWindow(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(controller.sessionWindow(), &drop);
    // Asserted, because the next line reads the first entry. One drop must reach the delegate
    // once.
    ASSERT_EQ(mDelegate.mReceived.size(), 1u);
    EXPECT_EQ(mDelegate.mReceived[0], QList<QUrl>{file});

    // A drag that starts in the window's own asset list is not taken.
    EXPECT_FALSE(controller.acceptsDrag(controller.mediaAssetsOutlineView()->viewport(), &data));
    EXPECT_TRUE(controller.acceptsDrag(controller.searchMasterOutlineView()->viewport(), &data));
    EXPECT_TRUE(controller.acceptsDrag(nullptr, &data));
}

} // namespace

namespace {

// The database's questions, answered from a table: what each confirmation answers, and what was asked.
struct SScriptedDatabaseAnswers
{
    // Answers the removal questions and also says whether the request for a new set's name is
    // accepted.
    bool mConfirm = false;
    // Gets one entry per question in the order they were asked, such as "new set" or "sets 1", so
    // a test can check both the count and the order.
    std::vector<std::string> mAsked;
    CString mNewSetName = CString("Picked");
};

// The hooks are lambdas that capture nothing, so they reach the script through this function. Its
// state outlives a test and has to be reset before use.
SScriptedDatabaseAnswers& sAnswers()
{
    static SScriptedDatabaseAnswers sScript;
    return sScript;
}

SDatabaseInterfaceHooks sScriptedHooks()
{
    SDatabaseInterfaceHooks hooks;
    hooks.mConfirmRemoveMediaAssetLibraries = [](const TPtrArray<CMediaAssetLibrary*>& libraries) {
        sAnswers().mAsked.push_back("libraries " + std::to_string(libraries.getCount()));
        return sAnswers().mConfirm;
    };
    hooks.mConfirmRemoveMediaAssetSets = [](const TPtrArray<CMediaAssetSet*>& sets) {
        sAnswers().mAsked.push_back("sets " + std::to_string(sets.getCount()));
        return sAnswers().mConfirm;
    };
    // The name and the parent are out parameters and are filled even when the answer is false. In
    // that case the caller must ignore them, which the test checks by counting the sets.
    hooks.mGetNewMediaAssetSetName = [](CString& name, CMediaAssetSet*& parent) {
        sAnswers().mAsked.push_back("new set");
        name = sAnswers().mNewSetName;
        parent = nullptr;
        return sAnswers().mConfirm;
    };
    return hooks;
}

TEST_F(SearchWindowCommandsTest, RemovalsAndNewSetsAskTheDatabaseInterfaceFirst)
{
    makeAssets();
    // The hooks are static state that other tests share, so the previous ones are kept and put
    // back at the end.
    const SDatabaseInterfaceHooks saved = CDatabaseUI::getInterfaceHooks();
    CDatabaseUI::setInterfaceHooks(sScriptedHooks());
    SearchWindowController& controller = makeWindow();
    search(controller, QStringLiteral("rain"));
    select(controller, {mRain, mRainLight});
    TPtrArray<CMediaAssetLibrary*> libraries;
    libraries.add(library());

    // Refusing has to come first: the confirmed round removes the library, which would leave
    // nothing to ask about in another round.
    for (bool confirm : {false, true}) {
        // A fresh script for each round also empties mAsked, so the list checked at the end holds
        // the questions of this round only.
        sAnswers() = SScriptedDatabaseAnswers();
        sAnswers().mConfirm = confirm;
        const UInt32 setsBefore = CDatabase::getNumMediaAssetSets();
        controller.addMediaAssetsToNewSet();
        // The number of sets must stay as it was on a refusal and grow by one on a confirmation.
        // It is asserted because the next block reads the new set by its index.
        ASSERT_EQ(CDatabase::getNumMediaAssetSets(), setsBefore + (confirm ? 1 : 0)) << confirm;
        if (confirm) {
            // A new set is expected at the end, so the count from before is its index.
            CMediaAssetSet* made = CDatabase::getMediaAssetSetAtIndex(setsBefore);
            EXPECT_EQ(made->getName().getUTF8String(), "Picked");
            EXPECT_EQ(names(made->getMediaAssets()),
                      (std::set<std::string>{"Rain on roof.wav", "Light rain.wav"}));
            TPtrArray<CMediaAssetSet*> sets;
            sets.add(made);
            // Called directly, as the source list would call it, so the question is asked without
            // driving the list itself.
            controller.hySearchMasterOutlineViewRemoveMediaAssetSets(controller.searchMasterOutlineView(),
                                                                     sets);
            EXPECT_EQ(CDatabase::getNumMediaAssetSets(), setsBefore);
        }
        controller.hySearchMasterOutlineViewRemoveMediaAssetLibraries(controller.searchMasterOutlineView(),
                                                                      libraries);
        EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), confirm ? 0u : 1u) << confirm;
        // The refused round asks two questions and not three, because no set was made whose
        // removal could be asked about.
        EXPECT_EQ(sAnswers().mAsked, confirm ? (std::vector<std::string>{"new set", "sets 1", "libraries 1"})
                                             : (std::vector<std::string>{"new set", "libraries 1"}))
            << confirm;
    }
    CDatabaseUI::setInterfaceHooks(saved);
}

} // namespace

namespace {

TEST_F(SearchWindowCommandsTest, AWindowJustOpenedHasNothingToSave)
{
    makeAssets();
    SearchWindowController& controller = makeWindow();
    // Lets work queued while the window opened run first, since a late update could still mark the
    // session as modified.
    uitest::pumpFor(0.1);
    EXPECT_FALSE(controller.session()->isModified());
    EXPECT_FALSE(controller.needToSaveSession());
}

} // namespace

namespace {

TEST_F(SearchWindowCommandsTest, UpdatedAssetsAreSortedAgain)
{
    makeAssets();
    SearchWindowController& controller = makeWindow();
    HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
    // Sorts by file name, ascending. The search comes after it, so the results are expected to
    // arrive in that order.
    list->sortByColumn('FlNm', true);
    // This text occurs in all four names, so the whole library is listed.
    search(controller, QStringLiteral("wav"));
    // Reads the displayed assets in their order on screen. The other tests compare sets of names,
    // which would hide a wrong order.
    auto order = [&] {
        std::vector<std::string> shown;
        const CMediaAssetArray displayed = list->displayedMediaAssets();
        for (UInt32 i = 0; i < displayed.getCount(); i++)
            shown.push_back(displayed[i]->getFileMediaInfoAtIndex(0)->getFilename().getUTF8String());
        return shown;
    };
    ASSERT_EQ(order(), (std::vector<std::string>{"Door slam.wav", "Light rain.wav", "Rain on roof.wav",
                                                 "Thunder.wav"}));

    // Moves the asset from first place to last: "Door slam.wav" sorted before the others, and
    // "Zipper.wav" belongs after them.
    mDoor->getFileMediaInfoAtIndex(0)->setFilename(CString("Zipper.wav"));
    // Setting the name changes only the asset, so the update of the shown assets is asked for
    // here, and it must sort them again as well as refresh them.
    controller.hySearchMasterOutlineViewUpdateShownMediaAssets(controller.searchMasterOutlineView());
    EXPECT_EQ(order(),
              (std::vector<std::string>{"Light rain.wav", "Rain on roof.wav", "Thunder.wav", "Zipper.wav"}));
}

} // namespace
