#include "media/aiff/AIFFChannelLayouts.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/UnnamedChannelMaps.h"
#include "media/wave/WAVEChannelSpeakers.h"
#include "media/wave/WAVEFormatChunk.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace {

struct SLayoutTag
{
    UInt16 mChannelMap;
    UInt32 mTag;
};

// Both directions.
constexpr SLayoutTag kLayoutTags[] = {
    {0x001, 0x640001}, {0x002, 0x650002}, {0x102, 0x950002}, {0x103, 0x850003}, {0x104, 0x860004},
    {0x105, 0x870005}, {0x106, 0x790006}, {0x107, 0x7D0007}, {0x203, 0x710003},
    {0x204, 0x880004}, {0x205, 0x890005}, {0x206, 0x7A0006}, {0x207, 0x8E0007}, {0x208, 0x7F0008},
    {0x302, 0x670002}, {0x303, 0x720003}, {0x304, 0x980004}, {0x305, 0x8A0005}, {0x306, 0x7B0006},
    {0x308, 0x800008}, {0x403, 0x830003}, {0x404, 0x990004}, {0x405, 0x9A0005}, {0x406, 0x7C0006},
    {0x407, 0x8C0007}, {0x408, 0x810008}, {0x503, 0x960003}, {0x504, 0x6C0004}, {0x505, 0x750005},
    {0x506, 0x6E0006}, {0x507, 0x8F0007}, {0x508, 0x820008}, {0x604, 0x730004}, {0x605, 0x6D0005},
    {0x606, 0x8D0006}, {0x607, 0x940007}, {0x704, 0x740004}, {0x705, 0x770005}, {0x708, 0x6F0008},
    {0x804, 0x970004}, {0x805, 0x780005}, {0x808, 0x900008},
};

// Layouts whose tags name a back pair ("Ls Rs", WAVE's back pair) that ffmpeg, and the readers that follow
// its tag table, take for the side pair, and for 6.1 and the wide 7.1 in another order too: they are
// written by their descriptions, whose surround labels ffmpeg reads as the back pair they are. Their tags
// are still read, as other writers and our earlier files give them.
constexpr UInt16 kLayoutsWrittenByDescription[] = {0x105, 0x505, 0x106, 0x107, 0x108};

// Read only: other writers' tags for layouts the table names otherwise.
constexpr SLayoutTag kReadOnlyLayoutTags[] = {
    {0x002, 0x660002},
    // ITU 2/2: its surrounds at the side, as ffmpeg reads it (and writes its quadraphonic layouts).
    {0x904, 0x840004},
    // MPEG 7.1 A, as ffmpeg writes and reads it: the front-centre pair, then the side pair (7.1(wide-side)).
    // The 7.1 of a front-centre pair and a back pair is written by its descriptions.
    {0xC08, 0x7E0008},
    {0x506, 0x8B0006},
    {0x605, 0x760005},
};

// The channel label of each WAVE speaker bit: the platform's labels 1 to 18 (left, right, centre, LFE, left
// and right surround, left and right centre, centre surround, left and right surround direct, top centre
// surround, then the top speakers) are WAVE's 18 speaker bits in their order. So a description names the
// speaker WAVE's mask names for the same channel: surround (5, 6) is WAVE's back pair and surround direct
// (10, 11) its side pair, as ffmpeg reads them both.
constexpr UInt32 kLastSpeakerBitLabel = 18;

UInt32 sLabelOfSpeakerBit(UInt32 bit)
{
    return UInt32(std::countr_zero(bit)) + 1;
}

// The label of each channel of the map, in its order; empty for a map that names no speakers.
std::vector<UInt32> sLabelsOfChannelMap(UInt16 channelMap)
{
    std::vector<UInt32> labels;
    for (UInt32 bit : getWAVESpeakerBitsOfChannelMap(channelMap))
        labels.push_back(sLabelOfSpeakerBit(bit));
    return labels;
}

