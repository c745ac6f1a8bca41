// A copy from the search window whose source vanishes while the run goes on: the window says which file
// was not copied and why, and Continue goes on with the others while Stop ends the run; with "Log errors
// and continue processing" on, the log window says it instead and the run goes on without asking. A copy
// over an existing file that can't be made whole (a full disk, a vanished source, Stop) leaves that file as
// it was.
#include "SearchWindowTestSupport.h"

#include "../CommandOutput.h"
#include "../FileBytes.h"
#include "../PartialFiles.h"
#include "../SmallFileSystem.h"

#include "app/ApplicationInterface.h"
#include "app/LogWindowController.h"
#include "framework/CHYApplication.h"
#include "jobs/copier/CMediaAssetCopierInternals.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/importer/ImportFileIdentification.h"
#include "jobs/processor/ProcessorPreferences.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

using namespace searchwindowtest;

namespace {

class SearchWindowCopyFailure : public SearchWindowTest
{
protected:
    void SetUp() override
    {
        SearchWindowTest::SetUp();
        // The application's warning and error procedures, reaching the log window through its hooks.
        mApplication = std::make_unique<CHYApplication>();
        ApplicationInterface::installHooks();
        mLogWindow = std::make_unique<LogWindowController>();
    }
    void TearDown() override
    {
        CPresenter::setScriptedAnswerer(nullptr);
        CPreferences::set(kConverterSilentPref, UInt32(0));
        mLogWindow.reset();
        CMacOSApplication::setInterfaceHooks(SApplicationInterfaceHooks());
        mApplication.reset();
        SearchWindowTest::TearDown();
    }

    // A window over the assets of the names, all listed, copying into the folder.
    SearchWindowController& copyingWindow(const std::vector<std::string>& names, const std::string& out)
    {
        for (const std::string& name : names)
            addAsset(name);
        SearchWindowController& controller = makeWindow();
        controller.mediaAssetsOutlineView()->setMediaAssets(CDatabase::getAllMediaAssets());
        controller.searchSession()->getCopySettings().mDestination =
            CFolderX(CURLX(CString(out), true, CURLX::kPathStylePOSIX));
        controller.updateUI();
        return controller;
    }

    // From now on each alert is recorded, its picture saved as "<stem>-alert-<number>", and answered with the
    // button pick gives for it (its index from 0; none when negative). Other dialogs, the Copying window
    // among them, are left alone.
    void answerAlerts(SearchWindowController& controller, const std::string& stem,
                      std::vector<sessionwindowtest::SShownAlert>& alerts,
                      std::function<int(QMessageBox* box)> pick)
    {
        CPresenter::setScriptedAnswerer([&controller, stem, &alerts, pick](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (box == nullptr)
                return;
            alerts.push_back(sessionwindowtest::shownAlert(box, controller.sessionWindow()));
            uitest::saveGrab(box, stem + "-alert-" + std::to_string(alerts.size()));
            const int button = pick(box);
            if (button >= 0)
                QTest::mouseClick(box->findChild<QPushButton*>(QString("alertButton%1").arg(button)),
                                  Qt::LeftButton);
        });
    }

    // The next case starts with a database of its own.
    void forgetTheDatabase()
    {
        mWindows.clear();
        CDatabase::resetForTesting();
        mLibrary = nullptr;
        std::filesystem::remove_all(mFolder + "/Sounds");
    }

