/*
 * Checks a video track's descriptive record from four sides: turning sizes and rates into text and
 * back, saving to a dictionary and reading again, converting frame sizes stored in an older
 * fixed-point form, and copying. The storage and copy tests start from one filled track, so a
 * field that is dropped shows up as a difference from a default track. Equality ignores the owner
 * throughout, which is why the owner is checked separately from the contents.
 */
#include "library/CVideoTrackMediaInfo.h"

#include "LibraryTestSupport.h"
#include "framework/SDictionaryStorage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// An arbitrary non-null address with no object behind it. The tests only hand it over and compare
// it, so nothing may be read or called through it.
CFileMediaInfo* const kOwner = reinterpret_cast<CFileMediaInfo*>(0x1000);

// A track with every field set to something other than its new value.
void sFill(CVideoTrackMediaInfo& track)
{
    track.setCodecTypeID('avc1');
    track.setCodecSettings(CData("\x01\x02\x03", 3));
    track.setFrameSize(1920, 1080);
    track.setFramerate(29.97f);
    track.setBitRate(8000000);
    // The getter returns a reference, so this assignment changes the duration inside the track
    // itself.
    track.getDuration() = CTimeInfo(CTimeInfo::kFormatFrames, 300, 29.97f);
    track.setString('TIT2', CString("Title"));
}

} // namespace

TEST(VideoTrackMediaInfo, TextsOfSizeAndRate)
{
    using Track = CVideoTrackMediaInfo;
    EXPECT_EQ(Track::sFrameDimensionToString(true, 1).getUTF8String(), "1 pixel");
    EXPECT_EQ(Track::sFrameDimensionToString(true, 2).getUTF8String(), "2 pixels");
    EXPECT_EQ(Track::sFrameDimensionToString(false, 640).getUTF8String(), "640");
    // A negative dimension counts as unknown and gives empty text, not "-1 pixels".
    EXPECT_TRUE(Track::sFrameDimensionToString(true, -1).isEmpty());

    EXPECT_EQ(Track::sFrameSizeToString(true, 640, 480).getUTF8String(), "640 x 480 pixels");
    EXPECT_EQ(Track::sFrameSizeToString(false, 640, 480).getUTF8String(), "640 x 480");
    // One unknown side empties the whole text; a half-known size is not shown.
    EXPECT_TRUE(Track::sFrameSizeToString(true, 640, -1).isEmpty());
    EXPECT_TRUE(Track::sFrameSizeToString(true, -1, 480).isEmpty());

    EXPECT_EQ(Track::sFramerateToString(true, 29.97f).getUTF8String(), "29.97 fps");
    EXPECT_EQ(Track::sFramerateToString(true, 25).getUTF8String(), "25 fps");
    // Rates are rounded to two decimals, so 23.976 becomes 23.98, while 25 above is written
    // without trailing zeros.
    EXPECT_EQ(Track::sFramerateToString(false, 23.976f).getUTF8String(), "23.98");

    // A new track knows no frame rate yet.
    CVideoTrackMediaInfo track(nullptr);
    EXPECT_TRUE(track.getFramerateAsString(true).isEmpty());
    track.setFrameSize(640, 480);
    EXPECT_EQ(track.getFrameSizeAsString(true).getUTF8String(), "640 x 480 pixels");
    EXPECT_EQ(track.getFrameHeightAsString(true).getUTF8String(), "480 pixels");
}

TEST(VideoTrackMediaInfo, ParsesSizesAndRates)
{
    EXPECT_EQ(CVideoTrackMediaInfo::sFrameDimensionFromString(CString("720 pixels")), 720);
    // Empty text parses to -1, the same value that formats as empty text, so unknown survives both
    // directions.
    EXPECT_EQ(CVideoTrackMediaInfo::sFrameWidthFromString(CString()), -1);
    EXPECT_EQ(CVideoTrackMediaInfo::sFrameHeightFromString(CString("576")), 576);
    EXPECT_FLOAT_EQ(CVideoTrackMediaInfo::sFramerateFromString(CString("29.97 fps")), 29.97f);
}

