// Sources as other programs wrote them, through the whole processor: a damaged file fails its item with the
// decoder's error and leaves nothing behind, a file cut short converts what it holds and says so, and
// surround channels land on their speakers between every pair of formats and from the layouts only the
// decoder names.
#include "ProcessorRunSupport.h"

#include "../../FileBytes.h"
#include "../../LogCapture.h"
#include "../../SpeakerTones.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace processortest;

namespace {

class ProcessorSourceFiles : public ProcessorRunFixture
{
protected:
    // Runs the processor over the assets added; the log it wrote.
    std::string runAll()
    {
        mProcessor = std::make_unique<CMediaAssetProcessor>();
        mProcessor->setup(&mUIInfo, &mListener, &mSettings, mAssets, nullptr);
        CLogCapture capture;
        run();
        return capture.take();
    }

    // Overwrites count bytes of the file at its given fraction with a pattern no codec takes for audio.
    void damage(const std::string& path, double fraction, size_t count)
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(0, std::ios::end);
        std::streamoff size = file.tellg();
        file.seekp(std::streamoff(double(size) * fraction));
        for (size_t i = 0; i < count; i++)
            file.put(char((i * 151 + 89) & 0xFF));
    }

    void cut(const std::string& path, double fraction)
    {
        std::filesystem::resize_file(path,
                                     std::uintmax_t(double(std::filesystem::file_size(path)) * fraction));
    }
};

} // namespace

