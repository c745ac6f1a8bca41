// The menus of the session windows as a person meets them: every item with a key answers it from the
// window that has the keyboard, the log window's item in every window's Window menu says what it will do,
// and the convert window's Import Files and Folders adds what is chosen to its list.
//
// The keys are pressed through the window system: under Qt's offscreen platform by the toolkit's test
// events, and in the run under a virtual X server (xvfb-run, the platform xcb) by xdotool, so that the
// keys reach the window as typed keys do.
#include "AppShellTestSupport.h"

#include "../CommandOutput.h"

#include "app/LogWindowController.h"
#include "views/FilesAndFoldersPanel.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

#include <filesystem>
#include <map>

using namespace shelltest;

namespace {

QMenuBar* sMenuBar(QWidget* window)
{
    return window->findChild<QMenuBar*>("sessionWindowMenuBar");
}

QAction* sMenuBarItem(QWidget* window, const QString& action)
{
    for (QAction* item : sMenuBar(window)->findChildren<QAction*>())
        if (item->objectName() == action)
            return item;
    return nullptr;
}

class SessionWindowMenusTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // What the presenter showed, each dialog closed with Cancel as it appears.
        CPresenter::setScriptedAnswerer([this](QDialog* dialog) {
            mDialogs.push_back(dialog->objectName().toStdString());
            dialog->reject();
        });
    }

    QWidget* newWindow(bool search)
    {
        if (search)
            return mWindows->createSearchWindowControllerWithFileOrNil(QString());
        AudioConvertWindowController* controller = newConvertWindow();
        return (controller != nullptr) ? controller->sessionWindow() : nullptr;
    }

    std::vector<std::string> mDialogs;
};

TEST_F(SessionWindowMenusTest, EveryItemWithAKeyAnswersItFromTheWindowThatHasTheKeyboard)
{
    // The keys every window's items carry, whatever the desktop: the toolkit's standard keys are empty on
    // some platforms (Save As and Preferences on a plain X11 session) and differ on others (Close).
    const std::map<std::string, QKeySequence> expected = {
        {"showPreferencesWindow", QKeySequence("Ctrl+,")},
        {"quit", QKeySequence("Ctrl+Q")},
        {"createNewSearchSession", QKeySequence("Ctrl+N")},
        {"createNewAudioConvertSession", QKeySequence("Ctrl+Shift+N")},
        {"openSession", QKeySequence("Ctrl+O")},
        {"closeWindow", QKeySequence("Ctrl+W")},
        {"saveSession", QKeySequence("Ctrl+S")},
        {"saveSessionAs", QKeySequence("Ctrl+Shift+S")},
        {"importFilesFolders", QKeySequence("Ctrl+I")},
        {"revealInFinder", QKeySequence("Ctrl+R")},
        {"databaseImportFoldersFiles", QKeySequence("Ctrl+Shift+I")},
    };
    // What the key is seen to do, where it opens something.
    const std::map<std::string, std::string> opens = {
        {"openSession", "openSessionPanel"},
        {"saveSessionAs", "savePanel"},
        {"databaseImportFoldersFiles", "databaseImportFilesFoldersPanel"},
    };

    for (bool search : {true, false}) {
        SCOPED_TRACE(search ? "search window" : "convert window");
        QWidget* window = newWindow(search);
        ASSERT_NE(window, nullptr);
        QPointer<QWidget> alive = window;
        ASSERT_NE(sMenuBar(window), nullptr);
        uitest::saveGrab(window, search ? "search-window" : "convert-window");

        // Every visible item with a key: those of the table, with their keys, Close last (it ends the
        // window).
        std::vector<QAction*> items;
        QAction* close = nullptr;
        for (QAction* item : sMenuBar(window)->findChildren<QAction*>()) {
            if (item->shortcut().isEmpty() || !item->isVisible())
                continue;
            const std::string action = item->objectName().toStdString();
            auto found = expected.find(action);
            ASSERT_NE(found, expected.end()) << action << " has a key no case here presses";
            EXPECT_EQ(item->shortcut(), found->second) << action;
            if (action == "closeWindow")
                close = item;
            else
                items.push_back(item);
        }
        for (const char* shown : {"saveSessionAs", "closeWindow", "openSession", "quit"})
            EXPECT_FALSE(sMenuBarItem(window, shown)->shortcut().isEmpty()) << shown;
        ASSERT_NE(close, nullptr);
        items.push_back(close);

        for (QAction* item : items) {
            const std::string action = item->objectName().toStdString();
            SCOPED_TRACE(action);
            QSignalSpy triggered(item, &QAction::triggered);
            mDialogs.clear();
            pressKeysIn(window, item->shortcut());
            EXPECT_TRUE(uitest::pumpUntil([&] { return triggered.count() > 0; }));
            uitest::pumpFor(0.05);
            EXPECT_EQ(triggered.count(), 1);
            if (auto found = opens.find(action); found != opens.end()) {
                EXPECT_TRUE(uitest::pumpUntil([&] {
                    return std::find(mDialogs.begin(), mDialogs.end(), found->second) != mDialogs.end();
                }));
            }
            // As a person does: the next key once what this one opened has closed again. The windows the
            // New items made close too, so that none of them takes the keyboard back from this one.
            const std::vector<SessionWindowController*> open = mWindows->sessionWindowControllers();
            for (SessionWindowController* other : open)
                if (other->sessionWindow() != window)
                    other->doClose();
            EXPECT_TRUE(uitest::pumpUntil([&] {
                return alive.isNull() ||
                       ((QApplication::activeModalWidget() == nullptr) &&
                        (QApplication::activePopupWidget() == nullptr) && !CPresenter::hasSheet(alive));
            }));
        }
        // Close closed the window, which then goes.
        EXPECT_TRUE(uitest::pumpUntil([&] { return alive.isNull() || !alive->isVisible(); }));
    }
}

