#include "toolbox/CBinaryPropertyList.h"

#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/ReferenceCountable.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <memory>
#include <vector>

namespace {

constexpr UInt64 kHeaderSize = 8;
constexpr UInt64 kTrailerSize = 32;

UInt64 sGetBigEndian(const UInt8* bytes, UInt32 width)
{
    UInt64 value = 0;
    for (UInt32 i = 0; i < width; i++)
        value = (value << 8) | bytes[i];
    return value;
}

void sReport(ResultCode result, const char* what, const char* function, UInt32 line)
{
    logErrorCode(result, CString(what), __FILE__, function, line);
}

} // namespace

// The file behind a top dictionary and every dictionary read from it: the parceller, the trailer's sizes,
// the objects' offsets and every string, decoded at open.
class CBPLDataSource : public TReferenceCountable<CBPLDataSource>
{
public:
    CBPLDataSource(const CByteParceller& byteParceller) : mByteParceller(byteParceller) {}

    // Reads bytes at a position from the start; they must lie inside the objects. A failure is kept as the
    // last result code and logged with the caller's text.
    bool readData(UInt64 position, void* buffer, UInt64 length, const char* what)
    {
        ResultCode result = kBinaryPropertyListUnknownFormatError;
        if ((position <= mObjectsEnd) && (length <= mObjectsEnd - position)) {
            result = mByteParceller.setPos(0, SInt64(position));
            if (result == kNoError)
                result = mByteParceller.readData(buffer, length);
        }
        if (result == kNoError)
            return true;
        mLastResult = result;
        sReport(result, what, __func__, __LINE__);
        return false;
    }
    // A big-endian number of 1-8 bytes; 0 when it can't be read.
    UInt64 readValue(UInt64 position, UInt32 width, const char* what)
    {
        UInt8 bytes[8];
        return readData(position, bytes, width, what) ? sGetBigEndian(bytes, width) : 0;
    }
    bool readMarker(UInt64 objectNumber, UInt8& marker, UInt64& position)
    {
        if ((objectNumber >= mOffsets.size()) || (mOffsets[objectNumber] == kNoOffset))
            return false;
        position = mOffsets[objectNumber];
        return readData(position, &marker, 1, "reading marker");
    }
    // The count of a sized object: the marker's low bits, or an integer object after the marker whose own
    // marker gives its width (0x11: 2 bytes, 0x12: 4, 0x13: 8, anything else: 1). Answers the position
    // of the object's body.
    bool readCount(UInt64 position, UInt8 marker, UInt64& count, UInt64& bodyPosition)
    {
        count = marker & 0x0F;
        if (count != 0x0F) {
            bodyPosition = position + 1;
            return true;
        }
        UInt8 countMarker;
        if (!readData(position + 1, &countMarker, 1, "reading count"))
            return false;
        UInt32 width = (countMarker == 0x11) ? 2 : (countMarker == 0x12) ? 4 : (countMarker == 0x13) ? 8 : 1;
        UInt8 bytes[8];
        if (!readData(position + 2, bytes, width, "reading count"))
            return false;
        count = sGetBigEndian(bytes, width);
        bodyPosition = position + 2 + width;
        return true;
    }
    // count references at the position, each naming an object of the file.
    bool readReferences(UInt64 position, UInt64 count, std::vector<UInt64>& references)
    {
        if (count > (mObjectsEnd - std::min(position, mObjectsEnd)) / mObjectRefSize) {
            mLastResult = kBinaryPropertyListUnknownFormatError;
            sReport(mLastResult, "reading index", __func__, __LINE__);
            return false;
        }
        std::vector<UInt8> bytes(count * mObjectRefSize);
        if (!readData(position, bytes.data(), bytes.size(), "reading index"))
            return false;
        references.resize(count);
        for (UInt64 i = 0; i < count; i++) {
            references[i] = sGetBigEndian(&bytes[i * mObjectRefSize], mObjectRefSize);
            if (references[i] >= mOffsets.size()) {
                mLastResult = kBinaryPropertyListUnknownFormatError;
                sReport(mLastResult, "reading index", __func__, __LINE__);
                return false;
            }
        }
        return true;
    }
    const CString* getString(UInt64 objectNumber) const
    {
        return (objectNumber < mStrings.size()) ? mStrings[objectNumber].get() : nullptr;
    }

