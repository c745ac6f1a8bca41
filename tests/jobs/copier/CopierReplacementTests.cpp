// Copies over existing files: an existing copy is replaced only by a whole new one. Whatever keeps the new
// copy from being made (a full disk, a source that went, was cut or changed size, an asset that left the
// database, Stop) leaves the existing file byte for byte as it was, and no temporary file behind; a copy
// made clears the partial file a killed run left of it, and is on the disk under its name once done.
#include "CopierTestSupport.h"

#include "../../CommandOutput.h"
#include "../../HeldRemovedFileClose.h"
#include "../../LogCapture.h"
#include "../../PartialFiles.h"
#include "../../SmallFileSystem.h"
#include "../../SyscallTrace.h"

#include "jobs/copier/CMediaAssetCopierInternals.h"
#include "jobs/importer/ImportFileIdentification.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "platform/FileReplacement.h"
#include "platform/MainLoop.h"
#include "toolbox/CPreferences.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace copiertest;

namespace {

// Stops the run when the progress event before the file of that number (from 0) comes, as a window's Stop
// button does between two files.
class CStoppingListener : public CCopierRecordingListener
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        CCopierRecordingListener::handleEvent(event);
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
        // Not compared by EXPECT_EQ: a sound that took its place would fill the report with its bytes.
        EXPECT_TRUE(contentsOf("out/" + name) == "an older copy of " + name)
            << name << " holds " << contentsOf("out/" + name).size() << " bytes";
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

// An existing copy is replaced only by a whole copy of the source as the library imported it. A source
// smaller than it was at its import is told: the existing copy stays, and where there is none the copy is
// made of what the file holds now. A source that changes size while it is copied gives no copy at all.
TEST_F(CopierReplacement, OnlyAWholeCopyOfTheSourceAsImportedReplacesAnExistingCopy)
{
    const std::string wentReason =
        "the file is no longer in its folder; it may have been moved, renamed or deleted";
    const std::string changedReason = "its size changed while it was being copied (it may still be being "
                                      "recorded or edited), so no copy was made";
    const std::string savedReason = "it was saved again while it was being copied (it may be open in an "
                                    "editor), so no copy was made";
    // Its bytes stay as they were, but the copy would carry neither the old nor the new permissions or
    // times: refused all the same, and told as what it was.
    const std::string permissionsReason =
        "its permissions changed while it was being copied, so no copy was made";
    const std::string timesReason = "its times changed while it was being copied, so no copy was made";
    // A second of 16-bit stereo sound at 44.1 kHz is 176,444 bytes with its header, which still states the
    // second when the file is cut to 60,000 bytes.
    const std::string cut = "A.wav | 60.00KB (60,000 bytes) | 176.44KB (176,444 bytes) | ";
    enum class EWay {
        kDiskFull,
        kSourceDeleted,
        kAssetRemoved,
        kCutSinceImport,
        kCutWhileCopied,
        kGrownWhileCopied,
        // An editor's save of the same length: the size tells nothing.
        kSavedAgainWhileCopied,
        // An editor's save into a new file renamed over the old: the file being read is no longer the
        // source's, though nothing was written into it; some keep the old one under another name.
        kSavedByRenameWhileCopied,
        kSavedByRenameKeepingTheOldWhileCopied,
        // chmod, and touch: the times move as a save's do.
        kPermissionsChangedWhileCopied,
        kTouchedWhileCopied,
    };
    enum class EOutcome { kOlderCopyKept, kNoCopy, kCopyOfWhatIsThere };
    const struct
    {
        const char* mName;
        EWay mWay;
        bool mOlderCopy;
        bool mApplyToAll;
        // "Log errors and continue processing".
        bool mSilent;
        // The failure told, empty when none is.
        std::string mFailure;
        // The short source told, empty when none is.
        std::string mShort;
        EOutcome mOutcome;
    } cases[] = {
        {"the disk is full", EWay::kDiskFull, true, true, false, "A.wav | No space left on device", "",
         EOutcome::kOlderCopyKept},
        {"the source is deleted while its question is up", EWay::kSourceDeleted, true, false, false,
         "A.wav | " + wentReason, "", EOutcome::kOlderCopyKept},
        {"the source is deleted while its question is up, replace for all", EWay::kSourceDeleted, true, true,
         false, "A.wav | " + wentReason, "", EOutcome::kOlderCopyKept},
        {"the asset leaves the database while its question is up", EWay::kAssetRemoved, true, false, false,
         "", "", EOutcome::kOlderCopyKept},
        {"the asset leaves the database while its question is up, replace for all", EWay::kAssetRemoved, true,
         true, false, "", "", EOutcome::kOlderCopyKept},
        {"the source was cut since its import, replace for all", EWay::kCutSinceImport, true, true, false, "",
         cut + "A.wav", EOutcome::kOlderCopyKept},
        {"the source was cut since its import, only logged", EWay::kCutSinceImport, true, true, true, "", "",
         EOutcome::kOlderCopyKept},
        {"the source was cut since its import, no copy yet", EWay::kCutSinceImport, false, false, false, "",
         cut, EOutcome::kCopyOfWhatIsThere},
        {"the source is cut while it is copied, replace for all", EWay::kCutWhileCopied, true, true, false,
         "A.wav | " + changedReason, "", EOutcome::kOlderCopyKept},
        {"the source is cut while it is copied, no copy yet", EWay::kCutWhileCopied, false, false, false,
         "A.wav | " + changedReason, "", EOutcome::kNoCopy},
        {"the source grows while it is copied", EWay::kGrownWhileCopied, true, false, false,
         "A.wav | " + changedReason, "", EOutcome::kOlderCopyKept},
        {"the source is saved again at its size while it is copied, replace for all",
         EWay::kSavedAgainWhileCopied, true, true, false, "A.wav | " + savedReason, "",
         EOutcome::kOlderCopyKept},
        {"the source is saved again at its size while it is copied, no copy yet",
         EWay::kSavedAgainWhileCopied, false, false, false, "A.wav | " + savedReason, "", EOutcome::kNoCopy},
        {"the source is saved by a rename over it while it is copied, replace for all",
         EWay::kSavedByRenameWhileCopied, true, true, false, "A.wav | " + savedReason, "",
         EOutcome::kOlderCopyKept},
        {"the source is saved by a rename over it while it is copied, no copy yet",
         EWay::kSavedByRenameWhileCopied, false, false, false, "A.wav | " + savedReason, "",
         EOutcome::kNoCopy},
        {"the source is saved by a rename over it, the old one kept as a backup",
         EWay::kSavedByRenameKeepingTheOldWhileCopied, false, false, false, "A.wav | " + savedReason, "",
         EOutcome::kNoCopy},
        {"the source's permissions change while it is copied", EWay::kPermissionsChangedWhileCopied, true,
         true, false, "A.wav | " + permissionsReason, "", EOutcome::kOlderCopyKept},
        {"the source is touched while it is copied", EWay::kTouchedWhileCopied, false, false, false,
         "A.wav | " + timesReason, "", EOutcome::kNoCopy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        startCaseAfresh();
        // Several slices to a file, so that the source can change between two of them.
        CMediaAssetCopierInternals::sCopySliceSize = 16 * 1024;
        CPreferences::set(kConverterSilentPref, UInt32(c.mSilent ? 1 : 0));
        std::unique_ptr<CSmallFileSystem> small;
        if (c.mWay == EWay::kDiskFull) {
            small = std::make_unique<CSmallFileSystem>(pathOf("out"), 64 * 1024);
            ASSERT_TRUE(small->isMounted());
            // A disk still writing what it was handed of the failed copy: the next file's copy must find
            // that copy's space free all the same.
            platform::setRemovedFileCloseHook([](const std::function<void()>& close) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                close();
            });
        }
        const bool sound = (c.mWay != EWay::kSourceDeleted) && (c.mWay != EWay::kAssetRemoved);
        if (sound)
            makeSound("A.wav");
        CMediaAsset* a = addAsset({"A.wav"}, nullptr, !sound);
        // What the import recorded of the file.
        a->getFileMediaInfoAtIndex(0)->setUInt64(kImportDataForkSizeItemID,
                                                 std::filesystem::file_size(pathOf("lib/A.wav")));
        if (c.mWay == EWay::kCutSinceImport)
            std::filesystem::resize_file(pathOf("lib/A.wav"), 60000);
        addAsset({"B.wav"});
        if (c.mOlderCopy)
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
        mUI.answer("sourceIsShort", [](CMediaAssetCopier* copier) { copier->continueAfterCopyFailed(0); });
        // A recording still being written, or an editor saving over it, between two slices of its copy.
        int slices = 0;
        CMediaAssetCopierInternals::sCopySliceHook = [this, &c, &slices](const CFileX& source, UInt64) {
            if ((source.getName() != CString("A.wav")) || (++slices != 1))
                return;
            if (c.mWay == EWay::kCutWhileCopied)
                std::filesystem::resize_file(pathOf("lib/A.wav"), 60000);
            if (c.mWay == EWay::kGrownWhileCopied)
                std::ofstream(pathOf("lib/A.wav"), std::ios::binary | std::ios::app)
                    << std::string(1000, 'x');
            if (c.mWay == EWay::kSavedAgainWhileCopied) {
                // The file's times are taken from a clock that moves in steps of a few milliseconds: the
                // save comes a step later than the copy's start, as a person's would.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                std::fstream file(pathOf("lib/A.wav"), std::ios::binary | std::ios::in | std::ios::out);
                file.seekp(100000);
                file << std::string(1000, 'x');
            }
            if ((c.mWay == EWay::kSavedByRenameWhileCopied) ||
                (c.mWay == EWay::kSavedByRenameKeepingTheOldWhileCopied)) {
                // The new version, of the same size, written beside it first.
                const std::string saving = pathOf("lib/.A.wav.saving");
                std::filesystem::copy_file(pathOf("lib/A.wav"), saving);
                std::fstream(saving, std::ios::binary | std::ios::in | std::ios::out).write("RIFX", 4);
                if (c.mWay == EWay::kSavedByRenameKeepingTheOldWhileCopied)
                    std::filesystem::create_hard_link(pathOf("lib/A.wav"), pathOf("lib/A.wav~"));
                std::filesystem::rename(saving, pathOf("lib/A.wav"));
            }
            if (c.mWay == EWay::kPermissionsChangedWhileCopied)
                ::chmod(pathOf("lib/A.wav").c_str(), 0400);
            if (c.mWay == EWay::kTouchedWhileCopied) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ::utimensat(AT_FDCWD, pathOf("lib/A.wav").c_str(), nullptr, 0);
            }
        };

        CLogCapture log;
        run();
        const std::string logged = log.take();

        EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateFinished);
        std::vector<std::string> failures;
        std::vector<std::string> shortSources;
        for (const SHookCall& call : mUI.mCalls) {
            if (call.mHook == "copyFailed")
                failures.push_back(call.mText);
            if (call.mHook == "sourceIsShort")
                shortSources.push_back(call.mText);
        }
        EXPECT_EQ(failures,
                  c.mFailure.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.mFailure});
        EXPECT_EQ(shortSources,
                  c.mShort.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.mShort});
        if (c.mWay == EWay::kCutSinceImport) {
            // Told or not, the log keeps it.
            EXPECT_NE(logged.find("A.wav"), std::string::npos) << logged;
            EXPECT_NE(logged.find("60,000 bytes"), std::string::npos) << logged;
        }
        EXPECT_EQ(mUI.countOf("fileAlreadyExists"), (c.mOlderCopy && !c.mApplyToAll) ? 2 : 1);
        std::vector<SCopierEvent> finished = mListener.eventsOf(kCopierFinishedEventKind);
        ASSERT_EQ(finished.size(), 1u);
        EXPECT_EQ(finished[0].mNumbers.count(kCopierFailedFilesParameter), c.mFailure.empty() ? 0u : 1u);
        switch (c.mOutcome) {
        case EOutcome::kOlderCopyKept:
            expectOlderCopy("A.wav");
            break;
        case EOutcome::kNoCopy:
            EXPECT_FALSE(std::filesystem::exists(pathOf("out/A.wav")));
            break;
        case EOutcome::kCopyOfWhatIsThere:
            EXPECT_TRUE(sameContents(pathOf("lib/A.wav"), pathOf("out/A.wav")));
            EXPECT_EQ(std::filesystem::file_size(pathOf("out/A.wav")), 60000u);
            break;
        }
        EXPECT_TRUE(sameContents(pathOf("lib/B.wav"), pathOf("out/B.wav")));
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>{});
        mCopier.reset();
        platform::setRemovedFileCloseHook(nullptr);
    }
}

