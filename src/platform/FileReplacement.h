// Replacing a file whole: the new contents are written to a temporary file beside the target and moved
// over it with one rename only once they are on the disk, so that the target is always either the old
// file or the new one, never a part of either. Anyone who still has the old file open or mapped goes on
// reading the old contents.
//
// Paths are UTF-8 texts; errors are answered as error numbers, read once right after the call that failed.
#pragma once

#include <string>

namespace platform {

// Makes a new empty file in the target's folder with an unpredictable name ("." + the target's name + "."
// + random characters), opened exclusively (never an existing file or a symbolic link), readable and
// writable by the owner only. Answers false with the error number when no such file could be made.
bool makeTemporaryFileBeside(const std::string& targetPath, std::string& temporaryPath, int& error);

// Flushes the temporary file to the disk, gives it the target's permission bits when the target exists,
// renames it over the target and flushes the folder. On failure answers false with the error number,
// removes the temporary file and leaves the target as it was.
bool replaceFileWithTemporaryFile(const std::string& temporaryPath, const std::string& targetPath,
                                  int& error);

// Removes a temporary file that is not wanted after all; a missing file is no failure.
void removeTemporaryFile(const std::string& temporaryPath);

} // namespace platform
