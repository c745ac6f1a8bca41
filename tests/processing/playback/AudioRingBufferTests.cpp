/*
 * Checks a byte ring in its two forms, mirrored memory and a heap fallback, and the audio ring
 * built on it, which keeps one byte ring per buffer and another for flags. A writer asks for room,
 * fills it and reports what it wrote; a reader asks for a region, uses it and reports it read
 * before asking again. The helpers do the writing half, so most tests only state what the next
 * read should give. The later tests run both halves on two threads at once and try ring sizes that
 * must be refused.
 */
#include "platform/MirroredMemory.h"
#include "processing/playback/AudioRingBuffer.h"
#include "processing/playback/MirroredByteRing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Mirrored rings come in whole pages, so expectations are written in terms of the page size found
// at run time and not a fixed 4096.
const UInt32 kPage = UInt32(platform::getPageSize());

// Non-interleaved formats count the bytes of one channel's buffer only: stereo gives 8 bytes per
// frame interleaved, but 4 per buffer when split.
platform::SAudioStreamFormat sFloatFormat(UInt32 channels, bool interleaved, Float64 rate = 48000)
{
    platform::SAudioStreamFormat format;
    format.mSampleRate = rate;
    format.mFormatID = platform::kAudioFormatLinearPCM;
    format.mFormatFlags = platform::kAudioFlagFloat | platform::kAudioFlagPacked |
                          (interleaved ? 0 : platform::kAudioFlagNonInterleaved);
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    format.mBytesPerFrame = interleaved ? 4 * channels : 4;
    format.mBytesPerPacket = format.mBytesPerFrame;
    format.mFramesPerPacket = 1;
    return format;
}

// Lets a unique_ptr own a ring made by the create functions, so it is disposed even when a failed
// ASSERT leaves the test early.
struct SRingDeleter
{
    void operator()(MirroredByteRing* ring) const { MirroredByteRingDispose(ring); }
};
using RingPtr = std::unique_ptr<MirroredByteRing, SRingDeleter>;

// Writes count bytes of a rising pattern that starts over after 255. A failed ASSERT here returns
// from this helper only; the calling test goes on.
void sWrite(MirroredByteRing* ring, UInt32 count, UInt8 firstValue)
{
    UInt8* pointer = nullptr;
    ASSERT_GE(MirroredByteRingGetWritable(ring, &pointer), count);
    for (UInt32 i = 0; i < count; ++i)
        pointer[i] = UInt8(firstValue + i);
    MirroredByteRingDidWrite(ring, count);
}

// The byte ring's counts, in the states that matter: { ring, bytes written, bytes then read, expected
// readable, expected writable }.
struct SRingCountCase
{
    const char* mName;
    bool mMirrored;
    UInt32 mSize;
    UInt32 mWritten;
    UInt32 mRead;
    UInt32 mReadable;
    UInt32 mWritable;
};

