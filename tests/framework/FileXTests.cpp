/*
 * Drives CFileX against real files in a scratch folder and checks three things for each operation:
 * the result code, what is on disk afterwards, and what was written to the log. Much of it turns
 * on the two ways a file can be open, as a buffered stream or as a bare descriptor (the locked and
 * scratch modes), because reading past the end, line splitting, mapping and closing differ between
 * them. Files are made and read back through the fixture's helpers, so a fault in CFileX can't
 * hide itself. A CLogCapture is set up just before the calls whose report matters, and its text
 * goes to the shared report checks. Tests that change the umask, the environment or the current
 * folder put them back, since these belong to the whole process.
 */
#include "framework/CFileX.h"

#include "../WaitUntil.h"
#include "FileXTestSupport.h"
#include "toolbox/CUUID.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns the string into UTF-8 bytes, so that it compares with plain literals and prints readably
// when a check fails.
std::string sFileXText(const CString& string)
{
    return string.getUTF8String();
}

// Fixes the umask at 022 for each test, so that the access bits of created files don't depend on
// who runs the tests: a file asked for with 0666 gets 0644, and one asked for with 0600 stays
// 0600.
class FileXTest : public CScratchFolderTest
{
protected:
    void SetUp() override
    {
        CScratchFolderTest::SetUp();
        // umask returns the mask it replaces, which is the only chance to learn the old value;
        // TearDown sets it again.
        mMask = ::umask(022);
    }
    void TearDown() override
    {
        ::umask(mMask);
        CScratchFolderTest::TearDown();
    }

    // Reads lines until the end of the file, each with its result.
    std::vector<std::pair<std::string, ResultCode>> readLines(CFileX& file)
    {
        std::vector<std::pair<std::string, ResultCode>> lines;
        // The limit ends the test even if readLine never reports the end. The entry that stops the
        // loop is kept too, so an expected list closes with {"", kEndOfDataError}.
        for (int i = 0; i < 100; i++) {
            // Starts as something other than success, so a readLine that forgets to set its result
            // shows up in the list.
            UInt64 result = 1;
            CString line = file.readLine(result);
            lines.emplace_back(sFileXText(line), result);
            if (result != kNoError)
                break;
        }
        return lines;
    }

    mode_t mMask = 0;
};

using Lines = std::vector<std::pair<std::string, ResultCode>>;

// Runs each mode twice: first on a name that doesn't exist, then on a file that holds "abc". The
// modes are written as numbers, which pins their values as well as their behaviour.
TEST_F(FileXTest, OpenModes)
{
    struct SCase
    {
        UInt32 mMode;
        ResultCode mOnMissing;  // the result of opening a missing file
        mode_t mCreatedMode;    // the access bits of the file it created
        ResultCode mOnExisting; // the result of opening an existing file
        const char* mKeeps;     // what an existing file holds after opening and writing "XY"
        bool mIsTemporary;      // destroyed while open, the file is removed
    };
    const ResultCode kMissing = makePOSIXResultCode(ENOENT);
    const ResultCode kExists = makePOSIXResultCode(EEXIST);
    // Three outcomes on an existing file can be read from the fifth column. "abc" means the write
    // was refused or the file never opened, "XY" means the old contents were cut away, and "abcXY"
    // means the bytes were appended. Modes 2 and 4 insist on creating the file, so they answer
    // EEXIST and leave "abc" alone.
    const SCase kCases[] = {
        {0, kMissing, 0, kNoError, "abc", false},   {1, kMissing, 0, kNoError, "abc", false},
        {2, kNoError, 0600, kExists, "abc", false}, {3, kNoError, 0644, kNoError, "XY", false},
        {4, kNoError, 0600, kExists, "abc", true},  {5, kNoError, 0644, kNoError, "XY", true},
        {6, kMissing, 0, kNoError, "abcXY", false}, {7, kNoError, 0644, kNoError, "abcXY", false},
        {9, kNoError, 0644, kNoError, "XY", true},  {8, kMissing, 0, kNoError, "abc", false},
        {12, kMissing, 0, kNoError, "abc", false},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mMode);
        std::string name = "mode" + std::to_string(c.mMode);
        {
            // The object is left open on purpose at the end of this block, so that its destructor
            // decides whether the file stays.
            CFileX file = fileOf(name);
            CLogCapture capture;
            EXPECT_EQ(file.open(c.mMode), c.mOnMissing);
            std::string log = capture.take();
            if (c.mOnMissing != kNoError) {
                // The opening report names neither the file nor its path.
                expectOneError(log, "CFileX.cpp", "opening", "open");
                EXPECT_EQ(log.find("File:"), std::string::npos) << log;
                EXPECT_FALSE(file.isOpen());
            } else {
                EXPECT_EQ(modeOf(name), c.mCreatedMode);
                EXPECT_TRUE(file.isOpen());
            }
        }
        // A file must be there only if the mode created it and isn't temporary: mode 3 leaves one,
        // mode 5 removes its own, and mode 6 never made one.
        EXPECT_EQ(existsItem(name), (c.mOnMissing == kNoError) && !c.mIsTemporary);

        // Gives the second half the same three bytes, whether or not the first half left a file
        // behind.
        makeFile(name, "abc");
        CFileX file = fileOf(name);
        CLogCapture capture;
        EXPECT_EQ(file.open(c.mMode), c.mOnExisting);
        if (c.mOnExisting == kNoError) {
            // Refused in the modes that only read: what the file keeps tells.
            (void)file.write("XY", 2);
            (void)file.close();
        }
        // Refused opens and writes report here as well, but only the contents matter in this half.
        capture.take();
        // Read while the object still exists, after its close has written out buffered bytes; a
        // temporary file that was closed is therefore still there.
        EXPECT_EQ(contentsOf(name), c.mKeeps);
    }
}

