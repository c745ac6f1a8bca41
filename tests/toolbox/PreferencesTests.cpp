/*
 * Exercises CPreferences down to the property list file it keeps. Constant records pair a key with
 * a default, setters store a value under the key, and getters return it or fall back to the
 * default. Reads normally come from memory, so the tests call discardPreferencesDomains to make
 * the next read go to the file. That call separates what was merely set from what was really
 * written, and it is also needed after a test has rewritten the file itself. Batches are checked
 * by watching whether the file has been replaced.
 */
#include "../PreferencesTestSupport.h"

#include "toolbox/CPreferences.h"

#include <gtest/gtest.h>


#include <sys/stat.h>

using platform::CPLNumber;
using platform::CPLValue;
using platform::EPLType;
using platform::TPLRef;

namespace {

// The record is unsigned but is read through getSInt32, so values above INT32_MAX come back
// negative and have to be cast.
constexpr SUInt32Pref kCountPref = {{"count"}, 17};
constexpr SSInt64Pref kBigPref = {{"big"}, -3};
constexpr SFloat32Pref kGainPref = {{"gain"}, 0.5f};
constexpr SFloat64Pref kRatePref = {{"rate"}, 48000.0};
const SStringPref kNamePref = {{"name"}, CString("untitled")};
// A plain SPref has a key and no default; its getters give an empty value when nothing is stored.
constexpr SPref kBytesPref = {"bytes"};
constexpr SPref kSettingsPref = {"settings"};
constexpr SPref kListPref = {"list"};
// Stands for a record without a key, which must neither store nor find anything.
constexpr SPref kNullPref = {nullptr};

// The value as the store holds it, bypassing the typed getters.
TPLRef<CPLValue> sStored(const char16_t* key)
{
    // adopt takes over the reference that the copy function hands out, so it is released with the
    // returned object.
    return TPLRef<CPLValue>::adopt(platform::copyPreferencesValue(key, std::string()));
}

// The identity of the domain's file: changes whenever it is written.
ino_t sFileIdentity()
{
    struct stat status;
    // The inode number changes when a new file takes the place of the old one. A file that cannot
    // be examined, such as one not yet written, gives 0.
    return (::stat(platform::getPreferencesFilePath("").c_str(), &status) == 0) ? status.st_ino : 0;
}

using Preferences = CPreferencesTest;

// The keys are reused with the wrong kind on purpose here, so the order of the steps matters: the
// defaults are read before anything is stored.
TEST_F(Preferences, MissingValuesGiveTheDefaults)
{
    EXPECT_FALSE(CPreferences::hasValue(kCountPref));
    EXPECT_EQ(CPreferences::getSInt32(kCountPref), 17);
    EXPECT_EQ(CPreferences::getSInt64(kBigPref), -3);
    EXPECT_EQ(CPreferences::getFloat(kGainPref), 0.5f);
    EXPECT_EQ(CPreferences::getDouble(kRatePref), 48000.0);
    EXPECT_EQ(CPreferences::getString(kNamePref), CString("untitled"));
    EXPECT_TRUE(CPreferences::getData(kBytesPref).isEmpty());
    EXPECT_EQ(CPreferences::getDictionary(kSettingsPref).getCount(), 0u);
    EXPECT_EQ(CPreferences::getDataArray(kListPref).getCount(), 0u);
    EXPECT_EQ(CPreferences::getDictionaryArray(kListPref).getCount(), 0u);
    EXPECT_EQ(CPreferences::getUInt32Array(kListPref).getCount(), 0u);

    // A value of another kind reads as missing.
    CPreferences::setString(kCountPref, "many");
    // The stored string is not turned into a number, nor reported as an error; the default 17
    // hides it.
    EXPECT_EQ(CPreferences::getSInt32(kCountPref), 17);
    // A record made on the spot puts a number under the key of kNamePref, the reverse of the case
    // above.
    CPreferences::set(SUInt32Pref{{"name"}, 0}, 5u);
    EXPECT_EQ(CPreferences::getString(kNamePref), CString("untitled"));
    EXPECT_TRUE(CPreferences::getData(kCountPref).isEmpty());

    // A null key reads the default and writes nothing.
    CPreferences::setString(kNullPref, "x");
    EXPECT_FALSE(CPreferences::hasValue(kNullPref));
    // The default is 9 and not 17, so the result can only come from this record.
    EXPECT_EQ(CPreferences::getSInt32(SUInt32Pref{{nullptr}, 9}), 9);
}

TEST_F(Preferences, TypedValuesReadBackAfterARestart)
{
    CDictionary settings;
    settings.set("flag", true);
    settings.set("title", CString("Caf\u00E9"));
    settings.set("level", SInt32(-4));
    CDictionary second;
    second.set("n", Float64(2.5));
    TNArray<CDictionary> dictionaries = {settings, second};
    // The empty block has to come back as an element of its own; if it were dropped, the count
    // below would be 1.
    TNArray<CData> blocks = {CData("ab", 2), CData()};
    TNumericArray<UInt32> numbers = {0, 1, 4000000000u};

    CPreferences::set(kCountPref, 4000000000u);
    CPreferences::set(kBigPref, SInt64(-9000000000000000000));
    // 0.1 has no exact binary form, so the exact comparisons below fail if the file keeps too few
    // digits, or if the Float32 and Float64 values are mixed up.
    CPreferences::set(kGainPref, 0.1f);
    CPreferences::set(kRatePref, 0.1);
    CPreferences::setString(kNamePref, "Gr\u00FC\u00DFe");
    // The length is given because the first byte is NUL.
    CPreferences::setData(kBytesPref, CData("\x00\xFF", 2));
    CPreferences::setDictionary(kSettingsPref, settings);
    CPreferences::setDictionaryArray(SPref{"dictionaries"}, dictionaries);
    CPreferences::setDataArray(SPref{"blocks"}, blocks);
    CPreferences::setUInt32Array(kListPref, numbers);

    // The first pass reads what the setters left in memory. The discard at its end forces the
    // second pass to load the same values from the file.
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass == 0 ? "in memory" : "read from the file");
        // The same 32 bits come back through the signed getter.
        EXPECT_EQ(UInt32(CPreferences::getSInt32(kCountPref)), 4000000000u);
        EXPECT_EQ(CPreferences::getSInt64(kBigPref), -9000000000000000000);
        EXPECT_EQ(CPreferences::getFloat(kGainPref), 0.1f);
        EXPECT_EQ(CPreferences::getDouble(kRatePref), 0.1);
        EXPECT_EQ(CPreferences::getString(kNamePref), CString("Gr\u00FC\u00DFe"));
        EXPECT_EQ(CPreferences::getData(kBytesPref), CData("\x00\xFF", 2));
        CDictionary readSettings = CPreferences::getDictionary(kSettingsPref);
        EXPECT_TRUE(readSettings.getBool("flag"));
        EXPECT_EQ(readSettings.getString("title"), CString("Caf\u00E9"));
        EXPECT_EQ(readSettings.getSInt32("level"), -4);
        TNArray<CDictionary> readDictionaries = CPreferences::getDictionaryArray(SPref{"dictionaries"});
        // The count is asserted, not just expected, because indexing a shorter array below would
        // be out of range.
        ASSERT_EQ(readDictionaries.getCount(), 2u);
        EXPECT_EQ(readDictionaries[1].getFloat64("n"), 2.5);
        TNArray<CData> readBlocks = CPreferences::getDataArray(SPref{"blocks"});
        ASSERT_EQ(readBlocks.getCount(), 2u);
        EXPECT_EQ(readBlocks[0], CData("ab", 2));
        EXPECT_TRUE(readBlocks[1].isEmpty());
        TNumericArray<UInt32> readNumbers = CPreferences::getUInt32Array(kListPref);
        ASSERT_EQ(readNumbers.getCount(), 3u);
        EXPECT_EQ(readNumbers[2], 4000000000u);
        platform::discardPreferencesDomains();
    }
}

