// How AAC carries a layout of speakers: as a channel configuration of its own (mono, stereo, 3.0, 4.0, 5.0,
// 5.1 and 7.1 as libavcodec codes them, and 2.1 and 3.0(back) as it also codes them right), or as elements (a
// single channel, a channel pair, an LFE) that a program configuration element places at the front, side or
// back.
//
// libavcodec's encoder (5.1) writes program configurations that put its elements in the wrong places and
// codes an LFE as a full channel, so that decoders can't tell the speakers. We code those layouts as the
// encoders of a channel configuration plus encoders of one or two channels, join each frame's elements
// into one frame, and write the program configuration ourselves.
//
// Speakers are numbered as WAVE's channel mask numbers them, which is also libavcodec's native order:
// FL 0x1, FR 0x2, FC 0x4, LFE 0x8, BL 0x10, BR 0x20, FLC 0x40, FRC 0x80, BC 0x100, SL 0x200, SR 0x400.
// Channels go in the order of their bits.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <vector>

namespace platform {

// One encoder of a layout: libavcodec codes its channels as the layout it is given, and those channels are
// the speakers listed, in the layout's order.
struct SAACElementEncoder
{
    // libavcodec's layout for the encoder (speaker bits).
    UInt32 mLayout = 0;
    // The speakers it codes, one per channel of its layout in its order.
    std::vector<UInt32> mSpeakers;
    // Encoders after the first: the number of their one element (a single channel or a pair) in the
    // joined frame.
    UInt8 mTag = 0;
};

// A layout coded through a program configuration.
struct SAACProgramLayout
{
    UInt32 mMask = 0;
    // The first encoder's elements are numbered from 0 of each kind; each further encoder codes one
    // element.
    std::vector<SAACElementEncoder> mEncoders;
    // The elements placed at the front (from the centre outward), the side and the back (from the front
    // backward), as {is a channel pair, element number}; and the LFE elements' numbers.
    struct SElement
    {
        bool mPair;
        UInt8 mTag;
    };
    std::vector<SElement> mFront;
    std::vector<SElement> mSide;
    std::vector<SElement> mBack;
    std::vector<UInt8> mLFE;
};

// The speakers libavcodec codes by itself: a channel configuration of its own, or 2.1 and 3.0(back),
// whose program configurations it writes right.
bool isAACChannelConfigurationLayout(UInt32 mask);
// The layout's program configuration, or null when it has none of ours.
const SAACProgramLayout* findAACProgramLayout(UInt32 mask);
// Whether the encoder writes the layout, one way or the other.
bool canEncodeAACLayout(UInt32 mask);
// The layout a channel count stands for when nothing names its speakers; 0 for a count AAC has none for.
UInt32 getDefaultAACLayout(UInt32 channels);

// The AudioSpecificConfig of Low Complexity AAC at a rate of the MPEG-4 table, with the program
// configuration of the layout; false for a rate outside the table.
bool makeAACProgramConfig(const SAACProgramLayout& layout, Float64 sampleRate, std::vector<UInt8>& config);

// Appends the elements of a frame of another encoder (one element, and any fill) to the frame, before its
// end, and numbers that element tag. False when either frame doesn't end as a frame ends (an END element
// and zero bits to the byte).
bool appendAACFrameElements(std::vector<UInt8>& frame, const UInt8* other, size_t otherSize, UInt8 tag);

} // namespace platform
