// The database file is the user's whole library: a file that can't be read is never replaced unasked,
// saves killed at any moment leave the old or the new file whole, and what they leave behind is cleared.
#include "DatabaseTestSupport.h"

#include "../BinaryPropertyListBuilder.h"
#include "../FileBytes.h"
#include "../PropertyListReach.h"

#include "platform/FileReplacement.h"

#include <chrono>
#include <csignal>
#include <random>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Temporary files of the local file's name pattern in its folder.
std::vector<std::string> sTemporaryFilesBesideLocalFile()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(sDataHome() + "/Halcyra"))
        if (entry.path().filename().string().rfind(".Asset Database.hydb.", 0) == 0)
            names.push_back(entry.path().filename().string());
    return names;
}

void sWriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool sLogContains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The root of a saved database file, rewritten with one change: what fill does to the root (the saved
// root's entries are all there first; a key set again replaces its value).
void sRewriteRoot(const std::string& path, const std::function<void(CArchive&, const CDictionaryX&)>& fill)
{
    const std::string bytes = testfiles::sFileBytes(path);
    CData data(bytes.data(), UInt32(bytes.size()));
    CArchive source(&data);
    ASSERT_EQ(source.openReadArchive(), kNoError);
    std::string rewritten = path + ".rewritten";
    {
        CArchive target(CFile(CFilesystemPath(CString(rewritten))), 0, 3);
        ASSERT_EQ(target.openWriteArchive(), kNoError);
        target.getRootDictionary().addEntriesFrom(source.getRootDictionary());
        fill(target, source.getRootDictionary());
        ASSERT_EQ(target.closeWriteArchive(), kNoError);
    }
    fs::rename(rewritten, path);
}

class DatabaseDamage : public Database
{
protected:
    // A saved local database of count assets in one library.
    void saveLibraryOf(int count)
    {
        CMediaAssetLibrary* library = newLibrary("Field Recordings");
        for (int number = 0; number < count; number++)
            newAsset(library, number);
        ASSERT_TRUE(saveAndWait());
    }

    // Loads the local file; answers whether the load was whole: read, and neither refused in part nor
    // marked as unreadable.
    bool reloadWhole()
    {
        CLogCapture capture;
        bool loaded = reloadAndWait();
        mLastLoadLog = capture.take();
        return loaded && !sLogContains(mLastLoadLog, "could be read only in part") &&
               !sLogContains(mLastLoadLog, "could not be read");
    }
    // What the last reloadWhole logged.
    std::string mLastLoadLog;

    // A change and a save request the user declines: whether the file was left as it was, asked about.
    void expectKeptOnNextSave(const std::string& bytes)
    {
        size_t questions = mInterface.mUnreadableFiles.size();
        newAsset(newLibrary("After the damage"), 1);
        CDatabase::save();
        CDatabase::waitUntilIdle();
        EXPECT_EQ(mInterface.mUnreadableFiles.size(), questions + 1);
        EXPECT_TRUE(contentsOf(localPath()) == bytes);
    }
};

TEST_F(DatabaseDamage, ALoadThatSkippedAnythingIsMarkedAndItsFileNeverSavedOver)
{
    saveLibraryOf(1000);
    const std::string saved = contentsOf(localPath());
    struct SCase
    {
        const char* mName;
        std::function<void()> mDamage;
    };
    auto referenceWidth = [&](char width) {
        return [&saved, width] {
            std::string damaged = saved;
            damaged[damaged.size() - 32 + 7] = width;
            sWriteBytes(localPath(), damaged);
        };
    };
    const SCase cases[] = {
        {"object references of 3 bytes", referenceWidth(3)},
        {"object references of 2 bytes", referenceWidth(2)},
        {"object references of 1 byte", referenceWidth(1)},
        {"the library array replaced by a string",
         [&] {
             sWriteBytes(localPath(), saved);
             sRewriteRoot(localPath(), [](CArchive& archive, const CDictionaryX&) {
                 archive.getRootDictionary().setString(CString("objectLibraries"), CString("Field"));
             });
         }},
        {"one asset of a thousand of the wrong kind",
         [&] {
             sWriteBytes(localPath(), saved);
             sRewriteRoot(localPath(), [](CArchive& archive, const CDictionaryX& root) {
                 CDictionaryX library = root.getArray(CString("objectLibraries")).getDictionaryAtIndex(0);
                 CArrayX assets = library.getArray(CString("mediaAssets"));
                 CArrayX damagedAssets = archive.newArray();
                 for (UInt32 i = 0; i < assets.getCount(); i++) {
                     // Past the array's one item type, as another writer may write it.
                     if (i == 500)
                         damagedAssets.getImplementation()->addString(CString("not an asset"));
                     else
                         damagedAssets += assets.getDictionaryAtIndex(i);
                 }
                 CDictionaryX damagedLibrary = archive.newDictionary();
                 damagedLibrary.addEntriesFrom(library);
                 damagedLibrary.setArray(CString("mediaAssets"), damagedAssets);
                 CArrayX libraries = archive.newArray();
                 libraries += damagedLibrary;
                 archive.getRootDictionary().setArray(CString("objectLibraries"), libraries);
             });
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        c.mDamage();
        const std::string damaged = contentsOf(localPath());
        EXPECT_FALSE(reloadWhole());
        expectKeptOnNextSave(damaged);
    }
}

// Old files have no count keys: one written without them, whole, loads whole; the counts of one that
// has them are checked.
TEST_F(DatabaseDamage, StoredCountsMarkLoadsThatMadeLess)
{
    saveLibraryOf(10);
    std::string bytes = contentsOf(localPath());
    const char* keys[] = {"assetCount", "libraryCount", "setCount", "setMembershipCount"};
    for (const char* key : keys)
        EXPECT_TRUE(sLogContains(bytes, key)) << key;
    EXPECT_TRUE(reloadWhole());

    // A file of an older version, without the keys, and the same file claiming one asset more.
    struct SCase
    {
        const char* mName;
        std::function<void(CDictionaryX&)> mRoot;
        bool mWhole;
    };
    const SCase cases[] = {
        {"without counts", [](CDictionaryX&) {}, true},
        {"an asset more", [](CDictionaryX& root) { root.setUInt64(CString("assetCount"), 11); }, false},
        {"a set more", [](CDictionaryX& root) { root.setUInt64(CString("setCount"), 1); }, false},
        {"a count of the wrong kind",
         [](CDictionaryX& root) { root.setString(CString("libraryCount"), CString("1")); }, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string path = localPath();
        // Rebuilt without the count keys, then given what the case sets.
        {
            CData data(bytes.data(), UInt32(bytes.size()));
            CArchive source(&data);
            ASSERT_EQ(source.openReadArchive(), kNoError);
            writeArchive(path + ".case", [&](CArchive& archive) {
                CDictionaryX& target = archive.getRootDictionary();
                CDictionaryX& root = source.getRootDictionary();
                for (const char* key : {"machineID", "objectLibraries", "sources"})
                    if (root.containsKey(CString(key)))
                        target.copyValueFrom(CString(key), root);
                c.mRoot(target);
            });
            fs::rename(path + ".case", path);
        }
        EXPECT_EQ(reloadWhole(), c.mWhole);
        EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), 10u);
    }
}

// An earlier save wrote the iTunes tracks' dictionaries and then named them nowhere. Such a file, rebuilt
// here as it was written (a saved root, and dictionaries written into a container nothing names), was read
// whole: it loads without the alarm, and the next save leaves nothing unnamed. The same leftovers in a file
// whose root states no counts, or with less read than it counts, still mark the load.
TEST_F(DatabaseDamage, ObjectsAnEarlierSaveLeftUnnamedPassWhenEverythingCountedWasRead)
{
    CMediaAssetLibrary* library = newLibrary("iTunes Library");
    for (int number = 0; number < 5; number++)
        newAsset(library, number);
    newSet("Mix")->addMediaAssets(library->getAllMediaAssets());
    ASSERT_TRUE(saveAndWait());
    const std::string saved = contentsOf(localPath());
    struct SCase
    {
        const char* mName;
        std::vector<const char*> mRootKeys;
        bool mWhole;
    };
    const std::vector<const char*> every = {"machineID",         "objectLibraries", "objectSets",
                                            "assetCount",        "libraryCount",    "setCount",
                                            "setMembershipCount"};
    const SCase cases[] = {
        {"as the earlier save wrote it", every, true},
        {"without the counts", {"machineID", "objectLibraries", "objectSets"}, false},
        {"without its sets",
         {"machineID", "objectLibraries", "assetCount", "libraryCount", "setCount", "setMembershipCount"},
         false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CDatabase::resetForTesting();
        {
            CData data(saved.data(), UInt32(saved.size()));
            CArchive source(&data);
            ASSERT_EQ(source.openReadArchive(), kNoError);
            writeArchive(localPath() + ".case", [&](CArchive& archive) {
                CArrayX unnamed = archive.newArray();
                for (UInt32 track = 1; track <= 5; track++) {
                    CDictionaryX dictionary = archive.newDictionary();
                    dictionary.setUInt32(CString("Track ID"), track);
                    dictionary.setString(CString("Name"), CString::withFormat("Track %d", int(track)));
                    dictionary.setString(CString("Location"),
                                         CString::withFormat("file://localhost/Music/%d.wav", int(track)));
                    unnamed += dictionary;
                }
                for (const char* key : c.mRootKeys)
                    archive.getRootDictionary().copyValueFrom(CString(key), source.getRootDictionary());
            });
            fs::rename(localPath() + ".case", localPath());
        }
        const std::string written = contentsOf(localPath());
        std::string walk = testplist::sUnreachedObjects(localPath());
        ASSERT_NE(walk.substr(0, walk.find('\n')), "unreached 0") << walk;

        if (!c.mWhole) {
            EXPECT_FALSE(reloadWhole()) << mLastLoadLog;
            EXPECT_TRUE(sLogContains(mLastLoadLog, "named by nothing read from it")) << mLastLoadLog;
            expectKeptOnNextSave(written);
            continue;
        }
        ASSERT_TRUE(reloadWhole()) << mLastLoadLog;
        EXPECT_TRUE(sLogContains(mLastLoadLog, "so they are passed over")) << mLastLoadLog;
        ASSERT_EQ(CDatabase::getTotalNumMediaAssets(), 5u);
        ASSERT_EQ(CDatabase::getNumMediaAssetSets(), 1u);
        EXPECT_EQ(CDatabase::getMediaAssetSetAtIndex(0)->getNumMediaAssets(), 5u);
        size_t questions = mInterface.mUnreadableFiles.size();
        newAsset(CDatabase::getMediaAssetLibraryAtIndex(0), 5);
        ASSERT_TRUE(saveAndWait());
        EXPECT_EQ(mInterface.mUnreadableFiles.size(), questions);
        EXPECT_EQ(filesIn(sDataHome() + "/Halcyra"), std::vector<std::string>{"Asset Database.hydb"});
        walk = testplist::sUnreachedObjects(localPath());
        EXPECT_EQ(walk.substr(0, walk.find('\n')), "unreached 0") << walk;
        EXPECT_TRUE(reloadWhole()) << mLastLoadLog;
        EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), 6u);
    }
}

// Damaged copies of a saved database (1,000 assets, two libraries, a set with a child), one to four random
// bytes each: no load that is whole lacks anything of the original. 500 copies in ten parts of 50, each
// with its own fixed seed, so that each part keeps within a test's time.
class DatabaseDamagedCopies : public DatabaseDamage, public testing::WithParamInterface<int>
{
};

TEST_P(DatabaseDamagedCopies, NoDamagedCopyLoadsWholeWithoutEverything)
{
    CMediaAssetLibrary* first = newLibrary("Field Recordings");
    CMediaAssetLibrary* second = newLibrary("Interviews");
    CMediaAssetArray members;
    for (int number = 0; number < 1000; number++) {
        CMediaAsset* asset = newAsset((number % 4 == 0) ? second : first, number);
        if (number % 3 == 0)
            members.add(asset);
    }
    CMediaAssetSet* parent = newSet("Selected");
    parent->addMediaAssets(members);
    newSet("Birds", parent)->addMediaAsset(members[0]);
    newSet("Empty");
    ASSERT_TRUE(saveAndWait());
    const std::string saved = contentsOf(localPath());
    const UInt32 assets = 1000, libraries = 2, sets = 2;

    std::mt19937 random(UInt32(4711 + GetParam()));
    std::uniform_int_distribution<size_t> position(0, saved.size() - 1);
    std::uniform_int_distribution<int> changes(1, 4), byte(0, 255);
    int whole = 0;
    for (int copy = 0; copy < 50; copy++) {
        std::string damaged = saved;
        for (int change = changes(random); change > 0; change--)
            damaged[position(random)] = char(byte(random));
        sWriteBytes(localPath(), damaged);
        if (!reloadWhole())
            continue;
        whole++;
        SCOPED_TRACE("copy " + std::to_string(copy));
        ASSERT_EQ(CDatabase::getTotalNumMediaAssets(), assets);
        ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), libraries);
        ASSERT_EQ(CDatabase::getNumMediaAssetSets(), sets);
        CMediaAssetSet* loaded = CDatabase::getMediaAssetSetAtIndex(0);
        ASSERT_EQ(loaded->getNumMediaAssets(), members.getCount());
        ASSERT_EQ(loaded->getNumChildren(), 1u);
        ASSERT_EQ(loaded->getChildAtIndex(0)->getNumMediaAssets(), 1u);
    }
    // Most single bytes land in text and numbers: such loads are whole, and the test saw some.
    EXPECT_GT(whole, 0);
}

