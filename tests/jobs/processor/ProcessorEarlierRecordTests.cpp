// A library made by the previous version holds what its readers made of each file. Some files they read
// with other speakers than today's readers do, from the same bytes: FLAC's five channels without a mask
// comment (rear surrounds then, side now), float WAVE whose mask names its speakers (only the count then),
// ffmpeg's multichannel AIFF (a layout chunk of only its header: only the count then). Such a file,
// unchanged since its import, is converted as it is read now, and its record brought up to date, with a
// line in the log; it is not refused as a damaged record. A record no earlier reading gave (integer WAVE
// whose mask names its speakers, recorded as a bare count) still is.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"
#include "../../SpeakerTones.h"

#include "jobs/importer/ImportFileIdentification.h"

#include <filesystem>
#include <functional>

using namespace processortest;

namespace {

// sox's 16-bit tones of the speakers at 48 kHz, in the order given, as WAVE.
void sWriteEarlierTones(const std::string& path, const std::vector<std::string>& speakers)
{
    sRun("sox -D -n -r 48000 -e signed -b 16 -c " + std::to_string(speakers.size()) + " " + sQuoted(path) +
         " " + speakertones::soxSines(speakers));
}

class ProcessorEarlierRecord : public ProcessorRunFixture
{
protected:
    // The file lib/<name> as the importer identifies and records it: its size and times too.
    CMediaAsset* importEarlierAsset(const std::string& name)
    {
        CFileX file(CURLX(CString(pathOf("lib/" + name)), false, 0));
        auto* info = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        EXPECT_TRUE(identifyFileForImport(0, file, *info, metadata)) << name;
        auto* asset = new CMediaAsset(*mLibrary);
        asset->addFileMediaInfo(info);
        mAssets.add(asset);
        return asset;
    }
};

} // namespace

TEST_F(ProcessorEarlierRecord, AFileReadBetterNowIsConvertedAndItsRecordBroughtUpToDate)
{
    struct SCase
    {
        const char* mName;
        const char* mFile;
        std::vector<std::string> mSpeakers;
        // Makes lib/<file> from a WAVE of the speakers' tones at the path given.
        std::function<void(const std::string& tones, const std::string& path)> mMake;
        // The speakers the previous version recorded.
        UInt16 mEarlierMap;
        UInt32 mEarlierMask;
        bool mConverted;
    };
    const std::vector<std::string> five = {"L", "R", "C", "Ls", "Rs"};
    const std::vector<std::string> fiveOne = {"L", "R", "C", "LFE", "Ls", "Rs"};
    const SCase cases[] = {
        {"five-channel FLAC without a mask comment", "take.flac", five,
         [](const std::string& tones, const std::string& path) {
             sRun("flac -s -f --channel-map=none -o " + sQuoted(path) + " " + sQuoted(tones));
         },
         0x0505, 0, true},
        {"float WAVE whose mask names a 5.1", "take.wav", fiveOne,
         [](const std::string& tones, const std::string& path) {
             sRun("ffmpeg -v error -y -i " + sQuoted(tones) + " -c:a pcm_f32le " + sQuoted(path));
         },
         6, 0, true},
        {"ffmpeg's 5.1 AIFF", "take.aiff", fiveOne,
         [](const std::string& tones, const std::string& path) {
             sRun("ffmpeg -v error -y -i " + sQuoted(tones) + " -c:a pcm_s16be " + sQuoted(path));
         },
         6, 0, true},
        // Integer samples' masks were always read: a bare count is no earlier reading of this file.
        {"integer WAVE whose mask names a 5.1, recorded as a bare count", "take.wav", fiveOne,
         [](const std::string& tones, const std::string& path) {
             sRun("ffmpeg -v error -y -i " + sQuoted(tones) + " -c:a pcm_s16le " + sQuoted(path));
         },
         6, 0, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        const std::string tones = pathOf("tones.wav");
        sWriteEarlierTones(tones, c.mSpeakers);
        c.mMake(tones, pathOf(std::string("lib/") + c.mFile));
        CMediaAsset* asset = importEarlierAsset(c.mFile);
        CAudioTrackMediaInfo& track = *asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
        const UInt16 readNow = track.getChannelMap();
        const UInt32 maskNow = track.getChannelMask();
        ASSERT_NE(readNow, c.mEarlierMap) << "the case's file is read as the previous version read it";
        // As the previous version recorded it.
        track.setChannelMap(c.mEarlierMap);
        track.setChannelMask(c.mEarlierMask);
        mLibrary->setModified(false);

        setOutput('WAVE', 'NONE');
        CLogCapture capture;
        run();
        const std::string log = capture.take();
        EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished) << log;
        const std::string output = out(std::string("take.wav"));
        if (!c.mConverted) {
            EXPECT_FALSE(std::filesystem::exists(output)) << log;
            EXPECT_EQ(sCount(log, "the library's record of the file is damaged"), 1u) << log;
            EXPECT_EQ(track.getChannelMap(), c.mEarlierMap);
            continue;
        }
        EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
        EXPECT_EQ(log.find("changed since it was imported"), std::string::npos) << log;
        EXPECT_EQ(sCount(log, "as an earlier version read it"), 1u) << log;
        EXPECT_EQ(sCount(log, "and the record brought up to date"), 1u) << log;
        // The record holds the file as it is read now, and the library is to be saved with it.
        EXPECT_EQ(track.getChannelMap(), readNow);
        EXPECT_EQ(track.getChannelMask(), maskNow);
        EXPECT_TRUE(mLibrary->isModified());
        ASSERT_TRUE(std::filesystem::exists(output)) << log;
        EXPECT_EQ(speakertones::speakersHeard(output, UInt32(c.mSpeakers.size())), c.mSpeakers);
    }
}
