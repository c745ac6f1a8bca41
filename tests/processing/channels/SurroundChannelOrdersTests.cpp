#include "processing/channels/SurroundChannelOrders.h"

#include <gtest/gtest.h>

#include <vector>

using SurroundChannelOrders::EOrder;
using SurroundChannelOrders::kSilentChannel;
using SurroundChannelOrders::SourceChannels;

TEST(SurroundChannelOrders, OutputChannelsTakeTheInputChannelOfTheSameSpeaker)
{
    struct SCase
    {
        UInt16 mIn;
        UInt16 mOut;
        SourceChannels mExpected;
    };
    const SCase cases[] = {
        // "5.1 - L R C LFE Ls Rs" → "5.1 - L C R Ls Rs LFE"
        {0x0106, 0x0306, {0, 2, 1, 4, 5, 3, 6, 7}},
        // "5.1 - C L R Ls Rs LFE" → "5.1 - L R Ls Rs C LFE"
        {0x0406, 0x0206, {1, 2, 3, 4, 0, 5, 6, 7}},
        // And back again.
        {0x0306, 0x0106, {0, 2, 1, 5, 3, 4, 6, 7}},
        {0x0206, 0x0406, {4, 0, 1, 2, 3, 5, 6, 7}},
        {0x0106, 0x0106, {0, 1, 2, 3, 4, 5, 6, 7}},
        // Vorbis' 3.0 and 5.0 into WAVE's.
        {0x0503, 0x0203, {0, 2, 1, 3, 4, 5, 6, 7}},
        {0x0705, 0x0505, {0, 2, 1, 3, 4, 5, 6, 7}},
        // Vorbis' 7.1 (side pair, then rear pair, LFE last) into WAVE's (rear pair, then side pair).
        {0x0B08, 0x0308, {0, 2, 1, 7, 5, 6, 3, 4}},
        {0x0308, 0x0B08, {0, 2, 1, 6, 7, 4, 5, 3}},
        // Vorbis' 6.1 (side pair, back centre, LFE last) into WAVE's (LFE, back centre, side pair).
        {0x0C07, 0x0807, {0, 2, 1, 6, 5, 3, 4, 7}},
        // The film orders of 6.1 and of 7.1 with a centre pair into WAVE's.
        {0x0307, 0x0107, {0, 2, 1, 6, 3, 5, 4, 7}},
        {0x0608, 0x0108, {0, 4, 2, 7, 5, 6, 1, 3}},
        // Unchanged, plain counts, unknown orders and other speakers are never guessed at.
        {0x0106, 0x0000, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0x0006, 0x0206, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0x0206, 0x0006, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0x0106, 0x0506, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0x0606, 0x0306, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0x0505, 0x0106, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mIn << " to " << c.mOut);
        EXPECT_EQ(SurroundChannelOrders::getSourceChannels(c.mIn, c.mOut), c.mExpected);
    }
}

TEST(SurroundChannelOrders, RemappingIsNeededOnlyForADifferentOrderedLayout)
{
    struct SCase
    {
        UInt16 mSource;
        UInt16 mDestination;
        bool mExpected;
    };
    const SCase cases[] = {
        {0x0106, 0x0106, false}, {0x0006, 0x0206, true},  {0x0006, 0x0002, false}, {0x0306, 0x0406, true},
        {0x0406, 0x0006, true},  {0x0006, 0x0006, false}, {0x0506, 0x0606, false}, {0x0108, 0x0208, true},
        {0x0106, 0x0000, true},  {0x0705, 0x0505, true},  {0x0B08, 0x0308, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mSource << " to " << c.mDestination);
        EXPECT_EQ(SurroundChannelOrders::needsRemapping(c.mSource, c.mDestination), c.mExpected);
    }
}

