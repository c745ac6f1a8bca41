// What the process settings and the copier settings read alike: the folder their outputs go to and the
// application of the open-with list that opens them afterwards.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CFolderX.h"
#include "framework/CURLX.h"

namespace settingslocations {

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

} // namespace settingslocations
