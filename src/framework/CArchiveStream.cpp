/*
 * Writes and reads one binary property list. On the write side, each object gets the next number
 * and its offset, then its encoded bytes go into a buffer that is flushed to the target bytes or
 * file. Containers hold only object numbers, so their members are written first, and closing adds
 * the root dictionary, the offset table and the trailer. The first failure is kept and stops later
 * writes. On the read side, the bytes are loaded, then the trailer and strings are decoded, and
 * after that objects are looked up by number.
 */
#include "framework/CArchiveStream.h"

#include "platform/FileSnapshot.h"
#include "toolbox/Assertion.h"
#include "toolbox/BinaryPropertyListWriter.h"
#include "toolbox/CFileWriter.h"
#include "toolbox/CLogFile.h"
#include "toolbox/PathReports.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

using Writer = CBinaryPropertyListWriter;

// Writes go through a buffer of this size.
constexpr size_t kWriteBufferSize = 64 * 1024;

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
    // Gives back the references that rememberWrittenContainer took, one per source.
    for (CArchiveStream* source : mRememberedSources)
        source->removeReference();
    // A write archive that was never closed leaves what was written so far.
    if (mWriter) {
        // The last part of the archive may still be in the buffer, so it goes out before the file
        // closes. After closeWrite the writer is gone and this step is skipped.
        flush();
        (void)mWriter->close();
    }
}

// Writing

ResultCode CArchiveStream::fail(ResultCode result)
{
    // Keeps the first cause, while the caller still gets the code of its own failure.
    if (mFailure == kNoError)
        mFailure = result;
    return result;
}

bool CArchiveStream::flush()
{
    if (mBuffer.empty())
        return true;
    // A failed archive writes nothing more: its file is given up, and the cause was told once.
    if (mFailure != kNoError)
        return false;

    // The target's length and the count to append are 32-bit, so the sum is made in 64 bits, where
    // it can't wrap: 4294967290 bytes plus a buffer of 65536 is refused rather than taken as a
    // small number.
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
    // Clearing keeps the capacity, so the memory reserved at open serves every round. On the
    // failure paths above the bytes stay in the buffer.
    mBuffer.clear();
    return true;
}

// Adds bytes that are already encoded, such as a container's references. A count of 0 adds
// nothing.
bool CArchiveStream::write(const void* bytes, UInt64 count)
{
    const UInt8* source = static_cast<const UInt8*>(bytes);
    return append([&](ArchiveReferences& buffer) { buffer.insert(buffer.end(), source, source + count); });
}

template <typename Append> bool CArchiveStream::append(Append append)
{
    // The encoders report no size, so the growth of the buffer is measured. The position counts
    // bytes appended, not bytes flushed: if it is 8 and an object adds 3 bytes, the next object's
    // offset is 11, even while all of them are still in the buffer.
    size_t before = mBuffer.size();
    append(mBuffer);
    mPosition += mBuffer.size() - before;
    // One append may go far past the limit, as with a large data object. The buffer grows to hold
    // it and is then flushed as a whole.
    return (mBuffer.size() < kWriteBufferSize) || flush();
}

ResultCode CArchiveStream::openWrite()
{
    if (mReading || ((mTargetData == nullptr) && !mFile))
        return fail(kParamError);
    // Object numbers are 64-bit, so a reference wider than 8 bytes would have nothing to hold.
    if ((mObjectRefSize < 1) || (mObjectRefSize > 8)) {
        LogErrorCode(kParamError, CString("checking reference width"));
        return fail(kParamError);
    }

    if (mFile) {
        mWriter = std::make_unique<CFileWriter>(*mFile);
        ResultCode result = mWriter->open(false, true, false);
        if (result != kNoError) {
            // Without this the destructor would flush into and close a writer that failed to open.
            mWriter.reset();
            return fail(result);
        }
    }
    mOpen = true;
    // The spare 64 bytes let a small object cross the limit just before a flush without a
    // reallocation.
    mBuffer.reserve(kWriteBufferSize + 64);
    return append([](ArchiveReferences& buffer) { Writer::appendHeader(buffer); }) ? kNoError : mFailure;
}

