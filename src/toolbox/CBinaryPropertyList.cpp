/*
 * Reads a binary property list into a dictionary whose values are decoded one at a time, when a
 * lookup first asks for them. dictionaryFrom checks header and trailer, loads the list into a
 * reference-counted data source and wraps the top object's pairs in a CDictionary driven by three
 * callbacks. A lookup finds the key, turns the object behind it into a value record and keeps that
 * record for later lookups. Nested dictionaries get pairs of their own but share the data source,
 * which lives until the last of them is disposed. Strings must be decoded before any pairs are
 * read.
 */
#include "toolbox/CBinaryPropertyList.h"

#include "toolbox/Assertion.h"
#include "toolbox/BinaryPropertyListReader.h"
#include "toolbox/CLogFile.h"
#include "toolbox/ReferenceCountable.h"

#include <bit>

#include <vector>

namespace {

// Only logs; the caller carries on with null, false or 0. A value that fails during a lookup
// therefore shows up as an absent key, not as an error code. Function and line are passed in
// because, taken here, they would name this helper for every failure.
void sReport(const char* what, const char* function, UInt32 line)
{
    logErrorCode(kBinaryPropertyListUnknownFormatError, CString(what), __FILE__, function, line);
}

} // namespace

// The bytes behind a top dictionary and every dictionary read from it, and the reader over them, which has
// decoded every string.
class CBPLDataSource : public TReferenceCountable<CBPLDataSource>
{
public:
    // Must have its final size before the reader is opened, since the reader is given a pointer to
    // these bytes.
    std::vector<UInt8> mBytes;
    CBinaryPropertyListReader mReader;
};

