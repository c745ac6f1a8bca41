/*
 * Checks the broadcast extension chunk of WAVE files in both directions: building a body from
 * metadata items and parsing a body back into them. The build tests run under a fixed clock, time
 * zone and serial counter, which are process-wide and therefore restored afterwards. The builder
 * writes the time reference little-endian, as the file stores it, while the parser expects it
 * big-endian, so round trips swap those eight bytes in between. Offsets in the checks are byte
 * positions in the body: description 0, originator 256, its reference 288, date 320, time 330,
 * time reference 338. The last tests exchange files with an external program to confirm the layout
 * independently.
 */
#include "tags/bwf/BroadcastExtension.h"

#include "../../TemporaryFolder.h"
#include "../TagTestSupport.h"

#include "framework/CMacOSApplication.h"
#include "library/CFileMediaInfo.h"
#include "library/CMetadataRegistry.h"
#include "library/CNumericMetadataItems.h"
#include "platform/Calendar.h"
#include "toolbox/Date.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include <sys/wait.h>

namespace {

// Seconds between 1970-01-01 and 2001-01-01.
constexpr Float64 kUnixTimeOf2001 = 978307200;

// Keeps zero bytes, since the length is given, so comparisons also cover the padding of a field.
// The range is not checked: offset plus size must lie within the body.
std::string sBodyField(const CData& body, UInt32 offset, UInt32 size)
{
    const char* bytes = static_cast<const char*>(body.getBytePtr()) + offset;
    return std::string(bytes, size);
}

// Starts at the highest byte, the last one, and shifts each lower byte in behind it: 80 BB
// followed by six zeros becomes 0xBB, then 0xBB80, which is 48000.
UInt64 sBodyLittleEndian64(const CData& body, UInt32 offset)
{
    const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr()) + offset;
    UInt64 value = 0;
    for (UInt32 i = 8; i > 0; i--)
        value = (value << 8) | bytes[i - 1];
    return value;
}

// The body with its time reference turned from little- to big-endian, as the WAVE reader hands it over.
CData sSwappedTimeReference(const CData& body)
{
    CData swapped(body.getBytePtr(), body.getLength());
    UInt8* bytes = static_cast<UInt8*>(swapped.getMutableBytePtr()) + kBroadcastExtensionTimeReferenceOffset;
    // Reversal is its own inverse, so the same step serves bodies we built and bodies taken from a
    // file.
    std::reverse(bytes, bytes + 8);
    return swapped;
}

// Fixes the clock and the time zone for a test, and puts both back afterwards.
class BroadcastExtensionClock : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        // An unset TZ and an empty one mean different zones, so whether it was set is kept apart
        // from its text.
        mHadZone = (zone != nullptr);
        // Copied into a string, because the pointer from getenv may no longer be valid once setenv
        // changes the variable.
        mPreviousZone = mHadZone ? zone : "";
        // India is 5:30 ahead of UTC all year: a date or time taken in UTC shows at once.
        setenv("TZ", "Asia/Kolkata", 1);
        // Makes the C library take up the changed variable; local time conversions could otherwise
        // go on using the old zone.
        tzset();
        // 2024-03-05 08:37:09 UTC is 14:07:09 in India.
        std::tm utc{};
        // The tm fields count years from 1900 and months from 0, so 124 and 2 stand for March
        // 2024.
        utc.tm_year = 2024 - 1900;
        utc.tm_mon = 2;
        utc.tm_mday = 5;
        utc.tm_hour = 8;
        utc.tm_min = 37;
        utc.tm_sec = 9;
        // timegm reads the fields as UTC whatever TZ says. It gives 1709627829, and taking off the
        // offset to 2001 leaves 731320629 seconds.
        mNow = Float64(timegm(&utc)) - kUnixTimeOf2001;
        setCurrentUniversalTime(mNow);
        mSavedCounter = getBroadcastExtensionSerialCounter();
    }
    void TearDown() override
    {
        // The counter advances with each body built, so without this later tests would depend on
        // which tests ran before them.
        setBroadcastExtensionSerialCounter(mSavedCounter);
        if (mHadZone)
            setenv("TZ", mPreviousZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        // The clock goes back to the platform's present time instead of a saved value, which would
        // be out of date by now.
        setCurrentUniversalTime(platform::getAbsoluteTime());
    }

    Float64 mNow = 0;

private:
    bool mHadZone = false;
    std::string mPreviousZone;
    UInt32 mSavedCounter = 0;
};

