// The "Location" texts of an iTunes library: file URLs ("file://localhost/Users/…/a.mp3") whose escapes
// the importer has undone. The library's "Music Folder" is such a URL of a folder, ending in "/".
#pragma once

#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "toolbox/CArray.h"
#include "toolbox/CString.h"

// The text without its last path component (after the last "/", else after the last "\"), with the
// separator kept; empty when there is no separator.
CString getITunesLocationFolderText(const CString& location);

// The names of the folders between the music folder and a folder text that begins with it, outermost
// first. Empty names, "." and ".." are left out: they name no folder of their own.
TArray<CString> getITunesSubfolderNames(const CString& folderText, const CString& musicFolderText);

// The file or folder a location text names: a "file:" URL by its path, any other text as a path.
CURLX getITunesLocationURL(const CString& location, bool isDirectory);
