/*
 * Checks reading and writing of SD2 files, whose audio is the plain data file and whose format and
 * metadata are resources in a "._" sidecar beside it. The free helpers build resource payloads
 * byte by byte; the fixture turns them into a pair of files, or runs the registry's writer to make
 * one. Results are then looked at through the registry, through the resource fork itself, or
 * against sox and libsndfile's tools. A file has to be identified before its audio is read, since
 * identification fills the info that readThrough works from.
 */
#include "media/sd2/CSD2MediaFile.h"

#include "library/CMultiFileMediaInfo.h"
#include "media/rsrc/CAppleResourceFork.h"

#include "../au/PCMFileSupport.h"
#include "../rsrc/ForkFixtures.h"

namespace {

// Makes a Pascal string: a count byte, then the text. "48000.000000" gets the count 12, and an
// empty text becomes a single zero byte. The count is one byte, so the text may have at most 255
// characters; 256 would be stored as 0.
std::string sStr(const std::string& text)
{
    return std::string(1, char(text.size())) + text;
}

// The sample size is given in bytes, not bits: "2" means 16 bits, "3" means 24. The values are
// decimal text, so a case can pass an empty or unusable one. The channels resource has to stay
// last, as one test drops it with pop_back.
std::vector<SFixtureResource> sSD2Format(const std::string& size, const std::string& rate,
                                         const std::string& channels)
{
    return {{'STR ', 1000, "sample-size", sStr(size)},
            {'STR ', 1001, "sample-rate", sStr(rate)},
            {'STR ', 1002, "channels", sStr(channels)}};
}

// Most significant byte first, whatever the machine's own order: 44100, which is 0xAC44, gives 00
// 00 AC 44. The braces build the string from four characters, so zero bytes are kept instead of
// ending it.
std::string sBE32Bytes(UInt32 value)
{
    return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// One 'ddRL' record.
std::string sSD2RegionRecord(UInt32 number, UInt32 start, UInt32 end, UInt32 user, UInt32 original,
                             const std::string& name)
{
    // Six 32-bit fields fill the first 24 bytes; the fourth is zero in all records made here. The
    // name's count byte follows at offset 24 and the name at 25.
    std::string record = sBE32Bytes(number) + sBE32Bytes(start) + sBE32Bytes(end) + sBE32Bytes(0) +
                         sBE32Bytes(user) + sBE32Bytes(original);
    record += char(name.size());
    record += name;
    // Fixes the record at 56 bytes, which leaves 31 for the name. Shorter names are padded with
    // zeros. A longer one is cut while its count byte keeps the full length: 40 characters are
    // announced, 31 are there.
    record.resize(56, '\0');
    return record;
}

// Tests pass bare file names; the helpers derive the data file and its sidecar from them, so both
// halves of a pair stay together.
class SD2File : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }

    // The fork goes through sSidecarBytes before it is stored, unlike the bare fork that
    // libsndfile leaves. Using a name again replaces both files, which the table of identification
    // cases relies on.
    void makeSD2(const std::string& name, const std::vector<UInt8>& audio,
                 const std::vector<SFixtureResource>& resources)
    {
        writeFileBytes(pathOf(name), audio);
        writeFileBytes(pathOf("._" + name), sSidecarBytes(sForkBytes(resources)));
    }

    // Asks the registry, not the SD2 class, so another file type could claim the file first. That
    // is why callers also check the type ID they got. The info and the metadata are filled for the
    // caller.
    bool identify(const std::string& name, CFileMediaInfo& info, CMediaFileMetadata& metadata)
    {
        CFileX file = testFileAt(pathOf(name));
        return CMediaFileRegistry::canIDFile(&file, &info, &metadata);
    }

    // Writes through the registry's writer with the options, the metadata to embed and the asset's regions.
    void writeSD2(const std::string& name, UInt8 bits, Float32 rate, UInt16 channels,
                  const std::vector<UInt8>& audio, UInt32 options, const CFileMediaInfo* metadata = nullptr,
                  CMultiFileMediaInfo* source = nullptr)
    {
        // The info's track gives the writer its format. Both info and destination are declared
        // before the writer, which gets their addresses, so they are destroyed after it.
        CFileMediaInfo info(nullptr);
        addPCMTrack(info, 'NONE', bits, rate, channels);
        CFileX destination = testFileAt(pathOf(name));
        std::unique_ptr<CMediaFile> writer = CMediaFileRegistry::createWriteMediaFile(
            CMediaFileRegistry::getWriteFileInfoForType(kSD2FileType), &destination, &info);
        // A fatal assertion leaves just this helper, not the test that called it; the test goes on
        // and fails again at its own checks.
        ASSERT_TRUE(writer);
        // The options, metadata and regions have to be set before the audio goes through the
        // writer.
        writer->setWriteInfo(source, metadata, options);
        writeThrough(*writer, audio);
    }

