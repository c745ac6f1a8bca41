/*
 * Checks the fades, loops, markers and regions that a media file's metadata holds: their trip
 * through dictionaries and an archive, defaults, descriptions, fade type table, sorting, gain and
 * copying. The tests fill the arrays with new elements or read a hand-made dictionary, run the
 * operation, then compare with literal values or with the object that was written. sFullMetadata
 * supplies the elements for the archive and sharing tests, and sStoredTime brings extreme times in
 * through the reading constructor. In the archive test the writing archive must be closed before
 * the same bytes are opened for reading.
 */
#include "library/CMediaFileMetadata.h"

#include "framework/CArchive.h"
#include "framework/SDictionaryStorage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// The fixed rate of 44100 makes the seconds easy to work out: 22050 samples are 0.5 s and 441000
// are 10 s.
CTimeInfo sMetadataSamples(SInt64 count)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, 44100);
}

// Returning a std::string lets EXPECT_EQ compare characters with a literal and print both texts on
// failure.
std::string sMetadataUTF8(const CString& text)
{
    return text.getUTF8String();
}

// A metadata with one element of each kind and recognisable values.
CMediaFileMetadata sFullMetadata()
{
    CMediaFileMetadata metadata;
    // Elements are made with new and handed over to the arrays; the tests do not delete an element
    // they have added.
    CFade* fade = new CFade();
    fade->mType = CFade::kTypeOutLogarithmic2;
    fade->mStartTime = sMetadataSamples(441000);
    fade->mDuration = sMetadataSamples(44100);
    // Bits 0, 2 and 63 are set. The top bit shows up any path that narrows the bitmap to 32 bits
    // or passes it through a floating-point number.
    fade->mChannelBitmap = 0x8000000000000005ull;
    fade->mChannelCount = 64;
    metadata.mFades.add(fade);

    CLoop* loop = new CLoop();
    loop->mType = CLoop::kTypeBackward;
    loop->mName = CString("Loop 1");
    loop->mStartTime = sMetadataSamples(100);
    loop->mDuration = sMetadataSamples(200);
    loop->mPlayCount = 3;
    metadata.mLoops.add(loop);

    CMarker* marker = new CMarker();
    marker->mName = CString("Cue");
    // The elements mix seconds, samples and frames, so the round trip has to keep the unit of a
    // time and not just its length.
    marker->mTime = CTimeInfo(1.5f);
    metadata.mMarkers.add(marker);

    CRegion* region = new CRegion();
    // False is stored by leaving the key out, so this region checks that a missing key reads back
    // as false.
    region->mIncludeInExport = false;
    region->mName = CString("Verse");
    region->mStartTime = sMetadataSamples(1000);
    region->mDuration = sMetadataSamples(2000);
    region->mSynchPoint = sMetadataSamples(1500);
    // 90 frames at 30 frames per second are 3 s. The frame count is checked again after reading.
    region->mUserTimeStamp = CTimeInfo(CTimeInfo::kFormatFrames, 90, 30);
    region->mOrigTimeStamp = CTimeInfo(7.0f);
    metadata.mRegions.add(region);
    return metadata;
}

// Seconds alone would not be enough: 44100 samples at 44100 and 30 frames at 30 are both 1 s, yet
// they differ in unit. The Float32 values are compared exactly, which works because both sides
// derive them from the same stored numbers; a NaN would fail here even against itself.
void sExpectSameTime(const CTimeInfo& read, const CTimeInfo& written)
{
    EXPECT_EQ(read.getUnit(), written.getUnit());
    EXPECT_EQ(read.getSampleRate(), written.getSampleRate());
    EXPECT_EQ(read.getFrameRate(), written.getFrameRate());
    EXPECT_EQ(read.getSecondCount(), written.getSecondCount());
}

