/*
 * Implements the property-list values: booleans, numbers, strings, data, dates, and the array and
 * dictionary that hold them. Values are reference counted, and the create functions hand the first
 * reference to the caller. A container is either retaining, holding a reference to each value, or
 * a plain store of raw pointers; its take and drop functions hide that difference from the rest of
 * its code. Dictionaries keep entries in insertion order, search small sets directly and add a
 * hash index for larger ones. Equality goes by content and descends through retaining containers.
 */
#include "platform/PropertyList.h"

#include <array>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace platform {

// Values

CPLBoolean* CPLBoolean::getTrue()
{
    // Held for the life of the process.
    static CPLBoolean* const sTrue = new CPLBoolean(true);
    return sTrue;
}

// Made on first use and kept for the life of the process, like the true value, so every false
// boolean obtained here is one object.
CPLBoolean* CPLBoolean::getFalse()
{
    static CPLBoolean* const sFalse = new CPLBoolean(false);
    return sFalse;
}

// Only one of the two fields carries the value: mInteger for the integer kinds, mReal for the
// floating ones. The create functions set the other to zero.
CPLNumber::CPLNumber(EKind kind, SInt64 integer, Float64 real)
    : CPLValue(EPLType::kNumber), mKind(kind), mInteger(integer), mReal(real)
{
}

CPLNumber* CPLNumber::create(SInt8 value)
{
    return new CPLNumber(EKind::kSInt8, value, 0.0);
}
CPLNumber* CPLNumber::create(SInt16 value)
{
    return new CPLNumber(EKind::kSInt16, value, 0.0);
}
CPLNumber* CPLNumber::create(SInt32 value)
{
    return new CPLNumber(EKind::kSInt32, value, 0.0);
}
CPLNumber* CPLNumber::create(SInt64 value)
{
    return new CPLNumber(EKind::kSInt64, value, 0.0);
}
CPLNumber* CPLNumber::create(Float32 value)
{
    return new CPLNumber(EKind::kFloat32, 0, value);
}
CPLNumber* CPLNumber::create(Float64 value)
{
    return new CPLNumber(EKind::kFloat64, 0, value);
}

CPLNumber* CPLNumber::createCopy(const CPLNumber& other)
{
    return new CPLNumber(other.mKind, other.mInteger, other.mReal);
}

UInt32 CPLNumber::getByteSize() const
{
    switch (mKind) {
    case EKind::kSInt8:
        return 1;
    case EKind::kSInt16:
        return 2;
    case EKind::kSInt32:
    case EKind::kFloat32:
        return 4;
    // The remaining kinds are the 64-bit integer and the double.
    default:
        return 8;
    }
}

// Reals are cut towards zero, so -2.7 gives -2; NaN gives 0.
SInt64 CPLNumber::getSInt64() const
{
    if (!isFloatType())
        return mInteger;
    if (std::isnan(mReal))
        return 0;
    // 2^63 is exact as a double; anything at or beyond the limits saturates.
    if (mReal >= 9223372036854775808.0)
        return std::numeric_limits<SInt64>::max();
    if (mReal <= -9223372036854775808.0)
        return std::numeric_limits<SInt64>::min();
    // The checks above leave only values within range, for which this conversion is defined.
    return SInt64(mReal);
}

// For example, 1e39 gives positive infinity, while NaN and infinities pass through the final cast.
Float32 CPLNumber::getFloat32() const
{
    Float64 value = getFloat64();
    // Out of the single-precision range a narrowing is undefined; such values become infinities.
    if (std::isfinite(value) && (std::fabs(value) > Float64(std::numeric_limits<Float32>::max())))
        return (value > 0) ? std::numeric_limits<Float32>::infinity()
                           : -std::numeric_limits<Float32>::infinity();
    return Float32(value);
}

// Integers beyond 2^53 may be rounded: 9007199254740993 comes back as 9007199254740992.
Float64 CPLNumber::getFloat64() const
{
    return isFloatType() ? mReal : Float64(mInteger);
}

