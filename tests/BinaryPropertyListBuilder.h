// Builds binary property list files object by object, for tests of the readers: well-formed ones, and
// damaged ones whose trailer, offsets or references are set by hand.
#pragma once

#include "toolbox/Types.h"

#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<UInt8>;

inline void sAppendBigEndian(Bytes& bytes, UInt64 value, UInt32 width)
{
    for (UInt32 i = 0; i < width; i++)
        bytes.push_back(UInt8(value >> (8 * (width - 1 - i))));
}

class CBinaryPropertyListBuilder
{
public:
    explicit CBinaryPropertyListBuilder(UInt32 objectRefSize = 1) : mObjectRefSize(objectRefSize) {}

    UInt64 add(const Bytes& object)
    {
        mObjects.push_back(object);
        return mObjects.size() - 1;
    }
    UInt64 addASCII(const std::string& text)
    {
        Bytes object = {UInt8(0x50 | text.size())};
        object.insert(object.end(), text.begin(), text.end());
        return add(object);
    }
    UInt64 addUTF16(const std::u16string& text)
    {
        Bytes object = {UInt8(0x60 | text.size())};
        for (char16_t unit : text)
            sAppendBigEndian(object, unit, 2);
        return add(object);
    }
    Bytes references(UInt8 marker, std::initializer_list<UInt64> first,
                     std::initializer_list<UInt64> second = {})
    {
        Bytes object = {UInt8(marker | first.size())};
        for (UInt64 reference : first)
            sAppendBigEndian(object, reference, mObjectRefSize);
        for (UInt64 reference : second)
            sAppendBigEndian(object, reference, mObjectRefSize);
        return object;
    }
    UInt64 addArray(std::initializer_list<UInt64> items) { return add(references(0xA0, items)); }
    UInt64 addDictionary(std::initializer_list<UInt64> keys, std::initializer_list<UInt64> values)
    {
        return add(references(0xD0, keys, values));
    }
    // Places a dictionary at a number taken before its contents were added.
    UInt64 reserve() { return add({}); }
    void set(UInt64 number, const Bytes& object) { mObjects[number] = object; }

    // The whole file; the trailer fields can be overridden afterwards through the returned bytes.
    Bytes build(UInt64 topObject) const
    {
        Bytes bytes = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<UInt64> offsets;
        for (const Bytes& object : mObjects) {
            offsets.push_back(bytes.size());
            bytes.insert(bytes.end(), object.begin(), object.end());
        }
        UInt64 tableOffset = bytes.size();
        UInt32 offsetIntSize = (tableOffset <= 0xFF) ? 1 : (tableOffset <= 0xFFFF) ? 2 : 4;
        for (UInt64 offset : offsets)
            sAppendBigEndian(bytes, offset, offsetIntSize);
        bytes.insert(bytes.end(), 6, 0);
        bytes.push_back(UInt8(offsetIntSize));
        bytes.push_back(UInt8(mObjectRefSize));
        sAppendBigEndian(bytes, mObjects.size(), 8);
        sAppendBigEndian(bytes, topObject, 8);
        sAppendBigEndian(bytes, tableOffset, 8);
        return bytes;
    }

    // Positions of the trailer fields, counted back from the end of the file.
    static constexpr size_t kOffsetIntSizeFromEnd = 26;
    static constexpr size_t kObjectRefSizeFromEnd = 25;
    static constexpr size_t kNumObjectsFromEnd = 24;
    static constexpr size_t kTopObjectFromEnd = 16;
    static constexpr size_t kOffsetTableOffsetFromEnd = 8;

    static void setTrailerField(Bytes& bytes, size_t fromEnd, UInt64 value, UInt32 width)
    {
        for (UInt32 i = 0; i < width; i++)
            bytes[bytes.size() - fromEnd + i] = UInt8(value >> (8 * (width - 1 - i)));
    }

private:
    UInt32 mObjectRefSize;
    std::vector<Bytes> mObjects;
};
