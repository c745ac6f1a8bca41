// Where a native stream's frames play, from their numbers as they stand and what the walk saw between them:
// parts joined one after another play one after another, and so do frames taken out, out of order or
// renumbered where no byte is missing (as other readers play them); frames lost where the walk saw bytes
// lost leave their place empty, however many.
#include "media/flac/FLACFrameTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kPlacedBlock = 4096;

struct SPlacingCase
{
    const char* mName;
    // Frame numbers in the order the frames stand, and whether their numbers count samples.
    std::vector<UInt64> mNumbers;
    bool mVariableBlocks = false;
    // Where each frame plays, in blocks.
    std::vector<UInt64> mPlayedAt;
    // The stream's samples, in blocks, and whether any frame plays elsewhere than its number says.
    UInt64 mBlocks = 0;
    bool mRenumbered = true;
};

// Frames of kPlacedBlock samples, as a walk states them from their headers, 100 bytes apart.
std::vector<SStreamUnit> sFrameUnits(const std::vector<UInt64>& numbers, bool variableBlocks)
{
    std::vector<SStreamUnit> frames;
    for (UInt64 number : numbers) {
        SFLACFrameHeader header;
        header.mVariableBlocks = variableBlocks;
        header.mNumber = number;
        header.mBlockSize = kPlacedBlock;
        frames.push_back(makeFLACFrameUnit(100 * frames.size(), header));
    }
    return frames;
}

} // namespace

TEST(FLACFrameTimeline, FramesPlayPartAfterPartAndLostFramesLeaveTheirPlaceEmpty)
{
    const SPlacingCase cases[] = {
        {"one part", {0, 1, 2, 3}, false, {0, 1, 2, 3}, 4, false},
        {"a stream cut from a longer one", {7, 8, 9}, false, {0, 1, 2}, 3, false},
        {"two encodes, each from 0", {0, 1, 2, 0, 1}, false, {0, 1, 2, 3, 4}, 5},
        {"a later cut numbered forward", {0, 1, 2, 40, 41}, false, {0, 1, 2, 3, 4}, 5},
        {"a later cut numbered back", {40, 41, 42, 10, 11}, false, {0, 1, 2, 3, 4}, 5},
        {"a later encode after a part of three frames", {0, 1, 2, 0}, false, {0, 1, 2, 3}, 4},
        // Where no byte is missing, numbers that don't follow begin a part: the frames play as they stand.
        {"a frame taken out", {0, 1, 3, 4}, false, {0, 1, 2, 3}, 4},
        {"two frames taken out", {0, 1, 4, 5}, false, {0, 1, 2, 3}, 4},
        {"two frames swapped", {0, 2, 1, 3}, false, {0, 1, 2, 3}, 4},
        {"a frame renumbered forward", {0, 1, 12, 3, 4}, false, {0, 1, 2, 3, 4}, 5},
        {"a frame renumbered back", {0, 1, 2, 0, 4, 5}, false, {0, 1, 2, 3, 4, 5}, 6},
        // Cuts at one time both hold the frame it falls in: it plays twice, as ffmpeg plays it.
        {"a later cut beginning with the frame the first ends with", {0, 1, 1, 2}, false, {0, 1, 2, 3}, 4},
        // A cut a few frames on or back plays after the one before, its overlap twice, as ffmpeg plays it.
        {"a later cut two frames on", {0, 1, 2, 5, 6}, false, {0, 1, 2, 3, 4}, 5},
        {"a later cut five frames back", {0, 1, 2, 3, 4, 5, 1, 2}, false, {0, 1, 2, 3, 4, 5, 6, 7}, 8},
        {"a frame taken out of the second part", {0, 1, 0, 1, 3}, false, {0, 1, 2, 3, 4}, 5},
        {"samples numbered, a later cut forward",
         {0, kPlacedBlock, 2 * kPlacedBlock, 100 * kPlacedBlock},
         true,
         {0, 1, 2, 3},
         4},
        {"samples numbered, a frame taken out", {0, kPlacedBlock, 3 * kPlacedBlock}, true, {0, 1, 2}, 3},
    };
    for (const SPlacingCase& test : cases) {
        SCOPED_TRACE(test.mName);
        const std::vector<SStreamUnit> frames = sFrameUnits(test.mNumbers, test.mVariableBlocks);
        const SStreamUnitTimeline timeline = placeStreamUnits(frames);
        const std::vector<SFLACFrameMark> marks = markFLACFrames(frames, timeline);
        EXPECT_EQ(timeline.mMoved, test.mRenumbered);
        EXPECT_EQ(timeline.mSamples, test.mBlocks * kPlacedBlock);
        ASSERT_EQ(marks.size(), frames.size());
        UInt64 previous = 0;
        for (size_t i = 0; i < frames.size(); i++) {
            const SFLACFrameMark& mark = marks[i];
            EXPECT_EQ(mark.mOffset, frames[i].mOffset);
            // The reader knows the frame it is fed by its size.
            EXPECT_EQ(mark.mBlockSize, kPlacedBlock);
            EXPECT_EQ(mark.mSample, UInt64(test.mPlayedAt[i]) * kPlacedBlock) << "frame " << i;
            // A read from a position finds its frame by the marks' samples: they never go back.
            EXPECT_GE(mark.mSample, previous) << "frame " << i;
            previous = mark.mSample;
        }
    }
}

