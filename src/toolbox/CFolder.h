// One folder: a path with the operations on that folder. A folder value holds nothing open. Every
// failing operation reports itself through the log (the error line, then "    Folder: " and the path)
// and returns a result code. The well-known folders of the user and of the machine are made once, on
// first use, and kept for the life of the process.
#pragma once

#include "toolbox/CFilesystemPath.h"

class CFolderInternals;

constexpr OSType kFolderErrorDomain = 'Fold';
constexpr ResultCode kFolderDoesNotExistError = makeResultCode(kFolderErrorDomain, 1);
constexpr ResultCode kFolderAlreadyExistsError = makeResultCode(kFolderErrorDomain, 2);

class CFolder : public CHashable
{
public:
    CFolder(const CFilesystemPath& path);
    CFolder(const CFolder& other);
    CFolder& operator=(const CFolder& other);
    ~CFolder() override;

    const CFilesystemPath& getPath() const;
    CString getName() const;
    CFolder getParent() const;

    // -1, 0 or 1 from the names compared non-literally and localized, for sorting by name.
    SInt32 compare(const CFolder& other) const;

    bool operator==(const CEquatable& other) const override
    {
        return *this == static_cast<const CFolder&>(other);
    }
    bool operator==(const CFolder& other) const;
    bool operator!=(const CFolder& other) const { return !(*this == other); }
    void hashInto(CStringHasher& hasher) const override;

    // Reports indent + "Folder: " + the "/" path on the log's error channel.
    void logPath(const CString& indent) const;

    // Makes the folder with permissions 0777 less the process's file-creation mask.
    [[nodiscard]] ResultCode create() const;
    // Gives the folder a new name in its parent; on success the value takes the new path.
    [[nodiscard]] ResultCode rename(const CString& newName);
    // Removes the folder when it is empty; a folder with anything in it is left alone and reported.
    [[nodiscard]] ResultCode remove() const;
    // A directory exists at the path.
    bool exists() const;
    // Linux has no bundles shown as single files: always false.
    bool isPackage() const;

    // The well-known folders. Each is found once and the same object is answered ever after; none is made
    // on disk except the temporary folder, which is private to the user (mode 0700).
    static const CFolder& getTemporaryFolder();
    static const CFolder& getHomeFolder();
    static const CFolder& getUserDesktopFolder();
    // The user's library is the XDG data folder (~/.local/share); application support lives there too.
    static const CFolder& getUserLibraryFolder();
    static const CFolder& getUserApplicationSupportFolder();
    static const CFolder& getUserAudioPlugInsFolder();
    static const CFolder& getUserAudioPresetsFolder();
    // The XDG state folder's "Halcyra" folder (~/.local/state/Halcyra).
    static const CFolder& getUserLogsFolder();
    static const CFolder& getUserMusicFolder();
    // The machine's library is the first XDG data folder of the system (/usr/local/share).
    static const CFolder& getLocalLibraryFolder();
    static const CFolder& getLocalApplicationSupportFolder();
    static const CFolder& getLocalAudioPlugInsFolder();
    static const CFolder& getLocalAudioPresetsFolder();
    static const CFolder& getSystemFrameworksFolder();

private:
    CFolderInternals* mInternals;
};
