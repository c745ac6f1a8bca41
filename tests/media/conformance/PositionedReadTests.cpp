// Positioned reads: regions, loops, portions and the player's start read from a position, and must get the
// very frames a read from the start gets there. One reader decodes the whole file, then reads to the end
// from positions inside it, in no particular order; each read must hold exactly the frames left.
#include "ConformanceSupport.h"

#include "../../AACFirstPacketFixtures.h"
#include "../../CodecSourceFiles.h"
#include "../../FileBytes.h"

#include "media/mp3/CMPEGAudioFrameScanner.h"

#include <functional>

using namespace conformance;
using namespace codecsources;
using namespace aacpackets;

namespace {

constexpr UInt32 kPositionedSourceFrames = 132301;

class PositionedRead : public CConformanceFolderTest
{
protected:
    void SetUp() override
    {
        CConformanceFolderTest::SetUp();
        ASSERT_TRUE(writeWAVE(mFolder + "/source.wav", makeSweepWithNoise(kPositionedSourceFrames)));
    }

    void check(const SCodecSource& source);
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
    ASSERT_GT(length, SInt64(kPositionedSourceFrames) * 9 / 10);

    for (SInt64 position : positionsToReadFrom(length)) {
        SCOPED_TRACE("at frame " + std::to_string(position) + " of " + std::to_string(length));
        std::vector<double> read = readToEndFrom(*reader, position, step);
        ASSERT_EQ(SInt64(read.size() / channels), length - position) << step;
        size_t worst = 0;
        double difference =
            worstDifference(read.data(), whole.data() + size_t(position) * channels, read.size(), worst);
        if (source.mExact) {
            EXPECT_EQ(difference, 0.0) << "first worst frame " << worst / channels;
        } else {
            EXPECT_LE(difference, kLossyTolerance)
                << "worst at frame " << worst / channels << " after the position";
        }
    }
}

TEST_F(PositionedRead, EveryCodecDeliversTheFramesOfTheWholeDecodeAtThePosition)
{
    for (const SCodecSource& source : codecSources())
        check(source);
}

// IMA ADPCM WAVE comes in blocks of many sizes: sox writes 256 bytes per channel, ffmpeg 1024 bytes per
// block by default and any size asked. Whatever the size, every read, from the start or from a position
// (block edges included), holds the very samples sox decodes; sox decodes exactly as the format's
// reference coder does (ffmpeg rounds its steps another way). The audio ends where the 'fact' chunk says:
// sox counts the source's frames there, before the padding of its last block; ffmpeg counts every frame
// of its blocks.
TEST_F(PositionedRead, IMAADPCMWAVEOfEveryBlockSizeReadsAsSoxDecodesItAtEveryPosition)
{
    struct SCase
    {
        UInt32 mBytesPerChannel;
        UInt16 mChannels;
        bool mBySox;
    };
    const SCase cases[] = {{256, 1, true},   {256, 2, true},   {512, 1, false},  {512, 2, false},
                           {1024, 1, false}, {1024, 2, false}, {2048, 1, false}, {2048, 2, false}};
    for (const SCase& c : cases) {
        std::string name = std::to_string(c.mBytesPerChannel) + "x" + std::to_string(c.mChannels);
        SCOPED_TRACE(name + (c.mBySox ? " by sox" : " by ffmpeg"));
        std::string path = mFolder + "/" + name + ".wav";
        std::string channels = std::to_string(c.mChannels);
        std::vector<std::string> make =
            c.mBySox
                ? std::vector<std::string>{"sox", mFolder + "/source.wav", "-c", channels, "-e", "ima-adpcm",
                                           path}
                : std::vector<std::string>{"ffmpeg",      "-v",
                                           "error",       "-y",
                                           "-i",          mFolder + "/source.wav",
                                           "-ac",         channels,
                                           "-c:a",        "adpcm_ima_wav",
                                           "-block_size", std::to_string(c.mBytesPerChannel * c.mChannels),
                                           path};
        SPeerRun made = runPeer(make);
        ASSERT_EQ(made.mStatus, 0) << describe(make) << "\n" << made.mOutput;
        // The block size asked for is the one in the file (block align at byte 32 of a plain 'fmt ').
        std::vector<UInt8> bytes = readFileBytes(path);
        ASSERT_GT(bytes.size(), 34u);
        ASSERT_EQ(UInt32(bytes[32] | (bytes[33] << 8)), c.mBytesPerChannel * c.mChannels);

        std::vector<double> reference = peerDecodeInt16(
            {"sox", path, "-t", "raw", "-e", "signed", "-b", "16", path + ".raw"}, path + ".raw");
        SInt64 length = SInt64(reference.size() / c.mChannels);
        ASSERT_GT(length, SInt64(kPositionedSourceFrames));
        if (c.mBySox) {
            length = kPositionedSourceFrames;
            reference.resize(size_t(length) * c.mChannels);
        }

        CFileMediaInfo info(nullptr);
        ASSERT_TRUE(identify(path, info)) << "not identified";
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), length);
        std::string step;
        std::unique_ptr<SRegistryReader> reader = openThroughRegistry(path, info, step);
        ASSERT_NE(reader, nullptr) << step;
        ASSERT_EQ(reader->mOutput.getChannels(), c.mChannels);
        std::vector<double> whole = readToEnd(*reader, step);
        ASSERT_EQ(whole.size(), reference.size()) << step;
        EXPECT_TRUE(whole == reference) << "the whole decode differs";