INSTANTIATE_TEST_SUITE_P(FiveHundredCopies, DatabaseDamagedCopies, testing::Range(0, 10));

// Every byte of a saved database's trailer set to 1 to 8, and with its lowest or its highest bit flipped:
// each copy loads whole or is marked, and a marked one is not saved over unasked. Databases of a few
// assets (a user's first imports: so few objects that references of any width name them all) and of a
// thousand; each is built and saved once.
class DatabaseTrailerDamage : public DatabaseDamage, public testing::WithParamInterface<int>
{
};

TEST_P(DatabaseTrailerDamage, EachDamagedTrailerLoadsWholeOrIsMarked)
{
    const UInt32 assets = UInt32(GetParam());
    CMediaAssetLibrary* library = newLibrary("Field Recordings");
    CMediaAssetArray members;
    for (UInt32 number = 0; number < assets; number++) {
        CMediaAsset* asset = newAsset(library, int(number));
        if (number % 2 == 0)
            members.add(asset);
    }
    newSet("Selected")->addMediaAssets(members);
    ASSERT_TRUE(saveAndWait());
    const std::string saved = contentsOf(localPath());
    const size_t trailer = saved.size() - 32;

    int whole = 0, marked = 0;
    for (size_t index = 0; index < 32; index++) {
        UInt8 original = UInt8(saved[trailer + index]);
        std::vector<UInt8> values = {1, 2, 3, 4, 5, 6, 7, 8, UInt8(original ^ 0x01), UInt8(original ^ 0x80)};
        for (UInt8 value : values) {
            if (value == original)
                continue;
            SCOPED_TRACE("trailer byte " + std::to_string(index) + " = " + std::to_string(value));
            std::string damaged = saved;
            damaged[trailer + index] = char(value);
            sWriteBytes(localPath(), damaged);
            if (!reloadWhole()) {
                marked++;
                expectKeptOnNextSave(damaged);
                continue;
            }
            whole++;
            ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
            CMediaAssetLibrary* loaded = CDatabase::getMediaAssetLibraryAtIndex(0);
            ASSERT_EQ(loaded->getNumMediaAssets(), assets);
            ASSERT_EQ(CDatabase::getNumMediaAssetSets(), 1u);
            ASSERT_EQ(CDatabase::getMediaAssetSetAtIndex(0)->getNumMediaAssets(), members.getCount());
            std::set<std::string> dates;
            for (UInt32 i = 0; i < assets; i++)
                dates.insert(sText(loaded->getMediaAssetAtIndex(i)->getString('DBdt')));
            EXPECT_EQ(dates.size(), size_t(assets));
            EXPECT_EQ(dates.count("Disc 0/0/1"), 1u);
        }
    }
    // The six reserved bytes are read by nobody; the rest of the trailer places everything.
    EXPECT_GT(whole, 0);
    EXPECT_GT(marked, 0);
}