TEST_F(Preferences, NumbersAreStoredAsTheirKinds)
{
    struct SCase
    {
        const char16_t* mKey;
        CPLNumber::EKind mKind;
        SInt64 mInteger;
    };
    // Both records are of the same type; the type of the argument decides how the 32 bits are
    // widened. Widened without its sign, -1 would be stored as 4294967295.
    CPreferences::set(SUInt32Pref{{"unsigned"}, 0}, 4000000000u);
    CPreferences::set(SUInt32Pref{{"signed"}, 0}, SInt32(-1));
    CPreferences::set(kGainPref, 0.25f);
    CPreferences::set(kRatePref, 0.25);
    // The float rows hold 0 only as a filler: the loop compares the integer just for numbers that
    // are not of a float type.
    const SCase cases[] = {
        {u"unsigned", CPLNumber::EKind::kSInt64, 4000000000}, // zero-extended
        {u"signed", CPLNumber::EKind::kSInt64, -1},           // sign-extended
        {u"gain", CPLNumber::EKind::kFloat32, 0},
        {u"rate", CPLNumber::EKind::kFloat64, 0},
    };
    for (const SCase& item : cases) {
        TPLRef<CPLValue> value = sStored(item.mKey);
        // The type must be settled before the static_cast below, which checks nothing itself.
        ASSERT_TRUE(value && (value->getType() == EPLType::kNumber));
        const CPLNumber* number = static_cast<const CPLNumber*>(value.get());
        EXPECT_EQ(number->getKind(), item.mKind);
        if (!number->isFloatType()) {
            EXPECT_EQ(number->getSInt64(), item.mInteger);
        }
    }
    // The file must show the widened number too, not the negative one that its low 32 bits would
    // give as signed.
    EXPECT_NE(contentsOf(domainPath()).find("<integer>4000000000</integer>"), std::string::npos);
}

