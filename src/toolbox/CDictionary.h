// A copy-on-write map from text keys to typed values: booleans, numbers of ten kinds, text, bytes, nested
// dictionaries, arrays of strings or of dictionaries, and opaque item references whose copying, freeing
// and comparing the owner defines. Behind the one interface are either the standard table or read-only
// internals answered by caller procedures. Typed getters return the caller's default for a missing key;
// asking for a kind the getter does not accept is fatal.
//
// Iteration order: the sixteen chains of hash & 15, from 0 to 15, oldest key first within a chain.
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/CData.h"
#include "toolbox/CSet.h"
#include "toolbox/CString.h"
#include "toolbox/Equatable.h"
#include "toolbox/Iterator.h"
#include "toolbox/Optional.h"

#include <concepts>
#include <type_traits>

class CDictionary;
class CDictionaryInternals;

// One stored value: its kind and an 8-byte payload. Kinds 1-5 hold a heap handle that the record owns
// (sharing the internals of the value that was set); kind 16 holds a pointer whose fate the dictionary's
// item-reference procedures decide.
struct SDictionaryValue
{
    enum Kind : UInt32 {
        kBool = 0,
        kArrayOfDictionaries = 1,
        kArrayOfStrings = 2,
        kData = 3,
        kDictionary = 4,
        kString = 5,
        kFloat32 = 6,
        kFloat64 = 7,
        kSInt8 = 8,
        kSInt16 = 9,
        kSInt32 = 10,
        kSInt64 = 11,
        kUInt8 = 12,
        kUInt16 = 13,
        kUInt32 = 14,
        kUInt64 = 15,
        kItemRef = 16,
    };

    Kind mKind;
    union {
        bool mBool;
        TArray<CDictionary>* mArrayOfDictionaries;
        TArray<CString>* mArrayOfStrings;
        CData* mData;
        CDictionary* mDictionary;
        CString* mString;
        Float32 mFloat32;
        Float64 mFloat64;
        SInt8 mSInt8;
        SInt16 mSInt16;
        SInt32 mSInt32;
        SInt64 mSInt64;
        UInt8 mUInt8;
        UInt16 mUInt16;
        UInt32 mUInt32;
        UInt64 mUInt64;
        void* mItemRef;
    } mValue;
};

// What an iterator over a dictionary yields.
struct SDictionaryItem
{
    CString mKey;
    SDictionaryValue mValue;
};

class CDictionaryIterator : public CIterator
{
public:
    CDictionaryIterator(const CIterator& iterator) : CIterator(iterator) {}

    const SDictionaryItem& operator*() const { return *getItem(); }
    const SDictionaryItem* operator->() const { return getItem(); }
    const SDictionaryItem* getItem() const { return static_cast<const SDictionaryItem*>(getCurrentValue()); }
    const CString& getKey() const { return getItem()->mKey; }
    const SDictionaryValue& getValue() const { return getItem()->mValue; }
};

class CDictionary : public CEquatable
{
public:
    using ItemRef = void*;
    using ItemRefCopyProc = ItemRef (*)(ItemRef itemRef);
    using ItemRefDisposeProc = void (*)(ItemRef itemRef);
    using ItemRefEqualsProc = bool (*)(ItemRef itemRef1, ItemRef itemRef2);

    // The procedures behind a read-only dictionary: count, lookup (stores the value record for the key, or
    // null, in result; the records stay the procedures' own) and dispose (called with the user data when
    // the last handle goes).
    struct SProcsInfo
    {
        UInt32 (*mGetCountProc)(void* userData);
        void (*mGetValueProc)(const SDictionaryValue** result, const CString& key, void* userData);
        void (*mDisposeUserDataProc)(void* userData);
        void* mUserData;
    };

