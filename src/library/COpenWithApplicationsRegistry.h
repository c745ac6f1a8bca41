// The applications offered for opening the files that a copy or a conversion has written. The list is
// program-wide, kept across launches in the preference "openWithApplications" (one bookmark per
// application, in the order they were added) and read from it on its first use; entries whose
// application can no longer be found are left out then, and so are gone from the preference after the
// next addition. Each addition is broadcast synchronously as 'Cust' 'OWAA' with the parameter 'AppO': the
// caller's folder object.
//
// An application is located by a CFolderX, which on Linux names the program's executable (or the folder
// that holds it); CFileX::openFilesWithApp starts it with the files as its arguments, never through a
// shell. Main thread only.
#pragma once

#include "framework/CFolderX.h"

constexpr OSType kOpenWithApplicationAddedEventKind = 'OWAA';
constexpr OSType kOpenWithApplicationParameter = 'AppO';

class COpenWithApplicationsRegistry
{
public:
    // Appends a copy of the application, also when it is listed already, stores the whole list and
    // broadcasts 'OWAA'.
    static void addOpenWithApplication(const CFolderX& application);

    static UInt32 getNumOpenWithApplications();
    // The list keeps the folder for the life of the process. An index at or beyond the count is a fatal
    // precondition (fall-back: null).
    static CFolderX* getOpenWithApplicationAtIndex(UInt32 index);

    // Deletes the list held in memory, so that the next operation reads the preference again, as at the
    // start of a process. Folders handed out before are gone with it.
    static void unload();
};