TEST(SurroundChannelOrders, ANarrowerLayoutTakesTheChannelsOfItsSpeakers)
{
    struct SCase
    {
        UInt16 mIn;
        UInt16 mOut;
        bool mPicked;
        std::vector<UInt8> mChannels; // the first out channels' sources
    };
    const SCase cases[] = {
        // From "5.1 - L R C LFE Ls Rs".
        {0x0106, 0x0001, true, {2}},
        {0x0106, 0x0002, true, {0, 1}},
        {0x0106, 0x0102, true, {2, 3}},
        {0x0106, 0x0202, true, {4, 5}},
        {0x0106, 0x0103, true, {0, 1, 3}},
        {0x0106, 0x0505, true, {0, 1, 2, 4, 5}},
        // Every named layout of fewer speakers, not only the common ones: "4.1 - L R LFE Ls Rs".
        {0x0106, 0x0105, true, {0, 1, 3, 4, 5}},
        // From 5.1 with side surrounds, 6.1 and WAVE's 7.1 of rear and side pairs.
        {0x0706, 0x0001, true, {2}},
        {0x0706, 0x0202, true, {4, 5}},
        {0x0107, 0x0403, true, {0, 1, 6}},
        {0x0107, 0x0205, true, {0, 1, 2, 3, 6}},
        {0x0107, 0x0106, true, {0, 1, 2, 3, 4, 5}},
        {0x0308, 0x0202, true, {4, 5}},
        // Hexagonal has a centre of its own.
        {0x0506, 0x0001, true, {4}},
        // From Vorbis' "5.1 - L C R Ls Rs LFE" and "7.1 - L C R Rls Rrs Ls Rs LFE".
        {0x0306, 0x0001, true, {1}},
        {0x0306, 0x0002, true, {0, 2}},
        {0x0B08, 0x0106, true, {0, 2, 1, 7, 5, 6}},
        // A speaker the in layout lacks takes no channel: "Stereo - C LFE" of a 5.0, the back centre of
        // "3.1 - L R LFE Cs" of a 5.1, the front-centre pair of a 7.1 of side and rear pairs.
        {0x0505, 0x0102, true, {2, kSilentChannel}},
        {0x0106, 0x0104, true, {0, 1, 3, kSilentChannel}},
        {0x0308, 0x0108, true, {0, 1, 2, 3, 4, 5, kSilentChannel, kSilentChannel}},
        // The octagon's wide pair "Lw Rw" is WAVE's side pair, which a 7.1 of side and rear pairs calls
        // "Rls Rrs": the same speakers both ways, and in "8 - C L R Ls Rs Rls Rrs Cs" too.
        {0x0308, 0x0708, true, {0, 1, 4, 5, 2, kSilentChannel, 6, 7}},
        {0x0708, 0x0308, true, {0, 1, 4, kSilentChannel, 2, 3, 6, 7}},
        {0x0708, 0x0507, true, {4, 0, 1, 2, 3, 6, 7}},
        {0x0708, 0x0808, true, {4, 0, 1, 2, 3, 6, 7, 5}},
        // The side pair of a layout without a back pair is its surround pair, wherever the layout puts it:
        // ffmpeg's 6.1 (FL FR FC LFE BC SL SR) as a 5.1 and as the 6.1 of a back pair, in that one's order;
        // a 5.1 with a top centre as a 5.1, the top centre left out.
        {0x0807, 0x0106, true, {0, 1, 2, 3, 5, 6}},
        {0x0807, 0x0107, true, {0, 1, 2, 3, 5, 6, 4}},
        {0x0B07, 0x0106, true, {0, 1, 2, 3, 4, 5}},
        // Where the out layout has both pairs, that side pair stays at the side and the back pair is
        // silent: ffmpeg's 6.1 as "7 - C L R Ls Rs Rls Rrs", its 7.1(wide-side) as the octagon and its
        // 7.0(front) as "7 - L R C Ls Rs Rls Rrs".
        {0x0807, 0x0507, true, {2, 0, 1, kSilentChannel, kSilentChannel, 5, 6}},
        {0x0C08, 0x0708, true, {0, 1, kSilentChannel, kSilentChannel, 2, kSilentChannel, 6, 7}},
        {0x0A07, 0x0707, true, {0, 1, 2, kSilentChannel, kSilentChannel, 5, 6}},
        // Not the front-centre pair.
        {0x0108, 0x0708, true, {0, 1, 4, 5, 2, kSilentChannel, kSilentChannel, kSilentChannel}},
        // The same speakers, or more of them, are not picked.
        {0x0106, 0x0106, false, {}},
        {0x0106, 0x0306, false, {}},
        {0x0106, 0x0107, false, {}},
        // Unnamed or unknown speakers are not guessed at.
        {0x0006, 0x0001, false, {}},
        {0x0106, 0x0000, false, {}},
        {0x0106, 0x0004, false, {}},
        // Mono, stereo and the matrix-encoded pair go into each other as they are: a pair folds into mono
        // through the mixer, mono doubles into a pair, and a stereo pair is the other's left and right.
        {0x0002, 0x0001, false, {}},
        {0x0302, 0x0001, false, {}},
        {0x0001, 0x0002, false, {}},
        {0x0001, 0x0302, false, {}},
        {0x0002, 0x0302, false, {}},
        // A source of more channels without a centre folds its front pair into mono (foldsFrontPair)
        // instead of taking a centre it lacks.
        {0x0103, 0x0001, false, {}},
        {0x0403, 0x0001, false, {}},
        {0x0504, 0x0001, false, {}},
        // Other pairs take their own speakers as every layout does: mono is the centre of "Stereo - C LFE"
        // and its LFE is silent; "C LFE" written as mono keeps its centre; stereo has nothing for "Ls Rs".
        {0x0001, 0x0102, true, {0, kSilentChannel}},
        {0x0102, 0x0001, true, {0}},
        {0x0002, 0x0202, true, {kSilentChannel, kSilentChannel}},
        {0x0002, 0x0102, true, {kSilentChannel, kSilentChannel}},
        {0x0202, 0x0002, true, {kSilentChannel, kSilentChannel}},
        {0x0202, 0x0001, true, {kSilentChannel}},
        {0x0103, 0x0102, true, {kSilentChannel, 2}},
        // A mono is never made more than a pair.
        {0x0001, 0x0203, false, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mIn << " to " << c.mOut);
        SourceChannels channels{};
        ASSERT_EQ(SurroundChannelOrders::getPickedChannels(c.mIn, c.mOut, channels), c.mPicked);
        for (size_t i = 0; i < c.mChannels.size(); i++)
            EXPECT_EQ(channels[i], c.mChannels[i]) << "out channel " << i;
    }
}