TEST_F(SessionWindowMenusTest, TheLogWindowItemReadsRightInEveryWindowsWindowMenu)
{
    QMenuBar mainMenu;
    mainMenu.addMenu("Brindlewood");
    QMenu* windowMenu = mainMenu.addMenu("Window");
    windowMenu->addAction("<LOGWINDOW>");
    LogWindowController log;
    log.setupMenuItemWithTitle("<LOGWINDOW>", &mainMenu, "Window");
    AppMenus::SCommands commands;
    commands.mMainMenu = &mainMenu;
    AppMenus menus(*mWindows, commands);
    QWidget searchWindow;
    QWidget convertWindow;
    menus.makeMenuBar(&searchWindow);
    menus.makeMenuBar(&convertWindow);
    const QString show = CStringsTable::getString("LogWindow", "showLogWindowMenuItemTitle");
    const QString hide = CStringsTable::getString("LogWindow", "hideLogWindowMenuItemTitle");

    auto titles = [&]() {
        std::vector<std::string> texts;
        for (QWidget* window : {&searchWindow, &convertWindow})
            texts.push_back(sMenuBarItem(window, "mainMenuWindowItem")->text().toStdString());
        return texts;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{show.toStdString(), show.toStdString()}));
    // Chosen in one window, both windows' items say it will hide the log now.
    sMenuBarItem(&searchWindow, "mainMenuWindowItem")->trigger();
    EXPECT_TRUE(log.window()->isVisible());
    EXPECT_EQ(titles(), (std::vector<std::string>{hide.toStdString(), hide.toStdString()}));
    // The log window closed by its own close button, and shown by a posted message.
    log.window()->close();
    EXPECT_EQ(titles(), (std::vector<std::string>{show.toStdString(), show.toStdString()}));
    logWindowReportWarning(CString("a warning"));
    EXPECT_EQ(titles(), (std::vector<std::string>{hide.toStdString(), hide.toStdString()}));
    sMenuBarItem(&convertWindow, "mainMenuWindowItem")->trigger();
    EXPECT_FALSE(log.window()->isVisible());
    EXPECT_EQ(titles(), (std::vector<std::string>{show.toStdString(), show.toStdString()}));
}

