// Positioned reads: regions, loops, portions and the player's start read from a position, and must get the
// very frames a read from the start gets there. One reader decodes the whole file, then reads to the end
// from positions inside it, in no particular order; each read must hold exactly the frames left.
#include "ConformanceSupport.h"

#include "../../CodecSourceFiles.h"

using namespace conformance;
using namespace codecsources;

namespace {

constexpr UInt32 kSourceFrames = 132301;

class PositionedRead : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/positioned-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        ensureMediaLayer();
        ASSERT_TRUE(writeWAVE(mFolder + "/source.wav", makeSweepWithNoise(kSourceFrames)));
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    void check(const SCodecSource& source);

    std::string mFolder;
};

void PositionedRead::check(const SCodecSource& source)
{
    SCOPED_TRACE(source.mName);
    std::string path = mFolder + "/" + source.mFileName;
    std::vector<std::string> command = commandFor(source, mFolder + "/source.wav", path);
    SPeerRun run = runPeer(command);
    ASSERT_EQ(run.mStatus, 0) << describe(command) << "\n" << run.mOutput;

    CFileMediaInfo info(nullptr);
    ASSERT_TRUE(identify(path, info)) << "not identified";
    ASSERT_GE(info.getNumAudioTrackMediaInfos(), 1u);
    std::string step;
    std::unique_ptr<SRegistryReader> reader = openThroughRegistry(path, info, step);
    ASSERT_NE(reader, nullptr) << step;
    UInt16 channels = reader->mOutput.getChannels();
    ASSERT_EQ(channels, 2);
    std::vector<double> whole = readToEnd(*reader, step);
    ASSERT_FALSE(whole.empty()) << step;
    SInt64 length = SInt64(whole.size() / channels);
    ASSERT_GT(length, SInt64(kSourceFrames) * 9 / 10);

    for (SInt64 position : {length / 3, length * 9 / 10, length / 2 + 1, length - 5}) {
        SCOPED_TRACE("at frame " + std::to_string(position) + " of " + std::to_string(length));
        SAudioReadPosition request;
        request.mMode = SAudioReadPosition::kModeSeek;
        request.mTime = CTimeInfo(CTimeInfo::kFormatSamples, position, reader->mOutput.getSampleRate());
        std::vector<double> read = readToEnd(*reader, step, request);
        ASSERT_EQ(SInt64(read.size() / channels), length - position) << step;
        const double* expected = whole.data() + size_t(position) * channels;
        size_t worst = 0;
        double worstDifference = 0;
        for (size_t i = 0; i < read.size(); i++) {
            double difference = std::abs(read[i] - expected[i]);
            if (difference > worstDifference) {
                worstDifference = difference;
                worst = i;
            }
        }
        if (source.mExact) {
            EXPECT_EQ(worstDifference, 0.0) << "first worst frame " << worst / channels;
        } else {
            EXPECT_LE(worstDifference, kLossyTolerance)
                << "worst at frame " << worst / channels << " after the position";
        }
    }
}

TEST_F(PositionedRead, EveryCodecDeliversTheFramesOfTheWholeDecodeAtThePosition)
{
    for (const SCodecSource& source : codecSources())
        check(source);
}

} // namespace