namespace {

// The state behind one lazily read dictionary: its pairs, and each value once it was asked for.
struct SBPLDictionaryInfo
{
    // Counted reference, taken in sCreateDictionaryInfo and given back in sDispose.
    CBPLDataSource* mDataSource = nullptr;
    // Number of pairs kept, which is also the length of each vector below; index i means the same
    // pair in all of them.
    UInt32 mCount = 0;
    std::vector<UInt32> mKeyHashes;
    // Borrowed from the reader, so these pointers hold only as long as the data source reference
    // does.
    std::vector<const CString*> mKeys;
    std::vector<UInt64> mValueObjects;
    // Null until decoded, and for values that count as absent.
    std::vector<SDictionaryValue*> mValues;
    // Kept apart from mValues because null there is also a valid outcome: without this flag an
    // unsupported value would be decoded and logged again at every lookup.
    std::vector<bool> mDecoded;
};

// Declared early because the calls form a circle: a lookup creates values, a value may be a
// dictionary, and that dictionary needs the lookup procedure.
CDictionary sMakeDictionary(SBPLDictionaryInfo* info);

// The count references of a container, each naming an object of the file; false when one doesn't.
bool sReadReferences(const CBinaryPropertyListReader& reader, UInt64 references, UInt64 count,
                     std::vector<UInt64>& objects)
{
    objects.resize(count);
    for (UInt64 i = 0; i < count; i++) {
        objects[i] = reader.readReference(references, i);
        // Object numbers run from 0 to the object count minus 1. Checking here means the numbers
        // stored for later decoding are already known to be in range.
        if (objects[i] >= reader.getObjectCount()) {
            sReport("reading index", __func__, __LINE__);
            return false;
        }
    }
    return true;
}

// The pairs of a dictionary object. Pairs whose key is not a string are left out. Null when the object is
// not a dictionary that can be read.
SBPLDictionaryInfo* sCreateDictionaryInfo(CBPLDataSource* dataSource, UInt64 objectNumber)
{
    const CBinaryPropertyListReader& reader = dataSource->mReader;
    UInt8 marker;
    UInt64 offset, count, references;
    // An object of another kind gives null without a log entry, as array elements that aren't
    // dictionaries come through here and are simply left out. The mask is needed because the low
    // bits of the marker carry a size.
    if (!reader.readMarker(objectNumber, marker, offset) ||
        ((marker & kBinaryPropertyListKindMask) != kBinaryPropertyListMarkerDictionary))
        return nullptr;
    std::vector<UInt64> objects;
    if (!reader.readContainer(objectNumber, kBinaryPropertyListMarkerDictionary, count, references)) {
        sReport("reading dictionary", __func__, __LINE__);
        return nullptr;
    }
    // All key references come first, then all value references. With 3 pairs, objects 0 to 2 are
    // keys and 3 to 5 values, so pair 1 is objects[1] with objects[4].
    if (!sReadReferences(reader, references, 2 * count, objects))
        return nullptr;

    SBPLDictionaryInfo* info = new SBPLDictionaryInfo;
    // Taken after the last check that can fail, so the null returns above have no reference to
    // give back.
    info->mDataSource = dataSource->addReference();
    for (UInt64 i = 0; i < count; i++) {
        const CString* key = reader.getString(objects[i]);
        if (key == nullptr)
            continue;
        info->mKeys.push_back(key);
        info->mKeyHashes.push_back(key->getHashValue());
        info->mValueObjects.push_back(objects[count + i]);
    }
    // Can be less than the count in the file: 3 pairs of which one has a number as key leave 2.
    info->mCount = UInt32(info->mKeys.size());
    info->mValues.assign(info->mCount, nullptr);
    info->mDecoded.assign(info->mCount, false);
    return info;
}

SDictionaryValue* sNewValue(SDictionaryValue::Kind kind)
{
    SDictionaryValue* value = new SDictionaryValue;
    value->mKind = kind;
    value->mValue.mUInt64 = 0;
    return value;
}

// An array: of strings or of dictionaries, by its first element. Elements of another kind than the first
// are left out. Null for an empty array or one of anything else.
SDictionaryValue* sCreateArrayValue(CBPLDataSource* dataSource, UInt64 objectNumber)
{
    const CBinaryPropertyListReader& reader = dataSource->mReader;
    UInt64 count, references;
    std::vector<UInt64> elements;
    if (!reader.readContainer(objectNumber, kBinaryPropertyListMarkerArray, count, references)) {
        sReport("reading array", __func__, __LINE__);
        return nullptr;
    }
    if ((count == 0) || !sReadReferences(reader, references, count, elements))
        return nullptr;

    // The first element alone picks the kind. A string followed by a number and another string
    // gives an array of 2 strings.
    if (reader.getString(elements[0]) != nullptr) {
        TArray<CString> strings;
        for (UInt64 element : elements)
            if (const CString* string = reader.getString(element))
                strings.add(*string);
        SDictionaryValue* value = sNewValue(SDictionaryValue::kArrayOfStrings);
        value->mValue.mArrayOfStrings = new TArray<CString>(strings);
        return value;
    }

    UInt8 firstMarker;
    UInt64 firstOffset;
    if (reader.readMarker(elements[0], firstMarker, firstOffset) &&
        ((firstMarker & kBinaryPropertyListKindMask) == kBinaryPropertyListMarkerDictionary)) {
        TArray<CDictionary> dictionaries;
        // Reads the pairs of each element but none of their values, so a dictionary that refers
        // back to one enclosing it doesn't recurse without end.
        for (UInt64 element : elements)
            if (SBPLDictionaryInfo* info = sCreateDictionaryInfo(dataSource, element))
                dictionaries.add(sMakeDictionary(info));
        SDictionaryValue* value = sNewValue(SDictionaryValue::kArrayOfDictionaries);
        value->mValue.mArrayOfDictionaries = new TArray<CDictionary>(dictionaries);
        return value;
    }

    sReport("reading array of unsupported values", "createDictionaryValue", __LINE__);
    return nullptr;
}

// A number of width bytes behind the marker; 0 when its bytes are cut.
UInt64 sReadNumber(const CBinaryPropertyListReader& reader, UInt64 offset, UInt32 width, const char* what)
{
    UInt64 value = 0;
    // The number starts one byte after the marker, hence offset + 1. A cut number is logged but
    // still yields a value of 0, not an absent one.
    if (!reader.readUnsigned(offset + 1, width, value))
        sReport(what, __func__, __LINE__);
    return value;
}

// The value record of a value object, or null when it counts as absent.
SDictionaryValue* sCreateDictionaryValue(CBPLDataSource* dataSource, UInt64 objectNumber)
{
    const CBinaryPropertyListReader& reader = dataSource->mReader;
    if (const CString* string = reader.getString(objectNumber)) {
        SDictionaryValue* value = sNewValue(SDictionaryValue::kString);
        value->mValue.mString = new CString(*string);
        return value;
    }

    UInt8 marker;
    UInt64 offset;
    if (!reader.readMarker(objectNumber, marker, offset))
        return nullptr;

    SDictionaryValue* value = nullptr;
    // Booleans and numbers are matched by the whole marker byte. Dictionaries and arrays, whose
    // markers vary with their size, are left to the masked switch below.
    switch (marker) {
    case kBinaryPropertyListMarkerFalse:
    case kBinaryPropertyListMarkerTrue:
        value = sNewValue(SDictionaryValue::kBool);
        value->mValue.mBool = (marker == kBinaryPropertyListMarkerTrue);
        return value;
    case 0x10:
        value = sNewValue(SDictionaryValue::kSInt8);
        value->mValue.mSInt8 = SInt8(sReadNumber(reader, offset, 1, "reading integer, 1 byte"));
        return value;
    case 0x11:
        value = sNewValue(SDictionaryValue::kSInt16);
        value->mValue.mSInt16 = SInt16(sReadNumber(reader, offset, 2, "reading integer, 2 bytes"));
        return value;
    case 0x12:
        value = sNewValue(SDictionaryValue::kSInt32);
        value->mValue.mSInt32 = SInt32(sReadNumber(reader, offset, 4, "reading integer, 4 bytes"));
        return value;
    case 0x13:
        value = sNewValue(SDictionaryValue::kSInt64);
        value->mValue.mSInt64 = SInt64(sReadNumber(reader, offset, 8, "reading integer, 8 bytes"));
        return value;
    case kBinaryPropertyListMarkerFloat32:
        value = sNewValue(SDictionaryValue::kFloat32);
        // Narrowed to 32 bits first, as bit_cast needs equal sizes. The bits are reinterpreted,
        // not converted: 0x3F800000 becomes 1.0.
        value->mValue.mFloat32 =
            std::bit_cast<Float32>(UInt32(sReadNumber(reader, offset, 4, "reading float32")));
        return value;
    case kBinaryPropertyListMarkerFloat64:
        value = sNewValue(SDictionaryValue::kFloat64);
        value->mValue.mFloat64 = std::bit_cast<Float64>(sReadNumber(reader, offset, 8, "reading float64"));
        return value;
    default:
        break;
    }

    switch (marker & kBinaryPropertyListKindMask) {
    case kBinaryPropertyListMarkerDictionary:
        // When the pairs can't be read, value is still null and the entry counts as absent.
        if (SBPLDictionaryInfo* info = sCreateDictionaryInfo(dataSource, objectNumber)) {
            value = sNewValue(SDictionaryValue::kDictionary);
            value->mValue.mDictionary = new CDictionary(sMakeDictionary(info));
        }
        return value;
    case kBinaryPropertyListMarkerArray:
        return sCreateArrayValue(dataSource, objectNumber);
    default:
        // Data, dates, null, identifiers, sets, and strings that couldn't be decoded.
        sReport("reading unsupported value", "createDictionaryValue", __LINE__);
        return nullptr;
    }
}
UInt32 sGetCount(void* userData)
{
    return static_cast<SBPLDictionaryInfo*>(userData)->mCount;
}

// Searches linearly, comparing hashes first so that strings are compared only on a hash match.
// With duplicate keys the first pair wins. The result still belongs to the info and is valid until
// sDispose; the caller must not delete it.
void sGetValue(const SDictionaryValue** result, const CString& key, void* userData)
{
    SBPLDictionaryInfo* info = static_cast<SBPLDictionaryInfo*>(userData);
    *result = nullptr;
    UInt32 hash = key.getHashValue();
    for (UInt32 i = 0; i < info->mCount; i++) {
        if ((info->mKeyHashes[i] != hash) || (*info->mKeys[i] != key))
            continue;
        if (!info->mDecoded[i]) {
            info->mValues[i] = sCreateDictionaryValue(info->mDataSource, info->mValueObjects[i]);
            info->mDecoded[i] = true;
        }
        *result = info->mValues[i];
        return;
    }
}

void sDispose(void* userData)
{
    SBPLDictionaryInfo* info = static_cast<SBPLDictionaryInfo*>(userData);
    for (SDictionaryValue* value : info->mValues)
        if (value != nullptr) {
            // Frees what the record holds; the record itself was allocated by sNewValue and is
            // deleted separately.
            CDictionary::disposeValue(*value, nullptr);
            delete value;
        }
    // Must come before the info is deleted, as the pointer is read from it. Nested dictionaries
    // hold references of their own.
    info->mDataSource->removeReference();
    delete info;
}

// Hands the info over to the dictionary, which frees it through sDispose; callers must not use or
// delete it afterwards.
CDictionary sMakeDictionary(SBPLDictionaryInfo* info)
{
    CDictionary::SProcsInfo procs{sGetCount, sGetValue, sDispose, info};
    return CDictionary(procs);
}

} // namespace

