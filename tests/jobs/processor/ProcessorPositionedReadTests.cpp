// Regions, loops and portions of a file in every codec we read hold exactly the frames the whole file
// converts to at their positions: the reader starts each of them at its very frame, also where the codec
// must decode from a packet before it, and stops at the file's end with exactly the frames left.
#include "ProcessorRunSupport.h"

#include "../../AACFirstPacketFixtures.h"
#include "../../AACPacketDurationFixtures.h"
#include "../../CodecSourceFiles.h"
#include "../../LogCapture.h"

#include "library/CMediaFileMetadata.h"

#include <filesystem>
#include <functional>

using namespace processortest;
using namespace codecsources;

namespace {

constexpr UInt32 kSourceFrames = 88211;

class ProcessorPositionedRead : public ProcessorRunFixture
{
protected:
    // A run over lib/<name> with the export option and what the metadata gets; answers the log.
    std::string runOver(const std::string& name, SInt32 exportOption,
                        const std::function<void(CMediaAsset*)>& prepare = nullptr)
    {
        TearDown();
        SetUp();
        std::filesystem::copy_file(mScratch + "/" + name, pathOf("lib/" + name));
        CMediaAsset* asset = addIdentifiedAsset(name);
        if (prepare)
            prepare(asset);
        mSettings.mExportPortionOption = exportOption;
        CLogCapture capture;
        run();
        return capture.take();
    }

    // The source and the files made of it, kept across the runs (each run has a library folder of its own).
    struct SScratch
    {
        std::string mPath = makeTemporaryFolder();
        ~SScratch() { removeTemporaryFolder(mPath); }
    } mScratchFolder;
    const std::string& mScratch = mScratchFolder.mPath;
};

CTimeInfo sFrames(SInt64 count)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, 44100);
}

// A region of the asset, its start and duration in frames.
void sAddFrameRegion(CMediaAsset* asset, const char* name, size_t start, size_t frames)
{
    auto* region = new CRegion();
    region->mName = CString(name);
    region->mStartTime = sFrames(SInt64(start));
    region->mDuration = sFrames(SInt64(frames));
    asset->getMediaFileMetadata().mRegions.add(region);
}

// The frames of the output from the reference's frame on; lossy codecs may round one step apart.
void sExpectFramesAt(const std::vector<int>& output, const std::vector<int>& reference, size_t firstFrame,
                     size_t frames, bool exact)
{
    ASSERT_EQ(output.size(), frames * 2);
    ASSERT_LE((firstFrame + frames) * 2, reference.size());
    size_t worst = 0;
    int worstDifference = 0;
    for (size_t i = 0; i < output.size(); i++) {
        int difference = std::abs(output[i] - reference[firstFrame * 2 + i]);
        if (difference > worstDifference) {
            worstDifference = difference;
            worst = i;
        }
    }
    EXPECT_LE(worstDifference, exact ? 0 : 1) << "worst at frame " << worst / 2 << " of the output";
}

} // namespace

