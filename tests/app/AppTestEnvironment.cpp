// The shell's tests keep the user's data, settings and music folder in a scratch folder of the run: the
// import windows save the database and look for an iTunes library in the music folder.
#include "../ScratchHomeEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const testenvironment::CScratchHome sScratchHome("BRINDLEWOOD_APP_TEST_HOME", "app");

// The music folder is read from user-dirs.dirs once per process: it is written before anything asks.
struct SMusicFolder
{
    SMusicFolder()
    {
        std::string config = std::getenv("XDG_CONFIG_HOME");
        std::filesystem::create_directories(config);
        std::string home = std::getenv("BRINDLEWOOD_APP_TEST_HOME");
        std::ofstream(config + "/user-dirs.dirs") << "XDG_MUSIC_DIR=\"" << home << "/music\"\n";
    }
} const sMusicFolder;

} // namespace
