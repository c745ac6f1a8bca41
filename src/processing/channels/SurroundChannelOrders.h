// The channel orders of the 5.1 layouts that put the same six channels in different places. A 5.1 track
// moving between two of them needs its buffers reordered, not converted: canonical channel k (L, R, C, Ls,
// Rs, LFE in this order) sits at a position of each layout's own.
#pragma once

#include "toolbox/Types.h"

#include <array>

namespace SurroundChannelOrders {

constexpr UInt32 kChannelCount = 6;

// For each output channel, the input channel that feeds it.
using SourceChannels = std::array<UInt8, kChannelCount>;

// Whether the map is one of the 5.1 layouts with a channel order of its own (0x0106, 0x0206, 0x0306,
// 0x0406).
bool isOrderedLayout(UInt16 channelMap);

// The two maps differ and at least one of them is an ordered 5.1 layout.
bool needsRemapping(UInt16 sourceChannelMap, UInt16 destinationChannelMap);

// Which input channel each output channel takes when a track moves from the in layout to the out layout.
// An out map of 0 (unchanged), a plain six-channel map (0x0006) on either side, or any map that is not
// an ordered 5.1 layout gives the identity: a layout whose order is unknown is not guessed at, and every
// output channel still receives exactly one input channel.
SourceChannels getSourceChannels(UInt16 inChannelMap, UInt16 outChannelMap);

} // namespace SurroundChannelOrders
