// A folder of the benchmark run's own, made under $TMPDIR (or /tmp), where the program's settings, data and
// state go instead of the user's: the XDG folders are pointed into it before anything reads them.
#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace benchsandbox {

// The folder's path, or the empty text when it could not be made.
inline std::string makeSandbox(const std::string& name)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string((base != nullptr) && (*base != 0) ? base : "/tmp") + "/" + name + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::string();
    ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (pattern + "/state").c_str(), 1);
    return pattern;
}

} // namespace benchsandbox
