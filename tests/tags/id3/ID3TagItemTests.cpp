// The ID3 family's registration and what its items do with values.
#include "tags/id3/CID3TagMetadataItems.h"

#include "library/CMetadataRegistry.h"

#include "../TagTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <typeinfo>

namespace {

// The registry's copy; registering again replaces the copies, so each test registers once first.
const CMetadataItem* sRegisteredItem(UInt32 itemID)
{
    return CHYMetadataRegistry::getSharedRegistry().getItem(itemID);
}

// The class of the registry's copy.
const std::type_info& sClassOf(UInt32 itemID)
{
    // typeid needs the object itself to give its dynamic class; given the pointer, it would name
    // the same pointer type for any item. The pointer is dereferenced without a check, so the ID
    // must belong to a registered item.
    const CMetadataItem& item = *sRegisteredItem(itemID);
    return typeid(item);
}

// ID3TagItems and its alias ID3TagRegistration both run this SetUp before each test;
// sRegisteredItem and sClassOf depend on it, because they look items up in the shared registry.
class ID3TagItems : public ::testing::Test
{
protected:
    void SetUp() override { registerID3TagFamily(); }
};

using ID3TagRegistration = ID3TagItems;

// ID3 unsynchronisation would lengthen the pair 0xFF 0x00, so an exact comparison also shows that
// the image is stored as it is.
const CData kPNGBytes = CTagBytes() << "\x89PNG\r\n\x1A\n" << UInt8(0xFF) << UInt8(0) << "picture bytes";

} // namespace

TEST_F(ID3TagRegistration, SeventySixItemsWithTheirKindsAndFlags)
{
    const CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    const SMetadataFamily* family = registry.getFamilyOfItem('TIT2');
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->mFamilyID, UInt32('ID3 '));
    EXPECT_EQ(family->mName, CString("ID3 Tag"));
    EXPECT_EQ(family->mCategoryBits, 1u);

    TPtrArray<const CMetadataItem*> items = registry.getItemsOfFamily('ID3 ', 0, 0);
    ASSERT_EQ(items.getCount(), 76u);

    // Data type and flags by item; every item not listed is a plain string item with flags 6.
    struct SKind
    {
        UInt32 mDataType;
        UInt32 mFlags;
    };
    const SKind data{'ID3D', 0};
    const SKind sint32{'SI32', 6};
    // Only the exceptions are listed: 13 here and the 25 raw data items below make 38, which
    // leaves 38 of the 76 items as plain strings.
    std::map<UInt32, SKind> kinds = {
        {'APIC', {'ID3P', 10}}, {'COMM', {'ID3C', 14}}, {'TXXX', {'ID3T', 10}}, {'WXXX', {'ID3U', 10}},
        {'TYER', {'UI32', 6}},  {'TBPM', sint32},       {'TCMP', sint32},       {'TDAT', sint32},
        {'TDLY', sint32},       {'TIME', sint32},       {'TLEN', sint32},       {'TORY', sint32},
        {'TSIZ', sint32},
    };
    for (UInt32 itemID : {'AENC', 'COMR', 'CRM ', 'ENCR', 'EQUA', 'ETCO', 'GEOB', 'GRID', 'IPLS',
                          'LINK', 'MCDI', 'MLLT', 'OWNE', 'PCNT', 'POPM', 'POSS', 'PRIV', 'RBUF',
                          'RVAD', 'RVRB', 'SYLT', 'SYTC', 'UFID', 'USER', 'USLT'})
        kinds.emplace(UInt32(itemID), data);
    // emplace leaves an existing key alone, so an ID listed twice would make the count fall below
    // 38 and stop the test here.
    ASSERT_EQ(kinds.size(), 38u);

    std::map<UInt32, const CMetadataItem*> byID;
    for (UInt32 index = 0; index < items.getCount(); index++)
        byID[items[index]->getItemID()] = items[index];
    // Items with the same ID would overwrite each other in byID, so 76 entries prove 76 different
    // IDs.
    ASSERT_EQ(byID.size(), 76u);
    EXPECT_EQ(byID.count('CRM '), 1u);
    for (const auto& [itemID, item] : byID) {
        SCOPED_TRACE(CString::forOSType(itemID).getUTF8String());
        // An empty name ends the test here, because two empty names would compare equal below.
        ASSERT_FALSE(getID3TagMetadataItemName(itemID, false).isEmpty());
        EXPECT_EQ(item->getName(0), getID3TagMetadataItemName(itemID, false));
        EXPECT_EQ(item->getName(1), getID3TagMetadataItemName(itemID, true));
        auto kind = kinds.find(itemID);
        SKind expected = (kind != kinds.end()) ? kind->second : SKind{'Strn', 6};
        EXPECT_EQ(item->getDataTypeID(), expected.mDataType);
        EXPECT_EQ(item->getFlags(), expected.mFlags);
    }
}

