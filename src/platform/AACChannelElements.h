// How AAC carries a layout of speakers: as a channel configuration of its own (mono, stereo, 3.0, 4.0, 5.0,
// 5.1 and 7.1 as libavcodec codes them, and 2.1 and 3.0(back) as it also codes them right), or as elements (a
// single channel, a channel pair, an LFE) that a program configuration element places at the front, side or
// back.
//
// libavcodec's encoder (5.1) writes program configurations that put its elements in the wrong places and
// codes an LFE as a full channel, so that decoders can't tell the speakers. We code each element of those
// layouts with an encoder of its own, join the encoders' elements into one frame in the order the
// configuration lists them (AACFrameJoining.h), and write the program configuration ourselves.
//
// Speakers are numbered as WAVE's channel mask numbers them, which is also libavcodec's native order:
// FL 0x1, FR 0x2, FC 0x4, LFE 0x8, BL 0x10, BR 0x20, FLC 0x40, FRC 0x80, BC 0x100, SL 0x200, SR 0x400.
// Channels go in the order of their bits.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <vector>

namespace platform {

// Where a program configuration places an element.
enum class EAACPlace : UInt8 { kFront, kSide, kBack, kLFE };

// The element kinds of a raw data block (3 bits), as frames and program configurations number them.
inline constexpr UInt32 kAACSingleChannelElement = 0;
inline constexpr UInt32 kAACChannelPairElement = 1;
inline constexpr UInt32 kAACLFEElement = 3;

// One element of a layout coded through a program configuration. Each is coded by an encoder of its own,
// whose frame holds that element alone: a mono encoder's single channel, a stereo encoder's pair, or for
// the LFE a 2.1 encoder's LFE element (libavcodec codes an LFE as one only in a layout that has one; the
// encoder's pair gets silence and is dropped).
struct SAACProgramElement
{
    EAACPlace mPlace;
    // The speakers it carries: one, or a pair left first.
    std::vector<UInt32> mSpeakers;
    // Its number among the elements of its kind. An LFE's is none of the single channels': some decoders
    // keep LFEs and single channels in one table by number.
    UInt8 mTag;

    // The element kind its encoder's frame holds.
    UInt32 getKind() const;
    // libavcodec's layout for its encoder (speaker bits), and the speakers of that layout's channels in
    // their order, 0 for a channel given silence.
    UInt32 getEncoderLayout() const;
    std::vector<UInt32> getEncoderSpeakers() const;
};

// A layout coded through a program configuration: its elements in the order the configuration lists them
// (front from the centre outward, side, back from the front backward, LFE), which is also their order in
// the frame, as strict decoders expect.
struct SAACProgramLayout
{
    UInt32 mMask = 0;
    std::vector<SAACProgramElement> mElements;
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

// The speakers of the channels a decoder gives for an AudioSpecificConfig with a program configuration, in
// the order the configuration lists its elements, each channel named by the kind and place of the element
// that carries it: at the front a single channel is the centre and a pair the front pair (of two pairs the
// first listed is the pair inside it), a side pair the side pair, a back pair and a back single channel the
// back pair and centre, the LFE element the LFE. A front that lists a pair before its centre in a
// configuration whose comment names libavcodec (its encoder fills its elements in the order of the
// speakers' bits), or in one that also has side and back elements (libavcodec's 6.0, 7.0 and octagon, whose
// comment may have been changed or dropped since), gives those speakers in the order of their bits; another
// writer's such front is read by its elements like any other. False for a configuration without a program
// configuration, one that can't be read, or one with an element no speaker of its own fits (a lone side
// channel, a second centre, a third front pair, two LFEs): nothing names those, rather than a guess.
bool getAACProgramConfigSpeakers(const UInt8* config, size_t size, std::vector<UInt32>& speakers);

} // namespace platform
