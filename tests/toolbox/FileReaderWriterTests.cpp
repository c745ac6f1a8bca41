/*
 * Exercises CFileReader and CFileWriter against real files, links and a pipe, mostly running the
 * same steps through both the buffered (stream) and the unbuffered (descriptor) way. Tables of
 * cases give the expected result code, contents and report, and a second open of the same path
 * tells whether a lock is held. Copies of a reader, writer or memory map are handles, so many
 * checks depend on when the last one goes out of scope. The final group writes to a full device to
 * settle which call answers for bytes that could not be stored.
 */
#include "toolbox/CFileReader.h"
#include "toolbox/CFileWriter.h"

#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileReaderTest = CTemporaryFolderTest;
using FileWriterTest = CTemporaryFolderTest;

// Takes the length from the data instead of looking for a closing zero, so contents with zero
// bytes compare in full.
std::string sWrittenText(const CData& data)
{
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getLength());
}

// Whether another open of the file could take the exclusive lock now.
bool sIsLockedElsewhere(const std::string& path)
{
    // A flock lock belongs to one open of the file, so this fresh open competes with the reader or
    // writer under test even within the same process.
    int descriptor = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(descriptor, 0);
    // LOCK_NB turns waiting into EWOULDBLOCK; any other failure does not count as locked. A lock
    // gained by the probe itself goes away with the close below.
    bool locked = (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) && (errno == EWOULDBLOCK);
    ::close(descriptor);
    return locked;
}

TEST_F(FileReaderTest, ShortReadAtTheEndIsTheEndOfDataWithoutAReport)
{
    for (bool buffered : {true, false}) {
        SCOPED_TRACE(buffered ? "buffered" : "unbuffered");
        makeFile("eight.bin", "abcdefgh");
        CFileReader reader(fileOf("eight.bin"));
        ASSERT_EQ(reader.open(buffered), kNoError);
        ASSERT_EQ(reader.setPos(kFilePositionModeFromStart, 4), kNoError);

        // Four bytes remain after position 4 and ten are asked for. The fill of 'x' makes the six
        // untouched bytes visible.
        char buffer[10];
        std::memset(buffer, 'x', sizeof(buffer));
        CLogCapture capture;
        EXPECT_EQ(reader.readData(buffer, sizeof(buffer)), kEndOfDataError);
        EXPECT_EQ(capture.take(), "");
        // The bytes that were there, and the rest of the buffer as it was.
        EXPECT_EQ(std::string(buffer, sizeof(buffer)), "efghxxxxxx");

        ASSERT_EQ(reader.setPos(kFilePositionModeFromStart, 0), kNoError);
        EXPECT_EQ(reader.readData(buffer, 8), kNoError);
        EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
        // The position is at the end of the file now, yet asking for zero bytes is no end-of-data
        // error.
        EXPECT_EQ(reader.readData(buffer, 0), kNoError);
    }
}

TEST_F(FileReaderTest, UnbufferedReadWaitsForTheRestOfTheBytes)
{
    // A pipe hands out what has arrived so far: one read(2) comes back short before the end.
    ASSERT_EQ(::mkfifo(pathOf("pipe").c_str(), 0600), 0);
    // Opening a pipe for one side waits for the other, so the writer needs its own thread: its
    // open and the reader's open below release each other.
    std::thread writer([this] {
        int descriptor = ::open(pathOf("pipe").c_str(), O_WRONLY);
        ASSERT_GE(descriptor, 0);
        EXPECT_EQ(::write(descriptor, "abc", 3), 3);
        // The pause makes it likely that the reader has taken "abc" and found nothing more before
        // "def" arrives. readData must then go on reading instead of reporting the end.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(::write(descriptor, "def", 3), 3);
        ::close(descriptor);
    });

    CFileReader reader(fileOf("pipe"));
    ASSERT_EQ(reader.open(false), kNoError);
    char buffer[6] = {};
    EXPECT_EQ(reader.readData(buffer, 6), kNoError);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    // The pipe counts as ended only when its writing side is closed, so this read may wait for the
    // thread's close before it gets the end of data.
    EXPECT_EQ(reader.readData(buffer, 1), kEndOfDataError);
    writer.join();
}

