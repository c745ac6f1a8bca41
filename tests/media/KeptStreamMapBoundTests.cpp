// The kept stream maps are bounded by their bytes, not by their number: the least recently used go first
// when the bytes pass the bound, a map found counts as used, the map kept last stays even when it alone is
// larger, and thousands of small maps (an import's intact files) are all kept.
#include "media/KeptStreamMaps.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Identities no file of a test has: a device number of their own.
SAudioStreamIdentity sIdentity(UInt64 number)
{
    SAudioStreamIdentity identity;
    identity.mDevice = 0xB0B0'0000'0000ULL;
    identity.mInode = number;
    identity.mSize = 1000 + number;
    identity.mTakenSeconds = 60;
    return identity;
}

// Map bytes that count as the share of the bound, with the entry's own bytes.
size_t sBytesOfShare(int percent)
{
    return kMostKeptStreamMapBytes / 100 * size_t(percent) - kKeptStreamMapEntryBytes;
}

// Keeps one map of the whole bound: whatever was kept before (other tests', other suites') is forgotten,
// and it is itself forgotten at the next map kept.
void forgetAllKept()
{
    keepStreamMap(sIdentity(999'999), EStreamMapKind::kFLAC, std::make_shared<const int>(0),
                  kMostKeptStreamMapBytes - kKeptStreamMapEntryBytes);
    ASSERT_EQ(getKeptStreamMapBytes(), kMostKeptStreamMapBytes);
}

struct SStep
{
    enum EWhat { kKeep, kFind } mWhat;
    char mName;
    int mPercent = 0;
    EStreamMapKind mKind = EStreamMapKind::kFLAC;
};

struct SBoundCase
{
    const char* mName;
    std::vector<SStep> mSteps;
    std::string mKept;
    std::string mForgotten;
};

class KeptStreamMapBound : public testing::TestWithParam<SBoundCase>
{
};

TEST_P(KeptStreamMapBound, KeepsTheMostRecentlyUsedWithinTheBytes)
{
    const SBoundCase& c = GetParam();
    forgetAllKept();
    std::map<char, int> values;
    for (const SStep& step : c.mSteps) {
        const SAudioStreamIdentity identity = sIdentity(UInt64(step.mName));
        if (step.mWhat == SStep::kFind) {
            EXPECT_NE(findKeptStreamMap(identity, step.mKind), nullptr) << step.mName;
            continue;
        }
        keepStreamMap(identity, step.mKind, std::make_shared<const int>(++values[step.mName]),
                      sBytesOfShare(step.mPercent));
    }
    // The last kept is found with what it was kept with; the bound holds unless one map alone passes it.
    for (char name : c.mKept) {
        auto kept = findKeptStreamMap<int>(sIdentity(UInt64(name)), EStreamMapKind::kFLAC);
        ASSERT_NE(kept, nullptr) << name;
        EXPECT_EQ(*kept, values[name]) << name;
    }
    for (char name : c.mForgotten)
        EXPECT_EQ(findKeptStreamMap(sIdentity(UInt64(name)), EStreamMapKind::kFLAC), nullptr) << name;
    if (c.mKept.size() > 1)
        EXPECT_LE(getKeptStreamMapBytes(), kMostKeptStreamMapBytes);
}

using S = SStep;
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptStreamMapBound,
    testing::Values(SBoundCase{"LeastRecentlyKeptGoFirst",
                               {{S::kKeep, 'a', 40}, {S::kKeep, 'b', 40}, {S::kKeep, 'c', 40}},
                               "bc",
                               "a"},
                    SBoundCase{
                        "AMapFoundIsUsed",
                        {{S::kKeep, 'a', 40}, {S::kKeep, 'b', 40}, {S::kFind, 'a'}, {S::kKeep, 'c', 40}},
                        "ac",
                        "b"},
                    SBoundCase{"OneMapOverTheBoundStaysAlone",
                               {{S::kKeep, 'a', 10}, {S::kKeep, 'b', 10}, {S::kKeep, 'c', 150}},
                               "c",
                               "ab"},
                    SBoundCase{"KeptAgainReplacesAndCountsOnce",
                               {{S::kKeep, 'a', 60}, {S::kKeep, 'a', 60}, {S::kKeep, 'b', 30}},
                               "ab",
                               ""},
                    SBoundCase{"AFilesMapsOfTwoKindsAreTwoMaps",
                               {{S::kKeep, 'a', 45},
                                {S::kKeep, 'a', 45, EStreamMapKind::kMPEGAudio},
                                {S::kFind, 'a'},
                                {S::kFind, 'a', 0, EStreamMapKind::kMPEGAudio},
                                {S::kKeep, 'b', 45}},
                               "b",
                               "a"}),
    [](const testing::TestParamInfo<SBoundCase>& info) { return std::string(info.param.mName); });

TEST(KeptStreamMapBoundCount, ThousandsOfSmallMapsAreAllKept)
{
    forgetAllKept();
    constexpr UInt64 kMaps = 5000;
    for (UInt64 number = 1; number <= kMaps; number++)
        keepStreamMap(sIdentity(number), EStreamMapKind::kOggVorbis, std::make_shared<const UInt64>(number),
                      300);
    EXPECT_EQ(getKeptStreamMapBytes(), kMaps * (300 + kKeptStreamMapEntryBytes));
    for (UInt64 number = 1; number <= kMaps; number++) {
        auto kept = findKeptStreamMap<UInt64>(sIdentity(number), EStreamMapKind::kOggVorbis);
        ASSERT_NE(kept, nullptr) << number;
        EXPECT_EQ(*kept, number);
    }
}

} // namespace
