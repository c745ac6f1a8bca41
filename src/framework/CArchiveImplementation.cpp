/*
 * Dictionaries and arrays that hold object numbers of a CArchiveStream instead of values. On a
 * stream being read, the constructor that takes an object number loads the container's references,
 * and the getters decode a value when asked, passing nested containers the chain of containers
 * they came from. On a stream being written, a setter writes its value at once and keeps the
 * reference; the container's own object follows later, when writeArchiveDictionary or
 * writeArchiveArray is given it. Those two functions also take containers from elsewhere and write
 * them value by value. Both classes hold a stream reference from construction to destruction.
 */
#include "framework/CArchiveImplementation.h"

#include "framework/CDictionaryCFImplementation.h"
#include "platform/PropertyList.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <cstring>

namespace {

// An object number no archive has: decoding it gives an empty container.
constexpr UInt64 kNoObject = ~UInt64(0);

// A dictionary with more entries than this looks its keys up in a hash map while it is written.
constexpr UInt32 kLinearKeySearchLimit = 16;

// The kind of an object is in its first byte. A number the stream has no object for, such as
// kNoObject, gives 0x00, which sValueType reports as absent.
UInt8 sMarker(const CArchiveStream* stream, UInt64 objectNumber)
{
    const UInt8* object = stream->getObject(objectNumber);
    // 0x00 (null) is never written and has no kind.
    return (object != nullptr) ? *object : 0x00;
}

// Sorts a marker in two steps: first by the whole byte, for kinds whose low bits matter, then by
// its high four bits. Masking first would turn 0x11 into 0x10 and lose such differences.
SInt32 sValueType(UInt8 marker)
{
    switch (marker) {
    case kArchiveMarkerFalse:
    case kArchiveMarkerTrue:
        return kDictionaryValueTypeBool;
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case kArchiveMarkerFloat32:
    case kArchiveMarkerFloat64:
        return kDictionaryValueTypeNumber;
    case kArchiveMarkerDate:
        return kDictionaryValueTypeDate;
    default:
        break;
    }
    // These kinds are told by the high four bits alone, so objects whose markers differ in the low
    // four bits are still of one kind.
    switch (marker & 0xF0) {
    case kArchiveMarkerData:
        return kDictionaryValueTypeData;
    case kArchiveMarkerASCIIString:
    case kArchiveMarkerUTF16String:
        return kDictionaryValueTypeString;
    case kArchiveMarkerArray:
        return kDictionaryValueTypeArray;
    case kArchiveMarkerDictionary:
        return kDictionaryValueTypeDictionary;
    default:
        return kDictionaryValueTypeAbsent;
    }
}

// The item type of an array by its first item: numbers 4, data 2, strings 5, arrays 1, dictionaries 3,
// anything else (booleans among them) 0.
SInt32 sItemType(UInt8 marker)
{
    switch (sValueType(marker)) {
    case kDictionaryValueTypeNumber:
        return CArrayX::kItemTypeNumber;
    case kDictionaryValueTypeData:
        return CArrayX::kItemTypeData;
    case kDictionaryValueTypeString:
        return CArrayX::kItemTypeString;
    case kDictionaryValueTypeArray:
        return CArrayX::kItemTypeArray;
    case kDictionaryValueTypeDictionary:
        return CArrayX::kItemTypeDictionary;
    default:
        return CArrayX::kItemTypeRaw;
    }
}

// A nested container must not be one of the containers it is decoded from: not by its number, nor by its
// bytes, which two numbers of the offset table may share (the writer, which names a container by its
// bytes, would otherwise write such a file back as a container that holds itself).
UInt64 sNestedObject(const CArchiveStream* stream, const ArchiveAncestors& ancestors, UInt64 objectNumber,
                     const char* function)
{
    // Two numbers without an object both have null bytes; the null test keeps them from counting
    // as the same container.
    const UInt8* bytes = stream->getObject(objectNumber);
    auto isThisOne = [&](const SArchiveAncestor& ancestor) {
        return (ancestor.mObjectNumber == objectNumber) ||
               ((bytes != nullptr) && (stream->getObject(ancestor.mObjectNumber) == bytes));
    };
    // The chain starts with the container being decoded and goes up to the outermost one, so a
    // container that directly names itself is found at the first step. If object 5 holds 7 and 7
    // holds 5, decoding the 5 inside 7 compares it with 7, then with 5, and stops there.
    const SArchiveAncestor* ancestor = ancestors.get();
    while ((ancestor != nullptr) && !isThisOne(*ancestor))
        ancestor = ancestor->mParent.get();
    if (ancestor == nullptr)
        return objectNumber;
    // The damage is counted on the stream and the caller goes on with kNoObject, so the nested
    // container comes out empty and a walk down the tree ends here.
    stream->noteDamage(1);
    logErrorCode(kArchiveUnknownFormatError, CString("decoding a container that contains itself"), __FILE__,
                 function, __LINE__);
    return kNoObject;
}

// The result keeps the width of the stored real, because writeArchiveNumber picks the width to
// write from the number's type; that is also why the failure values are typed zeros. Everything
// else is tried as an integer and gives 0 if that fails. The integer's 64 bits are taken as
// signed, so 0xFFFFFFFFFFFFFFFF becomes -1.
CNumber sNumber(const CArchiveStream* stream, UInt64 objectNumber)
{
    Float64 real;
    UInt64 integer;
    switch (sMarker(stream, objectNumber)) {
    case kArchiveMarkerFloat32:
        return stream->readReal(objectNumber, real) ? CNumber(Float32(real)) : CNumber(Float32(0));
    case kArchiveMarkerFloat64:
        return stream->readReal(objectNumber, real) ? CNumber(real) : CNumber(Float64(0));
    default:
        return CNumber(SInt64(stream->readInteger(objectNumber, integer) ? integer : 0));
    }
}

// Reports a call to an operation these classes don't support. It doesn't decide what happens next:
// the calling method still has to return without touching its state.
void sNotImplemented(const char* function, UInt32 line)
{
    handleAssertionFailure(kUnimplementedError, __FILE__, function, line);
}

// A macro, so that __LINE__ is the line of the method that uses it and not one line shared by all
// reports.
#define NotImplemented(name) sNotImplemented(name, __LINE__)

} // namespace