    static constexpr UInt64 kNoOffset = ~UInt64(0);

    CByteParceller mByteParceller;
    ResultCode mLastResult = kNoError;
    UInt32 mObjectRefSize = 1;
    // Objects lie between the header and the offset table.
    UInt64 mObjectsEnd = 0;
    std::vector<UInt64> mOffsets;
    std::vector<std::unique_ptr<CString>> mStrings;
};

namespace {

// The state behind one lazily read dictionary: its pairs, and each value once it was asked for.
struct SBPLDictionaryInfo
{
    CBPLDataSource* mDataSource = nullptr;
    UInt32 mCount = 0;
    std::vector<UInt32> mKeyHashes;
    std::vector<const CString*> mKeys;
    std::vector<UInt64> mValueObjects;
    // Null until decoded, and for values that count as absent.
    std::vector<SDictionaryValue*> mValues;
    std::vector<bool> mDecoded;
};

CDictionary sMakeDictionary(SBPLDictionaryInfo* info);

// The pairs of a dictionary object. Pairs whose key is not a string are left out. Null when the object is
// not a dictionary that can be read.
SBPLDictionaryInfo* sCreateDictionaryInfo(CBPLDataSource* dataSource, UInt64 objectNumber)
{
    UInt8 marker;
    UInt64 position, count, body;
    if (!dataSource->readMarker(objectNumber, marker, position) || ((marker & 0xF0) != 0xD0) ||
        !dataSource->readCount(position, marker, count, body))
        return nullptr;

    std::vector<UInt64> references;
    if ((count > UINT32_MAX) || !dataSource->readReferences(body, 2 * count, references))
        return nullptr;

    SBPLDictionaryInfo* info = new SBPLDictionaryInfo;
    info->mDataSource = dataSource->addReference();
    for (UInt64 i = 0; i < count; i++) {
        const CString* key = dataSource->getString(references[i]);
        if (key == nullptr)
            continue;
        info->mKeys.push_back(key);
        info->mKeyHashes.push_back(key->getHashValue());
        info->mValueObjects.push_back(references[count + i]);
    }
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
SDictionaryValue* sCreateArrayValue(CBPLDataSource* dataSource, UInt64 position, UInt8 marker)
{
    UInt64 count, body;
    std::vector<UInt64> elements;
    if (!dataSource->readCount(position, marker, count, body) || (count == 0) ||
        !dataSource->readReferences(body, count, elements))
        return nullptr;

    if (dataSource->getString(elements[0]) != nullptr) {
        TArray<CString> strings;
        for (UInt64 element : elements)
            if (const CString* string = dataSource->getString(element))
                strings.add(*string);
        SDictionaryValue* value = sNewValue(SDictionaryValue::kArrayOfStrings);
        value->mValue.mArrayOfStrings = new TArray<CString>(strings);
        return value;
    }

    UInt8 firstMarker;
    UInt64 firstPosition;
    if (dataSource->readMarker(elements[0], firstMarker, firstPosition) && ((firstMarker & 0xF0) == 0xD0)) {
        TArray<CDictionary> dictionaries;
        for (UInt64 element : elements)
            if (SBPLDictionaryInfo* info = sCreateDictionaryInfo(dataSource, element))
                dictionaries.add(sMakeDictionary(info));
        SDictionaryValue* value = sNewValue(SDictionaryValue::kArrayOfDictionaries);
        value->mValue.mArrayOfDictionaries = new TArray<CDictionary>(dictionaries);
        return value;
    }

    sReport(kBinaryPropertyListUnknownFormatError, "reading array of unsupported values",
            "createDictionaryValue", __LINE__);
    return nullptr;
}

// The value record of a value object, or null when it counts as absent.
SDictionaryValue* sCreateDictionaryValue(CBPLDataSource* dataSource, UInt64 objectNumber)
{
    if (const CString* string = dataSource->getString(objectNumber)) {
        SDictionaryValue* value = sNewValue(SDictionaryValue::kString);
        value->mValue.mString = new CString(*string);
        return value;
    }

    UInt8 marker;
    UInt64 position;
    if (!dataSource->readMarker(objectNumber, marker, position))
        return nullptr;

    SDictionaryValue* value = nullptr;
    switch (marker) {
    case 0x08:
    case 0x09:
        value = sNewValue(SDictionaryValue::kBool);
        value->mValue.mBool = (marker == 0x09);
        return value;
    case 0x10:
        value = sNewValue(SDictionaryValue::kSInt8);
        value->mValue.mSInt8 = SInt8(dataSource->readValue(position + 1, 1, "reading integer, 1 byte"));
        return value;
    case 0x11:
        value = sNewValue(SDictionaryValue::kSInt16);
        value->mValue.mSInt16 = SInt16(dataSource->readValue(position + 1, 2, "reading integer, 2 bytes"));
        return value;
    case 0x12:
        value = sNewValue(SDictionaryValue::kSInt32);
        value->mValue.mSInt32 = SInt32(dataSource->readValue(position + 1, 4, "reading integer, 4 bytes"));
        return value;
    case 0x13:
        value = sNewValue(SDictionaryValue::kSInt64);
        value->mValue.mSInt64 = SInt64(dataSource->readValue(position + 1, 8, "reading integer, 8 bytes"));
        return value;
    case 0x22:
        value = sNewValue(SDictionaryValue::kFloat32);
        value->mValue.mFloat32 =
            std::bit_cast<Float32>(UInt32(dataSource->readValue(position + 1, 4, "reading float32")));
        return value;
    case 0x23:
        value = sNewValue(SDictionaryValue::kFloat64);
        value->mValue.mFloat64 =
            std::bit_cast<Float64>(dataSource->readValue(position + 1, 8, "reading float64"));
        return value;
    default:
        break;
    }

    switch (marker & 0xF0) {
    case 0xD0:
        if (SBPLDictionaryInfo* info = sCreateDictionaryInfo(dataSource, objectNumber)) {
            value = sNewValue(SDictionaryValue::kDictionary);
            value->mValue.mDictionary = new CDictionary(sMakeDictionary(info));
        }
        return value;
    case 0xA0:
        return sCreateArrayValue(dataSource, position, marker);
    default:
        // Data, dates, null, identifiers, sets, and strings that couldn't be decoded.
        sReport(kBinaryPropertyListUnknownFormatError, "reading unsupported value", "createDictionaryValue",
                __LINE__);
        return nullptr;
    }
}

UInt32 sGetCount(void* userData)
{
    return static_cast<SBPLDictionaryInfo*>(userData)->mCount;
}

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
            CDictionary::disposeValue(*value, nullptr);
            delete value;
        }
    info->mDataSource->removeReference();
    delete info;
}

