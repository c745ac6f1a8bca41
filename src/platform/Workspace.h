// The desktop's services for files: the freedesktop.org trash, showing files in the file manager, and
// starting applications. Programs are always started from an argument vector, never through a shell, in
// a session of their own; nothing waits for them to end. Paths are UTF-8 texts; errors are answered as
// error numbers.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Moves the file or folder into the trash of the freedesktop.org Trash specification (the home trash, or
// the trash at the top of the file system the file lives on), with the .trashinfo record that lets it be
// put back.
bool moveToTrash(const char* path, int& error);

// Starts the program (looked up in PATH when the first argument has no "/") with the arguments. The
// started process's identifier goes to processIdentifier when it is given.
bool startProgram(const std::vector<std::string>& arguments, int& error, int* processIdentifier = nullptr);

// Opens the file or folder with the desktop's default application ("xdg-open" with the file URL).
bool openLocation(const char* path, int& error);

// Shows the items selected in the file manager (org.freedesktop.FileManager1 over the session bus);
// without a session bus or a file manager that answers, opens the folders that hold them. Failures are
// quiet: the file manager is a convenience.
void revealItems(const std::vector<std::string>& paths);

} // namespace platform
