#include "framework/CArchiveStream.h"

#include "toolbox/Assertion.h"
#include "toolbox/CFileReader.h"
#include "toolbox/CFileWriter.h"
#include "toolbox/CLogFile.h"

#include <bit>
#include <cstring>

namespace {

const UInt8 sHeader[CArchiveStream::kHeaderSize] = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};

// Writes go through a buffer of this size.
constexpr size_t kWriteBufferSize = 64 * 1024;

// The fewest of 1, 2, 4 or 8 bytes that hold the value.
UInt32 sIntegerWidth(UInt64 value)
{
    return (value <= 0xFF) ? 1 : (value <= 0xFFFF) ? 2 : (value <= 0xFFFFFFFF) ? 4 : 8;
}

// The fewest bytes, 1 or more, that hold the value.
UInt32 sByteCount(UInt64 value)
{
    UInt32 count = 1;
    while ((count < 8) && ((value >> (8 * count)) != 0))
        count++;
    return count;
}

void sPutBigEndian(UInt8* bytes, UInt64 value, UInt32 width)
{
    for (UInt32 i = 0; i < width; i++)
        bytes[i] = UInt8(value >> (8 * (width - 1 - i)));
}

UInt64 sGetBigEndian(const UInt8* bytes, UInt32 width)
{
    UInt64 value = 0;
    for (UInt32 i = 0; i < width; i++)
        value = (value << 8) | bytes[i];
    return value;
}

// Byte widths of the integer objects by marker; the same rule reads the width byte of an extended count.
UInt32 sIntegerWidthOfMarker(UInt8 marker)
{
    switch (marker) {
    case 0x11:
        return 2;
    case 0x12:
        return 4;
    case 0x13:
        return 8;
    default:
        return 1;
    }
}

} // namespace

CArchiveStream::CArchiveStream(CData* data, UInt32 reserved, UInt32 objectRefSize)
    : mReading(false), mReserved(reserved), mObjectRefSize(objectRefSize), mTargetData(data)
{
}

CArchiveStream::CArchiveStream(const CFile& file, UInt32 reserved, UInt32 objectRefSize)
    : mReading(false), mReserved(reserved), mObjectRefSize(objectRefSize),
      mFile(std::make_unique<CFile>(file))
{
}

CArchiveStream::CArchiveStream(const CData& data)
    : mReading(true), mReserved(0), mObjectRefSize(0), mSourceData(data)
{
}

CArchiveStream::CArchiveStream(const CFile& file)
    : mReading(true), mReserved(0), mObjectRefSize(0), mFile(std::make_unique<CFile>(file))
{
}

CArchiveStream::~CArchiveStream()
{
    // A write archive that was never closed leaves what was written so far.
    if (mWriter) {
        flush();
        (void)mWriter->close();
    }
}

// Writing

ResultCode CArchiveStream::fail(ResultCode result)
{
    if (mFailure == kNoError)
        mFailure = result;
    return result;
}

bool CArchiveStream::flush()
{
    if (mBuffer.empty())
        return true;

    if (mTargetData != nullptr) {
        if (UInt64(mTargetData->getLength()) + mBuffer.size() > UInt64(UINT32_MAX)) {
            LogErrorCode(kParamError, CString("appending archive bytes"));
            (void)fail(kParamError);
            return false;
        }
        mTargetData->appendBytes(mBuffer.data(), UInt32(mBuffer.size()));
    } else if (mWriter) {
        ResultCode result = mWriter->write(mBuffer.data(), mBuffer.size());
        if (result != kNoError) {
            (void)fail(result);
            return false;
        }
    }
    mBuffer.clear();
    return true;
}

bool CArchiveStream::write(const void* bytes, UInt64 count)
{
    const UInt8* source = static_cast<const UInt8*>(bytes);
    mBuffer.insert(mBuffer.end(), source, source + count);
    mPosition += count;
    return (mBuffer.size() < kWriteBufferSize) || flush();
}

ResultCode CArchiveStream::openWrite()
{
    if (mReading || ((mTargetData == nullptr) && !mFile))
        return fail(kParamError);
    if ((mObjectRefSize < 1) || (mObjectRefSize > 8)) {
        LogErrorCode(kParamError, CString("checking reference width"));
        return fail(kParamError);
    }

    if (mFile) {
        mWriter = std::make_unique<CFileWriter>(*mFile);
        ResultCode result = mWriter->open(false, true, false);
        if (result != kNoError) {
            mWriter.reset();
            return fail(result);
        }
    }
    mOpen = true;
    mBuffer.reserve(kWriteBufferSize + 64);
    return write(sHeader, sizeof(sHeader)) ? kNoError : mFailure;
}