TEST_F(FileReaderTest, PositionsFromTheStartTheCurrentPositionAndTheEnd)
{
    makeFile("ten.bin", "0123456789");
    struct SCase
    {
        UInt32 mode;
        SInt64 offset;
        // Expected position in the ten-byte file when the reader stands at 2 beforehand: 2 + 3 = 5
        // from the current position, 10 - 1 = 9 from the end.
        UInt64 position;
    } cases[] = {{kFilePositionModeFromStart, 3, 3},
                 {kFilePositionModeFromCurrent, 3, 5},
                 {kFilePositionModeFromEnd, -1, 9},
                 {7, 4, 4}}; // an unknown mode counts from the start
    for (bool buffered : {true, false})
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.mode) + (buffered ? " buffered" : " unbuffered"));
            CFileReader reader(fileOf("ten.bin"));
            ASSERT_EQ(reader.open(buffered), kNoError);
            // Starting at 2 and not at 0 tells the modes apart: if the unknown mode 7 counted from
            // the current position, offset 4 would give 6 instead of 4.
            ASSERT_EQ(reader.setPos(kFilePositionModeFromStart, 2), kNoError);
            EXPECT_EQ(reader.setPos(c.mode, c.offset), kNoError);
            EXPECT_EQ(reader.getPos(), c.position);
            // Reading one byte proves that the reported position is where data really comes from:
            // each digit in the file equals its own offset, so position 9 must give '9'.
            char byte = 0;
            EXPECT_EQ(reader.readData(&byte, 1), kNoError);
            EXPECT_EQ(byte, char('0' + c.position));
        }
}

// Each call on a reader that was never opened must fail with its own report, naming the activity
// and the function. getPos() has no result code to return, so it answers 0 and the report alone
// tells of the failure.
TEST_F(FileReaderTest, UnopenedReaderReportsIsNotOpen)
{
    std::string path = pathOf("never.bin");
    CFileReader reader(fileOf("never.bin"));
    char buffer[4];
    {
        CLogCapture capture;
        EXPECT_EQ(reader.readData(buffer, 4), kFileIsNotOpenError);
        expectFileReport(capture.take(), "CFileReader.cpp", "reading data", "readData", path);
    }
    {
        CLogCapture capture;
        EXPECT_EQ(reader.getPos(), 0u);
        expectFileReport(capture.take(), "CFileReader.cpp", "getting position", "getPos", path);
    }
    {
        CLogCapture capture;
        EXPECT_EQ(reader.setPos(kFilePositionModeFromStart, 0), kFileIsNotOpenError);
        expectFileReport(capture.take(), "CFileReader.cpp", "setting position", "setPos", path);
    }
    // Closing what was never opened is a success, so callers may close without tracking whether
    // the open worked.
    EXPECT_EQ(reader.close(), kNoError);
}

TEST_F(FileReaderTest, OpenFailuresReportPOSIXCodes)
{
    for (bool buffered : {true, false}) {
        CFileReader reader(fileOf("missing.bin"));
        CLogCapture capture;
        // The system's error number is carried inside the result code, so a caller can tell a
        // missing file from other failures.
        EXPECT_EQ(reader.open(buffered), makePOSIXResultCode(ENOENT));
        expectFileReport(capture.take(), "CFileReader.cpp",
                         buffered ? "opening buffered" : "opening unbuffered", "open", pathOf("missing.bin"));
    }
}

