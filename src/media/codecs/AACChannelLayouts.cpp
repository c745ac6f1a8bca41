#include "media/codecs/AACChannelLayouts.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/UnnamedChannelMaps.h"
#include "media/split/SplitChannelSuffixes.h"
#include "media/wave/WAVEChannelSpeakers.h"
#include "platform/AACChannelElements.h"

#include <bit>
#include <cstring>
#include <string>

bool getAACSpeakersOfChannelMap(UInt16 channelMap, UInt32& speakers, std::vector<SInt32>& channelOfSpeaker)
{
    const UInt32 channels = CAudioTrackMediaInfo::sGetChannelsFromChannelMap(channelMap);
    // Mono and stereo are AAC's own; a pair of other speakers ("Stereo - C LFE") is those speakers, which
    // AAC may have no elements for.
    std::vector<UInt32> bits = ((channels > 2) || ((channelMap >> 8) != 0))
                                   ? getWAVESpeakerBitsOfChannelMap(channelMap)
                                   : std::vector<UInt32>();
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
        std::vector<UInt32> bits = getWAVESpeakerBitsOfChannelMap(channelMap);
        UInt32 all = 0;
        for (UInt32 bit : bits)
            all |= bit;
        if ((bits.size() == channels) && (all == speakers))
            return channelMap;
    }
    return 0;
}