TEST(MediaFileMetadata, ArchivesAndReadsEveryElement)
{
    CMediaFileMetadata written = sFullMetadata();
    // One key for each of the four arrays, since none of them is empty.
    EXPECT_EQ(written.getDictionary().getCount(), 4u);

    // Streamed into an archive file, as the media database stores it, and read back from it.
    CData bytes;
    {
        // The inner scope destroys the writing archive before a second one is opened on the same
        // bytes. An ASSERT ends the test at once, because nothing after a failed open or close
        // would mean anything.
        CArchive archive(&bytes, 0, 3);
        ASSERT_EQ(archive.openWriteArchive(), kNoError);
        SDictionaryStorage* storage = SDictionaryStorage::createForWriteArchive(&archive);
        // The metadata builds its dictionary with the storage of the archive and is filed under
        // one key. The reader below must ask for the same key.
        storage->getDictionary().setDictionary(CString("mediaFileMetadata"), written.getDictionary(storage));
        storage->dispose();
        ASSERT_EQ(archive.closeWriteArchive(), kNoError);
    }
    CArchive archive(&bytes);
    ASSERT_EQ(archive.openReadArchive(), kNoError);
    CMediaFileMetadata read(archive.getRootDictionary().getDictionary(CString("mediaFileMetadata")));
    // The counts are asserted, not just expected, because the code below takes element 0 of each
    // array.
    ASSERT_EQ(read.mFades.getCount(), 1u);
    ASSERT_EQ(read.mLoops.getCount(), 1u);
    ASSERT_EQ(read.mMarkers.getCount(), 1u);
    ASSERT_EQ(read.mRegions.getCount(), 1u);

    const CFade& fade = *read.mFades[0];
    EXPECT_EQ(fade.mType, UInt32(CFade::kTypeOutLogarithmic2));
    sExpectSameTime(fade.mStartTime, written.mFades[0]->mStartTime);
    // The count is checked as well, since the seconds of a time in samples are only derived from
    // it and the rate.
    EXPECT_EQ(fade.mStartTime.getSampleCount(), 441000);
    sExpectSameTime(fade.mDuration, written.mFades[0]->mDuration);
    EXPECT_EQ(fade.mChannelBitmap, 0x8000000000000005ull);
    EXPECT_EQ(fade.mChannelCount, 64);

    const CLoop& loop = *read.mLoops[0];
    EXPECT_EQ(loop.mType, UInt32(CLoop::kTypeBackward));
    EXPECT_EQ(sMetadataUTF8(loop.mName), "Loop 1");
    sExpectSameTime(loop.mStartTime, written.mLoops[0]->mStartTime);
    sExpectSameTime(loop.mDuration, written.mLoops[0]->mDuration);
    EXPECT_EQ(loop.mPlayCount, 3u);

    EXPECT_EQ(sMetadataUTF8(read.mMarkers[0]->mName), "Cue");
    sExpectSameTime(read.mMarkers[0]->mTime, written.mMarkers[0]->mTime);

    const CRegion& region = *read.mRegions[0];
    EXPECT_FALSE(region.mIncludeInExport);
    EXPECT_EQ(sMetadataUTF8(region.mName), "Verse");
    sExpectSameTime(region.mSynchPoint, written.mRegions[0]->mSynchPoint);
    sExpectSameTime(region.mUserTimeStamp, written.mRegions[0]->mUserTimeStamp);
    sExpectSameTime(region.mOrigTimeStamp, written.mRegions[0]->mOrigTimeStamp);
    EXPECT_EQ(region.mUserTimeStamp.getFrameCount(), 90);

    // The loop type is stored as a UInt8, the fade type as a UInt32.
    CDictionaryX loopDictionary = written.mLoops[0]->getDictionary();
    // The literal pins the stored value of kTypeBackward. Renumbering the loop types would change
    // the meaning of documents already written, and would fail here.
    EXPECT_EQ(loopDictionary.getNumber(CString("type")).getSInt64(), 2);
}

