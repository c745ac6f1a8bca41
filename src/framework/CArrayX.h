// The array of a document: items of one kind (arrays, data, dictionaries, numbers or strings, or untyped
// raw pointers) over an exchangeable back end. A new array is platform-backed, sorted and untyped; the
// first typed append fixes its item type. Copies clone the back end's internals.
#pragma once

#include "framework/CNumber.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CArrayX;
class CDictionaryX;

// The back end of a CArrayX. Indexes are checked by CArrayX before they get here.
class CArrayImplementation
{
public:
    using ApplyProc = void (*)(void* item, void* context);
    // Returns −1, 0 or 1.
    using CompareProc = int (*)(void* item1, void* item2, void* context);

    virtual ~CArrayImplementation() = default;

    virtual void add(void* item) = 0;
    virtual void addData(const CData& data) = 0;
    virtual void addDictionary(const CDictionaryX& dictionary) = 0;
    virtual void addNumber(const CNumber& number) = 0;
    virtual void addString(const CString& string) = 0;
    virtual bool contains(void* item) const = 0;
    virtual CArrayX getArrayAtIndex(UInt32 index) const = 0;
    virtual CData getDataAtIndex(UInt32 index) const = 0;
    virtual CDictionaryX getDictionaryAtIndex(UInt32 index) const = 0;
    virtual CNumber getNumberAtIndex(UInt32 index) const = 0;
    virtual CString getStringAtIndex(UInt32 index) const = 0;
    // The kind of one item (EDictionaryValueType); absent for raw items.
    virtual SInt32 getValueTypeAtIndex(UInt32 index) const = 0;
    // 0xFFFFFFFF when absent.
    virtual UInt32 getIndexOf(void* item) const = 0;
    virtual void* getItemAt(UInt32 index) const = 0;
    virtual UInt32 getCount() const = 0;
    virtual void insertAtIndex(void* item, UInt32 index) = 0;
    virtual void setAtIndex(void* item, UInt32 index) = 0;
    virtual void setAtIndex(const CData& data, UInt32 index) = 0;
    virtual void setAtIndex(const CDictionaryX& dictionary, UInt32 index) = 0;
    virtual void setAtIndex(const CNumber& number, UInt32 index) = 0;
    virtual void setAtIndex(const CString& string, UInt32 index) = 0;
    virtual void removeAtIndex(UInt32 index) = 0;
    virtual void removeAll() = 0;
    virtual void apply(ApplyProc proc, void* context) const = 0;
    virtual void sort(CompareProc proc, void* context) = 0;
    // Orders dictionary items by their string values at the key.
    virtual void sortCDictionaryArray(const CString& key) = 0;
    virtual OSType getTypeTag() const = 0;
    // A new implementation owned by the caller.
    virtual CArrayImplementation* clone() const = 0;
    // Appends another implementation of the same tag as one nested array item.
    virtual void addArray(CArrayImplementation* other) = 0;
    virtual void setArrayAtIndex(CArrayImplementation* other, UInt32 index) = 0;
    // Appends every item of another implementation of the same tag.
    virtual void appendAll(CArrayImplementation* other) = 0;
    // A new empty array implementation of this back end (bound where this one is bound), owned by the
    // caller: arrays of another back end are rebuilt in it before they are nested here.
    virtual CArrayImplementation* newArray() const = 0;
    // The array's object in the file it was read from, else null (see CDictionaryX::getStoredIdentity).
    virtual const void* getStoredIdentity() const { return nullptr; }
};

class CArrayX
{
public:
    using ApplyProc = CArrayImplementation::ApplyProc;
    using CompareProc = CArrayImplementation::CompareProc;

    enum ItemType : SInt32 {
        kItemTypeRaw = 0,
        kItemTypeArray = 1,
        kItemTypeData = 2,
        kItemTypeDictionary = 3,
        kItemTypeNumber = 4,
        kItemTypeString = 5,
    };
    static constexpr UInt32 kNotFound = 0xFFFFFFFF;

    // A new empty platform-backed array; capacity 0 sets no limit.
    explicit CArrayX(UInt32 capacity = 0);
    // Adopts the implementation.
    CArrayX(CArrayImplementation* implementation, SInt32 itemType);
    CArrayX(const CArrayX& other);
    CArrayX& operator=(const CArrayX& other);
    virtual ~CArrayX();

    UInt32 getCount() const;
    SInt32 getItemType() const;
    bool isSorted() const;
    CArrayImplementation* getImplementation() const;

    // Raw items.
    void add(void* item, bool unique = false);
    void* getItemAt(UInt32 index) const;
    // Null when empty.
    void* getLastItem() const;
    bool contains(void* item) const;
    UInt32 getIndexOf(void* item) const;
    void insertAtIndex(void* item, UInt32 index);
    void setAtIndex(void* item, UInt32 index);
    void remove(void* item);

    // Appends the other array's items (both of one item type, unless this one is empty).
    void addFrom(const CArrayX& other, bool removeDuplicates = false);
    // Of several identical items only the last stays.
    void removeDuplicates();

    CArrayX getArrayAtIndex(UInt32 index) const;
    CData getDataAtIndex(UInt32 index) const;
    CDictionaryX getDictionaryAtIndex(UInt32 index) const;
    CNumber getNumberAtIndex(UInt32 index) const;
    CString getStringAtIndex(UInt32 index) const;
    // The kind of the item at the index (an EDictionaryValueType), absent beyond the count and for raw
    // items. An array read from a file may hold items of any kinds, whatever item type its first item
    // gave it, where the typed getters assert: code reading such arrays asks first, or uses the getter
    // below.
    SInt32 getValueTypeAtIndex(UInt32 index) const;
    // The item at the index when it is a dictionary, whatever the array's item type; an empty dictionary
    // for an item of another kind and beyond the count.
    CDictionaryX getStoredDictionaryAtIndex(UInt32 index) const;

    void setAtIndex(const CArrayX& array, UInt32 index);
    void setAtIndex(const CData& data, UInt32 index);
    void setAtIndex(const CDictionaryX& dictionary, UInt32 index);
    void setAtIndex(const CNumber& number, UInt32 index);
    void setAtIndex(const CString& string, UInt32 index);

    void removeAtIndex(UInt32 index);
    // Removes, for each item of the other array in order, its first occurrence here.
    void removeItemsOf(const CArrayX& other);
    void removeAll();

    void apply(ApplyProc proc, void* context) const;
    void sort(CompareProc proc, void* context = nullptr);
    // Sorts an array of dictionaries by their string values at the key, by code point; a dictionary
    // without the key sorts as the empty string.
    void sortCDictionaryArray(const CString& key);

    CArrayX& operator+=(const CArrayX& array);
    CArrayX& operator+=(const CData& data);
    CArrayX& operator+=(const CDictionaryX& dictionary);
    CArrayX& operator+=(const CNumber& number);
    CArrayX& operator+=(const CString& string);

    // The same count and pairwise identical stored items.
    bool operator==(const CArrayX& other) const;
    bool operator!=(const CArrayX& other) const { return !(*this == other); }

private:
    struct CArrayInternalsX
    {
        bool mSorted;
        CArrayImplementation* mImplementation;
        SInt32 mItemType;
    };

    bool canAppend(SInt32 itemType) const;
    // The other array as an implementation of this array's back end, owned by the caller.
    CArrayImplementation* copyForNesting(const CArrayX& array) const;

    CArrayInternalsX* mInternals;
};

#include "framework/CDictionaryX.h"
