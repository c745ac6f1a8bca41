/*
 * Checks the exact text the logging functions produce, by logging under a pinned clock and
 * comparing the resulting files with expected lines. Tests that need nothing but a CLogFile object
 * log in the test process itself. Those that set the current log or add procedures do so in a
 * death-test child, and the parent then reads the files the child left, since the child's memory
 * is lost to it. Both processes therefore have to arrive at the same paths, which come from the
 * scratch folder, the running test's name and a suffix.
 */
#include "LogTestSupport.h"

#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"
#include "toolbox/ResultCodes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using logtest::kPinnedStamp;

// Covers one line: sStamped("hello") gives "Mar 5, 2024 2:07pm hello". A block of two lines needs
// two calls, because both its heading and its message carry a stamp.
std::string sStamped(const std::string& text)
{
    return std::string(kPinnedStamp) + " " + text;
}

class LogFile : public testing::Test
{
protected:
    // The clock has to be pinned before a test logs, or the stamps would show the real time and
    // not match kPinnedStamp.
    void SetUp() override { logtest::pinClock(); }

    // A path of its own for each test's log.
    std::string logPath(const char* suffix = "")
    {
        // The suite's name is not part of the path, so a test of the same name in another suite
        // using this scheme would share the file. The suffix keeps a second file of one test apart
        // from its log.
        return logtest::scratchPath(
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix + ".txt");
    }
};

TEST_F(LogFile, BuildsWarningAndErrorBlocks)
{
    struct SCase
    {
        bool warning;
        const char* text;
        const char* what;
        const char* sourceFile;
        const char* function;
        UInt32 line;
        const char* messageLine;
    } cases[] = {
        {false, "Disk full", "writing", "/src/toolbox/CFileWriter.cpp", "write", 120,
         "CFileWriter.cpp - error \"Disk full\" when writing, in write(), line: 120"},
        {true, "Slow", "reading", "Reader.cpp", "read", 7,
         "Reader.cpp - warning \"Slow\" when reading, in read(), line: 7"},
        {false, "No activity", "", "/a/B.cpp", "f", 3, "B.cpp - error \"No activity\", in f(), line: 3"},
        {true, "No line", "closing", "/a/B.cpp", "g", 0, "B.cpp - warning \"No line\" when closing, in g()"},
        {false, "Caf\xC3\xA9 \xE2\x99\xAA", "", "/a/B.cpp", "h", 0,
         "B.cpp - error \"Caf\xC3\xA9 \xE2\x99\xAA\", in h()"},
    };

    CLogFile log = logtest::openLog(logPath());
    std::string expected;
    for (const SCase& c : cases) {
        if (c.warning)
            log.logWarning(CString(c.text), CString(c.what), c.sourceFile, c.function, c.line);
        else
            log.logError(CString(c.text), CString(c.what), c.sourceFile, c.function, c.line);
        // The heading brings its own newline, the message line gets one here; sStamped adds none.
        expected +=
            sStamped(c.warning ? "*** WARNING ***\n" : "*** ERROR ***\n") + sStamped(c.messageLine) + "\n";
    }
    // The log object is still open here, so this also requires that lines have reached the file by
    // the time the logging call returns.
    EXPECT_EQ(logtest::readFile(logPath()), expected);
}

TEST_F(LogFile, OpeningReplacesTheOldFileWithANewOne)
{
    std::string path = logPath();
    {
        std::FILE* old = std::fopen(path.c_str(), "w");
        ASSERT_NE(old, nullptr);
        std::fputs("the previous run's lines\n", old);
        std::fclose(old);
        // A mode that a new file would not get under the mask set below. Merely truncating the old
        // file would keep 0600, so the mode tells replacing from rewriting.
        chmod(path.c_str(), 0600);
    }

    // The mask decides a new file's mode: 0666 without the bits of 022 is 0644. It belongs to the
    // whole process, so it is put back as soon as the file is open.
    mode_t previousMask = umask(022);
    CLogFile log = logtest::openLog(path);
    umask(previousMask);
    log.logError(CString("fresh"), CString(), "A.cpp", "f", 1);

    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    std::vector<std::string> expected = {sStamped("*** ERROR ***"),
                                         sStamped("A.cpp - error \"fresh\", in f(), line: 1")};
    EXPECT_EQ(logtest::readLines(path), expected);
}

