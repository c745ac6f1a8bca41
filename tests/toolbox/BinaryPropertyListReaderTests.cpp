// The reader's own checks where its callers would not show them: lengths the callers check before, the
// offset table entry past the last object, strings that share or don't share an offset, and whole files.
#include "toolbox/BinaryPropertyListReader.h"

#include "../DamagedBinaryPropertyLists.h"

#include <gtest/gtest.h>

namespace {

using PListBuilder = CBinaryPropertyListBuilder;

TEST(BinaryPropertyListReader, NeedsTheWholeHeaderAndRoomForTheTrailer)
{
    Bytes good = sRootWithValue({0x10, 7});
    EXPECT_TRUE(CBinaryPropertyListReader::hasHeader(good.data(), 8));
    EXPECT_FALSE(CBinaryPropertyListReader::hasHeader(good.data(), 7));

    SBinaryPropertyListTrailer trailer;
    const UInt8* trailerBytes = good.data() + good.size() - 32;
    EXPECT_TRUE(CBinaryPropertyListReader::readTrailer(trailerBytes, good.size(), trailer));
    EXPECT_EQ(trailer.mObjectCount, kDamagedObjectCount);
    EXPECT_EQ(trailer.mTopObject, kDamagedRoot);
    // Lengths that leave no room for the header before the trailer, or for the trailer itself.
    EXPECT_FALSE(CBinaryPropertyListReader::readTrailer(trailerBytes, 39, trailer));
    EXPECT_FALSE(CBinaryPropertyListReader::readTrailer(trailerBytes, 20, trailer));

    CBinaryPropertyListReader reader;
    EXPECT_FALSE(reader.open(good.data(), 39));
    EXPECT_EQ(reader.getObjectOffset(0), CBinaryPropertyListReader::kNoOffset);
    ASSERT_TRUE(reader.open(good.data(), good.size()));
    EXPECT_EQ(reader.getObjectOffset(kDamagedOkKey), 8u);
}

// Trailers of a 1000-byte list, each field at the edge of what the checks allow and one step beyond. Only
// the trailer's bytes are given: its checks need nothing else.
TEST(BinaryPropertyListReader, ChecksEachTrailerFieldAtItsEdge)
{
    struct SCase
    {
        const char* name;
        UInt8 offsetIntSize;
        UInt8 objectRefSize;
        UInt64 objectCount;
        UInt64 topObject;
        UInt64 offsetTableOffset;
        bool valid;
    } cases[] = {
        {"ordinary", 2, 2, 10, 9, 900, true},
        {"offset size 0", 0, 2, 10, 9, 900, false},
        {"offset size 8", 8, 2, 8, 7, 900, true},
        {"offset size 9", 9, 2, 7, 6, 900, false},
        {"reference size 0", 2, 0, 10, 9, 900, false},
        {"reference size 8", 2, 8, 10, 9, 900, true},
        {"reference size 9", 2, 9, 10, 9, 900, false},
        {"no objects", 2, 2, 0, 0, 900, false},
        {"top is the last object", 2, 2, 10, 9, 900, true},
        {"top is past the last object", 2, 2, 10, 10, 900, false},
        {"table right after the header", 2, 2, 10, 9, 8, true},
        {"table inside the header", 2, 2, 10, 9, 7, false},
        {"table ending at the trailer", 2, 2, 10, 9, 1000 - 32 - 20, true},
        {"table one byte into the trailer", 2, 2, 10, 9, 1000 - 32 - 19, false},
        {"table starting at the trailer", 2, 2, 1, 0, 1000 - 32, false},
        {"table starting in the trailer", 2, 2, 1, 0, 1000 - 31, false},
        {"table past the end", 2, 2, 1, 0, 2000, false},
        {"count whose table size wraps", 8, 2, UInt64(1) << 61, 0, 900, false},
        // A reference of one byte reaches 256 objects, so a list of more can't have been written so.
        {"every object reachable by one-byte references", 1, 1, 256, 255, 600, true},
        {"more objects than one-byte references reach", 1, 1, 257, 256, 600, false},
    };
    for (const SCase& c : cases) {
        Bytes bytes(6, 0);
        bytes.push_back(c.offsetIntSize);
        bytes.push_back(c.objectRefSize);
        sAppendBigEndian(bytes, c.objectCount, 8);
        sAppendBigEndian(bytes, c.topObject, 8);
        sAppendBigEndian(bytes, c.offsetTableOffset, 8);
        SBinaryPropertyListTrailer trailer;
        EXPECT_EQ(CBinaryPropertyListReader::readTrailer(bytes.data(), 1000, trailer), c.valid) << c.name;
    }
}

TEST(BinaryPropertyListReader, OpensOnlyWhatHasTheHeader)
{
    Bytes bytes = sRootWithValue({0x10, 7});
    bytes[6] = '1';
    CBinaryPropertyListReader reader;
    EXPECT_FALSE(reader.open(bytes.data(), bytes.size()));
    EXPECT_EQ(reader.getObjectOffset(kDamagedRoot), CBinaryPropertyListReader::kNoOffset);
}

TEST(BinaryPropertyListReader, PlacesNothingOutsideTheObjects)
{
    Bytes bytes = sRootWithValue({0x10, 7});
    UInt64 table = sTrailerValue(bytes, PListBuilder::kOffsetTableOffsetFromEnd);
    sSetOffset(bytes, kDamagedOk, 7);
    sSetOffset(bytes, kDamagedValue, table);
    CBinaryPropertyListReader reader;
    ASSERT_TRUE(reader.open(bytes.data(), bytes.size()));
    EXPECT_EQ(reader.getObjectOffset(kDamagedOkKey), 8u);
    EXPECT_EQ(reader.getObjectOffset(kDamagedOk), CBinaryPropertyListReader::kNoOffset);
    EXPECT_EQ(reader.getObjectOffset(kDamagedValue), CBinaryPropertyListReader::kNoOffset);

    // Ranges: up to the table's start, and none that starts beyond it, however short.
    EXPECT_NE(reader.getRange(table - 2, 2), nullptr);
    EXPECT_EQ(reader.getRange(table - 2, 3), nullptr);
    EXPECT_NE(reader.getRange(table, 0), nullptr);
    EXPECT_EQ(reader.getRange(table + 1, 0), nullptr);
    EXPECT_EQ(reader.getRange(~UInt64(0), 2), nullptr);
    UInt64 value = 0;
    EXPECT_FALSE(reader.readUnsigned(table - 1, 2, value));
    EXPECT_TRUE(reader.readUnsigned(table - 2, 2, value));
    EXPECT_EQ(value, 0x1007u);
}

TEST(BinaryPropertyListReader, AcceptsTheWidestSizesAndTheFullestTable)
{
    // Offsets and references of 8 bytes, and a table that ends right where the trailer begins.
    Bytes bytes = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xD0};
    sAppendBigEndian(bytes, 8, 8);
    bytes.insert(bytes.end(), 6, 0);
    bytes.push_back(8);
    bytes.push_back(8);
    sAppendBigEndian(bytes, 1, 8);
    sAppendBigEndian(bytes, 0, 8);
    sAppendBigEndian(bytes, 9, 8);
    CBinaryPropertyListReader reader;
    ASSERT_TRUE(reader.open(bytes.data(), bytes.size()));
    UInt64 count, references;
    EXPECT_TRUE(reader.readContainer(0, kBinaryPropertyListMarkerDictionary, count, references));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(
        CBinaryPropertyListReader::isWhole(bytes.data(), bytes.data() + bytes.size() - 32, bytes.size()));
}

