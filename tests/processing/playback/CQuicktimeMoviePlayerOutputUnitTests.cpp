/*
 * Checks the movie player unit in the one state that needs no movie. Operations that need one must
 * end the process with a message naming the operation, while asking for the track counts, logging
 * the pipeline and refusing a slice must work without one.
 */
#include "processing/playback/CQuicktimeMoviePlayerOutputUnit.h"

#include "../../LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Every operation of a unit without a movie is a programming error that names the operation.
TEST(QuicktimeMoviePlayerOutputUnitDeathTest, EveryOperationNeedsAMovie)
{
    CTimeInfo time;
    // The block runs in a child process, so each case makes its own unit there and the death
    // leaves this test running. The second argument is a pattern looked for in the child's error
    // output.
    EXPECT_DEATH(
        {
            CQuicktimeMoviePlayerOutputUnit unit;
            (void)unit.setup(nullptr, false);
        },
        "setup");
    EXPECT_DEATH(
        {
            CQuicktimeMoviePlayerOutputUnit unit;
            (void)unit.startPlaying(false);
        },
        "startPlaying");
    EXPECT_DEATH(
        {
            CQuicktimeMoviePlayerOutputUnit unit;
            (void)unit.continuePlaying(time);
        },
        "continuePlaying");
    EXPECT_DEATH(
        {
            CQuicktimeMoviePlayerOutputUnit unit;
            unit.pause();
        },
        "pause");
    EXPECT_DEATH(
        {
            CQuicktimeMoviePlayerOutputUnit unit;
            unit.resume();
        },
        "resume");
    EXPECT_DEATH(
        {
            CQuicktimeMoviePlayerOutputUnit unit;
            (void)unit.setPlaybackHead(time, true);
        },
        "setPlaybackHead");
    EXPECT_DEATH(
        {
            CQuicktimeMoviePlayerOutputUnit unit;
            unit.setGain(1.0f);
        },
        "setGain");
}

TEST(QuicktimeMoviePlayerOutputUnit, WithoutInputsLogsOnlyItsOwnLine)
{
    CQuicktimeMoviePlayerOutputUnit unit;
    EXPECT_EQ(unit.getAudioTrackInCount(), 0u);
    EXPECT_EQ(unit.getVideoTrackInCount(), 0u);
    CLogCapture log;
    unit.logPipeline();
    std::string text = log.take();
    EXPECT_NE(text.find("\tQuicktime Movie Player Output Unit"), std::string::npos) << text;
    // Two tabs would mark a unit listed beneath a pipeline heading. With no inputs there is no
    // pipeline, so just the line with one tab may appear.
    EXPECT_EQ(text.find("\t\tQuicktime"), std::string::npos) << text;
    EXPECT_EQ(text.find("Pipeline"), std::string::npos) << text;
}

TEST(QuicktimeMoviePlayerOutputUnit, DrivenByItsTimerNeverBySlices)
{
    CQuicktimeMoviePlayerOutputUnit unit;
    STimeInfoAndCount amount;
    // Refused with a result code and not by ending the process, even though the unit has no movie.
    EXPECT_EQ(unit.processSlice(&amount, &amount), kUnimplementedError);
}

} // namespace
