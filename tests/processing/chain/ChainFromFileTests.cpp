// Chains built by the chain builder from a real file: reader → converter → writer, the written file
// checked with ffprobe and sox.
#include "../units/MPUTestSupport.h"

#include "../../CommandOutput.h"
#include "../../TemporaryFolder.h"

#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMultiFileMediaInfo.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/chain/CProcessingServices.h"
#include "processing/units/CFileWriterFileInfo.h"
#include "processing/units/SourceShortfall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

using testcommand::sRun;

using namespace mputest;

namespace {

class ChainFromFile : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        mSets.setFolder(CFolderX(CURLX(CString(mFolder), true, 0)));
    }

    std::string quoted(const std::string& name) const { return "'" + pathOf(name) + "'"; }

    CFileX fileAt(const std::string& name) const { return CFileX(CURLX(CString(pathOf(name)), false, 0)); }

    // An asset of the one file, identified by the registry.
    std::unique_ptr<CMediaAsset> assetOf(const std::string& name) const
    {
        CFileX file = fileAt(name);
        auto* info = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        EXPECT_TRUE(CMediaFileRegistry::canIDFile(&file, info, &metadata)) << name;
        info->setFilename(CString(name));
        CMultiFileMediaInfo media;
        media.addFileMediaInfo(info);
        return std::make_unique<CMediaAsset>(media);
    }

    CFileWriterFileInfos mSets;
};

} // namespace

// 16-bit stereo at 48 kHz into a 24-bit FLAC file at 44.1 kHz: the builder puts a converter between
// reader and writer, and the file holds the source's length at the new rate.
TEST_F(ChainFromFile, AReaderConverterWriterChainResamplesIntoTheOutput)
{
    sRun("sox -n -r 48000 -e signed -b 16 -c 2 " + quoted("source.wav") + " synth 0.5 sine 1000 gain -6");
    std::unique_ptr<CMediaAsset> asset = assetOf("source.wav");
    CFileMediaInfo output(nullptr);
    output.setFileTypeID('FLAC');
    CAudioTrackMediaInfo* track = output.addAudioTrackMediaInfo();
    track->setCodecTypeID('FLAC');
    track->setBits(24);
    track->setSampleRate(44100);
    track->setChannelMap(2);
    mSets.addFileWriterFileInfo()->addFile(CString("out.flac"));

    ResultCode error = kNoError;
    std::unique_ptr<COutputUnitMPU> writer(
        CProcessingServices::createOutputUnit(&output, &mSets, CString(), asset.get(), nullptr, 0, &error));
    ASSERT_EQ(error, 0);
    ASSERT_NE(writer, nullptr);
    CFileX source = fileAt("source.wav");
    TPtrArray<CFileX*> files{&source};
    ASSERT_EQ(CProcessingServices::createInputUnit(*asset, 0, writer.get(), 0, 24, 2, 44100, 0, 0, 0, nullptr,
                                                   0, &files),
              0);

    CLogCapture capture;
    writer->logPipeline();
    std::vector<std::string> lines = sMessageTexts(capture.take());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "\t\tFile Reader Input Unit: source.wav, 24000 samples");
    EXPECT_EQ(lines[2], "\t\tAudio Converter:");
    EXPECT_EQ(lines[5], "\t\tFile Writer Output Unit: out.flac");

    STimeInfoAndCount audio, video;
    ResultCode result = kNoError;
    while ((result = writer->processSlice(&audio, &video)) == kNoError) {
    }
    EXPECT_EQ(result, kEndOfDataError);
    // Finished, the output takes its name.
    CString name;
    EXPECT_EQ(mSets.putWrittenFilesInPlace(&name), 0);
    writer.reset();
    EXPECT_EQ(
        sRun("ffprobe -v error -show_entries stream=sample_rate,channels,duration_ts,bits_per_raw_sample "
             "-of compact=p=0 " +
             quoted("out.flac")),
        "sample_rate=44100|channels=2|duration_ts=22050|bits_per_raw_sample=24\n");
    // A 1 kHz sine at -6 dB, resampled: its level is kept.
    std::string stats = sRun("sox " + quoted("out.flac") + " -n trim 0.05 0.4 stat");
    EXPECT_NE(stats.find("Maximum amplitude:     0.50"), std::string::npos) << stats;
}

