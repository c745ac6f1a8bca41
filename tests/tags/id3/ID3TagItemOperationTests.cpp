/*
 * Checks how comments, user-defined texts, user-defined URLs and attached pictures are merged,
 * stored and removed across several metadata maps. For merging, helpers serialize a record into a
 * frame body, put it in a map and hand pointers to the maps to the getCommon functions, whose
 * results are compared field by field. For storing, recording maps keep the bodies passed to
 * setData, so a test can see both the final value and whether two storages share one buffer.
 * Records obtained through create or a getter belong to the caller and are destroyed once their
 * fields or body have been read.
 */
#include "tags/id3/CID3TagMetadataItems.h"

#include "../TagTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Expected wherever providers disagree on a field, so it must differ from the real field values
// used in the cases below.
const CString kPlaceholder("<Multiple Values>");

// A value map that keeps every body it is given, to tell whether storages share one.
class CRecordingMetadataMap : public CMetadataMap
{
public:
    // Records the body before forwarding it, so the map still behaves normally. The size checks
    // below expect setDictionary and setString not to arrive here: maps prepared with those calls
    // are still required to hold exactly one recorded body afterwards.
    void setData(UInt32 itemID, const CData& value) override
    {
        mStoredBodies.push_back(value);
        CMetadataMap::setData(itemID, value);
    }

    // Bodies in call order. They stay here after the item is removed or overwritten in the map.
    std::vector<CData> mStoredBodies;
};

CMetadataMap sMapWith(UInt32 itemID, const CData& body)
{
    CMetadataMap map;
    map.setData(itemID, body);
    return map;
}

// The body is taken while the record still exists, and the record is destroyed before returning,
// so callers have only the CData to deal with.
CData sUserDefinedTextBody(const char* description, const char* text)
{
    SID3TagUserDefinedText* record = nullptr;
    SID3TagUserDefinedText::create(record, CString(description), CString(text));
    CData body = SID3TagUserDefinedText::getFrameData(*record);
    SID3TagUserDefinedText::destroy(record);
    return body;
}

CData sUserDefinedURLBody(const char* description, const char* url)
{
    SID3TagUserDefinedURL* record = nullptr;
    SID3TagUserDefinedURL::create(record, CString(description), CString(url));
    CData body = SID3TagUserDefinedURL::getFrameData(*record);
    SID3TagUserDefinedURL::destroy(record);
    return body;
}

CData sPictureBody(UInt32 imageType, const char* image, UInt32 pictureType, const char* description)
{
    SID3TagAttachedPicture* picture = nullptr;
    SID3TagAttachedPicture::create(picture, imageType, CTagBytes() << image, pictureType,
                                   CString(description));
    // Picture bodies depend on the tag version, so it is named here. ID3v2.3 is also the form the
    // picture setter is expected to store under 'APIC'.
    CData body = SID3TagAttachedPicture::getFrameData(*picture, kID3TagVersionIndexID3v23);
    SID3TagAttachedPicture::destroy(picture);
    return body;
}

// The array holds plain pointers into the vector, so the vector must outlive it and must not be
// resized meanwhile.
TPtrArray<const CMetadataValueProvider*> sProviders(const std::vector<CMetadataMap>& maps)
{
    TPtrArray<const CMetadataValueProvider*> providers;
    // Iterating by reference matters: with a copy, the stored address would point to a loop
    // variable that is gone after each pass.
    for (const CMetadataMap& map : maps)
        providers.add(&map);
    return providers;
}

// Holds language, description and text, in that order, both for the merged result and for the
// expected values.
struct SThreeFields
{
    std::string mFirst;
    std::string mSecond;
    std::string mThird;
};

// Copies the fields into strings before destroying the merged record, so the result stays valid on
// its own.
SThreeFields sCommonComments(const std::vector<CMetadataMap>& maps)
{
    SID3TagComments* common = CID3TagCommentsMetadataItem::getCommonComments(sProviders(maps), kPlaceholder);
    SThreeFields fields{common->getLanguage().getUTF8String(), common->getDescription().getUTF8String(),
                        common->getText().getUTF8String()};
    SID3TagComments::destroy(common);
    return fields;
}

} // namespace

