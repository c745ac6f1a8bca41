// Identification and reading of hand-made AIFF and AIFF-C files: the common chunk's formats and rates, the
// version check, channel layouts, sound data offsets and cut sizes, markers and instrument loops.
#include "AIFFTestSupport.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/UnnamedChannelMaps.h"
#include "media/aiff/AIFFChannelLayouts.h"
#include "media/aiff/AIFFCommonChunk.h"
#include "media/wave/WAVEFormatChunk.h"

#include <bit>

using namespace aifftest;

class AIFFReading : public CAIFFFileFixture
{
};

TEST_F(AIFFReading, CommonChunkFormatsAreReadOrRefused)
{
    struct SCase
    {
        const char* mName;
        std::string mForm;
        std::string mCommon;
        bool mRecognised;
        UInt32 mCodec = 0;
        UInt8 mBits = 0;
        bool mBigEndian = false;
        bool mOffsetBinary = false;
    };
    const SCase cases[] = {
        {"AIFF 16 bits", "AIFF", commonBody(2, 16), true, 'NONE', 16, true, false},
        {"AIFF 40 bits", "AIFF", commonBody(2, 40), false},
        {"AIFF 0 bits", "AIFF", commonBody(2, 0), false},
        {"no channels", "AIFF", commonBody(0, 16), false},
        {"rate 0", "AIFF", commonBody(2, 16, std::string(10, '\0')), false},
        {"twos", "AIFC", commonBody(2, 16, kRate44100, "twos"), true, 'NONE', 16, true, false},
        {"sowt", "AIFC", commonBody(2, 16, kRate44100, "sowt"), true, 'NONE', 16, false, false},
        {"raw 8 bits", "AIFC", commonBody(2, 8, kRate44100, "raw "), true, 'NONE', 8, true, true},
        {"fl32", "AIFC", commonBody(2, 32, kRate44100, "fl32"), false},
        // Samples of 12 and 20 bits fill 16- and 24-bit containers: frames of 4 and 6 bytes.
        {"12 bits", "AIFF", commonBody(2, 12), true, 'NONE', 16, true, false},
        {"20 bits", "AIFF", commonBody(2, 20), true, 'NONE', 24, true, false},
    };
    for (const SCase& c : cases) {
        SAIFFIdentified result =
            identifyBytes(form(chunk("COMM", c.mCommon) + soundChunk(std::string(1200, '\x22')), c.mForm));
        ASSERT_EQ(result.mRecognised, c.mRecognised) << c.mName;
        if (!c.mRecognised)
            continue;
        EXPECT_EQ(result.mInfo->getFileTypeID(), UInt32('AIFF')) << c.mName;
        EXPECT_EQ(result.track().getCodecTypeID(), c.mCodec) << c.mName;
        EXPECT_EQ(result.track().getBits(), c.mBits) << c.mName;
        EXPECT_EQ(result.track().getChannelMap(), 2) << c.mName;
        EXPECT_EQ(result.track().getSampleRate(), 44100.0f) << c.mName;
        EXPECT_EQ(result.track().isDataBigEndian(), c.mBigEndian) << c.mName;
        EXPECT_EQ(result.track().isDataOffsetBinary(), c.mOffsetBinary) << c.mName;
        EXPECT_EQ(result.track().getDuration().getSampleCount(), 1200 / (2 * c.mBits / 8)) << c.mName;
        EXPECT_EQ(readAll("made.aif", result, 1000).size(), 1200u / (2 * c.mBits / 8) * (2 * c.mBits / 8))
            << c.mName;
    }
}

TEST_F(AIFFReading, TheFormatVersionMustBeTheKnownOne)
{
    for (auto [version, recognised] : {std::pair{0xA2805140u, true}, std::pair{0xA2805141u, false}}) {
        SAIFFIdentified result = identifyBytes(form(chunk("FVER", be32(version)) +
                                                        chunk("COMM", commonBody(1, 16, kRate44100, "NONE")) +
                                                        soundChunk(std::string(100, '\x01')),
                                                    "AIFC"));
        EXPECT_EQ(result.mRecognised, recognised) << std::hex << version;
    }
}