TEST_F(FileReaderTest, ReopeningRewindsOrSwitchesTheWayOfReading)
{
    makeFile("abc.bin", "abcdef");
    CFileReader reader(fileOf("abc.bin"));
    char buffer[3];
    ASSERT_EQ(reader.open(false), kNoError);
    ASSERT_EQ(reader.readData(buffer, 3), kNoError);
    // An unbuffered reader holds a lock for as long as it is open, which the probe sees from
    // outside.
    EXPECT_TRUE(sIsLockedElsewhere(pathOf("abc.bin")));

    // Buffered after unbuffered: the descriptor and its lock are gone, the stream starts at 0.
    ASSERT_EQ(reader.open(true), kNoError);
    EXPECT_FALSE(sIsLockedElsewhere(pathOf("abc.bin")));
    EXPECT_EQ(reader.getPos(), 0u);
    ASSERT_EQ(reader.readData(buffer, 3), kNoError);
    EXPECT_EQ(reader.getPos(), 3u);

    // The same way again only rewinds.
    EXPECT_EQ(reader.open(true), kNoError);
    EXPECT_EQ(reader.getPos(), 0u);
    // Switching back from the stream to a descriptor also starts at 0. Reading three bytes first
    // gives the next open(false) something to rewind.
    ASSERT_EQ(reader.open(false), kNoError);
    ASSERT_EQ(reader.readData(buffer, 3), kNoError);
    EXPECT_EQ(reader.open(false), kNoError);
    EXPECT_EQ(reader.getPos(), 0u);

    EXPECT_EQ(reader.close(), kNoError);
    EXPECT_FALSE(sIsLockedElsewhere(pathOf("abc.bin")));
}

TEST_F(FileReaderTest, OpeningACopyGivesItAStreamOfItsOwn)
{
    makeFile("abc.bin", "abcdef");
    CFileReader first(fileOf("abc.bin"));
    ASSERT_EQ(first.open(true), kNoError);
    char buffer[2];
    ASSERT_EQ(first.readData(buffer, 2), kNoError);

    // The copy is made while the first reader stands at 2. If opening the copy rewound a shared
    // stream, the first reader would fall back to 0 and read "ab" again instead of "cd".
    CFileReader second = first;
    ASSERT_EQ(second.open(true), kNoError);
    EXPECT_EQ(second.getPos(), 0u);
    EXPECT_EQ(first.getPos(), 2u);
    ASSERT_EQ(first.readData(buffer, 2), kNoError);
    EXPECT_EQ(std::string(buffer, 2), "cd");
}

TEST_F(FileReaderTest, MapsTheRequestedRegionCutAtTheEnd)
{
    // The region starts exactly one page into the file because a mapping's file offset must be a
    // multiple of the page size, which differs between machines.
    long page = ::sysconf(_SC_PAGESIZE);
    std::string tail = "thirty bytes after the page..!";
    makeFile("mapped.bin", std::string(size_t(page), 'p') + tail);

    // Starts as an error, so the later check proves that a success is written to it and not merely
    // left there.
    ResultCode result = kParamError;
    // The reader lives only inside this lambda, so the map is used after its reader has been
    // destroyed.
    CFileMemoryMap map = [&] {
        CFileReader reader(fileOf("mapped.bin"));
        EXPECT_EQ(reader.open(false), kNoError);
        return reader.getFileMemoryMap(UInt64(page), 100, result);
    }();
    EXPECT_EQ(result, kNoError);
    // 100 bytes were asked for, but only the 30 of the tail lie past the first page, so the length
    // is cut to 30.
    ASSERT_EQ(map.getLength(), tail.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.getBytes()), tail.size()), tail);

    // The reader is gone, but the map keeps its descriptor, and so the lock, until its last handle goes.
    EXPECT_TRUE(sIsLockedElsewhere(pathOf("mapped.bin")));
    CFileMemoryMap copy = map;
    // Copying and assigning handles must share one mapping, so the address stays the same.
    // Assigning a handle that already refers to the same map must not release it on the way.
    map = CFileMemoryMap(copy);
    EXPECT_EQ(map.getBytes(), copy.getBytes());
    copy = map;
    EXPECT_TRUE(sIsLockedElsewhere(pathOf("mapped.bin")));
}

