// The 'MP4 ' metadata family in the shared registry, its item names, the file type's settings record and
// the writer's registration with the media file registry.
#include "media/CMP4MetadataItems.h"
#include "media/mp4/CMP4MediaFile.h"
#include "media/mp4/SMP4MediaFileSettings.h"

#include "../../LogCapture.h"
#include "MP4RegistryFixture.h"
#include "library/CFileMediaInfo.h"
#include "library/CMetadataRegistry.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks what the MP4 support registers with two shared registries, and how its settings record is
// stored and parsed. The metadata tests look up the family and its items by four-character ID. The
// settings tests turn a record into bytes and back, including damaged and older forms. The last
// test joins the two halves: settings are serialized into a media info object, and the registry
// derives the file extension from them. Registration is called first wherever a registry is
// queried.
std::vector<UInt8> sFamilyBytes(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    return std::vector<UInt8>(bytes, bytes + data.getLength());
}

CData sFamilyData(const std::vector<UInt8>& bytes)
{
    return CData(bytes.data(), UInt32(bytes.size()));
}

} // namespace

TEST(MP4Family, TwentyNineItemsWithCoverArtTheOnlyCustomOne)
{
    registerMP4MetadataFamily();
    const CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    const SMetadataFamily* family = registry.getFamilyOfItem('M4Ti');
    // Asserted rather than expected, because the lines below dereference the pointer.
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->mFamilyID, UInt32('MP4 '));
    EXPECT_EQ(family->mName, CString("MPEG 4"));
    EXPECT_EQ(family->mCategoryBits, 1u);

    TPtrArray<const CMetadataItem*> items = registry.getItemsOfFamily('MP4 ', 0, 0);
    ASSERT_EQ(items.getCount(), 29u);
    for (UInt32 index = 0; index < items.getCount(); index++) {
        const CMetadataItem* item = items[index];
        SCOPED_TRACE(item->getName(0).getCString().getBytes());
        // Name form 0 is the plain name and form 1 adds the family suffix, as in "Cover Art" and
        // "Cover Art (MPEG 4)".
        EXPECT_EQ(item->getName(1), item->getName(0) + CString(" (MPEG 4)"));
        if (item->getItemID() == 'M4Cv') {
            EXPECT_EQ(item->getDataTypeID(), UInt32('MP4C'));
            EXPECT_EQ(item->getFlags(), 10u);
        } else {
            EXPECT_EQ(item->getDataTypeID(), UInt32('Strn'));
            EXPECT_EQ(item->getFlags(), 6u);
        }
    }
    EXPECT_EQ(registry.getItem('MsCv'), nullptr);
}

// The second argument chooses the suffixed form. IDs are case-sensitive: 'M4PU' and 'M4Pu' are
// different items. An unknown ID gives an empty string even when the suffix is requested, so no
// bare " (MPEG 4)" comes back.
TEST(MP4Family, ItemNames)
{
    EXPECT_EQ(getMP4MetadataFamilyName(), CString("MPEG 4"));
    EXPECT_EQ(getMP4MetadataItemName('M4Cv', true), CString("Cover Art (MPEG 4)"));
    EXPECT_EQ(getMP4MetadataItemName('M4Cy', true), CString("Copyright (MPEG 4)"));
    EXPECT_EQ(getMP4MetadataItemName('M4Ep', false), CString("Episode Global Unique ID"));
    EXPECT_EQ(getMP4MetadataItemName('M4PU', false), CString("Podcast URL"));
    EXPECT_EQ(getMP4MetadataItemName('M4Pu', false), CString("Purchase Date"));
    EXPECT_EQ(getMP4MetadataItemName('MsCv', false), CString());
    EXPECT_EQ(getMP4MetadataItemName('M4xx', true), CString());
}

