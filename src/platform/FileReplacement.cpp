#include "platform/FileReplacement.h"

#include "platform/RandomBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void sSplitPath(const std::string& path, std::string& folder, std::string& name)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = (slash == 0) ? std::string("/") : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// Keeps the temporary name within the 255 bytes of a file name, cut on a UTF-8 character boundary.
std::string sShortenedName(const std::string& name, size_t maximumLength)
{
    if (name.size() <= maximumLength)
        return name;
    size_t length = maximumLength;
    while ((length > 0) && ((static_cast<unsigned char>(name[length]) & 0xC0) == 0x80))
        length--;
    return name.substr(0, length);
}

const char kCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr size_t kRandomLength = 12;

// "." + the target's name (shortened so that the whole name fits) + "." + tag. A name that starts with "_"
// gets a second dot in front: "._<name>" is the resource-fork sidecar of another file
// (ResourceForkSidecar.h), and a file of that name could have no fork of its own to bring along when it takes
// its target's place.
std::string sTemporaryNamePrefix(const std::string& name, const std::string& tag = std::string())
{
    std::string lead = (!name.empty() && (name[0] == '_')) ? ".." : ".";
    return lead + sShortenedName(name, 255 - lead.size() - 1 - tag.size() - kRandomLength) + "." + tag;
}

// What the temporary file of an output being written carries after its target's name: one left behind by
// a run that was killed says what it was.
const char kPartialFileTag[] = "partial-";

// A new file named prefix + random characters, opened exclusively; see makeTemporaryFileBeside.
bool sMakeTemporaryFile(const std::string& prefix, std::string& temporaryPath, int& error,
                        int* lockDescriptor)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        unsigned char random[kRandomLength];
        error = getRandomBytes(random, sizeof(random));
        if (error != 0)
            return false;
        std::string path = prefix;
        for (unsigned char byte : random)
            path += kCharacters[byte % 62];
        int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            if (lockDescriptor != nullptr) {
                if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
                    // Someone else's cleaner took it in the moment between: try another name.
                    ::close(descriptor);
                    continue;
                }
                *lockDescriptor = descriptor;
            } else
                ::close(descriptor);
            temporaryPath = path;
            error = 0;
            return true;
        }
        if (errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    error = EEXIST;
    return false;
}

} // namespace

bool makeTemporaryFileBeside(const std::string& targetPath, std::string& temporaryPath, int& error,
                             int* lockDescriptor)
{
    std::string folder;
    std::string name;
    sSplitPath(targetPath, folder, name);
    return sMakeTemporaryFile(folder + "/" + sTemporaryNamePrefix(name), temporaryPath, error,
                              lockDescriptor);
}

bool makePartialFileBeside(const std::string& targetPath, std::string& temporaryPath, int& error,
                           int* lockDescriptor)
{
    std::string folder;
    std::string name;
    sSplitPath(targetPath, folder, name);
    return sMakeTemporaryFile(folder + "/" + sTemporaryNamePrefix(name, kPartialFileTag), temporaryPath,
                              error, lockDescriptor);
}

bool makeTemporaryFileWithPrefixBeside(const std::string& targetPath, const std::string& namePrefix,
                                       std::string& temporaryPath, int& error)
{
    std::string folder;
    std::string name;
    sSplitPath(targetPath, folder, name);
    return sMakeTemporaryFile(folder + "/" + sShortenedName(namePrefix, 255 - kRandomLength), temporaryPath,
                              error, nullptr);
}

bool setCreatedFilePermissions(const std::string& path, int& error)
{
    // The mask is read where the kernel shows it: umask(2) could only read it by changing it, for every
    // thread at once.
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof(line), status) != nullptr) {
            unsigned int value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(status);
    }
    if (::chmod(path.c_str(), 0644 & ~mask) != 0) {
        error = errno;
        return false;
    }
    error = 0;
    return true;
}

bool takeReplacedFilePermissions(int descriptor, const std::string& targetPath, bool& replacing, int& error)
{
    error = 0;
    struct stat status;
    replacing = (::stat(targetPath.c_str(), &status) == 0) && S_ISREG(status.st_mode);
    if (replacing && (::fchmod(descriptor, (status.st_mode & 0777) | S_IWUSR) != 0)) {
        error = errno;
        return false;
    }
    return true;
}

bool replaceFileWithTemporaryFile(const std::string& temporaryPath, const std::string& targetPath, int& error)
{
    error = 0;
    int descriptor = ::open(temporaryPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        error = errno;
    else {
        struct stat status;
        if (::fsync(descriptor) != 0)
            error = errno;
        else if ((::stat(targetPath.c_str(), &status) == 0) &&
                 (::fchmod(descriptor, status.st_mode & 07777) != 0))
            error = errno;
        ::close(descriptor);
    }
    if ((error == 0) && (::rename(temporaryPath.c_str(), targetPath.c_str()) != 0))
        error = errno;
    if (error != 0) {
        ::unlink(temporaryPath.c_str());
        return false;
    }

    syncFolderOf(targetPath);
    return true;
}

void syncFolderOf(const std::string& path)
{
    std::string folder;
    std::string name;
    sSplitPath(path, folder, name);
    int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        (void)::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
}

namespace {

int sRemoveStaleFiles(const std::string& targetPath, const std::string& tag)
{
    std::string folder;
    std::string name;
    sSplitPath(targetPath, folder, name);
    std::string prefix = sTemporaryNamePrefix(name, tag);
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        std::string entryName(entry->d_name);
        if ((entryName.size() != prefix.size() + kRandomLength) ||
            (entryName.compare(0, prefix.size(), prefix) != 0) ||
            (entryName.find_first_not_of(kCharacters, prefix.size()) != std::string::npos))
            continue;
        std::string path = folder + "/" + entryName;
        int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0)
            continue;
        struct stat status;
        // A lock that can be taken belongs to nobody: its writer is gone. The file is unlinked while the
        // lock is held, so a writer can't take it in between.
        if ((::fstat(descriptor, &status) == 0) && S_ISREG(status.st_mode) &&
            (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) && (::unlink(path.c_str()) == 0))
            removed++;
        ::close(descriptor);
    }
    ::closedir(directory);
    return removed;
}

} // namespace