INSTANTIATE_TEST_SUITE_P(AssetCounts, DatabaseTrailerDamage, testing::Values(1, 2, 3, 5, 10, 1000));

// A small database whose asset metadata map and smart-set rule each hold a chain of 30 containers that
// name the next one twice (2^30 paths).
std::string sDatabaseOfSharedChains()
{
    CBinaryPropertyListBuilder builder(2);
    // ASCII strings of any length below 256: the count follows the marker as a one-byte integer.
    auto text = [&](const std::string& value) {
        Bytes object = {0x5F, 0x10, UInt8(value.size())};
        object.insert(object.end(), value.begin(), value.end());
        return builder.add(object);
    };
    UInt64 a = text("a"), b = text("b");
    auto chain = [&] {
        UInt64 link = builder.addDictionary({text("leaf")}, {text("the end")});
        for (int level = 0; level < 30; level++)
            link = builder.addDictionary({a, b}, {link, link});
        return link;
    };
    UInt64 asset = builder.addDictionary({text("metadataMapInfo")},
                                         {builder.addDictionary({text("chained")}, {chain()})});
    UInt64 library =
        builder.addDictionary({text("name"), text("locationPath"), text("mediaAssets")},
                              {text("Chains"), text("/nonexistent/Chains"), builder.addArray({asset})});
    UInt64 rule = builder.addDictionary({text("chained")}, {chain()});
    UInt64 set = builder.addDictionary(
        {text("name"), text("uniqueID"), text("smartItemSet")},
        {text("Rules"), text("u-1"), builder.addDictionary({text("rules")}, {builder.addArray({rule})})});
    UInt64 root =
        builder.addDictionary({text("machineID"), text("objectLibraries"), text("objectSets")},
                              {text("elsewhere"), builder.addArray({library}), builder.addArray({set})});
    Bytes bytes = builder.build(root);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(DatabaseDamage, SharedContainersInValuesCostTheirSizeNotTheirPaths)
{
    const std::string input = sDatabaseOfSharedChains();
    ASSERT_LT(input.size(), 4096u);
    fs::create_directories(sDataHome() + "/Halcyra");
    sWriteBytes(localPath(), input);
    ASSERT_TRUE(reloadWhole()) << mLastLoadLog;
    ASSERT_EQ(CDatabase::getTotalNumMediaAssets(), 1u);
    ASSERT_EQ(CDatabase::getNumMediaAssetSets(), 1u);

    // A change, and the save writes what was read once more at most, plus the change.
    newAsset(CDatabase::getMediaAssetLibraryAtIndex(0), 7);
    ASSERT_TRUE(saveAndWait());
    std::string saved = contentsOf(localPath());
    EXPECT_LT(saved.size(), 2 * input.size() + 2048) << saved.size();
    EXPECT_TRUE(reloadWhole()) << mLastLoadLog;
    EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), 2u);
}