using BroadcastExtensionBuildTests = BroadcastExtensionClock;

TEST_F(BroadcastExtensionBuildTests, OriginatorReferenceHasCountryBlanksLocalTimeAndCounterDigits)
{
    struct SCase
    {
        UInt32 mCounter;
        const char* mDigits;
    };
    // A digit i is taken from counter + i, so a later digit only changes across a carry.
    const SCase kCases[] = {
        {987, "789000000"},
        {19, "920000000"},
        {123456789, "997654321"},
    };
    // An empty map, so that the fields come from the builder's defaults.
    CMetadataMap provider;
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mCounter);
        setBroadcastExtensionSerialCounter(c.mCounter);
        CData body = buildBroadcastExtensionChunk(provider, CString(), 48000, 48000);
        ASSERT_EQ(body.getLength(), kBroadcastExtensionBodySize);
        // The field is full to its 32 bytes: country and blanks take 17, the local time 6 and the
        // digits 9, which leaves no terminating zero.
        EXPECT_EQ(sBodyField(body, 288, 32), std::string("US               140709") + c.mDigits);
        EXPECT_EQ(getBroadcastExtensionSerialCounter(), c.mCounter + 9);
    }

    // The next body goes on from the counter plus 9.
    setBroadcastExtensionSerialCounter(987);
    (void)buildBroadcastExtensionChunk(provider, CString(), 48000, 48000);
    CData second = buildBroadcastExtensionChunk(provider, CString(), 48000, 48000);
    // The first body moved the counter from 987 to 996, so the digits are 6 from 996, 9 from 997,
    // 9 from 998 and zeros after that. They start at 311, which is 288 plus 17 plus 6.
    EXPECT_EQ(sBodyField(second, 311, 9), "699000000");
}

TEST_F(BroadcastExtensionBuildTests, DefaultDateAndTimeAreTheLocalOnes)
{
    CMetadataMap provider;
    CData body = buildBroadcastExtensionChunk(provider, CString(), 48000, 48000);
    EXPECT_EQ(sBodyField(body, 320, 10), "2024-03-05");
    // UTC would give 08:37:09 here, so this line proves that the zone is applied.
    EXPECT_EQ(sBodyField(body, 330, 8), "14:07:09");

    // Given texts replace the clock. The date is cut to its 10 bytes with no room for a
    // terminator, while a time shorter than 8 bytes is filled up with zeros.
    provider.setString('BEOD', CString("1999-12-31 and more"));
    provider.setString('BEOT', CString("23:59"));
    body = buildBroadcastExtensionChunk(provider, CString(), 48000, 48000);
    EXPECT_EQ(sBodyField(body, 320, 10), "1999-12-31");
    // The explicit length is needed because a string made from the literal alone would stop at its
    // first zero byte.
    EXPECT_EQ(sBodyField(body, 330, 8), std::string("23:59\0\0\0", 8));
}