TEST(MirroredByteRing, CountsInEachState)
{
    // In the mirrored ring a region may run across the end, so a page written and 100 bytes read
    // leave kPage - 100 readable and 100 writable. The fallback cannot do that: after 600 written
    // and 500 read, 900 of its 1,000 bytes are free, but only the 400 up to its end are offered.
    const SRingCountCase cases[] = {
        {"one byte asked gives one page, empty", true, 1, 0, 0, 0, kPage},
        {"full mirrored ring", true, kPage, kPage, 0, kPage, 0},
        {"emptied after reading everything", true, kPage, kPage, kPage, 0, kPage},
        {"wrapped mirrored ring: every region whole", true, kPage, kPage, 100, kPage - 100, 100},
        {"fallback of 1,000 bytes, empty", false, 1000, 0, 0, 0, 1000},
        {"fallback full", false, 1000, 1000, 0, 1000, 0},
        {"fallback writable stops at its end", false, 1000, 600, 500, 100, 400},
        {"fallback readable stops at its end", false, 1000, 1000, 300, 700, 300},
    };
    for (const SRingCountCase& each : cases) {
        SCOPED_TRACE(each.mName);
        RingPtr ring(each.mMirrored ? MirroredByteRingCreate(each.mSize)
                                    : MirroredByteRingCreateOnHeap(each.mSize));
        EXPECT_EQ(ring->mUsesMirror, each.mMirrored);
        // A mirrored ring is rounded up to whole pages, so asking for 1 byte gives (1 + kPage - 1)
        // / kPage = 1 page. The heap ring keeps exactly the size asked for.
        EXPECT_EQ(ring->mLength, each.mMirrored ? kPage * ((each.mSize + kPage - 1) / kPage) : each.mSize);
        sWrite(ring.get(), each.mWritten, 0);
        MirroredByteRingDidRead(ring.get(), each.mRead);
        UInt8* readPointer = nullptr;
        EXPECT_EQ(MirroredByteRingGetReadable(ring.get(), &readPointer), each.mReadable);
        // With nothing to read the pointer comes back null, not as a position with a count of
        // zero.
        EXPECT_EQ(readPointer == nullptr, each.mReadable == 0);
        // A null pointer argument asks for the count alone.
        EXPECT_EQ(MirroredByteRingGetWritable(ring.get(), nullptr), each.mWritable);
    }
}

TEST(MirroredByteRing, WritingToTheEndWrapsAndAWrappedRegionReadsAsOneRun)
{
    RingPtr ring(MirroredByteRingCreate(kPage));
    ASSERT_TRUE(ring->mUsesMirror);
    // Writing and reading the same amount leaves the ring empty with both positions 100 bytes
    // before the end, which sets up the wrap.
    sWrite(ring.get(), kPage - 100, 0);
    MirroredByteRingDidRead(ring.get(), kPage - 100);
    // The next 100 bytes end exactly at mBufferEnd: the write position is back at the start.
    sWrite(ring.get(), 100, 1);
    UInt8* writePointer = nullptr;
    MirroredByteRingGetWritable(ring.get(), &writePointer);
    EXPECT_EQ(writePointer, ring->mBuffer);
    // 50 more bytes wrap; the 150 readable bytes are one run through the mirror.
    sWrite(ring.get(), 50, 101);
    UInt8* readPointer = nullptr;
    ASSERT_EQ(MirroredByteRingGetReadable(ring.get(), &readPointer), 150u);
    EXPECT_EQ(readPointer, ring->mBufferEnd - 100);
    // The first write put 1 to 100 before the end and the second 101 to 150 after the wrap, so one
    // unbroken count proves that the mirror joins them in the right order.
    for (UInt32 i = 0; i < 150; ++i)
        ASSERT_EQ(readPointer[i], UInt8(1 + i)) << "byte " << i;
}

TEST(MirroredByteRing, EmptyStartsAgainAtTheBuffer)
{
    RingPtr ring(MirroredByteRingCreate(kPage));
    sWrite(ring.get(), 300, 0);
    // 200 bytes are still unread here, and neither position is at the start, so the checks below
    // can only hold if emptying drops the data and moves both back.
    MirroredByteRingDidRead(ring.get(), 100);
    MirroredByteRingEmpty(ring.get());
    UInt8* pointer = nullptr;
    EXPECT_EQ(MirroredByteRingGetReadable(ring.get(), &pointer), 0u);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(MirroredByteRingGetWritable(ring.get(), &pointer), kPage);
    EXPECT_EQ(pointer, ring->mBuffer);
}

struct SAudioRingDeleter
{
    void operator()(AudioRingBuffer* buffer) const { AudioRingBufferDispose(buffer); }
};
using AudioRingPtr = std::unique_ptr<AudioRingBuffer, SAudioRingDeleter>;