// The counterpart of the temporary modes in OpenModes: an explicit close marks the file as
// finished, so the destructor no longer removes it.
TEST_F(FileXTest, ATemporaryFileStaysOnceClosed)
{
    {
        CFileX file = fileOf("kept");
        ASSERT_EQ(file.open(CFileX::kOpenModeWriteTemporary), kNoError);
        EXPECT_EQ(file.write("done", 4), kNoError);
        EXPECT_EQ(file.close(), kNoError);
    }
    EXPECT_EQ(contentsOf("kept"), "done");
}

TEST_F(FileXTest, TheReadWriteModeReadsBackWhatItWrote)
{
    CFileX file = fileOf("ogg");
    ASSERT_EQ(file.open(CFileX::kOpenModeReadWriteTemporary), kNoError);
    ASSERT_EQ(file.write("OggS page one", 13), kNoError);
    // The move to the start also separates writing from reading, which a C stream open for both
    // requires.
    ASSERT_EQ(file.setPos(0, 0), kNoError);
    char bytes[4] = {};
    ASSERT_EQ(file.readData(bytes, 4), kNoError);
    EXPECT_EQ(std::string(bytes, 4), "OggS");
    // Offset 5 is the "p" of "page", so the four bytes written next replace exactly that word and
    // leave " one" in place.
    ASSERT_EQ(file.setPos(0, 5), kNoError);
    ASSERT_EQ(file.write("PAGE", 4), kNoError);
    EXPECT_EQ(file.close(), kNoError);
    EXPECT_EQ(contentsOf("ogg"), "OggS PAGE one");
}

// Both modes here use a stream, so the second open keeps the one already there. A real open in the
// write mode would have emptied the file.
TEST_F(FileXTest, ASecondOpenOfTheSameKindOnlyRewinds)
{
    makeFile("a", "hello");
    CFileX file = fileOf("a");
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    char bytes[5];
    ASSERT_EQ(file.readData(bytes, 3), kNoError);
    // The position was 3 after the read above. This open takes it back to 0 and leaves the stream
    // readable, though the write mode was asked for.
    EXPECT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    EXPECT_EQ(file.getPos(), 0u);
    ASSERT_EQ(file.readData(bytes, 5), kNoError);
    EXPECT_EQ(std::string(bytes, 5), "hello");
    EXPECT_EQ(file.close(), kNoError);
    EXPECT_EQ(contentsOf("a"), "hello");

    // The mode last asked for counts: the object now closes as a mode 3 file, which stays.
    {
        CFileX temporary = fileOf("b");
        ASSERT_EQ(temporary.open(CFileX::kOpenModeWriteTemporary), kNoError);
        ASSERT_EQ(temporary.open(CFileX::kOpenModeWrite), kNoError);
    }
    EXPECT_TRUE(existsItem("b"));
}

// Two objects in the same process must shut each other out, so the lock has to belong to the open
// file and not to the process.
TEST_F(FileXTest, LockedModesWaitForEachOther)
{
    makeFile("locked", "x");
    CFileX first = fileOf("locked");
    ASSERT_EQ(first.open(CFileX::kOpenModeReadLocked), kNoError);

    // Shared by two threads, hence atomic. It is set only after the second open has returned.
    std::atomic<bool> opened(false);
    std::thread other([&] {
        CFileX second = fileOf("locked");
        EXPECT_EQ(second.open(CFileX::kOpenModeAppendLocked), kNoError);
        opened = true;
    });
    // Gives the other thread time to reach its open and wait there.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(opened);
    // Must come before the join: the other thread can't finish until this lock is released.
    EXPECT_EQ(first.close(), kNoError);
    other.join();
    EXPECT_TRUE(opened);
}

TEST_F(FileXTest, CopiesAndAssignment)
{
    makeFile("a", "abc");
    CFileX file = fileOf("a");
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);

    CFileX copy(file);
    // A copy takes over which file is meant but not the open state, so the two never share a
    // stream or descriptor.
    EXPECT_FALSE(copy.isOpen());
    EXPECT_TRUE(copy == file);

    {
        CLogCapture capture;
        // Assigning to an open object is refused and reported under the name it already has; it
        // goes on standing for "a".
        file = fileOf("b");
        expectFileXReport(capture.take(), "copying file object", "operator=", "a", pathOf("a"));
        EXPECT_EQ(sFileXText(file.getName()), "a");
    }

    // Each object owns its record: changing one leaves the other alone.
    copy = fileOf("b");
    EXPECT_EQ(sFileXText(copy.getName()), "b");
    EXPECT_EQ(sFileXText(file.getName()), "a");
    char byte;
    // The refused assignment left the file open as well, so it can still be read.
    EXPECT_EQ(file.readData(&byte, 1), kNoError);

    // The protected flag stays with the object assigned to; a copy takes it along.
    CFileX hidden(fileOf("c").getURL(), true);
    // The object now stands for "d" but goes on hiding its name, because only the file was
    // assigned and not the flag. The comparison below still sees the real file.
    hidden = fileOf("d");
    EXPECT_EQ(sFileXText(hidden.getName()), "PROTECTED FILE");
    EXPECT_EQ(sFileXText(CFileX(hidden).getPathForDisplay()), "File uses FSRef (PROTECTED FILE)");
    EXPECT_TRUE(hidden == fileOf("d"));
}

