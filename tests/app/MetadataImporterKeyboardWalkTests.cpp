// Every control of the metadata import's windows is reached by Tab as a person presses it: the set-up
// for the database with each library choice, the set-up for a convert session, the fields window and the
// progress window.
#include "../KeyboardWalk.h"
#include "MetadataImporterTestSupport.h"

#include <string>
#include <vector>

using namespace metadataimporttest;

namespace {

// Tab reaches every control of the window from its first one, and Shift+Tab goes round the same way back.
void sExpectWalkedWhole(QWidget* start, const std::string& grab)
{
    SCOPED_TRACE(grab);
    EXPECT_EQ(uitest::unreachedByTab(start), std::vector<std::string>{});
    const std::vector<std::string> walk = uitest::keyboardWalk(start, Qt::Key_Tab);
    EXPECT_EQ(uitest::keyboardWalk(start, Qt::Key_Backtab), uitest::backwards(walk));
    uitest::saveGrab(start->window(), grab);
}

// The window's first control by Tab: the focus it gives itself when shown, else the first in its chain.
QWidget* sFirstControl(QWidget* window)
{
    if (QWidget* focus = window->focusWidget())
        return focus;
    for (QWidget* next = window->nextInFocusChain(); next != window; next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isVisible() && next->isEnabled())
            return next;
    return window;
}

TEST_F(MetadataImport, TabReachesEveryControlOfEachWindow)
{
    mController->beginForDatabaseWithHYMetadataRegistry(&CDatabase::getMetadataRegistry());
    ASSERT_TRUE(setup()->isVisible());
    sExpectWalkedWhole(sFirstControl(setup()), "setup-no-library");
    // A library with children shows its child-library and path controls.
    setup()->hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(nullptr, mSounds.get());
    sExpectWalkedWhole(sFirstControl(setup()), "setup-parent-library");
    setup()->hyMediaAssetLibrariesOutlineViewMediaAssetLibrarySelected(nullptr, mLeaf.get());
    sExpectWalkedWhole(sFirstControl(setup()), "setup-leaf-library");

    writeFile("in.txt", "Lib\tFile\tTitle\nLeaf\ta.wav\tnew\n");
    click(setup(), "mMediaAssetIdentificationFilenameButton");
    answerFilePanel(pathOf("in.txt"));
    click(setup(), "mSelectFileButton");
    ASSERT_TRUE(fields()->isVisible());
    sExpectWalkedWhole(sFirstControl(fields()), "fields");
    choose(fields()->columnRecords()[2], kTitle);
    ASSERT_TRUE(importEnabled());
    sExpectWalkedWhole(sFirstControl(fields()), "fields-importable");
    child<QPushButton>(fields(), "cancelButton")->click();
    ASSERT_TRUE(uitest::pumpUntil([this] { return mDelegate.mCalls == 1; }));
}

TEST_F(MetadataImport, TabReachesEveryControlOfTheConvertSessionSetup)
{
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    CAudioConvertSession session;
    CFileX first(CURLX(CString(pathOf("Sounds/a.wav")), false, CURLX::kPathStylePOSIX));
    TPtrArray<CFileX*> files;
    files.add(&first);
    session.addFiles(files);
    mController->beginForAudioConvertSession(&session, &parent);
    QDialog* window = mController->metadataImporterSetupForAudioConvertSessionWindow();
    ASSERT_TRUE(uitest::pumpUntil([&] { return window->isVisible(); }));
    sExpectWalkedWhole(sFirstControl(window), "convert-setup");
    child<QPushButton>(window, "cancelButton")->click();
    ASSERT_TRUE(uitest::pumpUntil([this] { return mDelegate.mCalls == 1; }));
}

TEST_F(MetadataImport, TabReachesEveryControlOfTheProgressWindow)
{
    std::string text = "Lib\tFile\tTitle\n";
    for (int i = 0; i < 4000; i++)
        text += "Leaf\ta.wav\tt" + std::to_string(i) + "\n";
    writeFile("in.txt", text);
    openFields("in.txt", mLeaf.get());
    choose(fields()->columnRecords()[2], kTitle);
    answerAlert("Import");
    click(fields(), "mImportButton");
    MetadataImporterProgressWindow* progress = mController->metadataImporterProgressWindow();
    ASSERT_TRUE(uitest::pumpUntil([&] { return progress->isVisible(); }));
    click(progress, "mPauseButton");
    sExpectWalkedWhole(sFirstControl(progress), "progress-paused");
    click(progress, "mResumeButton");
    click(progress, "stopButton");
    ASSERT_TRUE(uitest::pumpUntil([this] { return mDelegate.mCalls == 1; }));
}

} // namespace
