// The byte engine of one open archive file (a binary property list, "bplist00"): writing objects one after
// another with their offsets recorded, string de-duplication and the closing offset table and trailer; and
// reading: the trailer, the offsets and all strings decoded at open, then objects on demand. The bytes are
// encoded by the toolbox's binary property-list writer and parsed by its reader, which checks every read
// against the bytes that hold the objects, so a damaged or foreign file never makes a read leave them:
// what can't be read answers false or nothing, and the caller falls back to its default.
//
// Layout: see toolbox/BinaryPropertyListFormat.h.
#pragma once

#include "toolbox/BinaryPropertyListReader.h"
#include "toolbox/CData.h"
#include "toolbox/CFile.h"
#include "toolbox/CString.h"
#include "toolbox/ReferenceCountable.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CFileWriter;

namespace platform {
class CFileSnapshot;
}

constexpr OSType kArchiveErrorDomain = 'CArc';
constexpr ResultCode kArchiveNotBigEnoughError = makeResultCode(kArchiveErrorDomain, 1);
constexpr ResultCode kArchiveUnknownFormatError = makeResultCode(kArchiveErrorDomain, 2);

// Object markers; the low four bits of the sized ones hold a count of up to 14, or 0xF when an integer
// object with the count follows.
enum EArchiveMarker : UInt8 {
    kArchiveMarkerFalse = kBinaryPropertyListMarkerFalse,
    kArchiveMarkerTrue = kBinaryPropertyListMarkerTrue,
    kArchiveMarkerInteger = kBinaryPropertyListMarkerInteger,
    kArchiveMarkerFloat32 = kBinaryPropertyListMarkerFloat32,
    kArchiveMarkerFloat64 = kBinaryPropertyListMarkerFloat64,
    kArchiveMarkerDate = kBinaryPropertyListMarkerDate,
    kArchiveMarkerData = kBinaryPropertyListMarkerData,
    kArchiveMarkerASCIIString = kBinaryPropertyListMarkerASCIIString,
    kArchiveMarkerUTF16String = kBinaryPropertyListMarkerUTF16String,
    kArchiveMarkerArray = kBinaryPropertyListMarkerArray,
    kArchiveMarkerDictionary = kBinaryPropertyListMarkerDictionary,
};

// References of a container being written: object numbers of objectRefSize bytes each.
using ArchiveReferences = std::vector<UInt8>;

class CArchiveStream : public TReferenceCountable<CArchiveStream>
{
public:
    static constexpr UInt64 kHeaderSize = kBinaryPropertyListHeaderSize;
    static constexpr UInt64 kTrailerSize = kBinaryPropertyListTrailerSize;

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
    // A date: seconds since 1 January 2001 UTC.
    [[nodiscard]] ResultCode writeDate(Float64 absoluteTime, UInt64& objectNumber);
    [[nodiscard]] ResultCode writeData(const CData& data, UInt64& objectNumber);
    [[nodiscard]] ResultCode writeArray(const ArchiveReferences& references, UInt64& objectNumber);
    [[nodiscard]] ResultCode writeDictionary(const ArchiveReferences& keyReferences,
                                             const ArchiveReferences& valueReferences, UInt64& objectNumber);
    // Writes the root dictionary, the offset table and the trailer, and closes the file.
    [[nodiscard]] ResultCode closeWrite(const ArchiveReferences& rootKeyReferences,
                                        const ArchiveReferences& rootValueReferences);
    void appendReference(ArchiveReferences& references, UInt64 objectNumber) const;
    // Containers read from a file and written here are remembered by their stored identity: one that a
    // file names many times (a chain of n shared containers stands for 2^n paths) is written once and
    // named again, so a write costs what was read, not its paths. The source stays alive (and its
    // identities unique) while this stream remembers it.
    bool findWrittenContainer(const void* identity, UInt64& objectNumber) const;
    void rememberWrittenContainer(const void* identity, CArchiveStream* source, UInt64 objectNumber);

    // Reading. The bytes: those given, or a snapshot of the whole file (platform/FileSnapshot.h: mapped,
    // and kept as it was whatever another program later writes into the file); a failure to open or read
    // the file is reported and returned.
    [[nodiscard]] ResultCode loadBytes();
    const UInt8* getBytes() const { return mBytes; }
    UInt64 getLength() const { return mLength; }
    // Reads and checks the trailer and the offset table and decodes every string object.
    [[nodiscard]] ResultCode readObjects();

    UInt64 getObjectCount() const { return mReader.getObjectCount(); }
    UInt64 getTopObject() const { return mReader.getTopObject(); }
    // The object's marker byte, or null for an object number or offset outside the file.
    const UInt8* getObject(UInt64 objectNumber) const;
    // The decoded string of a string object, else null.
    const CString* getString(UInt64 objectNumber) const { return mReader.getString(objectNumber); }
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
    // A date object's seconds since 1 January 2001 UTC; false for any other object.
    bool readDate(UInt64 objectNumber, Float64& absoluteTime) const;
    bool readData(UInt64 objectNumber, CData& data) const;

    // The objects of the file that no chain of references from the root reaches (see
    // CBinaryPropertyListReader::countUnreachedObjects).
    UInt64 countUnreachedObjects() const { return mReader.countUnreachedObjects(); }
    // Damage met while containers were decoded: keys that are no strings, references that name no
    // object, containers that contain themselves. What was left out reads as defaults; whoever must know
    // whether the file was read whole asks here once the read is done.
    void noteDamage(UInt64 count) const { mDamageCount.fetch_add(count, std::memory_order_relaxed); }
    UInt64 getDamageCount() const { return mDamageCount.load(std::memory_order_relaxed); }

private:
    bool write(const void* bytes, UInt64 count);
    // Appends through the writer (append(mBuffer)) and counts the bytes it added.
    template <typename Append> bool append(Append append);
    bool flush();
    [[nodiscard]] ResultCode fail(ResultCode result);
    [[nodiscard]] ResultCode recordObjectOffset(UInt64& objectNumber);
    [[nodiscard]] ResultCode writeContainer(UInt8 marker, UInt64 count, const ArchiveReferences& references1,
                                            const ArchiveReferences* references2, UInt64& objectNumber);

    bool mReading;
    [[maybe_unused]] UInt32 mReserved;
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
    std::unordered_map<const void*, UInt64> mWrittenContainers;
    std::vector<CArchiveStream*> mRememberedSources;

    // Reading.
    std::unique_ptr<platform::CFileSnapshot> mSnapshot;
    const UInt8* mBytes = nullptr;
    UInt64 mLength = 0;
    CBinaryPropertyListReader mReader;
    mutable std::atomic<UInt64> mDamageCount{0};
};
