/*
 * Reads a binary property list in place: the header and trailer are checked first, and objects are
 * then found through the offset table. A successful open sets the bytes, the trailer and the end
 * of the objects, on which the object readers depend. Strings and containers share readCount and
 * readSized, which hold a body to the object area before it is read. decodeStrings then builds a
 * table of decoded strings and a slot for each object number.
 */
#include "toolbox/BinaryPropertyListReader.h"

#include <algorithm>
#include <cstring>

#include <unordered_map>

bool CBinaryPropertyListReader::hasHeader(const UInt8* bytes, UInt64 length)
{
    return (length >= kBinaryPropertyListHeaderSize) &&
           (std::memcmp(bytes, kBinaryPropertyListHeader, kBinaryPropertyListHeaderSize) == 0);
}

namespace {

// Widths of 8 and more are answered first, as shifting a 64-bit value by 64 is undefined. One byte
// holds 255 but not 256.
bool sFitsInBytes(UInt64 value, UInt8 byteCount)
{
    return (byteCount >= 8) || (value < (UInt64(1) << (8 * byteCount)));
}

} // namespace

// trailerBytes points at the last 32 bytes, while length is that of the whole list. The fields can
// be filled in even when the answer is false, so they count only after true.
bool CBinaryPropertyListReader::readTrailer(const UInt8* trailerBytes, UInt64 length,
                                            SBinaryPropertyListTrailer& trailer)
{
    if (length < kBinaryPropertyListHeaderSize + kBinaryPropertyListTrailerSize)
        return false;
    trailer.mOffsetIntSize = trailerBytes[6];
    trailer.mObjectRefSize = trailerBytes[7];
    trailer.mObjectCount = getBigEndian(trailerBytes + 8, 8);
    trailer.mTopObject = getBigEndian(trailerBytes + 16, 8);
    trailer.mOffsetTableOffset = getBigEndian(trailerBytes + 24, 8);

    // The count is checked by division: numObjects * offsetIntSize may not fit 64 bits.
    UInt64 tableEnd = length - kBinaryPropertyListTrailerSize;
    // The order matters: the width is known to be nonzero before the division, and the table's
    // offset to be at most tableEnd before the subtraction. With a length of 100, a table at 60
    // and 1-byte offsets, tableEnd is 68 and up to 8 objects fit. References of 1 byte allow 256
    // objects, numbered 0 to 255, but not 257.
    return (trailer.mOffsetIntSize >= 1) && (trailer.mOffsetIntSize <= 8) && (trailer.mObjectRefSize >= 1) &&
           (trailer.mObjectRefSize <= 8) && (trailer.mObjectCount >= 1) &&
           (trailer.mTopObject < trailer.mObjectCount) &&
           (trailer.mOffsetTableOffset >= kBinaryPropertyListHeaderSize) &&
           (trailer.mOffsetTableOffset <= tableEnd) &&
           (trailer.mObjectCount <= (tableEnd - trailer.mOffsetTableOffset) / trailer.mOffsetIntSize) &&
           // Every object must be reachable by a reference: a damaged reference width would otherwise read
           // the file as some other, smaller list (an empty database, say) without any error.
           sFitsInBytes(trailer.mObjectCount - 1, trailer.mObjectRefSize);
}

// Stricter than open: the offset table must end exactly where the trailer begins. Only the header
// and trailer bytes are needed, not the whole list. The product cannot overflow, as readTrailer
// has already bounded the count by division.
bool CBinaryPropertyListReader::isWhole(const UInt8* headerBytes, const UInt8* trailerBytes, UInt64 length)
{
    SBinaryPropertyListTrailer trailer;
    return hasHeader(headerBytes, length) && readTrailer(trailerBytes, length, trailer) &&
           (trailer.mObjectCount * trailer.mOffsetIntSize ==
            length - kBinaryPropertyListTrailerSize - trailer.mOffsetTableOffset);
}

// The reader is reset first, so a failed open leaves it empty instead of holding the previous
// list. On success it keeps the pointer, so the bytes must outlive its use.
bool CBinaryPropertyListReader::open(const UInt8* bytes, UInt64 length)
{
    *this = CBinaryPropertyListReader();
    SBinaryPropertyListTrailer trailer;
    if (!hasHeader(bytes, length) ||
        !readTrailer(bytes + length - kBinaryPropertyListTrailerSize, length, trailer))
        return false;
    mBytes = bytes;
    mTrailer = trailer;
    mObjectsEnd = trailer.mOffsetTableOffset;
    return true;
}

