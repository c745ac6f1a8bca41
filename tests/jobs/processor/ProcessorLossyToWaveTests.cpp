// Lossy files (MP3, AAC in MPEG-4, Ogg Vorbis) converted by the processor into 16-bit WAVE, as the Convert
// button runs it: the samples written are the decoder's floats scaled to 16 bits, rounded to the nearest
// step (halves to even) and clamped at full scale, the very samples ffmpeg writes when it converts the same
// file with the same decoder; the written file is read back by ffmpeg and ffprobe.
#include "ProcessorRunSupport.h"

#include "../../FileBytes.h"
#include "../../LogCapture.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace processortest;

namespace {

std::vector<int16_t> sRawSamples(const std::string& path)
{
    const std::string bytes = testfiles::sFileBytes(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Where the first samples of the two differ, and how many and by how much at most, for the message.
std::string sDifferences(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t count)
{
    SInt64 first = -1;
    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i < count; i++)
        if (a[i] != b[i]) {
            first = (first < 0) ? SInt64(i) : first;
            differing++;
            largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
        }
    if (first < 0)
        return "none";
    return std::to_string(differing) + " samples from sample " + std::to_string(first) + ", by up to " +
           std::to_string(largest);
}

class ProcessorLossyToWave : public ProcessorRunFixture
{
protected:
    void convertToSixteenBitWave()
    {
        mSettings.mFileMediaInfo = CFileMediaInfo(nullptr);
        mSettings.mFileMediaInfo.setFileTypeID('WAVE');
        CAudioTrackMediaInfo* track = mSettings.mFileMediaInfo.addAudioTrackMediaInfo();
        track->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        track->setBits(16);
        track->setSampleRate(0);
        track->setChannelMap(0);
    }
};

} // namespace

// A square wave at full scale on the left, whose coded form overshoots it (the clamp), and noise on the
// right; 2.3 s, neither a whole number of any codec's packets nor of the converter's blocks. The peers
// decode with the library we decode with: ffmpeg's MP3 and AAC decoders, and for Vorbis oggdec (through
// libvorbisfile, whose own rounding into 16 bits we keep). ffmpeg leaves the AAC encoder's padding at the
// end; the rest holds the same samples.
TEST_F(ProcessorLossyToWave, SamplesAreTheDecodersRoundedAsThePeersRoundThem)
{
    struct SCase
    {
        const char* mName;
        const char* mFileName;
        const char* mEncode;
        const char* mPeerDecode;
        bool mPeerRunsOn;
    };
    const SCase cases[] = {
        {"MP3", "Loud.mp3", "lame --quiet -b 192 {in} {out}",
         "ffmpeg -nostdin -v error -threads 1 -y -c:a mp3float -i {in} -f s16le {out}", false},
        {"AAC", "Loud.m4a", "ffmpeg -v error -y -i {in} -c:a aac -b:a 192k {out}",
         "ffmpeg -nostdin -v error -threads 1 -y -c:a aac -i {in} -f s16le {out}", true},
        {"Vorbis", "Loud.ogg", "oggenc -Q -q5 -o {out} {in}", "oggdec -Q -R -b 16 -e 0 -s 1 -o {out} {in}",
         false},
    };
    constexpr size_t kFrames = 101430;
    auto command = [](std::string text, const std::string& in, const std::string& out) {
        text.replace(text.find("{in}"), 4, sQuoted(in));
        text.replace(text.find("{out}"), 5, sQuoted(out));
        return text;
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        std::string source = pathOf("source.wav");
        std::string coded = pathOf(std::string("lib/") + c.mFileName);
        sRun("sox -D -n -r 44100 -e signed -b 16 -c 2 " + sQuoted(source) +
             " synth 2.3 square 330 pinknoise gain -n -0.01");
        sRun(command(c.mEncode, source, coded));
        addIdentifiedAsset(c.mFileName);
        convertToSixteenBitWave();
        std::string log;
        {
            CLogCapture capture;
            run();
            log = capture.take();
        }
        std::string written = out("Loud.wav");
        ASSERT_TRUE(std::filesystem::exists(written)) << log;

        EXPECT_EQ(
            sRun("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of default=nw=1 " +
                 sQuoted(written)),
            "codec_name=pcm_s16le\nsample_rate=44100\nchannels=2\n");
        sRun("ffmpeg -nostdin -v error -y -i " + sQuoted(written) + " -f s16le " +
             sQuoted(pathOf("ours.raw")));
        sRun(command(c.mPeerDecode, coded, pathOf("peer.raw")));
        std::vector<int16_t> ours = sRawSamples(pathOf("ours.raw"));
        std::vector<int16_t> peer = sRawSamples(pathOf("peer.raw"));
        ASSERT_EQ(ours.size(), 2 * kFrames);
        if (c.mPeerRunsOn)
            ASSERT_GE(peer.size(), ours.size());
        else
            ASSERT_EQ(peer.size(), ours.size());
        EXPECT_EQ(sDifferences(ours, peer, ours.size()), "none");
        // The clamp was met: the coded square wave overshoots full scale.
        EXPECT_NE(std::find(ours.begin(), ours.end(), int16_t(32767)), ours.end());
        EXPECT_NE(std::find(ours.begin(), ours.end(), int16_t(-32768)), ours.end());
    }
}