// Gives -1, 0 or 1 by numeric value, whatever the two kinds are. NaN equals NaN and sorts before
// every other number, which keeps the order total for sorting.
SInt32 CPLNumber::compare(const CPLNumber& other) const
{
    if (!isFloatType() && !other.isFloatType())
        return (mInteger < other.mInteger) ? -1 : ((mInteger > other.mInteger) ? 1 : 0);

    // A long double holds every 64-bit integer and every double exactly.
    long double value1 = isFloatType() ? (long double)mReal : (long double)mInteger;
    // As doubles, the integer 9007199254740993 and the real 9007199254740992.0 would look equal;
    // here the integer is greater.
    long double value2 = other.isFloatType() ? (long double)other.mReal : (long double)other.mInteger;
    bool isNaN1 = std::isnan(value1), isNaN2 = std::isnan(value2);
    if (isNaN1 || isNaN2)
        return (isNaN1 && isNaN2) ? 0 : (isNaN1 ? -1 : 1);
    return (value1 < value2) ? -1 : ((value1 > value2) ? 1 : 0);
}

CPLString* CPLString::create(std::u16string_view text)
{
    return new CPLString(text);
}

// Copies the bytes. A null pointer gives empty data, whatever the length says.
CPLData::CPLData(const void* bytes, size_t length)
    : CPLValue(EPLType::kData),
      mBytes((bytes != nullptr) ? static_cast<const UInt8*>(bytes) : nullptr,
             (bytes != nullptr) ? static_cast<const UInt8*>(bytes) + length : nullptr)
{
}

CPLData* CPLData::create(const void* bytes, size_t length)
{
    return new CPLData(bytes, length);
}

CPLDate* CPLDate::create(Float64 absoluteTime)
{
    return new CPLDate(absoluteTime);
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar, and back.
static SInt64 sDaysFromCivil(SInt64 year, UInt32 month, UInt32 day)
{
    // Years are counted from March, which puts the leap day at the end, so January and February
    // belong to the year before.
    year -= (month <= 2) ? 1 : 0;
    // Rounds down for negative years too, which keeps yearOfEra within 0 to 399.
    SInt64 era = ((year >= 0) ? year : year - 399) / 400;
    UInt32 yearOfEra = UInt32(year - era * 400);
    UInt32 dayOfYear = (153 * (month + ((month > 2) ? -3 : 9)) + 2) / 5 + day - 1;
    UInt32 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 2001-01-01 the year becomes 2000, era 5, day of era 306: 730485 + 306 - 719468 = 11323.
    return era * 146097 + SInt64(dayOfEra) - 719468;
}

// Undoes sDaysFromCivil: day 11323 becomes era 5, day of era 306, year of era 0 and month index
// 10, which is 2001-01-01.
static void sCivilFromDays(SInt64 days, SInt64& year, UInt32& month, UInt32& day)
{
    days += 719468;
    SInt64 era = ((days >= 0) ? days : days - 146096) / 146097;
    UInt32 dayOfEra = UInt32(days - era * 146097);
    // Leap days are taken out before dividing by 365. Day 1460 is the leap day that ends year 3:
    // 1460 - 1 = 1459 still gives 3, and day 1461 gives 4.
    UInt32 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    UInt32 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month index 0 is March and 11 is February.
    UInt32 monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = (monthIndex < 10) ? monthIndex + 3 : monthIndex - 9;
    year = SInt64(yearOfEra) + era * 400 + ((month <= 2) ? 1 : 0);
}

// Seconds from 1970-01-01 to 2001-01-01.
static constexpr SInt64 kUnixToAbsoluteSeconds = 978307200;

std::string CPLDate::getISO8601Text() const
{
    // Whole seconds, rounded down; dates beyond the years ±10^8 are held at that limit.
    Float64 seconds = std::floor(mAbsoluteTime);
    if (std::isnan(seconds))
        seconds = 0;
    // Also turns infinities into finite values, so the conversion to an integer below is defined.
    seconds = std::clamp(seconds, -3.2e15, 3.2e15);
    SInt64 unixSeconds = SInt64(seconds) + kUnixToAbsoluteSeconds;
    // Division rounding down, so secondOfDay is never negative: -1 second gives day -1 and second
    // 86399.
    SInt64 days = (unixSeconds >= 0) ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
    SInt64 secondOfDay = unixSeconds - days * 86400;
    SInt64 year;
    UInt32 month, day;
    sCivilFromDays(days, year, month, day);
    char text[64];
    std::snprintf(text, sizeof(text), "%04lld-%02u-%02uT%02u:%02u:%02uZ", (long long)year, month, day,
                  UInt32(secondOfDay / 3600), UInt32(secondOfDay / 60 % 60), UInt32(secondOfDay % 60));
    return text;
}

// Reads exactly count digits, moving index past them, and fails at the first character that is no
// digit or at the end of the text.
static bool sParseDigits(std::string_view text, size_t& index, size_t count, UInt32& value)
{
    value = 0;
    for (size_t i = 0; i < count; i++, index++) {
        if ((index >= text.size()) || (text[index] < '0') || (text[index] > '9'))
            return false;
        value = value * 10 + UInt32(text[index] - '0');
    }
    return true;
}

// Accepts only the form 2001-01-02T00:00:10Z, with white space around it allowed; absoluteTime is
// written only on success.
bool CPLDate::getAbsoluteTimeFromISO8601Text(std::string_view text, Float64& absoluteTime)
{
    auto isSpace = [](char c) { return (c == ' ') || (c == '\t') || (c == '\n') || (c == '\r'); };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);

    size_t index = 0;
    UInt32 year, month, day, hour, minute, second;
    // Moves on even after a mismatch, which has no effect because the first failure ends the
    // parse.
    auto expect = [&](char c) { return (index < text.size()) && (text[index++] == c); };
    // The checks run strictly from left to right, each continuing where the last one stopped; the
    // final one refuses text after the Z.
    if (!sParseDigits(text, index, 4, year) || !expect('-') || !sParseDigits(text, index, 2, month) ||
        !expect('-') || !sParseDigits(text, index, 2, day) || !expect('T') ||
        !sParseDigits(text, index, 2, hour) || !expect(':') || !sParseDigits(text, index, 2, minute) ||
        !expect(':') || !sParseDigits(text, index, 2, second) || !expect('Z') || (index != text.size()))
        return false;
    // Second 60 admits a leap second, which counts as the next second: 2000-12-31T23:59:60Z gives
    // 0, the same as 2001-01-01T00:00:00Z.
    if ((month < 1) || (month > 12) || (day < 1) || (day > 31) || (hour > 23) || (minute > 59) ||
        (second > 60))
        return false;
    SInt64 unixSeconds = sDaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    absoluteTime = Float64(unixSeconds - kUnixToAbsoluteSeconds);
    return true;
}