TEST_F(ID3TagRegistration, PlainKindsAreKeptAsBaseItemsAndTheOthersAsThemselves)
{
    // The registry keeps clones: string and integer items become the plain kinds, which is all they are.
    EXPECT_EQ(sClassOf('TIT2'), typeid(CStringMetadataItem));
    EXPECT_EQ(sClassOf('WOAR'), typeid(CStringMetadataItem));
    // typeid compares exact classes, so an item of a class derived from the integer item would
    // fail here.
    EXPECT_EQ(sClassOf('TBPM'), typeid(TIntegerMetadataItem<SInt32>));
    EXPECT_EQ(sClassOf('TYER'), typeid(TIntegerMetadataItem<UInt32>));
    // The others keep what they show and store.
    EXPECT_EQ(sClassOf('PRIV'), typeid(CID3TagDataMetadataItem));
    EXPECT_EQ(sClassOf('APIC'), typeid(CID3TagAttachedPictureMetadataItem));
    EXPECT_EQ(sClassOf('COMM'), typeid(CID3TagCommentsMetadataItem));
    EXPECT_EQ(sClassOf('TCOP'), typeid(CID3TagCopyrightMessageMetadataItem));
    EXPECT_EQ(sClassOf('TCON'), typeid(CID3TagContentTypeMetadataItem));
    EXPECT_EQ(sClassOf('TMED'), typeid(CID3TagMediaTypeMetadataItem));
    EXPECT_EQ(sClassOf('TXXX'), typeid(CID3TagUserDefinedTextMetadataItem));
    EXPECT_EQ(sClassOf('WXXX'), typeid(CID3TagUserDefinedURLMetadataItem));
}

TEST_F(ID3TagItems, CopyingAReferencedPictureReadsTheSourceFile)
{
    SID3TagAttachedPicture picture{'PNG ', kPNGBytes, 3, CString("Front")};
    CData body = SID3TagAttachedPicture::getFrameData(picture, kID3TagVersionIndexID3v23);
    // The body starts at offset 10, behind the ten digits, and other bytes follow it. A copy with
    // a wrong start or count would therefore pick up digits or the tail, or lose bytes of its own.
    CData file = CTagBytes() << "0123456789" << body << "tail";

    CFileBackedMetadataMap source(file);
    CDictionaryX reference;
    reference.setUInt64(CString("start"), 10);
    reference.setUInt32(CString("count"), body.getLength());
    reference.setSInt32(CString("imageType"), 'PNG ');
    reference.setSInt32(CString("attachedPictureType"), 3);
    reference.setString(CString("description"), CString("Front"));
    // Version index 1 stands for the ID3v2.3 layout, the one the body was built in above.
    reference.setSInt32(CString("id3TagVersion"), 1);
    source.setDictionary('APIs', reference);

    const CMetadataItem* item = sRegisteredItem('APIC');
    ASSERT_TRUE(item->hasValue(source));
    // The text comes from the reference alone.
    EXPECT_EQ(item->getValueAsString(source, false),
              CString("Front (PNG - Cover (Front)): View/Edit by clicking icon"));
    // hasValue and getValueAsString have both run by now, and neither has read the file.
    EXPECT_EQ(source.mReads, 0u);

    CMetadataMap target;
    // The target starts with an older picture in the ID3v2.2 layout: encoding 0, the three-letter
    // format, picture type 3, an empty description, then the image. The copy has to remove it, or
    // the target would hold two pictures at once.
    target.setData('API2', CTagBytes{0} << "JPG" << UInt8(3) << UInt8(0) << "old");
    item->copyValue(source, target);
    EXPECT_EQ(source.mReads, 1u);
    EXPECT_FALSE(target.hasValue('API2'));
    EXPECT_FALSE(target.hasValue('APIs'));
    EXPECT_EQ(bytesOf(target.getData('APIC')), bytesOf(body));

    CMetadataMap none;
    EXPECT_FALSE(item->hasValue(none));
    EXPECT_EQ(item->getValueAsString(none, true), CString());
    // The caller owns the sort record and deletes it. The cast relies on this item sorting by
    // text, which makes the record a CString one.
    SMetadataValueProviderInfo* record = item->newSortRecord(target);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(static_cast<TMetadataValueProviderInfo<CString>*>(record)->mValue,
              CString("Front (PNG - Cover (Front)): View/Edit by clicking icon"));
    delete record;
    EXPECT_EQ(item->getSortCompareProc(), nullptr);
}

