// The records the audio converter (AudioConverter.h) is described and fed with: a stream description, a
// packet description and a list of sample buffers, the format IDs and flags the code uses, and the
// statuses the converter answers with.
//
// Statuses are signed 32-bit values, 0 for success; callers above this layer turn a non-zero status into
// the result code 'OSSt' << 32 | status. Our own failures are four-character codes starting with "cv",
// so that a log line tells them from the input procedure's statuses, which the converter hands back
// unchanged.
#pragma once

#include "platform/Types.h"

namespace platform {

// What one stream of audio holds. A packet is the smallest unit the format is cut into: one frame for
// linear PCM, one coded block (1024 frames of AAC, 64 of IMA4, one sample per channel of A-law) for a
// codec. 0 in mBytesPerPacket says the packets vary in size and come with packet descriptions; 0 in
// mFramesPerPacket says the same of their frame counts.
struct SAudioStreamFormat
{
    Float64 mSampleRate = 0;
    OSType mFormatID = 0;
    UInt32 mFormatFlags = 0;
    UInt32 mBytesPerPacket = 0;
    UInt32 mFramesPerPacket = 0;
    UInt32 mBytesPerFrame = 0;
    UInt32 mChannelsPerFrame = 0;
    UInt32 mBitsPerChannel = 0;
    UInt32 mReserved = 0;
};
static_assert(sizeof(SAudioStreamFormat) == 40, "callers copy the stream description as 40 bytes");

// Format IDs (four-character codes).
inline constexpr OSType kAudioFormatLinearPCM = 'lpcm';
inline constexpr OSType kAudioFormatAACLowComplexity = 'aac ';
inline constexpr OSType kAudioFormatAACLowDelay = 'aacl';
inline constexpr OSType kAudioFormatAppleLossless = 'alac';
inline constexpr OSType kAudioFormatMPEGLayer3 = '.mp3';
inline constexpr OSType kAudioFormatALaw = 'alaw';
inline constexpr OSType kAudioFormatULaw = 'ulaw';
inline constexpr OSType kAudioFormatIMA4 = 'ima4';
inline constexpr OSType kAudioFormatQDesign2 = 'QDM2';
inline constexpr OSType kAudioFormatQualcommPureVoice = 'Qclp';

// Flags of linear PCM. An integer format without kAudioFlagSignedInteger is offset binary (unsigned).
// Samples narrower than their container sit in its low bits unless kAudioFlagAlignedHigh is set.
inline constexpr UInt32 kAudioFlagFloat = 1u << 0;
inline constexpr UInt32 kAudioFlagBigEndian = 1u << 1;
inline constexpr UInt32 kAudioFlagSignedInteger = 1u << 2;
inline constexpr UInt32 kAudioFlagPacked = 1u << 3;
inline constexpr UInt32 kAudioFlagAlignedHigh = 1u << 4;
inline constexpr UInt32 kAudioFlagNonInterleaved = 1u << 5;

// Flags of Apple Lossless: the bit depth of the source the stream was coded from.
inline constexpr UInt32 kAppleLosslessFlag16BitSource = 1;
inline constexpr UInt32 kAppleLosslessFlag20BitSource = 2;
inline constexpr UInt32 kAppleLosslessFlag24BitSource = 3;
inline constexpr UInt32 kAppleLosslessFlag32BitSource = 4;

// Where one packet lies in a buffer of packets. mVariableFramesInPacket is 0 when the packet holds the
// format's mFramesPerPacket frames.
struct SAudioPacketDescription
{
    SInt64 mStartOffset = 0;
    UInt32 mVariableFramesInPacket = 0;
    UInt32 mDataByteSize = 0;
};

// One buffer of samples: all channels interleaved, or one channel of a non-interleaved format.
struct SAudioBuffer
{
    UInt32 mChannels = 0;
    UInt32 mDataByteSize = 0;
    void* mData = nullptr;
};

// Buffers the caller owns: one for interleaved and compressed formats, one per channel for a
// non-interleaved format.
struct SAudioBufferList
{
    UInt32 mCount = 0;
    SAudioBuffer* mBuffers = nullptr;
};

// Supplies the converter with input, on the converter's call stack. Asked for ioPacketCount packets, it
// points the buffers of ioData at what it has (it may give fewer or more packets than asked), sets
// ioPacketCount to the packets given, and, when outPacketDescriptions is not null, points it at one
// description per packet (or leaves it null when the packets are of the format's fixed size). The data
// stays the procedure's and must stay in place until the next call. 0 packets with status 0 is the end of
// the input; a non-zero status ends the fill, which returns it with the output made so far.
using AudioConverterInputProc = SInt32 (*)(UInt32& ioPacketCount, SAudioBufferList& ioData,
                                           const SAudioPacketDescription** outPacketDescriptions,
                                           void* context);

// The converter's own statuses.
inline constexpr SInt32 kAudioConverterNoError = 0;
// The input procedure has nothing now but more will follow: the fill returns what it has with this status.
inline constexpr SInt32 kAudioConverterInputDepleted = SInt32('depl');
// The pair of formats (or one of them) is not one the converter handles.
inline constexpr SInt32 kAudioConverterFormatNotSupported = SInt32('cvfm');
// The property does not apply to this converter (an encoder property on a decoder, say).
inline constexpr SInt32 kAudioConverterPropertyNotSupported = SInt32('cvpr');
// A property value out of range, or a buffer too small for it.
inline constexpr SInt32 kAudioConverterBadPropertyValue = SInt32('cvvl');
// The property can't change once the converter has started converting.
inline constexpr SInt32 kAudioConverterPropertyLocked = SInt32('cvlk');
// A decompression cookie that can't be read.
inline constexpr SInt32 kAudioConverterBadCookie = SInt32('cvck');
// What the input procedure handed over does not hold what it claims: packet descriptions outside the
// buffer, none where packets vary in size, buffers that don't match the source format.
inline constexpr SInt32 kAudioConverterBadInput = SInt32('cvin');
// The output buffers don't match the destination format, or can't hold one packet.
inline constexpr SInt32 kAudioConverterBadOutput = SInt32('cvou');
// The codec library refused to start or to go on.
inline constexpr SInt32 kAudioConverterCodecFailed = SInt32('cvcd');
// The decoder found a packet it cannot decode (damaged data): the stream cannot go on as it was written.
// getDecoderErrorText tells the decoder's own words.
inline constexpr SInt32 kAudioConverterDecoderError = SInt32('cvdc');

// The channel count and sample rate limits of every format the converter accepts.
inline constexpr UInt32 kAudioConverterMaxChannels = 64;
inline constexpr Float64 kAudioConverterMaxSampleRate = 3072000;

// True for 'lpcm'.
constexpr bool isLinearPCM(const SAudioStreamFormat& format)
{
    return format.mFormatID == kAudioFormatLinearPCM;
}

} // namespace platform
