/*
 * Exercises the metadata items that turn numbers, byte sizes, dates and times into text and back,
 * and that filter and sort objects by those values. An item holds no value itself: it reads and
 * writes a storage object under its four-character ID, while a rule made from text or a double
 * becomes a compare info that filter applies to an array of providers. The time-stamp item also
 * depends on process-wide callbacks for display units and sample rate, which its fixture installs
 * and removes around each test.
 */
#include "library/CNumericMetadataItems.h"

#include "toolbox/Date.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string sNumericUTF8(const CString& text)
{
    return text.getUTF8String();
}

// Objects holding the values under the item, one per value, in order.
template <typename T> struct TProviders
{
    // Stores each value under 'Nmbr' in an object of its own and lists the objects in the same
    // order.
    explicit TProviders(const std::vector<T>& values)
    {
        for (T value : values) {
            // Objects are allocated one by one so that their addresses stay valid when the vector
            // grows; mArray keeps plain pointers to them.
            mObjects.push_back(std::make_unique<CMetadataObject>());
            MetadataNumbers::setValue<T>(*mObjects.back(), 'Nmbr', value);
            mArray.add(mObjects.back().get());
        }
    }
    // Reads the numbers back from any array of these providers, whether a filter result or mArray
    // after sorting, so tests can compare plain values in order.
    std::vector<T> values(const CArray& array) const
    {
        std::vector<T> result;
        for (UInt32 i = 0; i < array.getCount(); i++)
            result.push_back(
                MetadataNumbers::getValue<T>(*static_cast<const CMetadataValueProvider*>(array.getItemAt(i)), 'Nmbr'));
        return result;
    }

    // Owns the objects that mArray and the filter results point to, so it has to live as long as
    // they are used.
    std::vector<std::unique_ptr<CMetadataObject>> mObjects;
    TPtrArray<const CMetadataValueProvider*> mArray;
};

// A computed time: the provider's 'Dur ' as seconds.
class CTestTimeInfoItem : public CTimeInfoMetadataItem
{
public:
    using CTimeInfoMetadataItem::CTimeInfoMetadataItem;
    // Copies through the derived type, so a clone keeps the getTimeInfo below.
    CMetadataItem* clone() const override { return new CTestTimeInfoItem(*this); }
    CTimeInfo getTimeInfo(const CMetadataValueProvider& provider) const override
    {
        return CTimeInfo(provider.getFloat32('Dur '));
    }
};

// The scripted values live at namespace scope because the callbacks are lambdas without captures
// that read them when called. A test can thus change units or rate between two calls on the same
// item.
UInt32 sUnits = 0;
Float32 sRate = -40;

// Installs scripted time units and sample rates for the time-stamp item, and restores the defaults.
class TimeStampItem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CHYUniversalTimeIntervalMetadataItem::setTimeUnitsProcs(
            [] { return sUnits; }, [](UInt32 units, bool letters) -> UInt32 {
                // Units 4 gives format 0x010, which the tests see as plain sample numbers. Other
                // units give a time format, 0x1006 with letters and 0x006 without.
                return (units == 4) ? 0x010 : (letters ? 0x1006 : 0x006);
            });
        CHYUniversalTimeIntervalMetadataItem::setSampleRateProc([](const CMetadataValueProvider&) { return sRate; });
    }
    void TearDown() override
    {
        CHYUniversalTimeIntervalMetadataItem::setTimeUnitsProcs(nullptr, nullptr);
        CHYUniversalTimeIntervalMetadataItem::setSampleRateProc(nullptr);
        // The values are reset as well, since they outlive the fixture and the next test would
        // otherwise start with this one's units and rate.
        sUnits = 0;
        sRate = -40;
    }

    // 'BETS' holds the time stamp in seconds and 'BETR' the same moment in samples; the item keeps
    // both.
    CHYUniversalTimeIntervalMetadataItem mItem{'BETS', 'BETR', CString("Time Ref"), CString("Time Reference"), 6};
};

} // namespace

