// The 31 fields of a track record of an iTunes library, read from an XML property list as iTunes writes it
// (numbers as integers, dates as dates, the gapless flag as a boolean), and what each becomes.
#include "jobs/itunes/ITunesTrackFields.h"

#include "framework/CXMLNode.h"
#include "library/CMetadataValueStorage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps the given members in a property list with one dictionary and parses it, so the values have
// the types the parser gives them and not ones chosen by the test. The data is passed with its
// length.
CDictionaryX sTrack(const std::string& members)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + members +
                      "</dict></plist>";
    return CXMLNode::dictionaryFromXMLPropertyList(CData(xml.data(), UInt32(xml.size())));
}

TEST(ITunesTrackFields, EachFieldBecomesItsItem)
{
    // A case is one member of a track record and the single item expected from it. mText decides
    // which getter is used; when it is null, mNumber holds the expected value.
    struct SCase
    {
        const char* mMember;
        UInt32 mItemID;
        const char* mText; // null for a number
        UInt32 mNumber;
    };
    // The gapless flag has four cases: true and the integer 1 give "Yes", false and the integer 2
    // give "No", so only 1 counts as set among the integers tried. Dates come out as the text that
    // stands in the file. With three extra cases for that flag, the 34 cases cover 31 fields.
    const SCase kCases[] = {
        {"<key>Album</key><string>Weather</string>", 'iTAl', "Weather", 0},
        {"<key>Album Artist</key><string>Sky</string>", 'iTAA', "Sky", 0},
        {"<key>Album Rating</key><integer>60</integer>", 'iTAR', nullptr, 60},
        {"<key>Artist</key><string>Clouds</string>", 'iTAr', "Clouds", 0},
        {"<key>BPM</key><integer>120</integer>", 'iTBP', nullptr, 120},
        {"<key>Comments</key><string>wet</string>", 'iTCo', "wet", 0},
        {"<key>Composer</key><string>Wind</string>", 'iTCp', "Wind", 0},
        {"<key>Date Added</key><date>2009-05-01T10:00:00Z</date>", 'iTDA', "2009-05-01T10:00:00Z", 0},
        {"<key>Date Modified</key><date>2010-01-02T03:04:05Z</date>", 'iTDM', "2010-01-02T03:04:05Z", 0},
        {"<key>Disc Count</key><integer>2</integer>", 'iTDC', nullptr, 2},
        {"<key>Disc Number</key><integer>1</integer>", 'iTDN', nullptr, 1},
        {"<key>Episode</key><string>E1</string>", 'iTEI', "E1", 0},
        {"<key>Episode Order</key><integer>4</integer>", 'iTEN', nullptr, 4},
        {"<key>Equalizer</key><string>Flat</string>", 'iTEQ', "Flat", 0},
        {"<key>Genre</key><string>Ambient</string>", 'iTGe', "Ambient", 0},
        {"<key>Grouping</key><string>Storms</string>", 'iTGr', "Storms", 0},
        {"<key>Name</key><string>Rain</string>", 'iTNa', "Rain", 0},
        {"<key>Normalization</key><integer>1234</integer>", 'iTNr', nullptr, 1234},
        {"<key>Part Of Gapless Album</key><true/>", 'iTGA', "Yes", 0},
        {"<key>Part Of Gapless Album</key><integer>1</integer>", 'iTGA', "Yes", 0},
        {"<key>Part Of Gapless Album</key><false/>", 'iTGA', "No", 0},
        {"<key>Part Of Gapless Album</key><integer>2</integer>", 'iTGA', "No", 0},
        {"<key>Rating</key><integer>80</integer>", 'iTRa', nullptr, 80},
        {"<key>Season</key><integer>3</integer>", 'iTSN', nullptr, 3},
        {"<key>Series</key><string>Seasons</string>", 'iTSh', "Seasons", 0},
        {"<key>Sort Album</key><string>Weather, The</string>", 'iTS1', "Weather, The", 0},
        {"<key>Sort Album Artist</key><string>Sky, The</string>", 'iTS2', "Sky, The", 0},
        {"<key>Sort Artist</key><string>Clouds, The</string>", 'iTS3', "Clouds, The", 0},
        {"<key>Sort Composer</key><string>Wind, The</string>", 'iTSC', "Wind, The", 0},
        {"<key>Sort Name</key><string>Rain, The</string>", 'iTSn', "Rain, The", 0},
        {"<key>Sort Series</key><string>Seasons, The</string>", 'iTSS', "Seasons, The", 0},
        {"<key>Track Count</key><integer>12</integer>", 'iTTC', nullptr, 12},
        {"<key>Track Number</key><integer>5</integer>", 'iTTN', nullptr, 5},
        {"<key>Year</key><integer>1999</integer>", 'iTYr', nullptr, 1999},
    };
    for (const SCase& fieldCase : kCases) {
        SCOPED_TRACE(fieldCase.mMember);
        // A new map for each case; a shared one would gather the items of earlier cases and the
        // count of 1 would fail from the second case on.
        CMetadataMap values;
        setITunesTrackFields(sTrack(fieldCase.mMember), values);
        // That item and nothing else.
        EXPECT_EQ(values.getCount(), 1u);
        // Stops here if the item is missing, so that its value isn't read below.
        ASSERT_TRUE(values.hasValue(fieldCase.mItemID));
        if (fieldCase.mText != nullptr)
            EXPECT_EQ(values.getString(fieldCase.mItemID).getUTF8String(), fieldCase.mText);
        else
            EXPECT_EQ(values.getUInt32(fieldCase.mItemID), fieldCase.mNumber);
    }

    // Every field of the table is among the cases.
    UInt32 count = 0;
    // The function gives the table and sets count to its length. The loop above checks the cases
    // against the table; this part goes the other way, so a field added without a case is noticed.
    const SITunesTrackField* fields = getITunesTrackFields(count);
    // The fixed number has to be changed together with the table, which also catches a field that
    // was dropped.
    EXPECT_EQ(count, 31u);
    for (UInt32 i = 0; i < count; i++) {
        // Compares by item ID, so the four gapless cases all stand for the same field and one
        // match is enough.
        bool covered = false;
        for (const SCase& fieldCase : kCases)
            covered = covered || (fieldCase.mItemID == fields[i].mItemID);
        EXPECT_TRUE(covered) << fields[i].mKey;
    }
}

// These three keys belong to a track record but are no fields of the table. The fields of the
// table are all absent here, and a count of 0 shows that an absent key leaves no item, not an
// empty text or a zero.
TEST(ITunesTrackFields, AbsentKeysAndOtherKeysSetNothing)
{
    CMetadataMap values;
    setITunesTrackFields(sTrack("<key>Track ID</key><integer>7</integer><key>Kind</key><string>MPEG</string>"
                                "<key>Location</key><string>file:///a.mp3</string>"),
                         values);
    EXPECT_EQ(values.getCount(), 0u);
}

} // namespace
