// The channel orders of the surround layouts that put the same speakers in different places: 4.0, 5.0,
// 5.1, 6.1 and 7.1 as WAVE (and FLAC, and the decoders and encoders of MPEG-4 audio) order them, and as
// Vorbis and older MPEG-4 descriptions do. A track moving between two of them needs its buffers reordered,
// not converted: each speaker sits at a position of each layout's own.
#pragma once

#include "toolbox/Types.h"

#include <array>
#include <string>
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
// pair), as many but not the same ("7.1 - L R C LFE Ls Rs Lc Rc" of a 7.1 with side and rear pairs,
// "Stereo - Ls Rs" of a stereo track), or a pair of a mono ("Stereo - C LFE", the mono its centre).
// Each speaker of the out layout takes the in layout's channel of that speaker, by WAVE's speaker bits
// (the octagon's "Lw Rw" are the side pair another layout calls "Rls Rrs", and "Ls Rs" are the side pair
// of a layout without a back pair), whatever the output format; one the in layout lacks (the back centre
// of "3.1 - L R LFE Cs" from a 5.1) is kSilentChannel, never another speaker's channel. A surround pair
// stands for the other only where the out layout has no place for that other: a side pair is a 5.1's
// surrounds, but stays at the side of "7 - C L R Ls Rs Rls Rrs", whose back pair is then silent.
// False unless the channel-layout table names the speakers of both and the out layout has fewer channels,
// as many of other speakers, or two of a mono; and false for what goes without picking: mono,
// "Stereo - L R" and "Stereo - Lt Rt" into each other (a pair folds into mono through the mixer, a mono
// doubles into a pair), any other front pair into mono (folded alike), and the mono of a wider source
// without a centre (foldsFrontPair).
bool getPickedChannels(UInt16 inChannelMap, UInt16 outChannelMap, SourceChannels& channels);

// Whether the out layout is mono and the in layout is a source without a centre of three channels or more
// that has a front pair ("2.1 - L R LFE", "3 - L R Cs", a quadraphonic file): its mono is that pair folded,
// as a stereo track's is, not a centre it lacks.
bool foldsFrontPair(UInt16 inChannelMap, UInt16 outChannelMap);

// Whether the out layout names none of the in layout's speakers, so that nothing of the source would be
// in it: "Stereo - Ls Rs" of a stereo track or of a mono. Layouts whose speakers the table does not name,
// and layouts of more channels than the in layout (refused by their count; a pair of a mono aside), answer
// false.
bool sharesNoSpeaker(UInt16 inChannelMap, UInt16 outChannelMap);

// The speakers of the in layout that no output layout has (the top centre of a 5.1 whose mask names one) and
// that the out layout therefore leaves out: a conversion drops them, never putting them on another speaker.
// None when the out map keeps the channels as they are: 0 (unchanged), or a map of as many channels that
// names no speakers.
std::vector<std::string> getSpeakersNoLayoutCarries(UInt16 inChannelMap, UInt16 outChannelMap);

// The layout a source's channel map stands for: a plain count (no mask, or one we don't know) is the layout
// a file that states only its count is read as (getLayoutOfCount's plain reading), which every output's
// placing of speakers, every refusal and every split's naming takes; every other map stands for itself.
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