TEST_F(DatabaseDamage, EveryKeptAsideCopyGetsAFreeNameAndIsTold)
{
    saveLibraryOf(3);
    std::string bytes = contentsOf(localPath());
    std::string damaged = bytes;
    // References of no width: no reader takes the file.
    damaged[damaged.size() - 32 + 7] = 0;
    mInterface.mReplaceUnreadable = true;
    std::vector<std::string> kept;
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        std::string round_damaged = damaged + std::string(size_t(round), '\0');
        sWriteBytes(localPath(), round_damaged);
        EXPECT_FALSE(reloadAndWait());
        newAsset(newLibrary("Round " + std::to_string(round)), round);
        CLogCapture capture;
        ASSERT_TRUE(saveAndWait());
        std::string log = capture.take();
        std::string name = localPath() + ".damaged" + ((round == 0) ? "" : "-" + std::to_string(round + 1));
        EXPECT_TRUE(sLogContains(log, name.c_str())) << log;
        EXPECT_TRUE(contentsOf(name) == round_damaged);
        kept.push_back(name);
    }
    // Each copy is still as it was kept.
    for (int round = 0; round < 3; round++)
        EXPECT_EQ(contentsOf(kept[size_t(round)]).size(), damaged.size() + size_t(round));
}

TEST_F(DatabaseDamage, ANewDatabaseFileGetsTheCreatedFilePermissions)
{
    for (mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        SCOPED_TRACE(mask);
        fs::remove(localPath());
        mode_t before = ::umask(mask);
        CDatabase::resetForTesting();
        newAsset(newLibrary("Library"), 1);
        bool saved = saveAndWait();
        ::umask(before);
        ASSERT_TRUE(saved);
        struct stat status;
        ASSERT_EQ(::stat(localPath().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0644 & ~mask);
    }
    // An existing file keeps its own.
    ASSERT_EQ(::chmod(localPath().c_str(), 0600), 0);
    newAsset(CDatabase::getMediaAssetLibraryAtIndex(0), 2);
    ASSERT_TRUE(saveAndWait());
    struct stat status;
    ASSERT_EQ(::stat(localPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(DatabaseDamage, AFileThatCantBeReadIsNeverReplacedUnasked)
{
    saveLibraryOf(1000);
    std::string bytes = contentsOf(localPath());
    // One byte of the trailer: the width of object references.
    std::string damaged = bytes;
    damaged[damaged.size() - 32 + 7] = 1;
    sWriteBytes(localPath(), damaged);

    CLogCapture capture;
    EXPECT_FALSE(reloadAndWait());
    EXPECT_NE(capture.take().find("The media database could not be read"), std::string::npos);
    EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), 0u);

    // A new asset, and a save the user declines: nothing is written.
    newAsset(newLibrary("New"), 1);
    CEventLog events{kDatabaseWriteStartedEventKind};
    CDatabase::save();
    EXPECT_EQ(mInterface.mUnreadableFiles, std::vector<std::string>{localPath()});
    EXPECT_EQ(events.count(kDatabaseWriteStartedEventKind), 0u);
    EXPECT_EQ(contentsOf(localPath()), damaged);
    EXPECT_TRUE(CDatabase::needsSaving());

    // Agreed: the new file goes in place and the unreadable one is kept beside it.
    mInterface.mReplaceUnreadable = true;
    ASSERT_TRUE(saveAndWait());
    EXPECT_EQ(contentsOf(localPath() + ".damaged"), damaged);
    EXPECT_EQ(mInterface.mUnreadableFiles.size(), 2u);
    ASSERT_TRUE(reloadAndWait());
    EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), 1u);

    // Once read, later saves ask nothing and keep no copy.
    newAsset(newLibrary("Later"), 2);
    ASSERT_TRUE(saveAndWait());
    EXPECT_EQ(mInterface.mUnreadableFiles.size(), 2u);
    EXPECT_EQ(contentsOf(localPath() + ".damaged"), damaged);
}