    // Takes the name of the data file, not of the sidecar. Each call makes a new object from what
    // is on disk at that time. Tests that look into a resource by pointer keep the fork in a local
    // variable meanwhile.
    CAppleResourceFork forkOf(const std::string& name)
    {
        return CAppleResourceFork(testFileAt(pathOf(name)));
    }
};

} // namespace

// Spoils the format strings one after another. A zero, empty, missing or too large value has to
// refuse the file, not produce a track with a useless format.
TEST_F(SD2File, IdentifiesByTheStringResources)
{
    // A 16-bit stereo frame takes 4 bytes, so these 4003 bytes hold 1000 whole frames; the 3 bytes
    // left over must not count in the duration.
    std::vector<UInt8> audio = patternBytes(4 * 1000 + 3);
    struct SCase
    {
        const char* mName;
        std::vector<SFixtureResource> mResources;
        bool mIdentified;
    };
    // Here the resource itself is absent, while the "no channels" case has one that says "0".
    std::vector<SFixtureResource> noChannels = sSD2Format("2", "48000.000000", "2");
    noChannels.pop_back();
    // The size string counts bytes, so "5" is the 40-bit case.
    const SCase cases[] = {
        {"16-bit stereo", sSD2Format("2", "48000.000000", "2"), true},
        {"40 bits", sSD2Format("5", "48000.000000", "2"), false},
        {"0 bits", sSD2Format("0", "48000.000000", "2"), false},
        {"rate 0", sSD2Format("2", "0", "2"), false},
        {"no rate", sSD2Format("2", "", "2"), false},
        {"no channels", sSD2Format("2", "48000", "0"), false},
        {"channels missing", noChannels, false},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        makeSD2("case.sd2", audio, testCase.mResources);
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata metadata;
        CFileX file = testFileAt(pathOf("case.sd2"));
        // Fatal on purpose: after a wrong answer, the checks below would look at a track that may
        // not exist.
        ASSERT_EQ(CSD2MediaFile::sIsSD2File(&file, &info, &metadata), testCase.mIdentified);
        if (!testCase.mIdentified)
            continue;
        EXPECT_EQ(info.getFileTypeID(), kSD2FileType);
        const CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
        EXPECT_EQ(track.getBits(), 16);
        EXPECT_EQ(track.getSampleRate(), 48000.0f);
        EXPECT_EQ(track.getChannels(), 2);
        EXPECT_TRUE(track.isDataBigEndian());
        EXPECT_EQ(track.getCodecTypeID(), UInt32('NONE'));
        EXPECT_EQ(track.getDuration().getSampleCount(), 1000);
        // 48000 frames of 2 channels at 16 bits make 1,536,000 bits per second.
        EXPECT_EQ(track.getBitRate(), 48000u * 2 * 16);
    }
}

// The data fork reads as it is, up to its last whole frame; a file whose sidecar is gone is no SD2 file.
TEST_F(SD2File, ReadsTheDataFork)
{
    // A 24-bit stereo frame takes 6 bytes: 500 frames are 3000 bytes, and the 4 bytes after them
    // are less than a frame. The read must return the first 3000.
    std::vector<UInt8> audio = patternBytes(3 * 2 * 500 + 4);
    makeSD2("take.sd2", audio, sSD2Format("3", "44100.000000", "2"));
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    ASSERT_TRUE(identify("take.sd2", info, metadata));
    EXPECT_EQ(info.getFileTypeID(), kSD2FileType);
    CFileX file = testFileAt(pathOf("take.sd2"));
    EXPECT_EQ(readThrough(file, info), std::vector<UInt8>(audio.begin(), audio.begin() + 3000));

    // The CFileX made before the removal is asked again, so the answer has to come from the disk
    // at the time of the call. The fresh info keeps the first identification's values out of it.
    std::filesystem::remove(pathOf("._take.sd2"));
    CFileMediaInfo without(nullptr);
    EXPECT_FALSE(CSD2MediaFile::sIsSD2File(&file, &without, &metadata));
}

