// Documents from binary property lists: what another writer (Python's plistlib) produces reads back with
// every kind of value, our own binary output reads back as it was written, and lists built to blow up a
// tree walk or to loop are read in one pass or refused.
#include "framework/CArrayX.h"
#include "framework/CDictionaryX.h"
#include "platform/PropertyList.h"

#include "../BinaryPropertyListBuilder.h"
#include "../LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

// The bytes a Python program writes to its standard output; skips the test without python3.
bool sRunPython(const char* script, Bytes& output)
{
    // The script travels in the environment, which the child process inherits. The shell expands
    // the quoted variable once and does not parse the result again, so the quotes, backslashes and
    // newlines in the script reach Python unchanged.
    setenv("BRINDLEWOOD_BPLIST_SCRIPT", script, 1);
    std::FILE* pipe = popen("python3 -c \"$BRINDLEWOOD_BPLIST_SCRIPT\"", "r");
    if (pipe == nullptr)
        return false;
    UInt8 buffer[4096];
    size_t read;
    // The pipe is drained to its end before pclose, so a script with more output than the pipe can
    // hold is not left blocked or cut off.
    while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) != 0)
        output.insert(output.end(), buffer, buffer + read);
    int status = pclose(pipe);
    // Any nonzero exit counts as failure, including the shell's 127 for a command it cannot find.
    // The output may already hold some bytes then, so callers must look at the result first.
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0);
}

// Copies the data into a vector so that EXPECT_EQ compares length and content, zero bytes
// included.
Bytes sDocumentBytes(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    return Bytes(bytes, bytes + data.getLength());
}

CDictionaryX sRead(const Bytes& bytes)
{
    return CDictionaryX(CData(bytes.data(), UInt32(bytes.size())));
}

TEST(BinaryDocument, ReadsEveryKindThatPlistlibWrites)
{
    const char* script = R"(
import datetime, plistlib, sys
shared = ['twice']
d = {
    'text': 'G\u00fcnter \U0001F600', 'ascii': 'plain', 'empty text': '', 'small': 5, 'byte': 200,
    'negative': -7, 'wide': 2**40, 'lowest': -2**63, 'highest': 2**64 - 1, 'real': 0.25, 'yes': True,
    'no': False, 'bytes': b'\x00\x01\xfe\xff', 'date': datetime.datetime(2001, 1, 2, 0, 0, 1),
    'array': [{'a': 1}, 'x', [], 1.5], 'nested': {'inner': {'deep': 'end'}}, 'empty': {},
    'shared': [shared, shared],
}
sys.stdout.buffer.write(plistlib.dumps(d, fmt=plistlib.FMT_BINARY))
)";
    Bytes bytes;
    if (!sRunPython(script, bytes))
        GTEST_SKIP() << "python3 with plistlib is not available";

    CDictionaryX dictionary = sRead(bytes);
    EXPECT_EQ(dictionary.getCount(), 18u);
    EXPECT_EQ(dictionary.getString("text"), CString("G\u00fcnter \U0001F600"));
    EXPECT_EQ(dictionary.getString("ascii"), CString("plain"));
    // An empty string and a missing entry must stay distinct: the key exists, and the getter below
    // must not fall back to its default.
    EXPECT_TRUE(dictionary.containsKey("empty text"));
    EXPECT_EQ(dictionary.getString("empty text", CString("default")), CString());

    struct SInteger
    {
        const char* key;
        SInt64 value;
    };
    // The values exercise different widths and signs. For example, 200 is 0xC8 and would come back
    // as -56 if its single byte were sign-extended, and 2^40 would be lost in 32 bits.
    for (const SInteger& integer : {SInteger{"small", 5}, SInteger{"byte", 200}, SInteger{"negative", -7},
                                    SInteger{"wide", SInt64(1) << 40}, SInteger{"lowest", INT64_MIN}}) {
        EXPECT_EQ(dictionary.getSInt64(integer.key), integer.value) << integer.key;
        EXPECT_FALSE(dictionary.getNumber(integer.key).isFloatType()) << integer.key;
    }
    // Beyond SInt64: the low 64 bits, which the unsigned getter gives back whole.
    EXPECT_EQ(dictionary.getUInt64("highest"), UINT64_MAX);
    EXPECT_TRUE(dictionary.getNumber("real").isFloatType());
    EXPECT_EQ(dictionary.getFloat64("real"), 0.25);
    EXPECT_EQ(dictionary.getValueType("yes"), 0);
    EXPECT_TRUE(dictionary.getBool("yes"));
    // The default is the opposite of the stored value, so a missing entry cannot pass for a stored
    // false.
    EXPECT_FALSE(dictionary.getBool("no", true));
    CData data = dictionary.getData("bytes");
    ASSERT_EQ(data.getLength(), 4u);
    EXPECT_EQ(sDocumentBytes(data), (Bytes{0x00, 0x01, 0xFE, 0xFF}));

    // The raw value is first viewed through the base class. Its null check and type check are
    // ASSERTs because the cast to CPLDate further down is valid only once both hold.
    auto* date = static_cast<const platform::CPLValue*>(dictionary.getRawValue("date"));
    ASSERT_NE(date, nullptr);
    ASSERT_EQ(date->getType(), platform::EPLType::kDate);
    // Absolute time counts seconds from 1 January 2001, 00:00:00 UTC. One day and one second later
    // is 86400 + 1 = 86401.
    EXPECT_EQ(static_cast<const platform::CPLDate*>(date)->getAbsoluteTime(), 86401.0);

    CArrayX array = dictionary.getArray("array");
    ASSERT_EQ(array.getCount(), 4u);
    EXPECT_EQ(array.getDictionaryAtIndex(0).getSInt32("a"), 1);
    EXPECT_EQ(dictionary.getDictionary("nested").getDictionary("inner").getString("deep"), CString("end"));
    EXPECT_EQ(dictionary.getValueType("empty"), 3);
    EXPECT_EQ(dictionary.getDictionary("empty").getCount(), 0u);
    CArrayX shared = dictionary.getArray("shared");
    ASSERT_EQ(shared.getCount(), 2u);
    EXPECT_EQ(shared.getArrayAtIndex(1).getStringAtIndex(0), CString("twice"));
}

