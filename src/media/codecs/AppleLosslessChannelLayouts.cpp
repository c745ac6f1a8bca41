#include "media/codecs/AppleLosslessChannelLayouts.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/UnnamedChannelMaps.h"
#include "media/split/SplitChannelSuffixes.h"
#include "media/wave/WAVEChannelSpeakers.h"
#include "platform/AudioFormatInfo.h"

#include <bit>

bool getAppleLosslessChannelOrder(UInt16 channelMap, std::vector<SInt32>& channelOfSpeaker)
{
    channelOfSpeaker.clear();
    const UInt32 channels = CAudioTrackMediaInfo::sGetChannelsFromChannelMap(channelMap);
    const UInt32 layout = platform::getAppleLosslessChannelLayout(channels);
    if ((layout == 0) || (UInt32(std::popcount(layout)) != channels))
        return false;
    // Mono and stereo are the format's own; a pair of other speakers ("Stereo - C LFE") is those speakers,
    // which the layout of two has no place for.
    const std::vector<UInt32> bits = ((channels > 2) || ((channelMap >> 8) != 0))
                                         ? getWAVESpeakerBitsOfChannelMap(channelMap)
                                         : std::vector<UInt32>();
    if (bits.empty()) {
        // Unnamed channels are taken as they come; channels whose speakers a file names beyond our layouts
        // are no such channels.
        if (isUnnamedChannelMap(channelMap) ||
            ((channels > 2) && !splitsuffixes::getLayoutSpeakers(channelMap).empty()))
            return false;
        return true;
    }
    UInt32 speakers = 0;
    for (UInt32 bit : bits)
        speakers |= bit;
    channelOfSpeaker.assign(channels, -1);
    bool inOrder = true;
    for (size_t channel = 0; channel < bits.size(); channel++) {
        UInt32 place = bits[channel];
        if ((layout & place) == 0) {
            // The side pair for the back pair, or the back pair for the side pair, where the map lacks the
            // pair the layout has.
            place = getStandInSurroundBit(place, layout, speakers);
            if (place == 0)
                return false;
        }
        const size_t position = size_t(std::popcount(layout & (place - 1)));
        channelOfSpeaker[position] = SInt32(channel);
        inOrder = inOrder && (position == channel);
    }
    if (inOrder)
        channelOfSpeaker.clear();
    return true;
}