// The current log and the procedures are process-wide and can't be taken back, so the tests that set them
// log in a new process (a death-test child, which starts afresh: see TestMain.cpp) and read the files
// it wrote once it has ended.
class LogFileDeathTest : public LogFile
{
protected:
    // Runs `body` in the child and passes if the child exits with code 0; the empty pattern
    // accepts whatever it prints to standard error. Variables that `body` changes keep their old
    // values in the parent, so results have to travel through files.
    static void inFreshProcess(const std::function<void()>& body)
    {
        EXPECT_EXIT(
            {
                body();
                logtest::endChild();
            },
            testing::ExitedWithCode(0), "");
    }
};

// One line of every kind; the coded error is reported from the line kReportLine names.
constexpr UInt32 kReportLine = __LINE__ + 4;
void sLogEveryKind()
{
    logMessage(CString("Brindlewood 1.0"));
    LogErrorCode(makeResultCode('FILE', 1), CString("copying file"));
    // kReportLine is counted from its own line down to the LogErrorCode call above, so adding or
    // removing a line between the two breaks the expected text.
    logError(CString("    File: /x/y.wav"));
    logWarning(CString("prepared line"));
    logToFile(CString("only in the file"));
    logErrorCode(kEndOfDataError, CString(), "/p/Reader.cpp", "readData", 0);
}

TEST_F(LogFileDeathTest, CurrentLogTakesEveryKindOfLine)
{
    std::string path = logPath();
    inFreshProcess([&] {
        setLogFile(logtest::openLog(path));
        // A wrong current log shows up in the parent: the child then logs nothing, and the
        // comparison of the lines fails.
        if ((getLogFile() != nullptr) &&
            (getLogFile()->getFile().getPath().getString().getUTF8String() == path))
            sLogEveryKind();
    });

    // The one-argument logError and logWarning put their text unchanged under a heading, while
    // logMessage and logToFile write a single line. A code with a known description shows that,
    // and the other one its domain and number.
    std::vector<std::string> expected = {
        sStamped("Brindlewood 1.0"),
        sStamped("*** ERROR ***"),
        sStamped(
            "LogFileTests.cpp - error \"File Does Not Exist\" when copying file, in sLogEveryKind(), line: " +
            std::to_string(kReportLine)),
        sStamped("*** ERROR ***"),
        sStamped("    File: /x/y.wav"),
        sStamped("*** WARNING ***"),
        sStamped("prepared line"),
        sStamped("only in the file"),
        sStamped("*** ERROR ***"),
        sStamped("Reader.cpp - error \"Domain: 'OSSt', Error: -39\", in readData()"),
    };
    EXPECT_EQ(logtest::readLines(path), expected);
}