// Writing values

bool getArrayBoolAtIndex(const CArrayImplementation& implementation, UInt32 index)
{
    // The type tag names the concrete class, and the casts are valid only after it has been
    // compared. An item that isn't a boolean gives false, as does an array of any other
    // implementation.
    if (implementation.getTypeTag() == kArrayArchiveImplementationTag)
        return static_cast<const CArrayArchiveImplementation&>(implementation).getBoolAtIndex(index);
    if (implementation.getTypeTag() == kArrayCFImplementationTag) {
        const auto* value = static_cast<const platform::CPLValue*>(implementation.getItemAt(index));
        // The item's own type is checked before the cast, because an array may mix kinds.
        return (value != nullptr) && (value->getType() == platform::EPLType::kBoolean) &&
               static_cast<const platform::CPLBoolean*>(value)->getValue();
    }
    return false;
}

bool getArrayDateAtIndex(const CArrayImplementation& implementation, UInt32 index, Float64& absoluteTime)
{
    // Works as getArrayBoolAtIndex does, but tells success apart from the value. In the property
    // list branch absoluteTime is left alone on failure, so a caller that ignores the result must
    // set it beforehand.
    if (implementation.getTypeTag() == kArrayArchiveImplementationTag)
        return static_cast<const CArrayArchiveImplementation&>(implementation)
            .getDateAtIndex(index, absoluteTime);
    if (implementation.getTypeTag() == kArrayCFImplementationTag) {
        const auto* value = static_cast<const platform::CPLValue*>(implementation.getItemAt(index));
        if ((value == nullptr) || (value->getType() != platform::EPLType::kDate))
            return false;
        absoluteTime = static_cast<const platform::CPLDate*>(value)->getAbsoluteTime();
        return true;
    }
    return false;
}

namespace {

// The identity is the address of the container's bytes in the file it was read from, so it means
// something only together with the stream that holds them, which is given back in source. With
// another tag source isn't touched; callers start it as null.
template <typename Archived, typename Implementation>
const void* sArchiveStoredIdentity(const Implementation& implementation, OSType tag, CArchiveStream*& source)
{
    if (implementation.getTypeTag() != tag)
        return nullptr;
    const auto& archived = static_cast<const Archived&>(implementation);
    source = archived.getStream();
    return archived.getStoredIdentity();
}

} // namespace

const void* getArchiveStoredIdentity(const CDictionaryImplementation& implementation, CArchiveStream*& source)
{
    return sArchiveStoredIdentity<CDictionaryArchiveImplementation>(
        implementation, kDictionaryArchiveImplementationTag, source);
}

const void* getArchiveStoredIdentity(const CArrayImplementation& implementation, CArchiveStream*& source)
{
    return sArchiveStoredIdentity<CArrayArchiveImplementation>(implementation, kArrayArchiveImplementationTag,
                                                               source);
}

ResultCode writeArchiveNumber(CArchiveStream* stream, const CNumber& number, UInt64& objectNumber)
{
    // A float of 4 bytes is written as Float32 and any other float as Float64, so the width
    // survives a copy. Integers go out as their 64-bit pattern: -1 becomes 0xFFFFFFFFFFFFFFFF.
    UInt8 byteSize = 0;
    if (number.isFloatType(&byteSize))
        return (byteSize == 4) ? stream->writeFloat32(number.getFloat32(), objectNumber)
                               : stream->writeFloat64(number.getFloat64(), objectNumber);
    return stream->writeInteger(UInt64(number.getSInt64()), objectNumber);
}

// Takes one of three ways: a dictionary built for this stream needs just its container object, one
// already copied from a file is named again, and any other is copied first. On success
// objectNumber names the dictionary in this stream.
ResultCode writeArchiveDictionary(CArchiveStream* stream, const CDictionaryX& dictionary,
                                  UInt64& objectNumber)
{
    CDictionaryImplementation* implementation = dictionary.getImplementation();
    if (implementation->getTypeTag() == kDictionaryArchiveImplementationTag) {
        auto* own = static_cast<CDictionaryArchiveImplementation*>(implementation);
        // The values are in this stream already, written by the setters, so the two reference
        // lists are enough. It must be this very stream: object numbers of another one would name
        // other objects here.
        if (own->isWritingTo(stream))
            return stream->writeDictionary(own->getKeyReferences(), own->getValueReferences(), objectNumber);
    }
    CArchiveStream* source = nullptr;
    const void* identity = getArchiveStoredIdentity(*implementation, source);
    // A container of the source file may be named from several places. Reusing the first copy
    // keeps it one object and bounds the work: with 20 levels that each name the next one twice,
    // copying at every mention would make over a million copies of the last.
    if (stream->findWrittenContainer(identity, objectNumber))
        return kNoError;

    // A temporary dictionary on the target stream. Its setters write the values while the entries
    // are copied, which leaves the references needed for the container object; the values are
    // therefore in the stream before the container that names them.
    CDictionaryArchiveImplementation copy(stream);
    copy.copyEntriesByKind(*implementation);
    ResultCode result =
        stream->writeDictionary(copy.getKeyReferences(), copy.getValueReferences(), objectNumber);
    // Remembered only after success, since a failed write leaves no object number that a later
    // mention could use.
    if (result == kNoError)
        stream->rememberWrittenContainer(identity, source, objectNumber);
    return result;
}