ResultCode CArchiveStream::recordObjectOffset(UInt64& objectNumber)
{
    if (mFailure != kNoError)
        return mFailure;
    if (!mOpen) {
        LogErrorCode(kFileIsNotOpenError, CString("writing archive object"));
        return fail(kFileIsNotOpenError);
    }

    // References of objectRefSize bytes name at most 256^objectRefSize objects: refuse to wrap.
    objectNumber = mObjectOffsets.size();
    if ((mObjectRefSize < 8) && ((objectNumber >> (8 * mObjectRefSize)) != 0)) {
        LogErrorCode(kArchiveNotBigEnoughError, CString("numbering object"));
        return fail(kArchiveNotBigEnoughError);
    }
    mObjectOffsets.push_back(mPosition);
    return kNoError;
}

bool CArchiveStream::writeIntegerBytes(UInt64 value)
{
    UInt32 width = sIntegerWidth(value);
    UInt8 bytes[9];
    bytes[0] = UInt8(kArchiveMarkerInteger | ((width == 1) ? 0 : (width == 2) ? 1 : (width == 4) ? 2 : 3));
    sPutBigEndian(bytes + 1, value, width);
    return write(bytes, 1 + width);
}

bool CArchiveStream::writeMarkerAndCount(UInt8 marker, UInt64 count)
{
    if (count < 15) {
        UInt8 byte = UInt8(marker | count);
        return write(&byte, 1);
    }
    UInt8 byte = UInt8(marker | 0x0F);
    return write(&byte, 1) && writeIntegerBytes(count);
}

ResultCode CArchiveStream::writeString(const CString& string, UInt64& objectNumber, bool deduplicate)
{
    UInt32 length = string.getLength();
    const UniChar* units = string.getUnicodeChars();
    std::u16string_view key(units, length);
    auto found = deduplicate ? mStringIndex.find(key) : mStringIndex.end();
    if (found != mStringIndex.end()) {
        objectNumber = found->second;
        return kNoError;
    }

    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;

    // ASCII when every unit is below 0x80. A string holding U+0000 goes as UTF-16: read back, an ASCII
    // string ends at its first zero byte.
    bool ascii = true;
    for (UInt32 i = 0; ascii && (i < length); i++)
        ascii = (units[i] != 0) && (units[i] < 0x80);

    std::vector<UInt8> bytes(ascii ? length : 2 * size_t(length));
    for (UInt32 i = 0; i < length; i++)
        if (ascii)
            bytes[i] = UInt8(units[i]);
        else
            sPutBigEndian(&bytes[2 * size_t(i)], units[i], 2);
    if (!writeMarkerAndCount(ascii ? kArchiveMarkerASCIIString : kArchiveMarkerUTF16String, length) ||
        !write(bytes.data(), bytes.size()))
        return mFailure;

    if (deduplicate)
        mStringIndex.emplace(std::u16string(key), objectNumber);
    return kNoError;
}

ResultCode CArchiveStream::writeBool(bool value, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    UInt8 marker = value ? kArchiveMarkerTrue : kArchiveMarkerFalse;
    return write(&marker, 1) ? kNoError : mFailure;
}

ResultCode CArchiveStream::writeInteger(UInt64 value, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    return writeIntegerBytes(value) ? kNoError : mFailure;
}

ResultCode CArchiveStream::writeFloat32(Float32 value, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    UInt8 bytes[5] = {kArchiveMarkerFloat32};
    sPutBigEndian(bytes + 1, std::bit_cast<UInt32>(value), 4);
    return write(bytes, sizeof(bytes)) ? kNoError : mFailure;
}

ResultCode CArchiveStream::writeFloat64(Float64 value, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    UInt8 bytes[9] = {kArchiveMarkerFloat64};
    sPutBigEndian(bytes + 1, std::bit_cast<UInt64>(value), 8);
    return write(bytes, sizeof(bytes)) ? kNoError : mFailure;
}

ResultCode CArchiveStream::writeData(const CData& data, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    return (writeMarkerAndCount(kArchiveMarkerData, data.getLength()) &&
            write(data.getBytePtr(), data.getLength()))
               ? kNoError
               : mFailure;
}

ResultCode CArchiveStream::writeContainer(UInt8 marker, UInt64 count, const ArchiveReferences& references1,
                                          const ArchiveReferences* references2, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    if (!writeMarkerAndCount(marker, count) || !write(references1.data(), references1.size()) ||
        ((references2 != nullptr) && !write(references2->data(), references2->size())))
        return mFailure;
    return kNoError;
}

ResultCode CArchiveStream::writeArray(const ArchiveReferences& references, UInt64& objectNumber)
{
    return writeContainer(kArchiveMarkerArray, references.size() / mObjectRefSize, references, nullptr,
                          objectNumber);
}

