// MPEG-4 files of more than two channels are identified with the channels their decoder delivers, labelled
// with the layout it names (as ffprobe calls it), and decode to every one of them as ffmpeg does: the
// sample entry's channel count (FFmpeg writes 2 there) and the channel configuration alone don't say.
#include "ConformanceSupport.h"

#include "../../CodecSourceFiles.h"

using namespace conformance;
using namespace codecsources;

namespace {

using DecodedChannelLayout = CConformanceFolderTest;

} // namespace

TEST_F(DecodedChannelLayout, EveryChannelIsIdentifiedLabelledAndDecoded)
{
    struct SCase
    {
        const char* mName;
        // ffmpeg's filter from eight tones to the layout, and its codec.
        const char* mFilter;
        const char* mCodec;
        UInt16 mChannelMap;
        // ffprobe's name of the layout.
        const char* mLayoutName;
        bool mLossless;
    };
    const SCase cases[] = {
        {"quad AAC (a program configuration element)", "pan=quad|FL=c0|FR=c1|BL=c2|BR=c3", "aac", 0x0504,
         "quad", false},
        {"5.1 AAC", "pan=5.1|c0=c0|c1=c1|c2=c2|c3=c3|c4=c4|c5=c5", "aac", 0x0106, "5.1", false},
        {"7.1 AAC", "channelmap=channel_layout=7.1", "aac", 0x0308, "7.1", false},
        {"5.1 Apple Lossless", "pan=5.1|c0=c0|c1=c1|c2=c2|c3=c3|c4=c4|c5=c5", "alac", 0x0106, "5.1", true},
    };
    std::string source = mFolder + "/eight.wav";
    std::vector<std::string> tones = {"sox", "-n", "-r",   "44100", "-c", "8",
                                      "-b",  "16", source, "synth", "1"};
    for (int tone = 0; tone < 8; tone++) {
        tones.push_back("sine");
        tones.push_back(std::to_string(300 + 150 * tone));
    }
    tones.push_back("vol");
    tones.push_back("0.3");
    SPeerRun made = runPeer(tones);
    ASSERT_EQ(made.mStatus, 0) << made.mOutput;

    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string path = mFolder + "/" + std::string(c.mCodec) + std::to_string(c.mChannelMap) + ".m4a";
        std::vector<std::string> command = {"ffmpeg", "-v",      "error", "-y",     "-i", source,
                                            "-af",    c.mFilter, "-c:a",  c.mCodec, path};
        SPeerRun run = runPeer(command);
        ASSERT_EQ(run.mStatus, 0) << describe(command) << "\n" << run.mOutput;
        UInt16 channels = c.mChannelMap & 0xFF;
        SPeerRun probed = runPeer({"ffprobe", "-v", "error", "-show_entries",
                                   "stream=channels,channel_layout", "-of", "default=nw=1", path});
        EXPECT_NE(probed.mOutput.find("channels=" + std::to_string(channels)), std::string::npos)
            << probed.mOutput;
        EXPECT_NE(probed.mOutput.find(std::string("channel_layout=") + c.mLayoutName + "\n"),
                  std::string::npos)
            << probed.mOutput;

        CFileMediaInfo info(nullptr);
        ASSERT_TRUE(identify(path, info));
        const CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
        EXPECT_EQ(track.getChannels(), channels);
        EXPECT_EQ(track.getChannelMap(), c.mChannelMap)
            << CAudioTrackMediaInfo::sGetChannelMapName(track.getChannelMap()).getUTF8String();

        std::string step;
        std::unique_ptr<SRegistryReader> reader = openThroughRegistry(path, info, step);
        ASSERT_NE(reader, nullptr) << step;
        ASSERT_EQ(reader->mOutput.getChannels(), channels);
        std::vector<double> ours = readToEnd(*reader, step);
        ASSERT_FALSE(ours.empty()) << step;
        std::vector<double> theirs = peerDecodeFloat(path);
        // ffmpeg leaves the AAC padding after the audio in.
        ASSERT_LE(ours.size(), theirs.size());
        ASSERT_GE(ours.size(), size_t(44100) * channels);
        size_t worst = 0;
        EXPECT_LE(worstDifference(ours.data(), theirs.data(), ours.size(), worst),
                  c.mLossless ? 0.0 : kLossyTolerance)
            << "worst at frame " << worst / channels;
    }
}
