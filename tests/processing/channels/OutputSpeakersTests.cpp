#include "processing/channels/OutputSpeakers.h"

#include "library/UnnamedChannelMaps.h"

#include <gtest/gtest.h>

using outputspeakers::ENaming;

// A layout kept "Unchanged" whose channels are not in WAVE's order goes into that order where the output
// states speakers by a mask or AIFF's labels, under the map of the same speakers; AAC's encoder places them
// itself. A layout of speakers WAVE has no bits for is kept only by AIFF.
TEST(OutputSpeakersUnchanged, ReordersLayoutsHeldOutOfWAVEsOrderOrRefusesThem)
{
    using Pick = std::vector<int>;
    struct SCase
    {
        const char* mName;
        ENaming mNaming;
        UInt16 mSource;
        bool mRefused;
        UInt16 mMap;
        UInt32 mMask;
        Pick mPick; // empty: no pick
    };
    const SCase cases[] = {
        // L R Ls Rs C Cs → FL FR FC BL BR BC.
        {"hexagon to WAVE", ENaming::kAnyMask, 0x506, false, 0x806, 0, {0, 1, 4, 2, 3, 5}},
        {"hexagon to AIFF", ENaming::kAIFF, 0x506, false, 0x806, 0, {0, 1, 4, 2, 3, 5}},
        {"hexagon to AAC", ENaming::kAAC, 0x506, false, 0x506, 0, {}},
        // L R Ls Rs C Cs Lw Rw → FL FR FC BL BR BC SL SR.
        {"octagon to WAVE", ENaming::kAnyMask, 0x708, false, 0x908, 0, {0, 1, 4, 2, 3, 5, 6, 7}},
        // C L R Ls Rs Rls Rrs → FL FR FC BL BR SL SR.
        {"AAC 7.0 to WAVE", ENaming::kAnyMask, 0x507, false, 0x707, 0, {1, 2, 0, 3, 4, 5, 6}},
        // L R Ls Rs C Lc Rc → FL FR FC BL BR FLC FRC, a mask no layout of the table names (map 0: the
        // count's map that names none).
        {"7.0 of front centres to WAVE", ENaming::kAnyMask, 0x607, false, 0, 0xF7, {0, 1, 4, 2, 3, 5, 6}},
        // L R Ls Rs LFE → FL FR LFE BL BR.
        {"4.1 of LFE last to WAVE", ENaming::kAnyMask, 0x305, false, 0x105, 0, {0, 1, 4, 2, 3}},
        // Already in WAVE's order: as it is.
        {"5.1 to WAVE", ENaming::kAnyMask, 0x106, false, 0x106, 0, {}},
        {"SMPTE DTV to WAVE", ENaming::kAnyMask, 0x508, true, 0, 0, {}},
        {"SMPTE DTV to Vorbis", ENaming::kVorbis, 0x508, true, 0, 0, {}},
        {"SMPTE DTV to a count", ENaming::kCountOnly, 0x508, true, 0, 0, {}},
        {"SMPTE DTV to AIFF", ENaming::kAIFF, 0x508, false, 0x508, 0, {}},
    };
    // The first channels of a layout WAVE can't name are no speakers any output can state, AIFF's neither.
    for (ENaming naming : {ENaming::kAnyMask, ENaming::kAIFF})
        EXPECT_FALSE(outputspeakers::decide(naming, 0x508, 0, 0x0004).mRefusal.empty()) << int(naming);
    for (const SCase& testCase : cases) {
        const outputspeakers::SDecision decision =
            outputspeakers::decide(testCase.mNaming, testCase.mSource, 0, testCase.mSource);
        EXPECT_EQ(!decision.mRefusal.empty(), testCase.mRefused)
            << testCase.mName << ": " << decision.mRefusal;
        if (testCase.mRefused)
            continue;
        if (testCase.mMap != 0)
            EXPECT_EQ(decision.mChannelMap, testCase.mMap) << testCase.mName;
        else
            EXPECT_TRUE(isUnnamedChannelMap(decision.mChannelMap)) << testCase.mName;
        EXPECT_EQ(decision.mChannelMask, testCase.mMask) << testCase.mName;
        EXPECT_EQ(decision.mHasPick, !testCase.mPick.empty()) << testCase.mName;
        for (size_t channel = 0; decision.mHasPick && (channel < testCase.mPick.size()); channel++)
            EXPECT_EQ(int(decision.mPick[channel]), testCase.mPick[channel])
                << testCase.mName << " " << channel;
    }
}

namespace {

// A layout other than the source's, and what it gives up: the source's speakers no output channel takes,
// and the layout's speakers no source channel feeds.
struct SGivenUpCase
{
    const char* mName;
    UInt16 mSource;
    UInt16 mOutput;
    std::vector<std::string> mLeftOut;
    std::vector<std::string> mSilent;
};

const SGivenUpCase kGivenUpCases[] = {
    // FL FR FC LFE BL BR SL SR as FC FLC FRC FL FR BL BR LFE.
    {"SevenOneAsSevenOneOfAFrontCentrePair", 0x0308, 0x0208, {"SL", "SR"}, {"Lc", "Rc"}},
    {"FiveOneAsThreeOneOfABackCentre", 0x0106, 0x0104, {"FC", "BL", "BR"}, {"Cs"}},
    {"FiveOneAsMono", 0x0106, 0x0001, {"FL", "FR", "LFE", "BL", "BR"}, {}},
    // The first six speakers by their places in WAVE's order.
    {"SevenOneAsACountOfSix", 0x0308, 0x0006, {"SL", "SR"}, {}},
    // A source that states only its count is its count's plain reading.
    {"ACountOfSixAsStereo", 0x0006, 0x0002, {"FC", "LFE", "BL", "BR"}, {}},
    // The front pair of a source without a centre, folded into mono.
    {"ThreeOfABackCentreAsMono", 0x0403, 0x0001, {"BC"}, {}},
    {"MonoAsCentreAndLFE", 0x0001, 0x0102, {}, {"LFE"}},
    // Nothing given up: the same speakers in another order, kept as they are, folded, doubled.
    {"SevenOneInVorbisOrder", 0x0308, 0x0B08, {}, {}},
    {"FiveOneUnchanged", 0x0106, 0, {}, {}},
    {"StereoAsMono", 0x0002, 0x0001, {}, {}},
    {"MonoAsStereo", 0x0001, 0x0002, {}, {}},
};

class OutputSpeakersGivenUp : public ::testing::TestWithParam<SGivenUpCase>
{
};

} // namespace

TEST_P(OutputSpeakersGivenUp, NamesWhatTheLayoutLeavesOutAndWritesSilent)
{
    const SGivenUpCase& c = GetParam();
    const outputspeakers::SDecision decision =
        outputspeakers::decide(ENaming::kAnyMask, c.mSource, 0, c.mOutput);
    ASSERT_TRUE(decision.mRefusal.empty()) << decision.mRefusal;
    EXPECT_EQ(decision.mLeftOut, c.mLeftOut);
    EXPECT_EQ(decision.mSilent, c.mSilent);
}

INSTANTIATE_TEST_SUITE_P(Layouts, OutputSpeakersGivenUp, ::testing::ValuesIn(kGivenUpCases),
                         [](const ::testing::TestParamInfo<SGivenUpCase>& info) { return info.param.mName; });