TEST(NumericMetadataItem, IntegerTextTruncatesRemovesAndFillsZero)
{
    TIntegerMetadataItem<UInt8> item('Tiny', CString("Tiny"), CString("Tiny"), 6);
    CMetadataObject object;
    // The second argument decides how a missing value looks: empty text, or "0" when true.
    EXPECT_EQ(sNumericUTF8(item.getValueAsString(object, false)), "");
    EXPECT_EQ(sNumericUTF8(item.getValueAsString(object, true)), "0");
    item.setValueFromString(CString("300"), object);
    // 300 does not fit in eight bits and keeps its low byte: 300 - 256 = 44.
    EXPECT_EQ(object.getUInt8('Tiny'), 44);
    EXPECT_EQ(sNumericUTF8(item.getValueAsString(object, false)), "44");
    item.setValueFromString(CString(), object);
    // Empty text removes the value, whereas text without digits, further down, stores 0.
    EXPECT_FALSE(object.hasValue('Tiny'));

    TIntegerMetadataItem<SInt32> signedItem('SInt', CString("S"), CString("S"), 6);
    signedItem.setValueFromString(CString("-12abc"), object);
    // Reading stops at the first character that is not part of the number, so "-12abc" gives -12.
    EXPECT_EQ(object.getSInt32('SInt'), -12);
    signedItem.setValueFromString(CString("abc"), object);
    EXPECT_EQ(object.getSInt32('SInt'), 0);

    CMetadataObject copy;
    signedItem.copyValue(object, copy);
    // The value copied is 0, so its presence is checked: a stored zero must not be taken for a
    // missing value.
    EXPECT_TRUE(copy.hasValue('SInt'));

    struct SCase
    {
        std::unique_ptr<CMetadataItem> mItem;
        UInt32 mDataTypeID;
    } cases[] = {
        {std::make_unique<TIntegerMetadataItem<UInt8>>('I', CString(), CString(), 0), 'UI08'},
        {std::make_unique<TIntegerMetadataItem<UInt16>>('I', CString(), CString(), 0), 'UI16'},
        {std::make_unique<TIntegerMetadataItem<SInt32>>('I', CString(), CString(), 0), 'SI32'},
        {std::make_unique<TIntegerMetadataItem<UInt32>>('I', CString(), CString(), 0), 'UI32'},
        {std::make_unique<TIntegerMetadataItem<UInt64>>('I', CString(), CString(), 0), 'UI64'},
        {std::make_unique<TFloatMetadataItem<Float32>>('I', CString(), CString(), 0), 'Fl32'},
    };
    for (const SCase& testCase : cases) {
        // The type is asked of the clone, which shows that cloning keeps the number type of the
        // template.
        std::unique_ptr<CMetadataItem> clone(testCase.mItem->clone());
        EXPECT_EQ(clone->getDataTypeID(), testCase.mDataTypeID);
    }
}

TEST(NumericMetadataItem, NumericRulesByOperation)
{
    TIntegerMetadataItem<UInt32> item('Nmbr', CString("N"), CString("N"), 6);
    TProviders<UInt32> providers({3, 10, 11});
    // With 10 as the compare value, the operations are: 0 equal, 1 not equal, 2 greater, 3 greater
    // or equal, 4 less, 5 less or equal. Operation 6 is not a comparison and lets nothing through.
    struct SCase
    {
        UInt32 mOperation;
        std::vector<UInt32> mPassed;
    } cases[] = {
        {0, {10}}, {1, {3, 11}}, {2, {11}}, {3, {10, 11}}, {4, {3}}, {5, {3, 10}}, {6, {}},
    };
    for (const SCase& testCase : cases) {
        CMetadataItemValueCompareInfo info =
            item.newValueCompareInfo(item.newRuleFromText(testCase.mOperation, CString("10")));
        EXPECT_EQ(info.getValueKind(), 1u);
        EXPECT_EQ(sNumericUTF8(info.getValueAsString()), "10");
        // Filtering keeps the order of the input, so {3, 11} is compared as a sequence.
        EXPECT_EQ(providers.values(item.filter(providers.mArray, info)), testCase.mPassed)
            << "operation " << testCase.mOperation;
    }
    // Integer items build rules from text alone; the double and string variants give an empty
    // rule.
    EXPECT_EQ(item.newRuleFromDouble(0, 1).getCount(), 0u);
    EXPECT_EQ(item.newRuleFromString(0, CString("1")).getCount(), 0u);
}

