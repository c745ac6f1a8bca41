// Encoding inside the audio converter: frames from the chain through a libavcodec encoder, packets out.
//
// AAC bit-rate control (aacEncodesAtQuality): modes 0 (constant) and 1 (long-term average) encode at the
// bit rate set, both keeping to it on average since the encoder has no constant mode, and so does mode 2
// (variable constrained) when a bit rate is set; mode 3 (variable), and mode 2 without a bit rate, encode
// at a quality instead: 'quality' 0 to 127 becomes libavcodec's AAC quality scale 0.1 to 2.0
// (0.1 + 1.9 × quality / 127). The recommended bit rate is 64 kbit/s per channel, less at low sample
// rates where a frame can't hold that much.
//
// AAC speakers (setChannelLayout): a layout of a channel configuration goes through one encoder; the others
// through an encoder per element (AACChannelElements.h), sharing the bit rate by their channels, their
// frames joined into one (AACFrameJoining.h) and described by our own program configuration.
#include "platform/AACFrameJoining.h"
#include "platform/AudioCodecCookies.h"
#include "platform/AudioCodecStages.h"
#include "platform/AudioConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {

namespace {

// Bytes one AAC frame may take per channel (6144 bits).
constexpr UInt32 kAACMaxBytesPerChannel = 768;
constexpr UInt32 kAACMinBitRate = 8000;

UInt32 sAACMaxBitRate(Float64 sampleRate, UInt32 channels)
{
    return UInt32(
        std::min<Float64>(Float64(kAACMaxBytesPerChannel) * 8 * channels * sampleRate / 1024, 4.0e9));
}

UInt32 sAACRecommendedBitRate(Float64 sampleRate, UInt32 channels)
{
    return std::min<UInt32>(64000 * channels, sAACMaxBitRate(sampleRate, channels) / 2);
}

bool sIsAACTableRate(Float64 sampleRate)
{
    for (UInt32 index = 0; index < 13; index++)
        if (getMPEG4SampleRate(index) == sampleRate)
            return true;
    return false;
}

// The bits an Apple Lossless stream is coded with: the destination's flags when they say, else the
// source's bits. libavcodec codes 16 and 24 bits; 20-bit sources go into 24 bits without loss, 32-bit
// ones would lose their low byte and are refused. 0 for refused.
UInt32 sAppleLosslessBits(const SAudioStreamFormat& source, const SAudioStreamFormat& destination)
{
    switch (destination.mFormatFlags) {
    case kAppleLosslessFlag16BitSource:
        return 16;
    case kAppleLosslessFlag20BitSource:
    case kAppleLosslessFlag24BitSource:
        return 24;
    case kAppleLosslessFlag32BitSource:
        return 0;
    default:
        break;
    }
    if ((source.mFormatFlags & kAudioFlagFloat) != 0)
        return 24;
    return (source.mBitsPerChannel <= 16) ? 16 : ((source.mBitsPerChannel <= 24) ? 24 : 0);
}

} // namespace

CEncoderSink::CEncoderSink(const SAudioStreamFormat& source, SAudioStreamFormat& ioDestination)
    : mSource(source), mDestination(ioDestination)
{
    const AVCodec* codec = avcodec_find_encoder(AVCodecID(getCodecIDForFormat(mDestination.mFormatID)));
    UInt32 channels = mDestination.mChannelsPerFrame;
    if ((codec == nullptr) || (mDestination.mFormatID == kAudioFormatAACLowDelay) ||
        (mDestination.mSampleRate != Float64(int(mDestination.mSampleRate)))) {
        mCheck = kAudioConverterFormatNotSupported;
        return;
    }
    switch (mDestination.mFormatID) {
    case kAudioFormatAACLowComplexity:
        // Until told the speakers, the channels are those their count stands for.
        mLayout = getDefaultAACLayout(channels);
        if ((mLayout == 0) || !sIsAACTableRate(mDestination.mSampleRate) ||
            (mDestination.mFramesPerPacket != 1024))
            mCheck = kAudioConverterFormatNotSupported;
        break;
    case kAudioFormatAppleLossless: {
        UInt32 bits = sAppleLosslessBits(mSource, mDestination);
        if ((bits == 0) || (channels > 8))
            mCheck = kAudioConverterFormatNotSupported;
        mDestination.mFormatFlags =
            (bits == 24) ? kAppleLosslessFlag24BitSource : kAppleLosslessFlag16BitSource;
        mDestination.mFramesPerPacket = 4096;
        break;
    }
    case kAudioFormatIMA4:
        // More than two channels are coded one channel per encoder.
        if (channels == 0)
            mCheck = kAudioConverterFormatNotSupported;
        break;
    case kAudioFormatALaw:
    case kAudioFormatULaw:
        break;
    default:
        mCheck = kAudioConverterFormatNotSupported;
        break;
    }
    ioDestination = mDestination;
}