// Follows the same three ways as writeArchiveDictionary, but copies the items itself in a loop.
// Nested containers come back through these two functions, so sharing is noticed at every depth.
ResultCode writeArchiveArray(CArchiveStream* stream, const CArrayX& array, UInt64& objectNumber)
{
    CArrayImplementation* implementation = array.getImplementation();
    if (implementation->getTypeTag() == kArrayArchiveImplementationTag) {
        auto* own = static_cast<CArrayArchiveImplementation*>(implementation);
        // As for dictionaries, the items were written when they were added, and just the array
        // object is missing.
        if (own->isWritingTo(stream))
            return stream->writeArray(own->getReferences(), objectNumber);
    }
    CArchiveStream* source = nullptr;
    const void* identity = getArchiveStoredIdentity(*implementation, source);
    if (stream->findWrittenContainer(identity, objectNumber))
        return kNoError;

    // Each item is written by its own kind: an array read from a file may hold items of mixed kinds, or
    // booleans, which the array's one item type (its first item's) does not describe, and reading them
    // all as that type would write other values. Items of no kind a file can hold are left out.
    ArchiveReferences references;
    for (UInt32 i = 0; i < array.getCount(); i++) {
        UInt64 item = 0;
        ResultCode result = kNoError;
        // The kind comes from the item itself, through the implementation that holds it, and
        // selects both the getter and the writer.
        switch (array.getValueTypeAtIndex(i)) {
        case kDictionaryValueTypeArray:
            result = writeArchiveArray(stream, implementation->getArrayAtIndex(i), item);
            break;
        case kDictionaryValueTypeBool:
            result = stream->writeBool(getArrayBoolAtIndex(*implementation, i), item);
            break;
        case kDictionaryValueTypeData:
            result = stream->writeData(implementation->getDataAtIndex(i), item);
            break;
        case kDictionaryValueTypeDictionary:
            result = writeArchiveDictionary(stream, implementation->getDictionaryAtIndex(i), item);
            break;
        case kDictionaryValueTypeNumber:
            result = writeArchiveNumber(stream, implementation->getNumberAtIndex(i), item);
            break;
        case kDictionaryValueTypeString:
            result = stream->writeString(implementation->getStringAtIndex(i), item);
            break;
        case kDictionaryValueTypeDate: {
            // Stays 0 if the date can't be read, so the item is still written, as time 0, and the
            // items after it keep their places.
            Float64 absoluteTime = 0;
            (void)getArrayDateAtIndex(*implementation, i, absoluteTime);
            result = stream->writeDate(absoluteTime, item);
            break;
        }
        default:
            // Goes on with the next item without adding a reference, so the later items move up:
            // if the second of three has no kind, the third is written at index 1.
            continue;
        }
        // One failed item gives up the whole array and passes the error to the caller. That
        // differs from set and append, which leave out just the entry that failed.
        if (result != kNoError)
            return result;
        stream->appendReference(references, item);
    }
    ResultCode result = stream->writeArray(references, objectNumber);
    if (result == kNoError)
        stream->rememberWrittenContainer(identity, source, objectNumber);
    return result;
}

// CDictionaryArchiveImplementation

CDictionaryArchiveImplementation::CDictionaryArchiveImplementation(CArchiveStream* stream)
    : mStream(stream->addReference())
{
}

// Loads a dictionary from a file. A new head with this object's number is put before the parent's
// chain; the chain is shared, so nested containers can keep using it after their parent is gone.
CDictionaryArchiveImplementation::CDictionaryArchiveImplementation(CArchiveStream* stream,
                                                                   UInt64 objectNumber,
                                                                   const ArchiveAncestors& ancestors)
    : mStream(stream->addReference()),
      mAncestors(std::make_shared<const SArchiveAncestor>(SArchiveAncestor{objectNumber, ancestors}))
{
    UInt32 count;
    const UInt8* references;
    // An object number without a dictionary behind it, kNoObject among them, leaves the dictionary
    // empty but usable: lookups then find nothing.
    if (!stream->getContainer(objectNumber, kArchiveMarkerDictionary, count, references))
        return;

    // Keys are strings; a pair whose key isn't one is left out. Either, and a value that names no object,
    // is damage the file's reader is told of.
    UInt32 width = stream->getObjectRefSize();
    // The references are stored as count keys followed by count values, each width bytes long.
    // With 3 pairs and a width of 2, key 1 is at byte 2 and value 1 at byte (3 + 1) * 2 = 8. The
    // size_t casts keep these products from overflowing 32 bits in a large container.
    UInt64 objectCount = stream->getObjectCount();
    UInt64 damaged = 0;
    mEntries.reserve(count);
    for (UInt32 i = 0; i < count; i++) {
        const CString* key = stream->getString(stream->readReference(references + size_t(i) * width));
        UInt64 value = stream->readReference(references + (size_t(count) + i) * width);
        // The entry points to the stream's string and doesn't copy it, so it depends on the stream
        // reference held by this object. The length is kept beside it for find. Equal keys are not
        // merged here.
        if (key != nullptr)
            mEntries.push_back({key, key->getLength(), value});
        // A pair counts once even if both halves are bad. One with a good key and a bad value
        // stays in the dictionary: containsKey finds it, while getValueType says absent.
        damaged += ((key == nullptr) || (value >= objectCount)) ? 1 : 0;
    }
    if (damaged > 0)
        stream->noteDamage(damaged);
}