TEST(ID3TagItemOperations, CommonCommentsKeepWhatAllProvidersAgreeOn)
{
    struct SCase
    {
        const char* mName;
        std::vector<CMetadataMap> mMaps;
        SThreeFields mExpected;
    };
    const std::string placeholder = kPlaceholder.getUTF8String();
    // Language is treated differently from the other fields: with "fra" and "deu" the first
    // provider's "fra" is expected, not the placeholder. Descriptions One, Two, One must give the
    // placeholder, since the third value matching the first must not undo the earlier difference.
    // A provider without a comment counts as having empty fields, so "A" against nothing differs
    // in text while the two empty descriptions agree.
    const SCase cases[] = {
        {"no providers", {}, {"eng", "", ""}},
        {"a provider without a comment", {CMetadataMap()}, {"eng", "", ""}},
        {"one provider",
         {sMapWith('COMM', id3CommentBody("fra", "Notes", "Bonjour"))},
         {"fra", "Notes", "Bonjour"}},
        {"equal texts, different descriptions",
         {sMapWith('COMM', id3CommentBody("fra", "One", "Same")),
          sMapWith('COMM', id3CommentBody("deu", "Two", "Same"))},
         {"fra", placeholder, "Same"}},
        {"a field that differed stays the placeholder",
         {sMapWith('COMM', id3CommentBody("eng", "One", "A")),
          sMapWith('COMM', id3CommentBody("eng", "Two", "A")),
          sMapWith('COMM', id3CommentBody("eng", "One", "A"))},
         {"eng", placeholder, "A"}},
        {"a provider without a comment differs from one with",
         {sMapWith('COMM', id3CommentBody("eng", "", "A")), CMetadataMap()},
         {"eng", "", placeholder}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SThreeFields common = sCommonComments(c.mMaps);
        EXPECT_EQ(common.mFirst, c.mExpected.mFirst);
        EXPECT_EQ(common.mSecond, c.mExpected.mSecond);
        EXPECT_EQ(common.mThird, c.mExpected.mThird);
    }
}

TEST(ID3TagItemOperations, CommonUserDefinedTextsAndURLsMergeEachField)
{
    // The two halves mirror each other: here the descriptions agree and the texts differ, while
    // the URLs further down agree and their descriptions differ. Together they show that one
    // differing field leaves the other intact.
    std::vector<CMetadataMap> texts = {sMapWith('TXXX', sUserDefinedTextBody("Mood", "Calm")),
                                       sMapWith('TXXX', sUserDefinedTextBody("Mood", "Tense"))};
    SID3TagUserDefinedText* text =
        CID3TagUserDefinedTextMetadataItem::getCommonText(sProviders(texts), kPlaceholder);
    EXPECT_EQ(text->getDescription(), CString("Mood"));
    EXPECT_EQ(text->getText(), kPlaceholder);
    SID3TagUserDefinedText::destroy(text);

    std::vector<CMetadataMap> urls = {sMapWith('WXXX', sUserDefinedURLBody("Shop", "http://a.example/")),
                                      sMapWith('WXXX', sUserDefinedURLBody("Label", "http://a.example/"))};
    SID3TagUserDefinedURL* url =
        CID3TagUserDefinedURLMetadataItem::getCommonURL(sProviders(urls), kPlaceholder);
    EXPECT_EQ(url->getDescription(), kPlaceholder);
    EXPECT_EQ(url->getURL(), CString("http://a.example/"));
    SID3TagUserDefinedURL::destroy(url);

    // Reading one provider's value, or the empty record without one.
    SID3TagUserDefinedText* none = CID3TagUserDefinedTextMetadataItem::getUserDefinedText(CMetadataMap());
    // An absent value still yields a record with empty fields, not null, and it has to be
    // destroyed like the others.
    EXPECT_TRUE(none->getDescription().isEmpty() && none->getText().isEmpty());
    SID3TagUserDefinedText::destroy(none);
}

TEST(ID3TagItemOperations, CommonPictureFallsBackToTheGivenImages)
{
    // The two fallback images differ in both bytes and type, so a result shows which one was used
    // and whether its type came along with its data.
    const CImageX noValueImage(CTagBytes() << "NO-VALUE", 'PNG ');
    const CImageX multipleImage(CTagBytes() << "MULTIPLE", 'JPEG');
    const CString multipleDescription("<Several>");
    struct SCase
    {
        const char* mName;
        std::vector<CMetadataMap> mMaps;
        UInt32 mImageType;
        const char* mImage;
        UInt32 mPictureType;
        const char* mDescription;
    };
    // Image bytes and image type are compared together: "A" as PNG and "A" as JPEG count as
    // different pictures and give the MULTIPLE image with its own JPEG type. The picture type
    // comes from the first provider, so 3 and 4 give 3. The description is merged separately:
    // "Front" and "Back" become "<Several>", yet the shared image is kept, and differing images
    // still keep a shared "Front".
    const SCase cases[] = {
        {"no providers", {}, 'PNG ', "NO-VALUE", 0, ""},
        {"no provider has a picture", {CMetadataMap(), CMetadataMap()}, 'PNG ', "NO-VALUE", 0, ""},
        {"one picture", {sMapWith('APIC', sPictureBody('JPEG', "A", 3, "Front"))}, 'JPEG', "A", 3, "Front"},
        {"same picture, different descriptions",
         {sMapWith('APIC', sPictureBody('JPEG', "A", 3, "Front")),
          sMapWith('APIC', sPictureBody('JPEG', "A", 4, "Back"))},
         'JPEG',
         "A",
         3,
         "<Several>"},
        {"different pictures",
         {sMapWith('APIC', sPictureBody('PNG ', "A", 3, "Front")),
          sMapWith('APIC', sPictureBody('PNG ', "B", 3, "Front"))},
         'JPEG',
         "MULTIPLE",
         3,
         "Front"},
        {"same bytes, different types",
         {sMapWith('APIC', sPictureBody('PNG ', "A", 3, "")),
          sMapWith('APIC', sPictureBody('JPEG', "A", 3, ""))},
         'JPEG',
         "MULTIPLE",
         3,
         ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SID3TagAttachedPicture* picture = CID3TagAttachedPictureMetadataItem::getCommonPicture(
            sProviders(c.mMaps), noValueImage, multipleImage, multipleDescription);
        EXPECT_EQ(picture->getImageType(), c.mImageType);
        EXPECT_EQ(bytesOf(picture->getImageData()), bytesOf(CTagBytes() << c.mImage));
        EXPECT_EQ(picture->getPictureType(), c.mPictureType);
        EXPECT_EQ(picture->getDescription(), CString(c.mDescription));
        SID3TagAttachedPicture::destroy(picture);
    }
}

TEST(ID3TagItemOperations, SettingAPictureLeavesOnlyTheID3v23Body)
{
    // One map starts with a picture reference under 'APIs' and the other with an older body under
    // 'API2'. Setting a new picture has to clear both forms, or a storage would hold two pictures
    // at once.
    CRecordingMetadataMap reference;
    CDictionaryX dictionary;
    dictionary.setUInt64(CString("start"), 4096);
    dictionary.setUInt32(CString("count"), 20000);
    reference.setDictionary('APIs', dictionary);
    CRecordingMetadataMap older;
    // Laid out as an ID3v2.2 picture: encoding byte, three-letter format, picture type 3, an empty
    // description ended by a zero byte, then the image bytes.
    older.setData('API2', CTagBytes{0x00} << "PNG" << UInt8(3) << UInt8(0) << "OLD");
    // Forgets the body stored during setup, so the count below covers only what setPicture writes.
    older.mStoredBodies.clear();

    SID3TagAttachedPicture* picture = nullptr;
    SID3TagAttachedPicture::create(picture, 'PNG ', CTagBytes() << "NEW", 3, CString());
    CID3TagAttachedPictureMetadataItem::setPicture(
        *picture, TPtrArray<CMetadataValueStorage*>().add(&reference).add(&older));
    for (CRecordingMetadataMap* map : {&reference, &older}) {
        EXPECT_FALSE(map->hasValue('APIs'));
        EXPECT_FALSE(map->hasValue('API2'));
        EXPECT_EQ(map->getData('APIC'),
                  SID3TagAttachedPicture::getFrameData(*picture, kID3TagVersionIndexID3v23));
        EXPECT_EQ(map->getCount(), 1u);
    }
    // Must be an assertion that ends the test, because the next check indexes element 0 of both
    // vectors.
    ASSERT_EQ(reference.mStoredBodies.size(), 1u);
    ASSERT_EQ(older.mStoredBodies.size(), 1u);
    // Equal content would not be enough here: sharing shows that the body was built once and
    // handed to both storages.
    EXPECT_TRUE(reference.mStoredBodies[0].sharesInternalsWith(older.mStoredBodies[0]));
    SID3TagAttachedPicture::destroy(picture);

    CID3TagAttachedPictureMetadataItem::removePictures(TPtrArray<CMetadataValueStorage*>().add(&reference));
    EXPECT_EQ(reference.getCount(), 0u);
    // An empty array does nothing.
    CID3TagAttachedPictureMetadataItem::setPicture(SID3TagAttachedPicture(),
                                                   TPtrArray<CMetadataValueStorage*>());
    CID3TagAttachedPictureMetadataItem::removePictures(TPtrArray<CMetadataValueStorage*>());
}

TEST(ID3TagItemOperations, SettersStoreOneBodyInEveryStorageAndRemoversRemoveIt)
{
    // The text literal is split before its final "e" because a hex escape takes in as many hex
    // digits as follow, and "\x9Fe" would be read as one escape. The non-ASCII characters also
    // test the encoding on the way through the frame body.
    SID3TagComments comments{CString("deu"), CString("Hinweis"),
                             CString("Gr\xC3\xBC\xC3\x9F"
                                     "e")};
    SID3TagUserDefinedText text{CString("Mood"), CString("Calm")};
    SID3TagUserDefinedURL url{CString("Shop"), CString("http://a.example/")};
    // Erases the record type so one loop can drive three item classes. The lambdas capture
    // nothing, which lets them convert to plain function pointers, and each must cast mRecord back
    // to the very type its row points to.
    struct SCase
    {
        UInt32 mItemID;
        CData mBody;
        void (*mSet)(const TPtrArray<CMetadataValueStorage*>& storages, const void* record);
        void (*mRemove)(const TPtrArray<CMetadataValueStorage*>& storages);
        // Points to one of the local records above, which outlive the table.
        const void* mRecord;
    };
    const SCase cases[] = {
        {'COMM', SID3TagComments::getFrameData(comments),
         [](const TPtrArray<CMetadataValueStorage*>& storages, const void* record) {
             CID3TagCommentsMetadataItem::setComments(*static_cast<const SID3TagComments*>(record), storages);
         },
         CID3TagCommentsMetadataItem::removeComments, &comments},
        {'TXXX', SID3TagUserDefinedText::getFrameData(text),
         [](const TPtrArray<CMetadataValueStorage*>& storages, const void* record) {
             CID3TagUserDefinedTextMetadataItem::setText(*static_cast<const SID3TagUserDefinedText*>(record),
                                                         storages);
         },
         CID3TagUserDefinedTextMetadataItem::removeText, &text},
        {'WXXX', SID3TagUserDefinedURL::getFrameData(url),
         [](const TPtrArray<CMetadataValueStorage*>& storages, const void* record) {
             CID3TagUserDefinedURLMetadataItem::setURL(*static_cast<const SID3TagUserDefinedURL*>(record),
                                                       storages);
         },
         CID3TagUserDefinedURLMetadataItem::removeURL, &url},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(CString::forOSType(c.mItemID).getUTF8String());
        CRecordingMetadataMap first;
        CRecordingMetadataMap second;
        // An unrelated item that must survive the removal, showing that the remover takes out just
        // its own item.
        second.setString('TIT2', CString("Take 1"));
        c.mSet(TPtrArray<CMetadataValueStorage*>().add(&first).add(&second), c.mRecord);
        EXPECT_EQ(first.getData(c.mItemID), c.mBody);
        EXPECT_EQ(second.getData(c.mItemID), c.mBody);
        ASSERT_EQ(first.mStoredBodies.size(), 1u);
        ASSERT_EQ(second.mStoredBodies.size(), 1u);
        EXPECT_TRUE(first.mStoredBodies[0].sharesInternalsWith(second.mStoredBodies[0]));

        c.mRemove(TPtrArray<CMetadataValueStorage*>().add(&first).add(&second));
        EXPECT_FALSE(first.hasValue(c.mItemID));
        EXPECT_FALSE(second.hasValue(c.mItemID));
        EXPECT_TRUE(second.hasValue('TIT2'));
        // An empty array must be accepted too; the call only has to return.
        c.mSet(TPtrArray<CMetadataValueStorage*>(), c.mRecord);
    }

    // What a setter stored reads back whole.
    CMetadataMap map;
    // Goes through the setter and the getter instead of comparing bodies, so writing and parsing
    // are checked against each other.
    CID3TagCommentsMetadataItem::setComments(comments, TPtrArray<CMetadataValueStorage*>().add(&map));
    SID3TagComments* read = CID3TagCommentsMetadataItem::getComments(map);
    EXPECT_EQ(read->getLanguage(), CString("deu"));
    EXPECT_EQ(read->getDescription(), CString("Hinweis"));
    EXPECT_EQ(read->getText(), comments.getText());
    SID3TagComments::destroy(read);
}