CEncoderSink::~CEncoderSink()
{
    freeContexts();
}

void CEncoderSink::freeContexts()
{
    avcodec_free_context(&mContext);
    for (AVCodecContext*& context : mChannelContexts)
        avcodec_free_context(&context);
    mChannelContexts.clear();
    mContextChannels.clear();
    av_packet_free(&mChannelPacket);
    av_packet_free(&mPacket);
    av_frame_free(&mFrame);
}

SInt32 CEncoderSink::check() const
{
    return mCheck;
}

SInt32 CEncoderSink::setBitRateControlMode(UInt32 mode)
{
    if (mDestination.mFormatID != kAudioFormatAACLowComplexity)
        return kAudioConverterPropertyNotSupported;
    if (mContext != nullptr)
        return kAudioConverterPropertyLocked;
    if (mode > kBitRateModeVariable)
        return kAudioConverterBadPropertyValue;
    mMode = mode;
    return kAudioConverterNoError;
}

SInt32 CEncoderSink::setBitRate(UInt32 bitRate)
{
    if (mDestination.mFormatID != kAudioFormatAACLowComplexity)
        return kAudioConverterPropertyNotSupported;
    if (mContext != nullptr)
        return kAudioConverterPropertyLocked;
    if ((bitRate != kRecommendedBitRate) &&
        ((bitRate < kAACMinBitRate) ||
         (bitRate > sAACMaxBitRate(mDestination.mSampleRate, mDestination.mChannelsPerFrame))))
        return kAudioConverterBadPropertyValue;
    mBitRate = bitRate;
    return kAudioConverterNoError;
}

SInt32 CEncoderSink::setQuality(UInt32 quality)
{
    if (mDestination.mFormatID != kAudioFormatAACLowComplexity)
        return kAudioConverterPropertyNotSupported;
    if (mContext != nullptr)
        return kAudioConverterPropertyLocked;
    if (quality > 127)
        return kAudioConverterBadPropertyValue;
    mQuality = quality;
    return kAudioConverterNoError;
}

SInt32 CEncoderSink::setChannelLayout(UInt32 speakers)
{
    if (mDestination.mFormatID != kAudioFormatAACLowComplexity)
        return kAudioConverterPropertyNotSupported;
    if (mContext != nullptr)
        return kAudioConverterPropertyLocked;
    if ((UInt32(std::popcount(speakers)) != mDestination.mChannelsPerFrame) || !canEncodeAACLayout(speakers))
        return kAudioConverterBadPropertyValue;
    mLayout = speakers;
    return kAudioConverterNoError;
}

void CEncoderSink::setAACRate(AVCodecContext* context, UInt32 channels, SInt64 share) const
{
    context->profile = FF_PROFILE_AAC_LOW;
    if (!aacEncodesAtQuality(mMode, mBitRate)) {
        context->bit_rate = (mBitRate != kRecommendedBitRate)
                                ? share
                                : sAACRecommendedBitRate(mDestination.mSampleRate, channels);
    } else {
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = int(FF_QP2LAMBDA * (0.1 + 1.9 * mQuality / 127.0));
    }
}

SInt64 CEncoderSink::getAACBitRateShare(const SAACProgramElement& element) const
{
    return SInt64(mBitRate) * SInt64(element.mSpeakers.size()) / mDestination.mChannelsPerFrame;
}