TEST(VideoTrackMediaInfo, ArchiveRoundTripKeepsEveryField)
{
    CVideoTrackMediaInfo track(nullptr);
    sFill(track);
    CDictionaryX dictionary = writeToNewDictionary(track);
    EXPECT_EQ(dictionary.getUInt32(CString("codecTypeID")), UInt32('avc1'));
    EXPECT_EQ(dictionary.getData(CString("codecSettings")), CData("\x01\x02\x03", 3));

    CVideoTrackMediaInfo read(kOwner, dictionary);
    EXPECT_EQ(read.getOwner(), kOwner);
    // The two tracks have different owners here, kOwner and null, and must still be equal.
    EXPECT_TRUE(read.isEqual(track));
    EXPECT_EQ(read.getFrameWidth(), 1920);
    EXPECT_EQ(read.getFramerate(), 29.97f);
    EXPECT_EQ(read.getString('TIT2').getUTF8String(), "Title");

    // Without settings the key is left out; an empty dictionary reads the new values.
    track.setCodecSettings(CData());
    EXPECT_FALSE(writeToNewDictionary(track).containsKey(CString("codecSettings")));
    CVideoTrackMediaInfo empty(nullptr, CDictionaryX());
    EXPECT_TRUE(empty.isEqual(CVideoTrackMediaInfo(nullptr)));
    EXPECT_EQ(empty.getFramerate(), -1);
}

TEST(VideoTrackMediaInfo, OlderFixedPointFrameSizesAreConverted)
{
    struct SCase
    {
        Float32 mStored;
        Float32 mRead;
    };
    // The cases fit one rule: a value whose whole part is a multiple of 65536 is divided by 65536.
    // 41943040 / 65536 is 640, and 0.5 has whole part 0, so it is divided too; 640, 65537 and -1
    // are kept as they are.
    const SCase cases[] = {
        {41943040.0f, 640.0f},                          // 640 in 16.16
        {640.0f, 640.0f},      {0.5f, 0.5f / 65536.0f}, // the whole part is 0
        {0.0f, 0.0f},          {65537.0f, 65537.0f},    {-1.0f, -1.0f},
    };
    for (const SCase& testCase : cases) {
        CDictionaryX dictionary;
        dictionary.setFloat32(CString("frameWidth"), testCase.mStored);
        // The height stays in fixed point for every width, which shows that each dimension is
        // converted independently.
        dictionary.setFloat32(CString("frameHeight"), 41943040.0f);
        CVideoTrackMediaInfo track(nullptr, dictionary);
        EXPECT_EQ(track.getFrameWidth(), testCase.mRead) << testCase.mStored;
        EXPECT_EQ(track.getFrameHeight(), 640.0f);
    }
}

TEST(VideoTrackMediaInfo, CopiesKeepTheirOwnOwnerAndCompareWithoutIt)
{
    CVideoTrackMediaInfo original(kOwner);
    sFill(original);

    // The caller owns the clone, so the smart pointer takes it at once.
    std::unique_ptr<CVideoTrackMediaInfo> clone(original.clone());
    EXPECT_EQ(clone->getOwner(), nullptr);
    EXPECT_TRUE(clone->isEqual(original));
    EXPECT_EQ(clone->getTypeID(), UInt32('CVMI'));

    CVideoTrackMediaInfo assigned(nullptr);
    assigned = original;
    // Assignment copies the contents but leaves the target's own null owner in place.
    EXPECT_EQ(assigned.getOwner(), nullptr);
    EXPECT_TRUE(assigned.isEqual(original));
    EXPECT_EQ(assigned.getCodecSettings(), original.getCodecSettings());

    // Only the format counts for isSameDataFormat; isEqual also compares the media-info part.
    assigned.setBitRate(1);
    EXPECT_TRUE(assigned.isSameDataFormat(original));
    EXPECT_FALSE(assigned.isEqual(original));
    // Restoring the bit rate leaves the codec settings as the sole difference for the checks
    // below.
    assigned.setBitRate(original.getBitRate());
    assigned.setCodecSettings(CData("\x01", 1));
    EXPECT_FALSE(assigned.isSameDataFormat(original));
    EXPECT_FALSE(assigned.isEqual(original));
}
