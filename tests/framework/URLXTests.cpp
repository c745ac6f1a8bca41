/*
 * Pins down how file and web URLs are built, split, compared, escaped, resolved and turned into
 * stored data and back. Most tests walk a table of inputs and expected texts, with small helpers
 * converting the library's strings and arrays to standard ones. Failure cases run inside a log
 * capture: the call must hand back an empty or placeholder value, and the captured text must hold
 * one error naming the activity and function. The bookmark tests work on real items in a scratch
 * folder, since a bookmark can only be made of something that exists.
 */
#include "framework/CURLX.h"

#include "FileXTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

#include <unistd.h>

namespace {

using URLXTest = CScratchFolderTest;

// Returning std::string gives the test its own copy and makes a comparison with a literal compare
// characters, not addresses.
std::string sURLText(const CString& string)
{
    return string.getUTF8String();
}

std::vector<std::string> sTexts(const TArray<CString>& strings)
{
    std::vector<std::string> texts;
    for (UInt32 i = 0; i < strings.getCount(); i++)
        texts.push_back(strings[i].getUTF8String());
    return texts;
}

CURLX sFileURL(const char* path, bool isDirectory = false)
{
    return CURLX(CString(path), isDirectory, CURLX::kPathStylePOSIX);
}

// The length is passed explicitly, so zero bytes inside the text reach the data intact.
CData sURLData(const std::string& text)
{
    return CData(text.data(), UInt32(text.size()));
}

TEST(URLX, PathsAndComponentsOfFileURLs)
{
    struct SCase
    {
        const char* mPath;
        bool mIsDirectory;
        const char* mPOSIXPath;
        const char* mLastComponent;
        const char* mExtension;
        const char* mWithoutExtension;
        std::vector<std::string> mComponents;
    };
    // A trailing slash is dropped from the path whatever the directory flag says, and root yields
    // a single empty component. Only the last dot splits a name: b.tar.gz gives gz and b.tar,
    // while .hidden is all extension with nothing before it. A doubled slash is kept and shows up
    // as an empty component in the middle.
    const SCase kCases[] = {
        {"/a/b", false, "/a/b", "b", "", "b", {"a", "b"}},
        {"/a/b/", true, "/a/b", "b", "", "b", {"a", "b"}},
        {"/a/b/", false, "/a/b", "b", "", "b", {"a", "b"}},
        {"/", true, "/", "", "", "", {""}},
        {"/x/b.tar.gz", false, "/x/b.tar.gz", "b.tar.gz", "gz", "b.tar", {"x", "b.tar.gz"}},
        {"/x/.hidden", false, "/x/.hidden", ".hidden", "hidden", "", {"x", ".hidden"}},
        {"/a//b", false, "/a//b", "b", "", "b", {"a", "", "b"}},
        // Characters a URL must escape come back as they were.
        {"/m/a b%20c?#[x];é.wav",
         false,
         "/m/a b%20c?#[x];é.wav",
         "a b%20c?#[x];é.wav",
         "wav",
         "a b%20c?#[x];é",
         {"m", "a b%20c?#[x];é.wav"}},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mPath);
        CURLX url = sFileURL(c.mPath, c.mIsDirectory);
        ASSERT_FALSE(url.isEmpty());
        EXPECT_FALSE(url.isWebURL());
        EXPECT_EQ(sURLText(url.getFilesystemPath()), c.mPOSIXPath);
        EXPECT_EQ(sURLText(url.getFilesystemLastPathComponent()), c.mLastComponent);
        EXPECT_EQ(sURLText(url.getFilesystemPathExtension()), c.mExtension);
        EXPECT_EQ(sURLText(url.getFilesystemLastPathComponentByDeletingPathExtension()), c.mWithoutExtension);
        EXPECT_EQ(sTexts(url.getFilesystemPathComponents()), c.mComponents);
        // The URL's own text carries no character that may not stand in a URL.
        for (char character : sURLText(url.getURLString()))
            EXPECT_TRUE((character > ' ') && (character < 0x7F) && (character != '?') && (character != '#'));
    }
}

