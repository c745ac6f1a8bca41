#include "platform/ResourceForkSidecar.h"

#include "../TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using ResourceForkSidecar = CTestFolderFixture;

TEST(ResourceForkSidecarPath, IsTheDotUnderscoreNameBeside)
{
    struct SCase
    {
        const char* mPath;
        const char* mSidecar;
    };
    for (const SCase& testCase :
         {SCase{"/a/b.sd2", "/a/._b.sd2"}, SCase{"b.sd2", "._b.sd2"}, SCase{"/b", "/._b"}, SCase{"/a/", ""},
          SCase{"", ""}, SCase{"/a/._b.sd2", ""}, SCase{"/a/..", ""}})
        EXPECT_EQ(platform::getResourceForkSidecarPath(testCase.mPath), testCase.mSidecar) << testCase.mPath;
}

TEST_F(ResourceForkSidecar, WritesAndReadsTheFork)
{
    std::vector<std::uint8_t> fork{1, 2, 3, 4, 5};
    int error = 0;
    EXPECT_FALSE(platform::hasResourceForkSidecar(pathOf("x.sd2")));
    ASSERT_TRUE(platform::writeResourceFork(pathOf("x.sd2"), fork, 'Sd2f', 0, error)) << error;
    EXPECT_TRUE(platform::hasResourceForkSidecar(pathOf("x.sd2")));
    std::string bytes = contentsOf("._x.sd2");
    ASSERT_EQ(bytes.size(), 82u + 5u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8));
    EXPECT_EQ(bytes.substr(24, 2), std::string("\x00\x02", 2));
    EXPECT_EQ(bytes.substr(26, 12), std::string("\0\0\0\x09\0\0\0\x32\0\0\0\x20", 12));
    EXPECT_EQ(bytes.substr(38, 12), std::string("\0\0\0\x02\0\0\0\x52\0\0\0\x05", 12));
    EXPECT_EQ(bytes.substr(50, 4), "Sd2f");
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(platform::readResourceFork(pathOf("x.sd2"), read));
    EXPECT_EQ(read, fork);

    // Not an AppleDouble file, or nothing there: no fork.
    makeFile("._y.sd2", "not an AppleDouble file at all");
    EXPECT_FALSE(platform::readResourceFork(pathOf("y.sd2"), read));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(platform::readResourceFork(pathOf("z.sd2"), read));
}

// libsndfile's sidecar is the bare fork: read as it is when its header's data and map lie inside it, apart;
// anything else is neither form.
TEST(ResourceForkSidecarBareFork, IsTakenWhenItsHeaderFitsItsBytes)
{
    // A fork of an empty data area and a 30-byte map (its header and a type count): the smallest there is.
    auto fork = [](std::uint32_t dataOffset, std::uint32_t mapOffset, std::uint32_t dataLength,
                   std::uint32_t mapLength, std::size_t size) {
        std::vector<std::uint8_t> bytes(size, 0);
        std::uint32_t header[] = {dataOffset, mapOffset, dataLength, mapLength};
        for (std::size_t field = 0; field < 4; field++)
            for (std::size_t byte = 0; byte < 4; byte++)
                bytes[field * 4 + byte] = std::uint8_t(header[field] >> (24 - 8 * byte));
        return bytes;
    };
    struct SCase
    {
        const char* mName;
        std::vector<std::uint8_t> mBytes;
        bool mIsFork;
    };
    const SCase cases[] = {
        {"data then map", fork(16, 20, 4, 30, 50), true},
        {"map then data", fork(46, 16, 4, 30, 50), true},
        {"libsndfile's", fork(0x100, 0x129, 0x29, 0x93, 0x1BC), true},
        {"map past the end", fork(16, 20, 4, 31, 50), false},
        {"data past the end", fork(16, 16 + 30, 5, 30, 50), false},
        {"data over the map", fork(16, 18, 4, 30, 50), false},
        {"map too short", fork(16, 20, 4, 29, 50), false},
        {"data in the header", fork(8, 20, 4, 30, 50), false},
        {"offsets that wrap", fork(0xFFFFFFF0, 20, 0x20, 30, 50), false},
        {"too short for a map", fork(16, 16, 0, 30, 45), false},
    };
    for (const SCase& testCase : cases) {
        std::vector<std::uint8_t> read{9};
        EXPECT_EQ(platform::extractResourceFork(testCase.mBytes, read), testCase.mIsFork) << testCase.mName;
        EXPECT_EQ(read, testCase.mIsFork ? testCase.mBytes : std::vector<std::uint8_t>()) << testCase.mName;
    }
}

// The fork says what the samples are: whoever may read the file may read its sidecar. A new sidecar takes its
// file's access bits, one that exists keeps its own, and a sidecar moving with a file that was written under
// a private name takes the bits that file took.
TEST_F(ResourceForkSidecar, IsReadableAsItsFileIs)
{
    auto modeOf = [this](const std::string& name) {
        struct stat status;
        EXPECT_EQ(::stat(pathOf(name).c_str(), &status), 0) << name;
        return status.st_mode & 0777;
    };
    const std::vector<std::uint8_t> fork{1, 2, 3};
    int error = 0;
    makeFile("x.sd2", "samples");
    ASSERT_EQ(::chmod(pathOf("x.sd2").c_str(), 0640), 0);
    ASSERT_TRUE(platform::writeResourceFork(pathOf("x.sd2"), fork, 'Sd2f', 0, error)) << error;
    EXPECT_EQ(modeOf("._x.sd2"), 0640u);
    ASSERT_EQ(::chmod(pathOf("._x.sd2").c_str(), 0600), 0);
    ASSERT_TRUE(platform::writeResourceFork(pathOf("x.sd2"), fork, 'Sd2f', 0, error)) << error;
    EXPECT_EQ(modeOf("._x.sd2"), 0600u);

    makeFile(".y.sd2.partial", "samples");
    ASSERT_EQ(::chmod(pathOf(".y.sd2.partial").c_str(), 0600), 0);
    ASSERT_TRUE(platform::writeResourceFork(pathOf(".y.sd2.partial"), fork, 'Sd2f', 0, error)) << error;
    ASSERT_EQ(::chmod(pathOf(".y.sd2.partial").c_str(), 0644), 0);
    ASSERT_EQ(::rename(pathOf(".y.sd2.partial").c_str(), pathOf("y.sd2").c_str()), 0);
    ASSERT_TRUE(platform::moveResourceForkSidecar(pathOf(".y.sd2.partial"), pathOf("y.sd2"), error)) << error;
    EXPECT_EQ(modeOf("._y.sd2"), 0644u);
}
