/*
 * Drives a session window controller through its frame, title, saving, closing and menus, each
 * case built on a small subclass that counts saves and notes its hooks. The fixture makes a
 * controller over a new or existing session, attaches the recording delegate, shows the window and
 * sets the modified flag. Closing and Save As go through dialogs, so their scripted answers are
 * installed before the action starts. The tests then pump events until a report or a save is
 * counted, and compare the window, the delegate's counts and the files in the documents folder.
 * Frame preferences outlive a controller, so what one window records is what the next one opens
 * with.
 */
#include "SessionWindowTestSupport.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <filesystem>

namespace {

using namespace sessionwindowtest;

// NaN stands for no stored position, since 0 is a usable coordinate; for the size, 0 can play that
// part. With all four at these defaults the built frame is used unchanged.
constexpr SFloat32Pref kXPref = {{"testWindowX"}, NAN};
constexpr SFloat32Pref kYPref = {{"testWindowY"}, NAN};
constexpr SFloat32Pref kWidthPref = {{"testWindowWidth"}, 0};
constexpr SFloat32Pref kHeightPref = {{"testWindowHeight"}, 0};

// A document window with a built frame of 400 × 300 at (50, 60), whose save writes the session and can be
// made to fail, and which records its activity hooks.
class CTestSessionWindowController : public SessionWindowController
{
public:
    explicit CTestSessionWindowController(std::unique_ptr<CSession> session, ResultCode* readError = nullptr)
        : SessionWindowController(std::move(session), readError, kXPref, kYPref, kWidthPref, kHeightPref)
    {
        // The built frame is also the smallest size that showing the window gives: a stored 300 ×
        // 200 leaves 400 × 300, while a stored 520 × 330 replaces it.
        sessionWindow()->setGeometry(50, 60, 400, 300);
    }
    bool saveAndReturnSuccess() override
    {
        // Counted before the outcome is known, so a failed save counts too. When mSaveFails is set
        // the session is not written at all, which leaves an existing file's time untouched.
        mSaves++;
        return !mSaveFails && (session()->writeToFile() == 0);
    }
    void finalizeSubviewSetup() override { mFinalized++; }
    // The two hooks append to one string, so it keeps their order as well as their number: "pr" is
    // one pause followed by one resume.
    void pauseActivity() override { mActivity += "p"; }
    void resumeActivity() override { mActivity += "r"; }

    bool mSaveFails = false;
    int mSaves = 0;
    int mFinalized = 0;
    std::string mActivity;
};

class SessionWindowTests : public SessionWindowTest
{
protected:
    // The delegate is attached before the window is shown, because showing already reports to it.
    // The modified flag is set last, on the session the controller now owns.
    std::unique_ptr<CTestSessionWindowController> makeController(bool modified, const std::string& file = "")
    {
        // An empty name gives a session without a file, titled Untitled; any other name is taken
        // within the documents folder and should have been written beforehand.
        std::unique_ptr<CAudioConvertSession> session =
            file.empty() ? std::make_unique<CAudioConvertSession>()
                         : std::make_unique<CAudioConvertSession>(docFile(file));
        auto controller = std::make_unique<CTestSessionWindowController>(std::move(session));
        controller->setDelegate(&mDelegate);
        controller->showWindow();
        controller->session()->setModified(modified);
        return controller;
    }
    // Writes a session file of the name, as a saved session left it.
    void writeSessionFile(const std::string& name)
    {
        CAudioConvertSession session(docFile(name));
        // A failed ASSERT here returns from this helper only; the calling test goes on.
        ASSERT_EQ(session.writeToFile(), 0u);
    }

