#include "processing/channels/SurroundChannelOrders.h"

#include <gtest/gtest.h>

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
        {0x0106, 0x0306, {0, 2, 1, 4, 5, 3}},
        // "5.1 - C L R Ls Rs LFE" → "5.1 - L R Ls Rs C LFE"
        {0x0406, 0x0206, {1, 2, 3, 4, 0, 5}},
        // And back again.
        {0x0306, 0x0106, {0, 2, 1, 5, 3, 4}},
        {0x0206, 0x0406, {4, 0, 1, 2, 3, 5}},
        {0x0106, 0x0106, {0, 1, 2, 3, 4, 5}},
        // Unchanged, plain six-channel and unknown orders are never guessed at.
        {0x0106, 0x0000, {0, 1, 2, 3, 4, 5}},
        {0x0006, 0x0206, {0, 1, 2, 3, 4, 5}},
        {0x0206, 0x0006, {0, 1, 2, 3, 4, 5}},
        {0x0106, 0x0506, {0, 1, 2, 3, 4, 5}},
        {0x0606, 0x0306, {0, 1, 2, 3, 4, 5}},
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
        {0x0106, 0x0106, false}, {0x0006, 0x0206, true},  {0x0006, 0x0002, false},
        {0x0306, 0x0406, true},  {0x0406, 0x0006, true},  {0x0006, 0x0006, false},
        {0x0506, 0x0606, false}, {0x0108, 0x0308, false}, {0x0106, 0x0000, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mSource << " to " << c.mDestination);
        EXPECT_EQ(SurroundChannelOrders::needsRemapping(c.mSource, c.mDestination), c.mExpected);
    }
}
