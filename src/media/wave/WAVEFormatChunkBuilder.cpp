/*
 * Builds the 'fmt ' body for a track to be written and picks the speaker mask that goes with it.
 * The mask comes from the same table the reader uses, searched by channel map, so layouts survive
 * a write and a read. The builder first derives tag, byte rate, block align and stored bits from
 * the codec, then appends them little-endian in their fixed order. The mask decides the tag for
 * integer PCM alone; the other codecs ignore it.
 */
#include "library/CAudioTrackMediaInfo.h"
#include "media/codecs/CDVIIntelIMAADPCMAudioCodec.h"
#include "media/files/ChunkBytes.h"
#include "media/wave/WAVEFormatChunk.h"

UInt32 getWAVEChannelMaskForChannelMap(UInt16 channelMap)
{
    for (const SWAVEChannelMaskMapping& mapping : getWAVEChannelMaskMappings())
        if (mapping.mChannelMap == channelMap)
            return mapping.mChannelMask;
    return 0;
}

UInt32 getWAVEChannelMaskToWrite(UInt16 channelMap, UInt16 channels, bool monoAndStereoMasks)
{
    if (UInt32 mask = getWAVEChannelMaskForChannelMap(channelMap))
        return mask;
    // A named layout without a mask (a matrix-encoded pair, say) is not plain mono or stereo.
    if (!monoAndStereoMasks || ((channelMap >> 8) != 0))
        return 0;
    constexpr UInt32 kFrontLeft = 0x1, kFrontRight = 0x2, kFrontCentre = 0x4;
    if (channels == 1)
        return kFrontCentre;
    if (channels == 2)
        return kFrontLeft | kFrontRight;
    return 0;
}

CData buildWAVEFormatChunk(const CAudioTrackMediaInfo& track, UInt32 channelMask)
{
    UInt16 channels = track.getChannels();
    Float32 sampleRate = track.getSampleRate();
    // A reserved (negative) rate has no value to write.
    UInt64 rate = (sampleRate > 0) ? UInt64(sampleRate) : 0;
    // A rate of 44099.7 is stored as 44100, while the byte rate below is worked out from 44099.
    UInt32 roundedRate = (sampleRate > 0) ? UInt32(sampleRate + 0.5f) : 0;
    UInt32 bits = track.getBits();

    UInt16 tag;
    UInt64 bytesPerSecond;
    UInt32 blockAlign;
    UInt16 storedBits;
    switch (track.getCodecTypeID()) {
    case CAudioTrackMediaInfo::kCodecTypeIntegerPCM:
        tag = (channelMask != 0) ? kWAVEFormatExtensible : kWAVEFormatPCM;
        // For 24-bit stereo at 44100 this gives 264600 bytes per second and a block align of 6.
        bytesPerSecond = UInt64(bits) * channels * rate / 8;
        blockAlign = UInt32(channels) * (bits / 8);
        storedBits = UInt16(bits);
        break;
    case 'alaw':
    case 'ulaw':
        tag = (track.getCodecTypeID() == 'alaw') ? kWAVEFormatALaw : kWAVEFormatMuLaw;
        bytesPerSecond = UInt64(channels) * rate;
        blockAlign = channels;
        storedBits = 8;
        break;
    case kDVIIntelIMAADPCMCodecID:
        tag = kWAVEFormatIMAADPCM;
        // Four bits a sample make half a byte, so stereo at 44100 gives 44100; the block headers
        // are not counted.
        bytesPerSecond = UInt64(channels) * rate / 2;
        blockAlign = CDVIIntelIMAADPCMAudioCodec::getBytesPerBlock(channels);
        storedBits = 4;
        break;
    default:
        return CData();
    }

    CChunkBytes body(EChunkByteOrder::kLittleEndian);
    body.appendUInt16(tag);
    body.appendUInt16(channels);
    body.appendUInt32(roundedRate);
    body.appendUInt32(UInt32(bytesPerSecond));
    body.appendUInt16(UInt16(blockAlign));
    body.appendUInt16(storedBits);
    if (tag == kWAVEFormatExtensible) {
        // The 22 extra bytes are the valid bits (2), the mask (4) and the sub-format (16), which
        // bring the body to 40.
        body.appendUInt16(22);
        body.appendUInt16(storedBits);
        body.appendUInt32(channelMask);
        body.appendBytes(kWAVEPCMSubFormat.data(), kWAVEPCMSubFormat.size());
    } else if (tag == kWAVEFormatIMAADPCM) {
        body.appendUInt16(2);
        body.appendUInt16(UInt16(CDVIIntelIMAADPCMAudioCodec::getFramesPerBlock()));
    } else
        body.appendUInt16(0);
    return body.getData();
}
