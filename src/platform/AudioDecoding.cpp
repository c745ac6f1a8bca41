// Decoding inside the audio converter: packets from the input procedure through a libavcodec decoder.
//
// AAC of a program configuration whose speakers libavcodec doesn't name (those of ffmpeg's own encoder, whose
// elements sit where no layout of libavcodec's has them): the channels are taken in the order the
// configuration lists them, each named by the kind and place of the element that carries it
// (AACChannelElements.h), and handed out in the order of their speakers' bits, as libavcodec hands out the
// layouts it names.
#include "platform/AACChannelElements.h"
#include "platform/AudioCodecCookies.h"
#include "platform/AudioCodecStages.h"
#include "platform/AudioFormatInfo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// A-law and µ-law packets are one frame each: runs of them go to the decoder together.
constexpr size_t kLawBytesPerSend = 8192;

UInt32 sAppleLosslessFlagsForBits(UInt32 bits)
{
    switch (bits) {
    case 20:
        return kAppleLosslessFlag20BitSource;
    case 24:
        return kAppleLosslessFlag24BitSource;
    case 32:
        return kAppleLosslessFlag32BitSource;
    default:
        return kAppleLosslessFlag16BitSource;
    }
}

UInt32 sAppleLosslessBitsForFlags(UInt32 flags)
{
    switch (flags) {
    case kAppleLosslessFlag20BitSource:
        return 20;
    case kAppleLosslessFlag24BitSource:
        return 24;
    case kAppleLosslessFlag32BitSource:
        return 32;
    default:
        return 16;
    }
}

// The frames at the start of the decoded frame that the decoder asks to leave out (manual skipping, see
// openDecoder), at most the frame's own.
size_t sSkippedFrames(const AVFrame& frame)
{
    const AVFrameSideData* skip = av_frame_get_side_data(&frame, AV_FRAME_DATA_SKIP_SAMPLES);
    if ((skip == nullptr) || (skip->size < 4) || (frame.nb_samples <= 0))
        return 0;
    return std::min<size_t>(AV_RL32(skip->data), size_t(frame.nb_samples));
}

} // namespace

bool getSampleLayoutForCodec(int sampleFormat, UInt32 channels, SSampleLayout& layout)
{
    SSampleLayout result;
    result.mChannels = channels;
    result.mInterleaved = (av_sample_fmt_is_planar(AVSampleFormat(sampleFormat)) == 0) || (channels == 1);
    switch (av_get_packed_sample_fmt(AVSampleFormat(sampleFormat))) {
    case AV_SAMPLE_FMT_U8:
        result.mKind = ESampleKind::kUnsignedInteger;
        result.mContainerBytes = 1;
        break;
    case AV_SAMPLE_FMT_S16:
        result.mContainerBytes = 2;
        break;
    case AV_SAMPLE_FMT_S32:
        result.mContainerBytes = 4;
        break;
    case AV_SAMPLE_FMT_FLT:
        result.mKind = ESampleKind::kFloat;
        result.mContainerBytes = 4;
        break;
    case AV_SAMPLE_FMT_DBL:
        result.mKind = ESampleKind::kFloat;
        result.mContainerBytes = 8;
        break;
    default:
        return false;
    }
    result.mValidBits = result.mContainerBytes * 8;
    layout = result;
    return true;
}

CDecoderSource::CDecoderSource(const SAudioStreamFormat& source)
    : mSource(source), mChannels(source.mChannelsPerFrame), mDecodedRate(source.mSampleRate)
{
    // Packets in an MPEG-4 file need their configuration; without a cookie it is made from the
    // description (ADTS packets carry their own, and the decoder reads it from them).
    switch (source.mFormatID) {
    case kAudioFormatAACLowComplexity:
    case kAudioFormatAACLowDelay:
        if (!makeAudioSpecificConfig((source.mFormatID == kAudioFormatAACLowDelay) ? 23 : 2,
                                     source.mSampleRate, source.mChannelsPerFrame, mExtradata))
            mExtradata.clear();
        break;
    case kAudioFormatAppleLossless: {
        SAppleLosslessConfiguration configuration;
        configuration.mFrameLength = source.mFramesPerPacket;
        configuration.mBitDepth = sAppleLosslessBitsForFlags(source.mFormatFlags);
        configuration.mChannels = source.mChannelsPerFrame;
        configuration.mSampleRate = UInt32(source.mSampleRate);
        mExtradata = makeAppleLosslessAtom(configuration);
        break;
    }
    default:
        break;
    }
}

