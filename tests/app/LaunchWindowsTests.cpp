// The windows of launch: the splash that covers the database load, the question asked while the database
// holds no library, the licence agreement, the about window and the contextual-menu command.
#include "app/AboutWindowController.h"
#include "app/AppDelegate.h"
#include "app/EmptyDatabaseWindowController.h"
#include "app/SplashScreenWindowController.h"
#include "app/TextDisplayWindowController.h"
#include "framework/CFileX.h"
#include "framework/CMacOSApplication.h"
#include "framework/CThreadX.h"
#include "framework/CURLX.h"
#include "toolbox/CColorRegistry.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CPreferences.h"
#include "toolbox/Date.h"
#include "views/CPresenter.h"
#include "views/HYWindow.h"
#include "views/LinkText.h"

#include "../WidgetTestSupport.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <unistd.h>

namespace {

// Every message line logged in this process, for the tests that look for theirs.
std::mutex sLinesLock;
// Shared by the whole process, so lines from one test stay here until the next
// sStartCollectingLines. The collector and both helpers below touch it only while holding
// sLinesLock.
std::vector<std::string> sLoggedLines;

// Lines arrive with their time stamp ("Dec 13, 2026 1:36pm "), which is left out.
void sCollectLine(const CString& text, void*)
{
    // The pattern is anchored at the start and takes just one space after "am" or "pm". A line
    // that begins with spaces of its own therefore keeps them: the stamp followed by "    User
    // selected Import Folders." is stored with its four leading spaces, which the import test
    // compares.
    static const std::regex sStamp("^[A-Z][a-z]{2} [0-9]{1,2}, [0-9]{4} [0-9]{1,2}:[0-9]{2}[ap]m ");
    std::lock_guard<std::mutex> lock(sLinesLock);
    sLoggedLines.push_back(std::regex_replace(text.getUTF8String(), sStamp, ""));
}

// Call this right before the step whose lines are to be checked, since it empties the list for a
// fresh start.
void sStartCollectingLines()
{
    // The flag outlives the single test, so the procedure is added once per process however many
    // tests collect lines. It stays registered afterwards and goes on filling the list between
    // tests.
    static bool sRegistered = false;
    if (!sRegistered) {
        addMessageLogProc(sCollectLine, nullptr);
        sRegistered = true;
    }
    std::lock_guard<std::mutex> lock(sLinesLock);
    sLoggedLines.clear();
}

// Returns a copy made under the lock, so the caller can compare it at leisure while other threads
// go on logging.
std::vector<std::string> sCollectedLines()
{
    std::lock_guard<std::mutex> lock(sLinesLock);
    return sLoggedLines;
}

// An action that posts its progress when asked to and ends when released.
class CTestAction : public CThreadX
{
public:
    // The two order pointers go together: doWork tests only finishedOrder before it writes through
    // myOrder, so pass both or neither. What they point to must outlive the run of the action.
    explicit CTestAction(Float64 runSeconds, std::atomic<int>* finishedOrder = nullptr,
                         int* myOrder = nullptr)
        : CThreadX(CString("Test Splash Action"), kFlagsPostEvents), mRunSeconds(runSeconds),
          mFinishedOrder(finishedOrder), mMyOrder(myOrder)
    {
    }
    ~CTestAction() override
    {
        // Set before stop(), so that the loop in doWork ends at its next look, about 2 ms later,
        // instead of running out its full time. Both happen in this destructor because the members
        // doWork reads are gone by the time the base destructor runs.
        mReleased = true;
        stop();
    }

    // Runs on the action's thread: posts one progress event if asked to, waits until the time is
    // over or mReleased is set, then notes its place in the finishing order.
    void doWork() override
    {
        // The default of -1 means that no progress is posted; 0 would count as a progress to post.
        if (mProgress >= 0.0f)
            postProgress(CString("Reading…"), mProgress);
        Float64 end = getCurrentUniversalTime() + mRunSeconds;
        while (!mReleased && (getCurrentUniversalTime() < end))
            usleep(2000);
        // The increment is atomic and gives each action its own place: the first to end stores 1,
        // the next 2. An action that is released early still takes a place.
        if (mFinishedOrder != nullptr)
            *mMyOrder = ++*mFinishedOrder;
    }

