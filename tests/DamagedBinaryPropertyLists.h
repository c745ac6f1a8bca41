// Damaged binary property lists, one damage each, for the regression tests of every reader. The files of
// fuzz/corpus/bplist/ are these, each named by its damage (BRINDLEWOOD_BPLIST_CORPUS is that folder), so
// a fuzz target can start from them; the toolbox tests check that the folder still holds them all.
//
// Most lists are a root {"ok": 5, "v": value} whose value is written last, right before the offset table:
// a count or length that claims one byte more than the value has runs into the table, so a bounds check
// that lets one byte too many through reads table bytes into the value.
#pragma once

#include "BinaryPropertyListBuilder.h"

#include <string>
#include <vector>

struct SDamagedPropertyList
{
    std::string name;
    Bytes bytes;
};

// Object numbers of the lists made by sRootWithValue.
constexpr UInt64 kDamagedOkKey = 0; // the string "ok"
constexpr UInt64 kDamagedOk = 1;    // the integer 5
constexpr UInt64 kDamagedValueKey = 2;
constexpr UInt64 kDamagedRoot = 3;
constexpr UInt64 kDamagedValue = 4;
constexpr UInt64 kDamagedObjectCount = 5;

// The root {"ok": 5, "v": value}; the value's bytes are the last object.
inline Bytes sRootWithValue(const Bytes& value)
{
    CBinaryPropertyListBuilder builder;
    builder.addASCII("ok");
    builder.add({0x10, 5});
    builder.addASCII("v");
    UInt64 root = builder.reserve();
    UInt64 object = builder.add(value);
    builder.set(root, builder.references(0xD0, {kDamagedOkKey, kDamagedValueKey}, {kDamagedOk, object}));
    return builder.build(root);
}

// A trailer field (counted back from the end of the file, as the builder's constants are).
inline UInt64 sTrailerValue(const Bytes& bytes, size_t fromEnd, UInt32 width = 8)
{
    UInt64 value = 0;
    for (UInt32 i = 0; i < width; i++)
        value = (value << 8) | bytes[bytes.size() - fromEnd + i];
    return value;
}

// Sets the offset table's entry of an object.
inline void sSetOffset(Bytes& bytes, UInt64 objectNumber, UInt64 offset)
{
    UInt32 width = UInt32(sTrailerValue(bytes, CBinaryPropertyListBuilder::kOffsetIntSizeFromEnd, 1));
    size_t entry = size_t(sTrailerValue(bytes, CBinaryPropertyListBuilder::kOffsetTableOffsetFromEnd)) +
                   size_t(objectNumber) * width;
    for (UInt32 i = 0; i < width; i++)
        bytes[entry + i] = UInt8(offset >> (8 * (width - 1 - i)));
}

inline Bytes sWithTrailerField(Bytes bytes, size_t fromEnd, UInt64 value, UInt32 width)
{
    CBinaryPropertyListBuilder::setTrailerField(bytes, fromEnd, value, width);
    return bytes;
}

inline Bytes sWithOffset(Bytes bytes, UInt64 objectNumber, UInt64 offset)
{
    sSetOffset(bytes, objectNumber, offset);
    return bytes;
}

// A sized marker whose count is the integer 2^62 after it.
inline Bytes sHugeCount(UInt8 marker)
{
    return {UInt8(marker | 0x0F), 0x13, 0x40, 0, 0, 0, 0, 0, 0, 0};
}