TEST_F(AIFFReading, ExtendedRatesReadNormalisedAndUnnormalised)
{
    struct SCase
    {
        std::string mBytes;
        Float32 mRate;
    };
    const SCase cases[] = {
        {std::string("\x40\x0D\xAC\x44\0\0\0\0\0\0", 10), 22050},
        {std::string("\x40\x0E\x56\x22\0\0\0\0\0\0", 10), 22050},
        {kRate44100, 44100},
        {std::string("\x40\x0F\xBB\x80\0\0\0\0\0\0", 10), 96000},
        {std::string("\x40\x0B\xFA\x00\0\0\0\0\0\0", 10), 8000},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(readAIFFExtendedRate(reinterpret_cast<const UInt8*>(c.mBytes.data())), c.mRate);
        SAIFFIdentified result =
            identifyBytes(form(chunk("COMM", commonBody(1, 16, c.mBytes)) + soundChunk(std::string(64, 0))));
        ASSERT_TRUE(result.mRecognised) << c.mRate;
        EXPECT_EQ(result.track().getSampleRate(), c.mRate);
    }
}

TEST_F(AIFFReading, ChannelLayoutsGiveChannelMaps)
{
    auto layout = [](UInt32 tag, std::vector<UInt32> labels = {}) {
        std::string body = be32(tag) + be32(0) + be32(UInt32(labels.size()));
        for (UInt32 label : labels)
            body += be32(label) + std::string(16, '\0');
        return body + std::string(labels.empty() ? 20 : 0, '\0');
    };
    struct SCase
    {
        const char* mName;
        UInt16 mChannels;
        std::string mLayout;
        UInt16 mChannelMap;
    };
    const SCase cases[] = {
        {"5.1 L R C LFE Ls Rs", 6, layout(0x790006), 0x106},
        {"read-only stereo tag", 2, layout(0x660002), 2},
        {"an unlisted six-channel tag", 6, layout(0xB70006), 6},
        {"layout by bitmap", 6, layout(0x10000), 6},
        {"discrete channels", 4, layout(0x930004), 4},
        {"labels of 6.1", 7, layout(0, {1, 3, 2, 5, 9, 6, 4}), 0x307},
        {"labels of no layout", 2, layout(0, {1, 2}), 2},
        // Surround (5, 6) is WAVE's back pair, surround direct (10, 11) its side pair.
        {"labels of 5.1", 6, layout(0, {1, 2, 3, 4, 5, 6}), 0x106},
        {"labels of 5.1 with side surrounds", 6, layout(0, {1, 2, 3, 4, 10, 11}), 0x706},
        {"labels of 7.1 with side and rear pairs", 8, layout(0, {1, 2, 3, 4, 5, 6, 10, 11}), 0x308},
        {"labels of quad with side surrounds", 4, layout(0, {1, 2, 10, 11}), 0x904},
        {"labels of 7.0", 7, layout(0, {1, 2, 3, 5, 6, 10, 11}), 0x707},
        {"labels of the octagon", 8, layout(0, {1, 2, 3, 5, 6, 9, 10, 11}), 0x908},
        {"labels of 5.1 with a top centre", 7, layout(0, {1, 2, 3, 4, 5, 6, 12}), 0xB07},
        {"labels of 7.1 in Vorbis's order", 8, layout(0, {1, 3, 2, 10, 11, 5, 6, 4}), 0xB08},
        // Rear surrounds are the back pair, as ffmpeg reads them; wide speakers are no layout's speakers,
        // nor is a speaker twice.
        {"labels of 5.1 with rear surrounds", 6, layout(0, {1, 2, 3, 4, 33, 34}), 0x106},
        {"labels of the hexagon with rear surrounds", 6, layout(0, {1, 2, 3, 33, 34, 9}), 0x806},
        {"labels of wide speakers", 6, layout(0, {1, 2, 3, 4, 35, 36}), 6},
        {"a label twice", 6, layout(0, {1, 2, 3, 4, 10, 10}), 6},
        {"the labels of 5.1 in another order", 6, layout(0, {1, 2, 4, 3, 10, 11}), 6},
        // The descriptions the body holds, whatever its count claims.
        {"a count past the body", 6,
         be32(0) + be32(0) + be32(0x10000006) + layout(0, {1, 2, 3, 4, 10, 11}).substr(12), 0x706},
        // A layout for other channels than the sound data has would cut its frames wrong: ignored.
        {"5.1 over stereo", 2, layout(0x790006), 2},
        {"shorter than its header", 6, be32(0x790006) + be32(0), 6},
        // ffmpeg's bodies are the 12-byte header alone: a tag, or a bitmap of WAVE's speaker bits.
        {"ffmpeg's 5.1", 6, be32(0x790006) + be32(0) + be32(0), 0x106},
        {"ffmpeg's quadraphonic of side surrounds", 4, be32(0x840004) + be32(0) + be32(0), 0x904},
        {"ffmpeg's hexagon", 6, be32(0x10000) + be32(0x137) + be32(0), 0x806},
        {"ffmpeg's 7.0", 7, be32(0x10000) + be32(0x637) + be32(0), 0x707},
        {"ffmpeg's 6.1", 7, be32(0x10000) + be32(0x70F) + be32(0), 0x807},
        {"ffmpeg's octagon", 8, be32(0x10000) + be32(0x737) + be32(0), 0x908},
        {"ffmpeg's 7.1 of front-centre and side pairs", 8, be32(0x7E0008) + be32(0) + be32(0), 0xC08},
        {"a bitmap of a front left and an LFE", 2, be32(0x10000) + be32(0x9) + be32(0), getUnnamedChannelMap(2)},
        {"a bitmap of a lone LFE", 1, be32(0x10000) + be32(0x8) + be32(0), getUnnamedChannelMap(1)},
        {"a bitmap of the side pair", 2, be32(0x10000) + be32(0x600) + be32(0), getUnnamedChannelMap(2)},
        // Descriptions are read only where the body holds them: a header alone describes none.
        {"descriptions past a bare header", 6, be32(0) + be32(0) + be32(6), 6},
    };
    for (const SCase& c : cases) {
        SAIFFIdentified result =
            identifyBytes(form(chunk("COMM", commonBody(c.mChannels, 16)) + chunk("CHAN", c.mLayout) +
                               soundChunk(std::string(c.mChannels * 20, '\0'))));
        ASSERT_TRUE(result.mRecognised) << c.mName;
        EXPECT_EQ(result.track().getChannelMap(), c.mChannelMap) << c.mName;
    }
}