// An empty array leaves no key behind, so the reader has to take a missing key as an empty array.
// Both halves of that agreement are checked here.
TEST(MediaFileMetadata, WritesOnlyArraysThatHoldElements)
{
    CMediaFileMetadata metadata;
    EXPECT_EQ(metadata.getDictionary().getCount(), 0u);

    metadata.mMarkers.add(new CMarker());
    CDictionaryX dictionary = metadata.getDictionary();
    EXPECT_EQ(dictionary.getCount(), 1u);
    EXPECT_TRUE(dictionary.containsKey(CString("markers")));

    // Missing arrays read as empty ones; so do arrays of anything but dictionaries.
    CDictionaryX foreign;
    CArrayX strings;
    // The array has a count of 1, so a reader that went by the count alone would make a fade out
    // of a string.
    strings += CString("not a fade");
    foreign.setArray(CString("fades"), strings);
    CMediaFileMetadata read(foreign);
    EXPECT_EQ(read.mFades.getCount(), 0u);
    EXPECT_EQ(read.mRegions.getCount(), 0u);
}

TEST(MediaFileMetadata, ElementDefaults)
{
    // A new fade is a "Logarithmic 1" fade-in; one read without a type is a linear fade-in.
    CFade fresh;
    // The two defaults differ, so one constant cannot serve both constructors: by the table in
    // FadeTypeTable a new fade has type 0, while one read without a type has type 1.
    EXPECT_EQ(fresh.mType, UInt32(CFade::kTypeLogarithmic1));
    EXPECT_TRUE(fresh.isFadeIn());
    // The extra parentheses are needed. Without them the line would declare a function named read
    // instead of an object.
    CFade read((CDictionaryX()));
    EXPECT_EQ(read.mType, UInt32(CFade::kTypeLinear));
    EXPECT_TRUE(read.isFadeIn());
    EXPECT_EQ(read.mStartTime.getUnit(), CTimeInfo::kUnitSeconds);
    EXPECT_EQ(read.mChannelCount, 0);
    CFade out;
    out.mType = CFade::kTypeOutLinear;
    EXPECT_FALSE(out.isFadeIn());

    // A region counts as included when the key is present, whatever its value.
    CDictionaryX includedFalse;
    includedFalse.setBool(CString("includeInExport"), false);
    EXPECT_TRUE(CRegion(includedFalse).mIncludeInExport);
    EXPECT_FALSE(CRegion(CDictionaryX()).mIncludeInExport);
    CRegion region;
    EXPECT_TRUE(region.mIncludeInExport);
    EXPECT_TRUE(region.getDictionary().getBool(CString("includeInExport")));
    // Because presence alone counts on reading, false must be written as no key at all. A stored
    // false would come back as true.
    region.mIncludeInExport = false;
    EXPECT_FALSE(region.getDictionary().containsKey(CString("includeInExport")));
    // The six keys left are the name and five times: start, duration, synch point and the two time
    // stamps. They are written even though nothing has set them here.
    EXPECT_EQ(region.getDictionary().getCount(), 6u);

    // A range clone keeps the name, start and duration only.
    region.mName = CString("Chorus");
    region.mStartTime = sMetadataSamples(10);
    region.mDuration = sMetadataSamples(20);
    region.mSynchPoint = sMetadataSamples(15);
    // The clone is a separate object that belongs to the caller, hence the delete at the end of
    // the test.
    CRegion* range = region.cloneRange();
    EXPECT_EQ(sMetadataUTF8(range->mName), "Chorus");
    EXPECT_EQ(range->mStartTime.getSampleCount(), 10);
    EXPECT_EQ(range->mDuration.getSampleCount(), 20);
    // The source has its synch point at 15 samples, so 0 shows that it was not carried over.
    EXPECT_EQ(range->mSynchPoint.getSecondCount(), 0.0f);
    // The source region is set to false at this point. True therefore comes from the default of a
    // new region and is not copied.
    EXPECT_TRUE(range->mIncludeInExport);
    delete range;
}