// Every object write calls this before it appends, because the offset is the position of the
// object's first byte. The number is the index in the offset list, so numbers run from 0 without
// gaps, in file order.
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
    // With 1-byte references, number 255 shifts to 0 and passes, while 256 shifts to 1 and is
    // refused. Width 8 is left out because shifting a 64-bit value by 64 is undefined.
    if ((mObjectRefSize < 8) && ((objectNumber >> (8 * mObjectRefSize)) != 0)) {
        LogErrorCode(kArchiveNotBigEnoughError, CString("numbering object"));
        return fail(kArchiveNotBigEnoughError);
    }
    mObjectOffsets.push_back(mPosition);
    return kNoError;
}

ResultCode CArchiveStream::writeString(const CString& string, UInt64& objectNumber, bool deduplicate)
{
    UInt32 length = string.getLength();
    const UniChar* units = string.getUnicodeChars();
    // The view borrows the caller's characters, so a lookup copies no text.
    std::u16string_view key(units, length);
    auto found = deduplicate ? mStringIndex.find(key) : mStringIndex.end();
    if (found != mStringIndex.end()) {
        objectNumber = found->second;
        return kNoError;
    }

    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;

    if (!append([&](ArchiveReferences& buffer) { Writer::appendString(buffer, units, length); }))
        return mFailure;

    // Remembered only once the bytes are appended, so a failed string is never answered as
    // written. The key is a copy, since the view ends with the caller's string.
    if (deduplicate)
        mStringIndex.emplace(std::u16string(key), objectNumber);
    return kNoError;
}

// Booleans aren't shared: two true values become two objects. The other scalar writers work in the
// same way, taking the number first and then appending.
ResultCode CArchiveStream::writeBool(bool value, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    return append([&](ArchiveReferences& buffer) { Writer::appendBool(buffer, value); }) ? kNoError
                                                                                         : mFailure;
}

// A negative number arrives as its unsigned 64-bit pattern, so -1 takes 8 bytes, while 255 takes 1
// and 256 takes 2.
ResultCode CArchiveStream::writeInteger(UInt64 value, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    return append([&](ArchiveReferences& buffer) { Writer::appendInteger(buffer, value); }) ? kNoError
                                                                                            : mFailure;
}

ResultCode CArchiveStream::writeFloat32(Float32 value, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    return append([&](ArchiveReferences& buffer) { Writer::appendFloat32(buffer, value); }) ? kNoError
                                                                                            : mFailure;
}

ResultCode CArchiveStream::writeFloat64(Float64 value, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    return append([&](ArchiveReferences& buffer) { Writer::appendFloat64(buffer, value); }) ? kNoError
                                                                                            : mFailure;
}

ResultCode CArchiveStream::writeDate(Float64 absoluteTime, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    return append([&](ArchiveReferences& buffer) { Writer::appendDate(buffer, absoluteTime); }) ? kNoError
                                                                                                : mFailure;
}

ResultCode CArchiveStream::writeData(const CData& data, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    return append([&](ArchiveReferences& buffer) {
        Writer::appendData(buffer, data.getBytePtr(), data.getLength());
    })
               ? kNoError
               : mFailure;
}

// The first references are an array's items or a dictionary's keys, and the second a dictionary's
// values, or null for an array. The parts are appended separately and may be split by a flush,
// which leaves the offsets unaffected.
ResultCode CArchiveStream::writeContainer(UInt8 marker, UInt64 count, const ArchiveReferences& references1,
                                          const ArchiveReferences* references2, UInt64& objectNumber)
{
    ResultCode result = recordObjectOffset(objectNumber);
    if (result != kNoError)
        return result;
    if (!append([&](ArchiveReferences& buffer) { Writer::appendMarkerAndCount(buffer, marker, count); }) ||
        !write(references1.data(), references1.size()) ||
        ((references2 != nullptr) && !write(references2->data(), references2->size())))
        return mFailure;
    return kNoError;
}

ResultCode CArchiveStream::writeArray(const ArchiveReferences& references, UInt64& objectNumber)
{
    // The count comes from the byte length: 6 bytes of 2-byte references are 3 items.
    return writeContainer(kArchiveMarkerArray, references.size() / mObjectRefSize, references, nullptr,
                          objectNumber);
}