CDecoderSource::~CDecoderSource()
{
    avcodec_free_context(&mContext);
    av_packet_free(&mPacket);
    av_frame_free(&mFrame);
}

SInt32 CDecoderSource::setCookie(const UInt8* cookie, size_t size, SAudioStreamFormat& ioSource)
{
    if ((mContext != nullptr) || mOpenFailed)
        return kAudioConverterPropertyLocked;
    SAudioStreamFormat updated = mSource;
    switch (mSource.mFormatID) {
    case kAudioFormatAACLowComplexity:
    case kAudioFormatAACLowDelay: {
        std::vector<UInt8> config;
        SAACConfiguration parsed;
        if (!findAudioSpecificConfig(cookie, size, config) ||
            !parseAudioSpecificConfig(config.data(), config.size(), parsed))
            return kAudioConverterBadCookie;
        updated.mSampleRate = parsed.mSampleRate;
        if (parsed.mChannels != 0)
            updated.mChannelsPerFrame = parsed.mChannels;
        updated.mFramesPerPacket = parsed.mFramesPerPacket;
        mExtradata = std::move(config);
        break;
    }
    case kAudioFormatAppleLossless: {
        std::vector<UInt8> atom;
        SAppleLosslessConfiguration parsed;
        if (!findAppleLosslessAtom(cookie, size, atom, parsed))
            return kAudioConverterBadCookie;
        if (parsed.mSampleRate != 0)
            updated.mSampleRate = parsed.mSampleRate;
        updated.mChannelsPerFrame = parsed.mChannels;
        updated.mFramesPerPacket = parsed.mFrameLength;
        updated.mFormatFlags = sAppleLosslessFlagsForBits(parsed.mBitDepth);
        mExtradata = std::move(atom);
        break;
    }
    case kAudioFormatQDesign2: {
        UInt32 bytesPerPacket = 0, framesPerPacket = 0, channels = 0, sampleRate = 0;
        if (!parseQDesign2Cookie(cookie, size, bytesPerPacket, framesPerPacket, channels, sampleRate))
            return kAudioConverterBadCookie;
        updated.mBytesPerPacket = bytesPerPacket;
        updated.mFramesPerPacket = framesPerPacket;
        updated.mChannelsPerFrame = channels;
        updated.mSampleRate = sampleRate;
        mExtradata.assign(cookie, cookie + size);
        break;
    }
    default:
        // The other formats carry no configuration.
        return kAudioConverterNoError;
    }
    if ((updated.mChannelsPerFrame == 0) || (updated.mChannelsPerFrame > kAudioConverterMaxChannels) ||
        !(updated.mSampleRate > 0) || !(updated.mSampleRate <= kAudioConverterMaxSampleRate))
        return kAudioConverterBadCookie;
    mSource = updated;
    mChannels = updated.mChannelsPerFrame;
    mDecodedRate = updated.mSampleRate;
    ioSource = updated;
    return kAudioConverterNoError;
}

SInt32 CDecoderSource::open()
{
    if (mContext != nullptr)
        return kAudioConverterNoError;
    // A context that failed to open must not be used (flushing one crashes): it is freed, and every
    // later read answers the failure.
    if (mOpenFailed)
        return kAudioConverterCodecFailed;
    SInt32 status = openContext();
    if (status != kAudioConverterNoError) {
        avcodec_free_context(&mContext);
        mOpenFailed = true;
    }
    return status;
}

