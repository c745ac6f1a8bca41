/*
 * Checks the reader of binary property lists against files assembled byte by byte, damaged ones
 * included, and one written by Python's plistlib. Every test but the Python one gets object
 * numbers from a builder, uses them as references, and passes the built bytes to the fixture's
 * read(). That writes them to a new file in a temporary folder, maps it, and returns the
 * dictionary with a result code and the captured log. A broken structure fails the whole file with
 * an empty dictionary, while a broken value makes only its own key read as absent or 0.
 */
#include "toolbox/CBinaryPropertyList.h"

#include "../BinaryPropertyListBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Builder = CBinaryPropertyListBuilder;

class BinaryPropertyList : public testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/bplist-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        mFolder = folder;
    }
    void TearDown() override { std::system(("rm -rf '" + mFolder + "'").c_str()); }

    // Gives each list a new name, list0.plist, list1.plist and so on, so a second read in one test
    // can't overwrite a file that an earlier dictionary may still have mapped.
    CFile writeFile(const Bytes& bytes)
    {
        std::string path = mFolder + "/list" + std::to_string(mCount++) + ".plist";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the file is handed on for reading.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return CFile(CFilesystemPath(CString(path)));
    }
    // Reads through a mapped source; the log lines written meanwhile are kept in mLog.
    CDictionary read(const Bytes& bytes, ResultCode& result)
    {
        // gtest allows one capture of stdout at a time, so this has to be paired with
        // GetCapturedStdout before the next read. Only what dictionaryFrom prints is kept, not the
        // output of later lookups.
        testing::internal::CaptureStdout();
        CDictionary dictionary = CBinaryPropertyList::dictionaryFrom(
            CByteParceller(new CMappedFileDataSource(writeFile(bytes))), result);
        mLog = testing::internal::GetCapturedStdout();
        return dictionary;
    }

    std::string mFolder;
    std::string mLog;
    int mCount = 0;
};

// Objects 0 and 1 are the key "k" and the value true (marker 0x09), and object 2 is the dictionary
// holding them, so 3 is the first object number that doesn't exist.
Bytes sSmallList()
{
    Builder builder;
    UInt64 key = builder.addASCII("k");
    UInt64 value = builder.add({0x09});
    return builder.build(builder.addDictionary({key}, {value}));
}

// All cases end in the same error code, so the log text is what proves which check refused the
// file.
TEST_F(BinaryPropertyList, RefusesFilesItCannotRead)
{
    Builder arrayTop;
    Bytes topArray = arrayTop.build(arrayTop.addArray({arrayTop.addASCII("x")}));
    Bytes small = sSmallList();
    Bytes wrongHeader = small;
    wrongHeader[7] = '1';

    // Builds a new list on each call, so a case has just one damaged trailer field. The width is
    // the size of that field in bytes.
    auto withTrailer = [](size_t field, UInt64 value, UInt32 width) {
        Bytes bytes = sSmallList();
        Builder::setTrailerField(bytes, field, value, width);
        return bytes;
    };
    // An 8-byte header and a 32-byte trailer make 40 bytes the least a file can have, so 39 fails
    // by size alone. The count of 2^60 objects asks for an offset table far larger than the file.
    struct SCase
    {
        const char* name;
        Bytes bytes;
        const char* activity;
    } cases[] = {
        {"39 bytes", Bytes(small.begin(), small.begin() + 39), "checking data source size"},
        {"header", wrongHeader, "validating header"},
        {"top array", topArray, "top object is not a dictionary"},
        {"offset size 0", withTrailer(Builder::kOffsetIntSizeFromEnd, 0, 1), "validating trailer"},
        {"reference size 9", withTrailer(Builder::kObjectRefSizeFromEnd, 9, 1), "validating trailer"},
        {"no objects", withTrailer(Builder::kNumObjectsFromEnd, 0, 8), "validating trailer"},
        {"huge object count", withTrailer(Builder::kNumObjectsFromEnd, UInt64(1) << 60, 8),
         "validating trailer"},
        {"top beyond count", withTrailer(Builder::kTopObjectFromEnd, 3, 8), "validating trailer"},
        {"table in the trailer", withTrailer(Builder::kOffsetTableOffsetFromEnd, 50, 8),
         "validating trailer"},
        {"table before the header ends", withTrailer(Builder::kOffsetTableOffsetFromEnd, 4, 8),
         "validating trailer"},
    };
    for (const SCase& c : cases) {
        ResultCode result = kNoError;
        CDictionary dictionary = read(c.bytes, result);
        EXPECT_EQ(result, kBinaryPropertyListUnknownFormatError) << c.name;
        EXPECT_EQ(dictionary.getCount(), 0u) << c.name;
        EXPECT_NE(mLog.find(std::string("when ") + c.activity), std::string::npos) << c.name << ": " << mLog;
    }
}