    // An empty dictionary without item-reference procedures (it shares one empty table until written).
    CDictionary();
    // Procedures for item references; any may be null.
    explicit CDictionary(ItemRefCopyProc itemRefCopyProc, ItemRefDisposeProc itemRefDisposeProc = nullptr,
                         ItemRefEqualsProc itemRefEqualsProc = nullptr);
    explicit CDictionary(const SProcsInfo& procsInfo);
    CDictionary(const CDictionary& other);
    CDictionary& operator=(const CDictionary& other);
    ~CDictionary() override;

    bool operator==(const CEquatable& other) const override
    {
        return *this == static_cast<const CDictionary&>(other);
    }
    // Same count, and every pair of this dictionary present in the other with a value of the same kind
    // and an equal value (an SInt32 5 differs from a UInt32 5).
    bool operator==(const CDictionary& other) const;
    bool operator!=(const CDictionary& other) const { return !(*this == other); }

    UInt32 getCount() const;
    bool isEmpty() const { return getCount() == 0; }
    bool contains(const CString& key) const;
    // An owning set of copies of the keys.
    TSet<CString> getKeys() const;

    // The value record under the key; a missing key is fatal.
    const SDictionaryValue& getValue(const CString& key) const;

    bool getBool(const CString& key, bool defaultValue = false) const;
    TArray<CDictionary>
    getArrayOfDictionaries(const CString& key,
                           const TArray<CDictionary>& defaultValue = TArray<CDictionary>()) const;
    TArray<CString> getArrayOfStrings(const CString& key,
                                      const TArray<CString>& defaultValue = TArray<CString>()) const;
    CData getData(const CString& key, const CData& defaultValue = CData::mEmpty) const;
    CDictionary getDictionary(const CString& key, const CDictionary& defaultValue = mEmpty) const;
    CString getString(const CString& key, const CString& defaultValue = CString::mEmpty) const;
    Float32 getFloat32(const CString& key, Float32 defaultValue = 0.0f) const;
    Float64 getFloat64(const CString& key, Float64 defaultValue = 0.0) const;
    SInt8 getSInt8(const CString& key, SInt8 defaultValue = 0) const;
    SInt16 getSInt16(const CString& key, SInt16 defaultValue = 0) const;
    SInt32 getSInt32(const CString& key, SInt32 defaultValue = 0) const;
    SInt64 getSInt64(const CString& key, SInt64 defaultValue = 0) const;
    UInt8 getUInt8(const CString& key, UInt8 defaultValue = 0) const;
    UInt16 getUInt16(const CString& key, UInt16 defaultValue = 0) const;
    UInt32 getUInt32(const CString& key, UInt32 defaultValue = 0) const;
    UInt64 getUInt64(const CString& key, UInt64 defaultValue = 0) const;
    TOptional<ItemRef> getItemRef(const CString& key) const;

    // The same conversions from a value record (as an iterator yields it), which must hold an accepted kind.
    static bool getBool(const SDictionaryValue& value);
    static TArray<CDictionary> getArrayOfDictionaries(const SDictionaryValue& value);
    static TArray<CString> getArrayOfStrings(const SDictionaryValue& value);
    static CData getData(const SDictionaryValue& value);
    static CDictionary getDictionary(const SDictionaryValue& value);
    static CString getString(const SDictionaryValue& value);
    static Float32 getFloat32(const SDictionaryValue& value);
    static Float64 getFloat64(const SDictionaryValue& value);
    static SInt8 getSInt8(const SDictionaryValue& value);
    static SInt16 getSInt16(const SDictionaryValue& value);
    static SInt32 getSInt32(const SDictionaryValue& value);
    static SInt64 getSInt64(const SDictionaryValue& value);
    static UInt8 getUInt8(const SDictionaryValue& value);
    static UInt16 getUInt16(const SDictionaryValue& value);
    static UInt32 getUInt32(const SDictionaryValue& value);
    static UInt64 getUInt64(const SDictionaryValue& value);
    static ItemRef getItemRef(const SDictionaryValue& value);