SInt32 CDecoderSource::openContext()
{
    const AVCodec* codec = avcodec_find_decoder(AVCodecID(getCodecIDForFormat(mSource.mFormatID)));
    if (mPacket == nullptr)
        mPacket = av_packet_alloc();
    if (mFrame == nullptr)
        mFrame = av_frame_alloc();
    if ((codec == nullptr) || (mPacket == nullptr) || (mFrame == nullptr))
        return kAudioConverterCodecFailed;
    SInt32 status = openDecoder(codec, false);
    if (status != kAudioConverterNoError)
        return status;
    std::vector<UInt32> speakers;
    if (((mSource.mFormatID != kAudioFormatAACLowComplexity) &&
         (mSource.mFormatID != kAudioFormatAACLowDelay)) ||
        (mContext->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) ||
        !getAACProgramConfigSpeakers(mExtradata.data(), mExtradata.size(), speakers) ||
        (speakers.size() != size_t(mContext->ch_layout.nb_channels)) ||
        (av_sample_fmt_is_planar(mContext->sample_fmt) == 0) ||
        (av_opt_find(const_cast<AVClass**>(&codec->priv_class), "channel_order", nullptr, 0,
                     AV_OPT_SEARCH_FAKE_OBJ) == nullptr))
        return kAudioConverterNoError;
    // Opened again, to take the channels in the configuration's order.
    avcodec_free_context(&mContext);
    status = openDecoder(codec, true);
    if (status != kAudioConverterNoError)
        return status;
    if ((speakers.size() != size_t(mContext->ch_layout.nb_channels)) ||
        (av_sample_fmt_is_planar(mContext->sample_fmt) == 0))
        return kAudioConverterCodecFailed;
    // Each speaker in the order of the bits, from the channel that holds it.
    mPlacedMask = 0;
    for (UInt32 speaker : speakers)
        mPlacedMask |= speaker;
    mChannelOrder.clear();
    for (UInt32 bit = 1; bit != 0; bit <<= 1)
        for (size_t channel = 0; channel < speakers.size(); channel++)
            if (speakers[channel] == bit)
                mChannelOrder.push_back(UInt8(channel));
    return kAudioConverterNoError;
}