    // A plain value read by the action's thread, so set it before the action is handed to the
    // splash.
    Float32 mProgress = -1.0f;
    // Atomic because the test's thread sets it while the action's thread polls it.
    std::atomic<bool> mReleased{false};

private:
    Float64 mRunSeconds;
    std::atomic<int>* mFinishedOrder;
    int* mMyOrder;
};

class LaunchWindowsTests : public uitest::WidgetTest
{
};

TEST_F(LaunchWindowsTests, SplashStaysForItsMinimumTimeAndClosesWhenTheLastConditionIsMet)
{
    // {minimum time, action run time}: the window closes when both the actions and the minimum are over,
    // whichever ends last.
    struct SCase
    {
        Float64 mMinimum;
        Float64 mActionSeconds;
    };
    // In the first case the minimum ends last (0.6 s against 0.2 s), in the other two the action
    // does (0.3 s against none, 0.5 s against 0.2 s). The window must therefore stay for at least
    // 0.58 s, 0.28 s and 0.48 s, after the 0.02 s of slack allowed below.
    for (SCase c : {SCase{0.6, 0.2}, SCase{0.0, 0.3}, SCase{0.2, 0.5}}) {
        SCOPED_TRACE(testing::Message() << "minimum " << c.mMinimum << ", action " << c.mActionSeconds);
        SplashScreenWindowController splash;
        splash.setMinimumDisplayTime(c.mMinimum);
        splash.setVersionText(CString("5.6.1"));
        splash.setCopyrightText(CString("Notice text"));
        // The action is handed over as a bare pointer, and nothing in the test deletes it.
        splash.addAction(new CTestAction(c.mActionSeconds));
        splash.show();
        ASSERT_TRUE(splash.window()->isVisible());
        Float64 shownAt = splash.shownAtTime();
        uitest::saveGrab(splash.window(), "shown");
        // Returns only once the window has closed, so the time read right after it is the closing
        // time.
        splash.runModal();
        Float64 closedAfter = getCurrentUniversalTime() - shownAt;
        EXPECT_GE(closedAfter, std::max(c.mMinimum, c.mActionSeconds) - 0.02);
        EXPECT_FALSE(splash.window()->isVisible());
        EXPECT_EQ(splash.progressIndicator()->value(), splash.progressIndicator()->maximum());
    }
}

TEST_F(LaunchWindowsTests, SplashWithoutActionsOrMinimumShowsNothing)
{
    SplashScreenWindowController splash;
    splash.show();
    EXPECT_FALSE(splash.window()->isVisible());
    Float64 start = getCurrentUniversalTime();
    splash.runModal();
    // Half a second is a loose bound: with nothing to wait for, runModal has to come back at once,
    // and the rest is room for a slow machine.
    EXPECT_LT(getCurrentUniversalTime() - start, 0.5);
    // A shown time of 0.0 marks a splash that never appeared.
    EXPECT_EQ(splash.shownAtTime(), 0.0);

    // The user's attention alone shows it.
    SplashScreenWindowController asked;
    // There is still neither an action nor a minimum time here, so this flag alone makes the
    // difference. The test stops at show(), because a modal run would wait for a user.
    asked.setRequiresUserInteraction(true);
    asked.show();
    EXPECT_TRUE(asked.window()->isVisible());
}

TEST_F(LaunchWindowsTests, SplashMinimumCountsFromWhenItWasShown)
{
    // The clock says 2 s have passed since the window was shown: of a 2.3 s minimum, 0.3 s remain.
    Float64 offset = 0.0;
    SplashScreenWindowController splash;
    // Installed before show(), so that the shown time is read from this clock too. The lambda
    // holds offset by reference, which lets the test move the clock later; offset is declared
    // before the splash and so outlives it.
    splash.setClock([&]() { return getCurrentUniversalTime() + offset; });
    splash.setMinimumDisplayTime(2.3);
    splash.show();
    // Must come after show(): an offset set earlier would be part of the shown time as well and
    // cancel out.
    offset = 2.0;
    splash.runModal();
    // Measured from when it was shown (the clock read no offset then): showing a window may itself take
    // a good part of the 0.3 s under the sanitizers.
    Float64 shownFor = getCurrentUniversalTime() - splash.shownAtTime();
    // 2.3 s less the 2.0 s jump leaves 0.3 s of real time, less 0.02 s of slack. The upper bound
    // below tells the two ways of counting apart: a minimum that started with runModal would keep
    // the window for 2.3 s and fail it.
    EXPECT_GE(shownFor, 0.28);
    EXPECT_LT(shownFor, 2.0);
}

// The first action holds at half its progress until a timer has sampled the bar, then is released
// so that the second can run. The samples are taken while runModal blocks and are checked after it
// returns.
TEST_F(LaunchWindowsTests, SplashBarCountsFinishedActionsAndTheCurrentOnesProgress)
{
    SplashScreenWindowController splash;
    std::atomic<int> finished{0};
    int firstOrder = 0;
    int secondOrder = 0;
    // The 30 s are only a ceiling, as the timer below releases this action as soon as the bar has
    // moved. The second action has no run time of its own, so it would finish first if both ran
    // side by side.
    CTestAction* first = new CTestAction(30.0, &finished, &firstOrder);
    first->mProgress = 0.5f;
    CTestAction* second = new CTestAction(0.0, &finished, &secondOrder);
    splash.addAction(first);
    splash.addAction(second);
    splash.show();

    // Stays at -1 until the bar has been sampled, which is also how the timer's lambda knows that
    // its work is done.
    int valueAtHalf = -1;
    int maximum = -1;
    QString status;
    UInt64 foreignAnswer = 0;
    QTimer poll;
    // Does nothing while the bar is still at 0 and nothing after the first sample, so the part
    // below the guard runs once. Waiting for a value other than 0 means waiting for the posted
    // progress to arrive.
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        if ((valueAtHalf >= 0) || (splash.progressIndicator()->value() == 0))
            return;
        // Copied now because the bar moves on as soon as the first action is released.
        valueAtHalf = splash.progressIndicator()->value();
        maximum = splash.progressIndicator()->maximum();
        status = splash.progressTextField()->text();
        uitest::saveGrab(splash.window(), "half-of-first");

        // Progress and an end from a job that is not the current action change nothing.
        CTestAction other(0.0);
        // Built by hand in the form of a thread's own progress event, but naming an action that
        // was never added to the splash. A splash that ignored the thread parameter would move its
        // bar to 0.9 of an action.
        CEvent progress(kThreadProgressEventKind);
        progress.setObjectParameter(kThreadParameter, &other);
        Float32 nearlyDone = 0.9f;
        progress.setParameter(kThreadProgressParameter, kEventParameterTypeFloat32, sizeof(nearlyDone),
                              &nearlyDone);
        foreignAnswer = splash.handleEvent(progress);
        CEvent end(kThreadFinishedEventKind);
        end.setObjectParameter(kThreadParameter, &other);
        foreignAnswer |= splash.handleEvent(end);
        EXPECT_EQ(splash.progressIndicator()->value(), valueAtHalf);
        // Without this the first action would hold the splash for its full 30 s.
        first->mReleased = true;
    });
    // The timer fires only while events are processed, so the first sample is taken inside
    // runModal.
    poll.start(5);
    splash.runModal();
    poll.stop();

    // Each action is worth 1000 steps, so two make a maximum of 2000. With no action finished and
    // the first at 0.5, the bar stands at 0 * 1000 + 0.5 * 1000 = 500.
    EXPECT_EQ(maximum, 2 * 1000);
    EXPECT_EQ(valueAtHalf, 500);
    EXPECT_EQ(status, "Reading…");
    EXPECT_EQ(foreignAnswer, UInt64(kEventNotHandledResult));
    // Places 1 and 2 show that the actions run one after the other in the order they were added:
    // the second, with no run time, did not overtake the first while that was held.
    EXPECT_EQ(firstOrder, 1);
    EXPECT_EQ(secondOrder, 2);
}

