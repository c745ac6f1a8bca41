#include "framework/CArchiveStream.h"

#include "../LogCapture.h"
#include "../TemporaryFolder.h"
#include "framework/CArchive.h"
#include "toolbox/ResultCodes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<UInt8>;

Bytes sStreamBytes(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    return Bytes(bytes, bytes + data.getLength());
}

// The bytes of one object as the writer writes it, behind the header.
template <typename Write> Bytes sObjectBytes(Write write)
{
    CData data;
    CArchiveStream* stream = new CArchiveStream(&data, 0, 3);
    EXPECT_EQ(stream->openWrite(), kNoError);
    UInt64 number;
    EXPECT_EQ(write(*stream, number), kNoError);
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(stream->closeWrite({}, {}), kNoError);
    stream->removeReference();

    // Header, the object, the empty root 0xD0, two offsets of one byte, the trailer.
    Bytes all = sStreamBytes(data);
    return Bytes(all.begin() + 8, all.end() - 32 - 2 - 1);
}

const UInt16 sUnitsWithZero[] = {'a', 0, 'b'};

TEST(ArchiveStream, EncodesStringsByTheirUnits)
{
    struct SCase
    {
        CString string;
        Bytes bytes;
    } cases[] = {
        {CString("abc"), {0x53, 'a', 'b', 'c'}},
        {CString(""), {0x50}},
        {CString("gr\xC3\xBCne"), {0x65, 0, 'g', 0, 'r', 0, 0xFC, 0, 'n', 0, 'e'}},
        {CString(std::string(15, 'x')),
         [] {
             Bytes b = {0x5F, 0x10, 0x0F};
             b.insert(b.end(), 15, 'x');
             return b;
         }()},
        {CString(std::string(14, 'x')),
         [] {
             Bytes b = {0x5E};
             b.insert(b.end(), 14, 'x');
             return b;
         }()},
        // A surrogate pair counts two units.
        {CString("\xF0\x9F\x8E\xB5"), {0x62, 0xD8, 0x3C, 0xDF, 0xB5}},
        // A zero unit makes the string UTF-16, so that reading it back doesn't end it there.
        {CString(sUnitsWithZero, 3, CString::kEncodingUTF16), {0x63, 0, 'a', 0, 0, 0, 'b'}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(sObjectBytes([&](CArchiveStream& s, UInt64& n) { return s.writeString(c.string, n); }),
                  c.bytes)
            << c.string.getUTF8String();
}

TEST(ArchiveStream, WritesNumbersInTheFewestBytes)
{
    struct SCase
    {
        UInt64 value;
        Bytes bytes;
    } cases[] = {
        {1, {0x10, 0x01}},
        {0xFF, {0x10, 0xFF}},
        {300, {0x11, 0x01, 0x2C}},
        {0x10000, {0x12, 0, 1, 0, 0}},
        {0x100000000, {0x13, 0, 0, 0, 1, 0, 0, 0, 0}},
        {UInt64(SInt64(-1)), {0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(sObjectBytes([&](CArchiveStream& s, UInt64& n) { return s.writeInteger(c.value, n); }),
                  c.bytes);

    EXPECT_EQ(sObjectBytes([](CArchiveStream& s, UInt64& n) { return s.writeFloat32(1.0f, n); }),
              (Bytes{0x22, 0x3F, 0x80, 0, 0}));
    EXPECT_EQ(sObjectBytes([](CArchiveStream& s, UInt64& n) { return s.writeFloat64(-2.0, n); }),
              (Bytes{0x23, 0xC0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sObjectBytes([](CArchiveStream& s, UInt64& n) { return s.writeBool(true, n); }), (Bytes{0x09}));
    EXPECT_EQ(sObjectBytes([](CArchiveStream& s, UInt64& n) { return s.writeData(CData("xy", 2), n); }),
              (Bytes{0x42, 'x', 'y'}));
}

TEST(ArchiveStream, WritesEachDistinctStringOnce)
{
    CData data;
    CArchiveStream* stream = new CArchiveStream(&data, 0, 1);
    ASSERT_EQ(stream->openWrite(), kNoError);
    UInt64 first, second, other, again;
    ASSERT_EQ(stream->writeString(CString("name"), first), kNoError);
    ASSERT_EQ(stream->writeString(CString("Name"), other), kNoError);
    ASSERT_EQ(stream->writeString(CString("name"), second), kNoError);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    ASSERT_EQ(stream->writeInteger(7, again), kNoError);
    EXPECT_EQ(again, 2u);
    stream->removeReference();
}

TEST(ArchiveStream, RefusesMoreObjectsThanReferencesCanNumber)
{
    CData data;
    CArchiveStream* stream = new CArchiveStream(&data, 0, 1);
    ASSERT_EQ(stream->openWrite(), kNoError);
    UInt64 number = 0;
    for (UInt32 i = 0; i < 256; i++)
        ASSERT_EQ(stream->writeBool(true, number), kNoError);
    EXPECT_EQ(number, 255u);
    EXPECT_EQ(stream->writeBool(true, number), kArchiveNotBigEnoughError);
    // The failure sticks: closing reports it instead of writing a file whose references wrapped.
    EXPECT_EQ(stream->closeWrite({}, {}), kArchiveNotBigEnoughError);
    stream->removeReference();
}

// An archive written to a full disk (reached through a link, as /dev/full takes no byte) fails with the
// cause, which is told once: nothing more is written after the failure, and neither closing nor destroying
// the archive tells it again.
class ArchiveStreamOnAFullDisk : public CTestFolderFixture
{
};

TEST_F(ArchiveStreamOnAFullDisk, FailsWithTheCauseToldOnce)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not writable here";
    std::filesystem::create_symlink("/dev/full", pathOf("full"));
    CLogCapture capture;
    {
        CArchive archive(CFile(CFilesystemPath(CString(pathOf("full")))), 0, 3);
        ASSERT_EQ(archive.openWriteArchive(), kNoError);
        // More than the archive's buffer of 64 KiB, in distinct strings: the writes reach the disk.
        CArrayX names = archive.newArray();
        for (UInt32 i = 0; i < 20000; i++)
            names += CString::withFormat("Field recording %u", unsigned(i));
        archive.getRootDictionary().setArray(CString("names"), names);
        EXPECT_EQ(archive.closeWriteArchive(), makePOSIXResultCode(ENOSPC));
    }
    std::string log = capture.take();
    EXPECT_NE(log.find("No space left on device"), std::string::npos) << log;
    EXPECT_EQ(log.find("No space left on device"), log.rfind("No space left on device")) << log;
    EXPECT_EQ(log.find("Input/output error"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

} // namespace
