// Items the user skipped: their files and bytes count as done, so the progress still ends full, and their
// destinations (files that were there before) are never handed to the open-with application.
#include "CopierTestSupport.h"

#include "../../WaitUntil.h"

#include <sys/stat.h>

#include <filesystem>

using namespace copiertest;

using CopierSkippedItems = CopierFixture;

TEST_F(CopierSkippedItems, CountAsDoneInTheProgress)
{
    // Skipped bytes count as done once every item is checked, before the first copy; skipped files count
    // where the copying reaches their item.
    struct SCase
    {
        const char* mName;
        bool mSkippedFirst;
    } cases[] = {{"skipped before the copied one", true}, {"skipped after the copied one", false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        mCopier.reset();
        mListener.mEvents.clear();
        mAssets = CMediaAssetArray();
        removeTemporaryFolder(pathOf("out"));
        makeFolder("out");
        if (c.mSkippedFirst) {
            addAsset({"Old1.wav", "Old2.wav"});
            addAsset({"New.wav"});
        } else {
            addAsset({"New.wav"});
            addAsset({"Old1.wav", "Old2.wav"});
        }
        makeFile("out/Old1.wav", "old");
        mUI.answer("fileAlreadyExists", [](CMediaAssetCopier* copier) {
            copier->continueAfterFileExists(kCopierAnswerSkip, false);
        });
        UInt64 skipped = sSize(pathOf("lib/Old1.wav")) + sSize(pathOf("lib/Old2.wav"));

        run();

        std::vector<SCopierEvent> progress = mListener.eventsOf(kCopierProgressEventKind);
        ASSERT_EQ(progress.size(), 1u);
        EXPECT_EQ(progress[0].mSourceName, "New.wav");
        EXPECT_EQ(progress[0].mNumbers[kCopierFilesDoneParameter], c.mSkippedFirst ? 2u : 0u);
        EXPECT_EQ(progress[0].mNumbers[kCopierTotalFilesParameter], 3u);
        EXPECT_EQ(progress[0].mNumbers[kCopierBytesDoneParameter], skipped);
        EXPECT_EQ(progress[0].mNumbers[kCopierTotalBytesParameter], skipped + sSize(pathOf("lib/New.wav")));
        EXPECT_EQ(contentsOf("out/Old1.wav"), "old");
        EXPECT_FALSE(std::filesystem::exists(pathOf("out/Old2.wav")));
    }
}

TEST_F(CopierSkippedItems, AreNotOpenedWithTheApplication)
{
    std::string record = pathOf("opened.txt");
    std::string script = pathOf("Opener");
    makeFile("Opener", "#!/bin/sh\nfor f in \"$@\"; do echo \"$f\" >> '" + record + "'; done\n");
    ::chmod(script.c_str(), 0755);
    COpenWithApplicationsRegistry::addOpenWithApplication(CFolderX(CURLX(CString(script), false, 0)));
    mSettings.mOpenWithEnabled = true;
    mSettings.mOpenWithApplication = COpenWithApplicationsRegistry::getOpenWithApplicationAtIndex(0);

    addAsset({"A.wav"});
    addAsset({"B.wav", "C.wav"});
    addAsset({"D.wav"});
    makeFile("out/B.wav", "old");
    mUI.answer("fileAlreadyExists",
               [](CMediaAssetCopier* copier) { copier->continueAfterFileExists(kCopierAnswerSkip, false); });

    run();

    ASSERT_TRUE(
        testwait::waitUntil([&] { return contentsOf("opened.txt").find("D.wav") != std::string::npos; }));
    EXPECT_EQ(contentsOf("opened.txt"), pathOf("out/A.wav") + "\n" + pathOf("out/D.wav") + "\n");
}
