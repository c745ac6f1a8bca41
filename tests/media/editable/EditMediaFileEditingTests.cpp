/*
 * Checks how edits change a document's list of segments, where a segment is a run of silence or a
 * stretch of recorded audio given by offset and length. Most tests record numbered frames, insert
 * or delete, and compare the whole list with the expected one through expectSegments. Others cover
 * refused positions, saving and restoring the edit state, a change of sample rate, and
 * preconditions that end the process when broken. Where it matters, the audio is read back to show
 * that the list leads to the right frames.
 */
#include "EditMediaFileTestSupport.h"

#include "toolbox/ResultCodes.h"

namespace {

using Kind = SEditMediaFileSegment::Kind;

// A segment's kind, offset and length, as the edit list should hold them.
struct SExpectedSegment
{
    Kind mKind;
    UInt64 mOffset;
    UInt64 mLength;
};

// Offset and block are compared for audio alone; the 0 given as the offset of silence is a filler.
// The ASSERT leaves this helper, not the calling test, and keeps the loop from indexing past a
// shorter list.
void expectSegments(const CEditMediaFile& file, const std::vector<SExpectedSegment>& expected)
{
    const TEditMediaFileSegments& segments = file.getSegments();
    ASSERT_EQ(segments.size(), expected.size());
    UInt64 length = 0;
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(segments[i].mKind, expected[i].mKind);
        EXPECT_EQ(segments[i].mLength, expected[i].mLength);
        if (expected[i].mKind == SEditMediaFileSegment::kKindAudio) {
            EXPECT_EQ(segments[i].mOffset, expected[i].mOffset);
            EXPECT_NE(segments[i].mBlock, nullptr);
        }
        length += expected[i].mLength;
    }
    // The track's duration follows every edit.
    EXPECT_EQ(file.getSampleCount(), length);
}

constexpr Kind kAudio = SEditMediaFileSegment::kKindAudio;
constexpr Kind kSilence = SEditMediaFileSegment::kKindSilence;

} // namespace

TEST(EditMediaFileEditing, SilenceInsertedAtTheEndMergesWithTheSilenceBefore)
{
    auto file = makeEditFile(2);
    ASSERT_EQ(file->insertSilence(0, 100), kNoError);
    expectSegments(*file, {{kSilence, 0, 100}});
    ASSERT_EQ(file->insertSilence(100, 50), kNoError);
    expectSegments(*file, {{kSilence, 0, 150}});
}

TEST(EditMediaFileEditing, InsertingInsideASegmentSplitsItAroundTheNewOne)
{
    auto file = makeEditFile(1);
    recordAt(*file, 0, numberedFrames(100, 1));
    // An audio offset counts frames within the recorded block, not within the document: the tail
    // now starts at document frame 35 but has offset 30.
    ASSERT_EQ(file->insertSilence(30, 5), kNoError);
    expectSegments(*file, {{kAudio, 0, 30}, {kSilence, 0, 5}, {kAudio, 30, 70}});

    // Audio recorded later goes in at a boundary and at the very start.
    recordAt(*file, 35, numberedFrames(4, 1, 1000));
    recordAt(*file, 0, numberedFrames(2, 1, 2000));
    expectSegments(*file,
                   {{kAudio, 0, 2}, {kAudio, 0, 30}, {kSilence, 0, 5}, {kAudio, 0, 4}, {kAudio, 30, 70}});

    ResultCode result;
    file->setReadRange(0, 200);
    // The range is cut to the 111 frames there are, and a read ends with its segment, so just the
    // two frames recorded last come back.
    std::vector<Float32> read = readSamples(*file, 200, result);
    EXPECT_EQ(read, (std::vector<Float32>{2000, 2001}));
}

