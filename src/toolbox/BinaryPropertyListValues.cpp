/*
 * Turns the bytes of a binary property list into a tree of document-layer values. The reader
 * places and bounds each object, while a decoder recurses from the top object, branches on the
 * marker's high bits and keeps each result by object number. An object that can't be decoded gives
 * null, and a container with such an item gives null too, so the caller gets a whole tree or
 * nothing. The decoder owns one reference to each value it made and drops them when it goes, so
 * the result is retained for the caller first.
 */
#include "toolbox/BinaryPropertyListValues.h"

#include "platform/PropertyListData.h"
#include "toolbox/BinaryPropertyListReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>

using namespace platform;

namespace {

// Walks the objects from the top one. Every decoded object is kept by number, so a list whose references
// share subtrees costs one value per object, however often they are named; the in-progress mark catches
// a container that leads back to itself.
class CValueDecoder
{
public:
    explicit CValueDecoder(const CBinaryPropertyListReader& reader) : mReader(reader) {}
    ~CValueDecoder()
    {
        // Containers retain their items, so the values of a returned tree outlive this release.
        // Null entries are objects that failed.
        for (auto& [number, value] : mDecoded)
            if (value != nullptr)
                value->release();
    }

    // A borrowed value (the decoder keeps its reference), or null.
    CPLValue* decode(UInt64 objectNumber, UInt32 depth)
    {
        // A failed object also stays in the map as null, so a second reference to it fails without
        // another try.
        auto found = mDecoded.find(objectNumber);
        if (found != mDecoded.end())
            return found->second; // null while in progress: a cycle
        // This bounds the recursion: the top object has depth 0, so depth 512 still decodes and
        // 513 is refused. The lookup comes first, so an object already decoded is accepted at a
        // greater depth too.
        if (depth > kMaxBinaryPropertyListDepth)
            return nullptr;
        // The mark must stand before the recursion. An array that names itself then finds null and
        // fails at once, instead of descending to the depth limit.
        mDecoded.emplace(objectNumber, nullptr);
        CPLValue* value = decodeObject(objectNumber, depth);
        // Looked up again by number, because the nested decodes insert entries and a rehash
        // invalidates iterators.
        mDecoded[objectNumber] = value;
        return value;
    }

private:
    CPLValue* decodeObject(UInt64 objectNumber, UInt32 depth)
    {
        UInt8 marker;
        UInt64 offset;
        if (!mReader.readMarker(objectNumber, marker, offset))
            return nullptr;
        switch (marker & kBinaryPropertyListKindMask) {
        case 0x00:
            // Other markers share these high bits, so the whole marker is compared. The retain
            // gives the map a reference it can release later, as with the created values.
            if (marker == kBinaryPropertyListMarkerFalse || marker == kBinaryPropertyListMarkerTrue)
                return CPLBoolean::get(marker == kBinaryPropertyListMarkerTrue)->retain();
            return nullptr;
        case kBinaryPropertyListMarkerInteger:
            return decodeInteger(marker, offset);
        case 0x20:
            return decodeReal(marker, offset);
        case 0x30:
            return decodeDate(marker, offset);
        case kBinaryPropertyListMarkerData: {
            UInt64 count, body;
            // The count is checked against the objects' end before anything is allocated, so a
            // count larger than the list fails here.
            if (!mReader.readSized(objectNumber, kBinaryPropertyListMarkerData, 1, count, body))
                return nullptr;
            return CPLData::create(mReader.getBytes() + body, size_t(count));
        }
        case kBinaryPropertyListMarkerASCIIString:
        case kBinaryPropertyListMarkerUTF16String:
            return decodeString(objectNumber, marker & kBinaryPropertyListKindMask);
        case kBinaryPropertyListMarkerArray:
            return decodeArray(objectNumber, depth);
        case kBinaryPropertyListMarkerDictionary:
            return decodeDictionary(objectNumber, depth);
        default:
            // Null, identifiers and sets have no value in the document layer.
            return nullptr;
        }
    }

    CPLValue* decodeInteger(UInt8 marker, UInt64 offset)
    {
        // The low bits are the power of two of the width: 3 gives 8 bytes. One byte 0xFF therefore
        // reads as 255, while eight such bytes read as -1.
        UInt32 exponent = marker & kBinaryPropertyListCountMask;
        if (exponent > 4)
            return nullptr;
        UInt32 width = UInt32(1) << exponent;
        UInt64 value;
        // A 16-byte integer holds values beyond SInt64 in its upper half; the lower 8 bytes are the value
        // as far as a number of the document layer can keep it.
        UInt64 low = offset + 1 + ((width == 16) ? 8 : 0);
        // The whole width must lie inside the objects, even where only half is used. For a 16-byte
        // integer at offset 100 the range is 101 to 116 and the value comes from 109 to 116.
        if ((mReader.getRange(offset + 1, width) == nullptr) ||
            !mReader.readUnsigned(low, std::min(width, 8u), value))
            return nullptr;
        // 1, 2 and 4 bytes are unsigned, 8 bytes signed.
        return CPLNumber::create(SInt64(value));
    }