// libsndfile writes its "._" sidecar as the bare resource fork, not AppleDouble: its files are read at every
// count it writes and at each depth, sample for sample as sox reads the source they were made from.
TEST_F(SD2File, ReadsLibsndfilesFilesWhoseSidecarIsTheBareFork)
{
    for (UInt16 channels = 1; channels <= 8; channels++)
        for (int bits : {16, 24}) {
            SCOPED_TRACE(std::to_string(channels) + " channels of " + std::to_string(bits) + " bits");
            // Each channel gets its own pitch, 300 Hz for the first and 100 Hz more for each one
            // after it, up to 1000 Hz for the eighth. Swapped or shifted channels therefore differ
            // in their samples.
            std::string sines;
            for (UInt16 channel = 0; channel < channels; channel++)
                sines += " sine " + std::to_string(300 + 100 * channel);
            const std::string in = "'" + pathOf("in.wav") + "'", out = "'" + pathOf("tool.sd2") + "'";
            const std::string depth = std::to_string(bits);
            // Deletes the sidecar of the round before, so that a stale one can't stand in for one
            // that wasn't written. Dither is off (-D), because the samples are compared bit for
            // bit. The expected samples are written big-endian (-B), as the data fork holds them.
            commandOutput("rm -f '" + pathOf("._tool.sd2") + "' && sox -D -R -n -r 48000 -e signed -b " + depth +
                          " -c " + std::to_string(channels) + " " + in + " synth 0.05" + sines +
                          " gain -3 && sndfile-convert -pcm" + depth + " " + in + " " + out + " && sox " + in +
                          " -t raw -e signed -B '" + pathOf("expected.raw") + "'");
            const std::string sidecar = contentsOf("._tool.sd2");
            // A resource fork begins with a 16-byte header, so anything shorter can't be one.
            ASSERT_GE(sidecar.size(), 16u) << "no sidecar from libsndfile";
            // These four bytes are the AppleDouble magic number. The explicit length is needed
            // because the first byte is zero. Should the tool ever write AppleDouble, the test
            // stops here instead of passing without having read a bare fork.
            ASSERT_NE(sidecar.substr(0, 4), std::string("\x00\x05\x16\x07", 4)) << "an AppleDouble sidecar";

            CFileMediaInfo info(nullptr);
            CMediaFileMetadata metadata;
            ASSERT_TRUE(identify("tool.sd2", info, metadata));
            EXPECT_EQ(info.getFileTypeID(), kSD2FileType);
            const CAudioTrackMediaInfo& track = *info.getAudioTrackMediaInfoAtIndex(0);
            EXPECT_EQ(track.getBits(), bits);
            EXPECT_EQ(track.getSampleRate(), 48000.0f);
            EXPECT_EQ(track.getChannels(), channels);
            // 0.05 seconds at 48000 Hz.
            EXPECT_EQ(track.getDuration().getSampleCount(), 2400);
            CFileX file = testFileAt(pathOf("tool.sd2"));
            EXPECT_EQ(readThrough(file, info), readFileBytes(pathOf("expected.raw")));
        }
}

