/*
 * Checks CAppleResourceFork against forks and sidecars laid out byte by byte, so that an error
 * shared by its reader and writer can't go unseen. Bytes from sForkBytes are given to the class
 * directly or wrapped in an AppleDouble file named "._" plus the audio file's name, and lookups
 * are compared with what went in. The other way round, forks the class makes are checked at fixed
 * offsets, by a second instance reading the disk, and by a small Python reader. Numbers in both
 * formats are big-endian.
 */
#include "media/rsrc/CAppleResourceFork.h"

#include "platform/ResourceForkSidecar.h"

#include "../au/PCMFileSupport.h"
#include "ForkFixtures.h"

#include <functional>
#include <tuple>

namespace {

std::string sResourceText(const CData* data)
{
    return (data == nullptr) ? std::string("<none>")
                             : std::string(static_cast<const char*>(data->getBytePtr()), data->getLength());
}

// Two types and the three states of a name: given, absent and of length 0. The data of a 'STR '
// starts with its length byte, counted in the size: 1 + 5 = 6 for "48000". The literals are split
// because a hex escape takes every hex digit after it: "\x012" would be the single byte 0x12.
const std::vector<SFixtureResource> kResources = {
    {'STR ', 1000, "sample-size",
     std::string("\x01"
                 "2",
                 2)},
    {'STR ', 1001, "\x01",
     std::string("\x05"
                 "48000",
                 6)},
    {'umid', 1000, "", std::string(24, '\x07')},
};

class ResourceFork : public CTestFolderFixture
{
protected:
    // The bytes may be a temporary that ends with the calling statement, so the tests rely on the
    // fork not needing them afterwards.
    CAppleResourceFork forkOf(const std::vector<UInt8>& bytes)
    {
        return CAppleResourceFork(bytes.data(), UInt32(bytes.size()));
    }
};

} // namespace

TEST_F(ResourceFork, ReadsResourcesByTypeAndID)
{
    CAppleResourceFork fork = forkOf(sForkBytes(kResources));
    EXPECT_EQ(fork.getStringResource('STR ', 1000).getUTF8String(), "2");
    EXPECT_EQ(fork.getStringResource('STR ', 1001).getUTF8String(), "48000");
    EXPECT_EQ(sResourceText(fork.getResource('umid', 1000)), std::string(24, '\x07'));
    // Two kinds of miss: a known type without this ID, then a type the fork doesn't have.
    EXPECT_EQ(fork.getResource('umid', 1001), nullptr);
    EXPECT_EQ(fork.getResource('ddRL', 1000), nullptr);
    const auto* strings = fork.getResources('STR ');
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ((*strings)[0].mName.getUTF8String(), "sample-size");
    // No name (offset −1) and a name of length 0 both read as the empty name.
    EXPECT_TRUE((*strings)[1].mName.isEmpty());
    EXPECT_TRUE((*fork.getResources('umid'))[0].mName.isEmpty());
}

// Damage anywhere leaves a fork without resources, also for the types before the damage.
TEST_F(ResourceFork, DamagedForksReadAsEmpty)
{
    std::vector<UInt8> good = sForkBytes(kResources);
    // The map follows the data, whose length is the header's third number. Its low two bytes are
    // enough here: the data take 6 + 10 + 28 = 44 bytes, each resource with a 4-byte length in
    // front, so the map is at 300 and the type list at 328.
    UInt32 map = 256 + UInt32(good[11]) + (UInt32(good[10]) << 8);
    UInt32 typeList = map + 28;
    struct SCase
    {
        const char* mName;
        std::function<void(std::vector<UInt8>&)> mDamage;
    };
    // Most cases overwrite the high byte of a number, which throws it far past the 395 bytes of
    // the fork: the first resource's length becomes 0x7F000002, the name list's offset 0x7F52
    // instead of 82. The cut at typeList + 48 leaves 6 of the 12 bytes of the third reference, the
    // only one of 'umid'.
    const SCase cases[] = {
        {"type count 0xFFFF", [&](auto& b) { b[typeList] = b[typeList + 1] = 0xFF; }},
        // Cut inside the second type's reference list.
        {"truncated references", [&](auto& b) { b.resize(typeList + 2 + 16 + 12 * 2 + 6); }},
        {"length past end", [&](auto& b) { b[256 + 4 * 0 + 0] = 0x7F; }},
        {"map past end", [&](auto& b) { b[4] = 0x10; }},
        {"data offset past end", [&](auto& b) { b[0] = 0x10; }},
        {"header only", [&](auto& b) { b.resize(12); }},
        {"name past end", [&](auto& b) { b[map + 26] = 0x7F; }},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        // Each case damages a fresh copy, so no damage carries over to the next.
        std::vector<UInt8> bytes = good;
        testCase.mDamage(bytes);
        CAppleResourceFork fork = forkOf(bytes);
        EXPECT_TRUE(fork.getTypes().empty());
        EXPECT_EQ(fork.getResource('STR ', 1000), nullptr);
        EXPECT_TRUE(fork.getStringResource('STR ', 1000).isEmpty());
    }
}