TEST_F(FileXTest, NamesAndComparison)
{
    CFileX file(folderOf("music"), CString("b.tar.gz"));
    EXPECT_EQ(sFileXText(file.getName()), "b.tar.gz");
    // Only the last extension is cut off, so "b.tar.gz" gives "b.tar" and not "b".
    EXPECT_EQ(sFileXText(file.getNameWithoutExtension()), "b.tar");
    EXPECT_EQ(sFileXText(file.getPathForDisplay()), pathOf("music/b.tar.gz"));
    EXPECT_TRUE(file.getFolder() == folderOf("music"));
    EXPECT_TRUE(file == fileOf("music/b.tar.gz"));

    CFileX hidden(file.getURL(), true);
    EXPECT_EQ(sFileXText(hidden.getNameWithoutExtension()), "PROTECTED FILE");

    // The order ignores case: by plain byte values "B" comes before "a", and this check would
    // fail.
    EXPECT_LT(fileOf("a.wav").compare(fileOf("B.wav")), 0);
    EXPECT_GT(fileOf("c.wav").compare(fileOf("B.wav")), 0);
    // compare looks at the names alone, so files in different folders can tie here although ==
    // tells them apart.
    EXPECT_EQ(fileOf("x/a.wav").compare(fileOf("y/a.wav")), 0);
}

// In the stream mode a run of CR and LF counts as one line end, so the blank line vanishes. The
// last line needs no line end: "b" still comes with success, and the end is told by the next call.
TEST_F(FileXTest, ReadLineSkipsRunsOfLineEnds)
{
    makeFile("lines", "a\r\n\r\nb");
    CFileX file = fileOf("lines");
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    CLogCapture capture;
    EXPECT_EQ(readLines(file), (Lines{{"a", kNoError}, {"b", kNoError}, {"", kEndOfDataError}}));
    // Reaching the end is an ordinary outcome for a reader and leaves nothing in the log.
    EXPECT_EQ(capture.take(), "");
}

// With a descriptor, each line is read in chunks of 1024 bytes. The lines are sized to fall on and
// across those borders.
TEST_F(FileXTest, ReadLineAcrossChunks)
{
    // Needs three chunks, 1024 + 1024 + 952 bytes, before its line end is found.
    std::string long1(3000, 'x');
    // 1023 bytes plus the CR fill one chunk exactly, so the LF isn't seen together with its CR.
    std::string atBoundary(1023, 'y');
    // A two-byte character split between the first and the second chunk of its line.
    std::string split = std::string(1023, 'z') + "é" + "ü";
    makeFile("long", long1 + "\n" + atBoundary + "\r\n" + "next\n" + split + "\nend");

    CFileX file = fileOf("long");
    ASSERT_EQ(file.open(CFileX::kOpenModeReadLocked), kNoError);
    // The CR at the chunk's last byte ends the line; its LF starts the next chunk and gives an empty line.
    EXPECT_EQ(readLines(file), (Lines{{long1, kNoError},
                                      {atBoundary, kNoError},
                                      {"", kNoError},
                                      {"next", kNoError},
                                      {split, kNoError},
                                      {"end", kNoError},
                                      {"", kEndOfDataError}}));
}

// The text of a line stops at the NUL, so "cd" is dropped, but reading must go on after that
// line's LF and find "ef".
TEST_F(FileXTest, ANulInsideALineLosesNoLaterLine)
{
    // The length of 9 is given because a plain literal would end at the NUL.
    makeFile("nul", std::string("ab\0cd\nef\n", 9));
    CFileX file = fileOf("nul");
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    EXPECT_EQ(readLines(file), (Lines{{"ab", kNoError}, {"ef", kNoError}, {"", kEndOfDataError}}));
}

// The two kinds of opening differ when more is asked for than the file holds. A stream gives no
// data and kEndOfDataError; a descriptor succeeds and gives the full length.
TEST_F(FileXTest, ReadingPastTheEnd)
{
    makeFile("five", "12345");
    {
        CFileX file = fileOf("five");
        ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
        // Starts as 0 here and as 1 in the block below, the opposite of what each call should
        // answer, so an untouched result fails the check.
        UInt64 result = 0;
        CLogCapture capture;
        CData data = file.readData(8, result);
        EXPECT_EQ(capture.take(), "");
        EXPECT_EQ(result, kEndOfDataError);
        EXPECT_TRUE(data.isEmpty());
    }
    {
        CFileX file = fileOf("five");
        ASSERT_EQ(file.open(CFileX::kOpenModeReadLocked), kNoError);
        UInt64 result = 1;
        CData data = file.readData(8, result);
        EXPECT_EQ(result, kNoError);
        // Eight bytes were asked for and five exist, so the last three come back as zeros. The
        // length is given to the expected string to keep them in the comparison.
        EXPECT_EQ(std::string(static_cast<const char*>(data.getBytePtr()), data.getLength()),
                  std::string("12345\0\0\0", 8));
    }
}

