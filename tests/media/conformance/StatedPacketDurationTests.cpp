// Packets whose durations the sample tables state apart from the frames the decoder makes of them. ffmpeg
// writes them when it joins files (-c copy: each part's last packet gets what is left of the part's stated
// length, and an AAC part's first packet may hold no audio), when it remuxes AAC that passed through
// MPEG-TS (90 kHz timestamps rounded to 1,023, 1,024 and 1,025 frames), when a packet was dropped (the one
// before it states both), and an edit of the table or damage makes them anywhere. The identified length,
// the whole decode and a read from every position follow ffmpeg's decode, which they lose nothing of but the
// padding that the last packet's stated duration leaves out where an edit list ends the audio there.
#include "ConformanceSupport.h"

#include "../../AACPacketDurationFixtures.h"
#include "../../CodecSourceFiles.h"

#include <cctype>
#include <functional>

using namespace conformance;
using namespace codecsources;
using namespace aacpackets;

namespace {

// Neither a whole number of AAC packets nor milliseconds.
constexpr UInt32 kStatedSourceFrames = 132301;
// Where the first part of a joined file ends; for three parts, the second's end too.
constexpr UInt32 kJoinFrame = 70001;
constexpr UInt32 kSecondJoinFrame = 100003;

bool sRunStatedPeer(const std::vector<std::string>& command)
{
    SPeerRun run = runPeer(command);
    EXPECT_EQ(run.mStatus, 0) << describe(command) << "\n" << run.mOutput;
    return run.mStatus == 0;
}

// ffmpeg's AAC of the WAVE file, with the edit list it writes unless the options say otherwise. No noise
// substitution: its noise would differ between a decode from the start and one from a position.
bool sStatedEncode(const std::string& wave, const std::string& path,
                   const std::vector<std::string>& options = {})
{
    std::vector<std::string> command = {"ffmpeg", "-v",  "error", "-y",   "-i",       wave,
                                        "-c:a",   "aac", "-b:a",  "128k", "-aac_pns", "0"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(path);
    return sRunStatedPeer(command);
}

bool sEncodeWithEditList(const std::string& wave, const std::string& path)
{
    return sStatedEncode(wave, path);
}

// The same as libfaac begins it: a first packet that names the encoder, of which the decoder makes nothing.
bool sEncodeAsLibfaac(const std::string& wave, const std::string& path)
{
    return sStatedEncode(wave, path) && replaceFirstPacket(path, libfaacFirstPacket(2));
}

bool sEncodeALAC(const std::string& wave, const std::string& path)
{
    return sRunStatedPeer({"ffmpeg", "-v", "error", "-y", "-i", wave, "-c:a", "alac", path});
}

// The frames of ffmpeg's decode of the file.
SInt64 sPeerFrames(const std::string& path)
{
    return SInt64(peerDecodeFloat(path).size() / 2);
}

class StatedPacketDurations : public CConformanceFolderTest
{
protected:
    void SetUp() override
    {
        CConformanceFolderTest::SetUp();
        std::vector<int16_t> source = makeSweepWithNoise(kStatedSourceFrames);
        ASSERT_TRUE(writeWAVE(mFolder + "/source.wav", source));
        auto at = [&](UInt32 frame) { return source.begin() + std::ptrdiff_t(frame) * 2; };
        ASSERT_TRUE(writeWAVE(mFolder + "/first.wav", std::vector<int16_t>(source.begin(), at(kJoinFrame))));
        ASSERT_TRUE(writeWAVE(mFolder + "/second.wav", std::vector<int16_t>(at(kJoinFrame), source.end())));
        ASSERT_TRUE(
            writeWAVE(mFolder + "/middle.wav", std::vector<int16_t>(at(kJoinFrame), at(kSecondJoinFrame))));
        ASSERT_TRUE(
            writeWAVE(mFolder + "/last.wav", std::vector<int16_t>(at(kSecondJoinFrame), source.end())));
    }
};

// What a case makes: the file, and where in ffmpeg's decode of it its parts join.
struct SMade
{
    std::string mPath;
    std::vector<SInt64> mJoins;
};

// How long the decode is against ffmpeg's, which decodes the last packet whole.
enum class EEnd {
    // Nothing says where the audio ends (fragments, no edit list): ffmpeg's.
    kWholeLastPacket,
    // The edit list ends the audio where the last packet's stated duration does, within a whole packet.
    kStatedLastPacket,
};

struct SStatedCase
{
    const char* mName;
    std::function<bool(const std::string& folder, SMade& made)> mMake;
    EEnd mEnd;
    // The file is what it is meant to be: its stated durations (none for fragments) show the fault.
    std::function<bool(const std::vector<uint32_t>& durations)> mShows;
    // The source's length, where the edit list states it exactly; 0 for none.
    SInt64 mLength = 0;
};

// The parts joined by ffmpeg's concat with the options for the file it writes, each part encoded first;
// the joins where ffmpeg's decode of each part alone ends.
bool sJoin(const std::string& folder, const std::vector<std::string>& waves,
           const std::function<bool(const std::string&, const std::string&)>& encode, const char* extension,
           const std::vector<std::string>& options, SMade& made)
{
    std::vector<std::string> parts;
    SInt64 join = 0;
    for (const std::string& wave : waves) {
        parts.push_back(folder + "/" + wave + "." + extension);
        if (!encode(folder + "/" + wave + ".wav", parts.back()))
            return false;
        if (parts.size() > 1)
            made.mJoins.push_back(join);
        join += sPeerFrames(parts.back());
    }
    made.mPath = folder + "/joined." + extension;
    std::vector<std::string> command = {"ffmpeg", "-v",    "error", "-y", "-f",
                                        "concat", "-safe", "0",     "-i", folder + "/list.txt",
                                        "-c",     "copy"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(made.mPath);
    return writeConcatList(folder + "/list.txt", parts) && sRunStatedPeer(command);
}

// The same AAC twice, joined.
bool sSelfJoin(const std::string& folder, const std::vector<std::string>& options, SMade& made)
{
    std::string part = folder + "/part.m4a";
    if (!sEncodeAsLibfaac(folder + "/first.wav", part))
        return false;
    made.mJoins = {sPeerFrames(part)};
    made.mPath = folder + "/joined.m4a";
    std::vector<std::string> command = {"ffmpeg", "-v",    "error", "-y", "-f",
                                        "concat", "-safe", "0",     "-i", folder + "/list.txt",
                                        "-c",     "copy"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(made.mPath);
    return writeConcatList(folder + "/list.txt", {part, part}) && sRunStatedPeer(command);
}

// ffmpeg's AAC of the source through MPEG-TS and back, its packets copied, with the options for the file.
bool sRemuxThroughTransportStream(const std::string& folder, const std::vector<std::string>& options,
                                  SMade& made)
{
    std::string direct = folder + "/direct.m4a", stream = folder + "/stream.ts";
    made.mPath = folder + "/remuxed.m4a";
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-i", stream, "-c", "copy"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(made.mPath);
    return sStatedEncode(folder + "/source.wav", direct) &&
           sRunStatedPeer(
               {"ffmpeg", "-v", "error", "-y", "-i", direct, "-c", "copy", "-f", "mpegts", stream}) &&
           sRunStatedPeer(command);
}

bool sHas(const std::vector<uint32_t>& durations, uint32_t duration)
{
    return std::find(durations.begin(), durations.end(), duration) != durations.end();
}

// A packet before the last states less than a whole packet.
bool sShortBeforeTheLast(const std::vector<uint32_t>& durations)
{
    return (durations.size() > 2) && (*std::min_element(durations.begin(), durations.end() - 1) < 1024u);
}

bool sAnything(const std::vector<uint32_t>&)
{
    return true;
}

const std::vector<std::string> kFragmented = {"-movflags", "frag_keyframe", "-frag_duration", "1000000"};

} // namespace

namespace {

// The table's cases, a test each, so that the test runner deals them out over its processes.
const std::vector<SStatedCase>& sStatedCases()
{
    static const std::vector<std::string> aacParts = {"first", "second"};
    static const std::vector<SStatedCase> cases = {
        {"two files of ffmpeg's joined by its concat",
         [&](const std::string& folder, SMade& made) {
             return sJoin(folder, aacParts, sEncodeWithEditList, "m4a", {}, made);
         },
         EEnd::kStatedLastPacket, sShortBeforeTheLast},
        {"the join written as movie fragments",
         [&](const std::string& folder, SMade& made) {
             return sJoin(folder, aacParts, sEncodeWithEditList, "m4a", kFragmented, made);
         },
         EEnd::kWholeLastPacket, sAnything},
        {"a file of ffmpeg's whose 41st packet states 35 frames",
         [](const std::string& folder, SMade& made) {
             made.mPath = folder + "/short.m4a";
             return sStatedEncode(folder + "/source.wav", made.mPath) &&
                    setPacketDuration(made.mPath, 40, 35);
         },
         EEnd::kStatedLastPacket, sShortBeforeTheLast, kStatedSourceFrames},
        {"ffmpeg's AAC through MPEG-TS and back",
         [](const std::string& folder, SMade& made) {
             return sRemuxThroughTransportStream(folder, {}, made);
         },
         EEnd::kStatedLastPacket,
         [](const std::vector<uint32_t>& durations) {
             return sHas(durations, 1023) && sHas(durations, 1025);
         }},
        {"the remux written as movie fragments",
         [](const std::string& folder, SMade& made) {
             return sRemuxThroughTransportStream(folder, kFragmented, made);
         },
         EEnd::kWholeLastPacket, sAnything},
        {"ffmpeg's AAC of which a copy dropped the 51st packet",
         [](const std::string& folder, SMade& made) {
             std::string whole = folder + "/whole.m4a";
             made.mPath = folder + "/dropped.m4a";
             return sStatedEncode(folder + "/source.wav", whole) &&
                    sRunStatedPeer({"ffmpeg", "-v", "error", "-y", "-i", whole, "-c", "copy", "-bsf:a",
                                    "noise=drop=eq(n\\,50)", made.mPath});
         },
         EEnd::kStatedLastPacket,
         [](const std::vector<uint32_t>& durations) { return sHas(durations, 2048); }},
        {"a file of libfaac's joined to itself by ffmpeg's concat",
         [](const std::string& folder, SMade& made) { return sSelfJoin(folder, {}, made); },
         EEnd::kStatedLastPacket, sShortBeforeTheLast},
        {"the libfaac join without an edit list",
         [](const std::string& folder, SMade& made) {
             return sSelfJoin(folder, {"-use_editlist", "0"}, made);
         },
         EEnd::kWholeLastPacket, sShortBeforeTheLast},
        {"the libfaac join written as movie fragments",
         [](const std::string& folder, SMade& made) { return sSelfJoin(folder, kFragmented, made); },
         EEnd::kWholeLastPacket, sAnything},
        {"three ALAC files joined by ffmpeg's concat",
         [](const std::string& folder, SMade& made) {
             return sJoin(folder, {"first", "middle", "last"}, sEncodeALAC, "m4a", {}, made);
         },
         EEnd::kWholeLastPacket,
         [](const std::vector<uint32_t>& durations) {
             // The parts' last packets state more or fewer frames than they hold: the sum isn't the source's.
             UInt64 sum = 0;
             for (uint32_t duration : durations)
                 sum += duration;
             return sum != kStatedSourceFrames;
         }},
        {"ffmpeg's AAC, no edit list, whose time-to-sample table claims 2^32 - 1 packets",
         [](const std::string& folder, SMade& made) {
             made.mPath = folder + "/claims.m4a";
             return sStatedEncode(folder + "/source.wav", made.mPath, {"-use_editlist", "0"}) &&
                    setDurationRunCount(made.mPath, 0, 0xFFFFFFFF);
         },
         EEnd::kWholeLastPacket, nullptr},
    };
    return cases;
}

class StatedPacketDurationCases : public StatedPacketDurations, public ::testing::WithParamInterface<size_t>
{
};

} // namespace

TEST_P(StatedPacketDurationCases, ReadAsFFmpegDecodesThemWholeAndFromEveryPosition)
{
    const SStatedCase& c = sStatedCases().at(GetParam());
    SCOPED_TRACE(c.mName);
    SMade made;
    ASSERT_TRUE(c.mMake(mFolder, made));
    const std::string& path = made.mPath;
    std::vector<uint32_t> durations;
    if (c.mShows) {
        durations = packetDurations(path);
        ASSERT_TRUE(c.mShows(durations)) << "the file doesn't show what it is meant to";
    }

    CFileMediaInfo info(nullptr);
    std::unique_ptr<SRegistryReader> reader;
    std::vector<double> whole;
    ASSERT_NO_FATAL_FAILURE(decodeIntactFile(path, info, reader, whole));
    std::string step;
    UInt16 channels = reader->mOutput.getChannels();
    SInt64 length = SInt64(whole.size() / channels);

    std::vector<double> theirs = peerDecodeFloat(path);
    SInt64 theirLength = SInt64(theirs.size() / channels);
    switch (c.mEnd) {
    case EEnd::kWholeLastPacket:
        EXPECT_EQ(length, theirLength);
        break;
    case EEnd::kStatedLastPacket:
        ASSERT_FALSE(durations.empty());
        EXPECT_EQ(theirLength - length, std::max<SInt64>(1024 - SInt64(durations.back()), 0));
        break;
    }
    if (c.mLength != 0) {
        EXPECT_EQ(length, c.mLength);
    }
    ASSERT_LE(length, theirLength);
    size_t worst = 0;
    EXPECT_LE(worstDifference(whole.data(), theirs.data(), whole.size(), worst), kLossyTolerance)
        << "worst at frame " << worst / channels;
    EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), length);

    // Each tenth, the helper's positions (inside packets, the last frames), around every join and the
    // very end.
    std::vector<SInt64> positions = positionsToReadFrom(length);
    for (SInt64 tenth = 1; tenth < 10; tenth++)
        positions.push_back(length * tenth / 10);
    for (SInt64 join : made.mJoins)
        for (SInt64 around : {join - 1100, join - 1, join, join + 1, join + 1500})
            positions.push_back(around);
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

INSTANTIATE_TEST_SUITE_P(Cases, StatedPacketDurationCases, ::testing::Range(size_t(0), sStatedCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = sStatedCases()[info.param].mName;
                             for (char& c : name)
                                 if (!std::isalnum(uint8_t(c)))
                                     c = '_';
                             return name;
                         });

// Damage that leaves the sample sizes stating an Apple Lossless packet shorter than the header a probe
// reads of it: the probe reads no byte past the stated size, and the packet counts as its stated duration.
// ffmpeg's decoder refuses such a packet and decodes the others.
TEST_F(StatedPacketDurations, AppleLosslessPacketsShorterThanTheirHeaderCountAsStated)
{
    ASSERT_TRUE(writeWAVE(mFolder + "/brief.wav", makeSweepWithNoise(2400)));
    struct SStatedCase
    {
        const char* mName;
        const char* mWave;
    };
    // The last packet is damaged: its stated duration sets it apart from a whole packet, so it is probed.
    const SStatedCase cases[] = {
        {"a file of 2,400 frames, one packet", "brief"},
        {"the short last packet of a longer file", "first"},
    };
    for (const SStatedCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string intact = mFolder + "/" + c.mWave + ".m4a";
        ASSERT_TRUE(sEncodeALAC(mFolder + "/" + c.mWave + ".wav", intact));
        std::vector<uint32_t> durations = packetDurations(intact);
        ASSERT_FALSE(durations.empty());
        uint32_t packet = uint32_t(durations.size()) - 1;
        ASSERT_NE(durations[packet], 4096u) << "the packet is not one a probe reads";
        // Below 7 bytes the header's frame count isn't all there, below 3 not even whether it has one.
        for (uint32_t size = 0; size < 7; size++) {
            SCOPED_TRACE("stated as " + std::to_string(size) + " bytes");
            std::string damaged = mFolder + "/damaged.m4a";
            std::filesystem::copy_file(intact, damaged, std::filesystem::copy_options::overwrite_existing);
            ASSERT_TRUE(setPacketSize(damaged, packet, size));

            CFileMediaInfo info(nullptr);
            ASSERT_TRUE(identify(damaged, info));
            // ffmpeg ends with a failure when it decodes nothing at all.
            std::string raw = damaged + ".f32";
            std::filesystem::remove(raw);
            SPeerRun run = runPeer({"ffmpeg", "-v", "error", "-y", "-i", damaged, "-map", "0:a:0", "-f",
                                    "f32le", "-c:a", "pcm_f32le", raw});
            ASSERT_NE(run.mStatus, 127) << run.mOutput;
            SInt64 theirs = std::filesystem::exists(raw) ? SInt64(std::filesystem::file_size(raw) / 8) : 0;
            EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(),
                      theirs + SInt64(durations[packet]));
        }
    }
}
