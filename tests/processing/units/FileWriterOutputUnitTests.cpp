// The writers' slice order, completion and comment, against a media file type of the test's own that
// records what reaches it.
#include "MPUTestSupport.h"

#include "../../TemporaryFolder.h"

#include "framework/CURLX.h"
#include "library/CFileMediaInfo.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/units/CFileWriterFileInfo.h"
#include "processing/units/CFileWriterOutputUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace mputest;

namespace {

// SetUp() registers both types, this one with sCreateRecorder and the other with sCreateNothing,
// so the writers reach them through the registry as they would a real format.
constexpr UInt32 kRecordingFileType = 'TsRc';
// A type whose writer can never be made.
constexpr UInt32 kUnwritableFileType = 'TsNo';

// Global because the registry makes the recorder through a plain function that can't be handed the
// fixture. SetUp() resets all three values, or the lines and answers of one test would leak into
// the next.
std::vector<std::string> gRecorded;
// What the recorder answers from completeWriting(): the index of the name the file should take,
// and the result. They are read at the moment of the call, so a test can set them as late as just
// before completion.
UInt32 gCompletionIndex = 0;
ResultCode gCompletionResult = 0;

// The output a partial file stands for: ".a.rec.partial-123456789012" is written for "a.rec".
std::string sOutputName(const std::string& name)
{
    // In ".a.rec.partial-123456789012" the tag is found at 6, so 5 characters from position 1 give
    // "a.rec". The second rfind() looks at position 0 alone and so asks for a leading dot. A name
    // of another form comes back marked, which makes the comparison with the expected lines fail
    // visibly.
    size_t tag = name.rfind(".partial-");
    return ((tag == std::string::npos) || (name.rfind('.', 0) != 0)) ? "not partial: " + name
                                                                     : name.substr(1, tag - 1);
}

// Writes nothing but a line per call; completing makes the file on disk, as a real writer would.
class CRecordingMediaFile : public CMediaFile
{
public:
    using CMediaFile::CMediaFile;
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;

