// Identification of hand-made WAVE files: the container's damaged and unusual forms, the format chunk and
// the chunks that carry regions, markers, loops and tags.
#include "WAVETestSupport.h"

#include "media/wave/WAVEFormatChunk.h"
#include "tags/bwf/BroadcastExtension.h"

using namespace wavetest;

namespace {

// A Pro Tools region record, its numbers in the byte order asked for.
std::string sWAVERegionRecord(UInt64 start, UInt64 duration, const std::string& name, bool bigEndian)
{
    // le64 writes little-endian, so the big-endian form is the same eight bytes reversed: 100 is
    // 64 00 00 00 00 00 00 00 in one order and 00 00 00 00 00 00 00 64 in the other.
    auto number = [bigEndian](UInt64 value) {
        std::string bytes = le64(value);
        return bigEndian ? std::string(bytes.rbegin(), bytes.rend()) : bytes;
    };
    // The second number is the end, not the length: start 100 and duration 200 are written as 100,
    // 300, 100, 0, 0. The name follows its one-byte length and starts at byte 57 of the record.
    std::string record = std::string(16, '\x5A') + number(start) + number(start + duration) + number(start) +
                         number(0) + number(0) + std::string(1, char(name.size())) + name;
    // Records lie back to back at 88 bytes apiece, so the name may take 31 bytes at most. A longer
    // one would wrap the unsigned subtraction, and the string constructor would throw.
    return record + std::string(88 - record.size(), '\0');
}

// One 24-byte record of a 'cue ' chunk; the caller puts the 32-bit count before the first one.
std::string sCuePoint(UInt32 id, UInt32 sampleOffset)
{
    // The offset goes into both the position and the sample offset field, so the expected times
    // hold whichever of the two is read. The two zeros are the chunk start and the block start.
    return le32(id) + le32(sampleOffset) + "data" + le32(0) + le32(0) + le32(sampleOffset);
}

// The purpose must be exactly four characters, such as "rgn ", or the fields after it shift.
std::string sLabelledText(UInt32 cueID, UInt32 length, const std::string& purpose, const std::string& text)
{
    // The four 16-bit zeros are country, language, dialect and code page, which bring the fixed
    // part to 20 bytes. The closing null stays even for an empty text, so such an entry has 21
    // bytes.
    return chunk("ltxt", le32(cueID) + le32(length) + purpose + le16(0) + le16(0) + le16(0) + le16(0) + text +
                             std::string(1, '\0'));
}

} // namespace

class WAVEChunkWalk : public CWAVEFileFixture
{
};

TEST_F(WAVEChunkWalk, TheRIFFSizeIsNeverConsulted)
{
    // 4 would cover no more than the form type "WAVE", 0 not even that, and 0xFFFFFFF0 reaches far
    // past the file. The empty optional names no size of its own.
    for (std::optional<UInt32> size : {std::optional<UInt32>(4), std::optional<UInt32>(0xFFFFFFF0u),
                                       std::optional<UInt32>(0), std::optional<UInt32>()}) {
        // 400 bytes at 4 bytes per frame give the 100 frames expected below. LIST stands last, so
        // a walk that stopped at a small RIFF size would miss the title.
        std::string chunks = chunk("fmt ", formatBody(1, 2, 44100, 16)) +
                             chunk("data", std::string(400, '\x22')) +
                             chunk("LIST", "INFO" + chunk("INAM", "Snare"));
        SWAVEIdentified result = identifyBytes(riff(chunks, size));
        // The empty optional prints as 1 because 0 is one of the sizes tried.
        ASSERT_TRUE(result.mRecognised) << size.value_or(1);
        EXPECT_EQ(result.mInfo->getFileTypeID(), UInt32('WAVE'));
        EXPECT_EQ(result.track().getDuration().getSampleCount(), 100);
        // The chunk after 'data' was still walked.
        EXPECT_EQ(result.mInfo->getString('INAM'), CString("Snare"));
    }
}