TEST_F(BinaryPropertyList, DecodesTheValuesItKnows)
{
    Builder builder;
    struct SEntry
    {
        const char* key;
        UInt64 value;
    };
    UInt64 nestedKey = builder.addASCII("inner");
    UInt64 nested = builder.addDictionary({nestedKey}, {builder.add({0x10, 7})});
    UInt64 first = builder.addASCII("first");
    UInt64 greeting = builder.addUTF16(u"h\u00E9!");
    // The high half of a marker is the type and the low half a size: 0x10 to 0x13 are integers of
    // 1, 2, 4 and 8 bytes, 0x22 and 0x23 reals of 4 and 8, all big-endian. So 12 00 01 00 00 is
    // 65536 and 22 3F C0 00 00 is 1.5.
    SEntry entries[] = {
        {"true", builder.add({0x09})},
        {"false", builder.add({0x08})},
        {"byte", builder.add({0x10, 200})},
        {"short", builder.add({0x11, 0xFF, 0xFE})},
        {"int", builder.add({0x12, 0x00, 0x01, 0x00, 0x00})},
        {"long", builder.add({0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"float", builder.add({0x22, 0x3F, 0xC0, 0x00, 0x00})},
        {"double", builder.add({0x23, 0xC0, 0x04, 0, 0, 0, 0, 0, 0})},
        {"text", first},
        {"greeting", greeting},
        {"dictionary", nested},
        {"strings", builder.addArray({first, greeting})},
        {"dictionaries", builder.addArray({nested, nested})},
        {"empty", builder.addArray({})},
        {"data", builder.add({0x42, 1, 2})},
        {"date", builder.add({0x33, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"null", builder.add({0x00})},
        {"uid", builder.add({0x80, 1})},
        {"numbers", builder.addArray({builder.add({0x10, 1})})},
        {"dates", builder.addArray({builder.add({0x33, 0, 0, 0, 0, 0, 0, 0, 0})})},
    };
    // A count above 14 doesn't fit in the marker, so its low half is F and the count follows as an
    // integer: DF 10 14 for 20 entries. All key references come first, then the value references
    // in the same order.
    Bytes root = {0xDF, 0x10, UInt8(std::size(entries))};
    for (const SEntry& entry : entries)
        root.push_back(UInt8(builder.addASCII(entry.key)));
    for (const SEntry& entry : entries)
        root.push_back(UInt8(entry.value));

    ResultCode result;
    CDictionary dictionary = read(builder.build(builder.add(root)), result);
    ASSERT_EQ(result, kNoError) << mLog;
    // Pairs whose values can't be read are counted too: the count is 20, though seven of these
    // keys read as absent below.
    EXPECT_EQ(dictionary.getCount(), UInt32(std::size(entries)));

    EXPECT_TRUE(dictionary.getBool(CString("true")));
    EXPECT_FALSE(dictionary.getBool(CString("false"), true));
    EXPECT_EQ(dictionary.getValue(CString("byte")).mKind, SDictionaryValue::kSInt8);
    EXPECT_EQ(dictionary.getSInt8(CString("byte")), -56);
    EXPECT_EQ(dictionary.getSInt16(CString("short")), -2);
    EXPECT_EQ(dictionary.getSInt32(CString("int")), 65536);
    EXPECT_EQ(dictionary.getSInt64(CString("long")), -1);
    EXPECT_EQ(dictionary.getValue(CString("float")).mKind, SDictionaryValue::kFloat32);
    EXPECT_EQ(dictionary.getFloat32(CString("float")), 1.5f);
    EXPECT_EQ(dictionary.getFloat64(CString("double")), -2.5);
    EXPECT_EQ(dictionary.getString(CString("text")).getUTF8String(), "first");
    CString greetingText = dictionary.getString(CString("greeting"));
    EXPECT_EQ(greetingText.getLength(), 3u);
    EXPECT_EQ(greetingText.getUTF8String(), "h\xC3\xA9!");
    EXPECT_EQ(dictionary.getDictionary(CString("dictionary")).getSInt8(CString("inner")), 7);

    TArray<CString> strings = dictionary.getArrayOfStrings(CString("strings"));
    ASSERT_EQ(strings.getCount(), 2u);
    EXPECT_EQ(strings[1].getUTF8String(), "h\xC3\xA9!");
    TArray<CDictionary> dictionaries = dictionary.getArrayOfDictionaries(CString("dictionaries"));
    ASSERT_EQ(dictionaries.getCount(), 2u);
    EXPECT_EQ(dictionaries[1].getSInt8(CString("inner")), 7);

    // What the reader doesn't support, and the empty array, count as absent.
    for (const char* absent : {"empty", "data", "date", "null", "uid", "numbers", "dates", "missing"})
        EXPECT_FALSE(dictionary.contains(CString(absent))) << absent;
    EXPECT_EQ(dictionary.getSInt32(CString("data"), 99), 99);
}

// Compares addresses, not contents: a second lookup has to return the stored value rather than
// decode the object again.
TEST_F(BinaryPropertyList, DecodesEachValueOnce)
{
    ResultCode result;
    CDictionary dictionary = read(sSmallList(), result);
    ASSERT_EQ(result, kNoError);
    const SDictionaryValue* first = &dictionary.getValue(CString("k"));
    EXPECT_EQ(&dictionary.getValue(CString("k")), first);
    EXPECT_TRUE(first->mValue.mBool);
}

TEST_F(BinaryPropertyList, EmptyStringsReadAsEmpty)
{
    // An empty string has no bytes after its marker: nothing to point at, and still a string.
    Builder builder;
    UInt64 ascii = builder.add({0x50});
    UInt64 utf16 = builder.add({0x60});
    UInt64 asciiKey = builder.addASCII("ascii"), utf16Key = builder.addASCII("utf16");
    UInt64 listKey = builder.addASCII("list");
    UInt64 list = builder.addArray({ascii, utf16, builder.addASCII("x")});
    // The fourth key is the empty string object itself, which is also the value of "ascii" and the
    // first item of the list.
    UInt64 top = builder.addDictionary({asciiKey, utf16Key, listKey, ascii}, {ascii, utf16, list, utf16});

    ResultCode result;
    CDictionary dictionary = read(builder.build(top), result);
    ASSERT_EQ(result, kNoError) << mLog;
    EXPECT_EQ(dictionary.getCount(), 4u);
    for (const char* key : {"ascii", "utf16"}) {
        EXPECT_EQ(dictionary.getValue(CString(key)).mKind, SDictionaryValue::kString) << key;
        EXPECT_EQ(dictionary.getString(CString(key), CString("absent")), CString()) << key;
    }
    // The empty key names a value too.
    EXPECT_TRUE(dictionary.contains(CString()));
    TArray<CString> strings = dictionary.getArrayOfStrings(CString("list"));
    ASSERT_EQ(strings.getCount(), 3u);
    EXPECT_EQ(strings[0], CString());
    EXPECT_EQ(strings[1], CString());
    EXPECT_EQ(strings[2].getUTF8String(), "x");
}

// The object numbers stay different while their offsets become equal, so sharing by object number
// alone would still decode the text 40 times.
TEST_F(BinaryPropertyList, OffsetsSharingAStringShareItsText)
{
    // Every value's offset names the one long string: it is decoded once, not once for each offset.
    Builder builder;
    std::string text(1000, 'z');
    Bytes object = {0x5F, 0x11, 0x03, 0xE8};
    object.insert(object.end(), text.begin(), text.end());
    UInt64 shared = builder.add(object);
    const int kCopies = 40;
    std::vector<UInt64> keys;
    for (int i = 0; i < kCopies; i++)
        keys.push_back(builder.addASCII("k" + std::to_string(i)));
    // Null placeholders give every copy an object number and an offset table entry of its own,
    // which is then redirected to the string.
    std::vector<UInt64> copies;
    for (int i = 0; i < kCopies; i++)
        copies.push_back(builder.add({0x00}));
    Bytes root = {0xDF, 0x10, UInt8(kCopies)};
    for (UInt64 key : keys)
        root.push_back(UInt8(key));
    for (UInt64 copy : copies)
        root.push_back(UInt8(copy));
    // The table ends where the 32-byte trailer starts and has one entry per object: 40 keys, 40
    // copies, the string and the root, 82 in all. Entries take two bytes because the long string
    // pushes offsets past 255.
    Bytes bytes = builder.build(builder.add(root));
    // Point each copy's offset table entry (2 bytes wide here) at the shared string's offset.
    size_t table = bytes.size() - 32 - 2 * (copies.size() + keys.size() + 2);
    for (UInt64 copy : copies) {
        bytes[table + 2 * copy] = bytes[table + 2 * shared];
        bytes[table + 2 * copy + 1] = bytes[table + 2 * shared + 1];
    }

    ResultCode result;
    CDictionary dictionary = read(bytes, result);
    ASSERT_EQ(result, kNoError) << mLog;
    const UniChar* first = dictionary.getString(CString("k0")).getUnicodeChars();
    for (int i = 0; i < kCopies; i++) {
        CString value = dictionary.getString(CString(("k" + std::to_string(i)).c_str()));
        EXPECT_EQ(value.getLength(), 1000u) << i;
        EXPECT_EQ(value.getUnicodeChars(), first) << i;
    }
}

TEST_F(BinaryPropertyList, NeverReadsOutsideTheObjects)
{
    // Each damaged value ends the objects, right before the offset table. It reads as absent (the
    // default), or, for an integer whose bytes are cut, as 0; the rest of the file still reads.
    struct SCase
    {
        const char* name;
        // The count 7F FF ... FF is 2^63 - 1, so adding it to a position overflows a signed 64-bit
        // value. The dictionary asks for 0x10000000 pairs, and A2 40 41 names objects 64 and 65 in
        // a file of five.
        Bytes value;
        // 77 stands for absent: it is also the default passed to getSInt64, so a real 0 can't be
        // mistaken for it.
        SInt64 expected;
    } cases[] = {
        {"string longer than the file", {0x5F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 77},
        {"dictionary with too many pairs", {0xDF, 0x12, 0x10, 0x00, 0x00, 0x00}, 77},
        {"array with too many items", {0xAF, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 77},
        {"array of objects that don't exist", {0xA2, 0x40, 0x41}, 77},
        {"count cut by the offset table", {0x5F, 0x13}, 77},
        {"integer cut by the offset table", {0x13, 0x01}, 0},
    };
    for (const SCase& c : cases) {
        Builder builder;
        UInt64 goodKey = builder.addASCII("good"), good = builder.add({0x10, 5}),
               badKey = builder.addASCII("bad");
        // Reserving the number lets the dictionary come before the damaged object, which has to be
        // last so that reading past its end would run into the offset table.
        UInt64 top = builder.reserve();
        UInt64 bad = builder.add(c.value);
        builder.set(top, builder.references(0xD0, {goodKey, badKey}, {good, bad}));

        ResultCode result;
        CDictionary dictionary = read(builder.build(top), result);
        ASSERT_EQ(result, kNoError) << c.name;
        EXPECT_EQ(dictionary.getSInt8(CString("good")), 5) << c.name;
        if (c.expected == 77)
            EXPECT_FALSE(dictionary.contains(CString("bad"))) << c.name;
        else
            EXPECT_EQ(dictionary.getSInt64(CString("bad"), 77), c.expected) << c.name;
    }
}

// The two kinds of damage end differently: a reference in the top dictionary to a missing object
// fails the whole file, while a bad offset costs only the pair that uses it.
TEST_F(BinaryPropertyList, OffsetsAndReferencesOutsideTheFileAreRefused)
{
    Builder builder;
    UInt64 key = builder.addASCII("key");
    UInt64 value = builder.addASCII("value");
    Bytes good = builder.build(builder.addDictionary({key}, {value}));

    // A reference to an object number the file doesn't have.
    Builder dangling;
    UInt64 danglingKey = dangling.addASCII("key");
    UInt64 top = dangling.add(dangling.references(0xD0, {danglingKey}, {200}));
    ResultCode result;
    EXPECT_EQ(read(dangling.build(top), result).getCount(), 0u);
    EXPECT_EQ(result, kBinaryPropertyListUnknownFormatError);

    // An offset pointing into the trailer: the string it names is missing, and so is the pair.
    Bytes badOffset = good;
    // Three objects with one-byte offsets put the table 3 bytes before the trailer, and entry 1
    // belongs to the value string. Its new offset is 4 bytes from the end of the file.
    size_t table = badOffset.size() - 32 - 3;
    badOffset[table + 1] = UInt8(badOffset.size() - 4);
    CDictionary dictionary = read(badOffset, result);
    ASSERT_EQ(result, kNoError);
    EXPECT_FALSE(dictionary.contains(CString("key")));
}

// Following every reference at load time would never end here, so nested dictionaries have to be
// decoded only when asked for.
TEST_F(BinaryPropertyList, ADictionaryHoldingItselfReadsLazily)
{
    Builder builder;
    UInt64 key = builder.addASCII("self");
    UInt64 top = builder.reserve();
    builder.set(top, builder.references(0xD0, {key}, {top}));

    ResultCode result;
    CDictionary dictionary = read(builder.build(top), result);
    ASSERT_EQ(result, kNoError);
    CDictionary inner = dictionary;
    for (int depth = 0; depth < 50; depth++)
        inner = inner.getDictionary(CString("self"));
    EXPECT_EQ(inner.getCount(), 1u);
}

// Checks the reader against an independent writer, and through CFileDataSource instead of the
// mapped source the other tests use.
TEST_F(BinaryPropertyList, ReadsAListWrittenByPython)
{
    std::string path = mFolder + "/python.plist";
    std::string script =
        "import plistlib; plistlib.dump({'name': 'Tr\\u00e4ck', 'rate': 48000, 'gain': -0.5, "
        "'on': True, 'tags': ['a', 'b'], 'nested': {'n': -3}, 'items': [{'x': 1}]}, open('" +
        path + "', 'wb'), fmt=plistlib.FMT_BINARY)";
    // Any failure of the command, not just a missing python3, skips the test.
    if (std::system(("python3 -c \"" + script + "\" 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "python3 is not available";

    ResultCode result;
    CDictionary dictionary = CBinaryPropertyList::dictionaryFrom(
        CByteParceller(new CFileDataSource(CFile(CFilesystemPath(CString(path))))), result);
    ASSERT_EQ(result, kNoError);
    // The literal is split because c is a hex digit, and \xA4c would be read as one escape.
    EXPECT_EQ(dictionary.getString(CString("name")).getUTF8String(), "Tr\xC3\xA4"
                                                                     "ck");
    // Integers read as the signed type of their width: 48000 was written in two bytes.
    EXPECT_EQ(dictionary.getUInt16(CString("rate")), 48000);
    EXPECT_EQ(dictionary.getFloat64(CString("gain")), -0.5);
    EXPECT_TRUE(dictionary.getBool(CString("on")));
    EXPECT_EQ(dictionary.getArrayOfStrings(CString("tags")).getCount(), 2u);
    EXPECT_EQ(dictionary.getDictionary(CString("nested")).getSInt64(CString("n")), -3);
    EXPECT_EQ(dictionary.getArrayOfDictionaries(CString("items"))[0].getSInt8(CString("x")), 1);
}

} // namespace
