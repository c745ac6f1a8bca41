/*
 * Checks how 64-bit result codes are put together and how a text is found for them. A code holds
 * its domain in the upper 32 bits and its value in the lower; the lookup takes a registered text
 * first and otherwise builds one from the two halves. The table of texts is shared by the whole
 * process, so a test that replaces an entry affects the tests after it.
 */
#include "toolbox/CString.h"
#include "toolbox/ResultCodes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string sDescription(ResultCode code)
{
    return getErrorDescription(code).getUTF8String();
}

TEST(ResultCode, LayoutKeepsDomainHighAndSignedValuesLow)
{
    EXPECT_EQ(makeResultCode('FILE', 1), 0x46494C4500000001u);
    // The value is -39. Its sign must not spread into the upper half, or the domain would be lost.
    EXPECT_EQ(kEndOfDataError, 0x4F535374FFFFFFD9u);
    EXPECT_EQ(makePOSIXResultCode(2), 0x506F737800000002u);
}

TEST(ResultCode, UnregisteredCodesAreDescribedByDomainAndValue)
{
    struct SCase
    {
        // In these cases a value with its top bit set prints as a signed number, and others as
        // four characters up to a zero byte. The value 1 is the bytes 00 00 00 01, hence an empty
        // text.
        ResultCode code;
        const char* text;
    } cases[] = {
        {kAssertFailedError, "Domain: 'Core', Error: 'ASRT'"},
        {kNilValueError, "Domain: 'Core', Error: 'nil!'"},
        {kEndOfDataError, "Domain: 'OSSt', Error: -39"},
        {makeResultCodeSigned('Tst1', SInt32(0x80000000)), "Domain: 'Tst1', Error: -2147483648"},
        {makeResultCode('Tst1', 'ABCD'), "Domain: 'Tst1', Error: 'ABCD'"},
        {makeResultCode('Tst1', 0x41420043), "Domain: 'Tst1', Error: 'AB'"}, // up to the first zero byte
        {makeResultCode(0x54730000, 0x7F000000), "Domain: 'Ts', Error: '\x7F'"},
        {makeResultCode(0x54A50000, 1), "Domain: 'T\xE2\x80\xA2', Error: ''"}, // Mac OS Roman bullet
        {kNoError, "Domain: '', Error: ''"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(sDescription(c.code), c.text) << std::hex << c.code;
}

TEST(ResultCode, FoundationDomainsHaveTextsBeforeStartUp)
{
    // Asked before anything registered them: the table fills itself on first use.
    struct SCase
    {
        OSType domain;
        UInt32 value;
        const char* text;
    } cases[] = {
        {'DaPr', 1, "Read beyond end"},
        {'DaPr', 3, "Set position after end"},
        {'BiPL', 1, "binary property list has unknown format"},
        {'CURL', 1, "No URL"},
        {'CIma', 0, "unknown image type"},
        {'CIma', 1, "cannot create error"},
        {'FILE', 1, "File Does Not Exist"},
        {'FILE', 5, "Unable to reveal in Finder"},
        {'FILE', 7, "Unable to write"},
        {'FILE', 8, "Changed size while being copied"},
        {'Fold', 2, "Folder Already Exists"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(sDescription(makeResultCode(c.domain, c.value)), c.text);
    // Values the domains did not register fall back.
    EXPECT_EQ(sDescription(makeResultCode('FILE', 99)), "Domain: 'FILE', Error: ''");
}

TEST(ResultCode, POSIXCodesAreDescribedByTheSystemsText)
{
    struct SCase
    {
        // POSIX values fall back to a number even when positive: 4242 begins with a zero byte and
        // would otherwise print as nothing.
        int errorNumber;
        const char* text;
    } cases[] = {
        {ENOENT, "No such file or directory"},
        {ENOSPC, "No space left on device"},
        {EACCES, "Permission denied"},
        // A number the system has no text for keeps its value.
        {4242, "Domain: 'Posx', Error: 4242"},
        {-7, "Domain: 'Posx', Error: -7"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(sDescription(makePOSIXResultCode(c.errorNumber)), c.text) << c.errorNumber;
}

TEST(ResultCode, LaterRegistrationReplacesTheText)
{
    ResultCode code = makeResultCode('FILE', 1);
    registerErrorDescription(code, CString("File Does Not Exist"));
    EXPECT_EQ(sDescription(code), "File Does Not Exist");
    registerErrorDescription(code, CString("Gone"));
    EXPECT_EQ(sDescription(code), "Gone");

    // Registering the toolbox texts again overwrites "Gone", which also restores the shared table
    // for later tests.
    registerToolboxErrorDescriptions();
    EXPECT_EQ(sDescription(code), "File Does Not Exist");
}

TEST(ResultCode, RegistrationWhileOtherThreadsLookUp)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([t] {
            for (UInt32 i = 0; i < 500; i++) {
                // Each thread has its own range of codes, 0 to 499, 1000 to 1499 and so on, so no
                // text is replaced here.
                registerErrorDescription(makeResultCode('TsTh', UInt32(t) * 1000 + i), CString("text"));
                EXPECT_EQ(sDescription(makeResultCode('FILE', 3)), "Is Not Open");
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // 3499 is 3 * 1000 + 499, the last code of the last thread.
    EXPECT_EQ(sDescription(makeResultCode('TsTh', 3499)), "text");
}

} // namespace
