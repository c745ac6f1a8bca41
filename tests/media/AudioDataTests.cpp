/*
 * Pins down how one audio buffer manages its block of bytes, its used byte, packet and frame
 * counts, and its time. A block is either owned or borrowed from the caller, and that decides
 * whether it may be resized, replaced or freed. The later tests put bytes in through a small
 * helper and move samples between packed, interleaved and per-channel layouts, comparing exact
 * bytes. Contract violations are tested as death tests, which run in a child process, so the
 * buffer in the test itself is unaffected by them.
 */
#include "media/CAudioData.h"

#include "library/CAudioWaveformOverview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

TEST(AudioData, BuffersOwnOrBorrowTheirBytes)
{
    CAudioData owned(64);
    EXPECT_NE(owned.getBytes(), nullptr);
    EXPECT_EQ(owned.getCapacity(), 64u);
    EXPECT_EQ(owned.getUsedByteCount(), 0u);
    EXPECT_EQ(owned.getFrameCount(), 0u);
    EXPECT_EQ(owned.getSecondCount(), 0.0f);

    UInt8 memory[16] = {};
    {
        // The arguments after the pointer are the capacity, then the used bytes, packets and
        // frames.
        CAudioData borrowed(memory, 16, 12, 3, 3);
        EXPECT_EQ(borrowed.getBytes(), memory);
        EXPECT_EQ(borrowed.getUsedByteCount(), 12u);
        EXPECT_EQ(borrowed.getPacketCount(), 3u);
        EXPECT_EQ(borrowed.getFrameCount(), 3u);
    } // the caller's memory is not freed (the address sanitizer would report it)

    CData data(std::vector<UInt8>(10, 1).data(), 10);
    CAudioData overData(data, 5, 5);
    EXPECT_EQ(overData.getBytes(), data.getBytePtr());
    // The data's whole length serves as both the capacity and the used byte count.
    EXPECT_EQ(overData.getCapacity(), 10u);
    EXPECT_EQ(overData.getUsedByteCount(), 10u);

    // A time is set first to show that clearing resets the three counts but leaves the time and
    // the block as they were.
    overData.setTimeFromString(CString("100"), CTimeInfo::kFormatSamples);
    overData.clear();
    EXPECT_EQ(overData.getUsedByteCount(), 0u);
    EXPECT_EQ(overData.getPacketCount(), 0u);
    EXPECT_EQ(overData.getFrameCount(), 0u);
    EXPECT_EQ(overData.getSampleCount(), 100);
    EXPECT_EQ(overData.getBytes(), data.getBytePtr());
}

TEST(AudioData, UsedByteCountStaysWithinTheCapacity)
{
    CAudioData buffer(8);
    buffer.setUsedByteCount(8);
    EXPECT_EQ(buffer.getUsedByteCount(), 8u);
    EXPECT_DEATH(buffer.setUsedByteCount(9), "ASRT");
}

TEST(AudioData, CapacityGrowsOnlyWhenNeededUnlessExact)
{
    CAudioData buffer(32);
    buffer.setUsedByteCount(20);
    buffer.setFrameCount(5);
    // Without the exact flag the size is a minimum: 16 already fits in 32, so nothing changes,
    // while 64 makes the block grow.
    buffer.setCapacity(16, false);
    EXPECT_EQ(buffer.getCapacity(), 32u);
    buffer.setCapacity(64, false);
    EXPECT_EQ(buffer.getCapacity(), 64u);
    // The exact flag also shrinks. The used count stays at 20, now above the capacity of 16, so a
    // caller that shrinks a buffer has to lower the count itself before the used bytes are walked
    // again.
    buffer.setCapacity(16, true);
    EXPECT_EQ(buffer.getCapacity(), 16u);
    // The counts are the caller's to fix.
    EXPECT_EQ(buffer.getUsedByteCount(), 20u);
    EXPECT_EQ(buffer.getFrameCount(), 5u);

    UInt8 memory[4];
    CAudioData borrowed(memory, 4, 0, 0, 0);
    // Growing would mean replacing memory that belongs to the caller, so it asserts instead.
    EXPECT_DEATH(borrowed.setCapacity(8, false), "ASRT");
}