// Writes frames of mono or interleaved float samples holding firstValue, firstValue + 1, ...
void sWriteFrames(AudioRingBuffer* ring, UInt32 frames, float firstValue,
                  std::vector<SAudioRingFlag> flags = {})
{
    // The list starts with blank buffers, one for each of the ring's; the ring points them at its
    // own memory, so the samples below are written in place, without a copy.
    std::vector<platform::SAudioBuffer> buffers(ring->mBuffersCount);
    platform::SAudioBufferList list{ring->mBuffersCount, buffers.data()};
    UInt32 room = 0;
    AudioRingBufferGetWriteBuffers(ring, list, room);
    ASSERT_GE(room, frames);
    // Four-byte samples per frame in one buffer: interleaved stereo gives 8 / 4 = 2, mono or split
    // channels 4 / 4 = 1.
    UInt32 samplesPerFrame = ring->mASBD.mBytesPerFrame / 4;
    for (UInt32 b = 0; b < ring->mBuffersCount; ++b) {
        auto* samples = static_cast<float*>(buffers[b].mData);
        // The value rises with each sample, not each frame: in interleaved stereo, frame 3 holds
        // firstValue + 6 and firstValue + 7. Split channels each get the same values.
        for (UInt32 i = 0; i < frames * samplesPerFrame; ++i)
            samples[i] = firstValue + float(i);
        buffers[b].mDataByteSize = frames * ring->mASBD.mBytesPerFrame;
    }
    // Each flag entry pairs a frame offset within this block with its flag bits. A block of zero
    // frames may still carry one.
    AudioRingBufferDidWrite(ring, list, frames, flags.data(), UInt32(flags.size()));
}

TEST(AudioRingBuffer, AShortReadHandsOutSilenceAfterTheDataAndConsumesOnlyTheData)
{
    AudioRingPtr ring(AudioRingBufferCreate(sFloatFormat(1, true), 512 * 4, 0.25f));
    sWriteFrames(ring.get(), 100, 1.0f);
    std::vector<platform::SAudioBuffer> buffers(1);
    platform::SAudioBufferList list{1, buffers.data()};
    // Starts at a value no flag check expects, so the zero below shows that the read itself set
    // it.
    UInt32 flags = 99;
    UInt32 frames = 0;
    AudioRingBufferRead(ring.get(), 512, list, flags, frames);
    EXPECT_EQ(frames, 100u);
    EXPECT_EQ(flags, 0u);
    // The buffer covers all 512 frames asked for, while the frame count above names the 100 that
    // are real data. A caller needs both numbers to tell data from padding.
    ASSERT_EQ(buffers[0].mDataByteSize, 512u * 4);
    const auto* samples = static_cast<const float*>(buffers[0].mData);
    for (UInt32 i = 0; i < 100; ++i)
        ASSERT_EQ(samples[i], 1.0f + float(i));
    for (UInt32 i = 100; i < 512; ++i)
        ASSERT_EQ(samples[i], 0.0f) << "frame " << i;
    EXPECT_EQ(AudioRingBufferGetPendingFrameCount(ring.get()), 100u);

    // Only the 100 frames were consumed: 50 more written are the next read, from the start.
    AudioRingBufferDidRead(ring.get());
    sWriteFrames(ring.get(), 50, 1000.0f);
    AudioRingBufferRead(ring.get(), 50, list, flags, frames);
    EXPECT_EQ(frames, 50u);
    EXPECT_EQ(static_cast<const float*>(buffers[0].mData)[0], 1000.0f);
}

TEST(AudioRingBuffer, EnoughDataIsHandedOutInPlace)
{
    AudioRingPtr ring(AudioRingBufferCreate(sFloatFormat(2, false), 512 * 4, 0.25f));
    ASSERT_EQ(ring->mBuffersCount, 2u);
    sWriteFrames(ring.get(), 600, 0.0f);
    std::vector<platform::SAudioBuffer> buffers(2);
    platform::SAudioBufferList list{2, buffers.data()};
    UInt32 flags = 0;
    UInt32 frames = 0;
    AudioRingBufferRead(ring.get(), 512, list, flags, frames);
    EXPECT_EQ(frames, 512u);
    for (UInt32 b = 0; b < 2; ++b) {
        // With 600 frames stored, a read of 512 needs no padding, so the pointer leads into the
        // ring and not to the scratch memory. Nothing was read before, so it is the ring's very
        // start.
        EXPECT_NE(buffers[b].mData, ring->mBuffers[b].mScratch);
        EXPECT_EQ(buffers[b].mData, ring->mBuffers[b].mRing->mBuffer);
    }
}