    std::unique_ptr<CHYApplication> mApplication;
    std::unique_ptr<LogWindowController> mLogWindow;
};

std::string sContents(const std::string& path)
{
    return testfiles::sFileBytes(path);
}

TEST_F(SearchWindowCopyFailure, AFileThatCannotBeCopiedIsToldWithItsReason)
{
    struct SCase
    {
        const char* mName;
        bool mLogErrorsAndContinue;
        int mFailureButton; // 0 Continue, 1 Stop
        bool mLaterAssetCopied;
    } cases[] = {
        {"the window asks; Continue copies the rest", false, 0, true},
        {"the window asks; Stop ends the run", false, 1, false},
        {"only logged, the run goes on", true, -1, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string out = mFolder + "/out-" + std::to_string(&c - cases);
        std::filesystem::create_directories(out);
        // A copy of A is there already: while its question is open the person deletes B in the file
        // manager, after B was found and before it is copied.
        std::ofstream(out + "/A.wav") << "older";
        for (const char* name : {"A.wav", "B.wav", "C.wav"})
            addAsset(name);
        CPreferences::set(kConverterSilentPref, UInt32(c.mLogErrorsAndContinue ? 1 : 0));
        mLogWindow->clear();

        SearchWindowController& controller = makeWindow();
        controller.mediaAssetsOutlineView()->setMediaAssets(CDatabase::getAllMediaAssets());
        controller.searchSession()->getCopySettings().mDestination =
            CFolderX(CURLX(CString(out), true, CURLX::kPathStylePOSIX));
        controller.updateUI();

        std::vector<sessionwindowtest::SShownAlert> alerts;
        answerAlerts(controller, std::to_string(&c - cases), alerts, [&](QMessageBox*) {
            if (alerts.size() != 1)
                return c.mFailureButton;
            std::filesystem::remove(libraryPath("B.wav"));
            return 0; // the existing copy of A: Skip
        });
        ASSERT_TRUE(controller.theCopyButton()->isEnabled());
        QTest::mouseClick(controller.theCopyButton(), Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !controller.searchSession()->isCopying(); }));
        uitest::pumpFor(0.05);
        CPresenter::setScriptedAnswerer(nullptr);

        const QString reason =
            QStringLiteral("the file is no longer in its folder; it may have been moved, renamed or deleted");
        const QString log = mLogWindow->textView()->toPlainText();
        if (c.mLogErrorsAndContinue) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_TRUE(log.contains("B.wav")) << log.toStdString();
            EXPECT_TRUE(log.contains(reason)) << log.toStdString();
            uitest::saveGrab(mLogWindow->window(), std::to_string(&c - cases) + "-log");
        } else {
            ASSERT_EQ(alerts.size(), 2u);
            const sessionwindowtest::SShownAlert& failed = alerts[1];
            EXPECT_TRUE(failed.mOnTheWindow);
            EXPECT_EQ(failed.mMessage, "\"B.wav\" could not be copied.");
            EXPECT_TRUE(failed.mInformative.contains("The reason: " + reason + "."))
                << failed.mInformative.toStdString();
            EXPECT_EQ(failed.mButtons, (QStringList{"Continue", "Stop"}));
            EXPECT_TRUE(log.isEmpty()) << log.toStdString();
        }
        EXPECT_EQ(alerts[0].mMessage, "The file \"A.wav\" already exists.");
        std::string kept;
        std::getline(std::ifstream(out + "/A.wav"), kept);
        EXPECT_EQ(kept, "older");
        EXPECT_FALSE(std::filesystem::exists(out + "/B.wav"));
        EXPECT_EQ(std::filesystem::exists(out + "/C.wav"), c.mLaterAssetCopied);
        // The window is back as before the run.
        EXPECT_EQ(CPresenter::getSheet(controller.sessionWindow()), nullptr);
        EXPECT_TRUE(controller.theCopyButton()->isEnabled());
        uitest::saveGrab(controller.sessionWindow(), std::to_string(&c - cases) + "-done");

        // The next case starts with a database of its own.
        mWindows.clear();
        CDatabase::resetForTesting();
        mLibrary = nullptr;
        std::filesystem::remove_all(mFolder + "/Sounds");
    }
}

