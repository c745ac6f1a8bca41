#include "media/wave/WAVEChannelSpeakers.h"

#include "library/CAudioTrackMediaInfo.h"
#include "media/split/SplitChannelSuffixes.h"
#include "media/wave/WAVEFormatChunk.h"

#include <bit>
#include <string>

namespace {

// WAVE's speaker bits of the table's names. The rear pair ("Rls Rrs") is WAVE's side pair, as in its 7.1
// (mask 0x63F), and so is the octagon's wide pair.
struct SSpeakerBit
{
    const char* mName;
    UInt32 mBit;
};
constexpr SSpeakerBit kSpeakerBits[] = {
    {"L", 0x1},   {"R", 0x2},    {"C", 0x4},     {"LFE", 0x8},   {"Ls", 0x10},  {"Rs", 0x20}, {"Lc", 0x40},
    {"Rc", 0x80}, {"Cs", 0x100}, {"Rls", 0x200}, {"Rrs", 0x400}, {"Lw", 0x200}, {"Rw", 0x400}};

UInt32 sSpeakerBit(const std::string& name)
{
    for (const SSpeakerBit& speaker : kSpeakerBits)
        if (name == speaker.mName)
            return speaker.mBit;
    return 0;
}

} // namespace

std::vector<UInt32> getWAVESpeakerBitsOfChannelMap(UInt16 channelMap)
{
    std::vector<UInt32> bits;
    if (UInt32 mask = getWAVEChannelMaskForChannelMap(channelMap);
        (mask != 0) &&
        (UInt32(std::popcount(mask)) == CAudioTrackMediaInfo::sGetChannelsFromChannelMap(channelMap))) {
        for (UInt32 bit = 1; bit != 0; bit <<= 1)
            if ((mask & bit) != 0)
                bits.push_back(bit);
        return bits;
    }
    UInt32 all = 0;
    for (const std::string& name : splitsuffixes::getLayoutSpeakers(channelMap)) {
        UInt32 bit = sSpeakerBit(name);
        if ((bit == 0) || ((all & bit) != 0))
            return {};
        all |= bit;
        bits.push_back(bit);
    }
    return bits;
}

UInt32 getStandInSurroundBit(UInt32 bit, UInt32 layout, UInt32 speakers)
{
    constexpr UInt32 kBackPair = 0x30, kSidePair = 0x600;
    // A back speaker's side twin is five bits up (BL 0x10, SL 0x200).
    const bool side = (bit & kSidePair) != 0, back = (bit & kBackPair) != 0;
    if ((std::popcount(bit) != 1) || (!side && !back))
        return 0;
    const UInt32 other = side ? (bit >> 5) : (bit << 5);
    const UInt32 otherPair = side ? kBackPair : kSidePair;
    return (((layout & other) != 0) && ((speakers & otherPair) == 0)) ? other : 0;
}
