// Replacing a file whole: the new contents are written to a temporary file beside the target and moved
// over it with one rename only once they are on the disk, so that the target is always either the old
// file or the new one, never a part of either. Anyone who still has the old file open or mapped goes on
// reading the old contents.
//
// Paths are UTF-8 texts; errors are answered as error numbers, read once right after the call that failed.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Makes a new empty file in the target's folder with an unpredictable name ("." + the target's name + "."
// + twelve random letters and digits), opened exclusively (never an existing file or a symbolic link),
// readable and writable by the owner only. Answers false with the error number when no such file could be
// made. With lockDescriptor, the file stays open under an exclusive lock (flock) whose descriptor the
// caller closes once the file has replaced the target or was removed: removeStaleTemporaryFiles leaves
// such a file alone for as long as its process lives.
bool makeTemporaryFileBeside(const std::string& targetPath, std::string& temporaryPath, int& error,
                             int* lockDescriptor = nullptr);

// The same for a new output or copy that is to take the target's place once it is whole: "." + the target's
// name + ".partial-" + twelve random letters and digits, so that a file a killed run left behind is hidden
// and says what it is. Locked as above with lockDescriptor.
bool makePartialFileBeside(const std::string& targetPath, std::string& temporaryPath, int& error,
                           int* lockDescriptor = nullptr);

// The same with a name of our own choosing: namePrefix followed by twelve random letters and digits, in the
// target's folder. For documents whose temporary files carry a fixed, recognisable stem.
bool makeTemporaryFileWithPrefixBeside(const std::string& targetPath, const std::string& namePrefix,
                                       std::string& temporaryPath, int& error);

// Removes the temporary files of the target's name pattern that a process killed while writing left
// behind: those that no live process holds locked. Only for targets whose writers all lock their
// temporary files (see makeTemporaryFileBeside). Answers how many were removed.
int removeStaleTemporaryFiles(const std::string& targetPath);

// The same for the partial files of the target (see makePartialFileBeside) that no live process holds.
int removeStalePartialFiles(const std::string& targetPath);

// Gives a temporary file the access bits of a file the program creates (0644 less the process's
// file-creation mask), for a target that does not exist yet: the temporary file itself was made private.
// Answers false with the error number.
bool setCreatedFilePermissions(const std::string& path, int& error);

// Gives the new file open at descriptor the permission bits of the file at targetPath that it is to take
// the place of, writable by the owner: replacing a locked file unlocks it. Answers in replacing whether
// there is such a plain file (nothing is changed when there is none), or false with the error number.
bool takeReplacedFilePermissions(int descriptor, const std::string& targetPath, bool& replacing, int& error);

// Flushes the temporary file to the disk, gives it the target's permission bits when the target exists,
// renames it over the target and flushes the folder. On failure answers false with the error number,
// removes the temporary file and leaves the target as it was.
bool replaceFileWithTemporaryFile(const std::string& temporaryPath, const std::string& targetPath,
                                  int& error);

// Flushes the folder that holds the file at path to the disk: a rename into it, or a new name in it, lasts a
// power cut only once the folder is written too. Nothing is reported: the file's own contents are on the
// disk already, and a folder that can't be flushed is left to the system's own writing.
void syncFolderOf(const std::string& path);

// Closes the descriptor of a temporary file's lock (see makeTemporaryFileBeside); -1 is ignored.
void releaseTemporaryFileLock(int lockDescriptor);

// Closes the descriptor of a file that was removed unfinished (its name already unlinked) without waiting
// for it: the last close of a removed file drops its cached bytes, but waits for those the disk is already
// writing, which on a slow disk is seconds that a caller on the interface thread must not spend. A thread
// of its own closes it. -1 is ignored.
void closeRemovedFileInBackground(int descriptor);

// The same for a file removed unfinished because writing it failed with the error number given (0 when it
// did not fail: stopped, or dropped for another reason). After a write that found no room (ENOSPC, EDQUOT)
// the removed file holds its space until its last close, and the next file written to that disk needs it
// back, or fails too: such a close is counted against its disk until it returns (see
// isRemovedFileSpaceComingBack), so that the next file can wait for it without holding up the interface.
void closeRemovedFileAfterFailure(int descriptor, int error);

// Whether a file that ran out of space on the disk that holds path (a file or folder, else the nearest
// folder above it that exists) is still being closed (closeRemovedFileAfterFailure): the room it held
// comes back only once that close returns. A batch's next file on that disk waits for this to answer
// false, a pass of the main loop at a time.
bool isRemovedFileSpaceComingBack(const std::string& path);

// Tests stand in for the disk here: the hook is handed the close of a removed file on the closing thread, in
// place of its being made at once, and makes it by calling close (once) when the disk would have let it
// return. Set on the interface thread; a close already begun keeps the hook it began with.
using RemovedFileCloseHook = std::function<void(const std::function<void()>& close)>;
void setRemovedFileCloseHook(RemovedFileCloseHook hook);

// Gives the file at path a second name (a hard link, so nothing is copied), never replacing anything:
// copyPath when that is free, else copyPath + "-2", "-3" and so on, the first free one. A missing file at
// path is kept as nothing, without error. Answers that name in keptPath (empty
// when there was no file at path), or false with the error number.
bool keepFileAsideUnderFreeName(const std::string& path, const std::string& copyPath, std::string& keptPath,
                                int& error);

// Removes a temporary file that is not wanted after all; a missing file is no failure.
void removeTemporaryFile(const std::string& temporaryPath);

} // namespace platform
