/*
 * Tests reading and writing AU sound files, with sox, sndfile-info and ffprobe as independent
 * judges. Reading tests put a file on disk, made by sox or word by word, identify it, then pass
 * the same info to readThrough, because identification fills in the track format and duration.
 * Writing tests go the other way: known bytes pass through the registry's writer and are checked
 * in the file itself or through another program. The last tests cover refused formats and the
 * choice of extension, where no audio is written.
 */
#include "media/au/CAUMediaFile.h"

#include "media/codecs/CAudioCodecRegistry.h"

#include "../../platform/AudioTestSupport.h"
#include "PCMFileSupport.h"

namespace {

class AUFile : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so the base has to be called by hand here.
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }

    // Identifies the file through the registry; the info is filled on success.
    bool identify(const std::string& name, CFileMediaInfo& info)
    {
        CFileX file = testFileAt(pathOf(name));
        CMediaFileMetadata metadata;
        return CMediaFileRegistry::canIDFile(&file, &info, &metadata);
    }

    // Builds the 24-byte AU header of six big-endian words, starting with ".snd". Nothing is
    // checked, so tests can ask for headers that contradict the data after them.
    std::vector<UInt8> header(UInt32 offset, UInt32 size, UInt32 encoding, UInt32 rate, UInt32 channels)
    {
        std::vector<UInt8> bytes;
        for (UInt32 word : {0x2E736E64u, offset, size, encoding, rate, channels})
            appendBE32(bytes, word);
        return bytes;
    }

    // Writes the bytes as an AU file of the track format through the registry's writer.
    void writeAU(const std::string& name, UInt8 bits, Float32 rate, UInt16 channels,
                 const std::vector<UInt8>& bytes)
    {
        CFileMediaInfo info(nullptr);
        addPCMTrack(info, 'NONE', bits, rate, channels);
        CFileX destination = testFileAt(pathOf(name));
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType(kAUFileType);
        // A failed ASSERT returns from this helper but not from the calling test, which goes on to
        // its own checks.
        ASSERT_NE(writeInfo, nullptr);
        std::unique_ptr<CMediaFile> writer =
            CMediaFileRegistry::createWriteMediaFile(writeInfo, &destination, &info);
        ASSERT_TRUE(writer);
        writer->setWriteInfo(nullptr, nullptr, 0);
        writeThrough(*writer, bytes);
    }
};

} // namespace

// Integer PCM that sox wrote reads as the same samples sox decodes, with the header's format.
TEST_F(AUFile, ReadsIntegerFilesThatSoxWrote)
{
    for (UInt8 bits : {8, 16, 24, 32}) {
        // As a UInt8 the width would be printed as a character.
        SCOPED_TRACE(int(bits));
        std::string name = "sox" + std::to_string(bits) + ".au";
        ASSERT_TRUE(runTool("sox -n -r 22050 -c 2 -b " + std::to_string(bits) + " -e signed-integer '" +
                            pathOf(name) + "' synth 0.25 sine 300-2000 sine 440 gain -2"));
        // AU samples are big-endian, so sox decodes with -B to give bytes that match the file's
        // own order.
        ASSERT_TRUE(runTool("sox '" + pathOf(name) + "' -t raw -e signed-integer -B -b " +
                            std::to_string(bits) + " '" + pathOf(name + ".raw") + "'"));
        std::vector<UInt8> expected = readFileBytes(pathOf(name + ".raw"));

        CFileMediaInfo info(nullptr);
        ASSERT_TRUE(identify(name, info));
        EXPECT_EQ(info.getFileTypeID(), kAUFileType);
        const CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
        EXPECT_EQ(track.getCodecTypeID(), UInt32('NONE'));
        EXPECT_EQ(track.getBits(), bits);
        EXPECT_EQ(track.getChannels(), 2);
        EXPECT_EQ(track.getSampleRate(), 22050.0f);
        EXPECT_TRUE(track.isDataBigEndian());
        // The count is taken from sox's decode: 0.25 s at 22050 Hz is 5512.5 frames, not a whole
        // number. For 24 bits a frame is 2 * 24 / 8 = 6 bytes.
        EXPECT_EQ(track.getDuration().getSampleCount(), SInt64(expected.size() / (2 * bits / 8)));

        CFileX file = testFileAt(pathOf(name));
        EXPECT_EQ(readThrough(file, info), expected);
    }
}