TEST_F(BroadcastExtensionBuildTests, TextFieldsAreCutAndEndWithZeros)
{
    struct SCase
    {
        const char* mName;
        std::string mDescription;
        std::string mComment;
        std::string mExpectedDescription;
    };
    std::string longText(300, 'd');
    // 127 two-byte characters are 254 bytes; one more would pass 255 bytes, and half of it would leave the
    // field unreadable as UTF-8.
    std::string accents;
    // 130 characters make 260 bytes, more than the field holds, so the cut has to fall somewhere
    // inside this text.
    for (int i = 0; i < 130; i++)
        accents += "\xC3\xA9";
    const SCase kCases[] = {
        {"300 characters keep 255 bytes", longText, "", longText.substr(0, 255)},
        {"no description and no comment", "", "", ""},
        {"the comment stands in", "", "From the session", "From the session"},
        {"the description wins", "Rain on tin", "From the session", "Rain on tin"},
        {"whole characters only", accents, "", accents.substr(0, 254)},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mName);
        CMetadataMap provider;
        // An empty description is left out altogether, so these cases test a missing item and not
        // one with an empty value.
        if (!c.mDescription.empty())
            provider.setString('BEDe', CString(c.mDescription));
        CData body = buildBroadcastExtensionChunk(provider, CString(c.mComment), 48000, 48000);
        std::string expected = c.mExpectedDescription;
        // Padding the expected text to the full width makes the comparison check that the text
        // ends in zeros and that nothing is left behind it.
        expected.resize(256, '\0');
        EXPECT_EQ(sBodyField(body, 0, 256), expected);
    }

    CMetadataMap provider;
    provider.setString('BEOr', CString(std::string(40, 'o')));
    CData body = buildBroadcastExtensionChunk(provider, CString(), 48000, 48000);
    // 40 characters keep 31, because unlike date and time this field reserves its last byte for a
    // zero.
    EXPECT_EQ(sBodyField(body, 256, 32), std::string(31, 'o') + std::string(1, '\0'));
}

TEST_F(BroadcastExtensionBuildTests, OriginatorDefaultsToThisApplicationAndTheRestIsZero)
{
    CMetadataMap provider;
    CData body = buildBroadcastExtensionChunk(provider, CString(), 48000, 48000);
    std::string expected = CMacOSApplication::getNameAndVersion().getUTF8String().substr(0, 31);
    // An empty name would make the expected field all zeros, and a builder that wrote no
    // originator would then pass.
    ASSERT_FALSE(expected.empty());
    expected.resize(32, '\0');
    EXPECT_EQ(sBodyField(body, 256, 32), expected);
    // Time reference 0, version 0, UMID and reserved bytes.
    EXPECT_EQ(sBodyField(body, 338, 602 - 338), std::string(602 - 338, '\0'));
}

