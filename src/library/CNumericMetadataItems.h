// Metadata item kinds whose values are numbers, dates or times: integers, floats, byte counts shown as
// sizes, absolute dates, durations, computed time values, and the time stamp kept both in seconds and in
// samples. Their rules use the numeric operations 0 =, 1 ≠, 2 >, 3 ≥, 4 <, 5 ≤.
#pragma once

#include "framework/CNumber.h"
#include "framework/CTimeInfo.h"
#include "library/CMetadataItem.h"

#include <type_traits>

namespace MetadataNumbers {

template <typename T> T getValue(const CMetadataValueProvider& provider, UInt32 itemID)
{
    if constexpr (std::is_same_v<T, UInt8>)
        return provider.getUInt8(itemID);
    else if constexpr (std::is_same_v<T, UInt16>)
        return provider.getUInt16(itemID);
    else if constexpr (std::is_same_v<T, UInt32>)
        return provider.getUInt32(itemID);
    else if constexpr (std::is_same_v<T, UInt64>)
        return provider.getUInt64(itemID);
    else if constexpr (std::is_same_v<T, SInt32>)
        return provider.getSInt32(itemID);
    else if constexpr (std::is_same_v<T, Float32>)
        return provider.getFloat32(itemID);
    else
        return provider.getFloat64(itemID);
}

template <typename T> void setValue(CMetadataValueStorage& storage, UInt32 itemID, T value)
{
    if constexpr (std::is_same_v<T, UInt8>)
        storage.setUInt8(itemID, value);
    else if constexpr (std::is_same_v<T, UInt16>)
        storage.setUInt16(itemID, value);
    else if constexpr (std::is_same_v<T, UInt32>)
        storage.setUInt32(itemID, value);
    else if constexpr (std::is_same_v<T, UInt64>)
        storage.setUInt64(itemID, value);
    else if constexpr (std::is_same_v<T, SInt32>)
        storage.setSInt32(itemID, value);
    else if constexpr (std::is_same_v<T, Float32>)
        storage.setFloat32(itemID, value);
    else
        storage.setFloat64(itemID, value);
}

// The rule's "value" read as T.
template <typename T> T getRuleValue(const CDictionaryX& rule)
{
    T value = 0;
    rule.getValue(CMetadataItemValueCompareInfo::mValueKey, &value, T(0));
    return value;
}

// Text read by the C conversion routines in base 10 (0 for text without leading digits), truncated to T.
template <typename T> T parse(const CString& text);
template <> UInt8 parse<UInt8>(const CString& text);
template <> UInt16 parse<UInt16>(const CString& text);
template <> UInt32 parse<UInt32>(const CString& text);
template <> UInt64 parse<UInt64>(const CString& text);
template <> SInt32 parse<SInt32>(const CString& text);
template <> Float32 parse<Float32>(const CString& text);
template <> Float64 parse<Float64>(const CString& text);

// Whether v passes the numeric operation against t; unknown operations pass nothing.
template <typename T> bool passes(UInt32 operation, T v, T t)
{
    switch (operation) {
        case 0:
            return v == t;
        case 1:
            return v != t;
        case 2:
            return v > t;
        case 3:
            return v >= t;
        case 4:
            return v < t;
        case 5:
            return v <= t;
        default:
            return false;
    }
}

template <typename T>
SInt32 compareSortRecords(const SMetadataValueProviderInfo* info1, const SMetadataValueProviderInfo* info2,
                          const bool* ascending)
{
    const T& a = static_cast<const TMetadataValueProviderInfo<T>*>(info1)->mValue;
    const T& b = static_cast<const TMetadataValueProviderInfo<T>*>(info2)->mValue;
    if (a < b)
        return *ascending ? -1 : 1;
    if (a > b)
        return *ascending ? 1 : -1;
    return 0;
}

} // namespace MetadataNumbers

template <typename T> class TNumericMetadataItem : public CMetadataItem
{
public:
    using CMetadataItem::CMetadataItem;

    virtual T getNumericValue(const CMetadataValueProvider& provider) const
    {
        return MetadataNumbers::getValue<T>(provider, getItemID());
    }

    void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& target) const override
    {
        MetadataNumbers::setValue<T>(target, getItemID(), MetadataNumbers::getValue<T>(source, getItemID()));
    }
    TPtrArray<const CMetadataValueProvider*> filter(const CArray& providers,
                                                    const CMetadataItemValueCompareInfo& compareInfo) const override
    {
        T t = MetadataNumbers::getRuleValue<T>(compareInfo.getRuleDictionary());
        TPtrArray<const CMetadataValueProvider*> passed;
        for (UInt32 i = 0; i < providers.getCount(); i++) {
            const auto* provider = static_cast<const CMetadataValueProvider*>(providers.getItemAt(i));
            if (MetadataNumbers::passes<T>(compareInfo.getOperation(), getNumericValue(*provider), t))
                passed.add(provider);
        }
        return passed;
    }
    SMetadataValueProviderInfo* newSortRecord(const CMetadataValueProvider& provider) const override
    {
        return new TMetadataValueProviderInfo<T>(&provider, getNumericValue(provider));
    }
    MetadataSortCompareProc getSortCompareProc() const override
    {
        return MetadataNumbers::compareSortRecords<T>;
    }
};

