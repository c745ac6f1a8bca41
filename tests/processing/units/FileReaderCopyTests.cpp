// Readers and writers together on files made by sox: a reader → writer graph copies the samples, the split
// reader and writer carry a pair of mono files through bit for bit, a split set's files of other depths,
// rates and lengths are each read as what they are, and a file cut while it is read gives every
// whole frame it still holds. The copies are checked with ffprobe and by comparing the data with the
// source's.
#include "MPUTestSupport.h"

#include "../../CommandOutput.h"
#include "../../TemporaryFolder.h"

#include "framework/CURLX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMultiFileMediaInfo.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/units/CFileReaderInputUnit.h"
#include "processing/units/CFileWriterFileInfo.h"
#include "processing/units/CFileWriterOutputUnit.h"
#include "processing/units/CSplitFileReaderInputUnit.h"
#include "processing/units/SourceShortfall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using testcommand::sRun;

using namespace mputest;

namespace {

// Sources and copies share one test folder: SetUp points mSets at it, so a name added to a set and
// the same name given to pathOf mean the same file once drive has put the written files in place.
// A typical test makes sources with sox, identifies them, sets up a reader and a writer, connects
// the two, drives the writer to its end and then compares.
class FileReaderCopies : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, because mFolder, used two lines below, belongs to it.
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        mSets.setFolder(CFolderX(CURLX(CString(mFolder), true, 0)));
    }

    // The single quotes keep a path with spaces one word for the shell; the name itself must not
    // contain a single quote.
    std::string quoted(const std::string& name) const { return "'" + pathOf(name) + "'"; }

    CFileX fileAt(const std::string& name) const { return CFileX(CURLX(CString(pathOf(name)), false, 0)); }

    // The registry's identification of the file into the info.
    void identify(const std::string& name, CFileMediaInfo* info) const
    {
        CFileX file = fileAt(name);
        CMediaFileMetadata metadata;
        // A failing ASSERT leaves this function, not the test that called it, which then goes on
        // with an info that was not filled as expected.
        ASSERT_TRUE(CMediaFileRegistry::canIDFile(&file, info, &metadata)) << name;
    }

    // The sample bytes of an AU file: from its data offset, as long as its header says.
    std::string auData(const std::string& name) const
    {
        std::string bytes = contentsOf(name);
        // An AU header has at least 24 bytes. The check also keeps the reads at 4 and 8 below
        // inside the string.
        if (bytes.size() < 24) {
            ADD_FAILURE() << name << " has no AU header";
            return {};
        }
        // AU numbers are big-endian. Each char passes through UInt8 first, since a plain char may
        // be signed and 0x80 would otherwise widen to 0xFFFFFF80, filling the higher bytes with
        // ones. The bytes 00 00 00 18 give 24.
        auto be32 = [&bytes](size_t at) {
            return (UInt32(UInt8(bytes[at])) << 24) | (UInt32(UInt8(bytes[at + 1])) << 16) |
                   (UInt32(UInt8(bytes[at + 2])) << 8) | UInt32(UInt8(bytes[at + 3]));
        };
        // Byte 4 holds the data offset and byte 8 the data length. A length reaching past the end
        // of the file is cut by substr to the bytes that are there.
        return bytes.substr(be32(4), be32(8));
    }

    // The body of a WAVE file's 'data' chunk, found by walking its chunks.
    std::string waveData(const std::string& name) const
    {
        std::string bytes = contentsOf(name);
        // The same as be32 in auData with the bytes the other way round, as RIFF numbers are
        // little-endian: 10 00 00 00 gives 16.
        auto le32 = [&bytes](size_t at) {
            return UInt32(UInt8(bytes[at])) | (UInt32(UInt8(bytes[at + 1])) << 8) |
                   (UInt32(UInt8(bytes[at + 2])) << 16) | (UInt32(UInt8(bytes[at + 3])) << 24);
        };
        // The chunks start after the 12 bytes of "RIFF", the size and "WAVE". The condition asks
        // for a whole 8-byte chunk header, so le32 and compare stay inside the string.
        for (size_t offset = 12; offset + 8 <= bytes.size();) {
            UInt32 size = le32(offset + 4);
            if (bytes.compare(offset, 4, "data") == 0)
                return bytes.substr(offset + 8, size);
            // A chunk of odd size is followed by a pad byte that its size doesn't count: a size of
            // 5 moves on by 8 + 5 + 1 = 14. Without it the walk would read the next header one
            // byte early.
            offset += 8 + size + (size & 1);
        }
        // Two files without a data chunk would both give an empty string and compare equal, so the
        // failure is recorded here.
        ADD_FAILURE() << "no data chunk in " << name;
        return {};
    }

    // Puts the facts of a file's streams on a line of text, so that two files can be compared as
    // strings; the file name is not part of it.
    std::string probe(const std::string& name) const
    {
        return sRun("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts -of "
                    "compact=p=0 " +
                    quoted(name));
    }

    // Sets the reader's first offer on the reader and the writer (which must accept that very format).
    static void connect(CMPU& reader, UInt32 readerTrack, CMPU& writer)
    {
        TPtrArray<CAudioTrackMediaInfo*> offered = reader.getAudioTrackOutFormats(readerTrack);
        ASSERT_GT(offered.getCount(), 0u);
        TPtrArray<CAudioTrackMediaInfo*> accepted = writer.getAudioTrackInFormats(0);
        ASSERT_GT(accepted.getCount(), 0u);
        // Nothing converts between the two units, so the writer must take the very bytes the
        // reader gives. On failure both formats are printed.
        ASSERT_TRUE(offered[0]->isSameDataFormat(*accepted[0]))
            << offered[0]->getFormatDescription(true, true, true, true, true, false).getUTF8String() << " / "
            << accepted[0]->getFormatDescription(true, true, true, true, true, false).getUTF8String();
        CAudioTrackMediaInfo format(nullptr);
        format = *offered[0];
        reader.setAudioTrackOutFormat(readerTrack, format);
        writer.setAudioTrackInFormat(0, format);
        // The writer is now a consumer of the reader. A reader made with new goes with its last
        // consumer, which is why the tests that connect one never delete it.
        writer.setAudioTrackInSource(0, &reader, readerTrack);
    }

    // Sets the reader's first offer on the reader and on the pulling sink, which reads from it.
    static void connect(CMPU& reader, CPullingSinkMPU& sink)
    {
        TPtrArray<CAudioTrackMediaInfo*> offered = reader.getAudioTrackOutFormats(0);
        ASSERT_GT(offered.getCount(), 0u);
        CAudioTrackMediaInfo format(nullptr);
        format = *offered[0];
        reader.setAudioTrackOutFormat(0, format);
        // The sink is not asked what it accepts; it simply gets the reader's format, so the tests
        // see the reader's bytes as they come.
        sink.setAudioTrackInFormat(0, format);
        sink.setAudioTrackInSource(0, &reader, 0);
    }

    // Pulls the writer to its end; the finished files then take their names, as the processor puts them.
    ResultCode drive(COutputUnitMPU& writer, SInt64* frames = nullptr)
    {
        STimeInfoAndCount audio, video;
        for (;;) {
            ResultCode result = writer.processSlice(&audio, &video);
            CString name;
            // The end of data is the success case here: the files are put in place and
            // kEndOfDataError is still what the caller gets. If placing them fails, that error is
            // returned instead, so a test expecting kEndOfDataError covers both steps.
            if (result == kEndOfDataError)
                if (ResultCode placed = mSets.putWrittenFilesInPlace(&name); placed != 0)
                    return placed;
            if (result != 0)
                return result;
            // Adds to the caller's number without resetting it, so it must start at 0. The call
            // that reports the end adds nothing.
            if (frames != nullptr)
                *frames += audio.mTimeInfo.getSampleCount();
        }
    }

    // As a member of the fixture it outlives the writers, which the tests make on the stack and
    // give pointers to it or to one of its sets.
    CFileWriterFileInfos mSets;
};

