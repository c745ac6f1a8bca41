// The WAVE file type's registration, its settings record and the INFO family.
#include "WAVETestSupport.h"

#include "library/CMetadataRegistry.h"
#include "media/wave/WAVEInfoMetadata.h"
#include "media/wave/WAVEMediaFileSettings.h"
#include "toolbox/ResultCodes.h"

using namespace wavetest;

// Checks what the WAVE file type puts into the shared registries and how its settings survive as
// bytes. The registry tests fetch an entry by its four-character type, then hand it, or an info
// object describing a track, to the registry's factories and look at what comes back. The class
// adds nothing to its base, whose start-up registers the WAVE type those lookups depend on. The
// settings record is tested without the fixture, as it needs only bytes; the extension test then
// joins both halves by passing a serialised record through the registry.
class WAVERegistration : public CWAVEFileFixture
{
};

TEST_F(WAVERegistration, RegistersItsKindsExtensionsAndErrorText)
{
    EXPECT_EQ(getErrorDescription(kWAVECodecNotSupportedError), CString("WAVE file codec not supported"));

    const std::pair<UInt32, const char*> readKinds[] = {{'WAVE', "WAVE"},   {'BWF ', "Broadcast WAVE"},
                                                        {'RF64', "RF64"},   {'BRF+', "Broadcast RF64"},
                                                        {'WV64', "WAVE64"}, {'BW64', "Broadcast WAVE64"}};
    for (const auto& [type, name] : readKinds) {
        ASSERT_NE(CMediaFileRegistry::getReadInfoForType(type), nullptr) << name;
        EXPECT_EQ(CMediaFileRegistry::getFileTypeNameForID(type), CString(name));
    }

    // The identifier is offered the file first by each of its extensions, whatever the file is called
    // otherwise; a file of another name is still found by the priority pass.
    makeFile("a.wav", pcmFile(10));
    // b.WAV shows that the case of an extension doesn't matter. g.aiff holds the same WAVE bytes
    // under a foreign extension, so it must be recognised by its content while hasIDExtension says
    // no.
    for (const char* name : {"b.WAV", "c.wave", "d.bwave", "e.bwf", "f.w64", "g.aiff"}) {
        makeFile(name, pcmFile(10));
        EXPECT_TRUE(identify(name).mRecognised) << name;
        // The temporary CFileX lives until the end of the full expression, so the pointer taken
        // from it stays valid during the call.
        EXPECT_TRUE(CMediaFileRegistry::hasIDExtension(&*std::make_unique<CFileX>(fileAt(name))) ==
                    (std::string(name) != "g.aiff"))
            << name;
    }
}