// Containers

CPLArray::CPLArray(bool retaining, UInt32 capacity) : CPLValue(EPLType::kArray), mRetaining(retaining)
{
    // Capacity only sets memory aside; the array starts empty.
    mItems.reserve(capacity);
}

CPLArray::~CPLArray()
{
    removeAll();
}

CPLArray* CPLArray::create(bool retaining, UInt32 capacity)
{
    return new CPLArray(retaining, capacity);
}

// A shallow copy: it has the same retaining mode and shares the items, adding its own references
// when retaining.
CPLArray* CPLArray::createMutableCopy() const
{
    CPLArray* copy = new CPLArray(mRetaining, getCount());
    copy->appendArray(*this);
    return copy;
}

// Every pointer stored in mItems comes in through here and leaves through drop, which keeps
// references balanced. Null is allowed and not counted.
void* CPLArray::take(void* item) const
{
    if (mRetaining && (item != nullptr))
        static_cast<CPLValue*>(item)->retain();
    return item;
}

void CPLArray::drop(void* item) const
{
    if (mRetaining && (item != nullptr))
        static_cast<CPLValue*>(item)->release();
}

bool CPLArray::itemsEqual(const void* item1, const void* item2) const
{
    if (!mRetaining)
        return item1 == item2;
    return isEqual(static_cast<const CPLValue*>(item1), static_cast<const CPLValue*>(item2));
}

void CPLArray::append(void* item)
{
    mItems.push_back(take(item));
}

// An index equal to the count appends; a greater one is ignored, and the item is not retained.
void CPLArray::insertAtIndex(UInt32 index, void* item)
{
    if (index <= mItems.size())
        mItems.insert(mItems.begin() + index, take(item));
}