TEST_F(ProcessorSourceFiles, ADamagedSourceFailsItsItemWithTheDecodersError)
{
    struct SCase
    {
        const char* mName;
        std::string mMake;
        // What the decoder's error line holds.
        const char* mError;
    };
    // Noise beside the sweep: compressed, the audio still takes many packets and pages after the damage. The
    // noise is the same in every run (-R), so the damage always meets the same packets.
    const std::string sweep = "-n -r 44100 -c 2 -b 16 lib/sweep.wav synth 4 sine 100-8000 whitenoise gain -3";
    const SCase cases[] = {
        {"src.flac", "flac -s -f -o lib/src.flac lib/sweep.wav", "decoding FLAC at sample"},
        {"src.ogg", "oggenc -Q -o lib/src.ogg lib/sweep.wav", "decoding Vorbis at sample"},
        {"src.m4a", "ffmpeg -v error -y -i lib/sweep.wav -c:a aac -b:a 128k lib/src.m4a", "decoding 'mp4a'"},
        {"alac.m4a", "ffmpeg -v error -y -i lib/sweep.wav -c:a alac lib/alac.m4a", "decoding 'alac'"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        sRun("cd " + sQuoted(pathOf("")) + " && sox -D -R " + sweep + " && " + c.mMake);
        addIdentifiedAsset(c.mName);
        // After identification: the damage is met while the audio is read.
        damage(pathOf(std::string("lib/") + c.mName), 0.5, 600);
        setOutput('WAVE', 'NONE', 16);
        std::string log = runAll();

        std::string output = out(std::filesystem::path(c.mName).stem().string() + ".wav");
        EXPECT_FALSE(std::filesystem::exists(output)) << log;
        EXPECT_NE(log.find(c.mError), std::string::npos) << log;
        // The partial file that went, not the output's name, which it never took.
        EXPECT_NE(log.find("removed the partly written file(s) " +
                           out("." + std::filesystem::path(output).filename().string() + ".partial-")),
                  std::string::npos)
            << log;
        EXPECT_EQ(mListener.countOf(kProcessorItemWrittenEventKind), 0) << log;
    }
}

TEST_F(ProcessorSourceFiles, ASourceCutShortConvertsWhatItHoldsAndSaysSo)
{
    const char* names[] = {"src.wav", "src.flac", "src.m4a"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        std::string path = pathOf(std::string("lib/") + name);
        sRun("cd " + sQuoted(pathOf("lib")) +
             " && sox -D -n -r 44100 -c 2 -b 16 sweep.wav synth 3 sine 100-8000 sine 200-5000 gain -3" +
             " && ffmpeg -v error -y -i sweep.wav " +
             (std::string(name) == "src.m4a" ? "-c:a alac -movflags +faststart " : "") + name);
        CMediaAsset* asset = addIdentifiedAsset(name);
        SInt64 stated = asset->getFileMediaInfoAtIndex(0)
                            ->getAudioTrackMediaInfoAtIndex(0)
                            ->getDuration()
                            .getSampleCount();
        ASSERT_EQ(stated, 3 * 44100);
        cut(path, 0.6);
        SInt64 held = sDecodedFrames(path);
        ASSERT_GT(held, 44100);
        ASSERT_LT(held, stated);
        setOutput('WAVE', 'NONE', 16);
        std::string log = runAll();

        std::string output = out(std::filesystem::path(name).stem().string() + ".wav");
        ASSERT_TRUE(std::filesystem::exists(output)) << log;
        // What the peer decodes of the cut file, give or take the last packet it may decode in part.
        SInt64 written = sDecodedFrames(output);
        EXPECT_NEAR(double(written), double(held), 4096.0) << log;
        EXPECT_NE(log.find("ended after " + std::to_string(written) + " of its stated " +
                           std::to_string(stated) + " sample frames"),
                  std::string::npos)
            << log;
    }
}

// A file cut right after its headers still states its length, but holds no frame of it: converting it would
// make a file of no audio and call it done. The item fails with the reader's error and leaves nothing.
TEST_F(ProcessorSourceFiles, ASourceHoldingNoneOfItsAudioFailsItsItem)
{
    std::string path = pathOf("lib/src.flac");
    sRun(
        "cd " + sQuoted(pathOf("lib")) +
        " && sox -D -n -r 44100 -c 2 -b 16 sweep.wav synth 3 sine 100-8000 gain -3 && flac -s -f -o src.flac "
        "sweep.wav");
    // The metadata blocks end where the block with the last-block flag ends.
    const std::string bytes = testfiles::sFileBytes(path);
    ASSERT_EQ(bytes.substr(0, 4), "fLaC");
    size_t end = 4;
    for (bool last = false; !last && (end + 4 <= bytes.size());) {
        last = (UInt8(bytes[end]) & 0x80) != 0;
        end += 4 + ((size_t(UInt8(bytes[end + 1])) << 16) | (size_t(UInt8(bytes[end + 2])) << 8) |
                    size_t(UInt8(bytes[end + 3])));
    }
    ASSERT_LT(end, bytes.size());
    std::filesystem::resize_file(path, end);
    CMediaAsset* asset = addIdentifiedAsset("src.flac");
    ASSERT_EQ(
        asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(),
        3 * 44100);
    setOutput('WAVE', 'NONE', 16);
    std::string log = runAll();

    std::string output = out("src.wav");
    EXPECT_FALSE(std::filesystem::exists(output)) << log;
    EXPECT_NE(log.find("The audio of src.flac holds none of its stated 132300 sample frames"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Media File Could Not Read Audio Track Error"), std::string::npos) << log;
    EXPECT_EQ(mListener.countOf(kProcessorItemWrittenEventKind), 0) << log;
}

namespace {

// The tone of each speaker of the 5.1 test file, in ffmpeg's order (L R C LFE Ls Rs).
const std::vector<double> kSpeakerTones = {300, 500, 700, 60, 1100, 1300};

// The speaker of kSpeakerTones whose tone is strongest in the channel of the interleaved samples.
int sStrongestTone(const std::vector<float>& samples, UInt32 channels, UInt32 channel, double rate)
{
    return speakertones::strongestTone(samples, channels, channel, rate, kSpeakerTones);
}

} // namespace

// A 5.1 file with a tone of its own on each speaker, converted from every format to every other: each
// tone comes out on the speaker it went in on, as ffmpeg reads the output, and the layout says 5.1.
TEST_F(ProcessorSourceFiles, SurroundChannelsKeepTheirSpeakersBetweenEveryPairOfFormats)
{
    struct SFormat
    {
        const char* mExtension;
        const char* mEncode; // ffmpeg's options that make the source
        UInt32 mFileType;
        UInt32 mCodec;
        UInt8 mBits;
    };
    const SFormat formats[] = {
        {"wav", "-c:a pcm_s16le", 'WAVE', 'NONE', 16},
        {"flac", "-c:a flac", 'FLAC', 'FLAC', 16},
        {"m4a", "-c:a aac -b:a 384k", 'MP4 ', 'mp4a', 0},
        {"ogg", "-c:a libvorbis -q:a 6", 'OGG ', 'Vorb', 0},
    };
    std::string tones;
    for (int speaker = 0; speaker < 6; speaker++)
        tones += " -f lavfi -i sine=frequency=" + std::to_string(int(kSpeakerTones[speaker])) +
                 ":duration=1:sample_rate=48000";
    for (const SFormat& from : formats) {
        for (const SFormat& to : formats) {
            std::string trace = std::string(from.mExtension) + " to " + to.mExtension;
            SCOPED_TRACE(trace);
            TearDown();
            SetUp();
            std::string source = std::string("tones.") + from.mExtension;
            sRun("cd " + sQuoted(pathOf("lib")) + " && ffmpeg -v error -y" + tones +
                 " -filter_complex '[0:a][1:a][2:a][3:a][4:a][5:a]join=inputs=6:channel_layout=5.1:"
                 "map=0.0-FL|1.0-FR|2.0-FC|3.0-LFE|4.0-BL|5.0-BR' " +
                 from.mEncode + " " + source);
            addIdentifiedAsset(source);
            setOutput(to.mFileType, to.mCodec, to.mBits);
            std::string log = runAll();
            std::string output = out(std::string("tones.") + to.mExtension);
            ASSERT_TRUE(std::filesystem::exists(output)) << log;

            std::string probed = sRun("ffprobe -v error -select_streams a:0 -show_entries "
                                      "stream=channels,channel_layout -of default=nw=1 " +
                                      sQuoted(output));
            EXPECT_NE(probed.find("channels=6"), std::string::npos) << probed;
            EXPECT_NE(probed.find("channel_layout=5.1"), std::string::npos) << probed;
            std::vector<float> samples = speakertones::decodeFloats(output);
            ASSERT_GT(samples.size(), 6u * 40000u);
            for (UInt32 speaker = 0; speaker < 6; speaker++)
                EXPECT_EQ(sStrongestTone(samples, 6, speaker, 48000), int(speaker))
                    << "speaker " << speaker << "\n"
                    << log.substr(std::min(log.size(), log.find("Process Pipeline(s):")));

            if (to.mFileType == 'WAVE') {
                // WAVE_FORMAT_EXTENSIBLE with the mask of L R C LFE and the back pair.
                EXPECT_EQ(speakertones::waveFormatTagAndMask(output), std::make_pair(0xFFFEu, 0x3Fu));
            }
        }
    }
}

// Layouts that only the decoder names: quad AAC, whose channels a program configuration element gives (the
// sample entry says 2), and Apple Lossless 5.1, whose configuration gives only the count. Converted to
// WAVE, every tone keeps its speaker and the file says which speakers they are.
TEST_F(ProcessorSourceFiles, LayoutsTheDecoderNamesReachTheWAVEFile)
{
    struct SCase
    {
        const char* mName;
        // The speakers of kSpeakerTones the file has, in its order, and ffmpeg's join map of them.
        std::vector<int> mSpeakers;
        const char* mLayout;
        const char* mJoinMap;
        const char* mEncode;
        UInt32 mChannelMask;
    };
    const SCase cases[] = {
        {"quad.m4a", {0, 1, 4, 5}, "quad", "0.0-FL|1.0-FR|2.0-BL|3.0-BR", "-c:a aac -b:a 256k", 0x33},
        {"alac51.m4a",
         {0, 1, 2, 3, 4, 5},
         "5.1",
         "0.0-FL|1.0-FR|2.0-FC|3.0-LFE|4.0-BL|5.0-BR",
         "-c:a alac",
         0x3F},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        std::string inputs, pads;
        for (size_t index = 0; index < c.mSpeakers.size(); index++) {
            inputs +=
                " -f lavfi -i sine=frequency=" + std::to_string(int(kSpeakerTones[c.mSpeakers[index]])) +
                ":duration=1:sample_rate=48000";
            pads += "[" + std::to_string(index) + ":a]";
        }
        sRun("cd " + sQuoted(pathOf("lib")) + " && ffmpeg -v error -y" + inputs + " -filter_complex '" +
             pads + "join=inputs=" + std::to_string(c.mSpeakers.size()) + ":channel_layout=" + c.mLayout +
             ":map=" + c.mJoinMap + "' " + c.mEncode + " " + c.mName);
        addIdentifiedAsset(c.mName);
        setOutput('WAVE', 'NONE', 16);
        std::string log = runAll();
        std::string output = out(std::filesystem::path(c.mName).stem().string() + ".wav");
        ASSERT_TRUE(std::filesystem::exists(output)) << log;

        UInt32 channels = UInt32(c.mSpeakers.size());
        std::string probed = sRun("ffprobe -v error -select_streams a:0 -show_entries "
                                  "stream=channels,channel_layout -of default=nw=1 " +
                                  sQuoted(output));
        EXPECT_NE(probed.find("channels=" + std::to_string(channels)), std::string::npos) << probed;
        EXPECT_NE(probed.find(std::string("channel_layout=") + c.mLayout + "\n"), std::string::npos)
            << probed;
        std::vector<float> samples = speakertones::decodeFloats(output);
        ASSERT_GT(samples.size(), channels * 40000u);
        for (UInt32 channel = 0; channel < channels; channel++)
            EXPECT_EQ(sStrongestTone(samples, channels, channel, 48000), c.mSpeakers[channel])
                << "channel " << channel;

        EXPECT_EQ(speakertones::waveFormatTagAndMask(output), std::make_pair(0xFFFEu, c.mChannelMask));
    }
}
