/*
 * Builds Soundminer blocks in memory, parses them into a CMetadataMap and checks which items are
 * set. The parse tests describe their input as SRecord lists, which sBlock turns into bytes; a
 * record can override its own length fields, so intact and damaged blocks come from the same
 * helper. A fresh map for each block makes a missing item proof that its record was not taken. The
 * last two tests check the item names and what registerSoundminerFamily puts into the shared
 * registry.
 */
#include "tags/soundminer/SoundminerMetadata.h"

#include "../../LogCapture.h"
#include "../TagTestSupport.h"

#include "library/CMetadataRegistry.h"
#include "library/CNumericMetadataItems.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One record: size, key 0xA9 + the letters, text length, the field at 10, the text.
struct SRecord
{
    // sBlock reads three letters from here and writes the 0xA9 before them itself.
    const char* mKey;
    std::string mText;
    // Taken as they stand when set; else computed from the text.
    SInt64 mSize = -1;
    // Wider than the 16 bits written and signed, so that -1 can mean "compute it" while 0 and
    // 60000 stay usable as damaged lengths.
    SInt32 mTextLength = -1;
    UInt16 mField10 = 0;
};

// Lays the records end to end without padding, high byte first. The size counts the 12 header
// bytes too: a record with the text "RAIN" has the size 12 + 4 = 16 and the text length 4.
CData sBlock(const std::vector<SRecord>& records)
{
    CTagBytes bytes;
    for (const SRecord& record : records) {
        UInt32 size = (record.mSize >= 0) ? UInt32(record.mSize) : UInt32(12 + record.mText.size());
        UInt16 textLength =
            (record.mTextLength >= 0) ? UInt16(record.mTextLength) : UInt16(record.mText.size());
        bytes << UInt8(size >> 24) << UInt8(size >> 16) << UInt8(size >> 8) << UInt8(size);
        bytes << UInt8(0xA9) << UInt8(record.mKey[0]) << UInt8(record.mKey[1]) << UInt8(record.mKey[2]);
        bytes << UInt8(textLength >> 8) << UInt8(textLength);
        bytes << UInt8(record.mField10 >> 8) << UInt8(record.mField10);
        for (char c : record.mText)
            bytes << UInt8(c);
    }
    return bytes.getData();
}

TEST(SoundminerParseTests, KnownKeysSetTheirItems)
{
    CMetadataMap storage;
    parseSoundminerData(sBlock({{"des", "Rain on a tin roof"},
                                {"com", "Ann Composer"},
                                {"cdt", "Weather 2"},
                                {"CAT", "RAIN"},
                                {"trt", "Caf\xC3\xA9 \xE2\x99\xAB"},
                                {"uid", "0123-4567"},
                                {"BPM", "120"}}),
                        storage);
    EXPECT_EQ(storage.getString('SMDe'), CString("Rain on a tin roof"));
    EXPECT_EQ(storage.getString('SMCo'), CString("Ann Composer"));
    EXPECT_EQ(storage.getString('SMCD'), CString("Weather 2"));
    EXPECT_EQ(storage.getString('SMCa'), CString("RAIN"));
    // The text is taken as UTF-8: it equals the string CString makes of the same bytes, with a
    // two-byte and a three-byte sequence in it.
    EXPECT_EQ(storage.getString('SMTT'), CString("Caf\xC3\xA9 \xE2\x99\xAB"));
    EXPECT_EQ(storage.getString('SMUI'), CString("0123-4567"));
    EXPECT_EQ(storage.getUInt32('SMBP'), 120u);
}

TEST(SoundminerParseTests, BeatsPerMinuteIsTheLeadingNumber)
{
    struct SCase
    {
        const char* mText;
        UInt32 mExpected;
    };
    // Leading blanks are skipped and whatever follows the digits is dropped, so " 96 bpm" gives
    // 96. Text that starts with no number gives 0. The last case is the largest UInt32, which a
    // signed 32-bit conversion would not hold.
    const SCase kCases[] = {{"120", 120}, {" 96 bpm", 96}, {"fast", 0}, {"4294967295", 4294967295u}};
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mText);
        CMetadataMap storage;
        parseSoundminerData(sBlock({{"BPM", c.mText}}), storage);
        // Tells a stored 0, as "fast" gives, from an item that was never set.
        ASSERT_TRUE(storage.hasValue('SMBP'));
        EXPECT_EQ(storage.getUInt32('SMBP'), c.mExpected);
    }
}

TEST(SoundminerParseTests, LaterRecordOfAKeyWinsAndBexIsSilent)
{
    CMetadataMap storage;
    CLogCapture log;
    parseSoundminerData(sBlock({{"kwd", "first"}, {"bex", "skipped"}, {"kwd", "second"}}), storage);
    EXPECT_EQ(log.take(), "");
    EXPECT_EQ(storage.getString('SMKe'), CString("second"));
    // Three records leave one item: both "kwd" records go to 'SMKe', and "bex" sets nothing.
    EXPECT_EQ(storage.getCount(), 1u);
}