int removeStaleTemporaryFiles(const std::string& targetPath)
{
    return sRemoveStaleFiles(targetPath, std::string());
}

int removeStalePartialFiles(const std::string& targetPath)
{
    return sRemoveStaleFiles(targetPath, kPartialFileTag);
}

void releaseTemporaryFileLock(int lockDescriptor)
{
    if (lockDescriptor >= 0)
        ::close(lockDescriptor);
}

namespace {

RemovedFileCloseHook& sRemovedFileCloseHook()
{
    static RemovedFileCloseHook hook;
    return hook;
}

// The closes of files that ran out of space that have not returned yet, counted by the device of their
// disk. Never destroyed: a close may still be under way on its thread while the program ends.
struct SSpaceCloses
{
    std::mutex mMutex;
    std::map<dev_t, int> mUnderWay;
};

SSpaceCloses& sSpaceCloses()
{
    static SSpaceCloses* closes = new SSpaceCloses;
    return *closes;
}

void sCountSpaceClose(dev_t device, int change)
{
    SSpaceCloses& closes = sSpaceCloses();
    std::lock_guard<std::mutex> lock(closes.mMutex);
    if ((closes.mUnderWay[device] += change) <= 0)
        closes.mUnderWay.erase(device);
}

// Closes the descriptor on a thread of its own; a close counted against its disk (countedDevice) is
// uncounted once it has returned.
void sCloseAside(int descriptor, const dev_t* countedDevice)
{
    RemovedFileCloseHook hook = sRemovedFileCloseHook();
    const bool counted = countedDevice != nullptr;
    const dev_t device = counted ? *countedDevice : dev_t(0);
    auto close = [descriptor, counted, device] {
        ::close(descriptor);
        if (counted)
            sCountSpaceClose(device, -1);
    };
    try {
        std::thread([close, hook = std::move(hook)] {
            if (hook)
                hook(close);
            else
                close();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: closed here, waiting as it must.
        close();
    }
}

} // namespace

void closeRemovedFileInBackground(int descriptor)
{
    if (descriptor >= 0)
        sCloseAside(descriptor, nullptr);
}

void closeRemovedFileAfterFailure(int descriptor, int error)
{
    if ((error != ENOSPC) && (error != EDQUOT)) {
        closeRemovedFileInBackground(descriptor);
        return;
    }
    if (descriptor < 0)
        return;
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        // Its disk can't be told: closed here, so that its room is back before anything else is written.
        ::close(descriptor);
        return;
    }
    // Counted before its thread starts, so that the next file never finds the disk free of it too early.
    sCountSpaceClose(status.st_dev, 1);
    sCloseAside(descriptor, &status.st_dev);
}

bool isRemovedFileSpaceComingBack(const std::string& path)
{
    SSpaceCloses& closes = sSpaceCloses();
    {
        std::lock_guard<std::mutex> lock(closes.mMutex);
        if (closes.mUnderWay.empty())
            return false;
    }
    // A file or folder not made yet is to go on the disk of the nearest folder above it that exists.
    std::string existing = path;
    struct stat status;
    while (::stat(existing.c_str(), &status) != 0) {
        const size_t slash = existing.find_last_of('/');
        // Nothing to tell its disk by: the close under way may be on it.
        if ((slash == std::string::npos) || (existing == "/"))
            return true;
        existing = (slash == 0) ? std::string("/") : existing.substr(0, slash);
    }
    std::lock_guard<std::mutex> lock(closes.mMutex);
    return closes.mUnderWay.count(status.st_dev) > 0;
}

void setRemovedFileCloseHook(RemovedFileCloseHook hook)
{
    sRemovedFileCloseHook() = std::move(hook);
}

bool keepFileAsideUnderFreeName(const std::string& path, const std::string& copyPath, std::string& keptPath,
                                int& error)
{
    error = 0;
    keptPath.clear();
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return true;
        error = errno;
        return false;
    }
    // link(2) never replaces what is there, so a name taken in the meantime is simply passed over.
    for (unsigned number = 1; number < 10000; number++) {
        std::string candidate = (number == 1) ? copyPath : copyPath + "-" + std::to_string(number);
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            keptPath = candidate;
            return true;
        }
        if (errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    error = EEXIST;
    return false;
}

void removeTemporaryFile(const std::string& temporaryPath)
{
    if (!temporaryPath.empty())
        ::unlink(temporaryPath.c_str());
}

} // namespace platform