TEST_F(SD2File, ReadsMetadataResources)
{
    // Also the end of the second region below: a record from 0 to this count covers the whole
    // file, and the time stamps depend on that.
    UInt32 frames = 1000;
    std::vector<SFixtureResource> resources = sSD2Format("2", "44100", "1");
    // The list header takes 2 + 4 * 4 = 18 bytes, and the three records of 56 bytes bring the
    // resource to 186.
    std::string regions = std::string("\0\1", 2) + sBE32Bytes(12) + sBE32Bytes(56) + sBE32Bytes(0) +
                          sBE32Bytes(4) + sSD2RegionRecord(1, 100, 400, 7, 8, "Verse") +
                          sSD2RegionRecord(2, 0, frames, 5000, 6000, "Whole") +
                          // An end before its start is an empty region, not a huge one.
                          sSD2RegionRecord(3, 500, 20, 0, 0, std::string(40, 'x'));
    resources.push_back({'ddRL', 1000, "", regions});
    resources.push_back({'umid', 1000, "", std::string(24, '\x11')});
    resources.push_back({'omfi', 1000, "", "omf data"});
    // A comment as we write it: a count byte and Mac Roman text.
    resources.push_back({'hYDs', 1000, "", sStr("caf\x8E take")});
    makeSD2("meta.sd2", patternBytes(2 * frames), resources);

    CFileMediaInfo info(nullptr);
    CMediaFileMetadata metadata;
    ASSERT_TRUE(identify("meta.sd2", info, metadata));
    EXPECT_EQ(info.getString('FlPT').getUTF8String(), "caf\xC3\xA9 take");
    EXPECT_EQ(info.getData('umid').getLength(), 24u);
    EXPECT_EQ(info.getData('omfi'), CData("omf data", 8));
    // The whole-file record gives the file's time stamps.
    EXPECT_EQ(info.getUInt64('BETR'), 5000u);
    // The record's user stamp, 5000, comes back under two keys, 'BETR' and 'PTUt'; its original
    // stamp, 6000, comes back as 'PTOt'.
    EXPECT_EQ(info.getUInt64('PTOt'), 6000u);
    EXPECT_EQ(info.getUInt64('PTUt'), 5000u);

    // Three records give two regions: the whole-file one isn't listed, so index 1 is the third
    // record.
    ASSERT_EQ(metadata.mRegions.getCount(), 2u);
    const CRegion& verse = *metadata.mRegions[0];
    EXPECT_EQ(verse.mName.getUTF8String(), "Verse");
    EXPECT_EQ(verse.mStartTime.getSampleCount(), 100);
    // The record stores an end, the region a duration: 400 - 100.
    EXPECT_EQ(verse.mDuration.getSampleCount(), 300);
    EXPECT_EQ(verse.mUserTimeStamp.getSampleCount(), 7);
    EXPECT_EQ(verse.mOrigTimeStamp.getSampleCount(), 8);
    EXPECT_TRUE(verse.mIncludeInExport);
    // The count byte says 40, but the record ends after 31 characters, and the name must not run
    // past it.
    EXPECT_EQ(metadata.mRegions[1]->mName.getLength(), 31u);
    // From 500 to 20, an unsigned subtraction would give 4294966816 samples.
    EXPECT_EQ(metadata.mRegions[1]->mDuration.getSampleCount(), 0);
}

// The first byte decides whether it can be a count: 5 fits the five characters of "Mac \xA5",
// while 'p' (112) and 'C' (67) are larger than the text behind them and so belong to it.
TEST_F(SD2File, CommentsOfOtherProgramsReadAsUTF8OrMacRoman)
{
    for (auto [stored, expected] :
         {std::pair<std::string, std::string>{"plain UTF-8 caf\xC3\xA9", "plain UTF-8 caf\xC3\xA9"},
          {sStr("Mac \xA5"), "Mac \xE2\x80\xA2"},
          // Without a count byte that fits, and not UTF-8: the whole data in Mac Roman.
          {"Caf\x8E \xD0 \xAEr\xBF", "Café – Ærø"},
          {std::string(1, '\0'), ""}}) {
        // The explicit length lets the lone zero byte through; it is a count of 0 and reads as an
        // empty comment.
        CData data(stored.data(), UInt32(stored.size()));
        EXPECT_EQ(readSD2Comment(data).getUTF8String(), expected);
    }
}

// Without metadata options the fork holds the three format strings only; other readers take our files.
TEST_F(SD2File, WritesTheFormatStrings)
{
    // 4800 frames of 16-bit stereo. The data fork has no header, so the written file must equal
    // these bytes exactly.
    std::vector<UInt8> audio = patternBytes(4 * 4800);
    writeSD2("out.sd2", 16, 48000, 2, audio, 0);
    EXPECT_EQ(readFileBytes(pathOf("out.sd2")), audio);

    CAppleResourceFork fork = forkOf("out.sd2");
    // Lists the types found in the whole fork, so a metadata resource written without being asked
    // for would show up here.
    EXPECT_EQ(fork.getTypes(), std::vector<OSType>{'STR '});
    ASSERT_EQ(fork.getResources('STR ')->size(), 3u);
    EXPECT_EQ(fork.getStringResource('STR ', 1000).getUTF8String(), "2");
    EXPECT_EQ(fork.getStringResource('STR ', 1001).getUTF8String(), "48000.000000");
    EXPECT_EQ(fork.getStringResource('STR ', 1002).getUTF8String(), "2");
    EXPECT_EQ((*fork.getResources('STR '))[1].mName.getUTF8String(), "sample-rate");

    // The tool pads its labels, and the spaces before the colons are part of the text searched
    // for.
    std::string info = commandOutput("sndfile-info '" + pathOf("out.sd2") + "'");
    EXPECT_NE(info.find("Sample Rate : 48000"), std::string::npos) << info;
    EXPECT_NE(info.find("Channels    : 2"), std::string::npos) << info;
    EXPECT_NE(info.find("Frames      : 4800"), std::string::npos) << info;

    // And we read it back as written.
    CFileMediaInfo readInfo(nullptr);
    CMediaFileMetadata metadata;
    ASSERT_TRUE(identify("out.sd2", readInfo, metadata));
    CFileX file = testFileAt(pathOf("out.sd2"));
    EXPECT_EQ(readThrough(file, readInfo), audio);
}