TEST(URLX, PathStyles)
{
    CURLX url = sFileURL("/a/b");
    EXPECT_EQ(sURLText(url.getFilesystemPath(CURLX::kPathStyleWindows)), "\\a\\b");
    // The HFS style works for input only, as the Disk:Music case below shows; asking for it as
    // output gives an empty string.
    EXPECT_EQ(sURLText(url.getFilesystemPath(CURLX::kPathStyleHFS)), "");

    // The drive becomes the first component, so the POSIX form gains a leading slash, and
    // converting back to the Windows style removes it again.
    CURLX windows(CString("C:\\Music\\a.wav"), false, CURLX::kPathStyleWindows);
    EXPECT_EQ(sURLText(windows.getFilesystemPath()), "/C:/Music/a.wav");
    EXPECT_EQ(sURLText(windows.getFilesystemPath(CURLX::kPathStyleWindows)), "C:\\Music\\a.wav");

    // The volume name is treated in the same way as a drive and becomes the first component.
    CURLX hfs(CString("Disk:Music:a.wav"), false, CURLX::kPathStyleHFS);
    EXPECT_EQ(sURLText(hfs.getFilesystemPath()), "/Disk/Music/a.wav");

    // A relative path is taken from the current folder.
    std::string current = std::filesystem::current_path().string();
    EXPECT_EQ(sURLText(CURLX(CString("x/y"), false, CURLX::kPathStylePOSIX).getFilesystemPath()),
              current + "/x/y");

    // A style value of 3 gives an empty URL instead of falling back to one of the known styles,
    // and so does an empty path.
    EXPECT_TRUE(CURLX(CString("/a"), false, 3).isEmpty());
    EXPECT_TRUE(CURLX(CString(), false, CURLX::kPathStylePOSIX).isEmpty());
}

TEST(URLX, TextRulesOfPlainPaths)
{
    // These functions work on the text alone, so /a/b/ has an empty last component here although a
    // file URL made from it reports b. Backslashes separate in C:\Music\a.wav, but once the path
    // uses slashes they are ordinary characters, which leaves c\d whole.
    const std::pair<const char*, const char*> kLastComponents[] = {
        {"C:\\Music\\a.wav", "a.wav"}, {"/a/b.wav", "b.wav"}, {"/a/b/", ""}, {"a", "a"}, {"", ""},
        {"/a\\b/c\\d", "c\\d"},
    };
    for (const auto& [path, last] : kLastComponents)
        EXPECT_EQ(sURLText(CURLX::getLastPathComponent(CString(path))), last) << path;

    // Only a dot in the last component counts, so /x.y/a has no extension, and a name that ends in
    // a dot has an empty one.
    const std::pair<const char*, const char*> kExtensions[] = {
        {"a", ""}, {"a.wav", "wav"}, {"/x.y/a", ""}, {"C:\\M\\a.b.aif", "aif"}, {"a.", ""},
    };
    for (const auto& [path, extension] : kExtensions)
        EXPECT_EQ(sURLText(CURLX::getPathExtension(CString(path))), extension) << path;
}

TEST(URLX, DerivedURLs)
{
    // Appending adds a separator even when the path already ends in one, so root plus x reads //x
    // and not /x.
    CURLX root = sFileURL("/", true);
    EXPECT_EQ(
        sURLText(root.getFilesystemURLByAppendingPathComponent(CString("x"), false).getFilesystemPath()),
        "//x");

    CURLX child = sFileURL("/a", true).getFilesystemURLByAppendingPathComponent(CString("b c"), true);
    EXPECT_EQ(sURLText(child.getFilesystemPath()), "/a/b c");
    // The directory flag is part of a URL's identity: both URLs print the path /a/b c, yet only
    // the one built as a directory equals the child.
    EXPECT_TRUE(child == sFileURL("/a/b c/", true));
    EXPECT_FALSE(child == sFileURL("/a/b c", false));

    struct SParentCase
    {
        const char* mPath;
        const char* mParent;
    };
    // A trailing slash does not count as a component, so the parent of /a/b/ is /a, and root is
    // its own parent.
    const SParentCase kParents[] = {{"/a/b/c", "/a/b"}, {"/a/b/", "/a"}, {"/x", "/"}, {"/", "/"}};
    for (const SParentCase& c : kParents) {
        CURLX parent = sFileURL(c.mPath).getFilesystemURLByDeletingLastPathComponent();
        EXPECT_EQ(sURLText(parent.getFilesystemPath()), c.mParent) << c.mPath;
        // The parent is marked as a directory even though the child was built as a plain file,
        // because equality would fail on a differing flag.
        EXPECT_TRUE(parent == sFileURL(c.mParent, true)) << c.mPath;
    }

    // The fork's file sits beside the original with ._ put before its name. Applying the operation
    // again leaves the name alone, so the prefix does not pile up.
    CURLX fork = sFileURL("/a/b.aif").getFilesystemURLForResourceFork();
    EXPECT_EQ(sURLText(fork.getFilesystemPath()), "/a/._b.aif");
    EXPECT_EQ(sURLText(fork.getFilesystemURLForResourceFork().getFilesystemPath()), "/a/._b.aif");
}

