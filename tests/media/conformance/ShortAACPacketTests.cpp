// AAC packets that the sample tables state shorter than the 1,024 frames they decode to, before the last
// packet: ffmpeg's concat (-c copy) writes them at every join of AAC files that carry an edit list, and an
// edit of the table makes one anywhere. The decoder makes every frame of such a packet, as ffmpeg's does:
// the identified length, the whole decode and a read from every position follow ffmpeg's decode, which
// they lose nothing of but the padding that the last packet's stated duration leaves out.
#include "ConformanceSupport.h"

#include "../../AACPacketDurationFixtures.h"
#include "../../CodecSourceFiles.h"

#include <functional>

using namespace conformance;
using namespace codecsources;
using namespace aacpackets;

namespace {

// Neither a whole number of AAC packets nor milliseconds.
constexpr UInt32 kSourceFrames = 132301;
// Where the first part of the joined file ends.
constexpr UInt32 kJoinFrame = 70001;

bool sRunPeer(const std::vector<std::string>& command)
{
    SPeerRun run = runPeer(command);
    EXPECT_EQ(run.mStatus, 0) << describe(command) << "\n" << run.mOutput;
    return run.mStatus == 0;
}

// ffmpeg's AAC of the WAVE file, with the edit list it writes.
bool sEncode(const std::string& wave, const std::string& path)
{
    return sRunPeer(
        {"ffmpeg", "-v", "error", "-y", "-i", wave, "-c:a", "aac", "-b:a", "128k", "-aac_pns", "0", path});
}

class ShortAACPackets : public CConformanceFolderTest
{
protected:
    void SetUp() override
    {
        CConformanceFolderTest::SetUp();
        std::vector<int16_t> source = makeSweepWithNoise(kSourceFrames);
        ASSERT_TRUE(writeWAVE(mFolder + "/source.wav", source));
        auto split = source.begin() + std::ptrdiff_t(kJoinFrame) * 2;
        ASSERT_TRUE(writeWAVE(mFolder + "/first.wav", std::vector<int16_t>(source.begin(), split)));
        ASSERT_TRUE(writeWAVE(mFolder + "/second.wav", std::vector<int16_t>(split, source.end())));
    }
};

struct SCase
{
    const char* mName;
    // Makes the file at the path in the test's folder.
    std::function<bool(const std::string& folder, const std::string& path)> mMake;
    // The edit list states the source's frames, which the decode then holds.
    bool mSourceLength;
    // Written as movie fragments, the short packets among them: nothing says where the audio ends, and the
    // last packet decodes whole, as ffmpeg decodes it. Otherwise the movie's tables state the short packets,
    // and the edit list ends the audio where the last packet's stated duration does.
    bool mFragments = false;
};

// The two parts joined by ffmpeg's concat, with the options for the file it writes.
bool sJoin(const std::string& folder, const std::string& path, std::vector<std::string> options)
{
    std::vector<std::string> command = {"ffmpeg", "-v",    "error", "-y", "-f",
                                        "concat", "-safe", "0",     "-i", folder + "/list.txt",
                                        "-c",     "copy"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(path);
    return sEncode(folder + "/first.wav", folder + "/first.m4a") &&
           sEncode(folder + "/second.wav", folder + "/second.m4a") &&
           writeConcatList(folder + "/list.txt", {folder + "/first.m4a", folder + "/second.m4a"}) &&
           sRunPeer(command);
}

} // namespace

TEST_F(ShortAACPackets, ReadAsFFmpegDecodesThemWholeAndFromEveryPosition)
{
    const SCase cases[] = {
        {"two files of ffmpeg's joined by its concat",
         [](const std::string& folder, const std::string& path) { return sJoin(folder, path, {}); }, false},
        {"the same written as movie fragments",
         [](const std::string& folder, const std::string& path) {
             return sJoin(folder, path, {"-movflags", "frag_keyframe", "-frag_duration", "1000000"});
         },
         false, true},
        {"a file of ffmpeg's whose 41st packet states 35 frames",
         [](const std::string& folder, const std::string& path) {
             return sEncode(folder + "/source.wav", path) && setPacketDuration(path, 40, 35);
         },
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string path = mFolder + "/short.m4a";
        ASSERT_TRUE(c.mMake(mFolder, path));
        // The file is what it is meant to be: a packet before the last states less than it decodes to.
        std::vector<uint32_t> durations = packetDurations(path);
        if (!c.mFragments) {
            ASSERT_GT(durations.size(), 2u);
            ASSERT_LT(*std::min_element(durations.begin(), durations.end() - 1), 1024u);
        }

        CFileMediaInfo info(nullptr);
        ASSERT_TRUE(identify(path, info)) << "not identified";
        std::string step;
        std::unique_ptr<SRegistryReader> reader = openThroughRegistry(path, info, step);
        ASSERT_NE(reader, nullptr) << step;
        UInt16 channels = reader->mOutput.getChannels();
        CLogCapture log;
        std::vector<double> whole = readToEnd(*reader, step);
        ASSERT_FALSE(whole.empty()) << step;
        SInt64 length = SInt64(whole.size() / channels);
        std::string logged = log.take();
        EXPECT_EQ(logged.find("ends after"), std::string::npos) << logged;

        // ffmpeg decodes the last packet whole; an edit list ends the audio where its stated duration does.
        std::vector<double> theirs = peerDecodeFloat(path);
        SInt64 theirLength = SInt64(theirs.size() / channels);
        EXPECT_EQ(theirLength - length, c.mFragments ? 0 : 1024 - SInt64(durations.back()));
        if (c.mSourceLength) {
            EXPECT_EQ(length, SInt64(kSourceFrames));
        }
        ASSERT_LE(length, theirLength);
        size_t worst = 0;
        EXPECT_LE(worstDifference(whole.data(), theirs.data(), whole.size(), worst), kLossyTolerance)
            << "worst at frame " << worst / channels;
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), length);

        // Each tenth, the helper's positions (inside packets, the last frames) and the very end.
        std::vector<SInt64> positions = positionsToReadFrom(length);
        for (SInt64 tenth = 1; tenth < 10; tenth++)
            positions.push_back(length * tenth / 10);
        positions.push_back(length);
        for (SInt64 position : positions) {
            SCOPED_TRACE("at frame " + std::to_string(position) + " of " + std::to_string(length));
            std::vector<double> read = readToEndFrom(*reader, position, step);
            ASSERT_EQ(SInt64(read.size() / channels), length - position) << step;
            EXPECT_LE(
                worstDifference(read.data(), theirs.data() + size_t(position) * channels, read.size(), worst),
                kLossyTolerance)
                << "worst at frame " << worst / channels << " after the position";
        }
    }
}