// A file that is no media, whatever its record says: it can't be read, and the destination stays
// unconnected.
TEST_F(ChainFromFile, AnUnreadableFileLeavesTheDestinationUnconnected)
{
    struct SCase
    {
        const char* mName;
        UInt32 mFileType;
        ResultCode mResult;
    } cases[] = {
        {"a type no reader knows", '\?\?\?\?', kMediaFileCouldNotReadAudioTrackError},
        {"a WAVE whose bytes are text", 'WAVE', kMediaFileCouldNotReadAudioTrackError},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        sRun("sox -n -r 44100 -e signed -b 16 -c 1 " + quoted("source.wav") + " synth 0.1 sine 440");
        std::unique_ptr<CMediaAsset> asset = assetOf("source.wav");
        makeFile("plain.txt", "not audio at all");
        CFileX plain = fileAt("plain.txt");
        TPtrArray<CFileX*> files{&plain};
        // The asset says what it says; the file behind it is text.
        asset->getFileMediaInfoAtIndex(0)->setFileTypeID(c.mFileType);
        CPullingSinkMPU sink;
        EXPECT_EQ(CProcessingServices::createInputUnit(*asset, 0, &sink, 0, 16, 1, 44100, 0, 0, 0, nullptr, 0,
                                                       &files),
                  c.mResult);
        EXPECT_EQ(sink.getAudioTrackInSource(0).mSourceUnit, nullptr);
    }
}

// What the asset records of its file is a hint the file's header confirms: a record of other audio than
// the file holds (a damaged database's rate or count, a file replaced since its import) is never read,
// for the whole chain downstream was set up by it; the refusal is logged with both. A file replaced by a
// shorter one of the same audio is read to its own end, not short of the record's length.
TEST_F(ChainFromFile, OnlyARecordTheFileConfirmsIsRead)
{
    struct SCase
    {
        const char* mName;
        std::function<void(CFileMediaInfo&, CAudioTrackMediaInfo&)> mDamage;
        bool mRead;
    };
    const SCase cases[] = {
        {"a rate of 1 Hz", [](CFileMediaInfo&, CAudioTrackMediaInfo& t) { t.setSampleRate(1); }, false},
        {"a rate of 8 kHz", [](CFileMediaInfo&, CAudioTrackMediaInfo& t) { t.setSampleRate(8000); }, false},
        {"255 channels", [](CFileMediaInfo&, CAudioTrackMediaInfo& t) { t.setChannelMap(255); }, false},
        {"a depth of 24 bits", [](CFileMediaInfo&, CAudioTrackMediaInfo& t) { t.setBits(24); }, false},
        // Imported as a file of another size and length: replaced since by a shorter one.
        {"a longer file imported",
         [](CFileMediaInfo& f, CAudioTrackMediaInfo& t) {
             f.setUInt64('FIda', 10584044);
             t.getDuration().setSecondCount(60);
         },
         true},
    };
    int outputs = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        sRun("sox -n -r 44100 -e signed -b 16 -c 2 " + quoted("source.wav") + " synth 0.25 sine 440");
        std::unique_ptr<CMediaAsset> asset = assetOf("source.wav");
        c.mDamage(*asset->getFileMediaInfoAtIndex(0),
                  *asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0));
        CFileMediaInfo output(nullptr);
        output.setFileTypeID('WAVE');
        CAudioTrackMediaInfo* track = output.addAudioTrackMediaInfo();
        track->setCodecTypeID('NONE');
        track->setBits(16);
        track->setSampleRate(44100);
        track->setChannelMap(2);
        CFileWriterFileInfos sets;
        sets.setFolder(CFolderX(CURLX(CString(mFolder), true, 0)));
        const std::string name = "out" + std::to_string(++outputs) + ".wav";
        sets.addFileWriterFileInfo()->addFile(CString(name));
        ResultCode error = kNoError;
        std::unique_ptr<COutputUnitMPU> writer(CProcessingServices::createOutputUnit(
            &output, &sets, CString(), asset.get(), nullptr, 0, &error));
        ASSERT_NE(writer, nullptr);
        CFileX source = fileAt("source.wav");
        TPtrArray<CFileX*> files{&source};
        CLogCapture capture;
        const ResultCode result = CProcessingServices::createInputUnit(*asset, 0, writer.get(), 0, 16, 2,
                                                                       44100, 0, 0, 0, nullptr, 0, &files);
        const std::string log = capture.take();
        if (!c.mRead) {
            EXPECT_NE(result, kNoError);
            EXPECT_EQ(writer->getAudioTrackInSource(0).mSourceUnit, nullptr);
            EXPECT_NE(log.find("\"source.wav\" is not read: the library's record of the file is damaged: it "
                               "records "),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find("Update Library reads it again"), std::string::npos) << log;
            continue;
        }
        ASSERT_EQ(result, kNoError) << log;
        STimeInfoAndCount audio, video;
        while (writer->processSlice(&audio, &video) == kNoError) {
        }
        // The whole file, and no word of it ending short.
        EXPECT_FALSE(findSourceShortfall(*writer, nullptr));
        CString written;
        EXPECT_EQ(sets.putWrittenFilesInPlace(&written), 0);
        writer.reset();
        EXPECT_EQ(sRun("ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 " + quoted(name)),
                  "11025\n");
    }
}

