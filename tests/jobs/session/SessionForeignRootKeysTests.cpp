// Root entries of a convert session file that the session does not own (another program's, or a newer
// version's) come back unchanged after the session read and saved the file, whatever their kind: dates
// included, at the root, inside arrays of mixed kinds and inside nested dictionaries.
#include "SessionTestSupport.h"

#include "framework/CDictionaryX.h"
#include "jobs/session/CAudioConvertSession.h"
#include "media/MediaStartup.h"
#include "media/split/CSplitAudioFileRegistry.h"

namespace {

using namespace sessiontest;

// Every kind a property list has, the session's own keys among them (empty, as a new session's).
const char* const kForeignEntries =
    "{'savedAt': datetime.datetime(2024, 4, 30, 7, 8, 9), "
    "'history': [datetime.datetime(1998, 4, 7), 'opened', 3, True, 2.5, b'\\x00', "
    "            {'at': datetime.datetime(2001, 1, 1, 0, 0, 0, 500000)}, [datetime.datetime(2030, 1, 1)]], "
    "'window': {'frame': [1, 2, 3, 4], 'closedAt': datetime.datetime(2020, 2, 29, 23, 59, 59), "
    "           'visible': False, 'title': 'Süd'}, "
    "'flag': True, 'count': -7, 'big': 2**40, 'ratio': 0.125, 'blob': b'\\x01\\x02', 'note': 'n'}";

class SessionForeignRootKeysTest : public CSessionTest
{
protected:
    void SetUp() override
    {
        CSessionTest::SetUp();
        startupMediaLayer();
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());
        CAudioConvertSession::setFileExtension(CString("brcf"));
    }
};

TEST_F(SessionForeignRootKeysTest, SurviveAReadAndASaveWithTheirKinds)
{
    runPython(std::string("import datetime\n") + "root = " + kForeignEntries + "\n" +
                  "root['libraries'] = []\n"
                  "root['DBMediaObjectConvertSettings'] = {}\n"
                  "plistlib.dump(root, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)\n",
              docPath("s.brcf"));

    CAudioConvertSession session(docFile("s.brcf"));
    ASSERT_EQ(session.readFromFile(), kNoError);
    // Kept as dates while the session holds them, not as their text.
    EXPECT_EQ(session.getExtraSettings().getValueType(CString("savedAt")), kDictionaryValueTypeDate);
    EXPECT_EQ(session.getExtraSettings().getDate(CString("savedAt")), 736153689.0);
    EXPECT_FALSE(session.getExtraSettings().containsKey(CString("libraries")));
    session.setModified(true);
    ASSERT_EQ(session.writeToFile(), kNoError);
    // Saved twice: the second save copies what the first wrote and the session read back lazily.
    ASSERT_EQ(session.writeToFile(), kNoError);

    std::string output = runPython(
        std::string("import datetime\n") + "expected = " + kForeignEntries + "\n" +
            "root = plistlib.load(open(sys.argv[1], 'rb'))\n"
            "def same(a, b):\n"
            "    if type(a) is not type(b): return False\n"
            "    if isinstance(a, dict): return sorted(a) == sorted(b) and all(same(a[k], b[k]) for k in a)\n"
            "    if isinstance(a, list): return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))\n"
            "    return a == b\n"
            "own = {'libraries', 'DBMediaObjectConvertSettings'}\n"
            "assert own <= set(root), sorted(root)\n"
            "foreign = {k: v for k, v in root.items() if k not in own}\n"
            "print(same(foreign, expected) or foreign)\n",
        docPath("s.brcf"));
    EXPECT_EQ(output, "True\n");
}

} // namespace