TEST(URLX, EqualityCopiesAndTheWebFlag)
{
    // Two empty URLs are not equal, so comparing with a default URL cannot serve as a test for
    // emptiness; isEmpty() is needed.
    EXPECT_FALSE(CURLX() == CURLX());
    EXPECT_TRUE(sFileURL("/a/b") == sFileURL("/a/b"));
    EXPECT_FALSE(sFileURL("/a/b") == sFileURL("/a/c"));

    CURLX web(CString("http://example.com/a"), nullptr);
    EXPECT_TRUE(web.isWebURL());
    // Copy construction drops the web flag while keeping the URL, and equality ignores the flag.
    // Code that hands URLs on by value therefore cannot rely on isWebURL() afterwards.
    CURLX copy(web);
    EXPECT_FALSE(copy.isWebURL());
    EXPECT_TRUE(copy == web);

    // Assignment takes the other's URL and keeps the flag; the two values stay apart afterwards.
    CURLX file = sFileURL("/a");
    web = file;
    EXPECT_TRUE(web.isWebURL());
    EXPECT_TRUE(web == file);
    file = sFileURL("/b");
    EXPECT_EQ(sURLText(web.getFilesystemPath()), "/a");
}

TEST(URLX, WebURLsAreEscapedAndResolved)
{
    struct SCase
    {
        const char* mText;
        const char* mBase;
        const char* mURL;
    };
    // Existing valid escapes stay as they are, while a percent sign without two hex digits is
    // escaped itself: %41 survives, but %zz becomes %25zz and a final % becomes %25. A relative
    // text replaces the base's last segment, so c/d against /a/b gives /a/c/d, and a lone fragment
    // keeps the base's path and query.
    const SCase kCases[] = {
        {"http://example.com/a b/ü?q=1&r=x y#frag", nullptr,
         "http://example.com/a%20b/%C3%BC?q=1&r=x%20y#frag"},
        {"http://h/%41%zz/100%", nullptr, "http://h/%41%25zz/100%25"},
        {"c/d", "http://h/a/b", "http://h/a/c/d"},
        {"../x?y", "http://h/a/b/c", "http://h/a/x?y"},
        {"/top", "http://h/a/b", "http://h/top"},
        {"//other/p", "https://h/a", "https://other/p"},
        {"ftp://f/x", "http://h/a", "ftp://f/x"},
        {"#f", "http://h/a?q", "http://h/a?q#f"},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mText);
        // The base is built for each case, but its address is passed on only where the table gives
        // one, so null means there is nothing to resolve against.
        CURLX base(CString(c.mBase != nullptr ? c.mBase : ""), nullptr);
        CURLX url(CString(c.mText), (c.mBase != nullptr) ? &base : nullptr);
        EXPECT_EQ(sURLText(url.getURLString()), c.mURL);
        EXPECT_TRUE(url.isWebURL());
    }
    // For a web URL the path is the part after the host, with its escapes decoded.
    EXPECT_EQ(sURLText(CURLX(CString("http://h/a%20b/c"), nullptr).getFilesystemPath()), "/a b/c");

    EXPECT_TRUE(CURLX(CString(""), nullptr).isEmpty());
    // A scheme must begin with a letter, so this text does not parse as an absolute URL and the
    // result is empty.
    EXPECT_TRUE(CURLX(CString("1http://h"), nullptr).isEmpty());
}

TEST(URLX, URLDataRoundTripsAndBadDataGivesNoURL)
{
    // The directory flag is set so that the equality check below also proves that the flag
    // survives the trip through data.
    CURLX url = sFileURL("/a b/ü", true);
    CURLX back = CURLX::getFilesystemURLFromURLData(url.getFilesystemURLData());
    EXPECT_TRUE(back == url);
    EXPECT_EQ(sURLText(back.getFilesystemPath()), "/a b/ü");

    for (const std::string& bad : {std::string(""), std::string("file:///a b"), std::string("\xFF\xFE"),
                                   std::string("file:///a\0b", 10)}) {
        CLogCapture capture;
        CURLX none = CURLX::getFilesystemURLFromURLData(sURLData(bad));
        std::string log = capture.take();
        EXPECT_TRUE(none.isEmpty());
        expectOneError(log, "CURLX.cpp", "getting filesystem URL from URL data",
                       "getFilesystemURLFromURLData");
        EXPECT_NE(log.find("Could not get URLRef"), std::string::npos) << log;
    }
}

