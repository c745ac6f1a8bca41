// A stream map is kept only when the file's times were older than the walk by more than the file system's
// stamps can tell apart: a file written over at its size within the same tick keeps its times, and would
// otherwise be read by the walk of what it held before for the rest of the run.
#include "media/KeptStreamMaps.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

constexpr SInt64 kMillisecond = 1'000'000;

struct SSettleCase
{
    const char* mName;
    // The file's modification and change times, and when the identity was taken, as seconds and
    // nanoseconds since a moment of the test's.
    SInt64 mModified[2];
    SInt64 mChanged[2];
    SInt64 mTaken[2];
    bool mKept;
};

class KeptStreamMapSettle : public testing::TestWithParam<SSettleCase>
{
};

TEST_P(KeptStreamMapSettle, AMapIsKeptOnlyOnceTheFilesTimesAreOlderThanItsWalk)
{
    const SSettleCase& c = GetParam();
    static UInt64 sInode = 1;
    SAudioStreamIdentity identity;
    identity.mDevice = 0xB0B1'0000'0000ULL;
    identity.mInode = sInode++;
    identity.mSize = 4096;
    identity.mStreamLength = 4096;
    const SInt64 epoch = 1'700'000'000;
    identity.mModifiedSeconds = epoch + c.mModified[0];
    identity.mModifiedNanoseconds = c.mModified[1];
    identity.mChangedSeconds = epoch + c.mChanged[0];
    identity.mChangedNanoseconds = c.mChanged[1];
    identity.mTakenSeconds = epoch + c.mTaken[0];
    identity.mTakenNanoseconds = c.mTaken[1];

    EXPECT_EQ(isSettledStreamIdentity(identity), c.mKept);
    keepStreamMap(identity, EStreamMapKind::kFLAC, std::make_shared<const int>(7), sizeof(int));
    // Found by any later taking of the same file: when it was taken is not which file it is.
    SAudioStreamIdentity later = identity;
    later.mTakenSeconds += 100;
    EXPECT_EQ(findKeptStreamMap(later, EStreamMapKind::kFLAC) != nullptr, c.mKept);
}

INSTANTIATE_TEST_SUITE_P(
    Times, KeptStreamMapSettle,
    testing::Values(
        SSettleCase{"written 50 ms before the walk",
                    {0, 500 * kMillisecond},
                    {0, 500 * kMillisecond},
                    {0, 550 * kMillisecond},
                    false},
        SSettleCase{"written 150 ms before the walk",
                    {0, 500 * kMillisecond},
                    {0, 500 * kMillisecond},
                    {0, 650 * kMillisecond},
                    true},
        SSettleCase{"modification time set back, changed just before the walk",
                    {-3600, 7},
                    {10, 900 * kMillisecond},
                    {10, 950 * kMillisecond},
                    false},
        SSettleCase{"changed an hour before, across a second",
                    {0, 990 * kMillisecond},
                    {0, 990 * kMillisecond},
                    {3600, 10 * kMillisecond},
                    true},
        // Whole seconds: FAT and exFAT cards, ext4 with small inodes, shares stamping by the second.
        SSettleCase{
            "whole-second times a second and a half before", {0, 0}, {0, 0}, {1, 500 * kMillisecond}, false},
        SSettleCase{"whole-second times just two seconds before", {0, 0}, {0, 0}, {2, 0}, false},
        SSettleCase{"whole-second times three seconds before", {0, 0}, {0, 0}, {3, 0}, true},
        // A clock set back, or a file stamped by another machine's clock ahead of ours.
        SSettleCase{"times after the walk", {5, 3}, {5, 3}, {0, 0}, false},
        SSettleCase{"no time taken", {0, 3}, {0, 3}, {-1'700'000'000, 0}, false}),
    [](const testing::TestParamInfo<SSettleCase>& info) {
        std::string name;
        for (const char* c = info.param.mName; *c != 0; c++)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

} // namespace
