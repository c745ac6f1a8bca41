/*
 * Turns numeric, date and time metadata into text and back, and builds and applies the comparison
 * rules for them. An item reads its value from a provider, formats it and, except for
 * CTimeInfoMetadataItem, parses typed text and stores the result. Rules hold plain numbers, so
 * they don't depend on a display format. The last class keeps one length under two item IDs, as
 * seconds and as samples, and converts between them with a sample rate. Its units, formats and
 * rate come from three replaceable functions shared by all its instances.
 */
#include "library/CNumericMetadataItems.h"

#include "toolbox/Date.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// The C conversion functions need a terminated char string. The returned object lives to the end
// of the calling expression, which is long enough for the c_str() calls in the parse functions.
std::string sText(const CString& text)
{
    return text.getUTF8String();
}

// Not a positive rate, so getSampleRate replaces it: until a procedure is installed, conversions
// run at 44100.
Float32 sDefaultSampleRate(const CMetadataValueProvider&)
{
    return -40;
}

UInt32 sDefaultTimeUnits()
{
    return 0;
}

// The units are ignored. Display asks with letters and gets 0x1006, while typed text is read with
// 0x006; the two differ only in the bit 0x1000.
UInt32 sDefaultTimeFormatForUnits(UInt32, bool letters)
{
    return letters ? 0x1006 : 0x006;
}

// The setters put the default in place of null, so the calls below need no null test. These are
// plain variables without a lock, so install procedures before other threads use the items.
CHYUniversalTimeIntervalMetadataItem::GetTimeUnitsProc sGetTimeUnits = sDefaultTimeUnits;
CHYUniversalTimeIntervalMetadataItem::GetTimeFormatForUnitsProc sGetTimeFormatForUnits = sDefaultTimeFormatForUnits;
CHYUniversalTimeIntervalMetadataItem::GetSampleRateProc sGetSampleRate = sDefaultSampleRate;

// Seconds at a rate as a sample count, rounded; times before zero or beyond the count's range are held to
// its ends.
UInt64 sSampleCount(Float64 seconds, Float64 sampleRate)
{
    // Adding a half before the cast cuts off the fraction rounds to the nearest sample: 0.00002
    // seconds at 44100 is 0.882, which becomes 1.382 and gives 1 where plain truncation would give
    // 0.
    Float64 samples = seconds * sampleRate + 0.5;
    // Written as a negated test so that NaN, which fails every ordered comparison, also gives 0.
    // With samples < 0 it would slip through to the cast, which is undefined for it.
    if (!(samples >= 0))
        return 0;
    // The largest UInt64 has no exact Float64 and rounds up to 2 to the power of 64, one more than
    // fits. The test must therefore include equality, or the cast would be undefined.
    if (samples >= Float64(std::numeric_limits<UInt64>::max()))
        return std::numeric_limits<UInt64>::max();
    return UInt64(samples);
}

} // namespace

namespace MetadataNumbers {

// The integer parsers skip leading white space, read digits and stop at the first other character:
// "12 Hz" gives 12 and "abc" gives 0, with no error reported. The cast keeps the low bits, so
// "300" gives 44 here.
template <> UInt8 parse<UInt8>(const CString& text)
{
    return UInt8(std::strtoul(sText(text).c_str(), nullptr, 10));
}
template <> UInt16 parse<UInt16>(const CString& text)
{
    return UInt16(std::strtoul(sText(text).c_str(), nullptr, 10));
}
template <> UInt32 parse<UInt32>(const CString& text)
{
    return UInt32(std::strtoul(sText(text).c_str(), nullptr, 10));
}
// Uses the long long version because unsigned long has only 32 bits on some platforms and would
// cap a large count at 4294967295.
template <> UInt64 parse<UInt64>(const CString& text)
{
    return UInt64(std::strtoull(sText(text).c_str(), nullptr, 10));
}
template <> SInt32 parse<SInt32>(const CString& text)
{
    return SInt32(std::strtol(sText(text).c_str(), nullptr, 10));
}
// strtod expects the decimal mark of the current C locale: "1.5" gives 1.5 in the default locale
// but 1 where the mark is a comma.
template <> Float32 parse<Float32>(const CString& text)
{
    return Float32(std::strtod(sText(text).c_str(), nullptr));
}
template <> Float64 parse<Float64>(const CString& text)
{
    return std::strtod(sText(text).c_str(), nullptr);
}

} // namespace MetadataNumbers

// CStringSpecialFormattingMetadataItem