TEST_F(AIFFReading, SoundDataStartsAfterItsOffsetAndIsCutToTheFile)
{
    std::string data;
    for (int i = 0; i < 400; i++)
        data += char(i);
    // Offset 4: the first sound byte is 4 bytes after the block-size field.
    SAIFFIdentified result = identifyBytes(form(chunk("COMM", commonBody(1, 16)) + soundChunk(data, 4)));
    ASSERT_TRUE(result.mRecognised);
    EXPECT_EQ(result.track().getDuration().getSampleCount(), 200);
    EXPECT_EQ(readAll("made.aif", result, 100), data);

    // A FORM and an 'SSND' that claim more than the file holds: both are read up to the end of the file.
    std::string claimsMore = "FORM" + be32(100000) + "AIFF" + chunk("COMM", commonBody(1, 16)) + "SSND" +
                             be32(50008) + be32(0) + be32(0) + data;
    result = identifyBytes(claimsMore, "cut.aif");
    ASSERT_TRUE(result.mRecognised);
    EXPECT_EQ(result.track().getDuration().getSampleCount(), 200);
    EXPECT_EQ(readAll("cut.aif", result, 64), data);
}

TEST_F(AIFFReading, FilesWithoutSoundDataAreReportedByName)
{
    const std::string cases[] = {
        form(chunk("COMM", commonBody(1, 16))),
        form(chunk("COMM", commonBody(1, 16)) + soundChunk("")),
        "FORM" + be32(4) + "AIFF",
    };
    for (const std::string& bytes : cases) {
        SAIFFIdentified result = identifyBytes(bytes, "Empty Take.aif");
        EXPECT_FALSE(result.mRecognised);
        EXPECT_NE(result.mLog.find("AIFF Media File - Did not find any audio data in file Empty Take.aif"),
                  std::string::npos)
            << result.mLog;
    }
    // A file without a common chunk is no file this program reads, though it has sound data.
    EXPECT_FALSE(identifyBytes(form(soundChunk(std::string(100, 0)))).mRecognised);
}

