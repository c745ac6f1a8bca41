// A file's bytes kept as they were when the snapshot was taken, whatever happens to the file after.
#include "platform/FileSnapshot.h"

#include "../TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Three pages and a bit, each byte telling its place, so that a shift or a page of another file shows.
std::string sPattern()
{
    std::string bytes(3 * 4096 + 123, '\0');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = char((i * 7 + i / 4096) & 0xFF);
    return bytes;
}

// The text in single quotes for the shell.
std::string sQuoted(const std::string& text)
{
    std::string quoted;
    for (char c : text)
        quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return quoted;
}

std::string sBytesOf(const platform::CFileSnapshot& snapshot)
{
    return std::string(reinterpret_cast<const char*>(snapshot.getBytes()), snapshot.getLength());
}

class FileSnapshot : public CTestFolderFixture
{
protected:
    // Another program acting on the file: the shell command with the path in place of {}. It must end
    // well, and the file must have changed, or the test shows nothing.
    void runOther(const std::string& command) const
    {
        std::string text = command;
        std::string quoted = "\"" + pathOf("file") + "\"";
        for (size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}"))
            text.replace(at, 2, quoted);
        // A program that opens the file without waiting (truncate does) is told to try again while the
        // snapshot copies its bytes; a second or later try goes through.
        text = "timeout 180 sh -c 'until " + sQuoted(text) + "; do sleep 0.05; done'";
        ASSERT_EQ(std::system(text.c_str()), 0) << text;
        ASSERT_NE(contentsOf("file"), sPattern()) << text;
    }
};

// Whoever writes into the file, shortens it or empties it after the snapshot was taken waits until the
// snapshot has its bytes to itself: it reads on unchanged and the process does not stop (reading a page
// of a mapped file that was cut off would end it with SIGBUS).
TEST_F(FileSnapshot, KeepsItsBytesWhateverAnotherProgramDoesToTheFile)
{
    const struct
    {
        const char* name;
        const char* command;
    } cases[] = {
        {"emptied", "truncate -s 0 {}"},
        {"cut inside the first page", "truncate -s 100 {}"},
        {"written over in place", "dd if=/dev/zero of={} bs=4096 count=2 conv=notrunc status=none"},
        {"copied over (emptied, then written)", "echo another file > {}.other && cp {}.other {}"},
        {"grown", "head -c 9000 /dev/zero >> {}"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        makeFile("file", sPattern());
        platform::CFileSnapshot snapshot;
        int error = -1;
        ASSERT_TRUE(snapshot.open(pathOf("file"), error));
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(snapshot.isMapped());
        runOther(testCase.command);
        EXPECT_FALSE(snapshot.isMapped());
        EXPECT_EQ(sBytesOf(snapshot), sPattern());
    }
}

// A save renames a new file over the old one: the mapped file lives on unnamed, nothing is copied.
TEST_F(FileSnapshot, AFileRenamedOverItStaysMapped)
{
    makeFile("file", sPattern());
    makeFile("new", "the next save");
    platform::CFileSnapshot snapshot;
    int error = 0;
    ASSERT_TRUE(snapshot.open(pathOf("file"), error));
    ASSERT_EQ(::rename(pathOf("new").c_str(), pathOf("file").c_str()), 0);
    EXPECT_TRUE(snapshot.isMapped());
    EXPECT_EQ(sBytesOf(snapshot), sPattern());
    EXPECT_EQ(contentsOf("file"), "the next save");
}

// The snapshot is taken on a thread that ends long before the file is written (as the database's reading
// thread does): the break is still heard.
TEST_F(FileSnapshot, ATakerThreadThatEndedStillHearsTheBreak)
{
    makeFile("file", sPattern());
    platform::CFileSnapshot snapshot;
    bool opened = false;
    std::thread([&] {
        int error = 0;
        opened = snapshot.open(pathOf("file"), error);
    }).join();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(snapshot.isMapped());
    runOther("truncate -s 0 {}");
    EXPECT_FALSE(snapshot.isMapped());
    EXPECT_EQ(sBytesOf(snapshot), sPattern());
}

// A file someone has open for writing can't be leased: it is read into memory at once, and a write after
// changes nothing in it.
TEST_F(FileSnapshot, AFileOpenForWritingIsReadAtOnce)
{
    makeFile("file", sPattern());
    platform::CFileSnapshot snapshot;
    int error = 0;
    {
        std::ofstream writer(pathOf("file"), std::ios::binary | std::ios::app);
        ASSERT_TRUE(writer.is_open());
        ASSERT_TRUE(snapshot.open(pathOf("file"), error));
        EXPECT_FALSE(snapshot.isMapped());
    }
    runOther("truncate -s 0 {}");
    EXPECT_EQ(sBytesOf(snapshot), sPattern());
}

// More snapshots than there are leases to track are read into memory. One truncation breaks every lease
// at once, which the system may tell in one signal: each leased snapshot is copied all the same.
TEST_F(FileSnapshot, ManySnapshotsOfOneFileAllKeepTheirBytes)
{
    makeFile("file", sPattern());
    std::vector<std::unique_ptr<platform::CFileSnapshot>> snapshots;
    int mapped = 0;
    for (int i = 0; i < 80; i++) {
        snapshots.push_back(std::make_unique<platform::CFileSnapshot>());
        int error = 0;
        ASSERT_TRUE(snapshots.back()->open(pathOf("file"), error));
        mapped += snapshots.back()->isMapped() ? 1 : 0;
    }
    EXPECT_GT(mapped, 0);
    EXPECT_LT(mapped, 80);
    // Closing some frees their slots for others.
    snapshots.erase(snapshots.begin(), snapshots.begin() + 10);
    auto reopened = std::make_unique<platform::CFileSnapshot>();
    int error = 0;
    ASSERT_TRUE(reopened->open(pathOf("file"), error));
    EXPECT_TRUE(reopened->isMapped());
    snapshots.push_back(std::move(reopened));

    runOther("truncate -s 0 {}");
    for (const auto& snapshot : snapshots) {
        EXPECT_FALSE(snapshot->isMapped());
        EXPECT_EQ(sBytesOf(*snapshot), sPattern());
    }
}

TEST_F(FileSnapshot, MissingAndEmptyFiles)
{
    platform::CFileSnapshot snapshot;
    int error = 0;
    EXPECT_FALSE(snapshot.open(pathOf("missing"), error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(snapshot.getBytes(), nullptr);
    EXPECT_EQ(snapshot.getLength(), 0u);

    makeFile("empty", "");
    EXPECT_TRUE(snapshot.open(pathOf("empty"), error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(snapshot.getLength(), 0u);

    // A snapshot taken again gives up the one before.
    makeFile("file", sPattern());
    ASSERT_TRUE(snapshot.open(pathOf("file"), error));
    EXPECT_EQ(sBytesOf(snapshot), sPattern());
    EXPECT_FALSE(snapshot.open(pathOf("missing"), error));
    EXPECT_EQ(snapshot.getLength(), 0u);
}

} // namespace
