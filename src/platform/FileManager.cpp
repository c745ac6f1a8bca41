#include "platform/FileManager.h"

#include "platform/FileDescriptors.h"
#include "platform/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool sWriteAll(int descriptor, const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t written = ::write(descriptor, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

// Copies everything from one descriptor to the other; false with errno set on failure.
bool sCopyContents(int source, int target)
{
    constexpr size_t kBufferSize = 256 * 1024;
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    for (;;) {
        ssize_t count = ::read(source, buffer.get(), kBufferSize);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            return true;
        if (!sWriteAll(target, buffer.get(), size_t(count)))
            return false;
    }
}

} // namespace

bool listFolder(const char* path, std::vector<SFolderEntry>& entries, int& error)
{
    int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        return false;
    }
    DIR* folder = ::fdopendir(descriptor);
    if (folder == nullptr) {
        error = errno;
        ::close(descriptor);
        return false;
    }

    std::vector<SFolderEntry> listed;
    for (;;) {
        errno = 0;
        struct dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            if (errno != 0) {
                error = errno;
                ::closedir(folder);
                return false;
            }
            break;
        }
        std::string name(entry->d_name);
        if ((name == ".") || (name == ".."))
            continue;

        EFolderEntryKind kind;
        if (entry->d_type == DT_DIR)
            kind = EFolderEntryKind::kFolder;
        else if (entry->d_type != DT_UNKNOWN)
            kind = EFolderEntryKind::kFile;
        else {
            // Some file systems don't give the type with the entry.
            struct stat status;
            if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                kind = EFolderEntryKind::kUnknown;
            else
                kind = S_ISDIR(status.st_mode) ? EFolderEntryKind::kFolder : EFolderEntryKind::kFile;
        }
        listed.push_back(SFolderEntry{std::move(name), kind});
    }
    ::closedir(folder);

    entries.insert(entries.end(), listed.begin(), listed.end());
    error = 0;
    return true;
}

namespace {

// Puts a copy of the symbolic link (the link itself, not what it points to) in place of the target.
bool sCopyLink(const char* sourcePath, const std::string& targetPath, int& error)
{
    std::vector<char> linkTarget(PATH_MAX + 1);
    ssize_t length = ::readlink(sourcePath, linkTarget.data(), linkTarget.size());
    if (length < 0) {
        error = errno;
        return false;
    }
    if (size_t(length) >= linkTarget.size()) {
        error = ENAMETOOLONG;
        return false;
    }
    linkTarget[size_t(length)] = 0;

    // symlink(2) makes its name exclusively: draw unpredictable names until one is free.
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string temporaryPath;
        if (!makePartialFileBeside(targetPath, temporaryPath, error))
            return false;
        ::unlink(temporaryPath.c_str());
        if (::symlink(linkTarget.data(), temporaryPath.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            error = errno;
            return false;
        }
        if (::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
            error = errno;
            ::unlink(temporaryPath.c_str());
            return false;
        }
        error = 0;
        return true;
    }
    error = EEXIST;
    return false;
}

} // namespace

bool copyFile(const char* sourcePath, const char* targetPath, int& error)
{
    struct stat status;
    if (::lstat(sourcePath, &status) != 0) {
        error = errno;
        return false;
    }
    if (S_ISLNK(status.st_mode))
        return sCopyLink(sourcePath, targetPath, error);

    // Not blocking on open, so that a named pipe can't hold the copy up; only plain files are copied.
    int source = openFile(sourcePath, O_RDONLY | O_NONBLOCK, 0, false, error);
    if (source < 0)
        return false;
    if (::fstat(source, &status) != 0) {
        error = errno;
        ::close(source);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        ::close(source);
        return false;
    }

    // A hidden partial file that says what it is, held locked until it is renamed or removed: one left
    // by a killed run is never taken for a copy, and a cleaner can tell it from one being written.
    std::string temporaryPath;
    int target = -1;
    if (!makePartialFileBeside(targetPath, temporaryPath, error, &target)) {
        ::close(source);
        return false;
    }

    struct timespec times[2] = {status.st_atim, status.st_mtim};
    bool copied = sCopyContents(source, target) && (::fchmod(target, status.st_mode & 0777) == 0) &&
                  (::fsync(target) == 0) && (::futimens(target, times) == 0) &&
                  (::rename(temporaryPath.c_str(), targetPath) == 0);
    if (!copied) {
        error = errno;
        // Removed while still locked, so that no cleaner takes it in between.
        ::unlink(temporaryPath.c_str());
        releaseTemporaryFileLock(target);
        ::close(source);
        return false;
    }
    ::close(source);
    releaseTemporaryFileLock(target);
    error = 0;
    return true;
}

} // namespace platform