TEST(MediaFileMetadata, Descriptions)
{
    const UInt32 kSeconds = CTimeInfo::kFormatSeconds;
    CLoop loop;
    loop.mType = CLoop::kTypeForward;
    loop.mStartTime = CTimeInfo(1.0f);
    loop.mDuration = CTimeInfo(2.5f);
    loop.mPlayCount = 2;

    // mParts is a bit mask for loops: 0x02 gives the name, 0x04 the times, 0x08 the type and 0x10
    // the play count. So 0x1E asks for these four, and 0x0A gives "Intro, Forward/Backward". In
    // the first case the empty name must not leave a comma at the front, and 0x01 on its own adds
    // no text.
    struct SCase
    {
        const char* mName;
        UInt32 mType;
        UInt32 mParts;
        const char* mText;
    } loopCases[] = {
        {"", 1, 0x1E, "(Start: 01.00, Dur: 02.50), Forward, Play count: 2"},
        {"Intro", 1, 0x1E, "Intro, (Start: 01.00, Dur: 02.50), Forward, Play count: 2"},
        {"Intro", 3, 0x0A, "Intro, Forward/Backward"},
        {"Intro", 0, 0x08, "No Loop"},
        {"Intro", 7, 0x0A, "Intro, "}, // an unknown type adds only the separator
        {"Intro", 1, 0x10, "Play count: 2"},
        {"Intro", 1, 0x01, ""},
    };
    // One loop is reused, so the times and the play count set above hold for the whole table; only
    // name and type change from case to case.
    for (const SCase& c : loopCases) {
        loop.mName = CString(c.mName);
        loop.mType = c.mType;
        // The mask is printed in decimal on failure, so 0x1E appears as 30.
        EXPECT_EQ(sMetadataUTF8(loop.getDescription(c.mParts, kSeconds)), c.mText) << c.mParts;
    }

    CRegion region;
    region.mName = CString("Verse");
    region.mStartTime = CTimeInfo(3.0f);
    region.mDuration = CTimeInfo(4.0f);
    // Regions use the bits 0x02 and 0x04 as loops do, but 0x08 stands for the export text. When
    // the flag is false, both that text and the separator before it must go.
    EXPECT_EQ(sMetadataUTF8(region.getDescription(0x0E, kSeconds)),
              "Verse, (Start: 03.00, Dur: 04.00), include in export");
    region.mIncludeInExport = false;
    EXPECT_EQ(sMetadataUTF8(region.getDescription(0x0E, kSeconds)), "Verse, (Start: 03.00, Dur: 04.00)");
    region.mName = CString();
    EXPECT_EQ(sMetadataUTF8(region.getDescription(0x0C, kSeconds)), "(Start: 03.00, Dur: 04.00)");

    CMarker marker;
    marker.mName = CString("Hit");
    // 65.25 s are 1 minute and 5.25 s. The quarter is exact in Float32, so rounding cannot disturb
    // the last digit.
    marker.mTime = CTimeInfo(65.25f);
    EXPECT_EQ(sMetadataUTF8(marker.getDescription(CTimeInfo::kFormatMinutesSeconds)), "Hit (1:05.25)");

    CFade fade;
    fade.mType = CFade::kTypeLinear;
    fade.mStartTime = CTimeInfo(1.0f);
    fade.mDuration = CTimeInfo(0.5f);
    EXPECT_EQ(sMetadataUTF8(fade.getDescription(kSeconds)), "Fade In - Linear (Start: 01.00, Dur: 00.50)");
    fade.mType = CFade::kTypeOutLogarithmic2;
    EXPECT_EQ(sMetadataUTF8(fade.getDescription(kSeconds)),
              "Fade Out - Logarithmic 2 (Start: 01.00, Dur: 00.50)");
    // This type is not in the fade table, so the name part stays empty and the text starts with
    // the space before the bracket.
    fade.mType = 0x20000;
    EXPECT_EQ(sMetadataUTF8(fade.getDescription(kSeconds)), " (Start: 01.00, Dur: 00.50)");
}