// A copy being written does not carry the references collected so far.
CDictionaryArchiveImplementation::CDictionaryArchiveImplementation(
    const CDictionaryArchiveImplementation& other)
    : CDictionaryImplementation(), mStream(other.mStream->addReference()),
      mKeyReferences(other.mKeyReferences), mValueReferences(other.mValueReferences),
      mKeyIndex(other.mKeyIndex), mEntries(other.mEntries), mAncestors(other.mAncestors)
{
    // A copy of a dictionary being written names what the original wrote: a copy made empty would leave
    // those objects in the file named by nothing, and their values lost once the copy is attached.
}

CDictionaryArchiveImplementation::~CDictionaryArchiveImplementation()
{
    // Gives back the reference that each constructor took. The entries still point to the stream's
    // strings, but destroying them doesn't follow those pointers.
    mStream->removeReference();
}

// A linear search that compares lengths first, so that most units need no comparison. Keys match
// by their exact UTF-16 units, which makes case count, and the first of several equal keys wins. A
// dictionary being written has no entries, so nothing is found in it, not even a key just set.
const CDictionaryArchiveImplementation::SEntry*
CDictionaryArchiveImplementation::find(const CString& key) const
{
    UInt32 length = key.getLength();
    const UniChar* units = key.getUnicodeChars();
    for (const SEntry& entry : mEntries)
        if ((entry.mKeyLength == length) &&
            ((length == 0) ||
             (std::memcmp(entry.mKey->getUnicodeChars(), units, length * sizeof(UniChar)) == 0)))
            return &entry;
    return nullptr;
}

// True only if the key exists and its object can be read as an integer. The integer getters need
// no more than this to choose between value and default, and must not use value after false.
bool CDictionaryArchiveImplementation::getInteger(const CString& key, UInt64& value) const
{
    const SEntry* entry = find(key);
    return (entry != nullptr) && mStream->readInteger(entry->mValueObject, value);
}

// Counts the entries loaded from a file. For a dictionary being written this is 0 however many
// keys were set, since those are kept as references.
UInt32 CDictionaryArchiveImplementation::getCount() const
{
    return UInt32(mEntries.size());
}

bool CDictionaryArchiveImplementation::containsKey(const CString& key) const
{
    return find(key) != nullptr;
}

// Makes a new CString for each entry instead of giving out the stream's own strings. The order is
// that of the file.
TPtrArray<CString*> CDictionaryArchiveImplementation::getKeys() const
{
    TPtrArray<CString*> keys(UInt32(mEntries.size()));
    for (const SEntry& entry : mEntries)
        keys.add(new CString(*entry.mKey));
    return keys;
}

void CDictionaryArchiveImplementation::removeAllKeys()
{
    NotImplemented("removeAllKeys");
}

TPtrArray<void*> CDictionaryArchiveImplementation::getValues() const
{
    // Values exist here as object numbers, so there are no pointers to give out.
    return TPtrArray<void*>();
}

SInt32 CDictionaryArchiveImplementation::getValueType(const CString& key) const
{
    const SEntry* entry = find(key);
    return (entry != nullptr) ? sValueType(sMarker(mStream, entry->mValueObject))
                              : kDictionaryValueTypeAbsent;
}

// The default stands for a missing key alone. A value that is there but isn't the true marker
// gives false, so the number 1 reads as false.
bool CDictionaryArchiveImplementation::getBool(const CString& key, bool defaultValue) const
{
    const SEntry* entry = find(key);
    return (entry != nullptr) ? (sMarker(mStream, entry->mValueObject) == kArchiveMarkerTrue) : defaultValue;
}

// A missing key gives an empty array. The new array gets this dictionary's chain, which begins
// with the dictionary itself, and takes its own stream reference, so it may outlive the
// dictionary.
CArrayX CDictionaryArchiveImplementation::getArray(const CString& key) const
{
    const SEntry* entry = find(key);
    UInt64 objectNumber =
        (entry != nullptr) ? sNestedObject(mStream, mAncestors, entry->mValueObject, "getArray") : kNoObject;
    auto* array = new CArrayArchiveImplementation(mStream, objectNumber, mAncestors);
    // The item type is asked after construction, because it is taken from the first item loaded.
    return CArrayX(array, array->getItemType());
}

CData CDictionaryArchiveImplementation::getData(const CString& key) const
{
    const SEntry* entry = find(key);
    CData data;
    if (entry != nullptr)
        mStream->readData(entry->mValueObject, data);
    return data;
}

CDictionaryX CDictionaryArchiveImplementation::getDictionary(const CString& key) const
{
    const SEntry* entry = find(key);
    UInt64 objectNumber = (entry != nullptr)
                              ? sNestedObject(mStream, mAncestors, entry->mValueObject, "getDictionary")
                              : kNoObject;
    return CDictionaryX(new CDictionaryArchiveImplementation(mStream, objectNumber, mAncestors));
}

// The default is used just for a missing key; a value that isn't a number goes through sNumber and
// gives 0.
CNumber CDictionaryArchiveImplementation::getNumber(const CString& key, const CNumber& defaultValue) const
{
    const SEntry* entry = find(key);
    return (entry != nullptr) ? sNumber(mStream, entry->mValueObject) : defaultValue;
}

// Unlike getNumber, this also falls back to the default when the key exists but its value isn't a
// string.
CString CDictionaryArchiveImplementation::getString(const CString& key, const CString& defaultValue) const
{
    const SEntry* entry = find(key);
    const CString* string = (entry != nullptr) ? mStream->getString(entry->mValueObject) : nullptr;
    return (string != nullptr) ? *string : defaultValue;
}

// A missing key gives the default, but a value that can't be read as a real gives 0. getFloat64
// makes the same distinction, while getDate returns the default in both cases.
Float32 CDictionaryArchiveImplementation::getFloat32(const CString& key, Float32 defaultValue) const
{
    const SEntry* entry = find(key);
    if (entry == nullptr)
        return defaultValue;
    Float64 value;
    return mStream->readReal(entry->mValueObject, value) ? Float32(value) : 0.0f;
}

