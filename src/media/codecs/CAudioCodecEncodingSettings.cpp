/*
 * Holds the bit depths, channel maps and sample rates an encoder offers, each with a display name,
 * and tests or corrects a track format against them. The add methods append to three lists;
 * reading by index or by name first puts the list concerned in its reading order. isLegal and
 * makeLegal go through replaceable procedures, and the defaults here look only at bits and sample
 * rate. Those defaults search the lists directly, since order makes no difference to them.
 */
#include "media/codecs/CAudioCodecEncodingSettings.h"

#include "toolbox/Assertion.h"

#include <algorithm>
#include <vector>

namespace {

template <typename TValue> struct SEntry
{
    TValue mValue;
    CString mName;
};

// A list in the order the entries were added until it is first read after a change, then in its reading
// order. Sorting is stable, so entries that compare equal keep the order they were added in.
template <typename TValue> struct SList
{
    // Mutable because the const reading methods sort on demand. The first read after an add
    // therefore changes the vector, so even const reads must not run on two threads at once.
    mutable std::vector<SEntry<TValue>> mEntries;
    mutable bool mSorted = true;

    // Doesn't look for duplicates: a value added twice is listed and counted twice. Adding can
    // also move the entries, so a reference returned by sorted must not be kept across it.
    void add(TValue value, const CString& name)
    {
        mEntries.push_back({value, name});
        mSorted = false;
    }

    // The order given counts only when the list is unsorted; after that less is ignored. Each list
    // must therefore always be read with the same comparison.
    template <typename TLess> const std::vector<SEntry<TValue>>& sorted(TLess less) const
    {
        if (!mSorted) {
            std::stable_sort(
                mEntries.begin(), mEntries.end(),
                [&](const SEntry<TValue>& a, const SEntry<TValue>& b) { return less(a.mValue, b.mValue); });
            mSorted = true;
        }
        return mEntries;
    }
};

bool sBitsLess(UInt8 a, UInt8 b)
{
    return a < b;
}

// By channel count (the low byte), then by layout variant (the high byte).
bool sChannelMapLess(UInt16 a, UInt16 b)
{
    // Compares the count before the whole number: 0x0106 (6 channels) comes before 0x0008 (8
    // channels), though it is the larger value.
    if ((a & 0xFF) != (b & 0xFF))
        return (a & 0xFF) < (b & 0xFF);
    return (a >> 8) < (b >> 8);
}

// Negative codes and 0 come before real rates. A NaN must not be added, as it would break the
// ordering stable_sort relies on.
bool sSampleRateLess(Float32 a, Float32 b)
{
    return a < b;
}

// The first match in reading order wins, so when two names satisfy the predicate the smaller value
// is returned. The predicate isn't called again after it accepts.
template <typename TValue>
TValue sValueForName(const std::vector<SEntry<TValue>>& entries,
                     AudioCodecEncodingSettingsNamePredicate predicate, void* userData, TValue none)
{
    for (const SEntry<TValue>& entry : entries)
        if (predicate(entry.mName, userData))
            return entry.mValue;
    return none;
}

} // namespace

// Reading goes through the three accessors, which tie each list to its one comparison. Code using
// mEntries directly must not depend on order.
struct CAudioCodecEncodingSettings::SInternals
{
    SList<UInt8> mBits;
    SList<UInt16> mChannelMaps;
    SList<Float32> mSampleRates;

    const std::vector<SEntry<UInt8>>& bits() const { return mBits.sorted(sBitsLess); }
    const std::vector<SEntry<UInt16>>& channelMaps() const { return mChannelMaps.sorted(sChannelMapLess); }
    const std::vector<SEntry<Float32>>& sampleRates() const { return mSampleRates.sorted(sSampleRateLess); }
};

// Installs the default procedures, so isLegal and makeLegal work before others are set.
CAudioCodecEncodingSettings::CAudioCodecEncodingSettings()
    : mIsLegalProc(sDefaultIsLegal), mMakeLegalProc(sDefaultMakeLegal),
      mInternals(std::make_unique<SInternals>())
{
}

CAudioCodecEncodingSettings::~CAudioCodecEncodingSettings() = default;

//----------------------------------------------------------------------------------------------------------------------
// Adding

