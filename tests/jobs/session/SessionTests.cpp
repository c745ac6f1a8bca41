// The session base: names, the modified event, and the save and read protocol of session files, checked
// through a small session of the tests' own that owns the root keys "title" and "items".
#include "SessionTestSupport.h"

#include "../../LogCapture.h"
#include "framework/CArchive.h"
#include "framework/CDictionaryX.h"

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace sessiontest;

const CString kTitleKey("title");
const CString kItemsKey("items");

// The smallest session that can be saved and read: it hands the work to the base's protocol
// functions and supplies only the part about its two root keys. The fields are public so that a
// test can set content and failures directly and look at them afterwards.
class CTestSession : public CSession
{
public:
    CTestSession() = default;
    explicit CTestSession(const CFileX& file) : CSession(file) {}

    UInt64 handleEvent(const CEvent&) override { return kEventNotHandledResult; }
    CString getFileExtension() const override { return CString("tsf"); }

    ResultCode readFromFile() override
    {
        // Names the root keys that the reader below takes for itself. Root keys not listed are
        // kept as extra settings, so a key read in the lambda but left out here would turn up
        // there as well.
        CArrayX knownKeys;
        knownKeys += kTitleKey;
        knownKeys += kItemsKey;
        // The two lambdas do not run together in every case: for a missing file neither leaves a
        // trace, for an unreadable file only the check counter moves while the title stays, and
        // for a good file both run.
        return readSessionFile(
            mArchive,
            [this](const CDictionaryX& root) {
                mTitle = root.getString(kTitleKey);
                mItems = root.getArray(kItemsKey);
            },
            knownKeys, [this] { mChecks++; }, "readFromFile");
    }
    ResultCode writeToFile() override
    {
        // The writer fills the root completely before it returns mWriteFailure, so a test that
        // sets a failure makes the save break off after content has been produced, not before.
        return writeSessionFile(
            [this](CArchive& archive, CDictionaryX& root) {
                root.setString(kTitleKey, mTitle);
                // Builds the list anew in the archive being written instead of passing mItems on,
                // because mItems may still belong to the archive it was read from. Only strings
                // are carried over.
                CArrayX items = archive.newArray();
                for (UInt32 i = 0; i < mItems.getCount(); i++)
                    items += mItems.getStringAtIndex(i);
                root.setArray(kItemsKey, items);
                return mWriteFailure;
            },
            "writeToFile");
    }

    // Receives the archive of a read and is kept with the session, since mItems comes out of it.
    // Being declared before mItems, it is destroyed after it.
    std::unique_ptr<CArchive> mArchive;
    CString mTitle;
    CArrayX mItems;
    int mChecks = 0;
    ResultCode mWriteFailure = kNoError;
};

class SessionFileTest : public CSessionTest
{
protected:
    // A session file as another program writes it: the given Python dictionary, in binary form.
    void writeWithPython(const std::string& name, const std::string& dictionary)
    {
        // The dictionary text is pasted into the script unquoted, so it may be any Python
        // expression, such as the lambdas further down. The path travels as an argument and needs
        // no escaping in the script.
        runPython("plistlib.dump(" + dictionary + ", open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)\n",
                  docPath(name));
    }
};

TEST_F(SessionFileTest, NamesOfNewAndFileSessions)
{
    writeFile(docPath("My Mix.tsf"), "x");
    struct SCase
    {
        const char* fileName; // null: a new session
        const char* name;
        const char* saveName;
    } cases[] = {
        {nullptr, "Untitled", "Untitled.tsf"},
        {"My Mix.tsf", "My Mix", "My Mix.tsf"},
        // A file chosen but not written yet is still untitled.
        {"Later.tsf", "Untitled", "Untitled.tsf"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.fileName ? test.fileName : "new");
        std::unique_ptr<CTestSession> session = test.fileName
                                                    ? std::make_unique<CTestSession>(docFile(test.fileName))
                                                    : std::make_unique<CTestSession>();
        EXPECT_EQ(session->getName(), CString(test.name));
        EXPECT_EQ(session->getSaveName(), CString(test.saveName));
    }
}

TEST_F(SessionFileTest, ModifiedFlagReachesOnlyASetListener)
{
    CTestSession session;
    // Without a listener the flag must still change. The listener set afterwards is not told of
    // this earlier change, which is why exactly two events are expected below.
    session.setModified(true);
    EXPECT_TRUE(session.isModified());

    CSessionRecordingListener listener;
    session.setListener(&listener);
    EXPECT_EQ(session.getListener(), &listener);
    session.setModified(false);
    session.setModified(true);
    EXPECT_TRUE(session.isModified());
    EXPECT_EQ(listener.mKinds, (std::vector<OSType>{kSessionModifiedEventKind, kSessionModifiedEventKind}));
    EXPECT_EQ(listener.mModifiedFlags, (std::vector<UInt32>{0, 1}));
}