TEST(BinaryPropertyListReader, NoObjectBeyondTheTable)
{
    // With 8-byte offsets and 1-byte references, the entry after the last one would be the trailer's first
    // 8 bytes, which read as the offset 0x0801: a place inside these objects.
    Bytes bytes = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0x5F, 0x11, 0x10, 0x00};
    bytes.insert(bytes.end(), 0x1000, 'x');
    UInt64 top = bytes.size();
    bytes.push_back(0xD0);
    UInt64 table = bytes.size();
    sAppendBigEndian(bytes, 8, 8);
    sAppendBigEndian(bytes, top, 8);
    bytes.insert(bytes.end(), 6, 0);
    bytes.push_back(8);
    bytes.push_back(1);
    sAppendBigEndian(bytes, 2, 8);
    sAppendBigEndian(bytes, 1, 8);
    sAppendBigEndian(bytes, table, 8);

    CBinaryPropertyListReader reader;
    ASSERT_TRUE(reader.open(bytes.data(), bytes.size()));
    EXPECT_EQ(reader.getObjectOffset(1), top);
    EXPECT_EQ(reader.getObjectOffset(2), CBinaryPropertyListReader::kNoOffset);
    UInt8 marker;
    UInt64 offset;
    EXPECT_FALSE(reader.readMarker(2, marker, offset));
}