ResultCode CArchiveStream::writeDictionary(const ArchiveReferences& keyReferences,
                                           const ArchiveReferences& valueReferences, UInt64& objectNumber)
{
    // One count stands for both lists, and a reader finds the values right after that many keys,
    // so lists of unequal length would shift every value.
    if (AssertFailIfNamed(keyReferences.size() != valueReferences.size(), "addDictionary"))
        return kParamError;
    return writeContainer(kArchiveMarkerDictionary, keyReferences.size() / mObjectRefSize, keyReferences,
                          &valueReferences, objectNumber);
}

bool CArchiveStream::findWrittenContainer(const void* identity, UInt64& objectNumber) const
{
    auto found = (identity != nullptr) ? mWrittenContainers.find(identity) : mWrittenContainers.end();
    if (found == mWrittenContainers.end())
        return false;
    objectNumber = found->second;
    return true;
}

void CArchiveStream::rememberWrittenContainer(const void* identity, CArchiveStream* source,
                                              UInt64 objectNumber)
{
    // Needs a source whenever the identity isn't null. A stream that held a reference on itself
    // would never be freed.
    if ((identity == nullptr) || (source == this))
        return;
    // However many containers come from a source, it is held once, to match the single release in
    // the destructor.
    if (std::find(mRememberedSources.begin(), mRememberedSources.end(), source) == mRememberedSources.end())
        mRememberedSources.push_back(source->addReference());
    // An identity already present keeps its first object number.
    mWrittenContainers.emplace(identity, objectNumber);
}

void CArchiveStream::appendReference(ArchiveReferences& references, UInt64 objectNumber) const
{
    Writer::appendReference(references, objectNumber, mObjectRefSize);
}

