// The archive back end of CDictionaryX ('ArDi') and CArrayX ('ArAr'). A container bound to a write
// archive writes each value into the file as it is set and keeps only the references; one decoded from a
// read archive keeps its entries' references into the archive's decoded strings and bytes. Both hold a
// reference on the archive's engine, so the engine (and a read archive's mapped file) lives as long as
// any of its containers.
#pragma once

#include "framework/CArchiveStream.h"
#include "framework/CDictionaryX.h"

#include <memory>
#include <unordered_map>
#include <vector>

constexpr OSType kDictionaryArchiveImplementationTag = 'ArDi';
constexpr OSType kArrayArchiveImplementationTag = 'ArAr';

// The containers from a decoded container (its own object number first) up to the root: a nested container
// found among them would contain itself. A chain that every nested container shares with its parent, so
// that deep nesting costs one link per container, not a copy of the whole path.
struct SArchiveAncestor
{
    UInt64 mObjectNumber;
    std::shared_ptr<const SArchiveAncestor> mParent;
};
using ArchiveAncestors = std::shared_ptr<const SArchiveAncestor>;

class CDictionaryArchiveImplementation : public CDictionaryImplementation
{
public:
    // Empty, bound to a write archive.
    explicit CDictionaryArchiveImplementation(CArchiveStream* stream);
    // Decoded from a dictionary object of a read archive; an object that isn't a readable dictionary gives
    // an empty dictionary.
    CDictionaryArchiveImplementation(CArchiveStream* stream, UInt64 objectNumber,
                                     const ArchiveAncestors& ancestors);
    CDictionaryArchiveImplementation(const CDictionaryArchiveImplementation& other);
    ~CDictionaryArchiveImplementation() override;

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
    SInt8 getSInt8(const CString& key, SInt8 defaultValue) const override;
    SInt16 getSInt16(const CString& key, SInt16 defaultValue) const override;
    SInt32 getSInt32(const CString& key, SInt32 defaultValue) const override;
    SInt64 getSInt64(const CString& key, SInt64 defaultValue) const override;
    UInt8 getUInt8(const CString& key, UInt8 defaultValue) const override;
    UInt16 getUInt16(const CString& key, UInt16 defaultValue) const override;
    UInt32 getUInt32(const CString& key, UInt32 defaultValue) const override;
    UInt64 getUInt64(const CString& key, UInt64 defaultValue) const override;
    Float64 getDate(const CString& key, Float64 defaultValue) const override;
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
    void setSInt8(const CString& key, SInt8 value) override;
    void setSInt16(const CString& key, SInt16 value) override;
    void setSInt32(const CString& key, SInt32 value) override;
    void setSInt64(const CString& key, SInt64 value) override;
    void setUInt8(const CString& key, UInt8 value) override;
    void setUInt16(const CString& key, UInt16 value) override;
    void setUInt32(const CString& key, UInt32 value) override;
    void setUInt64(const CString& key, UInt64 value) override;
    void setDate(const CString& key, Float64 absoluteTime) override;
    void setRawValue(const CString& key, void* value) override;
    void addEntries(CDictionaryImplementation* other) override;
    OSType getTypeTag() const override { return kDictionaryArchiveImplementationTag; }
    CDictionaryImplementation* clone() const override;
    bool isMutable() const override { return !mStream->isReading(); }
    // Reading: the objects in the mapped file.
    const void* getStoredIdentity() const override;
    const void* getStoredIdentity(const CString& key) const override;
    // Reading: the stream whose bytes the stored identities point into.
    CArchiveStream* getStream() const { return mStream; }

    // Writing: whether the implementation collects the references of this archive's objects.
    bool isWritingTo(const CArchiveStream* stream) const
    {
        return !mStream->isReading() && (mStream == stream);
    }
    const ArchiveReferences& getKeyReferences() const { return mKeyReferences; }
    const ArchiveReferences& getValueReferences() const { return mValueReferences; }

private:
    struct SEntry
    {
        const CString* mKey;
        UInt32 mKeyLength;
        UInt64 mValueObject;
    };

    // Reading: the entry of the key (the first in file order), or null.
    const SEntry* find(const CString& key) const;
    // The integer of the key's value by the integer reading rule, or false when the key is absent.
    bool getInteger(const CString& key, UInt64& value) const;
    // Writing: the key's string object and then the value object (written by the procedure), and their
    // references; a key set before has its value reference replaced.
    template <typename WriteValue> void set(const CString& key, WriteValue writeValue);
    void addReferences(UInt64 keyObject, UInt64 valueObject);