// T = UInt8 ('UI08'), UInt16 ('UI16'), SInt32 ('SI32'), UInt32 ('UI32') or UInt64 ('UI64').
template <typename T> class TIntegerMetadataItem : public TNumericMetadataItem<T>
{
public:
    using TNumericMetadataItem<T>::TNumericMetadataItem;
    using CMetadataItem::setValueFromString;
    using CMetadataItem::getItemID;

    UInt32 getDataTypeID() const override
    {
        if constexpr (std::is_same_v<T, UInt8>)
            return 'UI08';
        else if constexpr (std::is_same_v<T, UInt16>)
            return 'UI16';
        else if constexpr (std::is_same_v<T, SInt32>)
            return 'SI32';
        else if constexpr (std::is_same_v<T, UInt32>)
            return 'UI32';
        else
            return 'UI64';
    }
    CMetadataItem* clone() const override { return new TIntegerMetadataItem<T>(*this); }
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override
    {
        if (provider.hasValue(getItemID()))
            return CString(this->getNumericValue(provider));
        return zeroForMissing ? CString("0") : CString();
    }
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override
    {
        if (text.isEmpty())
            storage.removeValue(getItemID());
        else
            MetadataNumbers::setValue<T>(storage, getItemID(), MetadataNumbers::parse<T>(text));
    }
    CMetadataItemValueCompareInfo newValueCompareInfo(const CDictionaryX& rule) const override
    {
        return CMetadataItemValueCompareInfo(this, rule, CMetadataItemValueCompareInfo::kValueKindNumeric,
                                             rule.getUInt8(CMetadataItemValueCompareInfo::mOperationKey, 0));
    }
    CString getCompareValueAsString(const CDictionaryX& rule) const override
    {
        return CString(MetadataNumbers::getRuleValue<T>(rule));
    }
    CDictionaryX newRuleFromText(UInt32 operation, const CString& text) const override
    {
        CDictionaryX rule = this->newRule(operation);
        T value = MetadataNumbers::parse<T>(text);
        rule.setNumber(CMetadataItemValueCompareInfo::mValueKey, CNumber(value));
        return rule;
    }
};

template <typename T> class TFloatMetadataItem : public TNumericMetadataItem<T>
{
public:
    using TNumericMetadataItem<T>::TNumericMetadataItem;
    using CMetadataItem::setValueFromString;
    using CMetadataItem::getItemID;

    UInt32 getDataTypeID() const override { return 'Fl32'; }
    CMetadataItem* clone() const override { return new TFloatMetadataItem<T>(*this); }

    // The value text's field width (space-padded) and decimal places.
    void setFieldWidthAndDecimalPlaces(UInt32 width, UInt32 places)
    {
        mFieldWidth = width;
        mDecimalPlaces = places;
    }
    UInt32 getFieldWidth() const { return mFieldWidth; }
    UInt32 getDecimalPlaces() const { return mDecimalPlaces; }

    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override
    {
        if (provider.hasValue(getItemID()))
            return CString(this->getNumericValue(provider), mFieldWidth, mDecimalPlaces);
        return zeroForMissing ? CString(T(0), mFieldWidth, mDecimalPlaces) : CString();
    }
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override
    {
        if (text.isEmpty())
            storage.removeValue(getItemID());
        else
            storage.setFloat32(getItemID(), MetadataNumbers::parse<Float32>(text));
    }
    CMetadataItemValueCompareInfo newValueCompareInfo(const CDictionaryX& rule) const override
    {
        return CMetadataItemValueCompareInfo(this, rule, CMetadataItemValueCompareInfo::kValueKindNumeric,
                                             rule.getUInt8(CMetadataItemValueCompareInfo::mOperationKey, 0));
    }
    CString getCompareValueAsString(const CDictionaryX& rule) const override
    {
        return CString(MetadataNumbers::getRuleValue<T>(rule), mFieldWidth, mDecimalPlaces);
    }
    CDictionaryX newRuleFromText(UInt32 operation, const CString& text) const override
    {
        CDictionaryX rule = this->newRule(operation);
        rule.setFloat32(CMetadataItemValueCompareInfo::mValueKey, MetadataNumbers::parse<Float32>(text));
        return rule;
    }

private:
    UInt32 mFieldWidth = 0;
    UInt32 mDecimalPlaces = 0;
};

// A byte count ('StSF') shown as a size text by the byte-count flags of CString.
class CStringSpecialFormattingMetadataItem : public TIntegerMetadataItem<UInt64>
{
public:
    CStringSpecialFormattingMetadataItem(UInt32 itemID, const CString& shortName, const CString& fullName,
                                         UInt32 flags, UInt32 formatWord);
    using CMetadataItem::setValueFromString;