TEST_F(FileReaderTest, ReleasingTheLastMapClosesTheFile)
{
    makeFile("small.bin", "0123456789");
    {
        CFileReader reader(fileOf("small.bin"));
        ASSERT_EQ(reader.open(false), kNoError);
        ResultCode result = kParamError;
        CFileMemoryMap map = reader.getFileMemoryMap(0, 1000, result);
        EXPECT_EQ(result, kNoError);
        EXPECT_EQ(map.getLength(), 10u);
        // Assigning an unopened reader drops the old one's hold on the file, so the lock seen next
        // is kept by the map alone.
        reader = CFileReader(fileOf("small.bin"));
        EXPECT_TRUE(sIsLockedElsewhere(pathOf("small.bin")));
    }
    // The map went out of scope with the block, and it was the last holder of the descriptor.
    EXPECT_FALSE(sIsLockedElsewhere(pathOf("small.bin")));
}

TEST_F(FileReaderTest, MapOfAReaderWithoutADescriptorIsEmpty)
{
    makeFile("small.bin", "0123456789");
    CFileReader reader(fileOf("small.bin"));
    // Mapping needs a descriptor, which neither an unopened reader nor one opened as buffered
    // offers. Both get the same error, an empty map and a report.
    for (bool open : {false, true}) {
        if (open) {
            ASSERT_EQ(reader.open(true), kNoError);
        }
        // Starts as a success here, so the error below must have been written by the call.
        ResultCode result = kNoError;
        CLogCapture capture;
        CFileMemoryMap map = reader.getFileMemoryMap(0, 10, result);
        EXPECT_EQ(result, kFileIsNotOpenError);
        EXPECT_EQ(map.getBytes(), nullptr);
        EXPECT_EQ(map.getLength(), 0u);
        expectFileReport(capture.take(), "CFileReader.cpp", "mapping data", "getFileMemoryMap",
                         pathOf("small.bin"));
    }
}

TEST_F(FileReaderTest, ReadsWholeFilesAndBuffers)
{
    makeFile("empty.bin", "");
    // The length is given because the literal contains a zero byte, where a plain conversion would
    // stop. The 0xFF byte checks that no value is taken for an end mark.
    makeFile("data.bin", std::string("a\0b\xFF", 4));
    struct SCase
    {
        const char* name;
        ResultCode result;
        std::string contents;
    } cases[] = {
        {"empty.bin", kNoError, ""},
        {"data.bin", kNoError, std::string("a\0b\xFF", 4)},
        {"missing.bin", makePOSIXResultCode(ENOENT), ""},
    };
    for (const SCase& c : cases) {
        // Keeps the report for the missing file out of the test's output; its text is dropped
        // here, as other tests check it.
        CLogCapture capture;
        ResultCode result = kParamError;
        CData data = CFileReader::readFile(fileOf(c.name), result);
        capture.take();
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(sWrittenText(data), c.contents) << c.name;
    }
    // The whole file was read and closed: nothing holds its lock.
    EXPECT_FALSE(sIsLockedElsewhere(pathOf("data.bin")));

    CFileReader reader(fileOf("data.bin"));
    ASSERT_EQ(reader.open(true), kNoError);
    ResultCode result = kParamError;
    // Takes three of the four bytes, so the next request for two finds only one left.
    EXPECT_EQ(sWrittenText(reader.readData(3, result)), std::string("a\0b", 3));
    EXPECT_EQ(result, kNoError);
    // Not all of the bytes: the empty buffer, with the end of data.
    EXPECT_TRUE(reader.readData(2, result).isEmpty());
    EXPECT_EQ(result, kEndOfDataError);
}