// libsndfile counts its names' bytes wrongly, so that its last name runs past the fork's end: that name is
// left out and every resource kept, as libsndfile reads its forks.
TEST_F(ResourceFork, ANameCutByTheForksEndIsLeftOut)
{
    const std::vector<SFixtureResource> named = {
        {'STR ', 1000, "sample-size", std::string("\x01" "3", 2)},
        {'STR ', 1002, "channels", std::string("\x01" "2", 2)},
    };
    const std::vector<UInt8> whole = sForkBytes(named);
    // Makes sure the names end the fork, so that the cut below hits a name and not a reference.
    ASSERT_EQ(whole.back(), 's'); // the last name's last byte
    // The last name still claims 8 bytes where 7 are left, and the map length in both headers
    // still counts the missing one.
    const std::vector<UInt8> cut(whole.begin(), whole.end() - 1);
    CAppleResourceFork fork = forkOf(cut);
    ASSERT_EQ(fork.getTypes(), std::vector<OSType>{'STR '});
    const auto& strings = *fork.getResources('STR ');
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(strings[0].mName.getUTF8String(), "sample-size");
    EXPECT_TRUE(strings[1].mName.isEmpty());
    EXPECT_EQ(fork.getStringResource('STR ', 1000).getUTF8String(), "3");
    EXPECT_EQ(fork.getStringResource('STR ', 1002).getUTF8String(), "2");
}

TEST_F(ResourceFork, AFileWithoutSidecarHasNoResources)
{
    makeFile("plain.sd2", "data");
    CAppleResourceFork fork(testFileAt(pathOf("plain.sd2")));
    EXPECT_TRUE(fork.getTypes().empty());
    EXPECT_EQ(fork.getResource('STR ', 1000), nullptr);
    EXPECT_TRUE(fork.getStringResource('STR ', 1000).isEmpty());
}

TEST_F(ResourceFork, ChangesInMemory)
{
    CAppleResourceFork fork = forkOf(sForkBytes(kResources));
    fork.setStringResource('STR ', 2000, CString("twelve"), CString("twelve chars"));
    // The raw data carry the length byte that setStringResource puts in front: 0x0c for 12
    // characters.
    EXPECT_EQ(sResourceText(fork.getResource('STR ', 2000)), std::string("\x0c") + "twelve chars");
    EXPECT_EQ(fork.getStringResource('STR ', 2000).getUTF8String(), "twelve chars");

    // An existing ID is replaced and moves to the end of its type's list.
    fork.setResource('STR ', 1000, CString("again"),
                     CData("\x01"
                           "3",
                           2));
    const auto& strings = *fork.getResources('STR ');
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(strings[0].mID, 1001);
    EXPECT_EQ(strings[1].mID, 2000);
    EXPECT_EQ(strings[2].mID, 1000);
    // Set above as raw bytes, the value reads as a string because its first byte, 1, is the
    // length.
    EXPECT_EQ(fork.getStringResource('STR ', 1000).getUTF8String(), "3");
}

TEST_F(ResourceFork, AnEmptyForkIsAGapAndAnEmptyMap)
{
    CAppleResourceFork fork(nullptr, 0);
    CData data;
    ASSERT_EQ(fork.getForkData(data), 0);
    std::vector<UInt8> bytes(static_cast<const UInt8*>(data.getBytePtr()),
                             static_cast<const UInt8*>(data.getBytePtr()) + data.getLength());
    // The gap before the data is 256 bytes, and the smallest map 30: 28 up to the type list and 2
    // for the type count.
    ASSERT_EQ(bytes.size(), 256u + 30u);
    std::vector<UInt8> head;
    // Data offset, map offset, data length, map length: with no data the map starts where the data
    // would.
    for (UInt32 word : {256u, 256u, 0u, 30u})
        appendBE32(head, word);
    EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.begin() + 16), head);
    EXPECT_TRUE(std::all_of(bytes.begin() + 16, bytes.begin() + 256, [](UInt8 b) { return b == 0; }));
    // The map opens with a copy of the fork's header.
    EXPECT_EQ(std::vector<UInt8>(bytes.begin() + 256, bytes.begin() + 272), head);
    EXPECT_EQ(bytes[256 + 24], 0);
    EXPECT_EQ(bytes[256 + 25], 28);
    // The count is stored less one, so no types at all is 0xFFFF.
    EXPECT_EQ(bytes[256 + 28], 0xFF);
    EXPECT_EQ(bytes[256 + 29], 0xFF);
}

