// Bit depth "Unchanged" into FLAC, WAVE and AIFF: a lossless source keeps its depth; a lossy one (MP3, AAC,
// Ogg Vorbis) has no depth of its own and becomes 16-bit, whatever form its decoder hands the samples in.
// Each written file is read by ffprobe, sox and, for FLAC, metaflac; ffmpeg decodes all of its frames.
#include "ProcessorRunSupport.h"

#include "../../LogCapture.h"

#include "media/aiff/AIFFMediaFileRegistration.h"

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
