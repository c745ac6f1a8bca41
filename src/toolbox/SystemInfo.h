// What the program knows about the machine it runs on, each value read once and kept for the life of the
// process (first asked at start-up, on the main thread), and the block of product and system lines that
// opens every log. Beside them: interrupting the own process, and a guard that catches arithmetic
// exceptions (SIGFPE) around a piece of computation.
#pragma once

#include "toolbox/SVersion.h"

#include <csetjmp>
#include <csignal>

// The system's version: the distribution's name, its version (VERSION_ID of os-release, kept as written;
// the numbers are its first three dot-separated parts, the revision only when there are exactly three)
// and, as the build, the kernel's release.
struct SOSVersion : public SVersion
{
    SOSVersion() = default;
    SOSVersion(const CString& productName, const CString& versionText, const CString& build);

    // The product name, a blank, the version text and " (" build ")", each part only when it is not
    // empty: "Debian GNU/Linux 12 (6.1.0-18-amd64)".
    CString getFullText() const;

    CString mProductName;
    CString mBuild;
};

const SOSVersion& getOSVersion();
// The audio back end's version (its text when the version doesn't begin with a number other than 0).
const SVersion& getCoreAudioVersion();
// The processors online; 1 when the system can't tell.
UInt32 getProcessorCount();
// The processor's model name; empty when the system doesn't give one.
const CString& getProcessorBrand();
// The installed memory in bytes; 0 when the system can't tell.
UInt64 getPhysicalMemory();
UInt32 getPageSize();

// Writes the start-up block through logMessage: "Product: " and the product text (the application's
// name and version), "System Info", then one tab-indented line each for the system version, the
// processors, the memory and the audio back end, and two empty lines.
void logProductAndSystemInfo(const CString& product);

// Sends SIGINT to the own process.
void interruptSelf();

// Where the default arithmetic-exception handler returns to. The caller sets it right before the guarded
// computation and treats a return through it (the value 1) as an arithmetic exception:
//     CArithmeticExceptionGuard guard;
//     guard.installDefaultSignalHandler(SIGFPE);
//     if (sigsetjmp(gArithmeticExceptionJumpBuffer, 1) == 0)
//         compute();
//     else
//         ...the computation raised SIGFPE...
//     guard.restoreSignalHandler();
// It saves the signal mask (the 1), so that SIGFPE is not left blocked after the jump. One guard at a
// time: the handler and the buffer are process-wide.
extern sigjmp_buf gArithmeticExceptionJumpBuffer;

class CArithmeticExceptionGuard
{
public:
    using SignalHandler = void (*)(int signal);

    CArithmeticExceptionGuard();
    CArithmeticExceptionGuard(const CArithmeticExceptionGuard&) = delete;
    CArithmeticExceptionGuard& operator=(const CArithmeticExceptionGuard&) = delete;
    // Puts the saved handler back if it is still replaced.
    ~CArithmeticExceptionGuard();

    // Both act only for SIGFPE and keep the handler they replace (the first one, when called again before
    // restoreSignalHandler). The default handler jumps to gArithmeticExceptionJumpBuffer with the value 1.
    void installSignalHandler(int signal, SignalHandler handler);
    void installDefaultSignalHandler(int signal);
    // Reinstates the saved handler, when one was saved.
    void restoreSignalHandler();

private:
    struct sigaction mSavedAction;
    bool mHasSavedAction;
};
