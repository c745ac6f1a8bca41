/*
 * Exercises an array of audio buffers that is built from a count and a total byte size and then
 * handled as one unit. The tests fill the buffers one by one through their pointers, then run an
 * operation on the whole array and read each buffer back. Assignment is followed by a change to
 * the source, which shows whether the two arrays share memory.
 */
#include "media/CAudioDataArray.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(AudioDataArray, SharesTheTotalCapacityAmongItsBuffers)
{
    CAudioDataArray array(3, 100);
    ASSERT_EQ(array.getCount(), 3u);
    for (UInt32 i = 0; i < 3; i++) {
        // The division rounds down: 100 / 3 gives 33 bytes each, and the odd byte goes to none of
        // them.
        EXPECT_EQ(array.getAudioData(i)->getCapacity(), 33u);
        EXPECT_EQ(array.getAudioData(i)->getUsedByteCount(), 0u);
    }
    EXPECT_NE(array.getAudioData(0)->getBytes(), array.getAudioData(1)->getBytes());
    EXPECT_EQ(array.getSecondCount(), 0.0f);

    EXPECT_DEATH(array.getAudioData(3), "ASRT");
    EXPECT_DEATH(CAudioDataArray(0, 100), "ASRT");
    EXPECT_DEATH(CAudioDataArray(2, 0), "ASRT");
}

TEST(AudioDataArray, BufferOperationsReachEveryBuffer)
{
    CAudioDataArray array(2, 16);
    for (UInt32 i = 0; i < 2; i++) {
        CAudioData& buffer = *array.getAudioData(i);
        std::memset(buffer.getBytes(), 0x01, 8);
        buffer.setUsedByteCount(3);
        buffer.setPacketCount(3);
        buffer.setFrameCount(3);
    }
    array.flipSignOf8BitSamples();
    for (UInt32 i = 0; i < 2; i++) {
        const UInt8* bytes = static_cast<const UInt8*>(array.getAudioData(i)->getBytes());
        // Three bytes are in use, so index 2 is the last one flipped (0x01 ^ 0x80 = 0x81) and
        // index 3 keeps its value.
        EXPECT_EQ(bytes[2], 0x81) << i;
        EXPECT_EQ(bytes[3], 0x01) << i;
    }
    array.clear();
    for (UInt32 i = 0; i < 2; i++) {
        EXPECT_EQ(array.getAudioData(i)->getUsedByteCount(), 0u);
        EXPECT_EQ(array.getAudioData(i)->getFrameCount(), 0u);
    }
}

TEST(AudioDataArray, AssignmentMakesOwnedCopiesOfTheOthersBuffers)
{
    CAudioDataArray source(2, 20);
    for (UInt32 i = 0; i < 2; i++) {
        CAudioData& buffer = *source.getAudioData(i);
        std::memset(buffer.getBytes(), 0x10 + int(i), 10);
        buffer.setUsedByteCount(4 + i);
        buffer.setFrameCount(2 + i);
    }

    CAudioDataArray copy(5, 500);
    copy.setSecondCount(2.0f);
    copy = source;
    ASSERT_EQ(copy.getCount(), 2u);
    // Only the buffers come from the source; the array's own time survives.
    EXPECT_EQ(copy.getSecondCount(), 2.0f);
    for (UInt32 i = 0; i < 2; i++) {
        CAudioData& buffer = *copy.getAudioData(i);
        EXPECT_NE(buffer.getBytes(), source.getAudioData(i)->getBytes());
        EXPECT_EQ(buffer.getCapacity(), 10u);
        EXPECT_EQ(buffer.getUsedByteCount(), 4u + i);
        EXPECT_EQ(buffer.getFrameCount(), 2u + i);
        EXPECT_EQ(std::memcmp(buffer.getBytes(), source.getAudioData(i)->getBytes(), 10), 0);
    }
    // The copies stand alone.
    source.flipSignOf8BitSamples();
    EXPECT_EQ(static_cast<const UInt8*>(copy.getAudioData(0)->getBytes())[0], 0x10);
}