// Copies of A, B and C are in the folder already. Each alert is answered in turn (a source may be deleted in
// the file manager first); an older copy stays byte for byte unless its new copy was made whole, and no
// temporary file is left.
TEST_F(SearchWindowCopyFailure, AnOlderCopyIsReplacedOnlyByAWholeNewOne)
{
    const QString went =
        QStringLiteral("the file is no longer in its folder; it may have been moved, renamed or deleted");
    struct SAnswer
    {
        int mButton; // exists: 0 Skip, 1 Replace, 2 Stop; failed: 0 Continue, 1 Stop
        bool mApplyToAll;
        const char* mDeleteFirst;
    };
    const struct
    {
        const char* mName;
        // The folder is a file system too small for the copy of A, a sound larger than its room.
        bool mSmallDisk;
        bool mLogErrorsAndContinue;
        std::vector<SAnswer> mAnswers;
        // The alerts' messages in order; the failure's reason.
        std::vector<QString> mMessages;
        QString mReason;
        std::vector<std::string> mCopied;
    } cases[] = {
        {"the disk is full",
         true,
         false,
         {{1, true, nullptr}, {0, false, nullptr}},
         {"The file \"A.wav\" already exists.", "\"A.wav\" could not be copied."},
         "No space left on device",
         {"B.wav", "C.wav"}},
        {"the asked-about source is deleted, Replace",
         false,
         false,
         {{1, false, "A.wav"}, {1, false, nullptr}, {1, false, nullptr}, {0, false, nullptr}},
         {"The file \"A.wav\" already exists.", "The file \"B.wav\" already exists.",
          "The file \"C.wav\" already exists.", "\"A.wav\" could not be copied."},
         went,
         {"B.wav", "C.wav"}},
        {"the asked-about source is deleted, Replace for all",
         false,
         false,
         {{1, true, "A.wav"}, {0, false, nullptr}},
         {"The file \"A.wav\" already exists.", "\"A.wav\" could not be copied."},
         went,
         {"B.wav", "C.wav"}},
        {"the asked-about source is deleted, Replace, errors only logged",
         false,
         true,
         {{1, false, "A.wav"}, {1, false, nullptr}, {1, false, nullptr}},
         {"The file \"A.wav\" already exists.", "The file \"B.wav\" already exists.",
          "The file \"C.wav\" already exists."},
         went,
         {"B.wav", "C.wav"}},
        {"Stop after a failed copy keeps the older copies of the rest",
         false,
         false,
         {{1, true, "B.wav"}, {1, false, nullptr}},
         {"The file \"A.wav\" already exists.", "\"B.wav\" could not be copied."},
         went,
         {"A.wav"}},
        {"Stop at a later question keeps every older copy",
         false,
         false,
         {{1, false, nullptr}, {2, false, nullptr}},
         {"The file \"A.wav\" already exists.", "The file \"B.wav\" already exists."},
         QString(),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string trace = std::to_string(&c - cases);
        const std::string out = mFolder + "/older-" + trace;
        std::filesystem::create_directories(out);
        std::unique_ptr<CSmallFileSystem> small;
        if (c.mSmallDisk) {
            small = std::make_unique<CSmallFileSystem>(out, 64 * 1024);
            ASSERT_TRUE(small->isMounted());
        }
        for (const char* name : {"A.wav", "B.wav", "C.wav"})
            std::ofstream(out + "/" + name) << "an older copy of " << name;
        CPreferences::set(kConverterSilentPref, UInt32(c.mLogErrorsAndContinue ? 1 : 0));
        mLogWindow->clear();
        SearchWindowController& controller = copyingWindow({"A.wav", "B.wav", "C.wav"}, out);
        if (c.mSmallDisk)
            testcommand::sRun("sox -n -r 44100 -b 16 -c 2 '" + libraryPath("A.wav") + "' synth 1 sine 440");

        std::vector<sessionwindowtest::SShownAlert> alerts;
        answerAlerts(controller, "older-" + trace, alerts, [&](QMessageBox* box) {
            if (alerts.size() > c.mAnswers.size()) {
                ADD_FAILURE() << "unexpected: " << box->text().toStdString();
                return -1;
            }
            const SAnswer& answer = c.mAnswers[alerts.size() - 1];
            if (answer.mDeleteFirst != nullptr)
                std::filesystem::remove(libraryPath(answer.mDeleteFirst));
            if (answer.mApplyToAll) {
                EXPECT_NE(box->checkBox(), nullptr);
                if (box->checkBox() != nullptr)
                    box->checkBox()->setChecked(true);
            }
            return answer.mButton;
        });
        QTest::mouseClick(controller.theCopyButton(), Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !controller.searchSession()->isCopying(); }));
        uitest::pumpFor(0.05);
        CPresenter::setScriptedAnswerer(nullptr);
        uitest::saveGrab(controller.sessionWindow(), "older-" + trace + "-done");

        std::vector<QString> messages;
        for (const sessionwindowtest::SShownAlert& alert : alerts)
            messages.push_back(alert.mMessage);
        EXPECT_EQ(messages, c.mMessages);
        const QString log = mLogWindow->textView()->toPlainText();
        if (c.mLogErrorsAndContinue) {
            EXPECT_TRUE(log.contains("A.wav")) << log.toStdString();
            EXPECT_TRUE(log.contains(c.mReason)) << log.toStdString();
            uitest::saveGrab(mLogWindow->window(), "older-" + trace + "-log");
        } else if (!c.mReason.isEmpty()) {
            ASSERT_FALSE(alerts.empty());
            EXPECT_TRUE(alerts.back().mInformative.contains("The reason: " + c.mReason + "."))
                << alerts.back().mInformative.toStdString();
            EXPECT_EQ(alerts.back().mButtons, (QStringList{"Continue", "Stop"}));
        }
        for (const char* name : {"A.wav", "B.wav", "C.wav"}) {
            const bool copied = std::find(c.mCopied.begin(), c.mCopied.end(), name) != c.mCopied.end();
            if (copied)
                EXPECT_EQ(sContents(out + "/" + name), sContents(libraryPath(name))) << name;
            else
                EXPECT_EQ(sContents(out + "/" + name), std::string("an older copy of ") + name) << name;
        }
        EXPECT_EQ(testsupport::partialFilesIn(out), std::vector<std::string>{});
        EXPECT_EQ(CPresenter::getSheet(controller.sessionWindow()), nullptr);
        EXPECT_TRUE(controller.theCopyButton()->isEnabled());

        forgetTheDatabase();
    }
}

