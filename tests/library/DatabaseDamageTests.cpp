// The database file is the user's whole library: a file that can't be read is never replaced unasked,
// saves killed at any moment leave the old or the new file whole, and what they leave behind is cleared.
#include "DatabaseTestSupport.h"

#include "platform/FileReplacement.h"

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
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
};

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
    constexpr int kKills = 8;
    size_t mostLeftovers = 0;
    for (int kill = 0; kill < kKills; kill++) {
        char* arguments[] = {executable.data(), filter.data(), disabled.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, executable.c_str(), nullptr, nullptr, arguments, environ), 0);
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