    // There is nothing to open, so just the writing flag is set; the file appears on disk in
    // completeWriting().
    ResultCode prepareForWrite() override
    {
        mWriting = true;
        return 0;
    }
    ResultCode writeAudioData(UInt32 track, CAudioData* data) override
    {
        gRecorded.push_back("audio " + std::to_string(track) + ": " + std::to_string(data->getFrameCount()));
        return 0;
    }
    ResultCode writeVideoData(UInt32 track, void* frame) override
    {
        // The untyped frame is read as the SMPUVideoData that the source's readVideoData() filled
        // in, so the count is the one set there.
        gRecorded.push_back("video " + std::to_string(track) + ": " +
                            std::to_string(static_cast<SMPUVideoData*>(frame)->mFrameCount));
        return 0;
    }
    ResultCode completeWriting(UInt32& fileIndex) override
    {
        // While it is being written the file has its partial name, and sOutputName() turns that
        // back into the output it is for.
        gRecorded.push_back("complete " + sOutputName(getName().getUTF8String()));
        // The unnamed stream closes at the end of this statement, so the file exists before the
        // comment is put on it.
        std::ofstream(getURL().getFilesystemPath().getUTF8String()) << "written";
        (void)setFinderComment(CString("the format's own"));
        fileIndex = gCompletionIndex;
        // A failing result is answered after the file and its comment were made, so a failed
        // completion leaves a partial file behind, as TheSplitWriterAnswersTheCompletionError
        // expects.
        return gCompletionResult;
    }
};

std::string sUTF8Name(const CFileX& file)
{
    return file.getName().getUTF8String();
}

// The caller gets a bare pointer to a new object; nothing here keeps or deletes it.
CMediaFile* sCreateRecorder(CFileX* destination, CFileMediaInfo* info)
{
    return new CRecordingMediaFile(*destination, *info);
}

// Null means that no writer could be made. The type is found in the registry all the same, so
// setup() gets further than with an unknown type.
CMediaFile* sCreateNothing(CFileX*, CFileMediaInfo*)
{
    return nullptr;
}

void sNoExtensions(CFileMediaInfo*, TArray<CString>*) {}

// Counts out audio slices on its audio outputs and one-frame video slices on its video outputs.
class CMovieSourceMPU : public CMPU
{
public:
    // The length of each vector gives the number of outputs and each element the slices on that
    // output: {2, 4} with {} makes two audio outputs and no video.
    CMovieSourceMPU(std::vector<UInt32> audioSlices, std::vector<UInt32> videoSlices)
        : CMPU(0, UInt32(audioSlices.size()), 0, UInt32(videoSlices.size())),
          mAudioLeft(std::move(audioSlices)), mVideoLeft(std::move(videoSlices))
    {
    }
    ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                             const SAudioReadPosition&) override
    {
        // Checked before counting down, since the unsigned count would wrap below 0. An output
        // that has ended keeps answering the end of data if it is read again.
        if (mAudioLeft[track] == 0)
            return kEndOfDataError;
        mAudioLeft[track]--;
        // Sets the length of the first buffer and leaves the samples as they are; the tests look
        // at counts and order, not at sound.
        buffers->getAudioData(0)->setFrameCount(kAudioSliceFrames);
        amount->mTimeInfo = CTimeInfo(CTimeInfo::kFormatSamples, kAudioSliceFrames, 44100);
        return 0;
    }
    ResultCode readVideoData(UInt32 track, SMPUVideoData* data, STimeInfoAndCount* amount,
                             const SAudioReadPosition&) override
    {
        if (mVideoLeft[track] == 0)
            return kEndOfDataError;
        mVideoLeft[track]--;
        data->mFrameCount = 1;
        // One frame at 10 frames per second lasts 0.1 s, as long as 4410 samples at 44100 Hz. This
        // makes audio and video positions meet after each pair of slices.
        amount->mTimeInfo = CTimeInfo(CTimeInfo::kFormatFrames, 1, 10);
        return 0;
    }

    // 0.1 s at 44100 Hz: one video frame at 10 frames per second.
    static constexpr UInt32 kAudioSliceFrames = 4410;

private:
    std::vector<UInt32> mAudioLeft;
    std::vector<UInt32> mVideoLeft;
};

class FileWriterOutputUnits : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        // The registry outlives a fixture, and several tests can run in one process, so a type is
        // registered only if it isn't there yet.
        if (CMediaFileRegistry::getWriteFileInfoForType(kRecordingFileType) == nullptr)
            CMediaFileRegistry::registerWriteMediaFile(kRecordingFileType, CString("Recorder"), sNoExtensions,
                                                       sCreateRecorder, nullptr);
        if (CMediaFileRegistry::getWriteFileInfoForType(kUnwritableFileType) == nullptr)
            CMediaFileRegistry::registerWriteMediaFile(kUnwritableFileType, CString("Unwritable"),
                                                       sNoExtensions, sCreateNothing, nullptr);
        gRecorded.clear();
        gCompletionIndex = 0;
        gCompletionResult = 0;
        mSets.setFolder(CFolderX(CURLX(CString(mFolder), true, 0)));
    }

    // An output info of the type with the tracks.
    void describeOutput(UInt32 fileType, UInt32 audioTracks, UInt32 videoTracks)
    {
        mOutput.setFileTypeID(fileType);
        for (UInt32 i = 0; i < audioTracks; i++)
            mOutput.addAudioTrackMediaInfo()->setChannelMap(1);
        for (UInt32 i = 0; i < videoTracks; i++)
            mOutput.addVideoTrackMediaInfo();
    }

    // Pulls until the writer says something other than 0; answers that and how many calls it took.
    std::pair<ResultCode, UInt32> drive(COutputUnitMPU& writer)
    {
        STimeInfoAndCount audio, video;
        // The bound makes a writer that never ends fail its test instead of hanging it: after 999
        // calls that answer 0 the result is {0, 1000}. Otherwise the count includes the call that
        // gave the result, and the normal end is kEndOfDataError, not 0.
        for (UInt32 calls = 1; calls < 1000; calls++)
            if (ResultCode result = writer.processSlice(&audio, &video); result != 0)
                return {result, calls};
        return {0, 1000};
    }

    // Looks the file up by name in the test folder, so an output has to be put in place before it
    // can be found under its final name.
    std::string commentOf(const std::string& name) const
    {
        return CFileX(CURLX(CString(pathOf(name)), false, 0)).getFinderComment().getUTF8String();
    }

    CFileMediaInfo mOutput{nullptr};
    CFileWriterFileInfos mSets;
};

} // namespace

