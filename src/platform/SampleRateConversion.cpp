// Sample-rate conversion inside the audio converter, with libsoxr's streaming interface.
#include "platform/AudioConverterStages.h"

#include <soxr.h>

#include <algorithm>

namespace platform {

namespace {

// Each recipe covers the range from its threshold up to the next: 100 is at least 96 but below
// 127, so it gives SOXR_HQ.
unsigned long sRecipeForQuality(UInt32 quality)
{
    if (quality >= 127)
        return SOXR_VHQ;
    if (quality >= 96)
        return SOXR_HQ;
    if (quality >= 64)
        return SOXR_MQ;
    if (quality >= 32)
        return SOXR_LQ;
    return SOXR_QQ;
}

} // namespace

CResamplingSource::CResamplingSource(CAudioFrameSource& source, Float64 outputRate)
    : mSource(source), mOutputRate(outputRate),
      mInput(size_t(kAudioConverterBlockFrames) * source.getChannels())
{
}

CResamplingSource::~CResamplingSource()
{
    if (mResampler != nullptr)
        soxr_delete(mResampler);
}

// Makes the resampler for interleaved doubles in and out, on one thread. On failure mResampler is
// null again, so the destructor and reset() have nothing to free or clear.
SInt32 CResamplingSource::makeResampler(Float64 inputRate)
{
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    soxr_quality_spec_t quality = soxr_quality_spec(sRecipeForQuality(mQuality), 0);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    mResampler = soxr_create(inputRate, mOutputRate, getChannels(), &error, &io, &quality, &runtime);
    if ((error != nullptr) || (mResampler == nullptr)) {
        if (mResampler != nullptr)
            soxr_delete(mResampler);
        mResampler = nullptr;
        return kAudioConverterFormatNotSupported;
    }
    return kAudioConverterNoError;
}

SInt32 CResamplingSource::read(const SAudioInputSupplier& supplier, double* out, UInt32 maxFrames,
                               UInt32& produced)
{
    produced = 0;
    UInt32 channels = getChannels();
    // A decoder knows its rate only once it has decoded: the first block read decides whether the frames
    // need a resampler at all.
    if (!mDecided) {
        UInt32 got = 0;
        SInt32 status = mSource.read(supplier, mInput.data(), kAudioConverterBlockFrames, got);
        mInputOffset = 0;
        mInputPending = got;
        mSourceEnded = (got == 0) && (status == kAudioConverterNoError);
        // An empty read with an error leaves the decision open for the next call. Frames that come
        // with an error stay pending: the status is returned now, the frames on a later call.
        if ((got > 0) || mSourceEnded) {
            mDecided = true;
            if (mSource.getSampleRate() != mOutputRate) {
                SInt32 made = makeResampler(mSource.getSampleRate());
                if (made != kAudioConverterNoError)
                    return made;
            }
        }
        if (status != kAudioConverterNoError)
            return status;
    }

    // Equal rates: the rest of the first block goes out, then the source writes straight into out.
    // With 10 frames pending and room for 100, 10 are copied and 90 asked for.
    if (mResampler == nullptr) {
        size_t count = std::min<size_t>(mInputPending, maxFrames);
        std::copy_n(mInput.data() + mInputOffset * channels, count * channels, out);
        mInputOffset += count;
        mInputPending -= count;
        produced = UInt32(count);
        if ((produced == maxFrames) || mSourceEnded)
            return kAudioConverterNoError;
        UInt32 got = 0;
        SInt32 status = mSource.read(supplier, out + size_t(produced) * channels, maxFrames - produced, got);
        produced += got;
        return status;
    }

    while ((produced < maxFrames) && !mDrained) {
        // A new block is read only when the last is used up, because it overwrites mInput from the
        // start. On an error, produced still counts the frames already made.
        if ((mInputPending == 0) && !mSourceEnded) {
            UInt32 got = 0;
            SInt32 status = mSource.read(supplier, mInput.data(), kAudioConverterBlockFrames, got);
            mInputOffset = 0;
            mInputPending = got;
            if ((got == 0) && (status == kAudioConverterNoError))
                mSourceEnded = true;
            if (status != kAudioConverterNoError)
                return status;
        }
        // At the end of the stream the resampler is given no input, which drains it.
        const double* input = (mInputPending == 0) ? nullptr : mInput.data() + mInputOffset * channels;
        // soxr may use only part of the input and fill only part of the room; the unused frames
        // stay pending at mInputOffset.
        size_t used = 0;
        size_t made = 0;
        soxr_error_t error = soxr_process(mResampler, input, mInputPending, &used,
                                          out + size_t(produced) * channels, maxFrames - produced, &made);
        if (error != nullptr)
            return kAudioConverterCodecFailed;
        mInputOffset += used;
        mInputPending -= used;
        produced += UInt32(made);
        // Draining can take several rounds, so only an empty one ends it.
        if ((input == nullptr) && (made == 0))
            mDrained = true;
    }
    return kAudioConverterNoError;
}

// Readies the object for a new stream. The rate decision and the resampler stay; soxr_clear drops
// the frames soxr still holds and ends its drained state.
void CResamplingSource::reset()
{
    if (mResampler != nullptr)
        soxr_clear(mResampler);
    mInputOffset = 0;
    mInputPending = 0;
    mSourceEnded = false;
    mDrained = false;
}

} // namespace platform