TEST_F(FileWriterTest, OpensNewAndExistingFilesByMode)
{
    // Replacing without a buffer refuses a file that already exists and leaves "old" in place,
    // while replacing with a buffer empties it first. Appending keeps the old contents in both
    // ways.
    struct SCase
    {
        bool append;
        bool buffered;
        ResultCode result;
        const char* contents; // after writing "new" to a file that held "old"
    } cases[] = {
        {false, false, makePOSIXResultCode(EEXIST), "old"},
        {false, true, kNoError, "new"},
        {true, true, kNoError, "oldnew"},
        {true, false, kNoError, "oldnew"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.append ? "append" : "replace") +
                     (c.buffered ? " buffered" : " unbuffered"));
        makeFile("existing.txt", "old");
        CFileWriter writer(fileOf("existing.txt"));
        CLogCapture capture;
        EXPECT_EQ(writer.open(c.append, c.buffered, false), c.result);
        std::string log = capture.take();
        if (c.result != kNoError)
            expectFileReport(log, "CFileWriter.cpp", "opening unbuffered", "open", pathOf("existing.txt"));
        else {
            EXPECT_EQ(log, "");
            EXPECT_EQ(writer.write("new", 3), kNoError);
        }
        // Also runs after the open that failed, where closing must still be a success.
        EXPECT_EQ(writer.close(), kNoError);
        EXPECT_EQ(contentsOf("existing.txt"), c.contents);

        // A missing file is created in every mode.
        CFileWriter creator(fileOf("created.txt"));
        EXPECT_EQ(creator.open(c.append, c.buffered, false), kNoError);
        EXPECT_EQ(creator.write("new", 3), kNoError);
        EXPECT_EQ(creator.close(), kNoError);
        EXPECT_EQ(contentsOf("created.txt"), "new");
        // Without this the creator would meet its own file in the next round: appending would then
        // give "newnew".
        std::remove(pathOf("created.txt").c_str());
    }
}

