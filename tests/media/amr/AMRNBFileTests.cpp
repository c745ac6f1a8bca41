/*
 * Checks AMR narrowband support from two sides, then the settings record of the Quicktime type.
 * The writer is driven directly and needs its calls in order: write info, prepareForWrite, the
 * data, then completeWriting, after which the file and the track info are compared. The registry
 * is asked to identify and open files on disk; the settings cases work in memory.
 */
#include "media/amr/CAMR_NBMediaFile.h"

#include "../../platform/AudioTestSupport.h"
#include "../au/PCMFileSupport.h"

namespace {

class AMRNBFile : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }
};

} // namespace

// The writer puts the header and the frames it is given, as they are, and keeps the bit rate.
TEST_F(AMRNBFile, WritesFramesAfterTheHeader)
{
    CFileMediaInfo info(nullptr);
    addPCMTrack(info, 'NONE', 16, 8000, 1);
    CAMR_NBMediaFile writer(testFileAt(pathOf("voice.amr")), info);
    writer.setWriteInfo(nullptr, nullptr, 0);
    ASSERT_EQ(writer.prepareForWrite(), 0);
    std::vector<UInt8> first = patternBytes(32, 1), second = patternBytes(64, 2);
    CData firstData(first.data(), 32), secondData(second.data(), 64);
    // 160 and 320 are the sample counts of the two buffers; their sum, 480, is the duration
    // expected from the track below.
    CAudioData a(firstData, 1, 160), b(secondData, 1, 320);
    ASSERT_EQ(writer.writeAudioData(0, &a), 0);
    ASSERT_EQ(writer.writeAudioData(0, &b), 0);
    UInt32 fileIndex = 0;
    ASSERT_EQ(writer.completeWriting(fileIndex), 0);

    std::vector<UInt8> expected{0x23, 0x21, 0x41, 0x4D, 0x52, 0x0A};
    expected.insert(expected.end(), first.begin(), first.end());
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(readFileBytes(pathOf("voice.amr")), expected);
    const CAudioTrackMediaInfo& track = *writer.getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
    EXPECT_EQ(track.getDuration().getSampleCount(), 480);
    // 96 bytes over 480 samples at 8000 Hz would come to 12800 bits a second, so 8000 can't be a
    // figure worked out from the data.
    EXPECT_EQ(track.getBitRate(), 8000u);
}

// No file is identified as AMR-NB, whatever its name; the other identifiers still get it.
TEST_F(AMRNBFile, NamesNeverIdentifyAsAMR)
{
    ASSERT_TRUE(runTool("sox -D -n -r 8000 -c 1 -b 16 -t au '" + pathOf("sound.amr") + "' synth 0.1 sine 440"));
    // The content starts with the AMR magic too, so neither the extension nor the first bytes may
    // lead to a match.
    makeFile("text.amr", "#!AMR\nnot really");
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    CFileX au = testFileAt(pathOf("sound.amr"));
    ASSERT_TRUE(CMediaFileRegistry::canIDFile(&au, &info, &metadata));
    EXPECT_EQ(info.getFileTypeID(), UInt32('.snd'));
    CFileMediaInfo other(nullptr);
    CFileX text = testFileAt(pathOf("text.amr"));
    EXPECT_FALSE(CMediaFileRegistry::canIDFile(&text, &other, &metadata));
    EXPECT_EQ(CMediaFileRegistry::getFileTypeNameForID(kAMRNBFileType).getUTF8String(), "AMR (Narrowband)");
    EXPECT_EQ(CMediaFileRegistry::getFileTypeNameForID(kMovieFileType).getUTF8String(), "Quicktime Movie");
    EXPECT_EQ(CMediaFileRegistry::getWriteFileInfoForType(kAMRNBFileType), nullptr);
    EXPECT_EQ(CMediaFileRegistry::getWriteFileInfoForType(kMovieFileType), nullptr);
    // Setting the type by hand skips identification; even then no reader is created.
    CFileMediaInfo amr(nullptr);
    amr.setFileTypeID(kAMRNBFileType);
    EXPECT_FALSE(CMediaFileRegistry::createReadMediaFile(&text, &amr));
}

TEST_F(AMRNBFile, MovieSettingsRecords)
{
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mBytes;
        SInt32 mChoice;
        UInt8 mStreaming;
        const char* mText;
    };
    // A version 2 record has 515 bytes: version, choice, streaming, the text's length from byte 3
    // and UTF-16 units from byte 5.
    std::vector<UInt8> version2(515, 0);
    version2[0] = 2;
    version2[1] = 1;
    version2[2] = 1;
    version2[3] = 2;
    const UInt16 units[2] = {'m', 'v'};
    std::memcpy(version2.data() + 5, units, sizeof(units));
    // Version 3 has a little-endian length from byte 3. In the overlong case it says 65535 with
    // one byte left, and the text is cut to "m". The short version 2 record gives the defaults,
    // though its choice byte is 1.
    const SCase cases[] = {
        {"version 1", {1, 1}, 1, 0, ""},
        {"version 2", version2, 1, 1, "mv"},
        {"version 3", {3, 2, 1, 3, 0, 0, 0, 'm', 'o', 'v'}, 2, 1, "mov"},
        {"version 3 overlong", {3, 2, 1, 0xFF, 0xFF, 0, 0, 'm'}, 2, 1, "m"},
        {"empty", {}, 0, 0, ""},
        {"short version 2", {2, 1, 1}, 0, 0, ""},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        SQuicktimeMediaFileSettings settings(CData(testCase.mBytes.data(), UInt32(testCase.mBytes.size())));
        EXPECT_EQ(settings.mExtensionChoice, testCase.mChoice);
        EXPECT_EQ(settings.mInternetStreamingOption, testCase.mStreaming);
        EXPECT_EQ(settings.mCustomExtension.getUTF8String(), testCase.mText);
    }
    // A version 1 record is written back as version 3, its choice kept and its text length zero.
    CData written = SQuicktimeMediaFileSettings(CData("\x01\x01", 2)).getData();
    EXPECT_EQ(written, CData("\x03\x01\x00\x00\x00\x00\x00", 7));
}
