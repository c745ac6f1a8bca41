// Where a native stream's frames play, from their numbers as they stand: parts joined one after another
// play one after another, frames lost, out of order or renumbered inside a part are told as lost.
#include "media/flac/FLACFrameTimeline.h"

#include <gtest/gtest.h>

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
        std::vector<SFLACWalkedFrame> frames;
        for (UInt64 number : test.mNumbers)
            frames.push_back({100 * frames.size(), test.mVariableBlocks, number, kPlacedBlock});
        const SFLACFrameTimeline timeline = placeFLACFrames(frames);
        EXPECT_EQ(timeline.mRenumbered, test.mRenumbered);
        EXPECT_EQ(timeline.mSamples, test.mBlocks * kPlacedBlock);
        ASSERT_EQ(timeline.mMarks.size(), frames.size());
        UInt64 previous = 0;
        for (size_t i = 0; i < frames.size(); i++) {
            const SFLACFrameMark& mark = timeline.mMarks[i];
            EXPECT_EQ(mark.mOffset, frames[i].mOffset);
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
