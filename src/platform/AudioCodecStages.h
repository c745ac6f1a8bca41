// The converter's codec stages over libavcodec: a decoder that turns the input procedure's packets into
// frames of the working form, and an encoder that turns frames into packets for the caller's buffer.
#pragma once

#include "platform/AACChannelElements.h"
#include "platform/AudioConverterStages.h"

#include <memory>
#include <string>
#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace platform {

// The libavcodec codec ID (an AVCodecID) of a compressed format, 0 for none.
int getCodecIDForFormat(OSType formatID);

// Keeps libavcodec from writing to stderr, once for the program: its failures come back as statuses.
void quietenCodecLibrary();

// The layout of libavcodec's samples of a sample format (an AVSampleFormat); false for formats the
// converter doesn't read or write (64-bit integers).
bool getSampleLayoutForCodec(int sampleFormat, UInt32 channels, SSampleLayout& layout);

class CDecoderSource final : public CAudioFrameSource
{
public:
    // source: a completed description of a format the converter decodes.
    explicit CDecoderSource(const SAudioStreamFormat& source);
    ~CDecoderSource() override;
    CDecoderSource(const CDecoderSource&) = delete;
    CDecoderSource& operator=(const CDecoderSource&) = delete;

    // Reads the cookie and brings ioSource up to date with what it says (rate, channels, packet sizes).
    // Only before the first read.
    [[nodiscard]] SInt32 setCookie(const UInt8* cookie, size_t size, SAudioStreamFormat& ioSource);

    UInt32 getChannels() const override { return mChannels; }
    Float64 getSampleRate() const override { return mDecodedRate; }
    SInt32 read(const SAudioInputSupplier& supplier, double* out, UInt32 maxFrames,
                UInt32& produced) override;
    void reset() override;
    // What the decoder said of the last packet it refused; empty when none was.
    const std::string& getErrorText() const { return mErrorText; }
    // Opens the decoder and answers the channels it delivers, as getDecodedChannelLayout
    // (AudioFormatInfo.h) tells them.
    [[nodiscard]] SInt32 describeChannels(UInt32& channels, UInt32& channelMask);
    // Opens the decoder and answers the frames it makes of the packet, sent as the next, and the rate it
    // makes them at; only those the decoder hands out before it wants another packet. For
    // getFirstPacketDecodedFrames (AudioFormatInfo.h), on a decoder that has decoded nothing yet.
    [[nodiscard]] SInt32 countFramesOfPacket(const UInt8* bytes, size_t size, UInt32& frames, Float64& rate);

private:
    // Opens the decoder the first time; the failure of that again after it failed.
    SInt32 open();
    SInt32 openContext();
    // A context of the codec for the source, opened; the channels in the order the stream codes them, or
    // the decoder's own.
    SInt32 openDecoder(const AVCodec* codec, bool codedOrder);
    // Keeps the decoder's words for the error and answers kAudioConverterDecoderError.
    SInt32 decoderError(int error);
    SInt32 pullPackets(const SAudioInputSupplier& supplier, UInt32 wanted);
    // Enough packets for that many frames, one at least.
    SInt32 pullPacketsFor(const SAudioInputSupplier& supplier, UInt32 frames);
    SInt32 sendNextPacket();
    bool takeFrame();
    // IMA4 of more than two channels, which libavcodec's decoder refuses: the context is mono and each
    // channel's 34-byte packet of the next frame is decoded alone into mChannelSamples.
    bool splitsChannels() const;
    SInt32 decodeNextPacketByChannel();

    SAudioStreamFormat mSource;
    UInt32 mChannels;
    Float64 mDecodedRate;
    bool mRateKnown = false;
    std::vector<UInt8> mExtradata;
    AVCodecContext* mContext = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    bool mOpenFailed = false;
    // AAC channels taken in the order the program configuration lists them: the speakers it places them
    // on, and for each speaker in the order of the bits the channel that holds it. Empty and 0 otherwise.
    std::vector<UInt8> mChannelOrder;
    UInt32 mPlacedMask = 0;

    // The decoded frame being handed out.
    CSampleReader mFrameReader;
    const void* mFrameBases[kAudioConverterMaxChannels] = {};
    size_t mFramePosition = 0;
    size_t mFrameLength = 0;
    // A frame of one channel in a stream of two, or of two in a stream of one (an MP3 whose frames change
    // mode, or parts of one and two channels joined): as ffmpeg's conversion of the stream to its first
    // frame's channels plays it, one channel is played on both at half the power each, and two are mixed
    // into one, each at half the power.
    bool mFrameSpreadOnTwo = false;
    bool mFrameMixedIntoOne = false;

    // The packets the input procedure handed over, not sent to the decoder yet.
    SAudioBuffer mInputBuffer;
    const UInt8* mInputData = nullptr;
    size_t mInputSize = 0;
    const SAudioPacketDescription* mDescriptions = nullptr;
    UInt32 mPacketCount = 0;
    UInt32 mNextPacket = 0;
    // A packet copied with the zeroed tail the decoders read ahead into.
    std::vector<UInt8> mPacketBytes;
    std::vector<std::vector<SInt16>> mChannelSamples;