TEST(URLX, AnEscapedNULNeverReachesAPath)
{
    CURLX url = CURLX::getFilesystemURLFromURLData(sURLData("file:///tmp/a%00b"));
    // The escape stays as the three characters %00 instead of being decoded, since a real zero
    // byte would end the path early for any C string function and name /tmp/a instead.
    EXPECT_EQ(sURLText(url.getFilesystemPath()), "/tmp/a%00b");
}

TEST(URLX, EveryOperationOnAnEmptyURLReportsNoURL)
{
    CURLX empty;
    struct SCase
    {
        const char* mActivity;
        const char* mFunction;
        std::function<void()> mCall;
    };
    // The calls are stored as lambdas so that they run later, inside the log capture of the loop
    // below. The results on an empty URL differ: the path is a placeholder text, while the lists,
    // names and data come back empty.
    const SCase kCases[] = {
        {"getting filesystem path", "getFilesystemPath",
         [&] { EXPECT_EQ(sURLText(empty.getFilesystemPath()), "unknown path"); }},
        {"getting filesystem path components", "getFilesystemPathComponents",
         [&] { EXPECT_TRUE(empty.getFilesystemPathComponents().isEmpty()); }},
        {"getting filesystem last path component", "getFilesystemLastPathComponent",
         [&] { EXPECT_EQ(sURLText(empty.getFilesystemLastPathComponent()), ""); }},
        {"getting filesystem last path component by deleting path extension",
         "getFilesystemLastPathComponentByDeletingPathExtension",
         [&] { EXPECT_EQ(sURLText(empty.getFilesystemLastPathComponentByDeletingPathExtension()), ""); }},
        {"getting filesystem path extension", "getFilesystemPathExtension",
         [&] { EXPECT_EQ(sURLText(empty.getFilesystemPathExtension()), ""); }},
        {"getting filesystem URL by appending path component", "getFilesystemURLByAppendingPathComponent",
         [&] {
             // The new URL is made from the placeholder path with its space escaped, and the
             // component x is not appended. Its text is therefore not empty, unlike the resource
             // fork result further down.
             CURLX url = empty.getFilesystemURLByAppendingPathComponent(CString("x"), false);
             EXPECT_EQ(sURLText(url.getURLString()), "unknown%20path");
         }},
        {"getting filesystem URL by deleting last path component",
         "getFilesystemURLByDeletingLastPathComponent",
         [&] {
             CURLX url = empty.getFilesystemURLByDeletingLastPathComponent();
             EXPECT_EQ(sURLText(url.getURLString()), "unknown%20path");
         }},
        {"getting filesystem URL for resource fork", "getFilesystemURLForResourceFork",
         [&] { EXPECT_TRUE(empty.getFilesystemURLForResourceFork().isEmpty()); }},
        {"getting filesystem URL data", "getFilesystemURLData",
         [&] { EXPECT_TRUE(empty.getFilesystemURLData().isEmpty()); }},
        {"getting filesystem bookmark data", "getFilesystemBookmarkData",
         [&] { EXPECT_TRUE(empty.getFilesystemBookmarkData().isEmpty()); }},
    };
    for (const SCase& c : kCases) {
        SCOPED_TRACE(c.mActivity);
        CLogCapture capture;
        c.mCall();
        std::string log = capture.take();
        // One error is expected under the operation's own name, so an operation that relies on
        // another must not let both of them report.
        expectOneError(log, "CURLX.cpp", c.mActivity, c.mFunction);
        EXPECT_NE(log.find("No URL"), std::string::npos) << log;
    }
}

TEST_F(URLXTest, BookmarksRoundTripAndFollowARename)
{
    makeFile("a.wav", "x");
    makeFolder("f");
    // A file and a folder are both tried because the resolved URL must get its directory flag back
    // to equal the original.
    for (const auto& [name, isDirectory] : {std::pair<std::string, bool>{"a.wav", false}, {"f", true}}) {
        CURLX url = urlOf(name, isDirectory);
        CData bookmark = url.getFilesystemBookmarkData();
        ASSERT_FALSE(bookmark.isEmpty());
        CURLX resolved = CURLX::getFilesystemURLFromBookmarkData(bookmark, true);
        EXPECT_TRUE(resolved == url) << sURLText(resolved.getURLString());
    }

    // The bookmark is taken before the rename and must lead to the new name, so resolving cannot
    // rest on the stored path alone.
    CData bookmark = urlOf("a.wav").getFilesystemBookmarkData();
    std::filesystem::rename(pathOf("a.wav"), pathOf("renamed.wav"));
    EXPECT_EQ(sURLText(CURLX::getFilesystemURLFromBookmarkData(bookmark, true).getFilesystemPath()),
              pathOf("renamed.wav"));
}