TEST_F(LaunchWindowsTests, EmptyDatabaseQuestionAnswersItsButtons)
{
    // {button, answer}; closing the window without a button is a skip.
    for (UInt64 selection = 0; selection <= EmptyDatabaseWindowController::kSkipImport; ++selection) {
        SCOPED_TRACE(selection);
        EmptyDatabaseWindowController controller;
        // Set before runModal, which blocks until the dialog is answered. The lambda refers to
        // this round's controller and selection, so each round installs its own.
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            EXPECT_EQ(dialog, static_cast<QDialog*>(controller.window()));
            if (selection == 0)
                uitest::saveGrab(dialog, "question");
            controller.button(selection)->click();
        });
        EXPECT_EQ(controller.runModal(), selection);
        EXPECT_FALSE(controller.window()->isVisible());
    }

    // The keyboard's answers: Escape counts as a skip, and Return presses the default button,
    // Import Folders.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        EmptyDatabaseWindowController controller;
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) { QTest::keyClick(dialog, key); });
        EXPECT_EQ(controller.runModal(), key == Qt::Key_Escape
                                             ? EmptyDatabaseWindowController::kSkipImport
                                             : EmptyDatabaseWindowController::kImportFolders);
    }
}

TEST_F(LaunchWindowsTests, EmptyDatabaseQuestionLooksLikeTheOtherWindows)
{
    // Has to outlive its use by HYWindow, which is given only its address. The windows live in the
    // inner block, and the registry is taken out again before it goes out of scope.
    CColorRegistry registry;
    registry.addApplicationColors();
    HYWindow::setColorRegistry(&registry);
    {
        EmptyDatabaseWindowController controller;
        HYWindow* window = controller.window();
        // Sized before it is shown, so that the positions compared below are those of the first
        // size a user sees.
        window->adjustSize();
        window->show();
        // The window background of every window, and the palette's text colours.
        HYWindow other;
        EXPECT_TRUE(window->colorView()->isVisible());
        EXPECT_EQ(window->colorView()->color(), other.colorView()->color());
        // Equality alone would also hold if both windows had been left black.
        EXPECT_NE(window->colorView()->color(), QColor(Qt::black));
        for (auto* label : window->findChildren<QLabel*>())
            EXPECT_EQ(label->palette().color(QPalette::WindowText),
                      QApplication::palette().color(QPalette::WindowText))
                << label->objectName().toStdString();
        // One row of buttons at the bottom: Skip on the left, the default Import Folders on the right. No
        // disc is ever read here, so no button offers it.
        EXPECT_FALSE(controller.button(EmptyDatabaseWindowController::kImportFromCD)->isVisible());
        QPushButton* skip = controller.button(EmptyDatabaseWindowController::kSkipImport);
        QPushButton* folders = controller.button(EmptyDatabaseWindowController::kImportFolders);
        EXPECT_TRUE(folders->isDefault());
        for (UInt64 selection : {EmptyDatabaseWindowController::kImportDatabase,
                                 EmptyDatabaseWindowController::kImportITunesLibrary,
                                 EmptyDatabaseWindowController::kImportFolders}) {
            QPushButton* button = controller.button(selection);
            // Equal vertical centres are what makes it one row, even if the buttons differ in
            // height.
            EXPECT_EQ(button->geometry().center().y(), skip->geometry().center().y()) << selection;
            EXPECT_GT(button->x(), skip->x()) << selection;
            // Less or equal, because Import Folders is itself in the list and is compared with its
            // own position. Skip is not in the list, so the check before it can be strict.
            EXPECT_LE(button->x(), folders->x()) << selection;
            // Whole titles: no button narrower than its title asks.
            EXPECT_GE(button->width(), button->sizeHint().width()) << selection;
            EXPECT_LE(button->geometry().right(), window->rect().right()) << selection;
        }
        for (QLabel* label : window->findChildren<QLabel*>())
            EXPECT_LT(label->geometry().bottom(), skip->y()) << label->objectName().toStdString();
        uitest::saveGrab(window, "first-size");
        // At the smallest size the layout allows, each visible button must still lie wholly inside
        // the window. Hidden ones are passed over, as they take no place in the layout.
        window->resize(window->minimumSizeHint());
        uitest::saveGrab(window, "smallest");
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->isVisible()) {
                EXPECT_TRUE(window->rect().contains(button->geometry()))
                    << button->objectName().toStdString();
            }
    }
    HYWindow::setColorRegistry(nullptr);
}