AVCodecContext* CEncoderSink::addChannelContext(const AVCodec* codec)
{
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr)
        return nullptr;
    mChannelContexts.push_back(context);
    context->sample_rate = mContext->sample_rate;
    context->time_base = mContext->time_base;
    context->sample_fmt = mContext->sample_fmt;
    return context;
}

SInt32 CEncoderSink::openAACElementContexts(const AVCodec* codec)
{
    // Each encoder's speakers are channels of the frame, which holds them in the order of their bits; a
    // channel an encoder codes only for its layout's sake gets silence.
    auto channelsOf = [&](const SAACProgramElement& element) {
        std::vector<UInt8> channels;
        for (UInt32 speaker : element.getEncoderSpeakers())
            channels.push_back((speaker == 0) ? kSilentChannel
                                              : UInt8(std::popcount(mLayout & (speaker - 1))));
        return channels;
    };
    mContextChannels.push_back(channelsOf(mProgram->mElements[0]));
    for (size_t e = 1; e < mProgram->mElements.size(); e++) {
        const SAACProgramElement& element = mProgram->mElements[e];
        AVCodecContext* context = addChannelContext(codec);
        if (context == nullptr)
            return kAudioConverterCodecFailed;
        // Without the encoder's name in a fill element now and then: the frame it joins has it.
        context->flags |= AV_CODEC_FLAG_BITEXACT;
        av_channel_layout_from_mask(&context->ch_layout, element.getEncoderLayout());
        setAACRate(context, UInt32(element.mSpeakers.size()), getAACBitRateShare(element));
        // The pair in front of an LFE is silence that must stay of the zero codebook, so that it can be
        // stepped over: no noise substitution or intensity stereo there.
        if (element.getKind() == kAACLFEElement) {
            if ((av_opt_set_int(context, "aac_pns", 0, AV_OPT_SEARCH_CHILDREN) < 0) ||
                (av_opt_set_int(context, "aac_is", 0, AV_OPT_SEARCH_CHILDREN) < 0))
                return kAudioConverterCodecFailed;
        }
        if (avcodec_open2(context, codec, nullptr) < 0)
            return kAudioConverterCodecFailed;
        mContextChannels.push_back(channelsOf(element));
    }
    return kAudioConverterNoError;
}

UInt32 CEncoderSink::getMaximumPacketSize() const
{
    UInt32 channels = mDestination.mChannelsPerFrame;
    switch (mDestination.mFormatID) {
    case kAudioFormatAACLowComplexity:
        return kAACMaxBytesPerChannel * channels;
    case kAudioFormatAppleLossless: {
        // A frame that doesn't compress is stored verbatim: every sample, and the headers of each
        // channel's element.
        UInt32 bits = (mDestination.mFormatFlags == kAppleLosslessFlag24BitSource) ? 24 : 16;
        return mDestination.mFramesPerPacket * channels * bits / 8 + 8 * channels + 8;
    }
    default:
        return mDestination.mBytesPerPacket;
    }
}

SInt32 CEncoderSink::open()
{
    // A context that failed to open is freed: the next call tries again, and fails the same way.
    SInt32 status = openContext();
    if (status != kAudioConverterNoError)
        freeContexts();
    return status;
}