    UInt32 getDataTypeID() const override { return 'StSF'; }
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;

    UInt32 getFormatWord() const { return mFormatWord; }

private:
    UInt32 mFormatWord;
};

// An absolute time ('UnTi'), Float64 seconds, shown as a date in the item's date and time styles.
class CUniversalTimeMetadataItem : public TFloatMetadataItem<Float64>
{
public:
    CUniversalTimeMetadataItem(UInt32 itemID, const CString& shortName, const CString& fullName, UInt32 flags,
                               UInt32 dateStyle, UInt32 timeStyle);
    using CMetadataItem::setValueFromString;

    UInt32 getDataTypeID() const override { return 'UnTi'; }
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;
    CMetadataItemValueCompareInfo newValueCompareInfo(const CDictionaryX& rule) const override;
    Float64 getCompareValueAsDouble(const CDictionaryX& rule) const override;
    CDictionaryX newRuleFromText(UInt32 operation, const CString& text) const override;
    CDictionaryX newRuleFromDouble(UInt32 operation, Float64 value) const override;

private:
    struct SStyles
    {
        UInt32 mDateStyle;
        UInt32 mTimeStyle;
    } mStyles;
};

// A duration ('UnTI') in seconds, shown as time text in the item's CTimeInfo format word. Text typed in is
// stored as a Float32; the value is read as a Float64.
class CUniversalTimeIntervalMetadataItem : public TFloatMetadataItem<Float64>
{
public:
    CUniversalTimeIntervalMetadataItem(UInt32 itemID, const CString& shortName, const CString& fullName,
                                       UInt32 flags, UInt32 timeFormat);
    using CMetadataItem::setValueFromString;

    UInt32 getDataTypeID() const override { return 'UnTI'; }
    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;
    CMetadataItemValueCompareInfo newValueCompareInfo(const CDictionaryX& rule) const override;
    CString getCompareValueAsString(const CDictionaryX& rule) const override;
    CDictionaryX newRuleFromText(UInt32 operation, const CString& text) const override;

    UInt32 getTimeFormat() const { return mTimeFormat; }

private:
    UInt32 mTimeFormat;
};

// A time computed by the subclass ('TInf'); it cannot be copied or typed.
class CTimeInfoMetadataItem : public CMetadataItem
{
public:
    using CMetadataItem::CMetadataItem;
    using CMetadataItem::setValueFromString;

    UInt32 getDataTypeID() const override { return 'TInf'; }
    void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& target) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;
    CMetadataItemValueCompareInfo newValueCompareInfo(const CDictionaryX& rule) const override;
    CString getCompareValueAsString(const CDictionaryX& rule) const override;
    CDictionaryX newRuleFromText(UInt32 operation, const CString& text) const override;
    TPtrArray<const CMetadataValueProvider*> filter(const CArray& providers,
                                                    const CMetadataItemValueCompareInfo& compareInfo) const override;
    SMetadataValueProviderInfo* newSortRecord(const CMetadataValueProvider& provider) const override;
    MetadataSortCompareProc getSortCompareProc() const override;

    virtual CTimeInfo getTimeInfo(const CMetadataValueProvider& provider) const = 0;
    virtual UInt32 getTimeFormat() const { return 6; }
};

// A time stamp kept twice: seconds (Float64) under its own ID and samples (UInt64) under a second ID, shown
// and typed in the user's preferred time units.
class CHYUniversalTimeIntervalMetadataItem : public CUniversalTimeIntervalMetadataItem
{
public:
    // Time-units code of sample counts.
    static constexpr UInt32 kUnitsSamples = 4;

    CHYUniversalTimeIntervalMetadataItem(UInt32 secondsItemID, UInt32 samplesItemID, const CString& shortName,
                                         const CString& fullName, UInt32 flags);
    using CMetadataItem::setValueFromString;

    CMetadataItem* clone() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool zeroForMissing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;

    UInt32 getSamplesItemID() const { return mItemIDs.mSamplesItemID; }

    // Where the preferred time units, their text format and a provider's sample rate come from: the audio
    // display settings and the media infos install these at start-up. Until then the units are 0 shown
    // as h:mm:ss.ss, and every provider has the rate 44100.
    using GetTimeUnitsProc = UInt32 (*)();
    using GetTimeFormatForUnitsProc = UInt32 (*)(UInt32 units, bool letters);
    using GetSampleRateProc = Float32 (*)(const CMetadataValueProvider& provider);
    static void setTimeUnitsProcs(GetTimeUnitsProc getTimeUnits, GetTimeFormatForUnitsProc getTimeFormatForUnits);
    // The procedure answers −40 for a provider without an audio track.
    static void setSampleRateProc(GetSampleRateProc getSampleRate);

    static Float32 getSampleRate(const CMetadataValueProvider& provider);

private:
    struct SItemIDs
    {
        UInt32 mSecondsItemID;
        UInt32 mSamplesItemID;
    } mItemIDs;
};