// The rows run in index order: three fade-ins, then three fade-outs. In mType the low digits
// choose the curve and 0x10000 marks a fade-out, so 0x10002 is "Fade Out - Logarithmic 2" and has
// the tag 'FaO2'. The expected direction is taken from the row position, so a row put in another
// place breaks the index < 3 checks.
TEST(MediaFileMetadata, FadeTypeTable)
{
    struct SRow
    {
        UInt32 mType;
        const char* mName;
        const char* mFullName;
        OSType mMenuTag;
        const char* mKey;
        UInt32 mMask;
    } rows[] = {
        {0x00000, "Logarithmic 1", "Fade In - Logarithmic 1", 'FaI0', "[", 0x120000},
        {0x00001, "Linear", "Fade In - Linear", 'FaI1', "[", 0x100000},
        {0x00002, "Logarithmic 2", "Fade In - Logarithmic 2", 'FaI2', "[", 0x1A0000},
        {0x10000, "Logarithmic 1", "Fade Out - Logarithmic 1", 'FaO0', "]", 0x120000},
        {0x10001, "Linear", "Fade Out - Linear", 'FaO1', "]", 0x100000},
        {0x10002, "Logarithmic 2", "Fade Out - Logarithmic 2", 'FaO2', "]", 0x1A0000},
    };
    ASSERT_EQ(CMediaFileMetadata::getFadeInfoCount(), 6u);
    for (UInt32 index = 0; index < 6; index++) {
        const SRow& row = rows[index];
        bool isFadeIn = false;
        // 99 is not a type in the table, so an output that was never written fails the comparison.
        UInt32 type = 99;
        CString name, fullName;
        EXPECT_EQ(CMediaFileMetadata::getFadeInfoAtIndex(index, &isFadeIn, &type, &name, &fullName),
                  kNoError);
        EXPECT_EQ(type, row.mType);
        EXPECT_EQ(isFadeIn, index < 3);
        EXPECT_EQ(sMetadataUTF8(name), row.mName);
        EXPECT_EQ(sMetadataUTF8(fullName), row.mFullName);
        // Outputs that are not asked for are skipped.
        EXPECT_EQ(CMediaFileMetadata::getFadeInfoAtIndex(index, nullptr, nullptr, nullptr, nullptr),
                  kNoError);

        UInt32 menuTag = 0, mask = 0;
        CString key;
        EXPECT_EQ(CMediaFileMetadata::getFadeMenuInfo(row.mType, &menuTag, &key, &mask), kNoError);
        EXPECT_EQ(menuTag, row.mMenuTag);
        EXPECT_EQ(sMetadataUTF8(key), row.mKey);
        EXPECT_EQ(mask, row.mMask);

        // The flag starts as the opposite of the expected value: false for row 0, which must come
        // back true. A call that leaves it alone is caught in both directions.
        isFadeIn = index >= 3;
        type = 99;
        EXPECT_EQ(CMediaFileMetadata::getFadeTypeForMenuTag(row.mMenuTag, &isFadeIn, &type), kNoError);
        EXPECT_EQ(type, row.mType);
        EXPECT_EQ(isFadeIn, index < 3);

        CString typeName;
        EXPECT_EQ(CMediaFileMetadata::sGetFadeTypeNames(row.mType, nullptr, &typeName, nullptr), kNoError);
        EXPECT_EQ(sMetadataUTF8(typeName), row.mName);
    }

    // Unknown types and tags: 'Core' 'Parm', and the outputs stay as they were.
    bool isFadeIn = false;
    UInt32 value = 77;
    CString text("unchanged");
    // The same variable serves as tag and mask output, and below the same text as both names, so
    // one look at each afterwards covers them. Type 3 is the first number after the three fade-in
    // curves.
    EXPECT_EQ(CMediaFileMetadata::getFadeMenuInfo(3, &value, &text, &value), kParamError);
    EXPECT_EQ(CMediaFileMetadata::getFadeTypeForMenuTag('FaI3', &isFadeIn, &value), kParamError);
    EXPECT_EQ(CMediaFileMetadata::sGetFadeTypeNames(0x10003, &isFadeIn, &text, &text), kParamError);
    EXPECT_EQ(value, 77u);
    EXPECT_FALSE(isFadeIn);
    EXPECT_EQ(sMetadataUTF8(text), "unchanged");
}

