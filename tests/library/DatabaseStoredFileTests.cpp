// The media database reading files that other machines, older versions and damaged disks made: entries of
// the wrong kind, sets that name one child many times, trees nested deeper than the reading thread's stack
// allows, and memory running out part way.
#include "../FileBytes.h"
#include "../LogCapture.h"
#include "../PreferencesTestSupport.h"
#include "../WaitUntil.h"
#include "StoredFileTestSupport.h"

#include "framework/CEventRegistry.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "platform/MainLoop.h"
#include "toolbox/CLogFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

using namespace storedtest;

namespace {

namespace fs = std::filesystem;

std::string sStoredText(const CString& string)
{
    return string.getUTF8String();
}

std::string sLocalPath()
{
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Halcyra/Asset Database.hydb";
}

// The results of the read ends announced while it lives.
class CReadEnds : public CEventHandler
{
public:
    CReadEnds()
    {
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kDatabaseReadEndedEventKind),
                                   this);
    }
    ~CReadEnds() override { CEventRegistry::removeHandlerFromAll(this); }

    UInt64 handleEvent(const CEvent& event) override
    {
        UInt32 loaded = 99;
        (void)event.getParameter(kDatabaseReadLoadedParameter, 'magn', 4, &loaded);
        mResults.push_back(loaded);
        return 0;
    }
    std::vector<UInt32> mResults;
};

template <typename TNode> UInt32 sDepthOf(const TNode* node)
{
    UInt32 deepest = 0;
    for (UInt32 i = 0; i < node->getNumChildren(); i++)
        deepest = std::max(deepest, sDepthOf(node->getChildAtIndex(i)));
    return deepest + 1;
}

// A chain of stored sets or libraries, levels deep, each naming the next (repeats) times.
UInt64 sChain(CStoredFileBuilder& file, const char* childrenKey, UInt32 levels, UInt32 repeats)
{
    UInt64 below = 0;
    for (UInt32 level = levels; level-- > 0;) {
        std::vector<std::pair<std::string, UInt64>> entries = {
            {"name", file.string("L" + std::to_string(level))}};
        if (level + 1 < levels)
            entries.emplace_back(childrenKey, file.array(std::vector<UInt64>(repeats, below)));
        below = file.dictionary(entries);
    }
    return below;
}

class DatabaseStoredFile : public CPreferencesTest
{
protected:
    void SetUp() override
    {
        CPreferencesTest::SetUp();
        CDatabase::resetForTesting();
        std::error_code error;
        fs::remove_all(fs::path(sLocalPath()).parent_path(), error);
        fs::create_directories(fs::path(sLocalPath()).parent_path());
    }
    void TearDown() override
    {
        CDatabase::resetForTesting();
        CPreferencesTest::TearDown();
    }

    // Writes the file as the local database and loads it; the read's result (1 loaded, 0 not), 99 when
    // it never ended. The log lines written meanwhile are kept in mLog.
    UInt32 load(const CStoredFileBuilder& file, UInt64 top)
    {
        Bytes bytes = file.build(top);
        std::ofstream(sLocalPath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        CReadEnds ends;
        CLogCapture capture;
        if (!CDatabase::loadLocalDatabase())
            return 99;
        platform::runMainLoopUntil([&] { return !ends.mResults.empty(); }, testwait::kDefaultTimeoutSeconds);
        CDatabase::waitUntilIdle();
        mLog = capture.take();
        return ends.mResults.empty() ? 99 : ends.mResults.back();
    }

    std::string readRunningOutOfMemory();

    std::string mLog;
};

using DatabaseStoredFileDeathTest = DatabaseStoredFile;

} // namespace