void CPLArray::setAtIndex(UInt32 index, void* item)
{
    if (index >= mItems.size())
        return;
    // The new item is taken before the old one is dropped: they may be the same object.
    void* old = mItems[index];
    mItems[index] = take(item);
    drop(old);
}

void CPLArray::removeAtIndex(UInt32 index)
{
    if (index >= mItems.size())
        return;
    void* old = mItems[index];
    // The item leaves the array before its reference is dropped, since that release may destroy
    // it.
    mItems.erase(mItems.begin() + index);
    drop(old);
}

void CPLArray::removeAll()
{
    std::vector<void*> items;
    // The array is already empty when the first release runs, so code that a release sets off
    // never sees dropped items in it.
    items.swap(mItems);
    for (void* item : items)
        drop(item);
}

void CPLArray::appendArray(const CPLArray& other)
{
    // Copied first: the other array may be this one.
    std::vector<void*> items(other.mItems);
    mItems.reserve(mItems.size() + items.size());
    for (void* item : items)
        mItems.push_back(take(item));
}

// A retaining array compares by content, so the integer 1 finds a stored 1.0; the other kind
// compares addresses.
UInt32 CPLArray::getFirstIndexOf(const void* item) const
{
    for (size_t i = 0; i < mItems.size(); i++)
        if (itemsEqual(mItems[i], item))
            return UInt32(i);
    return kNotFound;
}

void CPLArray::apply(ApplyProc proc, void* context) const
{
    // The count is read on every turn: the procedure may shorten the array.
    for (size_t i = 0; i < mItems.size(); i++)
        proc(mItems[i], context);
}

void CPLArray::sort(CompareProc proc, void* context)
{
    // A merge sort stays inside the array even when the procedure gives inconsistent answers.
    std::stable_sort(mItems.begin(), mItems.end(),
                     [proc, context](void* item1, void* item2) { return proc(item1, item2, context) < 0; });
}

namespace {

// A new reference to a key string of that text. Short keys recur in every dictionary of a kind (the
// database's thousands of per-asset dictionaries share a handful of keys), so each thread keeps the last
// ones it made, by a hash of the text, and hands the same immutable string out again.
CPLString* sSharedKey(std::u16string_view key)
{
    constexpr size_t kLongestSharedKey = 16;
    if (key.size() > kLongestSharedKey)
        return CPLString::create(key);
    // One table per thread, so no lock is needed. Each filled slot holds a reference of its own.
    thread_local std::array<TPLRef<CPLString>, 256> sKeys;
    TPLRef<CPLString>& slot = sKeys[std::hash<std::u16string_view>()(key) % sKeys.size()];
    // Another key with the same slot simply takes it over; dictionaries using the former string
    // have their own references to it.
    if (!slot || (slot->getText() != key))
        slot = TPLRef<CPLString>::adopt(CPLString::create(key));
    // This reference belongs to the caller, who must release it.
    slot->retain();
    return slot.get();
}

} // namespace

CPLDictionary::CPLDictionary(bool retaining, UInt32 capacity)
    : CPLValue(EPLType::kDictionary), mRetaining(retaining)
{
    mEntries.reserve(capacity);
    // Small dictionaries never use the index, so no memory is set aside for it.
    if (capacity > kLinearSearchCount)
        mIndex.reserve(capacity);
}

CPLDictionary::~CPLDictionary()
{
    removeAll();
}

CPLDictionary* CPLDictionary::create(bool retaining, UInt32 capacity)
{
    return new CPLDictionary(retaining, capacity);
}

// Entries keep their order, and both key strings and values are shared with the original.
CPLDictionary* CPLDictionary::createMutableCopy() const
{
    CPLDictionary* copy = new CPLDictionary(mRetaining, getCount());
    for (const SEntry& entry : mEntries)
        copy->setValue(entry.mKey, entry.mValue);
    return copy;
}

void* CPLDictionary::take(void* value) const
{
    if (mRetaining && (value != nullptr))
        static_cast<CPLValue*>(value)->retain();
    return value;
}

