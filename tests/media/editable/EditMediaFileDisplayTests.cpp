/*
 * Checks what a display needs from an edited document: sample extremes taken from a pyramid of
 * min/max pairs, direct access to mapped samples, and the search for zero crossings. The pyramid
 * is first tested by itself, then through files whose edit lists join recorded audio and silence.
 * The file tests record made-up samples into a new document and compare against values worked out
 * by hand. The last test follows the scratch file on disk from creation to removal.
 */
#include "EditMediaFileTestSupport.h"

#include "framework/CFolderX.h"
#include "toolbox/ResultCodes.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string sPathOf(const CFileX& file)
{
    return file.getURL().getFilesystemPath(CURLX::kPathStylePOSIX).getUTF8String();
}

// Asked at run time because the expected window lengths and pointer offsets depend on it, and it
// differs between machines.
UInt64 sPageSize()
{
    return UInt64(::sysconf(_SC_PAGESIZE));
}

} // namespace

// A pair covers 16 samples at level 0, then 256, 4096 and 65536. The range's length picks the
// level and whole pairs are read, so samples outside the range can count: 4097 samples from 0 use
// level 2, whose pair 1 covers 4096-8191 and brings in the 0.9 at 5000.
TEST(ChannelOverview, PairsCoverEveryPairTheRangeTouchesAtTheLevelOfItsCount)
{
    // 0.1 everywhere but for a few marked samples.
    CChannelOverview overview;
    for (UInt32 i = 0; i < 65536; i++) {
        Float32 sample = 0.1f;
        if (i == 4098)
            sample = 0.7f;
        else if (i == 4112)
            sample = 0.8f;
        else if (i == 5000)
            sample = 0.9f;
        else if (i == 300)
            sample = -0.6f;
        overview.addSample(sample);
    }
    struct SCase
    {
        UInt64 mStart;
        UInt64 mCount;
        Float32 mMinimum;
        Float32 mMaximum;
    };
    const SCase cases[] = {
        {0, 255, 0.1f, 0.1f},    // level 0: pairs 0-15 stop before 300
        {0, 256, 0.1f, 0.1f},    // level 1: pair 0 is samples 0-255
        {0, 257, -0.6f, 0.1f},   // level 1: pair 1 holds 300
        {0, 4096, -0.6f, 0.1f},  // level 2: pair 0 stops before 4098
        {0, 4097, -0.6f, 0.9f},  // level 2: pairs 0 and 1 reach 8191
        {0, 65536, -0.6f, 0.9f}, // level 3
        {4090, 10, 0.1f, 0.7f},  // unaligned: pairs 255 and 256 of level 0 reach 4111, not 4112
        {4097, 15, 0.1f, 0.7f},  // inside one pair
        {4100, 13, 0.1f, 0.8f},  // ends in pair 257
        {65535, 1, 0.1f, 0.1f},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.mStart << "+" << test.mCount);
        // Inverted limits, so the check holds whether getMinMax overwrites the two values or
        // widens them.
        Float32 minimum = std::numeric_limits<Float32>::infinity();
        Float32 maximum = -minimum;
        overview.getMinMax(test.mStart, test.mCount, minimum, maximum);
        EXPECT_EQ(minimum, test.mMinimum);
        EXPECT_EQ(maximum, test.mMaximum);
    }
    EXPECT_EQ(overview.getPair(3, 0).mMaximum, 0.9f);
    // Integer division gives pair 256, samples 4096-4111, which just misses the 0.8 at 4112.
    EXPECT_EQ(overview.getPair(0, 4098 / 16).mMaximum, 0.7f);
}

// A pair without samples holds plus infinity as its minimum and minus infinity as its maximum, so
// merging it with another pair changes nothing. A 0 there would look like a real sample.
TEST(ChannelOverview, PairsNothingReachedStayEmpty)
{
    CChannelOverview overview;
    overview.addSample(0.25f);
    EXPECT_EQ(overview.getPair(0, 0).mMinimum, 0.25f);
    EXPECT_EQ(overview.getPair(0, 1).mMinimum, std::numeric_limits<Float32>::infinity());
    EXPECT_EQ(overview.getPair(0, 1).mMaximum, -std::numeric_limits<Float32>::infinity());
    EXPECT_EQ(overview.getSampleCount(), 1u);
}