ResultCode CArchiveStream::writeDictionary(const ArchiveReferences& keyReferences,
                                           const ArchiveReferences& valueReferences, UInt64& objectNumber)
{
    if (AssertFailIfNamed(keyReferences.size() != valueReferences.size(), "addDictionary"))
        return kParamError;
    return writeContainer(kArchiveMarkerDictionary, keyReferences.size() / mObjectRefSize, keyReferences,
                          &valueReferences, objectNumber);
}

void CArchiveStream::appendReference(ArchiveReferences& references, UInt64 objectNumber) const
{
    size_t end = references.size();
    references.resize(end + mObjectRefSize);
    sPutBigEndian(&references[end], objectNumber, mObjectRefSize);
}

ResultCode CArchiveStream::closeWrite(const ArchiveReferences& rootKeyReferences,
                                      const ArchiveReferences& rootValueReferences)
{
    UInt64 topObject;
    ResultCode result = writeDictionary(rootKeyReferences, rootValueReferences, topObject);
    if (result != kNoError)
        return fail(result);

    UInt64 offsetTableOffset = mPosition;
    UInt32 offsetIntSize = sByteCount(offsetTableOffset);
    UInt8 entry[8];
    for (UInt64 offset : mObjectOffsets) {
        sPutBigEndian(entry, offset, offsetIntSize);
        if (!write(entry, offsetIntSize))
            return mFailure;
    }

    UInt8 trailer[kTrailerSize] = {};
    trailer[6] = UInt8(offsetIntSize);
    trailer[7] = UInt8(mObjectRefSize);
    sPutBigEndian(trailer + 8, mObjectOffsets.size(), 8);
    sPutBigEndian(trailer + 16, topObject, 8);
    sPutBigEndian(trailer + 24, offsetTableOffset, 8);
    if (!write(trailer, sizeof(trailer)) || !flush())
        return mFailure;

    mOpen = false;
    if (mWriter) {
        result = mWriter->close();
        mWriter.reset();
        if (result != kNoError)
            return fail(result);
    }
    return kNoError;
}

// Reading

ResultCode CArchiveStream::loadBytes()
{
    if (!mFile) {
        mBytes = static_cast<const UInt8*>(mSourceData.getBytePtr());
        mLength = mSourceData.getLength();
        return kNoError;
    }

    CFileReader reader(*mFile);
    ResultCode result = reader.open(false);
    if (result != kNoError)
        return result;
    UInt64 size = mFile->getSize();
    if (size == 0)
        return kNoError;
    mMap = std::make_unique<CFileMemoryMap>(reader.getFileMemoryMap(0, size, result));
    if (result != kNoError) {
        mMap.reset();
        return kParamError;
    }
    // The map keeps the file open; the reader handle itself is no longer needed.
    mBytes = mMap->getBytes();
    mLength = mMap->getLength();
    return kNoError;
}

ResultCode CArchiveStream::readObjects()
{
    const UInt8* trailer = mBytes + mLength - kTrailerSize;
    mOffsetIntSize = trailer[6];
    mObjectRefSize = trailer[7];
    mObjectCount = sGetBigEndian(trailer + 8, 8);
    mTopObject = sGetBigEndian(trailer + 16, 8);
    mOffsetTableOffset = sGetBigEndian(trailer + 24, 8);

    // The offset table lies between the header and the trailer, and the root is one of its objects.
    UInt64 tableSpace = mLength - kTrailerSize;
    if ((mOffsetIntSize < 1) || (mOffsetIntSize > 8) || (mObjectRefSize < 1) || (mObjectRefSize > 8) ||
        (mObjectCount == 0) || (mTopObject >= mObjectCount) || (mOffsetTableOffset < kHeaderSize) ||
        (mOffsetTableOffset > tableSpace) ||
        (mObjectCount > (tableSpace - mOffsetTableOffset) / mOffsetIntSize)) {
        LogErrorCode(kArchiveUnknownFormatError, CString("checking trailer"));
        return kArchiveUnknownFormatError;
    }

    mObjectsEnd = mBytes + mOffsetTableOffset;
    mObjects.assign(mObjectCount, nullptr);
    mStrings.clear();
    mStrings.resize(mObjectCount);
    const UInt8* table = mBytes + mOffsetTableOffset;
    for (UInt64 i = 0; i < mObjectCount; i++) {
        UInt64 offset = sGetBigEndian(table + i * mOffsetIntSize, mOffsetIntSize);
        // An offset outside the objects leaves the object missing.
        if ((offset < kHeaderSize) || (offset >= mOffsetTableOffset))
            continue;
        mObjects[i] = mBytes + offset;
        UInt8 kind = *mObjects[i] & 0xF0;
        if ((kind == kArchiveMarkerASCIIString) || (kind == kArchiveMarkerUTF16String))
            decodeString(i);
    }
    return kNoError;
}

