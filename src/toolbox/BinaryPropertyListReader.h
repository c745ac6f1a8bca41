// The one parser of binary property lists: the header, the trailer, the offset table, object markers with
// their counts, references and the fixed-size scalars, each checked against the bytes before use, and
// every string object decoded once. The readers above it (the toolbox's lazy dictionary, the archive)
// decide what to make of the objects; every byte they look at passes through here.
//
// Objects lie between the header and the offset table; no read of an object reaches into the offset table
// or the trailer. What can't be read answers false, kNoOffset or null, and nothing is allocated for a size
// the bytes can't hold.
#pragma once

#include "toolbox/BinaryPropertyListFormat.h"
#include "toolbox/CString.h"

#include <vector>

class CBinaryPropertyListReader
{
public:
    static constexpr UInt64 kNoOffset = ~UInt64(0);

    // Whether the bytes start with the header.
    static bool hasHeader(const UInt8* bytes, UInt64 length);
    // Decodes the trailer (the kBinaryPropertyListTrailerSize bytes at trailerBytes) of a list of length
    // bytes and checks it: offset and reference sizes of 1-8 bytes, at least one object, the top object
    // one of them, and the offset table lying whole between the header and the trailer.
    static bool readTrailer(const UInt8* trailerBytes, UInt64 length, SBinaryPropertyListTrailer& trailer);
    // Whether a list of length bytes with that header and trailer is whole: a valid trailer whose offset
    // table ends where the trailer begins, so that no byte was lost or added after the objects.
    static bool isWhole(const UInt8* headerBytes, const UInt8* trailerBytes, UInt64 length);

    // A reader of nothing: every object is missing.
    CBinaryPropertyListReader() = default;
    // Over the whole list (header to trailer) in memory, which the caller keeps alive. Checks the header
    // and the trailer; false when either is not valid, and the reader stays a reader of nothing.
    bool open(const UInt8* bytes, UInt64 length);

    const UInt8* getBytes() const { return mBytes; }
    const SBinaryPropertyListTrailer& getTrailer() const { return mTrailer; }
    UInt64 getObjectCount() const { return mTrailer.mObjectCount; }
    UInt64 getTopObject() const { return mTrailer.mTopObject; }
    UInt32 getObjectRefSize() const { return mTrailer.mObjectRefSize; }
    // The end of the objects: the offset table's start.
    UInt64 getObjectsEnd() const { return mObjectsEnd; }

    // The offset of an object from the offset table; kNoOffset for a number beyond the table and for an
    // offset outside the objects.
    UInt64 getObjectOffset(UInt64 objectNumber) const
    {
        if (objectNumber >= mTrailer.mObjectCount)
            return kNoOffset;
        UInt32 width = mTrailer.mOffsetIntSize;
        UInt64 offset = getBigEndian(mBytes + mTrailer.mOffsetTableOffset + objectNumber * width, width);
        return ((offset >= kBinaryPropertyListHeaderSize) && (offset < mObjectsEnd)) ? offset : kNoOffset;
    }
    // The object's marker and offset; false for an object getObjectOffset can't place.
    bool readMarker(UInt64 objectNumber, UInt8& marker, UInt64& offset) const
    {
        offset = getObjectOffset(objectNumber);
        if (offset == kNoOffset)
            return false;
        marker = mBytes[offset];
        return true;
    }
    // The count of the sized object at the offset: its marker's low bits, or the integer after the marker
    // (its width by the integer width rule). Answers the offset of the object's body behind the count.
    bool readCount(UInt64 offset, UInt64& count, UInt64& body) const;
    // A sized object of the kind (the marker's high bits): its count, and its body, which must hold count
    // items of itemSize bytes inside the objects. Counts above UINT32_MAX are refused.
    bool readSized(UInt64 objectNumber, UInt8 kind, UInt64 itemSize, UInt64& count, UInt64& body) const;
    // An array (count references) or dictionary (count key references, then count value references): its
    // count and the offset of its first reference, all references inside the objects.
    bool readContainer(UInt64 objectNumber, UInt8 kind, UInt64& count, UInt64& references) const;
    // The reference at an index of a container's references; the container's check placed them all.
    UInt64 readReference(UInt64 references, UInt64 index) const
    {
        return getBigEndian(mBytes + references + index * mTrailer.mObjectRefSize, mTrailer.mObjectRefSize);
    }
    // A big-endian number of width (1-8) bytes at the offset, inside the objects.
    bool readUnsigned(UInt64 offset, UInt32 width, UInt64& value) const
    {
        const UInt8* bytes = getRange(offset, width);
        if (bytes == nullptr)
            return false;
        value = getBigEndian(bytes, width);
        return true;
    }
    // The bytes of a range inside the objects, or null.
    const UInt8* getRange(UInt64 offset, UInt64 length) const
    {
        return ((offset <= mObjectsEnd) && (length <= mObjectsEnd - offset)) ? mBytes + offset : nullptr;
    }

    // The objects that no chain of references from the top object reaches (arrays, sets and dictionaries
    // name others), each container walked once. A writer names every object it writes: objects nobody
    // names are those of a list read with the wrong reference width, offsets or top object, which may
    // otherwise pass for a smaller, whole list.
    UInt64 countUnreachedObjects() const;

    // Decodes every string object, each distinct offset once: objects that share an offset share one
    // string. An ASCII string ends at its first zero byte; an empty one is the empty string; one with a
    // byte of 0x80 or more before its end is undecodableText (each reader above keeps its own wording).
    void decodeStrings(const CString& undecodableText = CString::mUndecodableText);
    // The decoded string of a string object, else null.
    const CString* getString(UInt64 objectNumber) const
    {
        return ((objectNumber < mStringSlots.size()) && (mStringSlots[objectNumber] != 0))
                   ? &mStrings[mStringSlots[objectNumber] - 1]
                   : nullptr;
    }

private:
    // Whether the object's marker is a string's, and its offset.
    bool isString(UInt64 objectNumber, UInt64& offset) const;
    bool decodeString(UInt64 objectNumber, const CString& undecodableText, CString& string) const;

    const UInt8* mBytes = nullptr;
    SBinaryPropertyListTrailer mTrailer;
    UInt64 mObjectsEnd = 0;
    // Per object: 0, or 1 + the index of its string.
    std::vector<UInt32> mStringSlots;
    std::vector<CString> mStrings;
};