Float64 CDictionaryArchiveImplementation::getFloat64(const CString& key, Float64 defaultValue) const
{
    const SEntry* entry = find(key);
    if (entry == nullptr)
        return defaultValue;
    Float64 value;
    return mStream->readReal(entry->mValueObject, value) ? value : 0.0;
}

Float64 CDictionaryArchiveImplementation::getDate(const CString& key, Float64 defaultValue) const
{
    const SEntry* entry = find(key);
    Float64 value;
    return ((entry != nullptr) && mStream->readDate(entry->mValueObject, value)) ? value : defaultValue;
}

// A missing key and a value that isn't an integer both give the default. A value too large for the
// type isn't refused: the cast keeps its low bits, so a stored 300 is read by getUInt8 as 300 -
// 256 = 44, and a stored -1 by getUInt32 as 4294967295.
#define GET_INTEGER(Name, Type)                                                                              \
    Type CDictionaryArchiveImplementation::Name(const CString& key, Type defaultValue) const                 \
    {                                                                                                        \
        UInt64 value;                                                                                        \
        return getInteger(key, value) ? Type(value) : defaultValue;                                          \
    }
GET_INTEGER(getSInt8, SInt8)
GET_INTEGER(getSInt16, SInt16)
GET_INTEGER(getSInt32, SInt32)
GET_INTEGER(getSInt64, SInt64)
GET_INTEGER(getUInt8, UInt8)
GET_INTEGER(getUInt16, UInt16)
GET_INTEGER(getUInt32, UInt32)
GET_INTEGER(getUInt64, UInt64)
#undef GET_INTEGER

void* CDictionaryArchiveImplementation::getRawValue(const CString&) const
{
    return nullptr;
}

void CDictionaryArchiveImplementation::removeKey(const CString&)
{
    NotImplemented("removeKey");
}

// The common path of the setters: writes the key, then lets writeValue write the value, then
// records both numbers. The value is written during the call, so changing a dictionary after
// passing it to setDictionary doesn't change what was stored.
template <typename WriteValue>
void CDictionaryArchiveImplementation::set(const CString& key, WriteValue writeValue)
{
    // A dictionary read from a file can't be changed: the call is reported and dropped before
    // anything is written.
    if (mStream->isReading()) {
        NotImplemented("set");
        return;
    }

    // When writing the key or the value fails, the entry is left out; closing reports the failure.
    UInt64 keyObject, valueObject;
    // The order matters: if the key fails, the value isn't written at all, and neither number is
    // used unless both writes succeeded.
    if ((mStream->writeString(key, keyObject) != kNoError) || (writeValue(valueObject) != kNoError))
        return;

    addReferences(keyObject, valueObject);
}

// Keeps the two reference lists parallel: the value at position i belongs to the key at position
// i, and a key is listed once. writeDictionary is given both lists and relies on their equal
// length.
void CDictionaryArchiveImplementation::addReferences(UInt64 keyObject, UInt64 valueObject)
{
    // Equal keys are one string object, so a key set before is found by its object number; its value
    // reference is replaced, so that readers see the newest value.
    UInt32 width = mStream->getObjectRefSize();
    // The lists hold packed bytes, not numbers, so the count follows from the size: 6 bytes at a
    // width of 2 are 3 keys.
    UInt32 count = UInt32(mKeyReferences.size() / width);
    TOptional<UInt32> index;
    // The map is empty until the dictionary outgrows the linear limit; from then on it holds every
    // key, so a miss in it means that the key is new.
    if (!mKeyIndex.empty()) {
        auto found = mKeyIndex.find(keyObject);
        if (found != mKeyIndex.end())
            index = TOptional<UInt32>(found->second);
    } else
        for (UInt32 i = 0; i < count; i++)
            if (mStream->readReference(&mKeyReferences[size_t(i) * width]) == keyObject) {
                index = TOptional<UInt32>(i);
                break;
            }

    // The new reference is encoded on its own and copied over the old one. Both are width bytes
    // long, so nothing moves: with a width of 2, the key at index 2 has bytes 4 and 5 replaced.
    if (index.hasValue()) {
        ArchiveReferences reference;
        mStream->appendReference(reference, valueObject);
        std::copy(reference.begin(), reference.end(), mValueReferences.begin() + size_t(*index) * width);
        return;
    }

    // Until here count is the number of keys before this one, which makes it the index of the new
    // key.
    mStream->appendReference(mKeyReferences, keyObject);
    mStream->appendReference(mValueReferences, valueObject);
    // The map is filled once, when the 17th key arrives: count is 16, 16 + 1 exceeds the limit,
    // and the keys at 0 to 16 go in. After that each new key adds itself. Keys don't change
    // position, so the stored indexes stay valid.
    if (!mKeyIndex.empty())
        mKeyIndex.emplace(keyObject, count);
    else if (count + 1 > kLinearKeySearchLimit)
        for (UInt32 i = 0; i <= count; i++)
            mKeyIndex.emplace(mStream->readReference(&mKeyReferences[size_t(i) * width]), i);
}

void CDictionaryArchiveImplementation::setBool(const CString& key, bool value)
{
    set(key, [&](UInt64& object) { return mStream->writeBool(value, object); });
}

// The array is written in full before its reference is recorded, including what is nested in it.
void CDictionaryArchiveImplementation::setArray(const CString& key, const CArrayX& value)
{
    set(key, [&](UInt64& object) { return writeArchiveArray(mStream, value, object); });
}

void CDictionaryArchiveImplementation::setData(const CString& key, const CData& value)
{
    set(key, [&](UInt64& object) { return mStream->writeData(value, object); });
}