TEST_F(LogFileDeathTest, LinesFromThreadsStayWhole)
{
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 200;
    // Long lines make it more likely that writes from different threads would mix if they were not
    // kept apart.
    const std::string padding(300, 'x');
    std::string path = logPath();
    inFreshProcess([&] {
        setLogFile(logtest::openLog(path));
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; t++)
            threads.emplace_back([t, &padding] {
                for (int i = 0; i < kLinesPerThread; i++)
                    logMessage(CString("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                       padding));
            });
        for (std::thread& thread : threads)
            thread.join();
    });

    // Holds the index expected next from each thread. Threads may interleave in any order, but the
    // lines of one thread must appear in the order it logged them.
    std::vector<int> nextLine(kThreads, 0);
    std::vector<std::string> lines = logtest::readLines(path);
    ASSERT_EQ(lines.size(), size_t(kThreads * kLinesPerThread));
    for (const std::string& line : lines) {
        int thread = -1, index = -1;
        char rest[400] = {};
        ASSERT_EQ(std::sscanf(line.c_str() + std::strlen(kPinnedStamp), " thread %d line %d %399s", &thread,
                              &index, rest),
                  3)
            << line;
        // Has to come before the next check, which uses the number read from the file as an index.
        ASSERT_TRUE((thread >= 0) && (thread < kThreads)) << line;
        EXPECT_EQ(index, nextLine[thread]++) << line;
        EXPECT_EQ(rest, padding);
        EXPECT_EQ(line.compare(0, std::strlen(kPinnedStamp), kPinnedStamp), 0) << line;
    }
}

// Procedures that write what they receive to a file, one "kind|text" line each.
std::string sReceivedPath;

// `userData` is the kind's label. The file is opened for appending and closed again on each call,
// so nothing is left in a buffer when the child ends through _exit.
void sRecord(const CString& text, void* userData)
{
    if (std::FILE* file = std::fopen(sReceivedPath.c_str(), "a")) {
        std::fprintf(file, "%s|%s\n", static_cast<const char*>(userData), text.getUTF8String().c_str());
        std::fclose(file);
    }
}

TEST_F(LogFileDeathTest, ProceduresGetStampedMessagesAndWarningsButBareErrors)
{
    std::string path = logPath();
    // Set ahead of the child's block, so that sRecord in the child and the comparison in the
    // parent use the same path.
    sReceivedPath = logPath("-received");
    inFreshProcess([&] {
        addMessageLogProc(sRecord, const_cast<char*>("message"));
        addWarningLogProc(sRecord, const_cast<char*>("warning"));
        addErrorLogProc(sRecord, const_cast<char*>("error"));
        addErrorLogProc(sRecord, const_cast<char*>("second error"));
        setLogFile(logtest::openLog(path));

        logMessage(CString("hello"));
        logWarning(CString("w"), CString("checking"), "/s/A.cpp", "check", 5);
        logError(CString("e"), CString(""), "/s/B.cpp", "run", 0);
        logError(CString("    Folder: /music"));
        logToFile(CString("not for procedures"));
    });

    // Messages and warnings arrive stamped, errors bare, and none with its heading. The two error
    // procedures are called in the order they were added, and the logToFile line reaches no
    // procedure.
    std::vector<std::string> expected = {
        "message|" + sStamped("hello"),
        // What happened reaches them; where in the program it was noticed goes to the log only.
        "warning|" + sStamped("w (when checking)"),
        "error|e",
        "second error|e",
        "error|    Folder: /music",
        "second error|    Folder: /music",
    };
    EXPECT_EQ(logtest::readLines(sReceivedPath), expected);
}

TEST_F(LogFileDeathTest, WithoutALogLinesGoToStandardOutput)
{
    std::string output = logPath("-stdout");
    EXPECT_EXIT(
        {
            logtest::sendStandardOutputTo(output);
            if (getLogFile() != nullptr)
                logtest::endChild();
            logMessage(CString("hello"));
            logError(CString("gone"), CString("removing file"), "/s/CFile.cpp", "remove", 80);
            logWarning(CString("    Folder: /m"));
            logtest::endChild();
        },
        testing::ExitedWithCode(0), "");

    std::string stamp = kPinnedStamp;
    // Here a colon follows the stamp. An error or warning block has an empty line before and after
    // it, so two stand between neighbouring blocks, while a plain message adds none.
    EXPECT_EQ(logtest::readFile(output),
              stamp + ": hello\n" + "\n" + stamp + ": *** ERROR ***\n" + stamp +
                  ": CFile.cpp - error \"gone\" when removing file, in remove(), line: 80\n" + "\n" + "\n" +
                  stamp + ": *** WARNING ***\n" + stamp + ":     Folder: /m\n" + "\n");
}

void sPrintToStandardError(const CString& text, void*)
{
    std::fprintf(stderr, "proc<%s>\n", text.getUTF8String().c_str());
}

TEST_F(LogFileDeathTest, ALogThatCouldNotOpenDropsItsLines)
{
    // Setting a log that failed to open is not the same as having none: its lines don't fall back
    // to standard output, which must stay empty. The message procedure is still called, and it
    // prints to standard error because that is the stream the death test matches.
    std::string output = logPath("-stdout");
    std::string missing = logtest::scratchPath("no such folder/log.txt");
    EXPECT_EXIT(
        {
            logtest::sendStandardOutputTo(output);
            addMessageLogProc(sPrintToStandardError, nullptr);
            setLogFile(logtest::openLog(missing));
            logMessage(CString("lost"));
            logToFile(CString("lost too"));
            logtest::endChild();
        },
        testing::ExitedWithCode(0),
        "Unable to open log file at .*/no such folder/log.txt\n(.|\n)*proc<Mar 5, 2024 2:07pm lost>");

    EXPECT_EQ(logtest::readFile(output), "");
}

} // namespace