// Both tracks start at 0 and video goes first. It is then 0.1 s ahead, so audio follows and the
// positions are equal again. Three rounds give six slices, and the file is completed once after
// them.
TEST_F(FileWriterOutputUnits, AtEqualPositionsTheVideoSliceGoesFirst)
{
    describeOutput(kRecordingFileType, 1, 1);
    CFileWriterFileInfo* set = mSets.addFileWriterFileInfo();
    set->addFile(CString("movie.mov"));
    CFileWriterOutputUnit writer(&mOutput, set);
    ASSERT_EQ(writer.setup(CString(), nullptr, nullptr, 0), 0);
    CVideoTrackMediaInfo tenFrames(nullptr);
    // At this rate a video slice is as long as an audio slice; with another one the positions
    // would not meet and the test would not show how a tie is settled.
    tenFrames.setFramerate(10);
    writer.setVideoTrackInFormat(0, tenFrames);

    // One source feeds both inputs, through its audio output 0 and its video output 0.
    auto* source = new CMovieSourceMPU({3}, {3});
    writer.setAudioTrackInSource(0, source, 0);
    writer.setVideoTrackInSource(0, source, 0);

    EXPECT_EQ(drive(writer).first, kEndOfDataError);
    EXPECT_EQ(gRecorded,
              (std::vector<std::string>{"video 0: 1", "audio 0: 4410", "video 0: 1", "audio 0: 4410",
                                        "video 0: 1", "audio 0: 4410", "complete movie.mov"}));
}

TEST_F(FileWriterOutputUnits, TheFileIsCompletedOnlyWhenEveryTrackHasEnded)
{
    describeOutput(kRecordingFileType, 2, 0);
    CFileWriterFileInfo* set = mSets.addFileWriterFileInfo();
    set->addFile(CString("two.rec"));
    CFileWriterOutputUnit writer(&mOutput, set);
    ASSERT_EQ(writer.setup(CString(), nullptr, nullptr, 0), 0);
    // Track 0 has 2 slices and track 1 has 4. They alternate while both last, then track 1 goes on
    // alone. The end of track 0 must be answered with 0, or drive() would stop there with the file
    // incomplete.
    auto* source = new CMovieSourceMPU({2, 4}, {});
    writer.setAudioTrackInSource(0, source, 0);
    writer.setAudioTrackInSource(1, source, 1);

    auto [result, calls] = drive(writer);
    EXPECT_EQ(result, kEndOfDataError);
    // 2 + 4 slices and 2 ends make 8 calls, and the last of them both completes the file and
    // answers the end of data.
    EXPECT_EQ(calls, 8u) << "six slices and one end of data for each track";
    EXPECT_EQ(gRecorded,
              (std::vector<std::string>{"audio 0: 4410", "audio 1: 4410", "audio 0: 4410", "audio 1: 4410",
                                        "audio 1: 4410", "audio 1: 4410", "complete two.rec"}));
}

