/*
 * Moves audio between one writing and one reading thread through byte rings whose fill is the
 * difference of two running counts. The writer asks for room, fills the memory and commits it; the
 * reader takes pointers or a scratch copy and later consumes exactly the bytes noted as pending.
 * One flag byte travels with each frame, so the flag ring has to advance by frames whenever the
 * audio rings advance by bytes. Creation and disposal frame that cycle, and a flush resets it
 * while both sides are idle.
 */
#include "processing/playback/AudioRingBuffer.h"

#include "platform/MirroredMemory.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The largest ring: its positions and fills are 32-bit, and a mirrored ring maps its memory twice.
constexpr UInt64 kMaximumRingByteCount = UInt64(1) << 31;

// The page count is rounded up by integer division: 5000 bytes with 4096-byte pages give (5000 +
// 4095) / 4096 = 2 pages, so 8192.
UInt64 sRoundUpToPage(UInt64 size)
{
    UInt64 page = std::max<UInt64>(platform::getPageSize(), 1);
    return ((size + page - 1) / page) * page;
}

// The bytes readable in ring, as two runs: from the read position to the end of the memory and, on a
// heap fallback that wraps, from its start. Mirrored rings give one run.
UInt32 sGetReadableInRuns(const MirroredByteRing* ring, UInt8*& outFirst, UInt32& outFirstCount,
                          UInt8*& outSecond)
{
    // The counts are running totals, so the offset is the count modulo the length. On a heap ring
    // of 4096 bytes with 4000 read and 4200 written, 200 bytes are readable: 96 at offset 4000,
    // then 104 from the start.
    UInt64 readCount = ring->mReadCount.load(std::memory_order_relaxed);
    UInt32 used = UInt32(ring->mWriteCount.load(std::memory_order_acquire) - readCount);
    UInt32 offset = UInt32(readCount % ring->mLength);
    outFirst = ring->mBuffer + offset;
    outSecond = ring->mBuffer;
    outFirstCount = ring->mUsesMirror ? used : std::min(used, ring->mLength - offset);
    return used;
}

bool sBufferCountMatches(const AudioRingBuffer* buffer, const platform::SAudioBufferList& list)
{
    return !AssertFailIf(list.mCount != buffer->mBuffersCount);
}

} // namespace

AudioRingBuffer* AudioRingBufferCreate(const platform::SAudioStreamFormat& format, UInt32 scratchByteCount,
                                       Float32 seconds)
{
    UInt32 buffersCount =
        ((format.mFormatFlags & platform::kAudioFlagNonInterleaved) != 0) ? format.mChannelsPerFrame : 1;
    // Other functions index mBuffers[0] unconditionally, so there has to be at least one buffer
    // even for a format with no channels.
    if (buffersCount == 0)
        buffersCount = 1;

    // In 64 bits and checked before anything is made: a long time at a high rate overflows 32 bits, and a
    // wrapped size would give a ring of some arbitrary length.
    Float64 bytes =
        std::trunc(Float64(format.mChannelsPerFrame) *
                   (Float64(format.mBitsPerChannel) * (Float64(seconds) * format.mSampleRate) * 0.125));
    // A NaN, zero or negative size becomes one byte here, which the rounding below turns into a
    // single page.
    if (std::isnan(bytes) || (bytes < 1.0))
        bytes = 1.0;
    // Compared as a float because converting a value too large for UInt64 is undefined; an
    // infinite size is turned away here too.
    if (bytes / buffersCount > Float64(kMaximumRingByteCount)) {
        LogErrorCode(kMemoryFailedError, CString("sizing the playback ring buffer"));
        return nullptr;
    }
    // Two non-interleaved 32-bit channels at 44100 Hz for one second make 352800 bytes, 176400 per
    // ring, which 4096-byte pages round up to 180224.
    UInt64 ringSize = sRoundUpToPage(std::max<UInt64>(UInt64(bytes) / buffersCount, 1));
    if (ringSize > kMaximumRingByteCount) {
        LogErrorCode(kMemoryFailedError, CString("sizing the playback ring buffer"));
        return nullptr;
    }

    auto* buffer = new AudioRingBuffer;
    buffer->mASBD = format;
    buffer->mBuffersCount = buffersCount;
    buffer->mBuffers.resize(buffer->mBuffersCount);
    bool made = true;
    // The loop runs on after a failure, so every entry has its scratch and ring assigned before
    // the disposal below walks them.
    for (AudioRingBuffer::SBuffer& each : buffer->mBuffers) {
        each.mScratchByteCount = scratchByteCount;
        // At least one byte is requested, since calloc may answer null for zero bytes and that
        // would pass for a failure.
        each.mScratch = static_cast<UInt8*>(std::calloc(std::max<UInt32>(scratchByteCount, 1), 1));
        each.mRing = MirroredByteRingCreate(UInt32(ringSize));
        made = made && (each.mScratch != nullptr) && (each.mRing->mBuffer != nullptr);
    }
    if (made) {
        UInt32 bytesPerFrame = std::max<UInt32>(format.mBytesPerFrame, 1);
        // Sized from the room the audio ring reports, so there is a flag byte for each frame it
        // can hold: 180224 bytes at 4 per frame need 45056.
        buffer->mFlagsRing = MirroredByteRingCreate(std::max<UInt32>(
            MirroredByteRingGetWritable(buffer->mBuffers[0].mRing, nullptr) / bytesPerFrame, 1));
        made = (buffer->mFlagsRing->mBuffer != nullptr);
    }
    if (!made) {
        LogErrorCode(kMemoryFailedError, CString("creating the playback ring buffer"));
        AudioRingBufferDispose(buffer);
        return nullptr;
    }
    return buffer;
}

