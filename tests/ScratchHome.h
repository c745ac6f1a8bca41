// The home folder and the user's data, settings, state and cache folders of a test executable, in a scratch
// folder of the run: no test reads or writes the library, the settings (ours, or a toolkit's such as the
// file dialogs' last folder), the temporary folder or any other file of whoever runs the tests. The folders
// must be set before anything asks for them (the well-known folders are found once per process, the toolkit
// reads them when its application object is made).
//
// Every executable's entry point makes one (TestMain.cpp, UITestMain.cpp) unless the executable made its
// own as a static object before, under a variable of its own that its tests read.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace testenvironment {

class CScratchHome
{
public:
    // The variable that hands the folder to death-test children, and the folder name's stem.
    CScratchHome(const char* variable, const char* stem)
    {
        sMade = true;
        // Death-test children find the folder of their parent in the environment.
        if (const char* inherited = std::getenv(variable)) {
            mPath = inherited;
            sPath = mPath;
            return;
        }
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string((base != nullptr) && (*base != 0) ? base : "/tmp") +
                              "/brindlewood-" + std::string(stem) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        mPath = pattern;
        sPath = mPath;
        mOwned = true;
        ::setenv(variable, mPath.c_str(), 1);
        ::setenv("HOME", (mPath + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (mPath + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (mPath + "/config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (mPath + "/state").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (mPath + "/cache").c_str(), 1);
        // The program's temporary folder too: test executables run side by side, and a test that looks at
        // what the program leaves there must not see what another executable's program left meanwhile.
        ::setenv("TMPDIR", (mPath + "/tmp").c_str(), 1);
        std::filesystem::create_directories(mPath + "/data");
        std::filesystem::create_directories(mPath + "/home");
        std::filesystem::create_directories(mPath + "/tmp");
    }
    ~CScratchHome()
    {
        if (mOwned) {
            std::error_code error;
            std::filesystem::remove_all(mPath, error);
        }
    }
    CScratchHome(const CScratchHome&) = delete;
    CScratchHome& operator=(const CScratchHome&) = delete;

    // Whether the process has its scratch folders already.
    static bool isMade() { return sMade; }
    // The scratch folder of the process, which its death-test children share.
    static const std::string& path() { return sPath; }

private:
    static inline bool sMade = false;
    static inline std::string sPath;
    std::string mPath;
    bool mOwned = false;
};

} // namespace testenvironment
