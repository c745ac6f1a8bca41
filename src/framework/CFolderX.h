// The folder object the application itself uses, the companion of CFileX: a folder located by a CURLX,
// with creation, renaming, listing, recursive copying and the desktop-side questions. It also gives the
// well-known folders of the user and of the machine, each found once.
//
// Every failure is reported through the log, as the activity + " for folder \"<name>\"" and then the line
// "    Folder: <path>", and returned as a result code. Each object owns its record.
#pragma once

#include "framework/CURLX.h"
#include "toolbox/CArray.h"
#include "toolbox/CString.h"

class CFileX;
class CFolderInternalsX;
class CImageX;

class CFolderX
{
public:
    // The user's Desktop folder.
    CFolderX();
    // The child name of parent.
    CFolderX(const CFolderX& parent, const CString& name);
    explicit CFolderX(const CURLX& url);
    CFolderX(const CFolderX& other);
    CFolderX& operator=(const CFolderX& other);
    ~CFolderX();

    // The URLs are alike.
    bool operator==(const CFolderX& other) const;
    bool operator!=(const CFolderX& other) const { return !(*this == other); }
    // The names compared non-literally and localized.
    SInt32 compare(const CFolderX& other) const;

    const CURLX& getURL() const;
    // The POSIX path.
    CString getPath() const;
    // The URL's last path component.
    CString getName() const;
    CFolderX getParent() const;

    // A directory exists at the path.
    bool exists() const;
    // No folder is shown as a single item on Linux: always false.
    bool isPackage() const;
    // The icon theme's picture for the folder, else the plain default picture: never the empty image, so
    // that a list row always has one (also without any installed theme).
    CImageX getIcon() const;

    // Makes the folder with permissions 0777 less the process's file-creation mask.
    [[nodiscard]] ResultCode create();
    // Removes the folder when it is empty; a folder with anything in it stays and is reported.
    [[nodiscard]] ResultCode remove();
    // The folder's new name in its parent; on success the object takes the new URL.
    [[nodiscard]] ResultCode rename(const CString& newName);
    // Appends a new object for every entry directly inside the folder, hidden ones included, to the
    // arrays given (either may be absent; they are not emptied first and the caller owns what is added).
    // Directories are folders; everything else, symbolic links included, is a file. On failure the
    // arrays stay as they were.
    [[nodiscard]] ResultCode getContents(TPtrArray<CFolderX*>* folders, TPtrArray<CFileX*>* files) const;
    // Copies source with everything in it into this folder, which must not exist yet ('Fold' 2); a
    // missing source is 'Fold' 1. Stops at the first failure and leaves what was copied in place.
    [[nodiscard]] ResultCode copyFrom(const CFolderX& source);
    // Opens the folder in the file manager; 'FILE' 5 when it can't.
    [[nodiscard]] ResultCode revealInFinder() const;

    // Reports a failure of this folder: the activity + " for folder \"<name>\"", then its path line.
    void reportErrorCode(ResultCode code, const CString& activity, const char* sourceFile,
                         const char* function, UInt32 line) const;

    // The well-known folders, each found on the first call and kept for the life of the process.
    static const CFolderX& getTemporaryFolder();
    static const CFolderX& getHomeFolder();
    static const CFolderX& getUserLibraryFolder();
    static const CFolderX& getUserApplicationSupportFolder();
    static const CFolderX& getUserAudioPlugInsFolder();
    static const CFolderX& getUserAudioPresetsFolder();
    static const CFolderX& getUserMusicFolder();
    static const CFolderX& getLocalLibraryFolder();
    static const CFolderX& getLocalApplicationSupportFolder();
    static const CFolderX& getLocalAudioPlugInsFolder();
    static const CFolderX& getLocalAudioPresetsFolder();
    static const CFolderX& getSystemFrameworksFolder();

private:
    CFolderInternalsX* mInternals;
};

#define LogFolderErrorCode(folder, code, activity)                                                           \
    (folder).reportErrorCode(code, activity, __FILE__, __func__, __LINE__)
