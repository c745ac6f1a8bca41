#include "media/wave/WAVEFormatChunk.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/UnnamedChannelMaps.h"
#include "media/codecs/CDVIIntelIMAADPCMAudioCodec.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <bit>
#include <cstdio>

const WAVESubFormat kWAVEPCMSubFormat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                         0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
const WAVESubFormat kWAVEIEEEFloatSubFormat = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

namespace {

constexpr SWAVEChannelMaskMapping kChannelMaskMappings[] = {
    {7, 0x203},
    {11, 0x103},
    {12, 0x102},
    {15, 0x204},
    {48, 0x202},
    {51, 0x504},
    {55, 0x505},
    {59, 0x105},
    {63, 0x106},
    {255, 0x108},
    {259, 0x403},
    {263, 0x604},
    {267, 0x104},
    {271, 0x205},
    {319, 0x107},
    // FL FR FC LFE SL SR: 5.1 with side surrounds, as ffmpeg writes the 5.1 it decodes.
    {1551, 0x706},
    // FL FR FC LFE BL BR SL SR: the 7.1 of FLAC, Vorbis and the MPEG-4 decoders.
    {1599, 0x308},
    // The layouts AAC carries through program configurations, in the order its decoders give them: the
    // hexagon (FL FR FC BL BR BC), 7.0 (FL FR FC BL BR SL SR) and the octagon (both and BC).
    {311, 0x806},
    {1591, 0x707},
    {1847, 0x908},
    // The rest of ffmpeg's named layouts up to 8 channels, whose side pair stands without a back pair:
    // quad(side), 5.0(side), 6.0, 6.0(front), 6.1 (what ffmpeg writes for 7 channels, and FLAC's order of
    // them), 6.1(front), 7.0(front) and 7.1(wide-side); and a 5.1 with a top centre.
    {0x603, 0x904},
    {0x607, 0x905},
    {0x707, 0x906},
    {0x6C3, 0xA06},
    {0x70F, 0x807},
    {0x6CB, 0x907},
    {0x6C7, 0xA07},
    {0x6CF, 0xC08},
    {0x83F, 0xB07},
};

// Offsets of the body's fields.
constexpr UInt32 kFormatTagOffset = 0;
constexpr UInt32 kChannelsOffset = 2;
constexpr UInt32 kSampleRateOffset = 4;
constexpr UInt32 kBytesPerSecondOffset = 8;
constexpr UInt32 kBlockAlignOffset = 12;
constexpr UInt32 kBitsPerSampleOffset = 14;
// A body that holds the extra-size field states its bits per sample; an older one leaves them to be
// worked out from the byte rate.
constexpr UInt32 kBodyWithExtraSize = 18;
constexpr UInt32 kValidBitsOffset = 18;
constexpr UInt32 kChannelMaskOffset = 20;
constexpr UInt32 kSubFormatOffset = 24;
constexpr UInt32 kExtensibleBodySize = 40;

UInt16 sUInt16(const UInt8* bytes, UInt32 offset)
{
    return UInt16(bytes[offset] | (bytes[offset + 1] << 8));
}

UInt32 sUInt32(const UInt8* bytes, UInt32 offset)
{
    return UInt32(bytes[offset]) | (UInt32(bytes[offset + 1]) << 8) | (UInt32(bytes[offset + 2]) << 16) |
           (UInt32(bytes[offset + 3]) << 24);
}

CString sMaskText(UInt32 channelMask)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(channelMask));
    return CString(text);
}

// Integer PCM of a container width (whole bytes, at most 32 bits).
void sSetIntegerPCM(CAudioTrackMediaInfo& track, UInt8 containerBits)
{
    track.setCodecTypeID('NONE');
    track.setBits(containerBits);
    track.setDataIsBigEndian(false);
    track.setDataIsOffsetBinary(containerBits == 8);
}

} // namespace

std::span<const SWAVEChannelMaskMapping> getWAVEChannelMaskMappings()
{
    return kChannelMaskMappings;
}

UInt16 getWAVEChannelMapFromChannelMask(UInt32 channelMask)
{
    for (const SWAVEChannelMaskMapping& mapping : kChannelMaskMappings)
        if (mapping.mChannelMask == channelMask)
            return mapping.mChannelMap;
    return 0;
}

UInt16 getWAVEChannelMapOfMask(UInt32 channelMask, UInt16 channels, CString* setAside)
{
    if (channelMask == 0)
        return channels;
    if (UInt32(std::popcount(channelMask)) != channels) {
        // A mask of other speakers than channels would have the frames cut at the wrong width; the
        // count is what the samples are stored by.
        if (setAside != nullptr)
            *setAside = CString("its channel mask ") + CString(sMaskText(channelMask)) + CString(" names ") +
                        CString(UInt32(std::popcount(channelMask))) + CString(" speakers for ") +
                        CString(UInt32(channels)) + CString(" channels; the mask is set aside");
        return channels;
    }
    if (UInt16 mapped = getWAVEChannelMapFromChannelMask(channelMask))
        return mapped;
    // The speakers a plain count stands for.
    if (((channels == 1) && (channelMask == 0x4)) || ((channels == 2) && (channelMask == 0x3)))
        return channels;
    return getUnnamedChannelMap(channels);
}