TEST_F(AIFFReading, MarkersAndInstrumentLoops)
{
    auto marker = [](UInt16 id, UInt32 position, const std::string& name) {
        std::string text = std::string(1, char(name.size())) + name;
        return be16(id) + be32(position) + text + ((text.size() & 1) ? std::string(1, '\0') : "");
    };
    auto instrument = [](UInt16 sustainMode, UInt16 begin, UInt16 end, UInt16 releaseMode) {
        return std::string(8, '\0') + be16(sustainMode) + be16(begin) + be16(end) + be16(releaseMode) +
               be16(0) + be16(0);
    };
    // Names are Mac Roman: 0x8E is é.
    std::string markers = be16(3) + marker(7, 100, "Start") + marker(9, 300, "Caf\x8E") + marker(4, 50, "");
    SAIFFIdentified result =
        identifyBytes(pcmFile(1000, chunk("MARK", markers) + chunk("INST", instrument(1, 7, 9, 2))));
    ASSERT_TRUE(result.mRecognised);
    ASSERT_EQ(result.mMetadata.mMarkers.getCount(), 3u);
    EXPECT_EQ(result.mMetadata.mMarkers[0]->mName, CString("Start"));
    EXPECT_EQ(result.mMetadata.mMarkers[0]->mTime.getSampleCount(), 100);
    EXPECT_EQ(result.mMetadata.mMarkers[1]->mName, CString("Caf\xC3\xA9"));
    EXPECT_EQ(result.mMetadata.mMarkers[2]->mTime.getSampleCount(), 50);
    ASSERT_EQ(result.mMetadata.mLoops.getCount(), 2u);
    const CLoop& sustain = *result.mMetadata.mLoops[0];
    EXPECT_EQ(sustain.mName, CString("Sustain Loop"));
    EXPECT_EQ(sustain.mType, UInt32(CLoop::kTypeForward));
    EXPECT_EQ(sustain.mStartTime.getSampleCount(), 100);
    EXPECT_EQ(sustain.mDuration.getSampleCount(), 200);
    const CLoop& release = *result.mMetadata.mLoops[1];
    EXPECT_EQ(release.mName, CString("Release Loop"));
    EXPECT_EQ(release.mType, UInt32(CLoop::kTypeForwardBackward));
    EXPECT_EQ(release.mStartTime.getSampleCount(), 0);
    EXPECT_EQ(release.mDuration.getSampleCount(), 0);

    // Without 'MARK' both loops start at 0 and have no length; a play mode of 0 is no loop at all.
    result = identifyBytes(pcmFile(1000, chunk("INST", instrument(1, 1, 2, 1))));
    ASSERT_TRUE(result.mRecognised);
    ASSERT_EQ(result.mMetadata.mLoops.getCount(), 2u);
    for (UInt32 index = 0; index < 2; index++) {
        EXPECT_EQ(result.mMetadata.mLoops[index]->mStartTime.getSampleCount(), 0);
        EXPECT_EQ(result.mMetadata.mLoops[index]->mDuration.getSampleCount(), 0);
    }
    result = identifyBytes(pcmFile(1000, chunk("INST", instrument(0, 1, 2, 1))));
    ASSERT_EQ(result.mMetadata.mLoops.getCount(), 1u);
    EXPECT_EQ(result.mMetadata.mLoops[0]->mName, CString("Release Loop"));

    // A count past the chunk's markers, and a name longer than the bytes left, end the list.
    result = identifyBytes(
        pcmFile(10, chunk("MARK", be16(5) + marker(1, 1, "One") + be16(2) + be32(2) + "\x09xy")));
    ASSERT_TRUE(result.mRecognised);
    EXPECT_EQ(result.mMetadata.mMarkers.getCount(), 1u);
}