TEST(BroadcastExtensionTimeReferenceTests, SamplesAtTheTrackRateRoundedToTheNearestSample)
{
    struct SCase
    {
        const char* mName;
        bool mHasSeconds;
        Float64 mSeconds;
        bool mHasSamples;
        UInt64 mSamples;
        bool mHasRate;
        // Always passed as an argument, but stored as the 'ARte' item only when the case has a
        // rate.
        Float32 mSourceRate;
        Float32 mTrackRate;
        UInt64 mExpected;
    };
    // Seconds times the track rate, or samples times track rate over source rate: 44099 * 44100 /
    // 48000 is 40515.96 and rounds to 40516. Seconds come first when both are present: 1.0 gives
    // 44100, where the 5 samples would give 5. Negative seconds, a track rate of zero and missing
    // input all give 0, the value that stands for no time reference.
    const SCase kCases[] = {
        {"seconds", true, 3600.5, false, 0, false, 48000, 48000, 172'824'000},
        // Single precision would give 4,147,199,488.
        {"just before midnight", true, 86399.99, false, 0, false, 48000, 48000, 4'147'199'520},
        {"seconds win over samples", true, 1.0, true, 5, true, 48000, 44100, 44100},
        {"samples converted", false, 0, true, 48000, true, 48000, 44100, 44100},
        {"samples converted and rounded", false, 0, true, 44099, true, 48000, 44100, 40516},
        {"samples at a late hour converted exactly", false, 0, true, 4'147'199'520, true, 48000, 44100,
         3'810'239'559},
        {"samples at the same rate as they are", false, 0, true, 4'147'199'519, true, 48000, 48000,
         4'147'199'519},
        {"samples without a rate item", false, 0, true, 48000, false, 48000, 44100, 0},
        {"nothing", false, 0, false, 0, true, 48000, 44100, 0},
        {"negative seconds", true, -2.0, false, 0, false, 48000, 48000, 0},
        {"seconds without a track rate", true, 2.0, false, 0, false, 48000, 0, 0},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mName);
        CMetadataMap provider;
        if (c.mHasSeconds)
            provider.setFloat64('BETS', c.mSeconds);
        if (c.mHasSamples)
            provider.setUInt64('BETR', c.mSamples);
        if (c.mHasRate)
            provider.setFloat32('ARte', c.mSourceRate);
        // The rate argument does not stand in for a missing rate item: the case without one passes
        // 48000 here and still expects 0.
        EXPECT_EQ(getBroadcastExtensionTimeReference(provider, c.mSourceRate, c.mTrackRate), c.mExpected);
    }
}

TEST(BroadcastExtensionTimeReferenceTests, BodyHoldsItLittleEndian)
{
    CMetadataMap provider;
    provider.setFloat64('BETS', 86399.99);
    CData body = buildBroadcastExtensionChunk(provider, CString(), 48000, 48000);
    // The value lies above 2 to the 31st, so a signed 32-bit step on the way would show up in the
    // upper four bytes.
    EXPECT_EQ(sBodyLittleEndian64(body, 338), 4'147'199'520u);
}

// Gives each parse test an empty media file with one audio track; texts and times land in the
// file, and the track supplies the sample rate.
class BroadcastExtensionParseTests : public testing::Test
{
protected:
    BroadcastExtensionParseTests() : mFile(nullptr) { mTrack = mFile.addAudioTrackMediaInfo(); }

    // A body with the text fields given and the time reference big-endian.
    static CData sBody(const std::map<UInt32, std::string>& fields, UInt64 timeReference)
    {
        // Cleared first, since the texts are copied without terminators and a field not given has
        // to read as empty.
        CData body(kBroadcastExtensionBodySize);
        UInt8* bytes = static_cast<UInt8*>(body.getMutableBytePtr());
        std::memset(bytes, 0, kBroadcastExtensionBodySize);
        // Keys are byte offsets into the body. Nothing checks the width, so a text that is too
        // long would run into the next field or past the end.
        for (const auto& [offset, text] : fields)
            std::memcpy(bytes + offset, text.data(), text.size());
        // Highest byte first: 48000 puts BB at 344 and 80 at 345, with zeros in the six bytes
        // before them.
        for (UInt32 i = 0; i < 8; i++)
            bytes[338 + i] = UInt8(timeReference >> (56 - 8 * i));
        return body;
    }

    CFileMediaInfo mFile;
    CAudioTrackMediaInfo* mTrack;
};

TEST_F(BroadcastExtensionParseTests, TextFieldsAreReadAsUTF8ElseAsWindowsLatin1)
{
    mTrack->setSampleRate(48000);
    // The originator as Windows programs write it, in code page 1252 (0x96 is the en dash).
    CData body = sBody({{0, "Caf\xC3\xA9 \xE2\x99\xAB"},
                        {256, "Caf\xE9 \x96 \xC6r\xF8"},
                        {320, "2024-03-05"},
                        {330, "14:07:09"}},
                       0);
    parseBroadcastExtensionChunk(mFile, *mTrack, body);
    EXPECT_EQ(mFile.getString('BEDe'), CString("Caf\xC3\xA9 \xE2\x99\xAB"));
    EXPECT_EQ(mFile.getString('BEOr'), CString("Café – Ærø"));
    EXPECT_EQ(mFile.getString('BEOD'), CString("2024-03-05"));
    EXPECT_EQ(mFile.getString('BEOT'), CString("14:07:09"));
    // A time reference of 0 is no time reference.
    EXPECT_FALSE(mFile.hasValue('BETS'));
    EXPECT_FALSE(mFile.hasValue('BETR'));
}

TEST_F(BroadcastExtensionParseTests, FieldsFillingTheirWholeWidthStayInside)
{
    // No zero byte in the date and time: each is read to its width and not into the next field.
    CData body = sBody({{320, "2024-03-05"}, {330, "14:07:09"}, {256, std::string(32, 'o')}}, 1);
    parseBroadcastExtensionChunk(mFile, *mTrack, body);
    EXPECT_EQ(mFile.getString('BEOD'), CString("2024-03-05"));
    EXPECT_EQ(mFile.getString('BEOT'), CString("14:07:09"));
    // The parser accepts all 32 bytes, one more than the builder writes, since other programs may
    // fill the field.
    EXPECT_EQ(mFile.getString('BEOr'), CString(std::string(32, 'o')));
    // A field of zeros sets no item at all, so callers can tell a missing description from one
    // that was written.
    EXPECT_FALSE(mFile.hasValue('BEDe'));
}

TEST_F(BroadcastExtensionParseTests, TimeReferenceIsBigEndianAtTheTrackRate)
{
    mTrack->setSampleRate(48000);
    // 172824000 samples at 48000 per second are 3600.5 seconds; the samples are kept as they are
    // beside the seconds derived from them.
    parseBroadcastExtensionChunk(mFile, *mTrack, sBody({}, 172'824'000));
    EXPECT_EQ(mFile.getUInt64('BETR'), 172'824'000u);
    EXPECT_DOUBLE_EQ(mFile.getFloat64('BETS'), 3600.5);
}

TEST_F(BroadcastExtensionParseTests, ShortBodySetsNothing)
{
    CData body = sBody({{0, "Description"}}, 48000);
    // One byte short rejects the whole body, although the description at its start is complete.
    body.setSize(kBroadcastExtensionBodySize - 1);
    parseBroadcastExtensionChunk(mFile, *mTrack, body);
    EXPECT_FALSE(mFile.hasValue('BEDe'));
    EXPECT_FALSE(mFile.hasValue('BETR'));
}

TEST_F(BroadcastExtensionParseTests, BuiltBodyReadsBack)
{
    mTrack->setSampleRate(44100);
    CMetadataMap provider;
    provider.setString('BEDe', CString("Caf\xC3\xA9 at dawn"));
    provider.setString('BEOr', CString("Field recorder"));
    provider.setString('BEOD', CString("2023-07-01"));
    provider.setString('BEOT', CString("05:12:00"));
    provider.setFloat64('BETS', 3600.0);
    // The swap takes the part of the WAVE reader; without it the parser would take the eight bytes
    // in reverse order.
    parseBroadcastExtensionChunk(
        mFile, *mTrack,
        sSwappedTimeReference(buildBroadcastExtensionChunk(provider, CString(), 44100, 44100)));
    EXPECT_EQ(mFile.getString('BEDe'), CString("Caf\xC3\xA9 at dawn"));
    EXPECT_EQ(mFile.getString('BEOr'), CString("Field recorder"));
    EXPECT_EQ(mFile.getString('BEOD'), CString("2023-07-01"));
    EXPECT_EQ(mFile.getString('BEOT'), CString("05:12:00"));
    // The builder was given seconds alone: 3600 times 44100 is the sample count that comes back.
    EXPECT_EQ(mFile.getUInt64('BETR'), 158'760'000u);
}

TEST(BroadcastExtensionRegistrationTests, FamilyItemsAndSeededCounter)
{
    UInt32 savedCounter = getBroadcastExtensionSerialCounter();
    // Set before registration, because registering seeds the counter from the clock; the fraction
    // .75 is dropped.
    setCurrentUniversalTime(7'654'321.75);
    registerBroadcastExtensionFamily();
    EXPECT_EQ(getBroadcastExtensionSerialCounter(), 7'654'321u);
    // Clock and counter are restored before the first assertion that can leave the test, so a
    // failure there does not disturb later tests.
    setCurrentUniversalTime(platform::getAbsoluteTime());
    setBroadcastExtensionSerialCounter(savedCounter);

    const CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
    const SMetadataFamily* family = registry.getFamilyOfItem('BEDe');
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->mFamilyID, kBroadcastExtensionFamilyID);
    EXPECT_EQ(family->mName, CString("Broadcast Extension"));
    EXPECT_EQ(family->mCategoryBits, 1u);
    // The five items are those listed in the cases below. The sample count 'BETR' is not among
    // them; it is reached through the time reference item.
    EXPECT_EQ(registry.getItemsOfFamily(kBroadcastExtensionFamilyID, 0, 0).getCount(), 5u);

    struct SCase
    {
        UInt32 mItemID;
        const char* mName;
        UInt32 mDataTypeID;
    };
    const SCase kCases[] = {
        {'BEDe', "Description", 'Strn'},      {'BEOr', "Originator", 'Strn'},
        {'BEOD', "Origination Date", 'Strn'}, {'BEOT', "Origination Time", 'Strn'},
        {'BETS', "Time Reference", 'UnTI'},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mName);
        const CMetadataItem* item = registry.getItem(c.mItemID);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getName(0), CString(c.mName));
        // The second name form adds the family, which tells these items apart from others with a
        // name as general as "Description".
        EXPECT_EQ(item->getName(1), CString(c.mName) + CString(" (Broadcast Extension)"));
        EXPECT_EQ(item->getFlags(), 6u);
        EXPECT_EQ(item->getDataTypeID(), c.mDataTypeID);
    }
    // The cast gives null for an item of another class, so it checks the type before the samples
    // item is asked for.
    const auto* timeReference =
        dynamic_cast<const CHYUniversalTimeIntervalMetadataItem*>(registry.getItem('BETS'));
    ASSERT_NE(timeReference, nullptr);
    EXPECT_EQ(timeReference->getSamplesItemID(), UInt32('BETR'));
}

