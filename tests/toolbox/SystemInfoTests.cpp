/*
 * Checks version parsing, the parsers for OS release and processor text, the queries about the
 * running machine, the start-up log block and the signal helpers. The parsers run on literal
 * inputs, so their results don't depend on the machine, while the live queries are compared with
 * sysconf and the platform functions. Log and signal handlers belong to the whole process: the log
 * test therefore writes from a child process, and the signal tests save the handler they find and
 * check or restore it afterwards.
 */
#include "LogTestSupport.h"

#include "platform/SystemInfo.h"
#include "toolbox/CLogFile.h"
#include "toolbox/SystemInfo.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <csignal>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using SignalHandler = void (*)(int);

std::string sInfoText(const CString& text)
{
    return text.getUTF8String();
}

TEST(Version, ReadsVersionTexts)
{
    // An empty part counts as 0 and keeps its place, so "3..1" gives 3, 0, 1 and the text is
    // rebuilt as "3.0.1". A revision of 0 is left out of the text, and a fourth part is dropped
    // from it. In "2.300" the 300 doesn't fit a UInt8, so all three numbers stay 0 and the text is
    // kept.
    struct SCase
    {
        const char* text;
        UInt8 major, minor, revision;
        const char* versionText;
    } cases[] = {
        {"2.0", 2, 0, 0, "2.0"},
        {"2.0.1", 2, 0, 1, "2.0.1"},
        {"2", 2, 0, 0, "2.0"},
        {"2.0.0", 2, 0, 0, "2.0"},
        {"3..1", 3, 0, 1, "3.0.1"},
        {"10.15.7.2", 10, 15, 7, "10.15.7"},
        // A version beginning with 0, or text that isn't a version, is kept as read.
        {"0.9", 0, 0, 0, "0.9"},
        {"0.9b3", 0, 0, 0, "0.9b3"},
        {"", 0, 0, 0, ""},
        {"PortAudio 19.6.0", 0, 0, 0, "PortAudio 19.6.0"},
        // A part too large for its number would come out as another number.
        {"2.300", 0, 0, 0, "2.300"},
        {"2023.1", 0, 0, 0, "2023.1"},
    };
    for (const SCase& c : cases) {
        SVersion version = SVersion::fromText(CString(c.text));
        EXPECT_EQ(version.mMajor, c.major) << c.text;
        EXPECT_EQ(version.mMinor, c.minor) << c.text;
        EXPECT_EQ(version.mRevision, c.revision) << c.text;
        EXPECT_EQ(sInfoText(version.mText), c.versionText) << c.text;
    }
}

TEST(SystemVersion, BuildsItsNumbersAndFullText)
{
    // Unlike SVersion::fromText, empty parts don't hold a place here: "1..2" has two parts, 1 and
    // 2, so the minor number is 2. "24.04" gives minor 4 while the full text keeps "04". The build
    // goes in parentheses, and an empty name, version or build leaves no stray space or brackets.
    struct SCase
    {
        const char* name;
        const char* version;
        const char* build;
        UInt8 major, minor, revision;
        const char* fullText;
    } cases[] = {
        {"macOS", "10.15", "19H15", 10, 15, 0, "macOS 10.15 (19H15)"},
        {"macOS", "10.15.7", "", 10, 15, 7, "macOS 10.15.7"},
        {"Debian GNU/Linux", "12", "6.1.0-18-amd64", 12, 0, 0, "Debian GNU/Linux 12 (6.1.0-18-amd64)"},
        // The distribution's text stays as written.
        {"Ubuntu", "24.04", "6.8.0", 24, 4, 0, "Ubuntu 24.04 (6.8.0)"},
        // Empty parts are skipped; a revision only with exactly three parts.
        {"X", "1..2", "", 1, 2, 0, "X 1..2"},
        {"X", "1.2.3.4", "", 1, 2, 0, "X 1.2.3.4"},
        // A rolling release has no version.
        {"Arch Linux", "", "6.8.9-arch1-1", 0, 0, 0, "Arch Linux (6.8.9-arch1-1)"},
        {"", "12", "", 12, 0, 0, "12"},
    };
    for (const SCase& c : cases) {
        SOSVersion version(CString(c.name), CString(c.version), CString(c.build));
        EXPECT_EQ(version.mMajor, c.major) << c.version;
        EXPECT_EQ(version.mMinor, c.minor) << c.version;
        EXPECT_EQ(version.mRevision, c.revision) << c.version;
        EXPECT_EQ(sInfoText(version.getFullText()), c.fullText);
    }
}

