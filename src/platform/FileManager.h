// File-manager services over POSIX: listing the entries of a folder and copying a file safely over
// another. Paths are UTF-8 texts; errors are answered as error numbers, read once right after the call
// that failed.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class EFolderEntryKind {
    kFolder,  // a directory (never followed through a symbolic link)
    kFile,    // anything else: files, symbolic links, devices, sockets
    kUnknown, // the entry's type couldn't be read (it vanished while being listed)
};

struct SFolderEntry
{
    std::string mName;
    EFolderEntryKind mKind;
};

// Appends every entry directly inside the folder, hidden ones included, "." and ".." left out, in the
// order the file system gives them. On failure answers false with the error number and leaves entries as
// they were.
bool listFolder(const char* path, std::vector<SFolderEntry>& entries, int& error);

// Copies the source file to the target path. The copy is written to a hidden partial file beside the
// target (see makePartialFileBeside), flushed, given the source's permission bits and times, and only then
// renamed over the target, so an existing target is replaced whole or not at all. A symbolic link is
// copied as a link; a folder gives EISDIR and any other kind of file (pipe, device, socket) EINVAL. On
// failure answers false with the error number; the temporary file is removed and the target is left as
// it was.
bool copyFile(const char* sourcePath, const char* targetPath, int& error);

} // namespace platform
