// The channel orders of the surround layouts that put the same speakers in different places: 4.0, 5.0,
// 5.1, 6.1 and 7.1 as WAVE (and FLAC, and the decoders and encoders of MPEG-4 audio) order them, and as
// Vorbis and older MPEG-4 descriptions do. A track moving between two of them needs its buffers reordered,
// not converted: each speaker sits at a position of each layout's own.
#pragma once

#include "toolbox/Types.h"

#include <array>
#include <vector>

namespace SurroundChannelOrders {

// The most channels an ordered layout has.
constexpr UInt32 kMaxChannelCount = 8;

// For each output channel, the input channel that feeds it; entries past the layout's channels are their
// own index.
using SourceChannels = std::array<UInt8, kMaxChannelCount>;

// Whether the map is one of the layouts with a channel order of its own.
bool isOrderedLayout(UInt16 channelMap);

// The two maps differ and at least one of them is an ordered layout.
bool needsRemapping(UInt16 sourceChannelMap, UInt16 destinationChannelMap);

// Which input channel each output channel takes when a track moves from the in layout to the out layout.
// An out map of 0 (unchanged), a plain map of a channel count on either side, two layouts of other
// speakers, or any map that is not an ordered layout gives the identity: a layout whose order is unknown is
// not guessed at, and every output channel still receives exactly one input channel.
SourceChannels getSourceChannels(UInt16 inChannelMap, UInt16 outChannelMap);

// Which input channel each output channel takes when the out layout keeps some of the in layout's
// speakers and drops the others: a 5.1 track written as "Mono - C" keeps its centre, as "Stereo - L R" its
// front pair. False unless the out layout has fewer channels, both layouts name their speakers, and every
// speaker of the out layout is one of the in layout's.
bool getPickedChannels(UInt16 inChannelMap, UInt16 outChannelMap, SourceChannels& channels);

// Which channel of the in layout holds the speaker of each channel of the out layout (one entry per out
// channel), for layouts of one channel count, by the speakers the channel-layout table names for them ("7.1 -
// L Lc C Rc R Ls Rs LFE"). Any named layout takes part, not only the ordered ones. The speakers both layouts
// name are paired; the channels of speakers only one of them names are paired with each other in their order
// (a centre pair and a rear pair, say), so that every out channel has an in channel of its own. The identity
// when either map names no speakers (a plain count, "unchanged", a map the table lacks) or the counts differ.
std::vector<UInt32> getChannelsOfSameSpeakers(UInt16 inChannelMap, UInt16 outChannelMap);

// The orders encoders take their channels in.
enum class EOrder {
    // L R C LFE, then the surrounds: WAVE, FLAC, MPEG-4 audio as its codecs take it, and AIFF.
    kWAVE,
    // L C R, then the surrounds, then LFE.
    kVorbis,
};

// The layout of the same speakers as the map in that order; the map itself when it is no ordered layout
// or already in that order.
UInt16 getLayoutInOrder(UInt16 channelMap, EOrder order);

} // namespace SurroundChannelOrders