// The layout of the table whose channels are the labels, in that order; 0 when none is.
UInt16 sChannelMapOfLabels(const std::vector<UInt32>& labels)
{
    if (labels.empty() || (labels.size() > 0xFF))
        return 0;
    for (UInt32 variant = 1; variant <= 0xFF; variant++) {
        UInt16 channelMap = UInt16((variant << 8) | labels.size());
        if (!CAudioTrackMediaInfo::sGetChannelMapName(channelMap).isEmpty() &&
            (sLabelsOfChannelMap(channelMap) == labels))
            return channelMap;
    }
    return 0;
}

constexpr UInt32 kLayoutTagUseDescriptions = 0;
constexpr UInt32 kLayoutTagUseBitmap = 0x10000;
constexpr UInt32 kLayoutTagDiscreteInOrder = 0x930000;
constexpr UInt32 kLayoutTagUnknown = 0xFFFF0000;

// Rear surround left and right (33, 34) are the speakers behind the listener, WAVE's back pair, as ffmpeg
// reads them: they name the place surround (5, 6) names.
UInt32 sSpeakerLabel(UInt32 label)
{
    constexpr UInt32 kRearSurroundLeft = 33, kRearSurroundRight = 34;
    if (label == kRearSurroundLeft)
        return 5;
    if (label == kRearSurroundRight)
        return 6;
    return label;
}

UInt32 sUInt32BE(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

void sPutUInt32BE(std::vector<UInt8>& bytes, UInt32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(UInt8(value >> shift));
}

// A count that is no channel map of its own (0, or more channels than a map holds) gives none.
UInt16 sPlainCount(UInt32 count)
{
    return ((count == 0) || (count > 0xFF)) ? 0 : UInt16(count);
}

// The WAVE mask of descriptions that name speakers no layout of the table has, and the map that names none
// for them, when each label is a speaker bit's (1 to 18), none comes twice and they come in the order of
// their bits, as a mask's channels do; 0 otherwise.
UInt16 sUnnamedChannelMapOfLabels(const std::vector<UInt32>& labels, UInt32& mask)
{
    mask = 0;
    UInt32 previous = 0;
    for (UInt32 label : labels) {
        if ((label <= previous) || (label > kLastSpeakerBitLabel))
            return 0;
        previous = label;
        mask |= UInt32(1) << (label - 1);
    }
    const UInt16 channelMap = getWAVEChannelMapOfMask(mask, UInt16(labels.size()), nullptr);
    if (isUnnamedChannelMap(channelMap))
        return channelMap;
    mask = 0;
    return 0;
}

} // namespace