TEST(AudioData, SignFlipTouchesOnlyTheUsedBytes)
{
    std::vector<UInt8> memory(16);
    // Multiples of 17 run from 0x00 to 0xFF over 16 bytes, so each byte differs and both states of
    // the top bit occur.
    for (UInt32 i = 0; i < memory.size(); i++)
        memory[i] = UInt8(i * 17);
    const std::vector<UInt8> original = memory;
    CAudioData buffer(memory.data(), 16, 11, 11, 11);

    // Toggling the top bit converts between signed and unsigned 8-bit samples. The last 5 of the
    // 16 bytes are outside the used range and must not change.
    buffer.flipSignOf8BitSamples();
    for (UInt32 i = 0; i < memory.size(); i++)
        EXPECT_EQ(memory[i], (i < 11) ? UInt8(original[i] ^ 0x80) : original[i]) << i;
    // The toggle is its own inverse, so a second pass restores the original bytes.
    buffer.flipSignOf8BitSamples();
    EXPECT_EQ(memory, original);
}

TEST(AudioData, AssignmentMakesAnOwnedCopyAndKeepsTheTime)
{
    std::vector<UInt8> sourceBytes = {1, 2, 3, 4, 5, 6};
    CAudioData source(sourceBytes.data(), 6, 4, 2, 2);
    source.setSecondCount(3.0f);

    // A larger owned block keeps its capacity.
    CAudioData larger(100);
    // This differs from the source's 3 seconds, so the check below can tell that assignment does
    // not take over the time.
    larger.setSecondCount(7.0f);
    larger = source;
    EXPECT_EQ(larger.getCapacity(), 100u);
    // Six bytes are compared although only 4 are in use: the copy covers the source's whole
    // capacity.
    EXPECT_EQ(std::memcmp(larger.getBytes(), sourceBytes.data(), 6), 0);
    EXPECT_EQ(larger.getUsedByteCount(), 4u);
    EXPECT_EQ(larger.getPacketCount(), 2u);
    EXPECT_EQ(larger.getFrameCount(), 2u);
    EXPECT_EQ(larger.getSecondCount(), 7.0f);

    // Two bytes cannot hold the source's six, so here the owned block has to be replaced.
    CAudioData smaller(2);
    smaller = source;
    EXPECT_EQ(smaller.getCapacity(), 6u);
    EXPECT_EQ(std::memcmp(smaller.getBytes(), sourceBytes.data(), 6), 0);

    // A borrowed block is left alone and replaced by an owned one of exactly the source's capacity.
    std::vector<UInt8> borrowedBytes(50, 0xEE);
    CAudioData borrowed(borrowedBytes.data(), 50, 0, 0, 0);
    borrowed = source;
    EXPECT_NE(borrowed.getBytes(), borrowedBytes.data());
    EXPECT_EQ(borrowed.getCapacity(), 6u);
    EXPECT_EQ(borrowedBytes, std::vector<UInt8>(50, 0xEE));
    // The source borrows its vector, so this turns the first byte there into 0x81. The copy still
    // reads 1 because it has its own block.
    source.flipSignOf8BitSamples();
    EXPECT_EQ(static_cast<UInt8*>(borrowed.getBytes())[0], 1);
}