// Unlike readData, this call behaves alike for streams and descriptors: a short read is a success
// and the count tells its length.
TEST_F(FileXTest, ReadAvailableDataSaysHowManyBytesItRead)
{
    makeFile("ten", "0123456789");
    for (UInt32 mode : {CFileX::kOpenModeRead, CFileX::kOpenModeReadLocked}) {
        SCOPED_TRACE(mode);
        CFileX file = fileOf("ten");
        ASSERT_EQ(file.open(mode), kNoError);
        char bytes[16];
        // A value no read here can give, so the call has to set the count itself.
        UInt64 count = 99;
        EXPECT_EQ(file.readAvailableData(bytes, 4, count), kNoError);
        EXPECT_EQ(count, 4u);
        // Four of the ten bytes are gone, so a request for 16 gets the remaining six.
        EXPECT_EQ(file.readAvailableData(bytes, 16, count), kNoError);
        EXPECT_EQ(count, 6u);
        EXPECT_EQ(std::string(bytes, 6), "456789");
        CLogCapture capture;
        EXPECT_EQ(file.readAvailableData(bytes, 16, count), kEndOfDataError);
        EXPECT_EQ(count, 0u);
        // Asking for nothing succeeds even at the end of the file, where any other request answers
        // kEndOfDataError.
        EXPECT_EQ(file.readAvailableData(bytes, 0, count), kNoError);
        EXPECT_EQ(capture.take(), "");
    }
}

TEST_F(FileXTest, OperationsThatNeedAnOpenFile)
{
    CFileX file = fileOf("closed");
    char byte = 0;
    UInt64 result = 0;
    // Brings calls that fail in different ways to one result code. getPos can only answer 0, which
    // is also a valid position, so for it the log check below carries the proof; map answers null
    // and puts its code into result.
    struct SCase
    {
        const char* mActivity;
        const char* mFunction;
        std::function<ResultCode()> mCall;
    };
    const SCase kCases[] = {
        {"reading data", "readData", [&] { return file.readData(&byte, 1); }},
        {"reading data", "readAvailableData", [&] { return file.readAvailableData(&byte, 1, result); }},
        {"writing data", "write", [&] { return file.write(&byte, 1); }},
        {"setting position", "setPos", [&] { return file.setPos(0, 0); }},
        {"getting position", "getPos", [&] { return (file.getPos() == 0) ? kFileIsNotOpenError : kNoError; }},
        {"setting size", "setSize", [&] { return file.setSize(0); }},
        {"mapping data", "map", [&] { return (file.map(0, 1, result) == nullptr) ? result : kNoError; }},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mFunction);
        CLogCapture capture;
        EXPECT_EQ(c.mCall(), kFileIsNotOpenError);
        // Each report must carry the name of the function that was called, so readAvailableData
        // may not report as readData.
        expectFileXReport(capture.take(), c.mActivity, c.mFunction, "closed", pathOf("closed"));
    }
}

TEST_F(FileXTest, WriteFailuresAreReported)
{
    makeFile("ro", "abc");
    CFileX file = fileOf("ro");
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    {
        // The stream's cause is answered and told: the stream is not open for writing.
        CLogCapture capture;
        EXPECT_EQ(file.write("x", 1), makePOSIXResultCode(EBADF));
        std::string log = capture.take();
        expectFileXReport(log, "writing data", "write", "ro", pathOf("ro"));
        EXPECT_NE(log.find("\"Unable to write: Bad file descriptor\""), std::string::npos) << log;
    }
    // Changes from the stream to a descriptor. The write must fail with the same code, though it
    // takes another path.
    ASSERT_EQ(file.open(CFileX::kOpenModeReadLocked), kNoError);
    CLogCapture capture;
    EXPECT_EQ(file.write("x", 1), makePOSIXResultCode(EBADF));
    expectFileXReport(capture.take(), "writing data", "write", "ro", pathOf("ro"));
}

// Writing nothing succeeds in every open mode, also without a buffer (the bytes of an empty CData).
TEST_F(FileXTest, WritingNothingNeedsNoBuffer)
{
    for (UInt32 mode : {CFileX::kOpenModeWrite, CFileX::kOpenModeScratchTemporary, CFileX::kOpenModeAppend}) {
        // Each mode starts without a file, since some modes refuse one that is already there.
        std::filesystem::remove(pathOf("empty"));
        CFileX file = fileOf("empty");
        ASSERT_EQ(file.open(mode), kNoError) << mode;
        EXPECT_EQ(file.write(nullptr, 0), kNoError) << mode;
        // A real write between the two empty ones shows that an empty write leaves the file
        // usable.
        EXPECT_EQ(file.write("ab", 2), kNoError) << mode;
        EXPECT_EQ(file.write(nullptr, 0), kNoError) << mode;
        ASSERT_EQ(file.close(), kNoError);
    }
    CFileX closed = fileOf("closed");
    CLogCapture capture;
    // Having nothing to write doesn't excuse a closed file: the open state is checked first.
    EXPECT_EQ(closed.write(nullptr, 0), kFileIsNotOpenError);
}