    CArchiveStream* mStream;

    // Writing.
    ArchiveReferences mKeyReferences;
    ArchiveReferences mValueReferences;
    // Key object number to entry index, made once the dictionary has many entries.
    std::unordered_map<UInt64, UInt32> mKeyIndex;

    // Reading.
    std::vector<SEntry> mEntries;
    ArchiveAncestors mAncestors;
};

class CArrayArchiveImplementation : public CArrayImplementation
{
public:
    // Empty, bound to a write archive.
    explicit CArrayArchiveImplementation(CArchiveStream* stream);
    // Decoded from an array object of a read archive; an object that isn't a readable array gives an
    // empty array.
    CArrayArchiveImplementation(CArchiveStream* stream, UInt64 objectNumber,
                                const ArchiveAncestors& ancestors);
    CArrayArchiveImplementation(const CArrayArchiveImplementation& other);
    ~CArrayArchiveImplementation() override;

    // The item type of a decoded array: the kind of its first item (0 for an empty array and for booleans).
    SInt32 getItemType() const;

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
    // A decoded boolean item; false for any other item.
    bool getBoolAtIndex(UInt32 index) const;
    // A decoded date item's seconds since 1 January 2001 UTC; false for any other item.
    bool getDateAtIndex(UInt32 index, Float64& absoluteTime) const;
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
    OSType getTypeTag() const override { return kArrayArchiveImplementationTag; }
    CArrayImplementation* clone() const override;
    void addArray(CArrayImplementation* other) override;
    void setArrayAtIndex(CArrayImplementation* other, UInt32 index) override;
    void appendAll(CArrayImplementation* other) override;
    CArrayImplementation* newArray() const override;
    const void* getStoredIdentity() const override;

    bool isWritingTo(const CArchiveStream* stream) const
    {
        return !mStream->isReading() && (mStream == stream);
    }
    const ArchiveReferences& getReferences() const { return mReferences; }
    CArchiveStream* getStream() const { return mStream; }

private:
    // Reading: the item's object number, or false for an index beyond the count.
    bool getItem(UInt32 index, UInt64& objectNumber) const;
    // Writing: appends the reference of an item just written.
    void append(ResultCode result, UInt64 objectNumber);

    CArchiveStream* mStream;
    UInt32 mCount = 0;

    // Writing.
    ArchiveReferences mReferences;

    // Reading.
    std::vector<UInt64> mItems;
    ArchiveAncestors mAncestors;
};

// Writing a number: a floating number of 4 bytes as Float32, any other floating one as Float64, an integer
// as its SInt64 value.
[[nodiscard]] ResultCode writeArchiveNumber(CArchiveStream* stream, const CNumber& number,
                                            UInt64& objectNumber);

// Writing a dictionary or array value into a write archive: the object of one bound to the archive from
// its references; any other (platform-backed, or of another archive) is first rebuilt in a temporary
// container of the archive, by kind. Answers the object's number.
[[nodiscard]] ResultCode writeArchiveDictionary(CArchiveStream* stream, const CDictionaryX& dictionary,
                                                UInt64& objectNumber);
[[nodiscard]] ResultCode writeArchiveArray(CArchiveStream* stream, const CArrayX& array,
                                           UInt64& objectNumber);

// A container read from an archive: its stored identity, and the stream it was read from in source; null
// for any other container. Writers remember what they wrote by it (CArchiveStream::findWrittenContainer).
const void* getArchiveStoredIdentity(const CDictionaryImplementation& implementation,
                                     CArchiveStream*& source);
const void* getArchiveStoredIdentity(const CArrayImplementation& implementation, CArchiveStream*& source);

// The boolean item at the index of an array of either back end (archive or platform); false for any other
// item. Arrays have no typed getter for booleans: those who copy an array item by item by each item's
// kind read them here.
bool getArrayBoolAtIndex(const CArrayImplementation& implementation, UInt32 index);
// The same for a date item (seconds since 1 January 2001 UTC); false for any other item.
bool getArrayDateAtIndex(const CArrayImplementation& implementation, UInt32 index, Float64& absoluteTime);