SInt32 CDecoderSource::openDecoder(const AVCodec* codec, bool codedOrder)
{
    mContext = avcodec_alloc_context3(codec);
    if (mContext == nullptr)
        return kAudioConverterCodecFailed;
    mContext->sample_rate = int(mSource.mSampleRate);
    bool split = splitsChannels();
    av_channel_layout_default(&mContext->ch_layout, split ? 1 : int(mSource.mChannelsPerFrame));
    if (mSource.mFormatID == kAudioFormatIMA4)
        mContext->block_align = int(mSource.mBytesPerPacket / (split ? mSource.mChannelsPerFrame : 1));
    if (!mExtradata.empty()) {
        mContext->extradata =
            static_cast<uint8_t*>(av_mallocz(mExtradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (mContext->extradata == nullptr)
            return kAudioConverterCodecFailed;
        std::memcpy(mContext->extradata, mExtradata.data(), mExtradata.size());
        mContext->extradata_size = int(mExtradata.size());
    }
    if (codedOrder && (av_opt_set(mContext, "channel_order", "coded", AV_OPT_SEARCH_CHILDREN) < 0))
        return kAudioConverterCodecFailed;
    // libavcodec's AAC decoder takes libfaac's name in a fill element for 1,024 frames of that encoder's
    // priming, and would leave them out of the frames it hands out next, past the packet that names it
    // where packets are shorter (960 frames): a decode that starts at the packet after it would then make
    // more of that packet than one that ran into it. The priming is left out of the naming packet's own
    // frames alone, which are all of it for the encoder's packets of 1,024.
    if ((mSource.mFormatID == kAudioFormatAACLowComplexity) || (mSource.mFormatID == kAudioFormatAACLowDelay))
        mContext->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    if (avcodec_open2(mContext, codec, nullptr) < 0)
        return kAudioConverterCodecFailed;
    return kAudioConverterNoError;
}

SInt32 CDecoderSource::describeChannels(UInt32& channels, UInt32& channelMask)
{
    channels = 0;
    channelMask = 0;
    SInt32 status = open();
    if (status != kAudioConverterNoError)
        return status;
    // The decoders read the channels from the configuration when they open (AAC's program configuration
    // element too), and put them in the order of their speakers' bits.
    const AVChannelLayout& layout = mContext->ch_layout;
    if ((layout.nb_channels <= 0) || (UInt32(layout.nb_channels) > kAudioConverterMaxChannels))
        return kAudioConverterBadCookie;
    channels = UInt32(layout.nb_channels);
    if ((layout.order == AV_CHANNEL_ORDER_NATIVE) && (layout.u.mask <= 0xFFFFFFFF))
        channelMask = UInt32(layout.u.mask);
    else
        channelMask = mPlacedMask;
    return kAudioConverterNoError;
}

SInt32 CDecoderSource::countFramesOfPacket(const UInt8* bytes, size_t size, UInt32& frames, Float64& rate)
{
    frames = 0;
    rate = mDecodedRate;
    SInt32 status = open();
    if (status != kAudioConverterNoError)
        return status;
    if ((bytes == nullptr) || (size == 0) || (size > size_t(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)))
        return kAudioConverterBadInput;
    mPacketBytes.assign(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::memcpy(mPacketBytes.data(), bytes, size);
    mPacket->data = mPacketBytes.data();
    mPacket->size = int(size);
    int result = avcodec_send_packet(mContext, mPacket);
    // What the decoder skips of its output (libavcodec's own skipping included) is never handed out: the
    // frames counted are the stream's.
    while (result >= 0) {
        result = avcodec_receive_frame(mContext, mFrame);
        if (result < 0)
            break;
        frames += UInt32(std::max(mFrame->nb_samples, 0)) - UInt32(sSkippedFrames(*mFrame));
        if (mFrame->sample_rate > 0)
            rate = mFrame->sample_rate;
        av_frame_unref(mFrame);
    }
    if (result != AVERROR(EAGAIN))
        return decoderError(result);
    return kAudioConverterNoError;
}

namespace {

// A decoder of the format, set up by the cookie alone; the formats whose cookie tells the stream.
SInt32 sMakeDecoderOfCookie(OSType formatID, const void* cookie, UInt32 size,
                            std::unique_ptr<CDecoderSource>& decoder)
{
    if ((formatID != kAudioFormatAACLowComplexity) && (formatID != kAudioFormatAACLowDelay) &&
        (formatID != kAudioFormatAppleLossless))
        return kAudioConverterFormatNotSupported;
    if ((cookie == nullptr) || (size == 0))
        return kAudioConverterBadCookie;
    quietenCodecLibrary();
    // Any rate and count: the cookie says what the stream has.
    SAudioStreamFormat format;
    format.mFormatID = formatID;
    format.mSampleRate = 44100;
    format.mChannelsPerFrame = 2;
    SInt32 status = completeAudioStreamFormat(format);
    if (status != kAudioConverterNoError)
        return status;
    decoder = std::make_unique<CDecoderSource>(format);
    return decoder->setCookie(static_cast<const UInt8*>(cookie), size, format);
}

} // namespace

SInt32 getDecodedChannelLayout(OSType formatID, const void* cookie, UInt32 size, UInt32& channels,
                               UInt32& channelMask)
{
    channels = 0;
    channelMask = 0;
    std::unique_ptr<CDecoderSource> decoder;
    SInt32 status = sMakeDecoderOfCookie(formatID, cookie, size, decoder);
    if (status != kAudioConverterNoError)
        return status;
    return decoder->describeChannels(channels, channelMask);
}

SInt32 getFirstPacketDecodedFrames(OSType formatID, const void* cookie, UInt32 cookieSize, const void* packet,
                                   UInt32 packetSize, UInt32& frames, Float64& sampleRate)
{
    frames = 0;
    sampleRate = 0;
    std::unique_ptr<CDecoderSource> decoder;
    SInt32 status = sMakeDecoderOfCookie(formatID, cookie, cookieSize, decoder);
    if (status != kAudioConverterNoError)
        return status;
    return decoder->countFramesOfPacket(static_cast<const UInt8*>(packet), packetSize, frames, sampleRate);
}

SInt32 CDecoderSource::pullPackets(const SAudioInputSupplier& supplier, UInt32 wanted)
{
    mInputBuffer = SAudioBuffer{mChannels, 0, nullptr};
    SAudioBufferList list{1, &mInputBuffer};
    const SAudioPacketDescription* descriptions = nullptr;
    UInt32 packets = wanted;
    mPacketCount = 0;
    mNextPacket = 0;
    SInt32 status = supplier.mProc(packets, list, &descriptions, supplier.mContext);
    if (status != kAudioConverterNoError)
        return status;
    if (packets == 0) {
        mInputEnded = true;
        return kAudioConverterNoError;
    }
    if ((list.mCount < 1) || (list.mBuffers == nullptr) || (list.mBuffers[0].mData == nullptr))
        return kAudioConverterBadInput;
    mInputData = static_cast<const UInt8*>(list.mBuffers[0].mData);
    mInputSize = list.mBuffers[0].mDataByteSize;
    if (descriptions == nullptr) {
        if (mSource.mBytesPerPacket > 0)
            packets = UInt32(std::min<size_t>(packets, mInputSize / mSource.mBytesPerPacket));
        else if (packets != 1)
            return kAudioConverterBadInput;
        if (packets == 0)
            return kAudioConverterBadInput;
    } else {
        for (UInt32 p = 0; p < packets; p++) {
            const SAudioPacketDescription& description = descriptions[p];
            if ((description.mStartOffset < 0) || (UInt64(description.mStartOffset) > mInputSize) ||
                (description.mDataByteSize > mInputSize - UInt64(description.mStartOffset)))
                return kAudioConverterBadInput;
        }
    }
    mDescriptions = descriptions;
    mPacketCount = packets;
    return kAudioConverterNoError;
}

SInt32 CDecoderSource::pullPacketsFor(const SAudioInputSupplier& supplier, UInt32 frames)
{
    UInt32 framesPerPacket = std::max<UInt32>(mSource.mFramesPerPacket, 1);
    return pullPackets(supplier, std::max<UInt32>(1, (frames + framesPerPacket - 1) / framesPerPacket));
}

SInt32 CDecoderSource::sendNextPacket()
{
    const UInt8* bytes = mInputData;
    size_t length = mInputSize;
    UInt32 count = 1;
    if (mDescriptions != nullptr) {
        bytes = mInputData + mDescriptions[mNextPacket].mStartOffset;
        length = mDescriptions[mNextPacket].mDataByteSize;
    } else if (mSource.mBytesPerPacket > 0) {
        if ((mSource.mFormatID == kAudioFormatALaw) || (mSource.mFormatID == kAudioFormatULaw))
            count = UInt32(std::clamp<size_t>(kLawBytesPerSend / mSource.mBytesPerPacket, 1,
                                              mPacketCount - mNextPacket));
        bytes = mInputData + size_t(mNextPacket) * mSource.mBytesPerPacket;
        length = size_t(count) * mSource.mBytesPerPacket;
    }
    if ((length == 0) || (length > size_t(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE))) {
        mNextPacket += count;
        return kAudioConverterNoError;
    }
    if (mPacketBytes.size() < length + AV_INPUT_BUFFER_PADDING_SIZE)
        mPacketBytes.resize(length + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(mPacketBytes.data(), bytes, length);
    std::memset(mPacketBytes.data() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    mPacket->data = mPacketBytes.data();
    mPacket->size = int(length);
    // IMA4 packets stand alone, as the format defines them. libavcodec carries each channel's predictor
    // over from the packet before when the header rounds to it, so that a decode started at a packet (a
    // positioned read) would differ from one that ran into it. Nothing waits in the decoder here: a
    // packet is only sent once its output is taken.
    if (mSource.mFormatID == kAudioFormatIMA4)
        avcodec_flush_buffers(mContext);
    int result = avcodec_send_packet(mContext, mPacket);
    if (result == AVERROR(EAGAIN))
        return kAudioConverterNoError;
    mNextPacket += count;
    // A packet the decoder refuses is damaged: going on would leave a hole in the audio that nobody is told
    // of, so the conversion stops here.
    if (result < 0)
        return decoderError(result);
    mAwaitingFrame = (mSource.mFormatID == kAudioFormatAppleLossless);
    return kAudioConverterNoError;
}

bool CDecoderSource::splitsChannels() const
{
    return (mSource.mFormatID == kAudioFormatIMA4) && (mSource.mChannelsPerFrame > 2) &&
           (mSource.mChannelsPerFrame <= kAudioConverterMaxChannels);
}

SInt32 CDecoderSource::decodeNextPacketByChannel()
{
    const UInt8* bytes = mInputData;
    size_t length = mInputSize;
    if (mDescriptions != nullptr) {
        bytes = mInputData + mDescriptions[mNextPacket].mStartOffset;
        length = mDescriptions[mNextPacket].mDataByteSize;
    } else {
        bytes = mInputData + size_t(mNextPacket) * mSource.mBytesPerPacket;
        length = mSource.mBytesPerPacket;
    }
    mNextPacket++;
    UInt32 channels = mSource.mChannelsPerFrame;
    size_t share = mSource.mBytesPerPacket / channels;
    if ((length != mSource.mBytesPerPacket) || (share == 0))
        return decoderError(AVERROR_INVALIDDATA);
    mChannelSamples.resize(channels);
    size_t frames = 0;
    if (mPacketBytes.size() < share + AV_INPUT_BUFFER_PADDING_SIZE)
        mPacketBytes.resize(share + AV_INPUT_BUFFER_PADDING_SIZE);
    for (UInt32 channel = 0; channel < channels; channel++) {
        std::memcpy(mPacketBytes.data(), bytes + channel * share, share);
        std::memset(mPacketBytes.data() + share, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        mPacket->data = mPacketBytes.data();
        mPacket->size = int(share);
        // Each packet stands alone (see sendNextPacket), and here the one before is another channel's.
        avcodec_flush_buffers(mContext);
        int result = avcodec_send_packet(mContext, mPacket);
        if (result >= 0)
            result = avcodec_receive_frame(mContext, mFrame);
        if (result < 0)
            return decoderError(result);
        if ((mFrame->format != AV_SAMPLE_FMT_S16P) && (mFrame->format != AV_SAMPLE_FMT_S16))
            return decoderError(AVERROR_BUG);
        if ((channel > 0) && (size_t(mFrame->nb_samples) != frames))
            return decoderError(AVERROR_INVALIDDATA);
        frames = size_t(std::max(mFrame->nb_samples, 0));
        const SInt16* samples = reinterpret_cast<const SInt16*>(mFrame->extended_data[0]);
        mChannelSamples[channel].assign(samples, samples + frames);
        if (!mRateKnown && (mFrame->sample_rate > 0)) {
            mDecodedRate = mFrame->sample_rate;
            mRateKnown = true;
        }
        av_frame_unref(mFrame);
    }
    SSampleLayout layout;
    if (!getSampleLayoutForCodec(AV_SAMPLE_FMT_S16P, channels, layout))
        return kAudioConverterCodecFailed;
    mFrameReader = CSampleReader(layout);
    for (UInt32 channel = 0; channel < channels; channel++)
        mFrameBases[channel] = mChannelSamples[channel].data();
    mFramePosition = 0;
    mFrameLength = frames;
    mFrameSpreadOnTwo = false;
    mFrameMixedIntoOne = false;
    return kAudioConverterNoError;
}

SInt32 CDecoderSource::decoderError(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof(text));
    mErrorText = std::string(mContext->codec->name) + ": " + text;
    return kAudioConverterDecoderError;
}

bool CDecoderSource::takeFrame()
{
    int channels = mFrame->ch_layout.nb_channels;
    SSampleLayout layout;
    if ((channels <= 0) || (mFrame->nb_samples <= 0) ||
        !getSampleLayoutForCodec(mFrame->format, UInt32(channels), layout))
        return false;
    mFrameReader = CSampleReader(layout);
    UInt32 bases = layout.mInterleaved ? 1 : std::min<UInt32>(UInt32(channels), kAudioConverterMaxChannels);
    bool placed = !layout.mInterleaved && (mChannelOrder.size() == bases);
    for (UInt32 b = 0; b < bases; b++)
        mFrameBases[b] = mFrame->extended_data[placed ? mChannelOrder[b] : b];
    mFramePosition = sSkippedFrames(*mFrame);
    mFrameLength = size_t(mFrame->nb_samples);
    mFrameSpreadOnTwo = (channels == 1) && (mChannels == 2);
    mFrameMixedIntoOne = (channels == 2) && (mChannels == 1);
    return true;
}

SInt32 CDecoderSource::read(const SAudioInputSupplier& supplier, double* out, UInt32 maxFrames,
                            UInt32& produced)
{
    produced = 0;
    SInt32 opened = open();
    if (opened != kAudioConverterNoError)
        return opened;
    while (produced < maxFrames) {
        if (mFramePosition < mFrameLength) {
            size_t count = std::min<size_t>(mFrameLength - mFramePosition, maxFrames - produced);
            double* frames = out + size_t(produced) * mChannels;
            if (mFrameMixedIntoOne) {
                double pair[2 * 256];
                for (size_t done = 0; done < count;) {
                    const size_t some = std::min<size_t>(count - done, 256);
                    mFrameReader.read(mFrameBases, mFramePosition + done, some, pair, 2);
                    for (size_t i = 0; i < some; i++)
                        frames[done + i] = (pair[2 * i] + pair[2 * i + 1]) * M_SQRT1_2;
                    done += some;
                }
            } else {
                mFrameReader.read(mFrameBases, mFramePosition, count, frames, mChannels);
            }
            if (mFrameSpreadOnTwo)
                for (size_t i = 0; i < count; i++)
                    frames[2 * i] = frames[2 * i + 1] = frames[2 * i] * M_SQRT1_2;
            mFramePosition += count;
            produced += UInt32(count);
            continue;
        }
        if (mDrained)
            break;
        if (splitsChannels()) {
            if (mNextPacket < mPacketCount) {
                SInt32 status = decodeNextPacketByChannel();
                if (status != kAudioConverterNoError)
                    return status;
                continue;
            }
            if (mInputEnded) {
                mDrained = true;
                break;
            }
            SInt32 status = pullPacketsFor(supplier, maxFrames - produced);
            if (status != kAudioConverterNoError)
                return status;
            continue;
        }
        int result = avcodec_receive_frame(mContext, mFrame);
        if (result == 0) {
            mAwaitingFrame = false;
            // The rate of the first frame is the stream's: the resampler after this stage is made for it.
            if (!mRateKnown && (mFrame->sample_rate > 0)) {
                mDecodedRate = mFrame->sample_rate;
                mRateKnown = true;
            }
            takeFrame();
            continue;
        }
        if ((result == AVERROR_EOF) || (mFlushSent && (result == AVERROR(EAGAIN)))) {
            mDrained = true;
            break;
        }
        if (result != AVERROR(EAGAIN))
            return decoderError(result);
        // The Apple Lossless decoder holds nothing back: a packet it takes and makes no frame of (one whose
        // elements end before a channel's) is damaged, and its frames, which the packet table and every
        // seek count, would be missing from the audio without a word.
        if (mAwaitingFrame)
            return decoderError(AVERROR_INVALIDDATA);
        // The decoder wants more input.
        if (mNextPacket < mPacketCount) {
            SInt32 status = sendNextPacket();
            if (status != kAudioConverterNoError)
                return status;
            continue;
        }
        if (mInputEnded) {
            avcodec_send_packet(mContext, nullptr);
            mFlushSent = true;
            continue;
        }
        SInt32 status = pullPacketsFor(supplier, maxFrames - produced);
        if (status != kAudioConverterNoError)
            return status;
    }
    return kAudioConverterNoError;
}

void CDecoderSource::reset()
{
    // An AAC decoder draws the noise of noise-substituted bands from a generator that runs on from packet
    // to packet, and a flush leaves it where the last decode stopped: a new decoder starts it as a decode
    // from the start does, so that every read from a packet makes the same noise there. An MPEG audio
    // decoder's flush leaves state of the frames before it too (the synthesis filter bank's place in its
    // ring), which a read of damaged frames from a position then decodes with.
    if ((mSource.mFormatID == kAudioFormatAACLowComplexity) ||
        (mSource.mFormatID == kAudioFormatAACLowDelay) || (mSource.mFormatID == kAudioFormatMPEGLayer3))
        avcodec_free_context(&mContext);
    if (mContext != nullptr)
        avcodec_flush_buffers(mContext);
    if (mFrame != nullptr)
        av_frame_unref(mFrame);
    mFramePosition = 0;
    mFrameLength = 0;
    mInputData = nullptr;
    mInputSize = 0;
    mDescriptions = nullptr;
    mPacketCount = 0;
    mNextPacket = 0;
    mInputEnded = false;
    mFlushSent = false;
    mDrained = false;
    mAwaitingFrame = false;
    mErrorText.clear();
}

} // namespace platform
