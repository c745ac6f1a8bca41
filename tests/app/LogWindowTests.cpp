/*
 * Checks the path of a warning or error from the code that reports it to the log window. Lines are
 * posted through free functions, from the main thread or from workers, and the fixture's
 * controller, which is also the shared one, shows them in its text view. The first group of tests
 * covers the window itself: prefixes, scrolling, its menu item, keyboard use and the order of
 * lines from several threads. The second adds an application object and its interface hooks, and
 * checks that the alert mode decides between an alert, a line in the window and neither.
 */
#include "../KeyboardWalk.h"
#include "../WidgetTestSupport.h"
#include "app/ApplicationInterface.h"
#include "app/LogWindowController.h"
#include "framework/CHYApplication.h"
#include "toolbox/CLogFile.h"
#include "views/HYWindow.h"

#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <thread>

namespace {

class LogWindowTests : public uitest::WidgetTest
{
protected:
    // The base fixture is set up first and taken down last, so the controller and its window exist
    // only in between.
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mController = new LogWindowController();
    }
    void TearDown() override
    {
        delete mController;
        uitest::WidgetTest::TearDown();
    }
    QString text() const { return mController->textView()->toPlainText(); }
    LogWindowController* mController = nullptr;
};

TEST_F(LogWindowTests, PostedLinesCarryTheirPrefixAndShowTheWindow)
{
    // The controller made by the fixture is the shared one. The posting functions take no
    // controller, so this is what lets the tests look for their lines in mController.
    EXPECT_EQ(LogWindowController::shared(), mController);
    EXPECT_FALSE(mController->window()->isVisible());
    logWindowReportWarning(CString("low disk space"));
    EXPECT_TRUE(mController->window()->isVisible());
    logWindowReportError(CString("no such file"));
    // Each line ends with a line break, the last one too; the tests that count lines rely on it.
    EXPECT_EQ(text(), "Warning: low disk space\nError: no such file\n");
    uitest::saveGrab(mController->window(), "two-lines");

    // Posting always shows it again; Clear empties it.
    mController->window()->hide();
    logWindowReportWarning(CString("again"));
    EXPECT_TRUE(mController->window()->isVisible());
    QTest::mouseClick(mController->window()->findChild<QPushButton*>("clearButton"), Qt::LeftButton);
    EXPECT_EQ(text(), "");
}

TEST_F(LogWindowTests, TheViewFollowsTheEndOnlyFromTheEndOrWhenAScrollerAppears)
{
    mController->window()->show();
    QScrollBar* scroller = mController->textView()->verticalScrollBar();
    // Lines until the view has to scroll: the message that brings the scroller scrolls to the end.
    int lines = 0;
    // A maximum of 0 means that all the text still fits. The number of lines needed depends on the
    // font and the window's size, so the loop finds it out, and the limit of 500 keeps it from
    // running for ever.
    while (scroller->maximum() == 0) {
        ASSERT_LT(lines, 500);
        mController->addMessage(QString("line %1").arg(++lines));
    }
    EXPECT_EQ(scroller->value(), scroller->maximum());
    uitest::saveGrab(mController->window(), "scrolled-to-end");

    // At the end it stays at the end.
    mController->addMessage("at the end");
    EXPECT_EQ(scroller->value(), scroller->maximum());

    // Scrolled up by the user, it stays where it is.
    for (int i = 0; i < 20; i++)
        mController->addMessage(QString("more %1").arg(i));
    // The 20 lines before this give the scroller room, so that 2 is a place well above the end.
    // The check that the value is less than the maximum confirms it; at the end, staying put and
    // following would look the same.
    scroller->setValue(2);
    mController->addMessage("while scrolled up");
    EXPECT_EQ(scroller->value(), 2);
    EXPECT_LT(scroller->value(), scroller->maximum());
    uitest::saveGrab(mController->window(), "scrolled-up");
}

