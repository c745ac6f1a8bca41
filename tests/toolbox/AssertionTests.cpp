/*
 * Checks what a failed assertion reports and that it ends the process with SIGABRT. Each failure
 * happens in a death-test child, so the abort, the log file and the error procedure set there
 * don't touch the test process. The report is matched in the child's output or, for the deep
 * stack, read from the log file once the child is gone.
 */
#include "LogTestSupport.h"

#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

int failAtDepth(int depth);

namespace {

class AssertionDeathTest : public testing::Test
{
protected:
    // Log lines start with a time stamp, which can be compared with kPinnedStamp only while the
    // clock stands still.
    void SetUp() override { logtest::pinClock(); }
};

// The check and the line it stands on.
constexpr int kCheckLine = __LINE__ + 3;
void sFailCheck()
{
    (void)AssertFailIf(1 + 1 == 2);
}

// The first case expects the exact line of the check in sFailCheck. kCheckLine counts three lines
// down to it, so a line added or removed between the two makes this test fail.
TEST_F(AssertionDeathTest, EachKindReportsItsCodeWhereItFailedAndAborts)
{
    // Without a log the report goes to standard output, which death-test children join to standard error.
    EXPECT_EXIT(
        sFailCheck(), testing::KilledBySignal(SIGABRT),
        "\\*\\*\\* ERROR \\*\\*\\*\n.*AssertionTests\\.cpp - error \"Domain: 'Core', Error: 'ASRT'\", "
        "in sFailCheck\\(\\), line: " +
            std::to_string(kCheckLine) + "\n");
    // This check stands in the test itself, so the function reported is TestBody, the method that
    // TEST_F defines.
    EXPECT_EXIT((void)AssertFailIfNil(static_cast<int*>(nullptr)), testing::KilledBySignal(SIGABRT),
                "error \"Domain: 'Core', Error: 'nil!'\", in TestBody\\(\\)");
    EXPECT_EXIT(AssertFailUnimplemented(), testing::KilledBySignal(SIGABRT),
                "error \"Domain: 'Core', Error: '!imp'\", in TestBody\\(\\)");
    // The name passed in is reported in place of the enclosing function's.
    EXPECT_EXIT((void)AssertFailIfNamed(true, "operator*"), testing::KilledBySignal(SIGABRT),
                "error \"Domain: 'Core', Error: 'ASRT'\", in operator\\*\\(\\)");
}

TEST_F(AssertionDeathTest, ABackTraceFollowsTheErrorLine)
{
    EXPECT_EXIT((void)AssertFailIf(true), testing::KilledBySignal(SIGABRT),
                "line: [0-9]+\n(.|\n)*: [^\n]*handleAssertionFailure[^\n]*\n");
}

TEST_F(AssertionDeathTest, LogsAtMost256StampedFrames)
{
    std::string path = logtest::scratchPath("deep-stack.txt");
    EXPECT_EXIT(
        {
            setLogFile(logtest::openLog(path));
            failAtDepth(300);
        },
        testing::KilledBySignal(SIGABRT), "");

    std::vector<std::string> lines = logtest::readLines(path);
    // Two lines of report come before the frames. The recursion makes 301 calls of failAtDepth,
    // more than the limit of 256, so the trace must be cut.
    ASSERT_EQ(lines.size(), 2u + 256u);
    std::string stamp = std::string(logtest::kPinnedStamp) + " ";
    EXPECT_EQ(lines[0], stamp + "*** ERROR ***");
    EXPECT_EQ(
        lines[1].rfind(
            stamp + "AssertionTests.cpp - error \"Domain: 'Core', Error: 'ASRT'\", in failAtDepth()", 0),
        0u)
        << lines[1];
    for (size_t i = 2; i < lines.size(); i++)
        EXPECT_EQ(lines[i].rfind(stamp, 0), 0u) << lines[i];
    // The innermost frames are the ones kept, so even the last line logged is still inside the
    // recursion.
    EXPECT_NE(lines.back().find("failAtDepth"), std::string::npos) << lines.back();
}

// Fails an assertion while an earlier failure is being reported. The child must still print the
// first error's 'nil!' and abort, not go round in circles.
void sFailWhileReporting(const CString&, void*)
{
    (void)AssertFailIf(true);
}

TEST_F(AssertionDeathTest, AFailureInsideTheReportStillAborts)
{
    EXPECT_EXIT(
        {
            addErrorLogProc(sFailWhileReporting, nullptr);
            (void)AssertFailIfNil(static_cast<const char*>(nullptr));
        },
        testing::KilledBySignal(SIGABRT), "'nil!'");
}

} // namespace

// Recursion that the compiler can't fold into a loop, so that every level is a frame of its own. Outside
// the unnamed namespace, so that the frames carry its name.
__attribute__((noinline)) int failAtDepth(int depth)
{
    if (depth == 0) {
        (void)AssertFailIf(true);
        return 0;
    }
    int result = failAtDepth(depth - 1);
    // Emits no instruction but needs the result, so there is work left after the call and each
    // level must keep its frame.
    asm volatile("" : : "r"(result) : "memory");
    return result + 1;
}
