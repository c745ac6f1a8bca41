#include "media/mp4/MP4ESDescriptor.h"

namespace {

// The audio sampling frequencies by frequency index.
constexpr UInt32 kSampleRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};

// Reads a descriptor's tag and length at `at`: the position of its first contents byte and the length. The
// length is one to four bytes of seven bits each, every byte but the last with its top bit set (writers pad
// short lengths to four bytes with 0x80; a length of 128 or more needs two). False when the header isn't all
// there.
bool sReadDescriptorHeader(const UInt8* bytes, UInt32 length, UInt32 at, UInt8 tag, UInt32& contents,
                           UInt32& contentsLength)
{
    if ((length < 2) || (at > length - 2) || (bytes[at] != tag))
        return false;
    contentsLength = 0;
    for (UInt32 lengthAt = at + 1; (lengthAt < length) && (lengthAt <= at + 4); lengthAt++) {
        contentsLength = (contentsLength << 7) | (bytes[lengthAt] & 0x7Fu);
        if ((bytes[lengthAt] & 0x80) == 0) {
            contents = lengthAt + 1;
            return true;
        }
    }
    return false;
}

UInt32 sReadBE32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
}

} // namespace

bool parseMP4ESDescriptor(const UInt8* bytes, UInt32 length, SMP4AudioDescription& description)
{
    // ES descriptor: its length must fit the bytes after its length byte.
    UInt32 es, esLength;
    if (!sReadDescriptorHeader(bytes, length, 0, 3, es, esLength) || (esLength > length - (es - 1)))
        return false;
    // ES id (16 bits) and one flags byte, then the decoder configuration.
    UInt32 configuration, configurationLength;
    if (!sReadDescriptorHeader(bytes, length, es + 3, 4, configuration, configurationLength))
        return false;
    // Object type indication, stream type, buffer size (3 bytes), maximum and average bit rates.
    if (configuration + 13 > length)
        return false;
    const UInt8* fields = bytes + configuration;
    if ((fields[0] != 0x40) || ((fields[1] & 0xFC) != 0x14))
        return false;
    UInt32 specific, specificLength;
    if (!sReadDescriptorHeader(bytes, length, configuration + 13, 5, specific, specificLength))
        return false;
    if ((specificLength < 2) || (specificLength >= length - specific) ||
        (bytes[specific + specificLength] != 6))
        return false;

    UInt8 b0 = bytes[specific], b1 = bytes[specific + 1];
    UInt32 objectType = b0 >> 3;
    UInt32 frequencyIndex = ((UInt32(b0) << 8 | b1) >> 7) & 15;
    UInt32 channelConfiguration = (b1 >> 3) & 15;
    if (((objectType != 2) && (objectType != 23)) || (frequencyIndex > 12) || (channelConfiguration > 7))
        return false;
    description.mCodecID = (objectType == 2) ? 'mp4a' : 'aacl';
    description.mSampleRate = kSampleRates[frequencyIndex];
    description.mChannelConfiguration = channelConfiguration;
    description.mMaxBitRate = sReadBE32(fields + 5);
    description.mAverageBitRate = sReadBE32(fields + 9);
    description.mBitRatesOffset = configuration + 5;
    return true;
}

UInt16 getMP4ChannelMapForConfiguration(UInt32 configuration)
{
    // The layouts the decoder delivers: it puts the channels of every configuration in WAVE's order.
    switch (configuration) {
    case 1:
        return 0x0001;
    case 2:
        return 0x0002;
    case 3:
        return 0x0203; // "3 - L R C"
    case 4:
        return 0x0604; // "4 - L R C Cs"
    case 5:
        return 0x0505; // "5 - L R C Ls Rs"
    case 6:
        return 0x0106; // "5.1 - L R C LFE Ls Rs"
    case 7:
        // The decoder's 7.1 (as FFmpeg's decoder and ffprobe call it): the side pair after the rear pair.
        return 0x0308; // "7.1 - L R C LFE Ls Rs Rls Rrs"
    default:
        return 0;
    }
}