TEST_F(LogWindowTests, TheMenuItemSaysWhatItWillDo)
{
    QMenuBar menuBar;
    QMenu* windowMenu = menuBar.addMenu("Window");
    QAction* other = windowMenu->addAction("Minimise");
    // The placeholder is the title by which setup finds the item in the named menu, and it is
    // replaced by the real title.
    QAction* item = windowMenu->addAction("<LOGWINDOW>");
    mController->setupMenuItemWithTitle("<LOGWINDOW>", &menuBar, "Window");
    ASSERT_EQ(mController->menuItem(), item);
    EXPECT_EQ(item->text(), "Show &Log Window");
    EXPECT_TRUE(item->isEnabled());

    // The item is a toggle: this first trigger shows the window, and the next one hides it again
    // so that a posted line can bring it back.
    item->trigger();
    EXPECT_TRUE(mController->window()->isVisible());
    EXPECT_EQ(item->text(), "Hide &Log Window");

    // Shown by a posted line: the title follows when the menu opens.
    item->trigger();
    logWindowReportWarning(CString("shown"));
    // Emitted by hand, as no menu is opened here. This signal is the moment at which the title
    // catches up with a window that was shown by other means.
    emit windowMenu->aboutToShow();
    EXPECT_EQ(item->text(), "Hide &Log Window");

    EXPECT_FALSE(mController->validateMenuItem(other));
}

// Ctrl+W closes the log window as it closes every other window; the menu item then offers to show it.
TEST_F(LogWindowTests, CtrlWClosesTheWindow)
{
    HYWindow* window = mController->window();
    window->show();
    window->activateWindow();
    // Shortcuts go to the active window, so the key press has to wait until this one is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Sent to the text view, where the focus would be, to show that the editor doesn't keep the
    // key for itself.
    QTest::keyClick(mController->textView(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

// Tab goes from the text to Clear and back; Shift+Tab the other way.
TEST_F(LogWindowTests, TabReachesTheTextAndClear)
{
    HYWindow* window = mController->window();
    window->show();
    // The expected stops in Tab order, by object name. The same list read backwards serves for
    // Shift+Tab.
    const std::vector<std::string> walk{"textView", "clearButton"};
    EXPECT_EQ(uitest::keyboardWalk(mController->textView(), Qt::Key_Tab), walk);
    EXPECT_EQ(uitest::keyboardWalk(mController->textView(), Qt::Key_Backtab), uitest::backwards(walk));
    EXPECT_EQ(uitest::unreachedByTab(mController->textView()), std::vector<std::string>{});
}

// Warnings logged on worker threads reach the window on the main thread, every one, each thread's in order,
// without the workers waiting for the main thread.
TEST_F(LogWindowTests, LinesFromFourThreadsAllArriveEachThreadsInOrder)
{
    // Four threads with 250 lines each make the 1000 lines that are waited for and counted below.
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 250;
    std::vector<std::thread> threads;
    std::atomic<int> finished{0};
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t, &finished] {
            for (int n = 0; n < kLinesPerThread; n++)
                logWindowReportWarning(CString(std::to_string(t) + "/" + std::to_string(n)));
            finished++;
        });
    // The workers finish without the main loop running.
    for (std::thread& thread : threads)
        thread.join();
    // Reached only if no worker waited for the main thread: it was blocked in join() and handled
    // no events, so such a wait would never have ended.
    EXPECT_EQ(finished.load(), kThreads);

    // Runs the event loop until the lines posted by the workers have been handed to the view, one
    // line break for each.
    ASSERT_TRUE(uitest::pumpUntil([&] { return text().count('\n') >= kThreads * kLinesPerThread; }));
    QStringList lines = text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kThreads * kLinesPerThread);
    // The number expected next from each thread. Lines of different threads may mix freely; only
    // the order within one thread is checked.
    int next[kThreads] = {};
    for (const QString& line : lines) {
        ASSERT_TRUE(line.startsWith("Warning: ")) << line.toStdString();
        QStringList parts = line.mid(9).split('/');
        ASSERT_EQ(parts.size(), 2);
        int t = parts[0].toInt();
        ASSERT_TRUE((t >= 0) && (t < kThreads));
        EXPECT_EQ(parts[1].toInt(), next[t]) << "thread " << t;
        // Taken from the line just read instead of counted up, so one missing line is reported
        // once and not again for each line after it.
        next[t] = parts[1].toInt() + 1;
    }
    EXPECT_TRUE(mController->window()->isVisible());
}