CStringSpecialFormattingMetadataItem::CStringSpecialFormattingMetadataItem(UInt32 itemID, const CString& shortName,
                                                                           const CString& fullName, UInt32 flags,
                                                                           UInt32 formatWord)
    : TIntegerMetadataItem<UInt64>(itemID, shortName, fullName, flags), mFormatWord(formatWord)
{
}

// Each item class needs its own clone, since copying through a base class would lose the derived
// fields, here the format word. The caller owns the copy.
CMetadataItem* CStringSpecialFormattingMetadataItem::clone() const
{
    return new CStringSpecialFormattingMetadataItem(*this);
}

CString CStringSpecialFormattingMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    return CString::forByteCount(getNumericValue(provider), mFormatWord);
}

void CStringSpecialFormattingMetadataItem::setValueFromString(const CString& text,
                                                              CMetadataValueStorage& storage) const
{
    // When none of the low ten bits of the format word is set, the text is not parsed and 0 is
    // stored: 0x400 gives 0, while 0x401 leads to parsing.
    UInt64 byteCount = (mFormatWord & 0x3FF) ? text.getByteCountFromSizeText() : 0;
    storage.setUInt64(getItemID(), byteCount);
}

// CUniversalTimeMetadataItem

CUniversalTimeMetadataItem::CUniversalTimeMetadataItem(UInt32 itemID, const CString& shortName,
                                                       const CString& fullName, UInt32 flags, UInt32 dateStyle,
                                                       UInt32 timeStyle)
    : TFloatMetadataItem<Float64>(itemID, shortName, fullName, flags), mStyles{dateStyle, timeStyle}
{
}

CMetadataItem* CUniversalTimeMetadataItem::clone() const { return new CUniversalTimeMetadataItem(*this); }

CString CUniversalTimeMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    Float64 time = provider.getFloat64(getItemID());
    // Zero stands for no date and gives an empty text, not the date that a zero time would come
    // out as.
    if (time == 0)
        return CString();
    return formatDateTime(SGregorianDate(time), mStyles.mDateStyle, mStyles.mTimeStyle);
}

void CUniversalTimeMetadataItem::setValueFromString(const CString& text, CMetadataValueStorage& storage) const
{
    // Reads with the same two styles that getValueAsString formats with, so the text is expected
    // in the form in which it is shown.
    storage.setFloat64(getItemID(), SGregorianDate(text, mStyles.mDateStyle, mStyles.mTimeStyle).getUniversalTime());
}

CMetadataItemValueCompareInfo CUniversalTimeMetadataItem::newValueCompareInfo(const CDictionaryX& rule) const
{
    // A rule without an operation counts as operation 0. The kind is date here, while the interval
    // items below use numeric.
    return CMetadataItemValueCompareInfo(this, rule, CMetadataItemValueCompareInfo::kValueKindDate,
                                         rule.getUInt8(CMetadataItemValueCompareInfo::mOperationKey, 0));
}

Float64 CUniversalTimeMetadataItem::getCompareValueAsDouble(const CDictionaryX& rule) const
{
    return MetadataNumbers::getRuleValue<Float64>(rule);
}

CDictionaryX CUniversalTimeMetadataItem::newRuleFromText(UInt32 operation, const CString& text) const
{
    // The text is a plain number here, not a formatted date as in setValueFromString: "3600"
    // becomes 3600.
    return newRuleFromDouble(operation, MetadataNumbers::parse<Float64>(text));
}

CDictionaryX CUniversalTimeMetadataItem::newRuleFromDouble(UInt32 operation, Float64 value) const
{
    CDictionaryX rule = newRule(operation);
    // Float64 on both sides, as getCompareValueAsDouble reads it back, so the time keeps its full
    // precision.
    rule.setFloat64(CMetadataItemValueCompareInfo::mValueKey, value);
    return rule;
}

// CUniversalTimeIntervalMetadataItem

CUniversalTimeIntervalMetadataItem::CUniversalTimeIntervalMetadataItem(UInt32 itemID, const CString& shortName,
                                                                       const CString& fullName, UInt32 flags,
                                                                       UInt32 timeFormat)
    : TFloatMetadataItem<Float64>(itemID, shortName, fullName, flags), mTimeFormat(timeFormat)
{
}

CMetadataItem* CUniversalTimeIntervalMetadataItem::clone() const
{
    return new CUniversalTimeIntervalMetadataItem(*this);
}

CString CUniversalTimeIntervalMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    // Formatting goes through Float32, which holds about seven digits: 100000.123 seconds become
    // 100000.125. The stored value is unaffected.
    return CTimeInfo(Float32(provider.getFloat64(getItemID()))).getString(mTimeFormat);
}

