// A large file is copied a slice at a time from the job's steps: the progress events move within the file
// and Stop, pressed while it is being copied, ends the run at once and keeps the copy it was to replace.
#include "CopierTestSupport.h"

#include "../../PartialFiles.h"

#include "jobs/copier/CMediaAssetCopierInternals.h"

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
        60.0);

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

    // The window's Stop.
    copier().stop();

    EXPECT_EQ(copier().getState(), CMediaAssetCopier::kStateFinished);
    EXPECT_EQ(contentsOf("out/Big.wav"), "an older copy of Big.wav");
    EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>{});
    // Nothing of the run goes on after Stop.
    platform::runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(contentsOf("out/Big.wav"), "an older copy of Big.wav");
    EXPECT_EQ(testsupport::partialFilesIn(pathOf("out")), std::vector<std::string>{});
}

} // namespace