CDictionary sMakeDictionary(SBPLDictionaryInfo* info)
{
    CDictionary::SProcsInfo procs{sGetCount, sGetValue, sDispose, info};
    return CDictionary(procs);
}

} // namespace

CDictionary CBinaryPropertyList::dictionaryFrom(const CByteParceller& byteParceller, ResultCode& result)
{
    // The header, the smallest trailer and the offset table must fit.
    UInt64 size = byteParceller.getSize();
    if (size < kHeaderSize + kTrailerSize) {
        result = kBinaryPropertyListUnknownFormatError;
        LogErrorCode(result, CString("checking data source size"));
        return CDictionary();
    }

    UInt8 header[kHeaderSize];
    result = byteParceller.readData(header, kHeaderSize);
    if (result != kNoError) {
        LogErrorCode(result, CString("reading header"));
        return CDictionary();
    }
    if (std::memcmp(header, "bplist00", kHeaderSize) != 0) {
        result = kBinaryPropertyListUnknownFormatError;
        LogErrorCode(result, CString("validating header"));
        return CDictionary();
    }

    UInt8 trailer[kTrailerSize];
    result = byteParceller.setPos(2, SInt64(kTrailerSize));
    if (result != kNoError) {
        LogErrorCode(result, CString("positiong data source to read trailer"));
        return CDictionary();
    }
    result = byteParceller.readData(trailer, kTrailerSize);
    if (result != kNoError) {
        LogErrorCode(result, CString("reading trailer"));
        return CDictionary();
    }

    // The sizes must be ones a reference or offset can have, and the offset table must lie between the
    // header and the trailer.
    UInt32 offsetIntSize = trailer[6];
    UInt32 objectRefSize = trailer[7];
    UInt64 numObjects = sGetBigEndian(trailer + 8, 8);
    UInt64 topObject = sGetBigEndian(trailer + 16, 8);
    UInt64 offsetTableOffset = sGetBigEndian(trailer + 24, 8);
    UInt64 tableEnd = size - kTrailerSize;
    if ((offsetIntSize < 1) || (offsetIntSize > 8) || (objectRefSize < 1) || (objectRefSize > 8) ||
        (numObjects == 0) || (topObject >= numObjects) || (offsetTableOffset < kHeaderSize) ||
        (offsetTableOffset > tableEnd) || (numObjects > (tableEnd - offsetTableOffset) / offsetIntSize)) {
        result = kBinaryPropertyListUnknownFormatError;
        LogErrorCode(result, CString("validating trailer"));
        return CDictionary();
    }

    CBPLDataSource* dataSource = new CBPLDataSource(byteParceller);
    dataSource->mObjectRefSize = objectRefSize;

    // The offset table in one read; an offset outside the objects leaves its object missing.
    std::vector<UInt8> table(numObjects * offsetIntSize);
    result = byteParceller.setPos(0, SInt64(offsetTableOffset));
    if (result == kNoError)
        result = byteParceller.readData(table.data(), table.size());
    if (result != kNoError) {
        LogErrorCode(result, CString("reading objects"));
        dataSource->removeReference();
        return CDictionary();
    }
    dataSource->mObjectsEnd = offsetTableOffset;
    dataSource->mOffsets.resize(numObjects);
    dataSource->mStrings.resize(numObjects);
    for (UInt64 i = 0; i < numObjects; i++) {
        UInt64 offset = sGetBigEndian(&table[i * offsetIntSize], offsetIntSize);
        dataSource->mOffsets[i] =
            ((offset >= kHeaderSize) && (offset < offsetTableOffset)) ? offset : CBPLDataSource::kNoOffset;
    }

    // Every string, decoded now. An object that can't be read gets no string.
    for (UInt64 i = 0; i < numObjects; i++) {
        UInt8 marker;
        UInt64 position, count, body;
        if (!dataSource->readMarker(i, marker, position) ||
            (((marker & 0xF0) != 0x50) && ((marker & 0xF0) != 0x60)) ||
            !dataSource->readCount(position, marker, count, body))
            continue;

        bool ascii = (marker & 0xF0) == 0x50;
        UInt64 available = offsetTableOffset - std::min(body, offsetTableOffset);
        if (count > (ascii ? available : available / 2))
            continue;
        std::vector<UInt8> bytes(ascii ? count : 2 * count);
        if (!dataSource->readData(body, bytes.data(), bytes.size(), "reading objects"))
            continue;
        if (ascii)
            dataSource->mStrings[i] = std::make_unique<CString>(reinterpret_cast<const char*>(bytes.data()),
                                                                UInt32(count), CString::kEncodingASCII);
        else {
            std::vector<UInt16> units(count);
            for (UInt64 j = 0; j < count; j++)
                units[j] = UInt16((bytes[2 * j] << 8) | bytes[2 * j + 1]);
            dataSource->mStrings[i] =
                std::make_unique<CString>(units.data(), UInt32(count), CString::kEncodingUTF16);
        }
    }

    UInt8 marker;
    UInt64 position;
    SBPLDictionaryInfo* info = nullptr;
    if (dataSource->readMarker(topObject, marker, position) && ((marker & 0xF0) == 0xD0))
        info = sCreateDictionaryInfo(dataSource, topObject);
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
