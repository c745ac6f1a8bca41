// The 'ilst' items of hand-made files: what each atom stores, what it passes over and what it logs.
#include "media/mp4/CMP4MediaFile.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "MP4Fixtures.h"
#include "framework/CDictionaryX.h"
#include "media/MediaStartup.h"

#include <gtest/gtest.h>

#include <map>

using namespace mp4test;

namespace {

// Each test packs hand-made items into a complete sound file, has CMP4MediaFile identify it, and
// checks the info that comes back. Every read writes the same tags.m4a in the test's folder, so
// contentsOf shows only the file of the latest read.
class MP4MetadataReading : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because makeFile and pathOf work in its folder; the media
        // layer is started before any file is identified.
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }

    // The info of a file whose 'ilst' holds the items; the log of its identification in `log`.
    std::unique_ptr<CFileMediaInfo> read(std::initializer_list<Bytes> items, std::string* log = nullptr)
    {
        // Apart from 'udta' the file keeps its defaults, one AAC track of four packets, so the
        // items are all that differs between reads.
        SSoundFile file;
        file.mUdta = ilst(items);
        Bytes bytes = file.build();
        makeFile("tags.m4a", std::string(bytes.begin(), bytes.end()));
        CFileX disk(CURLX(CString(pathOf("tags.m4a")), false, 0));
        auto info = std::make_unique<CFileMediaInfo>(nullptr);
        // The capture opens just before identify and is emptied just after, so the text covers
        // that call alone, whether or not the caller asked for it.
        CLogCapture capture;
        // An ASSERT can't be used in a function that returns a value, so a failed identification
        // is recorded and the info is still returned for the caller's own checks.
        EXPECT_TRUE(CMP4MediaFile::identify(&disk, info.get(), nullptr));
        std::string text = capture.take();
        if (log != nullptr)
            *log = text;
        return info;
    }
};

// Packs values as big-endian 16-bit words: {0, 300, 400, 0} becomes 00 00 01 2C 01 90 00 00.
// Anything above 65535 would lose its upper bits in put16.
Bytes sNumbers(std::initializer_list<UInt32> values16)
{
    Bytes bytes;
    for (UInt32 value : values16)
        put16(bytes, value);
    return bytes;
}

const char* const kUnknown = "MP4 Media File - Don't know what to do with metadata ";

} // namespace

