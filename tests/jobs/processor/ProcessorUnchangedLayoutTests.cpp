// Surround files converted with their channel layout unchanged, by whole runs of the processor on audio
// made by sox and ffmpeg with a tone of its own in every channel: every speaker stays in its own channel, as
// ffmpeg's decode tells by the tones, under the mask (or FLAC mask comment, or AIFF channel layout) of the
// source's speakers, which ffprobe and our own reader name; a mask of another count than the file's is set
// aside.
#include "SurroundToneSupport.h"

namespace surroundtest {
namespace {

// The mask of a FLAC stream without a mask comment, by its count: ffmpeg leaves the comment out for the
// layouts it takes FLAC's own orders for, and we read those orders as the flac tool does (FLAC's 5 channels
// are FL FR FC SL SR, its 7 FL FR FC LFE BC SL SR).
UInt32 sFfmpegFLACOrder(size_t channels)
{
    const UInt32 orders[] = {0, 0x4, 0x3, 0x7, 0x33, 0x607, 0x60F, 0x70F, 0x63F};
    return orders[channels];
}
UInt32 sOurFLACOrder(size_t channels)
{
    const UInt32 orders[] = {0, 0x4, 0x3, 0x7, 0x33, 0x607, 0x3F, 0x70F, 0x63F};
    return orders[channels];
}

class ProcessorUnchangedLayout : public ProcessorSurroundFixture
{
};

} // namespace

// A conversion that keeps the layout keeps the source's speakers and the mask that says them, side
// surrounds included; a file without a mask stays without one.
TEST_F(ProcessorUnchangedLayout, AConversionKeepingTheLayoutKeepsTheMask)
{
    const std::vector<std::pair<UInt32, UInt32>> tagAndMask = {
        {0xFFFE, 0x3F}, {0xFFFE, 0x60F}, {0xFFFE, 0x63F}, {0xFFFE, 0xFF}, {0xFFFE, 0x13F}, {1, 0}, {1, 0}};
    ASSERT_EQ(tagAndMask.size(), std::size(kSources));
    for (size_t s = 0; s < tagAndMask.size(); s++) {
        makeSource(kSources[s], "source" + std::to_string(s) + ".wav");
        addIdentifiedAsset("source" + std::to_string(s) + ".wav");
    }
    setOutput('WAVE', 'NONE');
    run();
    EXPECT_EQ(processor().getState(), CMediaAssetProcessor::kStateFinished);
    for (size_t s = 0; s < tagAndMask.size(); s++) {
        SCOPED_TRACE(kSources[s].mName);
        std::string output = out("source" + std::to_string(s) + ".wav");
        std::pair<UInt32, UInt32> written = speakertones::waveFormatTagAndMask(output);
        EXPECT_EQ(written.first, tagAndMask[s].first);
        if (written.first == 0xFFFE) {
            EXPECT_EQ(written.second, tagAndMask[s].second);
        }
        EXPECT_EQ(speakersHeard(output, UInt32(kSources[s].mSpeakers.size())), kSources[s].mSpeakers);
    }
}

// Every layout ffmpeg names, as WAVE under its mask and as ffmpeg's FLAC under its mask comment, converted to
// FLAC and to WAVE with the layout unchanged, keeps every speaker in its own channel under the mask of the
// source's speakers: side pairs without a back pair, front-centre pairs, a back centre beside side
// surrounds, a top centre. A FLAC stream without a comment is read in FLAC's own order for its count. The
// WAVE sources converted to AIFF keep them too, under a channel layout that reads back as the source's. So
// do the masks of one or two speakers other than mono's and stereo's, and speakers no layout has, which
// are written back under the source's own mask (in AIFF by its labels, which name WAVE's first 18
// speakers): no reader takes them for the usual speakers of their count. Nothing is said to be left out.
// An output a test, so that the test runner deals them out over its processes.
class ProcessorUnchangedLayoutTo : public ProcessorSurroundFixture,
                                   public ::testing::WithParamInterface<SOutputType>
{
protected:
    void addStatedMasks(std::vector<SConversion>& conversions, bool flac)
    {
        for (const SStatedMask& stated : kStatedMasks)
            conversions.push_back(
                {std::string(stated.mProbed) + (flac ? " in FLAC" : " in WAVE"),
                 [this, &stated, flac](const std::string& name) { makeStatedMaskSource(stated, flac, name); },
                 flac ? "flac" : "wav", stated.mSpeakers, stated.mMask, stated.mProbed});
    }
};

TEST_P(ProcessorUnchangedLayoutTo, FfmpegLayoutsKeepEverySpeakerUnchanged)
{
    const SOutputType& type = GetParam();
    std::vector<SConversion> conversions;
    if (type.mFileType == 'AIFF') {
        // From WAVE into AIFF, whose channel layout chunk must name the same speakers.
        for (const SFfmpegLayout& layout : kFfmpegLayouts)
            conversions.push_back(
                {std::string(layout.mName) + " in WAVE",
                 [this, &layout](const std::string& name) { makeFfmpegSource(layout, false, name); }, "wav",
                 layout.mSpeakers, layout.mMask});
        addStatedMasks(conversions, false);
    } else {
        for (const SFfmpegLayout& layout : kFfmpegLayouts) {
            // Each source goes into the other type: every layout is read from WAVE and from FLAC and written
            // to both, at half the conversions.
            for (bool flac : {type.mFileType == 'WAVE'}) {
                const size_t count = layout.mSpeakers.size();
                const bool stated = !flac || (layout.mMask != sFfmpegFLACOrder(count));
                conversions.push_back(
                    {std::string(layout.mName) + (flac ? " in FLAC" : " in WAVE"),
                     [this, &layout, flac](const std::string& name) { makeFfmpegSource(layout, flac, name); },
                     flac ? "flac" : "wav", layout.mSpeakers, stated ? layout.mMask : sOurFLACOrder(count)});
            }
        }
        addStatedMasks(conversions, type.mFileType == 'WAVE');
    }
    const std::string logs = convertInRuns(conversions, type, 0);
    EXPECT_EQ(sCount(logs, "is in no layout of"), 0u) << logs;
}

INSTANTIATE_TEST_SUITE_P(Outputs, ProcessorUnchangedLayoutTo,
                         ::testing::Values(kOutputTypes[0], kOutputTypes[1],
                                           SOutputType{"AIFF", 'AIFF', 'NONE', "aif"}),
                         [](const ::testing::TestParamInfo<SOutputType>& info) { return info.param.mName; });

// A layout of as many channels that names no speakers keeps the top centre with the others.
TEST_F(ProcessorUnchangedLayout, AnUnspecifiedOrderKeepsATopCentre)
{
    const SFfmpegLayout& topCentre = kFfmpegLayouts[std::size(kFfmpegLayouts) - 1];
    ASSERT_EQ(topCentre.mMask, 0x83Fu);
    const std::string logs = convertInRuns(
        {{"7 - Unspecified Order of a top centre",
          [this](const std::string& name) { makeFfmpegSource(topCentre, false, name); }, "wav",
          topCentre.mSpeakers, topCentre.mMask}},
        kOutputTypes[0], 0x0007);
    EXPECT_EQ(sCount(logs, "is in no layout of"), 0u) << logs;
}

// A channel mask that names more or fewer speakers than the file has channels is set aside: the format
// chunk's count (or STREAMINFO's) stands, every frame is read whole, and the log says why. A stereo file
// stating 0xF is no 4-channel file of half its frames.
TEST_F(ProcessorUnchangedLayout, AMaskOfAnotherCountIsSetAside)
{
    struct SCase
    {
        const char* mName;
        std::vector<std::string> mSpeakers;
        UInt32 mStatedMask;
        bool mFLAC;
        // The mask the output states: none where the source is read as a WAVE file without a mask is, FLAC's
        // order for the count where it is read as a FLAC stream without the comment is.
        UInt32 mWrittenMask;
        // What the log says of the mask, after "its channel ".
        const char* mLogged;
    };
    const SCase cases[] = {
        {"stereo stating 0xF", {"L", "R"}, 0xF, false, 0, "mask 0xF names 4 speakers for 2 channels"},
        {"mono stating 0x7", {"C"}, 0x7, false, 0, "mask 0x7 names 3 speakers for 1 channels"},
        {"6 channels stating 0xFF",
         {"L", "R", "C", "LFE", "Ls", "Rs"},
         0xFF,
         false,
         0,
         "mask 0xFF names 8 speakers for 6 channels"},
        {"FLAC stereo stating 0xF", {"L", "R"}, 0xF, true, 0, "mask 0xF names 4 speakers for 2 channels"},
        {"FLAC of 6 channels stating 0xFF",
         {"L", "R", "C", "LFE", "Ls", "Rs"},
         0xFF,
         true,
         0x3F,
         "mask 0xFF names 8 speakers for 6 channels"},
    };
    std::vector<SConversion> conversions;
    for (const SCase& c : cases) {
        conversions.push_back(
            {c.mName,
             [this, &c](const std::string& name) {
                 const std::string made = pathOf("lib/made-" + name + ".wav");
                 sRun("sox -D -n -r 48000 -e signed -b 16 -c " + std::to_string(c.mSpeakers.size()) +
                      " -t wavpcm " + sQuoted(made) + " " + soxSines(c.mSpeakers));
                 if (c.mFLAC) {
                     sRun("ffmpeg -v error -y -i " + sQuoted(made) + " -c:a flac " +
                          sQuoted(pathOf("lib/" + name)));
                     char tag[64];
                     std::snprintf(tag, sizeof tag, "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x%X",
                                   unsigned(c.mStatedMask));
                     sRun("metaflac --remove-tag=WAVEFORMATEXTENSIBLE_CHANNEL_MASK --set-tag=" +
                          std::string(tag) + " " + sQuoted(pathOf("lib/" + name)));
                 } else {
                     // sox's plain format chunk made extensible, with the mask that lies.
                     std::string bytes = testfiles::sFileBytes(made);
                     const size_t data = bytes.find("data");
                     ASSERT_NE(data, std::string::npos);
                     const std::string fmt = bytes.substr(bytes.find("fmt ") + 8, 16);
                     auto little = [](UInt32 value, size_t size) {
                         std::string text;
                         for (size_t i = 0; i < size; i++)
                             text += char((value >> (8 * i)) & 0xFF);
                         return text;
                     };
                     const std::string guid(
                         "\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
                     std::string body = little(0xFFFE, 2) + fmt.substr(2, 12) + little(16, 2) +
                                        little(22, 2) + little(16, 2) + little(c.mStatedMask, 4) + guid;
                     std::string chunks = "fmt " + little(UInt32(body.size()), 4) + body + bytes.substr(data);
                     std::ofstream(pathOf("lib/" + name), std::ios::binary)
                         << "RIFF" << little(UInt32(chunks.size() + 4), 4) << "WAVE" << chunks;
                 }
                 std::remove(made.c_str());
             },
             c.mFLAC ? "flac" : "wav", c.mSpeakers, c.mWrittenMask});
    }
    std::string log = convertInRuns(conversions, kOutputTypes[0], 0);
    for (const SCase& c : cases)
        EXPECT_GE(
            sCount(log, std::string(c.mFLAC ? "FLAC" : "WAVE") + " Media File - its channel " + c.mLogged),
            1u)
            << c.mName << log;
}

} // namespace surroundtest