TEST_F(ID3TagItems, TypedCommentIsEnglishWithoutDescription)
{
    const CMetadataItem* item = sRegisteredItem('COMM');
    CMetadataMap map;
    // The old comment has another language and a description, so the check after typing shows that
    // both are replaced and not kept beside the new text.
    map.setData('COMM', SID3TagComments::getFrameData(
                            SID3TagComments{CString("deu"), CString("Note"), CString("x")}));
    EXPECT_EQ(item->getValueAsString(map, false), CString("Note: x"));

    item->setValueFromString(CString("hello"), map);
    // The body is the encoding byte 0, the language, an empty description with its terminator, and
    // the text with its own terminator.
    EXPECT_EQ(bytesOf(map.getData('COMM')),
              bytesOf(CTagBytes{0} << "eng" << UInt8(0) << "hello" << UInt8(0)));
    EXPECT_EQ(item->getValueAsString(map, false), CString("hello"));
    EXPECT_EQ(item->getValueAsString(map, true), CString("<DESCRIPTION>: hello"));

    // An editor is filled with placeholders for the empty parts; they never become the comment's text.
    const struct
    {
        const char* mTyped;
        const char* mText;
    } typed[] = {
        {"<DESCRIPTION>: hello, world", "hello, world"},
        {"<DESCRIPTION>: <TEXT>", ""},
        {"<TEXT>", ""},
        {"<DESCRIPTION>:no blank", "<DESCRIPTION>:no blank"},
        {"a <DESCRIPTION>: b <TEXT>", "a <DESCRIPTION>: b <TEXT>"},
    };
    // Only a leading "<DESCRIPTION>: " with its blank is dropped, and "<TEXT>" counts as empty
    // only when nothing else remains. "<DESCRIPTION>: <TEXT>" thus ends as an empty comment, while
    // the same marks inside a sentence stay.
    for (const auto& each : typed) {
        SCOPED_TRACE(each.mTyped);
        item->setValueFromString(CString(each.mTyped), map);
        EXPECT_EQ(bytesOf(map.getData('COMM')),
                  bytesOf(CTagBytes{0} << "eng" << UInt8(0) << each.mText << UInt8(0)));
    }
    item->setValueFromString(CString("hello"), map);

    // Copying a comment copies its body as it is.
    CMetadataMap copy;
    item->copyValue(map, copy);
    EXPECT_EQ(bytesOf(copy.getData('COMM')), bytesOf(map.getData('COMM')));
}