TEST_F(WAVERegistration, WritesWAVEAndBroadcastWAVEWithTheirCodecs)
{
    for (UInt32 type : {UInt32('WAVE'), UInt32('BWF ')}) {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType(type);
        ASSERT_NE(writeInfo, nullptr);
        EXPECT_EQ(writeInfo->mName, CString(type == 'WAVE' ? "WAVE" : "Broadcast WAVE"));
        EXPECT_TRUE(writeInfo->mSupportsForcedSampleRate);
        // Only the addresses are compared; the hook isn't called, so no settings window is needed
        // here.
        EXPECT_EQ(writeInfo->mShowSettingsProc, type == 'WAVE'
                                                    ? &CSettingsWindowHooks::showWAVESettings
                                                    : &CSettingsWindowHooks::showBroadcastWAVESettings);
        CAudioCodecEncodingSettings* pcm = writeInfo->getDefaultAudioCodecEncodingSettings();
        ASSERT_NE(pcm, nullptr);
        EXPECT_EQ(pcm->mCodecID, UInt32('NONE'));
        EXPECT_TRUE(pcm->mAllowUnchangedSampleRate && pcm->mAllowOtherSampleRate &&
                    pcm->mAllowPullUpPullDownSampleRates && pcm->mAllowHighSampleRates &&
                    pcm->mAllowUnchangedBits && pcm->mAllowUnchangedChannels);
        std::vector<Float32> rates;
        for (UInt32 i = 0; i < pcm->getSampleRateCount(); i++)
            rates.push_back(pcm->getSampleRateAtIndex(i));
        // Whole vectors are compared, so a rate that is missing, added or moved fails. Exact
        // equality is fine, as Float32 holds each of these whole numbers exactly.
        EXPECT_EQ(rates, (std::vector<Float32>{8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200,
                                               96000, 176400, 192000}));
        std::vector<UInt8> bits;
        for (UInt32 i = 0; i < pcm->getBitsCount(); i++)
            bits.push_back(pcm->getBitsAtIndex(i));
        EXPECT_EQ(bits, (std::vector<UInt8>{8, 16, 24, 32}));
        std::vector<UInt16> maps;
        for (UInt32 i = 0; i < pcm->getChannelMapCount(); i++)
            maps.push_back(pcm->getChannelMapAtIndex(i));
        // The low byte of a map is its channel count and the high byte tells layouts of that count
        // apart: 0x604 is four channels, as are 4, 0x104, 0x204 and 0x504. The order of the list
        // is checked too.
        EXPECT_EQ(maps, (std::vector<UInt16>{1,     2,     0x102, 0x202, 3, 0x203, 0x403, 4,
                                             0x104, 0x204, 0x504, 0x604, 5, 0x105, 0x205, 0x505,
                                             6,     0x106, 7,     0x107, 8, 0x108, 9,     10}));
        // The writer is made for the codecs of the list and for no other; 8-bit PCM is marked offset
        // binary, wider PCM signed little-endian.
        for (UInt32 codec : {UInt32('NONE'), UInt32('alaw'), UInt32('ulaw'), UInt32(0x6D730011),
                             UInt32('fl32'), UInt32('mp4a')}) {
            // Both widths run for each codec, so whether a writer is made must depend on the codec
            // and not on the bits.
            for (UInt8 bits : {8, 16}) {
                CFileX destination = fileAt("out.wav");
                CFileMediaInfo info(nullptr);
                CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
                track->setCodecTypeID(codec);
                track->setBits(bits);
                // Deliberately the opposite of the flag expected below: 8-bit starts as false and
                // must end as true, 16-bit the reverse. A writer that left the flag alone would
                // fail.
                track->setDataIsOffsetBinary(bits != 8);
                std::unique_ptr<CMediaFile> writer =
                    CMediaFileRegistry::createWriteMediaFile(writeInfo, &destination, &info);
                EXPECT_EQ(bool(writer), (codec != 'fl32') && (codec != 'mp4a')) << codec;
                if (writer && (codec == 'NONE')) {
                    const CAudioTrackMediaInfo& written =
                        *writer->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0);
                    EXPECT_EQ(written.isDataOffsetBinary(), bits == 8);
                    // One-byte samples have no byte order, yet the flag is still pinned: set for
                    // 8-bit, clear for 16-bit.
                    EXPECT_EQ(written.isDataBigEndian(), bits == 8);
                }
            }
        }
    }
}

TEST_F(WAVERegistration, TheReaderIsMadeForTheCodecsItReads)
{
    for (UInt32 codec : {UInt32('NONE'), UInt32('fl32'), UInt32('alaw'), UInt32('ulaw'), UInt32(0x6D730011),
                         UInt32('.mp2'), UInt32('aac ')}) {
        CFileMediaInfo info(nullptr);
        // RF64 rather than plain WAVE, so the codec choice is checked for one of the other
        // registered kinds.
        info.setFileTypeID('RF64');
        CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
        track->setCodecTypeID(codec);
        track->setBits(24);
        // Both flags start out true so that the checks below prove the reader clears them.
        track->setDataIsBigEndian(true);
        track->setDataIsOffsetBinary(true);
        CFileX file = fileAt("any.wav");
        std::unique_ptr<CMediaFile> reader = CMediaFileRegistry::createReadMediaFile(&file, &info);
        bool reads = (codec != '.mp2') && (codec != 'aac ');
        EXPECT_EQ(bool(reader), reads) << codec;
        if (reader) {
            // Asks the reader's own info, not the local track, for the format it will decode from.
            EXPECT_FALSE(reader->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->isDataBigEndian());
            EXPECT_FALSE(reader->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->isDataOffsetBinary());
        }
    }
}