// /dev/full takes no byte: a stream keeps a few written bytes in its buffer, and closing it has to write
// them. The device is reached through a link in the test's folder, so that removing the file removes only
// the link.
TEST_F(FileXTest, AStreamThatCannotWriteOutItsBufferFailsItsClose)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not writable here";
    // One way to end the stream and what must come of it: the function the report names, whether
    // the link remains, and the error with its text.
    struct SCase
    {
        const char* mName;
        UInt32 mMode;
        const char* mFunction;
        std::function<ResultCode(CFileX&)> mFinish;
        bool mRemains; // a temporary file lacking its end is removed
        int mErrorNumber;
        const char* mText;
    } cases[] = {
        {"closing", CFileX::kOpenModeWrite, "close", [](CFileX& f) { return f.close(); }, true, ENOSPC,
         "No space left on device"},
        {"closing a temporary file", CFileX::kOpenModeWriteTemporary, "close",
         [](CFileX& f) { return f.close(); }, false, ENOSPC, "No space left on device"},
        // Opening with a descriptor closes the stream first.
        {"reopening", CFileX::kOpenModeWrite, "open",
         [](CFileX& f) { return f.open(CFileX::kOpenModeScratch); }, true, ENOSPC, "No space left on device"},
        // A flush of every stream elsewhere failed to write the bytes out and told nobody: the close does.
        {"closing after a flush of every stream", CFileX::kOpenModeAppend, "close",
         [](CFileX& f) {
             // The result of this flush reaches nobody, so the close can no longer tell the first
             // cause. That is why this case expects EIO where the others expect ENOSPC.
             std::fflush(nullptr);
             return f.close();
         },
         true, EIO, "Input/output error"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Removes the link of the case before, not the device it leads to; creating the new link
        // would throw if the name were still taken.
        std::filesystem::remove(pathOf("full"));
        std::filesystem::create_symlink("/dev/full", pathOf("full"));
        {
            CFileX file = fileOf("full");
            // Started before the bytes are written: starting a capture flushes every stream.
            CLogCapture capture;
            ASSERT_EQ(file.open(c.mMode), kNoError);
            // Succeeds because four bytes fit into the stream's buffer and don't reach the device
            // yet.
            ASSERT_EQ(file.write("data", 4), kNoError);
            EXPECT_EQ(c.mFinish(file), makePOSIXResultCode(c.mErrorNumber));
            // Even a failed close leaves the object closed. When reopening, the failure also keeps
            // the new descriptor from being opened.
            EXPECT_FALSE(file.isOpen());
            std::string log = capture.take();
            expectFileXReport(log, "closing", c.mFunction, "full", pathOf("full"));
            EXPECT_NE(log.find(std::string("error \"") + c.mText + "\""), std::string::npos) << log;
        }
        // Checked after the object is destroyed. existsItem looks at the link itself, so a removed
        // link is noticed although the device still exists.
        EXPECT_EQ(existsItem("full"), c.mRemains);
    }
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// A write that reaches the full disk tells its cause, and so does a move of the stream that writes out what
// it buffers first (a header rewritten at the end); the close that follows fails for the same cause (the
// stream still holds bytes it could not write out) and answers it without telling it again.
TEST_F(FileXTest, AFailedWriteIsToldOnceNotAgainWhenClosing)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not writable here";
    // Far larger than a stream's buffer, so the write itself reaches the device and fails there
    // instead of at the close.
    std::vector<char> bytes(1024 * 1024, 'x');
    // Two ways to hit the full disk before the close. In the second, the four bytes are accepted
    // into the buffer and the move fails when it has to write them out.
    struct SFailure
    {
        const char* mName;
        const char* mActivity;
        std::function<ResultCode(CFileX&)> mFail;
    } failures[] = {
        {"a write", "writing data", [&](CFileX& f) { return f.write(bytes.data(), bytes.size()); }},
        {"a move back", "setting position",
         [](CFileX& f) {
             EXPECT_EQ(f.write("data", 4), kNoError);
             return f.setPos(kFilePositionModeFromStart, 0);
         }},
    };
    struct SCase
    {
        const char* mName;
        std::function<ResultCode(CFileX&)> mFinish;
    } cases[] = {
        {"closed", [](CFileX& f) { return f.close(); }},
        {"reopened with a descriptor", [](CFileX& f) { return f.open(CFileX::kOpenModeScratch); }},
    };
    for (const SFailure& failure : failures) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(failure.mName) + ", " + c.mName);
            std::filesystem::remove(pathOf("full"));
            std::filesystem::create_symlink("/dev/full", pathOf("full"));
            CFileX file = fileOf("full");
            CLogCapture capture;
            ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
            EXPECT_EQ(failure.mFail(file), makePOSIXResultCode(ENOSPC));
            // The second failure must still answer ENOSPC, so a caller who looks only at the close
            // learns the real cause.
            EXPECT_EQ(c.mFinish(file), makePOSIXResultCode(ENOSPC));
            std::string log = capture.take();
            EXPECT_NE(log.find(std::string("No space left on device\" when ") + failure.mActivity),
                      std::string::npos)
                << log;
            // The first and the last place of the text are the same, so it occurs exactly once.
            EXPECT_EQ(log.find("No space left on device"), log.rfind("No space left on device")) << log;
            EXPECT_EQ(log.find("Input/output error"), std::string::npos) << log;
            EXPECT_EQ(log.find("closing"), std::string::npos) << log;
            (void)file.close();
        }
    }
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(FileXTest, PositionAndSize)
{
    CFileX file = fileOf("sized");
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    ASSERT_EQ(file.write("0123456789", 10), kNoError);
    // The position counts bytes that are still in the buffer, not just those already on disk.
    EXPECT_EQ(file.getPos(), 10u);
    // Bytes still buffered are written out before the file is cut, so they don't grow it again.
    EXPECT_EQ(file.setSize(4), kNoError);
    EXPECT_EQ(file.getSize(), 4u);
    EXPECT_EQ(file.close(), kNoError);
    EXPECT_EQ(contentsOf("sized"), "0123");

    ASSERT_EQ(file.open(CFileX::kOpenModeReadLocked), kNoError);
    // Counts from the end: the file has 4 bytes, so -1 leads to position 3.
    EXPECT_EQ(file.setPos(2, -1), kNoError);
    EXPECT_EQ(file.getPos(), 3u);
    CLogCapture capture;
    // A position before the start of the file is refused.
    EXPECT_EQ(file.setPos(0, -5), makePOSIXResultCode(EINVAL));
    expectFileXReport(capture.take(), "setting position", "setPos", "sized", pathOf("sized"));

    CLogCapture missing;
    // A size of 0 is also what an empty file gives; only the report shows that the file is
    // missing.
    EXPECT_EQ(fileOf("missing").getSize(), 0u);
    expectFileXReport(missing.take(), "getting size", "getSize", "missing", pathOf("missing"));
}

