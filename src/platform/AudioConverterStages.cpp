/*
 * Serves linear PCM frames out of the caller's own buffers, without copying them first. pull gets
 * a batch from the input procedure and notes where it lies, readFrames hands it on in runs, and
 * the two read methods differ only in how they convert a run. A batch may last over several reads,
 * so the caller's memory must stay valid until the procedure is called again.
 */
#include "platform/AudioConverterStages.h"

#include <algorithm>

namespace platform {

CPCMInputSource::CPCMInputSource(const SAudioStreamFormat& format, const SSampleLayout& layout)
    : mSampleRate(format.mSampleRate), mReader(layout), mBuffers(layout.getBufferCount()),
      mBases(layout.getBufferCount(), nullptr)
{
}

SInt32 CPCMInputSource::pull(const SAudioInputSupplier& supplier, UInt32 wanted)
{
    const SSampleLayout& layout = mReader.getLayout();
    // Cleared before each call, so that a buffer the procedure leaves unset shows up as null
    // below.
    for (SAudioBuffer& buffer : mBuffers)
        buffer = SAudioBuffer{layout.mInterleaved ? layout.mChannels : 1, 0, nullptr};
    SAudioBufferList list{UInt32(mBuffers.size()), mBuffers.data()};
    UInt32 packets = wanted;
    // An error leaves mEnded unset, so a later read asks again.
    SInt32 status = supplier.mProc(packets, list, nullptr, supplier.mContext);
    if (status != kAudioConverterNoError)
        return status;
    // The end is remembered: the procedure isn't called again until reset.
    if (packets == 0) {
        mEnded = true;
        return kAudioConverterNoError;
    }
    // Every buffer must be there; the frames are what the smallest of them holds.
    if ((list.mBuffers != mBuffers.data()) || (list.mCount != mBuffers.size()))
        return kAudioConverterBadInput;
    size_t frames = packets;
    for (size_t b = 0; b < mBuffers.size(); b++) {
        if (mBuffers[b].mData == nullptr)
            return kAudioConverterBadInput;
        // With 100 packets announced but 200 bytes at a stride of 4, only 50 frames count.
        frames = std::min<size_t>(frames, mBuffers[b].mDataByteSize / layout.getFrameStride());
        mBases[b] = mBuffers[b].mData;
    }
    // Passing 0 frames on as success would make readFrames pull again without progress.
    if (frames == 0)
        return kAudioConverterBadInput;
    mPosition = 0;
    mAvailable = frames;
    return kAudioConverterNoError;
}

template <typename Deliver>
SInt32 CPCMInputSource::readFrames(const SAudioInputSupplier& supplier, UInt32 maxFrames, UInt32& produced,
                                   Deliver deliver)
{
    produced = 0;
    while (produced < maxFrames) {
        if (mAvailable == 0) {
            if (mEnded)
                break;
            SInt32 status = pull(supplier, maxFrames - produced);
            if (status != kAudioConverterNoError)
                return status;
            continue;
        }
        size_t count = std::min<size_t>(mAvailable, maxFrames - produced);
        deliver(count);
        mPosition += count;
        mAvailable -= count;
        produced += UInt32(count);
    }
    return kAudioConverterNoError;
}

SInt32 CPCMInputSource::read(const SAudioInputSupplier& supplier, double* out, UInt32 maxFrames,
                             UInt32& produced)
{
    UInt32 channels = getChannels();
    // produced is captured by reference and grows only after deliver returns, so it still marks
    // where this run starts: after 300 stereo frames, out + 600.
    return readFrames(supplier, maxFrames, produced, [&](size_t count) {
        mReader.read(mBases.data(), mPosition, count, out + size_t(produced) * channels, channels);
    });
}

SInt32 CPCMInputSource::readPlanarFloats(const SAudioInputSupplier& supplier, float* const* out,
                                         size_t outFirst, UInt32 maxFrames, UInt32& produced)
{
    return readFrames(supplier, maxFrames, produced, [&](size_t count) {
        mReader.readPlanarFloats(mBases.data(), mPosition, count, out, outFirst + produced);
    });
}

// Drops the rest of the batch; the old pointers in mBases aren't read while mAvailable is 0.
void CPCMInputSource::reset()
{
    mPosition = 0;
    mAvailable = 0;
    mEnded = false;
}

} // namespace platform