void CUniversalTimeIntervalMetadataItem::setValueFromString(const CString& text,
                                                            CMetadataValueStorage& storage) const
{
    CTimeInfo time;
    time.setTimeFromString(text, mTimeFormat);
    storage.setFloat32(getItemID(), time.getSecondCount());
}

CMetadataItemValueCompareInfo CUniversalTimeIntervalMetadataItem::newValueCompareInfo(const CDictionaryX& rule) const
{
    return CMetadataItemValueCompareInfo(this, rule, CMetadataItemValueCompareInfo::kValueKindNumeric,
                                         rule.getUInt8(CMetadataItemValueCompareInfo::mOperationKey, 0));
}

CString CUniversalTimeIntervalMetadataItem::getCompareValueAsString(const CDictionaryX& rule) const
{
    return CTimeInfo(Float32(MetadataNumbers::getRuleValue<Float64>(rule))).getString(mTimeFormat);
}

CDictionaryX CUniversalTimeIntervalMetadataItem::newRuleFromText(UInt32 operation, const CString& text) const
{
    CTimeInfo time;
    time.setTimeFromString(text, mTimeFormat);
    CDictionaryX rule = newRule(operation);
    // The rule keeps seconds and not the typed text, so it doesn't depend on the time format;
    // getCompareValueAsString makes a text from the seconds again.
    rule.setFloat32(CMetadataItemValueCompareInfo::mValueKey, time.getSecondCount());
    return rule;
}

// CTimeInfoMetadataItem

void CTimeInfoMetadataItem::copyValue(const CMetadataValueProvider&, CMetadataValueStorage&) const {}

CString CTimeInfoMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    return getTimeInfo(provider).getString(getTimeFormat());
}

// Empty like copyValue: the time comes from getTimeInfo and this class stores nothing, so typed
// text leaves the storage as it was.
void CTimeInfoMetadataItem::setValueFromString(const CString&, CMetadataValueStorage&) const {}

CMetadataItemValueCompareInfo CTimeInfoMetadataItem::newValueCompareInfo(const CDictionaryX& rule) const
{
    return CMetadataItemValueCompareInfo(this, rule, CMetadataItemValueCompareInfo::kValueKindNumeric,
                                         rule.getUInt8(CMetadataItemValueCompareInfo::mOperationKey, 0));
}

CString CTimeInfoMetadataItem::getCompareValueAsString(const CDictionaryX& rule) const
{
    return CTimeInfo(MetadataNumbers::getRuleValue<Float32>(rule)).getString(getTimeFormat());
}

CDictionaryX CTimeInfoMetadataItem::newRuleFromText(UInt32 operation, const CString& text) const
{
    CTimeInfo time;
    time.setTimeFromString(text, getTimeFormat());
    CDictionaryX rule = newRule(operation);
    rule.setFloat32(CMetadataItemValueCompareInfo::mValueKey, time.getSecondCount());
    return rule;
}

TPtrArray<const CMetadataValueProvider*> CTimeInfoMetadataItem::filter(
    const CArray& providers, const CMetadataItemValueCompareInfo& compareInfo) const
{
    // Read once before the loop, as the same value is compared with all providers.
    Float32 t = MetadataNumbers::getRuleValue<Float32>(compareInfo.getRuleDictionary());
    TPtrArray<const CMetadataValueProvider*> passed;
    for (UInt32 i = 0; i < providers.getCount(); i++) {
        // The cast makes no check, so the array must really hold provider pointers.
        const auto* provider = static_cast<const CMetadataValueProvider*>(providers.getItemAt(i));
        // Both sides are seconds as Float32, the type that newRuleFromText writes. Providers that
        // pass stay in their original order.
        if (MetadataNumbers::passes<Float32>(compareInfo.getOperation(), getTimeInfo(*provider).getSecondCount(), t))
            passed.add(provider);
    }
    return passed;
}

SMetadataValueProviderInfo* CTimeInfoMetadataItem::newSortRecord(const CMetadataValueProvider& provider) const
{
    // The time is worked out once per provider and kept in the record, so comparing two records
    // needn't call getTimeInfo again.
    return new TMetadataValueProviderInfo<CTimeInfo>(&provider, getTimeInfo(provider));
}

MetadataSortCompareProc CTimeInfoMetadataItem::getSortCompareProc() const
{
    // Must name the same type as the records made by newSortRecord, because the procedure reads
    // them as that type.
    return MetadataNumbers::compareSortRecords<CTimeInfo>;
}

// CHYUniversalTimeIntervalMetadataItem

