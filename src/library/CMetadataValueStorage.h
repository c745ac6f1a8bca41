// Metadata values addressed by four-character item IDs. CMetadataValueProvider is the read side and
// CMetadataValueStorage the read/write side every metadata item works through. CMetadataMap keeps the
// values in a document dictionary under the item IDs' texts ('TIT2' under "TIT2"); CMetadataObject holds a
// map only while it has values, so the many objects without values stay small.
#pragma once

#include "framework/CArrayX.h"
#include "framework/CDictionaryX.h"
#include "toolbox/CArray.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

#include <string_view>

struct SDictionaryStorage;

// The dictionary key of an item ID: its four characters in big-endian order, up to the first zero byte.
CString getMetadataItemKey(UInt32 itemID);

class CMetadataValueProvider
{
public:
    virtual ~CMetadataValueProvider() = default;

    virtual UInt32 getTypeID() const = 0;
    virtual bool hasValue(UInt32 itemID) const = 0;
    // Absent items read as empty containers, 0 or the empty string.
    virtual CArrayX getArray(UInt32 itemID) const = 0;
    virtual CData getData(UInt32 itemID) const = 0;
    virtual CDictionaryX getDictionary(UInt32 itemID) const = 0;
    virtual Float32 getFloat32(UInt32 itemID) const = 0;
    virtual Float64 getFloat64(UInt32 itemID) const = 0;
    virtual SInt8 getSInt8(UInt32 itemID) const = 0;
    virtual SInt16 getSInt16(UInt32 itemID) const = 0;
    virtual SInt32 getSInt32(UInt32 itemID) const = 0;
    virtual SInt64 getSInt64(UInt32 itemID) const = 0;
    virtual UInt8 getUInt8(UInt32 itemID) const = 0;
    virtual UInt16 getUInt16(UInt32 itemID) const = 0;
    virtual UInt32 getUInt32(UInt32 itemID) const = 0;
    virtual UInt64 getUInt64(UInt32 itemID) const = 0;
    virtual CString getString(UInt32 itemID) const = 0;
    // The units of getString's text, read where the provider holds them when it can, so that a caller
    // reading many values once each (the first search after a load) makes no text of each. Valid while the
    // value stays unchanged and holder lives: a text made for the call is kept in holder (which is left
    // alone when the units are read in place).
    virtual std::u16string_view getStringUnits(UInt32 itemID, CString& holder) const;
    // Whether the item takes part in output at all.
    virtual bool isItemEnabled(UInt32 itemID) const = 0;
    // A new provider of the same class with the same values, owned by the caller.
    virtual CMetadataValueProvider* clone() const = 0;
    // Bytes of the provider's underlying media file, for values stored as references into it.
    virtual CData getFileData(UInt64 offset, UInt32 length) const = 0;
};

class CMetadataValueStorage : public CMetadataValueProvider
{
public:
    virtual void setArray(UInt32 itemID, const CArrayX& value) = 0;
    virtual void setData(UInt32 itemID, const CData& value) = 0;
    virtual void setDictionary(UInt32 itemID, const CDictionaryX& value) = 0;
    virtual void setFloat32(UInt32 itemID, Float32 value) = 0;
    virtual void setFloat64(UInt32 itemID, Float64 value) = 0;
    virtual void setSInt8(UInt32 itemID, SInt8 value) = 0;
    virtual void setSInt16(UInt32 itemID, SInt16 value) = 0;
    virtual void setSInt32(UInt32 itemID, SInt32 value) = 0;
    virtual void setSInt64(UInt32 itemID, SInt64 value) = 0;
    virtual void setUInt8(UInt32 itemID, UInt8 value) = 0;
    virtual void setUInt16(UInt32 itemID, UInt16 value) = 0;
    virtual void setUInt32(UInt32 itemID, UInt32 value) = 0;
    virtual void setUInt64(UInt32 itemID, UInt64 value) = 0;
    virtual void setString(UInt32 itemID, const CString& value) = 0;
    virtual void removeValue(UInt32 itemID) = 0;
    virtual void removeAllValues() = 0;
};

// Value storages to apply one operation to; an owning array deletes its storages when it ends.
template <> class TPtrArray<CMetadataValueStorage*> : public CArray
{
public:
    TPtrArray(UInt32 initialCapacity = 0) : CArray(initialCapacity) {}
    TPtrArray(CMetadataValueStorage* storage, bool owning) : CArray(1, nullptr, owning ? sDispose : nullptr)
    {
        CArray::add(storage);
    }
    TPtrArray(const CArray& other) : CArray(other) {}

    TPtrArray<CMetadataValueStorage*>& add(CMetadataValueStorage* storage)
    {
        CArray::add(storage);
        return *this;
    }
    CMetadataValueStorage* getAt(UInt32 index) const
    {
        return static_cast<CMetadataValueStorage*>(getItemAt(index));
    }
    CMetadataValueStorage* operator[](UInt32 index) const { return getAt(index); }

private:
    static void sDispose(ItemRef item) { delete static_cast<CMetadataValueStorage*>(item); }
};

class CMetadataMap : public CMetadataValueStorage
{
public:
    CMetadataMap();
    // The map over a copy of the dictionary.
    explicit CMetadataMap(const CDictionaryX& dictionary);
    ~CMetadataMap() override;