    bool mInputEnded = false;
    bool mFlushSent = false;
    bool mDrained = false;
    // An Apple Lossless packet was sent and no frame has come of it yet.
    bool mAwaitingFrame = false;
    std::string mErrorText;
};

// Bit-rate control modes: 0 constant, 1 long-term average, 2 variable constrained, 3 variable.
inline constexpr UInt32 kBitRateModeConstant = 0;
inline constexpr UInt32 kBitRateModeVariable = 3;
// The bit rate that asks for the encoder's recommended one.
inline constexpr UInt32 kRecommendedBitRate = 0xFFFFFFFF;

class CEncoderSink
{
public:
    // ioDestination: a completed description of a format the converter encodes; the encoder may change
    // what it says (Apple Lossless bit depth).
    CEncoderSink(const SAudioStreamFormat& source, SAudioStreamFormat& ioDestination);
    ~CEncoderSink();
    CEncoderSink(const CEncoderSink&) = delete;
    CEncoderSink& operator=(const CEncoderSink&) = delete;

    // Whether libavcodec has the encoder and takes the format; checked once at creation.
    [[nodiscard]] SInt32 check() const;

    [[nodiscard]] SInt32 setBitRateControlMode(UInt32 mode);
    [[nodiscard]] SInt32 setBitRate(UInt32 bitRate);
    [[nodiscard]] SInt32 setQuality(UInt32 quality);
    // AAC: the speakers the channels are (AACChannelElements.h), in the order of their bits.
    [[nodiscard]] SInt32 setChannelLayout(UInt32 speakers);
    UInt32 getBitRateControlMode() const { return mMode; }
    UInt32 getBitRate() const { return mBitRate; }
    UInt32 getQuality() const { return mQuality; }
    UInt32 getMaximumPacketSize() const;
    [[nodiscard]] SInt32 getCookie(std::vector<UInt8>& cookie);
    // Frames of priming before the input's first frame, and of padding after its last (known once the
    // encoder has been drained).
    [[nodiscard]] SInt32 getPrimeInfo(UInt32& leadingFrames, UInt32& trailingFrames);

    [[nodiscard]] SInt32 fill(const SAudioInputSupplier& supplier, CAudioFrameSource& source,
                              const SInt32* map, UInt32& ioPackets, SAudioBufferList& output,
                              SAudioPacketDescription* descriptions);
    void reset();

private:
    SInt32 open();
    SInt32 openContext();
    // A context beside mContext, of its rate and sample format; none when it can't be made.
    AVCodecContext* addChannelContext(const AVCodec* codec);
    // The contexts of an AAC layout coded through a program configuration, after mContext.
    SInt32 openAACElementContexts(const AVCodec* codec);
    // The bit rate (the share of a rate set, or the recommended one for the channels) or the quality.
    void setAACRate(AVCodecContext* context, UInt32 channels, SInt64 share) const;
    // An element's share of a bit rate set, by its channels.
    SInt64 getAACBitRateShare(const SAACProgramElement& element) const;
    SInt32 takeInput(const SAudioInputSupplier& supplier, CAudioFrameSource& source, const SInt32* map);
    SInt32 sendFrame(bool last);
    // The next packet of all channels into mPacket, and the end of input to every context.
    int receivePacket();
    void sendEnd();
    void freeContexts();

    SAudioStreamFormat mSource;
    SAudioStreamFormat mDestination;
    UInt32 mMode = kBitRateModeVariable;
    UInt32 mBitRate = kRecommendedBitRate;
    UInt32 mQuality = 127;
    SInt32 mCheck = kAudioConverterNoError;

    // AAC: the speakers, and their program configuration when AAC has no channel configuration for them.
    UInt32 mLayout = 0;
    const SAACProgramLayout* mProgram = nullptr;

    AVCodecContext* mContext = nullptr;
    // IMA4 of more than two channels, which libavcodec's encoder refuses: mContext codes channel 0 and
    // these the others, each alone (an IMA4 packet belongs to one channel); a frame's packets are joined
    // in channel order, as AIFF-C lays them out.
    // AAC through a program configuration: mContext codes the first element and these the others
    // (AACChannelElements.h); a frame's elements are joined into one frame.
    std::vector<AVCodecContext*> mChannelContexts;
    // The frame's channels each context codes, mContext's first, when there are several; kSilentChannel
    // for one that gets mSilence.
    static constexpr UInt8 kSilentChannel = 0xFF;
    std::vector<std::vector<UInt8>> mContextChannels;
    std::vector<UInt8> mSilence;
    AVPacket* mChannelPacket = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    CSampleWriter mFrameWriter;
    UInt32 mFrameSize = 0;
    UInt32 mFrameFill = 0;
    SInt64 mNextTime = 0;
    std::vector<double> mBlock;

    bool mPacketPending = false;
    size_t mPacketOffset = 0;
    bool mInputEnded = false;
    bool mFlushSent = false;
    bool mFinished = false;
    UInt64 mInputFrames = 0;
    UInt64 mPacketsOut = 0;
    UInt32 mPadding = 0;
};

} // namespace platform
