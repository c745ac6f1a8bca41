/*
 * Puts bytes on the clipboard under one type identifier, asks for them under another and compares
 * what comes back. sClipText turns the returned data into a string, so a miss reads as an empty
 * one. The tests share the default pasteboard, so each puts its own data first and relies on that
 * put replacing what an earlier test left.
 */
#include "../LogCapture.h"
#include "FrameworkTestSupport.h"
#include "framework/CClipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Takes the length from the data, so zero bytes inside it survive.
std::string sClipText(const CData& data)
{
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getLength());
}

TEST(Clipboard, GivesBackWhatWasPutUnderAConformingType)
{
    // The length is given because the fifth byte is zero; without it the string would end after
    // four bytes.
    const std::string bytes("\x89PNG\0\x01\x02 binary", 14);
    struct SCase
    {
        const char* flavour;
        const char* type;
        bool found;
    } cases[] = {
        {"public.utf8-plain-text", "public.utf8-plain-text", true},
        {"public.utf8-plain-text", "public.plain-text", true},
        {"public.utf8-plain-text", "Public.Text", true},
        {"public.png", "public.image", true},
        {"public.png", "public.data", true},
        {"com.example.private-kind", "com.example.private-kind", true},
        {"public.png", "public.text", false},
        {"public.plain-text", "public.utf8-plain-text", false},
        {"com.example.private-kind", "public.data", false},
    };
    // Conformance runs one way: UTF-8 plain text is found as plain text, but plain text is not
    // found as UTF-8. "Public.Text" shows that case is ignored.
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.flavour) + " as " + c.type);
        ASSERT_EQ(putDataOnClipboard(CData(bytes.data(), UInt32(bytes.size())), CString(c.flavour)),
                  kNoError);
        // Started after the put, so it is the read that must log nothing, even when it finds
        // nothing.
        CLogCapture output;
        CData data = getClipboardDataForUTI(CString(c.type));
        EXPECT_EQ(sClipText(data), c.found ? bytes : std::string());
        EXPECT_EQ(output.take(), "");
    }
}

TEST(Clipboard, PuttingReplacesWhatWasThere)
{
    ASSERT_EQ(putDataOnClipboard(CData("text", 4), CString("public.utf8-plain-text")), kNoError);
    ASSERT_EQ(putDataOnClipboard(CData("png", 3), CString("public.png")), kNoError);
    // PNG does not conform to text, so an empty answer shows that the first put is gone.
    EXPECT_TRUE(getClipboardDataForUTI(CString("public.text")).isEmpty());
    EXPECT_EQ(sClipText(getClipboardDataForUTI(CString("public.png"))), "png");
}

TEST(Clipboard, NamedPasteboardsAreSeparate)
{
    CString privateName("com.example.brindlewood.test");
    ASSERT_EQ(putDataOnClipboard(CData("general", 7), CString("public.utf8-plain-text")), kNoError);
    ASSERT_EQ(putDataOnClipboard(CData("private", 7), CString("public.utf8-plain-text"), privateName),
              kNoError);
    EXPECT_EQ(sClipText(getClipboardDataForUTI(CString("public.text"))), "general");
    EXPECT_EQ(sClipText(getClipboardDataForUTI(CString("public.text"), privateName)), "private");
    EXPECT_TRUE(getClipboardDataForUTI(CString("public.text"), CString("com.example.never-used")).isEmpty());
}

TEST(Clipboard, WorksFromOtherThreads)
{
    std::atomic<bool> done{false};
    ResultCode result = 1;
    std::string read;
    std::thread worker([&] {
        result = putDataOnClipboard(CData("from a worker", 13), CString("public.utf8-plain-text"));
        read = sClipText(getClipboardDataForUTI(CString("public.utf8-plain-text")));
        done = true;
    });
    // The clipboard's calls run on this thread's main loop.
    EXPECT_TRUE(frameworktest::runUntil([&] { return done.load(); }));
    // The worker writes result and read before it sets done, and the join ends it before they are
    // compared.
    worker.join();
    EXPECT_EQ(result, kNoError);
    EXPECT_EQ(read, "from a worker");
    EXPECT_EQ(sClipText(getClipboardDataForUTI(CString("public.text"))), "from a worker");
}

} // namespace
