// Where the well-known folders of the user and of the machine are, after the XDG base-directory and
// user-directory conventions. Every call reads the environment and the files anew; nothing is cached.
#pragma once

#include <string>

#include <sys/types.h>

namespace platform {

enum class EStandardFolder {
    kTemporary,               // a per-user folder, mode 0700, under $TMPDIR or /tmp (made when missing)
    kHome,                    // $HOME, else the home folder of the user's password entry
    kUserDesktop,             // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
    kUserMusic,               // XDG_MUSIC_DIR of user-dirs.dirs, else ~/Music
    kUserLibrary,             // $XDG_DATA_HOME, else ~/.local/share
    kUserApplicationSupport,  // the same as the user's library
    kUserLogs,                // $XDG_STATE_HOME/Halcyra, else ~/.local/state/Halcyra
    kUserPreferences,         // $XDG_CONFIG_HOME/Halcyra, else ~/.config/Halcyra: the preferences domains
    kLocalLibrary,            // the first folder of $XDG_DATA_DIRS, else /usr/local/share
    kLocalApplicationSupport, // the same as the local library
};

// The folder's path without a trailing "/". Only the temporary folder is made on disk.
std::string getStandardFolderPath(EStandardFolder folder);

// Makes the folder and every missing folder above it, those above private to the user (mode 0700), as the
// XDG base folders are to be made when a program is first to write into them: a new account need not have
// ~/.local/share yet. The folder itself gets the mode (less the umask). Answers 0, or the errno of the
// first folder that could not be made (ENOTDIR when something other than a folder has its name), whose
// path goes to failedFolder when one is given.
int makeFolderWithParents(const std::string& path, std::string* failedFolder = nullptr, mode_t mode = 0700);

// Where outputs go until the user chooses a folder: the desktop folder when it is there (a Linux desktop
// need not have one, and user-dirs.dirs may name one that was never made), else the music folder, else the
// home folder.
std::string getDefaultOutputFolderPath();

} // namespace platform
