/*
 * Builds 128-byte ID3v1 blocks from field values, parses them into a metadata map and checks which
 * items appear under their ID3v2 identifiers. Most tests are tables of cases that pass through
 * sParsed, and sStoredString then keeps a missing item apart from an empty one. Texts are
 * converted from ISO Latin 1, while year, track and genre are left out when their bytes mean "not
 * set". Byte 125 decides whether byte 126 is a track number or the end of a longer comment.
 */
#include "tags/id3/ID3TagReader.h"

#include "ID3TagBuilding.h"
#include "library/CMetadataValueStorage.h"
#include "tags/id3/CID3TagMetadataItems.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct SStored
{
    std::optional<std::string> mString;
    std::optional<UInt32> mYear;
};

// An absent item gives nullopt and a stored empty text gives "", so a test can tell the two apart.
SStored sStoredString(const CMetadataMap& map, UInt32 itemID)
{
    SStored stored;
    if (map.hasValue(itemID))
        stored.mString = map.getString(itemID).getUTF8String();
    return stored;
}

CMetadataMap sParsed(const SID3v1Fields& fields)
{
    CMetadataMap map;
    parseID3v1Tag(id3v1Block(fields), map);
    return map;
}

} // namespace

TEST(ID3v1Tag, TextFieldsEndAtTheFirstNULAndKeepTheirBlanks)
{
    struct SCase
    {
        const char* mName;
        std::string mTitle;
        std::string mExpected;
    };
    // Padding blanks stay, so "Hello" with 25 blanks comes back 30 letters long. A title of NULs
    // is still stored, as an empty string.
    const SCase cases[] = {
        {"five letters and NULs", "Hello", "Hello"},
        {"blanks are kept", "Hello   " + std::string(22, ' '), "Hello" + std::string(25, ' ')},
        {"all NUL", "", ""},
        {"thirty letters", std::string(30, 'x'), std::string(30, 'x')},
        {"text after a NUL is not read", std::string("Hi\0there", 8), "Hi"},
        // Fields are ISO Latin 1: an accented title keeps its letters.
        {"ISO Latin 1", "Caf\xE9 \xC0 la carte", "Caf\xC3\xA9 \xC3\x80 la carte"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The last three values are byte 125, the track and the genre, where 255 stands for none.
        CMetadataMap map = sParsed({c.mTitle, "Artist", "Album", "", "", 0, 0, 255});
        EXPECT_EQ(sStoredString(map, 'TIT2').mString, c.mExpected);
        EXPECT_EQ(sStoredString(map, 'TPE1').mString, "Artist");
        EXPECT_EQ(sStoredString(map, 'TALB').mString, "Album");
    }
}

TEST(ID3v1Tag, YearTrackAndGenreAreStoredOnlyWhenSet)
{
    struct SCase
    {
        const char* mName;
        SID3v1Fields mFields;
        std::optional<UInt32> mYear;
        std::optional<std::string> mTrack;
        std::optional<std::string> mGenre;
    };
    // Zeros and blanks both mean no year. Track 99 is stored, but 100 in the "blank year" row is
    // not. Of the genres tried, 255 alone is left out: 0 and 254 become "(0)" and "(254)".
    const SCase cases[] = {
        {"nothing set", {"", "", "", "0000", "", 0, 0, 255}, std::nullopt, std::nullopt, std::nullopt},
        {"blank year", {"", "", "", "    ", "", 0, 100, 255}, std::nullopt, std::nullopt, std::nullopt},
        {"1999, track 5, genre 17", {"", "", "", "1999", "", 0, 5, 17}, 1999u, "5", "(17)"},
        // ID3v1.0: byte 125 is comment text, and so is byte 126 after it.
        {"track with byte 125 set", {"", "", "", "", "", 'x', 5, 0}, std::nullopt, std::nullopt, "(0)"},
        {"track 99", {"", "", "", "", "", 0, 99, 254}, std::nullopt, "99", "(254)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMetadataMap map = sParsed(c.mFields);
        EXPECT_EQ(map.hasValue('TYER') ? std::optional<UInt32>(map.getUInt32('TYER')) : std::nullopt,
                  c.mYear);
        EXPECT_EQ(sStoredString(map, 'TRCK').mString, c.mTrack);
        EXPECT_EQ(sStoredString(map, 'TCON').mString, c.mGenre);
    }
}

TEST(ID3v1Tag, ACommentBecomesACommentFrameBody)
{
    // A comment of nothing but white space leaves no item, unlike an empty title, which is stored.
    EXPECT_FALSE(sParsed({"", "", "", "", std::string(29, ' ')}).hasValue('COMM'));
    EXPECT_FALSE(sParsed({"", "", "", "", " \t\r\n"}).hasValue('COMM'));

    CMetadataMap map = sParsed({"", "", "", "", "  Recorded live \xE0 Paris  "});
    SID3TagComments* comments = CID3TagCommentsMetadataItem::getComments(map);
    // An ID3v1 block has no language field, so the reader supplies "eng".
    EXPECT_EQ(comments->getLanguage(), CString("eng"));
    // No description: the comment shows, and travels to other formats, as its text alone.
    EXPECT_TRUE(comments->getDescription().isEmpty());
    EXPECT_EQ(CID3TagCommentsMetadataItem::getCommentsAsString(*comments, false),
              CString("Recorded live \xC3\xA0 Paris"));
    // Blanks around a comment are trimmed, whereas text fields such as the title keep theirs.
    EXPECT_EQ(comments->getText(), CString("Recorded live \xC3\xA0 Paris"));
    SID3TagComments::destroy(comments);
}

TEST(ID3v1Tag, AnID3v10CommentRunsOverTheTrackBytes)
{
    struct SCase
    {
        const char* mName;
        SID3v1Fields mFields;
        std::string mComment;
        std::optional<std::string> mTrack;
    };
    // The letters y and z are bytes 125 and 126. With byte 125 set, both join the 28 letters
    // before them and no track is stored; a zero in byte 126 then ends the comment after 29.
    const SCase cases[] = {
        // ID3v1.0: 30 bytes of comment, the last two taken for no track number.
        {"ID3v1.0 comment of 30 letters",
         {"", "", "", "", std::string(28, 'c'), 'y', 'z', 255},
         std::string(28, 'c') + "yz",
         std::nullopt},
        {"ID3v1.0 comment ending at byte 126",
         {"", "", "", "", std::string(28, 'c'), '!', 0, 255},
         std::string(28, 'c') + "!",
         std::nullopt},
        // ID3v1.1: byte 125 zero, byte 126 the track.
        {"ID3v1.1", {"", "", "", "", "Note", 0, 7, 255}, "Note", "7"},
        // Both zero: an ID3v1.0 comment that ends early, no track.
        {"no track", {"", "", "", "", "Note", 0, 0, 255}, "Note", std::nullopt},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMetadataMap map = sParsed(c.mFields);
        SID3TagComments* comments = CID3TagCommentsMetadataItem::getComments(map);
        EXPECT_EQ(comments->getText().getUTF8String(), c.mComment);
        // getComments hands over an object that the caller has to destroy, here once per case.
        SID3TagComments::destroy(comments);
        EXPECT_EQ(sStoredString(map, 'TRCK').mString, c.mTrack);
    }
}

TEST(ID3v1Tag, AShortBlockIsIgnored)
{
    CData block = id3v1Block({"Title", "", "", "1999", "", 0, 5, 17});
    CMetadataMap map;
    // One byte short of 128, the block is ignored as a whole, even though its title and year are
    // there to read.
    parseID3v1Tag(CData(block.getBytePtr(), 127), map);
    EXPECT_EQ(map.getCount(), 0u);
}