TEST_F(DatabaseDamage, FilesWithoutADatabaseRootFailToLoad)
{
    struct SCase
    {
        const char* mName;
        std::function<void(CArchive&)> mFill;
    };
    const SCase cases[] = {
        {"empty root", [](CArchive&) {}},
        {"foreign keys only",
         [](CArchive& archive) {
             archive.getRootDictionary().setString(CString("CFBundleName"), CString("x"));
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        fs::create_directories(sDataHome() + "/Halcyra");
        fs::remove(localPath());
        writeArchive(localPath(), c.mFill);
        CLogCapture capture;
        EXPECT_FALSE(reloadAndWait());
        EXPECT_NE(capture.take().find("The file holds no media database."), std::string::npos);
    }
}

TEST_F(DatabaseDamage, LeftoversOfKilledSavesGoUnlessALiveWriterHoldsThem)
{
    saveLibraryOf(3);
    std::string folder = sDataHome() + "/Halcyra";
    const std::string stale[] = {".Asset Database.hydb.Ab3dE6gH9jK1", ".Asset Database.hydb.000000000000"};
    for (const std::string& name : stale)
        sWriteBytes(folder + "/" + name, "bplist00 half written");
    // Names that only look alike, and a file another save holds locked right now.
    const std::string kept[] = {".Asset Database.hydb.short", ".Asset Database.hydb.Ab3dE6gH9jK1-x",
                                ".Other.hydb.Ab3dE6gH9jK1", ".Asset Database.hydb.LiveWriter00"};
    for (const std::string& name : kept)
        sWriteBytes(folder + "/" + name, "x");
    int held = ::open((folder + "/" + kept[3]).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // At start-up.
    ASSERT_TRUE(reloadAndWait());
    std::vector<std::string> left = sTemporaryFilesBesideLocalFile();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{".Asset Database.hydb.Ab3dE6gH9jK1-x",
                                        ".Asset Database.hydb.LiveWriter00", ".Asset Database.hydb.short"}));

    // At the next save, once the writer is gone.
    ::close(held);
    sWriteBytes(folder + "/" + stale[0], "again");
    newAsset(CDatabase::getMediaAssetLibraryAtIndex(0), 4);
    ASSERT_TRUE(saveAndWait());
    left = sTemporaryFilesBesideLocalFile();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".Asset Database.hydb.Ab3dE6gH9jK1-x",
                                              ".Asset Database.hydb.short"}));
    EXPECT_TRUE(fs::exists(folder + "/.Other.hydb.Ab3dE6gH9jK1"));
}