// Every failure returns an empty dictionary, so only result tells a failed read from a list whose
// top dictionary is empty. Header and trailer are checked before the full size is allocated, which
// turns away other formats after two small reads.
CDictionary CBinaryPropertyList::dictionaryFrom(const CByteParceller& byteParceller, ResultCode& result)
{
    // The header, the smallest trailer and the offset table must fit.
    UInt64 size = byteParceller.getSize();
    if (size < kBinaryPropertyListHeaderSize + kBinaryPropertyListTrailerSize) {
        result = kBinaryPropertyListUnknownFormatError;
        LogErrorCode(result, CString("checking data source size"));
        return CDictionary();
    }

    UInt8 header[kBinaryPropertyListHeaderSize];
    result = byteParceller.readData(header, kBinaryPropertyListHeaderSize);
    if (result != kNoError) {
        LogErrorCode(result, CString("reading header"));
        return CDictionary();
    }
    if (!CBinaryPropertyListReader::hasHeader(header, size)) {
        result = kBinaryPropertyListUnknownFormatError;
        LogErrorCode(result, CString("validating header"));
        return CDictionary();
    }

    UInt8 trailerBytes[kBinaryPropertyListTrailerSize];
    result = byteParceller.setPos(2, SInt64(kBinaryPropertyListTrailerSize));
    if (result != kNoError) {
        LogErrorCode(result, CString("positiong data source to read trailer"));
        return CDictionary();
    }
    result = byteParceller.readData(trailerBytes, kBinaryPropertyListTrailerSize);
    if (result != kNoError) {
        LogErrorCode(result, CString("reading trailer"));
        return CDictionary();
    }
    SBinaryPropertyListTrailer trailer;
    if (!CBinaryPropertyListReader::readTrailer(trailerBytes, size, trailer)) {
        result = kBinaryPropertyListUnknownFormatError;
        LogErrorCode(result, CString("validating trailer"));
        return CDictionary();
    }

    // The whole list in one read; values are decoded from it when first asked for.
    CBPLDataSource* dataSource = new CBPLDataSource;
    dataSource->mBytes.resize(size);
    // The reads above moved the position, and size bytes are available only from the start.
    result = byteParceller.setPos(0, 0);
    if (result == kNoError)
        result = byteParceller.readData(dataSource->mBytes.data(), size);
    // The reader is opened only after a successful read; otherwise it would parse a buffer that
    // was never filled.
    if ((result == kNoError) && !dataSource->mReader.open(dataSource->mBytes.data(), size))
        result = kBinaryPropertyListUnknownFormatError;
    if (result != kNoError) {
        LogErrorCode(result, CString("reading objects"));
        dataSource->removeReference();
        return CDictionary();
    }
    // Has to precede sCreateDictionaryInfo, which gets its keys through getString and drops each
    // pair for which that returns null.
    dataSource->mReader.decodeStrings();

    SBPLDictionaryInfo* info = sCreateDictionaryInfo(dataSource, trailer.mTopObject);
    // Gives up the creating reference. On success the info holds its own and keeps the source
    // alive; when info is null this was the last one.
    dataSource->removeReference();
    if (info == nullptr) {
        result = kBinaryPropertyListUnknownFormatError;
        LogErrorCode(result, CString("top object is not a dictionary"));
        return CDictionary();
    }

    result = kNoError;
    return sMakeDictionary(info);
}

ResultCode CBinaryPropertyList::writeTo(const CDictionary&, const CFile&)
{
    AssertFailUnimplemented();
    return kUnimplementedError;
}