TEST_F(ID3TagItems, UserTextsAndURLsShowButAreNotTyped)
{
    const CMetadataItem* text = sRegisteredItem('TXXX');
    const CMetadataItem* url = sRegisteredItem('WXXX');
    CMetadataMap map;
    map.setData('TXXX', SID3TagUserDefinedText::getFrameData(
                            SID3TagUserDefinedText{CString("Mood"), CString("calm")}));
    map.setData('WXXX', SID3TagUserDefinedURL::getFrameData(
                            SID3TagUserDefinedURL{CString(), CString("http://a.b/")}));
    EXPECT_EQ(text->getValueAsString(map, false), CString("Mood: calm"));
    EXPECT_EQ(url->getValueAsString(map, true), CString("<DESCRIPTION>: http://a.b/"));

    // Typing into these two items changes nothing: the TXXX body is compared byte by byte with
    // this copy, the WXXX one through the text it shows.
    CData before = map.getData('TXXX');
    text->setValueFromString(CString("typed"), map);
    url->setValueFromString(CString("typed"), map);
    EXPECT_EQ(bytesOf(map.getData('TXXX')), bytesOf(before));
    EXPECT_EQ(url->getValueAsString(map, false), CString("http://a.b/"));
}

TEST_F(ID3TagItems, NumbersRawDataGenresAndMediaTypes)
{
    CMetadataMap map;
    const CMetadataItem* bpm = sRegisteredItem('TBPM');
    EXPECT_EQ(bpm->getValueAsString(map, false), CString());
    // With placeholders asked for, a missing number shows as 0, but nothing is stored for it.
    EXPECT_EQ(bpm->getValueAsString(map, true), CString("0"));
    bpm->setValueFromString(CString("120"), map);
    EXPECT_EQ(map.getSInt32('TBPM'), 120);
    EXPECT_EQ(bpm->getValueAsString(map, false), CString("120"));
    // Empty text removes the number instead of storing 0, so the item counts as having no value
    // again.
    bpm->setValueFromString(CString(), map);
    EXPECT_FALSE(map.hasValue('TBPM'));

    const CMetadataItem* year = sRegisteredItem('TYER');
    year->setValueFromString(CString("1999"), map);
    EXPECT_EQ(map.getUInt32('TYER'), 1999u);

    const CMetadataItem* priv = sRegisteredItem('PRIV');
    map.setData('PRIV', CTagBytes() << "owner" << UInt8(0) << "secret");
    EXPECT_TRUE(priv->hasValue(map));
    EXPECT_EQ(priv->getValueAsString(map, false), CString());
    // Raw data has no text form, not even a placeholder, although hasValue reports it and
    // copyValue carries its bytes over.
    EXPECT_EQ(priv->getValueAsString(map, true), CString());
    CMetadataMap copy;
    priv->copyValue(map, copy);
    EXPECT_EQ(bytesOf(copy.getData('PRIV')), bytesOf(map.getData('PRIV')));

    const CMetadataItem* genre = sRegisteredItem('TCON');
    EXPECT_EQ(genre->getValueAsString(map, false), CString());
    map.setString('TCON', CString("(17)"));
    EXPECT_EQ(genre->getValueAsString(map, false), CString("Rock"));
    // The typed "rock" is not matched with the genre shown as "Rock": it is stored as "(255)",
    // which reads back as "Unknown".
    genre->setValueFromString(CString("rock"), map);
    EXPECT_EQ(map.getString('TCON'), CString("(255)"));
    EXPECT_EQ(genre->getValueAsString(map, false), CString("Unknown"));
    // Unlike TBPM above, empty text does not remove the value; TCON still holds "(255)"
    // afterwards.
    genre->setValueFromString(CString(), map);
    EXPECT_EQ(map.getString('TCON'), CString("(255)"));

    const CMetadataItem* medium = sRegisteredItem('TMED');
    // The known medium goes into parentheses, and the remark's own opening parenthesis is doubled
    // so that it isn't read as another reference. "CD (DDD)" becomes "(CD) ((DDD)" and is shown as
    // typed again.
    medium->setValueFromString(CString("CD (DDD)"), map);
    EXPECT_EQ(map.getString('TMED'), CString("(CD) ((DDD)"));
    EXPECT_EQ(medium->getValueAsString(map, false), CString("CD (DDD)"));
    // Genre names are what the rows sort by.
    map.setString('TCON', CString("(17)"));
    SMetadataValueProviderInfo* record = genre->newSortRecord(map);
    EXPECT_EQ(static_cast<TMetadataValueProviderInfo<CString>*>(record)->mValue, CString("Rock"));
    delete record;
}
