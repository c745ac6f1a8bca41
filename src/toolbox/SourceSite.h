// Where a call came from, for log lines that name the caller's file, function and line.
#pragma once

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>

using SSourceSite = std::source_location;
#else
// Compilers whose standard library can't make std::source_location (clang 14 over libstdc++, which the
// fuzz build uses) still have the builtins it stands on.
struct SSourceSite {
    static constexpr SSourceSite current(const char* file = __builtin_FILE(),
                                         const char* function = __builtin_FUNCTION(),
                                         unsigned line = __builtin_LINE()) noexcept
    {
        SSourceSite site;
        site.mFile = file;
        site.mFunction = function;
        site.mLine = line;
        return site;
    }

    constexpr const char* file_name() const noexcept { return mFile; }
    constexpr const char* function_name() const noexcept { return mFunction; }
    constexpr unsigned line() const noexcept { return mLine; }

private:
    const char* mFile = "";
    const char* mFunction = "";
    unsigned mLine = 0;
};
#endif