TEST(SystemInfoSources, ReadsOSReleaseFields)
{
    // Keys must match whole: PRETTY_NAME comes first in the Debian row yet doesn't supply the
    // name, and BUILD_ID isn't taken for VERSION_ID. Either kind of quote, a carriage return,
    // outer spaces and backslash escapes are removed from the value. A missing key gives an empty
    // string.
    struct SCase
    {
        const char* text;
        const char* name;
        const char* versionID;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
         "Debian GNU/Linux", "12"},
        {"NAME=Fedora\nVERSION_ID=40\n", "Fedora", "40"},
        {"# a comment\nNAME='Single Quoted'\r\nVERSION_ID='1.0'\r\n", "Single Quoted", "1.0"},
        {"NAME=\"Escaped \\\"Name\\\" \\$x\"\n", "Escaped \"Name\" $x", ""},
        {"  NAME=Indented  \nVERSION_ID=\n", "Indented", ""},
        {"ID=arch\nBUILD_ID=rolling\n", "", ""},
        {"", "", ""},
    };
    for (const SCase& c : cases) {
        platform::SOSRelease release = platform::parseOSRelease(c.text);
        EXPECT_EQ(release.mName, c.name) << c.text;
        EXPECT_EQ(release.mVersionID, c.versionID) << c.text;
    }
}

TEST(SystemInfoSources, ReadsTheFirstProcessorModelName)
{
    // The tab before the colon and the trailing spaces aren't part of the name, and the second
    // processor's entry is ignored.
    EXPECT_EQ(platform::parseProcessorModelName("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: "
                                                "Intel(R) Core(TM) i7 CPU  \nprocessor\t: 1\nmodel name\t: "
                                                "Other\n"),
              "Intel(R) Core(TM) i7 CPU");
    // A key without a value and a missing key both give an empty name.
    EXPECT_EQ(platform::parseProcessorModelName("processor\t: 0\nBogoMIPS\t: 48.00\nmodel name:\n"), "");
    EXPECT_EQ(platform::parseProcessorModelName("processor\t: 0\nHardware\t: BCM2835\n"), "");

    // A name longer than 1024 bytes is cut to fit, never inside a character.
    // Built by appending: GCC 12 at -O1 takes the inlined copies of a chain of '+' for reads out of bounds.
    std::string text = "model name\t: ";
    // The two-byte character fills bytes 1024 and 1025, so a plain cut at 1024 would keep only its
    // first half. Both bytes go, leaving 1023.
    text.append(1023, 'x').append("\xC3\xA9").append("tail\n");
    std::string cut = platform::parseProcessorModelName(text);
    EXPECT_EQ(cut, std::string(1023, 'x'));
}

