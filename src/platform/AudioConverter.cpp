/*
 * Builds a chain of stages for one pair of formats and runs it on demand: the caller's input
 * passes a PCM reader or a decoder, then a rate stage where one is needed, and ends in a PCM
 * writer or an encoder. create picks the stages and hands out a converter only once they are in
 * place; fill pulls frames through them, by fillPCM for PCM output and by the encoder otherwise.
 * Codec properties are forwarded to the encoder or decoder and answered as not supported where
 * that stage is absent. The first fill sets mStarted, which locks the cookie and the rate quality.
 */
#include "platform/AudioConverter.h"

#include "platform/AudioCodecStages.h"
#include "platform/AudioConverterStages.h"
#include "platform/AudioFormatInfo.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Rejects zero, negative, infinite and NaN rates and a channel count of 0, before the format is
// completed or any buffer is sized from it. Both upper limits are themselves allowed.
bool sHasUsableRateAndChannels(const SAudioStreamFormat& format)
{
    return std::isfinite(format.mSampleRate) && (format.mSampleRate > 0) &&
           (format.mSampleRate <= kAudioConverterMaxSampleRate) && (format.mChannelsPerFrame >= 1) &&
           (format.mChannelsPerFrame <= kAudioConverterMaxChannels);
}

} // namespace

