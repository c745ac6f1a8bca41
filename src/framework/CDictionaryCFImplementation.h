// The platform back end of document dictionaries and arrays: mutable property-list containers
// (platform/PropertyList.h). Setting or appending a platform-backed child stores the child's own
// container, so later changes to the child show in the parent; getters hand out copies (containers as
// mutable copies sharing their values, data as copied bytes, numbers as new numbers, strings sharing text).
#pragma once

#include "framework/CDictionaryX.h"
#include "platform/PropertyList.h"

constexpr OSType kDictionaryCFImplementationTag = 'CFDi';
constexpr OSType kArrayCFImplementationTag = 'CFAr';

class CDictionaryCFImplementation : public CDictionaryImplementation
{
public:
    // A new empty dictionary; capacity 0 sets no limit.
    explicit CDictionaryCFImplementation(UInt32 capacity);
    // A mutable copy of a platform dictionary sharing its values (empty for null).
    explicit CDictionaryCFImplementation(const platform::CPLDictionary* source);
    // Parsed from property-list data (XML or binary); failure leaves it empty and logs an error line.
    explicit CDictionaryCFImplementation(const CData& data);
    ~CDictionaryCFImplementation() override;

    UInt32 getCount() const override;
    bool containsKey(const CString& key) const override;
    TPtrArray<CString*> getKeys() const override;
    void removeAllKeys() override;
    TPtrArray<void*> getValues() const override;
    SInt32 getValueType(const CString& key) const override;
    bool getBool(const CString& key, bool defaultValue) const override;
    CArrayX getArray(const CString& key) const override;
    CData getData(const CString& key) const override;
    CDictionaryX getDictionary(const CString& key) const override;
    CNumber getNumber(const CString& key, const CNumber& defaultValue) const override;
    CString getString(const CString& key, const CString& defaultValue) const override;
    Float32 getFloat32(const CString& key, Float32 defaultValue) const override;
    Float64 getFloat64(const CString& key, Float64 defaultValue) const override;
    Float64 getDate(const CString& key, Float64 defaultValue) const override;
    SInt8 getSInt8(const CString& key, SInt8 defaultValue) const override;
    SInt16 getSInt16(const CString& key, SInt16 defaultValue) const override;
    SInt32 getSInt32(const CString& key, SInt32 defaultValue) const override;
    SInt64 getSInt64(const CString& key, SInt64 defaultValue) const override;
    UInt8 getUInt8(const CString& key, UInt8 defaultValue) const override;
    UInt16 getUInt16(const CString& key, UInt16 defaultValue) const override;
    UInt32 getUInt32(const CString& key, UInt32 defaultValue) const override;
    UInt64 getUInt64(const CString& key, UInt64 defaultValue) const override;
    void* getRawValue(const CString& key) const override;
    void removeKey(const CString& key) override;
    void setBool(const CString& key, bool value) override;
    void setArray(const CString& key, const CArrayX& value) override;
    void setData(const CString& key, const CData& value) override;
    void setDictionary(const CString& key, const CDictionaryX& value) override;
    void setNumber(const CString& key, const CNumber& value) override;
    void setString(const CString& key, const CString& value) override;
    void setFloat32(const CString& key, Float32 value) override;
    void setFloat64(const CString& key, Float64 value) override;
    void setDate(const CString& key, Float64 absoluteTime) override;
    void setSInt8(const CString& key, SInt8 value) override;
    void setSInt16(const CString& key, SInt16 value) override;
    void setSInt32(const CString& key, SInt32 value) override;
    void setSInt64(const CString& key, SInt64 value) override;
    void setUInt8(const CString& key, UInt8 value) override;
    void setUInt16(const CString& key, UInt16 value) override;
    void setUInt32(const CString& key, UInt32 value) override;
    void setUInt64(const CString& key, UInt64 value) override;
    // Raw values need a dictionary that does not retain its values: a retaining one is first replaced by
    // an empty non-retaining one (its entries are dropped).
    void setRawValue(const CString& key, void* value) override;
    void addEntries(CDictionaryImplementation* other) override;
    OSType getTypeTag() const override { return kDictionaryCFImplementationTag; }
    CDictionaryImplementation* clone() const override;
    bool isMutable() const override { return true; }