void CAudioCodecEncodingSettings::addBits(UInt8 bits)
{
    addBits(bits, CAudioTrackMediaInfo::sBitsToString(bits, false));
}

void CAudioCodecEncodingSettings::addBits(UInt8 bits, const CString& name)
{
    mInternals->mBits.add(bits, name);
}

// Adds to what is there: a codec that has already added 16 would list it twice after this call.
void CAudioCodecEncodingSettings::addStandardBits()
{
    for (UInt8 bits : {8, 16, 24, 32})
        addBits(bits);
}

void CAudioCodecEncodingSettings::addChannelMap(UInt16 channelMap)
{
    addChannelMap(channelMap, CAudioTrackMediaInfo::sGetChannelMapName(channelMap));
}

void CAudioCodecEncodingSettings::addChannelMap(UInt16 channelMap, const CString& name)
{
    mInternals->mChannelMaps.add(channelMap, name);
}

void CAudioCodecEncodingSettings::addMonoStereoChannelMaps()
{
    addChannelMap(CAudioTrackMediaInfo::kChannelMapMono);
    addChannelMap(CAudioTrackMediaInfo::kChannelMapStereo);
}

void CAudioCodecEncodingSettings::addMultichannelChannelMaps()
{
    // The layout variant, the high byte, stays 0, so these eight maps are the plain counts 0x0003
    // to 0x000A.
    for (UInt16 channels = 3; channels <= 10; channels++)
        addChannelMap(channels);
}

void CAudioCodecEncodingSettings::addSampleRate(Float32 sampleRate)
{
    addSampleRate(sampleRate, CAudioTrackMediaInfo::sSampleRateToString(true, sampleRate));
}

void CAudioCodecEncodingSettings::addSampleRate(Float32 sampleRate, const CString& name)
{
    mInternals->mSampleRates.add(sampleRate, name);
}

void CAudioCodecEncodingSettings::addStandardSampleRates(bool includeHigh)
{
    // 12000 is not in this set; a codec that supports it adds it separately.
    for (Float32 rate : {8000.0f, 11025.0f, 16000.0f, 22050.0f, 24000.0f, 32000.0f, 44100.0f, 48000.0f})
        addSampleRate(rate);
    // Only fills the list. The default makeLegal consults mAllowHighSampleRates instead, so that
    // flag must be set too for these rates to survive correction.
    if (includeHigh)
        for (Float32 rate : {88200.0f, 96000.0f, 176400.0f, 192000.0f})
            addSampleRate(rate);
}

//----------------------------------------------------------------------------------------------------------------------
// Reading

UInt32 CAudioCodecEncodingSettings::getBitsCount() const
{
    // Takes the size without sorting, since order doesn't affect it.
    return UInt32(mInternals->mBits.mEntries.size());
}

// The index follows the reading order, not the order of adding: depths added as 24, 16 are read as
// 16, 24. An index may thus mean another entry after a later add.
UInt8 CAudioCodecEncodingSettings::getBitsAtIndex(UInt32 index, CString* name) const
{
    const auto& entries = mInternals->bits();
    // Out of range, the name is left untouched, so callers must check the value before using it.
    if (AssertFailIf(index >= entries.size()))
        return kNoBits;
    if (name != nullptr)
        *name = entries[index].mName;
    return entries[index].mValue;
}

UInt32 CAudioCodecEncodingSettings::getChannelMapCount() const
{
    return UInt32(mInternals->mChannelMaps.mEntries.size());
}

UInt16 CAudioCodecEncodingSettings::getChannelMapAtIndex(UInt32 index, CString* name) const
{
    const auto& entries = mInternals->channelMaps();
    if (AssertFailIf(index >= entries.size()))
        return kNoChannelMap;
    if (name != nullptr)
        *name = entries[index].mName;
    return entries[index].mValue;
}

UInt32 CAudioCodecEncodingSettings::getSampleRateCount() const
{
    return UInt32(mInternals->mSampleRates.mEntries.size());
}

// As with bits, valid indexes run from 0 to getSampleRateCount() - 1, lowest rate first.
Float32 CAudioCodecEncodingSettings::getSampleRateAtIndex(UInt32 index, CString* name) const
{
    const auto& entries = mInternals->sampleRates();
    if (AssertFailIf(index >= entries.size()))
        return kNoSampleRate;
    if (name != nullptr)
        *name = entries[index].mName;
    return entries[index].mValue;
}