// A peer program run through the shell: its exit status and standard output.
struct SPeerResult
{
    // Is -1 when the command could not be started or did not exit normally. A program that is not
    // installed gives the shell's own non-zero status, so a check for 0 covers that too.
    int mStatus;
    std::string mOutput;
};

SPeerResult sRunPeer(const std::string& command)
{
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {-1, ""};
    std::string output;
    char buffer[512];
    size_t count;
    // Reads to the end before closing, as a program still writing to a closed pipe would be
    // stopped and its status would say so.
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, count);
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Appends the lowest byte first: 48000 in 4 bytes is 80 BB 00 00. The width must not exceed 4, the
// size of the value.
void sPutLittleEndian(std::string& bytes, UInt32 value, UInt32 width)
{
    for (UInt32 i = 0; i < width; i++)
        bytes += char(value >> (8 * i));
}

// A mono 16-bit 48 kHz WAVE file of 4 silent samples with the 'bext' chunk between 'fmt ' and 'data'.
std::string sWaveFileWithBody(const CData& body)
{
    // The form type is part of the text that is measured below, because the RIFF size counts it
    // but not the 8 bytes before it. A 602-byte body gives 4 + 24 + 610 + 16 = 654.
    std::string chunks = "WAVE";
    chunks += "fmt ";
    sPutLittleEndian(chunks, 16, 4);
    sPutLittleEndian(chunks, 1, 2);
    sPutLittleEndian(chunks, 1, 2);
    sPutLittleEndian(chunks, 48000, 4);
    // Bytes per second: 48000 samples of 2 bytes each. It has to agree with the rate above and the
    // block size below.
    sPutLittleEndian(chunks, 96000, 4);
    sPutLittleEndian(chunks, 2, 2);
    sPutLittleEndian(chunks, 16, 2);
    chunks += "bext";
    // No padding byte follows the body, so its length must be even for the next chunk to start
    // where readers look for it.
    sPutLittleEndian(chunks, body.getLength(), 4);
    chunks.append(static_cast<const char*>(body.getBytePtr()), body.getLength());
    chunks += "data";
    sPutLittleEndian(chunks, 8, 4);
    chunks += std::string(8, '\0');
    std::string file = "RIFF";
    sPutLittleEndian(file, UInt32(chunks.size()), 4);
    return file + chunks;
}