SInt32 CEncoderSink::openContext()
{
    if (mCheck != kAudioConverterNoError)
        return mCheck;
    const AVCodec* codec = avcodec_find_encoder(AVCodecID(getCodecIDForFormat(mDestination.mFormatID)));
    mContext = avcodec_alloc_context3(codec);
    mPacket = av_packet_alloc();
    mFrame = av_frame_alloc();
    if ((mContext == nullptr) || (mPacket == nullptr) || (mFrame == nullptr))
        return kAudioConverterCodecFailed;
    UInt32 channels = mDestination.mChannelsPerFrame;
    bool split = (mDestination.mFormatID == kAudioFormatIMA4) && (channels > 2);
    mContext->sample_rate = int(mDestination.mSampleRate);
    mContext->time_base = AVRational{1, mContext->sample_rate};
    av_channel_layout_default(&mContext->ch_layout, split ? 1 : int(channels));
    mContext->sample_fmt = codec->sample_fmts[0];
    switch (mDestination.mFormatID) {
    case kAudioFormatAACLowComplexity: {
        mProgram = findAACProgramLayout(mLayout);
        av_channel_layout_uninit(&mContext->ch_layout);
        av_channel_layout_from_mask(&mContext->ch_layout, (mProgram != nullptr)
                                                              ? mProgram->mElements[0].getEncoderLayout()
                                                              : mLayout);
        // A bit rate set is shared by the channels; the first encoder's share is what the others leave,
        // so that the shares add up to it.
        SInt64 share = mBitRate;
        for (size_t e = 1; (mProgram != nullptr) && (e < mProgram->mElements.size()); e++)
            share -= getAACBitRateShare(mProgram->mElements[e]);
        setAACRate(mContext, UInt32(mContext->ch_layout.nb_channels), share);
        break;
    }
    case kAudioFormatAppleLossless:
        // The encoder takes one layout per channel count, which isn't always libavcodec's default for it
        // (8 channels: 7.1 wide, not 7.1); the channels are coded in their order either way.
        for (const AVChannelLayout* offered = codec->ch_layouts;
             (offered != nullptr) && (offered->nb_channels != 0); offered++)
            if (UInt32(offered->nb_channels) == channels) {
                av_channel_layout_uninit(&mContext->ch_layout);
                if (av_channel_layout_copy(&mContext->ch_layout, offered) < 0)
                    return kAudioConverterCodecFailed;
                break;
            }
        mContext->frame_size = int(mDestination.mFramesPerPacket);
        if (mDestination.mFormatFlags == kAppleLosslessFlag24BitSource) {
            mContext->sample_fmt = AV_SAMPLE_FMT_S32P;
            mContext->bits_per_raw_sample = 24;
        } else {
            mContext->sample_fmt = AV_SAMPLE_FMT_S16P;
        }
        break;
    default:
        break;
    }
    if (avcodec_open2(mContext, codec, nullptr) < 0)
        return kAudioConverterCodecFailed;
    if ((mProgram != nullptr) || split) {
        mChannelPacket = av_packet_alloc();
        if (mChannelPacket == nullptr)
            return kAudioConverterCodecFailed;
    }
    if (mProgram != nullptr) {
        if (SInt32 status = openAACElementContexts(codec); status != kAudioConverterNoError)
            return status;
    }
    if (split) {
        for (UInt32 channel = 1; channel < channels; channel++) {
            AVCodecContext* context = addChannelContext(codec);
            if (context == nullptr)
                return kAudioConverterCodecFailed;
            av_channel_layout_default(&context->ch_layout, 1);
            if (avcodec_open2(context, codec, nullptr) < 0)
                return kAudioConverterCodecFailed;
        }
        for (UInt32 channel = 0; channel < channels; channel++)
            mContextChannels.push_back({UInt8(channel)});
    }

    mFrameSize = (mContext->frame_size > 0) ? UInt32(mContext->frame_size) : kAudioConverterBlockFrames;
    if (mDestination.mBytesPerPacket == 0)
        mDestination.mFramesPerPacket = mFrameSize;
    mFrame->format = mContext->sample_fmt;
    mFrame->nb_samples = int(mFrameSize);
    mFrame->sample_rate = mContext->sample_rate;
    // The frame holds every channel; split channels are handed to their encoders one plane at a time, the
    // speakers of a program configuration a few planes at a time.
    if (mProgram != nullptr)
        av_channel_layout_from_mask(&mFrame->ch_layout, mLayout);
    else if (split)
        av_channel_layout_default(&mFrame->ch_layout, int(channels));
    else if (av_channel_layout_copy(&mFrame->ch_layout, &mContext->ch_layout) < 0)
        return kAudioConverterCodecFailed;
    if (av_frame_get_buffer(mFrame, 0) < 0)
        return kAudioConverterCodecFailed;
    if (mProgram != nullptr)
        mSilence.assign(size_t(mFrameSize) * size_t(av_get_bytes_per_sample(mContext->sample_fmt)), 0);
    SSampleLayout layout;
    if (!getSampleLayoutForCodec(mContext->sample_fmt, channels, layout))
        return kAudioConverterCodecFailed;
    // 24 bits travel at the top of 32: written as 24-bit samples, rounded once.
    if (mContext->bits_per_raw_sample == 24) {
        layout.mValidBits = 24;
        layout.mAlignedHigh = true;
    }
    mFrameWriter = CSampleWriter(layout);
    mBlock.resize(size_t(kAudioConverterBlockFrames) * mSource.mChannelsPerFrame);
    return kAudioConverterNoError;
}