    // Controllers get a pointer to this member, so they must not outlive the fixture. The tests
    // keep them as locals, which go first.
    CRecordingDelegate mDelegate;
};

TEST_F(SessionWindowTests, TheFrameComesBackFromThePreferencesWithinTheBuiltSize)
{
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct SCase
    {
        const char* mName;
        Float32 mX, mY, mWidth, mHeight;
        // The stored y counts from the top of the screen the point lies on, so 30 becomes
        // screen.y() + 30. A point on no screen has no such top, and its 70 is used as it is.
        QRect mExpected;
    } cases[] = {
        {"nothing stored", NAN, NAN, 0, 0, QRect(50, 60, 400, 300)},
        {"smaller size ignored", NAN, NAN, 300, 200, QRect(50, 60, 400, 300)},
        {"larger size used", NAN, NAN, 520, 330, QRect(50, 60, 520, 330)},
        {"position from the screen's top", 120, 30, 0, 0, QRect(120, screen.y() + 30, 400, 300)},
        {"point on no screen keeps y", float(screen.right() + 5000), 70, 0, 0,
         QRect(screen.right() + 5000, 70, 400, 300)},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // All four values are written for every case, the NaN and 0 ones too, so that nothing
        // stored by the case before remains.
        for (const auto& [pref, value] : {std::pair{kXPref, test.mX},
                                          {kYPref, test.mY},
                                          {kWidthPref, test.mWidth},
                                          {kHeightPref, test.mHeight}})
            CPreferences::set(pref, value);
        // Declared before the controller, so that it is destroyed after it.
        CRecordingDelegate delegate;
        CTestSessionWindowController controller(std::make_unique<CAudioConvertSession>());
        controller.setDelegate(&delegate);
        controller.showWindow();
        EXPECT_EQ(controller.sessionWindow()->geometry(), test.mExpected);
        EXPECT_EQ(delegate.mAdjusted, 1);
        EXPECT_EQ(controller.mFinalized, 1);
        EXPECT_TRUE(controller.sessionWindow()->isVisible());
        controller.sessionWindow()->hide();
    }
}

TEST_F(SessionWindowTests, MovesAndResizesAreRecordedAsTheDistanceFromTheScreensTop)
{
    auto controller = makeController(false);
    SessionWindow* window = controller->sessionWindow();
    QRect screen = window->screen()->geometry();
    window->setGeometry(screen.x() + 140, screen.y() + 90, 450, 320);
    // The height serves as the signal that the change was recorded: 320 differs from the built
    // 300. The other three values are read straight after, so they must be recorded no later than
    // it.
    ASSERT_TRUE(uitest::pumpUntil([&] { return CPreferences::getFloat(kHeightPref) == 320; }));
    EXPECT_EQ(CPreferences::getFloat(kXPref), Float32(screen.x() + 140));
    // Only the distance is stored: screen.y() + 90 less the screen's top gives 90, wherever the
    // screen lies on the desktop.
    EXPECT_EQ(CPreferences::getFloat(kYPref), 90);
    EXPECT_EQ(CPreferences::getFloat(kWidthPref), 450);

    // What was recorded is where the next window opens.
    CTestSessionWindowController next(std::make_unique<CAudioConvertSession>());
    next.showWindow();
    EXPECT_EQ(next.sessionWindow()->geometry(), QRect(screen.x() + 140, screen.y() + 90, 450, 320));
}

TEST_F(SessionWindowTests, TheTitleIsTheSessionsNameAndTheEditedMarkFollowsItsModifiedFlag)
{
    writeSessionFile("Field Notes.brcf");
    auto unsaved = makeController(false);
    // Qt shows its edited mark in place of [*] while the window is modified; the title text itself
    // stays the same.
    EXPECT_EQ(unsaved->sessionWindow()->windowTitle(), "Untitled[*]");
    EXPECT_TRUE(unsaved->sessionWindow()->windowFilePath().isEmpty());

    // Starts as an error, so that the 0 below proves the constructor stored its result here. The
    // unreadable file's test starts from 0 for the same reason.
    ResultCode readError = 1;
    CTestSessionWindowController saved(std::make_unique<CAudioConvertSession>(docFile("Field Notes.brcf")),
                                       &readError);
    EXPECT_EQ(readError, 0u);
    EXPECT_EQ(saved.sessionWindow()->windowTitle(), "Field Notes[*]");
    EXPECT_EQ(saved.sessionWindow()->windowFilePath().toStdString(), docPath("Field Notes.brcf"));
    saved.showWindow();
    EXPECT_FALSE(saved.sessionWindow()->isWindowModified());
    saved.session()->setModified(true);
    EXPECT_TRUE(saved.sessionWindow()->isWindowModified());
    uitest::saveGrab(saved.sessionWindow(), "modified");
    saved.session()->setModified(false);
    EXPECT_FALSE(saved.sessionWindow()->isWindowModified());
    // Other events are not the base's.
    EXPECT_EQ(saved.handleEvent(CEvent(kEventClassCustom, 'AsUp')), kEventNotHandledResult);
}

TEST_F(SessionWindowTests, AFileThatCannotBeReadIsReportedAndTheWindowStillBuilt)
{
    writeFile(docPath("broken.brcf"), "not an archive");
    ResultCode readError = 0;
    CTestSessionWindowController controller(std::make_unique<CAudioConvertSession>(docFile("broken.brcf")),
                                            &readError);
    EXPECT_NE(readError, 0u);
    EXPECT_NE(controller.sessionWindow(), nullptr);
}

TEST_F(SessionWindowTests, ClosingAsksOnlyWhenModifiedAndTheAnswerDecides)
{
    struct SCase
    {
        const char* mName;
        bool mModified;
        const char* mFile; // an existing session file, or none
        std::optional<int> mButton;
        std::optional<std::string> mTypedName;
        bool mSaveFails;
        // Expected.
        bool mClosed;
        // A failed save is reported like a cancel: the window stays open either way.
        bool mCancelled;
        const char* mActivity;
        const char* mWrittenFile; // the file the save wrote, or none
    } cases[] = {
        {"unmodified closes at once", false, nullptr, std::nullopt, std::nullopt, false, true, false, "p",
         nullptr},
        {"cancel resumes", true, nullptr, 1, std::nullopt, false, false, true, "pr", nullptr},
        {"do not save closes", true, nullptr, 2, std::nullopt, false, true, false, "p", nullptr},
        {"save to the file", true, "Kept.brcf", 0, std::nullopt, false, true, false, "p", "Kept.brcf"},
        {"failed save keeps the window", true, "Kept.brcf", 0, std::nullopt, true, false, true, "p", nullptr},
        {"never saved: the panel's name gets the extension", true, nullptr, 0, "Typed", false, true, false,
         "p", "Typed.brcf"},
        {"never saved: another extension is kept", true, nullptr, 0, "Typed.session", false, true, false, "p",
         "Typed.session"},
        {"never saved: panel cancelled", true, nullptr, 0, std::nullopt, false, false, true, "pr", nullptr},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // docNames() is compared with the whole folder, so files written by the case before have
        // to go.
        std::filesystem::remove_all(mFolder + "/docs");
        std::filesystem::create_directories(mFolder + "/docs");
        if (test.mFile != nullptr)
            writeSessionFile(test.mFile);
        // Assigning a fresh value zeroes the counts while the object stays at the same address.
        mDelegate = CRecordingDelegate();
        auto controller = makeController(test.mModified, test.mFile != nullptr ? test.mFile : "");
        controller->mSaveFails = test.mSaveFails;
        answerDialogs(test.mButton, test.mTypedName);
        // Taken after the session file was written and the controller built, so only the close
        // itself can change it.
        std::filesystem::file_time_type before;
        if (test.mFile != nullptr)
            before = std::filesystem::last_write_time(docPath(test.mFile));

        // The close button only starts the close: the window decides.
        controller->sessionWindow()->close();
        ASSERT_TRUE(uitest::pumpUntil([&] { return (mDelegate.mClosed + mDelegate.mCancelled) > 0; }));
        // The wait above ends at the first report; this gives a second one time to arrive, which
        // the exact counts below would catch.
        uitest::pumpFor(0.05);

        EXPECT_EQ(mDelegate.mClosed, test.mClosed ? 1 : 0);
        EXPECT_EQ(mDelegate.mCancelled, test.mCancelled ? 1 : 0);
        EXPECT_EQ(controller->sessionWindow()->isVisible(), !test.mClosed);
        EXPECT_EQ(controller->mActivity, test.mActivity);
        if (test.mModified)
            EXPECT_EQ(mQuestion, "Do you want to save the changes you made in the session \"" +
                                     std::string(test.mFile != nullptr ? "Kept" : "Untitled") + "\"?");
        else
            EXPECT_TRUE(mQuestion.empty());
        // The save panel comes up only when Save is chosen for a session without a file, whether a
        // name is then typed or the panel is cancelled.
        if (test.mTypedName.has_value() || (test.mButton == 0 && test.mFile == nullptr)) {
            EXPECT_EQ(mPanelProposedName, "Untitled.brcf");
        }
        std::vector<std::string> expectedNames;
        if (test.mFile != nullptr)
            expectedNames.push_back(test.mFile);
        // A save over the existing file adds no name: with Kept.brcf the list stays at one entry.
        if ((test.mWrittenFile != nullptr) && (test.mFile == nullptr))
            expectedNames.push_back(test.mWrittenFile);
        EXPECT_EQ(docNames(), expectedNames);
        // A written session must load as a property list with a dictionary at its top. Where
        // nothing was written, an existing file must keep its time.
        if (test.mWrittenFile != nullptr) {
            EXPECT_EQ(runPython("print(type(plistlib.load(open(sys.argv[1], 'rb'))).__name__)\n",
                                docPath(test.mWrittenFile)),
                      "dict\n");
        } else if (test.mFile != nullptr) {
            EXPECT_EQ(std::filesystem::last_write_time(docPath(test.mFile)), before);
        }
    }
}

TEST_F(SessionWindowTests, SaveAsNamesTheFileAndRetitlesTheWindow)
{
    struct SCase
    {
        const char* mTyped;
        // The extension is added only to a name that has none: Mix becomes Mix.brcf, while Mix.v2
        // stays.
        const char* mWritten;
    } cases[] = {
        {"Mix", "Mix.brcf"}, {"Mix.brcf", "Mix.brcf"}, {"Mix.v2", "Mix.v2"}, {"Mix.old.txt", "Mix.old.txt"}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mTyped);
        std::filesystem::remove_all(mFolder + "/docs");
        std::filesystem::create_directories(mFolder + "/docs");
        auto controller = makeController(true);
        // No button is scripted, because Save As is expected to go straight to the panel.
        answerDialogs(std::nullopt, std::string(test.mTyped));
        controller->saveSessionAs();
        ASSERT_TRUE(uitest::pumpUntil([&] { return controller->mSaves > 0; }));
        EXPECT_EQ(mPanelProposedName, "Untitled.brcf");
        EXPECT_EQ(docNames(), std::vector<std::string>{test.mWritten});
        // Drops what follows the last dot only, so Mix.old.txt gives the title Mix.old.
        QString name = QString::fromUtf8(test.mWritten).section('.', 0, -2);
        EXPECT_EQ(controller->sessionWindow()->windowTitle(), name + "[*]");
        EXPECT_EQ(controller->sessionWindow()->windowFilePath().toStdString(), docPath(test.mWritten));
        EXPECT_FALSE(controller->sessionWindow()->isWindowModified());

        // Once it has a file, the panel proposes its name and Save asks nothing.
        answerDialogs(std::nullopt, std::nullopt);
        controller->session()->setModified(true);
        // Saves without a panel, before the call returns. The new answers emptied
        // mPanelProposedName, so finding it still empty shows that no panel opened.
        controller->saveSession();
        EXPECT_EQ(controller->mSaves, 2);
        uitest::pumpFor(0.05);
        EXPECT_TRUE(mPanelProposedName.empty());
    }
    // Only the last path component is searched for an extension; the dot in the folder b.c does
    // not count.
    EXPECT_EQ(SessionWindowController::pathWithSessionExtension("/a/b.c/name", "brcf"), "/a/b.c/name.brcf");
}

