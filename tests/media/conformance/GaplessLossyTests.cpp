// Lossy files keep their length: the encoder's priming and padding that the file records (an MPEG-4 edit
// list or 'iTunSMPB' item, an MP3 LAME header) are dropped, so that a decode holds the frames that were
// encoded and no more, positions count from the first of them and the listed duration says as much. Files
// of lame, of ffmpeg and of our own writers, each against ffmpeg's decode of it, whole and from the
// positions the positioned-read test reads from.
#include "ConformanceSupport.h"

#include "../../CodecSourceFiles.h"

#include <functional>

using namespace conformance;
using namespace codecsources;

namespace {

// Neither a whole number of MPEG audio frames, AAC packets nor milliseconds.
constexpr UInt32 kSourceFrames = 132301;

// What our writers are fed: a slow sweep of one tone a channel, below the bands where our AAC encoder codes
// noise-like content as noise substitution, whose noise a decode started at a packet makes anew (the
// peers' AAC files are made without it). It never repeats, so that audio read from the wrong place can't
// match by chance.
std::vector<int16_t> sToneSweep(UInt32 frames)
{
    std::vector<int16_t> samples(size_t(frames) * 2);
    double phase[2] = {0, 0};
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt32 channel = 0; channel < 2; channel++) {
            double frequency = (100.0 + 50.0 * channel) * std::pow(16.0, double(frame) / frames);
            phase[channel] += 2 * M_PI * frequency / 44100.0;
            samples[size_t(frame) * 2 + channel] =
                int16_t(std::lround(0.45 * std::sin(phase[channel]) * 32767));
        }
    return samples;
}

// The length of the file's first audio stream as ffprobe states it, in frames: its duration less its start
// time, at its rate.
SInt64 sFFprobeLength(const std::string& path)
{
    SPeerRun run = runPeer({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                            "stream=sample_rate,start_time,duration", "-of", "default=nw=1", path});
    EXPECT_EQ(run.mStatus, 0) << run.mOutput;
    std::map<std::string, double> values;
    std::istringstream lines(run.mOutput);
    std::string line;
    while (std::getline(lines, line)) {
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = std::atof(line.substr(equals + 1).c_str());
    }
    return SInt64(std::llround((values["duration"] - values["start_time"]) * values["sample_rate"]));
}