// A source that holds less than when it was imported (cut since, as by an editor that wrote only part of
// it): the window says so with both sizes. An older copy stays as it was, since only a whole copy replaces
// it; without one the copy is made of what the file holds now.
TEST_F(SearchWindowCopyFailure, ASourceSmallerThanAtItsImportIsToldAndReplacesNoOlderCopy)
{
    const struct
    {
        const char* mName;
        bool mOlderCopy;
        bool mLogErrorsAndContinue;
        // The alerts' messages in order, and the informative text of the last.
        std::vector<std::string> mMessages;
        std::string mInformative;
    } cases[] = {
        {"an older copy, Replace for all",
         true,
         false,
         {"The file \"A.wav\" already exists.", "\"A.wav\" is smaller than when it was imported."},
         "It holds 2.00MB (2,000,000 bytes) of the 5.18MB (5,180,000 bytes) it held then, so \"A.wav\" was "
         "kept as it was: only a whole copy replaces it. Continue with the other files, or stop copying."},
        {"no older copy",
         false,
         false,
         {"\"A.wav\" is smaller than when it was imported."},
         "It holds 2.00MB (2,000,000 bytes) of the 5.18MB (5,180,000 bytes) it held then; it may have been "
         "cut "
         "short since. The copy holds what it holds now. Continue with the other files, or stop copying."},
        {"an older copy, errors only logged", true, true, {"The file \"A.wav\" already exists."}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string trace = std::to_string(&c - cases);
        const std::string out = mFolder + "/short-" + trace;
        std::filesystem::create_directories(out);
        if (c.mOlderCopy)
            std::ofstream(out + "/A.wav") << "an older copy of A.wav";
        CPreferences::set(kConverterSilentPref, UInt32(c.mLogErrorsAndContinue ? 1 : 0));
        mLogWindow->clear();
        SearchWindowController& controller = copyingWindow({"A.wav", "B.wav"}, out);
        // Imported at 5,180,000 bytes, it holds 2,000,000 now (a hole: it takes no room).
        ASSERT_EQ(::truncate(libraryPath("A.wav").c_str(), 2000000), 0);
        CMediaAsset* a = CDatabase::getAllMediaAssets()[0];
        ASSERT_EQ(a->getFileMediaInfoAtIndex(0)->getFilename(), CString("A.wav"));
        a->getFileMediaInfoAtIndex(0)->setUInt64(kImportDataForkSizeItemID, 5180000);

        std::vector<sessionwindowtest::SShownAlert> alerts;
        answerAlerts(controller, "short-" + trace, alerts, [](QMessageBox* box) {
            if (!box->text().contains("already exists"))
                return 0; // Continue
            box->checkBox()->setChecked(true);
            return 1; // Replace for all
        });
        QTest::mouseClick(controller.theCopyButton(), Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !controller.searchSession()->isCopying(); }));
        uitest::pumpFor(0.05);
        CPresenter::setScriptedAnswerer(nullptr);

        std::vector<std::string> messages;
        for (const sessionwindowtest::SShownAlert& alert : alerts)
            messages.push_back(alert.mMessage.toStdString());
        EXPECT_EQ(messages, c.mMessages);
        ASSERT_FALSE(alerts.empty());
        if (!c.mInformative.empty()) {
            EXPECT_EQ(alerts.back().mInformative.toStdString(), c.mInformative);
            EXPECT_EQ(alerts.back().mButtons, (QStringList{"Continue", "Stop"}));
            EXPECT_TRUE(alerts.back().mOnTheWindow);
        }
        const QString log = mLogWindow->textView()->toPlainText();
        if (c.mLogErrorsAndContinue) {
            EXPECT_TRUE(log.contains("A.wav")) << log.toStdString();
            EXPECT_TRUE(log.contains("2,000,000")) << log.toStdString();
            uitest::saveGrab(mLogWindow->window(), "short-" + trace + "-log");
        }
        // Not compared by EXPECT_EQ: a copy of the two megabytes that took its place would fill the report.
        if (c.mOlderCopy)
            EXPECT_TRUE(sContents(out + "/A.wav") == "an older copy of A.wav");
        else
            EXPECT_EQ(
                testcommand::sRun("cmp '" + libraryPath("A.wav") + "' '" + out + "/A.wav' && echo same"),
                "same\n");
        EXPECT_EQ(sContents(out + "/B.wav"), sContents(libraryPath("B.wav")));
        EXPECT_EQ(testsupport::partialFilesIn(out), std::vector<std::string>{});
        EXPECT_EQ(CPresenter::getSheet(controller.sessionWindow()), nullptr);

        forgetTheDatabase();
    }
}