    UInt32 getTypeID() const override { return 'MMap'; }
    bool hasValue(UInt32 itemID) const override;
    CArrayX getArray(UInt32 itemID) const override;
    CData getData(UInt32 itemID) const override;
    CDictionaryX getDictionary(UInt32 itemID) const override;
    Float32 getFloat32(UInt32 itemID) const override;
    Float64 getFloat64(UInt32 itemID) const override;
    SInt8 getSInt8(UInt32 itemID) const override;
    SInt16 getSInt16(UInt32 itemID) const override;
    SInt32 getSInt32(UInt32 itemID) const override;
    SInt64 getSInt64(UInt32 itemID) const override;
    UInt8 getUInt8(UInt32 itemID) const override;
    UInt16 getUInt16(UInt32 itemID) const override;
    UInt32 getUInt32(UInt32 itemID) const override;
    UInt64 getUInt64(UInt32 itemID) const override;
    CString getString(UInt32 itemID) const override;
    std::u16string_view getStringUnits(UInt32 itemID, CString& holder) const override;
    bool isItemEnabled(UInt32) const override { return true; }
    CMetadataValueProvider* clone() const override;
    CData getFileData(UInt64, UInt32) const override { return CData(); }

    void setArray(UInt32 itemID, const CArrayX& value) override;
    void setData(UInt32 itemID, const CData& value) override;
    void setDictionary(UInt32 itemID, const CDictionaryX& value) override;
    void setFloat32(UInt32 itemID, Float32 value) override;
    void setFloat64(UInt32 itemID, Float64 value) override;
    void setSInt8(UInt32 itemID, SInt8 value) override;
    void setSInt16(UInt32 itemID, SInt16 value) override;
    void setSInt32(UInt32 itemID, SInt32 value) override;
    void setSInt64(UInt32 itemID, SInt64 value) override;
    void setUInt8(UInt32 itemID, UInt8 value) override;
    void setUInt16(UInt32 itemID, UInt16 value) override;
    void setUInt32(UInt32 itemID, UInt32 value) override;
    void setUInt64(UInt32 itemID, UInt64 value) override;
    void setString(UInt32 itemID, const CString& value) override;
    void removeValue(UInt32 itemID) override;
    void removeAllValues() override;

    UInt32 getCount() const;
    const CDictionaryX& getDictionary() const { return mDictionary; }

private:
    CDictionaryX mDictionary;
};

class CMetadataObject : public CMetadataValueStorage
{
public:
    CMetadataObject();
    CMetadataObject(const CMetadataObject& other);
    // Reads "metadataMapInfo"; older documents keep the values under the legacy key and, unless the
    // sub-key is empty, under the sub-key inside it.
    CMetadataObject(const CDictionaryX& dictionary, const CString& legacyKey, const CString& legacySubKey);
    ~CMetadataObject() override;

    UInt32 getTypeID() const override { return 'MVSt'; }
    bool hasValue(UInt32 itemID) const override;
    CArrayX getArray(UInt32 itemID) const override;
    CData getData(UInt32 itemID) const override;
    CDictionaryX getDictionary(UInt32 itemID) const override;
    Float32 getFloat32(UInt32 itemID) const override;
    Float64 getFloat64(UInt32 itemID) const override;
    SInt8 getSInt8(UInt32 itemID) const override;
    SInt16 getSInt16(UInt32 itemID) const override;
    SInt32 getSInt32(UInt32 itemID) const override;
    SInt64 getSInt64(UInt32 itemID) const override;
    UInt8 getUInt8(UInt32 itemID) const override;
    UInt16 getUInt16(UInt32 itemID) const override;
    UInt32 getUInt32(UInt32 itemID) const override;
    UInt64 getUInt64(UInt32 itemID) const override;
    CString getString(UInt32 itemID) const override;
    std::u16string_view getStringUnits(UInt32 itemID, CString& holder) const override;
    bool isItemEnabled(UInt32) const override { return true; }
    CMetadataValueProvider* clone() const override;
    CData getFileData(UInt64, UInt32) const override { return CData(); }

    void setArray(UInt32 itemID, const CArrayX& value) override;
    void setData(UInt32 itemID, const CData& value) override;
    void setDictionary(UInt32 itemID, const CDictionaryX& value) override;
    void setFloat32(UInt32 itemID, Float32 value) override;
    void setFloat64(UInt32 itemID, Float64 value) override;
    void setSInt8(UInt32 itemID, SInt8 value) override;
    void setSInt16(UInt32 itemID, SInt16 value) override;
    void setSInt32(UInt32 itemID, SInt32 value) override;
    void setSInt64(UInt32 itemID, SInt64 value) override;
    void setUInt8(UInt32 itemID, UInt8 value) override;
    void setUInt16(UInt32 itemID, UInt16 value) override;
    void setUInt32(UInt32 itemID, UInt32 value) override;
    void setUInt64(UInt32 itemID, UInt64 value) override;
    void setString(UInt32 itemID, const CString& value) override;
    void removeValue(UInt32 itemID) override;
    void removeAllValues() override;

    // A dictionary bound to the storage's write archive, with the values under "metadataMapInfo" when
    // there are any.
    virtual CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const;
    virtual CMetadataObject& operator=(const CMetadataObject& other);
    virtual bool isEqual(const CMetadataObject& other) const;
    virtual bool isNotEqual(const CMetadataObject& other) const { return !isEqual(other); }

    bool hasMap() const { return *mMetadataMapHolder != nullptr; }

private:
    CMetadataMap& getOrCreateMap();

    // Heap cell holding the map, null while there are no values.
    CMetadataMap** mMetadataMapHolder;
};