TEST(MP4Settings, VersionTwoIsWrittenAndBothVersionsAreRead)
{
    SMP4MediaFileSettings settings;
    settings.mExtensionChoice = 1;
    settings.mCustomExtension = CString("mp4");
    // Byte 0 is the version and byte 1 the choice. The text length follows with its low byte
    // first, here 3, and the characters start at byte 6.
    const std::vector<UInt8> written = {0x02, 0x01, 0x03, 0x00, 0x00, 0x00, 0x6D, 0x70, 0x34};
    EXPECT_EQ(sFamilyBytes(settings.getData()), written);

    // The older record keeps its length in byte 2 and its text from byte 4, as two-byte units with
    // the low byte first.
    std::vector<UInt8> version1(600, 0);
    version1[0] = 1;
    version1[1] = 1;
    version1[2] = 3;
    const char* units = "a\0a\0c\0";
    // The text contains zero bytes, so it is copied by an explicit count of 6; a string function
    // would stop after the first letter.
    std::copy(units, units + 6, version1.begin() + 4);
    std::vector<UInt8> shortVersion1 = version1;
    shortVersion1.resize(513);
    // A count past the record: the text is cut at its end.
    std::vector<UInt8> overlong = {0x02, 0x01, 0xFF, 0xFF, 0x00, 0x00, 'm', '4'};

    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mData;
        UInt8 mChoice;
        const char* mExtension;
    };
    // A rejected record leaves choice 0 and an empty extension, even where its choice byte holds
    // 1, so nothing is half read. A length that is too large is no reason to reject: 65535 with
    // two characters present gives "m4".
    const SCase cases[] = {
        {"written", written, 1, "mp4"},
        {"version 1", version1, 1, "aac"},
        {"version 1 of 513 bytes", shortVersion1, 0, ""},
        {"empty", {}, 0, ""},
        {"version 2 shorter than its header", {0x02, 0x01, 0x03, 0x00, 0x00}, 0, ""},
        {"version 3", {0x03, 0x01, 0x00, 0x00, 0x00, 0x00}, 0, ""},
        {"length past the end", overlong, 1, "m4"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SMP4MediaFileSettings read(sFamilyData(c.mData));
        EXPECT_EQ(read.mExtensionChoice, c.mChoice);
        EXPECT_EQ(read.mCustomExtension, CString(c.mExtension));
    }
}

TEST(MP4Registration, WritesAACByDefaultOrAppleLosslessWithCheckedExtensions)
{
    ensureMP4FileTypeRegistered();
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType('MP4 ');
    ASSERT_NE(writeInfo, nullptr);
    EXPECT_EQ(writeInfo->mName, CString("MPEG 4 Audio"));
    EXPECT_EQ(writeInfo->mShowSettingsProc, &CSettingsWindowHooks::showMPEG4Settings);
    // The writer offers 'alac' by ID but not 'aacl', and its default codec is 'mp4a'.
    EXPECT_EQ(writeInfo->getAudioCodecEncodingSettingsForID('aacl'), nullptr);
    EXPECT_NE(writeInfo->getAudioCodecEncodingSettingsForID('alac'), nullptr);
    ASSERT_NE(writeInfo->getDefaultAudioCodecEncodingSettings(), nullptr);
    EXPECT_EQ(writeInfo->getDefaultAudioCodecEncodingSettings()->mCodecID, UInt32('mp4a'));
    // The upper-case name shows that extensions are matched without regard to case.
    for (const char* name : {"Song.m4a", "Song.MP4"}) {
        CFileX file(CURLX(CString("/tmp/") + CString(name), false, 0));
        EXPECT_TRUE(CMediaFileRegistry::hasIDExtension(&file)) << name;
    }

    // Choice 0 ignores the custom text, so "mp4" still gives "m4a". Choice 1 uses it if it is
    // acceptable; "../x" falls back to "m4a", which keeps path characters out of the file name.
    struct SCase
    {
        UInt8 mChoice;
        const char* mCustom;
        const char* mExpected;
    } cases[] = {{0, "mp4", "m4a"}, {1, "mp4", "mp4"}, {1, "../x", "m4a"}, {1, ".m4a", "m4a"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mCustom);
        CFileMediaInfo info(nullptr);
        SMP4MediaFileSettings settings;
        settings.mExtensionChoice = c.mChoice;
        settings.mCustomExtension = CString(c.mCustom);
        // The settings travel as their serialized record, so this also depends on the format
        // tested above.
        info.setFileSettings(settings.getData());
        CLogCapture log;
        TArray<CString> extensions = CMediaFileRegistry::getWriteExtensions(writeInfo, &info);
        ASSERT_EQ(extensions.getCount(), 1u);
        EXPECT_EQ(extensions[0], CString(c.mExpected));
    }
}
