// Names of the ID3 family, its items and picture types, and the texts its values are shown as.
#include "tags/id3/CID3TagMetadataItems.h"

#include <gtest/gtest.h>

namespace {

// The image data is left empty, so the result depends on the two types and the description alone.
// The image type comes before the data and the picture type after it; both are UInt32, so swapping
// them would still compile.
CString sPictureText(UInt32 imageType, UInt32 pictureType, const char* description)
{
    SID3TagAttachedPicture picture{imageType, CData(), pictureType, CString(description)};
    return CID3TagAttachedPictureMetadataItem::getPictureAsString(picture);
}

} // namespace

TEST(ID3TagNames, ItemNamesShortQualifiedAndUnknown)
{
    EXPECT_EQ(getID3TagMetadataFamilyName(), CString("ID3 Tag"));
    struct SCase
    {
        // Four characters packed into one 32-bit value, which is why a three-letter identifier
        // needs its trailing blank to be found.
        UInt32 mItemID;
        const char* mName;
    };
    for (const SCase& test : {SCase{'TCON', "Content Type"}, SCase{'CRM ', "Encrypted Meta Frame"},
                              SCase{'TIT2', "Title/Song Name/Content Description"},
                              SCase{'WXXX', "User Defined URL"}, SCase{'AENC', "Audio Encryption"}}) {
        SCOPED_TRACE(test.mName);
        // The flag asks for the qualified form, the same name with the family's name in
        // parentheses after it.
        EXPECT_EQ(getID3TagMetadataItemName(test.mItemID, false), CString(test.mName));
        EXPECT_EQ(getID3TagMetadataItemName(test.mItemID, true), CString(test.mName) + CString(" (ID3 Tag)"));
    }
    // 'CRM' without its blank, and identifiers the family doesn't have, are nameless.
    for (UInt32 itemID : {UInt32('CRM\0'), UInt32('TDRC'), UInt32('XXXX'), UInt32(0)}) {
        EXPECT_EQ(getID3TagMetadataItemName(itemID, false), CString());
        // The qualified form of a nameless item is empty as well, not a lone " (ID3 Tag)".
        EXPECT_EQ(getID3TagMetadataItemName(itemID, true), CString());
    }
}

TEST(ID3TagNames, TwentyOnePictureTypesSharedOnce)
{
    const TPtrArray<CString*>& names = CID3TagAttachedPictureMetadataItem::getPictureTypeNames();
    // This has to be an ASSERT: the checks below index up to 0x14, which is 20, the last of 21
    // entries, and a shorter array would be read past its end.
    ASSERT_EQ(names.getCount(), 21u);
    EXPECT_EQ(*names[0], CString("Other"));
    EXPECT_EQ(*names[3], CString("Cover (Front)"));
    EXPECT_EQ(*names[0x11], CString("A Bright Colored Fish"));
    EXPECT_EQ(*names[0x14], CString("Publisher/Studio Logo"));
    // Comparing addresses shows that a second call returns the same array rather than building
    // another one. Callers therefore share it.
    EXPECT_EQ(&CID3TagAttachedPictureMetadataItem::getPictureTypeNames(), &names);
}

TEST(ID3TagDisplayTexts, Pictures)
{
    EXPECT_EQ(sPictureText('JPEG', 3, "Front"),
              CString("Front (JPEG - Cover (Front)): View/Edit by clicking icon"));
    // Both blanks disappear: the one that pads 'PNG ' to four characters and the one that would
    // separate an empty description from the parenthesis.
    EXPECT_EQ(sPictureText('PNG ', 4, ""), CString("(PNG - Cover (Back)): View/Edit by clicking icon"));
    // A type past the names shows the first one.
    EXPECT_EQ(sPictureText('PNG ', 0x21, ""), CString("(PNG - Other): View/Edit by clicking icon"));
    EXPECT_EQ(sPictureText('PNG ', 0xFF, "x"), CString("x (PNG - Other): View/Edit by clicking icon"));
    // No image type: nothing to show, whatever else the record holds.
    EXPECT_EQ(sPictureText(0, 3, "Front"), CString());
}

TEST(ID3TagDisplayTexts, CommentsUserTextsAndURLs)
{
    // The three record types share one table, because they join description and text by the same
    // rule. For display, an empty description also drops the ": ", while an empty text after
    // "Note" keeps it. For editing, an empty side is filled with its placeholder, so both parts
    // stay visible.
    struct SCase
    {
        const char* mDescription;
        const char* mText;
        bool mForEditing;
        const char* mShown;
    };
    const SCase cases[] = {
        {"", "hello", false, "hello"},
        {"Note", "hello", false, "Note: hello"},
        {"", "", false, ""},
        {"", "", true, "<DESCRIPTION>: <TEXT>"},
        {"Note", "", true, "Note: <TEXT>"},
        {"", "hello", true, "<DESCRIPTION>: hello"},
        {"Note", "", false, "Note: "},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(std::string(test.mDescription) + "|" + test.mText + "|" +
                     std::to_string(test.mForEditing));
        // The language is set to a value that none of the expected texts contains, so it would be
        // noticed if it were shown.
        SID3TagComments comments{CString("deu"), CString(test.mDescription), CString(test.mText)};
        EXPECT_EQ(CID3TagCommentsMetadataItem::getCommentsAsString(comments, test.mForEditing),
                  CString(test.mShown));
        SID3TagUserDefinedText text{CString(test.mDescription), CString(test.mText)};
        EXPECT_EQ(CID3TagUserDefinedTextMetadataItem::getTextAsString(text, test.mForEditing),
                  CString(test.mShown));
        SID3TagUserDefinedURL url{CString(test.mDescription), CString(test.mText)};
        EXPECT_EQ(CID3TagUserDefinedURLMetadataItem::getURLAsString(url, test.mForEditing),
                  CString(test.mShown));
    }
}

TEST(ID3TagDisplayTexts, CopyrightPrefixShownButNotEditedOrStored)
{
    CID3TagCopyrightMessageMetadataItem item;
    CMetadataMap map;
    // Without a stored value the prefix isn't shown on its own.
    EXPECT_EQ(item.getValueAsString(map, false), CString());
    map.setString('TCOP', CString("Example Records"));
    EXPECT_EQ(item.getValueAsString(map, false), CString("Copyright (c) Example Records"));
    EXPECT_EQ(item.getValueAsString(map, true), CString("Example Records"));

    // Storing the displayed text takes the prefix off again; otherwise the next display would show
    // it twice.
    item.setValueFromString(CString("Copyright (c) Example Records"), map);
    EXPECT_EQ(map.getString('TCOP'), CString("Example Records"));
    // The prefix is removed in the middle of a text too, together with the blank after it, which
    // leaves "2024 Label".
    item.setValueFromString(CString("2024 Copyright (c) Label"), map);
    EXPECT_EQ(map.getString('TCOP'), CString("2024 Label"));
    // The prefix is matched case by case.
    item.setValueFromString(CString("copyright (c) Label"), map);
    EXPECT_EQ(map.getString('TCOP'), CString("copyright (c) Label"));
}
