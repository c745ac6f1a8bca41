// What the process settings and the copier settings mean alike: the folder their outputs go to, the
// folders below it that rebuild the library structure, and the application of the open-with list that
// opens the outputs afterwards.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"

class CMediaAssetLibrary;

namespace settingslocations {

// Where the outputs go until the user chooses a folder: the desktop folder when it is there, else the music
// folder, else the home folder, so that a new destination is always one that exists.
CFolderX defaultDestination();

// The first application of the open-with list; null when the list is empty.
CFolderX* firstOpenWithApplication();

// The application of the open-with list whose name (last path component) is stored under the key, the
// list searched from its last entry to its first. A stored application that is no longer listed, or none
// stored, gives the list's first; an empty list gives null.
CFolderX* readOpenWithApplication(const CDictionaryX& dictionary, const CString& key);

// Whether a resolved location may take the outputs. An unresolved one is empty here; the root folder is
// what other systems answer for a location they could not resolve, and nobody picks the root of the disk
// as an output folder, so it is refused too rather than written into.
bool isUsableDestination(const CURLX& url);

// The folder below base that rebuilds the library's place in the tree: one folder for each library from
// the top-level one down to this one, named as the library's own folder, made where it is missing. A
// folder that cannot be made is passed over (its failure is reported where it happens) and the outputs
// stay in the one above.
CFolderX libraryStructureFolder(const CFolderX& base, CMediaAssetLibrary* library);

} // namespace settingslocations
