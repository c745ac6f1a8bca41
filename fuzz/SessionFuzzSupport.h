// What the session file fuzz targets share: a scratch folder that stands in for the user's data, settings
// and documents, the run loop the session's jobs need, and the input written where the session reads it.
#pragma once

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fuzz {

// The scratch folder of the run; empty until sSetUpSessionScratch.
inline std::string& sSessionScratch()
{
    static std::string sFolder;
    return sFolder;
}

// Nothing a session does may reach the user's own data or settings: the session file, the preferences (the
// recent items and the last settings) and the libraries and database all live in a scratch folder, which
// goes when the run ends.
inline void sSetUpSessionScratch(int* argc, char*** argv)
{
    std::string& scratch = sSessionScratch();
    scratch = (std::filesystem::temp_directory_path() / "brindlewood-fuzz-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr)
        std::abort();
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(sSessionScratch(), error);
    });
    ::setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (scratch + "/state").c_str(), 1);
    std::filesystem::create_directories(scratch + "/docs");
    // The session's jobs are timers of the main run loop; the application lives as long as the process.
    new QCoreApplication(*argc, *argv);
}

// The input written as the scratch's session file docs/in.<extension>; its path.
inline std::string sWriteSessionFile(const uint8_t* data, size_t size, const std::string& extension)
{
    std::string path = sSessionScratch() + "/docs/in." + extension;
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

} // namespace fuzz
