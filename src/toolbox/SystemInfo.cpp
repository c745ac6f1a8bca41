/*
 * Gathers facts about the machine from the platform layer, writes them to the log, and manages a
 * temporary SIGFPE handler. Each getter keeps its value in a function-local static, so the
 * platform is asked on the first call and later calls return the kept value. The log block is
 * built from these getters. The signal part is separate: the guard swaps handlers, and its default
 * handler leaves through the global jump buffer, which the caller must have filled before the
 * exception occurs.
 */
#include "toolbox/SystemInfo.h"

#include "platform/SystemInfo.h"
#include "toolbox/CLogFile.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

sigjmp_buf gArithmeticExceptionJumpBuffer;

namespace {

// The version's parts without the empty ones, read as base-10 numbers; 0 for one too large for 8 bits.
void sReadVersionNumbers(const CString& versionText, UInt8& major, UInt8& minor, UInt8& revision)
{
    // Empty parts are dropped, so later ones move up: "12..5" reads as 12 and 5.
    TArray<CString> parts = versionText.components(CString("."), false);
    auto number = [&parts](UInt32 index) -> UInt8 {
        if (index >= parts.getCount())
            return 0;
        unsigned long value = std::strtoul(parts[index].getUTF8String().c_str(), nullptr, 10);
        // Only the oversized part becomes 0, the others keep their numbers: "300.5" gives 0 and 5.
        return (value > 0xFF) ? 0 : UInt8(value);
    };
    major = number(0);
    minor = number(1);
    revision = (parts.getCount() == 3) ? number(2) : 0;
}

SOSVersion sReadOSVersion()
{
    platform::SOSRelease release;
    // The kernel's name stands in when the release data can't be read or carries no name, while
    // the version text is passed on as it was left.
    if (!platform::readOSRelease(release) || release.mName.empty())
        release.mName = platform::getKernelName();
    return SOSVersion(CString(release.mName), CString(release.mVersionID),
                      CString(platform::getKernelRelease()));
}

void sArithmeticExceptionHandler(int)
{
    // Returning normally from a SIGFPE raised by a faulting instruction is undefined, so the
    // handler jumps out instead.
    siglongjmp(gArithmeticExceptionJumpBuffer, 1);
}

} // namespace

SOSVersion::SOSVersion(const CString& productName, const CString& versionText, const CString& build)
    : mProductName(productName), mBuild(build)
{
    sReadVersionNumbers(versionText, mMajor, mMinor, mRevision);
    // The distribution's own text: a rebuilt one would drop leading zeros ("24.04" would read "24.4").
    mText = versionText;
}

CString SOSVersion::getFullText() const
{
    CString text = mProductName;
    if (!mText.isEmpty()) {
        if (!text.isEmpty())
            text += CString::mSpace;
        // The blank is added only between two non-empty parts, so a missing product name leaves no
        // leading blank.
        text += mText;
    }
    if (!mBuild.isEmpty())
        text += CString(" (") + mBuild + CString(")");
    return text;
}

const SOSVersion& getOSVersion()
{
    static const SOSVersion sVersion = sReadOSVersion();
    return sVersion;
}

const SVersion& getCoreAudioVersion()
{
    static const SVersion sVersion = SVersion::fromText(CString(platform::getAudioBackEndVersionText()));
    return sVersion;
}

UInt32 getProcessorCount()
{
    static const UInt32 sCount = [] {
        // A count of 0 becomes 1, so callers can divide by the result.
        UInt32 count = platform::getOnlineProcessorCount();
        return (count > 0) ? count : 1;
    }();
    return sCount;
}

const CString& getProcessorBrand()
{
    static const CString sBrand(platform::getProcessorModelName());
    return sBrand;
}

UInt64 getPhysicalMemory()
{
    static const UInt64 sBytes = platform::getPhysicalMemorySize();
    return sBytes;
}

UInt32 getPageSize()
{
    static const UInt32 sBytes = platform::getMemoryPageSize();
    return sBytes;
}

void logProductAndSystemInfo(const CString& product)
{
    constexpr UInt32 kMemoryByteCountFlags = CString::kByteCount1024Units | CString::kByteCount1024ShortForm |
                                             CString::kByteCount1024Separators |
                                             CString::kByteCount1024BytesWord; // 0x360

    logMessage(CString("Product: ") + product);
    logMessage(CString("System Info"));
    logMessage(CString("\tSystem Version: ") + getOSVersion().getFullText());
    logMessage(CString("\tRunning ") + CString(getProcessorCount()) + CString(" CPUs/Cores - ") +
               getProcessorBrand());
    logMessage(CString("\tPhysical RAM: ") +
               CString::forByteCount(getPhysicalMemory(), kMemoryByteCountFlags));
    logMessage(CString("\tCore Audio Version: ") + getCoreAudioVersion().mText);
    logMessage(CString());
    logMessage(CString());
}

void interruptSelf()
{
    ::kill(::getpid(), SIGINT);
}

CArithmeticExceptionGuard::CArithmeticExceptionGuard() : mSavedAction(), mHasSavedAction(false) {}

CArithmeticExceptionGuard::~CArithmeticExceptionGuard()
{
    restoreSignalHandler();
}

void CArithmeticExceptionGuard::installSignalHandler(int signal, SignalHandler handler)
{
    if (signal != SIGFPE)
        return;

    // Zero flags select the plain one-argument sa_handler form. SIGFPE itself stays blocked while
    // the handler runs, which is why the jump must restore the signal mask.
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    struct sigaction previous;
    // On failure nothing was replaced, so nothing is saved and a later restore does nothing.
    if (::sigaction(SIGFPE, &action, &previous) != 0)
        return;
    // A second install would find this guard's own handler as the previous one; saving only the
    // first keeps the outside handler for the restore.
    if (!mHasSavedAction) {
        mSavedAction = previous;
        mHasSavedAction = true;
    }
}

void CArithmeticExceptionGuard::installDefaultSignalHandler(int signal)
{
    installSignalHandler(signal, sArithmeticExceptionHandler);
}

void CArithmeticExceptionGuard::restoreSignalHandler()
{
    if (!mHasSavedAction)
        return;
    ::sigaction(SIGFPE, &mSavedAction, nullptr);
    // Clearing the flag makes a repeated restore harmless, such as an explicit call followed by
    // the destructor, and lets a later install save afresh.
    mHasSavedAction = false;
}