        SInt64 block = SInt64(c.mBytesPerChannel - 4) * 2 + 1;
        for (SInt64 position : {SInt64(1), block - 1, block, 3 * block + 1, length / 3, length / 2 + 1,
                                length * 9 / 10, length - 5, SInt64(0)}) {
            SCOPED_TRACE("at frame " + std::to_string(position) + " of " + std::to_string(length));
            std::vector<double> read = readToEndFrom(*reader, position, step);
            ASSERT_EQ(SInt64(read.size() / c.mChannels), length - position) << step;
            EXPECT_TRUE(std::equal(read.begin(), read.end(), reference.begin() + position * c.mChannels))
                << "the frames read differ from sox's there";
        }
    }
}

// MPEG-1 Layer I at 48 kHz and 448 kbit/s, no CRC: frames of 384 samples in 448 bytes, their allocations,
// scale factors and samples from a fixed generator (no tool at hand encodes Layer I). The nibbles stay below
// 8, so that every allocation is one the layer allows. Every frame is stereo, or only every
// `stereoEvery`th, the others single-channel (as a broadcast that changes programmes switches).
bool sWriteLayerOneFrames(const std::string& path, int frames, int stereoEvery = 1)
{
    constexpr size_t kFrameBytes = 448;
    std::vector<UInt8> bytes;
    UInt32 state = 0x2545F491;
    for (int frame = 0; frame < frames; frame++) {
        const UInt8 mode = (frame % stereoEvery == 0) ? 0x00 : 0xC0;
        for (UInt8 header : {UInt8(0xFF), UInt8(0xFF), UInt8(0xE4), mode})
            bytes.push_back(header);
        for (size_t at = 4; at < kFrameBytes; at++) {
            state = state * 1664525u + 1013904223u;
            bytes.push_back(UInt8(state >> 24) & 0x77);
        }
    }
    writeFileBytes(path, bytes);
    return true;
}

// The frames of two MPEG audio streams of one kind, every `firstEvery`th the first's, the others the
// second's, as many as both hold.
bool sInterleaveFrames(const std::string& first, const std::string& second, const std::string& path,
                       int firstEvery)
{
    auto framesOf = [](const std::string& file) {
        const std::vector<UInt8> bytes = testfiles::sFileBytes<std::vector<UInt8>>(file);
        std::vector<std::vector<UInt8>> frames;
        for (size_t at = 0; at + 4 <= bytes.size();) {
            const UInt32 header = (UInt32(bytes[at]) << 24) | (UInt32(bytes[at + 1]) << 16) |
                                  (UInt32(bytes[at + 2]) << 8) | bytes[at + 3];
            const UInt32 length = CMPEGAudioFrameScanner::getFrameLength(header);
            if ((length == 0) || (at + length > bytes.size()))
                break;
            frames.emplace_back(bytes.begin() + at, bytes.begin() + at + length);
            at += length;
        }
        return frames;
    };
    const std::vector<std::vector<UInt8>> ones = framesOf(first), others = framesOf(second);
    std::vector<UInt8> bytes;
    for (size_t frame = 0; (frame < ones.size()) && (frame < others.size()); frame++) {
        const std::vector<UInt8>& taken = (frame % size_t(firstEvery) == 0) ? ones[frame] : others[frame];
        bytes.insert(bytes.end(), taken.begin(), taken.end());
    }
    writeFileBytes(path, bytes);
    return !bytes.empty();
}