TEST_F(FileWriterTest, UnbufferedCreatesWithPermissions0644)
{
    // With the mask cleared, the file shows exactly the permissions asked for. Under a usual mask
    // of 022, a request for 0666 would also end as 0644 and the test could not tell the
    // difference.
    mode_t mask = ::umask(0);
    CFileWriter writer(fileOf("new.txt"));
    EXPECT_EQ(writer.open(false, false, false), kNoError);
    ::umask(mask);
    struct stat status;
    ASSERT_EQ(::stat(pathOf("new.txt").c_str(), &status), 0);
    // The mask 07777 keeps the permission bits, with the set-id and sticky bits, and drops the
    // file type.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(FileWriterTest, OnlyTheAppendingUnbufferedWriterLocks)
{
    struct SCase
    {
        bool append;
        bool buffered;
        bool locks;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
    for (const SCase& c : cases) {
        // Needed because the unbuffered replacing case fails on a file that already exists.
        std::remove(pathOf("log.txt").c_str());
        CFileWriter writer(fileOf("log.txt"));
        ASSERT_EQ(writer.open(c.append, c.buffered, false), kNoError);
        EXPECT_EQ(sIsLockedElsewhere(pathOf("log.txt")), c.locks);
        EXPECT_EQ(writer.close(), kNoError);
        EXPECT_FALSE(sIsLockedElsewhere(pathOf("log.txt")));
    }
}

TEST_F(FileWriterTest, LockedOpenWaitsUntilTheFirstIsClosed)
{
    makeFile("shared.bin", "x");
    CFileWriter writer(fileOf("shared.bin"));
    // Appending without a buffer is the writer mode that takes the lock, so the reader in the
    // thread below has something to wait for.
    ASSERT_EQ(writer.open(true, false, false), kNoError);

    // Shared between the two threads, so it has to be atomic. It is set only after the reader's
    // open has returned.
    std::atomic<bool> opened = false;
    std::thread second([&] {
        CFileReader reader(fileOf("shared.bin"));
        EXPECT_EQ(reader.open(false), kNoError);
        opened = true;
    });
    // Gives the thread time to reach its open. If that open did not wait for the lock, the flag
    // would most likely be set by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(opened);
    // Closing gives up the lock, which lets the waiting open go on. It has to come before the
    // join, or both sides would wait for each other.
    EXPECT_EQ(writer.close(), kNoError);
    second.join();
    EXPECT_TRUE(opened);
}

TEST_F(FileWriterTest, RemovesItsFileUnlessClosed)
{
    struct SCase
    {
        bool removeUnlessClosed;
        bool closeFirst;
        bool buffered;
        bool remains;
    } cases[] = {
        {true, false, false, false},
        {true, false, true, false},
        {true, true, false, true},
        {false, false, false, true},
    };
    for (const SCase& c : cases) {
        std::remove(pathOf("out.bin").c_str());
        {
            CFileWriter writer(fileOf("out.bin"));
            ASSERT_EQ(writer.open(false, c.buffered, c.removeUnlessClosed), kNoError);
            // Both handles stand for one open file. A close through the first counts for the copy
            // too, so in the closed case the file remains when both are destroyed at the end of
            // the block.
            CFileWriter copy = writer; // the last handle decides
            ASSERT_EQ(writer.write("data", 4), kNoError);
            if (c.closeFirst) {
                EXPECT_EQ(writer.close(), kNoError);
            }
        }
        EXPECT_EQ(existsFile("out.bin"), c.remains) << c.removeUnlessClosed << c.closeFirst << c.buffered;
    }
}

// In the buffered cases the six bytes may still sit in the stream when the size is set. If the
// file were cut to 3 first, the later close would write all six and leave "abcdef" instead of
// "abc". Growing to 8 fills the two new bytes with zeros.
TEST_F(FileWriterTest, SetSizeWritesBufferedBytesFirst)
{
    struct SCase
    {
        bool buffered;
        UInt64 size;
        std::string contents;
    } cases[] = {
        {true, 3, "abc"},
        {true, 8, std::string("abcdef\0\0", 8)},
        {false, 3, "abc"},
        {false, 8, std::string("abcdef\0\0", 8)},
    };
    for (const SCase& c : cases) {
        std::remove(pathOf("sized.bin").c_str());
        CFileWriter writer(fileOf("sized.bin"));
        ASSERT_EQ(writer.open(false, c.buffered, false), kNoError);
        ASSERT_EQ(writer.write("abcdef", 6), kNoError);
        EXPECT_EQ(writer.setSize(c.size), kNoError);
        EXPECT_EQ(writer.close(), kNoError);
        EXPECT_EQ(contentsOf("sized.bin"), c.contents) << c.buffered << " " << c.size;
    }
}

TEST_F(FileWriterTest, PositionsAndOverwrites)
{
    // The trace is the same both ways: ten bytes written, 10 - 4 = 6, "ab" covers 6 and 7 and
    // leaves the position at 8, 8 - 7 = 1, and "c" replaces the digit 1.
    for (bool buffered : {true, false}) {
        std::remove(pathOf("pos.bin").c_str());
        CFileWriter writer(fileOf("pos.bin"));
        ASSERT_EQ(writer.open(false, buffered, false), kNoError);
        ASSERT_EQ(writer.write("0123456789", 10), kNoError);
        EXPECT_EQ(writer.getPos(), 10u);
        EXPECT_EQ(writer.setPos(kFilePositionModeFromEnd, -4), kNoError);
        EXPECT_EQ(writer.getPos(), 6u);
        ASSERT_EQ(writer.write("ab", 2), kNoError);
        EXPECT_EQ(writer.setPos(kFilePositionModeFromCurrent, -7), kNoError);
        ASSERT_EQ(writer.write("c", 1), kNoError);
        // The file is read back while the writer is still open, so buffered bytes must be pushed
        // out first.
        EXPECT_EQ(writer.flush(), kNoError);
        EXPECT_EQ(contentsOf("pos.bin"), "0c2345ab89") << buffered;
        EXPECT_EQ(writer.close(), kNoError);
    }
}

TEST_F(FileWriterTest, UnopenedWriterReportsIsNotOpen)
{
    std::string path = pathOf("never.bin");
    CFileWriter writer(fileOf("never.bin"));
    struct SCase
    {
        const char* activity;
        const char* function;
        // A lambda without captures converts to this plain function pointer, so each row can carry
        // its own call.
        ResultCode (*call)(CFileWriter& writer);
    } cases[] = {
        {"writing", "write", [](CFileWriter& w) { return w.write("x", 1); }},
        {"setting size", "setSize", [](CFileWriter& w) { return w.setSize(0); }},
        {"flushing", "flush", [](CFileWriter& w) { return w.flush(); }},
        {"setting position", "setPos",
         [](CFileWriter& w) { return w.setPos(kFilePositionModeFromStart, 0); }},
    };
    for (const SCase& c : cases) {
        CLogCapture capture;
        EXPECT_EQ(c.call(writer), kFileIsNotOpenError) << c.function;
        expectFileReport(capture.take(), "CFileWriter.cpp", c.activity, c.function, path);
    }
    CLogCapture capture;
    EXPECT_EQ(writer.getPos(), 0u);
    expectFileReport(capture.take(), "CFileWriter.cpp", "getting position", "getPos", path);
    EXPECT_EQ(writer.close(), kNoError);
    // None of the failed calls may create the file as a side effect.
    EXPECT_FALSE(existsFile("never.bin"));
}

// A full disk, as /dev/full is, takes no byte. A buffered writer keeps a few bytes in its buffer, so the
// failure shows only when they are written out, at the latest when the stream closes. The device is
// reached through a link in the test's folder, so that removing the writer's file removes only the link.
class FullDiskWriterTest : public CTemporaryFolderTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, as the tests build on its folder; skipping here keeps the
        // test bodies from running where the device is not available.
        CTemporaryFolderTest::SetUp();
        if (::access("/dev/full", W_OK) != 0)
            GTEST_SKIP() << "/dev/full is not writable here";
    }

    void linkToFullDisk() const
    {
        // Removes the link left by an earlier round, not the device it points to, and does nothing
        // if there is none. Without it, create_symlink would fail on the existing name.
        std::filesystem::remove(pathOf("full"));
        std::filesystem::create_symlink("/dev/full", pathOf("full"));
    }
    bool linkExists() const
    {
        // symlink_status does not follow the link, so this asks about the link itself and not
        // about the device behind it.
        return std::filesystem::is_symlink(std::filesystem::symlink_status(pathOf("full")));
    }
};