// The application object's warning and error procedures reach this interface through its hooks.
class ApplicationInterfaceTests : public LogWindowTests
{
protected:
    // The icon file is written before the application object is created and the hooks come last,
    // so all they may need is in place when a test logs something.
    void SetUp() override
    {
        LogWindowTests::SetUp();
        QImage icon(32, 32, QImage::Format_RGBA8888);
        icon.fill(QColor(180, 90, 20));
        mResources.emplace(uitest::ResourceFiles{});
        ASSERT_TRUE(icon.save(QString::fromStdString(mResources->getFolder() + "/BR.png"), "PNG"));
        mApplication = new CHYApplication();
        ApplicationInterface::installHooks();
    }
    void TearDown() override
    {
        // Hooks and alert mode are set through static functions and would carry over into other
        // tests. The hooks are replaced by empty ones before the application and the log window go
        // away, so that nothing logged in between is led to them.
        CMacOSApplication::setInterfaceHooks(SApplicationInterfaceHooks());
        CHYApplication::setAlertMode(CHYApplication::kAlertModeLogFileOnly);
        delete mApplication;
        mResources.reset();
        LogWindowTests::TearDown();
    }
    // Optional so that it can be created in SetUp, after the base fixture, and removed in TearDown
    // before that one is taken down.
    std::optional<uitest::ExtraResources> mResources;
    CHYApplication* mApplication = nullptr;
};

TEST_F(ApplicationInterfaceTests, AlertModeZeroShowsAlertsAndOnePostsToTheLogWindow)
{
    std::vector<QString> alertTitles;
    bool iconShown = false;
    // Stands in for the user during both alerts: it notes the title and whether an icon was shown,
    // then presses Return. Both log calls below wait for it, so the notes are complete when they
    // are checked.
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        QMessageBox* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        alertTitles.push_back(box->text());
        iconShown = !box->iconPixmap().isNull();
        EXPECT_TRUE(box->informativeText().contains("low disk space") ||
                    box->informativeText().contains("no such file"));
        uitest::saveGrab(box, std::to_string(alertTitles.size()));
        // One default button: Return dismisses it.
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons()[0]->text(), "OK");
        QTest::keyClick(box, Qt::Key_Return);
    });

    CHYApplication::setAlertMode(CHYApplication::kAlertModeAlert);
    LogWarning(CString("low disk space"), CString("checking"));
    LogError(CString("no such file"), CString("opening"));
    EXPECT_EQ(alertTitles, (std::vector<QString>{"Warning:", "An error has occurred."}));
    EXPECT_TRUE(iconShown);
    // In alert mode nothing goes to the log window, just as no alert may appear in the next part.
    EXPECT_EQ(text(), "");

    alertTitles.clear();
    CHYApplication::setAlertMode(CHYApplication::kAlertModeLogWindow);
    LogWarning(CString("low disk space"), CString("checking"));
    LogError(CString("no such file"), CString("opening"));
    EXPECT_TRUE(alertTitles.empty());
    QStringList lines = text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Warning: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("low disk space"));
    EXPECT_TRUE(lines[1].startsWith("Error: ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains("no such file"));
    // The user's log says what happened; the source file, function and line are the log file's.
    EXPECT_TRUE(lines[0].endsWith("low disk space (when checking)")) << lines[0].toStdString();
    // The second argument of the call becomes the part in brackets: "no such file" with "opening"
    // reads "no such file (when opening)".
    EXPECT_EQ(lines[1], "Error: no such file (when opening)");
    for (const QString& line : lines)
        for (const char* detail : {".cpp", "line: ", "()"})
            EXPECT_FALSE(line.contains(detail)) << line.toStdString();
    uitest::saveGrab(mController->window(), "user-lines");
    EXPECT_TRUE(mController->window()->isVisible());

    CHYApplication::setAlertMode(CHYApplication::kAlertModeLogFileOnly);
    LogWarning(CString("quiet"), CString("checking"));
    // Still the two lines from before: in this mode a warning reaches neither the window nor an
    // alert.
    EXPECT_EQ(text().count('\n'), 2);
    EXPECT_TRUE(alertTitles.empty());
}

TEST_F(ApplicationInterfaceTests, ActivatingNeedsAWindowToBringForward)
{
    mController->window()->hide();
    // Any visible window would do for activating, including one left by other code in this
    // process, so all of them are hidden first.
    for (QWidget* widget : QApplication::topLevelWidgets())
        widget->hide();
    // With nothing to bring forward the answer is -1; once the log window is shown, the same call
    // gives 0.
    EXPECT_EQ(mApplication->activate(1), -1);
    mController->window()->show();
    EXPECT_EQ(mApplication->activate(1), 0);
    // The alert sound has no result to look at; it must not fail without a sound device.
    CMacOSApplication::playAlertSound();
}

} // namespace