// Ctrl+R in the convert window is the search window's Show in File Manager, and its Session menu says so in
// the same words.
TEST_F(SessionWindowMenusTest, TheConvertWindowsRevealItemReadsAsTheSearchWindows)
{
    QWidget* window = newWindow(false);
    ASSERT_NE(window, nullptr);
    QAction* reveal = sMenuBarItem(window, AudioConvertWindowController::kRevealInFinderAction);
    ASSERT_NE(reveal, nullptr);
    EXPECT_EQ(reveal->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(reveal->text().remove('&').toStdString(),
              CStringsTable::getString("SearchWindow", "revealMediaAssetInFinder").toStdString());
}

TEST_F(SessionWindowMenusTest, ImportFilesAndFoldersAddsWhatIsChosenToTheConvertList)
{
    // Two sounds in a folder and three beside it: the folder and one file are chosen together, then each
    // of the others on its own.
    makeFolder("pick/folder");
    for (const char* name : {"pick/folder/a.wav", "pick/folder/b.aiff", "pick/single.flac",
                             "pick/clicked.wav", "pick/typed.aiff"})
        testcommand::sRun("sox -n -r 8000 -b 16 -c 1 '" + pathOf(name) + "' synth 0.05 sine 440");
    AudioConvertWindowController* controller = newConvertWindow();
    ASSERT_NE(controller, nullptr);
    QWidget* window = controller->sessionWindow();

    // How a person chooses: the entries selected in the panel's list, then Choose; a file made current in
    // the list, then Return (as a double click, it opens the entry); a file's path typed, then Return.
    enum EWay { kChoose, kReturnInList, kTypedPath };
    for (EWay way : {kChoose, kReturnInList, kTypedPath}) {
        SCOPED_TRACE(way);
        const UInt32 before = controller->convertSession()->getMediaAssets().getCount();
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            // The import's progress sheet comes and goes by itself.
            auto* panel = dynamic_cast<FilesAndFoldersPanel*>(dialog);
            if (panel == nullptr)
                return;
            panel->setDirectory(QString::fromStdString(pathOf("pick")));
            QAbstractItemView* view = panel->findChild<QAbstractItemView*>("treeView");
            if ((view == nullptr) || !view->isVisible())
                view = panel->findChild<QAbstractItemView*>("listView");
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(uitest::pumpUntil([&] { return view->model()->rowCount(view->rootIndex()) == 4; }));
            uitest::pumpFor(0.05);
            if (way == kTypedPath) {
                auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
                ASSERT_NE(name, nullptr);
                name->setFocus();
                QTest::keyClicks(name, QString::fromStdString(pathOf("pick/typed.aiff")));
                // The panel looks the name up as it is typed, before Return.
                uitest::pumpFor(0.1);
                QTest::keyClick(name, Qt::Key_Return);
                return;
            }
            for (int row = 0; row < 4; row++) {
                QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                const QString entry = index.data().toString();
                const QPoint cell = view->visualRect(index).center();
                if ((way == kChoose) && ((entry == "folder") || (entry == "single.flac")))
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, cell);
                else if ((way == kReturnInList) && (entry == "clicked.wav")) {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
                    QTest::keyClick(view, Qt::Key_Return);
                }
            }
            uitest::pumpFor(0.05);
            if (way == kChoose) {
                uitest::saveGrab(panel, "chosen");
                QTest::mouseClick(
                    panel->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open),
                    Qt::LeftButton);
            }
        });
        // A new import waits for the one before to end (its sheet is attached meanwhile).
        ASSERT_TRUE(uitest::pumpUntil([&] { return !CPresenter::hasSheet(window); }));
        pressKeysIn(window, QKeySequence("Ctrl+I"));
        const UInt32 expected = before + ((way == kChoose) ? 3 : 1);
        ASSERT_TRUE(uitest::pumpUntil([&] {
            return controller->mediaAssetsOutlineView()->allMediaAssets().getCount() == expected;
        })) << controller->mediaAssetsOutlineView()->allMediaAssets().getCount();
        EXPECT_EQ(controller->convertSession()->getMediaAssets().getCount(), expected);
    }
    uitest::saveGrab(window, "imported");
}

} // namespace