TEST(AudioRingBuffer, FlagsCoverExactlyTheFramesRead)
{
    AudioRingPtr ring(AudioRingBufferCreate(sFloatFormat(1, true), 512 * 4, 0.25f));
    sWriteFrames(ring.get(), 100, 0.0f);
    // The flag sits on the first frame of the second block, which is frame 100 of the stream.
    sWriteFrames(ring.get(), 100, 0.0f, {{0, kAudioRingFlagNewPass}});
    std::vector<platform::SAudioBuffer> buffers(1);
    platform::SAudioBufferList list{1, buffers.data()};
    UInt32 flags = 0;
    UInt32 frames = 0;
    // Takes frames 0 to 99 and so stops just short of the flagged one; the next read, of frames
    // 100 to 109, must report it.
    AudioRingBufferRead(ring.get(), 100, list, flags, frames);
    EXPECT_EQ(flags, 0u);
    AudioRingBufferDidRead(ring.get());
    AudioRingBufferRead(ring.get(), 10, list, flags, frames);
    EXPECT_EQ(flags, UInt32(kAudioRingFlagNewPass));
}

TEST(AudioRingBuffer, AfterTheEndAndADrainAReadGivesNoFramesAndTheEndFlag)
{
    AudioRingPtr ring(AudioRingBufferCreate(sFloatFormat(2, true), 512 * 8, 0.25f));
    sWriteFrames(ring.get(), 30, 0.0f);
    // The end comes as an empty block, the way the reader thread writes it.
    sWriteFrames(ring.get(), 0, 0.0f, {{0, kAudioRingFlagEndOfData}});
    std::vector<platform::SAudioBuffer> buffers(1);
    platform::SAudioBufferList list{1, buffers.data()};
    UInt32 flags = 0;
    UInt32 frames = 0;
    // The read runs short, but the end mark lies after frame 29, so it is held back until a read
    // finds no data before it.
    AudioRingBufferRead(ring.get(), 512, list, flags, frames);
    EXPECT_EQ(frames, 30u);
    EXPECT_EQ(flags & kAudioRingFlagEndOfData, 0u);
    AudioRingBufferDidRead(ring.get());
    AudioRingBufferRead(ring.get(), 512, list, flags, frames);
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(flags, UInt32(kAudioRingFlagEndOfData));

    // A flush forgets the end.
    AudioRingBufferDidRead(ring.get());
    AudioRingBufferFlush(ring.get());
    AudioRingBufferRead(ring.get(), 512, list, flags, frames);
    EXPECT_EQ(flags, 0u);
}

TEST(AudioRingBuffer, TheRingHoldsTheReadAheadTime)
{
    // 0.25 s of stereo float at 48 kHz is 96,000 bytes, whole pages.
    AudioRingPtr ring(AudioRingBufferCreate(sFloatFormat(2, true), 4096, 0.25f));
    EXPECT_EQ(ring->mBuffers[0].mRing->mLength, kPage * ((96000 + kPage - 1) / kPage));
    // Split channels have a ring each: 12,000 frames of 4 bytes are 48,000 bytes. With 4,096-byte
    // pages that makes 12 pages, against 24 for the interleaved ring.
    AudioRingPtr split(AudioRingBufferCreate(sFloatFormat(2, false), 4096, 0.25f));
    EXPECT_EQ(split->mBuffers[1].mRing->mLength, kPage * ((48000 + kPage - 1) / kPage));
}