TEST(SoundminerParseTests, UnknownKeyIsLoggedWithTheSignAsABlank)
{
    CMetadataMap storage;
    CLogCapture log;
    parseSoundminerData(sBlock({{"xyz", "odd value"}, {"des", "after"}}), storage);
    std::string text = log.take();
    // The key's first byte, 0xA9, is shown as a blank, hence four characters between the quotes.
    // An unknown key doesn't end the reading, as the record after it still sets its item.
    EXPECT_NE(text.find("Soundminer - Unknown type: ' xyz' = \"odd value\""), std::string::npos) << text;
    EXPECT_EQ(storage.getString('SMDe'), CString("after"));
}

// Every damaged record ends the reading: the values before it stay, nothing after it is read.
TEST(SoundminerParseTests, DamagedRecordEndsTheReading)
{
    struct SCase
    {
        const char* mName;
        SRecord mDamaged;
    };
    // The fields after the text are size, text length and the field at 10, with -1 for a computed
    // one. "damaged" has 7 letters, so the intact size is 12 + 7 = 19 and the whole block is 18 +
    // 19 + 17 = 54 bytes. The size 12 + 3 lies inside the block but leaves only 3 bytes for a text
    // of 7.
    const SCase kCases[] = {
        {"size beyond the block", {"des", "damaged", 200}},
        {"size 0 never advances", {"des", "damaged", 0}},
        {"size below the header", {"des", "damaged", 11}},
        {"text length 0", {"des", "damaged", -1, 0}},
        {"text past its record", {"des", "damaged", 12 + 3, 7}},
        {"text past the block", {"des", "damaged", -1, 60000}},
        {"field at 10 not zero", {"des", "damaged", -1, -1, 1}},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mName);
        CMetadataMap storage;
        parseSoundminerData(sBlock({{"alb", "before"}, c.mDamaged, {"pub", "after"}}), storage);
        EXPECT_EQ(storage.getString('SMAl'), CString("before"));
        EXPECT_FALSE(storage.hasValue('SMDe'));
        EXPECT_FALSE(storage.hasValue('SMPu'));
    }
}

TEST(SoundminerParseTests, TwelveBytesOrFewerSetNothing)
{
    // The record is 12 + 1 = 13 bytes long, the least a record with text can have. Cut to 12 bytes
    // it keeps its whole header but loses the text.
    CData block = sBlock({{"des", "x"}});
    for (UInt32 length : {0u, 1u, 12u}) {
        SCOPED_TRACE(length);
        CMetadataMap storage;
        parseSoundminerData(CData(block.getBytePtr(), length), storage);
        EXPECT_EQ(storage.getCount(), 0u);
    }
    // Leftover bytes after a whole record are ignored.
    CMetadataMap storage;
    CTagBytes withTail;
    // The tail is 12 bytes long, one short of the smallest record with text. It carries the same
    // key as the record before it, so taking it could show as a changed 'SMDe'.
    withTail << block << CTagBytes{0, 0, 0, 9, 0xA9, 'd', 'e', 's', 0, 1, 0, 0};
    parseSoundminerData(withTail, storage);
    EXPECT_EQ(storage.getString('SMDe'), CString("x"));
}

TEST(SoundminerNameTests, ShortAndQualifiedNames)
{
    struct SCase
    {
        UInt32 mItemID;
        const char* mShort;
    };
    const SCase kCases[] = {
        {'SMUI', "Universal ID"},     {'SMCo', "Composer"},    {'SMCD', "CD Title"},
        {'SMBP', "Beats Per Minute"}, {'SMTT', "Track Title"},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mShort);
        EXPECT_EQ(getSoundminerMetadataItemName(c.mItemID, false), CString(c.mShort));
        EXPECT_EQ(getSoundminerMetadataItemName(c.mItemID, true),
                  CString(c.mShort) + CString(" (Soundminer)"));
    }
    EXPECT_EQ(getSoundminerMetadataItemName('SMxx', false), CString());
    EXPECT_EQ(getSoundminerMetadataItemName('SMxx', true), CString());
    EXPECT_EQ(getSoundminerMetadataFamilyName(), CString("Soundminer"));
}

TEST(SoundminerRegistrationTests, FamilyAndItsFifteenItems)
{
    registerSoundminerFamily();
    const CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    const SMetadataFamily* family = registry.getFamilyOfItem('SMDe');
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->mFamilyID, kSoundminerFamilyID);
    EXPECT_EQ(family->mName, CString("Soundminer"));
    EXPECT_EQ(family->mCategoryBits, 128u);

    TPtrArray<const CMetadataItem*> items = registry.getItemsOfFamily(kSoundminerFamilyID, 0, 0);
    // Zero for both of the last arguments gives the family's full list.
    ASSERT_EQ(items.getCount(), 15u);
    for (UInt32 i = 0; i < items.getCount(); i++) {
        const CMetadataItem* item = items[i];
        SCOPED_TRACE(item->getName(0).getUTF8String());
        EXPECT_EQ(item->getFlags(), 6u);
        EXPECT_EQ(item->getName(1), item->getName(0) + CString(" (Soundminer)"));
        // Beats per minute is the one item held as a number; the other fourteen are strings.
        EXPECT_EQ(item->getDataTypeID(), (item->getItemID() == 'SMBP') ? UInt32('UI32') : UInt32('Strn'));
    }
    // The data type ID alone doesn't prove the item's class. The cast gives null for an item of
    // another class and also when the lookup finds none.
    EXPECT_NE(dynamic_cast<const TIntegerMetadataItem<UInt32>*>(registry.getItem('SMBP')), nullptr);
}

} // namespace