TEST_F(Preferences, RemovingAValueBringsBackTheDefault)
{
    CPreferences::set(kCountPref, 3u);
    ASSERT_TRUE(CPreferences::hasValue(kCountPref));
    CPreferences::removeValue(kCountPref);
    EXPECT_FALSE(CPreferences::hasValue(kCountPref));
    EXPECT_EQ(CPreferences::getSInt32(kCountPref), 17);
    // Repeats the check from the file, since a removal that reached only memory would let the old
    // 3 come back.
    platform::discardPreferencesDomains();
    EXPECT_EQ(CPreferences::getSInt32(kCountPref), 17);
}

TEST_F(Preferences, WritesAreDurableAtOnceOutsideABatch)
{
    CPreferences::set(kCountPref, 1u);
    // No call asks for the write: outside a batch, set itself must have brought the file up to
    // date.
    platform::discardPreferencesDomains();
    EXPECT_EQ(CPreferences::getSInt32(kCountPref), 1);
}

TEST_F(Preferences, NestedBatchesSynchroniseOnceAtTheOutermostEnd)
{
    CPreferences::set(kCountPref, 1u);
    // Taken after a first write, so that the file exists and later comparisons do not start from
    // 0.
    ino_t before = sFileIdentity();

    CPreferences::beginChanges();
    CPreferences::set(kCountPref, 2u);
    CPreferences::beginChanges();
    CPreferences::set(kGainPref, 2.0f);
    // Ends only the inner batch. Batches count their depth, so each beginChanges needs its own
    // endChanges before anything is written.
    CPreferences::endChanges();
    // Visible at once, but the file is untouched until the outermost batch ends.
    EXPECT_EQ(CPreferences::getSInt32(kCountPref), 2);
    EXPECT_EQ(sFileIdentity(), before);
    // A removal is held back in the same way as a set.
    CPreferences::removeValue(kCountPref);
    EXPECT_EQ(sFileIdentity(), before);
    CPreferences::endChanges();

    EXPECT_NE(sFileIdentity(), before);
    platform::discardPreferencesDomains();
    // The file gets the final state of the batch: the 2 set earlier is gone along with its key,
    // and the gain from the inner batch is there.
    EXPECT_EQ(CPreferences::getSInt32(kCountPref), 17);
    EXPECT_EQ(CPreferences::getFloat(kGainPref), 2.0f);

    // After the batch, writes are durable at once again.
    CPreferences::set(kCountPref, 5u);
    platform::discardPreferencesDomains();
    EXPECT_EQ(CPreferences::getSInt32(kCountPref), 5);
}

