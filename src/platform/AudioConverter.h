// The audio converter: one object that turns a stream of one format into another, pulling its input
// through a procedure of the caller's. It converts
// - linear PCM into linear PCM of any sample type, width, byte order, interleaving, channel count and
//   sample rate (our own sample code, PCMSampleConversion.h; rates with libsoxr);
// - the compressed formats of AudioFormatInfo.h into linear PCM (libavcodec decoders);
// - linear PCM into AAC Low Complexity, Apple Lossless, IMA4, A-law and µ-law (libavcodec encoders).
//
// Packets: a linear PCM packet is one frame. Compressed input comes with one packet description per
// packet unless the format's packets all have its fixed byte size (A-law, µ-law, IMA4, QDesign, Qualcomm);
// a single packet needs none either. Compressed output gives one description per packet.
//
// Channels: by default output channel n takes input channel n, and channels the input doesn't have are
// silent; setChannelMap changes that (mono to stereo is {0, 0}).
//
// A converter is used by one thread at a time; the input procedure runs on the thread that calls fill.
#pragma once

#include "platform/AudioStreamFormat.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class CAudioFrameSource;
class CDecoderSource;
class CEncoderSink;
class CResamplingSource;
class CSampleWriter;
struct SAudioInputSupplier;

// Frames of priming the encoder put before the input, and of padding after its end.
struct SAudioPrimeInfo
{
    UInt32 mLeadingFrames = 0;
    UInt32 mTrailingFrames = 0;
};

// Rate-conversion qualities (setSampleRateConverterQuality).
inline constexpr UInt32 kAudioConverterQualityMax = 0x7F;
inline constexpr UInt32 kAudioConverterQualityHigh = 0x60;
inline constexpr UInt32 kAudioConverterQualityMedium = 0x40;
inline constexpr UInt32 kAudioConverterQualityLow = 0x20;
inline constexpr UInt32 kAudioConverterQualityMin = 0;

// AAC bit-rate control modes (setBitRateControlMode).
inline constexpr UInt32 kAudioBitRateModeConstant = 0;
inline constexpr UInt32 kAudioBitRateModeLongTermAverage = 1;
inline constexpr UInt32 kAudioBitRateModeVariableConstrained = 2;
inline constexpr UInt32 kAudioBitRateModeVariable = 3;
// The bit rate that asks for the encoder's recommended one.
inline constexpr UInt32 kAudioBitRateRecommended = 0xFFFFFFFF;

// Whether the AAC encoder works to the quality rather than to the bit rate: in variable mode, and in
// variable constrained mode without a bit rate. libavcodec's AAC encoder has no constant mode of its own:
// constant and long-term average both make a stream that keeps to the bit rate on average.
inline constexpr bool aacEncodesAtQuality(UInt32 mode, UInt32 bitRate)
{
    return (mode == kAudioBitRateModeVariable) ||
           ((mode == kAudioBitRateModeVariableConstrained) && (bitRate == kAudioBitRateRecommended));
}

class CAudioConverter
{
public:
    // A converter from source to destination, or kAudioConverterFormatNotSupported. The fields a format
    // fixes are completed (completeAudioStreamFormat); getInputFormat and getOutputFormat tell the result.
    [[nodiscard]] static SInt32 create(const SAudioStreamFormat& source,
                                       const SAudioStreamFormat& destination,
                                       std::unique_ptr<CAudioConverter>& converter);
    ~CAudioConverter();
    CAudioConverter(const CAudioConverter&) = delete;
    CAudioConverter& operator=(const CAudioConverter&) = delete;

    // Fills the output buffers with up to ioPacketCount packets of the destination format, calling the
    // input procedure as often as it needs input; ioPacketCount becomes the packets made, and each output
    // buffer's mDataByteSize the bytes they take. For compressed output, outPacketDescriptions (room for
    // ioPacketCount) receives one description per packet. 0 packets with status 0: the stream has ended.
    // A non-zero status of the input procedure (kAudioConverterInputDepleted among them) ends the call
    // and is returned, with the packets made before it counted.
    [[nodiscard]] SInt32 fill(AudioConverterInputProc inputProc, void* context, UInt32& ioPacketCount,
                              SAudioBufferList& output, SAudioPacketDescription* outPacketDescriptions);