// Accepts null. Both threads must be done with the buffer, as pointers handed out earlier point
// into the memory freed here.
void AudioRingBufferDispose(AudioRingBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    for (AudioRingBuffer::SBuffer& each : buffer->mBuffers) {
        std::free(each.mScratch);
        MirroredByteRingDispose(each.mRing);
    }
    MirroredByteRingDispose(buffer->mFlagsRing);
    delete buffer;
}

void AudioRingBufferFlush(AudioRingBuffer* buffer)
{
    for (AudioRingBuffer::SBuffer& each : buffer->mBuffers) {
        MirroredByteRingEmpty(each.mRing);
        each.mPendingByteCount = 0;
    }
    // Emptied together with the audio rings; a leftover flag byte would shift all later flags
    // against their frames.
    MirroredByteRingEmpty(buffer->mFlagsRing);
    buffer->mEndOfDataSeen.store(false, std::memory_order_release);
}

// Commits nothing. The smallest room decides: 1000 bytes at 8 per frame would take 125 frames, but
// with 100 free flag bytes the answer is 100 frames and 800 bytes per buffer.
void AudioRingBufferGetWriteBuffers(AudioRingBuffer* buffer, platform::SAudioBufferList& list,
                                    UInt32& outFrameCount)
{
    outFrameCount = 0;
    if (!sBufferCountMatches(buffer, list))
        return;
    UInt32 room = UINT32_MAX;
    for (UInt32 i = 0; i < buffer->mBuffersCount; ++i) {
        UInt8* pointer = nullptr;
        room = std::min(room, MirroredByteRingGetWritable(buffer->mBuffers[i].mRing, &pointer));
        list.mBuffers[i].mData = pointer;
    }
    // Every frame needs its flag byte too.
    UInt32 flagRoom = MirroredByteRingGetWritable(buffer->mFlagsRing, nullptr);
    UInt32 frames = std::min(room / std::max<UInt32>(buffer->mASBD.mBytesPerFrame, 1), flagRoom);
    for (UInt32 i = 0; i < buffer->mBuffersCount; ++i)
        list.mBuffers[i].mDataByteSize = frames * buffer->mASBD.mBytesPerFrame;
    outFrameCount = frames;
}

void AudioRingBufferDidWrite(AudioRingBuffer* buffer, const platform::SAudioBufferList& list,
                             UInt32 frameCount, const SAudioRingFlag* flags, UInt32 flagCount)
{
    if (!sBufferCountMatches(buffer, list))
        return;
    // A writer that fills less than the room offered has to lower mDataByteSize in every buffer,
    // because the commit below advances each ring by that size.
    if (AssertFailIf(frameCount !=
                     list.mBuffers[0].mDataByteSize / std::max<UInt32>(buffer->mASBD.mBytesPerFrame, 1)))
        return;

    bool endOfData = false;
    if (frameCount > 0) {
        UInt8* flagBytes = nullptr;
        UInt32 flagRoom = MirroredByteRingGetWritable(buffer->mFlagsRing, &flagBytes);
        if (AssertFailIf(flagRoom < frameCount))
            return;
        // The ring's memory is reused, so flags from an earlier lap are cleared first. Flags for
        // the same frame are then combined: 1 and 2 give 3.
        std::memset(flagBytes, 0, frameCount);
        for (UInt32 i = 0; i < flagCount; ++i) {
            // Offsets past the block have no frame to mark; only the end of data is kept for them.
            if (flags[i].mFrameOffset < frameCount)
                flagBytes[flags[i].mFrameOffset] |= UInt8(flags[i].mFlags);
        }
    }
    for (UInt32 i = 0; i < flagCount; ++i)
        endOfData = endOfData || ((flags[i].mFlags & kAudioRingFlagEndOfData) != 0);

    // Flags are committed before the audio. The reader takes its fill from the audio rings, so a
    // frame it can see already has its flag byte.
    MirroredByteRingDidWrite(buffer->mFlagsRing, frameCount);
    for (UInt32 i = 0; i < buffer->mBuffersCount; ++i)
        MirroredByteRingDidWrite(buffer->mBuffers[i].mRing, list.mBuffers[i].mDataByteSize);
    // After the frames: a reader that sees the end also sees every frame before it.
    if (endOfData)
        buffer->mEndOfDataSeen.store(true, std::memory_order_release);
}