TEST_F(URLXTest, ABookmarkOfADeletedItemGivesNoLocationSilently)
{
    makeFile("gone.wav", "x");
    // This has to come before the removal, as a missing item yields no bookmark.
    CData bookmark = urlOf("gone.wav").getFilesystemBookmarkData();
    std::filesystem::remove(pathOf("gone.wav"));

    CLogCapture capture;
    // Error reporting is switched on, yet the log must stay empty: an item that has since been
    // deleted is an ordinary outcome, unlike damaged data.
    CURLX resolved = CURLX::getFilesystemURLFromBookmarkData(bookmark, true);
    EXPECT_EQ(capture.take(), "");
    // Never the root folder: a library or destination must not become the whole disk.
    EXPECT_TRUE(resolved.isEmpty());
    EXPECT_FALSE(resolved == sFileURL("/", true));
}

TEST_F(URLXTest, DamagedBookmarksAreReportedWhenAsked)
{
    makeFile("a.wav", "x");
    CData good = urlOf("a.wav").getFilesystemBookmarkData();
    const UInt8* bytes = static_cast<const UInt8*>(good.getBytePtr());
    // The bytes are copied with their length into a string, so each damaged variant can be changed
    // without touching the good bookmark.
    std::string text(reinterpret_cast<const char*>(bytes), good.getLength());

    std::string flipped = text;
    // Flipping the lowest bit of one byte must be enough for rejection. The index requires the
    // bookmark to be at least 31 bytes long.
    flipped[30] = char(flipped[30] ^ 0x01);
    std::string newerVersion = text;
    newerVersion[5] = 2;
    // One byte too few and one byte too many are both refused, so the length has to match exactly
    // and trailing data is not ignored.
    const std::string kDamaged[] = {
        "", "BWbm", flipped, newerVersion, text.substr(0, text.size() - 1), text + "x", "book\0mark data",
    };
    for (const std::string& damaged : kDamaged) {
        {
            // The inner scope ends this capture before the next one starts, which keeps the silent
            // run and the reporting run apart. The result is empty in both; the flag decides only
            // whether an error is logged.
            CLogCapture capture;
            EXPECT_TRUE(CURLX::getFilesystemURLFromBookmarkData(sURLData(damaged), false).isEmpty());
            EXPECT_EQ(capture.take(), "");
        }
        CLogCapture capture;
        EXPECT_TRUE(CURLX::getFilesystemURLFromBookmarkData(sURLData(damaged), true).isEmpty());
        std::string log = capture.take();
        expectOneError(log, "CURLX.cpp", "getting filesystem URL from bookmark data",
                       "getFilesystemURLFromBookmarkData");
        EXPECT_NE(log.find("'CoFo'"), std::string::npos) << log;
    }
}

TEST_F(URLXTest, NoBookmarkOfAMissingItemOrAWebAddress)
{
    // The loop takes references because copying a CURLX would clear the web flag of the second
    // entry. Both entries must fail with the same error code as a damaged bookmark.
    for (const CURLX& url : {urlOf("missing.wav"), CURLX(CString("http://example.com/a"), nullptr)}) {
        CLogCapture capture;
        EXPECT_TRUE(url.getFilesystemBookmarkData().isEmpty());
        std::string log = capture.take();
        expectOneError(log, "CURLX.cpp", "getting filesystem bookmark data", "getFilesystemBookmarkData");
        EXPECT_NE(log.find("'CoFo'"), std::string::npos) << log;
    }
}

TEST(URLX, AliasDataGivesNoLocation)
{
    // The literal is split because a hex escape takes in every hex digit that follows, so the a of
    // alis would otherwise join \x96. The length of 8 is needed since the leading zero bytes would
    // end the string at once.
    CData alias = sURLData(std::string("\0\0\0\x96"
                                       "alis",
                                       8));
    {
        CLogCapture capture;
        EXPECT_TRUE(CURLX::getFilesystemURLFromAliasData(alias, false).isEmpty());
        EXPECT_EQ(capture.take(), "");
    }
    CLogCapture capture;
    // Alias data is refused in either mode, and as with bookmarks the flag adds only the log
    // entry.
    EXPECT_TRUE(CURLX::getFilesystemURLFromAliasData(alias, true).isEmpty());
    std::string log = capture.take();
    EXPECT_EQ(countOf(log, "*** ERROR ***"), 1u) << log;
    EXPECT_NE(log.find("Could not get bookmark data from alias data"), std::string::npos) << log;
    EXPECT_NE(log.find("getFilesystemURLFromAliasData()"), std::string::npos) << log;
}

} // namespace