// A typed getter asserts on an item of another kind: such entries stopped the program.
TEST_F(DatabaseStoredFile, EntriesThatAreNoDictionariesAreSkippedWithALogLine)
{
    for (bool arrays : {true, false}) {
        SCOPED_TRACE(arrays ? "arrays of mixed kinds" : "no arrays");
        CDatabase::resetForTesting();
        CStoredFileBuilder file;
        UInt64 junk = file.string("junk"), seven = file.integer(7);
        UInt64 source =
            file.dictionary({{"filename", file.string("elsewhere.hydb")}, {"version", file.integer(3)}});
        UInt64 library =
            file.dictionary({{"name", file.string("Lib")}, {"locationPath", file.string("/nowhere/lib")}});
        UInt64 set = file.dictionary({{"name", file.string("Set")}, {"uniqueID", file.string("u")}});
        UInt64 top = file.dictionary({
            {"sources", arrays ? file.array({junk, source, seven}) : junk},
            {"objectLibraries", arrays ? file.array({seven, library}) : seven},
            {"objectSets", arrays ? file.array({junk, junk, set}) : file.dictionary({})},
        });

        EXPECT_EQ(load(file, top), 1u) << mLog;
        EXPECT_EQ(CDatabase::findSourceByFilename(CString("elsewhere.hydb")) != nullptr, arrays);
        ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), arrays ? 1u : 0u);
        ASSERT_EQ(CDatabase::getNumMediaAssetSets(), arrays ? 1u : 0u);
        if (arrays) {
            EXPECT_EQ(sStoredText(CDatabase::getMediaAssetLibraryAtIndex(0)->getName()), "Lib");
            EXPECT_EQ(sStoredText(CDatabase::getMediaAssetSetAtIndex(0)->getName()), "Set");
            EXPECT_NE(mLog.find("CDatabaseRead.cpp - warning \"Skipping 2 of the 3 items of \"objectSets\", "
                                "which are not dictionaries\""),
                      std::string::npos)
                << mLog;
        } else
            EXPECT_NE(
                mLog.find("CDatabaseRead.cpp - warning \"Skipping \"objectLibraries\", which holds no array"),
                std::string::npos)
                << mLog;
    }
}

// Twenty levels that each name one child twice stand for a million sets: they took minutes and gigabytes.
// With a library already in the database the sets are read on the main thread after the merges.
TEST_F(DatabaseStoredFile, SetsThatNameOneChildManyTimesAreReadOnce)
{
    for (bool existingLibrary : {false, true}) {
        SCOPED_TRACE(existingLibrary ? "main thread" : "read thread");
        CDatabase::resetForTesting();
        if (existingLibrary) {
            CDictionaryX dictionary;
            dictionary.setString(CString("name"), CString("Here"));
            dictionary.setString(CString("locationPath"), CString("/nowhere/here"));
            CDatabase::newMediaAssetLibrary(dictionary, 0);
        }
        CStoredFileBuilder file;
        UInt64 set = sChain(file, "childSets", 20, 2);
        EXPECT_EQ(load(file, file.dictionary({{"objectSets", file.array({set, set})}})), 1u) << mLog;
        ASSERT_EQ(CDatabase::getNumMediaAssetSets(), 1u);
        CMediaAssetSet* top = CDatabase::getMediaAssetSetAtIndex(0);
        EXPECT_EQ(sDepthOf(top), 20u);
        EXPECT_EQ(top->getNumChildren(), 1u);
        EXPECT_NE(mLog.find("sets of \"Asset Database.hydb\" named again by the file: 1 skipped"),
                  std::string::npos)
            << mLog;
    }
}

// 20,000 nested libraries overflowed the read thread's stack. Whether a file cut short counts as loaded is
// the database's to decide (the read counts what it refused); nothing deeper than the limit is kept.
TEST_F(DatabaseStoredFile, TreesNestedTooDeepEndTheReadWithoutOverflowingItsStack)
{
    CStoredFileBuilder file;
    UInt64 library = sChain(file, "childLibraries", 20000, 1);
    UInt64 set = sChain(file, "childSets", 300, 1);
    UInt64 top =
        file.dictionary({{"objectLibraries", file.array({library})}, {"objectSets", file.array({set})}});
    EXPECT_NE(load(file, top), 99u) << mLog;
    for (UInt32 i = 0; i < CDatabase::getNumMediaAssetLibraries(); i++)
        EXPECT_EQ(sDepthOf(CDatabase::getMediaAssetLibraryAtIndex(i)), CStoredTreeRead::kMaxDepth);
    for (UInt32 i = 0; i < CDatabase::getNumMediaAssetSets(); i++)
        EXPECT_EQ(sDepthOf(CDatabase::getMediaAssetSetAtIndex(i)), CStoredTreeRead::kMaxDepth);
    EXPECT_NE(
        mLog.find("CMediaAssetLibrary.cpp - warning \"Refusing the child libraries of library \"L255\""),
        std::string::npos)
        << mLog;
    EXPECT_NE(mLog.find("CMediaAssetSet.cpp - warning \"Refusing the child sets of set \"L255\""),
              std::string::npos)
        << mLog;
    // What was refused is still in the file: it is never saved over unasked (no interface answers here).
    EXPECT_NE(mLog.find("The media database could be read only in part."), std::string::npos) << mLog;
    const std::string saved = testfiles::sFileBytes(sLocalPath());
    CDatabase::getMediaAssetLibraryAtIndex(0)->setModified(true);
    CDatabase::save();
    EXPECT_FALSE(CDatabase::isBusy());
    EXPECT_EQ(testfiles::sFileBytes(sLocalPath()), saved);
}