// libavcodec writes its complaints about damaged packets to stderr; we report failures as statuses,
// and a damaged packet of a user's file is not worth a line.
void quietenCodecLibrary()
{
    // The log level is one setting for the whole process, and converters may be created on several
    // threads at once, so it is set a single time.
    static std::once_flag sOnce;
    std::call_once(sOnce, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Leaves every stage null; a converter can't be used until create has given it an input and a
// writer or encoder.
CAudioConverter::CAudioConverter(const SAudioStreamFormat& source, const SAudioStreamFormat& destination,
                                 EKind kind)
    : mSource(source), mDestination(destination), mKind(kind)
{
}

// Defined here because the header only declares the stage classes, and unique_ptr needs the
// complete types to delete them.
CAudioConverter::~CAudioConverter() = default;

SInt32 CAudioConverter::create(const SAudioStreamFormat& source, const SAudioStreamFormat& destination,
                               std::unique_ptr<CAudioConverter>& converter)
{
    // Emptied first, so that after any failure the caller holds null and not an earlier converter.
    converter.reset();
    quietenCodecLibrary();
    if (!sHasUsableRateAndChannels(source) || !sHasUsableRateAndChannels(destination))
        return kAudioConverterFormatNotSupported;
    SAudioStreamFormat from = source;
    SAudioStreamFormat to = destination;
    if ((completeAudioStreamFormat(from) != kAudioConverterNoError) ||
        (completeAudioStreamFormat(to) != kAudioConverterNoError))
        return kAudioConverterFormatNotSupported;
    SSampleLayout fromLayout;
    SSampleLayout toLayout;
    bool fromPCM = isLinearPCM(from);
    bool toPCM = isLinearPCM(to);
    // Only the PCM side has a sample layout; the compressed side is judged below by whether its
    // codec is available.
    if ((fromPCM && !getSampleLayout(from, fromLayout)) || (toPCM && !getSampleLayout(to, toLayout)))
        return kAudioConverterFormatNotSupported;

    std::unique_ptr<CAudioConverter> made;
    if (fromPCM && toPCM) {
        // Plain new, since make_unique can't reach the private constructor.
        made.reset(new CAudioConverter(from, to, EKind::kPCM));
        made->mInput = std::make_unique<CPCMInputSource>(from, fromLayout);
    } else if (toPCM) {
        if (!canDecodeAudioFormat(from.mFormatID))
            return kAudioConverterFormatNotSupported;
        made.reset(new CAudioConverter(from, to, EKind::kDecode));
        auto decoder = std::make_unique<CDecoderSource>(from);
        // mInput owns the decoder; this second, typed pointer is for the cookie and the error
        // text, and is valid as long as mInput is not replaced.
        made->mDecoder = decoder.get();
        made->mInput = std::move(decoder);
    } else if (fromPCM) {
        if (!canEncodeAudioFormat(to.mFormatID))
            return kAudioConverterFormatNotSupported;
        auto encoder = std::make_unique<CEncoderSink>(from, to);
        // The encoder is asked for its verdict before the converter exists, so its own status
        // reaches the caller.
        if (encoder->check() != kAudioConverterNoError)
            return encoder->check();
        made.reset(new CAudioConverter(from, to, EKind::kEncode));
        made->mEncoder = std::move(encoder);
        made->mInput = std::make_unique<CPCMInputSource>(from, fromLayout);
    } else {
        return kAudioConverterFormatNotSupported;
    }
    if (toPCM) {
        made->mOutputWriter = std::make_unique<CSampleWriter>(toLayout);
        made->mOutputBases.resize(toLayout.getBufferCount());
    }
    made->buildChain();
    converter = std::move(made);
    return kAudioConverterNoError;
}

// Run by create and again after a cookie is accepted. The old rate stage goes first, as it refers
// to *mInput and may hold frames; mRateQuality carries the chosen quality over to the new one.
void CAudioConverter::buildChain()
{
    mResampler.reset();
    // A decoder may find out that its stream's rate is not the one described: it always goes through the
    // rate stage, which passes frames straight through while the rates agree.
    if ((mKind == EKind::kDecode) || (mSource.mSampleRate != mDestination.mSampleRate)) {
        mResampler = std::make_unique<CResamplingSource>(*mInput, mDestination.mSampleRate);
        mResampler->setQuality(mRateQuality);
    }
    // Sized by the input's channels, not the output's: the rate stage keeps the channel count, and
    // mapping happens only in the writer. Stereo input takes 1024 * 2 = 2048 doubles.
    mBlock.assign(size_t(kAudioConverterBlockFrames) * mInput->getChannels(), 0.0);
}

CAudioFrameSource& CAudioConverter::getChainEnd()
{
    return mResampler ? static_cast<CAudioFrameSource&>(*mResampler) : *mInput;
}

SInt32 CAudioConverter::fill(AudioConverterInputProc inputProc, void* context, UInt32& ioPacketCount,
                             SAudioBufferList& output, SAudioPacketDescription* outPacketDescriptions)
{
    if (inputProc == nullptr) {
        ioPacketCount = 0;
        return kAudioConverterBadInput;
    }
    // Set before anything can fail, so a fill that returns an error locks the properties too; only
    // a null procedure leaves them open. reset doesn't clear it.
    mStarted = true;
    SAudioInputSupplier supplier{inputProc, context};
    if (mKind == EKind::kEncode)
        return mEncoder->fill(supplier, getChainEnd(), mChannelMap.empty() ? nullptr : mChannelMap.data(),
                              ioPacketCount, output, outPacketDescriptions);
    return fillPCM(supplier, ioPacketCount, output);
}

SInt32 CAudioConverter::fillPCM(const SAudioInputSupplier& supplier, UInt32& ioPacketCount,
                                SAudioBufferList& output)
{
    UInt32 requested = ioPacketCount;
    ioPacketCount = 0;
    const SSampleLayout& layout = mOutputWriter->getLayout();
    UInt32 stride = layout.getFrameStride();
    if ((output.mBuffers == nullptr) || (output.mCount < layout.getBufferCount()))
        return kAudioConverterBadOutput;
    // The room is the smallest of the request and what each buffer holds in whole frames: at a
    // stride of 4 bytes, a 10-byte buffer takes 2 frames.
    size_t capacity = requested;
    for (size_t b = 0; b < mOutputBases.size(); b++) {
        if (output.mBuffers[b].mData == nullptr)
            return kAudioConverterBadOutput;
        capacity = std::min<size_t>(capacity, output.mBuffers[b].mDataByteSize / stride);
        mOutputBases[b] = output.mBuffers[b].mData;
    }
    // Success with 0 packets would read as the end of the stream, so buffers too small for one
    // frame are an error. A request for 0 frames passes and reads nothing.
    if ((requested > 0) && (capacity == 0))
        return kAudioConverterBadOutput;

    CAudioFrameSource& source = getChainEnd();
    UInt32 channels = source.getChannels();
    const SInt32* map = mChannelMap.empty() ? nullptr : mChannelMap.data();
    size_t done = 0;
    SInt32 status = kAudioConverterNoError;
    while (done < capacity) {
        UInt32 got = 0;
        // Reads at most one block at a time to stay within mBlock: with room for 2500 frames and a
        // source that fills each read, the reads are 1024, 1024 and 452.
        status = source.read(supplier, mBlock.data(),
                             UInt32(std::min<size_t>(kAudioConverterBlockFrames, capacity - done)), got);
        // Frames are written before the status is looked at, because a stage may deliver some
        // together with an error.
        if (got > 0) {
            mOutputWriter->write(mBlock.data(), channels, map, mOutputBases.data(), done, got);
            done += got;
        }
        // A short read doesn't end the loop, only an error or 0 frames does.
        if ((status != kAudioConverterNoError) || (got == 0))
            break;
    }
    // Overwrites the room with the bytes used, so the caller must restore mDataByteSize before the
    // next fill: after 100 frames at stride 4 it says 400.
    for (size_t b = 0; b < mOutputBases.size(); b++)
        output.mBuffers[b].mDataByteSize = UInt32(done * stride);
    ioPacketCount = UInt32(done);
    return status;
}

// Each stage drops what it holds, from the input onwards. Formats, channel map and quality stay.
void CAudioConverter::reset()
{
    mInput->reset();
    if (mResampler)
        mResampler->reset();
    if (mEncoder)
        mEncoder->reset();
}

std::string CAudioConverter::getDecoderErrorText() const
{
    return (mDecoder != nullptr) ? mDecoder->getErrorText() : std::string();
}

SInt32 CAudioConverter::setDecompressionCookie(const void* cookie, UInt32 size)
{
    if (mDecoder == nullptr)
        return kAudioConverterPropertyNotSupported;
    if (mStarted)
        return kAudioConverterPropertyLocked;
    SInt32 status = mDecoder->setCookie(static_cast<const UInt8*>(cookie), size, mSource);
    // The cookie may have changed mSource and the decoder's channels, so the rate stage and mBlock
    // are made anew.
    if (status == kAudioConverterNoError)
        buildChain();
    return status;
}

SInt32 CAudioConverter::setBitRateControlMode(UInt32 mode)
{
    return mEncoder ? mEncoder->setBitRateControlMode(mode) : kAudioConverterPropertyNotSupported;
}

SInt32 CAudioConverter::setEncodeBitRate(UInt32 bitRate)
{
    return mEncoder ? mEncoder->setBitRate(bitRate) : kAudioConverterPropertyNotSupported;
}

SInt32 CAudioConverter::setCodecQuality(UInt32 quality)
{
    return mEncoder ? mEncoder->setQuality(quality) : kAudioConverterPropertyNotSupported;
}

SInt32 CAudioConverter::getMaximumOutputPacketSize(UInt32& size) const
{
    // A PCM packet is one frame, whose size create completed in mDestination.
    size = mEncoder ? mEncoder->getMaximumPacketSize() : mDestination.mBytesPerPacket;
    return kAudioConverterNoError;
}

SInt32 CAudioConverter::getCompressionCookieSize(UInt32& size)
{
    size = 0;
    if (!mEncoder)
        return kAudioConverterPropertyNotSupported;
    std::vector<UInt8> cookie;
    SInt32 status = mEncoder->getCookie(cookie);
    if (status == kAudioConverterNoError)
        size = UInt32(cookie.size());
    return status;
}

SInt32 CAudioConverter::getCompressionCookie(void* cookie, UInt32& ioSize)
{
    if (!mEncoder)
        return kAudioConverterPropertyNotSupported;
    std::vector<UInt8> bytes;
    SInt32 status = mEncoder->getCookie(bytes);
    if (status != kAudioConverterNoError)
        return status;
    // Too little room fails with nothing copied and ioSize unchanged; getCompressionCookieSize
    // tells the size to provide.
    if ((cookie == nullptr) || (ioSize < bytes.size()))
        return kAudioConverterBadPropertyValue;
    std::memcpy(cookie, bytes.data(), bytes.size());
    ioSize = UInt32(bytes.size());
    return kAudioConverterNoError;
}

SInt32 CAudioConverter::getPrimeInfo(SAudioPrimeInfo& info)
{
    info = SAudioPrimeInfo{};
    if (!mEncoder)
        return kAudioConverterNoError;
    return mEncoder->getPrimeInfo(info.mLeadingFrames, info.mTrailingFrames);
}

SInt32 CAudioConverter::setSampleRateConverterQuality(UInt32 quality)
{
    if (quality > kAudioConverterQualityMax)
        return kAudioConverterBadPropertyValue;
    if (mStarted)
        return kAudioConverterPropertyLocked;
    // Kept even without a rate stage, so that buildChain can apply it to one made later.
    mRateQuality = quality;
    if (mResampler)
        mResampler->setQuality(quality);
    return kAudioConverterNoError;
}

SInt32 CAudioConverter::setOutputChannelLayout(UInt32 speakers)
{
    return mEncoder ? mEncoder->setChannelLayout(speakers) : kAudioConverterPropertyNotSupported;
}

SInt32 CAudioConverter::setChannelMap(const SInt32* map, UInt32 count)
{
    if ((map == nullptr) || (count != mDestination.mChannelsPerFrame))
        return kAudioConverterBadPropertyValue;
    UInt32 inputChannels = mInput->getChannels();
    // Each entry must be -1 or an existing input channel: with mono input {0, 0} and {0, -1} pass,
    // {0, 1} doesn't. The old map stays in force on failure.
    for (UInt32 c = 0; c < count; c++)
        if ((map[c] < -1) || (map[c] >= SInt32(inputChannels)))
            return kAudioConverterBadPropertyValue;
    mChannelMap.assign(map, map + count);
    return kAudioConverterNoError;
}

} // namespace platform
