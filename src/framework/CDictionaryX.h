// The dictionary every persistent object writes itself into: typed values under CString keys, over an
// exchangeable back end. A dictionary created by value is platform-backed (Platform back end, 'CFDi');
// one read from an archive is immutable until its first change turns it into a platform-backed copy.
// Copies clone the back end's internals.
#pragma once

#include "framework/CArrayX.h"
#include "framework/CNumber.h"
#include "toolbox/CArray.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

// Value kinds of a dictionary entry.
enum EDictionaryValueType : SInt32 {
    kDictionaryValueTypeBool = 0,
    kDictionaryValueTypeArray = 1,
    kDictionaryValueTypeData = 2,
    kDictionaryValueTypeDictionary = 3,
    kDictionaryValueTypeNumber = 4,
    kDictionaryValueTypeString = 5,
    // No value under the key, or one of a kind not listed here.
    kDictionaryValueTypeAbsent = 6,
    // A point in time: seconds since 1 January 2001 UTC (Float64), as property lists store dates.
    kDictionaryValueTypeDate = 7,
};

class CDictionaryImplementation
{
public:
    virtual ~CDictionaryImplementation() = default;

    virtual UInt32 getCount() const = 0;
    virtual bool containsKey(const CString& key) const = 0;
    // New strings owned by the caller, in the back end's key order.
    virtual TPtrArray<CString*> getKeys() const = 0;
    virtual void removeAllKeys() = 0;
    virtual TPtrArray<void*> getValues() const = 0;
    virtual SInt32 getValueType(const CString& key) const = 0;
    virtual bool getBool(const CString& key, bool defaultValue) const = 0;
    virtual CArrayX getArray(const CString& key) const = 0;
    virtual CData getData(const CString& key) const = 0;
    virtual CDictionaryX getDictionary(const CString& key) const = 0;
    virtual CNumber getNumber(const CString& key, const CNumber& defaultValue) const = 0;
    virtual CString getString(const CString& key, const CString& defaultValue) const = 0;
    virtual Float32 getFloat32(const CString& key, Float32 defaultValue) const = 0;
    virtual Float64 getFloat64(const CString& key, Float64 defaultValue) const = 0;
    virtual SInt8 getSInt8(const CString& key, SInt8 defaultValue) const = 0;
    virtual SInt16 getSInt16(const CString& key, SInt16 defaultValue) const = 0;
    virtual SInt32 getSInt32(const CString& key, SInt32 defaultValue) const = 0;
    virtual SInt64 getSInt64(const CString& key, SInt64 defaultValue) const = 0;
    virtual UInt8 getUInt8(const CString& key, UInt8 defaultValue) const = 0;
    virtual UInt16 getUInt16(const CString& key, UInt16 defaultValue) const = 0;
    virtual UInt32 getUInt32(const CString& key, UInt32 defaultValue) const = 0;
    virtual UInt64 getUInt64(const CString& key, UInt64 defaultValue) const = 0;
    // A date value's seconds since 1 January 2001 UTC; the default for any other value.
    virtual Float64 getDate(const CString& key, Float64 defaultValue) const = 0;
    virtual void* getRawValue(const CString& key) const = 0;
    virtual void removeKey(const CString& key) = 0;
    virtual void setBool(const CString& key, bool value) = 0;
    virtual void setArray(const CString& key, const CArrayX& value) = 0;
    virtual void setData(const CString& key, const CData& value) = 0;
    virtual void setDictionary(const CString& key, const CDictionaryX& value) = 0;
    virtual void setNumber(const CString& key, const CNumber& value) = 0;
    virtual void setString(const CString& key, const CString& value) = 0;
    virtual void setFloat32(const CString& key, Float32 value) = 0;
    virtual void setFloat64(const CString& key, Float64 value) = 0;
    virtual void setSInt8(const CString& key, SInt8 value) = 0;
    virtual void setSInt16(const CString& key, SInt16 value) = 0;
    virtual void setSInt32(const CString& key, SInt32 value) = 0;
    virtual void setSInt64(const CString& key, SInt64 value) = 0;
    virtual void setUInt8(const CString& key, UInt8 value) = 0;
    virtual void setUInt16(const CString& key, UInt16 value) = 0;
    virtual void setUInt32(const CString& key, UInt32 value) = 0;
    virtual void setUInt64(const CString& key, UInt64 value) = 0;
    virtual void setDate(const CString& key, Float64 absoluteTime) = 0;
    virtual void setRawValue(const CString& key, void* value) = 0;
    // Merges another implementation of the same tag.
    virtual void addEntries(CDictionaryImplementation* other) = 0;
    virtual OSType getTypeTag() const = 0;
    // A new implementation owned by the caller.
    virtual CDictionaryImplementation* clone() const = 0;
    virtual bool isMutable() const = 0;
    // See CDictionaryX::getStoredIdentity.
    virtual const void* getStoredIdentity() const { return nullptr; }
    virtual const void* getStoredIdentity(const CString&) const { return nullptr; }

    // Copies the value under the key from another implementation by its kind (bool, array, data,
    // dictionary, number, string, date); other kinds and absent keys copy nothing.
    void copyValueByKind(const CString& key, const CDictionaryImplementation& other);
    // copyValueByKind for every key of the other implementation, in its key order.
    void copyEntriesByKind(const CDictionaryImplementation& other);
};