    // Each replaces any previous value of the key, whatever its kind. Container values are shared, not
    // copied. An item reference is taken over: the dictionary later hands it to its dispose procedure.
    void set(const CString& key, bool value);
    void set(const CString& key, const TArray<CDictionary>& value);
    void set(const CString& key, const TArray<CString>& value);
    void set(const CString& key, const CData& value);
    void set(const CString& key, const CDictionary& value);
    void set(const CString& key, const CString& value);
    void set(const CString& key, const char* value) { set(key, CString(value)); }
    void set(const CString& key, Float32 value);
    void set(const CString& key, Float64 value);
    void set(const CString& key, SInt8 value);
    void set(const CString& key, SInt16 value);
    void set(const CString& key, SInt32 value);
    void set(const CString& key, SInt64 value);
    void set(const CString& key, UInt8 value);
    void set(const CString& key, UInt16 value);
    void set(const CString& key, UInt32 value);
    void set(const CString& key, UInt64 value);
    void set(const CString& key, ItemRef itemRef);
    // A pointer to const would otherwise silently become the bool true.
    template <typename T>
    requires std::is_const_v<T>
    void set(const CString& key, T* value) = delete;
    // Stores a copy of the record: container kinds share the record's values, an item reference is taken
    // over as with the item-reference setter.
    void set(const CString& key, const SDictionaryValue& value);

    void remove(const CString& key);
    void removeAll();
    // Sets a copy of every pair of the other dictionary, in its iteration order; item references go
    // through this dictionary's copy procedure when it has one.
    void add(const CDictionary& other);

    // Changing the dictionary and then advancing the iterator is fatal.
    CDictionaryIterator getIterator() const;

    // Value records: a copy as the dictionary stores it (new heap handles sharing the values, an item
    // reference through the copy procedure when there is one), disposal (heap handles deleted, an item
    // reference to the dispose procedure when there is one) and equality by kind.
    static SDictionaryValue copyValue(const SDictionaryValue& value, ItemRefCopyProc itemRefCopyProc);
    static void disposeValue(SDictionaryValue& value, ItemRefDisposeProc itemRefDisposeProc);
    static bool valuesEqual(const SDictionaryValue& value1, const SDictionaryValue& value2,
                            ItemRefEqualsProc itemRefEqualsProc);

    // Internals sharing, for tests and diagnostics.
    UInt32 getChangeCount() const;
    UInt32 getReferenceCount() const;
    bool sharesInternalsWith(const CDictionary& other) const { return mInternals == other.mInternals; }

    static const CDictionary mEmpty;

protected:
    void store(const CString& key, const SDictionaryValue& value);

    CDictionaryInternals* mInternals;
};

// Item references to heap copies of T, made when set and deleted when they leave.
template <typename T> class TDictionaryIterator : public CDictionaryIterator
{
public:
    TDictionaryIterator(const CIterator& iterator) : CDictionaryIterator(iterator) {}

    const T& getItem() const { return *static_cast<const T*>(getValue().mValue.mItemRef); }
};

template <typename T> class TDictionary : public CDictionary
{
public:
    TDictionary() : CDictionary(sCopy, sDispose) {}
    TDictionary(const TDictionary<T>& other) : CDictionary(other) {}
    TDictionary<T>& operator=(const TDictionary<T>& other)
    {
        CDictionary::operator=(other);
        return *this;
    }

    void set(const CString& key, const T& item) { CDictionary::set(key, ItemRef(new T(item))); }
    // The stored item, or nothing when the key is absent.
    TOptional<const T*> get(const CString& key) const
    {
        TOptional<ItemRef> itemRef = getItemRef(key);
        return itemRef.hasValue() ? TOptional<const T*>(static_cast<const T*>(*itemRef))
                                  : TOptional<const T*>();
    }

    TDictionaryIterator<T> getIterator() const { return CDictionary::getIterator(); }

private:
    static ItemRef sCopy(ItemRef itemRef) { return new T(*static_cast<const T*>(itemRef)); }
    static void sDispose(ItemRef itemRef) { delete static_cast<T*>(itemRef); }
};