SInt32 CEncoderSink::getCookie(std::vector<UInt8>& cookie)
{
    if ((mDestination.mFormatID != kAudioFormatAACLowComplexity) &&
        (mDestination.mFormatID != kAudioFormatAppleLossless))
        return kAudioConverterPropertyNotSupported;
    if (mContext == nullptr) {
        SInt32 status = open();
        if (status != kAudioConverterNoError)
            return status;
    }
    std::vector<UInt8> extradata(mContext->extradata,
                                 mContext->extradata + std::max(mContext->extradata_size, 0));
    if (mDestination.mFormatID == kAudioFormatAACLowComplexity) {
        if ((mProgram != nullptr) && !makeAACProgramConfig(*mProgram, mDestination.mSampleRate, extradata))
            return kAudioConverterCodecFailed;
        if (extradata.size() < 2)
            return kAudioConverterCodecFailed;
        // The stream's rate is that of all its encoders.
        SInt64 rate = mContext->bit_rate;
        for (const AVCodecContext* context : mChannelContexts)
            rate += context->bit_rate;
        UInt32 bitRate = ((mContext->bit_rate > 0) && (rate < SInt64(UINT32_MAX))) ? UInt32(rate) : 0;
        cookie = makeESDescriptor(extradata, getMaximumPacketSize(), bitRate, bitRate);
        return kAudioConverterNoError;
    }
    std::vector<UInt8> atom;
    SAppleLosslessConfiguration configuration;
    if (!findAppleLosslessAtom(extradata.data(), extradata.size(), atom, configuration))
        return kAudioConverterCodecFailed;
    cookie = makeAppleLosslessCookie(atom);
    return kAudioConverterNoError;
}

SInt32 CEncoderSink::getPrimeInfo(UInt32& leadingFrames, UInt32& trailingFrames)
{
    if (mContext == nullptr) {
        SInt32 status = open();
        if (status != kAudioConverterNoError)
            return status;
    }
    leadingFrames = UInt32(std::max(mContext->initial_padding, 0));
    trailingFrames = 0;
    if (mFinished) {
        UInt64 covered = mPacketsOut * mDestination.mFramesPerPacket;
        if (mDestination.mBytesPerPacket > 0)
            trailingFrames = mPadding;
        else if (covered > mInputFrames + leadingFrames)
            trailingFrames = UInt32(covered - mInputFrames - leadingFrames);
    }
    return kAudioConverterNoError;
}

SInt32 CEncoderSink::sendFrame(bool last)
{
    if (last && (mFrameFill < mFrameSize)) {
        // Formats of fixed-size packets get a whole last packet, padded with silence; the others take
        // a short last frame.
        if ((mDestination.mBytesPerPacket > 0) && (mDestination.mFramesPerPacket > 1)) {
            mFrameWriter.write(nullptr, 0, nullptr, reinterpret_cast<void* const*>(mFrame->extended_data),
                               mFrameFill, mFrameSize - mFrameFill);
            mPadding = mFrameSize - mFrameFill;
        } else {
            mFrame->nb_samples = int(mFrameFill);
        }
    }
    mFrame->pts = mNextTime;
    mNextTime += mFrame->nb_samples;
    int result = 0;
    if (mChannelContexts.empty())
        result = avcodec_send_frame(mContext, mFrame);
    else {
        // Each context's planes as a frame of their own; the encoders copy them, as they aren't reference
        // counted.
        AVFrame* planes = av_frame_alloc();
        if (planes == nullptr)
            return kAudioConverterCodecFailed;
        planes->format = mFrame->format;
        planes->nb_samples = mFrame->nb_samples;
        planes->sample_rate = mFrame->sample_rate;
        planes->pts = mFrame->pts;
        for (size_t c = 0; (result >= 0) && (c <= mChannelContexts.size()); c++) {
            AVCodecContext* context = (c == 0) ? mContext : mChannelContexts[c - 1];
            av_channel_layout_uninit(&planes->ch_layout);
            if (av_channel_layout_copy(&planes->ch_layout, &context->ch_layout) < 0) {
                result = AVERROR(ENOMEM);
                break;
            }
            const std::vector<UInt8>& channels = mContextChannels[c];
            for (size_t p = 0; p < channels.size(); p++) {
                planes->data[p] =
                    (channels[p] == kSilentChannel) ? mSilence.data() : mFrame->extended_data[channels[p]];
                planes->linesize[p] = mFrame->linesize[0];
            }
            planes->extended_data = planes->data;
            result = avcodec_send_frame(context, planes);
        }
        av_frame_free(&planes);
    }
    mFrame->nb_samples = int(mFrameSize);
    mFrameFill = 0;
    return (result < 0) ? kAudioConverterCodecFailed : kAudioConverterNoError;
}

