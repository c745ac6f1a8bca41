// Copy runs with real files, asked through the real alerts and folder panel on a session window.

#include "../jobs/copier/CopierTestSupport.h"
#include "JobInterfaceTestSupport.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

// Runs real copies on a session window while a scripted answerer plays the person at the alert or
// folder panel. SetUp makes the window and fills mUIInfo from it before a test starts the copier.
// Each test then sets up its files and the answerer, and runToTheEnd starts the run and pumps the
// event loop until the finished state. What was asked and what lies on disk are compared only
// after that. The answerers capture test locals by reference, so TearDown drops them before it
// takes anything else down.
class JobInterfaceCopyRun : public copiertest::CopierFixture
{
protected:
    void SetUp() override
    {
        CopierFixture::SetUp();
        // A case of a table starts afresh: the assets of the last case went with its library.
        mAssets = CMediaAssetArray();
        mListener.mEvents.clear();
        // Drained here so that keys missed by earlier tests are not charged to this one; TearDown
        // fails the test for whatever gathers after this.
        CStringsTable::takeMissingKeys();
        JobInterface::installHooks();
        mSession = std::make_unique<jobuitest::CSessionWindow>();
        mUIInfo = jobuitest::recordFor(*mSession, JobInterface::getDefaultCopierUIInfo());
    }
    void TearDown() override
    {
        CPresenter::setScriptedAnswerer(nullptr);
        // The copier goes before the window, because its record names the window.
        mCopier.reset();
        mSession.reset();
        for (const CStringsTable::SMissingKey& missing : CStringsTable::takeMissingKeys())
            ADD_FAILURE() << "missing strings-table key " << missing.mKey.toStdString();
        CopierFixture::TearDown();
    }

    // Starts the run and lets the loop drive it, the person answering, until it has ended.
    void runToTheEnd()
    {
        // A failed assertion here leaves only this helper: the calling test goes on to its own
        // expectations.
        ASSERT_EQ(copier().start(), kNoError);
        ASSERT_TRUE(
            uitest::pumpUntil([this] { return copier().getState() == CMediaAssetCopier::kStateFinished; }));
    }

    std::unique_ptr<jobuitest::CSessionWindow> mSession;
};

TEST_F(JobInterfaceCopyRun, LockedCopiesAreReplacedForAllAfterOneQuestion)
{
    addAsset({"A.wav"});
    addAsset({"B.wav"});
    for (const char* name : {"out/A.wav", "out/B.wav"}) {
        // The old text differs from the source, so equal contents at the end prove that the file
        // was replaced.
        makeFile(name, "old");
        // Locked: the owner may not write it. The bit decides, whoever runs the test.
        ::chmod(pathOf(name).c_str(), 0444);
    }
    std::vector<QString> messages;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box == nullptr)
            return;
        messages.push_back(box->text());
        uitest::saveGrab(box, "locked");
        ASSERT_NE(box->checkBox(), nullptr);
        // Ticked before the click that closes the box; the tick is what lets B.wav be replaced
        // without a second question.
        box->checkBox()->setChecked(true);
        QTest::mouseClick(box->findChild<QPushButton*>("alertButton1"), Qt::LeftButton);
    });
    runToTheEnd();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The file \"A.wav\" already exists and is locked.");
    EXPECT_TRUE(sameContents(pathOf("lib/A.wav"), pathOf("out/A.wav")));
    EXPECT_TRUE(sameContents(pathOf("lib/B.wav"), pathOf("out/B.wav")));
}

TEST_F(JobInterfaceCopyRun, ACopyIntoAMissingFolderAsksForIt)
{
    struct SCase
    {
        const char* mName;
        bool mChoose;
        bool mCopied;
    } cases[] = {{"a folder chosen takes the copy", true, true}, {"cancelled, the run stops", false, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The framework has already run SetUp once, so each pass takes that down first and the
        // calls stay paired.
        TearDown();
        SetUp();
        addAsset({"A.wav"});
        mSettings.mDestination = folderAt("missing");
        makeFolder("chosen");
        int panels = 0;
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            auto* panel = qobject_cast<QFileDialog*>(dialog);
            if (panel == nullptr)
                return;
            panels++;
            EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
            EXPECT_EQ(panel->windowTitle(), "Choose Destination Folder");
            EXPECT_FALSE(mSession->mSheet->isVisible());
            uitest::saveGrab(panel, c.mChoose ? "choose" : "cancel");
            if (c.mChoose) {
                panel->setDirectory(QString::fromStdString(pathOf("chosen")));
                panel->selectFile(QString::fromStdString(pathOf("chosen")));
                // QFileDialog keeps accept protected; through the base class it is public, and the
                // call still reaches the panel's own version.
                static_cast<QDialog*>(panel)->accept();
            } else
                panel->reject();
        });
        runToTheEnd();
        EXPECT_EQ(panels, 1);
        EXPECT_EQ(std::filesystem::exists(pathOf("chosen/A.wav")), c.mCopied);
        // Neither answer may create the missing folder.
        EXPECT_FALSE(std::filesystem::exists(pathOf("missing")));
    }
}

} // namespace