// Contrast this with a 'data' chunk of no bytes at all, which
// FormatsWithoutADecoderOrTagAreRefused expects to be refused: one stray byte is enough for a file
// with a track of length 0.
TEST_F(WAVEChunkWalk, AudioShorterThanOneFrameIsAFileOfNoFramesWithAWarning)
{
    struct SCase
    {
        const char* mName;
        std::string mFormat;
        // One byte less than a whole frame in the three cases: frames take 4, 2 and 18 bytes.
        size_t mBytes;
    };
    const SCase cases[] = {
        {"3 bytes of 16-bit stereo", formatBody(1, 2, 44100, 16), 3},
        {"1 byte of 16-bit mono", formatBody(1, 1, 44100, 16), 1},
        {"17 bytes of 24-bit 6 channels", formatBody(1, 6, 48000, 24), 17},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SWAVEIdentified result =
            identifyBytes(riff(chunk("fmt ", c.mFormat) + chunk("data", std::string(c.mBytes, '\x11'))));
        ASSERT_TRUE(result.mRecognised);
        EXPECT_EQ(result.track().getDuration().getSampleCount(), 0);
        EXPECT_NE(result.mLog.find("less than one frame"), std::string::npos) << result.mLog;
    }
    // A whole frame is audio, and told nothing.
    SWAVEIdentified whole =
        identifyBytes(riff(chunk("fmt ", formatBody(1, 2, 44100, 16)) + chunk("data", std::string(4, '\1'))));
    // Four bytes are exactly one 16-bit stereo frame, the smallest amount that must not bring the
    // warning.
    EXPECT_EQ(whole.track().getDuration().getSampleCount(), 1);
    EXPECT_EQ(whole.mLog.find("less than one frame"), std::string::npos);
}

TEST_F(WAVEChunkWalk, AChunkPastTheEndIsCutToTheFileAndReadToItsEnd)
{
    // 402 bytes are 100 stereo frames of 4 bytes and half a frame more, so the cut to the file's
    // end and the cut to whole frames are both put to use.
    std::string audio(402, '\0');
    // The factor 13 is odd, so the low bytes run through 256 different values before they repeat,
    // and audio delivered from a shifted place would not compare equal.
    for (size_t i = 0; i < audio.size(); i++)
        audio[i] = char(i * 13);
    // The chunk header claims 100000 bytes, which would be 25000 frames, while 402 bytes follow
    // it.
    makeFile("cut.wav",
             riff(chunk("fmt ", formatBody(1, 2, 44100, 16)) + chunkClaiming("data", 100000, audio)));
    SWAVEIdentified result = identify("cut.wav");
    ASSERT_TRUE(result.mRecognised);
    EXPECT_EQ(result.track().getDuration().getSampleCount(), 100);
    // The reader cuts the header's size as identification did: the last frames are delivered, the partial
    // frame is not.
    EXPECT_EQ(readAll("cut.wav", result, 64), audio.substr(0, 400));
}

