// Which speakers an output carries and where, for every output format. No output may state or imply other
// speakers than its channels carry: each format says what it can name, and the processor asks here before
// anything is written.
// - WAVE (integer PCM), FLAC and Ogg FLAC name any speakers by their mask, AIFF by its layout tags,
//   descriptions and bitmaps: the speakers kept go in WAVE's order (a layout held in another order, such
//   as AIFF's hexagon L R Ls Rs C Cs, is reordered into it), and the output states them.
// - A layout of speakers WAVE has no bits for ("Lt Rt" beside a 5.1) is kept only by AIFF, which names it;
//   every other output refuses it.
// - Ogg Vorbis has a fixed order for each count of 1 to 8 channels, MP3 holds mono or stereo, Apple Lossless
//   has one layout for each count, and a file that states only its count (AU, Sound Designer II, WAVE of a
//   compressed codec) is read as any plain count is (SurroundChannelOrders::getLayoutOfSource): each
//   speaker goes to its place in that layout (a side pair stands for the back pair of a layout without
//   one, and the other way round), and a speaker without a place refuses the output.
// - A source that states only its count has the speakers of that one reading, whatever the output.
// - AAC names speakers by its channel elements, which its encoder arranges: what it can't carry is refused.
#pragma once

#include "processing/channels/SurroundChannelOrders.h"
#include "toolbox/Types.h"

#include <string>
#include <vector>

namespace outputspeakers {

// What an output format can say of its speakers.
enum class ENaming {
    kAnyMask,
    kAIFF,
    kVorbis,
    kMonoStereo,
    kAAC,
    kAppleLossless,
    kCountOnly,
};

ENaming getNaming(UInt32 fileType, UInt32 codecID);

// The short names of WAVE's speaker bits (FL, FR, FC, LFE, BL, BR, FLC, FRC, BC, SL, SR, TC, …), one per bit
// of the mask, joined by blanks.
std::string getSpeakerNames(UInt32 mask);

struct SDecision
{
    // The reason the output can't be written, naming the speakers that have no place in it; empty when it
    // can.
    std::string mRefusal;
    // The layout the output states, and the speakers (WAVE's bits) of a layout that names none.
    UInt16 mChannelMap = 0;
    UInt32 mChannelMask = 0;
    // When set, the source's channel that goes into each output channel, every channel of the source read.
    bool mHasPick = false;
    SurroundChannelOrders::SourceChannels mPick{};
    // What a layout other than the source's gives up, for the user to be told: the source's speakers no
    // output channel takes (WAVE's short names, "SL SR"), and the output's speakers no source channel
    // feeds, written silent (the layout's own names, "Lc Rc"). Empty when every channel goes somewhere, or
    // when the chain's mixer folds them (a stereo's mono holds both of its channels).
    std::vector<std::string> mLeftOut;
    std::vector<std::string> mSilent;
};

// What an output of the format gets from a source of the channel map (and the speakers of a map that names
// none), written as the output map: the source's own map ("Unchanged"), a plain count ("N - Unspecified
// Order": the first N of the source's speakers by their places in WAVE's order, whatever order the source
// holds them in, which the output states or places), or a layout of the
// table (its speakers picked from the source's by the channel remapper, then placed).
SDecision decide(ENaming naming, UInt16 sourceMap, UInt32 sourceMask, UInt16 outputMap);

} // namespace outputspeakers
