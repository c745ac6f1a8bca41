#include "platform/AACFrameJoining.h"

#include "platform/AACChannelElements.h"
#include "platform/BitStreams.h"

namespace platform {
namespace {

constexpr UInt32 kFillElement = 6;
constexpr UInt32 kEndElement = 7;
constexpr UInt32 kEightShortSequence = 2;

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

// What ics_info says of a channel's windows.
struct SWindows
{
    bool mShort = false;
    UInt32 mMaxBands = 0;
    UInt32 mGroups = 1;
};

bool sTakeICSInfo(CBitReader& bits, SWindows& windows)
{
    bits.skip(1);
    windows.mShort = (bits.take(2) == kEightShortSequence);
    bits.skip(1);
    windows.mGroups = 1;
    if (windows.mShort) {
        windows.mMaxBands = bits.take(4);
        UInt32 grouping = bits.take(7);
        // A window that doesn't join the group before it starts one.
        for (int bit = 6; bit >= 0; bit--)
            if (((grouping >> bit) & 1) == 0)
                windows.mGroups++;
    } else {
        windows.mMaxBands = bits.take(6);
        // Prediction belongs to the Main profile, not Low Complexity.
        if (bits.take(1) != 0)
            return false;
    }
    return !bits.overran();
}

// Steps over an individual_channel_stream whose sections are all of the zero codebook: it has neither
// scale factors nor spectral data, so its end is found without Huffman tables. False for any other.
bool sSkipSilentChannel(CBitReader& bits, bool commonWindow, SWindows windows)
{
    bits.skip(8);
    if (!commonWindow && !sTakeICSInfo(bits, windows))
        return false;
    const unsigned lengthBits = windows.mShort ? 3 : 5;
    const UInt32 escape = (1u << lengthBits) - 1;
    for (UInt32 group = 0; group < windows.mGroups; group++) {
        UInt32 band = 0;
        while (band < windows.mMaxBands) {
            if (bits.take(4) != 0)
                return false;
            UInt32 length = 0;
            UInt32 step = 0;
            while (((step = bits.take(lengthBits)) == escape) && !bits.overran())
                length += escape;
            length += step;
            if (bits.overran() || (length == 0) || (length > windows.mMaxBands - band))
                return false;
            band += length;
        }
    }
    // Pulses (long windows only): their count, the first band, then an offset and an amplitude each.
    if (bits.take(1) != 0) {
        if (windows.mShort)
            return false;
        UInt32 pulses = bits.take(2) + 1;
        bits.skip(6 + pulses * (5 + 4));
    }
    // Temporal noise shaping: per window its filters, each with its length, order and coefficients.
    if (bits.take(1) != 0) {
        for (UInt32 window = 0; window < (windows.mShort ? 8u : 1u); window++) {
            UInt32 filters = bits.take(windows.mShort ? 1 : 2);
            UInt32 resolution = (filters > 0) ? bits.take(1) : 0;
            for (UInt32 filter = 0; filter < filters; filter++) {
                bits.skip(windows.mShort ? 4 : 6);
                UInt32 order = bits.take(windows.mShort ? 3 : 5);
                if (order == 0)
                    continue;
                bits.skip(1);
                UInt32 compress = bits.take(1);
                bits.skip(order * (3 + resolution - compress));
            }
        }
    }
    // Gain control belongs to the Scalable Sample Rate profile.
    if (bits.take(1) != 0)
        return false;
    return !bits.overran();
}

// Steps over a silent channel element whose kind and tag were read.
bool sSkipSilentElement(CBitReader& bits, UInt32 kind)
{
    if (kind != kAACChannelPairElement)
        return sSkipSilentChannel(bits, false, SWindows());
    SWindows windows;
    bool common = (bits.take(1) != 0);
    if (common) {
        if (!sTakeICSInfo(bits, windows))
            return false;
        UInt32 midSide = bits.take(2);
        if (midSide == 3)
            return false;
        if (midSide == 1)
            bits.skip(size_t(windows.mGroups) * windows.mMaxBands);
    }
    return sSkipSilentChannel(bits, common, windows) && sSkipSilentChannel(bits, common, windows);
}

} // namespace

bool appendAACFrameElement(std::vector<UInt8>& frame, const UInt8* other, size_t otherSize, UInt32 kind,
                           UInt8 tag)
{
    size_t frameBits = 0, otherBits = 0;
    if (!sElementBits(frame.data(), frame.size(), frameBits) || !sElementBits(other, otherSize, otherBits))
        return false;
    CBitReader bits(other, otherSize);
    // [start, end) of each fill element kept, and where the element taken starts.
    std::vector<std::pair<size_t, size_t>> fills;
    size_t element = 0;
    UInt32 found = kEndElement;
    while (bits.position() + 7 <= otherBits) {
        size_t start = bits.position();
        UInt32 here = bits.take(3);
        if (here == kFillElement) {
            size_t bytes = bits.take(4);
            if (bytes == 15)
                bytes += bits.take(8) - 1;
            bits.skip(8 * bytes);
            if (bits.overran() || (bits.position() > otherBits))
                return false;
            fills.emplace_back(start, bits.position());
            continue;
        }
        if ((here != kAACSingleChannelElement) && (here != kAACChannelPairElement) &&
            (here != kAACLFEElement))
            return false;
        bits.skip(4);
        // A silent element that ends before the END is stepped over; one that doesn't, or that runs to
        // the END, is the one taken.
        if (sSkipSilentElement(bits, here) && (bits.position() < otherBits))
            continue;
        element = start;
        found = here;
        break;
    }
    if (found != kind)
        return false;
    CBitWriter writer(frame.data(), frameBits);
    writer.putBits(frame.data(), frameBits / 8 * 8, frameBits);
    for (const auto& [start, end] : fills)
        writer.putBits(other, start, end);
    writer.put(kind, 3);
    writer.put(tag, 4);
    writer.putBits(other, element + 7, otherBits);
    writer.put(kEndElement, 3);
    writer.alignToByte();
    frame = std::move(writer.bytes());
    return true;
}

} // namespace platform