TEST_F(SessionFileTest, WrittenFileIsABinaryListWithThreeByteReferencesAndJoinsRecentItems)
{
    CTestSession session;
    session.setFile(docFile("a.tsf"));
    session.mTitle = CString("Süd");
    session.mItems += CString("one");
    session.mItems += CString("two");
    session.getExtraSettings().setUInt32(CString("windowWidth"), 640);
    session.setModified(true);

    // With this mask a file asked for with mode 0666 gets 0666 & ~027 = 0640, the mode checked
    // below. The mask belongs to the whole process, so it is put back before the first assertion
    // that could leave the test.
    mode_t previousMask = ::umask(027);
    ResultCode result = session.writeToFile();
    ::umask(previousMask);
    ASSERT_EQ(result, kNoError);
    EXPECT_FALSE(session.isModified());
    EXPECT_TRUE(isRecentDocument(docPath("a.tsf")));
    EXPECT_EQ(docNames(), std::vector<std::string>{"a.tsf"});
    // A new file is made as readable as any file the program creates, not private as a temporary file.
    struct stat status;
    ASSERT_EQ(::stat(docPath("a.tsf").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(session.getName(), CString("a"));

    // A binary property list ends in a 32-byte trailer, so data[-25] is trailer byte 32 - 25 = 7,
    // which gives the width of an object reference. A list this small would fit in one-byte
    // references, so the 3 shows that the writer uses three bytes even so.
    std::string output = runPython("data = open(sys.argv[1], 'rb').read()\n"
                                   "root = plistlib.loads(data)\n"
                                   "print(data[-25], root['title'], root['items'], root['windowWidth'])\n",
                                   docPath("a.tsf"));
    EXPECT_EQ(output, "3 Süd ['one', 'two'] 640\n");
}

TEST_F(SessionFileTest, RootKeysItDoesNotOwnSurviveAReadAndAWriteWhateverTheirKind)
{
    // Eight root keys that the session does not own, from plain values to containers nested in
    // containers. The doubled backslashes leave the escapes for Python to read.
    writeWithPython("b.tsf", "{'title': 'T', 'items': ['x'], 'flag': True, 'count': 7, 'ratio': 0.25, "
                             "'blob': b'\\x00\\x01', 'names': ['p', 'q'], "
                             "'view': {'split': 120, 'columns': [{'id': 'name', 'width': 3.5}]}, "
                             "'mixed': [1, 'a', {'b': 2}, [True, 'x']], 'bools': [True, False]}");
    CTestSession session(docFile("b.tsf"));
    ASSERT_EQ(session.readFromFile(), kNoError);
    EXPECT_EQ(session.mTitle, CString("T"));
    EXPECT_EQ(session.mChecks, 1);
    // The session's own keys stay out of the extra settings.
    EXPECT_FALSE(session.getExtraSettings().containsKey(kTitleKey));
    EXPECT_FALSE(session.getExtraSettings().containsKey(kItemsKey));
    EXPECT_EQ(session.getExtraSettings().getCount(), 8u);
    EXPECT_TRUE(isRecentDocument(docPath("b.tsf")));

    session.mTitle = CString("T2");
    ASSERT_EQ(session.writeToFile(), kNoError);
    // Equality alone would miss a changed kind, because in Python True == 1 and 7 == 7.0, so the
    // type of each kept root value is compared as well. Printing the sorted keys shows that the
    // ten keys, two owned and eight kept, are there with nothing added.
    std::string output = runPython(
        "root = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "expected = {'flag': True, 'count': 7, 'ratio': 0.25, 'blob': b'\\x00\\x01', 'names': ['p', 'q'],\n"
        "            'view': {'split': 120, 'columns': [{'id': 'name', 'width': 3.5}]},\n"
        "            'mixed': [1, 'a', {'b': 2}, [True, 'x']], 'bools': [True, False]}\n"
        "for key, value in expected.items():\n"
        "    assert root[key] == value and type(root[key]) is type(value), (key, root[key])\n"
        "assert type(root['view']['columns'][0]['width']) is float\n"
        "print(root['title'], sorted(root))\n",
        docPath("b.tsf"));
    EXPECT_EQ(output,
              "T2 ['blob', 'bools', 'count', 'flag', 'items', 'mixed', 'names', 'ratio', 'title', 'view']\n");
}

// A root key of another program holding a chain of 30 containers that each name the next twice (2^30
// paths, a few hundred bytes): kept at the cost of what the file holds, not of its paths.
TEST_F(SessionFileTest, KeptRootKeysWithSharedContainersCostTheirSize)
{
    // Each of the 30 rounds wraps the previous dictionary and list in a new one that names it
    // twice. The Python writer stores a container once per object, so the file grows by a few
    // bytes per round while the paths double.
    writeWithPython("c.tsf", "(lambda: [(d := {'leaf': 'the end'}), (l := ['the end'])] and "
                             "[[(d := {'a': d, 'b': d}), (l := [l, l])] for _ in range(30)] and "
                             "{'title': 'T', 'items': [], 'chain': d, 'list': l})()");
    const uintmax_t read = std::filesystem::file_size(docPath("c.tsf"));
    ASSERT_LT(read, 4096u);
    CTestSession session(docFile("c.tsf"));
    CLogCapture capture;
    ASSERT_EQ(session.readFromFile(), kNoError);
    ASSERT_EQ(session.writeToFile(), kNoError);
    (void)capture.take();
    EXPECT_LT(std::filesystem::file_size(docPath("c.tsf")), 2 * read);
    // The first path of the chain is whole, down to its leaf.
    std::string output = runPython("root = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                   "d, depth = root['chain'], 0\n"
                                   "while 'a' in d:\n"
                                   "    d, depth = d['a'], depth + 1\n"
                                   "print(depth, d['leaf'])\n",
                                   docPath("c.tsf"));
    EXPECT_EQ(output, "30 the end\n");
}

// Other programs' writers may store one empty container for every empty value; each value survives.
TEST_F(SessionFileTest, KeptRootKeysSharingOneEmptyContainerKeepEveryValue)
{
    // The lambda's e and n are one list and one dictionary, so the file holds just two empty
    // containers: e is referred to six times (x, y, three times in z, and q) and n twice (m and
    // p). Each reference must come back as an empty value of the right kind.
    writeWithPython("c.tsf", "(lambda e, n: {'title': 'T', 'items': [], 'x': e, 'y': e, 'z': [e, e, e], "
                             "'m': n, 'o': {'p': n, 'q': e}})([], {})");
    CTestSession session(docFile("c.tsf"));
    CLogCapture capture;
    ASSERT_EQ(session.readFromFile(), kNoError);
    ASSERT_EQ(session.writeToFile(), kNoError);
    std::string log = capture.take();
    EXPECT_EQ(log.find("Leaving out"), std::string::npos) << log;
    std::string output = runPython("root = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                   "print(root['x'], root['y'], root['z'], root['m'], root['o'])\n",
                                   docPath("c.tsf"));
    EXPECT_EQ(output, "[] [] [[], [], []] {} {'p': {}, 'q': []}\n");
}

TEST_F(SessionFileTest, MissingFileIsReportedAndNotRead)
{
    CTestSession session(docFile("gone.tsf"));
    CLogCapture capture;
    EXPECT_EQ(session.readFromFile(), kSessionFileMissingError);
    std::string log = capture.take();
    EXPECT_NE(log.find("reading from file"), std::string::npos) << log;
    EXPECT_EQ(session.mChecks, 0);
    EXPECT_FALSE(isRecentDocument(docPath("gone.tsf")));
}

TEST_F(SessionFileTest, UnreadableFileIsAnErrorAndTheSessionLetsGoOfIt)
{
    // The third text has the eight-byte header of a binary property list and three bytes more, 8 +
    // 3 = 11, so it begins like an archive but has no room for the 32-byte trailer.
    struct SCase
    {
        const char* what;
        std::string contents;
    } cases[] = {
        {"text", "these are the user's notes, not a session"},
        {"empty", ""},
        {"cut archive", std::string("bplist00\xd1\x01\x02", 11)},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.what);
        writeFile(docPath("c.tsf"), test.contents);
        CTestSession session(docFile("c.tsf"));
        session.mTitle = CString("kept");
        CLogCapture capture;
        EXPECT_NE(session.readFromFile(), kNoError);
        capture.take();
        // Still its own content, no longer bound to the file, so a save asks for a name.
        EXPECT_EQ(session.mTitle, CString("kept"));
        EXPECT_EQ(session.mChecks, 1);
        EXPECT_FALSE(session.getFile().exists());
        EXPECT_EQ(session.getName(), CString("Untitled"));
        EXPECT_FALSE(isRecentDocument(docPath("c.tsf")));
        EXPECT_EQ(readFile(docPath("c.tsf")), test.contents);
    }
}

TEST_F(SessionFileTest, SaveGoesThroughANewTemporaryFileAndFollowsNoPlantedName)
{
    // A planted ".tempSave" link to another file of the user's, and a planted plain ".tempSave" with
    // a number, must both stay untouched.
    writeFile(docPath("victim.txt"), "precious");
    ASSERT_EQ(::symlink(docPath("victim.txt").c_str(), docPath(".tempSave").c_str()), 0);
    writeFile(docPath(".tempSave1"), "someone else's");

    CTestSession first;
    first.setFile(docFile("d.tsf"));
    first.mTitle = CString("v1");
    ASSERT_EQ(first.writeToFile(), kNoError);

    // This session reads before it saves, so its archive is open on the very file that the save
    // replaces.
    CTestSession session(docFile("d.tsf"));
    ASSERT_EQ(session.readFromFile(), kNoError);
    // What the user set on the file stays with it.
    ASSERT_EQ(docFile("d.tsf").setFinderComment(CString("keep me")), kNoError);
    // Under the common mask 022 a new file would get 0666 & ~022 = 0644, so 0640 afterwards shows
    // that the mode was carried over from the old file.
    ASSERT_EQ(::chmod(docPath("d.tsf").c_str(), 0640), 0);
    struct stat before;
    ASSERT_EQ(::stat(docPath("d.tsf").c_str(), &before), 0);
    session.mTitle = CString("v2");
    ASSERT_EQ(session.writeToFile(), kNoError);

    EXPECT_EQ(readFile(docPath("victim.txt")), "precious");
    EXPECT_EQ(readFile(docPath(".tempSave1")), "someone else's");
    EXPECT_EQ(docNames(), (std::vector<std::string>{".tempSave", ".tempSave1", "d.tsf", "victim.txt"}));
    struct stat after;
    ASSERT_EQ(::stat(docPath("d.tsf").c_str(), &after), 0);
    // A new file took the name: the old one, still mapped by the read archive, was not written into.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(docFile("d.tsf").getFinderComment(), CString("keep me"));
    EXPECT_EQ(session.getName(), CString("d"));
    EXPECT_EQ(runPython("print(plistlib.load(open(sys.argv[1], 'rb'))['title'])\n", docPath("d.tsf")),
              "v2\n");
}

TEST_F(SessionFileTest, ContainersReadBeforeASaveStayReadableAfterIt)
{
    writeWithPython("e.tsf", "{'title': 'T', 'items': ['a', 'b', 'c'], 'view': {'deep': {'deeper': 'yes'}}}");
    CTestSession session(docFile("e.tsf"));
    ASSERT_EQ(session.readFromFile(), kNoError);
    ASSERT_EQ(session.writeToFile(), kNoError);
    ASSERT_EQ(session.writeToFile(), kNoError);
    EXPECT_EQ(session.mItems.getCount(), 3u);
    EXPECT_EQ(session.mItems.getStringAtIndex(2), CString("c"));
    // Walks two levels down only now, so nested containers must be reachable after both saves, not
    // just the values looked at earlier.
    EXPECT_EQ(session.getExtraSettings()
                  .getDictionary(CString("view"))
                  .getDictionary(CString("deep"))
                  .getString(CString("deeper")),
              CString("yes"));
}

TEST_F(SessionFileTest, FailedSaveLeavesTheFileAndNoTemporaryFile)
{
    CTestSession first;
    first.setFile(docFile("f.tsf"));
    first.mTitle = CString("old");
    ASSERT_EQ(first.writeToFile(), kNoError);
    std::string saved = readFile(docPath("f.tsf"));

    CTestSession session(docFile("f.tsf"));
    ASSERT_EQ(session.readFromFile(), kNoError);
    session.mTitle = CString("new");
    session.setModified(true);
    // The failure comes from the writer callback after it has filled the root, and the same code
    // has to come out of writeToFile unchanged.
    session.mWriteFailure = makeResultCode('Test', 1);
    CLogCapture capture;
    EXPECT_EQ(session.writeToFile(), makeResultCode('Test', 1));
    EXPECT_NE(capture.take().find("closing archive"), std::string::npos);
    EXPECT_TRUE(session.isModified());
    EXPECT_EQ(readFile(docPath("f.tsf")), saved);
    EXPECT_EQ(docNames(), std::vector<std::string>{"f.tsf"});
}

TEST_F(SessionFileTest, SaveIntoAMissingFolderFailsAndKeepsTheSessionModified)
{
    CTestSession session;
    // The folder that should hold the file is missing. The save must fail rather than create it,
    // which the last check confirms.
    session.setFile(CFileX(CURLX(CString(mFolder + "/nowhere/g.tsf"), false, CURLX::kPathStylePOSIX)));
    session.setModified(true);
    CLogCapture capture;
    EXPECT_NE(session.writeToFile(), kNoError);
    capture.take();
    EXPECT_TRUE(session.isModified());
    EXPECT_FALSE(std::filesystem::exists(mFolder + "/nowhere"));
}

} // namespace