TEST_F(FileWriterOutputUnits, ReadErrorsEndTheRunUnchanged)
{
    describeOutput(kRecordingFileType, 1, 0);
    CFileWriterFileInfo* set = mSets.addFileWriterFileInfo();
    set->addFile(CString("broken.rec"));
    CFileWriterOutputUnit writer(&mOutput, set);
    ASSERT_EQ(writer.setup(CString(), nullptr, nullptr, 0), 0);
    // The source gives one slice of 10 frames and then this error in place of the end of data. The
    // writer has to pass the code on as it is and leave out the completion.
    writer.setAudioTrackInSource(0, new CCountingSourceMPU({10}, makeResultCode('MFil', 4)), 0);

    EXPECT_EQ(drive(writer).first, makeResultCode('MFil', 4));
    EXPECT_EQ(gRecorded, (std::vector<std::string>{"audio 0: 10"})) << "not completed";
}

TEST_F(FileWriterOutputUnits, SetupFailures)
{
    // No write info for the type: an error line naming the writer's own file, function and activity.
    describeOutput('Nope', 1, 0);
    CFileWriterFileInfo* set = mSets.addFileWriterFileInfo();
    set->addFile(CString("x.rec"));
    {
        CFileWriterOutputUnit writer(&mOutput, set);
        // Capturing starts after the writer is made, so the text searched comes from setup().
        CLogCapture capture;
        EXPECT_EQ(writer.setup(CString(), nullptr, nullptr, 0), kParamError);
        std::string log = capture.take();
        EXPECT_NE(log.find("CFileWriterOutputUnit.cpp - error"), std::string::npos) << log;
        EXPECT_NE(log.find("when getting write info, in setup()"), std::string::npos) << log;
    }
    {
        // The split writer takes a list instead of a set, and must fail in the same way for the
        // unknown type.
        CFileWriterFileInfos list;
        list.addFileWriterFileInfo()->addFile(CString("x.rec"));
        CSplitFileWriterOutputUnit writer(&mOutput, &list);
        CLogCapture capture;
        EXPECT_EQ(writer.setup(CString(), nullptr, nullptr, 0), kParamError);
        EXPECT_NE(capture.take().find("when getting write info, in setup()"), std::string::npos);
    }

    // A type whose writer cannot be made, and a writer never set up: 'MFil' 2.
    CFileMediaInfo unwritable(nullptr);
    // The type is registered, so getting the write info succeeds, but sCreateNothing() gives no
    // media file. That is why the code differs from the kParamError above.
    unwritable.setFileTypeID(kUnwritableFileType);
    unwritable.addAudioTrackMediaInfo();
    CFileWriterOutputUnit unwritableWriter(&unwritable, set);
    EXPECT_EQ(unwritableWriter.setup(CString(), nullptr, nullptr, 0), makeResultCode('MFil', 2));
    STimeInfoAndCount audio, video;
    EXPECT_EQ(unwritableWriter.processSlice(&audio, &video), makeResultCode('MFil', 2));
}