// µ-law and A-law read through the codec registry's decoders; without them the file is left to others.
TEST_F(AUFile, CompandedFilesNeedTheirDecoders)
{
    for (const char* encoding : {"u-law", "a-law"}) {
        SCOPED_TRACE(encoding);
        std::string name = std::string(encoding) + ".au";
        ASSERT_TRUE(runTool("sox -n -r 8000 -c 1 -e " + std::string(encoding) + " '" + pathOf(name) +
                            "' synth 0.2 sine 440"));
        CFileMediaInfo info(nullptr);
        CFileX file = testFileAt(pathOf(name));
        CMediaFileMetadata metadata;
        UInt32 codecID = (encoding[0] == 'u') ? 'ulaw' : 'alaw';
        bool hasDecoder = CAudioCodecRegistry::createDecoder(codecID) != nullptr;
        // The AU identifier is called directly: through the registry another identifier could take
        // the file and hide a refusal here.
        ASSERT_EQ(CAUMediaFile::sIsAUFile(&file, &info, &metadata), hasDecoder);
        if (!hasDecoder)
            continue;
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID(), codecID);
        // 0.2 s at 8000 Hz is 1600 samples, one byte each in the file.
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), 1600);
        EXPECT_FALSE(readThrough(file, info).empty());
    }
}

TEST_F(AUFile, HeadersThatAreRefusedOrRepaired)
{
    std::vector<UInt8> samples = patternBytes(400);
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mHeader;
        bool mIdentified;
        // Frames of 2 channels × 16 bits the data holds.
        SInt64 mFrames;
    };
    // The duration is the smaller of the stated size and the bytes from the offset to the end,
    // divided by 4. A size of 200 gives 50 frames; 4000 is cut to the 400 present and gives 100.
    // An offset of 4000 lies past the 424-byte file, which is still identified, with no frames.
    const SCase cases[] = {
        {"float", header(24, 400, 6, 44100, 2), false, 0},
        {"encoding 0", header(24, 400, 0, 44100, 2), false, 0},
        {"no channels", header(24, 400, 3, 44100, 0), false, 0},
        {"offset inside header", header(8, 400, 3, 44100, 2), false, 0},
        {"plain", header(24, 400, 3, 44100, 2), true, 100},
        // A writer that did not know the size, and a size past the file: both end with the file.
        {"unknown size", header(24, 0xFFFFFFFF, 3, 44100, 2), true, 100},
        {"size past file", header(24, 4000, 3, 44100, 2), true, 100},
        {"shorter size", header(24, 200, 3, 44100, 2), true, 50},
        {"offset past file", header(4000, 400, 3, 44100, 2), true, 0},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        std::vector<UInt8> bytes = testCase.mHeader;
        bytes.insert(bytes.end(), samples.begin(), samples.end());
        writeFileBytes(pathOf("case.au"), bytes);
        CFileMediaInfo info(nullptr);
        CFileX file = testFileAt(pathOf("case.au"));
        CMediaFileMetadata metadata;
        // ASSERT rather than EXPECT, since the track lookup below needs a filled info.
        ASSERT_EQ(CAUMediaFile::sIsAUFile(&file, &info, &metadata), testCase.mIdentified);
        if (!testCase.mIdentified)
            continue;
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), testCase.mFrames);
        std::vector<UInt8> read = readThrough(file, info);
        // Samples past the stated size stay unread: 50 frames compare with the first 200 bytes, 0
        // frames with an empty vector.
        EXPECT_EQ(read, std::vector<UInt8>(samples.begin(), samples.begin() + testCase.mFrames * 4));
    }
}

// A data offset of 40 leaves a 16-byte annotation before the audio.
TEST_F(AUFile, AnAnnotationIsSkipped)
{
    // The size word counts the audio alone: 8 bytes, four mono frames. A reader starting at byte
    // 24 would return "annotati" instead.
    std::vector<UInt8> bytes = header(40, 8, 3, 8000, 1);
    for (char c : std::string("annotation here!"))
        bytes.push_back(UInt8(c));
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    writeFileBytes(pathOf("note.au"), bytes);
    CFileMediaInfo info(nullptr);
    ASSERT_TRUE(identify("note.au", info));
    CFileX file = testFileAt(pathOf("note.au"));
    EXPECT_EQ(readThrough(file, info), (std::vector<UInt8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(AUFile, WrittenHeaderHoldsTheTrackFormat)
{
    // 441 frames of 6 bytes make 2646, so the finished file has 2674.
    std::vector<UInt8> samples = patternBytes(6 * 441);
    writeAU("out24.au", 24, 44100, 2, samples);
    std::vector<UInt8> bytes = readFileBytes(pathOf("out24.au"));
    ASSERT_EQ(bytes.size(), 28 + samples.size());
    // The data starts at 28, not 24, with four zero bytes between, and the size word holds the
    // real length rather than 0xFFFFFFFF. Encoding 4 is 24-bit PCM.
    std::vector<UInt8> expected = header(28, UInt32(samples.size()), 4, 44100, 2);
    appendBE32(expected, 0);
    EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.begin() + 28), expected);
    EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 28, bytes.end()), samples);

    // The rate word is an integer: 22050.6 has to round to 22051, where truncation would give
    // 22050.
    writeAU("odd.au", 16, 22050.6f, 1, patternBytes(20));
    std::vector<UInt8> odd = readFileBytes(pathOf("odd.au"));
    ASSERT_GE(odd.size(), 20u);
    EXPECT_EQ((UInt32(odd[16]) << 24) | (UInt32(odd[17]) << 16) | (UInt32(odd[18]) << 8) | odd[19], 22051u);
}