TEST(BinaryDocument, OurBinaryOutputReadsBackWithItsKinds)
{
    CDictionaryX inner;
    inner.setString("name", CString("caf\u00e9"));
    CDictionaryX dictionary;
    dictionary.setSInt32("count", -3);
    dictionary.setUInt64("big", UInt64(1) << 50);
    dictionary.setFloat32("gain", 0.5f);
    dictionary.setFloat64("rate", 44100.0);
    dictionary.setBool("on", true);
    // The length is passed explicitly because the second byte is zero.
    dictionary.setData("blob", CData("\x01\x00\x02", 3));
    dictionary.setString("title", CString("Take 1"));
    dictionary.setDictionary("inner", inner);
    CArrayX list;
    list += CString("a");
    list += CString("b");
    dictionary.setArray("list", list);

    CData written = dictionary.getPropertyListData(0);
    ASSERT_GT(written.getLength(), 8u);
    // The capture starts before the read, so anything logged while decoding shows up; a refused
    // list would leave a line here.
    CLogCapture capture;
    CDictionaryX read(written);
    EXPECT_EQ(capture.take(), "");
    // Arrays compare their items by identity, so the dictionaries are compared entry by entry.
    EXPECT_EQ(read.getCount(), dictionary.getCount());
    EXPECT_TRUE(read.getBool("on"));
    EXPECT_EQ(sDocumentBytes(read.getData("blob")), (Bytes{0x01, 0x00, 0x02}));
    EXPECT_EQ(read.getString("title"), CString("Take 1"));
    EXPECT_EQ(read.getFloat32("gain"), 0.5f);
    EXPECT_EQ(read.getSInt32("count"), -3);
    EXPECT_EQ(read.getUInt64("big"), UInt64(1) << 50);
    EXPECT_FALSE(read.getNumber("count").isFloatType());
    EXPECT_TRUE(read.getNumber("gain").isFloatType());
    EXPECT_TRUE(read.getNumber("rate").isFloatType());
    EXPECT_EQ(read.getFloat64("rate"), 44100.0);
    EXPECT_EQ(read.getDictionary("inner").getString("name"), CString("caf\u00e9"));
    EXPECT_EQ(read.getArray("list").getStringAtIndex(1), CString("b"));

    // And once more through the bytes: the same list again.
    CData again = read.getPropertyListData(0);
    // Equal bytes ask for more than equal values: entry order and object layout must also survive
    // the read.
    EXPECT_EQ(sDocumentBytes(again), sDocumentBytes(written));
}