// The last close of a copy that ran out of space waits for what the disk is still writing of it, seconds on
// a slow disk: it is made aside, and the window goes on answering meanwhile. The next file's copy does not
// begin before that close is done, as it needs the room; a Stop meanwhile ends the run at once.
TEST_F(CopierReplacement, ACopyThatRanOutOfSpaceIsClosedAsideWhileTheNextWaitsForItsRoom)
{
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped while the next copy waits" : "the next copy goes on");
        startCaseAfresh();
        CPreferences::set(kConverterSilentPref, UInt32(0));
        mUI.answer("copyFailed", [](CMediaAssetCopier* copier) { copier->continueAfterCopyFailed(0); });
        // 176 kB, then a few bytes: the second fits in the disk's room only without the first.
        makeSound("A.wav");
        addAsset({"A.wav"}, nullptr, false);
        addAsset({"B.wav"});
        CSmallFileSystem disk(pathOf("out"), 64 * 1024);
        ASSERT_TRUE(disk.isMounted());
        CHeldRemovedFileClose slowDisk;
        ASSERT_EQ(copier().start(), kNoError);
        sCheckTheNextFileWaitsForTheFailedOnesClose(
            slowDisk,
            {[&] { return copier().getState() == CMediaAssetCopier::kStateFinished; },
             [&] {
                 return (copier().getInternals().mIndex == 1) &&
                        (copier().getState() == CMediaAssetCopier::kStatePrepareFile);
             },
             [&] { copier().stop(); }, [&] { runOn(); }, [&] { return mUI.textsOf("copyFailed"); },
             pathOf("out"), "A.wav | No space left on device"},
            stopped);
        if (stopped)
            EXPECT_TRUE(std::filesystem::is_empty(pathOf("out")));
        else
            EXPECT_TRUE(sameContents(pathOf("lib/B.wav"), pathOf("out/B.wav")));
        EXPECT_FALSE(std::filesystem::exists(pathOf("out/A.wav")));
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

// What a power cut may leave: a copy reported done must be on the disk under its name, which takes the
// flush of its folder after the rename, as a converted output's.
TEST_F(CopierReplacement, AReplacedCopyKeepsItsPermissionsANewCopyTakesTheSourcesAndBothReachTheDisk)
{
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
        // Several slices to a file, so the copy is put together from its steps.
        CMediaAssetCopierInternals::sCopySliceSize = 16 * 1024;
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

        testsupport::CSyscallTrace trace("fsync,rename,renameat,renameat2", pathOf("trace.txt"));
        run();
        const std::vector<std::string> calls = trace.stop();

        EXPECT_EQ(hooksCalled().size(), (c.mExisting != 0) ? 1u : 0u);
        EXPECT_EQ(testcommand::sRun("stat -c %a '" + pathOf("out/A.wav") + "'"),
                  std::string(c.mExpected) + "\n");
        EXPECT_TRUE(sameContents(pathOf("lib/A.wav"), pathOf("out/A.wav")));
        EXPECT_EQ(testcommand::sRun("sox --i -D '" + pathOf("out/A.wav") + "'"), "1.000000\n");
        EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>{});
        // The copy took its name, and its folder was flushed after that.
        const std::string folder = std::filesystem::canonical(pathOf("out")).string();
        auto renamed = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
            return (call.rfind("rename", 0) == 0) && (call.find("/A.wav\"") != std::string::npos) &&
                   (call.find("= 0") != std::string::npos);
        });
        ASSERT_TRUE(renamed != calls.end()) << testing::PrintToString(calls);
        EXPECT_TRUE(std::any_of(renamed, calls.end(),
                                [&folder](const std::string& call) {
                                    return (call.rfind("fsync(", 0) == 0) &&
                                           (call.find("<" + folder + ">)") != std::string::npos) &&
                                           (call.find("= 0") != std::string::npos);
                                }))
            << "no flush of " << folder << " after the rename: " << testing::PrintToString(calls);
        mCopier.reset();
    }
}

} // namespace