TEST_F(FileWriterOutputUnits, TheWrittenFileTakesOnlyAnotherNameOfTheSet)
{
    struct SCase
    {
        UInt32 mIndex;
        const char* mExpectedName;
    };
    // The index given on completion picks one of the set's three names. 0 keeps the first, 1 and 2
    // rename to a.alt and a.third, and 7 is beyond the names, so the file stays a.rec.
    const SCase cases[] = {{0, "a.rec"}, {1, "a.alt"}, {2, "a.third"}, {7, "a.rec"}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testing::Message() << "index " << testCase.mIndex);
        // A file left by the case before would make the existence checks below answer for the
        // wrong run.
        std::filesystem::remove(pathOf("a.rec"));
        std::filesystem::remove(pathOf("a.alt"));
        std::filesystem::remove(pathOf("a.third"));
        gCompletionIndex = testCase.mIndex;
        CFileWriterFileInfo set(mSets.getFolder());
        set.addFile(CString("a.rec"));
        set.addFile(CString("a.alt"));
        set.addFile(CString("a.third"));
        CFileMediaInfo output(nullptr);
        output.addAudioTrackMediaInfo();
        // Called on the set itself, without an output unit, so the test covers just the set's own
        // steps: create, complete, then put in place.
        ASSERT_EQ(set.createMediaFile(CMediaFileRegistry::getWriteFileInfoForType(kRecordingFileType),
                                      &output, nullptr, nullptr, 0),
                  0);
        EXPECT_EQ(set.completeWriting(), 0);
        // Has to follow a successful completion, which supplies the index. Until now the file on
        // disk had its partial name.
        EXPECT_EQ(set.putWrittenFileInPlace(), 0);
        for (const char* name : {"a.rec", "a.alt", "a.third"})
            EXPECT_EQ(std::filesystem::exists(pathOf(name)), std::string(name) == testCase.mExpectedName)
                << name;
        // The media file must follow the rename, or later calls through it would go to a name that
        // no longer exists.
        EXPECT_EQ(set.getMediaFile()->getName(), CString(testCase.mExpectedName));
    }
}

TEST_F(FileWriterOutputUnits, TheCommentIsSetOnlyWhenThereIsOne)
{
    // The recorder puts its own comment on the file when it completes. An empty comment must leave
    // that one alone, while "converted" must replace it, so the writer has to set its comment
    // after the completion.
    for (const char* comment : {"", "converted"}) {
        SCOPED_TRACE(comment);
        CFileMediaInfo output(nullptr);
        output.setFileTypeID(kRecordingFileType);
        output.addAudioTrackMediaInfo();
        CFileWriterFileInfos list;
        list.setFolder(mSets.getFolder());
        list.addFileWriterFileInfo()->addFile(CString("c.rec"));
        CFileWriterOutputUnit writer(&output, list.getFileWriterFileInfoAtIndex(0));
        ASSERT_EQ(writer.setup(CString(comment), nullptr, nullptr, 0), 0);
        writer.setAudioTrackInSource(0, new CCountingSourceMPU({5}), 0);
        EXPECT_EQ(drive(writer).first, kEndOfDataError);
        CString name;
        // The file is called c.rec only from here on, and commentOf() looks for that name. On the
        // second pass it also replaces the c.rec of the first.
        ASSERT_EQ(list.putWrittenFilesInPlace(&name), 0);
        EXPECT_EQ(commentOf("c.rec"), *comment ? comment : "the format's own");
    }
}

TEST_F(FileWriterOutputUnits, TheSplitWriterWritesOneChannelPerSet)
{
    describeOutput(kRecordingFileType, 1, 0);
    // Starts as two interleaved channels so that the checks below show what the split writer's
    // constructor changes in mOutput: each file gets one channel, not interleaved. This happens
    // before setup(), which makes the files.
    mOutput.getAudioTrackMediaInfoAtIndex(0)->setChannelMap(2);
    mOutput.getAudioTrackMediaInfoAtIndex(0)->setDataIsInterleaved(true);
    mSets.addFileWriterFileInfo()->addFile(CString("a.L.rec"));
    mSets.addFileWriterFileInfo()->addFile(CString("a.R.rec"));
    CSplitFileWriterOutputUnit writer(&mOutput, &mSets);
    EXPECT_EQ(mOutput.getAudioTrackMediaInfoAtIndex(0)->getChannelMap(), 1);
    EXPECT_FALSE(mOutput.getAudioTrackMediaInfoAtIndex(0)->isDataInterleaved());
    ASSERT_EQ(writer.setup(CString("split"), nullptr, nullptr, 0), 0);
    // Gives slices of 7 and then 3 frames. Each is written once to each set, and both lines say
    // track 0 because each file has a single track of its own.
    writer.setAudioTrackInSource(0, new CCountingSourceMPU({7, 3}), 0);

    // Started after setup(), so the captured lines are those of logPipeline() alone.
    CLogCapture capture;
    writer.logPipeline();
    EXPECT_EQ(
        sMessageTexts(capture.take()),
        (std::vector<std::string>{"\tAudio Pipeline 1:", "\t\tCounting Source, consumer input 0",
                                  "\t\tSplit File Writer Output Unit (2 files): \"a.L.rec, a.R.rec\""}));

    EXPECT_EQ(drive(writer).first, kEndOfDataError);
    // The counting source fills only the first buffer; the second is written with what it holds.
    EXPECT_EQ(gRecorded, (std::vector<std::string>{"audio 0: 7", "audio 0: 0", "audio 0: 3", "audio 0: 0",
                                                   "complete a.L.rec", "complete a.R.rec"}));
    CString name;
    // Both files have to be in place before their comments can be read by name, and each must have
    // the comment given to setup().
    ASSERT_EQ(mSets.putWrittenFilesInPlace(&name), 0);
    EXPECT_EQ(commentOf("a.L.rec"), "split");
    EXPECT_EQ(commentOf("a.R.rec"), "split");
}