// A chain of arrays each naming the one below twice: a tree walk would visit 2^60 leaves.
TEST(BinaryDocument, SharedSubtreesAreDecodedOnce)
{
    CBinaryPropertyListBuilder builder;
    UInt64 key = builder.addASCII("k");
    UInt64 below = builder.addASCII("leaf");
    // Each round adds one array and doubles the paths to the leaf, so the input stays tiny: sixty
    // arrays, two strings and the root.
    for (int level = 0; level < 60; level++)
        below = builder.addArray({below, below});
    UInt64 root = builder.addDictionary({key}, {below});

    CDictionaryX dictionary = sRead(builder.build(root));
    CArrayX array = dictionary.getArray("k");
    // The outermost of the 60 arrays is already in hand, so 59 steps reach the innermost one,
    // whose items are the leaf strings. Index 1 follows the second reference each time.
    for (int level = 0; level < 59; level++) {
        ASSERT_EQ(array.getCount(), 2u) << level;
        array = array.getArrayAtIndex(1);
    }
    EXPECT_EQ(array.getStringAtIndex(0), CString("leaf"));
}

// Lists no reader can make a tree of: each is refused whole, an empty dictionary and a 'CoFo' line.
TEST(BinaryDocument, LoopsAndOverdeepNestingAreRefused)
{
    struct SCase
    {
        const char* name;
        Bytes bytes;
    };
    std::vector<SCase> cases;
    {
        // An array naming itself from inside a dictionary of the root.
        CBinaryPropertyListBuilder builder;
        UInt64 key = builder.addASCII("k");
        // Reserving gives the array a reference before it has contents. The dictionary can then
        // name it, and set() closes the loop by making the array name that dictionary.
        UInt64 array = builder.reserve();
        UInt64 inner = builder.addDictionary({key}, {array});
        builder.set(array, builder.references(0xA0, {inner}));
        cases.push_back({"loop through a dictionary", builder.build(builder.addDictionary({key}, {array}))});
    }
    {
        CBinaryPropertyListBuilder builder(2);
        UInt64 key = builder.addASCII("k");
        UInt64 below = builder.addASCII("leaf");
        // Nothing loops or is shared here, so depth alone is the reason for refusal. The 60 nested
        // arrays of the previous test must still be accepted.
        for (int level = 0; level < 2000; level++)
            below = builder.addArray({below});
        cases.push_back({"2000 levels", builder.build(builder.addDictionary({key}, {below}))});
    }
    {
        // A key that is not a string.
        CBinaryPropertyListBuilder builder;
        // A one-byte integer with value 1. The same object serves as key and as value, and only
        // its use as a key is invalid.
        UInt64 number = builder.add({0x10, 1});
        cases.push_back({"integer key", builder.build(builder.addDictionary({number}, {number}))});
    }
    {
        CBinaryPropertyListBuilder builder;
        UInt64 key = builder.addASCII("k");
        // 0x52 announces an ASCII string of two characters; the second, 0xE9, lies above the ASCII
        // limit of 0x7F.
        UInt64 text = builder.add({0x52, 'a', 0xE9});
        cases.push_back(
            {"non-ASCII bytes in an ASCII string", builder.build(builder.addDictionary({key}, {text}))});
    }
    for (const SCase& c : cases) {
        // A new capture for each case keeps an earlier case's log line from satisfying the checks
        // of a later one.
        CLogCapture capture;
        CDictionaryX dictionary = sRead(c.bytes);
        std::string log = capture.take();
        EXPECT_EQ(dictionary.getCount(), 0u) << c.name;
        EXPECT_NE(log.find("CoFo"), std::string::npos) << c.name << ": " << log;
        // The message speaks of XML data for these binary lists too, so its wording does not tell
        // which format was refused.
        EXPECT_NE(log.find("creating CFDictionaryRef from XML data"), std::string::npos) << c.name;
    }
}

} // namespace