// Other readers accept what we write and find its format and length; sox decodes our samples as written.
TEST_F(AUFile, OtherReadersAcceptWrittenFiles)
{
    for (UInt8 bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(int(bits));
        std::string name = "ours" + std::to_string(bits) + ".au";
        // 4800 stereo frames at each width, for instance 3 * 2 * 4800 = 28800 bytes at 24 bits.
        std::vector<UInt8> samples = patternBytes(size_t(bits / 8) * 2 * 4800, bits);
        writeAU(name, bits, 48000, 2, samples);
        std::string path = pathOf(name);

        std::string soxInfo = commandOutput("sox --i '" + path + "'");
        // These searches depend on the tool's exact label spacing; its full output is printed when
        // one misses.
        EXPECT_NE(soxInfo.find("Channels       : 2"), std::string::npos) << soxInfo;
        EXPECT_NE(soxInfo.find("Sample Rate    : 48000"), std::string::npos) << soxInfo;
        EXPECT_NE(soxInfo.find("4800 samples"), std::string::npos) << soxInfo;

        std::string sndfileInfo = commandOutput("sndfile-info '" + path + "'");
        EXPECT_NE(sndfileInfo.find("Channels    : 2"), std::string::npos) << sndfileInfo;
        EXPECT_NE(sndfileInfo.find("Sample Rate : 48000"), std::string::npos) << sndfileInfo;
        EXPECT_NE(sndfileInfo.find("Frames      : 4800"), std::string::npos) << sndfileInfo;

        std::string probe =
            commandOutput("ffprobe -v error -show_entries stream=sample_rate,channels,duration_ts "
                          "-of default=noprint_wrappers=1 '" +
                          path + "'");
        EXPECT_NE(probe.find("sample_rate=48000"), std::string::npos) << probe;
        EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;

        // AU's 8-bit linear samples are signed as well, so the signed encoding holds for all four
        // widths.
        ASSERT_TRUE(runTool("sox '" + path + "' -t raw -e signed-integer -B -b " + std::to_string(bits) +
                            " '" + path + ".raw'"));
        EXPECT_EQ(readFileBytes(path + ".raw"), samples);
    }
}

TEST_F(AUFile, WriterRefusesWhatTheHeaderCannotDescribe)
{
    CFileX destination = testFileAt(pathOf("refused.au"));
    // A float codec, PCM at a width between the header's encodings, and compressed data each get
    // no writer. The first pair spells out the type, which the other two take over.
    for (auto [codecID, bits] : {std::pair<UInt32, UInt8>{'fl32', 32}, {'NONE', 20}, {'aac ', 16}}) {
        CFileMediaInfo info(nullptr);
        addPCMTrack(info, codecID, bits, 44100, 2);
        EXPECT_EQ(CAUMediaFile::sCreateWriter(&destination, &info), nullptr)
            << CString::forOSType(codecID).getUTF8String();
    }
}

TEST_F(AUFile, ExtensionFollowsTheSettings)
{
    struct SCase
    {
        CData mSettings;
        const char* mExtension;
    };
    SAUMediaFileSettings custom;
    custom.mExtensionChoice = 1;
    custom.mCustomExtension = CString("snd");
    // Each copy changes one field of the working settings, so a fallback to "au" comes from that
    // field alone.
    SAUMediaFileSettings unchosen = custom;
    unchosen.mExtensionChoice = 0;
    SAUMediaFileSettings unsafe = custom;
    unsafe.mCustomExtension = CString("../x");
    // A version 1 record has 514 bytes: version, choice, the text length at byte 2 and UTF-16
    // units in native byte order from byte 4.
    std::vector<UInt8> version1(514, 0);
    version1[0] = 1;
    version1[1] = 1;
    version1[2] = 3;
    for (int index = 0; index < 3; index++)
        reinterpret_cast<UInt16*>(version1.data() + 4)[index] = UInt16("snd"[index]);
    const SCase cases[] = {
        {CData(), "au"},
        {custom.getData(), "snd"},
        {unchosen.getData(), "au"},
        {unsafe.getData(), "au"},
        {CData(version1.data(), UInt32(version1.size())), "snd"},
    };
    for (const SCase& testCase : cases) {
        CFileMediaInfo info(nullptr);
        info.setFileSettings(testCase.mSettings);
        TArray<CString> extensions;
        CAUMediaFile::sGetExtensions(&info, &extensions);
        ASSERT_EQ(extensions.getCount(), 1u);
        EXPECT_EQ(extensions[0].getUTF8String(), testCase.mExtension);
    }
    CData written = custom.getData();
    // Three bytes are the text "snd" and six come before it, so the fixed 514 bytes of version 1
    // are not kept.
    EXPECT_EQ(written.getLength(), 9u);
    EXPECT_EQ(static_cast<const UInt8*>(written.getBytePtr())[0], 2);
}
