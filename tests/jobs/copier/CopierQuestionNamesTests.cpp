// What each question names: the user decides on the files the copier shows, so every question must name
// the files it is about, one name alone or several joined by ", ".
#include "CopierTestSupport.h"

#include <sys/stat.h>

#include <filesystem>

using namespace copiertest;

using CopierQuestionNames = CopierFixture;

TEST_F(CopierQuestionNames, EachQuestionNamesTheFilesItIsAbout)
{
    struct SCase
    {
        const char* mName;
        std::function<void()> mSetUp;
        // The hook the copier must call last, and the exact text it must pass.
        SHookCall mQuestion;
    };
    SCase cases[] = {
        {"a missing source",
         [this] {
             addAsset({"Gone.wav", "Here.wav"}, nullptr, false);
         },
         {"cantFindFile", "Gone.wav"}},
        {"one existing copy",
         [this] {
             addAsset({"A.wav", "B.wav"});
             makeFile("out/B.wav", "old");
         },
         {"fileAlreadyExists", "B.wav"}},
        {"several existing copies",
         [this] {
             // B.wav has no older copy, so the question must leave it out: "A.wav, C.wav".
             addAsset({"A.wav", "B.wav", "C.wav"});
             makeFile("out/A.wav", "old");
             makeFile("out/C.wav", "old");
         },
         {"filesAlreadyExist", "A.wav, C.wav"}},
        {"several existing copies, one locked",
         [this] {
             // Only B.wav is made read-only, yet one locked copy turns the whole question into the
             // locked one, which still names both files.
             addAsset({"A.wav", "B.wav"});
             makeFile("out/A.wav", "old");
             makeFile("out/B.wav", "old");
             ::chmod(pathOf("out/B.wav").c_str(), 0444);
         },
         {"filesAreLocked", "A.wav, B.wav"}},
        {"copies onto their sources",
         [this] {
             // With the destination set to the source folder, each copy would land on the file it
             // is read from.
             addAsset({"A.wav", "B.wav"});
             mSettings.mDestination = folderAt("lib");
         },
         {"overwritingSourceFiles", "A.wav, B.wav"}},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        mCopier.reset();
        mUI.mCalls.clear();
        mAssets = CMediaAssetArray();
        mSettings.mDestination = folderAt("out");
        // Files left by one case would change the next question: out/B.wav from the second case
        // would make the third name B.wav as well.
        removeTemporaryFolder(pathOf("out"));
        removeTemporaryFolder(pathOf("lib"));
        makeFolder("out");
        makeFolder("lib");
        // Runs after the resets, since it writes into the new folders and may choose another
        // destination.
        c.mSetUp();

        // Nobody answers: the run waits at its first question.
        run();

        EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateWaiting);
        ASSERT_FALSE(mUI.mCalls.empty());
        // The last call is the question; showing the progress sheet is recorded in the same list.
        EXPECT_EQ(mUI.mCalls.back().mHook, c.mQuestion.mHook);
        EXPECT_EQ(mUI.mCalls.back().mText, c.mQuestion.mText);
        // Ends the waiting run before the next case drops its copier and folders.
        copier().stop();
    }
}

TEST_F(CopierQuestionNames, AnAnswerTheQuestionDoesNotOfferChangesNothing)
{
    addAsset({"A.wav"});
    makeFile("out/A.wav", "old");
    run();
    ASSERT_EQ(copier().getState(), CMediaAssetCopier::kStateWaiting);

    // Each is sent with "apply to all" set, so one wrongly accepted would also settle later
    // questions.
    for (UInt32 answer : {0u, 4u, 1000u}) {
        copier().continueAfterFileExists(answer, true);
        EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateWaiting) << answer;
    }
    EXPECT_EQ(mListener.countOf(kCopierFinishedEventKind), 0);

    // The question is still open: a real answer goes on, and no earlier one counted for all.
    copier().continueAfterFileExists(kCopierAnswerReplace, false);
    runOn();
    EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateFinished);
    // The copy held "old" until now, so a match shows that the accepted answer replaced it.
    EXPECT_TRUE(sameContents(pathOf("lib/A.wav"), pathOf("out/A.wav")));
}
