// The byte engine of one open archive file (a binary property list, "bplist00"): writing objects one after
// another with their offsets recorded, string de-duplication and the closing offset table and trailer; and
// reading: the trailer, the offsets and all strings decoded at open, then objects on demand. Every read
// is checked against the bytes that hold the objects, so a damaged or foreign file never makes a read
// leave them: what can't be read answers false or nothing, and the caller falls back to its default.
//
// Layout: the 8-byte header, the objects (object n at offset n of the offset table), the offset table
// (numObjects entries of offsetIntSize bytes, big-endian) and the 32-byte trailer: 6 zero bytes,
// offsetIntSize, objectRefSize, numObjects, topObject, offsetTableOffset (8 bytes each, big-endian).
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CFile.h"
#include "toolbox/CString.h"
#include "toolbox/ReferenceCountable.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CFileMemoryMap;
class CFileWriter;

constexpr OSType kArchiveErrorDomain = 'CArc';
constexpr ResultCode kArchiveNotBigEnoughError = makeResultCode(kArchiveErrorDomain, 1);
constexpr ResultCode kArchiveUnknownFormatError = makeResultCode(kArchiveErrorDomain, 2);

// Object markers; the low four bits of the sized ones hold a count of up to 14, or 0xF when an integer
// object with the count follows.
enum EArchiveMarker : UInt8 {
    kArchiveMarkerFalse = 0x08,
    kArchiveMarkerTrue = 0x09,
    kArchiveMarkerInteger = 0x10,
    kArchiveMarkerFloat32 = 0x22,
    kArchiveMarkerFloat64 = 0x23,
    kArchiveMarkerData = 0x40,
    kArchiveMarkerASCIIString = 0x50,
    kArchiveMarkerUTF16String = 0x60,
    kArchiveMarkerArray = 0xA0,
    kArchiveMarkerDictionary = 0xD0,
};

// References of a container being written: object numbers of objectRefSize bytes each.
using ArchiveReferences = std::vector<UInt8>;

class CArchiveStream : public TReferenceCountable<CArchiveStream>
{
public:
    static constexpr UInt64 kHeaderSize = 8;
    static constexpr UInt64 kTrailerSize = 32;

    // Writing, appending to the bytes (which the caller keeps alive) or to the file; objectRefSize 1-8.
    CArchiveStream(CData* data, UInt32 reserved, UInt32 objectRefSize);
    CArchiveStream(const CFile& file, UInt32 reserved, UInt32 objectRefSize);
    // Reading the bytes or the file.
    explicit CArchiveStream(const CData& data);
    explicit CArchiveStream(const CFile& file);
    ~CArchiveStream() override;

    bool isReading() const { return mReading; }
    UInt32 getObjectRefSize() const { return mObjectRefSize; }

    // Writing. Each object write answers the new object's number. After the first failure every later
    // write answers that failure again, and so does closing.
    [[nodiscard]] ResultCode openWrite();
    // With deduplicate set, a string written before answers its object again and a new one is remembered;
    // without, the string is written anew and not remembered. Equality is exact (UTF-16 units).
    [[nodiscard]] ResultCode writeString(const CString& string, UInt64& objectNumber,
                                         bool deduplicate = true);
    [[nodiscard]] ResultCode writeBool(bool value, UInt64& objectNumber);
    // The value taken as unsigned 64 bits, in the fewest of 1, 2, 4 or 8 bytes.
    [[nodiscard]] ResultCode writeInteger(UInt64 value, UInt64& objectNumber);
    [[nodiscard]] ResultCode writeFloat32(Float32 value, UInt64& objectNumber);
    [[nodiscard]] ResultCode writeFloat64(Float64 value, UInt64& objectNumber);
    [[nodiscard]] ResultCode writeData(const CData& data, UInt64& objectNumber);
    [[nodiscard]] ResultCode writeArray(const ArchiveReferences& references, UInt64& objectNumber);
    [[nodiscard]] ResultCode writeDictionary(const ArchiveReferences& keyReferences,
                                             const ArchiveReferences& valueReferences, UInt64& objectNumber);
    // Writes the root dictionary, the offset table and the trailer, and closes the file.
    [[nodiscard]] ResultCode closeWrite(const ArchiveReferences& rootKeyReferences,
                                        const ArchiveReferences& rootValueReferences);
    void appendReference(ArchiveReferences& references, UInt64 objectNumber) const;