void CDictionaryArchiveImplementation::setDictionary(const CString& key, const CDictionaryX& value)
{
    set(key, [&](UInt64& object) { return writeArchiveDictionary(mStream, value, object); });
}

void CDictionaryArchiveImplementation::setNumber(const CString& key, const CNumber& value)
{
    set(key, [&](UInt64& object) { return writeArchiveNumber(mStream, value, object); });
}

void CDictionaryArchiveImplementation::setString(const CString& key, const CString& value)
{
    set(key, [&](UInt64& object) { return mStream->writeString(value, object); });
}

void CDictionaryArchiveImplementation::setFloat32(const CString& key, Float32 value)
{
    set(key, [&](UInt64& object) { return mStream->writeFloat32(value, object); });
}

void CDictionaryArchiveImplementation::setFloat64(const CString& key, Float64 value)
{
    set(key, [&](UInt64& object) { return mStream->writeFloat64(value, object); });
}

void CDictionaryArchiveImplementation::setDate(const CString& key, Float64 absoluteTime)
{
    set(key, [&](UInt64& object) { return mStream->writeDate(absoluteTime, object); });
}

// Signed values are sign-extended to 64 bits, unsigned ones zero-extended.
#define SET_INTEGER(Name, Type, Extended)                                                                    \
    void CDictionaryArchiveImplementation::Name(const CString& key, Type value)                              \
    {                                                                                                        \
        set(key, [&](UInt64& object) { return mStream->writeInteger(UInt64(Extended(value)), object); });    \
    }
// The SInt8 value -1 is stored as 0xFFFFFFFFFFFFFFFF and read back by getSInt8 as -1, while the
// UInt8 value 255 is stored as 0xFF. Without the sign extension the first would read as 255
// through a wider getter.
SET_INTEGER(setSInt8, SInt8, SInt64)
SET_INTEGER(setSInt16, SInt16, SInt64)
SET_INTEGER(setSInt32, SInt32, SInt64)
SET_INTEGER(setSInt64, SInt64, SInt64)
SET_INTEGER(setUInt8, UInt8, UInt64)
SET_INTEGER(setUInt16, UInt16, UInt64)
SET_INTEGER(setUInt32, UInt32, UInt64)
SET_INTEGER(setUInt64, UInt64, UInt64)
#undef SET_INTEGER

void CDictionaryArchiveImplementation::setRawValue(const CString&, void*) {}

// Merges the other dictionary into this one. A key present in both takes the other's value,
// because addReferences replaces the reference of a known key.
void CDictionaryArchiveImplementation::addEntries(CDictionaryImplementation* other)
{
    if (mStream->isReading()) {
        NotImplemented("addEntries");
        return;
    }

    // Another dictionary being written into this archive hands over its references; any other is copied
    // by kind, which writes its values.
    if (other->getTypeTag() == kDictionaryArchiveImplementationTag) {
        auto* own = static_cast<CDictionaryArchiveImplementation*>(other);
        // Being of the same class isn't enough: object numbers are good only in the stream that
        // gave them, so a dictionary from a file or another archive has to have its values written
        // again.
        if (own->isWritingTo(mStream)) {
            UInt32 width = mStream->getObjectRefSize();
            // Copied first: the other may be this dictionary itself.
            ArchiveReferences keys = own->mKeyReferences, values = own->mValueReferences;
            for (size_t i = 0; i < keys.size(); i += width) {
                // The values are in the stream already, so only their numbers are passed on and
                // nothing is written twice.
                addReferences(mStream->readReference(&keys[i]), mStream->readReference(&values[i]));
            }
            return;
        }
    }
    copyEntriesByKind(*other);
}

// The clone shares the stream but has its own reference lists, so entries set in one afterwards
// don't show up in the other.
CDictionaryImplementation* CDictionaryArchiveImplementation::clone() const
{
    return new CDictionaryArchiveImplementation(*this);
}

// An empty container has no identity: other programs' writers may store one empty container for every empty
// value (a shared empty constant), and leaving a repeat of it out would drop values that cost nothing.
const void* CDictionaryArchiveImplementation::getStoredIdentity() const
{
    // The head of mAncestors is this dictionary's own object, so its bytes are the identity. A
    // dictionary built for writing has no such head and gives null.
    return (mStream->isReading() && mAncestors && (getCount() > 0))
               ? mStream->getObject(mAncestors->mObjectNumber)
               : nullptr;
}

// Identifies the value of a key, of whatever kind, without decoding it. Empty containers are not
// excepted here, unlike in the version without a key.
const void* CDictionaryArchiveImplementation::getStoredIdentity(const CString& key) const
{
    const SEntry* entry = find(key);
    return (entry != nullptr) ? mStream->getObject(entry->mValueObject) : nullptr;
}

// CArrayArchiveImplementation

// See CDictionaryArchiveImplementation::getStoredIdentity: empty arrays have none.
const void* CArrayArchiveImplementation::getStoredIdentity() const
{
    return (mStream->isReading() && mAncestors && (getCount() > 0))
               ? mStream->getObject(mAncestors->mObjectNumber)
               : nullptr;
}

CArrayArchiveImplementation::CArrayArchiveImplementation(CArchiveStream* stream)
    : mStream(stream->addReference())
{
}