// Saves the local database again and again, for the parent to kill at any moment; started as a child
// process of the test below (whose data folder it inherits, so it keeps no fixture), never on its own.
TEST(DatabaseSaveChild, DISABLED_SavesForEverUntilKilled)
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString("Field Recordings"));
    dictionary.setString(CString("locationPath"), CString("/nonexistent/Field Recordings"));
    CMediaAssetLibrary* library = CDatabase::newMediaAssetLibrary(dictionary, 0);
    for (int number = 0; number < 600; number++)
        Database::newAsset(library, number);
    for (;;) {
        library->setModified(true);
        CDatabase::save();
        CDatabase::waitUntilIdle();
    }
}

TEST_F(DatabaseDamage, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole)
{
    saveLibraryOf(300);
    std::string executable = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=DatabaseSaveChild.DISABLED_SavesForEverUntilKilled";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay(200, 1200);
    // The child is given this run's environment without its sharding: in a shard the one filtered test
    // may fall to another shard, and the child would then exit at once having saved nothing.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; entry++) {
        std::string_view variable(*entry);
        if (!variable.starts_with("GTEST_SHARD_INDEX=") && !variable.starts_with("GTEST_TOTAL_SHARDS=") &&
            !variable.starts_with("GTEST_SHARD_STATUS_FILE="))
            variables.emplace_back(variable);
    }
    std::vector<char*> childEnvironment;
    for (std::string& variable : variables)
        childEnvironment.push_back(variable.data());
    childEnvironment.push_back(nullptr);
    constexpr int kKills = 8;
    size_t mostLeftovers = 0;
    for (int kill = 0; kill < kKills; kill++) {
        char* arguments[] = {executable.data(), filter.data(), disabled.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, executable.c_str(), nullptr, nullptr, arguments, childEnvironment.data()),
                  0);
        // The moment of the kill is what is under test: anywhere in the child's stream of saves.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        mostLeftovers = std::max(mostLeftovers, sTemporaryFilesBesideLocalFile().size());
        SCOPED_TRACE("kill " + std::to_string(kill));
        ASSERT_TRUE(reloadAndWait());
        UInt32 assets = CDatabase::getTotalNumMediaAssets();
        EXPECT_TRUE((assets == 300u) || (assets == 600u)) << assets;
    }
    // Each start-up cleared what the kill before it left.
    EXPECT_LE(mostLeftovers, 1u);
    EXPECT_TRUE(sTemporaryFilesBesideLocalFile().empty());
}

} // namespace