// The body of the file's first 'bext' chunk, empty when there is none.
CData sBodyInWaveFile(const std::string& file)
{
    // Starts behind "RIFF", the size and the form type, and goes on only while a full 8-byte chunk
    // header is left.
    for (size_t offset = 12; offset + 8 <= file.size();) {
        const UInt8* header = reinterpret_cast<const UInt8*>(file.data() + offset);
        // The top byte is widened to unsigned before its shift, because 0x80 or more moved up by
        // 24 bits does not fit a signed int.
        UInt32 size = header[4] | (header[5] << 8) | (header[6] << 16) | (UInt32(header[7]) << 24);
        // The size comes from the file, so a chunk that claims more than is left is passed over
        // instead of being read beyond the end.
        if ((file.compare(offset, 4, "bext") == 0) && (offset + 8 + size <= file.size()))
            return CData(file.data() + offset + 8, size);
        // Chunks start at even offsets: one of 5 bytes takes 8 + 5 + 1 = 14. The padding is not
        // counted in its size.
        offset += 8 + size + (size & 1);
    }
    return CData();
}

using BroadcastExtensionPeerTests = CTestFolderFixture;

TEST_F(BroadcastExtensionPeerTests, PeerReadsTheBodyWeBuild)
{
    CMetadataMap provider;
    provider.setString('BEDe', CString("Caf\xC3\xA9 \xE2\x99\xAB rain"));
    provider.setString('BEOr', CString("Brindlewood test"));
    provider.setString('BEOD', CString("2024-03-05"));
    provider.setString('BEOT', CString("14:07:09"));
    provider.setFloat64('BETS', 86399.99);
    makeFile("ours.wav", sWaveFileWithBody(buildBroadcastExtensionChunk(provider, CString(), 48000, 48000)));

    // Prints one TAG:key=value line for each tag. The searches below include the line end, so a
    // value with extra characters behind it does not match.
    SPeerResult result =
        sRunPeer("ffprobe -v error -show_entries format_tags -of default=noprint_wrappers=1 '" +
                 pathOf("ours.wav") + "'");
    ASSERT_EQ(result.mStatus, 0) << "ffprobe is needed (scripts/install-deps installs it)";
    // The peer shows the description as the comment and the originator as the encoder.
    EXPECT_NE(result.mOutput.find("TAG:comment=Caf\xC3\xA9 \xE2\x99\xAB rain\n"), std::string::npos)
        << result.mOutput;
    EXPECT_NE(result.mOutput.find("TAG:encoded_by=Brindlewood test\n"), std::string::npos) << result.mOutput;
    EXPECT_NE(result.mOutput.find("TAG:date=2024-03-05\n"), std::string::npos) << result.mOutput;
    EXPECT_NE(result.mOutput.find("TAG:creation_time=14:07:09\n"), std::string::npos) << result.mOutput;
    EXPECT_NE(result.mOutput.find("TAG:time_reference=4147199520\n"), std::string::npos) << result.mOutput;
}