TEST_F(LaunchWindowsTests, EmptyDatabaseAnswerStartsItsImportWithItsLogLine)
{
    struct SCase
    {
        UInt64 mSelection;
        const char* mLogLine;
        const char* mImport;
    };
    // An empty import means that nothing may start. Selections 1 and 4 both end as a skip, with
    // the same log line.
    const SCase cases[] = {
        {0, "    User selected Import Folders.", "folders"},
        {1, "    User selected Skip Importing.", ""},
        {2, "    User selected Import Database.", "database"},
        {3, "    User selected Import iTunes Library.", "itunes"},
        {4, "    User selected Skip Importing.", ""},
    };
    // A copy of the seams as they were, put back at the end. The replacements below hold a
    // reference to the local string started, so they must not stay installed after this test.
    SLaunchSeams saved = getLaunchSeams();
    std::string started;
    getLaunchSeams().mImportFoldersFiles = [&]() { started += "folders"; };
    getLaunchSeams().mImportDatabase = [&]() { started += "database"; };
    getLaunchSeams().mImportITunesLibrary = [&]() { started += "itunes"; };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mSelection);
        started.clear();
        sStartCollectingLines();
        // The selection is a number, but the dialog's buttons are found by object name. A
        // temporary controller, never shown, translates one into the other; the click then goes to
        // the button of the dialog that is really being asked.
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            dialog
                ->findChild<QPushButton*>(EmptyDatabaseWindowController().button(c.mSelection)->objectName())
                ->click();
        });
        BRAppDelegate::askWhatToImport();
        EXPECT_EQ(started, c.mImport);
        // The whole list is compared, so a missing line, an extra one or a changed order fails, as
        // does a change in the leading spaces.
        EXPECT_EQ(sCollectedLines(),
                  (std::vector<std::string>{"Displaying what to do dialog...", c.mLogLine}));
    }
    getLaunchSeams() = saved;
}