void AudioRingBufferRead(AudioRingBuffer* buffer, UInt32 frameCount, platform::SAudioBufferList& list,
                         UInt32& outFlags, UInt32& outFrameCount)
{
    outFlags = 0;
    outFrameCount = 0;
    if (!sBufferCountMatches(buffer, list))
        return;
    // Loaded before the fill: when the end is seen, so is every frame written before it.
    bool endOfDataSeen = buffer->mEndOfDataSeen.load(std::memory_order_acquire);

    const UInt32 bytesPerFrame = std::max<UInt32>(buffer->mASBD.mBytesPerFrame, 1);
    const UInt32 scratchFrames = buffer->mBuffers[0].mScratchByteCount / bytesPerFrame;
    // Capped so that a short read always fits the scratch buffer; the caller learns the reduced
    // size from mDataByteSize.
    frameCount = std::min(frameCount, scratchFrames);
    const UInt32 want = frameCount * bytesPerFrame;

    // A heap fallback wraps at its end; the bytes behind the wrap count as data too.
    UInt32 have = UINT32_MAX;
    for (const AudioRingBuffer::SBuffer& each : buffer->mBuffers) {
        UInt8* first = nullptr;
        UInt8* second = nullptr;
        UInt32 firstCount = 0;
        have = std::min(have, sGetReadableInRuns(each.mRing, first, firstCount, second));
    }
    // The writer commits the rings one after another, so their fills can differ for a moment. The
    // smallest, cut to whole frames, keeps the channels in step.
    have = (have / bytesPerFrame) * bytesPerFrame;

    for (UInt32 i = 0; i < buffer->mBuffersCount; ++i) {
        AudioRingBuffer::SBuffer& each = buffer->mBuffers[i];
        UInt8* first = nullptr;
        UInt8* second = nullptr;
        UInt32 firstCount = 0;
        sGetReadableInRuns(each.mRing, first, firstCount, second);
        // Direct pointers need the whole request in one run. Otherwise, with 2048 bytes wanted and
        // 1200 there, 1200 are copied, 848 become silence and only 1200 are pending.
        if (want <= have && want <= firstCount) {
            list.mBuffers[i].mData = first;
            each.mPendingByteCount = want;
        } else {
            UInt32 copied = std::min(want, have);
            UInt32 fromFirst = std::min(copied, firstCount);
            std::memcpy(each.mScratch, first, fromFirst);
            std::memcpy(each.mScratch + fromFirst, second, copied - fromFirst);
            std::memset(each.mScratch + copied, 0, want - copied);
            list.mBuffers[i].mData = each.mScratch;
            each.mPendingByteCount = copied;
        }
        list.mBuffers[i].mDataByteSize = want;
    }
    // Either branch leaves the same pending count in every buffer, so the first one speaks for
    // all.
    outFrameCount = buffer->mBuffers[0].mPendingByteCount / bytesPerFrame;

    if (outFrameCount > 0) {
        UInt8* first = nullptr;
        UInt8* second = nullptr;
        UInt32 firstCount = 0;
        UInt32 flagBytes = sGetReadableInRuns(buffer->mFlagsRing, first, firstCount, second);
        if (AssertFailIf(flagBytes < outFrameCount))
            return;
        // The flags are merged over the block, so the caller learns that a flag occurred but not
        // at which frame.
        for (UInt32 k = 0; k < outFrameCount; ++k)
            outFlags |= (k < firstCount) ? first[k] : second[k - firstCount];
    } else if (endOfDataSeen) {
        // An end committed with an empty block has no flag byte, so it surfaces here once the
        // frames run out. It is reported again on later empty reads until a flush.
        outFlags |= kAudioRingFlagEndOfData;
    }
}

void AudioRingBufferDidRead(AudioRingBuffer* buffer)
{
    const UInt32 bytesPerFrame = std::max<UInt32>(buffer->mASBD.mBytesPerFrame, 1);
    // Has to come before the loop, which clears the pending count it divides: 1200 bytes at 4 per
    // frame release 300 flag bytes. A second call without a new read consumes nothing.
    MirroredByteRingDidRead(buffer->mFlagsRing, buffer->mBuffers[0].mPendingByteCount / bytesPerFrame);
    for (AudioRingBuffer::SBuffer& each : buffer->mBuffers) {
        MirroredByteRingDidRead(each.mRing, each.mPendingByteCount);
        each.mPendingByteCount = 0;
    }
}

// Nonzero only between a read that found data and its consumption; frames filled with silence are
// not counted.
UInt32 AudioRingBufferGetPendingFrameCount(const AudioRingBuffer* buffer)
{
    return buffer->mBuffers[0].mPendingByteCount / std::max<UInt32>(buffer->mASBD.mBytesPerFrame, 1);
}