// A reader whose end the test can see.
class CWatchedReader : public CFileReaderInputUnit
{
public:
    // The flag belongs to the test and is written by the destructor, so it must outlive the
    // reader.
    CWatchedReader(CFileMediaInfo* info, bool* gone) : CFileReaderInputUnit(info), mGone(gone) {}
    ~CWatchedReader() override { *mGone = true; }

private:
    bool* mGone;
};

// A consumer that never pulls: it takes up the given numbers of audio and video inputs, which is
// all that the test of a reader's lifetime needs.
class CSinkOf : public COutputUnitMPU
{
public:
    CSinkOf(UInt32 audio, UInt32 video) : COutputUnitMPU(audio, video) {}
    ResultCode processSlice(STimeInfoAndCount*, STimeInfoAndCount*) override { return kEndOfDataError; }
};

} // namespace

TEST_F(FileReaderCopies, AReaderToWriterGraphCopiesAStereoFile)
{
    // 0.6 seconds at 44100 give the 26460 frames expected in the log and from drive.
    sRun("sox -n -r 44100 -e signed -b 16 -c 2 " + quoted("source.au") + " synth 0.6 sine 300 whitenoise");
    CFileMediaInfo sourceInfo(nullptr);
    identify("source.au", &sourceInfo);
    CFileMediaInfo outputInfo(nullptr);
    // The output is described exactly like the source, so the graph has nothing to convert and the
    // copy can be compared byte for byte.
    outputInfo = sourceInfo;

    auto* reader = new CFileReaderInputUnit(&sourceInfo);
    ASSERT_EQ(reader->setup(fileAt("source.au")), 0);
    CFileWriterFileInfo* set = mSets.addFileWriterFileInfo();
    set->addFile(CString("copy.au"));
    CFileWriterOutputUnit writer(&outputInfo, set);
    ASSERT_EQ(writer.setup(CString(), nullptr, nullptr, 0), 0);
    connect(*reader, 0, writer);

    // Capturing starts right before the call, so the messages of setup and connect don't get into
    // the comparison.
    CLogCapture capture;
    writer.logPipeline();
    EXPECT_EQ(sMessageTexts(capture.take()),
              (std::vector<std::string>{
                  "\tAudio Pipeline 1:", "\t\tFile Reader Input Unit: source.au, 26460 samples",
                  "\t\tFile Writer Output Unit: copy.au"}));

    SInt64 frames = 0;
    EXPECT_EQ(drive(writer, &frames), kEndOfDataError);
    EXPECT_EQ(frames, 26460);
    // The sample bytes are compared rather than the whole files, as the headers may differ without
    // harm to the audio.
    EXPECT_EQ(auData("copy.au"), auData("source.au"));
    EXPECT_EQ(probe("copy.au"), probe("source.au"));
}