// Loads an array from a file, with its own number as the new head of the chain. An object that
// isn't an array leaves it without items.
CArrayArchiveImplementation::CArrayArchiveImplementation(CArchiveStream* stream, UInt64 objectNumber,
                                                         const ArchiveAncestors& ancestors)
    : mStream(stream->addReference()),
      mAncestors(std::make_shared<const SArchiveAncestor>(SArchiveAncestor{objectNumber, ancestors}))
{
    UInt32 count;
    const UInt8* references;
    if (!stream->getContainer(objectNumber, kArchiveMarkerArray, count, references))
        return;

    UInt32 width = stream->getObjectRefSize();
    UInt64 objectCount = stream->getObjectCount();
    UInt64 damaged = 0;
    mItems.resize(count);
    for (UInt32 i = 0; i < count; i++) {
        // An item that names no object is counted as damage but kept, so that the other items stay
        // at their index in the file. A dictionary, which has no positions to preserve, drops
        // pairs with a bad key instead.
        mItems[i] = stream->readReference(references + size_t(i) * width);
        damaged += (mItems[i] >= objectCount) ? 1 : 0;
    }
    if (damaged > 0)
        stream->noteDamage(damaged);
    // For an array from a file mCount equals the size of mItems. For one being written it counts
    // mReferences while mItems stays empty, which is why the getters check both.
    mCount = count;
}

// A copy being written does not carry the references collected so far.
CArrayArchiveImplementation::CArrayArchiveImplementation(const CArrayArchiveImplementation& other)
    : CArrayImplementation(), mStream(other.mStream->addReference()), mCount(other.mCount),
      mReferences(other.mReferences), mItems(other.mItems), mAncestors(other.mAncestors)
{
    // As a dictionary's copy: the items written so far stay named.
}

CArrayArchiveImplementation::~CArrayArchiveImplementation()
{
    mStream->removeReference();
}

// Judged by the first item alone. An empty array gives the raw type, and so does one being
// written, whatever was added to it, because its items are not in mItems.
SInt32 CArrayArchiveImplementation::getItemType() const
{
    return mItems.empty() ? CArrayX::kItemTypeRaw : sItemType(sMarker(mStream, mItems[0]));
}

// Fails for each index of an array being written, even below mCount, since such an array keeps
// packed references and no item list.
bool CArrayArchiveImplementation::getItem(UInt32 index, UInt64& objectNumber) const
{
    if (index >= mItems.size())
        return false;
    objectNumber = mItems[index];
    return true;
}

void CArrayArchiveImplementation::append(ResultCode result, UInt64 objectNumber)
{
    // When writing the item fails, it is left out; closing reports the failure.
    if (result != kNoError)
        return;
    // The reference and the count grow together, so mCount stays the number of references that
    // writeArray will be given.
    mStream->appendReference(mReferences, objectNumber);
    mCount++;
}

// A bare pointer doesn't tell its kind, so there is nothing that could be written for it; the
// typed methods below are the ones to use.
void CArrayArchiveImplementation::add(void*)
{
    NotImplemented("add");
}

void CArrayArchiveImplementation::addData(const CData& data)
{
    // Checked before writing: an array from a file takes no new items, and the call is reported
    // and dropped.
    if (mStream->isReading()) {
        NotImplemented("addData");
        return;
    }
    UInt64 object = 0;
    // The item goes into the stream now and append records its number. On failure the 0 in object
    // isn't used, because append looks at the result first.
    ResultCode result = mStream->writeData(data, object);
    append(result, object);
}

void CArrayArchiveImplementation::addDictionary(const CDictionaryX& dictionary)
{
    if (mStream->isReading()) {
        NotImplemented("addDictionary");
        return;
    }
    UInt64 object = 0;
    // The dictionary is written as it is at this moment; entries set in it later don't reach this
    // array.
    ResultCode result = writeArchiveDictionary(mStream, dictionary, object);
    append(result, object);
}

void CArrayArchiveImplementation::addNumber(const CNumber& number)
{
    if (mStream->isReading()) {
        NotImplemented("addNumber");
        return;
    }
    UInt64 object = 0;
    ResultCode result = writeArchiveNumber(mStream, number, object);
    append(result, object);
}

void CArrayArchiveImplementation::addString(const CString& string)
{
    if (mStream->isReading()) {
        NotImplemented("addString");
        return;
    }
    UInt64 object = 0;
    ResultCode result = mStream->writeString(string, object);
    append(result, object);
}

bool CArrayArchiveImplementation::contains(void*) const
{
    NotImplemented("contains");
    return false;
}

// The index getters: an index at or beyond the count is a failed assertion. Items of a write archive can't
// be read back: they give the empty value.
#define CHECK_INDEX(index, name, fallback)                                                                   \
    UInt64 object;                                                                                           \
    if (AssertFailIfNamed((index) >= mCount, name))                                                          \
        return fallback;                                                                                     \
    if (!getItem(index, object))                                                                             \
        return fallback;

CArrayX CArrayArchiveImplementation::getArrayAtIndex(UInt32 index) const
{
    // The fallback is evaluated only where it is returned, so newArray makes no object in the
    // normal case. The macro also declares object, which the code after it uses.
    CHECK_INDEX(index, "getArrayAtIndex", CArrayX(newArray(), CArrayX::kItemTypeRaw))
    auto* array = new CArrayArchiveImplementation(
        mStream, sNestedObject(mStream, mAncestors, object, "getArrayAtIndex"), mAncestors);
    return CArrayX(array, array->getItemType());
}

CData CArrayArchiveImplementation::getDataAtIndex(UInt32 index) const
{
    CHECK_INDEX(index, "getDataAtIndex", CData())
    CData data;
    mStream->readData(object, data);
    return data;
}

CDictionaryX CArrayArchiveImplementation::getDictionaryAtIndex(UInt32 index) const
{
    // The fallback is an empty dictionary on the same stream, with no chain because it has nothing
    // to nest.
    CHECK_INDEX(index, "getDictionaryAtIndex",
                CDictionaryX(new CDictionaryArchiveImplementation(mStream, kNoObject, {})))
    return CDictionaryX(new CDictionaryArchiveImplementation(
        mStream, sNestedObject(mStream, mAncestors, object, "getDictionaryAtIndex"), mAncestors));
}