namespace {

// Set by a test to a text that a warning line will hold: that warning then fails as an allocation would,
// once.
std::atomic<const char*> sFailingWarning{nullptr};

void sFailArmedWarning(const CString& line, void*)
{
    const char* text = sFailingWarning.load();
    if ((text != nullptr) && (sStoredText(line).find(text) != std::string::npos) &&
        sFailingWarning.compare_exchange_strong(text, nullptr))
        throw std::bad_alloc();
}

} // namespace

// The cases of the test below, in a process of its own; what went wrong, or nothing.
std::string DatabaseStoredFile::readRunningOutOfMemory()
{
    struct SCase
    {
        const char* mWhere;
        const char* mFailingWarning;
    };
    // Every case reads a library with a child and an asset first, then sets.
    const SCase cases[] = {
        {"between the libraries and the sets", "\"objectSets\""},
        {"in a set's tree, after other children were made", "\"childSets\""},
        {"in a library's second asset, after its child and first asset", "\"fileInfos\""},
    };
    std::string problems;
    for (const SCase& c : cases) {
        CDatabase::resetForTesting();
        CStoredFileBuilder file;
        UInt64 junk = file.string("junk");
        bool inAsset = std::string(c.mFailingWarning) == "\"fileInfos\"";
        UInt64 asset = file.dictionary({{"ID", file.integer(1)}});
        UInt64 second =
            file.dictionary({{"ID", file.integer(2)}, {"fileInfos", file.array({inAsset ? junk : asset})}});
        UInt64 library = file.dictionary({
            {"name", file.string("Lib")},
            {"locationPath", file.string("/nowhere/lib")},
            {"childLibraries", file.array({file.dictionary({{"name", file.string("Child")}})})},
            {"mediaAssets", file.array({asset, second})},
        });
        bool inSet = std::string(c.mFailingWarning) == "\"childSets\"";
        UInt64 grandchild = file.dictionary({{"name", file.string("G")}});
        UInt64 first =
            file.dictionary({{"name", file.string("C1")}, {"childSets", file.array({grandchild})}});
        UInt64 later = file.dictionary(
            {{"name", file.string("C2")}, {"childSets", file.array({inSet ? junk : grandchild})}});
        UInt64 set = file.dictionary({{"name", file.string("S")}, {"childSets", file.array({first, later})}});
        bool betweenPhases = std::string(c.mFailingWarning) == "\"objectSets\"";
        UInt64 top = file.dictionary({
            {"objectLibraries", file.array({library})},
            {"objectSets", betweenPhases ? file.array({junk, set}) : file.array({set})},
        });
        sFailingWarning = c.mFailingWarning;
        UInt32 result = load(file, top);
        if (sFailingWarning.load() != nullptr)
            problems += std::string(c.mWhere) + ": nothing failed\n";
        if ((result != 0) || (CDatabase::getNumMediaAssetLibraries() != 0) ||
            (CDatabase::getNumMediaAssetSets() != 0) ||
            (mLog.find("CDatabaseRead.cpp - error \"Out of memory\" when reading the database") ==
             std::string::npos))
            problems += std::string(c.mWhere) + ": result " + std::to_string(result) + "\n" + mLog;
    }
    // The database reads on.
    CDatabase::resetForTesting();
    CStoredFileBuilder file;
    UInt64 set = file.dictionary({{"name", file.string("S")}});
    if ((load(file, file.dictionary({{"objectSets", file.array({set})}})) != 1) ||
        (CDatabase::getNumMediaAssetSets() != 1))
        problems += "no read afterwards\n" + mLog;
    CDatabase::resetForTesting();
    return problems;
}

// Memory running out on the read thread ended the process. The read ends as for an unreadable file, with
// everything it made freed: the child reads as a fresh process, whose leak check at exit fails it for
// anything left behind.
TEST_F(DatabaseStoredFileDeathTest, RunningOutOfMemoryFailsTheReadAndFreesWhatItMade)
{
    std::string folder = mFolder;
    EXPECT_EXIT(
        {
            addWarningLogProc(sFailArmedWarning, nullptr);
            std::string problems = readRunningOutOfMemory();
            std::error_code error;
            std::filesystem::remove_all(folder, error);
            std::fputs(problems.c_str(), stderr);
            std::exit(problems.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
