// The suffix each mono file of a split layout is named with: the extension set's suffix of the speaker it
// holds, or the program's name of a speaker the set has none for, never the suffix of another speaker;
// speakers no layout has are named by WAVE's names of them.
#include "media/split/SplitChannelSuffixes.h"

#include "library/UnnamedChannelMaps.h"
#include "media/split/CSplitAudioFileExtensionSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> sSuffixes(UInt16 setMap, const std::vector<const char*>& setSuffixes, UInt16 layout,
                                   UInt32 mask)
{
    CSplitAudioFileExtensionSet set(setMap);
    for (UInt32 c = 0; c < setSuffixes.size(); c++)
        set.setExtensionAtIndex(c, CString(setSuffixes[c]));
    std::vector<std::string> names;
    for (const CString& suffix : splitsuffixes::getChannelSuffixes(set, layout, mask))
        names.push_back(suffix.getUTF8String());
    return names;
}

} // namespace

TEST(SplitChannelSuffixes, EachChannelIsNamedForItsSpeaker)
{
    struct SCase
    {
        UInt16 mSetMap;
        std::vector<const char*> mSet;
        UInt16 mLayout;
        std::vector<std::string> mExpected;
        UInt32 mMask = 0;
    };
    const std::vector<const char*> film51 = {"L", "C", "R", "Ls", "Rs", "Lf"};
    const std::vector<const char*> film71 = {"L", "Lc", "C", "Rc", "R", "Ls", "Rs", "LFE"};
    const SCase cases[] = {
        // The factory 5.1 set for WAVE's 5.1, of rear or of side surrounds.
        {0x0306, film51, 0x0106, {"L", "R", "C", "Lf", "Ls", "Rs"}},
        {0x0306, film51, 0x0706, {"L", "R", "C", "Lf", "Ls", "Rs"}},
        // The factory 7.1 set for its own speakers in WAVE's order, and for WAVE's 7.1 of rear and side
        // pairs, whose side pair it has no suffixes for: never its centre pair's.
        {0x0608, film71, 0x0108, {"L", "R", "C", "LFE", "Ls", "Rs", "Lc", "Rc"}},
        {0x0608, film71, 0x0308, {"L", "R", "C", "LFE", "Ls", "Rs", "Lss", "Rss"}},
        {0x0608, film71, 0x0B08, {"L", "C", "R", "Lss", "Rss", "Ls", "Rs", "LFE"}},
        // Other speakers the set lacks keep the table's name.
        {0x0608, film71, 0x0508, {"L", "R", "C", "LFE", "Ls", "Rs", "Lt", "Rt"}},
        // The octagon's wide pair is WAVE's side pair, named as the side pair of a 7.1 is.
        {0x0608, film71, 0x0908, {"L", "R", "C", "Ls", "Rs", "Cs", "Lss", "Rss"}},
        // Speakers no layout has are named by WAVE's names of them, in the mask's order: a front left and a
        // centre are no left and right, nor a side pair alone.
        {0x0002, {"L", "R"}, getUnnamedChannelMap(2), {"FL", "FC"}, 0x5},
        {0x0002, {"L", "R"}, getUnnamedChannelMap(2), {"SL", "SR"}, 0x600},
        {0x0306, film51, getUnnamedChannelMap(6), {"FL", "FR", "FC", "LFE", "TFL", "TFR"}, 0x500F},
        // A plain count on either side, or counts that differ: the set's order.
        {0x0306, film51, 0x0006, {"L", "C", "R", "Ls", "Rs", "Lf"}},
        {0x0006, {"1", "2", "3", "4", "5", "6"}, 0x0106, {"1", "2", "3", "4", "5", "6"}},
        {0x0306, film51, 0x0000, {"L", "C", "R", "Ls", "Rs", "Lf"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.mSetMap << " for " << c.mLayout << " of " << c.mMask);
        EXPECT_EQ(sSuffixes(c.mSetMap, c.mSet, c.mLayout, c.mMask), c.mExpected);
    }
}