// A read stream placed where it already is stays there at no cost, and reads on as before; one at its end is
// moved all the same, so that bytes the file gained since can be read.
TEST_F(FileXTest, PlacingAReadStreamWhereItIsReadsOn)
{
    makeFile("growing", "0123456789");
    CFileX file = fileOf("growing");
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    char bytes[8] = {};
    ASSERT_EQ(file.readData(bytes, 4), kNoError);
    // The stream stands at 4 already after reading four bytes, and the next read must go on with
    // "4567".
    EXPECT_EQ(file.setPos(kFilePositionModeFromStart, 4), kNoError);
    ASSERT_EQ(file.readData(bytes, 4), kNoError);
    EXPECT_EQ(std::string(bytes, 4), "4567");

    UInt64 got = 0;
    EXPECT_EQ(file.readAvailableData(bytes, 8, got), kNoError);
    EXPECT_EQ(got, 2u);
    // The stream has now met the end and remembers it, which the move below has to undo.
    EXPECT_EQ(file.readAvailableData(bytes, 8, got), kEndOfDataError);
    {
        // Written through a separate stream that closes with this block, so both bytes are in the
        // file before the next move.
        std::ofstream append(pathOf("growing"), std::ios::app | std::ios::binary);
        append << "ab";
    }
    // Position 10 is where the stream stands, but skipping the move here would leave it in its end
    // state and hide the two new bytes.
    EXPECT_EQ(file.setPos(kFilePositionModeFromStart, 10), kNoError);
    EXPECT_EQ(file.readAvailableData(bytes, 8, got), kNoError);
    EXPECT_EQ(std::string(bytes, got), "ab");
}

TEST_F(FileXTest, Mapping)
{
    makeFile("mapped", "0123456789");
    CFileX file = fileOf("mapped");
    ASSERT_EQ(file.open(CFileX::kOpenModeReadLocked), kNoError);
    UInt64 result = 1;
    // Asking for 100 bytes of a ten-byte file succeeds; only the ten that exist are looked at.
    const char* bytes = static_cast<const char*>(file.map(0, 100, result));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(result, kNoError);
    EXPECT_EQ(std::string(bytes, 10), "0123456789");

    // Opening a stream closes the descriptor, but the mapping stays until the next map or close.
    ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    EXPECT_EQ(std::string(bytes, 10), "0123456789");
    {
        CLogCapture capture;
        // The file is open, but as a stream, and mapping needs a descriptor. The failed call
        // counts as a next map, so the old pointer isn't used after it.
        EXPECT_EQ(file.map(0, 1, result), nullptr);
        EXPECT_EQ(result, kFileIsNotOpenError);
        expectFileXReport(capture.take(), "mapping data", "map", "mapped", pathOf("mapped"));
    }

    // An offset at or past the end maps nothing.
    ASSERT_EQ(file.open(CFileX::kOpenModeReadLocked), kNoError);
    CLogCapture capture;
    // With pages of 4096 bytes this offset is aligned, and the system's mmap alone would accept
    // it. Touching such a mapping would crash, so map has to compare the offset with the file's
    // size.
    EXPECT_EQ(file.map(4096, 10, result), nullptr);
    EXPECT_EQ(result, makePOSIXResultCode(EINVAL));
    expectFileXReport(capture.take(), "mapping data", "map", "mapped", pathOf("mapped"));
}

TEST_F(FileXTest, RenameAndRemove)
{
    makeFile("old.txt", "x");
    CFileX file = fileOf("old.txt");
    EXPECT_EQ(file.rename(CString("new.txt")), kNoError);
    // The object follows its file to the new name, so the remove below acts on "new.txt".
    EXPECT_TRUE(file == fileOf("new.txt"));
    EXPECT_EQ(contentsOf("new.txt"), "x");
    EXPECT_FALSE(existsItem("old.txt"));

    CFileX missing = fileOf("missing.txt");
    {
        CLogCapture capture;
        EXPECT_EQ(missing.rename(CString("other.txt")), makePOSIXResultCode(ENOENT));
        expectFileXReport(capture.take(), "renaming file", "rename", "missing.txt", pathOf("missing.txt"));
        // After a failed rename the object must keep its old name, or it would stand for a file
        // that was never made.
        EXPECT_TRUE(missing == fileOf("missing.txt"));
    }

    EXPECT_EQ(file.remove(), kNoError);
    EXPECT_FALSE(file.exists());
    CLogCapture capture;
    EXPECT_EQ(file.remove(), makePOSIXResultCode(ENOENT));
    expectFileXReport(capture.take(), "removing file", "remove", "new.txt", pathOf("new.txt"));
}