// A marker of 0x53 means count 3 with the body one byte later. The bytes 5F 11 01 2C are the
// extended form: width 2, count 300, body at offset + 4.
bool CBinaryPropertyListReader::readCount(UInt64 offset, UInt64& count, UInt64& body) const
{
    const UInt8* marker = getRange(offset, 1);
    if (marker == nullptr)
        return false;
    count = *marker & kBinaryPropertyListCountMask;
    if (count != kBinaryPropertyListExtendedCount) {
        body = offset + 1;
        return true;
    }

    const UInt8* countMarker = getRange(offset + 1, 1);
    if (countMarker == nullptr)
        return false;
    UInt32 width = getBinaryPropertyListIntegerWidth(*countMarker);
    if (!readUnsigned(offset + 2, width, count))
        return false;
    body = offset + 2 + width;
    return true;
}

// The count is checked by division, so count * itemSize cannot overflow: with 7 bytes left and
// 2-byte items, 3 fit and 4 are refused. The 32-bit limit lets callers narrow the count to UInt32
// or double it without loss.
bool CBinaryPropertyListReader::readSized(UInt64 objectNumber, UInt8 kind, UInt64 itemSize, UInt64& count,
                                          UInt64& body) const
{
    UInt8 marker;
    UInt64 offset;
    if (!readMarker(objectNumber, marker, offset) || ((marker & kBinaryPropertyListKindMask) != kind) ||
        !readCount(offset, count, body))
        return false;
    // readCount leaves body inside the objects or at their end.
    return (count <= UINT32_MAX) && (count <= (mObjectsEnd - body) / itemSize);
}

bool CBinaryPropertyListReader::readContainer(UInt64 objectNumber, UInt8 kind, UInt64& count,
                                              UInt64& references) const
{
    // A dictionary entry takes two references, key and value: at 2 bytes each, 5 entries need 20
    // bytes.
    UInt64 perItem =
        UInt64(mTrailer.mObjectRefSize) * ((kind == kBinaryPropertyListMarkerDictionary) ? 2 : 1);
    return readSized(objectNumber, kind, perItem, count, references);
}

