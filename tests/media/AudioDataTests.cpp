#include "media/CAudioData.h"

#include "library/CAudioWaveformOverview.h"

#include <gtest/gtest.h>

#include <cstring>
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
        CAudioData borrowed(memory, 16, 12, 3, 3);
        EXPECT_EQ(borrowed.getBytes(), memory);
        EXPECT_EQ(borrowed.getUsedByteCount(), 12u);
        EXPECT_EQ(borrowed.getPacketCount(), 3u);
        EXPECT_EQ(borrowed.getFrameCount(), 3u);
    } // the caller's memory is not freed (the address sanitizer would report it)

    CData data(std::vector<UInt8>(10, 1).data(), 10);
    CAudioData overData(data, 5, 5);
    EXPECT_EQ(overData.getBytes(), data.getBytePtr());
    EXPECT_EQ(overData.getCapacity(), 10u);
    EXPECT_EQ(overData.getUsedByteCount(), 10u);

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
    buffer.setCapacity(16, false);
    EXPECT_EQ(buffer.getCapacity(), 32u);
    buffer.setCapacity(64, false);
    EXPECT_EQ(buffer.getCapacity(), 64u);
    buffer.setCapacity(16, true);
    EXPECT_EQ(buffer.getCapacity(), 16u);
    // The counts are the caller's to fix.
    EXPECT_EQ(buffer.getUsedByteCount(), 20u);
    EXPECT_EQ(buffer.getFrameCount(), 5u);

    UInt8 memory[4];
    CAudioData borrowed(memory, 4, 0, 0, 0);
    EXPECT_DEATH(borrowed.setCapacity(8, false), "ASRT");
}

TEST(AudioData, SignFlipTouchesOnlyTheUsedBytes)
{
    std::vector<UInt8> memory(16);
    for (UInt32 i = 0; i < memory.size(); i++)
        memory[i] = UInt8(i * 17);
    const std::vector<UInt8> original = memory;
    CAudioData buffer(memory.data(), 16, 11, 11, 11);

    buffer.flipSignOf8BitSamples();
    for (UInt32 i = 0; i < memory.size(); i++)
        EXPECT_EQ(memory[i], (i < 11) ? UInt8(original[i] ^ 0x80) : original[i]) << i;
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
    larger.setSecondCount(7.0f);
    larger = source;
    EXPECT_EQ(larger.getCapacity(), 100u);
    EXPECT_EQ(std::memcmp(larger.getBytes(), sourceBytes.data(), 6), 0);
    EXPECT_EQ(larger.getUsedByteCount(), 4u);
    EXPECT_EQ(larger.getPacketCount(), 2u);
    EXPECT_EQ(larger.getFrameCount(), 2u);
    EXPECT_EQ(larger.getSecondCount(), 7.0f);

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
    source.flipSignOf8BitSamples();
    EXPECT_EQ(static_cast<UInt8*>(borrowed.getBytes())[0], 1);
}

TEST(AudioData, FeedsAWaveformOverview)
{
    // 600 frames of float stereo, then 16-bit little-endian integers.
    std::vector<Float32> samples(1200, 0.0f);
    samples[0] = 0.5f;
    samples[1199] = -1.0f;
    CAudioData floats(samples.data(), UInt32(samples.size() * 4), UInt32(samples.size() * 4), 600, 600);
    CAudioWaveformOverview overview(CDictionaryX(), 256);
    overview.addFloatSamples(floats, 2);
    EXPECT_EQ(overview.getNumBlocks(), 2u);

    CAudioData integers(8);
    const UInt8 bytes[8] = {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
    std::memcpy(integers.getBytes(), bytes, 8);
    integers.setUsedByteCount(8);
    integers.setFrameCount(2);
    overview.addIntegerSamples(integers, 16, 2, false);

    const CData& data = overview.flush();
    ASSERT_EQ(overview.getNumBlocks(), 3u);
    const SInt8* blocks = static_cast<const SInt8*>(data.getBytePtr());
    EXPECT_EQ(blocks[0], 0);
    EXPECT_EQ(blocks[1], 63);
    EXPECT_EQ(blocks[4], -128);
    EXPECT_EQ(blocks[5], 127);
    Float32 min, max;
    overview.getMinMax(512, 10, min, max);
    EXPECT_EQ(min, Float32(-128.0 / 127.0));
}