CHYUniversalTimeIntervalMetadataItem::CHYUniversalTimeIntervalMetadataItem(UInt32 secondsItemID,
                                                                           UInt32 samplesItemID,
                                                                           const CString& shortName,
                                                                           const CString& fullName, UInt32 flags)
    : CUniversalTimeIntervalMetadataItem(secondsItemID, shortName, fullName, flags, 6),
      mItemIDs{secondsItemID, samplesItemID}
{
}

CMetadataItem* CHYUniversalTimeIntervalMetadataItem::clone() const
{
    return new CHYUniversalTimeIntervalMetadataItem(*this);
}

void CHYUniversalTimeIntervalMetadataItem::setTimeUnitsProcs(GetTimeUnitsProc getTimeUnits,
                                                             GetTimeFormatForUnitsProc getTimeFormatForUnits)
{
    // Null restores the default, for each of the two separately. Items keep no copy of the
    // procedures, so a change shows in the next text they format.
    sGetTimeUnits = getTimeUnits ? getTimeUnits : sDefaultTimeUnits;
    sGetTimeFormatForUnits = getTimeFormatForUnits ? getTimeFormatForUnits : sDefaultTimeFormatForUnits;
}

void CHYUniversalTimeIntervalMetadataItem::setSampleRateProc(GetSampleRateProc getSampleRate)
{
    sGetSampleRate = getSampleRate ? getSampleRate : sDefaultSampleRate;
}

Float32 CHYUniversalTimeIntervalMetadataItem::getSampleRate(const CMetadataValueProvider& provider)
{
    // −40 stands for no audio track; a rate that isn't positive can't convert either.
    Float32 sampleRate = sGetSampleRate(provider);
    // NaN fails this test as well, so the result is above zero and the divisions by it need no
    // test of their own.
    return (sampleRate > 0) ? sampleRate : 44100.0f;
}

CString CHYUniversalTimeIntervalMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
                                                              bool zeroForMissing) const
{
    bool hasSeconds = provider.hasValue(mItemIDs.mSecondsItemID);
    bool hasSamples = provider.hasValue(mItemIDs.mSamplesItemID);
    // With neither value stored the text is empty, unless the caller wants a zero; then the
    // conditions below fall through to 0 in either unit.
    if (!hasSeconds && !hasSamples && !zeroForMissing)
        return CString();

    Float64 sampleRate = getSampleRate(provider);
    UInt32 units = sGetTimeUnits();
    if (units == kUnitsSamples) {
        // A stored count wins because it is exact; seconds are converted only when there is none:
        // 2 seconds at 48000 give 96000.
        UInt64 samples = hasSamples   ? provider.getUInt64(mItemIDs.mSamplesItemID)
                         : hasSeconds ? sSampleCount(provider.getFloat64(mItemIDs.mSecondsItemID), sampleRate)
                                      : 0;
        return CString(samples);
    }
    // The mirror case: stored seconds win, and a count is divided only when they are missing, so
    // 22050 samples at 44100 give 0.5 seconds.
    Float64 seconds = hasSeconds   ? provider.getFloat64(mItemIDs.mSecondsItemID)
                      : hasSamples ? Float64(provider.getUInt64(mItemIDs.mSamplesItemID)) / sampleRate
                                   : 0;
    return CTimeInfo(Float32(seconds)).getString(sGetTimeFormatForUnits(units, true));
}

void CHYUniversalTimeIntervalMetadataItem::setValueFromString(const CString& text,
                                                              CMetadataValueStorage& storage) const
{
    Float64 sampleRate = getSampleRate(storage);
    UInt32 units = sGetTimeUnits();
    Float64 seconds;
    UInt64 samples;
    if (units == kUnitsSamples) {
        // The typed count is stored as parsed and only the seconds are derived from it, so
        // rounding can't alter it: 48000 at a rate of 48000 gives 1 second.
        samples = MetadataNumbers::parse<UInt64>(text);
        seconds = Float64(samples) / sampleRate;
    } else {
        CTimeInfo time;
        time.setTimeFromString(text, sGetTimeFormatForUnits(units, false));
        seconds = time.getSecondCount();
        // Here the seconds are what was typed and the count is derived: 1.5 seconds at 44100 give
        // 66150 samples.
        samples = sSampleCount(seconds, sampleRate);
    }
    // Both items are written on every change. Updating one alone would leave the old length in the
    // other, and getValueAsString would show a different length depending on the units.
    storage.setFloat64(mItemIDs.mSecondsItemID, seconds);
    storage.setUInt64(mItemIDs.mSamplesItemID, samples);
}
