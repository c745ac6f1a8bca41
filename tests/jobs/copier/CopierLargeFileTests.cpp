// A large file is copied a slice at a time from the job's steps, as many slices a step as its time allows:
// the progress events move within the file, Stop, pressed while it is being copied, ends the run at once
// (without waiting for the disk to write what it was handed of the abandoned copy) and keeps the copy it
// was to replace, and a slow disk holds no step up for long.
#include "../../WaitUntil.h"
#include "CopierTestSupport.h"

#include "../../HeldRemovedFileClose.h"
#include "../../PartialFiles.h"

#include "jobs/copier/CMediaAssetCopierInternals.h"
#include "platform/FileReplacement.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace copiertest;

namespace {

class CopierLargeFile : public CopierFixture
{
protected:
    void SetUp() override
    {
        CopierFixture::SetUp();
        mSliceSize = CMediaAssetCopierInternals::sCopySliceSize;
        // Small slices: the test stops long before the file's gigabyte is written.
        CMediaAssetCopierInternals::sCopySliceSize = 16 * 1024;
    }
    void TearDown() override
    {
        CMediaAssetCopierInternals::sCopySliceSize = mSliceSize;
        CopierFixture::TearDown();
    }

    // A file of that size that takes no room: all of it a hole.
    void makeSparseFile(const std::string& name, off_t size)
    {
        int descriptor = ::open(pathOf(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::ftruncate(descriptor, size), 0);
        ::close(descriptor);
    }

    // The progress events that came while a file was being copied: some of it done, not all.
    std::vector<SCopierEvent> progressWithinFiles() const
    {
        std::vector<SCopierEvent> within;
        for (const SCopierEvent& event : mListener.eventsOf(kCopierProgressEventKind)) {
            auto done = event.mNumbers.find(kCopierFileBytesDoneParameter);
            if ((done != event.mNumbers.end()) && (done->second > 0))
                within.push_back(event);
        }
        return within;
    }

    UInt64 mSliceSize = 0;
};

TEST_F(CopierLargeFile, StopWhileAFileIsCopiedKeepsTheCopyItWasToReplace)
{
    constexpr off_t kSize = off_t(1) << 30;
    addAsset({"Big.wav"}, nullptr, false);
    makeSparseFile("lib/Big.wav", kSize);
    makeFile("out/Big.wav", "an older copy of Big.wav");
    mUI.answer("fileAlreadyExists",
               [](CMediaAssetCopier* c) { c->continueAfterFileExists(kCopierAnswerReplace, false); });

    ASSERT_EQ(copier().start(), kNoError);
    // The run goes on from the main loop, as under a window, until it tells how far into the file it is.
    platform::runMainLoopUntil(
        [this] {
            return !progressWithinFiles().empty() ||
                   (copier().getState() == CMediaAssetCopier::kStateFinished);
        },
        testwait::kDefaultTimeoutSeconds);

    std::vector<SCopierEvent> within = progressWithinFiles();
    ASSERT_FALSE(within.empty()) << "no progress was told while the file was copied";
    const SCopierEvent& progress = within.back();
    EXPECT_LT(progress.mNumbers.at(kCopierFileBytesDoneParameter), UInt64(kSize));
    EXPECT_EQ(progress.mNumbers.at(kCopierFileSizeParameter), UInt64(kSize));
    // The run's bytes take in what is done of this file: the run's bar moves with the file's.
    EXPECT_EQ(progress.mNumbers.at(kCopierBytesDoneParameter),
              progress.mNumbers.at(kCopierFileBytesDoneParameter));
    EXPECT_EQ(progress.mNumbers.at(kCopierTotalBytesParameter), UInt64(kSize));
    EXPECT_EQ(progress.mSourceName, "Big.wav");
    EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateCopyFile);

    // A slow disk is still writing what it was handed of the partial copy, and the removed file's last close
    // waits for that: here, until the test lets the disk finish.
    CHeldRemovedFileClose slowDisk;

    // The window's Stop.
    copier().stop();

    EXPECT_TRUE(slowDisk.waitUntilBegun(1)) << "the abandoned copy was never closed";
    EXPECT_EQ(slowDisk.finished(), 0) << "Stop waited for the disk to write the last of the abandoned copy";
    slowDisk.letFinish();
    EXPECT_TRUE(slowDisk.waitUntilFinished());
    EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateFinished);
    EXPECT_EQ(contentsOf("out/Big.wav"), "an older copy of Big.wav");
    EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>{});
    // Nothing of the run goes on after Stop.
    platform::runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(contentsOf("out/Big.wav"), "an older copy of Big.wav");
    EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>{});
}

// A step copies slices until its time is used, as a conversion's step pulls slices: as much as the disk
// takes in that time, and never so much that a slow disk holds the window up for long. The slow disk is
// the test's: every slice takes as long as such a disk would need to write it.
TEST_F(CopierLargeFile, AStepCopiesAsMuchAsItsTimeAllowsHoweverSlowTheDisk)
{
    const struct
    {
        const char* mName;
        // Bytes a second; 0: as fast as the disk under the test.
        double mDiskSpeed;
    } cases[] = {{"a fast disk", 0.0}, {"a disk that writes 20 MB a second", 20e6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        mCopier.reset();
        mListener.mEvents.clear();
        mAssets = CMediaAssetArray();
        std::filesystem::remove_all(pathOf("out"));
        makeFolder("out");
        // The copier's own slices.
        CMediaAssetCopierInternals::sCopySliceSize = mSliceSize;
        addAsset({"Big.wav"}, nullptr, false);
        makeSparseFile("lib/Big.wav", off_t(4) << 20);
        // The seconds of disk time each step took, and the slices it copied.
        double stepDiskTime = 0.0;
        int stepSlices = 0;
        CMediaAssetCopierInternals::sCopySliceHook = [&](const CFileX&, UInt64 bytes) {
            stepSlices++;
            if (c.mDiskSpeed > 0.0) {
                const double seconds = double(bytes) / c.mDiskSpeed;
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
                stepDiskTime += seconds;
            }
        };

        // Stepped as the main loop's timer would, one step at a time.
        ASSERT_EQ(copier().start(), kNoError);
        copier().pause();
        double longestStep = 0.0;
        int steps = 0;
        int slices = 0;
        for (int i = 0; (i < 100000) && (copier().getState() != CMediaAssetCopier::kStateFinished); i++) {
            stepDiskTime = 0.0;
            stepSlices = 0;
            copier().doWork();
            longestStep = std::max(longestStep, stepDiskTime);
            steps += (stepSlices > 0) ? 1 : 0;
            slices += stepSlices;
        }
        ASSERT_EQ(copier().getState(), CMediaAssetCopier::kStateFinished);
        EXPECT_TRUE(sameContents(pathOf("lib/Big.wav"), pathOf("out/Big.wav")));
        if (c.mDiskSpeed > 0.0)
            EXPECT_LE(longestStep, 0.05) << steps << " steps, " << slices << " slices";
        else
            EXPECT_LT(steps, slices) << "each step copied one slice, whatever time it had left";
    }
}

} // namespace
