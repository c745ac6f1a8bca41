#include "platform/AACChannelElements.h"

#include "platform/AudioCodecCookies.h"

#include <iterator>

namespace platform {
namespace {

constexpr UInt32 FL = 0x1, FR = 0x2, FC = 0x4, LFE = 0x8, BL = 0x10, BR = 0x20, FLC = 0x40, FRC = 0x80,
                 BC = 0x100, SL = 0x200, SR = 0x400;

constexpr UInt32 kStereo = FL | FR;
constexpr UInt32 kFive = FL | FR | FC | BL | BR;
constexpr UInt32 kFiveOne = kFive | LFE;

// The element kinds of a raw data block (3 bits), as a frame and a program configuration number them.
constexpr UInt32 kSingleChannelElement = 0;
constexpr UInt32 kChannelPairElement = 1;
constexpr UInt32 kFillElement = 6;
constexpr UInt32 kEndElement = 7;

using SElement = SAACProgramLayout::SElement;

// The first encoder of each is a channel configuration of libavcodec's: 2 (CPE 0), 5 (SCE 0, CPE 0 the
// front pair, CPE 1 the back pair) or 6 (the same and LFE 0); its back pair may code another pair of
// speakers, which the program configuration then places where they are. The others code one element each,
// numbered after the first encoder's of its kind.
const SAACProgramLayout kProgramLayouts[] = {
    // quad
    {BL | BR | kStereo, {{kStereo, {FL, FR}}, {kStereo, {BL, BR}, 1}}, {{true, 0}}, {}, {{true, 1}}, {}},
    // 5.1(side)
    {FL | FR | FC | LFE | SL | SR,
     {{kFiveOne, {FL, FR, FC, LFE, SL, SR}}},
     {{false, 0}, {true, 0}},
     {{true, 1}},
     {},
     {0}},
    // hexagonal
    {kFive | BC,
     {{kFive, {FL, FR, FC, BL, BR}}, {FC, {BC}, 1}},
     {{false, 0}, {true, 0}},
     {},
     {{true, 1}, {false, 1}},
     {}},
    // 6.1(back)
    {kFiveOne | BC,
     {{kFiveOne, {FL, FR, FC, LFE, BL, BR}}, {FC, {BC}, 1}},
     {{false, 0}, {true, 0}},
     {},
     {{true, 1}, {false, 1}},
     {0}},
    // 7.0
    {kFive | SL | SR,
     {{kFive, {FL, FR, FC, BL, BR}}, {kStereo, {SL, SR}, 2}},
     {{false, 0}, {true, 0}},
     {{true, 2}},
     {{true, 1}},
     {}},
    // 7.1(wide): the centre pair inside the front pair
    {kFiveOne | FLC | FRC,
     {{kFiveOne, {FL, FR, FC, LFE, BL, BR}}, {kStereo, {FLC, FRC}, 2}},
     {{false, 0}, {true, 2}, {true, 0}},
     {},
     {{true, 1}},
     {0}},
    // octagonal
    {kFive | BC | SL | SR,
     {{kFive, {FL, FR, FC, BL, BR}}, {FC, {BC}, 1}, {kStereo, {SL, SR}, 2}},
     {{false, 0}, {true, 0}},
     {{true, 2}},
     {{true, 1}, {false, 1}},
     {}},
};

// Writes bits most significant first.
class CBitWriter
{
public:
    CBitWriter() = default;
    // Starts with the whole bytes of the bits given, taken as they are.
    CBitWriter(const UInt8* bytes, size_t bits) : mBytes(bytes, bytes + bits / 8), mCount(bits / 8 * 8) {}