// False means the object is not a readable string, and leaves string as it was. ASCII text with a
// high byte before any zero still answers true, with string set to undecodableText.
bool CBinaryPropertyListReader::decodeString(UInt64 objectNumber, const CString& undecodableText,
                                             CString& string) const
{
    UInt8 marker;
    UInt64 offset, count, body;
    if (!readMarker(objectNumber, marker, offset))
        return false;
    UInt8 kind = marker & kBinaryPropertyListKindMask;
    if (kind == kBinaryPropertyListMarkerASCIIString) {
        if (!readSized(objectNumber, kind, 1, count, body))
            return false;
        // Zero-terminated: a zero byte ends the string early.
        const char* text = reinterpret_cast<const char*>(mBytes + body);
        const void* zero = std::memchr(text, 0, count);
        UInt64 length = (zero != nullptr) ? UInt64(static_cast<const char*>(zero) - text) : count;
        if (std::any_of(text, text + length, [](char byte) { return UInt8(byte) >= 0x80; }))
            string = undecodableText;
        else
            string = (length != 0) ? CString(text, UInt32(length), CString::kEncodingASCII) : CString();
        return true;
    }
    if (kind == kBinaryPropertyListMarkerUTF16String) {
        if (!readSized(objectNumber, kind, 2, count, body))
            return false;
        if (count == 0) {
            string = CString();
            return true;
        }
        const UInt8* bytes = mBytes + body;
        std::vector<UInt16> units(count);
        for (UInt64 i = 0; i < count; i++)
            units[i] = UInt16((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        string = CString(units.data(), UInt32(count), CString::kEncodingUTF16);
        return true;
    }
    return false;
}

// Walks from the top object with an explicit stack, so deep nesting does not use up the call
// stack. A container that cannot be read counts as reached, but what it names is not followed. If
// the top array of a 5-object list names two strings, 3 are reached and the answer is 2.
UInt64 CBinaryPropertyListReader::countUnreachedObjects() const
{
    // Sets are no kind our readers take, but their items are named like an array's.
    constexpr UInt8 kSetKind = 0xC0;
    UInt64 objectCount = mTrailer.mObjectCount;
    // A reader that is not open has no objects, and the top object's index below would be out of
    // range.
    if (objectCount == 0)
        return 0;
    std::vector<bool> reached(objectCount, false);
    std::vector<UInt64> pending{mTrailer.mTopObject};
    reached[mTrailer.mTopObject] = true;
    UInt64 reachedCount = 1;
    while (!pending.empty()) {
        UInt64 objectNumber = pending.back();
        pending.pop_back();
        UInt8 marker;
        UInt64 offset, count, references;
        if (!readMarker(objectNumber, marker, offset))
            continue;
        UInt8 kind = marker & kBinaryPropertyListKindMask;
        if ((kind != kBinaryPropertyListMarkerArray) && (kind != kBinaryPropertyListMarkerDictionary) &&
            (kind != kSetKind))
            continue;
        if (!readContainer(objectNumber, kind, count, references))
            continue;
        UInt64 referenceCount = (kind == kBinaryPropertyListMarkerDictionary) ? 2 * count : count;
        for (UInt64 i = 0; i < referenceCount; i++) {
            UInt64 named = readReference(references, i);
            // Marking an object before pushing it puts it on the stack at most once, so shared
            // objects and cycles do not repeat.
            if ((named < objectCount) && !reached[named]) {
                reached[named] = true;
                reachedCount++;
                pending.push_back(named);
            }
        }
    }
    return objectCount - reachedCount;
}

bool CBinaryPropertyListReader::isString(UInt64 objectNumber, UInt64& offset) const
{
    offset = getObjectOffset(objectNumber);
    if (offset == kNoOffset)
        return false;
    UInt8 kind = mBytes[offset] & kBinaryPropertyListKindMask;
    return (kind == kBinaryPropertyListMarkerASCIIString) || (kind == kBinaryPropertyListMarkerUTF16String);
}

// A slot of 0 means no string; slot n stands for mStrings[n - 1]. Objects at the same offset share
// a slot: string offsets 8, 20, 20 give slots 1, 2, 2 and two strings.
void CBinaryPropertyListReader::decodeStrings(const CString& undecodableText)
{
    mStringSlots.assign(mTrailer.mObjectCount, 0);
    // Room for every string object up front, counted by their markers first: growing would copy every
    // string decoded so far, and room for every object would hold most of a database's size again for
    // its numbers, dictionaries and arrays.
    UInt64 offset;
    UInt64 stringObjectCount = 0;
    for (UInt64 i = 0; i < mTrailer.mObjectCount; i++)
        if (isString(i, offset))
            stringObjectCount++;
    mStrings.clear();
    mStrings.reserve(std::min<UInt64>(stringObjectCount, UINT32_MAX - 1));

    // Writers place objects in the order of their numbers, so an offset above every one before is new.
    // Only an offset at or below one seen before can repeat one; those are looked up in a map of the
    // string offsets, made the first time that happens.
    std::unordered_map<UInt64, UInt32> slotOfOffset;
    bool mapped = false;
    UInt64 highest = 0;
    for (UInt64 i = 0; (i < mTrailer.mObjectCount) && (mStrings.size() < UINT32_MAX - 1); i++) {
        if (!isString(i, offset))
            continue;

        if (offset <= highest) {
            if (!mapped) {
                for (UInt64 j = 0; j < i; j++)
                    if (mStringSlots[j] != 0)
                        slotOfOffset.emplace(getObjectOffset(j), mStringSlots[j]);
                mapped = true;
            }
            auto found = slotOfOffset.find(offset);
            if (found != slotOfOffset.end()) {
                mStringSlots[i] = found->second;
                continue;
            }
        }
        highest = std::max(highest, offset);

        CString string;
        if (!decodeString(i, undecodableText, string))
            continue;
        mStrings.push_back(string);
        mStringSlots[i] = UInt32(mStrings.size());
        // Once the map exists, later strings must join it, or a repeat of their offsets would be
        // decoded again.
        if (mapped)
            slotOfOffset.emplace(offset, mStringSlots[i]);
    }
}