TEST_F(FileReaderCopies, AWAVEFileReadIntoAFLACWriterDecodesToTheSameSamples)
{
    sRun("sox -n -r 44100 -e signed -b 16 -c 2 " + quoted("source.wav") + " synth 0.4 sine 500 pinknoise");
    CFileMediaInfo sourceInfo(nullptr);
    identify("source.wav", &sourceInfo);
    CFileMediaInfo outputInfo(nullptr);
    // This output can't copy the source's info, as the codec changes. File type and codec are set
    // apart, and depth, rate and channels repeat those of the source so that connect finds the
    // formats equal.
    outputInfo.setFileTypeID('FLAC');
    CAudioTrackMediaInfo* track = outputInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID('FLAC');
    track->setBits(16);
    track->setSampleRate(44100);
    track->setChannelMap(2);

    auto* reader = new CFileReaderInputUnit(&sourceInfo);
    ASSERT_EQ(reader->setup(fileAt("source.wav")), 0);
    CFileWriterFileInfo* set = mSets.addFileWriterFileInfo();
    set->addFile(CString("copy.flac"));
    CFileWriterOutputUnit writer(&outputInfo, set);
    ASSERT_EQ(writer.setup(CString(), nullptr, nullptr, 0), 0);
    connect(*reader, 0, writer);
    EXPECT_EQ(drive(writer), kEndOfDataError);

    // The compressed bytes can't be compared with the WAVE data, so both files are decoded to
    // plain 16-bit little-endian samples first.
    sRun("ffmpeg -v error -y -i " + quoted("source.wav") + " -f s16le " + quoted("source.raw"));
    sRun("ffmpeg -v error -y -i " + quoted("copy.flac") + " -f s16le " + quoted("copy.raw"));
    // 0.4 seconds at 44100 are 17640 frames of 4 bytes, 70560 in all. The size also rules out that
    // two empty files pass the next check.
    EXPECT_EQ(contentsOf("copy.raw").size(), 17640u * 4);
    // EXPECT_TRUE on the comparison keeps a mismatch from printing both files' binary contents, as
    // EXPECT_EQ would.
    EXPECT_TRUE(contentsOf("copy.raw") == contentsOf("source.raw"));
    EXPECT_EQ(sRun("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts -of "
                   "compact=p=0 " +
                   quoted("copy.flac")),
              "codec_name=flac|sample_rate=44100|channels=2|duration_ts=17640\n");
}

TEST_F(FileReaderCopies, ASplitPairRoundTripsBitExactly)
{
    // One side is a tone and the other noise, so channels that changed places on the way would not
    // compare equal.
    sRun("sox -n -r 48000 -e signed -b 16 -c 1 " + quoted("a.L.au") + " synth 0.5 sine 440");
    sRun("sox -n -r 48000 -e signed -b 16 -c 1 " + quoted("a.R.au") + " synth 0.5 whitenoise");
    CMultiFileMediaInfo asset;
    // The order of the infos has to be that of the files given to setup below: the first file is
    // the first channel.
    for (const char* name : {"a.L.au", "a.R.au"}) {
        auto* info = new CFileMediaInfo(&asset);
        identify(name, info);
        asset.addFileMediaInfo(info);
    }
    CFileX left = fileAt("a.L.au"), right = fileAt("a.R.au");

    auto* reader = new CSplitFileReaderInputUnit(&asset);
    ASSERT_EQ(reader->setup(TPtrArray<CFileX*>{&left, &right}), 0);
    TPtrArray<CAudioTrackMediaInfo*> offered = reader->getAudioTrackOutFormats(0);
    ASSERT_EQ(offered.getCount(), 1u);
    // Two mono files appear as a single stereo track that is not interleaved, with a buffer for
    // each file. The split writer takes this form without mixing the channels into one buffer.
    EXPECT_EQ(offered[0]->getChannels(), 2);
    EXPECT_FALSE(offered[0]->isDataInterleaved());

    CFileMediaInfo outputInfo(nullptr);
    // The info of one mono file, not of the pair: it describes what each written file is to be.
    outputInfo = *asset.getFileMediaInfoAtIndex(0);
    // One set per output file, added in channel order. This differs from the plain writer, which
    // gets a single set.
    mSets.addFileWriterFileInfo()->addFile(CString("b.L.au"));
    mSets.addFileWriterFileInfo()->addFile(CString("b.R.au"));
    CSplitFileWriterOutputUnit writer(&outputInfo, &mSets);
    // The first argument reaches the written file as its Finder comment, which the last check of
    // this test reads back.
    ASSERT_EQ(writer.setup(CString("made by the test"), nullptr, nullptr, 0), 0);
    connect(*reader, 0, writer);

    CLogCapture capture;
    writer.logPipeline();
    EXPECT_EQ(sMessageTexts(capture.take()),
              (std::vector<std::string>{
                  "\tAudio Pipeline 1:",
                  "\t\tSplit File Reader Input Unit (2 files): \"a.L.au, a.R.au\", 24000 samples",
                  "\t\tSplit File Writer Output Unit (2 files): \"b.L.au, b.R.au\""}));

    EXPECT_EQ(drive(writer), kEndOfDataError);
    EXPECT_EQ(auData("b.L.au"), auData("a.L.au"));
    EXPECT_EQ(auData("b.R.au"), auData("a.R.au"));
    EXPECT_EQ(probe("b.R.au"), probe("a.R.au"));
    EXPECT_EQ(fileAt("b.L.au").getFinderComment(), CString("made by the test"));
}