// GoogleTest runs the statement in a child process and matches the pattern against its error
// output. 6 is the first index past the six rows. Unlike an unknown type, it ends the program and
// returns no error code.
TEST(MediaFileMetadataDeathTest, FadeInfoIndexAboveFiveIsFatal)
{
    EXPECT_DEATH((void)CMediaFileMetadata::getFadeInfoAtIndex(6, nullptr, nullptr, nullptr, nullptr), "ASRT");
}

// The elements go in as 2 s, 0.5 s and 1 s. Sorting by raw counts would put 30 frames before 22050
// samples, though the frames start later, so the sort has to compare real time across units.
TEST(MediaFileMetadata, SortsByTime)
{
    CMediaFileMetadata metadata;
    // Start times in mixed units: 2 s, 0.5 s as samples, 1 s as frames.
    const CTimeInfo times[] = {CTimeInfo(2.0f), sMetadataSamples(22050),
                               CTimeInfo(CTimeInfo::kFormatFrames, 30, 30)};
    const char* names[] = {"two", "half", "one"};
    for (UInt32 i = 0; i < 3; i++) {
        CFade* fade = new CFade();
        fade->mStartTime = times[i];
        metadata.mFades.add(fade);
        CLoop* loop = new CLoop();
        loop->mName = CString(names[i]);
        loop->mStartTime = times[i];
        metadata.mLoops.add(loop);
        CMarker* marker = new CMarker();
        marker->mName = CString(names[i]);
        marker->mTime = times[i];
        metadata.mMarkers.add(marker);
        CRegion* region = new CRegion();
        region->mName = CString(names[i]);
        region->mStartTime = times[i];
        metadata.mRegions.add(region);
    }
    metadata.sortFades();
    metadata.sortLoops();
    metadata.sortMarkers();
    metadata.sortRegions();
    // The fades were given no name above, so their order is read from the start times. 0.5, 1 and
    // 2 are exact in Float32 and can be compared directly.
    std::vector<Float32> fadeStarts;
    for (UInt32 i = 0; i < 3; i++)
        fadeStarts.push_back(metadata.mFades[i]->mStartTime.getSecondCount());
    EXPECT_EQ(fadeStarts, (std::vector<Float32>{0.5f, 1.0f, 2.0f}));
    for (UInt32 i = 0; i < 3; i++) {
        const char* expected[] = {"half", "one", "two"};
        EXPECT_EQ(sMetadataUTF8(metadata.mLoops[i]->mName), expected[i]);
        EXPECT_EQ(sMetadataUTF8(metadata.mMarkers[i]->mName), expected[i]);
        EXPECT_EQ(sMetadataUTF8(metadata.mRegions[i]->mName), expected[i]);
    }
}

// A stored time as a damaged or crafted document holds it: every key present, whatever the unit.
CDictionaryX sStoredTime(UInt8 unit, SInt64 count, Float32 seconds, Float32 rate)
{
    // The same count goes under both count keys and the same rate under both rate keys, so the
    // unit decides what the time is: 0 for samples, 1 for frames, 2 for seconds, as the cases
    // below name them.
    CDictionaryX time;
    time.setUInt8(CString("usingType"), unit);
    time.setFloat32(CString("sampleRate"), rate);
    time.setFloat32(CString("frameRate"), rate);
    time.setSInt64(CString("sampleCount"), count);
    time.setSInt64(CString("frameCount"), count);
    time.setFloat32(CString("secondCount"), seconds);
    return time;
}