TEST(WAVEMediaFileSettings, SerialisesVersionFiveAndReadsTheOlderVersions)
{
    SWAVEMediaFileSettings settings;
    settings.mIncludeChannelMask = true;
    settings.mFileExtensionChoice = 4;
    settings.mID3v2TagsVersion = 0;
    settings.mLargeFileKind = 'RF64';
    settings.mCustomExtension = CString("wv");
    CData data = settings.getData();
    // The record holds the kind in the host's byte order, so the expected bytes are copied from
    // memory. The le32('WAVE') in the cases below matches that on a little-endian machine.
    OSType kind = 'RF64';
    // Version 5 is version, mask, choice and ID3 version in a byte each, four bytes of kind, a
    // 32-bit little-endian text length and the text: 4 + 4 + 4 + 2 = 14 bytes here. The explicit
    // lengths keep the zero bytes, at which a plain C string would end.
    std::string expected = std::string("\x05\x01\x04\x00", 4) +
                           std::string(reinterpret_cast<const char*>(&kind), 4) +
                           std::string("\x02\x00\x00\x00wv", 6);
    EXPECT_EQ(std::string(static_cast<const char*>(data.getBytePtr()), data.getLength()), expected);
    SWAVEMediaFileSettings back(data);
    // Mask, choice, ID3 version and kind all differ from what an unreadable record yields (false,
    // 0, 1, 'WAVE'), so falling back to defaults can't pass for a round trip.
    EXPECT_TRUE(back.mIncludeChannelMask);
    EXPECT_EQ(back.mFileExtensionChoice, 4);
    EXPECT_EQ(back.mID3v2TagsVersion, 0);
    EXPECT_EQ(back.mLargeFileKind, OSType('RF64'));
    EXPECT_EQ(back.mCustomExtension, CString("wv"));
    EXPECT_EQ(back.getFileExtension(), CString("wv"));

    struct SCase
    {
        const char* mName;
        std::string mRecord;
        bool mMask;
        SInt32 mChoice;
        SInt32 mID3;
        // What getFileExtension returns, not the stored text: the version 4 record carries "bwx",
        // but its choice 2 gives "bwf". Only choice 4 uses the text.
        const char* mExtension;
    };
    std::string utf16 = std::string("w\0v\0x\0", 6);
    // Older records lack fields, which then take their defaults: version 3 has no mask, version 1
    // no ID3 version either. Versions 1 and 2 keep the text as UTF-16 in a fixed 510-byte area
    // after a 16-bit count of characters, so count 2 reads "wv" from "wvx". A complete version 1
    // record is 2 + 2 + 510 = 514 bytes; at 513 everything is dropped, including choice 4. A
    // version 3 length of 99 is cut to the two bytes present, while an unknown version or a cut
    // version 5 gives all defaults.
    const SCase cases[] = {
        {"version 4", std::string("\x04\x01\x02\x00", 4) + le32(3) + "bwx", true, 2, 0, "bwf"},
        {"version 3", std::string("\x03\x04\x00", 3) + le32(3) + "abc", false, 4, 0, "abc"},
        {"version 3, length past the end", std::string("\x03\x04\x01", 3) + le32(99) + "ab", false, 4, 1,
         "ab"},
        {"version 2", std::string("\x02\x04\x00", 3) + le16(3) + utf16 + std::string(510 - 6, '\0'), false, 4,
         0, "wvx"},
        {"version 1", std::string("\x01\x04", 2) + le16(2) + utf16 + std::string(510 - 6, '\0'), false, 4, 1,
         "wv"},
        {"version 1 of 513 bytes", std::string("\x01\x04", 2) + le16(2) + utf16 + std::string(509 - 6, '\0'),
         false, 0, 1, "wav"},
        {"version 6", std::string("\x06\x01\x03\x00", 4) + le32(0) + le32(0), false, 0, 1, "wav"},
        {"version 5 cut", std::string("\x05\x01\x03\x00", 4) + le32(0), false, 0, 1, "wav"},
        {"empty", std::string(), false, 0, 1, "wav"},
        {"choice 4, no text", std::string("\x05\x00\x04\x01", 4) + le32('WAVE') + le32(0), false, 4, 1, ""},
        {"choice 3", std::string("\x05\x00\x03\x01", 4) + le32('WAVE') + le32(0), false, 3, 1, "bwave"},
    };
    for (const SCase& c : cases) {
        SWAVEMediaFileSettings read(CData(c.mRecord.data(), UInt32(c.mRecord.size())));
        EXPECT_EQ(read.mIncludeChannelMask, c.mMask) << c.mName;
        EXPECT_EQ(read.mFileExtensionChoice, c.mChoice) << c.mName;
        EXPECT_EQ(read.mID3v2TagsVersion, c.mID3) << c.mName;
        // The same for each case: records before version 5 have no kind and take the default, and
        // the complete version 5 ones store this value.
        EXPECT_EQ(read.mLargeFileKind, OSType('WAVE')) << c.mName;
        EXPECT_EQ(read.getFileExtension(), CString(c.mExtension)) << c.mName;
    }
}