// Mono of a source without a centre is its front pair folded; an output of none of the source's speakers
// would be silence where the source has sound, and is refused before anything is written.
TEST(SurroundChannelOrders, AnOutputWithoutTheSourcesSpeakersIsFoldedOrRefused)
{
    struct SCase
    {
        UInt16 mIn;
        UInt16 mOut;
        bool mFolds;
        bool mSharesNoSpeaker;
    };
    const SCase cases[] = {
        // Mono of "2.1 - L R LFE", "3 - L R Cs", a quadraphonic file and "4.1 - L R LFE Ls Rs".
        {0x0103, 0x0001, true, false},
        {0x0403, 0x0001, true, false},
        {0x0504, 0x0001, true, false},
        {0x0105, 0x0001, true, false},
        // A centre is the mono's; a pair goes through the mixer.
        {0x0106, 0x0001, false, false},
        {0x0203, 0x0001, false, false},
        {0x0102, 0x0001, false, false},
        {0x0002, 0x0001, false, false},
        // Only mono folds.
        {0x0103, 0x0002, false, false},
        // Nothing of the source in the output: a pair of other speakers from stereo, mono or another
        // pair, or from a layout without them; the matrix-encoded pair of a 5.1, which nothing encodes.
        {0x0002, 0x0202, false, true},
        {0x0002, 0x0102, false, true},
        {0x0001, 0x0202, false, true},
        {0x0102, 0x0002, false, true},
        {0x0202, 0x0102, false, true},
        {0x0202, 0x0001, false, true},
        {0x0203, 0x0202, false, true},
        {0x0504, 0x0102, false, true},
        {0x0106, 0x0302, false, true},
        // Some of the source's speakers: the rest are silent.
        {0x0001, 0x0102, false, false},
        {0x0103, 0x0102, false, false},
        {0x0106, 0x0202, false, false},
        // The pairs and mono into each other, unnamed and wider layouts are not this rule's.
        {0x0002, 0x0302, false, false},
        {0x0001, 0x0002, false, false},
        {0x0003, 0x0202, false, false},
        {0x0202, 0x0000, false, false},
        {0x0002, 0x0203, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mIn << " to " << c.mOut);
        EXPECT_EQ(SurroundChannelOrders::foldsFrontPair(c.mIn, c.mOut), c.mFolds);
        EXPECT_EQ(SurroundChannelOrders::sharesNoSpeaker(c.mIn, c.mOut), c.mSharesNoSpeaker);
    }
}