TEST_F(WAVEChunkWalk, TheFormatChunkDecidesTheTrackFormat)
{
    struct SCase
    {
        const char* mName;
        std::string mFormat;
        // Where this is false, the values after it are fillers that the loop doesn't compare.
        bool mRecognised;
        UInt32 mCodec;
        // The width of the stored sample, not the count of valid bits: 12 bits in 2 bytes are
        // expected as 16, and 20 in 24 as 24.
        UInt8 mBits;
        // The low byte is the channel count and the high byte tells layouts of that count apart: 2
        // is plain stereo, 0x102 is centre and LFE. High byte 0xF0 marks speakers that fit no
        // layout, so 0xF006 is six channels known by their mask alone.
        UInt16 mChannelMap;
        // The mask kept with a map that names no speakers.
        UInt32 mChannelMask = 0;
    };
    // In the first case 176400 bytes per second over 44100 frames and 2 channels give 2 bytes, so
    // 16 bits although the bits field says 0. The second has 16 in that field but a byte rate of
    // 0, and is refused. The cut bodies are one byte short of the 16 bytes of the plain form and
    // the 40 of the extensible one.
    const SCase cases[] = {
        // Without the extra-size field the bits come from the byte rate.
        {"16-byte body", formatBody(1, 2, 44100, 0, false, 176400), true, 'NONE', 16, 2},
        {"16-byte body, no byte rate", formatBody(1, 2, 44100, 16, false, 0), false, 0, 0, 0},
        {"8 bits", formatBody(1, 1, 8000, 8), true, 'NONE', 8, 1},
        {"12 bits in 2 bytes", formatBody(1, 1, 8000, 12), true, 'NONE', 16, 1},
        {"float", formatBody(3, 2, 48000, 32), true, 'fl32', 32, 2},
        {"float of 64 bits", formatBody(3, 2, 48000, 64), false, 0, 0, 0},
        {"33 bits", formatBody(1, 1, 48000, 33), false, 0, 0, 0},
        {"no channels", formatBody(1, 0, 44100, 16), false, 0, 0, 0},
        {"no sample rate", formatBody(1, 2, 0, 16), false, 0, 0, 0},
        {"no bits", formatBody(1, 2, 44100, 0), false, 0, 0, 0},
        {"256 channels", formatBody(1, 256, 44100, 16), false, 0, 0, 0},
        {"extensible 5.1", extensibleBody(6, 48000, 24, 24, 0x3F), true, 'NONE', 24, 0x106},
        {"extensible stereo mask", extensibleBody(2, 48000, 16, 16, 0x3), true, 'NONE', 16, 2},
        {"extensible mono mask", extensibleBody(1, 48000, 16, 16, 0x4), true, 'NONE', 16, 1},
        // Pairs a layout names are that layout; a front left and a centre, a lone LFE and the top front
        // pair are speakers none has, kept with their mask.
        {"extensible centre and LFE", extensibleBody(2, 48000, 16, 16, 0xC), true, 'NONE', 16, 0x102},
        {"extensible front left and centre", extensibleBody(2, 48000, 16, 16, 0x5), true, 'NONE', 16, 0xF002,
         0x5},
        {"extensible lone LFE", extensibleBody(1, 48000, 16, 16, 0x8), true, 'NONE', 16, 0xF001, 0x8},
        {"extensible top front pair", extensibleBody(6, 48000, 16, 16, 0x500F), true, 'NONE', 16, 0xF006,
         0x500F},
        {"extensible 20 in 24", extensibleBody(2, 48000, 24, 20, 0x3), true, 'NONE', 24, 2},
        {"extensible float", extensibleBody(2, 48000, 32, 32, 0x3, 3), true, 'fl32', 32, 2},
        {"extensible other sub-format", extensibleBody(2, 48000, 16, 16, 0x3, 2), false, 0, 0, 0},
        {"extensible valid bits 0", extensibleBody(2, 48000, 16, 0, 0x3), false, 0, 0, 0},
        {"extensible valid bits above the container", extensibleBody(2, 48000, 16, 24, 0x3), false, 0, 0, 0},
        {"extensible cut to 39 bytes", extensibleBody(2, 48000, 16, 16, 0x3).substr(0, 39), false, 0, 0, 0},
        {"body of 15 bytes", formatBody(1, 2, 44100, 16).substr(0, 15), false, 0, 0, 0},
    };
    // 4800 bytes hold many frames in these formats, even with 256 channels of 16 bits at 512 bytes
    // a frame. A refusal here therefore comes from the format chunk and not from too little audio.
    for (const SCase& c : cases) {
        SWAVEIdentified result =
            identifyBytes(riff(chunk("fmt ", c.mFormat) + chunk("data", std::string(4800, '\1'))));
        // An assertion, since the lines below ask for a track that a refused file doesn't offer; a
        // mismatch ends the whole test.
        ASSERT_EQ(result.mRecognised, c.mRecognised) << c.mName;
        if (!c.mRecognised)
            continue;
        EXPECT_EQ(result.track().getCodecTypeID(), c.mCodec) << c.mName;
        EXPECT_EQ(result.track().getBits(), c.mBits) << c.mName;
        EXPECT_EQ(result.track().getChannelMap(), c.mChannelMap) << c.mName;
        EXPECT_EQ(result.track().getChannelMask(), c.mChannelMask) << c.mName;
        // WAVE stores samples of up to 8 bits unsigned with silence at 128, and wider ones as
        // signed numbers.
        EXPECT_EQ(result.track().isDataOffsetBinary(), c.mBits == 8) << c.mName;
        EXPECT_FALSE(result.track().isDataBigEndian()) << c.mName;
    }
}

TEST_F(WAVEChunkWalk, TwentyValidBitsInTwentyFourAreReadInWholeFrames)
{
    std::string audio;
    // One 3-byte sample per round: 300 samples over 2 channels are the 150 frames expected below.
    // The first byte is the least significant, so the 4 bits outside the 20 valid ones are often
    // set.
    for (int i = 0; i < 300; i++)
        audio += std::string{char(i), char(i * 3), char(i * 7)};
    makeFile("20in24.wav", riff(chunk("fmt ", extensibleBody(2, 48000, 24, 20, 0x3)) + chunk("data", audio)));
    SWAVEIdentified result = identify("20in24.wav");
    ASSERT_TRUE(result.mRecognised);
    EXPECT_EQ(result.track().getDuration().getSampleCount(), 150);
    // The bytes must come back unchanged, including the low 4 bits that the format declares not
    // valid.
    EXPECT_EQ(readAll("20in24.wav", result, 1000), audio);
}