TEST_F(FileReaderCopies, AReaderToWriterGraphCopiesAStereoWAVEFile)
{
    sRun("sox -n -r 44100 -e signed -b 16 -c 2 " + quoted("source.wav") + " synth 0.6 sine 300 whitenoise");
    CFileMediaInfo sourceInfo(nullptr);
    identify("source.wav", &sourceInfo);
    CFileMediaInfo outputInfo(nullptr);
    outputInfo = sourceInfo;
    // The file type is set again on the copied info, so the writer makes a WAVE file whatever type
    // the source was identified as.
    outputInfo.setFileTypeID('WAVE');

    auto* reader = new CFileReaderInputUnit(&sourceInfo);
    ASSERT_EQ(reader->setup(fileAt("source.wav")), 0);
    CFileWriterFileInfo* set = mSets.addFileWriterFileInfo();
    set->addFile(CString("copy.wav"));
    CFileWriterOutputUnit writer(&outputInfo, set);
    ASSERT_EQ(writer.setup(CString(), nullptr, nullptr, 0), 0);
    connect(*reader, 0, writer);

    SInt64 frames = 0;
    EXPECT_EQ(drive(writer, &frames), kEndOfDataError);
    EXPECT_EQ(frames, 26460);
    // The chunk bodies go into files of their own so that cmp can compare them, leaving out the
    // headers and any other chunks.
    makeFile("source.data", waveData("source.wav"));
    makeFile("copy.data", waveData("copy.wav"));
    // 26460 frames of 4 bytes, 105840 in all; it shows that the chunk walk found the complete
    // audio and not an empty or cut body.
    EXPECT_EQ(waveData("source.wav").size(), 26460u * 4);
    sRun("cmp " + quoted("source.data") + " " + quoted("copy.data"));
    EXPECT_EQ(probe("copy.wav"), probe("source.wav"));
}

TEST_F(FileReaderCopies, ASplitWAVEPairRoundTripsBitExactly)
{
    sRun("sox -n -r 48000 -e signed -b 16 -c 1 " + quoted("a.L.wav") + " synth 0.5 sine 440");
    sRun("sox -n -r 48000 -e signed -b 16 -c 1 " + quoted("a.R.wav") + " synth 0.5 whitenoise");
    CMultiFileMediaInfo asset;
    for (const char* name : {"a.L.wav", "a.R.wav"}) {
        auto* info = new CFileMediaInfo(&asset);
        identify(name, info);
        asset.addFileMediaInfo(info);
    }
    CFileX left = fileAt("a.L.wav"), right = fileAt("a.R.wav");
    auto* reader = new CSplitFileReaderInputUnit(&asset);
    ASSERT_EQ(reader->setup(TPtrArray<CFileX*>{&left, &right}), 0);

    CFileMediaInfo outputInfo(nullptr);
    outputInfo = *asset.getFileMediaInfoAtIndex(0);
    // As in the stereo WAVE test, the type is set on top of the info copied from the first file.
    outputInfo.setFileTypeID('WAVE');
    mSets.addFileWriterFileInfo()->addFile(CString("b.L.wav"));
    mSets.addFileWriterFileInfo()->addFile(CString("b.R.wav"));
    CSplitFileWriterOutputUnit writer(&outputInfo, &mSets);
    ASSERT_EQ(writer.setup(CString(), nullptr, nullptr, 0), 0);
    connect(*reader, 0, writer);

    CLogCapture capture;
    writer.logPipeline();
    EXPECT_EQ(sMessageTexts(capture.take()),
              (std::vector<std::string>{
                  "\tAudio Pipeline 1:",
                  "\t\tSplit File Reader Input Unit (2 files): \"a.L.wav, a.R.wav\", 24000 samples",
                  "\t\tSplit File Writer Output Unit (2 files): \"b.L.wav, b.R.wav\""}));

    EXPECT_EQ(drive(writer), kEndOfDataError);
    EXPECT_TRUE(waveData("b.L.wav") == waveData("a.L.wav"));
    EXPECT_TRUE(waveData("b.R.wav") == waveData("a.R.wav"));
    EXPECT_EQ(probe("b.L.wav"), probe("a.L.wav"));
}