TEST(BinaryPropertyListReader, DecodesEachStringOffsetOnce)
{
    // Objects 0-2 are strings at rising offsets; 3 repeats 1's offset, 4 names 0's, out of order, and 5
    // names a string that only it names, also out of order.
    PListBuilder builder;
    builder.addASCII("first");
    builder.addASCII("second");
    builder.addUTF16(u"third");
    builder.add({0x00});
    builder.add({0x00});
    builder.add({0x00});
    Bytes bytes = builder.build(0);
    sSetOffset(bytes, 3, 8 + 6);
    sSetOffset(bytes, 4, 8);
    sSetOffset(bytes, 5, 8 + 6 + 7);

    CBinaryPropertyListReader reader;
    ASSERT_TRUE(reader.open(bytes.data(), bytes.size()));
    reader.decodeStrings();
    ASSERT_NE(reader.getString(3), nullptr);
    EXPECT_EQ(reader.getString(3), reader.getString(1));
    EXPECT_EQ(reader.getString(4), reader.getString(0));
    EXPECT_EQ(reader.getString(5), reader.getString(2));
    EXPECT_EQ(reader.getString(0)->getUTF8String(), "first");
    EXPECT_EQ(reader.getString(1)->getUTF8String(), "second");
    EXPECT_EQ(reader.getString(2)->getUTF8String(), "third");
    EXPECT_EQ(reader.getString(6), nullptr);
}

TEST(BinaryPropertyListReader, AWholeFileEndsWithItsTableAndTrailer)
{
    Bytes good = sRootWithValue({0x10, 7});
    auto whole = [](const Bytes& bytes) {
        // Shorter lists have no trailer to point at; the length alone refuses them.
        const UInt8* trailer = bytes.data() + ((bytes.size() >= 32) ? bytes.size() - 32 : 0);
        return CBinaryPropertyListReader::isWhole(bytes.data(), trailer, bytes.size());
    };
    EXPECT_TRUE(whole(good));

    // A byte more or less between the table and the trailer.
    Bytes longer = good;
    longer.insert(longer.end() - 32, 0);
    Bytes shorter = sWithTrailerField(good, PListBuilder::kOffsetTableOffsetFromEnd,
                                      sTrailerValue(good, PListBuilder::kOffsetTableOffsetFromEnd) + 1, 8);
    shorter.erase(shorter.end() - 33);
    Bytes header = good;
    header[0] = 'B';
    for (const Bytes* bytes : {&longer, &shorter, &header})
        EXPECT_FALSE(whole(*bytes));
    // Nor is any list whose trailer or length is damaged.
    for (const SDamagedPropertyList& list : damagedPropertyLists())
        for (const char* damage : {"truncated-", "offset-size-", "reference-size-", "object-count-",
                                   "top-object-", "offset-table-", "shorter-", "header-", "wrong-"})
            if (list.name.starts_with(damage)) {
                EXPECT_FALSE(whole(list.bytes)) << list.name;
            }
}

} // namespace