TEST(EditMediaFileEditing, DeletingInsideAnAudioSegmentKeepsBothSides)
{
    auto file = makeEditFile(1);
    recordAt(*file, 0, numberedFrames(100, 1));
    ASSERT_EQ(file->deleteSamples(10, 10), kNoError);
    expectSegments(*file, {{kAudio, 0, 10}, {kAudio, 20, 80}});

    // What is read is frames 1-10 and 21-100.
    file->setReadRange(0, 90);
    std::vector<Float32> document;
    // A read stays within one segment, so the 90 frames need several calls: 10 frames from the
    // first segment, then the other 80 in pieces of at most 64.
    for (;;) {
        ResultCode result;
        std::vector<Float32> read = readSamples(*file, 64, result);
        if (result != kNoError) {
            EXPECT_EQ(result, kEndOfDataError);
            break;
        }
        document.insert(document.end(), read.begin(), read.end());
    }
    std::vector<Float32> expected = numberedFrames(10, 1);
    std::vector<Float32> tail = numberedFrames(80, 1, 21);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(document, expected);
}

TEST(EditMediaFileEditing, DeletionsAcrossSegments)
{
    // The document: audio frames 0-49, 20 frames of silence, audio frames 50-99.
    struct SCase
    {
        const char* mName;
        UInt64 mStart;
        UInt64 mCount;
        std::vector<SExpectedSegment> mExpected;
    };
    // Over three segments, frames 40-79 go: ten of the first audio, the 20 silent ones, and ten of
    // the second audio, whose offset moves from 50 to 60. Without the silence, the two audio
    // pieces stay separate although they are neighbours in the block. Silence cut in its middle
    // joins up again, 5 + 5 = 10.
    const SCase cases[] = {
        {"from the first segment's start", 0, 5, {{kAudio, 5, 45}, {kSilence, 0, 20}, {kAudio, 50, 50}}},
        {"over three segments", 40, 40, {{kAudio, 0, 40}, {kAudio, 60, 40}}},
        {"exactly the silence", 50, 20, {{kAudio, 0, 50}, {kAudio, 50, 50}}},
        {"inside the silence", 55, 10, {{kAudio, 0, 50}, {kSilence, 0, 10}, {kAudio, 50, 50}}},
        {"past the end, limited", 60, 1000, {{kAudio, 0, 50}, {kSilence, 0, 10}}},
        {"nothing", 30, 0, {{kAudio, 0, 50}, {kSilence, 0, 20}, {kAudio, 50, 50}}},
        {"everything", 0, 120, {}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        auto file = makeEditFile(1);
        recordAt(*file, 0, numberedFrames(100, 1));
        ASSERT_EQ(file->insertSilence(50, 20), kNoError);
        ASSERT_EQ(file->deleteSamples(test.mStart, test.mCount), kNoError);
        expectSegments(*file, test.mExpected);
    }
}

TEST(EditMediaFileEditing, PositionsPastTheEndAreRefusedAndChangeNothing)
{
    auto file = makeEditFile(1);
    recordAt(*file, 0, numberedFrames(100, 1));

    // Position 100 is valid for an insertion, which then appends, but not for a deletion, since no
    // sample starts there.
    EXPECT_EQ(file->insertSilence(101, 5), kEndOfDataError);
    EXPECT_EQ(file->deleteSamples(100, 1), kEndOfDataError);
    // Written audio stays outside the edit list until insertWrittenAudio places it, so a refused
    // position changes neither the list nor the recording.
    ASSERT_EQ(file->prepareForWrite(), kNoError);
    ASSERT_EQ(writeSamples(*file, numberedFrames(3, 1, 500)), kNoError);
    EXPECT_EQ(file->insertWrittenAudio(101), kEndOfDataError);
    expectSegments(*file, {{kAudio, 0, 100}});

    // The refused recording is still there to place.
    ASSERT_EQ(file->insertWrittenAudio(100), kNoError);
    expectSegments(*file, {{kAudio, 0, 100}, {kAudio, 0, 3}});
}

TEST(EditMediaFileEditing, UndoRestoresEditsRateAndReadingFromItsOwnCopy)
{
    auto file = makeEditFile(2, 48000);
    recordAt(*file, 0, numberedFrames(100, 2));
    ASSERT_EQ(file->insertSilence(50, 25), kNoError);
    (void)file->setReadRange(10, 60);
    ResultCode result;
    (void)readSamples(*file, 7, result);
    ASSERT_EQ(result, kNoError);

    std::unique_ptr<SEditMediaFileState> state = CEditMediaFile::newEditState();
    file->saveEditState(*state);
    // A copy and not a reference, because the edits below change the file's own list.
    const TEditMediaFileSegments saved = file->getSegments();

    ASSERT_EQ(file->deleteSamples(0, 60), kNoError);
    recordAt(*file, 10, numberedFrames(5, 2, 900));
    file->setSampleRate(96000);
    (void)file->setReadRange(1, 2);
    EXPECT_NE(file->getSegments(), saved);

    file->restoreEditState(*state);
    EXPECT_EQ(file->getSegments(), saved);
    EXPECT_EQ(file->getSampleCount(), 125u);
    EXPECT_EQ(file->getSampleRate(), 48000);
    UInt64 start = 0, length = 0;
    file->getReadRange(start, length);
    EXPECT_EQ(start, 10u);
    EXPECT_EQ(length, 60u);
    // The range starts at 10, and 7 frames had been read when the state was saved.
    EXPECT_EQ(file->getReadPosition(), 17u);

    // Editing after the restore leaves the state as saved: it can be restored again.
    ASSERT_EQ(file->deleteSamples(0, 125), kNoError);
    file->restoreEditState(*state);
    EXPECT_EQ(file->getSegments(), saved);
    std::vector<Float32> read = readSamples(*file, 3, result);
    // Numbering starts at 1, so read position 17 holds the frame numbered 18.
    EXPECT_EQ(read, numberedFrames(3, 2, 18));
}

TEST(EditMediaFileEditing, ANewRateKeepsTheLengthInSamples)
{
    auto file = makeEditFile(1, 44100);
    // One sample more than a second at 44100 Hz. A length converted to the new rate would come out
    // at about 48001 instead.
    ASSERT_EQ(file->insertSilence(0, 44101), kNoError);
    file->setSampleRate(48000);
    EXPECT_EQ(file->getSampleCount(), 44101u);
    EXPECT_EQ(file->getSampleRate(), 48000);
}

// EXPECT_DEATH runs its statement in a child process, so the document here stays as it was for the
// next check. Unlike a deletion that reaches too far, a range such as 5 + 6 in 10 frames is not
// shortened for getMinMaxSample.
TEST(EditMediaFileEditing, BrokenPreconditionsAreFatal)
{
    auto file = makeEditFile(2);
    EXPECT_DEATH((void)file->insertWrittenAudio(0), "nil!.*sInsertSamples");
    EXPECT_DEATH((void)writeSamples(*file, {0.5f, 0.5f}), "ASRT.*writeAudioData");
    recordAt(*file, 0, numberedFrames(10, 2));
    EXPECT_DEATH(file->setChannels(1), "ASRT.*setChannels");
    EXPECT_DEATH((void)file->getEncodingAudioTrackMediaInfos(1), "ASRT.*getEncodingAudioTrackMediaInfos");
    EXPECT_DEATH((void)file->getDecodingAudioTrackMediaInfos(1), "ASRT.*getDecodingAudioTrackMediaInfos");
    Float32 minimum = 0, maximum = 0;
    EXPECT_DEATH((void)file->getMinMaxSample(0, 10, 2, minimum, maximum), "ASRT.*getMinMaxSample");
    EXPECT_DEATH((void)file->getMinMaxSample(5, 6, 0, minimum, maximum), "ASRT.*getMinMaxSample");
}

TEST(EditMediaFileEditing, ChannelsAreSetBeforeAnyAudio)
{
    auto file = makeEditFile(2);
    file->setChannels(0x0406);
    // The value set is not itself the count: 0x0406 gives 6 channels. The 18 floats recorded next
    // therefore count as 3 samples, one for each frame.
    EXPECT_EQ(file->getChannelCount(), 6);
    recordAt(*file, 0, numberedFrames(3, 6));
    EXPECT_EQ(file->getSampleCount(), 3u);
}
