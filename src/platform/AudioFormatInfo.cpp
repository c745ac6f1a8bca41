/*
 * Ties audio format codes to libavcodec codec IDs and answers what can be decoded or encoded,
 * under which name, and at which packet sizes and bit rates. One constant table drives the
 * lookups, and the libavcodec build in use has the last word on whether a codec is there. Linear
 * PCM has no row in that table, so the codec queries treat it as unknown, while naming and format
 * completion handle it on their own.
 */
#include "platform/AudioFormatInfo.h"

#include "platform/AudioCodecCookies.h"
#include "platform/AudioCodecStages.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdio>

namespace platform {

namespace {

struct SFormatEntry
{
    OSType mFormatID;
    AVCodecID mCodecID;
    const char* mName;
};

// Two AAC rows share one codec ID, so a codec ID can't be turned back into a single format; search
// by mFormatID. Names are UTF-8, with C2 B5 being the micro sign.
constexpr SFormatEntry kFormats[] = {
    {kAudioFormatAACLowComplexity, AV_CODEC_ID_AAC, "AAC Low Complexity"},
    {kAudioFormatAACLowDelay, AV_CODEC_ID_AAC, "AAC Low Delay"},
    {kAudioFormatAppleLossless, AV_CODEC_ID_ALAC, "Apple Lossless"},
    {kAudioFormatMPEGLayer3, AV_CODEC_ID_MP3, "MPEG Layer 3"},
    {kAudioFormatALaw, AV_CODEC_ID_PCM_ALAW, "A-law 2:1"},
    {kAudioFormatULaw, AV_CODEC_ID_PCM_MULAW, "\xC2\xB5-law 2:1"},
    {kAudioFormatIMA4, AV_CODEC_ID_ADPCM_IMA_QT, "IMA 4:1"},
    {kAudioFormatQDesign2, AV_CODEC_ID_QDM2, "QDesign Music 2"},
    {kAudioFormatQualcommPureVoice, AV_CODEC_ID_QCELP, "Qualcomm PureVoice"},
};

// The standard bit rates offered for AAC, in kbit/s.
constexpr UInt32 kAACBitRates[] = {8,  12, 16,  20,  24,  28,  32,  40,  48,  56,  64, 72,
                                   80, 96, 112, 128, 144, 160, 192, 224, 256, 288, 320};

// Returns a pointer into the static table, which callers don't own, or null when the format has no
// row.
const SFormatEntry* sFindFormat(OSType formatID)
{
    for (const SFormatEntry& entry : kFormats)
        if (entry.mFormatID == formatID)
            return &entry;
    return nullptr;
}

} // namespace

int getCodecIDForFormat(OSType formatID)
{
    const SFormatEntry* entry = sFindFormat(formatID);
    return (entry != nullptr) ? int(entry->mCodecID) : int(AV_CODEC_ID_NONE);
}

// Gives 'abcd' for 0x61626364, but 0x00000001 for the value 1. The longest result is ten
// characters plus the terminator, which fits the buffer.
std::string describeFormatID(OSType formatID)
{
    char text[16];
    bool printable = true;
    for (int shift = 24; shift >= 0; shift -= 8) {
        UInt8 byte = UInt8(formatID >> shift);
        // One byte outside 0x20 to 0x7E switches the whole code to hex. A zero byte printed with
        // %c would otherwise end the returned string early.
        printable = printable && (byte >= 0x20) && (byte < 0x7F);
    }
    if (printable)
        std::snprintf(text, sizeof(text), "'%c%c%c%c'", char(formatID >> 24), char(formatID >> 16),
                      char(formatID >> 8), char(formatID));
    else
        std::snprintf(text, sizeof(text), "0x%08X", unsigned(formatID));
    return text;
}

std::string getAudioFormatName(OSType formatID)
{
    if (formatID == kAudioFormatLinearPCM)
        return "Linear PCM";
    const SFormatEntry* entry = sFindFormat(formatID);
    return (entry != nullptr) ? entry->mName : describeFormatID(formatID);
}

bool canDecodeAudioFormat(OSType formatID)
{
    const SFormatEntry* entry = sFindFormat(formatID);
    return (entry != nullptr) && (avcodec_find_decoder(entry->mCodecID) != nullptr);
}

bool canEncodeAudioFormat(OSType formatID)
{
    // libavcodec's AAC encoder makes Low Complexity only.
    const SFormatEntry* entry = sFindFormat(formatID);
    // The named formats are refused even if the libavcodec build has an encoder for their codec.
    // Low Delay needs its own test because its codec ID is the same as Low Complexity's.
    return (entry != nullptr) && (formatID != kAudioFormatAACLowDelay) &&
           (formatID != kAudioFormatMPEGLayer3) && (formatID != kAudioFormatQDesign2) &&
           (formatID != kAudioFormatQualcommPureVoice) && (avcodec_find_encoder(entry->mCodecID) != nullptr);
}

std::vector<OSType> getDecodableAudioFormats()
{
    std::vector<OSType> formats;
    for (const SFormatEntry& entry : kFormats)
        if (canDecodeAudioFormat(entry.mFormatID))
            formats.push_back(entry.mFormatID);
    return formats;
}

std::vector<OSType> getEncodableAudioFormats()
{
    std::vector<OSType> formats;
    for (const SFormatEntry& entry : kFormats)
        if (canEncodeAudioFormat(entry.mFormatID))
            formats.push_back(entry.mFormatID);
    return formats;
}

// Fills in the fields that follow from the format ID, sample rate and channel count, editing the
// description in place. An unsupported format returns an error and leaves it unchanged.
SInt32 completeAudioStreamFormat(SAudioStreamFormat& format)
{
    UInt32 channels = format.mChannelsPerFrame;
    switch (format.mFormatID) {
    case kAudioFormatLinearPCM:
        // A frame size set by the caller stays, so samples padded to a wider container survive.
        // Otherwise bits round up to whole bytes: 20-bit stereo gives 3 bytes per channel, so 6
        // per frame interleaved and 3 non-interleaved, where each buffer holds one channel.
        if (format.mBytesPerFrame == 0) {
            UInt32 perChannel = (format.mBitsPerChannel + 7) / 8;
            format.mBytesPerFrame =
                ((format.mFormatFlags & kAudioFlagNonInterleaved) != 0) ? perChannel : perChannel * channels;
        }
        format.mBytesPerPacket = format.mBytesPerFrame;
        format.mFramesPerPacket = 1;
        return kAudioConverterNoError;
    case kAudioFormatALaw:
    case kAudioFormatULaw:
        format = SAudioStreamFormat{format.mSampleRate, format.mFormatID, 0, channels, 1,
                                    channels,           channels,         8, 0};
        return kAudioConverterNoError;
    // Each channel's packet is a 2-byte header and 32 bytes of 4-bit samples, hence 34 bytes for
    // 64 frames; stereo takes 68.
    case kAudioFormatIMA4:
        format =
            SAudioStreamFormat{format.mSampleRate, format.mFormatID, 0, 34 * channels, 64, 0, channels, 0, 0};
        return kAudioConverterNoError;
    case kAudioFormatAACLowComplexity:
        // 960 is kept as the one alternative; anything else, zero included, becomes 1024.
        format.mFramesPerPacket = (format.mFramesPerPacket == 960) ? 960 : 1024;
        break;
    case kAudioFormatAACLowDelay:
        format.mFramesPerPacket = (format.mFramesPerPacket == 480) ? 480 : 512;
        break;
    case kAudioFormatAppleLossless:
        if ((format.mFramesPerPacket == 0) || (format.mFramesPerPacket > kAppleLosslessMaxFrameLength))
            format.mFramesPerPacket = 4096;
        break;
    case kAudioFormatMPEGLayer3:
        // Rates below 32 kHz use the half-length MPEG-2 frame: 22050 gives 576, 44100 gives 1152.
        format.mFramesPerPacket = (format.mSampleRate < 32000) ? 576 : 1152;
        break;
    case kAudioFormatQualcommPureVoice:
        // Full-rate packets of 35 bytes, 20 ms at 8 kHz.
        if (format.mBytesPerPacket == 0)
            format.mBytesPerPacket = 35;
        if (format.mFramesPerPacket == 0)
            format.mFramesPerPacket = 160;
        format.mBytesPerFrame = 0;
        format.mBitsPerChannel = 0;
        return kAudioConverterNoError;
    case kAudioFormatQDesign2:
        // The cookie says the packet size.
        format.mBytesPerFrame = 0;
        format.mBitsPerChannel = 0;
        return kAudioConverterNoError;
    default:
        return kAudioConverterFormatNotSupported;
    }
    // Formats that break out of the switch have packets of varying size, which zero stands for.
    // Apple Lossless keeps its flags, since in Core Audio's convention they carry the source bit
    // depth.
    format.mBytesPerPacket = 0;
    format.mBytesPerFrame = 0;
    format.mBitsPerChannel = 0;
    if (format.mFormatID != kAudioFormatAppleLossless)
        format.mFormatFlags = 0;
    return kAudioConverterNoError;
}

UInt32 getAppleLosslessChannelLayout(UInt32 channels)
{
    // The encoder's layouts are the decoder's: one table serves both.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_ALAC);
    // The list ends with an entry of zero channels. The first native-order layout with the right
    // count wins, and 0 means no encoder or no match.
    for (const AVChannelLayout* offered = (codec != nullptr) ? codec->ch_layouts : nullptr;
         (offered != nullptr) && (offered->nb_channels != 0); offered++)
        if ((UInt32(offered->nb_channels) == channels) && (offered->order == AV_CHANNEL_ORDER_NATIVE))
            return UInt32(offered->u.mask & 0x3FFFF);
    return 0;
}

SInt32 getAvailableEncodeBitRates(OSType formatID, Float64 sampleRate, UInt32 channels,
                                  std::vector<UInt32>& bitRates)
{
    // Cleared before any check, so a failed call also leaves the list empty. Success with an empty
    // list means the format has no bit rate to choose.
    bitRates.clear();
    if (!canEncodeAudioFormat(formatID))
        return kAudioConverterFormatNotSupported;
    if (formatID != kAudioFormatAACLowComplexity)
        return kAudioConverterNoError;
    // A frame of 1024 frames holds at most 6144 bits per channel.
    Float64 highest = 6144.0 * channels * sampleRate / 1024;
    // Keeps rates from 8 kbit/s per channel up to the frame limit. Mono at 8000 Hz has a limit of
    // 6144 * 8000 / 1024 = 48000, so 8 to 48 kbit/s are offered; stereo at 44100 Hz allows 529200,
    // so 16 to 320 are.
    for (UInt32 rate : kAACBitRates)
        if ((rate * 1000.0 >= 8000.0 * channels) && (rate * 1000.0 <= highest))
            bitRates.push_back(rate * 1000);
    return kAudioConverterNoError;
}

} // namespace platform
