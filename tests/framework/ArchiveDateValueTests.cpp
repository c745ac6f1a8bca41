// Dates in archives and dictionaries: a date another program stored must come back as a date wherever it
// sits (a root entry, an item of a mixed array, an entry of a nested dictionary), through every way a value
// moves between the archive and platform back ends, and be written again as a date, not as text or nothing.
#include "framework/CArchive.h"
#include "framework/CArchiveImplementation.h"
#include "framework/CDictionaryX.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Seconds since 1 January 2001 UTC of the dates the Python side writes.
constexpr Float64 kWhen = 736153689.0;       // 2024-04-30 07:08:09
constexpr Float64 kNested = 0.5;             // 2001-01-01 00:00:00.5
constexpr Float64 kBefore2001 = -86400000.0; // 1998-04-07 00:00:00

// The Python dictionary holding them, beside values of other kinds.
const char* const kPythonDictionary =
    "{'when': datetime.datetime(2024, 4, 30, 7, 8, 9), 'name': 'n', "
    "'mixed': [1, datetime.datetime(1998, 4, 7), 'x', [datetime.datetime(2024, 4, 30, 7, 8, 9)]], "
    "'view': {'at': datetime.datetime(2001, 1, 1, 0, 0, 0, 500000), 'n': 3}}";

class ArchiveDates : public testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/archive-dates-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        mFolder = folder;
    }
    void TearDown() override { std::system(("rm -rf '" + mFolder + "'").c_str()); }

    std::string path(const std::string& name) const { return mFolder + "/" + name; }
    CFile file(const std::string& name) const { return CFile(CFilesystemPath(CString(path(name)))); }

    // Runs the script after "import datetime, plistlib, sys" with the path as sys.argv[1]; answers what it
    // printed. A missing or failing interpreter fails the test.
    std::string runPython(const std::string& script, const std::string& argument) const
    {
        std::ofstream(path("script.py")) << "import datetime, plistlib, sys\n" << script;
        FILE* pipe =
            ::popen(("/usr/bin/python3 '" + path("script.py") + "' '" + argument + "' 2>&1").c_str(), "r");
        if (pipe == nullptr) {
            ADD_FAILURE() << "could not start /usr/bin/python3";
            return std::string();
        }
        std::string output;
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            output += buffer;
        int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0)) << output;
        return output;
    }

    // Checks with Python that the file holds the dictionary the Python side wrote, kinds included.
    void expectSameAsWritten(const std::string& name)
    {
        std::string output = runPython(std::string("expected = ") + kPythonDictionary +
                                           "\n"
                                           "root = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                           "def same(a, b):\n"
                                           "    if type(a) is not type(b): return False\n"
                                           "    if isinstance(a, dict): return sorted(a) == sorted(b) and "
                                           "all(same(a[k], b[k]) for k in a)\n"
                                           "    if isinstance(a, list): return len(a) == len(b) and "
                                           "all(same(x, y) for x, y in zip(a, b))\n"
                                           "    return a == b\n"
                                           "print(same(root, expected) or root)\n",
                                       path(name));
        EXPECT_EQ(output, "True\n") << name;
    }

    static void expectDates(const CDictionaryX& root)
    {
        EXPECT_EQ(root.getValueType(CString("when")), kDictionaryValueTypeDate);
        EXPECT_EQ(root.getDate(CString("when")), kWhen);
        CArrayX mixed = root.getArray(CString("mixed"));
        ASSERT_EQ(mixed.getCount(), 4u);
        EXPECT_EQ(mixed.getValueTypeAtIndex(0), kDictionaryValueTypeNumber);
        EXPECT_EQ(mixed.getValueTypeAtIndex(1), kDictionaryValueTypeDate);
        EXPECT_EQ(mixed.getValueTypeAtIndex(2), kDictionaryValueTypeString);
        Float64 item = 0;
        EXPECT_TRUE(getArrayDateAtIndex(*mixed.getImplementation(), 1, item));
        EXPECT_EQ(item, kBefore2001);
        EXPECT_FALSE(getArrayDateAtIndex(*mixed.getImplementation(), 2, item));
        // Items of a mixed array are read through the back end: the array's one item type is its first's.
        CArrayX inner = mixed.getImplementation()->getArrayAtIndex(3);
        EXPECT_EQ(inner.getValueTypeAtIndex(0), kDictionaryValueTypeDate);
        CDictionaryX view = root.getDictionary(CString("view"));
        EXPECT_EQ(view.getValueType(CString("at")), kDictionaryValueTypeDate);
        EXPECT_EQ(view.getDate(CString("at")), kNested);
        // Another kind asked for as a date gives the default, and a date asked for as a number too.
        EXPECT_EQ(root.getDate(CString("name"), -1.0), -1.0);
        EXPECT_EQ(root.getDate(CString("missing"), -1.0), -1.0);
        EXPECT_EQ(view.getDate(CString("n"), -1.0), -1.0);
    }

    std::string mFolder;
};