UInt8 CAudioCodecEncodingSettings::getBitsForName(AudioCodecEncodingSettingsNamePredicate predicate,
                                                  void* userData) const
{
    return sValueForName(mInternals->bits(), predicate, userData, kNoBits);
}

UInt16 CAudioCodecEncodingSettings::getChannelMapForName(AudioCodecEncodingSettingsNamePredicate predicate,
                                                         void* userData) const
{
    return sValueForName(mInternals->channelMaps(), predicate, userData, kNoChannelMap);
}

Float32 CAudioCodecEncodingSettings::getSampleRateForName(AudioCodecEncodingSettingsNamePredicate predicate,
                                                          void* userData) const
{
    return sValueForName(mInternals->sampleRates(), predicate, userData, kNoSampleRate);
}

//----------------------------------------------------------------------------------------------------------------------
// Testing and correcting a format

bool CAudioCodecEncodingSettings::isLegal(const CAudioTrackMediaInfo& track) const
{
    // Without a procedure no format is legal, and makeLegal leaves the track as it is.
    if (AssertFailIfNil(mIsLegalProc))
        return false;
    return mIsLegalProc(*this, track);
}

void CAudioCodecEncodingSettings::makeLegal(CAudioTrackMediaInfo& track) const
{
    if (AssertFailIfNil(mMakeLegalProc))
        return;
    mMakeLegalProc(*this, track);
}

// Both values must be listed exactly: with 16 and 24 bits at 44100 Hz, a 16-bit track at 48000 Hz
// fails. An empty list matches nothing, so a codec that adds no bits or no rates rejects every
// track here. The channel map isn't tested.
bool CAudioCodecEncodingSettings::sDefaultIsLegal(const CAudioCodecEncodingSettings& settings,
                                                  const CAudioTrackMediaInfo& track)
{
    const auto& bits = settings.mInternals->mBits.mEntries;
    const auto& rates = settings.mInternals->mSampleRates.mEntries;
    UInt8 trackBits = track.getBits();
    Float32 trackRate = track.getSampleRate();
    return std::any_of(bits.begin(), bits.end(),
                       [&](const auto& entry) { return entry.mValue == trackBits; }) &&
           std::any_of(rates.begin(), rates.end(),
                       [&](const auto& entry) { return entry.mValue == trackRate; });
}

void CAudioCodecEncodingSettings::sDefaultMakeLegal(const CAudioCodecEncodingSettings& settings,
                                                    CAudioTrackMediaInfo& track)
{
    const auto& bits = settings.mInternals->mBits.mEntries;
    UInt8 trackBits = track.getBits();
    // A depth of 0 is left alone. The empty test is needed because minmax_element would return end
    // iterators, which must not be dereferenced.
    if ((trackBits != 0) && !bits.empty()) {
        auto [smallest, largest] = std::minmax_element(
            bits.begin(), bits.end(), [](const auto& a, const auto& b) { return a.mValue < b.mValue; });
        // Clamps to the range of the listed depths: with 16 and 24 listed, 8 becomes 16 and 32
        // becomes 24, while 20 lies between them and stays.
        if (trackBits < smallest->mValue)
            track.setBits(smallest->mValue);
        else if (trackBits > largest->mValue)
            track.setBits(largest->mValue);
    }

    // Unchanged (0) and the pull codes (−1 to −4) are no rates to correct.
    Float32 rate = track.getSampleRate();
    if ((rate == 0) || (rate == CAudioTrackMediaInfo::kSampleRatePullDown1041) ||
        (rate == CAudioTrackMediaInfo::kSampleRatePullDown1001) ||
        (rate == CAudioTrackMediaInfo::kSampleRatePullUp1041) ||
        (rate == CAudioTrackMediaInfo::kSampleRatePullUp1001))
        return;
    // Looks at the flag and the limit, not at the listed rates: without the flag 96000 becomes
    // 48000, while 64000 is kept.
    if (!settings.mAllowHighSampleRates && (rate > 65536.0f))
        track.setSampleRate(48000.0f);
}