void CPLDictionary::drop(void* value) const
{
    if (mRetaining && (value != nullptr))
        static_cast<CPLValue*>(value)->release();
}

// Gives the position in mEntries, or kAbsent. The position holds only until the next removal.
UInt32 CPLDictionary::find(std::u16string_view key) const
{
    if (mEntries.size() <= kLinearSearchCount) {
        auto matches = [this, key](size_t index) {
            const std::u16string& text = mEntries[index].mKey->getText();
            if (text.size() != key.size())
                return false;
            size_t unit = 0;
            while ((unit < key.size()) && (text[unit] == key[unit]))
                unit++;
            return unit == key.size();
        };
        // Values are read by key by the hundred thousand (a search reads each searched text of every
        // asset), from small dictionaries of one kind that hold their keys in the same order: the place
        // the key was found at last, on this thread, is tried first.
        thread_local std::array<UInt32, 32> tLastPlaces{};
        // The slot mixes length, first and last character: for "name" it is (4 * 31 + 110 * 7 +
        // 101) & 31 = 995 & 31 = 3.
        UInt32& lastPlace =
            tLastPlaces[key.empty() ? 0 : ((key.size() * 31 + key.front() * 7 + key.back()) & 31)];
        // The remembered place is only a hint, since all dictionaries on the thread share the
        // table. The bounds and the key itself are checked, so a stale place costs one comparison.
        if ((lastPlace < mEntries.size()) && matches(lastPlace))
            return lastPlace;
        for (size_t i = 0; i < mEntries.size(); i++) {
            if (matches(i)) {
                lastPlace = UInt32(i);
                return UInt32(i);
            }
        }
        return kAbsent;
    }
    // Above the linear limit the index covers every entry, so a miss here is final.
    auto found = mIndex.find(key);
    return (found != mIndex.end()) ? found->second : kAbsent;
}

// Null can mean a missing key or a stored null; containsKey tells them apart.
void* CPLDictionary::getValue(std::u16string_view key) const
{
    UInt32 index = find(key);
    return (index != kAbsent) ? mEntries[index].mValue : nullptr;
}

void CPLDictionary::setValue(std::u16string_view key, void* value)
{
    UInt32 index = find(key);
    if (index != kAbsent) {
        void* old = mEntries[index].mValue;
        // Taken before the old value is dropped, because both may be the same object. The entry
        // keeps its key string and its place.
        mEntries[index].mValue = take(value);
        drop(old);
        return;
    }
    CPLString* keyString = sSharedKey(key);
    setValue(keyString, value);
    // The dictionary has retained the key for itself, so the reference from sSharedKey is given
    // back.
    keyString->release();
}

void CPLDictionary::setValue(CPLString* key, void* value)
{
    UInt32 index = find(key->getText());
    if (index != kAbsent) {
        void* old = mEntries[index].mValue;
        mEntries[index].mValue = take(value);
        drop(old);
        return;
    }
    // The index keys are views into this string's text, so it must live as long as its entry.
    key->retain();
    mEntries.push_back(SEntry{key, take(value)});
    // On crossing the limit the index is still empty and is built for all entries at once; after
    // that each new entry adds only itself.
    if (mEntries.size() == kLinearSearchCount + 1)
        reindexFrom(0);
    else if (mEntries.size() > kLinearSearchCount)
        mIndex.emplace(std::u16string_view(key->getText()), UInt32(mEntries.size() - 1));
}

// Assignment overwrites positions already in the index, which is what removeValue needs after
// entries have shifted.
void CPLDictionary::reindexFrom(size_t first)
{
    for (size_t i = first; i < mEntries.size(); i++)
        mIndex[std::u16string_view(mEntries[i].mKey->getText())] = UInt32(i);
}

void CPLDictionary::removeValue(std::u16string_view key)
{
    UInt32 index = find(key);
    if (index == kAbsent)
        return;
    // A copy, because the erase below overwrites the slot while the key and value are still
    // needed.
    SEntry entry = mEntries[index];
    mEntries.erase(mEntries.begin() + index);
    if (mEntries.size() <= kLinearSearchCount) {
        // Back at the limit, searches are linear again; the index is rebuilt in full if the
        // dictionary grows past it once more.
        mIndex.clear();
    } else {
        mIndex.erase(std::u16string_view(entry.mKey->getText()));
        // Every entry behind the removed one has moved down a place: with entry 3 gone, the former
        // 4 is now 3.
        reindexFrom(index);
    }
    drop(entry.mValue);
    // Released last, since the index was still looking up this string's text above.
    entry.mKey->release();
}