UInt16 channelMapFromAIFFChannelLayout(const CData& body, UInt32* unnamedMask)
{
    if (unnamedMask != nullptr)
        *unnamedMask = 0;
    // A tag or a bitmap needs only the header: ffmpeg writes its layouts as 12 bytes, without the empty
    // description our writer adds. Descriptions are read only as far as the body holds them.
    UInt32 size = body.getLength();
    if (size < kAIFFChannelLayoutHeaderSize)
        return 0;
    const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());
    UInt32 tag = sUInt32BE(bytes);

    if (tag == kLayoutTagUseDescriptions) {
        // Only the descriptions the body holds, whatever the count claims; more than a map has name none.
        UInt32 count = std::min(sUInt32BE(bytes + 8),
                                (size - kAIFFChannelLayoutHeaderSize) / kAIFFChannelDescriptionSize);
        if (count > 0xFF)
            return 0;
        std::vector<UInt32> labels;
        for (UInt32 index = 0; index < count; index++)
            labels.push_back(sSpeakerLabel(
                sUInt32BE(bytes + kAIFFChannelLayoutHeaderSize + index * kAIFFChannelDescriptionSize)));
        if (UInt16 channelMap = sChannelMapOfLabels(labels); channelMap != 0)
            return channelMap;
        UInt32 mask = 0;
        const UInt16 unnamed = sUnnamedChannelMapOfLabels(labels, mask);
        if ((unnamed != 0) && (unnamedMask != nullptr))
            *unnamedMask = mask;
        return unnamed;
    }
    if (tag == kLayoutTagUseBitmap) {
        // The bitmap's bits are WAVE's speaker bits, so it is read by the rule a WAVE mask is read by: a
        // layout it names, the bare count where it names mono's centre or stereo's pair, and otherwise the
        // count's map that names no speakers with the bitmap for its mask (an LFE alone is no mono, a front
        // left with an LFE no stereo pair). The count is the bitmap's: one naming other speakers than the
        // sound data has channels is set aside by the caller, as any layout of another count is. Bits past
        // the labelled speakers' are no WAVE speakers of the platform's: such a bitmap names none.
        const UInt32 bitmap = sUInt32BE(bytes + 4);
        if ((bitmap == 0) || ((bitmap >> kLastSpeakerBitLabel) != 0))
            return 0;
        const UInt16 channelMap = getWAVEChannelMapOfMask(bitmap, UInt16(std::popcount(bitmap)), nullptr);
        if (isUnnamedChannelMap(channelMap) && (unnamedMask != nullptr))
            *unnamedMask = bitmap;
        return channelMap;
    }
    if (((tag & 0xFFFF0000) == kLayoutTagDiscreteInOrder) || ((tag & 0xFFFF0000) == kLayoutTagUnknown))
        return sPlainCount(tag & 0xFFFF);
    for (const SLayoutTag& entry : kLayoutTags)
        if (entry.mTag == tag)
            return entry.mChannelMap;
    for (const SLayoutTag& entry : kReadOnlyLayoutTags)
        if (entry.mTag == tag)
            return entry.mChannelMap;
    return sPlainCount(tag & 0xFFFF);
}

CData aiffChannelLayoutFromChannelMap(UInt16 channelMap, UInt32 unnamedMask)
{
    std::vector<UInt8> bytes;
    const bool byDescription =
        std::find(std::begin(kLayoutsWrittenByDescription), std::end(kLayoutsWrittenByDescription),
                  channelMap) != std::end(kLayoutsWrittenByDescription);
    for (const SLayoutTag& entry : kLayoutTags) {
        if (byDescription || (entry.mChannelMap != channelMap))
            continue;
        sPutUInt32BE(bytes, entry.mTag);
        bytes.resize(kAIFFChannelLayoutMinimumSize, 0);
        return CData(bytes.data(), UInt32(bytes.size()));
    }
    // A layout without a tag, or whose tag is misread, names its speakers one by one.
    std::vector<UInt32> labels = sLabelsOfChannelMap(channelMap);
    if (labels.empty() && isUnnamedChannelMap(channelMap) &&
        (UInt32(std::popcount(unnamedMask)) == (channelMap & 0xFFu))) {
        // Speakers no layout has, each by its label; a mask of speakers past the labels' has no layout here.
        for (UInt32 bit = 1; bit != 0; bit <<= 1)
            if ((unnamedMask & bit) != 0)
                labels.push_back(sLabelOfSpeakerBit(bit));
        // A map of no channels has no speakers to describe.
        if (!labels.empty() && (labels.back() > kLastSpeakerBitLabel))
            labels.clear();
    }
    if (labels.empty())
        return CData();
    sPutUInt32BE(bytes, kLayoutTagUseDescriptions);
    sPutUInt32BE(bytes, 0);
    sPutUInt32BE(bytes, UInt32(labels.size()));
    for (UInt32 label : labels) {
        sPutUInt32BE(bytes, label);
        // Flags 0 (no coordinates) and three zero coordinates.
        bytes.resize(bytes.size() + kAIFFChannelDescriptionSize - 4, 0);
    }
    return CData(bytes.data(), UInt32(bytes.size()));
}