ResultCode CArchiveStream::closeWrite(const ArchiveReferences& rootKeyReferences,
                                      const ArchiveReferences& rootValueReferences)
{
    UInt64 topObject;
    // The root comes last because its references need the numbers of everything it holds.
    ResultCode result = writeDictionary(rootKeyReferences, rootValueReferences, topObject);
    if (result != kNoError)
        return fail(result);

    SBinaryPropertyListTrailer trailer;
    // Taken before the table is appended, as the position moves on with each entry. Every object
    // starts below this value, so a width that fits it fits all the offsets.
    trailer.mOffsetTableOffset = mPosition;
    trailer.mOffsetIntSize = Writer::getOffsetIntSize(mPosition);
    trailer.mObjectRefSize = mObjectRefSize;
    trailer.mObjectCount = mObjectOffsets.size();
    trailer.mTopObject = topObject;
    for (UInt64 offset : mObjectOffsets)
        if (!append([&](ArchiveReferences& buffer) {
                Writer::appendOffset(buffer, offset, trailer.mOffsetIntSize);
            }))
            return mFailure;
    // The explicit flush sends out the tail, since appending flushes only a full buffer.
    if (!append([&](ArchiveReferences& buffer) { Writer::appendTrailer(buffer, trailer); }) || !flush())
        return mFailure;

    // From here on an object write fails with kFileIsNotOpenError.
    mOpen = false;
    if (mWriter) {
        // An error on closing counts as a failed archive. The writer is dropped either way, so the
        // destructor doesn't close it again.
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
    // The pointer leads into the bytes this stream holds, so it and all pointers derived from it
    // end with the stream.
    if (!mFile) {
        mBytes = static_cast<const UInt8*>(mSourceData.getBytePtr());
        mLength = mSourceData.getLength();
        return kNoError;
    }

    // No lock on the file: an archive is read for as long as its session or its database lives, and the
    // same file opened again (another window, a second read, an import of it) must not wait for that.
    // Saves never write into a read file, they rename a new one over it; the snapshot keeps its bytes
    // against any other writer.
    mSnapshot = std::make_unique<platform::CFileSnapshot>();
    int error = 0;
    if (!mSnapshot->open(mFile->getPath().getString(CFilesystemPath::kStylePOSIX).getUTF8String(), error)) {
        mSnapshot.reset();
        ResultCode result = makePOSIXResultCode(error);
        ReportPathError(*mFile, result, "reading archive file");
        return result;
    }
    mBytes = mSnapshot->getBytes();
    mLength = mSnapshot->getLength();
    return kNoError;
}

ResultCode CArchiveStream::readObjects()
{
    // The offset table lies between the header and the trailer, and the root is one of its objects.
    if (!mReader.open(mBytes, mLength)) {
        LogErrorCode(kArchiveUnknownFormatError, CString("checking trailer"));
        return kArchiveUnknownFormatError;
    }
    // Replaces the 0 set by the constructor with the file's own width, which readReference depends
    // on. This method therefore comes after loadBytes and before any container is read.
    mObjectRefSize = mReader.getObjectRefSize();
    // A document's string stored with bytes its ASCII marker can't hold reads as this text, without the
    // angle brackets of the general conversion message: documents written and compared elsewhere carry it
    // exactly so.
    static const CString sUndecodableText(
        "Unable to create string - likely bad characters or wrong encoding");
    mReader.decodeStrings(sUndecodableText);
    return kNoError;
}

const UInt8* CArchiveStream::getObject(UInt64 objectNumber) const
{
    UInt64 offset = mReader.getObjectOffset(objectNumber);
    return (offset != CBinaryPropertyListReader::kNoOffset) ? mBytes + offset : nullptr;
}

bool CArchiveStream::getContainer(UInt64 objectNumber, UInt8 containerMarker, UInt32& count,
                                  const UInt8*& references) const
{
    UInt64 fullCount, offset;
    if (!mReader.readContainer(objectNumber, containerMarker, fullCount, offset))
        return false;
    count = UInt32(fullCount);
    // Points at the first reference. In a dictionary of 3 entries with 2-byte references, the
    // values start 6 bytes further on.
    references = mBytes + offset;
    return true;
}

UInt64 CArchiveStream::readReference(const UInt8* reference) const
{
    // Checks no bounds: the caller stays within the count that getContainer gave.
    return getBigEndian(reference, mObjectRefSize);
}

bool CArchiveStream::readInteger(UInt64 objectNumber, UInt64& value) const
{
    UInt8 marker;
    UInt64 offset;
    // The value starts after the marker byte, and the marker gives its width: 0x11 0x01 0x00 reads
    // as 256.
    return mReader.readMarker(objectNumber, marker, offset) &&
           mReader.readUnsigned(offset + 1, getBinaryPropertyListIntegerWidth(marker), value);
}

bool CArchiveStream::readReal(UInt64 objectNumber, Float64& value) const
{
    UInt8 marker;
    UInt64 offset, bits;
    if (!mReader.readMarker(objectNumber, marker, offset))
        return false;
    if ((marker == kArchiveMarkerFloat32) && mReader.readUnsigned(offset + 1, 4, bits)) {
        // The bits are cut to 32 first because bit_cast needs equal sizes, and the result then
        // widens without loss: 0x3F800000 becomes 1.0.
        value = std::bit_cast<Float32>(UInt32(bits));
        return true;
    }
    if ((marker == kArchiveMarkerFloat64) && mReader.readUnsigned(offset + 1, 8, bits)) {
        value = std::bit_cast<Float64>(bits);
        return true;
    }
    return false;
}

bool CArchiveStream::readDate(UInt64 objectNumber, Float64& absoluteTime) const
{
    UInt8 marker;
    UInt64 offset, bits;
    // A date has the same 8-byte form as a Float64 and differs only in its marker, so readReal
    // refuses dates and this refuses reals.
    if (!mReader.readMarker(objectNumber, marker, offset) || (marker != kArchiveMarkerDate) ||
        !mReader.readUnsigned(offset + 1, 8, bits))
        return false;
    absoluteTime = std::bit_cast<Float64>(bits);
    return true;
}

bool CArchiveStream::readData(UInt64 objectNumber, CData& data) const
{
    UInt64 count, body;
    if (!mReader.readSized(objectNumber, kArchiveMarkerData, 1, count, body))
        return false;
    data = CData(mBytes + body, UInt32(count));
    return true;
}