TEST(SurroundChannelOrders, EachOrderHasItsLayoutOfTheSameSpeakers)
{
    struct SCase
    {
        UInt16 mMap;
        UInt16 mWAVE;
        UInt16 mVorbis;
    };
    const SCase cases[] = {
        {0x0106, 0x0106, 0x0306},
        {0x0206, 0x0106, 0x0306},
        {0x0306, 0x0106, 0x0306},
        {0x0406, 0x0106, 0x0306},
        {0x0705, 0x0505, 0x0705},
        {0x0805, 0x0505, 0x0705},
        {0x0503, 0x0203, 0x0503},
        {0x0308, 0x0308, 0x0B08},
        {0x0B08, 0x0308, 0x0B08},
        {0x0C07, 0x0807, 0x0C07},
        {0x0807, 0x0807, 0x0C07},
        // Side surrounds keep their mask in WAVE's order.
        {0x0706, 0x0706, 0x0306},
        // 6.1 and 7.1 with a centre pair have WAVE's order only.
        {0x0307, 0x0107, 0x0307},
        {0x0107, 0x0107, 0x0107},
        {0x0608, 0x0108, 0x0608},
        {0x0208, 0x0108, 0x0208},
        // Quadraphonic is the same in both; stereo, plain counts and other layouts stay.
        {0x0504, 0x0504, 0x0504},
        {0x0002, 0x0002, 0x0002},
        {0x0006, 0x0006, 0x0006},
        {0x0108, 0x0108, 0x0108},
        {0x0506, 0x0506, 0x0506},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mMap);
        EXPECT_EQ(SurroundChannelOrders::getLayoutInOrder(c.mMap, EOrder::kWAVE), c.mWAVE);
        EXPECT_EQ(SurroundChannelOrders::getLayoutInOrder(c.mMap, EOrder::kVorbis), c.mVorbis);
    }
}

TEST(SurroundChannelOrders, AFileWithoutAMaskIsReadAsTheLayoutFLACAndVorbisFixForItsCount)
{
    struct SCase
    {
        UInt16 mMap;
        UInt16 mExpected;
    };
    const SCase cases[] = {
        // In WAVE's order: FL FR FC; a quadraphonic pair of pairs (not ffmpeg's guess of 4.0 for a plain
        // WAVE file); FL FR FC BL BR; FL FR FC LFE BL BR; FL FR FC LFE BC SL SR; FL FR FC LFE BL BR SL SR.
        {0x0003, 0x0203},
        {0x0004, 0x0504},
        {0x0005, 0x0505},
        {0x0006, 0x0106},
        {0x0007, 0x0807},
        {0x0008, 0x0308},
        // Mono, stereo and counts past the layouts stand for themselves; named layouts are what they say.
        {0x0001, 0x0001},
        {0x0002, 0x0002},
        {0x0009, 0x0009},
        {0x0306, 0x0306},
        {0x0108, 0x0108},
        {0x0000, 0x0000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mMap);
        EXPECT_EQ(SurroundChannelOrders::getLayoutOfSource(c.mMap), c.mExpected);
    }
}