TEST_F(WAVEChunkWalk, FormatsWithoutADecoderOrTagAreRefused)
{
    // The log gives the format tag in decimal, so 0x55 appears as 85.
    SWAVEIdentified mp3 =
        identifyBytes(riff(chunk("fmt ", formatBody(0x55, 2, 44100, 0)) + chunk("data", "abcd")));
    EXPECT_FALSE(mp3.mRecognised);
    EXPECT_NE(mp3.mLog.find("WAVE Media File - Unknown data format: 85"), std::string::npos) << mp3.mLog;

    // In order: an empty 'data' chunk, no format, no 'data', another container tag, a file cut
    // before its audio and another RIFF form type. 39 bytes can't reach a sample, since the
    // 12-byte file header, a format chunk of at least 24 bytes and the 8-byte 'data' header
    // already take 44.
    const std::string cases[] = {
        riff(chunk("fmt ", formatBody(1, 2, 44100, 16)) + chunk("data", "")),
        riff(chunk("data", std::string(400, '\0'))),
        riff(chunk("fmt ", formatBody(1, 2, 44100, 16))),
        "RF64" + pcmFile(10).substr(4),
        pcmFile(10).substr(0, 39),
        "RIFF" + le32(100) + "AVI " + pcmFile(10).substr(12),
    };
    // The index in the message is the only name these cases have, so it must be counted off in the
    // list above.
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_FALSE(identifyBytes(cases[i]).mRecognised) << i;
}

// Two mono IMA ADPCM blocks of 256 bytes hold 1,010 frames; a 'fact' count inside the last block says
// where the audio ends. A count the blocks can't end with is no count of them, and a second chunk is
// passed over.
TEST_F(WAVEChunkWalk, IMAADPCMTakesItsLengthFromAFactCountInsideTheLastBlock)
{
    struct SCase
    {
        const char* mName;
        // Whole chunks, placed between the format and the audio; empty for a file without a count.
        std::string mFacts;
        SInt64 mFrames;
    };
    // A mono block has a 4-byte header that holds one sample and 252 bytes of two samples each, so
    // 505 frames. The last of two blocks covers frames 506 to 1010, and only counts in that range
    // are taken. 505 would leave the second block unused, 1011 is more than there is, and two
    // bytes are no 32-bit count; these fall back to 1010.
    const SCase cases[] = {
        {"none", "", 1010},
        {"inside the last block", chunk("fact", le32(1000)), 1000},
        {"the first frame of the last block", chunk("fact", le32(506)), 506},
        {"every frame", chunk("fact", le32(1010)), 1010},
        {"short of the last block", chunk("fact", le32(505)), 1010},
        {"more than the blocks hold", chunk("fact", le32(1011)), 1010},
        {"0", chunk("fact", le32(0)), 1010},
        {"cut short", chunk("fact", le16(1000)), 1010},
        {"a second one", chunk("fact", le32(1000)) + chunk("fact", le32(800)), 1000},
    };
    // Tag, 1 channel, 44100 Hz, bytes per second, block align 256, 4 bits, extra size 2, 505 per block.
    std::string format =
        le16(0x11) + le16(1) + le32(44100) + le32(22311) + le16(256) + le16(4) + le16(2) + le16(505);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SWAVEIdentified result =
            identifyBytes(riff(chunk("fmt ", format) + c.mFacts + chunk("data", std::string(512, '\0'))));
        ASSERT_TRUE(result.mRecognised) << result.mLog;
        EXPECT_EQ(result.track().getDuration().getSampleCount(), c.mFrames);
        // The blocks decode to 16-bit mono, 2 bytes a frame, so a count of 1000 must give 2000
        // bytes. This holds the reader to the same end that identification found.
        EXPECT_EQ(readAll("made.wav", result).size(), size_t(c.mFrames) * 2);
    }
}