inline std::vector<SDamagedPropertyList> damagedPropertyLists()
{
    using Builder = CBinaryPropertyListBuilder;
    const Bytes good = sRootWithValue({0x10, 7});
    const UInt64 size = good.size();
    const UInt64 table = sTrailerValue(good, Builder::kOffsetTableOffsetFromEnd);
    // Cut inside its objects or its offset table, a list long enough for a trailer ends in bytes that are
    // not one.
    Bytes text = {0x5F, 0x10, 48};
    text.insert(text.end(), 48, 'x');
    const Bytes longer = sRootWithValue(text);
    const UInt64 longerTable = sTrailerValue(longer, Builder::kOffsetTableOffsetFromEnd);

    std::vector<SDamagedPropertyList> lists = {
        // Cut short.
        {"header-only", Bytes(good.begin(), good.begin() + 8)},
        {"truncated-header", Bytes(good.begin(), good.begin() + 5)},
        {"shorter-than-header-and-trailer", Bytes(good.begin(), good.begin() + 39)},
        {"truncated-inside-object", Bytes(longer.begin(), longer.begin() + longerTable - 20)},
        {"truncated-offset-table", Bytes(longer.begin(), longer.begin() + longerTable + 2)},
        {"truncated-trailer", Bytes(good.begin(), good.end() - 1)},
        {"wrong-version", [&] {
             Bytes bytes = good;
             bytes[7] = '1';
             return bytes;
         }()},

        // The trailer.
        {"offset-size-0", sWithTrailerField(good, Builder::kOffsetIntSizeFromEnd, 0, 1)},
        {"offset-size-9", sWithTrailerField(good, Builder::kOffsetIntSizeFromEnd, 9, 1)},
        {"reference-size-0", sWithTrailerField(good, Builder::kObjectRefSizeFromEnd, 0, 1)},
        {"reference-size-9", sWithTrailerField(good, Builder::kObjectRefSizeFromEnd, 9, 1)},
        {"object-count-0", sWithTrailerField(good, Builder::kNumObjectsFromEnd, 0, 8)},
        {"object-count-2-to-the-62", sWithTrailerField(good, Builder::kNumObjectsFromEnd, UInt64(1) << 62, 8)},
        {"object-count-overlapping-trailer",
         sWithTrailerField(good, Builder::kNumObjectsFromEnd, kDamagedObjectCount + 1, 8)},
        {"top-object-equal-to-count",
         sWithTrailerField(good, Builder::kTopObjectFromEnd, kDamagedObjectCount, 8)},
        {"top-object-huge", sWithTrailerField(good, Builder::kTopObjectFromEnd, UInt64(1) << 63, 8)},
        {"offset-table-inside-header", sWithTrailerField(good, Builder::kOffsetTableOffsetFromEnd, 7, 8)},
        {"offset-table-past-end", sWithTrailerField(good, Builder::kOffsetTableOffsetFromEnd, size, 8)},
        {"offset-table-overlapping-trailer",
         sWithTrailerField(good, Builder::kOffsetTableOffsetFromEnd, table + 1, 8)},
        {"offset-table-offset-huge", sWithTrailerField(good, Builder::kOffsetTableOffsetFromEnd, ~UInt64(0), 8)},

        // The root.
        {"root-offset-into-trailer", sWithOffset(good, kDamagedRoot, size - 10)},
        {"root-offset-into-offset-table", sWithOffset(good, kDamagedRoot, table)},
        {"root-offset-inside-header", sWithOffset(good, kDamagedRoot, 7)},
        {"root-not-a-dictionary", sWithTrailerField(good, Builder::kTopObjectFromEnd, kDamagedOkKey, 8)},
        {"offsets-all-at-one-string", [&] {
             Bytes bytes = good;
             for (UInt64 i = 0; i < kDamagedObjectCount; i++)
                 sSetOffset(bytes, i, 8);
             return bytes;
         }()},
        {"root-count-2-to-the-62", [] {
             Builder builder;
             builder.addASCII("ok");
             return builder.build(builder.add(sHugeCount(0xD0)));
         }()},
        {"root-one-reference-short", [] {
             Builder builder;
             builder.addASCII("ok");
             builder.add({0x10, 5});
             // Two pairs need four references.
             return builder.build(builder.add({0xD2, 0, 0, 1}));
         }()},

        // Counts and lengths of the value.
        {"string-count-2-to-the-62", sRootWithValue(sHugeCount(0x50))},
        {"string-one-byte-short", sRootWithValue({0x53, 'a', 'b'})},
        {"utf16-count-2-to-the-62", sRootWithValue(sHugeCount(0x60))},
        {"utf16-one-byte-short", sRootWithValue({0x62, 0, 'a', 0})},
        {"data-count-2-to-the-62", sRootWithValue(sHugeCount(0x40))},
        {"data-one-byte-short", sRootWithValue({0x43, 1, 2})},
        {"array-count-2-to-the-62", sRootWithValue(sHugeCount(0xA0))},
        {"array-one-reference-short", sRootWithValue({0xA3, UInt8(kDamagedOkKey), UInt8(kDamagedOkKey)})},
        {"dictionary-count-2-to-the-62", sRootWithValue(sHugeCount(0xD0))},
        {"dictionary-one-reference-short",
         sRootWithValue({0xD2, UInt8(kDamagedOkKey), UInt8(kDamagedOkKey), UInt8(kDamagedOk)})},
        {"count-marker-cut", sRootWithValue({0x5F})},
        {"count-one-byte-short", sRootWithValue({0x5F, 0x11, 0x00})},
        {"integer-one-byte-short", sRootWithValue({0x13, 1, 2, 3, 4, 5, 6, 7})},
        {"float64-one-byte-short", sRootWithValue({0x23, 0x40, 1, 2, 3, 4, 5, 6})},
        {"float32-one-byte-short", sRootWithValue({0x22, 0x40, 1, 2})},

        // References and offsets of the value.
        {"array-reference-past-last-object", sRootWithValue({0xA1, UInt8(kDamagedObjectCount)})},
        {"dictionary-reference-past-last-object",
         sRootWithValue({0xD1, UInt8(kDamagedOkKey), UInt8(kDamagedObjectCount)})},
        {"value-offset-into-trailer", sWithOffset(good, kDamagedValue, size - 10)},
        {"value-offset-into-offset-table", sWithOffset(good, kDamagedValue, table)},
        {"value-offset-inside-header", sWithOffset(good, kDamagedValue, 7)},
        {"value-offset-past-end", sWithOffset(good, kDamagedValue, size + 1)},

        // Markers no reader knows.
        {"marker-0x01", sRootWithValue({0x01, 0x41, 0x42})},
        {"marker-0x70", sRootWithValue({0x70, 0x41, 0x42})},
        {"marker-0x9A", sRootWithValue({0x9A, 0x41, 0x42})},
        {"marker-0xB3", sRootWithValue({0xB3, 0x41, 0x42})},
        {"marker-0xC1", sRootWithValue({0xC1, 0x41, 0x42})},
        {"marker-0xE0", sRootWithValue({0xE0, 0x41, 0x42})},
        {"marker-0xFF", sRootWithValue({0xFF, 0x41, 0x42})},

        // Containers that contain themselves.
        {"dictionary-containing-itself", [] {
             Builder builder;
             builder.addASCII("ok");
             builder.add({0x10, 5});
             builder.addASCII("v");
             UInt64 root = builder.reserve();
             builder.set(root, builder.references(0xD0, {kDamagedOkKey, kDamagedValueKey}, {kDamagedOk, root}));
             return builder.build(root);
         }()},
        {"array-containing-itself", sRootWithValue({0xA1, UInt8(kDamagedValue)})},
        {"dictionary-containing-itself-through-array", [] {
             Builder builder;
             builder.addASCII("ok");
             builder.add({0x10, 5});
             builder.addASCII("v");
             UInt64 root = builder.reserve();
             UInt64 dictionary = builder.reserve();
             UInt64 array = builder.addArray({dictionary});
             builder.set(dictionary, builder.references(0xD0, {kDamagedOkKey}, {array}));
             builder.set(root, builder.references(0xD0, {kDamagedOkKey, kDamagedValueKey}, {kDamagedOk, dictionary}));
             return builder.build(root);
         }()},
        {"three-dictionary-cycle", [] {
             Builder builder;
             builder.addASCII("ok");
             builder.add({0x10, 5});
             builder.addASCII("v");
             UInt64 root = builder.reserve();
             UInt64 first = builder.reserve(), second = builder.reserve(), third = builder.reserve();
             builder.set(first, builder.references(0xD0, {kDamagedOkKey}, {second}));
             builder.set(second, builder.references(0xD0, {kDamagedOkKey}, {third}));
             builder.set(third, builder.references(0xD0, {kDamagedOkKey}, {first}));
             builder.set(root, builder.references(0xD0, {kDamagedOkKey, kDamagedValueKey}, {kDamagedOk, first}));
             return builder.build(root);
         }()},
    };
    return lists;
}