TEST(NumericMetadataItem, FloatRulesLetNaNThroughOnlyNotEqual)
{
    TFloatMetadataItem<Float32> item('Nmbr', CString("F"), CString("F"), 6);
    TProviders<Float32> providers({std::numeric_limits<Float32>::quiet_NaN()});
    for (UInt32 operation = 0; operation <= 5; operation++) {
        CMetadataItemValueCompareInfo info = item.newValueCompareInfo(item.newRuleFromText(operation, CString("1.5")));
        // Comparisons with NaN are false except for "not equal", so operation 1 passes the object
        // and the other five drop it.
        EXPECT_EQ(item.filter(providers.mArray, info).getCount(), (operation == 1) ? 1u : 0u) << operation;
    }
}

TEST(NumericMetadataItem, FloatTextAndWidth)
{
    TFloatMetadataItem<Float32> item('Nmbr', CString("F"), CString("F"), 6);
    CMetadataObject object;
    item.setValueFromString(CString("2.25"), object);
    // Without a set number of decimal places the text has none, although 2.25 is what is stored.
    EXPECT_EQ(sNumericUTF8(item.getValueAsString(object, false)), "2");
    item.setFieldWidthAndDecimalPlaces(6, 2);
    // Width 6 with two decimals pads the four characters of "2.25" with two spaces on the left; a
    // rule's compare value gets the same format.
    EXPECT_EQ(sNumericUTF8(item.getValueAsString(object, false)), "  2.25");
    EXPECT_EQ(sNumericUTF8(item.getCompareValueAsString(item.newRuleFromText(0, CString("1.5")))), "  1.50");
    item.setValueFromString(CString(), object);
    EXPECT_FALSE(object.hasValue('Nmbr'));
}

TEST(NumericMetadataItem, SortsNumbersBothWays)
{
    TIntegerMetadataItem<SInt32> item('Nmbr', CString("N"), CString("N"), 6);
    TProviders<SInt32> providers({5, -7, 20, 0});
    // Sorting rearranges the array in place, so the descending sort below starts from ascending
    // order.
    item.sortByValue(providers.mArray, true);
    EXPECT_EQ(providers.values(providers.mArray), (std::vector<SInt32>{-7, 0, 5, 20}));
    item.sortByValue(providers.mArray, false);
    EXPECT_EQ(providers.values(providers.mArray), (std::vector<SInt32>{20, 5, 0, -7}));
}

TEST(NumericMetadataItem, SizeTextReadsUnitsOnlyWithSizeFlags)
{
    CStringSpecialFormattingMetadataItem item('Size', CString("Size"), CString("File Size"), 2, 0x60);
    CMetadataObject object;
    item.setValueFromString(CString("2 KiB"), object);
    // KiB counts in steps of 1024, so 2 KiB is stored as 2048.
    EXPECT_EQ(object.getUInt64('Size'), 2048u);
    EXPECT_EQ(item.getValueAsString(object, false), CString::forByteCount(2048, 0x60));
    EXPECT_EQ(item.getDataTypeID(), UInt32('StSF'));

    CStringSpecialFormattingMetadataItem plain('Size', CString("Size"), CString("Size"), 2, 0x400);
    plain.setValueFromString(CString("2 KiB"), object);
    EXPECT_TRUE(object.hasValue('Size'));
    // Without the size flags the text is not read as a size, and the earlier 2048 is overwritten
    // with a stored 0 instead of being removed.
    EXPECT_EQ(object.getUInt64('Size'), 0u);
    std::unique_ptr<CMetadataItem> clone(item.clone());
    clone->setValueFromString(CString("1 KiB"), object);
    // The clone keeps the flags of the first item and reads units again.
    EXPECT_EQ(object.getUInt64('Size'), 1024u);
}

