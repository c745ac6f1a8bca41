// A copy from the search window whose source vanishes while the run goes on: the window says which file
// was not copied and why, and Continue goes on with the others while Stop ends the run; with "Log errors
// and continue processing" on, the log window says it instead and the run goes on without asking.
#include "SearchWindowTestSupport.h"

#include "app/ApplicationInterface.h"
#include "app/LogWindowController.h"
#include "framework/CHYApplication.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/processor/ProcessorPreferences.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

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

    std::unique_ptr<CHYApplication> mApplication;
    std::unique_ptr<LogWindowController> mLogWindow;
};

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
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (box == nullptr)
                return;
            alerts.push_back(sessionwindowtest::shownAlert(box, controller.sessionWindow()));
            uitest::saveGrab(box, std::to_string(&c - cases) + "-alert-" + std::to_string(alerts.size()));
            int button = 0; // the existing copy of A: Skip
            if (alerts.size() == 1)
                std::filesystem::remove(libraryPath("B.wav"));
            else
                button = c.mFailureButton;
            QTest::mouseClick(box->findChild<QPushButton*>(QString("alertButton%1").arg(button)),
                              Qt::LeftButton);
        });
        ASSERT_TRUE(controller.theCopyButton()->isEnabled());
        QTest::mouseClick(controller.theCopyButton(), Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !controller.searchSession()->isCopying(); }, 30));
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

} // namespace