// Fails before any value is read or written, so no configuration folder is needed.
TEST(PreferencesBatch, EndingABatchThatWasNotBegunIsFatal)
{
    EXPECT_DEATH(CPreferences::endChanges(), "'ASRT'.*endChanges");
}

TEST_F(Preferences, ReadingAnotherApplicationSeesItsSynchronisedValues)
{
    const CString other("org.example.Other");
    writeDomainFile("org.example.Other", "<key>count</key><integer>40</integer>");
    // The file is written behind the back of CPreferences and nothing is discarded before the
    // reads, so a read that names an application must look at its file afresh.
    EXPECT_EQ(CPreferences::getSInt32(kCountPref, other), 40);
    EXPECT_EQ(CPreferences::getSInt32(kCountPref), 17); // not this application's value

    // Each read with the identifier picks up what that application stored since.
    writeDomainFile("org.example.Other", "<key>count</key><integer>41</integer>");
    EXPECT_EQ(CPreferences::getSInt32(kCountPref, other), 41);
    EXPECT_TRUE(CPreferences::hasValue(kCountPref, other));
}

TEST_F(Preferences, TheFallbackApplicationFillsMissingValues)
{
    writeDomainFile("org.example.Fallback",
                    "<key>count</key><integer>8</integer><key>name</key><string>fallback</string>");
    CPreferences::setFallbackApplicationID("org.example.Fallback");
    CPreferences::setString(kNamePref, "own");

    // count is in the fallback's file only, so the lookup goes on from the own values to the
    // fallback, and turns to the default 17 last. hasValue follows the same path and does not tell
    // where a value was found.
    EXPECT_EQ(CPreferences::getSInt32(kCountPref), 8);
    EXPECT_TRUE(CPreferences::hasValue(kCountPref));
    EXPECT_EQ(CPreferences::getString(kNamePref), CString("own")); // an own value comes first
    // Also behind a read of another application that lacks the key.
    EXPECT_EQ(CPreferences::getSInt32(kCountPref, "org.example.Other"), 8);

    CPreferences::setFallbackApplicationID(CString());
    // With the fallback taken away the same read drops from 8 to 17, so its values were not copied
    // into the own ones.
    EXPECT_EQ(CPreferences::getSInt32(kCountPref), 17);
}

TEST_F(Preferences, AFailedSynchronisationIsReportedWithTheFile)
{
    // A file where the configuration folder should be.
    {
        // With a plain file under that name, no folder can be made there and no preferences file
        // inside it. The inner scope closes the stream before the write is tried.
        std::ofstream stream(mFolder + "/config");
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    CPreferences::set(kCountPref, 1u);
    // Both streams are joined, so the test does not depend on which one carries the report.
    std::string output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("synchronizing preferences"), std::string::npos) << output;
    EXPECT_NE(output.find("    File: " + domainPath()), std::string::npos) << output;
    EXPECT_NE(output.find("CPreferences.cpp"), std::string::npos) << output;
    // The value stays readable in memory.
    EXPECT_EQ(CPreferences::getSInt32(kCountPref), 1);
}

} // namespace