TEST_F(ArchiveDates, ReadDatesKeepTheirKindWhereverTheyAreCopiedAndWritten)
{
    runPython(std::string("plistlib.dump(") + kPythonDictionary +
                  ", open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)\n",
              path("in.plist"));
    CArchive in(file("in.plist"));
    ASSERT_EQ(in.openReadArchive(), kNoError);
    const CDictionaryX& root = in.getRootDictionary();
    {
        SCOPED_TRACE("read archive");
        expectDates(root);
    }

    // Copied key by key into a platform dictionary (how a document keeps entries it does not own), and
    // as a whole dictionary (a copy of the archive's becomes platform-backed on its first change).
    CDictionaryX byKey;
    TPtrArray<CString*> keys = root.getKeys();
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        byKey.copyValueFrom(*keys[i], root);
        delete keys[i];
    }
    CDictionaryX whole(root);
    whole.setString(CString("name"), CString("n"));
    {
        SCOPED_TRACE("platform copies");
        expectDates(byKey);
        expectDates(whole);
        // Equality compares dates by their time.
        CDictionaryX one, other;
        one.copyValueFrom(CString("when"), root);
        other.setDate(CString("when"), kWhen);
        EXPECT_TRUE(one == other);
        other.setDate(CString("when"), kWhen + 1);
        EXPECT_FALSE(one == other);
    }

    // Written again: from the platform copy, from the read archive itself, and as property-list bytes.
    struct SSource
    {
        const char* name;
        const CDictionaryX* dictionary;
    } sources[] = {{"from-platform.plist", &byKey}, {"from-archive.plist", &root}};
    for (const SSource& source : sources) {
        SCOPED_TRACE(source.name);
        CArchive out(file(source.name), 0, 2);
        ASSERT_EQ(out.openWriteArchive(), kNoError);
        out.getRootDictionary().addEntriesFrom(*source.dictionary);
        ASSERT_EQ(out.closeWriteArchive(), kNoError);
        expectSameAsWritten(source.name);

        CArchive again(file(source.name));
        ASSERT_EQ(again.openReadArchive(), kNoError);
        expectDates(again.getRootDictionary());
    }

    CData bytes = byKey.getPropertyListData(0);
    std::ofstream(path("bytes.plist"), std::ios::binary)
        .write(static_cast<const char*>(bytes.getBytePtr()), bytes.getLength());
    expectSameAsWritten("bytes.plist");
    SCOPED_TRACE("parsed bytes");
    expectDates(CDictionaryX(bytes));
}

TEST_F(ArchiveDates, DatesSetInCodeAreWrittenAsDates)
{
    CArchive out(file("set.plist"), 0, 2);
    ASSERT_EQ(out.openWriteArchive(), kNoError);
    CDictionaryX& root = out.getRootDictionary();
    root.setDate(CString("before"), kBefore2001);
    CDictionaryX nested;
    nested.setDate(CString("at"), kNested);
    root.setDictionary(CString("view"), nested);
    ASSERT_EQ(out.closeWriteArchive(), kNoError);

    EXPECT_EQ(runPython("root = plistlib.load(open(sys.argv[1], 'rb'))\n"
                        "print(repr(root['before']), repr(root['view']['at']))\n",
                        path("set.plist")),
              "datetime.datetime(1998, 4, 7, 0, 0) datetime.datetime(2001, 1, 1, 0, 0, 0, 500000)\n");
}

} // namespace