TEST(NumericMetadataItem, DatesReadInTheLocaleAndZeroShowsNothing)
{
    UErrorCode status = U_ZERO_ERROR;
    // Default locale and time zone belong to the whole process, so both are saved here and put
    // back at the end for the tests that follow.
    icu::Locale previousLocale = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    const char* zone = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    std::string previousZone = zone ? zone : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed TZ.
    tzset();

    CUniversalTimeMetadataItem item('Date', CString("Date"), CString("Date"), 6, 2, 2);
    CMetadataObject object;
    object.setFloat64('Date', 0);
    // A date of 0 counts as no date and gives empty text, even when zeros are asked for.
    EXPECT_EQ(sNumericUTF8(item.getValueAsString(object, true)), "");
    item.setValueFromString(CString("Dec 24, 1999, 2:07:09 PM"), object);
    Float64 expected = SGregorianDate(1999, 12, 24, 14, 7, 9).getUniversalTime();
    // The tolerance of one second leaves room for rounding in the conversion from text.
    EXPECT_NEAR(object.getFloat64('Date'), expected, 1);
    EXPECT_EQ(item.getValueAsString(object, false),
              formatDateTime(SGregorianDate(object.getFloat64('Date')), 2, 2));

    CMetadataItemValueCompareInfo info = item.newValueCompareInfo(item.newRuleFromDouble(2, 100));
    // A rule made from a double gives kind 2, while rules made from text give kind 1 in the other
    // tests.
    EXPECT_EQ(info.getValueKind(), 2u);
    EXPECT_EQ(info.getValueAsDouble(), 100.0);
    EXPECT_EQ(item.getCompareValueAsDouble(item.newRuleFromText(0, CString("12.5"))), 12.5);

    // TZ is removed again if it was not set before, since an empty TZ is not the same as none. The
    // checks above use EXPECT and not ASSERT, which would leave the function before this point.
    if (zone)
        setenv("TZ", previousZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    icu::Locale::setDefault(previousLocale, status);
}

TEST(NumericMetadataItem, IntervalTextIsStoredAsFloat32)
{
    CUniversalTimeIntervalMetadataItem item('Nmbr', CString("Dur"), CString("Duration"), 6, 9);
    CMetadataObject object;
    // A missing interval is shown as a time of zero, not as empty text.
    EXPECT_EQ(item.getValueAsString(object, false), CTimeInfo(0.0f).getString(9));
    item.setValueFromString(CString("1.1"), object);
    // The text passes through a Float32 before it is stored as Float64, so the result is about
    // 1.10000002 and differs from the double 1.1.
    EXPECT_EQ(object.getFloat64('Nmbr'), Float64(1.1f));
    EXPECT_NE(object.getFloat64('Nmbr'), 1.1);

    CMetadataItemValueCompareInfo info = item.newValueCompareInfo(item.newRuleFromText(2, CString("1.0")));
    EXPECT_EQ(info.getValueKind(), 1u);
    TProviders<Float64> providers({0.5, 2.0});
    // Operation 2 means greater than, so 2.0 passes and 0.5 does not.
    EXPECT_EQ(providers.values(item.filter(providers.mArray, info)), (std::vector<Float64>{2.0}));
}

TEST(NumericMetadataItem, ComputedTimesFilterAndSortButNeverStore)
{
    CTestTimeInfoItem item('Calc', CString("Calc"), CString("Calc"), 2);
    std::vector<std::unique_ptr<CMetadataObject>> objects;
    TPtrArray<const CMetadataValueProvider*> providers;
    for (Float32 seconds : {3.0f, 1.0f, 2.0f}) {
        objects.push_back(std::make_unique<CMetadataObject>());
        objects.back()->setFloat32('Dur ', seconds);
        providers.add(objects.back().get());
    }
    CMetadataObject target;
    item.copyValue(*objects[0], target);
    item.setValueFromString(CString("1"), target);
    // The time is computed from the provider, so copying and setting do nothing; the target has
    // not even created its map of values.
    EXPECT_FALSE(target.hasMap());
    EXPECT_EQ(item.getValueAsString(*objects[0], false), CTimeInfo(3.0f).getString(6));

    // Operation 3 means at least 2 seconds, which the objects with 3 and 2 seconds meet, in their
    // original order.
    CMetadataItemValueCompareInfo info = item.newValueCompareInfo(item.newRuleFromText(3, CString("0:00:02.00")));
    TPtrArray<const CMetadataValueProvider*> passed = item.filter(providers, info);
    ASSERT_EQ(passed.getCount(), 2u);
    EXPECT_EQ(passed[0], objects[0].get());
    EXPECT_EQ(passed[1], objects[2].get());

    item.sortByValue(providers, false);
    // Descending order is 3, 2, 1 seconds, so the first object stays in front and the second, with
    // 1 second, goes last.
    EXPECT_EQ(providers[0], objects[0].get());
    EXPECT_EQ(providers[2], objects[1].get());
}

TEST_F(TimeStampItem, SamplesWithoutARateUse44100)
{
    sUnits = 4;
    CMetadataObject storage;
    EXPECT_EQ(sNumericUTF8(mItem.getValueAsString(storage, false)), "");
    EXPECT_EQ(sNumericUTF8(mItem.getValueAsString(storage, true)), "0");
    mItem.setValueFromString(CString("88200"), storage);
    // The scripted rate is still -40, which is unusable, so 44100 is taken: 88200 / 44100 = 2
    // seconds.
    EXPECT_EQ(storage.getFloat64('BETS'), 2.0);
    EXPECT_EQ(storage.getUInt64('BETR'), 88200u);
    EXPECT_EQ(sNumericUTF8(mItem.getValueAsString(storage, false)), "88200");

    // Seconds alone give the samples at the rate, and the other way round.
    CMetadataObject secondsOnly, samplesOnly;
    secondsOnly.setFloat64('BETS', 1.5);
    samplesOnly.setUInt64('BETR', 44100);
    sRate = 48000;
    // 1.5 seconds at 48000 samples per second are 72000 samples.
    EXPECT_EQ(sNumericUTF8(mItem.getValueAsString(secondsOnly, false)), "72000");
    sUnits = 0;
    // In a time format the samples are divided by the rate: 44100 / 48000 = 0.91875 seconds. The
    // scripted units procedure supplies 0x1006, its variant with letters.
    EXPECT_EQ(mItem.getValueAsString(samplesOnly, false), CTimeInfo(44100.0f / 48000.0f).getString(0x1006));
}

TEST_F(TimeStampItem, TimeTextKeepsSecondsAndSamples)
{
    sRate = 48000;
    CMetadataObject storage;
    mItem.setValueFromString(CString("0:00:01.50"), storage);
    EXPECT_EQ(storage.getFloat64('BETS'), 1.5);
    // One entered time fills both values: the seconds as read, and 1.5 * 48000 samples.
    EXPECT_EQ(storage.getUInt64('BETR'), 72000u);

    // A track without a usable rate converts at 44100 rather than dividing by zero.
    sRate = 0;
    mItem.setValueFromString(CString("0:00:01.00"), storage);
    EXPECT_EQ(storage.getUInt64('BETR'), 44100u);

    std::unique_ptr<CMetadataItem> clone(mItem.clone());
    // The samples ID is specific to this item type, so the clone must carry it along with its
    // ordinary item ID.
    EXPECT_EQ(static_cast<CHYUniversalTimeIntervalMetadataItem*>(clone.get())->getSamplesItemID(), UInt32('BETR'));
    EXPECT_EQ(clone->getItemID(), UInt32('BETS'));
    EXPECT_EQ(clone->getDataTypeID(), UInt32('UnTI'));
}