    platform::CPLDictionary* getPlatformDictionary() const { return mDictionary; }
    // A new platform dictionary holding a dictionary's entries: a platform-backed dictionary's own
    // container (retained), any other converted by kind. The caller releases it.
    static platform::CPLDictionary* copyPlatformDictionary(const CDictionaryX& dictionary);
    // Whether a copy of stored containers into platform ones is under way and met the stored container
    // (by its stored identity) before: the copy takes each once and leaves the later names of it out.
    static bool isRepeatInStoredCopy(const void* identity);

private:
    const platform::CPLValue* getValueOf(const CString& key) const;
    const platform::CPLNumber* getNumberOf(const CString& key) const;
    // Stores a new reference under the key and gives it up.
    void setAndRelease(const CString& key, platform::CPLValue* value);

    // Whether the values are retained platform values or raw pointers is the platform dictionary's own
    // state, so that a copy never mistakes one for the other.
    platform::CPLDictionary* mDictionary;
};

class CArrayCFImplementation : public CArrayImplementation
{
public:
    // A new empty array of raw items.
    explicit CArrayCFImplementation(UInt32 capacity);
    // A mutable copy of a platform array (empty for null). Mode 1 keeps the items as they are, with item
    // type 0; modes 0 and 2 detect the item type from the first item.
    CArrayCFImplementation(const platform::CPLArray* source, SInt32 mode, SInt32& itemType);
    ~CArrayCFImplementation() override;

    void add(void* item) override;
    void addData(const CData& data) override;
    void addDictionary(const CDictionaryX& dictionary) override;
    void addNumber(const CNumber& number) override;
    void addString(const CString& string) override;
    bool contains(void* item) const override;
    CArrayX getArrayAtIndex(UInt32 index) const override;
    CData getDataAtIndex(UInt32 index) const override;
    CDictionaryX getDictionaryAtIndex(UInt32 index) const override;
    CNumber getNumberAtIndex(UInt32 index) const override;
    CString getStringAtIndex(UInt32 index) const override;
    SInt32 getValueTypeAtIndex(UInt32 index) const override;
    UInt32 getIndexOf(void* item) const override;
    void* getItemAt(UInt32 index) const override;
    UInt32 getCount() const override;
    void insertAtIndex(void* item, UInt32 index) override;
    void setAtIndex(void* item, UInt32 index) override;
    void setAtIndex(const CData& data, UInt32 index) override;
    void setAtIndex(const CDictionaryX& dictionary, UInt32 index) override;
    void setAtIndex(const CNumber& number, UInt32 index) override;
    void setAtIndex(const CString& string, UInt32 index) override;
    void removeAtIndex(UInt32 index) override;
    void removeAll() override;
    void apply(ApplyProc proc, void* context) const override;
    void sort(CompareProc proc, void* context) override;
    void sortCDictionaryArray(const CString& key) override;
    OSType getTypeTag() const override { return kArrayCFImplementationTag; }
    CArrayImplementation* clone() const override;
    void addArray(CArrayImplementation* other) override;
    void setArrayAtIndex(CArrayImplementation* other, UInt32 index) override;
    void appendAll(CArrayImplementation* other) override;
    CArrayImplementation* newArray() const override;

    bool isRetaining() const { return mArray->isRetaining(); }
    // Typed items need a retaining array: a raw one is replaced by an empty retaining one (its raw items
    // are dropped).
    void switchToRetaining();
    // The platform array, switched to retaining first.
    platform::CPLArray* getPlatformArray();

    // The item type of a platform array's first item (0 for empty arrays and untyped items).
    static SInt32 getItemTypeOf(const platform::CPLArray& array);
    // A new platform array holding an array's items: a platform-backed array's own container (switched to
    // retaining), any other rebuilt from its typed items. The caller releases it.
    static platform::CPLArray* copyPlatformArray(const CArrayX& array);

private:
    // Appends a new reference and gives it up.
    void appendAndRelease(platform::CPLValue* value);
    void setAndRelease(platform::CPLValue* value, UInt32 index);
    const platform::CPLValue* getValueAt(UInt32 index) const;

    platform::CPLArray* mArray;
};

// The platform containers behind document values, for the preferences and the XML converter: null when
// the value has another back end. An array is switched to retaining first.
platform::CPLDictionary* getPlatformDictionary(const CDictionaryX& dictionary);
platform::CPLArray* getPlatformArray(CArrayX& array);