// One writer and one reader thread pass a million frames of a counting pattern, in blocks of uneven
// sizes; every frame must arrive once and in order. With plain words for the positions the compiler may
// keep a polled position in a register, and the reader may see a position before the bytes behind it.
void sPassCountingPattern(bool mirrored)
{
    constexpr UInt32 kFrames = 1000000;
    platform::SAudioStreamFormat format = sFloatFormat(1, true);
    // The pattern is stored as 32-bit integers. They are as wide as the floats they replace, so
    // the byte counts already in the format still hold.
    format.mFormatFlags = platform::kAudioFlagSignedInteger | platform::kAudioFlagPacked;
    // 0.02 s is about 960 frames, or 3,840 bytes before rounding up to pages, so a million frames
    // go round the ring many times.
    AudioRingPtr ring(AudioRingBufferCreate(format, 700 * 4, 0.02f));
    if (!mirrored) {
        // The same rings with the heap fallback beneath: regions stop at the end and reads copy at a wrap.
        MirroredByteRingDispose(ring->mBuffers[0].mRing);
        // The swap is done before the writer thread starts, since both threads use these pointers.
        // A length of 3001 * 4 bytes holds whole frames, so the end of a region never cuts a
        // sample in two.
        ring->mBuffers[0].mRing = MirroredByteRingCreateOnHeap(3001 * 4);
        MirroredByteRingDispose(ring->mFlagsRing);
        ring->mFlagsRing = MirroredByteRingCreateOnHeap(3001);
    }

    std::thread writer([&] {
        UInt32 next = 0;
        UInt32 blockSize = 1;
        platform::SAudioBuffer buffer;
        platform::SAudioBufferList list{1, &buffer};
        while (next < kFrames) {
            UInt32 room = 0;
            AudioRingBufferGetWriteBuffers(ring.get(), list, room);
            // Takes the least of the room, the planned block and what is left, so the last block
            // ends exactly at kFrames. A full ring gives zero, and the writer yields and asks
            // again.
            UInt32 frames = std::min({room, blockSize, kFrames - next});
            if (frames == 0) {
                std::this_thread::yield();
                continue;
            }
            auto* samples = static_cast<UInt32*>(buffer.mData);
            for (UInt32 i = 0; i < frames; ++i)
                samples[i] = next + i;
            buffer.mDataByteSize = frames * 4;
            // Every block flags its last frame, but with no bits set until the final block. The
            // new-pass bit therefore sits on the millionth frame alone.
            SAudioRingFlag last{frames - 1, (next + frames == kFrames) ? UInt32(kAudioRingFlagNewPass) : 0u};
            AudioRingBufferDidWrite(ring.get(), list, frames, &last, 1);
            next += frames;
            // Gives block sizes from 1 to 997 in an uneven order: 1, 11, 81, 571, 13 and so on. It
            // moves on only after a write, not after a wait.
            blockSize = (blockSize * 7 + 3) % 997 + 1;
        }
    });

    UInt32 expected = 0;
    UInt32 askFor = 5;
    bool lastFlagSeen = false;
    platform::SAudioBuffer buffer;
    platform::SAudioBufferList list{1, &buffer};
    while (expected < kFrames) {
        UInt32 flags = 0;
        UInt32 frames = 0;
        // May return fewer frames than asked for, or none, when the writer is behind; expected
        // then moves on by the real frames only.
        AudioRingBufferRead(ring.get(), askFor, list, flags, frames);
        const auto* samples = static_cast<const UInt32*>(buffer.mData);
        for (UInt32 i = 0; i < frames; ++i) {
            if (samples[i] != expected + i) {
                ADD_FAILURE() << "frame " << expected + i << " arrived as " << samples[i];
                writer.join();
                return;
            }
        }
        // What the read could not fill must be silence, even if the writer has added frames in the
        // meantime.
        for (UInt32 i = frames; i < askFor; ++i)
            ASSERT_EQ(samples[i], 0u);
        // Assigned, not just set to true, so the bit counts only if it arrives in the read that
        // ends with the last frame.
        if ((flags & kAudioRingFlagNewPass) != 0)
            lastFlagSeen = (expected + frames == kFrames);
        expected += frames;
        AudioRingBufferDidRead(ring.get());
        // Asks for 5, 71, 229, 183 frames and so on, between 1 and 700. The ring was created for
        // reads of up to 700 * 4 bytes, so the two must change together.
        askFor = (askFor * 13 + 5) % 700 + 1;
    }
    writer.join();
    EXPECT_TRUE(lastFlagSeen);
}