// A large file: the copying window shows how far into it the copy is, and its Stop ends the run at once,
// keeping the older copy the new one was to replace.
TEST_F(SearchWindowCopyFailure, StopWhileALargeFileIsCopiedKeepsTheOlderCopy)
{
    // Small slices: the test stops long before the file's gigabyte is written.
    struct SSmallSlices
    {
        SSmallSlices() { CMediaAssetCopierInternals::sCopySliceSize = 16 * 1024; }
        ~SSmallSlices() { CMediaAssetCopierInternals::sCopySliceSize = mSize; }
        UInt64 mSize = CMediaAssetCopierInternals::sCopySliceSize;
    } smallSlices;
    const std::string out = mFolder + "/large";
    std::filesystem::create_directories(out);
    std::ofstream(out + "/Big.wav") << "an older copy of Big.wav";
    SearchWindowController& controller = copyingWindow({"Big.wav"}, out);
    // A gigabyte that takes no room: all of it a hole.
    ASSERT_EQ(::truncate(libraryPath("Big.wav").c_str(), off_t(1) << 30), 0);
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            QTest::mouseClick(box->findChild<QPushButton*>("alertButton1"), Qt::LeftButton); // Replace
    });

    QTest::mouseClick(controller.theCopyButton(), Qt::LeftButton);
    MediaAssetCopierProgressWindow* progress = controller.mediaAssetCopierProgressWindow();
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(uitest::pumpUntil([&] {
        return (progress->assetProgressIndicator()->value() > 0) || !controller.searchSession()->isCopying();
    }));
    CPresenter::setScriptedAnswerer(nullptr);
    uitest::saveGrab(progress, "large-copying");
    ASSERT_TRUE(controller.searchSession()->isCopying()) << "the copy ended before it showed its progress";
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->sourceFilesTextField()->text(), "Big.wav");
    EXPECT_GT(progress->assetProgressIndicator()->value(), 0);
    EXPECT_LT(progress->assetProgressIndicator()->value(), HYProgressIndicator::kScale);
    // One file: the run's bar is the file's.
    EXPECT_EQ(progress->overallProgressIndicator()->value(), progress->assetProgressIndicator()->value());

    QTest::mouseClick(progress->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !controller.searchSession()->isCopying(); }));
    uitest::pumpFor(0.05);
    uitest::saveGrab(controller.sessionWindow(), "large-stopped");
    EXPECT_EQ(sContents(out + "/Big.wav"), "an older copy of Big.wav");
    EXPECT_EQ(testsupport::partialFilesIn(out), std::vector<std::string>{});
    EXPECT_EQ(CPresenter::getSheet(controller.sessionWindow()), nullptr);
    EXPECT_TRUE(controller.theCopyButton()->isEnabled());
}

} // namespace
