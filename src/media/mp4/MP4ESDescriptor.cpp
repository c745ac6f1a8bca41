#include "media/mp4/MP4ESDescriptor.h"

#include "platform/AudioCodecCookies.h"

namespace {

// The audio sampling frequencies by frequency index.
constexpr UInt32 kSampleRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};

UInt32 sReadBE32(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
}

} // namespace

bool parseMP4ESDescriptor(const UInt8* bytes, UInt32 length, SMP4AudioDescription& description)
{
    // The same parts the decoder's cookie gives it, so that a file is described as it decodes.
    platform::SESDescriptorParts parts;
    if (!platform::findESDescriptorParts(bytes, length, parts) || (parts.mSpecificLength < 2))
        return false;
    // Object type indication, stream type, buffer size (3 bytes), maximum and average bit rates.
    const UInt8* fields = bytes + parts.mDecoderConfig;
    if ((fields[0] != 0x40) || ((fields[1] & 0xFC) != 0x14))
        return false;

    UInt8 b0 = bytes[parts.mSpecific], b1 = bytes[parts.mSpecific + 1];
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
    description.mBitRatesOffset = UInt32(parts.mDecoderConfig) + 5;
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