    void put(UInt32 value, unsigned count)
    {
        for (unsigned bit = count; bit-- > 0;)
            putBit((value >> bit) & 1);
    }
    void putBit(UInt32 bit)
    {
        if (mCount % 8 == 0)
            mBytes.push_back(0);
        if (bit != 0)
            mBytes.back() |= UInt8(0x80 >> (mCount % 8));
        mCount++;
    }
    void alignToByte()
    {
        while (mCount % 8 != 0)
            putBit(0);
    }
    size_t count() const { return mCount; }
    std::vector<UInt8>& bytes() { return mBytes; }

private:
    std::vector<UInt8> mBytes;
    size_t mCount = 0;
};

UInt32 sBit(const UInt8* bytes, size_t index)
{
    return (bytes[index / 8] >> (7 - index % 8)) & 1;
}

// The bits of a frame before its END element: the END is the frame's last set bit and the two before it,
// and only zero bits may follow it to the byte. False for a frame that doesn't end so.
bool sElementBits(const UInt8* frame, size_t size, size_t& bits)
{
    if ((frame == nullptr) || (size == 0))
        return false;
    size_t last = size * 8;
    while ((last > 0) && (sBit(frame, last - 1) == 0))
        last--;
    if ((last < 3) || (size * 8 - last >= 8))
        return false;
    for (size_t bit = last - 3; bit < last; bit++)
        if (sBit(frame, bit) == 0)
            return false;
    bits = last - 3;
    return true;
}

void sPutElements(CBitWriter& writer, const std::vector<SElement>& elements)
{
    for (const SElement& element : elements) {
        writer.putBit(element.mPair ? 1 : 0);
        writer.put(element.mTag, 4);
    }
}

} // namespace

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
    writer.put(UInt32(layout.mFront.size()), 4);
    writer.put(UInt32(layout.mSide.size()), 4);
    writer.put(UInt32(layout.mBack.size()), 4);
    writer.put(UInt32(layout.mLFE.size()), 2);
    writer.put(0, 3);
    writer.put(0, 4);
    writer.put(0, 3);
    sPutElements(writer, layout.mFront);
    sPutElements(writer, layout.mSide);
    sPutElements(writer, layout.mBack);
    for (UInt8 tag : layout.mLFE)
        writer.put(tag, 4);
    writer.alignToByte();
    writer.put(0, 8);
    config = std::move(writer.bytes());
    return true;
}

bool appendAACFrameElements(std::vector<UInt8>& frame, const UInt8* other, size_t otherSize, UInt8 tag)
{
    size_t frameBits = 0, otherBits = 0;
    if (!sElementBits(frame.data(), frame.size(), frameBits) || !sElementBits(other, otherSize, otherBits))
        return false;
    auto take = [&](size_t at, unsigned count) {
        UInt32 value = 0;
        for (unsigned bit = 0; bit < count; bit++)
            value = (value << 1) | sBit(other, at + bit);
        return value;
    };
    // Fill elements (the encoder's name, now and then) may come before the channel element.
    size_t element = 0;
    while ((element + 7 <= otherBits) && (take(element, 3) == kFillElement)) {
        size_t bytes = take(element + 3, 4);
        size_t next = element + 7;
        if (bytes == 15) {
            if (next + 8 > otherBits)
                return false;
            bytes += take(next, 8) - 1;
            next += 8;
        }
        element = next + 8 * bytes;
    }
    if (element + 7 > otherBits)
        return false;
    UInt32 kind = take(element, 3);
    if ((kind != kSingleChannelElement) && (kind != kChannelPairElement))
        return false;
    CBitWriter writer(frame.data(), frameBits);
    for (size_t bit = frameBits / 8 * 8; bit < frameBits; bit++)
        writer.putBit(sBit(frame.data(), bit));
    for (size_t bit = 0; bit < element; bit++)
        writer.putBit(sBit(other, bit));
    writer.put(kind, 3);
    writer.put(tag, 4);
    for (size_t bit = element + 7; bit < otherBits; bit++)
        writer.putBit(sBit(other, bit));
    writer.put(kEndElement, 3);
    writer.alignToByte();
    frame = std::move(writer.bytes());
    return true;
}

} // namespace platform