TEST_F(BroadcastExtensionPeerTests, WeReadTheBodyAPeerBuilt)
{
    // The chunk is written on request only, hence the switch for it. Input comes from /dev/null so
    // that the program does not read the test's own standard input.
    std::string command =
        "ffmpeg -v error -y -f lavfi -i anullsrc=r=48000:cl=mono -t 0.01 -write_bext 1 "
        "-metadata 'description=Caf\xC3\xA9 \xE2\x98\x95 take 3' -metadata originator=Recorder "
        "-metadata origination_date=2023-11-30 -metadata origination_time=23:59:58 "
        "-metadata time_reference=4147199519 '" +
        pathOf("peer.wav") + "' </dev/null";
    ASSERT_EQ(sRunPeer(command).mStatus, 0) << "ffmpeg is needed (scripts/install-deps installs it)";
    CData body = sBodyInWaveFile(contentsOf("peer.wav"));
    // At least the fixed size, as a peer may add text after the fixed fields. This also makes sure
    // the eight bytes to be swapped exist.
    ASSERT_GE(body.getLength(), kBroadcastExtensionBodySize);

    CFileMediaInfo file(nullptr);
    CAudioTrackMediaInfo* track = file.addAudioTrackMediaInfo();
    track->setSampleRate(48000);
    // The body comes straight from the file with its time reference little-endian, so it is turned
    // around for the parser first.
    parseBroadcastExtensionChunk(file, *track, sSwappedTimeReference(body));
    EXPECT_EQ(file.getString('BEDe'), CString("Caf\xC3\xA9 \xE2\x98\x95 take 3"));
    EXPECT_EQ(file.getString('BEOr'), CString("Recorder"));
    EXPECT_EQ(file.getString('BEOD'), CString("2023-11-30"));
    EXPECT_EQ(file.getString('BEOT'), CString("23:59:58"));
    // An odd number this large has no exact single precision form, so it comes back unchanged only
    // if it is handled as an integer throughout.
    EXPECT_EQ(file.getUInt64('BETR'), 4'147'199'519u);
}

} // namespace
