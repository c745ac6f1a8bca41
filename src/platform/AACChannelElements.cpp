#include "platform/AACChannelElements.h"

#include "platform/AudioCodecCookies.h"
#include "platform/BitStreams.h"

#include <algorithm>
#include <iterator>

namespace platform {
namespace {

constexpr UInt32 FL = 0x1, FR = 0x2, FC = 0x4, LFE = 0x8, BL = 0x10, BR = 0x20, FLC = 0x40, FRC = 0x80,
                 BC = 0x100, SL = 0x200, SR = 0x400;

constexpr UInt32 kStereo = FL | FR;
constexpr UInt32 kFive = FL | FR | FC | BL | BR;
constexpr UInt32 kFiveOne = kFive | LFE;

using enum EAACPlace;

// Each layout's elements in the order its configuration lists them; single channels, pairs and LFEs are
// numbered in the order they come, the LFE after the single channels.
const SAACProgramLayout kProgramLayouts[] = {
    // quad
    {BL | BR | kStereo, {{kFront, {FL, FR}, 0}, {kBack, {BL, BR}, 1}}},
    // 5.1(side)
    {FL | FR | FC | LFE | SL | SR,
     {{kFront, {FC}, 0}, {kFront, {FL, FR}, 0}, {kSide, {SL, SR}, 1}, {kLFE, {LFE}, 1}}},
    // hexagonal
    {kFive | BC, {{kFront, {FC}, 0}, {kFront, {FL, FR}, 0}, {kBack, {BL, BR}, 1}, {kBack, {BC}, 1}}},
    // 6.1(back)
    {kFiveOne | BC,
     {{kFront, {FC}, 0}, {kFront, {FL, FR}, 0}, {kBack, {BL, BR}, 1}, {kBack, {BC}, 1}, {kLFE, {LFE}, 2}}},
    // 7.0
    {kFive | SL | SR, {{kFront, {FC}, 0}, {kFront, {FL, FR}, 0}, {kSide, {SL, SR}, 1}, {kBack, {BL, BR}, 2}}},
    // 7.1(wide): the centre pair inside the front pair
    {kFiveOne | FLC | FRC,
     {{kFront, {FC}, 0},
      {kFront, {FLC, FRC}, 0},
      {kFront, {FL, FR}, 1},
      {kBack, {BL, BR}, 2},
      {kLFE, {LFE}, 1}}},
    // The layouts with a side pair and no back pair, the centre pair inside the front pair where there is
    // one: quad(side), 5.0(side), 6.0, 6.0(front), 6.1, 6.1(front), 7.0(front), 7.1(wide-side).
    {kStereo | SL | SR, {{kFront, {FL, FR}, 0}, {kSide, {SL, SR}, 1}}},
    {kStereo | FC | SL | SR, {{kFront, {FC}, 0}, {kFront, {FL, FR}, 0}, {kSide, {SL, SR}, 1}}},
    {kStereo | FC | BC | SL | SR,
     {{kFront, {FC}, 0}, {kFront, {FL, FR}, 0}, {kSide, {SL, SR}, 1}, {kBack, {BC}, 1}}},
    {kStereo | FLC | FRC | SL | SR, {{kFront, {FLC, FRC}, 0}, {kFront, {FL, FR}, 1}, {kSide, {SL, SR}, 2}}},
    {kStereo | FC | LFE | BC | SL | SR,
     {{kFront, {FC}, 0}, {kFront, {FL, FR}, 0}, {kSide, {SL, SR}, 1}, {kBack, {BC}, 1}, {kLFE, {LFE}, 2}}},
    {kStereo | LFE | FLC | FRC | SL | SR,
     {{kFront, {FLC, FRC}, 0}, {kFront, {FL, FR}, 1}, {kSide, {SL, SR}, 2}, {kLFE, {LFE}, 0}}},
    {kStereo | FC | FLC | FRC | SL | SR,
     {{kFront, {FC}, 0}, {kFront, {FLC, FRC}, 0}, {kFront, {FL, FR}, 1}, {kSide, {SL, SR}, 2}}},
    {kStereo | FC | LFE | FLC | FRC | SL | SR,
     {{kFront, {FC}, 0},
      {kFront, {FLC, FRC}, 0},
      {kFront, {FL, FR}, 1},
      {kSide, {SL, SR}, 2},
      {kLFE, {LFE}, 1}}},
    // octagonal
    {kFive | BC | SL | SR,
     {{kFront, {FC}, 0},
      {kFront, {FL, FR}, 0},
      {kSide, {SL, SR}, 1},
      {kBack, {BL, BR}, 2},
      {kBack, {BC}, 1}}},
};

// The configuration's elements of the place, as {is a channel pair, element number}, or the LFEs' numbers.
void sPutElements(CBitWriter& writer, const SAACProgramLayout& layout, EAACPlace place)
{
    for (const SAACProgramElement& element : layout.mElements) {
        if (element.mPlace != place)
            continue;
        if (place != kLFE)
            writer.putBit((element.mSpeakers.size() == 2) ? 1 : 0);
        writer.put(element.mTag, 4);
    }
}

UInt32 sCount(const SAACProgramLayout& layout, EAACPlace place)
{
    return UInt32(std::count_if(layout.mElements.begin(), layout.mElements.end(),
                                [&](const SAACProgramElement& element) { return element.mPlace == place; }));
}

// The speakers of one listed element, by its kind and place: at the front a single channel is the centre
// and a pair the front pair, or the pair inside it when a second follows; the side's pair; the back's pair
// and its centre; the LFE. `used` holds the speakers named so far: an element whose speakers are taken (a
// second centre, a third front pair, a second side pair) names nothing.
bool sNameElement(EAACPlace place, bool pair, bool innerPair, UInt32& used, std::vector<UInt32>& speakers)
{
    UInt32 left = 0, right = 0;
    switch (place) {
    case kFront:
        if (!pair)
            left = FC;
        else if (innerPair)
            left = FLC, right = FRC;
        else
            left = FL, right = FR;
        break;
    case kSide:
        // A lone channel at the side has no speaker of its own.
        if (!pair)
            return false;
        left = SL, right = SR;
        break;
    case kBack:
        if (pair)
            left = BL, right = BR;
        else
            left = BC;
        break;
    case kLFE:
        left = LFE;
        break;
    }
    if (((used & (left | right)) != 0))
        return false;
    used |= left | right;
    speakers.push_back(left);
    if (right != 0)
        speakers.push_back(right);
    return true;
}

// Whether the program configuration's comment, at the reader, is libavcodec's encoder's: its name ("Lavc"
// and its version, or "Lavc" alone in a bit-exact file).
bool sCommentIsLibavcodecs(CBitReader& bits)
{
    static constexpr char kSign[] = "Lavc";
    const UInt32 length = bits.take(8);
    if (bits.overran() || (length < sizeof(kSign) - 1))
        return false;
    for (size_t at = 0; at < sizeof(kSign) - 1; at++)
        if (bits.take(8) != UInt32(UInt8(kSign[at])))
            return false;
    return !bits.overran();
}

} // namespace

UInt32 SAACProgramElement::getKind() const
{
    if (mPlace == kLFE)
        return kAACLFEElement;
    return (mSpeakers.size() == 2) ? kAACChannelPairElement : kAACSingleChannelElement;
}

UInt32 SAACProgramElement::getEncoderLayout() const
{
    switch (getKind()) {
    case kAACLFEElement:
        return kStereo | LFE;
    case kAACChannelPairElement:
        return kStereo;
    default:
        return FC;
    }
}

std::vector<UInt32> SAACProgramElement::getEncoderSpeakers() const
{
    if (getKind() == kAACLFEElement)
        return {0, 0, mSpeakers[0]};
    return mSpeakers;
}

bool isAACChannelConfigurationLayout(UInt32 mask)
{
    switch (mask) {
    case FC:
    case kStereo:
    case kStereo | FC:
    case kStereo | FC | BC:
    case kFive:
    case kFiveOne:
    case kFiveOne | SL | SR:
    // Two layouts whose program configuration libavcodec writes right: a pair and an LFE, a pair and a
    // back centre.
    case kStereo | LFE:
    case kStereo | BC:
        return true;
    default:
        return false;
    }
}

const SAACProgramLayout* findAACProgramLayout(UInt32 mask)
{
    for (const SAACProgramLayout& layout : kProgramLayouts)
        if (layout.mMask == mask)
            return &layout;
    return nullptr;
}

bool canEncodeAACLayout(UInt32 mask)
{
    return isAACChannelConfigurationLayout(mask) || (findAACProgramLayout(mask) != nullptr);
}

UInt32 getDefaultAACLayout(UInt32 channels)
{
    static constexpr UInt32 kDefaults[] = {
        0, FC, kStereo, kStereo | FC, kStereo | FC | BC, kFive, kFiveOne, kFiveOne | BC, kFiveOne | SL | SR};
    return (channels < std::size(kDefaults)) ? kDefaults[channels] : 0;
}

bool makeAACProgramConfig(const SAACProgramLayout& layout, Float64 sampleRate, std::vector<UInt8>& config)
{
    UInt32 index = 13;
    for (UInt32 i = 0; i < 13; i++)
        if (getMPEG4SampleRate(i) == sampleRate)
            index = i;
    if (index == 13)
        return false;
    CBitWriter writer;
    // AudioSpecificConfig: Low Complexity, the rate's index, channel configuration 0 (the program
    // configuration says), then the GA-specific flags (frame length, core coder, extension), all 0.
    writer.put(2, 5);
    writer.put(index, 4);
    writer.put(0, 4);
    writer.put(0, 3);
    // program_config_element: its tag, the profile (Low Complexity), the rate's index, the element counts,
    // no mixdowns, the elements, no comment.
    writer.put(0, 4);
    writer.put(1, 2);
    writer.put(index, 4);
    writer.put(sCount(layout, kFront), 4);
    writer.put(sCount(layout, kSide), 4);
    writer.put(sCount(layout, kBack), 4);
    writer.put(sCount(layout, kLFE), 2);
    writer.put(0, 3);
    writer.put(0, 4);
    writer.put(0, 3);
    for (EAACPlace place : {kFront, kSide, kBack, kLFE})
        sPutElements(writer, layout, place);
    writer.alignToByte();
    writer.put(0, 8);
    config = std::move(writer.bytes());
    return true;
}

bool getAACProgramConfigSpeakers(const UInt8* config, size_t size, std::vector<UInt32>& speakers)
{
    speakers.clear();
    if (config == nullptr)
        return false;
    CBitReader bits(config, size);
    UInt32 objectType = 0, channelConfiguration = 0;
    Float64 sampleRate = 0;
    if (!takeGeneralAudioConfigHead(bits, objectType, sampleRate, channelConfiguration) ||
        (channelConfiguration != 0))
        return false;
    // Frame length; a core coder and its delay; the extension flag.
    bits.skip(1);
    if (bits.take(1) != 0)
        bits.skip(14);
    bits.skip(1);
    // program_config_element: its tag, profile and rate, the element counts, the mixdowns, then each
    // element as {is a channel pair, element number}, the LFEs' numbers only.
    bits.skip(4 + 2 + 4);
    const EAACPlace kPlaces[4] = {kFront, kSide, kBack, kLFE};
    UInt32 elements[4] = {bits.take(4), bits.take(4), bits.take(4), bits.take(2)};
    const UInt32 dataElements = bits.take(3), couplingElements = bits.take(4);
    for (unsigned width : {4, 4, 3})
        if (bits.take(1) != 0)
            bits.skip(width);
    // The elements as listed, {is a pair}; the LFEs are single channels.
    std::vector<bool> pairs[4];
    for (size_t place = 0; place < 4; place++)
        for (UInt32 element = 0; element < elements[place]; element++) {
            pairs[place].push_back((kPlaces[place] != kLFE) && (bits.take(1) != 0));
            bits.skip(4);
        }
    if (bits.overran())
        return false;
    // The data elements' numbers, the coupling channels' {switching, number}; then, from a byte boundary
    // of the configuration, the comment (none where the bytes end before it).
    bits.skip(4 * dataElements + 5 * couplingElements);
    bits.skip((8 - bits.position() % 8) % 8);
    const bool byLibavcodec = sCommentIsLibavcodecs(bits);
    const size_t frontPairs = size_t(std::count(pairs[0].begin(), pairs[0].end(), true));
    std::vector<UInt32> placed;
    UInt32 used = 0;
    for (size_t place = 0; place < 4; place++) {
        size_t pairsSeen = 0;
        for (bool pair : pairs[place]) {
            // The front lists its elements from the centre outward: of two pairs the first is the inner.
            const bool innerPair = pair && (frontPairs == 2) && (pairsSeen == 0);
            pairsSeen += pair ? 1 : 0;
            if (!sNameElement(kPlaces[place], pair, innerPair, used, placed))
                return false;
        }
    }
    if (placed.empty())
        return false;
    // A front that lists a pair before its centre is not listed from the centre outward. libavcodec's
    // encoder writes such fronts, and fills its elements with the layout's channels in the order of their
    // bits whatever place the configuration gives each element (its 6.0 carries the back centre and a side
    // channel in its side pair): the speakers are still those its elements name, in the order of their
    // bits. Its configurations say so in their comment. A comment is easily changed or lost (a remux, a
    // tag editor), and of pair-first fronts those with both side and back elements are libavcodec's 6.0,
    // 7.0 and octagon, whose channels ffmpeg decodes in the same order without the comment: they are read
    // so whatever the comment says. Another writer's pair-first front is taken as every other
    // configuration is, each element carrying the speakers of its kind and place: the order of the bits
    // there would misname its LFE, side and back channels.
    bool pairFirst = false;
    for (size_t element = 0; (element < pairs[0].size()) && !pairFirst; element++)
        pairFirst = !pairs[0][element] && (element > 0) && pairs[0][0];
    const bool sidesAndBacks = !pairs[1].empty() && !pairs[2].empty();
    if (pairFirst && (byLibavcodec || sidesAndBacks))
        std::sort(placed.begin(), placed.end());
    speakers = std::move(placed);
    return true;
}

} // namespace platform
