/*
 * Checks binary property lists written and read through CArchive, both streamed into memory or a
 * file and produced by the in-memory writer. Most checks go one of two ways: a lambda fills the
 * root dictionary and the resulting bytes are compared or read back, or CBinaryPropertyListBuilder
 * puts a document together object by object, damage and cycles included, and the archive has to
 * cope with it. Writing needs openWriteArchive(), then the values, then closeWriteArchive(), and
 * only after that are the bytes compared or read. The fixture holds a temporary folder, the bytes
 * of the latest read and the log lines that read produced.
 */
#include "framework/CArchive.h"
#include "framework/CArchiveImplementation.h"
#include "framework/SDictionaryStorage.h"

#include "../BinaryPropertyListBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using Builder = CBinaryPropertyListBuilder;

Bytes sBytes(const CData& data)
{
    // getBytePtr() is used with getLength() as a pointer and a length, so zero bytes inside the
    // data are copied like others. The result is a vector of its own, which stays valid when the
    // CData goes.
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    return Bytes(bytes, bytes + data.getLength());
}

CData sData(const Bytes& bytes)
{
    return CData(bytes.data(), UInt32(bytes.size()));
}

// Writes a document into bytes with references of the width.
template <typename Fill> Bytes sWrite(UInt32 referenceWidthMinusOne, Fill fill)
{
    // The archive gets a pointer to data, so data is declared first and is destroyed last. The
    // bytes are copied out only after closeWriteArchive(), because the offset table and the
    // trailer follow the objects in the file.
    CData data;
    CArchive archive(&data, 0, referenceWidthMinusOne);
    // EXPECT and not ASSERT: gtest's fatal assertions need a function that returns void, and this
    // one returns the bytes. A failed open is therefore reported, but fill still runs.
    EXPECT_EQ(archive.openWriteArchive(), kNoError);
    fill(archive);
    EXPECT_EQ(archive.closeWriteArchive(), kNoError);
    return sBytes(data);
}

// Reads one of the 8-byte big-endian numbers of the trailer. fromEnd is the distance of its first
// byte from the end of the file, so it must be at least 8 and at most the size of the file. Bytes
// 0, 0, 0, 0, 0, 0, 1, 4 give 1 * 256 + 4 = 260.
UInt64 sTrailerField(const Bytes& bytes, size_t fromEnd)
{
    UInt64 value = 0;
    for (size_t i = 0; i < 8; i++)
        value = (value << 8) | bytes[bytes.size() - fromEnd + i];
    return value;
}

// Gives each test a folder of its own, so files with fixed names such as "document.hydb" don't
// meet those of another test or of a second run at the same time.
class Archive : public testing::Test
{
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp() writes the folder's name over
        // the six X characters in place.
        char folder[] = "/tmp/archive-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        mFolder = folder;
    }
    // The single quotes keep the shell from splitting the path. The folder goes with everything in
    // it, so tests don't delete their files themselves.
    void TearDown() override { std::system(("rm -rf '" + mFolder + "'").c_str()); }

    std::string path(const std::string& name) const { return mFolder + "/" + name; }
    CFile file(const std::string& name) const { return CFile(CFilesystemPath(CString(path(name)))); }
    CFile writeFile(const std::string& name, const Bytes& bytes) const
    {
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before its CFile is returned, so a reader finds the complete bytes.
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return file(name);
    }

    // Opens bytes as a read archive; the log lines written meanwhile are kept in mLog.
    std::unique_ptr<CArchive> read(const Bytes& bytes, ResultCode& result)
    {
        // The archive is handed a pointer to mData, which is a member so that the pointer outlives
        // this method. A further read() replaces both mData and mLog, so mLog tells of the latest
        // read alone.
        mData = sData(bytes);
        auto archive = std::make_unique<CArchive>(&mData);
        // gtest allows one stdout capture at a time, so read() must not be called while a test has
        // its own capture running. The capture ends right after opening: lines logged later, when
        // containers are decoded on demand, are not in mLog.
        testing::internal::CaptureStdout();
        result = archive->openReadArchive();
        mLog = testing::internal::GetCapturedStdout();
        return archive;
    }

    // Runs a Python script with the path as its argument; false when Python is not there.
    bool runPython(const std::string& script, const std::string& argument, std::string& output) const
    {
        // Importing plistlib is the probe, so a Python without that module counts as no Python.
        // Callers can then skip their test instead of failing it.
        if (std::system("python3 -c 'import plistlib' 2>/dev/null") != 0)
            return false;
        // Like writeFile(), this relies on the temporary stream being closed at the end of the
        // statement, before python3 opens the script.
        std::ofstream(path("script.py")) << script;
        // Standard error is joined to the output with 2>&1. When a script raises an exception, its
        // traceback lands in output and shows up in the failed comparison.
        FILE* pipe = ::popen(("python3 '" + path("script.py") + "' '" + argument + "' 2>&1").c_str(), "r");
        char buffer[4096];
        size_t count;
        // Reads until fread() returns 0, as one call may give less than the whole output. The text
        // is appended, so output should be empty when the caller passes it in.
        while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, count);
        ::pclose(pipe);
        // True means that the script was started, not that it succeeded: the status from pclose()
        // is not looked at. Callers judge by output.
        return true;
    }

    std::string mFolder;
    std::string mLog;
    CData mData;
};

// Traces the layout by hand: 8 bytes of header, the objects, the offset table, then 32 bytes of
// trailer. "a" sits at 8, the integer at 10 and the root at 12, which is what the table bytes
// 0x08, 0x0A and 0x0C say.
TEST(ArchiveWriting, WritesTheWorkedExamplesByteForByte)
{
    Bytes header = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    Bytes streamed =
        sWrite(3, [](CArchive& archive) { archive.getRootDictionary().setSInt32(CString("a"), 1); });
    Bytes expected = header;
    // References are four bytes wide here, so the root 0xD1 at 12 is followed by eight bytes, key
    // number 0 and value number 1, and the table starts at 12 + 1 + 8 = 21. The trailer holds
    // offset width 1, reference width 4, three objects, top object 2 and table offset 21.
    expected.insert(expected.end(), {0x51, 'a', 0x10, 0x01, 0xD1, 0, 0, 0, 0, 0, 0, 0, 1, 0x08, 0x0A, 0x0C,
                                     0,    0,   0,    0,    0,    0, 1, 4, 0, 0, 0, 0, 0, 0,    0,    3,
                                     0,    0,   0,    0,    0,    0, 0, 2, 0, 0, 0, 0, 0, 0,    0,    21});
    EXPECT_EQ(streamed, expected);

    // The in-memory writer: references as wide as the document needs.
    CDictionaryX dictionary;
    dictionary.setSInt32(CString("a"), 1);
    Bytes inMemory = sBytes(CArchive::getPropertyListData(dictionary));
    expected = header;
    // The same document with one-byte references: the root takes three bytes, so the table starts
    // at 12 + 1 + 2 = 15. The trailer differs from the streamed one in just the reference width, 1
    // for 4, and the table offset, 15 for 21.
    expected.insert(expected.end(), {0x51, 'a', 0x10, 0x01, 0xD1, 0x00, 0x01, 0x08, 0x0A, 0x0C, 0, 0, 0, 0,
                                     0,    0,   1,    1,    0,    0,    0,    0,    0,    0,    0, 3, 0, 0,
                                     0,    0,   0,    0,    0,    2,    0,    0,    0,    0,    0, 0, 0, 15});
    EXPECT_EQ(inMemory, expected);
    EXPECT_EQ(dictionary.getPropertyListData(0), sData(inMemory));
    EXPECT_TRUE(dictionary.getPropertyListData(1).isEmpty());

    // The smallest document: header 8, the empty root 0xD0, one table byte and the trailer of 32
    // make 42 bytes. The root is object 0 at offset 8 and the table follows at 9. With no entries
    // there are no references, so their width adds nothing to the size.
    Bytes empty = sWrite(1, [](CArchive&) {});
    ASSERT_EQ(empty.size(), 42u);
    EXPECT_EQ(empty[8], 0xD0);
    EXPECT_EQ(empty[9], 0x08);
    EXPECT_EQ(sTrailerField(empty, Builder::kNumObjectsFromEnd), 1u);
    EXPECT_EQ(sTrailerField(empty, Builder::kTopObjectFromEnd), 0u);
    EXPECT_EQ(sTrailerField(empty, Builder::kOffsetTableOffsetFromEnd), 9u);
}