TEST_F(ProcessorPositionedRead, RegionsLoopsAndPortionsHoldTheWholeConversionsFramesInEveryCodec)
{
    ASSERT_FALSE(mScratch.empty());
    ASSERT_TRUE(writeWAVE(mScratch + "/source.wav", makeSweepWithNoise(kSourceFrames)));

    for (const SCodecSource& source : codecSources()) {
        SCOPED_TRACE(source.mName);
        std::vector<std::string> command =
            commandFor(source, mScratch + "/source.wav", mScratch + "/" + source.mFileName);
        std::string line;
        for (const std::string& argument : command)
            line += sQuoted(argument) + " ";
        sRun(line);
        std::string name = source.mFileName;
        std::string stem = name.substr(0, name.rfind('.'));

        // The whole file, as the reference.
        std::string log = runOver(name, CMediaAssetProcessSettings::kExportEntireContent);
        ASSERT_TRUE(std::filesystem::exists(out(stem + ".wav"))) << log;
        std::vector<int> whole = sSamples(out(stem + ".wav"));
        size_t length = whole.size() / 2;
        ASSERT_GT(length, size_t(kSourceFrames) * 9 / 10);

        // Two regions: one inside, one of the last 5 frames.
        log = runOver(name, CMediaAssetProcessSettings::kExportRegions, [&](CMediaAsset* asset) {
            sAddFrameRegion(asset, "A", length / 3, 4000);
            sAddFrameRegion(asset, "B", length - 5, 5);
        });
        ASSERT_TRUE(std::filesystem::exists(out(stem + "_RegionA.wav"))) << log;
        {
            SCOPED_TRACE("region A");
            sExpectFramesAt(sSamples(out(stem + "_RegionA.wav")), whole, length / 3, 4000, source.mExact);
        }
        {
            SCOPED_TRACE("region B");
            sExpectFramesAt(sSamples(out(stem + "_RegionB.wav")), whole, length - 5, 5, source.mExact);
        }

        log = runOver(name, CMediaAssetProcessSettings::kExportLoops, [&](CMediaAsset* asset) {
            auto* loop = new CLoop();
            loop->mName = CString("L");
            loop->mStartTime = sFrames(SInt64(length / 2 + 1));
            loop->mDuration = sFrames(3001);
            asset->getMediaFileMetadata().mLoops.add(loop);
        });
        ASSERT_TRUE(std::filesystem::exists(out(stem + "_Loop1.wav"))) << log;
        {
            SCOPED_TRACE("loop");
            sExpectFramesAt(sSamples(out(stem + "_Loop1.wav")), whole, length / 2 + 1, 3001, source.mExact);
        }

        CExportSpecifiedPortionSettings& portion = mSettings.mExportSpecifiedPortionSettings;
        log = runOver(name, CMediaAssetProcessSettings::kExportSpecifiedPortion, [&](CMediaAsset*) {
            portion.mOptions = CExportSpecifiedPortionSettings::kPortionFromStart;
            portion.mStart = sFrames(SInt64(length * 9 / 10));
            portion.mDuration = sFrames(2500);
            portion.mDoFadeIn = false;
            portion.mDoFadeOut = false;
        });
        ASSERT_TRUE(std::filesystem::exists(out(stem + ".wav"))) << log;
        {
            SCOPED_TRACE("portion");
            sExpectFramesAt(sSamples(out(stem + ".wav")), whole, length * 9 / 10, 2500, source.mExact);
        }
    }
}

// An AAC file whose first packet its decoder makes nothing of, as libfaac begins its files (ffmpeg's decoder
// takes the fill element naming that encoder for a packet of priming). The whole conversion holds the frames
// ffmpeg decodes and says nothing of audio missing; a region inside holds the whole conversion's frames at
// its start, and a region near the end that asks for more than is left holds exactly what is left.
TEST_F(ProcessorPositionedRead, AnAACFileWhoseFirstPacketDecodesToNothingReadsAtEveryStretchAsAWhole)
{
    ASSERT_FALSE(mScratch.empty());
    ASSERT_TRUE(writeWAVE(mScratch + "/source.wav", makeSweepWithNoise(kSourceFrames)));
    std::string path = mScratch + "/libfaac.m4a";
    sRun("ffmpeg -v error -y -i " + sQuoted(mScratch + "/source.wav") +
         " -c:a aac -b:a 128k -aac_pns 0 -use_editlist 0 " + sQuoted(path));
    ASSERT_TRUE(aacpackets::replaceFirstPacket(path, aacpackets::libfaacFirstPacket(2)));
    std::string decoded = sRun("ffmpeg -v error -i " + sQuoted(path) + " -f s16le -ac 1 - | wc -c");

    std::string log = runOver("libfaac.m4a", CMediaAssetProcessSettings::kExportEntireContent);
    ASSERT_TRUE(std::filesystem::exists(out("libfaac.wav"))) << log;
    EXPECT_EQ(log.find("of its stated"), std::string::npos) << log;
    std::vector<int> whole = sSamples(out("libfaac.wav"));
    size_t length = whole.size() / 2;
    EXPECT_EQ(length, std::stoul(decoded) / 2);

    const size_t left = 816;
    log = runOver("libfaac.m4a", CMediaAssetProcessSettings::kExportRegions, [&](CMediaAsset* asset) {
        sAddFrameRegion(asset, "A", length / 3, 4000);
        sAddFrameRegion(asset, "B", length - left, 2000);
    });
    ASSERT_TRUE(std::filesystem::exists(out("libfaac_RegionA.wav"))) << log;
    ASSERT_TRUE(std::filesystem::exists(out("libfaac_RegionB.wav"))) << log;
    {
        SCOPED_TRACE("region inside");
        sExpectFramesAt(sSamples(out("libfaac_RegionA.wav")), whole, length / 3, 4000, false);
    }
    {
        SCOPED_TRACE("region past the end");
        sExpectFramesAt(sSamples(out("libfaac_RegionB.wav")), whole, length - left, left, false);
    }
}