// What we write reads back the same, with 'STR ' as the first type whatever order it was set in.
TEST_F(ResourceFork, WrittenForkReadsBack)
{
    makeFile("a.sd2", "audio");
    {
        CAppleResourceFork fork(testFileAt(pathOf("a.sd2")));
        // 'umid' is set first on purpose: the check of the first type below would prove nothing if
        // 'STR ' came first anyway.
        fork.setResource('umid', 1000, CString(), CData(std::string(24, '\x09').data(), 24));
        fork.setStringResource('STR ', 1000, CString("sample-size"), CString("3"));
        fork.setStringResource('STR ', 1001, CString("sample-rate"), CString("44100.000000"));
        ASSERT_EQ(fork.write(), 0);
    }
    std::vector<UInt8> fork;
    ASSERT_TRUE(platform::readResourceFork(pathOf("a.sd2"), fork));
    UInt32 map = (UInt32(fork[4]) << 24) | (UInt32(fork[5]) << 16) | (UInt32(fork[6]) << 8) | fork[7];
    // The first type's code is 30 bytes into the map, after the 28 bytes before the type list and
    // the 2-byte count.
    EXPECT_EQ(std::string(fork.begin() + map + 30, fork.begin() + map + 34), "STR ");

    CAppleResourceFork reread(testFileAt(pathOf("a.sd2")));
    EXPECT_EQ(reread.getStringResource('STR ', 1000).getUTF8String(), "3");
    EXPECT_EQ(reread.getStringResource('STR ', 1001).getUTF8String(), "44100.000000");
    EXPECT_EQ((*reread.getResources('STR '))[1].mName.getUTF8String(), "sample-rate");
    EXPECT_EQ(sResourceText(reread.getResource('umid', 1000)), std::string(24, '\x09'));
}

// The sidecar's AppleDouble structure, checked by a reader of its own: the file info entry first, the fork
// at 82 to the end of the file.
TEST_F(ResourceFork, SidecarIsAppleDouble)
{
    makeFile("b.sd2", "audio");
    CAppleResourceFork fork(testFileAt(pathOf("b.sd2")));
    fork.setStringResource('STR ', 1000, CString("sample-size"), CString("2"));
    ASSERT_EQ(fork.write(), 0);
    // Two entries of 12 bytes after the 26-byte header put the file info at 50, and its 32 bytes
    // put the fork at 82. The script prints "ok" only if no assertion fails.
    std::string script = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
magic, version = struct.unpack('>II', data[:8])
count, = struct.unpack('>H', data[24:26])
entries = [struct.unpack('>III', data[26 + 12 * i:38 + 12 * i]) for i in range(count)]
assert (magic, version) == (0x00051607, 0x00020000), (magic, version)
assert entries[0] == (9, 50, 32), entries
assert data[50:54] == b'Sd2f', data[50:54]
assert entries[1][0] == 2 and entries[1][1] == 82 and 82 + entries[1][2] == len(data), entries
fork = data[82:]
d, m, dl, ml = struct.unpack('>IIII', fork[:16])
assert d == 256 and m == 256 + dl and m + ml == len(fork), (d, m, dl, ml)
tl, nl = struct.unpack('>HH', fork[m + 24:m + 28])
assert fork[m + tl + 2:m + tl + 6] == b'STR '
print('ok')
)PY";
    // The unnamed stream closes at the end of the statement, so the script is complete on disk
    // before python3 reads it.
    std::ofstream(pathOf("check.py")) << script;
    EXPECT_EQ(commandOutput("python3 '" + pathOf("check.py") + "' '" + pathOf("._b.sd2") + "'"), "ok\n");
}

// A sidecar made elsewhere keeps more in front of the fork; entry 2 is found wherever it lies.
TEST_F(ResourceFork, FindsTheForkEntryAnywhere)
{
    makeFile("mac.sd2", "audio");
    std::vector<UInt8> forkBytes = sForkBytes(kResources);
    std::vector<UInt8> sidecar;
    appendBE32(sidecar, 0x00051607);
    appendBE32(sidecar, 0x00020000);
    sidecar.insert(sidecar.end(), 16, 0);
    sidecar.push_back(0);
    sidecar.push_back(3);
    // Header 26, three table entries 36, file info 32 and a further entry of 100: the fork starts
    // at 194, not at 82 as in a sidecar with two entries.
    UInt32 forkOffset = 26 + 36 + 32 + 100;
    for (auto [id, offset, length] : {std::tuple<UInt32, UInt32, UInt32>{9, 62, 32},
                                      {4, 94, 100},
                                      {2, forkOffset, UInt32(forkBytes.size())}}) {
        appendBE32(sidecar, id);
        appendBE32(sidecar, offset);
        appendBE32(sidecar, length);
    }
    // Fills the other entries' contents with a byte that isn't zero, so a fork looked for at a
    // wrong offset wouldn't find plausible zeros.
    sidecar.resize(forkOffset, 0x5A);
    sidecar.insert(sidecar.end(), forkBytes.begin(), forkBytes.end());
    writeFileBytes(pathOf("._mac.sd2"), sidecar);
    CAppleResourceFork fork(testFileAt(pathOf("mac.sd2")));
    EXPECT_EQ(fork.getStringResource('STR ', 1001).getUTF8String(), "48000");

    // The same sidecar with the fork's entry reaching past its end is not read.
    sidecar.resize(sidecar.size() - 1);
    writeFileBytes(pathOf("._mac.sd2"), sidecar);
    EXPECT_TRUE(CAppleResourceFork(testFileAt(pathOf("mac.sd2"))).getTypes().empty());
}