// A file shorter than the others of its set ends its own channel, not the set's: the set reads to its
// longest file's end, the shorter file's channel silent after its own, and the log names the file.
TEST_F(FileReaderCopies, AShorterFileOfASetIsSilentAfterItsEndAndNamed)
{
    // At 8000 frames a second, 1.25 seconds are 10000 frames and the 1.125 of the other file 9000,
    // so the right channel lacks the last 1000.
    sRun("sox -n -r 8000 -e signed -b 16 -c 1 " + quoted("s.L.au") + " synth 1.25 sine 440");
    sRun("sox -n -r 8000 -e signed -b 16 -c 1 " + quoted("s.R.au") + " synth 1.125 sine 660");
    CMultiFileMediaInfo asset;
    for (const char* name : {"s.L.au", "s.R.au"}) {
        auto* info = new CFileMediaInfo(&asset);
        identify(name, info);
        asset.addFileMediaInfo(info);
    }
    CFileX left = fileAt("s.L.au"), right = fileAt("s.R.au");
    auto* reader = new CSplitFileReaderInputUnit(&asset);
    ASSERT_EQ(reader->setup(TPtrArray<CFileX*>{&left, &right}), 0);
    CPullingSinkMPU sink;
    connect(*reader, sink);
    // Created after setup and connect, so the message about the shorter file that is looked for
    // below must come from the reading itself.
    CLogCapture capture;
    std::string channels[2];
    STimeInfoAndCount audio, video;
    ResultCode result;
    while ((result = sink.processSlice(&audio, &video)) == 0)
        for (UInt32 i = 0; i < 2; i++) {
            CAudioData* buffer = sink.mBuffers->getAudioData(i);
            // Both channels must report the slice's full length, also where the shorter file has
            // ended. With 16-bit mono data a frame is 2 bytes and one packet.
            EXPECT_EQ(buffer->getFrameCount(), UInt32(audio.mTimeInfo.getSampleCount()));
            EXPECT_EQ(buffer->getUsedByteCount(), buffer->getFrameCount() * 2);
            EXPECT_EQ(buffer->getPacketCount(), buffer->getFrameCount());
            channels[i].append(static_cast<const char*>(buffer->getBytes()), buffer->getUsedByteCount());
        }
    const std::string log = capture.take();
    EXPECT_EQ(result, kEndOfDataError);
    EXPECT_TRUE(channels[0] == auData("s.L.au"));
    // This has to hold before the next lines cut the string at byte 18000: the channel is 20000
    // bytes long although its file has just 18000.
    ASSERT_EQ(channels[1].size(), 10000u * 2);
    EXPECT_TRUE(channels[1].substr(0, 9000 * 2) == auData("s.R.au"));
    // Looks from byte 18000 on for something other than zero; finding nothing means that the whole
    // rest is silence.
    EXPECT_EQ(channels[1].find_first_not_of('\0', 9000 * 2), std::string::npos);
    EXPECT_NE(log.find("The audio of s.R.au ends after 9000 of the 10000 sample frames of its split set's "
                       "longest file: its channel is silent after it"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("s.L.au ends after"), std::string::npos) << log;
    // The silence added for the shorter file is no shortfall: that file gave all the frames it
    // states.
    EXPECT_FALSE(findSourceShortfall(sink, nullptr));

    // A stretch past the shorter file's end still has the longer file's audio, the other channel silent.
    auto* late = new CSplitFileReaderInputUnit(&asset);
    ASSERT_EQ(late->setup(TPtrArray<CFileX*>{&left, &right}), 0);
    CPullingSinkMPU lateSink;
    connect(*late, lateSink);
    // Frames 9200 to 9600 lie past the right file's 9000 but inside the left file's 10000. The 400
    // frames are 800 bytes a channel, which in the left file start at byte 18400.
    lateSink.setAudioReadRange(CTimeInfo(CTimeInfo::kFormatSamples, 9200, 8000),
                               CTimeInfo(CTimeInfo::kFormatSamples, 400, 8000));
    ASSERT_EQ(lateSink.processSlice(&audio, &video), 0);
    EXPECT_EQ(audio.mTimeInfo.getSampleCount(), 400);
    const CAudioData* lateLeft = lateSink.mBuffers->getAudioData(0);
    const CAudioData* lateRight = lateSink.mBuffers->getAudioData(1);
    EXPECT_TRUE(std::string(static_cast<const char*>(lateLeft->getBytes()), 800) ==
                auData("s.L.au").substr(9200 * 2, 800));
    EXPECT_EQ(std::string(static_cast<const char*>(lateRight->getBytes()), 800), std::string(800, '\0'));

    // Every file ending before the stretch: nothing to convert.
    auto* past = new CSplitFileReaderInputUnit(&asset);
    ASSERT_EQ(past->setup(TPtrArray<CFileX*>{&left, &right}), 0);
    CPullingSinkMPU pastSink;
    connect(*past, pastSink);
    // Frame 10200 is past the longer file's end too. The check asks for a failure and leaves open
    // which one.
    pastSink.setAudioReadRange(CTimeInfo(CTimeInfo::kFormatSamples, 10200, 8000),
                               CTimeInfo(CTimeInfo::kFormatSamples, 400, 8000));
    EXPECT_NE(pastSink.processSlice(&audio, &video), 0);
}

namespace {

// What sox measures of a mono file: its rough frequency and RMS amplitude.
struct STone
{
    double mFrequency = 0;
    double mRMS = 0;
};

// The effects run before stat, so with "trim 0 0.3" just the first 0.3 seconds are measured. The
// output file is -n, none at all, and stat prints to the error stream, hence the 2>&1.
STone sMeasure(const std::string& quotedPath, const std::string& effects = std::string())
{
    const std::string stat = sRun("sox " + quotedPath + " -n " + effects + " stat 2>&1");
    // Takes the number after the first colon that follows the label; atof skips the spaces in
    // between. A label that isn't found gives -1.
    auto value = [&stat](const std::string& label) {
        const size_t at = stat.find(label);
        return (at == std::string::npos) ? -1.0 : std::atof(stat.c_str() + stat.find(':', at) + 1);
    };
    // The runs of spaces are part of the labels as sox prints them. The second word is needed too,
    // since sox has another line starting with RMS.
    return {value("Rough   frequency"), value("RMS     amplitude")};
}

// A split set of 24-bit, 48 kHz files, one tone each, with one file made otherwise: of another depth, rate
// or length, as a set whose files were made apart may be.
struct SOddFileCase
{
    const char* mTitle;
    const char* mSuffixes;
    // The index into mSuffixes, counted from 0: in "L R C Lf Ls Rs" a 2 is the C.
    size_t mOdd;
    // Put after "-r 48000" on the sox command line, so a rate given here takes the place of that
    // one.
    const char* mOddFormat;
    double mOddSeconds;
};

// No case has the odd file at index 0, because the first file is the one that gives the set its
// format, and the output below is described by it.
const SOddFileCase kOddFileCases[] = {
    {"5.1, its centre of 16 bits", "L R C Lf Ls Rs", 2, "-b 16", 0.5},
    {"5.1, its centre at 44.1 kHz", "L R C Lf Ls Rs", 2, "-b 24 -r 44100", 0.5},
    {"7.0, its right side of 16 bits at 44.1 kHz", "L R C Ls Rs Lss Rss", 6, "-b 16 -r 44100", 0.5},
    {"hexagonal, its back centre of 16 bits", "L R C Ls Rs Cs", 5, "-b 16", 0.5},
    {"hexagonal, its left surround shorter", "L R C Ls Rs Cs", 3, "-b 24", 0.3},
};

} // namespace

// Each file of a set is read as what it is and converted to the set's format: every channel keeps its own
// tone at its own pitch and level, and every channel is as long as the set.
TEST_F(FileReaderCopies, AFileOfAnotherDepthRateOrLengthIsReadAsWhatItIs)
{
    int run = 0;
    for (const SOddFileCase& c : kOddFileCases) {
        SCOPED_TRACE(c.mTitle);
        // All cases write into the same folder; the number keeps their files apart.
        const std::string prefix = "odd" + std::to_string(run++);
        std::vector<std::string> suffixes;
        std::istringstream words(c.mSuffixes);
        for (std::string word; words >> word;)
            suffixes.push_back(word);
        CMultiFileMediaInfo asset;
        std::vector<CFileX> files;
        for (size_t i = 0; i < suffixes.size(); i++) {
            const std::string name = prefix + "." + suffixes[i] + ".wav";
            const bool odd = i == c.mOdd;
            // The pitch rises by 150 Hz a channel, from 300 for the first to 1200 for the seventh,
            // so a channel in the wrong place shows by its frequency.
            sRun("sox -n -r 48000 -e signed " + std::string(odd ? c.mOddFormat : "-b 24") + " -c 1 " +
                 quoted(name) + " synth " + std::to_string(odd ? c.mOddSeconds : 0.5) + " sine " +
                 std::to_string(300 + 150 * i) + " vol 0.25");
            auto* info = new CFileMediaInfo(&asset);
            identify(name, info);
            asset.addFileMediaInfo(info);
            files.push_back(fileAt(name));
        }
        // The pointers are taken once the vector is complete. Taken inside the loop above, they
        // would dangle as soon as a push_back moved the elements to a larger block.
        TPtrArray<CFileX*> list;
        for (CFileX& file : files)
            list.add(&file);
        auto* reader = new CSplitFileReaderInputUnit(&asset);
        ASSERT_EQ(reader->setup(list), 0);

        CFileMediaInfo outputInfo(nullptr);
        outputInfo = *asset.getFileMediaInfoAtIndex(0);
        // Each case has sets of its own; mSets would still hold the output files of the cases
        // before. For the same reason the loop below stands in for drive, which places the files
        // of mSets.
        CFileWriterFileInfos sets;
        sets.setFolder(CFolderX(CURLX(CString(mFolder), true, 0)));
        for (const std::string& suffix : suffixes)
            sets.addFileWriterFileInfo()->addFile(CString("out-" + prefix + "." + suffix + ".wav"));
        CSplitFileWriterOutputUnit writer(&outputInfo, &sets);
        ASSERT_EQ(writer.setup(CString(), nullptr, nullptr, 0), 0);
        connect(*reader, 0, writer);
        STimeInfoAndCount audio, video;
        ResultCode result;
        while ((result = writer.processSlice(&audio, &video)) == 0) {
        }
        ASSERT_EQ(result, kEndOfDataError);
        CString placed;
        // Has to come before the checks, which open the files under their final names.
        ASSERT_EQ(sets.putWrittenFilesInPlace(&placed), 0);

        for (size_t i = 0; i < suffixes.size(); i++) {
            SCOPED_TRACE(suffixes[i]);
            const std::string out = quoted("out-" + prefix + "." + suffixes[i] + ".wav");
            // The same line is expected of every channel, the odd one included: 0.5 seconds at
            // 48000 are 24000 frames, whether the file had 16 bits, another rate or just 0.3
            // seconds of audio.
            EXPECT_EQ(
                sRun("ffprobe -v error -show_entries stream=sample_rate,bits_per_sample,duration_ts -of "
                     "compact=p=0 " +
                     out),
                "sample_rate=48000|bits_per_sample=24|duration_ts=24000\n");
            const bool shortened = (i == c.mOdd) && (c.mOddSeconds < 0.5);
            // The shortened channel is measured over its own 0.3 seconds. With the 0.2 seconds of
            // silence after them its level would come out as about 0.137 instead of 0.177.
            const STone tone = sMeasure(out, shortened ? "trim 0 0.3" : "");
            // One percent is tight enough to catch a 44.1 kHz file played as 48 kHz, which would
            // be almost 9 percent too high: 600 Hz would measure about 653.
            EXPECT_NEAR(tone.mFrequency, 300 + 150 * i, (300 + 150 * i) * 0.01);
            // A sine with a peak of 0.25 has an RMS of 0.25 / 1.414, about 0.177.
            EXPECT_NEAR(tone.mRMS, 0.177, 0.005);
            if (shortened) {
                EXPECT_LT(sMeasure(out, "trim 0.3").mRMS, 0.0001);
            }
        }
    }
}

// A file holding more than the set's first file (more bits, or float where the set is integer) would lose
// it in the set's format: the set is refused before anything is read, the log naming the file.
TEST_F(FileReaderCopies, AFileHoldingMoreThanItsSetIsRefusedByName)
{
    // The sox format of the right file, and the words by which the log must say how wide that file
    // is.
    const std::pair<const char*, const char*> cases[] = {{"-e signed -b 24", "24 bits"},
                                                         {"-e floating-point -b 32", "32 bits"}};
    int run = 0;
    for (const auto& [format, words] : cases) {
        SCOPED_TRACE(format);
        const std::string prefix = "wide" + std::to_string(run++);
        CMultiFileMediaInfo asset;
        std::vector<CFileX> files;
        for (const char* suffix : {"L", "R"}) {
            const std::string name = prefix + "." + suffix + ".wav";
            // The left file comes first and is always 16-bit integer, which makes that the set's
            // format; the right one is the file that doesn't fit.
            sRun("sox -n -r 48000 " + std::string((suffix[0] == 'R') ? format : "-e signed -b 16") +
                 " -c 1 " + quoted(name) + " synth 0.2 sine 440 vol 0.25");
            auto* info = new CFileMediaInfo(&asset);
            identify(name, info);
            asset.addFileMediaInfo(info);
            files.push_back(fileAt(name));
        }
        CSplitFileReaderInputUnit reader(&asset);
        CLogCapture capture;
        // The refusal already comes from setup, so no format is set and no consumer is connected
        // in this test.
        EXPECT_EQ(reader.setup(TPtrArray<CFileX*>{&files[0], &files[1]}), kSplitSetFileWiderThanSetError);
        const std::string log = capture.take();
        EXPECT_NE(log.find(prefix + ".R.wav"), std::string::npos) << log;
        EXPECT_NE(log.find(words), std::string::npos) << log;
    }
}

// A file cut after its reader was made, half-way into a slice and into a frame: the reads go on to the last
// whole frame it still holds, with the bytes as they are in the file, and the reader says where its audio
// ended. WAVE and AIFF read their sound data alike.
TEST_F(FileReaderCopies, AFileCutBetweenSlicesGivesEveryWholeFrameItStillHolds)
{
    for (const char* name : {"cut.wav", "cut.aiff"}) {
        SCOPED_TRACE(name);
        // One second of 16-bit stereo: 4 bytes a frame, 8000 frames, the sound data last in the file.
        sRun("sox -D -n -r 8000 -e signed -b 16 -c 2 " + quoted(name) + " synth 1 sine 440 whitenoise");
        CFileMediaInfo info(nullptr);
        identify(name, &info);
        const std::string whole = contentsOf(name);
        ASSERT_GT(whole.size(), 8000u * 4);
        // Counted back from the end: 8000 frames of 4 bytes are the last 32000 bytes. This way the
        // test needn't parse either header, though it relies on nothing following the sound data.
        const size_t dataOffset = whole.size() - 8000 * 4;

        auto* reader = new CFileReaderInputUnit(&info);
        ASSERT_EQ(reader->setup(fileAt(name)), 0);
        CPullingSinkMPU sink;
        connect(*reader, sink);

        STimeInfoAndCount audio, video;
        std::string read;
        // One slice is read while the file is still whole, so the cut meets a reader that is
        // already under way.
        ResultCode result = sink.processSlice(&audio, &video);
        ASSERT_EQ(result, 0);
        const UInt32 firstSlice = UInt32(audio.mTimeInfo.getSampleCount());
        // Keeps the cut inside the file. If the first slice reached further, resize_file could
        // lengthen the file instead of shortening it.
        ASSERT_LT(firstSlice + 1000, 8000u);
        read.append(static_cast<const char*>(sink.mBuffers->getAudioData(0)->getBytes()),
                    sink.mBuffers->getAudioData(0)->getUsedByteCount());
        // 1000 frames into the next slice, and 3 bytes of the frame after them.
        const UInt32 held = firstSlice + 1000;
        // Were the first slice 4096 frames, the file would keep 5096 frames and 3 bytes. The
        // reader then has to give 20384 bytes and drop the 3, which are no whole frame.
        std::filesystem::resize_file(pathOf(name), dataOffset + held * 4 + 3);
        while ((result = sink.processSlice(&audio, &video)) == 0)
            read.append(static_cast<const char*>(sink.mBuffers->getAudioData(0)->getBytes()),
                        sink.mBuffers->getAudioData(0)->getUsedByteCount());
        // Running into the cut ends the reading like a normal end of data; that audio is missing
        // is told by the shortfall below.
        EXPECT_EQ(result, kEndOfDataError);
        EXPECT_EQ(read.size(), size_t(held) * 4);
        EXPECT_TRUE(read == whole.substr(dataOffset, size_t(held) * 4));
        SAudioShortfall shortfall;
        // The reader may still be asked here because the sink, its consumer, is alive. The
        // shortfall sets the frames really read against the 8000 that the header stated.
        ASSERT_TRUE(reader->getMediaFile()->getAudioShortfall(0, &shortfall));
        EXPECT_EQ(shortfall.mReadFrames, held);
        EXPECT_EQ(shortfall.mStatedFrames, 8000u);
    }
}

TEST_F(FileReaderCopies, ASeekRequestReachesTheMediaFile)
{
    // 0.25 seconds at 8000 are 2000 frames of 2 bytes, the numbers behind the seek below.
    sRun("sox -n -r 8000 -e signed -b 16 -c 1 " + quoted("ramp.au") + " synth 0.25 sine 100");
    CFileMediaInfo info(nullptr);
    identify("ramp.au", &info);
    // No consumer is connected in this test; the read calls are made directly on the reader, so
    // the request reaches it exactly as written.
    CFileReaderInputUnit reader(&info);
    ASSERT_EQ(reader.setup(fileAt("ramp.au")), 0);
    CAudioTrackMediaInfo format(nullptr);
    format = *reader.getAudioTrackOutFormats(0)[0];
    reader.setAudioTrackOutFormat(0, format);

    auto buffers = newMPUAudioDataArray(format);
    STimeInfoAndCount amount;
    // Starts at frame 1500 of 2000, so 500 frames are left: 1000 bytes, beginning at byte 3000 of
    // the data.
    SAudioReadPosition request{SAudioReadPosition::kModeSeek,
                               CTimeInfo(CTimeInfo::kFormatSamples, 1500, 8000)};
    ASSERT_EQ(reader.readAudioData(0, buffers.get(), &amount, request), 0);
    EXPECT_EQ(amount.mTimeInfo.getSampleCount(), 500);
    EXPECT_EQ(amount.mTimeInfo.getSampleRate(), 8000.0f);
    std::string data = auData("ramp.au");
    EXPECT_EQ(std::string(static_cast<const char*>(buffers->getAudioData(0)->getBytes()), 1000),
              data.substr(3000));
    // A request to continue goes on from where the seek read stopped. That was the end of the
    // file, so there is nothing more to give.
    EXPECT_EQ(reader.readAudioData(0, buffers.get(), &amount, kMPUContinueReadRequest), kEndOfDataError);
}

TEST_F(FileReaderCopies, AReaderGoesOnlyWithItsLastConsumer)
{
    // The reader is never set up, so no file is needed; the info just has to provide the audio and
    // the video track that the two consumers connect to.
    CFileMediaInfo movie(nullptr);
    movie.addAudioTrackMediaInfo();
    movie.addVideoTrackMediaInfo();
    for (bool audioFirst : {true, false}) {
        SCOPED_TRACE(audioFirst ? "audio consumer first" : "video consumer first");
        bool gone = false;
        auto* reader = new CWatchedReader(&movie, &gone);
        auto audio = std::make_unique<CSinkOf>(1, 0);
        auto video = std::make_unique<CSinkOf>(0, 1);
        audio->setAudioTrackInSource(0, reader, 0);
        video->setVideoTrackInSource(0, reader, 0);
        // With two consumers connected, dispose must leave the reader alone; it is their going
        // that ends it.
        reader->dispose();
        EXPECT_FALSE(gone) << "a reader still in use ignores dispose";
        (audioFirst ? audio : video).reset();
        EXPECT_FALSE(gone);
        // Both pointers are reset whichever went first: the one already empty ignores it, and the
        // other takes the last consumer away.
        audio.reset();
        video.reset();
        EXPECT_TRUE(gone);
    }
}

TEST_F(FileReaderCopies, FilesWithoutAReaderAreRefused)
{
    makeFile("plain.txt", "no audio");
    CFileMediaInfo unknown(nullptr);
    unknown.setFileTypeID('Unkn');
    // This info has an audio track while that of the split case below has none; both are refused
    // with the same code.
    unknown.addAudioTrackMediaInfo();
    CFileReaderInputUnit reader(&unknown);
    EXPECT_EQ(reader.setup(fileAt("plain.txt")), makeResultCode('MFil', 2));

    CMultiFileMediaInfo asset;
    auto* info = new CFileMediaInfo(&asset);
    info->setFileTypeID('Unkn');
    asset.addFileMediaInfo(info);
    CSplitFileReaderInputUnit split(&asset);
    CFileX file = fileAt("plain.txt");
    EXPECT_EQ(split.setup(TPtrArray<CFileX*>{&file}), makeResultCode('MFil', 2));
}

TEST_F(FileReaderCopies, ReadingBeforeSetupIsAProgrammingErrorNamingTheOperation)
{
    // In this style the child process starts the test program afresh for each death check instead
    // of going on from a fork, which would carry over the calling thread alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CFileMediaInfo movie(nullptr);
    // Both tracks exist, so index 0 is valid in the calls below and what stops them is the missing
    // setup.
    movie.addAudioTrackMediaInfo();
    movie.addVideoTrackMediaInfo();
    CFileReaderInputUnit reader(&movie);
    CAudioTrackMediaInfo audio(nullptr);
    CVideoTrackMediaInfo video(nullptr);
    CAudioDataArray buffers(1, 64);
    STimeInfoAndCount amount;
    SMPUVideoData frame;
    // The pattern wants the name of the operation after "nil!", so a death in some other call
    // would not pass for this one.
    EXPECT_DEATH(reader.getAudioTrackOutFormats(0), "nil!.*getAudioTrackOutFormats");
    EXPECT_DEATH(reader.setAudioTrackOutFormat(0, audio), "nil!.*setAudioTrackOutFormat");
    EXPECT_DEATH(reader.getVideoTrackOutFormats(0), "nil!.*getVideoTrackOutFormats");
    EXPECT_DEATH(reader.setVideoTrackOutFormat(0, video), "nil!.*setVideoTrackOutFormat");
    EXPECT_DEATH((void)reader.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest),
                 "nil!.*readAudioData");
    EXPECT_DEATH((void)reader.readVideoData(0, &frame, &amount, kMPUContinueReadRequest),
                 "nil!.*readVideoData");
    EXPECT_DEATH(reader.logInstance('CAMI', 0, 2), "nil!.*logInstance");

    CMultiFileMediaInfo asset;
    CSplitFileReaderInputUnit split(&asset);
    EXPECT_DEATH(split.getAudioTrackOutFormats(0), "nil!.*getAudioTrackOutFormats");
    // Track 1 is asked for where the line above asks for track 0; here the pattern wants just the
    // operation's name, not "nil!".
    EXPECT_DEATH(split.getAudioTrackOutFormats(1), "getAudioTrackOutFormats");
}

