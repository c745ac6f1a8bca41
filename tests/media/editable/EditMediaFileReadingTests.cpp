/*
 * Checks how a document is read as a stream: a range is set, reads move a position through it, and
 * the end of the range gives kEndOfDataError and rewinds. A read delivers frames from one segment
 * at a time, so callers must accept fewer frames than they asked for. The tests also cover the
 * choice of channels, seeking, silence, and where written audio is placed in the scratch file.
 */
#include "EditMediaFileTestSupport.h"

#include "toolbox/ResultCodes.h"

#include <unistd.h>

TEST(EditMediaFileReading, ReadRangesAreClampedToTheDocument)
{
    struct SCase
    {
        UInt64 mStart;
        UInt64 mLength;
        UInt64 mExpectedStart;
        UInt64 mExpectedLength;
    };
    // A start past the end moves to the end, 100, and leaves nothing to read. For 90+50 just 10
    // frames remain, so setReadRange returns 10 * 2 * 4 = 80 bytes.
    const SCase cases[] = {{0, 100, 0, 100}, {90, 50, 90, 10}, {200, 5, 100, 0}, {30, 0, 30, 0}};
    auto file = makeEditFile(2);
    recordAt(*file, 0, numberedFrames(100, 2));
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mStart);
        EXPECT_EQ(file->setReadRange(test.mStart, test.mLength), test.mExpectedLength * 2 * sizeof(Float32));
        UInt64 start = 0, length = 0;
        file->getReadRange(start, length);
        EXPECT_EQ(start, test.mExpectedStart);
        EXPECT_EQ(length, test.mExpectedLength);
        EXPECT_EQ(file->getReadPosition(), test.mExpectedStart);
    }
}

TEST(EditMediaFileReading, OneReadChannelOfTheMaskGivesThatChannelOnly)
{
    auto file = makeEditFile(2);
    recordAt(*file, 0, numberedFrames(4, 2));
    (void)file->setReadRange(0, 4);
    // One channel is wanted and the mask picks it: 2 has bit 1 set, so channel 1 is read, whose
    // numbered values end in .1.
    file->setReadChannels(1, 2);
    ResultCode result;
    EXPECT_EQ(readSamples(*file, 16, result), (std::vector<Float32>{1.1f, 2.1f, 3.1f, 4.1f}));
    EXPECT_EQ(result, kNoError);

    // What the file says it delivers follows.
    TPtrArray<CAudioTrackMediaInfo*> infos = file->getDecodingAudioTrackMediaInfos(0);
    ASSERT_EQ(infos.getCount(), 1u);
    EXPECT_EQ(infos[0]->getChannels(), 1);
    EXPECT_EQ(infos[0]->getCodecTypeID(), UInt32(CAudioTrackMediaInfo::kCodecTypeFloatPCM));
    EXPECT_EQ(file->getEncodingAudioTrackMediaInfos(0)[0]->getChannels(), 2);

    // More channels than there are reads them all.
    file->setReadChannels(5, 1);
    (void)file->setReadRange(0, 1);
    // With 5 channels wanted and 2 present, the mask no longer selects: channel 1 comes too,
    // although its bit is not set.
    EXPECT_EQ(readSamples(*file, 16, result), (std::vector<Float32>{1.0f, 1.1f}));
}