// Appends an 'iTunSMPB' item, as iTunes writes it, in a 'udta' of its own at the end of the 'moov' atom,
// which must be the file's last (as ffmpeg lays files out without faststart): no chunk offset moves.
bool sAddITunSMPB(const std::string& path, UInt32 priming, UInt32 padding, UInt64 frames)
{
    std::vector<UInt8> bytes = readFileBytes(path);
    auto be32 = [](std::vector<UInt8>& out, UInt32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(UInt8(value >> shift));
    };
    auto atom = [&](const char* type, const std::vector<UInt8>& contents) {
        std::vector<UInt8> out;
        be32(out, UInt32(contents.size() + 8));
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), contents.begin(), contents.end());
        return out;
    };
    auto join = [](std::initializer_list<std::vector<UInt8>> parts) {
        std::vector<UInt8> out;
        for (const std::vector<UInt8>& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    auto text = [](const std::string& value) { return std::vector<UInt8>(value.begin(), value.end()); };
    char words[160];
    std::snprintf(words, sizeof(words),
                  " 00000000 %08X %08X %016llX 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
                  " 00000000",
                  unsigned(priming), unsigned(padding), static_cast<unsigned long long>(frames));
    std::vector<UInt8> item =
        atom("----", join({atom("mean", join({{0, 0, 0, 0}, text("com.apple.iTunes")})),
                           atom("name", join({{0, 0, 0, 0}, text("iTunSMPB")})),
                           atom("data", join({{0, 0, 0, 1, 0, 0, 0, 0}, text(words)}))}));
    std::vector<UInt8> handler = join({std::vector<UInt8>(8, 0), text("mdirappl"), std::vector<UInt8>(9, 0)});
    std::vector<UInt8> udta =
        atom("udta", atom("meta", join({{0, 0, 0, 0}, atom("hdlr", handler), atom("ilst", item)})));

    size_t at = 0, moov = std::string::npos;
    while (at + 8 <= bytes.size()) {
        UInt32 size = (UInt32(bytes[at]) << 24) | (UInt32(bytes[at + 1]) << 16) |
                      (UInt32(bytes[at + 2]) << 8) | bytes[at + 3];
        if (size < 8)
            return false;
        if (std::memcmp(bytes.data() + at + 4, "moov", 4) == 0)
            moov = at;
        at += size;
    }
    if ((moov == std::string::npos) || (at != bytes.size()))
        return false;
    UInt32 size = UInt32(bytes.size() - moov + udta.size());
    for (int b = 0; b < 4; b++)
        bytes[moov + size_t(b)] = UInt8(size >> (24 - 8 * b));
    bytes.insert(bytes.end(), udta.begin(), udta.end());
    writeFileBytes(path, bytes);
    return true;
}

class GaplessLossy : public CConformanceFolderTest
{
protected:
    void SetUp() override
    {
        CConformanceFolderTest::SetUp();
        ASSERT_TRUE(writeWAVE(mFolder + "/source.wav", makeSweepWithNoise(kSourceFrames)));
        mCleanSource = sToneSweep(kSourceFrames);
    }

    // What our writers are fed (sToneSweep).
    std::vector<int16_t> mCleanSource;
};

struct SCase
{
    const char* mName;
    const char* mFileName;
    // Makes the file at the path from the source WAVE file; false when it could not.
    std::function<bool(const std::string& source, const std::string& path)> mMake;
    // The frames the decode must hold: the source's, where the file records its priming and padding;
    // otherwise (a file that records nothing, or a source lame resampled) ffmpeg's.
    bool mSourceLength;
    // ffmpeg drops the padding too (MP3: it reads the LAME header whole), or there is none to drop: its
    // decode is as long as ours. ffmpeg leaves an AAC stream's padding in.
    bool mAsLongAsFFmpeg;
    // The listed duration is the decode's; where the file records nothing, it is its tables', which may
    // leave out the last packet's padding that a decode delivers.
    bool mListedIsDecoded;
    // The largest difference, in frames, of the listed duration from the length ffprobe states: its
    // stream's duration less its start time (an MP3's stream lasts from its first frame's start to its
    // last frame's end, the delay its start time, so the padding is left). -1: not compared.
    SInt64 mFFprobeSlack;
    // The encoder codes some bands as noise (our AAC encoder does, at its defaults), which the decoder makes
    // anew from a generator that runs on from packet to packet: a decode started at a packet differs there,
    // little (the rest of the audio holds, 60 dB above the difference; a read one frame off would hold 25
    // dB above it at the sweep's frequencies).
    bool mNoiseSubstitution = false;
};

bool sRunPeer(const std::vector<std::string>& command)
{
    SPeerRun run = runPeer(command);
    EXPECT_EQ(run.mStatus, 0) << describe(command) << "\n" << run.mOutput;
    return run.mStatus == 0;
}

std::function<bool(const std::string&, const std::string&)> sPeer(std::vector<std::string> arguments)
{
    return [arguments](const std::string& source, const std::string& path) {
        SCodecSource codecSource{"", "", arguments, false};
        return sRunPeer(commandFor(codecSource, source, path));
    };
}

// Through our own writer, as a conversion writes: the source's samples, slice by slice.
std::function<bool(const std::string&, const std::string&)> sOurs(const char* writeInfo, UInt32 codecID,
                                                                  const std::vector<int16_t>* source)
{
    return [=](const std::string&, const std::string& path) {
        std::vector<double> samples(source->size());
        for (size_t i = 0; i < samples.size(); i++)
            samples[i] = (*source)[i] / 32768.0;
        SWriteRequest request;
        request.mWriteInfoName = writeInfo;
        request.mCodecID = codecID;
        request.mFrames = kSourceFrames;
        std::string step;
        ResultCode result = writeThroughRegistry(path, request, samples, step);
        EXPECT_EQ(result, kNoError) << step;
        return result == kNoError;
    };
}

} // namespace

