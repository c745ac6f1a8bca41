// Operations on several files or folders at once: copying, listing a folder, opening files with an
// application, moving to the trash, showing in the file manager and replacing one file by another. Every
// failure is reported through the log and answered as a result code ('Posx' with the error number unless
// noted).
#pragma once

#include "toolbox/CArray.h"
#include "toolbox/CFile.h"
#include "toolbox/CFolder.h"

class CFilesystem
{
public:
    // Copies what lies directly in source into destination, which must exist: each sub-folder is made
    // there (empty; a sub-folder of that name already there stops the copy with 'Posx' EEXIST), then each
    // file is copied. Stops at the first failure. A missing source or destination is 'Fold' 1.
    [[nodiscard]] static ResultCode copy(const CFolder& source, const CFolder& destination);
    // Copies the file into the folder under its own name, carrying a non-empty comment along. An existing
    // file of that name is replaced only once the copy is complete; on failure it is left as it was. A
    // missing source is 'FILE' 1.
    [[nodiscard]] static ResultCode copy(const CFile& source, const CFolder& destination);

    // The entries directly inside the folder, hidden ones included, appended to the arrays (which are not
    // emptied first). Folders are directories; everything else, symbolic links included, is a file. On
    // failure the arrays are left as they were.
    [[nodiscard]] static ResultCode getFolders(const CFolder& folder, TNArray<CFolder>& folders);
    [[nodiscard]] static ResultCode getFiles(const CFolder& folder, TNArray<CFile>& files);
    [[nodiscard]] static ResultCode getFoldersFiles(const CFolder& folder, TNArray<CFolder>& folders,
                                                    TNArray<CFile>& files);

    // Starts the application (the program at that path) with the files' paths as its arguments.
    [[nodiscard]] static ResultCode open(const TArray<CFile>& files, const CFolder& application);

    // Moves each file to the trash, going on past failures: the first form appends each file that could
    // not be moved to failed, the second answers the code of the last failure (0 when none failed).
    static void moveToTrash(const TArray<CFile>& files, TNArray<CFile>& failed);
    [[nodiscard]] static ResultCode moveToTrash(const TArray<CFile>& files);

    // Opens the folder in the file manager; 'FILE' 5 when it can't.
    [[nodiscard]] static ResultCode revealInFinder(const CFolder& folder);
    // Shows the files selected in the file manager; always 0.
    [[nodiscard]] static ResultCode revealInFinder(const TArray<CFile>& files);

    // Puts replacement in the place of existing: existing's contents are replaced and replacement's name
    // is gone.
    [[nodiscard]] static ResultCode replace(const CFile& replacement, const CFile& existing);
};