TEST_F(FileXTest, LocksPermissionsVisibilityAndDates)
{
    makeFile("f", "x");
    makeFile(".hidden", "x");
    ASSERT_EQ(::symlink(pathOf("f").c_str(), pathOf("link").c_str()), 0);
    CFileX file = fileOf("f");

    EXPECT_FALSE(file.isLocked());
    EXPECT_EQ(file.setLocked(true), kNoError);
    EXPECT_TRUE(file.isLocked());
    // getPermissions includes the file type, so the access bits are masked out first. Locking has
    // taken the write permission from everybody.
    EXPECT_EQ(file.getPermissions() & 0777, 0444);
    EXPECT_EQ(file.setLocked(false), kNoError);
    // 0100640 is a regular file's type bit, 0100000, with the access bits 0640; the value read
    // back holds both.
    EXPECT_EQ(file.setPermissions(0100640), kNoError);
    EXPECT_EQ(file.getPermissions(), 0100640);

    EXPECT_TRUE(file.isVisible());
    EXPECT_FALSE(fileOf(".hidden").isVisible());
    // A file that doesn't exist counts as not visible, even though its name has no leading dot.
    EXPECT_FALSE(fileOf("missing").isVisible());
    EXPECT_TRUE(fileOf("link").isAlias());
    EXPECT_FALSE(file.isAlias());

    // File dates count seconds from a later start than time() does, so the current time is shifted
    // by that distance before comparing. The 60 seconds below leave room for a slow run.
    Float64 now = Float64(::time(nullptr)) - 978307200.0;
    EXPECT_NEAR(file.getModificationDate(), now, 60);
    EXPECT_NEAR(file.getCreationDate(), now, 60);

    CFileX missing = fileOf("missing");
    {
        CLogCapture capture;
        // The activity speaks of getting flags because locking reads the present permissions
        // first, and that step already fails.
        EXPECT_EQ(missing.setLocked(true), makePOSIXResultCode(ENOENT));
        expectFileXReport(capture.take(), "getting flags when setting file locked", "setLocked", "missing",
                          pathOf("missing"));
    }
    {
        CLogCapture capture;
        EXPECT_EQ(missing.getCreationDate(), 0);
        expectFileXReport(capture.take(), "getting creation date of file", "getCreationDate", "missing",
                          pathOf("missing"));
    }
    CLogCapture capture;
    // Unlike the two calls above, these queries treat a missing file as an ordinary answer and log
    // nothing.
    EXPECT_EQ(missing.getPermissions(), 0);
    EXPECT_FALSE(missing.isLocked());
    EXPECT_EQ(capture.take(), "");
}

TEST_F(FileXTest, CopyFrom)
{
    makeFile("source", "new contents");
    // Longer than the source, so bytes left over from the old contents would show after the copy.
    makeFile("target", "old contents that are longer");
    ::chmod(pathOf("source").c_str(), 0640);
    // Comments are kept in extended attributes, which not every file system offers; without them
    // the rest of the test still runs.
    bool comments = keepsComments();
    if (comments) {
        EXPECT_EQ(fileOf("source").setFinderComment(CString("a comment")), kNoError);
    }

    CFileX target = fileOf("target");
    EXPECT_EQ(target.copyFrom(fileOf("source")), kNoError);
    EXPECT_EQ(contentsOf("target"), "new contents");
    EXPECT_EQ(contentsOf("source"), "new contents");
    if (comments) {
        EXPECT_EQ(sFileXText(target.getFinderComment()), "a comment");
    }

    CLogCapture capture;
    // The source is checked before the target is touched, so the target keeps its contents. The
    // report names the source, not the object the call was made on.
    EXPECT_EQ(target.copyFrom(fileOf("missing")), kFileDoesNotExistError);
    expectFileXReport(capture.take(), "checking source file", "copyFrom", "missing", pathOf("missing"));
    EXPECT_EQ(contentsOf("target"), "new contents");
}

// The name gets the new contents while the mode and comment of the old file stay. The two files
// have different modes, 0640 and 0600, to show which one wins.
TEST_F(FileXTest, ReplaceContentsKeepsModeAndCommentAndOldMappings)
{
    makeFile("archive", "old archive");
    makeFile("archive.new", "new archive");
    ::chmod(pathOf("archive").c_str(), 0640);
    ::chmod(pathOf("archive.new").c_str(), 0600);
    bool comments = keepsComments();
    if (comments) {
        EXPECT_EQ(fileOf("archive").setFinderComment(CString("kept")), kNoError);
    }

    CFileX reader = fileOf("archive");
    ASSERT_EQ(reader.open(CFileX::kOpenModeReadLocked), kNoError);
    UInt64 result;
    // Both contents are 11 bytes long, so a replacement written into the old file could show up in
    // this mapping.
    const char* old = static_cast<const char*>(reader.map(0, 11, result));
    ASSERT_NE(old, nullptr);

    CFileX archive = fileOf("archive");
    EXPECT_EQ(archive.replaceContentsWith(fileOf("archive.new")), kNoError);
    EXPECT_EQ(contentsOf("archive"), "new archive");
    EXPECT_FALSE(existsItem("archive.new"));
    EXPECT_EQ(modeOf("archive"), 0640u);
    if (comments) {
        EXPECT_EQ(sFileXText(archive.getFinderComment()), "kept");
    }
    // Holds only if the new contents come as a file of their own and the old file lives on for
    // those who have it mapped.
    EXPECT_EQ(std::string(old, 11), "old archive");

    CLogCapture capture;
    // The report names the file to be replaced, where copyFrom names the missing source.
    EXPECT_EQ(archive.replaceContentsWith(fileOf("missing")), makePOSIXResultCode(ENOENT));
    expectFileXReport(capture.take(), "replacing contents of file", "replaceContentsWith", "archive",
                      pathOf("archive"));
    EXPECT_EQ(contentsOf("archive"), "new archive");
}