TEST_F(GaplessLossy, DecodesHoldTheEncodedFramesWholeAndFromEveryPosition)
{
    std::vector<std::string> aac = {"ffmpeg", "-v",  "error", "-y",   "-i",       "{in}",
                                    "-c:a",   "aac", "-b:a",  "128k", "-aac_pns", "0"};
    auto withAAC = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = aac;
        arguments.insert(arguments.end(), more.begin(), more.end());
        arguments.push_back("{out}");
        return arguments;
    };
    const SCase cases[] = {
        {"lame, constant bit rate", "cbr.mp3", sPeer({"lame", "--quiet", "-b", "128", "{in}", "{out}"}), true,
         true, true, 1152},
        {"lame, variable bit rate", "vbr.mp3", sPeer({"lame", "--quiet", "-V", "4", "{in}", "{out}"}), true,
         true, true, 1152},
        {"lame, MPEG-2 mono at 22050 Hz", "m2.mp3",
         sPeer({"lame", "--quiet", "-m", "m", "--resample", "22.05", "-V", "6", "{in}", "{out}"}), false,
         true, true, 576},
        // ffprobe estimates the length of a stream without a header from its bit rate.
        {"lame without its header: nothing to trim", "bare.mp3",
         sPeer({"lame", "--quiet", "-t", "-b", "128", "{in}", "{out}"}), false, true, true, 1152},
        {"ffmpeg's MP3", "ffmpeg.mp3",
         sPeer({"ffmpeg", "-v", "error", "-y", "-i", "{in}", "-c:a", "libmp3lame", "-q:a", "4", "{out}"}),
         true, true, true, 1152},
        // ffmpeg's movie timescale is the millisecond: its edit ends within one of the tables' end.
        {"ffmpeg's AAC with an edit list", "edit.m4a", sPeer(withAAC({})), true, false, true, 45},
        {"ffmpeg's AAC at 22050 Hz in a movie and a fragment, no edit list", "fragment.3g2",
         sPeer(withAAC(
             {"-ar", "22050", "-movflags", "frag_keyframe", "-frag_duration", "2000000", "-f", "3g2"})),
         false, true, false, 0},
        // ffmpeg takes the priming of the item (as its start time), not the frame count.
        {"AAC with an iTunSMPB item", "itunes.m4a",
         [&](const std::string& source, const std::string& path) {
             SCodecSource made{"", "", withAAC({"-use_editlist", "0"}), false};
             return sRunPeer(commandFor(made, source, path)) &&
                    sAddITunSMPB(path, 1024, (kSourceFrames + 2047) / 1024 * 1024 - 1024 - kSourceFrames,
                                 kSourceFrames);
         },
         true, false, true, 0},
        // What our writers record, the peers read: WAVE through MP3 or AAC back to WAVE keeps the source's
        // length exactly, and ffprobe states it within one frame of the codec.
        {"our AAC", "ours.m4a", sOurs("MPEG 4 Audio", 'mp4a', &mCleanSource), true, false, true, 0, true},
        {"our MP3", "ours.mp3", sOurs("MP3", 'LAME', &mCleanSource), true, true, true, 1152},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string path = mFolder + "/" + c.mFileName;
        ASSERT_TRUE(c.mMake(mFolder + "/source.wav", path));

        CFileMediaInfo info(nullptr);
        ASSERT_TRUE(identify(path, info)) << "not identified";
        std::string step;
        std::unique_ptr<SRegistryReader> reader = openThroughRegistry(path, info, step);
        ASSERT_NE(reader, nullptr) << step;
        UInt16 channels = reader->mOutput.getChannels();
        std::vector<double> whole = readToEnd(*reader, step);
        ASSERT_FALSE(whole.empty()) << step;
        SInt64 length = SInt64(whole.size() / channels);

        std::vector<double> theirs = peerDecodeFloat(path);
        SInt64 theirLength = SInt64(theirs.size() / channels);
        if (c.mSourceLength) {
            EXPECT_EQ(length, SInt64(kSourceFrames));
        }
        if (c.mAsLongAsFFmpeg) {
            EXPECT_EQ(length, theirLength);
        } else {
            EXPECT_LT(length, theirLength);
        }
        ASSERT_LE(length, theirLength);
        size_t worst = 0;
        EXPECT_LE(worstDifference(whole.data(), theirs.data(), whole.size(), worst), kLossyTolerance)
            << "worst at frame " << worst / channels;

        SInt64 listed = info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount();
        if (c.mListedIsDecoded) {
            EXPECT_EQ(listed, length);
        } else {
            EXPECT_LE(listed, length);
            EXPECT_GT(listed + 1024, length);
        }
        if (c.mFFprobeSlack >= 0) {
            EXPECT_LE(std::abs(sFFprobeLength(path) - listed), c.mFFprobeSlack);
        }

        for (SInt64 position : positionsToReadFrom(length)) {
            SCOPED_TRACE("at frame " + std::to_string(position) + " of " + std::to_string(length));
            std::vector<double> read = readToEndFrom(*reader, position, step);
            ASSERT_EQ(SInt64(read.size() / channels), length - position) << step;
            const double* expected = whole.data() + size_t(position) * channels;
            if (c.mNoiseSubstitution) {
                EXPECT_GE(
                    signalToNoise(std::vector<double>(expected, expected + read.size()), read, channels, 0),
                    60.0);
            } else {
                EXPECT_LE(worstDifference(read.data(), expected, read.size(), worst), kLossyTolerance)
                    << "worst at frame " << worst / channels << " after the position";
            }
        }
    }
}