namespace {

struct SStatedCase
{
    const char* mName;
    std::vector<UInt64> mNumbers;
    // The frames (by index) that begin a chained stream, and those a walk saw pages lost before.
    std::vector<size_t> mBeginStreams;
    std::vector<size_t> mAfterLosses;
    std::vector<SInt64> mPlayedAt;
    UInt64 mBlocks = 0;
    // Whether a part begins somewhere, rather than frames only moving past lost ones.
    bool mParts = false;
    // The frames whose marks tell a loss their place can't show.
    std::vector<size_t> mLossesTold = {};
};

} // namespace

// What a walk of Ogg pages states beside the numbers: a chained stream always begins a part, and a frame
// after pages the walk saw lost goes on past however many frames its number moved by.
TEST(FLACFrameTimeline, ChainedStreamsBeginPartsAndLostPagesMoveTheNumbersAnyDistance)
{
    const SStatedCase cases[] = {
        {"one stream", {0, 1, 2, 3}, {}, {}, {0, 1, 2, 3}, 4, false},
        {"a chained stream numbered on from the one before", {0, 1, 2, 3}, {2}, {}, {0, 1, 2, 3}, 4, true},
        {"a chained stream from 0", {0, 1, 2, 0, 1}, {3}, {}, {0, 1, 2, 3, 4}, 5, true},
        {"a chained stream numbered as the frame before", {0, 1, 1, 2}, {2}, {}, {0, 1, 2, 3}, 4, true},
        {"a page of many frames lost", {0, 1, 2, 30, 31}, {}, {3}, {0, 1, 2, 30, 31}, 32, false},
        {"the same move, no page lost: a later cut", {0, 1, 2, 30, 31}, {}, {}, {0, 1, 2, 3, 4}, 5, true},
        {"a frame lost with a page", {0, 1, 3, 4}, {}, {2}, {0, 1, 3, 4}, 5, false},
        {"a page lost, the numbers going back",
         {0, 1, 2, 3, 1, 2},
         {},
         {4},
         {0, 1, 2, 3, 4, 5},
         6,
         true,
         {4}},
        {"a page lost in the second part", {0, 1, 0, 1, 20, 21}, {}, {4}, {0, 1, 2, 3, 22, 23}, 24, true},
        {"a page lost in a chained stream", {0, 1, 0, 1, 20, 21}, {2}, {4}, {0, 1, 2, 3, 22, 23}, 24, true},
        {"a page lost, the numbers going on", {0, 1, 2, 3}, {}, {2}, {0, 1, 2, 3}, 4, false},
        {"a page lost before a later encode", {0, 1, 2, 0, 1}, {}, {3}, {0, 1, 2, 3, 4}, 5, true, {3}},
        {"a page lost across a join", {0, 1, 2, 3, 4, 2, 3}, {}, {5}, {0, 1, 2, 3, 4, 5, 6}, 7, true, {5}},
        {"a page lost before a chained stream", {0, 1, 0, 1}, {2}, {2}, {0, 1, 2, 3}, 4, true, {2}},
    };
    for (const SStatedCase& test : cases) {
        SCOPED_TRACE(test.mName);
        std::vector<SStreamUnit> frames = sFrameUnits(test.mNumbers, false);
        for (size_t index : test.mBeginStreams)
            frames[index].mBeginsPart = true;
        for (size_t index : test.mAfterLosses)
            frames[index].mAfterLoss = true;
        const SStreamUnitTimeline timeline = placeStreamUnits(frames);
        const std::vector<SFLACFrameMark> marks = markFLACFrames(frames, timeline);
        EXPECT_EQ(timeline.mParts, test.mParts);
        EXPECT_EQ(timeline.mSamples, test.mBlocks * kPlacedBlock);
        ASSERT_EQ(marks.size(), frames.size());
        for (size_t i = 0; i < frames.size(); i++) {
            const bool told =
                std::find(test.mLossesTold.begin(), test.mLossesTold.end(), i) != test.mLossesTold.end();
            EXPECT_EQ(marks[i].mAfterLoss, told) << "frame " << i;
            EXPECT_EQ(marks[i].mSample, UInt64(test.mPlayedAt[i]) * kPlacedBlock) << "frame " << i;
        }
    }
}