TEST_F(SD2File, WritesMetadataResourcesThatReadBack)
{
    CMultiFileMediaInfo source;
    // The test doesn't delete what it creates with new here and below; both objects are handed to
    // source.
    source.addFileMediaInfo(new CFileMediaInfo(nullptr));
    auto* region = new CRegion;
    region->mName = CString("Chorus");
    // Region times are given in seconds. The writer has to turn them into samples at the file's
    // rate: 2 s becomes 88200, and the end at 3 s becomes 132300.
    region->mStartTime = CTimeInfo(2.0f);
    region->mDuration = CTimeInfo(1.0f);
    source.getMediaFileMetadata().mRegions.add(region);
    CFileMediaInfo metadata(nullptr);
    // 23 bytes are no identifier record: one is made.
    metadata.setData('umid', CData(std::string(23, '\x55').data(), 23));
    metadata.setString('FlPT', CString("Take 5 caf\xC3\xA9"));
    metadata.setData('omfi', CData("omfi", 4));

    // Four seconds of 16-bit mono, 352800 bytes. The region from 2 s to 3 s lies inside, so on
    // reading back it isn't taken for a whole-file record.
    std::vector<UInt8> audio = patternBytes(2 * 44100 * 4);
    writeSD2("meta.sd2", 16, 44100, 1, audio, kMediaFileWriteExtendedMetadata, &metadata, &source);

    CAppleResourceFork fork = forkOf("meta.sd2");
    // Compares the order of the types as well as their presence.
    EXPECT_EQ(fork.getTypes(), (std::vector<OSType>{'STR ', 'umid', 'ddOV', 'ddRL', 'omfi', 'hYDs'}));
    const CData* umid = fork.getResource('umid', 1000);
    ASSERT_NE(umid, nullptr);
    ASSERT_EQ(umid->getLength(), 24u);
    // The made identifier has eight zero bytes and then sixteen that aren't all zero. The 23 bytes
    // of 0x55 passed in could not satisfy the first check.
    EXPECT_EQ(std::string(static_cast<const char*>(umid->getBytePtr()), 8), std::string(8, '\0'));
    EXPECT_NE(std::string(static_cast<const char*>(umid->getBytePtr()) + 8, 16), std::string(16, '\0'));
    const CData* regions = fork.getResource('ddRL', 1000);
    ASSERT_NE(regions, nullptr);
    // The 18-byte header and a single record.
    ASSERT_EQ(regions->getLength(), 18u + 56u);
    std::string record(static_cast<const char*>(regions->getBytePtr()) + 18, 56);
    EXPECT_EQ(record, sSD2RegionRecord(1, 2 * 44100, 3 * 44100, 0, 0, "Chorus"));
    const CData* overview = fork.getResource('ddOV', 1000);
    ASSERT_NE(overview, nullptr);
    EXPECT_GT(overview->getLength(), 14u);
    // Bytes 10 to 13 hold the audio's length in bytes, 352800, big-endian as 00 05 62 20. The
    // length check before this asks for data after them.
    EXPECT_EQ(std::string(static_cast<const char*>(overview->getBytePtr()) + 10, 4),
              sBE32Bytes(2 * 44100 * 4));

    CFileMediaInfo info(nullptr);
    CMediaFileMetadata readMetadata;
    ASSERT_TRUE(identify("meta.sd2", info, readMetadata));
    EXPECT_EQ(info.getString('FlPT').getUTF8String(), "Take 5 caf\xC3\xA9");
    EXPECT_EQ(info.getData('omfi'), CData("omfi", 4));
    ASSERT_EQ(readMetadata.mRegions.getCount(), 1u);
    EXPECT_EQ(readMetadata.mRegions[0]->mStartTime.getSampleCount(), 2 * 44100);
    EXPECT_EQ(readMetadata.mRegions[0]->mDuration.getSampleCount(), 44100);
    EXPECT_EQ(readMetadata.mRegions[0]->mName.getUTF8String(), "Chorus");
}