// The licence key is per version and read afresh: the scratch home starts without it.
const SUInt32Pref kLicencePref{{"licenseAgreementVersion5.6.1Viewed"}, 0};
// The version is part of the key's text. The tests check that BRAppDelegate writes these very
// keys, so both have to follow when the version changes.
const SUInt32Pref kReadMePref{{"readMeVersion5.6.1Viewed"}, 0};

TEST_F(LaunchWindowsTests, LicenceIsAskedUntilAcceptedForThisVersion)
{
    // {button clicked, accepted, log line}.
    struct SCase
    {
        const char* mButton;
        bool mAccepted;
        const char* mLogLine;
    };
    // The order matters: accepting comes last and leaves the preference at 1, which the check
    // after the loop builds on.
    for (SCase c : {SCase{"declineButton", false, "User said no to license."},
                    SCase{"acceptButton", true, "User said ok to license."}}) {
        SCOPED_TRACE(c.mButton);
        // Cleared in each round, so that the question is asked whatever an earlier run stored.
        CPreferences::set(kLicencePref, UInt32(0));
        sStartCollectingLines();
        int shown = 0;
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            ++shown;
            EXPECT_EQ(dialog->objectName(), "LicenseAgreementWindow");
            QTextBrowser* text = dialog->findChild<QTextBrowser*>("textView");
            EXPECT_TRUE(text->toPlainText().contains("Licence Agreement"));
            uitest::saveGrab(dialog, "licence");
            dialog->findChild<QPushButton*>(c.mButton)->click();
        });
        EXPECT_EQ(BRAppDelegate::showLicenseAgreement(), c.mAccepted);
        EXPECT_EQ(shown, 1);
        // Only acceptance is stored. After a refusal the value is still 0, so the next call asks
        // again.
        EXPECT_EQ(CPreferences::getSInt32(kLicencePref), c.mAccepted ? 1 : 0);
        EXPECT_EQ(sCollectedLines(),
                  (std::vector<std::string>{"User has not viewed license agreement.", c.mLogLine}));
    }

    // Accepted: never asked again for this version.
    int shownAgain = 0;
    // Should the dialog appear after all, it is counted and closed, so the test fails on the count
    // instead of waiting for an answer.
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        ++shownAgain;
        dialog->reject();
    });
    EXPECT_TRUE(BRAppDelegate::showLicenseAgreement());
    EXPECT_EQ(shownAgain, 0);
}