TEST_F(WAVEChunkWalk, OddChunksEndTheWalkCleanlyWithOrWithoutTheirPadByte)
{
    // With 8-bit mono a frame is one byte, so a pad byte after the 101 bytes of audio must be
    // stepped over to reach LIST and must not be counted as frame 102.
    std::string head = chunk("fmt ", formatBody(1, 1, 8000, 8)) + chunk("data", std::string(101, '\x80'));
    for (bool pad : {true, false}) {
        SWAVEIdentified result =
            identifyBytes(riff(head + chunk("LIST", "INFO" + chunk("IART", "Ann"), pad)));
        ASSERT_TRUE(result.mRecognised) << pad;
        EXPECT_EQ(result.track().getDuration().getSampleCount(), 101);
        EXPECT_EQ(result.mInfo->getString('IART'), CString("Ann")) << pad;
    }
}

TEST_F(WAVEChunkWalk, InfoItemsAreKeptAndUnknownChunksLogged)
{
    // The explicit length 8 keeps the null inside the artist's text, which must end there. ICMT
    // claims 10 bytes, but the cut leaves its 8-byte header and 2 characters.
    std::string info = "INFO" + chunk("IART", std::string("Ann\0junk", 8)) + chunk("IXYZ", "odd") +
                       chunk("INAM", "Caf\xC3\xA9") + chunk("ICMT", "long claim").substr(0, 10);
    SWAVEIdentified result =
        identifyBytes(pcmFile(10, chunk("LIST", info) + chunk("XYZW", "12345") + chunk("JUNK", "")));
    ASSERT_TRUE(result.mRecognised);
    EXPECT_EQ(result.mInfo->getString('IART'), CString("Ann"));
    EXPECT_EQ(result.mInfo->getString('INAM'), CString("Caf\xC3\xA9"));
    EXPECT_FALSE(result.mInfo->hasValue('IXYZ'));
    // An item that runs past its list is dropped, unlike a 'data' chunk that runs past the file,
    // which is shortened.
    EXPECT_FALSE(result.mInfo->hasValue('ICMT'));
    EXPECT_NE(result.mLog.find("WAVE Media File - Unknown chunk: 'XYZW'"), std::string::npos) << result.mLog;
    // Unknown items inside the INFO list are passed over without a message; an unknown chunk at
    // the top level is logged. JUNK is a known filler and stays out of the log.
    EXPECT_EQ(result.mLog.find("IXYZ"), std::string::npos) << result.mLog;
    EXPECT_EQ(result.mLog.find("JUNK"), std::string::npos) << result.mLog;
}