TEST_F(FullDiskWriterTest, TheBufferedBytesThatCannotBeWrittenFailTheCallThatWritesThem)
{
    struct SCase
    {
        const char* name;
        // When set, the test flushes all streams itself before making the call, so the failed
        // write happens outside the writer.
        bool flushAllFirst;
        const char* activity;
        const char* function;
        ResultCode (*call)(CFileWriter& writer);
        // ENOSPC where the writer's own call meets the full disk. After the outside flush that
        // cause is no longer available to the close, and EIO is the answer expected instead.
        int errorNumber;
        const char* text;
    } cases[] = {
        {"close", false, "closing", "close", [](CFileWriter& w) { return w.close(); }, ENOSPC,
         "No space left on device"},
        {"flush", false, "flushing", "flush", [](CFileWriter& w) { return w.flush(); }, ENOSPC,
         "No space left on device"},
        // Opening the other way closes the stream first.
        {"reopen", false, "closing", "open", [](CFileWriter& w) { return w.open(true, false, false); },
         ENOSPC, "No space left on device"},
        // A flush of every stream elsewhere failed to write the bytes out and told nobody: the close does.
        {"close after a flush of every stream", true, "closing", "close",
         [](CFileWriter& w) { return w.close(); }, EIO, "Input/output error"},
    };
    linkToFullDisk();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFileWriter writer(fileOf("full"));
        // Started before the bytes are written: starting a capture flushes every stream.
        CLogCapture capture;
        // Opened as replacing and buffered: the link already exists, which the unbuffered
        // replacing mode would refuse with EEXIST.
        ASSERT_EQ(writer.open(false, true, false), kNoError);
        // Succeeds although the disk is full, because four bytes fit into the stream's buffer.
        ASSERT_EQ(writer.write("data", 4), kNoError);
        if (c.flushAllFirst)
            std::fflush(nullptr);
        EXPECT_EQ(c.call(writer), makePOSIXResultCode(c.errorNumber));
        std::string log = capture.take();
        expectFileReport(log, "CFileWriter.cpp", c.activity, c.function, pathOf("full"));
        EXPECT_NE(log.find(std::string("error \"") + c.text + "\""), std::string::npos) << log;
        // Some cases leave the writer open or with bytes it still cannot write. This second
        // capture keeps reports from the final close out of the test's output.
        CLogCapture rest;
        (void)writer.close();
    }
}