TEST_F(LaunchWindowsTests, TextDisplayAnswersItsButtonsAndClosingCountsAsOK)
{
    CFileX licence = CMacOSApplication::getResourceFile(CString("LicenseAgreement.html"));
    // A path that doesn't exist, used by the Escape case alone; the three cases with a button read
    // the licence.
    CFileX missing(CURLX(CString("/nonexistent/ReadMe.html"), false, CURLX::kPathStylePOSIX));
    struct SCase
    {
        const char* mWindow;
        const char* mButton; // null: closed by Escape
        UInt64 mAnswer;
    };
    for (SCase c :
         {SCase{"LicenseAgreementWindow", "acceptButton", TextDisplayWindowController::kClickedAccept},
          SCase{"LicenseAgreementWindow", "declineButton", TextDisplayWindowController::kClickedDecline},
          SCase{"ReadmeWindow", "okButton", TextDisplayWindowController::kClickedOK},
          SCase{"ReadmeWindow", nullptr, TextDisplayWindowController::kClickedOK}}) {
        SCOPED_TRACE(testing::Message() << c.mWindow << " " << (c.mButton ? c.mButton : "Escape"));
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            if (c.mButton != nullptr) {
                QPushButton* button = dialog->findChild<QPushButton*>(c.mButton);
                ASSERT_TRUE(button->isVisible());
                button->click();
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        // A document that can't be read leaves the text empty; the window still answers.
        TextDisplayWindowController controller(c.mWindow, c.mButton == nullptr ? missing : licence);
        EXPECT_EQ(controller.runModal(), c.mAnswer);
        if (c.mButton == nullptr) {
            EXPECT_TRUE(controller.textView()->toPlainText().isEmpty());
        }
    }

    // The read-me is shown once per version, whatever the answer.
    CPreferences::set(kReadMePref, UInt32(0));
    int shown = 0;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        ++shown;
        EXPECT_TRUE(dialog->findChild<QTextBrowser*>("textView")->toPlainText().contains("Welcome"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // The first call shows the window and stores 1 even though it is closed by Escape; the second
    // finds the 1 and shows nothing, so the count stays at 1.
    BRAppDelegate::showReadme();
    BRAppDelegate::showReadme();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(CPreferences::getSInt32(kReadMePref), 1);
}

TEST_F(LaunchWindowsTests, AboutWindowShowsTheVersionsAndOnlyClosing)
{
    AboutWindowController about;
    about.showAboutWindow();
    EXPECT_EQ(about.appVersionTextField()->text(),
              "Version " +
                  QString::fromStdString(CMacOSApplication::getShortVersion().mText.getUTF8String()));
    // Only the form of the number is checked, so a newer library doesn't break the test.
    EXPECT_TRUE(
        about.flacVersionTextField()->text().contains(QRegularExpression("FLAC library \\d+\\.\\d+")));
    EXPECT_TRUE(
        about.lameVersionTextField()->text().contains(QRegularExpression("LAME MP3 encoder \\d+\\.\\d+")));
    EXPECT_FALSE(about.emailLinkText()->isVisible());
    EXPECT_FALSE(about.webLinkText()->isVisible());
    uitest::saveGrab(about.window(), "about");

    // Stands for a menu item that is not the window's own: validation must both answer false and
    // disable it.
    QAction other("Select All");
    EXPECT_FALSE(about.validateMenuItem(&other));
    EXPECT_FALSE(other.isEnabled());
    // A wrong title is put in first, so that the check below proves that validation writes "Close"
    // and doesn't just find it there.
    about.closeWindowAction()->setText("x");
    EXPECT_TRUE(about.validateMenuItem(about.closeWindowAction()));
    EXPECT_EQ(about.closeWindowAction()->text(), "Close");
    about.closeWindowAction()->trigger();
    EXPECT_FALSE(about.window()->isVisible());
}

TEST_F(LaunchWindowsTests, ContextualMenuCommandIsHiddenAndLogsOutNobody)
{
    QMenuBar menuBar;
    QMenu* applicationMenu = menuBar.addMenu("Brindlewood");
    QAction* install = applicationMenu->addAction("Install File Manager Command…");
    install->setObjectName("installFinderContextualMenuPlugin");
    // The item to compare with: hiding the command must leave its neighbours in the menu visible.
    QAction* other = applicationMenu->addAction("About");
    BRAppDelegate delegate(&menuBar);
    delegate.startupInstallFinderContextualMenuPlugin();
    EXPECT_FALSE(install->isVisible());
    EXPECT_TRUE(other->isVisible());

    // Run anyway (a shortcut still reaches it): the alert, for either answer, and the item stays hidden.
    for (int button : {0, 1}) {
        QString message;
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            QMessageBox* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            message = box->text();
            if (button == 0)
                uitest::saveGrab(box, "log-out-alert");
            box->buttons()[button]->click();
        });
        // The alert runs inside this call, so the message has been filled in by the time it
        // returns.
        install->trigger();
        EXPECT_EQ(message, "Log out to finish installing the file manager command?");
        EXPECT_FALSE(install->isVisible());
    }
}

} // namespace
