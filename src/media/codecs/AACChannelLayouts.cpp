#include "media/codecs/AACChannelLayouts.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/UnnamedChannelMaps.h"
#include "media/split/SplitChannelSuffixes.h"
#include "media/wave/WAVEFormatChunk.h"
#include "platform/AACChannelElements.h"

#include <bit>
#include <cstring>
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

// The map's speakers, each as its bit in the map's order; empty when the map names none or one of them
// has no bit.
std::vector<UInt32> sSpeakerBits(UInt16 channelMap)
{
    std::vector<UInt32> bits;
    // A layout a WAVE mask names holds its speakers in the order of their bits; its mask tells which pair
    // its "Ls Rs" are (side surrounds where it has no back pair, a top centre).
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

} // namespace

bool getAACSpeakersOfChannelMap(UInt16 channelMap, UInt32& speakers, std::vector<SInt32>& channelOfSpeaker)
{
    const UInt32 channels = CAudioTrackMediaInfo::sGetChannelsFromChannelMap(channelMap);
    std::vector<UInt32> bits = (channels > 2) ? sSpeakerBits(channelMap) : std::vector<UInt32>();
    channelOfSpeaker.clear();
    if (bits.empty()) {
        // Unnamed channels are taken as they come, as the speakers of their count; channels whose speakers
        // a file names beyond our layouts are no such channels.
        if (isUnnamedChannelMap(channelMap) ||
            ((channels > 2) && !splitsuffixes::getLayoutSpeakers(channelMap).empty()))
            return false;
        speakers = platform::getDefaultAACLayout(channels);
        for (UInt32 channel = 0; channel < channels; channel++)
            channelOfSpeaker.push_back(SInt32(channel));
        return speakers != 0;
    }
    speakers = 0;
    for (UInt32 bit : bits)
        speakers |= bit;
    if (!platform::canEncodeAACLayout(speakers))
        return false;
    for (UInt32 bit = 1; bit != 0; bit <<= 1)
        for (size_t channel = 0; ((speakers & bit) != 0) && (channel < bits.size()); channel++)
            if (bits[channel] == bit)
                channelOfSpeaker.push_back(SInt32(channel));
    return true;
}

UInt16 getChannelMapOfAACSpeakers(UInt32 speakers)
{
    const UInt32 channels = UInt32(std::popcount(speakers));
    if ((channels == 0) || (channels > 0xFF))
        return 0;
    // Every named layout of the count, by its variant.
    for (UInt32 variant = 1; variant <= 0xFF; variant++) {
        UInt16 channelMap = UInt16((variant << 8) | channels);
        if (CAudioTrackMediaInfo::sGetChannelMapName(channelMap).isEmpty())
            continue;
        std::vector<UInt32> bits = sSpeakerBits(channelMap);
        UInt32 all = 0;
        for (UInt32 bit : bits)
            all |= bit;
        if ((bits.size() == channels) && (all == speakers))
            return channelMap;
    }
    return 0;
}