const UInt8* CArchiveStream::readCount(const UInt8* object, UInt64& count) const
{
    count = *object & 0x0F;
    if (count != 0x0F)
        return object + 1;

    // An integer object follows the marker; its marker byte gives the width (0x11, 0x12, 0x13; any other
    // byte counts as one byte).
    if (mObjectsEnd - (object + 1) < 1)
        return nullptr;
    UInt32 width = sIntegerWidthOfMarker(object[1]);
    if (mObjectsEnd - (object + 2) < SInt64(width))
        return nullptr;
    count = sGetBigEndian(object + 2, width);
    return object + 2 + width;
}

void CArchiveStream::decodeString(UInt64 objectNumber)
{
    const UInt8* object = mObjects[objectNumber];
    UInt64 count;
    const UInt8* bytes = readCount(object, count);
    if (bytes == nullptr)
        return;
    UInt64 available = UInt64(mObjectsEnd - bytes);

    if ((*object & 0xF0) == kArchiveMarkerASCIIString) {
        if (count > available)
            return;
        // Zero-terminated ASCII: a zero byte ends the string early.
        const void* zero = std::memchr(bytes, 0, count);
        UInt64 length = (zero != nullptr) ? UInt64(static_cast<const UInt8*>(zero) - bytes) : count;
        mStrings[objectNumber] = std::make_unique<CString>(reinterpret_cast<const char*>(bytes),
                                                           UInt32(length), CString::kEncodingASCII);
        return;
    }

    if (count > available / 2)
        return;
    if (count == 0) {
        mStrings[objectNumber] = std::make_unique<CString>();
        return;
    }
    std::vector<UInt16> units(count);
    for (UInt64 i = 0; i < count; i++)
        units[i] = UInt16((bytes[2 * i] << 8) | bytes[2 * i + 1]);
    mStrings[objectNumber] = std::make_unique<CString>(units.data(), UInt32(count), CString::kEncodingUTF16);
}

const UInt8* CArchiveStream::getObject(UInt64 objectNumber) const
{
    return (objectNumber < mObjects.size()) ? mObjects[objectNumber] : nullptr;
}

const CString* CArchiveStream::getString(UInt64 objectNumber) const
{
    return (objectNumber < mStrings.size()) ? mStrings[objectNumber].get() : nullptr;
}

bool CArchiveStream::getContainer(UInt64 objectNumber, UInt8 containerMarker, UInt32& count,
                                  const UInt8*& references) const
{
    const UInt8* object = getObject(objectNumber);
    if ((object == nullptr) || ((*object & 0xF0) != containerMarker))
        return false;
    UInt64 fullCount;
    references = readCount(object, fullCount);
    if (references == nullptr)
        return false;

    UInt64 perItem = UInt64(mObjectRefSize) * ((containerMarker == kArchiveMarkerDictionary) ? 2 : 1);
    if ((fullCount > UINT32_MAX) || (fullCount > UInt64(mObjectsEnd - references) / perItem))
        return false;
    count = UInt32(fullCount);
    return true;
}

UInt64 CArchiveStream::readReference(const UInt8* reference) const
{
    return sGetBigEndian(reference, mObjectRefSize);
}

bool CArchiveStream::readInteger(UInt64 objectNumber, UInt64& value) const
{
    const UInt8* object = getObject(objectNumber);
    if (object == nullptr)
        return false;
    UInt32 width = sIntegerWidthOfMarker(*object);
    if (mObjectsEnd - (object + 1) < SInt64(width))
        return false;
    value = sGetBigEndian(object + 1, width);
    return true;
}

bool CArchiveStream::readReal(UInt64 objectNumber, Float64& value) const
{
    const UInt8* object = getObject(objectNumber);
    if (object == nullptr)
        return false;
    if ((*object == kArchiveMarkerFloat32) && (mObjectsEnd - (object + 1) >= 4)) {
        value = std::bit_cast<Float32>(UInt32(sGetBigEndian(object + 1, 4)));
        return true;
    }
    if ((*object == kArchiveMarkerFloat64) && (mObjectsEnd - (object + 1) >= 8)) {
        value = std::bit_cast<Float64>(sGetBigEndian(object + 1, 8));
        return true;
    }
    return false;
}

bool CArchiveStream::readData(UInt64 objectNumber, CData& data) const
{
    const UInt8* object = getObject(objectNumber);
    if ((object == nullptr) || ((*object & 0xF0) != kArchiveMarkerData))
        return false;
    UInt64 count;
    const UInt8* bytes = readCount(object, count);
    if ((bytes == nullptr) || (count > UInt64(mObjectsEnd - bytes)) || (count > UINT32_MAX))
        return false;
    data = CData(bytes, UInt32(count));
    return true;
}
