// The packets' frames as their decoder makes them, from stated durations and probes: the totals, where a
// stated position lies in the decode, and which packets are worth reading to learn it.
#include "media/mp4/MP4PacketDurations.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

SMP4PacketRule sAAC()
{
    SMP4PacketRule rule;
    rule.mUsualFrames = 1024;
    rule.mWhole = true;
    rule.mTolerance = 2;
    rule.mProbeFirst = false;
    rule.mProbeLast = false;
    return rule;
}

SMP4PacketRule sAppleLossless()
{
    SMP4PacketRule rule;
    rule.mUsualFrames = 4096;
    return rule;
}

} // namespace

TEST(MP4PacketDurations, StatedPositionsLieWhereTheDecoderHasThem)
{
    struct SPosition
    {
        UInt64 mStated;
        UInt64 mDecoded;
    };
    struct SCase
    {
        const char* mName;
        std::vector<SMP4DurationRun> mRuns;
        SMP4PacketRule mRule;
        std::vector<CMP4PacketDurations::SProbe> mProbes;
        UInt64 mDecodedFrames;
        std::vector<SPosition> mPositions;
    };
    const SCase cases[] = {
        // Rounded timestamps, a packet dropped before the one stating 2,048, a short last packet.
        {"AAC stated shorter and longer",
         {{3, 1024}, {1, 1023}, {2, 1025}, {1, 2048}, {1, 1024}, {1, 500}},
         sAAC(),
         {},
         8 * 1024 + 500,
         {{1000, 1000}, {4095, 4096}, {6145, 6144}, {6145 + 1500, 7168}, {6145 + 2048, 7168}, {9717, 8692}}},
        // A joined part whose first packet the decoder makes nothing of.
        {"AAC with a probed packet of no audio",
         {{3, 1024}, {1, 1}, {1, 121}, {3, 1024}},
         sAAC(),
         {{4, 0}},
         7 * 1024,
         {{3072, 3072}, {3073, 4096}, {3073 + 60, 4096}, {3194, 4096}, {3194 + 10, 4106}}},
        // Each part's last packet states more than its header says.
        {"Apple Lossless joins",
         {{2, 4096}, {1, 3629}, {2, 4096}, {1, 3518}},
         sAppleLossless(),
         {{2, 3605}, {5, 3518}},
         4 * 4096 + 3605 + 3518,
         {{8192 + 3600, 8192 + 3600},
          {8192 + 3620, 8192 + 3605},
          {11821, 11797},
          {11821 + 8192, 11797 + 8192}}},
        // Nothing probed, no rule: the tables stand.
        {"as stated", {{2, 4096}, {1, 100}}, SMP4PacketRule(), {}, 8292, {{5000, 5000}, {8292, 8292}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMP4PacketDurations durations(c.mRuns, c.mRule, true, c.mProbes);
        EXPECT_EQ(durations.getDecodedFrames(), c.mDecodedFrames);
        EXPECT_EQ(durations.getStatedFrames(), getMP4StatedFrames(c.mRuns));
        for (const SPosition& position : c.mPositions)
            EXPECT_EQ(durations.getDecodedPosition(position.mStated), position.mDecoded)
                << "stated " << position.mStated;

        // The packet table takes the same frames.
        TIArray<SAudioPacketLocationInfo> table;
        UInt64 packets = 0;
        for (const SMP4DurationRun& run : c.mRuns)
            for (UInt64 n = 0; n < run.mCount; n++, packets++)
                table.add(new SAudioPacketLocationInfo{UInt32(run.mFrames), 1, packets});
        durations.apply(table);
        UInt64 sum = 0;
        for (UInt32 index = 0; index < table.getCount(); index++)
            sum += table[index].mFramesPerPacket;
        EXPECT_EQ(sum, c.mDecodedFrames);
    }
}

TEST(MP4PacketDurations, DamagedCountsStopAtTheLargestNumberNeverWrap)
{
    constexpr UInt64 kMost = std::numeric_limits<UInt64>::max();
    std::vector<SMP4DurationRun> runs = {{0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}, {1, 7}};
    CMP4PacketDurations durations(runs, sAAC(), false, {});
    EXPECT_EQ(durations.getStatedFrames(), kMost);
    UInt64 decoded = durations.getDecodedFrames();
    EXPECT_EQ(decoded, (2 * UInt64(0xFFFFFFFF)) * 1024 + 7);
    EXPECT_LE(durations.getDecodedPosition(kMost / 2), decoded);

    // The runs held to the packets listed.
    limitMP4DurationRuns(runs, 5);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].mCount, 5u);
}

TEST(MP4PacketDurations, OnlyPacketsStatedApartAreProbedTheFurthestFirst)
{
    struct SCase
    {
        const char* mName;
        std::vector<SMP4DurationRun> mRuns;
        SMP4PacketRule mRule;
        size_t mLimit;
        std::vector<UInt64> mProbed;
    };
    SMP4PacketRule appleLossless = sAppleLossless();
    const SCase cases[] = {
        {"rounding within the tolerance",
         {{9, 1024}, {1, 1023}, {3, 1024}, {1, 1025}, {4, 1024}},
         sAAC(),
         8,
         {}},
        // The short packet and the one after it; the first and last are decoded otherwise.
        {"a join", {{5, 1024}, {1, 35}, {1, 1024}, {1, 900}}, sAAC(), 8, {5, 6}},
        {"a join and stray durations, few probes",
         {{1, 1024}, {1, 1000}, {1, 1050}, {1, 1000}, {1, 1}, {1, 1024}, {1, 1000}, {1, 1024}},
         sAAC(),
         2,
         {4, 5}},
        // Every packet stated apart from the frame length, the last included.
        {"Apple Lossless", {{2, 4096}, {1, 3629}, {2, 4096}, {1, 3518}}, appleLossless, 8, {2, 3, 5}},
        {"no rule", {{2, 4096}, {1, 3629}}, SMP4PacketRule(), 8, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(CMP4PacketDurations::getPacketsToProbe(c.mRuns, c.mRule, c.mLimit), c.mProbed);
    }
}