    CPLValue* decodeReal(UInt8 marker, UInt64 offset)
    {
        UInt64 bits;
        if (marker == kBinaryPropertyListMarkerFloat32) {
            if (!mReader.readUnsigned(offset + 1, 4, bits))
                return nullptr;
            // The bits are reinterpreted, not converted: 0x3FC00000 gives 1.5.
            return CPLNumber::create(std::bit_cast<Float32>(UInt32(bits)));
        }
        if (marker == kBinaryPropertyListMarkerFloat64) {
            if (!mReader.readUnsigned(offset + 1, 8, bits))
                return nullptr;
            return CPLNumber::create(std::bit_cast<Float64>(bits));
        }
        return nullptr;
    }

    CPLValue* decodeDate(UInt8 marker, UInt64 offset)
    {
        UInt64 bits;
        if ((marker != kBinaryPropertyListMarkerDate) || !mReader.readUnsigned(offset + 1, 8, bits))
            return nullptr;
        return CPLDate::create(std::bit_cast<Float64>(bits));
    }

    CPLValue* decodeString(UInt64 objectNumber, UInt8 kind)
    {
        bool ascii = (kind == kBinaryPropertyListMarkerASCIIString);
        UInt64 count, body;
        // The count is in characters, not bytes: a count of 3 needs 3 bytes as ASCII and 6 as
        // UTF-16.
        if (!mReader.readSized(objectNumber, kind, ascii ? 1 : 2, count, body))
            return nullptr;
        const UInt8* bytes = mReader.getBytes() + body;
        std::u16string text(size_t(count), u'\0');
        // Zero bytes are kept as characters and don't end the string here. UTF-16 units have their
        // high byte first, so 0x20 0xAC gives U+20AC.
        for (UInt64 i = 0; i < count; i++) {
            if (ascii) {
                // Not ASCII: the list was written in some other encoding than it claims.
                if (bytes[i] >= 0x80)
                    return nullptr;
                text[i] = bytes[i];
            } else
                text[i] = char16_t((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        }
        return CPLString::create(text);
    }

    CPLValue* decodeArray(UInt64 objectNumber, UInt32 depth)
    {
        UInt64 count, references;
        if (!mReader.readContainer(objectNumber, kBinaryPropertyListMarkerArray, count, references))
            return nullptr;
        // The holder takes over the new array's reference, so the early return on a bad item lets
        // go of the half-filled array.
        TPLRef<CPLArray> array = TPLRef<CPLArray>::adopt(CPLArray::create(true, UInt32(count)));
        for (UInt64 i = 0; i < count; i++) {
            // The item is borrowed from the map, and the array retains it for itself.
            CPLValue* item = decode(mReader.readReference(references, i), depth + 1);
            if (item == nullptr)
                return nullptr;
            array->append(item);
        }
        return array.detach();
    }

    CPLValue* decodeDictionary(UInt64 objectNumber, UInt32 depth)
    {
        UInt64 count, references;
        if (!mReader.readContainer(objectNumber, kBinaryPropertyListMarkerDictionary, count, references))
            return nullptr;
        TPLRef<CPLDictionary> dictionary =
            TPLRef<CPLDictionary>::adopt(CPLDictionary::create(true, UInt32(count)));
        for (UInt64 i = 0; i < count; i++) {
            // All key references come before the value references: with a count of 3, key 1 is
            // reference 1 and its value is reference 4.
            CPLValue* key = decode(mReader.readReference(references, i), depth + 1);
            CPLValue* value = decode(mReader.readReference(references, count + i), depth + 1);
            // The type has to be checked before the cast below, which checks nothing itself.
            if ((key == nullptr) || (key->getType() != EPLType::kString) || (value == nullptr))
                return nullptr;
            dictionary->setValue(static_cast<CPLString*>(key), value);
        }
        return dictionary.detach();
    }

    const CBinaryPropertyListReader& mReader;
    // No entry means not yet visited, null means in progress or failed, and anything else is a
    // value with one reference owned here.
    std::unordered_map<UInt64, CPLValue*> mDecoded;
};

} // namespace

CPLValue* createPropertyListFromBinaryData(const UInt8* bytes, UInt64 length, SInt64& errorCode)
{
    CBinaryPropertyListReader reader;
    CPLValue* value = nullptr;
    if (reader.open(bytes, length)) {
        CValueDecoder decoder(reader);
        // The value is only borrowed from the decoder, which releases it at the end of this block,
        // so the retain must happen inside the block.
        value = decoder.decode(reader.getTopObject(), 0);
        if (value != nullptr)
            value->retain();
    }
    errorCode = (value != nullptr) ? 0 : kPropertyListReadCorruptError;
    return value;
}

CPLValue* createPropertyListFromAnyData(const void* bytes, size_t length, SInt64& errorCode)
{
    const UInt8* data = static_cast<const UInt8*>(bytes);
    // Null bytes skip the header test and go to the XML reader with everything else that isn't
    // binary.
    if ((data != nullptr) && CBinaryPropertyListReader::hasHeader(data, length))
        return createPropertyListFromBinaryData(data, length, errorCode);
    return createPropertyListFromData(bytes, length, errorCode);
}