void CPLDictionary::removeAll()
{
    std::vector<SEntry> entries;
    entries.swap(mEntries);
    // Cleared before the keys are released, as its views point into their text.
    mIndex.clear();
    for (const SEntry& entry : entries) {
        drop(entry.mValue);
        entry.mKey->release();
    }
}

// Equality

bool isEqual(const CPLValue* value1, const CPLValue* value2)
{
    // The same object is equal to itself without a look inside, and two nulls are equal.
    if (value1 == value2)
        return true;
    if ((value1 == nullptr) || (value2 == nullptr) || (value1->getType() != value2->getType()))
        return false;

    switch (value1->getType()) {
    case EPLType::kBoolean:
        return static_cast<const CPLBoolean*>(value1)->getValue() ==
               static_cast<const CPLBoolean*>(value2)->getValue();
    case EPLType::kNumber:
        // Goes by numeric value, so numbers of different kinds can be equal, such as the integer 2
        // and the real 2.0.
        return static_cast<const CPLNumber*>(value1)->compare(*static_cast<const CPLNumber*>(value2)) == 0;
    case EPLType::kString:
        return static_cast<const CPLString*>(value1)->getText() ==
               static_cast<const CPLString*>(value2)->getText();
    case EPLType::kData: {
        const CPLData* data1 = static_cast<const CPLData*>(value1);
        const CPLData* data2 = static_cast<const CPLData*>(value2);
        // Empty data is settled without memcmp, whose pointers must be valid even for a length of
        // zero.
        return (data1->getLength() == data2->getLength()) &&
               ((data1->getLength() == 0) ||
                (std::memcmp(data1->getBytes(), data2->getBytes(), data1->getLength()) == 0));
    }
    case EPLType::kDate:
        return static_cast<const CPLDate*>(value1)->getAbsoluteTime() ==
               static_cast<const CPLDate*>(value2)->getAbsoluteTime();
    case EPLType::kArray: {
        const CPLArray* array1 = static_cast<const CPLArray*>(value1);
        const CPLArray* array2 = static_cast<const CPLArray*>(value2);
        if (array1->getCount() != array2->getCount())
            return false;
        // Contents can be compared only when both arrays hold values; if either holds raw
        // pointers, the addresses have to match.
        bool byValue = array1->isRetaining() && array2->isRetaining();
        for (UInt32 i = 0; i < array1->getCount(); i++) {
            void* item1 = array1->getValueAtIndex(i);
            void* item2 = array2->getValueAtIndex(i);
            if (byValue ? !isEqual(static_cast<const CPLValue*>(item1), static_cast<const CPLValue*>(item2))
                        : (item1 != item2))
                return false;
        }
        return true;
    }
    case EPLType::kDictionary: {
        const CPLDictionary* dictionary1 = static_cast<const CPLDictionary*>(value1);
        const CPLDictionary* dictionary2 = static_cast<const CPLDictionary*>(value2);
        // With equal counts and unique keys, finding each key of the first in the second is
        // enough; the order of entries plays no part.
        if (dictionary1->getCount() != dictionary2->getCount())
            return false;
        bool byValue = dictionary1->isRetaining() && dictionary2->isRetaining();
        for (const CPLDictionary::SEntry& entry : dictionary1->getEntries()) {
            const std::u16string& key = entry.mKey->getText();
            // Asked separately because getValue also gives null for a missing key, which would
            // then match a stored null.
            if (!dictionary2->containsKey(key))
                return false;
            void* other = dictionary2->getValue(key);
            if (byValue ? !isEqual(static_cast<const CPLValue*>(entry.mValue),
                                   static_cast<const CPLValue*>(other))
                        : (entry.mValue != other))
                return false;
        }
        return true;
    }
    }
    // Reached only for a type without a case above, as every case returns.
    return false;
}

} // namespace platform