TEST(MediaFileMetadata, StoredTimesAtTheEndsOfTheRangeAreReadDescribedSortedAndApplied)
{
    const Float32 kLargest = std::numeric_limits<Float32>::max();
    const Float32 kInfinity = std::numeric_limits<Float32>::infinity();
    // These times strain the conversions. INT64_MAX frames at a rate of 1e-38 come to about 9.2e56
    // s, far beyond the Float32 limit of about 3.4e38, and INT64_MIN samples give the same size
    // below zero. That is why these two stand at the ends of the sorted order, outside even the
    // largest and most negative seconds.
    struct STime
    {
        const char* mName;
        CDictionaryX mTime;
    } times[] = {
        {"most samples", sStoredTime(0, INT64_MAX, 0, 48000)},
        {"fewest samples at the least rate", sStoredTime(0, INT64_MIN, 0, 1e-38f)},
        {"most frames at the least rate", sStoredTime(1, INT64_MAX, 0, 1e-38f)},
        {"no number of seconds", sStoredTime(2, 0, std::numeric_limits<Float32>::quiet_NaN(), 48000)},
        {"infinite seconds", sStoredTime(2, 0, kInfinity, 48000)},
        {"largest seconds", sStoredTime(2, 0, kLargest, 48000)},
        {"most negative seconds", sStoredTime(2, 0, -kLargest, 1e30f)},
    };
    const UInt32 kCount = sizeof(times) / sizeof(times[0]);
    CArrayX fades, loops, markers, regions;
    for (UInt32 i = 0; i < kCount; i++) {
        // One dictionary serves the four kinds: markers read "time" while the others read
        // "startTime", and keys that a kind does not use do no harm.
        CDictionaryX element;
        element.setString(CString("name"), CString(times[i].mName));
        // Even entries fade in and odd ones fade out, so both directions meet extreme times.
        element.setUInt32(CString("type"), (i % 2 == 0) ? CFade::kTypeLinear : CFade::kTypeOutLogarithmic1);
        element.setDictionary(CString("startTime"), times[i].mTime);
        // The modulo wraps round the table, so start and duration come from different cases: the
        // infinite start gets the largest duration, and the last entry takes the duration of the
        // first.
        element.setDictionary(CString("duration"), times[(i + 1) % kCount].mTime);
        element.setDictionary(CString("time"), times[i].mTime);
        element.setDictionary(CString("synchPoint"), times[(i + 2) % kCount].mTime);
        fades += element;
        loops += element;
        markers += element;
        regions += element;
    }
    CDictionaryX document;
    document.setArray(CString("fades"), fades);
    document.setArray(CString("loops"), loops);
    document.setArray(CString("markers"), markers);
    document.setArray(CString("regions"), regions);

    CMediaFileMetadata metadata(document);
    // Extreme times must not cause an element to be dropped. The loops below index up to kCount -
    // 1.
    ASSERT_EQ(metadata.mFades.getCount(), kCount);
    ASSERT_EQ(metadata.mMarkers.getCount(), kCount);
    for (UInt32 format : {0u, 3u, 6u, 9u, 12u, 0x110u, 0x1020u, 48u, 50u, 51u}) {
        for (UInt32 i = 0; i < kCount; i++) {
            // The texts are thrown away: the point is that the conversions get through these
            // values in each format.
            metadata.mFades[i]->getDescription(format);
            metadata.mLoops[i]->getDescription(0x1E, format);
            metadata.mMarkers[i]->getDescription(format);
            metadata.mRegions[i]->getDescription(0x0E, format);
        }
    }
    // Seconds that are no number, or infinite, read as 0.
    EXPECT_EQ(sMetadataUTF8(metadata.mMarkers[3]->getDescription(CTimeInfo::kFormatSeconds)),
              "no number of seconds (00.00)");
    EXPECT_EQ(sMetadataUTF8(metadata.mMarkers[4]->getDescription(CTimeInfo::kFormatSeconds)),
              "infinite seconds (00.00)");
    // The count must stay a 64-bit integer. Through Float32 it would round up to 2 to the power of
    // 63, which no longer fits.
    EXPECT_EQ(metadata.mMarkers[0]->mTime.getSampleCount(), INT64_MAX);

    // Every time compares, so the sorted order is an order.
    metadata.sortMarkers();
    metadata.sortFades();
    for (UInt32 i = 1; i < kCount; i++) {
        // Less or equal, because the NaN and the infinite case both read as 0 and tie. A NaN kept
        // as it was would compare false with anything, and sorting needs a consistent order.
        EXPECT_LE(metadata.mMarkers[i - 1]->mTime, metadata.mMarkers[i]->mTime) << i;
        EXPECT_LE(metadata.mFades[i - 1]->mStartTime, metadata.mFades[i]->mStartTime) << i;
    }
    EXPECT_EQ(sMetadataUTF8(metadata.mMarkers[0]->mName), "fewest samples at the least rate");
    EXPECT_EQ(sMetadataUTF8(metadata.mMarkers[kCount - 1]->mName), "most frames at the least rate");

    for (UInt32 i = 0; i < kCount; i++)
        for (SInt64 first : {INT64_MIN, SInt64(-8), SInt64(0), INT64_MAX - 8}) {
            // The 32 samples are 16 frames of 2 channels. A start of -8 runs across zero, and from
            // INT64_MAX - 8 a plain sum of start and frame index would overflow inside the block.
            // The fades are already sorted, so i is a sorted position and not a row of the table.
            std::vector<Float32> samples(32, 1.0f);
            metadata.mFades[i]->applyGain(samples.data(), 16, first, 2);
            for (Float32 sample : samples)
                EXPECT_TRUE((sample >= 0) && (sample <= 1)) << i << " at " << first;
        }
}