TEST_F(MP4MetadataReading, ItemsByAtom)
{
    struct SCase
    {
        const char* mName;
        Bytes mItem;
        // When nothing is to be stored, this is the ID that must stay without a value.
        UInt32 mItemID;
        const char* mValue; // null: nothing stored
        const char* mLog;   // expected log text, or null for none
    };
    // The literals are split after \xA9 because a hex escape takes in every hex digit that
    // follows: "\xA9alb" would read the 'a' as part of the escape. In the disc and track rows the
    // second word is the number and the third the total. A total of 0 leaves the number alone, and
    // disc 1 of 1 stores nothing and logs nothing. Genre numbers count from one, so 1 is Blues.
    const SCase cases[] = {
        {"album",
         textItem("\xA9"
                  "alb",
                  "Album \xC3\xA9"),
         'M4Al', "Album \xC3\xA9", nullptr},
        {"artist",
         textItem("\xA9"
                  "ART",
                  "Artist"),
         'M4Ar', "Artist", nullptr},
        {"old artist",
         textItem("\xA9"
                  "art",
                  "Artist 2"),
         'M4Ar', "Artist 2", nullptr},
        {"album artist", textItem("aART", "AA"), 'M4AA', "AA", nullptr},
        {"title",
         textItem("\xA9"
                  "nam",
                  "Title"),
         'M4Ti', "Title", nullptr},
        {"year",
         textItem("\xA9"
                  "day",
                  "2019"),
         'M4Yr', "2019", nullptr},
        {"TV network", textItem("tvnn", "Net"), 'M4T3', "Net", nullptr},
        {"TV show", textItem("tvsh", "Show"), 'M4T5', "Show", nullptr},
        {"genre number", item("gnre", 0, sNumbers({1})), 'M4Ge', "Blues", nullptr},
        {"disc of 2", item("disk", 0, sNumbers({0, 1, 2})), 'M4Di', "1 of 2", nullptr},
        {"8-byte disc", item("disk", 0, sNumbers({0, 2, 5, 0})), 'M4Di', "2 of 5", nullptr},
        {"disc of 1", item("disk", 0, sNumbers({0, 1, 1})), 'M4Di', nullptr, nullptr},
        {"track of 12", item("trkn", 0, sNumbers({0, 3, 12, 0})), 'M4Tr', "3 of 12", nullptr},
        {"track 300 of 400", item("trkn", 0, sNumbers({0, 300, 400, 0})), 'M4Tr', "300 of 400", nullptr},
        {"track of 0", item("trkn", 0, sNumbers({0, 7, 0, 0})), 'M4Tr', "7", nullptr},
        {"9-byte track", item("trkn", 0, concat({sNumbers({0, 5, 9, 0}), Bytes{0}})), 'M4Tr', "5 of 9",
         nullptr},
        {"compilation", item("cpil", 21, Bytes{1}), 'M4Cp', "Yes", nullptr},
        {"not a compilation", item("cpil", 21, Bytes{0}), 'M4Cp', nullptr, nullptr},
        {"gapless", item("pgap", 21, Bytes{1}), 'M4Ga', "Yes", nullptr},
        {"podcast", item("pcst", 21, Bytes{1}), 'M4Po', "Yes", nullptr},
        {"podcast URL, binary", item("purl", 0, Bytes{'h', 't'}), 'M4PU', "ht", nullptr},
        {"podcast URL, text", textItem("purl", "http://x"), 'M4PU', "http://x", nullptr},
        {"episode ID", item("egid", 0, Bytes{'e', '1'}), 'M4Ep', "e1", nullptr},
        {"tempo 0", item("tmpo", 21, sNumbers({0})), 'M4Tm', nullptr, nullptr},
        {"tempo 120", item("tmpo", 21, sNumbers({120})), 'M4Tm', nullptr, "'tmpo' with flags 21 and size 2"},
        {"rating", item("rtng", 21, Bytes{1}), 'M4Ra', nullptr, "'rtng' with flags 21 and size 1"},
        {"title in binary",
         item("\xA9"
              "nam",
              0, Bytes{'x'}),
         'M4Ti', nullptr, " with flags 0 and size 1"},
        {"short disc", item("disk", 0, sNumbers({0, 1})), 'M4Di', nullptr, "'disk' with flags 0 and size 4"},
        {"freeform", item("----", 1, Bytes{'x'}), 'M4Ti', nullptr, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string log;
        auto info = read({c.mItem}, &log);
        if (c.mValue != nullptr)
            EXPECT_EQ(info->getString(c.mItemID), CString(c.mValue));
        else
            EXPECT_FALSE(info->hasValue(c.mItemID));
        if (c.mLog != nullptr) {
            // The prefix and the case's own fragment are looked for separately, so a fragment may
            // leave out the atom's name, as the binary title's does.
            EXPECT_NE(log.find(kUnknown), std::string::npos) << log;
            EXPECT_NE(log.find(c.mLog), std::string::npos) << log;
        } else {
            // Only the unknown-metadata message is ruled out here; other log lines don't fail the
            // case.
            EXPECT_EQ(log.find(kUnknown), std::string::npos) << log;
        }
    }
}

TEST_F(MP4MetadataReading, OneItemFedTwiceAndTVItemsAlone)
{
    // Text and number both feed 'M4Ge', and the two orders show that the later item wins: number 3
    // gives Country when it comes last, Rock replaces it otherwise.
    auto info = read({textItem("\xA9"
                               "gen",
                               "Rock"),
                      item("gnre", 0, sNumbers({3}))});
    EXPECT_EQ(info->getString('M4Ge'), CString("Country"));
    info = read({item("gnre", 0, sNumbers({3})), textItem("\xA9"
                                                          "gen",
                                                          "Rock")});
    EXPECT_EQ(info->getString('M4Ge'), CString("Rock"));
    info = read({textItem("tvnn", "Net")});
    for (UInt32 other : {'M4T2', 'M4T4', 'M4T5', 'M4Ti'})
        EXPECT_FALSE(info->hasValue(other));
}

TEST_F(MP4MetadataReading, CoverArtIsAReferenceToTheFirstPicture)
{
    Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    Bytes png{0x89, 'P', 'N', 'G', 4, 5};
    // Built by hand because item() makes a single 'data' atom. Flags 13 go with the JPEG and 14
    // with the PNG; the count of 7 expected below, not 6, shows that the first picture was taken.
    auto covr = atom("covr", {atom("data", concat({fullBox(0, 13, {0}), jpeg})),
                              atom("data", concat({fullBox(0, 14, {0}), png}))});
    auto info = read({covr});
    CDictionaryX reference = info->getDictionary('MsCv');
    EXPECT_EQ(reference.getUInt32(CString("imageType")), UInt32('JPEG'));
    EXPECT_EQ(reference.getUInt32(CString("count")), jpeg.size());
    std::string bytes = contentsOf("tags.m4a");
    UInt64 start = reference.getUInt64(CString("start"));
    // Must stop the test on failure, since substr throws when start lies beyond the end of the
    // string.
    ASSERT_LE(start + jpeg.size(), bytes.size());
    EXPECT_EQ(bytes.substr(start, jpeg.size()), std::string(jpeg.begin(), jpeg.end()));

    // With flags 0 the image type is 0 although the bytes begin like a PNG, yet the picture is
    // still referenced with its full count of 6.
    info = read({item("covr", 0, png)});
    reference = info->getDictionary('MsCv');
    EXPECT_EQ(reference.getUInt32(CString("imageType")), 0u);
    EXPECT_EQ(reference.getUInt32(CString("count")), png.size());
}

TEST_F(MP4MetadataReading, DamagedItemsArePassedOver)
{
    // A 'data' atom too short for its header, an item without 'data', a 'data' claiming more than its
    // item: none stores anything, and the good item after them is still read.
    Bytes shortData = atom("\xA9"
                           "nam",
                           {atom("data", Bytes{0, 0, 0, 1, 0})});
    Bytes noData = atom("\xA9"
                        "alb",
                        {atom("name", Bytes{1})});
    Bytes inflated = textItem("\xA9"
                              "day",
                              "2001");
    // Byte 11 is the low byte of the inner 'data' size, after the item's own size and type. It
    // turns 20 into 240 inside an item of 28 bytes. The item's size stays right, so the next item
    // is still found, and cutting 'data' to the 20 bytes present leaves 16 of header, flags and
    // zero word, then the four of "2001".
    inflated[8 + 3] = 0xF0;
    // The good item stands last, so its value appears only if reading went on past all three
    // damaged ones.
    auto info = read({shortData, noData, inflated, textItem("aART", "After")});
    EXPECT_FALSE(info->hasValue('M4Ti'));
    EXPECT_FALSE(info->hasValue('M4Al'));
    // Cut to its item, the value is what is there.
    EXPECT_EQ(info->getString('M4Yr'), CString("2001"));
    EXPECT_EQ(info->getString('M4AA'), CString("After"));
}
