// Files of one to eight channels converted to another sample rate, by whole runs of the processor: a plain
// format chunk, an extensible one and one whose mask names another number of speakers than the file has
// channels each take their own road through the chain (a remapper for the channels read in WAVE's order,
// none for a file whose mask names them), and every road must convert the rate once. sox reads what was
// written: its frame count at the output's rate, and the pitch of every channel's tone, which a rate
// converted twice raises or lowers.
#include "ProcessorRunSupport.h"

#include "../../FileBytes.h"
#include "../../SpeakerTones.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

using namespace processortest;

namespace {

constexpr double kRateSourceRate = 48000;
// sox's tones last a quarter second.
constexpr size_t kRateSourceFrames = 12000;

// The speakers of each channel count in WAVE's order and the mask that names them.
struct SRateLayout
{
    std::vector<std::string> mSpeakers;
    UInt32 mMask;
};

const SRateLayout kRateLayouts[] = {
    {{"C"}, 0x4},
    {{"L", "R"}, 0x3},
    {{"L", "R", "C"}, 0x7},
    {{"L", "R", "Ls", "Rs"}, 0x33},
    {{"L", "R", "C", "Ls", "Rs"}, 0x37},
    {{"L", "R", "C", "LFE", "Ls", "Rs"}, 0x3F},
    {{"L", "R", "C", "LFE", "Ls", "Rs", "Cs"}, 0x13F},
    {{"L", "R", "C", "LFE", "Ls", "Rs", "Rls", "Rrs"}, 0x63F},
};

// How the source's format chunk states its channels.
enum class ERateChunk {
    kPlain,
    kExtensible,
    kMaskOfAnotherCount,
};

const char* sRateChunkName(ERateChunk chunk)
{
    switch (chunk) {
    case ERateChunk::kPlain:
        return "plain";
    case ERateChunk::kExtensible:
        return "extensible";
    case ERateChunk::kMaskOfAnotherCount:
        return "mask of another count";
    }
    return "";
}

struct SRateOutputType
{
    const char* mName;
    UInt32 mFileType;
    UInt32 mCodec;
    const char* mExtension;
};

const SRateOutputType kRateOutputTypes[] = {
    {"WAVE", 'WAVE', 'NONE', "wav"}, {"FLAC", 'FLAC', 'FLAC', "flac"}, {"AIFF", 'AIFF', 'NONE', "aif"}};

// A lower, the same and a higher rate than the sources'.
const Float32 kRateOutputRates[] = {44100, 48000, 96000};

std::string sRateLittleEndian(UInt32 value, size_t size)
{
    std::string bytes;
    for (size_t i = 0; i < size; i++)
        bytes += char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// sox's plain WAVE file of 16-bit samples with its format chunk made extensible under the mask (the rest of
// the file kept).
std::string sRateExtensibleWAVE(const std::string& plain, UInt32 mask)
{
    const size_t fmt = plain.find("fmt ");
    const size_t data = plain.find("data");
    if ((fmt == std::string::npos) || (data == std::string::npos)) {
        ADD_FAILURE() << "sox wrote no format or data chunk";
        return plain;
    }
    const std::string guid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    const std::string body = sRateLittleEndian(0xFFFE, 2) + plain.substr(fmt + 8 + 2, 12) +
                             sRateLittleEndian(16, 2) + sRateLittleEndian(22, 2) + sRateLittleEndian(16, 2) +
                             sRateLittleEndian(mask, 4) + guid;
    const std::string chunks = "fmt " + sRateLittleEndian(UInt32(body.size()), 4) + body + plain.substr(data);
    return "RIFF" + sRateLittleEndian(UInt32(chunks.size() + 4), 4) + "WAVE" + chunks;
}

// The frequency of the channel's tone, from the times its samples cross zero, away from the ends, where a
// rate converter's filter rings: a quarter second of a tone tells its pitch to a fraction of a percent.
double sRateToneFrequency(const std::vector<float>& samples, UInt32 channels, UInt32 channel, double rate)
{
    const size_t frames = samples.size() / channels;
    double first = -1, last = -1;
    size_t intervals = 0;
    for (size_t frame = frames / 10 + 1; frame < frames - frames / 10; frame++) {
        const float before = samples[(frame - 1) * channels + channel];
        const float after = samples[frame * channels + channel];
        if ((before < 0) == (after < 0))
            continue;
        const double at = double(frame - 1) + before / (before - after);
        if (first < 0)
            first = at;
        else
            intervals++;
        last = at;
    }
    return (intervals > 0) ? intervals * rate / (2 * (last - first)) : 0;
}

// The number sox's description of a file gives for the name ("Channels       : 6"); 0 when it gives none.
unsigned long sRateSoxNumber(const std::string& description, const std::string& name)
{
    const size_t at = description.find(name + " ");
    const size_t colon = (at == std::string::npos) ? at : description.find(':', at);
    return (colon == std::string::npos) ? 0 : std::strtoul(description.c_str() + colon + 1, nullptr, 10);
}

class ProcessorSurroundRate : public ProcessorRunFixture
{
protected:
    // lib/<name>: the source of the count and chunk, its tones made by sox once for the whole suite.
    void makeRateSource(size_t channels, ERateChunk chunk, const std::string& name)
    {
        static std::map<std::pair<size_t, ERateChunk>, std::string> made;
        auto found = made.find({channels, chunk});
        if (found == made.end()) {
            const SRateLayout& layout = kRateLayouts[channels - 1];
            const std::string path = pathOf("made-" + name);
            sRun("sox -D -n -r 48000 -e signed -b 16 -c " + std::to_string(channels) + " -t wavpcm " +
                 sQuoted(path) + " " + speakertones::soxSines(layout.mSpeakers));
            std::string bytes = testfiles::sFileBytes(path);
            std::remove(path.c_str());
            // A mask of one more speaker than the file has channels, or for eight channels one of six.
            const UInt32 otherMask = kRateLayouts[(channels < 8) ? channels : 5].mMask;
            if (chunk != ERateChunk::kPlain)
                bytes =
                    sRateExtensibleWAVE(bytes, (chunk == ERateChunk::kExtensible) ? layout.mMask : otherMask);
            found = made.emplace(std::make_pair(channels, chunk), bytes).first;
        }
        std::ofstream(pathOf("lib/" + name), std::ios::binary) << found->second;
    }
};

} // namespace

// Every count of channels, however its file states them, converted to a lower, the same and a higher rate
// into WAVE, FLAC and AIFF (each row one of them in turn), is as long at the output's rate as the source is
// at its own, and every channel holds its own speaker's tone at its own pitch.
TEST_F(ProcessorSurroundRate, EveryChannelCountIsConvertedToTheRateOnce)
{
    struct SRateRow
    {
        size_t mChannels;
        ERateChunk mChunk;
    };
    for (size_t rateIndex = 0; rateIndex < std::size(kRateOutputRates); rateIndex++) {
        const Float32 rate = kRateOutputRates[rateIndex];
        for (size_t typeIndex = 0; typeIndex < std::size(kRateOutputTypes); typeIndex++) {
            const SRateOutputType& type = kRateOutputTypes[typeIndex];
            // The rows this rate writes as this type: the three types take turns along the rows.
            std::vector<SRateRow> rows;
            for (size_t channels = 1; channels <= 8; channels++)
                for (ERateChunk chunk :
                     {ERateChunk::kPlain, ERateChunk::kExtensible, ERateChunk::kMaskOfAnotherCount})
                    if ((channels + size_t(chunk) + rateIndex) % std::size(kRateOutputTypes) == typeIndex)
                        rows.push_back({channels, chunk});

            TearDown();
            SetUp();
            for (size_t r = 0; r < rows.size(); r++) {
                makeRateSource(rows[r].mChannels, rows[r].mChunk, "source" + std::to_string(r) + ".wav");
                addIdentifiedAsset("source" + std::to_string(r) + ".wav");
            }
            setOutput(type.mFileType, type.mCodec, 16, rate, 0);
            run();
            EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);

            const size_t frames = size_t(std::lround(kRateSourceFrames * rate / kRateSourceRate));
            for (size_t r = 0; r < rows.size(); r++) {
                const SRateRow& row = rows[r];
                SCOPED_TRACE(std::to_string(row.mChannels) + " channels, " + sRateChunkName(row.mChunk) +
                             ", at " + std::to_string(int(rate)) + " Hz as " + type.mName);
                const std::string path = out("source" + std::to_string(r) + "." + type.mExtension);
                const std::string description = sRun("sox --i " + sQuoted(path));
                EXPECT_EQ(sRateSoxNumber(description, "Channels"), row.mChannels) << description;
                EXPECT_EQ(sRateSoxNumber(description, "Sample Rate"), UInt32(rate)) << description;
                const std::vector<float> samples = speakertones::decodeFloats(path);
                EXPECT_EQ(samples.size(), frames * row.mChannels);
                const std::vector<std::string>& speakers = kRateLayouts[row.mChannels - 1].mSpeakers;
                for (UInt32 channel = 0; channel < row.mChannels; channel++) {
                    const double tone = speakertones::toneOf(speakers[channel]);
                    EXPECT_NEAR(sRateToneFrequency(samples, UInt32(row.mChannels), channel, rate), tone,
                                tone / 200)
                        << "channel " << channel << " (" << speakers[channel] << ")";
                }
            }
        }
    }
}