// Lossy streams read from a position near their start, or on and beside the edges of their packets, hold
// what the whole read holds there: the decoder is primed with the packets whose state the position's
// packet takes over (the transform's overlap, the synthesis filter bank's history, the bit reservoir),
// however long the codec's packets are and whatever the first packet holds.
TEST_F(PositionedRead, LossyStreamsReadFromTheirFirstPacketsAsTheWholeReadHoldsThem)
{
    using SMake = std::function<bool(const std::string& path)>;
    const std::string source = mFolder + "/source.wav";
    auto peer = [source](std::vector<std::string> codec) {
        return [source, codec](const std::string& path) {
            std::vector<std::string> command =
                commandFor({"", "", ffmpegCommand(codec), false}, source, path);
            SPeerRun run = runPeer(command);
            EXPECT_EQ(run.mStatus, 0) << describe(command) << "\n" << run.mOutput;
            return run.mStatus == 0;
        };
    };
    auto emptyFirst = [](SMake make) {
        return [make](const std::string& path) {
            return make(path) && replaceFirstPacket(path, endOnlyPacket());
        };
    };
    // Layer III frames of a stereo and a single-channel encode of the source, every third the stereo one's.
    // Without the bit reservoir, each frame stands alone.
    auto stereoEveryThird = [peer](const std::string& path) {
        const std::vector<std::string> lame = {"-c:a", "libmp3lame",  "-b:a", "320k",           "-reservoir",
                                               "0",    "-write_xing", "0",    "-id3v2_version", "0"};
        std::vector<std::string> single = lame;
        single.insert(single.end(), {"-ac", "1"});
        const std::string stereoPath = path + ".stereo.mp3", singlePath = path + ".single.mp3";
        return peer(lame)(stereoPath) && peer(single)(singlePath) &&
               sInterleaveFrames(stereoPath, singlePath, path, 3);
    };
    const std::vector<std::string> aac = {"-c:a", "aac", "-b:a", "128k", "-aac_pns", "0"};
    std::vector<std::string> aacWithoutEdits = aac;
    aacWithoutEdits.insert(aacWithoutEdits.end(), {"-use_editlist", "0"});
    const struct
    {
        const char* mName;
        const char* mFileName;
        SMake mMake;
        // Positions from here on are not read from: an encoder at its defaults codes some bands as noise,
        // which the decoder draws from a generator that runs on from packet to packet, so a read that starts
        // decoding at a later packet than the whole read makes other noise there. Reads that start with the
        // whole read's packets make the same noise, however much was decoded before them.
        SInt64 mReadBefore = INT64_MAX;
    } cases[] = {
        {"ffmpeg's AAC", "aac.m4a", peer(aac)},
        // An older encoder's start: a first packet that the decoder makes nothing of.
        {"ffmpeg's AAC, its first packet without audio", "aac-empty-first.m4a", emptyFirst(peer(aac))},
        {"the same without an edit list", "aac-empty-first-no-edits.m4a", emptyFirst(peer(aacWithoutEdits))},
        {"ffmpeg's AAC at 64 kbit/s with noise substitution, its first packet without audio",
         "aac-noise-empty-first.m4a", emptyFirst(peer({"-c:a", "aac", "-b:a", "64k", "-use_editlist", "0"})),
         1024},
        {"ffmpeg's MP3", "ffmpeg.mp3", peer({"-c:a", "libmp3lame", "-b:a", "128k"})},
        {"ffmpeg's MP2", "ffmpeg.mp2", peer({"-c:a", "mp2", "-b:a", "192k"})},
        {"MPEG-1 Layer I", "layer1.mp3",
         [](const std::string& path) { return sWriteLayerOneFrames(path, 200); }},
        // A stereo frame's second channel goes on from the last stereo frames, past the single-channel
        // frames between.
        {"MPEG-1 Layer I, stereo every third frame", "layer1-mono-between.mp3",
         [](const std::string& path) { return sWriteLayerOneFrames(path, 200, 3); }},
        {"ffmpeg's MP3, stereo every third frame", "ffmpeg-mono-between.mp3", stereoEveryThird},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string path = mFolder + "/" + c.mFileName;
        ASSERT_TRUE(c.mMake(path));
        CFileMediaInfo info(nullptr);
        ASSERT_TRUE(identify(path, info)) << "not identified";
        std::string step;
        std::unique_ptr<SRegistryReader> reader = openThroughRegistry(path, info, step);
        ASSERT_NE(reader, nullptr) << step;
        UInt16 channels = reader->mOutput.getChannels();
        std::vector<double> whole = readToEnd(*reader, step);
        ASSERT_FALSE(whole.empty()) << step;
        SInt64 length = SInt64(whole.size() / channels);
        ASSERT_GT(length, 8 * 1152);

        // Layer I packets are 384 frames, MP2's and MPEG-1 Layer III's 1,152, AAC's 1,024.
        for (SInt64 position : {SInt64(1), SInt64(383), SInt64(385), SInt64(1023), SInt64(1025), SInt64(1153),
                                SInt64(1536), SInt64(2049), SInt64(4000), length / 2 + 1}) {
            if (position >= c.mReadBefore)
                continue;
            SCOPED_TRACE("at frame " + std::to_string(position) + " of " + std::to_string(length));
            std::vector<double> read = readToEndFrom(*reader, position, step);
            ASSERT_EQ(SInt64(read.size() / channels), length - position) << step;
            size_t worst = 0;
            EXPECT_LE(
                worstDifference(read.data(), whole.data() + size_t(position) * channels, read.size(), worst),
                kLossyTolerance)
                << "worst at frame " << worst / channels << " after the position";
        }
    }
}

} // namespace