TEST(AudioRingBuffer, AMillionFramesPassBetweenTwoThreadsInOrder)
{
    sPassCountingPattern(true);
}

TEST(AudioRingBuffer, AMillionFramesPassInOrderThroughTheHeapFallback)
{
    sPassCountingPattern(false);
}

} // namespace

namespace {

// A ring's size comes from a stored time and a file's format. One past what the ring's 32-bit counts
// hold, or one that overflows 32 bits only to wrap to a few pages, is refused; a time that is no number
// gets the smallest ring; the largest time the program offers at a high rate is made whole.
TEST(AudioRingBuffer, SizesAreWorkedOutInSixtyFourBitsAndImpossibleOnesRefused)
{
    struct SCase
    {
        const char* mName;
        platform::SAudioStreamFormat mFormat;
        Float32 mSeconds;
        bool mMade;
        // The least total over all of the ring's buffers, not for each one.
        UInt64 mMinimumRingBytes;
    };
    // 2^32 + 8 pages of bytes: 32-bit arithmetic would leave a ring of 8 pages.
    const Float64 wrappingRate = (4294967296.0 + 8.0 * kPage) / 8.0;
    // The refused cases fail in different ways. A billion seconds is far past 32 bits, the second
    // wraps to a small size, and 300,000,000 * 2 s * 4 bytes is 2.4 billion per channel, which an
    // unsigned 32-bit count could still hold but a signed one could not. The last case needs 2 *
    // 192,000 * 8 * 4 = 12,288,000 bytes.
    const SCase cases[] = {
        {"a billion seconds", sFloatFormat(2, true), 1e9f, false, 0},
        {"wraps in 32 bits", sFloatFormat(2, true, wrappingRate), 1.0f, false, 0},
        {"each channel over the limit", sFloatFormat(2, false, 300000000.0), 2.0f, false, 0},
        {"not a number", sFloatFormat(2, true), std::numeric_limits<Float32>::quiet_NaN(), true, 1},
        {"negative", sFloatFormat(2, true), -3.0f, true, 1},
        {"two seconds at 192 kHz in eight channels", sFloatFormat(8, true, 192000), 2.0f, true,
         2ull * 192000 * 8 * 4},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        AudioRingPtr ring(AudioRingBufferCreate(c.mFormat, 512 * 4, c.mSeconds));
        // A refused size shows as a null ring, so the checks that follow apply only to the cases
        // that are made.
        ASSERT_EQ(ring != nullptr, c.mMade);
        if (!ring)
            continue;
        for (const AudioRingBuffer::SBuffer& each : ring->mBuffers) {
            ASSERT_NE(each.mRing, nullptr);
            EXPECT_NE(each.mRing->mBuffer, nullptr);
            EXPECT_GE(UInt64(each.mRing->mLength) * ring->mBuffersCount, c.mMinimumRingBytes);
        }
        // The whole ring takes writing.
        std::vector<platform::SAudioBuffer> buffers(ring->mBuffersCount);
        platform::SAudioBufferList list{ring->mBuffersCount, buffers.data()};
        UInt32 room = 0;
        AudioRingBufferGetWriteBuffers(ring.get(), list, room);
        // mBytesPerFrame covers one buffer. That equals the total here because the cases that are
        // made are all interleaved.
        EXPECT_GE(UInt64(room) * c.mFormat.mBytesPerFrame, c.mMinimumRingBytes);
    }
}

} // namespace