TEST(EditMediaFileReading, SilenceReadsAsZerosAndEachReadStaysInItsSegment)
{
    auto file = makeEditFile(2, 1000);
    recordAt(*file, 0, numberedFrames(3, 2));
    ASSERT_EQ(file->insertSilence(3, 2), kNoError);
    (void)file->setReadRange(0, 5);

    ResultCode result;
    CAudioData data(64 * 2 * sizeof(Float32));
    ASSERT_EQ(file->readAudioData(0, &data, SAudioReadPosition()), kNoError);
    EXPECT_EQ(data.getFrameCount(), 3u);
    EXPECT_EQ(data.getPacketCount(), 3u);

    // Stale bytes in the buffer must not come back as silence.
    std::memset(data.getBytes(), 0x7F, data.getCapacity());
    ASSERT_EQ(file->readAudioData(0, &data, SAudioReadPosition()), kNoError);
    EXPECT_EQ(data.getUsedByteCount(), 2 * 2 * sizeof(Float32));
    // This is where the data starts in the stream, after the 3 audio frames, not the 2 frames
    // delivered.
    EXPECT_EQ(data.getSampleCount(), 3);
    for (UInt32 i = 0; i < 4; i++)
        EXPECT_EQ(static_cast<const Float32*>(data.getBytes())[i], 0.0f);

    (void)readSamples(*file, 64, result);
    EXPECT_EQ(result, kEndOfDataError);
}

TEST(EditMediaFileReading, ReadingPastTheRangeEndsTheStreamAndRewinds)
{
    auto file = makeEditFile(1, 1000);
    recordAt(*file, 0, numberedFrames(100, 1));
    (void)file->setReadRange(20, 10);

    ResultCode result;
    // A seek is relative to the range: 10 samples at 2000 Hz are 5 at the file's 1000 Hz, the range's
    // sixth frame. Frames wanted stop at the range's end.
    SAudioReadPosition seek;
    seek.mMode = SAudioReadPosition::kModeSeek;
    seek.mTime.setSampleRate(2000);
    seek.mTime.setSampleCount(10);
    // The range starts at 20, so the seek lands on position 25, which holds the frame numbered 26.
    // Five frames are left before the range ends at 30.
    EXPECT_EQ(readSamples(*file, 64, result, seek), numberedFrames(5, 1, 26));
    EXPECT_EQ(result, kNoError);
    (void)readSamples(*file, 64, result);
    EXPECT_EQ(result, kEndOfDataError);
    EXPECT_EQ(file->getReadPosition(), 20u);

    // A seek past the range's end.
    seek.mTime.setSampleCount(22);
    // 22 samples at 2000 Hz are 11 at 1000 Hz, one more than the range's 10.
    std::vector<Float32> read = readSamples(*file, 64, result, seek);
    EXPECT_EQ(result, kEndOfDataError);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(file->getReadPosition(), 20u);

    // After the end the stream starts again at the range.
    EXPECT_EQ(readSamples(*file, 4, result), numberedFrames(4, 1, 21));
}

TEST(EditMediaFileReading, WrittenRunsCrossBlocksAndStartOnPages)
{
    // 65536 + 100 frames in one buffer make two blocks, the second straight after the first.
    auto file = makeEditFile(2);
    recordAt(*file, 0, numberedFrames(65636, 2));
    recordAt(*file, 65636, numberedFrames(3, 2, 100000));
    const TEditMediaFileSegments& segments = file->getSegments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].mLength, 65536u);
    EXPECT_EQ(segments[1].mLength, 100u);
    EXPECT_EQ(segments[1].mBlock->mFileOffset, 65536u * 8);
    UInt64 pageSize = UInt64(::sysconf(_SC_PAGESIZE));
    // A new recording starts on a page of its own. The first ends at byte 65636 * 8 = 525088, so
    // with 4096-byte pages the next possible start is 528384.
    EXPECT_EQ(segments[2].mBlock->mFileOffset % pageSize, 0u);
    EXPECT_GE(segments[2].mBlock->mFileOffset, 65636u * 8);

    (void)file->setReadRange(65534, 10);
    ResultCode result;
    // Two frames are left in the first block, so the read stops there although the file data runs
    // on. The second read gives the other 8 of the range.
    EXPECT_EQ(readSamples(*file, 10, result), numberedFrames(2, 2, 65535));
    EXPECT_EQ(readSamples(*file, 10, result), numberedFrames(8, 2, 65537));
    (void)file->setReadRange(65636, 3);
    EXPECT_EQ(readSamples(*file, 10, result), numberedFrames(3, 2, 100000));
}
