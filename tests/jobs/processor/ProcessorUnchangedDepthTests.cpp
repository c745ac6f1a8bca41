// Bit depth "Unchanged" into FLAC, WAVE and AIFF: a lossless source keeps its depth; a lossy one (MP3, AAC,
// Ogg Vorbis) has no depth of its own and becomes 16-bit, whatever form its decoder hands the samples in.
// Each written file is read by ffprobe, sox and, for FLAC, metaflac; ffmpeg decodes all of its frames.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"

#include "media/aiff/AIFFMediaFileRegistration.h"
#include "media/mp4/CMP4MediaFile.h"
#include "platform/AudioFormatInfo.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace processortest;

namespace {

constexpr Float64 kSeconds = 0.5;

// ffprobe's depth of the first audio stream: PCM tells it as its sample size, FLAC as its raw sample's.
int sProbedBits(const std::string& path)
{
    std::string probed = sRun("ffprobe -v error -select_streams a:0 -show_entries "
                              "stream=bits_per_sample,bits_per_raw_sample -of default=nw=1:nk=1 " +
                              sQuoted(path));
    int bits = 0;
    std::istringstream values(probed);
    for (std::string value; std::getline(values, value);)
        bits = std::max(bits, std::atoi(value.c_str()));
    return bits;
}

class ProcessorUnchangedDepth : public ProcessorRunFixture
{
};

} // namespace

TEST_F(ProcessorUnchangedDepth, UnchangedBitDepthIsSixteenBitsForALossySourceAndTheSourcesForALosslessOne)
{
    struct SSource
    {
        const char* mName;
        const char* mMake; // from src.wav, 16-bit unless the source is 24-bit
        bool mTwentyFourBits;
        int mBits;
    } sources[] = {
        {"vorbis.ogg", "oggenc -Q -o vorbis.ogg src.wav", false, 16},
        {"mp3.mp3", "lame --quiet -b 128 src.wav mp3.mp3", false, 16},
        {"aac.m4a", "ffmpeg -v error -y -i src.wav -c:a aac -b:a 128k aac.m4a", false, 16},
        {"deep.flac", "flac -s -f -o deep.flac src.wav", true, 24},
        {"deep.wav", "cp src.wav deep.wav", true, 24},
    };
    struct SOutput
    {
        const char* mName;
        UInt32 mFileType;
        UInt32 mCodec;
        const char* mExtension;
    } outputs[] = {
        {"FLAC", 'FLAC', 'FLAC', ".flac"},
        {"WAVE", 'WAVE', CAudioTrackMediaInfo::kCodecTypeIntegerPCM, ".wav"},
        {"AIFF", kAIFFFileType, CAudioTrackMediaInfo::kCodecTypeIntegerPCM, ".aif"},
    };
    for (const SSource& source : sources) {
        for (const SOutput& output : outputs) {
            SCOPED_TRACE(std::string(source.mName) + " to " + output.mName);
            TearDown();
            SetUp();
            sRun("cd " + sQuoted(pathOf("lib")) + " && sox -D -R -n -r 44100 -e signed -b " +
                 (source.mTwentyFourBits ? "24" : "16") + " -c 2 src.wav synth " + std::to_string(kSeconds) +
                 " sine 440 gain -6 && " + source.mMake);
            addIdentifiedAsset(source.mName);
            CAudioTrackMediaInfo& track = setOutputAsThePopUpsDo(output.mFileType, output.mCodec);
            ASSERT_EQ(track.getBits(), 0); // "Unchanged"
            CLogCapture capture;
            run();
            std::string log = capture.take();

            std::string base = std::filesystem::path(source.mName).stem().string();
            std::string written = out(base + output.mExtension);
            ASSERT_TRUE(std::filesystem::exists(written)) << log;
            EXPECT_EQ(sProbedBits(written), source.mBits);
            EXPECT_EQ(sRun("sox --i -b " + sQuoted(written)), std::to_string(source.mBits) + "\n");
            if (output.mFileType == 'FLAC') {
                EXPECT_EQ(sRun("metaflac --show-bps " + sQuoted(written)),
                          std::to_string(source.mBits) + "\n");
            }
            // Every frame of the source is there to decode (the lossy codecs add at most their delay).
            EXPECT_NEAR(Float64(sDecodedFrames(written)), kSeconds * 44100, 0.05 * 44100);
        }
    }
}