int CEncoderSink::receivePacket()
{
    int result = avcodec_receive_packet(mContext, mPacket);
    // The channels' encoders take and give the same frames in step: each has its packet now.
    for (size_t channel = 0; (result == 0) && (channel < mChannelContexts.size()); channel++) {
        result = avcodec_receive_packet(mChannelContexts[channel], mChannelPacket);
        if (result != 0) {
            av_packet_unref(mPacket);
            return AVERROR_BUG;
        }
        if (mProgram != nullptr) {
            // The element goes into the first encoder's frame, before its end.
            const SAACProgramElement& element = mProgram->mElements[channel + 1];
            std::vector<UInt8> frame(mPacket->data, mPacket->data + mPacket->size);
            bool joined = appendAACFrameElement(frame, mChannelPacket->data, size_t(mChannelPacket->size),
                                                element.getKind(), element.mTag);
            av_packet_unref(mChannelPacket);
            if (!joined) {
                av_packet_unref(mPacket);
                return AVERROR_BUG;
            }
            int grown = int(frame.size()) - mPacket->size;
            if (grown >= 0)
                result = av_grow_packet(mPacket, grown);
            else
                av_shrink_packet(mPacket, int(frame.size()));
            if (result == 0)
                std::memcpy(mPacket->data, frame.data(), frame.size());
            continue;
        }
        int size = mPacket->size;
        result = av_grow_packet(mPacket, mChannelPacket->size);
        if (result == 0)
            std::memcpy(mPacket->data + size, mChannelPacket->data, size_t(mChannelPacket->size));
        av_packet_unref(mChannelPacket);
    }
    return result;
}

void CEncoderSink::sendEnd()
{
    avcodec_send_frame(mContext, nullptr);
    for (AVCodecContext* context : mChannelContexts)
        avcodec_send_frame(context, nullptr);
}

SInt32 CEncoderSink::takeInput(const SAudioInputSupplier& supplier, CAudioFrameSource& source,
                               const SInt32* map)
{
    // The encoder may still hold the frame's samples from the last send.
    if ((mFrameFill == 0) && (av_frame_make_writable(mFrame) < 0))
        return kAudioConverterCodecFailed;
    UInt32 channels = source.getChannels();
    auto bases = reinterpret_cast<void* const*>(mFrame->extended_data);
    // Samples the source can read straight into the frame's planar floats, channel for channel, skip the
    // working doubles: one pass from the caller's buffer into the encoder's, the same floats either way.
    bool direct = (mContext->sample_fmt == AV_SAMPLE_FMT_FLTP) && (map == nullptr) &&
                  (channels == mDestination.mChannelsPerFrame) && source.canReadPlanarFloats();
    SInt32 status = kAudioConverterNoError;
    while (mFrameFill < mFrameSize) {
        UInt32 got = 0;
        if (direct)
            status = source.readPlanarFloats(supplier, reinterpret_cast<float* const*>(bases), mFrameFill,
                                             mFrameSize - mFrameFill, got);
        else
            status = source.read(supplier, mBlock.data(),
                                 std::min(kAudioConverterBlockFrames, mFrameSize - mFrameFill), got);
        if (got > 0) {
            if (!direct)
                mFrameWriter.write(mBlock.data(), channels, map, bases, mFrameFill, got);
            mFrameFill += got;
            mInputFrames += got;
        }
        if (status != kAudioConverterNoError)
            return status;
        if (got == 0) {
            mInputEnded = true;
            break;
        }
    }
    if (mFrameFill == mFrameSize)
        return sendFrame(false);
    if (mInputEnded && (mFrameFill > 0))
        return sendFrame(true);
    return kAudioConverterNoError;
}