TEST_F(WAVERegistration, TheWrittenExtensionFollowsTheSettingsThroughTheCustomCheck)
{
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType('BWF ');
    ASSERT_NE(writeInfo, nullptr);
    // A custom text that climbs out of the folder or would make a hidden file is replaced by
    // "wav", even though the type written is Broadcast WAVE.
    const std::pair<const char*, const char*> cases[] = {
        {"bwf", "bwf"}, {"../up", "wav"}, {".hidden", "wav"}};
    for (const auto& [custom, expected] : cases) {
        SWAVEMediaFileSettings settings;
        settings.mFileExtensionChoice = 4;
        settings.mCustomExtension = CString(custom);
        CFileMediaInfo info(nullptr);
        info.setFileSettings(settings.getData());
        // Captures whatever the check logs during the call; the text is discarded, as only the
        // resulting extension is judged.
        CLogCapture log;
        TArray<CString> extensions = CMediaFileRegistry::getWriteExtensions(writeInfo, &info);
        log.take();
        ASSERT_EQ(extensions.getCount(), 1u);
        EXPECT_EQ(extensions[0], CString(expected)) << custom;
    }
}

TEST_F(WAVERegistration, TheINFOFamilyHasItsTwentyThreeItems)
{
    CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    // Asserted first, because front() and back() below need a list that isn't empty.
    ASSERT_EQ(getWAVEInfoItemIDs().size(), 23u);
    EXPECT_EQ(getWAVEInfoItemIDs().front(), UInt32('IARL'));
    EXPECT_EQ(getWAVEInfoItemIDs().back(), UInt32('ITCH'));
    for (UInt32 itemID : getWAVEInfoItemIDs()) {
        const CMetadataItem* item = registry.getItem(itemID);
        ASSERT_NE(item, nullptr) << itemID;
        // The registry must show the long form of the name, with the family in brackets as in
        // "Artist (WAVE Info)"; passing false gives the bare name.
        EXPECT_EQ(item->getName(1), getWAVEInfoItemName(itemID, true));
        EXPECT_EQ(item->getFlags(), 6u);
    }
    EXPECT_EQ(getWAVEInfoItemName('IART', true), CString("Artist (WAVE Info)"));
    EXPECT_EQ(getWAVEInfoItemName('ISRF', false), CString("Source Form"));
    // An identifier outside the family gives an empty name rather than a made-up one.
    EXPECT_EQ(getWAVEInfoItemName('IXYZ', true), CString());
    EXPECT_EQ(getWAVEInfoFamilyName(), CString("WAVE Info"));
}