// Apple Lossless codes 16 and 24 bits. A 32-bit source (integer or float, of any layout) kept "Unchanged" is
// refused before anything is written, with one log line naming it and saying why; 24 bits the user chose are
// written as 24, and a 24-bit source keeps its 24.
TEST_F(ProcessorUnchangedDepth, AppleLosslessKeepsASourcesDepthOrRefusesItBeforeWriting)
{
    struct SCase
    {
        const char* mName;
        const char* mMake; // the command that makes it in lib/
        UInt8 mChosenBits; // 0: "Unchanged"
        int mWrittenBits;  // 0: refused
    } cases[] = {
        {"int32-stereo.wav", "sox -D -R -n -r 48000 -e signed -b 32 -c 2 int32-stereo.wav synth 0.5 sine 440 sine 550",
         0, 0},
        {"int32-51.wav",
         "ffmpeg -v error -y -f lavfi -i 'sine=440:d=0.5:r=48000' -af 'pan=5.1|c0=c0|c1=0.9*c0|c2=0.8*c0|"
         "c3=0.7*c0|c4=0.6*c0|c5=0.5*c0' -c:a pcm_s32le int32-51.wav",
         0, 0},
        {"int32-plain6.wav",
         "sox -D -R -n -r 48000 -e signed -b 32 -c 6 -t wavpcm int32-plain6.wav synth 0.5 sine 300 sine 400 "
         "sine 500 sine 100 sine 700 sine 800",
         0, 0},
        {"float-51.wav",
         "ffmpeg -v error -y -f lavfi -i 'sine=440:d=0.5:r=48000' -af 'pan=5.1|c0=c0|c1=0.9*c0|c2=0.8*c0|"
         "c3=0.7*c0|c4=0.6*c0|c5=0.5*c0' -c:a pcm_f32le float-51.wav",
         0, 0},
        {"float-plain6.wav",
         "sox -D -R -n -r 48000 -e floating-point -b 32 -c 6 -t wavpcm float-plain6.wav synth 0.5 sine 300 "
         "sine 400 sine 500 sine 100 sine 700 sine 800",
         0, 0},
        {"int32-chosen24.wav",
         "ffmpeg -v error -y -f lavfi -i 'sine=440:d=0.5:r=48000' -af 'pan=5.1|c0=c0|c1=0.9*c0|c2=0.8*c0|"
         "c3=0.7*c0|c4=0.6*c0|c5=0.5*c0' -c:a pcm_s32le int32-chosen24.wav",
         24, 24},
        {"int24-51.wav",
         "ffmpeg -v error -y -f lavfi -i 'sine=440:d=0.5:r=48000' -af 'pan=5.1|c0=c0|c1=0.9*c0|c2=0.8*c0|"
         "c3=0.7*c0|c4=0.6*c0|c5=0.5*c0' -c:a pcm_s24le int24-51.wav",
         0, 24},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        TearDown();
        SetUp();
        sRun("cd " + sQuoted(pathOf("lib")) + " && " + testCase.mMake);
        addIdentifiedAsset(testCase.mName);
        CAudioTrackMediaInfo& track = setOutputAsThePopUpsDo(kMP4FileType, platform::kAudioFormatAppleLossless);
        ASSERT_EQ(track.getBits(), 0); // "Unchanged"
        track.setBits(testCase.mChosenBits);
        CLogCapture capture;
        run();
        const std::string log = capture.take();

        const std::string base = std::filesystem::path(testCase.mName).stem().string();
        const std::string written = out(base + ".m4a");
        if (testCase.mWrittenBits == 0) {
            EXPECT_FALSE(std::filesystem::exists(written)) << log;
            EXPECT_TRUE(!std::filesystem::exists(pathOf("out")) || std::filesystem::is_empty(pathOf("out")))
                << log;
            EXPECT_EQ(sCount(log, testCase.mName), 1u) << log;
            EXPECT_NE(log.find("32 bits"), std::string::npos) << log;
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(written)) << log;
        EXPECT_EQ(sProbedBits(written), testCase.mWrittenBits);
        EXPECT_NEAR(Float64(sDecodedFrames(written)), kSeconds * 48000, 0.05 * 48000);
    }
}