namespace {

// A setting that takes only some values: what a hand-edited file holds outside them reads as the default,
// every value inside reads as stored, and a record without a range or list reads any number as before.
TEST_F(Preferences, StoredValuesOutsideWhatASettingTakesReadAsTheDefault)
{
    // After the key come the default and then the lowest and highest value allowed, here 0 to 2.
    // The open record shares the key, so both read the same stored number and differ only in the
    // check.
    constexpr SUInt32Pref kModePref = {{"mode"}, 2, 0, 2};
    constexpr SUInt32Pref kOpenModePref = {{"mode"}, 2};
    constexpr SFloat64Pref kTimePref = {{"time"}, 0.25, 0.05, 2.0};
    constexpr SFloat64Pref kOpenTimePref = {{"time"}, 0.25};
    // The default -20 lies outside its own range of 1 to 768000. It must be returned unchecked,
    // and a caller can use it to tell that no usable rate was stored.
    constexpr SFloat32Pref kRatePref = {{"rate"}, -20.0f, 1, 768000};
    constexpr SFloat32Pref kOpenRatePref = {{"rate"}, -20.0f};

    struct SCase
    {
        const char* mStored; // the plist value as a hand edit leaves it
        SInt32 mMode;        // read through the ranged record
        SInt32 mOpenMode;    // through the record without a range
    };
    // The range is applied to the whole stored number before it is cut to 32 bits: 4294967297 is
    // 2^32 + 1, which would pass as 1 if cut first. For 1e30 the open record gives -1, the low 32
    // bits of the largest SInt64.
    const SCase modeCases[] = {
        {"<integer>0</integer>", 0, 0},
        {"<integer>2</integer>", 2, 2},
        {"<integer>3</integer>", 2, 3},
        {"<integer>-5</integer>", 2, -5},
        {"<integer>99</integer>", 2, 99},
        // Its low 32 bits are 1, but the number stored is not.
        {"<integer>4294967297</integer>", 2, 1},
        {"<real>1.0</real>", 1, 1},
        {"<real>1e30</real>", 2, -1},
    };
    for (const SCase& c : modeCases) {
        SCOPED_TRACE(c.mStored);
        writeDomainFile("", std::string("<key>mode</key>") + c.mStored);
        // Without the discard the getters could answer from the values loaded for the previous
        // row. It has to come after the file is written and before the first read.
        platform::discardPreferencesDomains();
        EXPECT_EQ(CPreferences::getSInt32(kModePref), c.mMode);
        EXPECT_EQ(CPreferences::getSInt32(kOpenModePref), c.mOpenMode);
    }

    struct STimeCase
    {
        const char* mStored;
        Float64 mTime;
    };
    // Both ends belong to the range. NaN compares false with everything, so a test for being below
    // or above the range would let it through; only a test for being inside rejects it.
    const STimeCase timeCases[] = {
        {"<real>0.05</real>", 0.05}, {"<real>2.0</real>", 2.0},   {"<integer>1</integer>", 1.0},
        {"<real>1e9</real>", 0.25},  {"<real>0.01</real>", 0.25}, {"<real>-1</real>", 0.25},
        {"<real>nan</real>", 0.25},  {"<real>inf</real>", 0.25},
    };
    for (const STimeCase& c : timeCases) {
        SCOPED_TRACE(c.mStored);
        writeDomainFile("", std::string("<key>time</key>") + c.mStored);
        platform::discardPreferencesDomains();
        EXPECT_EQ(CPreferences::getDouble(kTimePref), c.mTime);
    }
    writeDomainFile("", "<key>time</key><real>1e9</real>");
    platform::discardPreferencesDomains();
    // Without a range the same 1e9 that was refused above is returned as stored.
    EXPECT_EQ(CPreferences::getDouble(kOpenTimePref), 1e9);

    struct SRateCase
    {
        const char* mStored;
        Float32 mRate;
    };
    // The value -20 reads as -20 only because it is also the default; 0 is refused in the same
    // way. Fractions inside the range stay, so 47999.5 is not rounded.
    const SRateCase rateCases[] = {
        {"<real>48000</real>", 48000.0f},   {"<integer>44100</integer>", 44100.0f},
        {"<real>-20</real>", -20.0f},       {"<real>1e9</real>", -20.0f},
        {"<real>0</real>", -20.0f},         {"<real>47999.5</real>", 47999.5f},
        {"<real>768000</real>", 768000.0f}, {"<real>nan</real>", -20.0f},
    };
    for (const SRateCase& c : rateCases) {
        SCOPED_TRACE(c.mStored);
        writeDomainFile("", std::string("<key>rate</key>") + c.mStored);
        platform::discardPreferencesDomains();
        EXPECT_EQ(CPreferences::getFloat(kRatePref), c.mRate);
    }
    writeDomainFile("", "<key>rate</key><real>1e9</real>");
    platform::discardPreferencesDomains();
    // 1e9 has an exact Float32 form, so an exact comparison holds after the narrowing from the
    // stored number.
    EXPECT_EQ(CPreferences::getFloat(kOpenRatePref), 1e9f);
}

} // namespace