TEST(EditMediaFileDisplay, ExtremesComeFromTheOverviewsOfTheSegmentsInTheRange)
{
    auto file = makeEditFile(2);
    // Channel 0 positive only, channel 1 negative only.
    std::vector<Float32> samples;
    // Channel 0 runs from 0.20 to 0.26 and channel 1 from -0.30 to -0.34. With opposite signs, an
    // extreme from the wrong channel cannot match.
    for (UInt32 i = 0; i < 1000; i++) {
        samples.push_back(0.2f + Float32(i % 7) / 100);
        samples.push_back(-0.3f - Float32(i % 5) / 100);
    }
    recordAt(*file, 0, samples);
    ASSERT_EQ(file->insertSilence(1000, 500), kNoError);

    struct SCase
    {
        UInt64 mStart;
        UInt64 mCount;
        UInt16 mChannel;
        Float32 mMinimum;
        Float32 mMaximum;
    };
    // Silence counts as samples of 0: in 900+200, the last 100 audio frames give the maximum 0.26
    // and the first 100 silent ones the minimum 0. An empty range gives 0 for both.
    const SCase cases[] = {
        {0, 1000, 0, 0.2f, 0.26f},
        {0, 1000, 1, -0.34f, -0.3f},
        {0, 1000, CEditMediaFile::kAllChannels, -0.34f, 0.26f},
        {1000, 500, 0, 0, 0},
        {1100, 10, CEditMediaFile::kAllChannels, 0, 0},
        {900, 200, 0, 0, 0.26f},
        {0, 0, 0, 0, 0},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.mStart << "+" << test.mCount << " channel " << test.mChannel);
        // No sample has this value, so an output left unset fails the test, also for the empty
        // range.
        Float32 minimum = 99, maximum = 99;
        EXPECT_EQ(file->getMinMaxSample(test.mStart, test.mCount, test.mChannel, minimum, maximum), kNoError);
        EXPECT_FLOAT_EQ(minimum, test.mMinimum);
        EXPECT_FLOAT_EQ(maximum, test.mMaximum);
    }
}

TEST(EditMediaFileDisplay, ExtremesNeverReadTheAudio)
{
    auto file = makeEditFile(1);
    std::vector<Float32> samples(65536, 0.25f);
    samples[40000] = -0.5f;
    recordAt(*file, 0, samples);

    // Audio overwritten behind the file's back shows in what is read, never in the extremes.
    {
        // Opened for reading as well as writing, because out alone would truncate the file. The
        // end of the block closes the stream, which flushes it before the document reads.
        std::fstream scratch(sPathOf(*file), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(scratch.is_open());
        std::vector<Float32> other(65536, 0.75f);
        scratch.write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size() * 4));
    }
    ResultCode result;
    (void)file->setReadRange(0, 1);
    // Shows that the overwrite reached the audio the document reads; without this, unchanged
    // extremes would prove nothing.
    ASSERT_EQ(readSamples(*file, 1, result), std::vector<Float32>{0.75f});

    Float32 minimum = 0, maximum = 0;
    ASSERT_EQ(file->getMinMaxSample(0, 65536, 0, minimum, maximum), kNoError);
    EXPECT_EQ(minimum, -0.5f);
    EXPECT_EQ(maximum, 0.25f);
}

TEST(EditMediaFileDisplay, SampleAccessMapsAtMost64KiBFromAPage)
{
    auto file = makeEditFile(2);
    recordAt(*file, 0, numberedFrames(100000, 2));
    ASSERT_EQ(file->insertSilence(100000, 30), kNoError);

    struct SCase
    {
        UInt64 mPosition;
        UInt64 mFrames;
    };
    // Frames of 8 bytes from a 64 KiB window that starts on the page holding the frame.
    const SCase cases[] = {{0, 8192}, {1000, (65536 - (8000 % sPageSize())) / 8}, {99990, 10}};
    // Position 1000 is byte 8000. With 4096-byte pages the window starts at byte 4096, 3904 bytes
    // before the frame, which leaves (65536 - 3904) / 8 = 7704 frames. At 99990 the segment ends
    // after 10 frames, before the window does.
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mPosition);
        UInt32 kind = 99;
        const Float32* samples = nullptr;
        UInt64 frames = 0;
        ASSERT_EQ(file->getSampleDataAtPosition(test.mPosition, kind, samples, frames), kNoError);
        EXPECT_EQ(kind, UInt32(CEditMediaFile::kSampleKindAudio));
        EXPECT_EQ(frames, test.mFrames);
        // Files are mapped in whole pages, so the pointer has the same offset within its page as
        // the frame has in the file.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(samples) % sPageSize(), (test.mPosition * 8) % sPageSize());
        EXPECT_EQ(samples[0], Float32(test.mPosition + 1));
        EXPECT_EQ(samples[frames * 2 - 1], Float32(test.mPosition + frames) + 0.1f);
    }

    UInt32 kind = 99;
    const Float32* samples = nullptr;
    UInt64 frames = 0;
    // This is 10 frames into the 30 silent ones, so 20 remain. Silence has no samples to point at,
    // so a caller must look at the kind before using the pointer.
    ASSERT_EQ(file->getSampleDataAtPosition(100010, kind, samples, frames), kNoError);
    EXPECT_EQ(kind, UInt32(CEditMediaFile::kSampleKindSilence));
    EXPECT_EQ(samples, nullptr);
    EXPECT_EQ(frames, 20u);
    EXPECT_EQ(file->getSampleDataAtPosition(100030, kind, samples, frames), kEndOfDataError);
}