TEST_F(FileXTest, MoveFilesToTrashGoesOnPastAFailure)
{
    makeFolder("data");
    std::string previous = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    // Kept apart from the text because a variable that is unset and one that is empty must be
    // restored differently.
    bool hadPrevious = std::getenv("XDG_DATA_HOME") != nullptr;
    ::setenv("XDG_DATA_HOME", pathOf("data").c_str(), 1);
    makeFolder("data/Trash/files");
    makeFolder("data/Trash/info");

    makeFile("one", "1");
    makeFile("three", "3");
    CFileX one = fileOf("one");
    CFileX two = fileOf("two");
    CFileX three = fileOf("three");
    // "two" was never made and stands in the middle, so stopping at the first failure would leave
    // "three" in place.
    TPtrArray<CFileX*> files{&one, &two, &three};
    TPtrArray<CFileX*> failed;
    CLogCapture capture;
    EXPECT_EQ(CFileX::moveFilesToTrash(files, &failed), makePOSIXResultCode(ENOENT));
    expectFileXReport(capture.take(), "moving file to trash", "moveFilesToTrash", "two", pathOf("two"));
    EXPECT_EQ(failed.getCount(), 1u);
    // The list holds the caller's own objects, so the pointers can be compared.
    EXPECT_EQ(failed[0], &two);
    EXPECT_FALSE(existsItem("one"));
    EXPECT_FALSE(existsItem("three"));
    EXPECT_TRUE(existsItem("data/Trash/files/one"));
    EXPECT_TRUE(existsItem("data/Trash/files/three"));

    // Nothing between the change and this point may be an ASSERT, which would return early and
    // leave the variable pointing into a removed folder.
    if (hadPrevious)
        ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST_F(FileXTest, OpenFilesWithAppPassesArgumentsUntouched)
{
    // The application writes its arguments, one a line, to a file.
    makeFile("app", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out.tmp\"\n"
                    "mv \"$0.out.tmp\" \"$0.out\"\n");
    ::chmod(pathOf("app").c_str(), 0755);
    CFileX plain = fileOf("a b.wav");
    // A shell would run the part in parentheses and split the command at the semicolon; the space
    // in the other name would split it into two arguments.
    CFileX tricky = fileOf("$(touch pwned);x.wav");
    TPtrArray<CFileX*> files{&plain, &tricky};
    ASSERT_EQ(CFileX::openFilesWithApp(files, folderOf("app")), kNoError);
    // The application runs in its own process, so the test has to wait. The script writes to
    // another name and renames it at the end, so once "app.out" exists it is complete.
    EXPECT_TRUE(testwait::waitUntil([&] { return existsItem("app.out"); }));
    EXPECT_EQ(contentsOf("app.out"), pathOf("a b.wav") + "\n" + pathOf("$(touch pwned);x.wav") + "\n");
    EXPECT_FALSE(existsItem("pwned"));

    CLogCapture capture;
    EXPECT_EQ(CFileX::openFilesWithApp(files, folderOf("no app")), makePOSIXResultCode(ENOENT));
    // The report has the form used for folders, since an application is given as one, but it comes
    // from CFileX.cpp.
    expectFolderXReport(capture.take(), "opening files with app", "openFilesWithApp", "no app",
                        pathOf("no app"), "CFileX.cpp");
}

TEST_F(FileXTest, AFileWithoutAURLTouchesNothing)
{
    std::filesystem::path previous = std::filesystem::current_path();
    // An empty path taken as relative would create something in the current folder, so the empty
    // test folder is made the current one.
    std::filesystem::current_path(mFolder);
    // The braces matter: with parentheses the line would declare a function instead of an object.
    CFileX file{CURLX()};
    CFolderX folder{CURLX()};
    CLogCapture capture;
    EXPECT_EQ(file.open(CFileX::kOpenModeWrite), makePOSIXResultCode(ENOENT));
    EXPECT_EQ(folder.create(), makePOSIXResultCode(ENOENT));
    std::string log = capture.take();
    // Restored before the checks and before the test folder is removed, so the process is never
    // left in a folder that is gone.
    std::filesystem::current_path(previous);
    EXPECT_NE(log.find("No URL"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::is_empty(mFolder));
}

// The placeholder is one shared object in the temporary folder, named by a UUID so that it won't
// meet a real file.
TEST(FileX, ThePlaceholderFileNamesNothing)
{
    const CFileX& placeholder = CFileX::sPlaceholderFile;
    EXPECT_EQ(&placeholder, &CFileX::getPlaceholderFile());
    EXPECT_FALSE(placeholder.exists());
    EXPECT_TRUE(placeholder.getFolder() == CFolderX::getTemporaryFolder());
    std::string name = sFileXText(placeholder.getName());
    ASSERT_EQ(name.size(), 36u);
    // Reading the name as a UUID and writing it out again must give the same text, which a name
    // that is merely 36 characters long would not.
    EXPECT_EQ(sFileXText(CUUID(CString(name)).getString()), name);
    EXPECT_NE(CUUID(CString(name)), CUUID::mNull);
}

} // namespace