UInt32 readWAVEFormatChunk(const CData& body, CAudioTrackMediaInfo& track)
{
    if (body.getLength() < kBitsPerSampleOffset + 2)
        return 0;
    const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());
    UInt16 formatTag = sUInt16(bytes, kFormatTagOffset);
    UInt16 channels = sUInt16(bytes, kChannelsOffset);
    UInt32 sampleRate = sUInt32(bytes, kSampleRateOffset);
    UInt32 bytesPerSecond = sUInt32(bytes, kBytesPerSecondOffset);
    UInt16 blockAlign = sUInt16(bytes, kBlockAlignOffset);

    // The codecs divide by all three: a file without them has no audio we could place.
    if ((channels == 0) || (channels > 255) || (sampleRate == 0))
        return 0;
    UInt32 bits;
    if (body.getLength() >= kBodyWithExtraSize)
        bits = sUInt16(bytes, kBitsPerSampleOffset);
    else {
        bits = ((bytesPerSecond / sampleRate) / channels) * 8;
        if (bits == 0)
            return 0;
    }

    UInt32 formatBits = bits;
    UInt16 channelMap = channels;
    UInt32 channelMask = 0;
    if ((formatTag == kWAVEFormatExtensible) && (body.getLength() >= kExtensibleBodySize)) {
        const UInt8* subFormat = bytes + kSubFormatOffset;
        if (std::equal(kWAVEPCMSubFormat.begin(), kWAVEPCMSubFormat.end(), subFormat)) {
            UInt32 validBits = sUInt16(bytes, kValidBitsOffset) & 0xFF;
            // The container width is the block's share of one channel: valid bits fewer than it (20 in 24)
            // still fill whole container samples.
            UInt32 containerBits = ((blockAlign != 0) && (blockAlign % channels == 0))
                                       ? (blockAlign / channels) * 8
                                       : (std::max(validBits, bits) + 7) / 8 * 8;
            if ((validBits == 0) || (validBits > 32) || (containerBits < validBits) || (containerBits > 32))
                return 0;
            sSetIntegerPCM(track, UInt8(containerBits));
            formatBits = containerBits;
        } else if (std::equal(kWAVEIEEEFloatSubFormat.begin(), kWAVEIEEEFloatSubFormat.end(), subFormat))
            formatTag = kWAVEFormatIEEEFloat;
        else
            return 0;
        // The mask names the speakers of float samples as much as of integers.
        CString setAside;
        channelMask = sUInt32(bytes, kChannelMaskOffset);
        channelMap = getWAVEChannelMapOfMask(channelMask, channels, &setAside);
        if (!setAside.isEmpty())
            logMessage(CString("WAVE Media File - ") + setAside);
    }

    switch (formatTag) {
    case kWAVEFormatExtensible:
        if (body.getLength() >= kExtensibleBodySize)
            break;
        [[fallthrough]];
    default:
        logMessage(CString("WAVE Media File - Unknown data format: ") + CString(UInt32(formatTag)));
        return 0;
    case kWAVEFormatPCM:
        if ((bits == 0) || (bits > 32))
            return 0;
        // Samples narrower than their bytes (12 bits in 2) are stored in whole bytes.
        sSetIntegerPCM(track, UInt8((bits + 7) / 8 * 8));
        break;
    case kWAVEFormatIEEEFloat:
        if (bits != 32)
            return 0;
        track.setCodecTypeID('fl32');
        track.setBits(32);
        track.setDataIsBigEndian(false);
        formatBits = 32;
        break;
    case kWAVEFormatALaw:
    case kWAVEFormatMuLaw:
        track.setCodecTypeID((formatTag == kWAVEFormatALaw) ? 'alaw' : 'ulaw');
        track.setBits(16);
        track.setDataIsBigEndian(true);
        break;
    case kWAVEFormatIMAADPCM: {
        // The codec reads the block size from this body; one it can't cut blocks by is not taken, as its
        // samples would come out as noise.
        SIMAADPCMBlockLayout layout;
        CString reason;
        if (!readIMAADPCMBlockLayout(body, channels, layout, &reason)) {
            logMessage(CString("WAVE Media File - ") + reason);
            return 0;
        }
        track.setCodecTypeID(kWAVEIMAADPCMCodecID);
        track.setBits(16);
        break;
    }
    case kWAVEFormatGSM610:
        track.setCodecTypeID(kWAVEGSM610CodecID);
        track.setBits(16);
        track.setDataIsBigEndian(true);
        formatBits = 16;
        break;
    case kWAVEFormatMPEG:
        track.setCodecTypeID(kWAVEMPEGCodecID);
        track.setBits(16);
        formatBits = 16;
        break;
    }
    if (formatBits == 0)
        return 0;

    track.setChannelMap(channelMap);
    // Speakers no layout has are named by the mask alone: it goes with the track.
    track.setChannelMask(isUnnamedChannelMap(channelMap) ? channelMask : 0);
    track.setSampleRate(Float32(sampleRate));
    UInt32 bitRate = bytesPerSecond * 8;
    if (bitRate == 0) {
        Float64 computed = Float64(sampleRate) * channels * formatBits;
        bitRate = (computed >= 4294967295.0) ? 0xFFFFFFFF : UInt32(computed);
    }
    track.setBitRate(bitRate);
    return formatBits;
}