// A record the previous version wrote of a file it named other speakers of (FLAC's five channels without a
// mask comment, rear surrounds then, side now) is no damaged record: the file is read as it is now, whoever
// reads it (the player and the analyser build their readers here), and the record brought up to date.
TEST_F(ChainFromFile, ARecordOfAnEarlierReadingIsReadAndBroughtUpToDate)
{
    sRun("sox -n -r 44100 -e signed -b 16 -c 5 " + quoted("five.wav") +
         " synth 0.25 sine 300 sine 400 sine 500 sine 700 sine 800");
    sRun("flac -s -f --channel-map=none -o " + quoted("five.flac") + " " + quoted("five.wav"));
    std::unique_ptr<CMediaAsset> asset = assetOf("five.flac");
    CAudioTrackMediaInfo& track = *asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
    const UInt16 readNow = track.getChannelMap();
    ASSERT_EQ(readNow, 0x0905);
    track.setChannelMap(0x0505);

    CFileMediaInfo output(nullptr);
    output.setFileTypeID('WAVE');
    CAudioTrackMediaInfo* written = output.addAudioTrackMediaInfo();
    written->setCodecTypeID('NONE');
    written->setBits(16);
    written->setSampleRate(44100);
    written->setChannelMap(readNow);
    CFileWriterFileInfos sets;
    sets.setFolder(CFolderX(CURLX(CString(mFolder), true, 0)));
    sets.addFileWriterFileInfo()->addFile(CString("out.wav"));
    ResultCode error = kNoError;
    std::unique_ptr<COutputUnitMPU> writer(
        CProcessingServices::createOutputUnit(&output, &sets, CString(), asset.get(), nullptr, 0, &error));
    ASSERT_NE(writer, nullptr);
    CFileX source = fileAt("five.flac");
    TPtrArray<CFileX*> files{&source};
    CLogCapture capture;
    CString refusal;
    const ResultCode result = CProcessingServices::createInputUnit(
        *asset, 0, writer.get(), 0, 16, readNow, 44100, 0, 0, 0, nullptr, 0, &files, &refusal);
    const std::string log = capture.take();
    ASSERT_EQ(result, kNoError) << log;
    EXPECT_TRUE(refusal.isEmpty());
    EXPECT_EQ(track.getChannelMap(), readNow);
    EXPECT_NE(log.find("\"five.flac\" (FLAC, "), std::string::npos) << log;
    EXPECT_NE(log.find("is the file as an earlier version read it"), std::string::npos) << log;
    EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
}