class CDictionaryX
{
public:
    // A new empty platform-backed dictionary; capacity 0 sets no limit.
    explicit CDictionaryX(UInt32 capacity = 0);
    // A platform-backed dictionary parsed from an XML or binary property list; unreadable data gives an
    // empty dictionary and an error line.
    explicit CDictionaryX(const CData& data);
    // Adopts the implementation.
    explicit CDictionaryX(CDictionaryImplementation* implementation);
    CDictionaryX(const CDictionaryX& other);
    CDictionaryX& operator=(const CDictionaryX& other);
    virtual ~CDictionaryX();

    UInt32 getCount() const;
    bool containsKey(const CString& key) const;
    // New strings owned by the caller.
    TPtrArray<CString*> getKeys() const;
    TPtrArray<void*> getValues() const;
    SInt32 getValueType(const CString& key) const;
    CDictionaryImplementation* getImplementation() const { return mImplementation; }
    // For a dictionary read from a file, the same non-null value for each time one stored dictionary is
    // read, whichever container named it: a file can name a dictionary many times, where a tree walked
    // from it would grow exponentially. Null for a dictionary made in memory.
    const void* getStoredIdentity() const { return mImplementation->getStoredIdentity(); }
    // The same for the value under the key (of any kind), without decoding it: what a stored array of
    // many items is known by before it is read.
    const void* getStoredIdentity(const CString& key) const
    {
        return mImplementation->getStoredIdentity(key);
    }

    // Every getter with a default returns it when the key is absent; the container getters return empty
    // values then.
    bool getBool(const CString& key, bool defaultValue = false) const;
    CArrayX getArray(const CString& key) const;
    CData getData(const CString& key) const;
    CDictionaryX getDictionary(const CString& key) const;
    CNumber getNumber(const CString& key, const CNumber& defaultValue = CNumber::mZero) const;
    CString getString(const CString& key, const CString& defaultValue = CString::mEmpty) const;
    Float32 getFloat32(const CString& key, Float32 defaultValue = 0) const;
    Float64 getFloat64(const CString& key, Float64 defaultValue = 0) const;
    SInt8 getSInt8(const CString& key, SInt8 defaultValue = 0) const;
    SInt16 getSInt16(const CString& key, SInt16 defaultValue = 0) const;
    SInt32 getSInt32(const CString& key, SInt32 defaultValue = 0) const;
    SInt64 getSInt64(const CString& key, SInt64 defaultValue = 0) const;
    UInt8 getUInt8(const CString& key, UInt8 defaultValue = 0) const;
    UInt16 getUInt16(const CString& key, UInt16 defaultValue = 0) const;
    UInt32 getUInt32(const CString& key, UInt32 defaultValue = 0) const;
    UInt64 getUInt64(const CString& key, UInt64 defaultValue = 0) const;
    // A date value (kDictionaryValueTypeDate) in seconds since 1 January 2001 UTC.
    Float64 getDate(const CString& key, Float64 defaultValue = 0) const;
    void getValue(const CString& key, Float32* value, Float32 defaultValue) const;
    void getValue(const CString& key, Float64* value, Float64 defaultValue) const;
    void getValue(const CString& key, SInt8* value, SInt8 defaultValue) const;
    void getValue(const CString& key, SInt16* value, SInt16 defaultValue) const;
    void getValue(const CString& key, SInt32* value, SInt32 defaultValue) const;
    void getValue(const CString& key, SInt64* value, SInt64 defaultValue) const;
    void getValue(const CString& key, UInt8* value, UInt8 defaultValue) const;
    void getValue(const CString& key, UInt16* value, UInt16 defaultValue) const;
    void getValue(const CString& key, UInt32* value, UInt32 defaultValue) const;
    void getValue(const CString& key, UInt64* value, UInt64 defaultValue) const;
    void* getRawValue(const CString& key) const;

    // Setters replace any value under the key, whatever its kind.
    void setBool(const CString& key, bool value);
    void setArray(const CString& key, const CArrayX& value);
    void setData(const CString& key, const CData& value);
    void setDictionary(const CString& key, const CDictionaryX& value);
    void setNumber(const CString& key, const CNumber& value);
    void setString(const CString& key, const CString& value);
    void setFloat32(const CString& key, Float32 value);
    void setFloat64(const CString& key, Float64 value);
    void setSInt8(const CString& key, SInt8 value);
    void setSInt16(const CString& key, SInt16 value);
    void setSInt32(const CString& key, SInt32 value);
    void setSInt64(const CString& key, SInt64 value);
    void setUInt8(const CString& key, UInt8 value);
    void setUInt16(const CString& key, UInt16 value);
    void setUInt32(const CString& key, UInt32 value);
    void setUInt64(const CString& key, UInt64 value);
    void setDate(const CString& key, Float64 absoluteTime);
    void setRawValue(const CString& key, void* value);

    // Copies one key's value from the other dictionary by its kind; an absent key copies nothing.
    void copyValueFrom(const CString& key, const CDictionaryX& other);
    // Sets every entry of the other dictionary here, replacing equal keys. This dictionary must be
    // platform-backed or one being written into an archive.
    void addEntriesFrom(const CDictionaryX& other);
    void removeKey(const CString& key);
    void removeAllKeys();

    // Format 0: the dictionary as a binary property list; any other format: empty data.
    CData getPropertyListData(SInt32 format) const;

    // Deep equality: the same keys with values of the same kinds; arrays must hold the very same stored
    // items (CArrayX equality), dictionaries compare recursively.
    bool operator==(const CDictionaryX& other) const;
    bool operator!=(const CDictionaryX& other) const { return !(*this == other); }

    // The shared empty dictionary, a default for arguments.
    static const CDictionaryX mEmpty;

private:
    // Before a change: an immutable back end is replaced by a platform-backed copy of its entries.
    void makeMutable();

    CDictionaryImplementation* mImplementation;
};