// The cause is told once: the close that follows fails for it again (the stream still holds bytes it could
// not write out), answers it, and tells nothing more, whether it is asked for, comes with reopening or with
// the last handle.
TEST_F(FullDiskWriterTest, AWriteThatFailsNamesItsCauseOnce)
{
    // More than any stream buffer: the write itself reaches the disk, and fails there.
    std::vector<char> bytes(1024 * 1024, 'x');
    linkToFullDisk();
    struct SCase
    {
        const char* mName;
        bool mBuffered;
        // What ends the writer's work after the failed write. The row that does nothing leaves the
        // close to the writer's destruction at the end of the inner block.
        std::function<ResultCode(CFileWriter&)> mFinish;
        // The buffered stream still holds unwritten bytes, so closing it fails again with the same
        // code. The unbuffered writer has nothing left over and closes without an error.
        ResultCode mResult;
    } cases[] = {
        {"buffered, closed", true, [](CFileWriter& w) { return w.close(); }, makePOSIXResultCode(ENOSPC)},
        {"buffered, reopened unbuffered", true, [](CFileWriter& w) { return w.open(true, false, false); },
         makePOSIXResultCode(ENOSPC)},
        {"buffered, with the last handle", true, [](CFileWriter&) { return kNoError; }, kNoError},
        {"unbuffered, closed", false, [](CFileWriter& w) { return w.close(); }, kNoError},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CLogCapture capture;
        {
            CFileWriter writer(fileOf("full"));
            // The unbuffered case has to append, because replacing without a buffer would refuse
            // the link that already exists.
            ASSERT_EQ(c.mBuffered ? writer.open(false, true, false) : writer.open(true, false, false),
                      kNoError);
            EXPECT_EQ(writer.write(bytes.data(), bytes.size()), makePOSIXResultCode(ENOSPC));
            EXPECT_EQ(c.mFinish(writer), c.mResult);
        }
        // Taken after the block has ended, so a report written during destruction would be in the
        // text as well.
        std::string log = capture.take();
        expectFileReport(log, "CFileWriter.cpp", "writing", "write", pathOf("full"));
        EXPECT_NE(log.find("No space left on device\""), std::string::npos) << log;
        EXPECT_EQ(log.find("closing"), std::string::npos) << log;
        EXPECT_EQ(log.find("Input/output error"), std::string::npos) << log;
        // The first and the last match are at the same place only if the cause appears once.
        EXPECT_EQ(log.find("No space left on device"), log.rfind("No space left on device")) << log;
    }
}

TEST_F(FullDiskWriterTest, AWriterWhoseCloseFailedWasNotClosed)
{
    // With remove-unless-closed, a file that lacks its end is removed, whether the close is asked for or
    // comes with the last handle.
    struct SCase
    {
        bool removeUnlessClosed;
        bool closeFirst;
        bool remains;
    } cases[] = {
        {true, true, false},
        {true, false, false},
        {false, true, true},
        {false, false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.removeUnlessClosed) + std::to_string(c.closeFirst));
        // Made anew for each case, since a case with removal takes the link away.
        linkToFullDisk();
        CLogCapture capture;
        {
            CFileWriter writer(fileOf("full"));
            ASSERT_EQ(writer.open(false, true, c.removeUnlessClosed), kNoError);
            // Stays in the buffer and succeeds, so the failure first shows in the close, asked for
            // or not.
            ASSERT_EQ(writer.write("data", 4), kNoError);
            if (c.closeFirst) {
                EXPECT_EQ(writer.close(), makePOSIXResultCode(ENOSPC));
            }
        }
        std::string log = capture.take();
        // The last handle has nobody to answer to: the log hears of the failure.
        expectFileReport(log, "CFileWriter.cpp", "closing", c.closeFirst ? "close" : "~CFileWriterInternals",
                         pathOf("full"));
        // A failed close does not count as closed: the row {true, true} loses its link although
        // close() was called. Without the removal flag the link stays either way.
        EXPECT_EQ(linkExists(), c.remains);
    }
    // Removing went through the link's own name, so the device must still be there after all
    // cases.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

} // namespace