SInt32 CEncoderSink::fill(const SAudioInputSupplier& supplier, CAudioFrameSource& source, const SInt32* map,
                          UInt32& ioPackets, SAudioBufferList& output, SAudioPacketDescription* descriptions)
{
    UInt32 requested = ioPackets;
    ioPackets = 0;
    if ((output.mCount < 1) || (output.mBuffers == nullptr) || (output.mBuffers[0].mData == nullptr))
        return kAudioConverterBadOutput;
    if (mContext == nullptr) {
        SInt32 status = open();
        if (status != kAudioConverterNoError)
            return status;
    }
    UInt8* buffer = static_cast<UInt8*>(output.mBuffers[0].mData);
    size_t capacity = output.mBuffers[0].mDataByteSize;
    size_t used = 0;
    UInt32 packets = 0;
    UInt32 bytesPerPacket = mDestination.mBytesPerPacket;
    SInt32 status = kAudioConverterNoError;
    while (packets < requested) {
        if (mPacketPending) {
            size_t remaining = size_t(mPacket->size) - mPacketOffset;
            UInt32 count = 1;
            size_t length = remaining;
            if (bytesPerPacket > 0) {
                count = UInt32(std::min<size_t>(
                    {remaining / bytesPerPacket, requested - packets, (capacity - used) / bytesPerPacket}));
                length = size_t(count) * bytesPerPacket;
            } else if (length > capacity - used) {
                count = 0;
            }
            if (count == 0) {
                // A buffer that can't take even one packet is the caller's fault; a full one ends the call.
                if (packets == 0)
                    status = kAudioConverterBadOutput;
                break;
            }
            std::memcpy(buffer + used, mPacket->data + mPacketOffset, length);
            for (UInt32 p = 0; (descriptions != nullptr) && (p < count); p++) {
                UInt32 size = (bytesPerPacket > 0) ? bytesPerPacket : UInt32(length);
                descriptions[packets + p] = SAudioPacketDescription{SInt64(used + size_t(p) * size), 0, size};
            }
            used += length;
            packets += count;
            mPacketsOut += count;
            mPacketOffset += length;
            // Constant-size packets left over (less than one) are not expected from these encoders.
            if ((bytesPerPacket == 0) || (size_t(mPacket->size) - mPacketOffset < bytesPerPacket)) {
                av_packet_unref(mPacket);
                mPacketPending = false;
            }
            continue;
        }
        if (mFinished)
            break;
        int result = receivePacket();
        if (result == 0) {
            mPacketPending = mPacket->size > 0;
            mPacketOffset = 0;
            if (!mPacketPending)
                av_packet_unref(mPacket);
            continue;
        }
        if (result == AVERROR_EOF) {
            mFinished = true;
            break;
        }
        if (result != AVERROR(EAGAIN)) {
            status = kAudioConverterCodecFailed;
            break;
        }
        if (mInputEnded) {
            if (mFlushSent) {
                mFinished = true;
                break;
            }
            sendEnd();
            mFlushSent = true;
            continue;
        }
        status = takeInput(supplier, source, map);
        if (status != kAudioConverterNoError)
            break;
    }
    output.mBuffers[0].mDataByteSize = UInt32(used);
    ioPackets = packets;
    return status;
}

void CEncoderSink::reset()
{
    freeContexts();
    mFrameFill = 0;
    mNextTime = 0;
    mPacketPending = false;
    mPacketOffset = 0;
    mInputEnded = false;
    mFlushSent = false;
    mFinished = false;
    mInputFrames = 0;
    mPacketsOut = 0;
    mPadding = 0;
}

} // namespace platform