TEST(AudioData, FeedsAWaveformOverview)
{
    // 600 frames of float stereo, then 16-bit little-endian integers.
    std::vector<Float32> samples(1200, 0.0f);
    // In interleaved stereo, index 0 is the left sample of frame 0 and index 1199 the right sample
    // of frame 599.
    samples[0] = 0.5f;
    samples[1199] = -1.0f;
    CAudioData floats(samples.data(), UInt32(samples.size() * 4), UInt32(samples.size() * 4), 600, 600);
    CAudioWaveformOverview overview(CDictionaryX(), 256);
    overview.addFloatSamples(floats, 2);
    // 600 frames fill two blocks of 256; the remaining 88 wait in an unfinished third block.
    EXPECT_EQ(overview.getNumBlocks(), 2u);

    CAudioData integers(8);
    // Read as little-endian pairs these are 32767, -32768, 0 and 0: the two extremes in the first
    // frame, then a silent one.
    const UInt8 bytes[8] = {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
    std::memcpy(integers.getBytes(), bytes, 8);
    integers.setUsedByteCount(8);
    integers.setFrameCount(2);
    overview.addIntegerSamples(integers, 16, 2, false);

    // Flushing closes the partial block, which by now holds 88 + 2 = 90 frames from both the float
    // and the integer input.
    const CData& data = overview.flush();
    ASSERT_EQ(overview.getNumBlocks(), 3u);
    const SInt8* blocks = static_cast<const SInt8*>(data.getBytePtr());
    // Each block is a pair of signed bytes, minimum then maximum, so block n starts at index 2n.
    // Block 0 spans 0 to 0.5, and 0.5 of 127 is stored as 63. Block 2, at indices 4 and 5, reaches
    // both ends of the range.
    EXPECT_EQ(blocks[0], 0);
    EXPECT_EQ(blocks[1], 63);
    EXPECT_EQ(blocks[4], -128);
    EXPECT_EQ(blocks[5], 127);
    Float32 min, max;
    // Frame 512 is where block 2 begins (2 * 256). Stored values are divided by 127, so -128 comes
    // back slightly below -1.
    overview.getMinMax(512, 10, min, max);
    EXPECT_EQ(min, Float32(-128.0 / 127.0));
}

//----------------------------------------------------------------------------------------------------------------------
// Sample layouts

namespace {

// An owned buffer holding the bytes as its used bytes.
std::unique_ptr<CAudioData> sBufferOf(const std::vector<UInt8>& bytes, UInt32 frames, UInt32 capacity = 0)
{
    // The capacity is raised to the number of bytes if it is smaller, so the copy below fits and
    // the default of 0 gives a buffer that is exactly full.
    auto buffer = std::make_unique<CAudioData>(std::max<UInt32>(capacity, UInt32(bytes.size())));
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(buffer->getBytes(), bytes.data(), bytes.size());
    buffer->setUsedByteCount(UInt32(bytes.size()));
    // One number serves for both counts, as in uncompressed audio, where a packet is a single
    // frame.
    buffer->setPacketCount(frames);
    buffer->setFrameCount(frames);
    return buffer;
}

std::vector<UInt8> sUsedBytes(const CAudioData& buffer)
{
    const UInt8* bytes = static_cast<const UInt8*>(buffer.getBytes());
    return std::vector<UInt8>(bytes, bytes + buffer.getUsedByteCount());
}

} // namespace

TEST(AudioData, UnpacksEveryWholeSampleToInt32WithoutScaling)
{
    struct SCase
    {
        UInt8 mBits;
        std::vector<UInt8> mBytes;
        std::vector<SInt32> mSamples;
    };
    // Samples are little-endian and sign-extended: 00 00 80 at 24 bits is -8388608. Bytes left
    // over after the last whole sample are dropped, so 7 bytes at 16 bits give 3 samples. Widths
    // of 12 and 0 give none.
    const SCase cases[] = {
        {8, {0x00, 0x7F, 0x80, 0xFF}, {0, 127, -128, -1}},
        {16, {0x45, 0x23, 0x00, 0x80, 0xFF, 0x7F, 0x01}, {0x2345, -32768, 32767}},
        {24, {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x01}, {8388607, -8388608, -1}},
        {32, {0x01, 0x00, 0x00, 0x80, 0x78, 0x56, 0x34, 0x12, 0xAA}, {SInt32(0x80000001), 0x12345678}},
        {12, {1, 2, 3, 4}, {}},
        {0, {1, 2, 3, 4}, {}},
    };
    for (const SCase& c : cases) {
        // The frame count is 0 here, which shows that the number of samples comes from the used
        // bytes.
        auto buffer = sBufferOf(c.mBytes, 0);
        // A guard value after the samples shows that nothing past the whole samples is written.
        std::vector<SInt32> destination(c.mSamples.size() + 1, 0x5A5A5A5A);
        EXPECT_EQ(buffer->unpackToInt32(destination.data(), c.mBits), c.mSamples.size()) << int(c.mBits);
        destination.pop_back();
        EXPECT_EQ(destination, c.mSamples) << int(c.mBits);
    }
}

TEST(AudioData, PacksAndInterleavesInt32Samples)
{
    // The values are wider than the narrow formats on purpose. Packing keeps the low bytes without
    // scaling or clipping, so 0x12345 becomes 0x45 at 8 bits and 0x2345 at 16.
    const std::vector<SInt32> left = {0x12345, -1, 0x7FFFFF80};
    const std::vector<SInt32> right = {0x00FF, 0x10000, SInt32(0x80000000)};
    const SInt32* channels[] = {left.data(), right.data()};

    struct SCase
    {
        UInt8 mBits;
        std::vector<UInt8> mBytes;
    };
    // Each frame holds the left sample and then the right. At 16 bits the first frame is 45 23 for
    // the left and FF 00 for the right.
    const SCase cases[] = {
        {8, {0x45, 0xFF, 0xFF, 0x00, 0x80, 0x00}},
        {16, {0x45, 0x23, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0xFF, 0x00, 0x00}},
        {24,
         {0x45, 0x23, 0x01, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x80, 0xFF, 0xFF, 0x00,
          0x00, 0x00}},
        {32, {0x45, 0x23, 0x01, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
              0x00, 0x00, 0x01, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80}},
    };
    for (const SCase& c : cases) {
        // Appended after bytes already there, as a decoder filling a buffer in steps does.
        auto buffer = sBufferOf({0xEE}, 1, 64);
        buffer->appendInterleavedFromInt32(channels, 2, 3, c.mBits);
        std::vector<UInt8> expected = {0xEE};
        expected.insert(expected.end(), c.mBytes.begin(), c.mBytes.end());
        EXPECT_EQ(sUsedBytes(*buffer), expected) << int(c.mBits);
        // The 3 appended frames are added to the 1 already counted.
        EXPECT_EQ(buffer->getPacketCount(), 4u);
        EXPECT_EQ(buffer->getFrameCount(), 4u);
    }

    // A width that is no whole bytes has no layout: nothing moves.
    auto buffer = sBufferOf({}, 0, 64);
    buffer->appendInterleavedFromInt32(channels, 2, 3, 20);
    EXPECT_EQ(buffer->getUsedByteCount(), 0u);
    EXPECT_EQ(buffer->getFrameCount(), 0u);

    // Packing what was unpacked gives the bytes back.
    const std::vector<UInt8> packed = {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x10, 0x20, 0x30};
    auto source = sBufferOf(packed, 3);
    std::vector<SInt32> samples(3);
    // Unpacking extends the sign into the fourth byte, and packing at the same width drops that
    // byte again, which is why the round trip loses nothing.
    ASSERT_EQ(source->unpackToInt32(samples.data(), 24), 3u);
    const SInt32* mono[] = {samples.data()};
    auto repacked = sBufferOf({}, 0, 9);
    repacked->appendInterleavedFromInt32(mono, 1, 3, 24);
    EXPECT_EQ(sUsedBytes(*repacked), packed);
}

TEST(AudioData, AppendingPastTheCapacityIsAnAssertion)
{
    const std::vector<SInt32> samples(4, 1);
    const std::vector<Float32> floats(4, 1.0f);
    const SInt32* channels[] = {samples.data(), samples.data()};
    const Float32* floatChannels[] = {floats.data(), floats.data()};
    // Two stereo frames of 16 bits need 8 bytes; 7 are left.
    EXPECT_DEATH(sBufferOf({0}, 0, 8)->appendInterleavedFromInt32(channels, 2, 2, 16), "ASRT");
    // Two stereo float frames need 2 * 2 * 4 = 16 bytes, but one of the 16 is already taken.
    EXPECT_DEATH(sBufferOf({0}, 0, 16)->appendInterleavedFloat32(floatChannels, 2, 2), "ASRT");
    // Exactly filling it is fine.
    auto buffer = sBufferOf({0}, 0, 9);
    // One byte in use plus 2 frames * 2 channels * 2 bytes makes exactly 9.
    buffer->appendInterleavedFromInt32(channels, 2, 2, 16);
    EXPECT_EQ(buffer->getUsedByteCount(), 9u);
}

TEST(AudioData, DeinterleavesAndInterleaves32BitSamples)
{
    const std::vector<Float32> interleaved = {1.0f, -1.0f, 2.0f, -2.0f, 3.0f, -3.0f};
    std::vector<UInt8> bytes(interleaved.size() * 4);
    std::memcpy(bytes.data(), interleaved.data(), bytes.size());

    auto stereo = sBufferOf(bytes, 3);
    std::vector<Float32> left(3), right(3);
    Float32* channels[] = {left.data(), right.data()};
    // Sample f of channel c is taken from index f * 2 + c, so the left channel gets indices 0, 2
    // and 4.
    stereo->deinterleaveFloat32(channels, 2);
    EXPECT_EQ(left, (std::vector<Float32>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(right, (std::vector<Float32>{-1.0f, -2.0f, -3.0f}));

    // Back again, after what is already there.
    auto rebuilt = sBufferOf({}, 0, 24);
    const Float32* halves[] = {left.data(), right.data()};
    rebuilt->appendInterleavedFloat32(halves, 2, 1);
    // Appending zero frames is allowed and leaves the bytes and counts unchanged.
    rebuilt->appendInterleavedFloat32(halves, 2, 0);
    // An append reads from the start of the pointers it is given, so the caller moves them past
    // the one frame already written.
    const Float32* rest[] = {left.data() + 1, right.data() + 1};
    rebuilt->appendInterleavedFloat32(rest, 2, 2);
    EXPECT_EQ(sUsedBytes(*rebuilt), bytes);
    EXPECT_EQ(rebuilt->getPacketCount(), 3u);
    EXPECT_EQ(rebuilt->getFrameCount(), 3u);

    // One channel: the used bytes as they are, even when the frame count says nothing.
    auto mono = sBufferOf(bytes, 0);
    std::vector<Float32> all(6, 0.0f);
    Float32* one[] = {all.data()};
    // The 24 used bytes hold 6 floats, and all 6 are copied despite the frame count of 0.
    mono->deinterleaveFloat32(one, 1);
    EXPECT_EQ(all, interleaved);

    // A frame count beyond the used bytes reads no further than they go.
    auto overstated = sBufferOf(bytes, 100);
    std::vector<Float32> a(100, 0.0f), b(100, 0.0f);
    Float32* both[] = {a.data(), b.data()};
    overstated->deinterleaveFloat32(both, 2);
    // 24 bytes hold only 3 stereo frames of 8 bytes, not the 100 claimed. Index 2 is the last one
    // written, and index 3 keeps the zero it was filled with.
    EXPECT_EQ(a[2], 3.0f);
    EXPECT_EQ(a[3], 0.0f);
}

TEST(AudioData, PacketRunsExpandToOneLocationPerPacket)
{
    // The fields are the number of packets, the frames per packet and the bytes per packet.
    const SAudioPacketsInfo first{2, 1024, 300};
    // A run without packets must add no location and must not shift the offsets of the run after
    // it.
    const SAudioPacketsInfo empty{0, 1152, 417};
    const SAudioPacketsInfo second{1, 1024, 200};
    auto locations =
        CAudioData::expandPacketRuns(TPtrArray<const SAudioPacketsInfo*>{&first, &empty, &second});
    ASSERT_EQ(locations->getCount(), 3u);
    // Offsets are the running sum of the packet sizes across runs: two packets of 300 bytes put
    // the third at 600.
    const UInt64 offsets[] = {0, 300, 600};
    const UInt32 sizes[] = {300, 300, 200};
    for (UInt32 i = 0; i < 3; i++) {
        EXPECT_EQ(locations->getAt(i).mByteOffset, offsets[i]);
        EXPECT_EQ(locations->getAt(i).mBytesPerPacket, sizes[i]);
        EXPECT_EQ(locations->getAt(i).mFramesPerPacket, 1024u);
    }
    // No runs give an empty array, not a null one.
    EXPECT_EQ(CAudioData::expandPacketRuns(TPtrArray<const SAudioPacketsInfo*>())->getCount(), 0u);
}

TEST(AudioData, ABorrowedBlockOfTheRightSizeNeedsNoReplacing)
{
    UInt8 memory[8];
    CAudioData borrowed(memory, 8, 0, 0, 0);
    // The exact size already matches, and the 4 asked for next is only a minimum that 8 satisfies,
    // so neither call needs another block.
    borrowed.setCapacity(8, true);
    borrowed.setCapacity(4, false);
    EXPECT_EQ(borrowed.getBytes(), memory);
    EXPECT_EQ(borrowed.getCapacity(), 8u);
    // An exact size of 4 would need a different block, which a borrowed buffer cannot get.
    EXPECT_DEATH(borrowed.setCapacity(4, true), "ASRT");
}

TEST(AudioData, SwapExchangesBlocksCountsAndTimesWithoutCopying)
{
    CAudioData owned(16);
    owned.setUsedByteCount(8);
    owned.setPacketCount(2);
    owned.setFrameCount(2);
    owned.setSampleRate(48000);
    owned.setSampleCount(100);
    void* ownedBytes = owned.getBytes();

    UInt8 storage[32] = {};
    {
        CAudioData borrowed(storage, sizeof(storage), 4, 1, 1);
        // Ownership has to travel with the pointer; otherwise the heap block would leak and the
        // array on the stack would be freed.
        borrowed.swap(owned);

        EXPECT_EQ(borrowed.getBytes(), ownedBytes);
        EXPECT_EQ(borrowed.getCapacity(), 16u);
        EXPECT_EQ(borrowed.getUsedByteCount(), 8u);
        EXPECT_EQ(borrowed.getFrameCount(), 2u);
        // The time moves along too, unlike in assignment, where the destination keeps its own.
        EXPECT_EQ(borrowed.getSampleCount(), 100);
        EXPECT_EQ(owned.getBytes(), storage);
        EXPECT_EQ(owned.getCapacity(), 32u);
        EXPECT_EQ(owned.getPacketCount(), 1u);
        EXPECT_EQ(owned.getSecondCount(), 0.0f);
        // The owned block leaves with the buffer that now holds it (ASan reports a leak or a double free
        // otherwise); the borrowed one is never freed.
    }
    // The inner buffer is gone, taking the heap block with it, while this one still points at the
    // array declared outside the scope.
    EXPECT_EQ(owned.getBytes(), storage);
}