TEST(SystemInfo, AnswersWhatThisMachineSays)
{
    EXPECT_EQ(getProcessorCount(), UInt32(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(getPageSize(), UInt32(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(getPhysicalMemory(), UInt64(sysconf(_SC_PHYS_PAGES)) * UInt64(sysconf(_SC_PAGESIZE)));

    platform::SOSRelease release;
    // The name is compared only if the release file could be read and holds one.
    if (platform::readOSRelease(release) && !release.mName.empty()) {
        EXPECT_TRUE(getOSVersion().getFullText().hasPrefix(CString(release.mName)));
    }
    // The kernel release serves as the build part, hence the parentheses at the end.
    EXPECT_TRUE(getOSVersion().getFullText().hasSuffix(CString("(" + platform::getKernelRelease() + ")")));
    EXPECT_EQ(sInfoText(getCoreAudioVersion().mText), platform::getAudioBackEndVersionText());
}

// The start-up block is written to the current log, which is process-wide: it is written in a new process.
TEST(SystemInfoDeathTest, WritesTheStartUpBlock)
{
    // With the clock pinned, whole lines can be compared, stamp included.
    logtest::pinClock();
    std::string path = logtest::scratchPath("start-up-block.txt");
    EXPECT_EXIT(
        {
            setLogFile(logtest::openLog(path));
            logProductAndSystemInfo(CString("Brindlewood 2.0"));
            logtest::endChild();
        },
        testing::ExitedWithCode(0), "");

    std::string stamp = logtest::kPinnedStamp;
    // The values come from the same getters the log uses, so this checks the block's wording,
    // order and layout, including the two blank entries at the end.
    std::vector<std::string> expected = {
        stamp + " Product: Brindlewood 2.0",
        stamp + " System Info",
        stamp + " \tSystem Version: " + sInfoText(getOSVersion().getFullText()),
        stamp + " \tRunning " + std::to_string(getProcessorCount()) + " CPUs/Cores - " +
            sInfoText(getProcessorBrand()),
        stamp + " \tPhysical RAM: " + sInfoText(CString::forByteCount(getPhysicalMemory(), 0x360)),
        stamp + " \tCore Audio Version: " + sInfoText(getCoreAudioVersion().mText),
        stamp + " ",
        stamp + " ",
    };
    EXPECT_EQ(logtest::readLines(path), expected);
}

// The type a signal handler may safely write while other code reads it.
volatile sig_atomic_t sInterrupts = 0;

void sCountInterrupt(int)
{
    sInterrupts = sInterrupts + 1;
}

TEST(SystemInfo, InterruptSelfRaisesSIGINT)
{
    struct sigaction action = {}, previous;
    action.sa_handler = sCountInterrupt;
    sigemptyset(&action.sa_mask);
    // Stops here if the handler isn't in place, since the default action of SIGINT would end the
    // test process.
    ASSERT_EQ(sigaction(SIGINT, &action, &previous), 0);
    interruptSelf();
    sigaction(SIGINT, &previous, nullptr);
    EXPECT_EQ(sInterrupts, 1);
}

SignalHandler sCurrentHandler(int signal)
{
    struct sigaction current;
    // A null new action makes this a query that changes nothing.
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

void sOtherHandler(int) {}

// A division by zero with the trap enabled, else the signal itself where the processor can't trap.
double sDivideByZero()
{
    // Volatile keeps the compiler from working out the division beforehand or dropping it.
    volatile double zero = 0.0;
    if (feenableexcept(FE_DIVBYZERO) == -1)
        raise(SIGFPE);
    volatile double result = 1.0 / zero;
    fedisableexcept(FE_DIVBYZERO);
    return result;
}

TEST(ArithmeticExceptionGuard, CatchesEachExceptionAndPutsTheHandlerBack)
{
    SignalHandler before = sCurrentHandler(SIGFPE);
    {
        CArithmeticExceptionGuard guard;
        guard.installDefaultSignalHandler(SIGFPE);
        // Twice: the first jump must leave SIGFPE unblocked for the second.
        for (int round = 0; round < 2; round++) {
            volatile bool caught = false;
            // The buffer must be filled before the division, because the handler jumps through it.
            // The direct call returns 0 and the jump returns here with another value. The argument
            // 1 saves the signal mask, so the jump also lifts the block on SIGFPE that is set
            // while its handler runs.
            if (sigsetjmp(gArithmeticExceptionJumpBuffer, 1) == 0)
                sDivideByZero();
            else
                caught = true;
            // The jump skips the fedisableexcept in sDivideByZero, so the trap may still be on and
            // could hit later arithmetic.
            fedisableexcept(FE_ALL_EXCEPT);
            feclearexcept(FE_ALL_EXCEPT);
            EXPECT_TRUE(caught) << "round " << round;
        }
        guard.restoreSignalHandler();
        EXPECT_EQ(sCurrentHandler(SIGFPE), before);

        // Installing twice keeps the first handler it replaced; the guard's end puts it back.
        guard.installSignalHandler(SIGFPE, sOtherHandler);
        guard.installDefaultSignalHandler(SIGFPE);
        EXPECT_NE(sCurrentHandler(SIGFPE), before);
    }
    EXPECT_EQ(sCurrentHandler(SIGFPE), before);

    // Other signals are left alone.
    SignalHandler interruptBefore = sCurrentHandler(SIGINT);
    // This guard is still alive at the check below, so an unchanged SIGINT handler means it was
    // never replaced, not that the guard's end put it back.
    CArithmeticExceptionGuard guard;
    guard.installSignalHandler(SIGINT, sOtherHandler);
    EXPECT_EQ(sCurrentHandler(SIGINT), interruptBefore);
}

} // namespace