TEST_F(FileReaderCopies, TheSplitReaderWantsOneBufferPerFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sRun("sox -n -r 8000 -e signed -b 16 -c 1 " + quoted("m.L.au") + " synth 0.1 sine 440");
    sRun("sox -n -r 8000 -e signed -b 16 -c 1 " + quoted("m.R.au") + " synth 0.1 sine 660");
    CMultiFileMediaInfo asset;
    for (const char* name : {"m.L.au", "m.R.au"}) {
        auto* info = new CFileMediaInfo(&asset);
        identify(name, info);
        asset.addFileMediaInfo(info);
    }
    CFileX left = fileAt("m.L.au"), right = fileAt("m.R.au");
    CSplitFileReaderInputUnit reader(&asset);
    // Setup has to succeed first, so that the death below comes from the buffers and not from a
    // reader that isn't ready.
    ASSERT_EQ(reader.setup(TPtrArray<CFileX*>{&left, &right}), 0);
    // One buffer for a set of two files. The reader gives each file's channel a buffer of its own,
    // so the second would have nowhere to go.
    CAudioDataArray oneBuffer(1, 1024);
    STimeInfoAndCount amount;
    EXPECT_DEATH((void)reader.readAudioData(0, &oneBuffer, &amount, kMPUContinueReadRequest),
                 "readAudioData");
}
