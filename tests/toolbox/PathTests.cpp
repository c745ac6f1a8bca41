/*
 * Pins down how CFilesystemPath splits, joins, converts and compares paths that are held as text
 * in POSIX, HFS or Windows style. The tests build a path from a text and its style, derive a part
 * or another path from it, and compare the outcome as UTF-8 through sPathText and sPathTexts.
 * Nothing touches the disk: the rules are about text alone, which is why trailing separators and
 * empty components count.
 */
#include "toolbox/CFilesystemPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using EStyle = CFilesystemPath::EStyle;

// Turns the text into UTF-8 bytes, so the comparisons here are byte for byte. CString's own
// comparison could be looser, as the test of precomposed and decomposed names shows for paths.
std::string sPathText(const CString& text)
{
    return text.getUTF8String();
}

std::vector<std::string> sPathTexts(const TArray<CString>& texts)
{
    std::vector<std::string> result;
    for (UInt32 i = 0; i < texts.getCount(); i++)
        result.push_back(sPathText(texts[i]));
    return result;
}

TEST(FilesystemPath, ConvertsOnlyTheSeparatorsOfItsStyle)
{
    struct SCase
    {
        const char* text;
        // style says how the text is written and asked how it is wanted. Only separators of the
        // first are turned into those of the second, so the HFS name "a/b" comes out as what looks
        // like two POSIX components; converting back would not restore it.
        EStyle style;
        EStyle asked;
        const char* expected;
    } cases[] = {
        {"/x/y", CFilesystemPath::kStylePOSIX, CFilesystemPath::kStyleHFS, ":x:y"},
        {"/x/y", CFilesystemPath::kStylePOSIX, CFilesystemPath::kStylePOSIX, "/x/y"},
        {"\\a\\b", CFilesystemPath::kStyleWindows, CFilesystemPath::kStylePOSIX, "/a/b"},
        // A character that is the asked separator but stands inside a name stays.
        {":Disk:a/b", CFilesystemPath::kStyleHFS, CFilesystemPath::kStylePOSIX, "/Disk/a/b"},
        {"", CFilesystemPath::kStylePOSIX, CFilesystemPath::kStyleWindows, ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(sPathText(CFilesystemPath(CString(c.text), c.style).getString(c.asked)), c.expected)
            << c.text;
}

TEST(FilesystemPath, SplitsIntoComponentsNameExtensionAndParent)
{
    struct SCase
    {
        const char* text;
        EStyle style;
        // Separators inside the text make one component more than their number, so "/" gives two
        // empty ones, while an empty text gives none at all. The name is the last component, and
        // is therefore empty after a trailing separator.
        std::vector<std::string> components;
        const char* name;
        // The extension is what follows the last dot of the name. A dot at the start counts too,
        // so ".hidden" is all extension with nothing before it, and "a." has an empty extension
        // but still loses its dot in nameWithoutExtension.
        const char* extension;
        const char* nameWithoutExtension;
        // The parent is the text before the last separator, so "/a/b/" gives "/a/b" and "/a" gives
        // an empty text, not "/".
        const char* parent;
    } cases[] = {
        {"/Users/a/b.wav",
         CFilesystemPath::kStylePOSIX,
         {"", "Users", "a", "b.wav"},
         "b.wav",
         "wav",
         "b",
         "/Users/a"},
        {"/a/b/", CFilesystemPath::kStylePOSIX, {"", "a", "b", ""}, "", "", "", "/a/b"},
        {"/", CFilesystemPath::kStylePOSIX, {"", ""}, "", "", "", ""},
        {"", CFilesystemPath::kStylePOSIX, {}, "", "", "", ""},
        {"/a", CFilesystemPath::kStylePOSIX, {"", "a"}, "a", "", "a", ""},
        {"/x/a.tar.gz", CFilesystemPath::kStylePOSIX, {"", "x", "a.tar.gz"}, "a.tar.gz", "gz", "a.tar", "/x"},
        {"/x/.hidden", CFilesystemPath::kStylePOSIX, {"", "x", ".hidden"}, ".hidden", "hidden", "", "/x"},
        {"/x/a.", CFilesystemPath::kStylePOSIX, {"", "x", "a."}, "a.", "", "a", "/x"},
        {"song.aif", CFilesystemPath::kStylePOSIX, {"song.aif"}, "song.aif", "aif", "song", ""},
        {":Disk:b.aif", CFilesystemPath::kStyleHFS, {"", "Disk", "b.aif"}, "b.aif", "aif", "b", ":Disk"},
        // Characters outside the Basic Multilingual Plane count two code units.
        {"/\xF0\x9F\x8E\xB5/\xF0\x9F\x8E\xB5.mp3",
         CFilesystemPath::kStylePOSIX,
         {"", "\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5.mp3"},
         "\xF0\x9F\x8E\xB5.mp3",
         "mp3",
         "\xF0\x9F\x8E\xB5",
         "/\xF0\x9F\x8E\xB5"},
    };
    for (const SCase& c : cases) {
        // Names the row in the failures below, since several expectations share one loop pass.
        SCOPED_TRACE(c.text);
        CFilesystemPath path(CString(c.text), c.style);
        // In the last row the second separator is at code unit 3 and the dot at 6; counted in
        // whole characters they would be at 2 and 4, and a mix of the two ways of counting would
        // cut the names in the wrong place.
        EXPECT_EQ(sPathTexts(path.getComponents()), c.components);
        EXPECT_EQ(sPathText(path.getName()), c.name);
        EXPECT_EQ(sPathText(path.getExtension()), c.extension);
        EXPECT_EQ(sPathText(path.getNameWithoutExtension()), c.nameWithoutExtension);
        CFilesystemPath parent = path.getParent();
        EXPECT_EQ(sPathText(parent.getString(c.style)), c.parent);
    }
}

TEST(FilesystemPath, AppendsWithoutLookingAtWhatTheTextEndsWith)
{
    CFilesystemPath root(CString("/"));
    // A separator is put in even though the root already ends with one, which gives "//a". Callers
    // that build on "/" have to expect this.
    EXPECT_EQ(sPathText(root.appendingComponent(CString("a")).getString()), "//a");
    EXPECT_EQ(sPathText(CFilesystemPath(CString("/a/b")).appendingExtension(CString("wav")).getString()),
              "/a/b.wav");
    // Derived paths keep the style they were made from.
    CFilesystemPath hfs(CString(":Disk:a"), CFilesystemPath::kStyleHFS);
    // Had the derived path fallen back to POSIX, the new component would be joined with a slash,
    // and the colons would not be converted in the next check.
    EXPECT_EQ(sPathText(hfs.appendingComponent(CString("b")).getString(CFilesystemPath::kStyleHFS)),
              ":Disk:a:b");
    EXPECT_EQ(sPathText(hfs.appendingComponent(CString("b")).getString(CFilesystemPath::kStylePOSIX)),
              "/Disk/a/b");
    EXPECT_EQ(sPathText(hfs.getParent().getString(CFilesystemPath::kStylePOSIX)), "/Disk");
}

TEST(FilesystemPath, AddsTheResourceForkSuffixOnce)
{
    struct SCase
    {
        const char* text;
        // Applying the call to its own result changes nothing, so callers need not know whether a
        // path already names the fork. An empty path stays empty instead of becoming a bare
        // suffix.
        const char* expected;
    } cases[] = {
        {"/a/b.aif", "/a/b.aif/..namedfork/rsrc"},
        {"/a/b.aif/..namedfork/rsrc", "/a/b.aif/..namedfork/rsrc"},
        // Two components only: the suffix is not recognised.
        {"..namedfork/rsrc", "..namedfork/rsrc/..namedfork/rsrc"},
        {"", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(sPathText(CFilesystemPath(CString(c.text)).getResourceForkPath().getString()), c.expected)
            << c.text;

    // The suffix is joined as two components in the path's own style, hence the colons.
    CFilesystemPath hfs(CString(":Disk:b.aif"), CFilesystemPath::kStyleHFS);
    EXPECT_EQ(sPathText(hfs.getResourceForkPath().getString(CFilesystemPath::kStyleHFS)),
              ":Disk:b.aif:..namedfork:rsrc");
}

TEST(FilesystemPath, ComparesAndHashesInPOSIXStyle)
{
    CFilesystemPath posix(CString("/a/b"));
    CFilesystemPath windows(CString("\\a\\b"), CFilesystemPath::kStyleWindows);
    EXPECT_TRUE(posix == windows);
    EXPECT_EQ(posix.getHashValue(), windows.getHashValue());

    // Case matters, and so does a trailing separator, which adds an empty component.
    EXPECT_FALSE(posix == CFilesystemPath(CString("/A/b")));
    EXPECT_FALSE(posix == CFilesystemPath(CString("/a/b/")));

    // Equal under the non-literal comparison: they hash alike too.
    CFilesystemPath precomposed(CString("/caf\xC3\xA9"));
    // The accented letter is one code unit in the first path and an e followed by U+0301 in this
    // one. A hash over the raw units would differ and break lookups in a hash table, where equal
    // keys must hash alike.
    CFilesystemPath decomposed(CString("/cafe\xCC\x81"));
    EXPECT_TRUE(precomposed == decomposed);
    EXPECT_EQ(precomposed.getHashValue(), decomposed.getHashValue());

    // Copies share one text.
    CFilesystemPath copy = posix;
    EXPECT_TRUE(copy.getString().sharesStorageWith(posix.getString()));
}

TEST(FilesystemPath, MakesLegalNamesThatStayInTheirFolder)
{
    struct SCase
    {
        const char* name;
        bool replaceSpaces;
        // Separators and control characters become underscores, spaces only on request. The names
        // "." and ".." are replaced as a whole because they mean a folder, whereas "..." and
        // ".hidden" are ordinary names and stay.
        const char* expected;
    } cases[] = {
        {"a:b", false, "a_b"},
        {"a b", true, "a_b"},
        {"a b", false, "a b"},
        {"a\tb\x7F", false, "a_b_"},
        {"a\tb", true, "a_b"},
        {"\x01\x1F", false, "__"},
        // Names built from tags never leave the chosen folder.
        {"AC/DC", false, "AC_DC"},
        {"../../x", false, ".._.._x"},
        {"/", false, "_"},
        {".", false, "_"},
        {"..", false, "__"},
        {"...", false, "..."},
        {".hidden", false, ".hidden"},
        {"", false, ""},
        {"Caf\xC3\xA9 \xF0\x9F\x8E\xB5", true, "Caf\xC3\xA9_\xF0\x9F\x8E\xB5"},
    };
    for (const SCase& c : cases) {
        CString legal = CFilesystemPath::makeLegalName(CString(c.name), c.replaceSpaces);
        EXPECT_EQ(sPathText(legal), c.expected) << c.name;
        // Characters are replaced one for one, never dropped, so the length holds.
        EXPECT_EQ(legal.getLength(), CString(c.name).getLength()) << c.name;
    }

    // A NUL inside the name is replaced too.
    const UInt16 units[] = {u'a', 0, u'b'};
    // The explicit count of 3 carries the NUL into the string; a C string would end at it.
    EXPECT_EQ(sPathText(CFilesystemPath::makeLegalName(CString(units, 3), false)), "a_b");
}

} // namespace