TEST(MediaFileMetadata, SharedArraysStaySeparateWhenOneChanges)
{
    // Assignment shares the arrays; a change to one side must neither delete nor alter what the other
    // side holds.
    CMediaFileMetadata original = sFullMetadata();
    CFade* originalFade = original.mFades[0];
    {
        // The copy lives in an inner scope so that its destructor runs before the original is
        // checked. If it deleted shared elements, the checks below would show it.
        CMediaFileMetadata copy;
        copy = original;
        EXPECT_EQ(copy.mFades[0], originalFade);
        // The pointer passed in is still the shared one, as the line above proves. The call must
        // take the fade out of the copy and leave the same object alive in the original.
        copy.mFades.remove(copy.mFades[0]);
        copy.mMarkers.add(new CMarker());
        EXPECT_EQ(copy.mFades.getCount(), 0u);
        EXPECT_EQ(copy.mMarkers.getCount(), 2u);
    }
    ASSERT_EQ(original.mFades.getCount(), 1u);
    EXPECT_EQ(original.mFades[0], originalFade);
    EXPECT_EQ(originalFade->mChannelCount, 64);
    EXPECT_EQ(original.mMarkers.getCount(), 1u);

    // The side that changes holds copies of the elements it kept.
    CMediaFileMetadata other(original);
    // Sharing is per array: adding a region gives this side its own regions, while the untouched
    // fades still point to the same objects.
    other.mRegions.add(new CRegion());
    EXPECT_NE(other.mRegions[0], original.mRegions[0]);
    EXPECT_EQ(sMetadataUTF8(other.mRegions[0]->mName), "Verse");
    EXPECT_EQ(other.mFades[0], originalFade);
}

} // namespace
