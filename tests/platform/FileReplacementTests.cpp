// Replacing a file whole through a temporary file beside it, and hearing of mounts.
#include "../HeldRemovedFileClose.h"
#include "../SmallFileSystem.h"
#include "../WaitUntil.h"

#include "platform/FileReplacement.h"
#include "platform/MainLoop.h"
#include "platform/MountWatcher.h"
#include "platform/ResourceForkSidecar.h"
#include "platform/SlicedFileCopy.h"

#include "../FileBytes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileReplacement : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string((base != nullptr) && (*base != 0) ? base : "/tmp") + "/brindlewood-replace-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(mFolder, error);
    }

    std::string pathOf(const std::string& name) const { return mFolder + "/" + name; }
    static void write(const std::string& path, const std::string& bytes)
    {
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream << bytes;
    }
    static std::string read(const std::string& path) { return testfiles::sFileBytes(path); }
    size_t entryCount() const
    {
        return size_t(std::distance(std::filesystem::directory_iterator(mFolder),
                                    std::filesystem::directory_iterator()));
    }

    std::string mFolder;
};

TEST_F(FileReplacement, TemporaryFilesAreNewPrivateAndBesideTheTarget)
{
    std::string target = pathOf("Asset Database.hydb");
    std::string first;
    std::string second;
    int error = -1;
    ASSERT_TRUE(platform::makeTemporaryFileBeside(target, first, error));
    EXPECT_EQ(error, 0);
    ASSERT_TRUE(platform::makeTemporaryFileBeside(target, second, error));

    EXPECT_NE(first, second);
    EXPECT_EQ(std::filesystem::path(first).parent_path(), std::filesystem::path(mFolder));
    EXPECT_EQ(std::filesystem::path(first).filename().string().rfind(".Asset Database.hydb.", 0), 0u);
    struct stat status;
    ASSERT_EQ(::stat(first.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 0);
}

TEST_F(FileReplacement, TemporaryFilesOfAGivenStemAreNewPrivateAndGetTheCreatedFileModeWhenAsked)
{
    std::string target = pathOf("Mix.brcf");
    // A name someone planted in advance, even the bare stem as a link, is never used.
    ASSERT_EQ(::symlink(pathOf("elsewhere").c_str(), pathOf(".tempSave").c_str()), 0);
    std::string first;
    std::string second;
    int error = -1;
    ASSERT_TRUE(platform::makeTemporaryFileWithPrefixBeside(target, ".tempSave", first, error));
    ASSERT_TRUE(platform::makeTemporaryFileWithPrefixBeside(target, ".tempSave", second, error));
    EXPECT_NE(first, second);
    std::string name = std::filesystem::path(first).filename().string();
    EXPECT_EQ(name.rfind(".tempSave", 0), 0u);
    EXPECT_EQ(name.size(), std::string(".tempSave").size() + 12);
    EXPECT_EQ(std::filesystem::path(first).parent_path(), std::filesystem::path(mFolder));
    EXPECT_FALSE(std::filesystem::exists(pathOf("elsewhere")));
    struct stat status;
    ASSERT_EQ(::lstat(first.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    mode_t previousMask = ::umask(027);
    bool changed = platform::setCreatedFilePermissions(first, error);
    ::umask(previousMask);
    ASSERT_TRUE(changed);
    ASSERT_EQ(::stat(first.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    previousMask = ::umask(002);
    changed = platform::setCreatedFilePermissions(first, error);
    ::umask(previousMask);
    ASSERT_TRUE(changed);
    ASSERT_EQ(::stat(first.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(FileReplacement, LongNamesAreCutOnACharacterBoundary)
{
    std::string name;
    while (name.size() < 250)
        name += "\xC3\xA9"; // é
    std::string temporary;
    int error = 0;
    ASSERT_TRUE(platform::makeTemporaryFileBeside(pathOf(name), temporary, error)) << error;
    std::string temporaryName = std::filesystem::path(temporary).filename().string();
    EXPECT_LE(temporaryName.size(), 255u);
    // The random tail follows whole characters of the name.
    size_t dot = temporaryName.rfind('.');
    ASSERT_NE(dot, std::string::npos);
    EXPECT_EQ((dot - 1) % 2, 0u);
}

TEST_F(FileReplacement, PartialFilesAreHiddenSayWhatTheyAreAndOnlyTheAbandonedOnesAreRemoved)
{
    std::string target = pathOf("Rain.wav");
    write(target, "old");
    std::string held;
    std::string abandoned;
    int heldLock = -1;
    int abandonedLock = -1;
    int error = -1;
    ASSERT_TRUE(platform::makePartialFileBeside(target, held, error, &heldLock)) << error;
    ASSERT_TRUE(platform::makePartialFileBeside(target, abandoned, error, &abandonedLock)) << error;
    std::string name = std::filesystem::path(held).filename().string();
    EXPECT_EQ(name.rfind(".Rain.wav.partial-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string(".Rain.wav.partial-").size() + 12);
    // A plain temporary file of the same target is not a partial output, and the other way round.
    std::string plain;
    ASSERT_TRUE(platform::makeTemporaryFileBeside(target, plain, error));

    // The writer of the second one is gone: its lock went with it.
    platform::releaseTemporaryFileLock(abandonedLock);
    EXPECT_EQ(platform::removeStalePartialFiles(target), 1);
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_FALSE(std::filesystem::exists(abandoned));
    EXPECT_TRUE(std::filesystem::exists(plain));
    EXPECT_EQ(read(target), "old");
    platform::releaseTemporaryFileLock(heldLock);

    // Long names leave room for the tag and the random tail.
    std::string longName(250, 'a');
    std::string partial;
    ASSERT_TRUE(platform::makePartialFileBeside(pathOf(longName), partial, error)) << error;
    EXPECT_LE(std::filesystem::path(partial).filename().string().size(), 255u);
    EXPECT_NE(std::filesystem::path(partial).filename().string().find(".partial-"), std::string::npos);
}

TEST_F(FileReplacement, ATemporaryFileIsNeverNamedAsAResourceForkSidecar)
{
    // "._<name>" is another file's resource fork: a file written under such a name could have no fork of
    // its own, and its target's fork would be lost when it takes the target's place.
    for (const char* target : {"_Rain.sd2", "Rain.sd2"}) {
        SCOPED_TRACE(target);
        std::string partial;
        std::string temporary;
        int error = -1;
        ASSERT_TRUE(platform::makePartialFileBeside(pathOf(target), partial, error)) << error;
        ASSERT_TRUE(platform::makeTemporaryFileBeside(pathOf(target), temporary, error)) << error;
        for (const std::string& path : {partial, temporary}) {
            std::string name = std::filesystem::path(path).filename().string();
            EXPECT_EQ(name[0], '.') << name;
            EXPECT_FALSE(platform::getResourceForkSidecarPath(path).empty()) << name;
            EXPECT_NE(name.find(target), std::string::npos) << name;
        }
        // Those a killed writer left are found all the same.
        EXPECT_EQ(platform::removeStalePartialFiles(pathOf(target)), 1);
        EXPECT_EQ(platform::removeStaleTemporaryFiles(pathOf(target)), 1);
    }
}

TEST_F(FileReplacement, ReplacesTheTargetWholeAndKeepsItsPermissions)
{
    std::string target = pathOf("db");
    write(target, "old contents");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

    // A reader that mapped the old file keeps reading the old bytes.
    int oldDescriptor = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(oldDescriptor, 0);
    void* mapped = ::mmap(nullptr, 12, PROT_READ, MAP_PRIVATE, oldDescriptor, 0);
    ASSERT_NE(mapped, MAP_FAILED);

    std::string temporary;
    int error = 0;
    ASSERT_TRUE(platform::makeTemporaryFileBeside(target, temporary, error));
    write(temporary, "new contents, longer");
    ASSERT_TRUE(platform::replaceFileWithTemporaryFile(temporary, target, error)) << error;

    EXPECT_EQ(read(target), "new contents, longer");
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(entryCount(), 1u);
    struct stat status;
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(std::string(static_cast<const char*>(mapped), 12), "old contents");
    ::munmap(mapped, 12);
    ::close(oldDescriptor);
}

TEST_F(FileReplacement, ANewTargetIsMadeFromTheTemporaryFile)
{
    std::string target = pathOf("new");
    std::string temporary;
    int error = 0;
    ASSERT_TRUE(platform::makeTemporaryFileBeside(target, temporary, error));
    write(temporary, "contents");
    ASSERT_TRUE(platform::replaceFileWithTemporaryFile(temporary, target, error));
    EXPECT_EQ(read(target), "contents");
    EXPECT_EQ(entryCount(), 1u);
}

TEST_F(FileReplacement, AFailedReplacementLeavesTheTargetAndRemovesTheTemporaryFile)
{
    // A folder in the target's place can't be replaced by a file.
    std::string target = pathOf("folder");
    std::filesystem::create_directory(target);
    write(target + "/inside", "kept");
    std::string temporary;
    int error = 0;
    ASSERT_TRUE(platform::makeTemporaryFileBeside(target, temporary, error));
    write(temporary, "contents");

    EXPECT_FALSE(platform::replaceFileWithTemporaryFile(temporary, target, error));
    EXPECT_NE(error, 0);
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(read(target + "/inside"), "kept");

    // A temporary file that vanished is a failure too, and the target stays.
    std::string file = pathOf("file");
    write(file, "kept");
    EXPECT_FALSE(platform::replaceFileWithTemporaryFile(pathOf(".file.gone"), file, error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(read(file), "kept");
}

// A copy read whole still waits for the disk a slice at a time before it replaces anything, so that Stop
// pressed while a slow disk writes its last part keeps the file it was to replace; a copy in one call
// (a count meaning "all") is placed at once.
TEST_F(FileReplacement, ACopyReplacesItsTargetOnlyOnceItsLastSliceIsOnTheDisk)
{
    constexpr uint64_t kSlice = 64 * 1024;
    const std::string source = pathOf("source");
    write(source, std::string(3 * kSlice, 'n'));
    const struct
    {
        const char* mName;
        bool mStopWhileFlushing;
    } cases[] = {{"flushed to the end", false}, {"stopped while flushing", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string target = pathOf("target");
        write(target, "older");
        platform::SlicedFileCopy copy;
        int error = 0;
        ASSERT_TRUE(copy.begin(source.c_str(), target.c_str(),
                               platform::SlicedFileCopy::EPermissions::kSource, error));
        int calls = 0;
        while ((copy.getBytesCopied() < 3 * kSlice) || (calls < 4)) {
            ASSERT_TRUE(copy.copySlice(kSlice, error)) << error;
            calls++;
            ASSERT_LT(calls, 100);
        }
        // Read to its end, its first slice waited for: not yet in place.
        EXPECT_FALSE(copy.isComplete());
        EXPECT_TRUE(read(target) == "older") << "the target was replaced";
        if (c.mStopWhileFlushing) {
            copy.abandon();
            EXPECT_TRUE(read(target) == "older") << "the target was replaced";
            EXPECT_EQ(entryCount(), 2u);
            continue;
        }
        while (!copy.isComplete()) {
            ASSERT_TRUE(copy.copySlice(kSlice, error)) << error;
            ASSERT_LT(++calls, 100);
        }
        EXPECT_EQ(calls, 6);
        EXPECT_TRUE(read(target) == std::string(3 * kSlice, 'n')) << "the target is not the copy";
        EXPECT_EQ(entryCount(), 2u);
    }

    const std::string whole = pathOf("whole");
    platform::SlicedFileCopy copy;
    int error = 0;
    ASSERT_TRUE(
        copy.begin(source.c_str(), whole.c_str(), platform::SlicedFileCopy::EPermissions::kSource, error));
    ASSERT_TRUE(copy.copySlice(UINT64_MAX, error)) << error;
    EXPECT_TRUE(copy.isComplete());
    EXPECT_TRUE(read(whole) == std::string(3 * kSlice, 'n')) << "the target is not the copy";
}

// A removed file holds its room until its last close, which may wait seconds for the disk and is made aside.
// One that ran out of space is counted against its disk until that close returns, so that the next file
// written there can wait for the room; one removed for another reason, or on another disk, holds nothing up.
TEST_F(FileReplacement, AFileThatRanOutOfSpaceHoldsItsDiskUntilItsCloseAsideIsDone)
{
    const struct
    {
        const char* mName;
        int mError;
        bool mHoldsItsDisk;
    } cases[] = {
        {"no space left", ENOSPC, true},
        {"over the quota", EDQUOT, true},
        {"a write that failed otherwise", EIO, false},
        {"stopped", 0, false},
    };
    const std::string small = pathOf("small");
    std::filesystem::create_directory(small);
    CSmallFileSystem disk(small, 64 * 1024);
    ASSERT_TRUE(disk.isMounted());
    // Fills the disk with a new file; answers its descriptor and how much it took.
    auto fill = [](const std::string& path, ssize_t& filled) {
        int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_GE(descriptor, 0) << path;
        char page[4096] = {};
        filled = 0;
        for (ssize_t written; (written = ::write(descriptor, page, sizeof(page))) > 0;)
            filled += written;
        EXPECT_EQ(errno, ENOSPC);
        return descriptor;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        ssize_t filled = 0;
        const int descriptor = fill(small + "/partial", filled);
        ASSERT_GE(descriptor, 0);
        ASSERT_GT(filled, 0);
        ASSERT_EQ(::unlink((small + "/partial").c_str()), 0);
        {
            CHeldRemovedFileClose slowDisk;
            platform::closeRemovedFileAfterFailure(descriptor, c.mError);
            EXPECT_TRUE(slowDisk.waitUntilBegun(1));
            EXPECT_EQ(slowDisk.finished(), 0) << "the close waited for the disk";
            EXPECT_EQ(platform::isRemovedFileSpaceComingBack(small + "/next.wav"), c.mHoldsItsDisk);
            // A folder the next file is to be made in.
            EXPECT_EQ(platform::isRemovedFileSpaceComingBack(small + "/new folder/next.wav"),
                      c.mHoldsItsDisk);
            EXPECT_FALSE(platform::isRemovedFileSpaceComingBack(pathOf("next.wav"))) << "another disk";
            slowDisk.letFinish();
            EXPECT_TRUE(slowDisk.waitUntilFinished());
            EXPECT_FALSE(platform::isRemovedFileSpaceComingBack(small));
        }
        // The room is back: the next file takes as much.
        ssize_t refilled = 0;
        const int next = fill(small + "/next.wav", refilled);
        ::close(next);
        ::unlink((small + "/next.wav").c_str());
        EXPECT_EQ(refilled, filled);
    }
}

TEST_F(FileReplacement, NoTemporaryFileInAFolderThatIsMissing)
{
    std::string temporary;
    int error = 0;
    EXPECT_FALSE(platform::makeTemporaryFileBeside(pathOf("missing/db"), temporary, error));
    EXPECT_EQ(error, ENOENT);
}

TEST_F(FileReplacement, FilesKeptAsideNeverReplaceOneKeptBefore)
{
    write(pathOf("db"), "first");
    // Names taken already, one of them by something that is no copy at all.
    write(pathOf("db.damaged"), "kept before");
    write(pathOf("db.damaged-3"), "unrelated");
    const char* expected[] = {"db.damaged-2", "db.damaged-4", "db.damaged-5"};
    for (const char* name : expected) {
        SCOPED_TRACE(name);
        std::string kept;
        int error = -1;
        ASSERT_TRUE(platform::keepFileAsideUnderFreeName(pathOf("db"), pathOf("db.damaged"), kept, error));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(kept, pathOf(name));
        EXPECT_EQ(read(kept), "first");
    }
    EXPECT_EQ(read(pathOf("db.damaged")), "kept before");
    EXPECT_EQ(read(pathOf("db.damaged-3")), "unrelated");

    // Nothing to keep, and a folder that can't take the name.
    std::string kept = "x";
    int error = -1;
    EXPECT_TRUE(platform::keepFileAsideUnderFreeName(pathOf("none"), pathOf("none.damaged"), kept, error));
    EXPECT_TRUE(kept.empty());
    EXPECT_FALSE(
        platform::keepFileAsideUnderFreeName(pathOf("db"), pathOf("missing/db.damaged"), kept, error));
    EXPECT_EQ(error, ENOENT);
}

using MountWatcher = FileReplacement;

std::unique_ptr<QCoreApplication> sMakeApplication()
{
    static int sArgumentCount = 1;
    static char sName[] = "platform_tests";
    static char* sArguments[] = {sName, nullptr};
    return std::make_unique<QCoreApplication>(sArgumentCount, sArguments);
}

void sCount(void* userData)
{
    ++*static_cast<int*>(userData);
}

TEST_F(MountWatcher, MountsAndUnmountsReachTheWatcherOnTheMainLoop)
{
    // A mount namespace of this process's own, so that the mounts reach nobody else.
    if ((::unshare(CLONE_NEWNS) != 0) || (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0))
        GTEST_SKIP() << "mounting needs a mount namespace of its own";

    // Changes made outside can still be told here: a mount that another test had made when this namespace
    // was copied is taken out of it when that test removes its folder. So the test counts from before each
    // change of its own, and bounds the calls: a mark that stayed on would call the procedure on every pass
    // of the loop, thousands of times in these tenths of a second.
    constexpr int kAtMostFromOutside = 10;
    auto application = sMakeApplication();
    int changes = 0;
    platform::CMountWatcher watcher(sCount, &changes);
    ASSERT_TRUE(watcher.isWatching());
    platform::runMainLoopUntil([] { return false; }, 0.2);
    EXPECT_LE(changes, kAtMostFromOutside);

    std::string mountPoint = pathOf("volume");
    std::filesystem::create_directory(mountPoint);
    const int beforeMount = changes;
    ASSERT_EQ(::mount("none", mountPoint.c_str(), "tmpfs", 0, nullptr), 0);
    EXPECT_TRUE(
        platform::runMainLoopUntil([&] { return changes > beforeMount; }, testwait::kDefaultTimeoutSeconds));
    platform::runMainLoopUntil([] { return false; }, 0.2);
    EXPECT_LE(changes - beforeMount, kAtMostFromOutside);

    const int beforeUnmount = changes;
    ASSERT_EQ(::umount(mountPoint.c_str()), 0);
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return changes > beforeUnmount; },
                                           testwait::kDefaultTimeoutSeconds));
}

TEST_F(MountWatcher, AWatcherWithoutAMountTableStaysSilent)
{
    auto application = sMakeApplication();
    platform::CMountWatcher::setMountTablePath(pathOf("no-such-table").c_str());
    int changes = 0;
    platform::CMountWatcher watcher(sCount, &changes);
    platform::CMountWatcher::setMountTablePath("/proc/self/mountinfo");
    EXPECT_FALSE(watcher.isWatching());
    platform::runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(changes, 0);
}

} // namespace