namespace {

struct SBlockSizeCase
{
    const char* mName;
    // Each frame's number and samples, in the order the frames stand.
    std::vector<std::pair<UInt64, UInt32>> mFrames;
    std::vector<size_t> mAfterLosses;
    // Where each frame plays, in samples.
    std::vector<UInt64> mPlayedAt;
    // Whether a part begins somewhere.
    bool mParts = true;
};

} // namespace

// Frame numbers count frames of the stream's own block size: a frame of another size than the one before it
// (other than a stream's shorter last frame) is another stream's, whatever its number.
TEST(FLACFrameTimeline, FramesOfAnotherBlockSizeBeginAPart)
{
    const SBlockSizeCase cases[] = {
        {"a stream's shorter last frame", {{0, 4096}, {1, 4096}, {2, 1000}}, {}, {0, 4096, 8192}, false},
        {"a shorter frame before the last",
         {{0, 4096}, {1, 4096}, {2, 1000}, {3, 1000}},
         {},
         {0, 4096, 8192, 9192}},
        // A cut of a 1,152-sample stream numbered on from where the first part's numbers lead.
        {"a cut of smaller blocks numbered as if it followed",
         {{0, 4096}, {1, 4096}, {2, 1152}, {3, 1152}},
         {},
         {0, 4096, 8192, 9344}},
        // Numbered a few frames back or on, in the smaller blocks.
        {"a cut of smaller blocks numbered back",
         {{0, 4096}, {1, 4096}, {0, 1152}, {1, 1152}},
         {},
         {0, 4096, 8192, 9344}},
        {"a cut of larger blocks numbered on",
         {{10, 1152}, {11, 1152}, {13, 4096}, {14, 4096}},
         {},
         {0, 1152, 2304, 6400}},
        // After a loss, only a move in frames of one size is counted as lost audio.
        {"bytes lost before a cut of smaller blocks",
         {{0, 4096}, {1, 4096}, {9, 1152}, {10, 1152}},
         {2},
         {0, 4096, 8192, 9344}},
    };
    for (const SBlockSizeCase& test : cases) {
        SCOPED_TRACE(test.mName);
        std::vector<SStreamUnit> frames;
        for (const auto& [number, samples] : test.mFrames) {
            SFLACFrameHeader header;
            header.mNumber = number;
            header.mBlockSize = samples;
            frames.push_back(makeFLACFrameUnit(100 * frames.size(), header));
        }
        for (size_t index : test.mAfterLosses)
            frames[index].mAfterLoss = true;
        const SStreamUnitTimeline timeline = placeStreamUnits(frames);
        ASSERT_EQ(timeline.mPlaces.size(), frames.size());
        for (size_t i = 0; i < frames.size(); i++)
            EXPECT_EQ(timeline.mPlaces[i].mSample, test.mPlayedAt[i]) << "frame " << i;
        EXPECT_EQ(timeline.mSamples, test.mPlayedAt.back() + frames.back().mSamples);
        EXPECT_EQ(timeline.mParts, test.mParts);
    }
}
