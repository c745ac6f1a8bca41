// Property-list values: booleans, numbers that remember their kind, strings, byte blocks, dates, arrays
// and dictionaries. Every value is a reference-counted object with an atomic count; a new object starts
// with one reference that belongs to its creator. Containers hold their children by reference, so a child
// changed after it was stored shows the change in every container that holds it.
//
// A container is made retaining or not: a retaining container holds values of this store (retained while
// held, compared by value); a non-retaining one holds opaque pointers it neither retains nor interprets,
// compared by address.
#pragma once

#include "platform/Types.h"

#include <atomic>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

enum class EPLType : UInt32 { kBoolean, kArray, kData, kDictionary, kNumber, kString, kDate };

class CPLValue
{
public:
    CPLValue(const CPLValue&) = delete;
    CPLValue& operator=(const CPLValue&) = delete;

    EPLType getType() const { return mType; }

    CPLValue* retain()
    {
        mReferenceCount.fetch_add(1, std::memory_order_relaxed);
        return this;
    }
    void release()
    {
        if (mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    UInt32 getReferenceCount() const { return mReferenceCount.load(std::memory_order_acquire); }

protected:
    explicit CPLValue(EPLType type) : mReferenceCount(1), mType(type) {}
    virtual ~CPLValue() = default;

private:
    std::atomic<UInt32> mReferenceCount;
    const EPLType mType;
};

// Value equality: the same object, or values of one type with equal contents (numbers by value whatever
// their kinds, containers item by item). Null equals only null.
bool isEqual(const CPLValue* value1, const CPLValue* value2);

// Retains a value for a holder and releases it when the holder goes; adopt() takes over a new reference.
template <typename T> class TPLRef
{
public:
    TPLRef() : mValue(nullptr) {}
    explicit TPLRef(T* value) : mValue(value)
    {
        if (mValue != nullptr)
            mValue->retain();
    }
    TPLRef(const TPLRef<T>& other) : TPLRef(other.mValue) {}
    TPLRef<T>& operator=(const TPLRef<T>& other)
    {
        if (other.mValue != nullptr)
            other.mValue->retain();
        if (mValue != nullptr)
            mValue->release();
        mValue = other.mValue;
        return *this;
    }
    ~TPLRef()
    {
        if (mValue != nullptr)
            mValue->release();
    }

    static TPLRef<T> adopt(T* value)
    {
        TPLRef<T> ref;
        ref.mValue = value;
        return ref;
    }
    // Hands the reference to the caller.
    T* detach()
    {
        T* value = mValue;
        mValue = nullptr;
        return value;
    }

    T* get() const { return mValue; }
    T* operator->() const { return mValue; }
    T& operator*() const { return *mValue; }
    explicit operator bool() const { return mValue != nullptr; }

private:
    T* mValue;
};

class CPLBoolean : public CPLValue
{
public:
    // The two shared constants; they are never destroyed.
    static CPLBoolean* getTrue();
    static CPLBoolean* getFalse();
    static CPLBoolean* get(bool value) { return value ? getTrue() : getFalse(); }

    bool getValue() const { return mValue; }

private:
    explicit CPLBoolean(bool value) : CPLValue(EPLType::kBoolean), mValue(value) {}

    const bool mValue;
};

// A number keeps the kind it was made with. Reading it as another kind converts it: integers to narrower
// integers keep the low bits, floating values to integers truncate toward zero (saturating at the 64-bit
// limits, NaN reads 0), integers to floating values round.
class CPLNumber : public CPLValue
{
public:
    enum class EKind : UInt32 { kSInt8, kSInt16, kSInt32, kSInt64, kFloat32, kFloat64 };

    static CPLNumber* create(SInt8 value);
    static CPLNumber* create(SInt16 value);
    static CPLNumber* create(SInt32 value);
    static CPLNumber* create(SInt64 value);
    static CPLNumber* create(Float32 value);
    static CPLNumber* create(Float64 value);
    // A new number of the same kind and value.
    static CPLNumber* createCopy(const CPLNumber& other);

    EKind getKind() const { return mKind; }
    bool isFloatType() const { return (mKind == EKind::kFloat32) || (mKind == EKind::kFloat64); }
    UInt32 getByteSize() const;

    SInt8 getSInt8() const { return SInt8(getSInt64()); }
    SInt16 getSInt16() const { return SInt16(getSInt64()); }
    SInt32 getSInt32() const { return SInt32(getSInt64()); }
    SInt64 getSInt64() const;
    Float32 getFloat32() const;
    Float64 getFloat64() const;

    // −1, 0 or 1 by numeric value across kinds; NaN equals NaN and orders below every other number.
    SInt32 compare(const CPLNumber& other) const;

private:
    CPLNumber(EKind kind, SInt64 integer, Float64 real);

    const EKind mKind;
    const SInt64 mInteger; // integer kinds
    const Float64 mReal;   // floating kinds (a Float32 held exactly)
};

// Immutable text as UTF-16 code units.
class CPLString : public CPLValue
{
public:
    static CPLString* create(std::u16string_view text);

    const std::u16string& getText() const { return mText; }

private:
    explicit CPLString(std::u16string_view text) : CPLValue(EPLType::kString), mText(text) {}

    const std::u16string mText;
};

class CPLData : public CPLValue
{
public:
    static CPLData* create(const void* bytes, size_t length);

    const UInt8* getBytes() const { return mBytes.data(); }
    size_t getLength() const { return mBytes.size(); }

private:
    CPLData(const void* bytes, size_t length);

    const std::vector<UInt8> mBytes;
};

// A point in time: seconds since 2001-01-01 00:00:00 UTC.
class CPLDate : public CPLValue
{
public:
    static CPLDate* create(Float64 absoluteTime);

    Float64 getAbsoluteTime() const { return mAbsoluteTime; }
    // "YYYY-MM-DDTHH:MM:SSZ" in UTC, whole seconds (the form property lists store).
    std::string getISO8601Text() const;
    // Reads that form (white space around it allowed); false for any other text.
    static bool getAbsoluteTimeFromISO8601Text(std::string_view text, Float64& absoluteTime);

private:
    explicit CPLDate(Float64 absoluteTime) : CPLValue(EPLType::kDate), mAbsoluteTime(absoluteTime) {}

    const Float64 mAbsoluteTime;
};

class CPLArray : public CPLValue
{
public:
    using ApplyProc = void (*)(void* item, void* context);
    // Returns −1, 0 or 1.
    using CompareProc = int (*)(void* item1, void* item2, void* context);
    static constexpr UInt32 kNotFound = 0xFFFFFFFF;

    static CPLArray* create(bool retaining, UInt32 capacity = 0);
    // A new array of the same kind holding the same items (retained again in a retaining array).
    CPLArray* createMutableCopy() const;

    bool isRetaining() const { return mRetaining; }
    UInt32 getCount() const { return UInt32(mItems.size()); }
    // Null beyond the end.
    void* getValueAtIndex(UInt32 index) const { return (index < mItems.size()) ? mItems[index] : nullptr; }

    // Indexes beyond the end are ignored; an insert may append (index equal to the count).
    void append(void* item);
    void insertAtIndex(UInt32 index, void* item);
    void setAtIndex(UInt32 index, void* item);
    void removeAtIndex(UInt32 index);
    void removeAll();
    // Appends every item of the other array.
    void appendArray(const CPLArray& other);

    bool contains(const void* item) const { return getFirstIndexOf(item) != kNotFound; }
    UInt32 getFirstIndexOf(const void* item) const;

    void apply(ApplyProc proc, void* context) const;
    // A stable sort: items that compare equal keep their order.
    void sort(CompareProc proc, void* context);

private:
    CPLArray(bool retaining, UInt32 capacity);
    ~CPLArray() override;

    bool itemsEqual(const void* item1, const void* item2) const;
    void* take(void* item) const;
    void drop(void* item) const;

    const bool mRetaining;
    std::vector<void*> mItems;
};

// Keys are strings compared by their exact code units; entries keep the order in which their keys were
// first set.
class CPLDictionary : public CPLValue
{
public:
    struct SEntry
    {
        CPLString* mKey;
        void* mValue;
    };

    static CPLDictionary* create(bool retaining, UInt32 capacity = 0);
    // A new dictionary of the same kind holding the same entries (values retained again when retaining).
    CPLDictionary* createMutableCopy() const;

    bool isRetaining() const { return mRetaining; }
    UInt32 getCount() const { return UInt32(mEntries.size()); }
    bool containsKey(std::u16string_view key) const { return find(key) != kAbsent; }
    // Null for an absent key.
    void* getValue(std::u16string_view key) const;
    // The entries in order; valid until the dictionary changes.
    const std::vector<SEntry>& getEntries() const { return mEntries; }

    // Replaces the value of an existing key in place.
    void setValue(std::u16string_view key, void* value);
    void setValue(CPLString* key, void* value);
    void removeValue(std::u16string_view key);
    void removeAll();

private:
    static constexpr UInt32 kAbsent = 0xFFFFFFFF;
    // Dictionaries of up to this many entries (most of a loaded database's) are searched in order: an
    // index would cost several blocks for each entry.
    static constexpr size_t kLinearSearchCount = 8;

    struct SHash
    {
        using is_transparent = void;
        size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
    };

    CPLDictionary(bool retaining, UInt32 capacity);
    ~CPLDictionary() override;

    UInt32 find(std::u16string_view key) const;
    // Indexes the entries from the one at first on.
    void reindexFrom(size_t first);
    void* take(void* value) const;
    void drop(void* value) const;

    const bool mRetaining;
    std::vector<SEntry> mEntries;
    // Views into the keys' own texts, which live as long as their entries; only past
    // kLinearSearchCount entries.
    std::unordered_map<std::u16string_view, UInt32, SHash, std::equal_to<>> mIndex;
};

} // namespace platform
