/*
 * Lists a folder's entries with their kinds, and copies a file by driving a SlicedFileCopy from
 * begin through a single copySlice call.
 */
#include "platform/FileManager.h"

#include "platform/SlicedFileCopy.h"

#include <cerrno>
#include <cstdint>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool listFolder(const char* path, std::vector<SFolderEntry>& entries, int& error)
{
    int descriptor = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        return false;
    }
    // From here on the stream owns the descriptor and closedir closes it; only when this call
    // fails must it be closed directly.
    DIR* folder = ::fdopendir(descriptor);
    if (folder == nullptr) {
        error = errno;
        ::close(descriptor);
        return false;
    }

    // Gathered apart, so that a failure halfway leaves the caller's entries untouched.
    std::vector<SFolderEntry> listed;
    for (;;) {
        // readdir answers null both at the end and on an error; only an errno cleared before each
        // call tells them apart.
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
        // A symbolic link counts as a file, even one to a folder; the fallback below agrees by not
        // following links.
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

    // Appended, so entries the caller already had are kept.
    entries.insert(entries.end(), listed.begin(), listed.end());
    error = 0;
    return true;
}

bool copyFile(const char* sourcePath, const char* targetPath, int& error)
{
    SlicedFileCopy copy;
    // The slice is copied only if begin succeeds.
    return copy.begin(sourcePath, targetPath, SlicedFileCopy::EPermissions::kSource, error) &&
           copy.copySlice(UINT64_MAX, error);
}

} // namespace platform
