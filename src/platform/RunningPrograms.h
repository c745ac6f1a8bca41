// Programs as the application names them: by an executable's path, or by a name looked up in PATH as the
// program starter does, and the processes running them (from /proc). Paths are UTF-8 texts.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The absolute path of the executable the name starts: a name with a "/" as it is (made absolute), any
// other the first executable file of that name in PATH; empty when there is none.
std::string findProgram(const std::string& name);

// The processes (of any user that lets us look) whose executable is the file at the path, after symbolic
// links are resolved; in increasing order.
std::vector<int> findProcessesRunning(const std::string& executablePath);

// The value of the key in the [Desktop Entry] group of a freedesktop.org desktop entry file (the
// unlocalized key only); empty when the file, the group or the key is missing.
std::string readDesktopEntryValue(const std::string& path, const std::string& key);

} // namespace platform
