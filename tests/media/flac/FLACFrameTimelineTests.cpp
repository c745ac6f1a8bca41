// Where a native stream's frames play, from their numbers as they stand: parts joined one after another
// play one after another, frames lost, out of order or renumbered inside a part are told as lost.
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
    // Where each frame plays, in blocks; -1: nowhere (out of place).
    std::vector<SInt64> mPlayedAt;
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
        {"a frame taken out", {0, 1, 3, 4}, false, {0, 1, 3, 4}, 5},
        {"two frames taken out", {0, 1, 4, 5}, false, {0, 1, 4, 5}, 6},
        {"two frames swapped", {0, 2, 1, 3}, false, {0, 2, -1, 3}, 4},
        {"a frame renumbered forward", {0, 1, 12, 3, 4}, false, {0, 1, -1, 3, 4}, 5},
        {"a frame renumbered back", {0, 1, 2, 0, 4, 5}, false, {0, 1, 2, -1, 4, 5}, 6},
        // Cuts at one time both hold the frame it falls in: it plays twice, as ffmpeg plays it.
        {"a later cut beginning with the frame the first ends with", {0, 1, 1, 2}, false, {0, 1, 2, 3}, 4},
        // Numbers alone can't tell a cut two frames on from two frames lost: they are told as lost.
        {"a later cut two frames on", {0, 1, 2, 5, 6}, false, {0, 1, 2, 5, 6}, 7},
        {"a frame taken out of the second part", {0, 1, 0, 1, 3}, false, {0, 1, 2, 3, 5}, 6},
        {"samples numbered, a later cut forward",
         {0, kPlacedBlock, 2 * kPlacedBlock, 100 * kPlacedBlock},
         true,
         {0, 1, 2, 3},
         4},
        {"samples numbered, a frame taken out", {0, kPlacedBlock, 3 * kPlacedBlock}, true, {0, 1, 3}, 4},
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
            // The reader learns each frame's header back from its mark.
            EXPECT_EQ(mark.mNumber, test.mNumbers[i]);
            EXPECT_EQ(mark.mVariableBlocks, test.mVariableBlocks);
            EXPECT_EQ(mark.mBlockSize, kPlacedBlock);
            EXPECT_EQ(mark.mOutOfPlace, test.mPlayedAt[i] < 0) << "frame " << i;
            if (test.mPlayedAt[i] >= 0) {
                EXPECT_EQ(mark.mSample, UInt64(test.mPlayedAt[i]) * kPlacedBlock) << "frame " << i;
            }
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
            EXPECT_FALSE(marks[i].mOutOfPlace) << "frame " << i;
            const bool told =
                std::find(test.mLossesTold.begin(), test.mLossesTold.end(), i) != test.mLossesTold.end();
            EXPECT_EQ(marks[i].mAfterLoss, told) << "frame " << i;
            EXPECT_EQ(marks[i].mSample, UInt64(test.mPlayedAt[i]) * kPlacedBlock) << "frame " << i;
        }
    }
}