    // Reading. The bytes: those given, or the whole file mapped read-only (an open failure is returned
    // unchanged, a mapping failure is kParamError).
    [[nodiscard]] ResultCode loadBytes();
    const UInt8* getBytes() const { return mBytes; }
    UInt64 getLength() const { return mLength; }
    // Reads and checks the trailer and the offset table and decodes every string object.
    [[nodiscard]] ResultCode readObjects();

    UInt64 getObjectCount() const { return mObjectCount; }
    UInt64 getTopObject() const { return mTopObject; }
    // The object's marker byte, or null for an object number or offset outside the file.
    const UInt8* getObject(UInt64 objectNumber) const;
    // The decoded string of a string object, else null.
    const CString* getString(UInt64 objectNumber) const;
    // An array (0xA0) or dictionary (0xD0) object: its count and its references (count of them for an
    // array, count key references and then count value references for a dictionary), all inside the file.
    bool getContainer(UInt64 objectNumber, UInt8 containerMarker, UInt32& count,
                      const UInt8*& references) const;
    UInt64 readReference(const UInt8* reference) const;
    // The integer reading rule: 2, 4 or 8 bytes after a marker 0x11, 0x12 or 0x13, one byte after any
    // other marker, as an unsigned big-endian number.
    bool readInteger(UInt64 objectNumber, UInt64& value) const;
    // A real of either size; false for any other object.
    bool readReal(UInt64 objectNumber, Float64& value) const;
    bool readData(UInt64 objectNumber, CData& data) const;

private:
    bool write(const void* bytes, UInt64 count);
    bool flush();
    [[nodiscard]] ResultCode fail(ResultCode result);
    [[nodiscard]] ResultCode recordObjectOffset(UInt64& objectNumber);
    bool writeMarkerAndCount(UInt8 marker, UInt64 count);
    bool writeIntegerBytes(UInt64 value);
    [[nodiscard]] ResultCode writeContainer(UInt8 marker, UInt64 count, const ArchiveReferences& references1,
                                            const ArchiveReferences* references2, UInt64& objectNumber);

    // A count after a marker: from the marker's low bits or an integer object after it. Answers the first
    // byte behind the count, or null when the count's bytes lie outside the objects.
    const UInt8* readCount(const UInt8* object, UInt64& count) const;
    void decodeString(UInt64 objectNumber);

    bool mReading;
    UInt32 mReserved;
    UInt32 mObjectRefSize;

    // The target or source.
    CData* mTargetData = nullptr;
    CData mSourceData;
    std::unique_ptr<CFile> mFile;

    // Writing.
    std::unique_ptr<CFileWriter> mWriter;
    std::vector<UInt8> mBuffer;
    UInt64 mPosition = 0;
    bool mOpen = false;
    ResultCode mFailure = kNoError;
    std::vector<UInt64> mObjectOffsets;
    // Strings written so far, by their exact UTF-16 text, looked up without making a key string.
    struct SStringHash
    {
        using is_transparent = void;
        size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
    };
    std::unordered_map<std::u16string, UInt64, SStringHash, std::equal_to<>> mStringIndex;

    // Reading.
    std::unique_ptr<CFileMemoryMap> mMap;
    const UInt8* mBytes = nullptr;
    UInt64 mLength = 0;
    // Objects lie between the header and the offset table.
    const UInt8* mObjectsEnd = nullptr;
    UInt32 mOffsetIntSize = 0;
    UInt64 mObjectCount = 0;
    UInt64 mTopObject = 0;
    UInt64 mOffsetTableOffset = 0;
    std::vector<const UInt8*> mObjects;
    std::vector<std::unique_ptr<CString>> mStrings;
};
