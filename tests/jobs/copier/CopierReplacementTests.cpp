// Copies over existing files: an existing copy is replaced only by a whole new one. Whatever keeps the new
// copy from being made (a full disk, a source that went, an asset that left the database, Stop) leaves the
// existing file byte for byte as it was, and no temporary file behind; a copy made clears the partial file
// a killed run left of it.
#include "CopierTestSupport.h"

#include "../../CommandOutput.h"
#include "../../PartialFiles.h"
#include "../../SmallFileSystem.h"

#include "jobs/copier/CMediaAssetCopierInternals.h"

#include <sys/stat.h>

#include <filesystem>

using namespace copiertest;

namespace {

// Stops the run when the progress event before the file of that number (from 0) comes, as a window's Stop
// button does between two files.
class CStoppingListener : public CRecordingListener
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        CRecordingListener::handleEvent(event);
        if ((event.getKind() == kCopierProgressEventKind) && (mCopier != nullptr) &&
            (event.getParameter(kCopierFilesDoneParameter, kEventParameterTypeUInt32, 4) == mStopBefore))
            mCopier->stop();
        return 0;
    }

    CMediaAssetCopier* mCopier = nullptr;
    UInt64 mStopBefore = 0;
};

class CopierReplacement : public CopierFixture
{
protected:
    // A second of sound: larger than the small file system's room.
    void makeSound(const std::string& name)
    {
        testcommand::sRun("sox -n -r 44100 -b 16 -c 2 '" + pathOf("lib/" + name) + "' synth 1 sine 440");
    }

    // The copy of the asset's file is there already with contents of its own.
    void makeOlderCopy(const std::string& name) { makeFile("out/" + name, "an older copy of " + name); }
    void expectOlderCopy(const std::string& name)
    {
        EXPECT_EQ(contentsOf("out/" + name), "an older copy of " + name) << name;
    }

    // A new folder, copier and answers for the next case of a table.
    void startCaseAfresh()
    {
        TearDown();
        SetUp();
        mUI.mCalls.clear();
        mUI.mAnswers.clear();
        mListener.mEvents.clear();
        mAssets = CMediaAssetArray();
    }
};

TEST_F(CopierReplacement, AnExistingCopyStaysAsItWasWhenItsReplacementCannotBeMade)
{
    const std::string wentReason =
        "the file is no longer in its folder; it may have been moved, renamed or deleted";
    enum class EWay { kDiskFull, kSourceDeleted, kAssetRemoved };
    const struct
    {
        const char* mName;
        EWay mWay;
        bool mApplyToAll;
        // The failure told, empty when none is.
        std::string mFailure;
    } cases[] = {
        {"the disk is full", EWay::kDiskFull, true, "A.wav | No space left on device"},
        {"the source is deleted while its question is up", EWay::kSourceDeleted, false,
         "A.wav | " + wentReason},
        {"the source is deleted while its question is up, replace for all", EWay::kSourceDeleted, true,
         "A.wav | " + wentReason},
        {"the asset leaves the database while its question is up", EWay::kAssetRemoved, false, ""},
        {"the asset leaves the database while its question is up, replace for all", EWay::kAssetRemoved, true,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        startCaseAfresh();
        std::unique_ptr<CSmallFileSystem> small;
        if (c.mWay == EWay::kDiskFull) {
            small = std::make_unique<CSmallFileSystem>(pathOf("out"), 64 * 1024);
            ASSERT_TRUE(small->isMounted());
            makeSound("A.wav");
        }
        CMediaAsset* a = addAsset({"A.wav"}, nullptr, c.mWay != EWay::kDiskFull);
        addAsset({"B.wav"});
        makeOlderCopy("A.wav");
        makeOlderCopy("B.wav");
        const bool applyToAll = c.mApplyToAll;
        // The person (or a second window) acts while the question about A is up, then answers Replace.
        mUI.answer("fileAlreadyExists", [this, &c, a, applyToAll](CMediaAssetCopier* copier) {
            if ((c.mWay == EWay::kSourceDeleted) && (mUI.countOf("fileAlreadyExists") == 1))
                std::filesystem::remove(pathOf("lib/A.wav"));
            if ((c.mWay == EWay::kAssetRemoved) && (mUI.countOf("fileAlreadyExists") == 1))
                mLibrary->removeMediaAsset(a);
            copier->continueAfterFileExists(kCopierAnswerReplace, applyToAll);
        });
        mUI.answer("copyFailed", [](CMediaAssetCopier* copier) { copier->continueAfterCopyFailed(0); });

        run();

        EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateFinished);
        std::vector<std::string> failures;
        for (const SHookCall& call : mUI.mCalls)
            if (call.mHook == "copyFailed")
                failures.push_back(call.mText);
        EXPECT_EQ(failures,
                  c.mFailure.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.mFailure});
        EXPECT_EQ(mUI.countOf("fileAlreadyExists"), c.mApplyToAll ? 1 : 2);
        std::vector<SCopierEvent> finished = mListener.eventsOf(kCopierFinishedEventKind);
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0].mNumbers.count(kCopierFailedFilesParameter), c.mFailure.empty() ? 0u : 1u);
        expectOlderCopy("A.wav");
        EXPECT_TRUE(sameContents(pathOf("lib/B.wav"), pathOf("out/B.wav")));
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>{});
        mCopier.reset();
    }
}