CNumber CArrayArchiveImplementation::getNumberAtIndex(UInt32 index) const
{
    // A missing item gives CNumber::mZero; one that isn't a number gives a zero made by sNumber.
    CHECK_INDEX(index, "getNumberAtIndex", CNumber::mZero)
    return sNumber(mStream, object);
}

CString CArrayArchiveImplementation::getStringAtIndex(UInt32 index) const
{
    CHECK_INDEX(index, "getStringAtIndex", CString::mEmpty)
    const CString* string = mStream->getString(object);
    return (string != nullptr) ? *string : CString::mEmpty;
}

#undef CHECK_INDEX

// Asks without asserting: an index past the end is simply absent. An item of a kind that
// sValueType doesn't know is reported the same way, which is what makes writeArchiveArray skip it.
SInt32 CArrayArchiveImplementation::getValueTypeAtIndex(UInt32 index) const
{
    UInt64 object;
    return getItem(index, object) ? sValueType(sMarker(mStream, object)) : kDictionaryValueTypeAbsent;
}

// No assertion here either. Out of range and any marker but true both give false, so check the
// value type first if the difference matters.
bool CArrayArchiveImplementation::getBoolAtIndex(UInt32 index) const
{
    UInt64 object;
    return getItem(index, object) && (sMarker(mStream, object) == kArchiveMarkerTrue);
}

// For an index without an item absoluteTime is left as the caller set it.
bool CArrayArchiveImplementation::getDateAtIndex(UInt32 index, Float64& absoluteTime) const
{
    UInt64 object;
    return getItem(index, object) && mStream->readDate(object, absoluteTime);
}

// Items are object numbers, not pointers, so a pointer can't be looked up; after the report the
// answer is that it wasn't found.
UInt32 CArrayArchiveImplementation::getIndexOf(void*) const
{
    NotImplemented("getIndexOf");
    return CArrayX::kNotFound;
}

void* CArrayArchiveImplementation::getItemAt(UInt32) const
{
    NotImplemented("getItemAt");
    return nullptr;
}

UInt32 CArrayArchiveImplementation::getCount() const
{
    return mCount;
}

// An archive array takes new items at its end only. Inserting, replacing, removing and sorting are
// reported and change nothing, both for arrays from a file and for those being written.
void CArrayArchiveImplementation::insertAtIndex(void*, UInt32)
{
    NotImplemented("insertAtIndex");
}

void CArrayArchiveImplementation::setAtIndex(void*, UInt32)
{
    NotImplemented("setAtIndex");
}

void CArrayArchiveImplementation::setAtIndex(const CData&, UInt32)
{
    NotImplemented("setAtIndex");
}

void CArrayArchiveImplementation::setAtIndex(const CDictionaryX&, UInt32)
{
    NotImplemented("setAtIndex");
}

void CArrayArchiveImplementation::setAtIndex(const CNumber&, UInt32)
{
    NotImplemented("setAtIndex");
}

void CArrayArchiveImplementation::setAtIndex(const CString&, UInt32)
{
    NotImplemented("setAtIndex");
}

void CArrayArchiveImplementation::removeAtIndex(UInt32)
{
    NotImplemented("removeAtIndex");
}

void CArrayArchiveImplementation::removeAll()
{
    NotImplemented("removeAll");
}

// The callback isn't called for any item; walk the array with getCount and the index getters
// instead.
void CArrayArchiveImplementation::apply(ApplyProc, void*) const
{
    NotImplemented("apply");
}

void CArrayArchiveImplementation::sort(CompareProc, void*)
{
    NotImplemented("sort");
}

void CArrayArchiveImplementation::sortCDictionaryArray(const CString&)
{
    NotImplemented("sortCDictionaryArray");
}

// A clone of an array from a file keeps its chain, and with it the same stored identity, so
// writing the clone counts as writing the original.
CArrayImplementation* CArrayArchiveImplementation::clone() const
{
    return new CArrayArchiveImplementation(*this);
}

// Adds the other array as one nested item, not its items one by one: adding a 3-item array raises
// the count by 1.
void CArrayArchiveImplementation::addArray(CArrayImplementation* other)
{
    if (mStream->isReading()) {
        NotImplemented("addArray");
        return;
    }

    // An array being written into this archive gives its object from its references; one of a read
    // archive (or of another archive) is rebuilt here by the item type of its first item.
    auto* own = static_cast<CArrayArchiveImplementation*>(other);
    UInt64 object = 0;
    // The other array's items are in this stream already, so its array object is written from the
    // references it has now. Items added to it later are not part of this one.
    if (own->isWritingTo(mStream)) {
        ResultCode result = mStream->writeArray(own->mReferences, object);
        append(result, object);
        return;
    }
    // Wraps a clone, so that the other array itself stays with the caller. The clone is recognised
    // by its identity, so an array already copied into this stream is named again and not written
    // twice.
    CArrayX copy(own->clone(), own->getItemType());
    ResultCode result = writeArchiveArray(mStream, copy, object);
    append(result, object);
}

void CArrayArchiveImplementation::setArrayAtIndex(CArrayImplementation*, UInt32)
{
    NotImplemented("setAtIndex");
}

void CArrayArchiveImplementation::appendAll(CArrayImplementation*)
{
    NotImplemented("addFrom");
}

// Gives an empty array of the same mode on the same stream: when reading it stays empty, when
// writing it can collect items.
CArrayImplementation* CArrayArchiveImplementation::newArray() const
{
    return mStream->isReading() ? new CArrayArchiveImplementation(mStream, kNoObject, {})
                                : new CArrayArchiveImplementation(mStream);
}