TEST_F(SessionWindowTests, SaveIsEnabledOnlyWhileModifiedAndCloseIsRetitled)
{
    auto controller = makeController(false);
    // The items belong to no menu: validation goes by the object name, not the text, so one titled
    // "x" still becomes "Close Window".
    QAction close("x");
    close.setObjectName(SessionWindowController::kCloseWindowAction);
    QAction save("Save");
    save.setObjectName(SessionWindowController::kSaveSessionAction);
    QAction saveAs("Save As…");
    saveAs.setObjectName(SessionWindowController::kSaveSessionAsAction);
    QAction other("Other");
    other.setObjectName("somethingElse");
    QAction unnamed("Unnamed");

    struct SCase
    {
        bool mModified;
        // The last case returns to unmodified, to show that Save is disabled again after having
        // been enabled.
        bool mSave;
    } cases[] = {{false, false}, {true, true}, {false, false}};
    for (const SCase& test : cases) {
        controller->session()->setModified(test.mModified);
        EXPECT_EQ(controller->sessionWindow()->validateMenuItem(&save), test.mSave);
        EXPECT_EQ(save.isEnabled(), test.mSave);
        EXPECT_TRUE(controller->sessionWindow()->validateMenuItem(&saveAs));
        EXPECT_TRUE(controller->validateMenuItem(&close));
        EXPECT_EQ(close.text(), "Close Window");
        EXPECT_FALSE(controller->validateMenuItem(&other));
        EXPECT_FALSE(other.isEnabled());
        EXPECT_FALSE(controller->validateMenuItem(&unnamed));
    }
    EXPECT_TRUE(controller->performAction(SessionWindowController::kCloseWindowAction));
    EXPECT_FALSE(controller->performAction("somethingElse"));
}

TEST_F(SessionWindowTests, EscapeDoesNotDismissTheWindow)
{
    auto controller = makeController(false);
    QTest::keyClick(controller->sessionWindow(), Qt::Key_Escape);
    // Leaves time for a close that would only take effect once events run.
    uitest::pumpFor(0.05);
    EXPECT_TRUE(controller->sessionWindow()->isVisible());
    EXPECT_EQ(mDelegate.mClosed, 0);
}

} // namespace