TEST_F(CopierReplacement, StopKeepsTheExistingCopiesOfTheFilesNotYetCopied)
{
    for (const char* name : {"A.wav", "B.wav", "C.wav"}) {
        makeSound(name);
        addAsset({name}, nullptr, false);
        makeOlderCopy(name);
    }
    // What a run killed while copying A left: its partial file, which no live process holds.
    makeFile("out/.A.wav.partial-0123456789ab", "the first bytes of A");
    mUI.answer("fileAlreadyExists",
               [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerReplace, true); });
    CStoppingListener stopper;
    stopper.mStopBefore = 1;
    mCopier = std::make_unique<CMediaAssetCopier>();
    mCopier->setup(&mUIInfo, &stopper, &mSettings, mAssets);
    stopper.mCopier = mCopier.get();

    run();

    EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateFinished);
    EXPECT_EQ(stopper.countOf(kCopierProgressEventKind), 2);
    // What was copied is whole; what was not keeps its older copy.
    EXPECT_TRUE(sameContents(pathOf("lib/A.wav"), pathOf("out/A.wav")));
    EXPECT_EQ(testcommand::sRun("sox --i -D '" + pathOf("out/A.wav") + "'"), "1.000000\n");
    expectOlderCopy("B.wav");
    expectOlderCopy("C.wav");
    // The new copy of A cleared what the killed run had left of it.
    EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>{});
}

TEST_F(CopierReplacement, AReplacedCopyKeepsItsPermissionsAndANewCopyTakesTheSources)
{
    // Several slices to a file, so the copy is put together from its steps.
    struct SSmallSlices
    {
        SSmallSlices() { CMediaAssetCopierInternals::sCopySliceSize = 16 * 1024; }
        ~SSmallSlices() { CMediaAssetCopierInternals::sCopySliceSize = mSize; }
        UInt64 mSize = CMediaAssetCopierInternals::sCopySliceSize;
    } smallSlices;
    const struct
    {
        const char* mName;
        // The older copy's mode; 0 when there is none.
        mode_t mExisting;
        const char* mExpected;
    } cases[] = {
        {"a copy its owner made private to the group", 0640, "640"},
        // Replacing a locked copy unlocks it, as the processor's outputs do.
        {"a locked copy", 0440, "640"},
        {"no copy yet", 0, "604"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        startCaseAfresh();
        makeSound("A.wav");
        ASSERT_EQ(::chmod(pathOf("lib/A.wav").c_str(), 0604), 0);
        addAsset({"A.wav"}, nullptr, false);
        if (c.mExisting != 0) {
            makeOlderCopy("A.wav");
            ASSERT_EQ(::chmod(pathOf("out/A.wav").c_str(), c.mExisting), 0);
        }
        for (const char* hook : {"fileAlreadyExists", "fileIsLocked"})
            mUI.answer(hook, [](CMediaAssetCopier* copier) {
                copier->continueAfterFileExists(kCopierAnswerReplace, false);
            });

        run();

        EXPECT_EQ(hooksCalled().size(), (c.mExisting != 0) ? 1u : 0u);
        EXPECT_EQ(testcommand::sRun("stat -c %a '" + pathOf("out/A.wav") + "'"),
                  std::string(c.mExpected) + "\n");
        EXPECT_TRUE(sameContents(pathOf("lib/A.wav"), pathOf("out/A.wav")));
        EXPECT_EQ(testcommand::sRun("sox --i -D '" + pathOf("out/A.wav") + "'"), "1.000000\n");
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>{});
        mCopier.reset();
    }
}

} // namespace
