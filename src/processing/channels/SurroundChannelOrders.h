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
// speakers (getPickedChannels says which channels those take), or any map that is not an ordered layout
// gives the identity: a layout whose order is unknown is not guessed at.
SourceChannels getSourceChannels(UInt16 inChannelMap, UInt16 outChannelMap);

// An output channel that takes no input channel: its speaker is not among the in layout's.
constexpr UInt8 kSilentChannel = 0xFF;

// Which input channel each output channel takes when the out layout names other speakers than the in
// layout: fewer of them (a 5.1 track written as "Mono - C" keeps its centre, as "Stereo - L R" its front
// pair), or as many but not the same ("7.1 - L R C LFE Ls Rs Lc Rc" of a 7.1 with side and rear pairs).
// Each speaker of the out layout takes the in layout's channel of that speaker (the octagon's "Lw Rw" are
// the side pair another layout calls "Rls Rrs"); one the in layout lacks (the back centre of "3.1 - L R LFE
// Cs" from a 5.1) is kSilentChannel, never another speaker's channel.
// False unless the channel-layout table names the speakers of both, the in layout has three channels or
// more (stereo goes to mono through the mixer, and to another pair as it is), and the out layout has fewer
// channels or as many of other speakers.
bool getPickedChannels(UInt16 inChannelMap, UInt16 outChannelMap, SourceChannels& channels);

// The layout a source's channel map stands for. A file of 6 or 8 channels whose channel mask says nothing
// (no mask, or one we don't know) is read in the order WAVE gives such files, as ffmpeg and sox read them:
// FL FR FC LFE BL BR ("5.1 - L R C LFE Ls Rs"), then SL SR ("7.1 - L R C LFE Ls Rs Rls Rrs"). Every other
// map stands for itself.
UInt16 getLayoutOfSource(UInt16 channelMap);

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