TEST_F(SD2File, ALongCommentIsCutToWhatItsCountByteHolds)
{
    // 300 characters, the last 100 of them outside ASCII: a count byte would wrap to 44.
    std::string text = std::string(200, 'a');
    for (int i = 0; i < 100; i++)
        text += "\xC3\xA9";
    CFileMediaInfo metadata(nullptr);
    metadata.setString('FlPT', CString(text.c_str()));
    writeSD2("long.sd2", 16, 44100, 1, patternBytes(4 * 100), kMediaFileWriteExtendedMetadata, &metadata);

    CAppleResourceFork fork = forkOf("long.sd2");
    const CData* comment = fork.getResource('hYDs', 1000);
    ASSERT_NE(comment, nullptr);
    // The count byte and the 255 characters it can announce.
    ASSERT_EQ(comment->getLength(), 256u);
    EXPECT_EQ(static_cast<const UInt8*>(comment->getBytePtr())[0], 255u);
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata readMetadata;
    ASSERT_TRUE(identify("long.sd2", info, readMetadata));
    std::string expected = std::string(200, 'a');
    // 255 - 200 leaves room for 55 accented characters. The cut counts Mac Roman bytes, one per
    // character; cutting the UTF-8 text at 255 bytes would keep 27 of them and split the next.
    for (int i = 0; i < 55; i++)
        expected += "\xC3\xA9";
    EXPECT_EQ(info.getString('FlPT').getUTF8String(), expected);
}

// Resources an earlier file of the path left are kept, unless that file is gone: then its sidecar lends
// nothing to the new file.
TEST_F(SD2File, AnOrphanedSidecarLendsNothing)
{
    // All three format values differ from those written later, so a leftover one would be noticed.
    // At 3 bytes and 6 channels, the 18 bytes of audio below are one frame.
    std::vector<SFixtureResource> old = sSD2Format("3", "96000", "6");
    old.push_back({'omfi', 1000, "", "old"});
    makeSD2("kept.sd2", patternBytes(18), old);
    writeSD2("kept.sd2", 16, 48000, 2, patternBytes(400), 0);
    // The writer got no metadata options, so this resource can come from the earlier file alone,
    // while the format strings are replaced.
    EXPECT_NE(forkOf("kept.sd2").getResource('omfi', 1000), nullptr);
    EXPECT_EQ(forkOf("kept.sd2").getStringResource('STR ', 1000).getUTF8String(), "2");

    // Writes a sidecar without its data file, which is what makes it an orphan.
    writeFileBytes(pathOf("._gone.sd2"), sSidecarBytes(sForkBytes(old)));
    writeSD2("gone.sd2", 16, 48000, 2, patternBytes(400), 0);
    EXPECT_EQ(forkOf("gone.sd2").getResource('omfi', 1000), nullptr);
    EXPECT_EQ(forkOf("gone.sd2").getStringResource('STR ', 1002).getUTF8String(), "2");
}

TEST_F(SD2File, ExtensionFollowsTheSettings)
{
    // Choice 1 takes the custom extension, choice 0 the usual "sd2". The settings travel as a data
    // record in the file info, where sGetExtensions finds them.
    SSD2MediaFileSettings settings;
    settings.mExtensionChoice = 1;
    settings.mCustomExtension = CString("sdii");
    for (auto [choice, expected] : {std::pair<UInt8, const char*>{1, "sdii"}, {0, "sd2"}}) {
        settings.mExtensionChoice = choice;
        CData data = settings.getData();
        // The length is the same for both choices, as the custom text is stored even when it isn't
        // in use.
        EXPECT_EQ(data.getLength(), 10u);
        CFileMediaInfo info(nullptr);
        info.setFileSettings(data);
        TArray<CString> extensions;
        CSD2MediaFile::sGetExtensions(&info, &extensions);
        ASSERT_EQ(extensions.getCount(), 1u);
        EXPECT_EQ(extensions[0].getUTF8String(), expected);
        // Choosing the usual extension must not lose the custom one.
        EXPECT_EQ(SSD2MediaFileSettings(data).mCustomExtension.getUTF8String(), "sdii");
    }
}