// The low half of an integer's marker is the power of two of its byte count: 0x10 has one byte,
// 0x11 two, 0x13 eight. Unsigned values take the fewest bytes, so 300 is 0x01 0x2C. Negative
// values are extended to eight bytes whatever type they were set with, which keeps SInt8 -1 apart
// from UInt8 255, written as 0x10 0xFF.
TEST(ArchiveWriting, WritesIntegersExtendedToSixtyFourBits)
{
    struct SCase
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing and convert
        // to it.
        void (*set)(CDictionaryX&);
        Bytes object;
    } cases[] = {
        {"SInt32 -1",
         [](CDictionaryX& d) { d.setSInt32(CString("k"), -1); },
         {0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"SInt8 -1",
         [](CDictionaryX& d) { d.setSInt8(CString("k"), -1); },
         {0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"UInt32 300", [](CDictionaryX& d) { d.setUInt32(CString("k"), 300); }, {0x11, 0x01, 0x2C}},
        {"UInt8 255", [](CDictionaryX& d) { d.setUInt8(CString("k"), 255); }, {0x10, 0xFF}},
        {"UInt64 2^32",
         [](CDictionaryX& d) { d.setUInt64(CString("k"), 0x100000000); },
         {0x13, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"Float32", [](CDictionaryX& d) { d.setFloat32(CString("k"), 2.0f); }, {0x22, 0x40, 0, 0, 0}},
        {"Float32 number",
         [](CDictionaryX& d) { d.setNumber(CString("k"), CNumber(Float32(2))); },
         {0x22, 0x40, 0, 0, 0}},
        {"Float64",
         [](CDictionaryX& d) { d.setFloat64(CString("k"), 2.0); },
         {0x23, 0x40, 0, 0, 0, 0, 0, 0, 0}},
        {"integer number",
         [](CDictionaryX& d) { d.setNumber(CString("k"), CNumber(SInt16(-2))); },
         {0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"false", [](CDictionaryX& d) { d.setBool(CString("k"), false); }, {0x08}},
        {"data", [](CDictionaryX& d) { d.setData(CString("k"), CData("xyz", 3)); }, {0x43, 'x', 'y', 'z'}},
    };
    for (const SCase& c : cases) {
        // The archive has one-byte references, but that touches only the root. The value is
        // written before the root, so its place at 10 depends just on the header and the two bytes
        // of the key.
        Bytes bytes = sWrite(0, [&](CArchive& archive) { c.set(archive.getRootDictionary()); });
        // The key "k" at 8, the value at 10.
        EXPECT_EQ(Bytes(bytes.begin() + 10, bytes.begin() + 10 + c.object.size()), c.object) << c.name;
    }

    // The other half of the rule: the eight bytes of -1 must come back as -1 through the 32-bit
    // getter, not as a large positive number or a default.
    Bytes bytes =
        sWrite(0, [](CArchive& archive) { archive.getRootDictionary().setSInt32(CString("k"), -1); });
    CData data = sData(bytes);
    CArchive archive(&data);
    ASSERT_EQ(archive.openReadArchive(), kNoError);
    EXPECT_EQ(archive.getRootDictionary().getSInt32(CString("k")), -1);
}

// A container's references are numbers of objects already written, so contents come first and the
// root comes last. The string "name" serves here as a key in two dictionaries, as a value in one
// of them and as the title, yet has one object.
TEST(ArchiveWriting, WritesContainersAfterTheirContentsAndStringsOnce)
{
    Bytes bytes = sWrite(1, [](CArchive& archive) {
        CDictionaryX first = archive.newDictionary();
        first.setString(CString("name"), CString("name"));
        CDictionaryX second = archive.newDictionary();
        second.setString(CString("name"), CString("other"));
        CArrayX items = archive.newArray();
        items += first;
        items += second;
        archive.getRootDictionary().setArray(CString("items"), items);
        archive.getRootDictionary().setString(CString("title"), CString("name"));
    });

    // Objects in writing order: "name", "other", first, second, "items", the array, "title", the root.
    EXPECT_EQ(sTrailerField(bytes, Builder::kNumObjectsFromEnd), 8u);
    // Numbers start at 0, so the last of eight objects is number 7.
    EXPECT_EQ(sTrailerField(bytes, Builder::kTopObjectFromEnd), 7u);
    std::string text(bytes.begin(), bytes.end());
    // find() and rfind() meet at the same position only when the text occurs once.
    EXPECT_EQ(text.find("name"), text.rfind("name"));
    // The file is shorter than 256 bytes, so each table entry is one byte and bytes[table + n] is
    // the offset of object n. The byte at that offset is the marker: its high half gives the kind,
    // 0xD for a dictionary and 0xA for an array, its low half the count.
    UInt64 table = sTrailerField(bytes, Builder::kOffsetTableOffsetFromEnd);
    EXPECT_EQ(bytes[bytes[table + 2]], 0xD1); // first
    EXPECT_EQ(bytes[bytes[table + 3]], 0xD1); // second
    EXPECT_EQ(bytes[bytes[table + 5]], 0xA2); // the array, after both items
    EXPECT_EQ(bytes[bytes[table + 7]], 0xD2); // the root, last
}

// The count shows that setting a key again replaces its value and adds no second entry: "rate",
// "name" and the 20 keys "key0" to "key19" make 22. "key3" is set with i = 3 and again with i =
// 23, and the later one holds.
TEST(ArchiveWriting, AKeySetTwiceHoldsTheNewestValue)
{
    Bytes bytes = sWrite(2, [](CArchive& archive) {
        CDictionaryX& root = archive.getRootDictionary();
        root.setSInt32(CString("rate"), 44100);
        root.setString(CString("name"), CString("old"));
        root.setSInt32(CString("rate"), 48000);
        // Past the point where the dictionary looks keys up in a table.
        for (int i = 0; i < 40; i++)
            root.setSInt32(CString::withFormat("key%d", i % 20), i);
    });
    CData data = sData(bytes);
    CArchive archive(&data);
    ASSERT_EQ(archive.openReadArchive(), kNoError);
    const CDictionaryX& root = archive.getRootDictionary();
    EXPECT_EQ(root.getCount(), 22u);
    EXPECT_EQ(root.getSInt32(CString("rate")), 48000);
    EXPECT_EQ(root.getSInt32(CString("key3")), 23);
    EXPECT_EQ(root.getString(CString("name")).getUTF8String(), "old");
}

// A container being written, copied (moving a structure that holds one copies it) and the copy attached:
// the copy names what the original wrote, and the file holds no object named by nothing. A value set on the
// copy leaves the original as it was.
TEST(ArchiveWriting, ACopyOfAContainerBeingWrittenNamesWhatItWrote)
{
    Bytes bytes = sWrite(2, [](CArchive& archive) {
        CDictionaryX library = archive.newDictionary();
        CArrayX tracks = archive.newArray();
        CDictionaryX track = archive.newDictionary();
        track.setString(CString("Name"), CString("One"));
        tracks += track;
        // Copied after the track was appended but before the array is attached anywhere, so the
        // copy has to carry on the reference to the track that was already written.
        CArrayX tracksCopy = tracks;
        CDictionaryX map = archive.newDictionary();
        map.setArray(CString("trks"), tracksCopy);
        library.setDictionary(CString("metadataMapInfo"), map);
        // At this point library has its one entry, the map. The name goes to the copy alone, which
        // is why the original reads back with a count of 1 below.
        CDictionaryX libraryCopy = library;
        libraryCopy.setString(CString("name"), CString("iTunes Library"));
        archive.getRootDictionary().setDictionary(CString("library"), libraryCopy);
        archive.getRootDictionary().setDictionary(CString("original"), library);
    });
    CData data = sData(bytes);
    CArchive archive(&data);
    ASSERT_EQ(archive.openReadArchive(), kNoError);
    // Reaching every object from the root shows that neither attaching the copies nor attaching
    // the original left an object in the file that no container refers to.
    EXPECT_EQ(archive.countUnreachedObjects(), 0u);
    CDictionaryX library = archive.getRootDictionary().getDictionary(CString("library"));
    EXPECT_EQ(library.getString(CString("name")).getUTF8String(), "iTunes Library");
    CArrayX tracks = library.getDictionary(CString("metadataMapInfo")).getArray(CString("trks"));
    ASSERT_EQ(tracks.getCount(), 1u);
    EXPECT_EQ(tracks.getDictionaryAtIndex(0).getString(CString("Name")).getUTF8String(), "One");
    CDictionaryX original = archive.getRootDictionary().getDictionary(CString("original"));
    EXPECT_EQ(original.getCount(), 1u);
    EXPECT_TRUE(original.containsKey(CString("metadataMapInfo")));
}

// One-byte references can number 256 objects, 0 to 255. The loop asks for 200 different keys and
// 200 different values, 400 objects before the root, so the numbers run out partway.
TEST(ArchiveWriting, RefusesMoreObjectsThanTheReferencesCanNumber)
{
    CData data;
    CArchive archive(&data, 0, 0);
    ASSERT_EQ(archive.openWriteArchive(), kNoError);
    // Capturing starts before the loop and ends after closing, so the log line is caught whichever
    // of the two writes it. The setters return nothing that is checked here; the error is taken
    // from closeWriteArchive().
    testing::internal::CaptureStdout();
    for (int i = 0; i < 200; i++)
        archive.getRootDictionary().setSInt32(CString::withFormat("k%d", i), i);
    EXPECT_EQ(archive.closeWriteArchive(), kArchiveNotBigEnoughError);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("when numbering object"), std::string::npos);
}

// The argument is the width minus one, so 4 asks for five-byte references, and 3 is the highest
// value that opens. The refusal comes before a byte is written, so data stays empty.
TEST(ArchiveWriting, RefusesReferenceWidthsAboveFour)
{
    CData data;
    CArchive archive(&data, 0, 4);
    testing::internal::CaptureStdout();
    EXPECT_EQ(archive.openWriteArchive(), kParamError);
    // The text is dropped, but the call is needed: it ends the capture and gives stdout back.
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(data.isEmpty());
}

TEST_F(Archive, RefusesWhatIsNotAnArchive)
{
    Bytes good =
        sWrite(0, [](CArchive& archive) { archive.getRootDictionary().setBool(CString("k"), true); });
    // Forty bytes just make room for an 8-byte header and a 32-byte trailer, one byte more than
    // the "39 bytes" case below, so this file isn't refused for its length. Changing byte 7 turns
    // "bplist00" into "bplist01".
    Bytes wrongHeader(good.begin(), good.begin() + 40);
    wrongHeader[7] = '1';
    Builder arrayTop;
    // A well-formed document whose top object is an array. Header and trailer pass, and the
    // refusal comes from decoding the root, which has to be a dictionary.
    Bytes topArray = arrayTop.build(arrayTop.addArray({}));
    Bytes badTrailer = good;
    // The good file has 49 bytes: header 8, key 2, value 1, root 3, table 3 and trailer 32. A
    // count of 2^62 objects can't match it, so the trailer check has to refuse it before the count
    // is used to find anything.
    Builder::setTrailerField(badTrailer, Builder::kNumObjectsFromEnd, UInt64(1) << 62, 8);

    struct SCase
    {
        const char* name;
        Bytes bytes;
        ResultCode result;
        const char* activity; // null: no log line
    } cases[] = {
        {"7 bytes", Bytes(good.begin(), good.begin() + 7), kArchiveUnknownFormatError,
         "checking format size"},
        {"39 bytes", Bytes(good.begin(), good.begin() + 39), kArchiveNotBigEnoughError, "getting trailer"},
        {"wrong header", wrongHeader, kArchiveUnknownFormatError, nullptr},
        {"damaged trailer", badTrailer, kArchiveUnknownFormatError, "checking trailer"},
        {"top array", topArray, kArchiveUnknownFormatError, "decoding root dictionary"},
    };
    for (const SCase& c : cases) {
        ResultCode result;
        std::unique_ptr<CArchive> archive = read(c.bytes, result);
        EXPECT_EQ(result, c.result) << c.name;
        // A failed open still leaves a root dictionary that can be asked, and it is empty, so a
        // caller that reads on gets no entries from a refused file.
        EXPECT_EQ(archive->getRootDictionary().getCount(), 0u) << c.name;
        if (c.activity != nullptr)
            EXPECT_NE(mLog.find(std::string("when ") + c.activity), std::string::npos)
                << c.name << ": " << mLog;
        else
            EXPECT_EQ(mLog, "") << c.name;
    }
    // The log line names this source file.
    ResultCode result;
    // Only mLog is wanted here, so the returned archive is dropped at once.
    read(Bytes(good.begin(), good.begin() + 7), result);
    EXPECT_NE(mLog.find("CArchive.cpp - error \"archive has unknown format\" when checking format size, in "
                        "openReadArchive()"),
              std::string::npos)
        << mLog;

    // An error from the system comes through as its POSIX code, apart from the archive's own codes
    // for a file that is there but unusable.
    CArchive missing(file("missing.hydb"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(missing.openReadArchive(), makePOSIXResultCode(ENOENT));
    testing::internal::GetCapturedStdout();
}

TEST_F(Archive, ReadsBackWhatItWrote)
{
    CFile target = file("document.hydb");
    {
        // Written with three-byte references, a width that is not a power of two. The inner block
        // ends the writing archive before the same file is opened for reading.
        CArchive archive(target, 0, 2);
        ASSERT_EQ(archive.openWriteArchive(), kNoError);
        CDictionaryX& root = archive.getRootDictionary();
        // The literal is split because a hex escape in C++ takes as many hex digits as follow: in
        // "\xA4ck" the c would become part of the number.
        root.setString(CString("name"), CString("Tr\xC3\xA4"
                                                "ck"));
        root.setString(CString("empty"), CString());
        root.setBool(CString("on"), true);
        root.setUInt32(CString("count"), 300);
        // Below the range of 32 bits, so the value survives only when it is stored and read with
        // 64.
        root.setSInt64(CString("offset"), -5000000000);
        root.setFloat32(CString("gain"), 0.5f);
        root.setFloat64(CString("ratio"), 0.125);
        // The length is given as 2 because the first byte is zero, where a C string would end.
        root.setData(CString("bytes"), CData("\x00\xFF", 2));

        CDictionaryX settings = archive.newDictionary();
        settings.setString(CString("format"), CString("WAVE"));
        CArrayX rates = archive.newArray();
        rates += CNumber(SInt32(44100));
        rates += CNumber(Float64(48000.5));
        settings.setArray(CString("rates"), rates);
        root.setDictionary(CString("settings"), settings);

        // A platform-backed dictionary and array are written by kind.
        CDictionaryX plain;
        plain.setString(CString("kind"), CString("plain"));
        CArrayX names;
        names += CString("a");
        names += CString("b");
        plain.setArray(CString("names"), names);
        root.setDictionary(CString("plain"), plain);

        // An archive-backed array that takes in a platform-backed one. The row has to be written
        // out as an object of its own before the matrix can refer to it.
        CArrayX matrix = archive.newArray();
        CArrayX row;
        row += CNumber(SInt32(1));
        matrix += row;
        root.setArray(CString("matrix"), matrix);
        // An array with no items and no item type still gets an object, so the key is present when
        // read back.
        root.setArray(CString("untyped"), CArrayX());
        ASSERT_EQ(archive.closeWriteArchive(), kNoError);
    }

    CArchive archive(target);
    ASSERT_EQ(archive.openReadArchive(), kNoError);
    const CDictionaryX& root = archive.getRootDictionary();
    EXPECT_EQ(root.getCount(), 12u);
    EXPECT_EQ(root.getString(CString("name")).getUTF8String(), "Tr\xC3\xA4"
                                                               "ck");
    EXPECT_EQ(root.getValueType(CString("empty")), kDictionaryValueTypeString);
    // The stored string is empty but present, so the default is not used. Defaults stand in for
    // absent values, not for empty ones.
    EXPECT_TRUE(root.getString(CString("empty"), CString("default")).isEmpty());
    EXPECT_TRUE(root.getBool(CString("on")));
    EXPECT_EQ(root.getUInt32(CString("count")), 300u);
    EXPECT_EQ(root.getSInt64(CString("offset")), -5000000000);
    EXPECT_EQ(root.getFloat32(CString("gain")), 0.5f);
    EXPECT_EQ(root.getFloat64(CString("ratio")), 0.125);
    EXPECT_EQ(root.getData(CString("bytes")), CData("\x00\xFF", 2));
    UInt8 byteSize = 0;
    // The 32-bit float keeps its width through the file: it is stored as 0x22 with four bytes and
    // is reported as a float of 4 bytes, not widened to 8.
    EXPECT_TRUE(root.getNumber(CString("gain")).isFloatType(&byteSize));
    EXPECT_EQ(byteSize, 4);
    EXPECT_EQ(root.getNumber(CString("count")).getSInt64(), 300);

    CDictionaryX settings = root.getDictionary(CString("settings"));
    EXPECT_EQ(settings.getString(CString("format")).getUTF8String(), "WAVE");
    CArrayX rates = settings.getArray(CString("rates"));
    ASSERT_EQ(rates.getCount(), 2u);
    // An integer and a float share the item type number, so an array that holds both still goes
    // through getNumberAtIndex().
    EXPECT_EQ(rates.getItemType(), CArrayX::kItemTypeNumber);
    EXPECT_EQ(rates.getNumberAtIndex(0).getSInt32(), 44100);
    EXPECT_EQ(rates.getNumberAtIndex(1).getFloat64(), 48000.5);

    CDictionaryX plain = root.getDictionary(CString("plain"));
    EXPECT_EQ(plain.getString(CString("kind")).getUTF8String(), "plain");
    CArrayX names = plain.getArray(CString("names"));
    EXPECT_EQ(names.getItemType(), CArrayX::kItemTypeString);
    ASSERT_EQ(names.getCount(), 2u);
    EXPECT_EQ(names.getStringAtIndex(1).getUTF8String(), "b");

    CArrayX matrix = root.getArray(CString("matrix"));
    EXPECT_EQ(matrix.getItemType(), CArrayX::kItemTypeArray);
    EXPECT_EQ(matrix.getArrayAtIndex(0).getNumberAtIndex(0).getSInt32(), 1);
    EXPECT_EQ(root.getArray(CString("untyped")).getCount(), 0u);

    // Keys in file order, then the kinds of values the getters meet.
    TPtrArray<CString*> keys = root.getKeys();
    ASSERT_EQ(keys.getCount(), 12u);
    EXPECT_EQ(keys[0]->getUTF8String(), "name");
    EXPECT_EQ(keys[11]->getUTF8String(), "untyped");
    // getKeys() hands out pointers to strings that belong to the caller, and TPtrArray is not
    // relied on to free them, so each is deleted here.
    for (UInt32 i = 0; i < keys.getCount(); i++)
        delete keys[i];
    EXPECT_EQ(root.getValues().getCount(), 0u);
    // The key is present but holds an integer, and this getter then gives 0 and not the default 9.
    // getString() on the same key, further down, does fall back to its default, so the getters
    // differ in this.
    EXPECT_EQ(root.getFloat32(CString("count"), 9.0f), 0.0f);
    // 0.5f is stored as 0x22 0x3F 0x00 0x00 0x00, so the integer getter gives 0x3F, which is 63.
    EXPECT_EQ(root.getSInt32(CString("gain")), 0x3F); // the first byte after the marker
    EXPECT_EQ(root.getSInt32(CString("missing"), 7), 7);
    EXPECT_EQ(root.getValueType(CString("missing")), kDictionaryValueTypeAbsent);
    EXPECT_EQ(root.getString(CString("count"), CString("not text")).getUTF8String(), "not text");
    EXPECT_EQ(root.getNumber(CString("missing"), CNumber(SInt32(3))).getSInt32(), 3);
}

TEST_F(Archive, ContainersKeepTheMappedFileAfterTheArchiveGoes)
{
    CFile target = file("kept.hydb");
    {
        CArchive archive(target, 0, 3);
        ASSERT_EQ(archive.openWriteArchive(), kNoError);
        CDictionaryX inner = archive.newDictionary();
        inner.setString(CString("title"), CString("kept"));
        archive.getRootDictionary().setDictionary(CString("inner"), inner);
        ASSERT_EQ(archive.closeWriteArchive(), kNoError);
    }

    // Declared outside the block, so it outlives the archive it came from. The title is first
    // asked for after the archive is destroyed, so the dictionary itself must keep the file's
    // bytes in reach.
    CDictionaryX inner;
    {
        CArchive archive(target);
        ASSERT_EQ(archive.openReadArchive(), kNoError);
        inner = archive.getRootDictionary().getDictionary(CString("inner"));
    }
    EXPECT_EQ(inner.getString(CString("title")).getUTF8String(), "kept");
}

// A session keeps its read archive open for as long as it lives; reading the same file again (another
// window, or reading it anew) must not wait for that archive to go.
TEST_F(Archive, AnOpenReadArchiveLeavesItsFileUnlocked)
{
    CFile target = file("open.hydb");
    {
        CArchive archive(target, 0, 3);
        ASSERT_EQ(archive.openWriteArchive(), kNoError);
        archive.getRootDictionary().setString(CString("title"), CString("open"));
        ASSERT_EQ(archive.closeWriteArchive(), kNoError);
    }

    CArchive first(target);
    ASSERT_EQ(first.openReadArchive(), kNoError);
    // flock() locks belong to an open file description, not to a process. Opening the file a
    // second time gives a description of its own, so a lock held by the archive would conflict
    // although both are in one process.
    int descriptor = ::open(path("open.hydb").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    // LOCK_NB makes a held lock show as a failure and not as a test that hangs. Closing the
    // descriptor on the next line lets go of the lock taken here, which must happen before the
    // second archive opens the file.
    bool unlocked = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    ::close(descriptor);
    // Asserted after the descriptor is closed, so a failure doesn't leave it open.
    ASSERT_TRUE(unlocked) << "the read archive still holds the file's lock";

    CArchive second(target);
    ASSERT_EQ(second.openReadArchive(), kNoError);
    EXPECT_EQ(first.getRootDictionary().getString(CString("title")).getUTF8String(), "open");
    EXPECT_EQ(second.getRootDictionary().getString(CString("title")).getUTF8String(), "open");
}

TEST_F(Archive, ReadDictionariesTurnPlatformBackedWhenChanged)
{
    Bytes bytes = sWrite(0, [](CArchive& archive) {
        archive.getRootDictionary().setString(CString("a"), CString("x"));
        CDictionaryX nested = archive.newDictionary();
        nested.setSInt32(CString("n"), 2);
        archive.getRootDictionary().setDictionary(CString("nested"), nested);
    });
    ResultCode result;
    std::unique_ptr<CArchive> archive = read(bytes, result);
    ASSERT_EQ(result, kNoError);

    // A copy starts out on the archive's implementation, whose tag is 'ArDi'. The first change
    // moves the copy alone to another implementation and brings the existing entries along, "a"
    // and "nested", so with "b" it counts 3 while the archive's root still counts 2.
    CDictionaryX copy = archive->getRootDictionary();
    EXPECT_EQ(copy.getImplementation()->getTypeTag(), 'ArDi');
    copy.setString(CString("b"), CString("y"));
    EXPECT_NE(copy.getImplementation()->getTypeTag(), 'ArDi');
    EXPECT_EQ(copy.getCount(), 3u);
    EXPECT_EQ(copy.getDictionary(CString("nested")).getSInt32(CString("n")), 2);
    EXPECT_EQ(archive->getRootDictionary().getCount(), 2u);

    // The other way to get a changeable dictionary from a read one: start with an empty one and
    // add the read entries to it.
    CDictionaryX plain;
    plain.addEntriesFrom(archive->getRootDictionary());
    EXPECT_EQ(plain.getString(CString("a")).getUTF8String(), "x");
}

// Outside the fixture: a death test runs the test again in a child, which would leave a folder behind.
TEST(ArchiveReading, ReadDictionariesDoNotChangeInPlace)
{
    CData data =
        sData(sWrite(0, [](CArchive& archive) { archive.getRootDictionary().setBool(CString("a"), true); }));
    CArchive archive(&data);
    ASSERT_EQ(archive.openReadArchive(), kNoError);
    // Called on the archive's own root through a reference and not on a copy. EXPECT_DEATH runs
    // the statement in a child process and looks for the method's name in what the child writes to
    // stderr.
    EXPECT_DEATH(archive.getRootDictionary().removeAllKeys(), "removeAllKeys");
}

TEST_F(Archive, DamagedObjectsReadAsDefaults)
{
    Builder builder;
    UInt64 key = builder.addASCII("key");
    // The marker 0x53 announces three characters, but the string ends at the zero byte, so it
    // reads as "a".
    UInt64 zero = builder.add({0x53, 'a', 0x00, 'b'});
    UInt64 zeroKey = builder.addASCII("zero");
    UInt64 highKey = builder.addASCII("high");
    // Marker 0x5 stands for ASCII, where a byte of 0x80 or above such as 0xC3 has no meaning. The
    // same byte after a zero, as in the object for "high past zero", does no harm because the text
    // has ended by then.
    UInt64 high = builder.add({0x52, 'a', 0xC3});
    UInt64 highAfterZeroKey = builder.addASCII("high past zero");
    UInt64 highAfterZero = builder.add({0x53, 'a', 0x00, 0xC3});
    UInt64 danglingKey = builder.addASCII("dangling");
    UInt64 wideKey = builder.addASCII("wide");
    // An extended count whose width byte says 4 bytes: 15 references to the key string.
    Bytes wideArray = {0xAF, 0x12, 0, 0, 0, 15};
    // The references are appended as single bytes, which fits the one-byte width this builder
    // uses. The low half F of 0xAF says that the count follows as an integer, and 0x12 gives that
    // integer 2^2 = 4 bytes.
    wideArray.insert(wideArray.end(), 15, UInt8(key));
    UInt64 wide = builder.add(wideArray);
    UInt64 oddKey = builder.addASCII("odd");
    // Any width byte other than 0x11-0x13 means one byte.
    UInt64 odd = builder.add({0xAF, 0x20, 0x01, UInt8(key)});
    UInt64 hugeKey = builder.addASCII("huge");
    // Claims 0x0FFFFFFFFFFFFFFF pairs, far more than the file could hold. The count has to be held
    // against the size of the file, and the dictionary reads as empty.
    UInt64 huge = builder.add({0xDF, 0x13, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    UInt64 cutKey = builder.addASCII("cut");
    // Reserving the root gives it a number now and leaves the last number to the cut object, so no
    // other object follows that one. Its marker 0x12 asks for four bytes where it brings one.
    UInt64 top = builder.reserve();
    UInt64 cut = builder.add({0x12, 0x01});
    // The first list holds the keys and the second the values, matched by position. The document
    // has 17 objects, numbers 0 to 16, so the key 250 and the value 240 name nothing.
    builder.set(top, builder.references(0xD0,
                                        {zeroKey, highKey, highAfterZeroKey, danglingKey, wideKey, oddKey,
                                         hugeKey, cutKey, 250},
                                        {zero, high, highAfterZero, 240, wide, odd, huge, cut, zero}));

    ResultCode result;
    std::unique_ptr<CArchive> archive = read(builder.build(top), result);
    ASSERT_EQ(result, kNoError) << mLog;
    const CDictionaryX& root = archive->getRootDictionary();

    // The pair whose key is no object is left out.
    EXPECT_EQ(root.getCount(), 8u);
    EXPECT_EQ(root.getString(CString("zero")).getUTF8String(), "a");
    // A byte beyond ASCII gives the documents' own text for a string that can't be decoded, no angle
    // brackets; one after the zero byte that ends the string is not part of it.
    EXPECT_EQ(root.getString(CString("high")).getUTF8String(),
              "Unable to create string - likely bad characters or wrong encoding");
    EXPECT_EQ(root.getString(CString("high past zero")).getUTF8String(), "a");
    // A value that names nothing is treated unlike such a key: the entry stays and is part of the
    // count of 8, but its type is absent and the getters give their defaults.
    EXPECT_EQ(root.getValueType(CString("dangling")), kDictionaryValueTypeAbsent);
    EXPECT_EQ(root.getSInt32(CString("dangling"), 4), 4);
    EXPECT_EQ(root.getString(CString("dangling"), CString("d")).getUTF8String(), "d");
    CArrayX wideItems = root.getArray(CString("wide"));
    ASSERT_EQ(wideItems.getCount(), 15u);
    EXPECT_EQ(wideItems.getStringAtIndex(14).getUTF8String(), "key");
    EXPECT_EQ(root.getArray(CString("odd")).getCount(), 1u);
    EXPECT_EQ(root.getDictionary(CString("huge")).getCount(), 0u);
    // An integer cut short gives the default, not a number made of the bytes that happen to come
    // next.
    EXPECT_EQ(root.getSInt32(CString("cut"), 6), 6);
}

TEST_F(Archive, ContainersThatContainThemselvesAreRefused)
{
    Builder builder;
    UInt64 selfKey = builder.addASCII("self"), otherKey = builder.addASCII("other");
    UInt64 listKey = builder.addASCII("list"), sharedKey = builder.addASCII("shared");
    // Numbers are reserved before the contents are set, because these containers refer to each
    // other and to themselves, and a reference needs the number first.
    UInt64 top = builder.reserve(), other = builder.reserve(), list = builder.reserve();
    UInt64 shared = builder.addDictionary({}, {});
    builder.set(
        top, builder.references(0xD0, {selfKey, otherKey, listKey, sharedKey}, {top, other, list, shared}));
    builder.set(other, builder.references(0xD0, {selfKey, sharedKey}, {top, shared}));
    builder.set(list, builder.references(0xA0, {list, shared}));

    ResultCode result;
    std::unique_ptr<CArchive> archive = read(builder.build(top), result);
    ASSERT_EQ(result, kNoError);
    const CDictionaryX& root = archive->getRootDictionary();

    testing::internal::CaptureStdout();
    // A container met again inside itself reads as an empty one, so the way down ends. That holds
    // for a direct cycle, "self" in the root, for one over a second dictionary, "other" and back
    // to the root, and for an array that is its own first item.
    EXPECT_EQ(root.getDictionary(CString("self")).getCount(), 0u);
    EXPECT_EQ(root.getDictionary(CString("other")).getDictionary(CString("self")).getCount(), 0u);
    EXPECT_EQ(root.getArray(CString("list")).getArrayAtIndex(0).getCount(), 0u);
    // The same dictionary under two parents is no cycle.
    EXPECT_EQ(root.getDictionary(CString("other")).getValueType(CString("shared")),
              kDictionaryValueTypeDictionary);

    // Copying by kind ends.
    CDictionaryX copy;
    // The copy visits nested containers without being told how deep to go, so it ends only because
    // a repeated ancestor comes back empty. The four keys of the root remain; just the contents of
    // the repeats are missing.
    copy.addEntriesFrom(root);
    EXPECT_EQ(copy.getCount(), 4u);
    EXPECT_EQ(copy.getDictionary(CString("other")).getDictionary(CString("self")).getCount(), 0u);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("when decoding a container that contains itself"), std::string::npos) << log;
}

TEST_F(Archive, AContainerNamedByTwoNumbersIsRefusedInsideItself)
{
    // The offset table may give two numbers the same bytes: an object of no bytes sits where the array
    // after it starts, so the array's only item is the array itself under another number.
    Builder builder;
    UInt64 listKey = builder.addASCII("list");
    // Reserved and not set, so this object has no bytes and gets the same offset as the list added
    // next. A check that compared object numbers would see two different objects here; the bytes
    // they start at show that they are one.
    UInt64 alias = builder.reserve();
    UInt64 list = builder.add(builder.references(0xA0, {alias}));
    UInt64 top = builder.addDictionary({listKey}, {list});

    ResultCode result;
    std::unique_ptr<CArchive> archive = read(builder.build(top), result);
    ASSERT_EQ(result, kNoError);
    const CDictionaryX& root = archive->getRootDictionary();
    testing::internal::CaptureStdout();
    // This local hides the fixture's read() for the rest of the test, so the second archive below
    // is opened directly.
    CArrayX read = root.getArray(CString("list"));
    ASSERT_EQ(read.getCount(), 1u);
    EXPECT_EQ(read.getArrayAtIndex(0).getCount(), 0u);
    // Refusing a container inside itself counts as damage, in addition to the log line.
    EXPECT_GT(archive->getDamageCount(), 0u);

    // Written back, it reads the same: the writer, which names a container by its bytes, writes no array
    // that holds itself.
    CData written = CArchive::getPropertyListData(root);
    CArchive again(&written);
    ASSERT_EQ(again.openReadArchive(), kNoError);
    CArrayX readAgain = again.getRootDictionary().getArray(CString("list"));
    ASSERT_EQ(readAgain.getCount(), 1u);
    EXPECT_EQ(readAgain.getArrayAtIndex(0).getCount(), 0u);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("when decoding a container that contains itself"), std::string::npos) << log;
}

// A file of a few kilobytes whose containers each name the next one twice, depth levels deep: 2^depth paths
// to the leaf. Under the root's key "chain" a dictionary chain, under "list" an array chain.
Bytes sSharedChains(UInt32 depth)
{
    Builder builder(2);
    UInt64 a = builder.addASCII("a"), b = builder.addASCII("b"), leafKey = builder.addASCII("leaf");
    UInt64 chain = builder.addDictionary({leafKey}, {builder.addASCII("the end")});
    UInt64 list = builder.addArray({builder.addASCII("the end")});
    // Each level adds one dictionary and one array but doubles the paths. At depth 30 that is 60
    // containers and 2^30 paths, over a billion, to each leaf, so code that walks paths and not
    // objects would not finish in useful time.
    for (UInt32 level = 0; level < depth; level++) {
        chain = builder.addDictionary({a, b}, {chain, chain});
        list = builder.addArray({list, list});
    }
    UInt64 chainKey = builder.addASCII("chain"), listKey = builder.addASCII("list");
    return builder.build(builder.addDictionary({chainKey, listKey}, {chain, list}));
}

// The depth of the path that takes the first entry at every level.
UInt32 sFirstPathDepth(CDictionaryX dictionary)
{
    UInt32 depth = 0;
    while (dictionary.getValueType(CString("a")) == kDictionaryValueTypeDictionary) {
        dictionary = dictionary.getDictionary(CString("a"));
        depth++;
    }
    return (dictionary.getString(CString("leaf")) == CString("the end")) ? depth : 0;
}

TEST_F(Archive, SharedContainersCostTheirSizeNotTheirPaths)
{
    const Bytes input = sSharedChains(30);
    // Guards the premise: were the input itself large, the limits of twice its size further down
    // would show nothing.
    ASSERT_LT(input.size(), 4096u);
    ResultCode result;
    std::unique_ptr<CArchive> archive = read(input, result);
    ASSERT_EQ(result, kNoError);
    const CDictionaryX& root = archive->getRootDictionary();

    // Written into a document as it was read: each container once, named again where the file did.
    Bytes written = sWrite(1, [&](CArchive& target) {
        target.getRootDictionary().setDictionary(CString("chain"), root.getDictionary(CString("chain")));
        target.getRootDictionary().setArray(CString("list"), root.getArray(CString("list")));
    });
    // Twice the input leaves room for other widths and order of objects, but none for containers
    // written once for each path.
    EXPECT_LT(written.size(), 2 * input.size());
    ResultCode again;
    std::unique_ptr<CArchive> reread = read(written, again);
    ASSERT_EQ(again, kNoError);
    EXPECT_EQ(sFirstPathDepth(reread->getRootDictionary().getDictionary(CString("chain"))), 30u);
    // Naming a container from several places is no damage; only a container inside itself is
    // refused.
    EXPECT_EQ(reread->getDamageCount(), 0u);

    // The in-memory writer counts and writes each object once.
    CData data = CArchive::getPropertyListData(root);
    EXPECT_GT(data.getLength(), 0u);
    EXPECT_LT(data.getLength(), 2 * input.size());

    // A change turns the dictionary platform-backed: the copy takes each stored container once and leaves
    // the later names of it empty.
    CDictionaryX changed = root.getDictionary(CString("chain"));
    testing::internal::CaptureStdout();
    changed.setString(CString("note"), CString("changed"));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Leaving out the containers the file names again"), std::string::npos) << log;
    EXPECT_EQ(sFirstPathDepth(changed), 30u);
    // The copy goes into "a" first, and that path takes the container of each level. In the
    // dictionary under "a", the key "b" names the container that its own "a" has already brought
    // in, so it is left empty.
    EXPECT_EQ(changed.getDictionary(CString("a")).getDictionary(CString("b")).getCount(), 0u);
    Bytes writtenChange = sWrite(
        1, [&](CArchive& target) { target.getRootDictionary().setDictionary(CString("chain"), changed); });
    EXPECT_LT(writtenChange.size(), 2 * input.size());
}

TEST_F(Archive, ReferencesToNothingAreCountedAsDamage)
{
    Builder builder;
    UInt64 key = builder.addASCII("key"), list = builder.addASCII("list"), text = builder.addASCII("text");
    UInt64 array = builder.addArray({text, 200});
    // Pairs by position: "key" names the missing 200, "list" the array, the missing key 201 the
    // text, and an array stands where a key string belongs. The document has five objects, numbers
    // 0 to 4.
    UInt64 top = builder.addDictionary({key, list, 201, array}, {200, array, text, text});
    ResultCode result;
    std::unique_ptr<CArchive> archive = read(builder.build(top), result);
    ASSERT_EQ(result, kNoError);
    // The root: a value naming nothing, a key naming nothing, a key that is no string.
    EXPECT_EQ(archive->getDamageCount(), 3u);
    EXPECT_EQ(archive->getRootDictionary().getArray(CString("list")).getCount(), 2u);
    // Damage is counted when a container is decoded, not for the whole file on opening. The
    // missing item 200 inside the list adds the fourth once the list has been asked for, and that
    // item still counts toward the array's 2.
    EXPECT_EQ(archive->getDamageCount(), 4u);

    ResultCode wholeResult;
    std::unique_ptr<CArchive> whole = read(sSharedChains(3), wholeResult);
    ASSERT_EQ(wholeResult, kNoError);
    EXPECT_EQ(sFirstPathDepth(whole->getRootDictionary().getDictionary(CString("chain"))), 3u);
    EXPECT_EQ(whole->getDamageCount(), 0u);
}

// Files made elsewhere may mix kinds in one array, whatever kind the first item gives the array, and may
// name one dictionary from several places.
TEST_F(Archive, ItemsAreToldApartByKindAndStoredDictionariesByIdentity)
{
    Builder builder;
    UInt64 mixedKey = builder.addASCII("mixed"), twiceKey = builder.addASCII("twice");
    UInt64 oneKey = builder.addASCII("one"), sameKey = builder.addASCII("same");
    UInt64 kKey = builder.addASCII("k"), text = builder.addASCII("text");
    UInt64 named = builder.addDictionary({kKey}, {text});
    // The same contents as named but an object of its own, to show that identity goes by the
    // stored object and not by equal values.
    UInt64 equal = builder.addDictionary({kKey}, {text});
    UInt64 number = builder.add({0x10, 0x05});
    UInt64 array = builder.addArray({});
    UInt64 data = builder.add({0x41, 'x'});
    UInt64 yes = builder.add({0x09});
    UInt64 mixed = builder.addArray({text, named, number, array, data, yes, equal});
    UInt64 twice = builder.addArray({named, named, equal});
    // "one" names the dictionary that also sits inside both arrays, and "same" names the array
    // that "mixed" has.
    UInt64 top = builder.addDictionary({mixedKey, twiceKey, oneKey, sameKey}, {mixed, twice, named, mixed});
    Bytes bytes = builder.build(top);

    ResultCode result;
    std::unique_ptr<CArchive> archive = read(bytes, result);
    ASSERT_EQ(result, kNoError) << mLog;
    struct SBackEnd
    {
        const char* mName;
        CDictionaryX mRoot;
        bool mStored;
    };
    // The same document as a platform-backed dictionary.
    std::string element = "<dict><key>k</key><string>text</string></dict>";
    // The XML has only "mixed" and "twice", as the checks on "one" and "same" are made for the
    // archive alone. "eA==" is base64 for the single byte "x", matching the data object above.
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>") +
                      "<key>mixed</key><array><string>text</string>" + element +
                      "<integer>5</integer><array/><data>eA==</data><true/>" + element +
                      "</array><key>twice</key><array>" + element + element + element +
                      "</array></dict></plist>";
    const SBackEnd backEnds[] = {
        {"archive", archive->getRootDictionary(), true},
        {"platform", CDictionaryX(CData(xml.data(), UInt32(xml.size()))), false},
    };
    for (const SBackEnd& backEnd : backEnds) {
        SCOPED_TRACE(backEnd.mName);
        CArrayX items = backEnd.mRoot.getArray(CString("mixed"));
        ASSERT_EQ(items.getCount(), 7u);
        EXPECT_EQ(items.getItemType(), CArrayX::kItemTypeString);
        // The array's item type comes from its first item, a string, but each item still tells its
        // own kind. Both back ends have to agree on this list.
        const SInt32 kinds[] = {kDictionaryValueTypeString,    kDictionaryValueTypeDictionary,
                                kDictionaryValueTypeNumber,    kDictionaryValueTypeArray,
                                kDictionaryValueTypeData,      kDictionaryValueTypeBool,
                                kDictionaryValueTypeDictionary};
        for (UInt32 i = 0; i < 7; i++)
            EXPECT_EQ(items.getValueTypeAtIndex(i), kinds[i]) << i;
        EXPECT_EQ(items.getValueTypeAtIndex(7), kDictionaryValueTypeAbsent);
        // Where getDictionaryAtIndex would assert: the array's item type is the string's.
        EXPECT_EQ(items.getStoredDictionaryAtIndex(1).getString(CString("k")).getUTF8String(), "text");
        // Asking for a stored dictionary where the item is a string, or past the end of the array,
        // gives an empty dictionary and not an assertion.
        EXPECT_EQ(items.getStoredDictionaryAtIndex(0).getCount(), 0u);
        EXPECT_EQ(items.getStoredDictionaryAtIndex(9).getCount(), 0u);

        CArrayX repeated = backEnd.mRoot.getArray(CString("twice"));
        CDictionaryX first = repeated.getDictionaryAtIndex(0);
        const void* identity = first.getStoredIdentity();
        // Identity belongs to objects stored in a file. The platform-backed dictionary has none
        // and gives null, so a caller has to treat null as not known and not as equal.
        EXPECT_EQ(identity != nullptr, backEnd.mStored);
        if (backEnd.mStored) {
            // The same object, read again and copied, is the same; an equal one is another.
            EXPECT_EQ(repeated.getDictionaryAtIndex(1).getStoredIdentity(), identity);
            EXPECT_EQ(CDictionaryX(first).getStoredIdentity(), identity);
            EXPECT_EQ(items.getStoredDictionaryAtIndex(1).getStoredIdentity(), identity);
            EXPECT_NE(repeated.getDictionaryAtIndex(2).getStoredIdentity(), identity);
            EXPECT_NE(repeated.getDictionaryAtIndex(2).getStoredIdentity(), nullptr);
            // Values are known by the same before they are decoded.
            EXPECT_EQ(backEnd.mRoot.getStoredIdentity(CString("one")), identity);
            EXPECT_EQ(backEnd.mRoot.getStoredIdentity(CString("same")),
                      backEnd.mRoot.getStoredIdentity(CString("mixed")));
            EXPECT_NE(backEnd.mRoot.getStoredIdentity(CString("twice")),
                      backEnd.mRoot.getStoredIdentity(CString("mixed")));
            EXPECT_EQ(backEnd.mRoot.getStoredIdentity(CString("absent")), nullptr);
        } else
            EXPECT_EQ(backEnd.mRoot.getStoredIdentity(CString("mixed")), nullptr);
    }
    EXPECT_EQ(CDictionaryX().getStoredIdentity(), nullptr);
    // Containers that are still being written have no stored object either, so the root and a new
    // dictionary both give null.
    sWrite(0, [](CArchive& written) {
        EXPECT_EQ(written.getRootDictionary().getStoredIdentity(), nullptr);
        EXPECT_EQ(written.newDictionary().getStoredIdentity(), nullptr);
    });
}

// Arrays of mixed kinds and of booleans, read from a file, keep every item when they are copied into a
// platform-backed dictionary and when they are written into another archive, straight or through the copy.
TEST_F(Archive, MixedArraysAreCopiedAndWrittenItemByItem)
{
    Builder builder;
    UInt64 mixedKey = builder.addASCII("mixed"), boolsKey = builder.addASCII("bools");
    UInt64 kKey = builder.addASCII("k"), text = builder.addASCII("text");
    UInt64 named = builder.addDictionary({kKey}, {text});
    UInt64 number = builder.add({0x10, 0x05});
    UInt64 data = builder.add({0x41, 'x'});
    UInt64 yes = builder.add({0x09}), no = builder.add({0x08});
    UInt64 inner = builder.addArray({yes, text});
    UInt64 mixed = builder.addArray({number, text, named, data, yes, inner});
    UInt64 bools = builder.addArray({yes, no, yes});
    Bytes bytes = builder.build(builder.addDictionary({mixedKey, boolsKey}, {mixed, bools}));
    ResultCode result;
    std::unique_ptr<CArchive> archive = read(bytes, result);
    ASSERT_EQ(result, kNoError) << mLog;
    const CDictionaryX& stored = archive->getRootDictionary();

    auto check = [](const CDictionaryX& root) {
        CArrayX items = root.getArray(CString("mixed"));
        ASSERT_EQ(items.getCount(), 6u);
        // The values are read through the implementation because CArrayX checks its getters
        // against the one item type of the array, here that of the first item, and these items are
        // of several kinds.
        CArrayImplementation* implementation = items.getImplementation();
        EXPECT_EQ(items.getValueTypeAtIndex(0), kDictionaryValueTypeNumber);
        EXPECT_EQ(implementation->getNumberAtIndex(0).getSInt64(), 5);
        EXPECT_EQ(implementation->getStringAtIndex(1).getUTF8String(), "text");
        EXPECT_EQ(implementation->getDictionaryAtIndex(2).getString(CString("k")).getUTF8String(), "text");
        EXPECT_EQ(implementation->getDataAtIndex(3), CData("x", 1));
        EXPECT_EQ(items.getValueTypeAtIndex(4), kDictionaryValueTypeBool);
        EXPECT_TRUE(getArrayBoolAtIndex(*implementation, 4));
        CArrayX nested = implementation->getArrayAtIndex(5);
        ASSERT_EQ(nested.getCount(), 2u);
        EXPECT_TRUE(getArrayBoolAtIndex(*nested.getImplementation(), 0));
        EXPECT_EQ(nested.getImplementation()->getStringAtIndex(1).getUTF8String(), "text");

        CArrayX flags = root.getArray(CString("bools"));
        ASSERT_EQ(flags.getCount(), 3u);
        // The flags were stored as true, false, true, so index 1 is the one that must read false.
        // Their type is checked too, as a boolean turned into a number could still have the right
        // truth value.
        for (UInt32 i = 0; i < 3; i++) {
            EXPECT_EQ(flags.getValueTypeAtIndex(i), kDictionaryValueTypeBool);
            EXPECT_EQ(getArrayBoolAtIndex(*flags.getImplementation(), i), i != 1) << i;
        }
    };

    CDictionaryX copy;
    copy.copyValueFrom(CString("mixed"), stored);
    copy.copyValueFrom(CString("bools"), stored);
    {
        SCOPED_TRACE("platform copy");
        check(copy);
    }
    // Both sources go through the same writing and the same check: once straight from the read
    // archive and once from the platform-backed copy, which shows that neither route drops or
    // converts an item.
    const CDictionaryX* sources[] = {&stored, &copy};
    for (const CDictionaryX* source : sources) {
        SCOPED_TRACE(source == &stored ? "written from the file" : "written from the copy");
        Bytes written = sWrite(0, [&](CArchive& target) {
            target.getRootDictionary().setArray(CString("mixed"), source->getArray(CString("mixed")));
            target.getRootDictionary().setArray(CString("bools"), source->getArray(CString("bools")));
        });
        ResultCode writtenResult;
        std::unique_ptr<CArchive> reread = read(written, writtenResult);
        ASSERT_EQ(writtenResult, kNoError) << mLog;
        check(reread->getRootDictionary());
    }
}

// An object writes itself through a storage holder, the same code whether the holder owns a dictionary
// or streams into an archive.
void sWriteSession(SDictionaryStorage* storage)
{
    // New containers are asked of the holder and not made directly, so when the holder streams
    // they are the archive's own kind. The track is filled before it joins the array and the array
    // before it joins the root, which lets a streaming archive write contents ahead of what refers
    // to them.
    CDictionaryX track = storage->newDictionary();
    track.setString(CString("file"), CString("take.wav"));
    CArrayX tracks = storage->newArray();
    tracks += track;
    storage->getDictionary().setArray(CString("tracks"), tracks);
    storage->getDictionary().setUInt32(CString("version"), 2);
}

TEST_F(Archive, StorageHoldersStreamIntoAndReadFromArchives)
{
    CFile session = file("session.plist");
    {
        CArchive archive(session, 0, 2);
        ASSERT_EQ(archive.openWriteArchive(), kNoError);
        SDictionaryStorage* storage = SDictionaryStorage::createForWriteArchive(&archive);
        EXPECT_EQ(storage->newDictionary().getImplementation()->getTypeTag(), 'ArDi');
        sWriteSession(storage);
        // Disposing of the holder leaves the archive alone: it belongs to this block, which closes
        // it afterwards and still gets kNoError.
        storage->dispose();
        ASSERT_EQ(archive.closeWriteArchive(), kNoError);
    }

    // The same session written into a dictionary that the holder owns, kept as the reference to
    // compare the archive with.
    SDictionaryStorage* owned = SDictionaryStorage::create();
    sWriteSession(owned);

    CArchive archive(session);
    ASSERT_EQ(archive.openReadArchive(), kNoError);
    SDictionaryStorage* storage = SDictionaryStorage::createForReadArchive(&archive);
    const CDictionaryX& read = storage->getDictionary();
    EXPECT_EQ(read.getUInt32(CString("version")), 2u);
    EXPECT_EQ(
        read.getArray(CString("tracks")).getDictionaryAtIndex(0).getString(CString("file")).getUTF8String(),
        "take.wav");
    // Both sides go through the in-memory writer, so the streamed file's wider references don't
    // matter and equal contents in equal order give equal bytes.
    EXPECT_EQ(CArchive::getPropertyListData(owned->getDictionary()),
              CArchive::getPropertyListData(CDictionaryX(read)));
    storage->dispose();
    owned->dispose();
}

const char* const sCheckScript = R"(import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'), fmt=plistlib.FMT_BINARY)
expected = {'name': 'Tr\u00e4ck', 'count': 300, 'negative': -1, 'big': 2**40, 'gain': 0.5, 'ratio': 0.125,
    'on': True, 'off': False, 'bytes': b'\x00\xff', 'settings': {'format': 'WAVE', 'name': 'Tr\u00e4ck'},
    'items': [{'x': 1}, {'x': 2}], 'tags': ['a', 'b'], 'matrix': [[1, 2], [3]], 'empty': []}
print('ok' if d == expected else repr(d))
)";

TEST_F(Archive, PythonReadsWhatBothWritersWrite)
{
    // The root comes by reference because its entries must end up in the caller's document. The
    // other containers come by value and are attached to the root here once they are filled, so
    // one function serves archive-backed and platform-backed containers.
    auto fill = [](CDictionaryX& root, CDictionaryX settings, CArrayX items, CArrayX tags, CArrayX matrix) {
        root.setString(CString("name"), CString("Tr\xC3\xA4"
                                                "ck"));
        root.setUInt32(CString("count"), 300);
        root.setSInt8(CString("negative"), -1);
        root.setUInt64(CString("big"), UInt64(1) << 40);
        root.setFloat32(CString("gain"), 0.5f);
        root.setFloat64(CString("ratio"), 0.125);
        root.setBool(CString("on"), true);
        root.setBool(CString("off"), false);
        root.setData(CString("bytes"), CData("\x00\xFF", 2));
        settings.setString(CString("format"), CString("WAVE"));
        settings.setString(CString("name"), CString("Tr\xC3\xA4"
                                                    "ck"));
        root.setDictionary(CString("settings"), settings);
        // The items are platform-backed in both runs, so an archive array has to write them out as
        // it takes them in.
        for (SInt32 x : {1, 2}) {
            CDictionaryX item;
            item.setSInt32(CString("x"), x);
            items += item;
        }
        root.setArray(CString("items"), items);
        tags += CString("a");
        tags += CString("b");
        root.setArray(CString("tags"), tags);
        CArrayX first, second;
        first += CNumber(SInt32(1));
        first += CNumber(SInt32(2));
        second += CNumber(SInt32(3));
        matrix += first;
        matrix += second;
        root.setArray(CString("matrix"), matrix);
        root.setArray(CString("empty"), CArrayX());
    };

    // Reference widths of one, three and four bytes; three checks that a width which is no power
    // of two is read by another implementation as well. The file name stays the same, so each pass
    // writes over the last.
    for (UInt32 width : {0u, 2u, 3u}) {
        CFile target = file("streamed.plist");
        CArchive archive(target, 0, width);
        ASSERT_EQ(archive.openWriteArchive(), kNoError);
        fill(archive.getRootDictionary(), archive.newDictionary(), archive.newArray(), archive.newArray(),
             archive.newArray());
        ASSERT_EQ(archive.closeWriteArchive(), kNoError);
        std::string output;
        if (!runPython(sCheckScript, path("streamed.plist"), output))
            GTEST_SKIP() << "python3 with plistlib is not available";
        EXPECT_EQ(output, "ok\n") << "width " << width + 1;
    }

    CDictionaryX dictionary;
    fill(dictionary, CDictionaryX(), CArrayX(), CArrayX(), CArrayX());
    CData bytes = dictionary.getPropertyListData(0);
    writeFile("memory.plist", sBytes(bytes));
    std::string output;
    // Asserted and not skipped: the loop above would already have skipped the test if Python were
    // not there.
    ASSERT_TRUE(runPython(sCheckScript, path("memory.plist"), output));
    EXPECT_EQ(output, "ok\n");
}

// The opposite direction: a file from another writer, which picks its own order and widths. The
// 300 characters of "long" exceed the 14 that fit a string's marker, so the count follows as an
// integer of two bytes, 0x01 0x2C.
TEST_F(Archive, ReadsWhatPythonWrites)
{
    const char* script = R"(import plistlib, sys
plistlib.dump({'name': 'Tr\u00e4ck', 'rate': 48000, 'gain': -0.5, 'on': True, 'blob': b'\x01\x02',
    'tags': ['a', 'b'], 'nested': {'n': -3}, 'items': [{'x': 1}], 'long': 'x' * 300},
    open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)
print('written')
)";
    std::string output;
    if (!runPython(script, path("python.plist"), output))
        GTEST_SKIP() << "python3 with plistlib is not available";
    // Stops here when the script failed, with its traceback in the message, as there would be no
    // usable file to open.
    ASSERT_EQ(output, "written\n");

    CArchive archive(file("python.plist"));
    ASSERT_EQ(archive.openReadArchive(), kNoError);
    const CDictionaryX& root = archive.getRootDictionary();
    EXPECT_EQ(root.getString(CString("name")).getUTF8String(), "Tr\xC3\xA4"
                                                               "ck");
    EXPECT_EQ(root.getSInt32(CString("rate")), 48000);
    // Python has one float type, which is written with 64 bits, so the value is read with the
    // 64-bit getter.
    EXPECT_EQ(root.getFloat64(CString("gain")), -0.5);
    EXPECT_TRUE(root.getBool(CString("on")));
    EXPECT_EQ(root.getData(CString("blob")), CData("\x01\x02", 2));
    EXPECT_EQ(root.getArray(CString("tags")).getStringAtIndex(1).getUTF8String(), "b");
    EXPECT_EQ(root.getDictionary(CString("nested")).getSInt64(CString("n")), -3);
    EXPECT_EQ(root.getArray(CString("items")).getDictionaryAtIndex(0).getSInt32(CString("x")), 1);
    EXPECT_EQ(root.getString(CString("long")).getLength(), 300u);
}

} // namespace