TEST(EditMediaFileDisplay, ZeroCrossingsAreTheNearestInTheDirectionsAsked)
{
    struct SCase
    {
        const char* mName;
        std::vector<Float32> mSamples;
        UInt64 mPosition;
        bool mBackwards;
        bool mForwards;
        UInt64 mExpected;
    };
    // A crossing lies between two frames of opposite sign. The one nearer zero is the result, or
    // the one further from the position if they are equal. In the nearer backward case, frame 0 is
    // 2 away from the position and frame 5 is 3 away. The document's first and last frames also
    // end a search and count as results.
    const SCase cases[] = {
        {"near zero at the position", {0.5f, 0.5f, 0.005f, 0.5f, 0.5f}, 2, true, true, 2},
        {"ties go forward", {-0.5f, 0.5f, 0.5f, 0.5f, -0.5f}, 2, true, true, 4},
        {"the nearer backward", {-0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f}, 2, true, true, 0},
        {"the frame after nearer zero", {-0.6f, 0.3f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 3, true, true, 1},
        {"the frame before nearer zero",
         {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.3f, -0.6f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
         4,
         true,
         true,
         5},
        {"near zero stops", {0.5f, 0.5f, 0.008f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 4, true, true, 2},
        {"the last frame stops", {-0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 5, true, true, 6},
        {"forwards only", {-0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f}, 1, false, true, 5},
        {"backwards only", {-0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f}, 4, true, false, 0},
        {"at the start", {0.5f, 0.5f, -0.5f}, 0, true, true, 0},
        {"neither", {-0.5f, 0.5f, 0.5f}, 1, false, false, 1},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        auto file = makeEditFile(1);
        recordAt(*file, 0, test.mSamples);
        EXPECT_EQ(file->findZeroCrossing(test.mPosition, 0, test.mBackwards, test.mForwards), test.mExpected);
    }
}

TEST(EditMediaFileDisplay, ZeroCrossingsOfTheChannelAcrossWindowsAndSilence)
{
    // Channel 1 crosses at 90000, channel 0 never: the search walks several windows each way.
    auto file = makeEditFile(2);
    std::vector<Float32> samples;
    for (UInt32 i = 0; i < 100000; i++) {
        samples.push_back(0.5f);
        samples.push_back((i == 90000) ? -0.5f : 0.5f);
    }
    recordAt(*file, 0, samples);
    // Frame 90000 is 40000 away, nearer than the document's start at 50000. A 64 KiB window holds
    // at most 8192 of these 8-byte frames, so the search has to go on from one window to the next.
    EXPECT_EQ(file->findZeroCrossing(50000, 1, true, true), 90000u);
    // Without a sign change the two ends compete: the last frame is 49999 away, frame 0 is 50000
    // away.
    EXPECT_EQ(file->findZeroCrossing(50000, 0, true, true), 99999u);

    // Silence after the audio is a crossing the forward search meets first.
    ASSERT_EQ(file->insertSilence(100000, 10), kNoError);
    EXPECT_EQ(file->findZeroCrossing(99998, 0, true, true), 100000u);
    // And before it, backwards.
    ASSERT_EQ(file->insertSilence(0, 10), kNoError);
    EXPECT_EQ(file->findZeroCrossing(12, 0, true, true), 9u);
}

TEST(EditMediaFileScratch, IsAPrivateHiddenFileRemovedWithTheDocument)
{
    std::string path;
    std::string otherPath;
    {
        // Both documents are alive together, so they must not share a scratch file. The block
        // destroys them before the checks for removal.
        auto file = makeEditFile(2);
        auto other = makeEditFile(2);
        path = sPathOf(*file);
        otherPath = sPathOf(*other);
        EXPECT_NE(path, otherPath);
        EXPECT_EQ(path.substr(0, path.rfind('/')), CFolderX::getTemporaryFolder().getPath().getUTF8String());
        std::string name = file->getName().getUTF8String();
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(name[0], '.');
        // The clock alone would be guessable: a random part follows it.
        EXPECT_GT(name.size(), 1 + 20 + 30u);

        struct stat status;
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // The mask drops the file type bits; what remains must be read and write for the owner
        // alone.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        recordAt(*file, 0, numberedFrames(10, 2));
        EXPECT_TRUE(file->isOpen());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(otherPath));
}