TEST_F(AIFFReading, AnnotationsThatAreNotUTF8ReadAsMacRoman)
{
    // The same annotation as this program writes it and as Mac programs wrote it; valid UTF-8 is never taken
    // for Mac Roman.
    struct SCase
    {
        const char* mName;
        std::string mBytes;
        const char* mExpected;
    };
    const SCase cases[] = {
        {"UTF-8", "Caf\xC3\xA9 \xE2\x80\x93 \xC3\x86r\xC3\xB8", "Café – Ærø"},
        {"Mac Roman", "Caf\x8E \xD0 \xAEr\xBF", "Café – Ærø"},
        {"Mac Roman ending at a zero byte", std::string("\xA5 note\0junk", 11), "• note"},
    };
    for (const char* id : {"ANNO", "anno"})
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(id) + " " + c.mName);
            SAIFFIdentified result = identifyBytes(pcmFile(10, chunk(id, c.mBytes)));
            ASSERT_TRUE(result.mRecognised);
            EXPECT_EQ(result.mInfo->getString('FlPT'), CString(c.mExpected));
        }
}

TEST_F(AIFFReading, UnknownChunksAreLoggedAndSkipped)
{
    SAIFFIdentified result = identifyBytes(pcmFile(10, chunk("ZZZZ", "abc") + chunk("APPL", "x")));
    ASSERT_TRUE(result.mRecognised);
    EXPECT_NE(result.mLog.find("AIFF Media File - Unknown chunk: 'ZZZZ'"), std::string::npos);
    EXPECT_EQ(result.mLog.find("APPL"), std::string::npos);
}

// Every layout that names its speakers, each WAVE mask's among them, is written and read back as itself.
TEST(AIFFChannelLayouts, WrittenLayoutsReadBack)
{
    std::vector<UInt16> maps = {0x001, 0x002, 0x102, 0x106, 0x202, 0x307, 0x608, 0x808, 0x504, 0xB08};
    for (const SWAVEChannelMaskMapping& mapping : getWAVEChannelMaskMappings())
        maps.push_back(mapping.mChannelMap);
    for (UInt16 map : maps) {
        CData layout = aiffChannelLayoutFromChannelMap(map);
        ASSERT_FALSE(layout.isEmpty()) << std::hex << map;
        EXPECT_EQ(channelMapFromAIFFChannelLayout(layout), map) << std::hex << map;
    }
    // Plain counts, unnamed speakers and a map the table lacks name no speakers, nor does a damaged map of
    // unnamed speakers that has no channels.
    for (UInt16 map : {UInt16(3), UInt16(6), UInt16(0x109), getUnnamedChannelMap(6), UInt16(0xF000)})
        EXPECT_TRUE(aiffChannelLayoutFromChannelMap(map).isEmpty()) << std::hex << map;
    // Unless the speakers' mask goes with the unnamed map: each is labelled, and read back as that mask. A
    // speaker past the labels has no layout chunk, and labels out of the mask's order are read as none.
    for (UInt32 mask : {0x5u, 0x8u, 0x600u, 0x13u, 0x500Fu}) {
        const UInt16 map = getUnnamedChannelMap(UInt16(std::popcount(mask)));
        UInt32 read = 0;
        EXPECT_EQ(channelMapFromAIFFChannelLayout(aiffChannelLayoutFromChannelMap(map, mask), &read), map)
            << std::hex << mask;
        EXPECT_EQ(read, mask) << std::hex << mask;
    }
    EXPECT_TRUE(aiffChannelLayoutFromChannelMap(getUnnamedChannelMap(3), 0x40000003).isEmpty());
    CData swapped = aiffChannelLayoutFromChannelMap(getUnnamedChannelMap(2), 0x5);
    // The labels' low bytes, of the first description and of the second.
    UInt8* bytes = static_cast<UInt8*>(swapped.getMutableBytePtr());
    std::swap(bytes[15], bytes[35]);
    EXPECT_EQ(channelMapFromAIFFChannelLayout(swapped), 0u);
}