// Item references to objects the dictionary neither copies nor owns. T is the pointer type.
template <typename T> class TDictionaryXIterator : public CDictionaryIterator
{
public:
    TDictionaryXIterator(const CIterator& iterator) : CDictionaryIterator(iterator) {}

    T getItem() const { return static_cast<T>(getValue().mValue.mItemRef); }
};

template <typename T> class TDictionaryX : public CDictionary
{
    static_assert(std::is_pointer_v<T>, "TDictionaryX holds pointers");

public:
    TDictionaryX() : CDictionary() {}
    TDictionaryX(const TDictionaryX<T>& other) : CDictionary(other) {}
    TDictionaryX<T>& operator=(const TDictionaryX<T>& other)
    {
        CDictionary::operator=(other);
        return *this;
    }

    void set(const CString& key, T item)
    {
        CDictionary::set(key, const_cast<ItemRef>(static_cast<const void*>(item)));
    }
    TOptional<T> get(const CString& key) const
    {
        TOptional<ItemRef> itemRef = getItemRef(key);
        return itemRef.hasValue() ? TOptional<T>(static_cast<T>(*itemRef)) : TOptional<T>();
    }

    TDictionaryXIterator<T> getIterator() const { return CDictionary::getIterator(); }
};

// Heap copies of V under the decimal text of an integer key K.
template <typename K, typename V> class TKeyConvertibleDictionaryIterator : public CDictionaryIterator
{
public:
    TKeyConvertibleDictionaryIterator(const CIterator& iterator) : CDictionaryIterator(iterator) {}

    K getKey() const
    {
        if constexpr (std::is_signed_v<K>)
            return K(CDictionaryIterator::getKey().getSInt64());
        else
            return K(CDictionaryIterator::getKey().getUInt64());
    }
    const V& getItem() const { return *static_cast<const V*>(getValue().mValue.mItemRef); }
};

template <typename K, typename V> class TKeyConvertibleDictionary : public CDictionary
{
    static_assert(std::is_integral_v<K>, "TKeyConvertibleDictionary keys are integers");

public:
    TKeyConvertibleDictionary() : CDictionary(sCopy, sDispose, sGetEqualsProc()) {}
    TKeyConvertibleDictionary(const TKeyConvertibleDictionary<K, V>& other) : CDictionary(other) {}
    TKeyConvertibleDictionary<K, V>& operator=(const TKeyConvertibleDictionary<K, V>& other)
    {
        CDictionary::operator=(other);
        return *this;
    }

    // The key text: the number in decimal, without padding.
    static CString getKeyString(K key)
    {
        if constexpr (std::is_signed_v<K>)
            return CString(SInt64(key));
        else
            return CString(UInt64(key));
    }

    void set(K key, const V& item) { CDictionary::set(getKeyString(key), ItemRef(new V(item))); }
    TOptional<const V*> get(K key) const
    {
        TOptional<ItemRef> itemRef = getItemRef(getKeyString(key));
        return itemRef.hasValue() ? TOptional<const V*>(static_cast<const V*>(*itemRef))
                                  : TOptional<const V*>();
    }
    bool contains(K key) const { return CDictionary::contains(getKeyString(key)); }
    void remove(K key) { CDictionary::remove(getKeyString(key)); }

    TKeyConvertibleDictionaryIterator<K, V> getIterator() const { return CDictionary::getIterator(); }

private:
    static ItemRef sCopy(ItemRef itemRef) { return new V(*static_cast<const V*>(itemRef)); }
    static void sDispose(ItemRef itemRef) { delete static_cast<V*>(itemRef); }
    // Values that can be compared are compared by value, others by pointer.
    static ItemRefEqualsProc sGetEqualsProc()
    {
        if constexpr (std::equality_comparable<V>)
            return [](ItemRef itemRef1, ItemRef itemRef2) {
                return *static_cast<const V*>(itemRef1) == *static_cast<const V*>(itemRef2);
            };
        else
            return nullptr;
    }
};