// Two AAC files joined by ffmpeg's concat (-c copy): the last packet of the first part states fewer frames
// than the whole packet it decodes to. The whole conversion holds every frame ffmpeg decodes but the padding
// the last packet's stated duration leaves out, and regions near the end (one inside, one that asks for more
// than is left) hold the whole conversion's frames from their start.
TEST_F(ProcessorPositionedRead, AACFilesJoinedByFFmpegReadNearTheEndAsAWhole)
{
    ASSERT_FALSE(mScratch.empty());
    std::vector<int16_t> source = makeSweepWithNoise(kSourceFrames);
    auto split = source.begin() + 50001 * 2;
    ASSERT_TRUE(writeWAVE(mScratch + "/first.wav", std::vector<int16_t>(source.begin(), split)));
    ASSERT_TRUE(writeWAVE(mScratch + "/second.wav", std::vector<int16_t>(split, source.end())));
    for (const char* part : {"first", "second"})
        sRun("ffmpeg -v error -y -i " + sQuoted(mScratch + "/" + part + ".wav") +
             " -c:a aac -b:a 128k -aac_pns 0 " + sQuoted(mScratch + "/" + part + ".m4a"));
    ASSERT_TRUE(aacpackets::writeConcatList(mScratch + "/list.txt",
                                            {mScratch + "/first.m4a", mScratch + "/second.m4a"}));
    std::string path = mScratch + "/joined.m4a";
    sRun("ffmpeg -v error -y -f concat -safe 0 -i " + sQuoted(mScratch + "/list.txt") + " -c copy " +
         sQuoted(path));
    std::vector<uint32_t> durations = aacpackets::packetDurations(path);
    ASSERT_GT(durations.size(), 2u);
    ASSERT_LT(*std::min_element(durations.begin(), durations.end() - 1), 1024u) << "no short packet";

    std::string log = runOver("joined.m4a", CMediaAssetProcessSettings::kExportEntireContent);
    ASSERT_TRUE(std::filesystem::exists(out("joined.wav"))) << log;
    EXPECT_EQ(log.find("of its stated"), std::string::npos) << log;
    std::vector<int> whole = sSamples(out("joined.wav"));
    size_t length = whole.size() / 2;
    EXPECT_EQ(SInt64(length), sDecodedFrames(path) - (1024 - SInt64(durations.back())));

    const size_t left = 816;
    log = runOver("joined.m4a", CMediaAssetProcessSettings::kExportRegions, [&](CMediaAsset* asset) {
        sAddFrameRegion(asset, "A", length - 3000, 2000);
        sAddFrameRegion(asset, "B", length - left, 2000);
    });
    ASSERT_TRUE(std::filesystem::exists(out("joined_RegionA.wav"))) << log;
    ASSERT_TRUE(std::filesystem::exists(out("joined_RegionB.wav"))) << log;
    {
        SCOPED_TRACE("region near the end");
        sExpectFramesAt(sSamples(out("joined_RegionA.wav")), whole, length - 3000, 2000, false);
    }
    {
        SCOPED_TRACE("region past the end");
        sExpectFramesAt(sSamples(out("joined_RegionB.wav")), whole, length - left, left, false);
    }
}