    // Forgets all input and output in flight (before reading from another place in the stream); the
    // next fill starts afresh and reads input again after its end.
    void reset();

    // The descriptions as the converter works with them: completed, and brought up to date by a cookie.
    const SAudioStreamFormat& getInputFormat() const { return mSource; }
    const SAudioStreamFormat& getOutputFormat() const { return mDestination; }
    // Decoding: after a fill answered kAudioConverterDecoderError, the decoder's words for what it refused
    // (the codec's name first); empty otherwise.
    std::string getDecoderErrorText() const;

    // Decoding: the configuration that comes with the packets (AudioCodecCookies.h lists the forms).
    // Before the first fill; kAudioConverterBadCookie when it can't be read.
    [[nodiscard]] SInt32 setDecompressionCookie(const void* cookie, UInt32 size);

    // AAC encoding, before the first fill: the mode (0 to 3), the bit rate in bits per second (or
    // kAudioBitRateRecommended) and the quality (0 to 127). AudioEncoding.cpp tells how they map.
    [[nodiscard]] SInt32 setBitRateControlMode(UInt32 mode);
    [[nodiscard]] SInt32 setEncodeBitRate(UInt32 bitRate);
    [[nodiscard]] SInt32 setCodecQuality(UInt32 quality);
    // AAC encoding, before the first fill: the speakers the channels are, as WAVE's channel mask numbers
    // them, in the order of their bits (AACChannelElements.h); kAudioConverterBadPropertyValue for a set
    // of another count or one the encoder can't write. Unset, the channels are those their count stands
    // for.
    [[nodiscard]] SInt32 setOutputChannelLayout(UInt32 speakers);

    // The largest packet the output may hold, in bytes.
    [[nodiscard]] SInt32 getMaximumOutputPacketSize(UInt32& size) const;
    // Encoding to AAC (an ES descriptor) or Apple Lossless ('frma', 'alac' atom, terminator): the cookie
    // a file needs beside the packets. ioSize gives the room and becomes the size.
    [[nodiscard]] SInt32 getCompressionCookieSize(UInt32& size);
    [[nodiscard]] SInt32 getCompressionCookie(void* cookie, UInt32& ioSize);
    // Encoding: priming and padding frames (0 and 0 for other conversions).
    [[nodiscard]] SInt32 getPrimeInfo(SAudioPrimeInfo& info);

    // Rate conversion quality, 0 to 127 (kAudioConverterQualityMedium unless set); before the first fill.
    [[nodiscard]] SInt32 setSampleRateConverterQuality(UInt32 quality);
    // For each output channel, the input channel it takes, or -1 for silence; count = the output's
    // channels.
    [[nodiscard]] SInt32 setChannelMap(const SInt32* map, UInt32 count);

private:
    enum class EKind { kPCM, kDecode, kEncode };

    CAudioConverter(const SAudioStreamFormat& source, const SAudioStreamFormat& destination, EKind kind);
    void buildChain();
    CAudioFrameSource& getChainEnd();
    SInt32 fillPCM(const SAudioInputSupplier& supplier, UInt32& ioPacketCount, SAudioBufferList& output);

    SAudioStreamFormat mSource;
    SAudioStreamFormat mDestination;
    EKind mKind;
    std::unique_ptr<CAudioFrameSource> mInput;
    CDecoderSource* mDecoder = nullptr;
    std::unique_ptr<CResamplingSource> mResampler;
    std::unique_ptr<CEncoderSink> mEncoder;
    std::unique_ptr<CSampleWriter> mOutputWriter;
    std::vector<SInt32> mChannelMap;
    std::vector<double> mBlock;
    std::vector<void*> mOutputBases;
    UInt32 mRateQuality = kAudioConverterQualityMedium;
    bool mStarted = false;
};

} // namespace platform
