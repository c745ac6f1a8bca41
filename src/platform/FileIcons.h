// Pictures of files by their kind: the freedesktop.org icon theme's icon for a file's MIME type, and a
// plain page or a plain folder for when no installed theme has one. Paths are UTF-8 texts.
#pragma once

#include "platform/Images.h"

#include <string>

namespace platform {

// The PNG file of the "hicolor" theme (the one every theme falls back on) for the file's MIME type, told
// by its name and, when it exists, its contents: the type's own icon, else its generic one
// ("audio-x-wav", then "audio-x-generic"), the largest size the theme has. The themes are looked for in
// ~/.icons, $XDG_DATA_HOME/icons and each $XDG_DATA_DIRS folder's icons, read anew at every call; a theme
// folder without index.theme is no theme. Empty when none has an icon.
std::string findFileIconPath(const std::string& filePath);

// A plain white page with a grey outline, 32 × 32 pixels.
ImageRef createDefaultFileIcon();
// A plain folder, a tab on its top left, in the blue-grey of folders, 32 × 32 pixels. Its outline is two
// pixels wide, so that it still reads as a folder at the 14 pixels of a list row.
ImageRef createDefaultFolderIcon();

} // namespace platform