TEST_F(WAVEChunkWalk, TextsThatAreNotUTF8ReadAsWindowsLatin1)
{
    // The same title as this program writes it (UTF-8), as Windows programs write it (code page 1252) and as
    // older tools write it (ISO Latin 1, which lacks the dash), in every text the WAVE family reads.
    struct SCase
    {
        const char* mName;
        std::string mBytes;
        const char* mExpected;
    };
    // Code page 1252 agrees with ISO Latin 1 outside 0x80 to 0x9F, so one fallback serves both.
    // UTF-8 must be tried first: read as the code page, the last case would become "Ã©tÃ©".
    const SCase cases[] = {
        {"UTF-8", "Caf\xC3\xA9 \xE2\x80\x93 \xC3\x86r\xC3\xB8", "Café – Ærø"},
        {"Windows-1252", "Caf\xE9 \x96 \xC6r\xF8", "Café – Ærø"},
        {"ISO Latin 1", "Caf\xE9 - \xC6r\xF8", "Café - Ærø"},
        {"code page 1252's own characters", "\x80 \x85 \x91quoted\x92 \x9F", "€ … ‘quoted’ Ÿ"},
        // Valid UTF-8 is never taken for the code page, though the code page would read its bytes too.
        {"UTF-8 that is also code page 1252", "\xC3\xA9t\xC3\xA9", "été"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string nul(1, '\0');
        std::string info = "INFO" + chunk("INAM", c.mBytes + nul);
        // The fields have fixed places and are filled with nulls: the description takes bytes 0 to
        // 255 and the originator starts at 256. The total of 602 bytes is the least that counts as
        // a broadcast extension.
        std::string bext = c.mBytes + std::string(256 - c.mBytes.size(), '\0') + c.mBytes +
                           std::string(602 - 256 - c.mBytes.size(), '\0');
        // Cue 1 gets only a label and becomes a marker, cue 2 gets a region text and becomes a
        // region, so both kinds of name are decoded.
        std::string cues = le32(2) + sCuePoint(1, 10) + sCuePoint(2, 20);
        std::string adtl =
            "adtl" + chunk("labl", le32(1) + c.mBytes + nul) + sLabelledText(2, 100, "rgn ", c.mBytes);
        // The same bytes reach the reader by six ways: the INFO title, two 'bext' fields, 'anno',
        // a label and a region text. 'anno' carries them without a closing null, so there the
        // chunk size ends the text.
        SWAVEIdentified result =
            identifyBytes(pcmFile(1000, chunk("LIST", info) + chunk("bext", bext) + chunk("anno", c.mBytes) +
                                            chunk("cue ", cues) + chunk("LIST", adtl)));
        ASSERT_TRUE(result.mRecognised);
        CString expected(c.mExpected);
        EXPECT_EQ(result.mInfo->getString('INAM'), expected);
        EXPECT_EQ(result.mInfo->getString('BEDe'), expected);
        EXPECT_EQ(result.mInfo->getString('BEOr'), expected);
        EXPECT_EQ(result.mInfo->getString('FlPT'), expected);
        ASSERT_EQ(result.mMetadata.mMarkers.getCount(), 1u);
        EXPECT_EQ(result.mMetadata.mMarkers[0]->mName, expected);
        ASSERT_EQ(result.mMetadata.mRegions.getCount(), 1u);
        EXPECT_EQ(result.mMetadata.mRegions[0]->mName, expected);
    }
}

TEST_F(WAVEChunkWalk, ARegionWithoutTextIsNamedByItsLabel)
{
    // As most programs write regions: the name in the cue point's label, the region's text entry empty. A
    // text entry that has a text keeps it.
    std::string cues = le32(2) + sCuePoint(1, 10) + sCuePoint(2, 300);
    // The labels come before the region texts, so a label has to be remembered until it is known
    // whether its cue point is a region and whether that region has a text.
    std::string adtl = "adtl" + chunk("labl", le32(1) + "Intro" + std::string(1, '\0')) +
                       chunk("labl", le32(2) + "Label of outro" + std::string(1, '\0')) +
                       sLabelledText(1, 200, "rgn ", "") + sLabelledText(2, 100, "rgn ", "Outro");
    SWAVEIdentified result = identifyBytes(pcmFile(1000, chunk("cue ", cues) + chunk("LIST", adtl)));
    ASSERT_TRUE(result.mRecognised);
    // A label whose cue point became a region must not make a marker as well.
    EXPECT_EQ(result.mMetadata.mMarkers.getCount(), 0u);
    ASSERT_EQ(result.mMetadata.mRegions.getCount(), 2u);
    EXPECT_EQ(result.mMetadata.mRegions[0]->mName, CString("Intro"));
    EXPECT_EQ(result.mMetadata.mRegions[0]->mStartTime.getSampleCount(), 10);
    EXPECT_EQ(result.mMetadata.mRegions[0]->mDuration.getSampleCount(), 200);
    EXPECT_EQ(result.mMetadata.mRegions[1]->mName, CString("Outro"));
}

TEST_F(WAVEChunkWalk, TheBroadcastExtensionMakesABroadcastWAVEFromItsFullSize)
{
    // The fixed part of the extension is 602 bytes, so the sizes are one byte short, exact, and
    // with 98 bytes of coding history behind it.
    for (UInt32 size : {601u, 602u, 700u}) {
        // 15 characters and 241 nulls fill the description, the 8 characters of "Recorder" bring
        // the body to 264 bytes, and the rest makes up the size asked for.
        std::string body =
            "Dialogue take 3" + std::string(256 - 15, '\0') + "Recorder" + std::string(size - 264, '\0');
        // Time reference 48000 samples, little-endian as the file holds it.
        body.replace(kBroadcastExtensionTimeReferenceOffset, 8, le64(48000));
        SWAVEIdentified result = identifyBytes(pcmFile(100, chunk("bext", body)));
        ASSERT_TRUE(result.mRecognised) << size;
        // One byte short, the chunk gives nothing: the file stays a plain WAVE and neither the
        // description nor the time reference is taken, though the bytes of both are there.
        EXPECT_EQ(result.mInfo->getFileTypeID(), UInt32(size >= 602 ? 'BWF ' : 'WAVE')) << size;
        EXPECT_EQ(result.mInfo->getString('BEDe'), CString(size >= 602 ? "Dialogue take 3" : "")) << size;
        EXPECT_EQ(result.mInfo->getUInt64('BETR'), size >= 602 ? 48000u : 0u) << size;
    }
}

TEST_F(WAVEChunkWalk, CuePointsBecomeMarkersAndRegionsByTheirTexts)
{
    // 1000 frames. Cue 1: a labelled marker; cue 2: a region by its text; cue 3: a whole-file region at 0,
    // passed over; cue 4: nothing describes it.
    std::string cues = le32(4) + sCuePoint(1, 50) + sCuePoint(2, 10) + sCuePoint(3, 0) + sCuePoint(4, 70);
    // The note on cue 1 must neither replace its label nor add a marker. Cue 3 has a text and a
    // label, so it shows what remains when the text is passed over.
    std::string adtl = "adtl" + chunk("labl", le32(1) + "Hit" + std::string(1, '\0')) +
                       chunk("note", le32(1) + "ignored") + sLabelledText(2, 400, "rgn ", "Verse") +
                       sLabelledText(3, 1000, "rgn ", "Whole") + chunk("labl", le32(3) + "Whole label");
    SWAVEIdentified result = identifyBytes(pcmFile(1000, chunk("cue ", cues) + chunk("LIST", adtl)));
    ASSERT_TRUE(result.mRecognised);
    // Cues 1 and 3 make the two markers. Cue 4, with no label or text, makes none.
    ASSERT_EQ(result.mMetadata.mMarkers.getCount(), 2u);
    EXPECT_EQ(result.mMetadata.mMarkers[0]->mName, CString("Hit"));
    EXPECT_EQ(result.mMetadata.mMarkers[0]->mTime.getSampleCount(), 50);
    EXPECT_EQ(result.mMetadata.mMarkers[0]->mTime.getSampleRate(), 44100.0f);
    // The whole-file text is passed over and the label of the same cue names a marker.
    EXPECT_EQ(result.mMetadata.mMarkers[1]->mName, CString("Whole label"));
    ASSERT_EQ(result.mMetadata.mRegions.getCount(), 1u);
    EXPECT_EQ(result.mMetadata.mRegions[0]->mName, CString("Verse"));
    EXPECT_EQ(result.mMetadata.mRegions[0]->mStartTime.getSampleCount(), 10);
    EXPECT_EQ(result.mMetadata.mRegions[0]->mDuration.getSampleCount(), 400);

    // The same whole-length text at offset 10 is a region.
    std::string moved = le32(1) + sCuePoint(3, 10);
    // The list still describes cues 1 and 2, which this file has no points for; they must bring
    // neither markers nor regions.
    SWAVEIdentified region = identifyBytes(pcmFile(1000, chunk("cue ", moved) + chunk("LIST", adtl)));
    ASSERT_EQ(region.mMetadata.mRegions.getCount(), 1u);
    // The region's own text wins over the label "Whole label". Its end at 1010 lies past the
    // file's 1000 frames, and it is kept all the same.
    EXPECT_EQ(region.mMetadata.mRegions[0]->mName, CString("Whole"));
}

TEST_F(WAVEChunkWalk, ACueCountBeyondTheChunkIsCutToItsRecords)
{
    // The count says 3, but the 52 bytes hold it and two records of 24 bytes. The label "C"
    // belongs to the record that isn't there.
    std::string cues = le32(3) + sCuePoint(1, 5) + sCuePoint(2, 6);
    std::string adtl =
        "adtl" + chunk("labl", le32(1) + "A") + chunk("labl", le32(2) + "B") + chunk("labl", le32(3) + "C");
    SWAVEIdentified result = identifyBytes(pcmFile(100, chunk("cue ", cues) + chunk("LIST", adtl)));
    ASSERT_TRUE(result.mRecognised);
    ASSERT_EQ(result.mMetadata.mMarkers.getCount(), 2u);
    EXPECT_EQ(result.mMetadata.mMarkers[1]->mName, CString("B"));
}

TEST_F(WAVEChunkWalk, SamplerLoopsTakeTheirTypesAndNames)
{
    // Seven 32-bit fields of no interest here, the loop count and the size of extra sampler data
    // make up the 36 bytes before the loops.
    std::string sampler = std::string(28, '\0') + le32(3) + le32(0);
    // A loop is six numbers: identifier, type, start, end, fraction and play count. Type 1 runs
    // back and forth, 0 runs forward, and 7 stands for a type the reader doesn't know.
    sampler += le32(7) + le32(1) + le32(100) + le32(300) + le32(0) + le32(2);
    sampler += le32(8) + le32(7) + le32(10) + le32(20) + le32(0) + le32(0);
    sampler += le32(9) + le32(0) + le32(50) + le32(40) + le32(0) + le32(0);
    // The three bytes behind the last loop are too few for another record and must not disturb the
    // walk.
    SWAVEIdentified result = identifyBytes(pcmFile(1000, chunk("smpl", sampler + "\1\2\3")));
    ASSERT_TRUE(result.mRecognised);
    ASSERT_EQ(result.mMetadata.mLoops.getCount(), 3u);
    const CLoop& alternating = *result.mMetadata.mLoops[0];
    EXPECT_EQ(alternating.mType, UInt32(CLoop::kTypeForwardBackward));
    EXPECT_EQ(alternating.mName, CString("Loop ID 7"));
    EXPECT_EQ(alternating.mStartTime.getSampleCount(), 100);
    // The length is end minus start, 300 - 100, without counting the end sample in.
    EXPECT_EQ(alternating.mDuration.getSampleCount(), 200);
    EXPECT_EQ(alternating.mStartTime.getSampleRate(), 44100.0f);
    EXPECT_EQ(alternating.mPlayCount, 2u);
    EXPECT_EQ(result.mMetadata.mLoops[1]->mType, UInt32(CLoop::kTypeNone));
    EXPECT_EQ(result.mMetadata.mLoops[2]->mType, UInt32(CLoop::kTypeForward));
    // An end before the start gives no length rather than a wrapped one.
    EXPECT_EQ(result.mMetadata.mLoops[2]->mDuration.getSampleCount(), 0);
}

TEST_F(WAVEChunkWalk, ProToolsRegionsAreReadInEitherByteOrder)
{
    // No field names the byte order, so only the numbers can show it: a count of 2 read the wrong
    // way round is 33554432, far beyond the two records in this 180-byte chunk.
    for (bool bigEndian : {false, true}) {
        std::string count = le32(2);
        if (bigEndian)
            count = std::string(count.rbegin(), count.rend());
        std::string regions = count + sWAVERegionRecord(100, 200, "Chorus", bigEndian) +
                              sWAVERegionRecord(0, 1000, "File", bigEndian);
        SWAVEIdentified result = identifyBytes(pcmFile(1000, chunk("regn", regions)));
        ASSERT_TRUE(result.mRecognised);
        // The record spanning the file is the file's own.
        ASSERT_EQ(result.mMetadata.mRegions.getCount(), 1u) << bigEndian;
        EXPECT_EQ(result.mMetadata.mRegions[0]->mName, CString("Chorus"));
        EXPECT_EQ(result.mMetadata.mRegions[0]->mStartTime.getSampleCount(), 100);
        // The record holds the end, 300, and the length has to be worked out from it.
        EXPECT_EQ(result.mMetadata.mRegions[0]->mDuration.getSampleCount(), 200);
    }
    // Five records are claimed and one is there. Unlike a cue count, which is cut to the records
    // present, this one makes the whole chunk yield no regions.
    std::string wrong = le32(5) + sWAVERegionRecord(100, 200, "Chorus", false);
    EXPECT_EQ(identifyBytes(pcmFile(1000, chunk("regn", wrong))).mMetadata.mRegions.getCount(), 0u);
}

TEST_F(WAVEChunkWalk, ProToolsAndOtherChunksKeepTheirValues)
{
    // le64 stores the number with 08 first. The value is kept with 01 first, so the last 8 of its
    // 24 bytes are reversed against the file while the first 16 are plain bytes.
    std::string umid = std::string(16, '\x33') + le64(0x0102030405060708ull);
    std::string annotation = "Take note";
    SWAVEIdentified result = identifyBytes(pcmFile(10, chunk("umid", umid) + chunk("anno", annotation) +
                                                           chunk("umid", "short") + chunk("omfi", "xyz")));
    ASSERT_TRUE(result.mRecognised);
    CData value = result.mInfo->getData('umid');
    // The later 'umid' chunk of 5 bytes must not replace the complete one before it.
    ASSERT_EQ(value.getLength(), 24u);
    // The number is kept big-endian.
    EXPECT_EQ(static_cast<const UInt8*>(value.getBytePtr())[16], 0x01);
    EXPECT_EQ(static_cast<const UInt8*>(value.getBytePtr())[23], 0x08);
    EXPECT_EQ(result.mInfo->getString('FlPT'), CString("Take note"));
    EXPECT_EQ(result.mInfo->getData('omfi').getLength(), 3u);
}