TEST_F(FileWriterOutputUnits, TheSplitWriterAnswersTheCompletionError)
{
    describeOutput(kRecordingFileType, 1, 0);
    mSets.addFileWriterFileInfo()->addFile(CString("a.L.rec"));
    CSplitFileWriterOutputUnit writer(&mOutput, &mSets);
    ASSERT_EQ(writer.setup(CString("split"), nullptr, nullptr, 0), 0);
    // Without any slices the first read is already the end of data, so the run goes straight to
    // completion.
    writer.setAudioTrackInSource(0, new CCountingSourceMPU({}), 0);
    // Must be set before drive(), which reaches the completion. The failure then has to come out
    // in place of kEndOfDataError.
    gCompletionResult = makeResultCode('Posx', 28);
    EXPECT_EQ(drive(writer).first, makeResultCode('Posx', 28));
    // The file still has its partial name, so the name is taken from the media file and not from
    // the set.
    EXPECT_EQ(commentOf(sUTF8Name(*mSets.getMediaFiles()[0])), "the format's own")
        << "no comment on files that did not complete";
    // Not complete, it can't take the output's name; it goes with its writer.
    CString name;
    EXPECT_EQ(mSets.putWrittenFilesInPlace(&name), makeResultCode('MFil', 2));
    EXPECT_EQ(name, CString("a.L.rec"));
    // Removes the partial file as well. The empty folder proves that, and also that a.L.rec was
    // never made.
    mSets.getFileWriterFileInfoAtIndex(0)->deleteMediaFile();
    EXPECT_TRUE(std::filesystem::is_empty(mFolder));
}

TEST_F(FileWriterOutputUnits, TheWriterLogsItsFileName)
{
    describeOutput(kRecordingFileType, 1, 0);
    CFileWriterFileInfo* set = mSets.addFileWriterFileInfo();
    set->addFile(CString("out.rec"));
    // Neither setup() nor a source is needed for the log: the name comes from the set, and an
    // input without a source is shown as "Unconnected".
    CFileWriterOutputUnit writer(&mOutput, set);
    CLogCapture capture;
    writer.logPipeline();
    EXPECT_EQ(sMessageTexts(capture.take()),
              (std::vector<std::string>{"\tAudio Pipeline 1:", "\t\tUnconnected",
                                        "\t\tFile Writer Output Unit: out.rec"}));
}

TEST_F(FileWriterOutputUnits, ASplitWriterNeedsAnAudioTrack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CFileMediaInfo noAudio(nullptr);
    // The constructor works on the first audio track, so it must stop at once when there is none.
    // Either side of the pattern will do; the class name alone is enough to match.
    EXPECT_DEATH(CSplitFileWriterOutputUnit(&noAudio, &mSets),
                 "nil!.*CSplitFileWriterOutputUnit|CSplitFileWriterOutputUnit");
}
