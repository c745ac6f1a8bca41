// An answer counts only for the question that is open. An answer to another question (a sheet left over
// from an earlier run, or a wrong button wired up) would act on items it was not about: step an item that
// does not exist yet, remove files nobody agreed to replace, or end a run the user is still deciding on.
#include "CopierTestSupport.h"

using namespace copiertest;

using CopierStrayAnswer = CopierFixture;

TEST_F(CopierStrayAnswer, AnAnswerToAnotherQuestionChangesNothing)
{
    using Answer = std::function<void(CMediaAssetCopier*)>;
    const std::vector<std::pair<std::string, Answer>> answers = {
        {"skipAsset", [](CMediaAssetCopier* c) { c->skipAsset(); }},
        {"continueAfterChooseFolder",
         [this](CMediaAssetCopier* c) { c->continueAfterChooseFolder(false, folderAt("elsewhere")); }},
        {"continueAfterFileExists",
         [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerReplace, true); }},
        {"continueAfterOverwriteSource",
         [](CMediaAssetCopier* c) { c->continueAfterOverwriteSource(kCopierAnswerStop); }},
        {"continueAfterCantDeleteFile", [](CMediaAssetCopier* c) { c->continueAfterCantDeleteFile(); }},
        {"continueAfterNameCollision", [](CMediaAssetCopier* c) { c->continueAfterNameCollision(0); }},
    };
    struct SCase
    {
        const char* mName;
        std::function<void()> mSetUp;
        const char* mQuestion;
        // The answer that belongs to the question.
        const char* mOwnAnswer;
    };
    SCase cases[] = {
        {"a missing source", [this] { addAsset({"Gone.wav"}, nullptr, false); }, "cantFindFile", "skipAsset"},
        {"a missing destination",
         [this] {
             addAsset({"A.wav"});
             mSettings.mDestination = folderAt("missing");
         },
         "chooseFolder", "continueAfterChooseFolder"},
        {"an existing copy",
         [this] {
             addAsset({"A.wav"});
             makeFile("out/A.wav", "old");
         },
         "fileAlreadyExists", "continueAfterFileExists"},
        {"a copy onto its source",
         [this] {
             addAsset({"A.wav"});
             mSettings.mDestination = folderAt("lib");
         },
         "overwritingSourceFile", "continueAfterOverwriteSource"},
        {"two copies of one name",
         [this] {
             addAsset({"A.wav"});
             addAsset({"A.wav"}, makeLibrary("Other", "other", nullptr));
         },
         "filesAreIdentical", "continueAfterNameCollision"},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        mCopier.reset();
        mListener.mEvents.clear();
        mUI.mCalls.clear();
        mAssets = CMediaAssetArray();
        mSettings.mDestination = folderAt("out");
        removeTemporaryFolder(pathOf("out"));
        removeTemporaryFolder(pathOf("lib"));
        makeFolder("out");
        makeFolder("lib");
        makeFolder("elsewhere");
        c.mSetUp();
        std::string original = contentsOf("out/A.wav");

        run();
        ASSERT_EQ(hooksCalled(), std::vector<std::string>({c.mQuestion}));

        for (const auto& [name, answer] : answers) {
            if (name == c.mOwnAnswer)
                continue;
            SCOPED_TRACE(name);
            answer(mCopier.get());
            // Give a wrongly woken job the chance to run.
            platform::runMainLoopUntil([] { return false; }, 0.05);
            EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateWaiting);
            EXPECT_EQ(hooksCalled(), std::vector<std::string>({c.mQuestion}));
        }
        EXPECT_EQ(mListener.countOf(kCopierFinishedEventKind), 0);
        EXPECT_EQ(contentsOf("out/A.wav"), original);
        copier().stop();
    }
}
