/*
 * Carries out folder operations with POSIX calls and the platform layer, on objects that hold
 * nothing but a URL. No state of the disk is cached: the URL is turned into a path for each system
 * call, so answers can change between two calls. Failed system calls are turned into result codes,
 * logged with the folder's name and path, and returned. The recursive copy is built from the
 * existence check, creation and listing here, and leaves the contents of files to CFileX.
 * Well-known folders come from the toolbox's CFolder and are shared as constant objects.
 */
#include "framework/CFolderX.h"

#include "framework/CFileX.h"
#include "framework/CImageX.h"
#include "platform/FileIcons.h"
#include "platform/FileManager.h"
#include "platform/Workspace.h"
#include "toolbox/CFolder.h"
#include "toolbox/CLogFile.h"

#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

// The record behind one CFolderX, made by its constructors and deleted by its destructor. Records
// are not shared, so renaming through one object leaves its copies with the old URL.
class CFolderInternalsX
{
public:
    explicit CFolderInternalsX(const CURLX& url) : mURL(url) {}

    CURLX mURL;
};

namespace {

// The path handed to the system; none for a folder without a URL (see CFileX.cpp).
std::string sPOSIXPath(const CFolderX& folder)
{
    // An empty path makes stat, mkdir, rmdir and rename fail with ENOENT, so a folder without a
    // URL is answered as an ordinary failure.
    CString path = folder.getPath();
    return folder.getURL().isEmpty() ? std::string() : path.getUTF8String();
}

// Deletes the objects of a list that this file made and owns.
template <typename T> void sDeleteAll(TPtrArray<T*>& list)
{
    for (UInt32 i = 0; i < list.getCount(); i++)
        delete list.getAt(i);
    // The list is emptied as well, so that no pointer to a deleted object stays in it.
    list.removeAll();
}

// A well-known folder of the toolbox as a folder object.
CFolderX sFolderOf(const CFolder& folder)
{
    // The flag true marks the URL as a directory; file URLs below are made with false.
    return CFolderX(CURLX(folder.getPath().getString(), true, CURLX::kPathStylePOSIX));
}

const CFolderX& sDesktopFolder()
{
    // Never deleted, so the reference stays usable while other static objects are destroyed at
    // exit.
    static const CFolderX* sFolder = new CFolderX(sFolderOf(CFolder::getUserDesktopFolder()));
    return *sFolder;
}

} // namespace

// The Desktop object is itself made through the URL constructor. Making it with this one would
// re-enter the initialisation of its own static.
CFolderX::CFolderX() : mInternals(new CFolderInternalsX(sDesktopFolder().getURL())) {}

CFolderX::CFolderX(const CFolderX& parent, const CString& name)
    : mInternals(new CFolderInternalsX(parent.getURL().getFilesystemURLByAppendingPathComponent(name, true)))
{
}

CFolderX::CFolderX(const CURLX& url) : mInternals(new CFolderInternalsX(url)) {}

CFolderX::CFolderX(const CFolderX& other) : mInternals(new CFolderInternalsX(other.mInternals->mURL)) {}

CFolderX& CFolderX::operator=(const CFolderX& other)
{
    // Only the URL is assigned and the record stays, so assigning an object to itself needs no
    // check.
    mInternals->mURL = other.mInternals->mURL;
    return *this;
}

CFolderX::~CFolderX()
{
    delete mInternals;
}

bool CFolderX::operator==(const CFolderX& other) const
{
    return mInternals->mURL == other.mInternals->mURL;
}

SInt32 CFolderX::compare(const CFolderX& other) const
{
    // Only names count: folders called "Music" in two different parents compare as 0, although
    // their URLs differ. Use this for sorting, not for identity.
    return getName().compareTo(other.getName(), CString::kCompareFlagsDefault);
}

const CURLX& CFolderX::getURL() const
{
    return mInternals->mURL;
}

CString CFolderX::getPath() const
{
    return mInternals->mURL.getFilesystemPath(CURLX::kPathStylePOSIX);
}

CString CFolderX::getName() const
{
    return mInternals->mURL.getFilesystemLastPathComponent();
}

CFolderX CFolderX::getParent() const
{
    return CFolderX(mInternals->mURL.getFilesystemURLByDeletingLastPathComponent());
}

void CFolderX::reportErrorCode(ResultCode code, const CString& activity, const char* sourceFile,
                               const char* function, UInt32 line) const
{
    ::logErrorCode(code, activity + CString(" for folder \"") + getName() + CString("\""), sourceFile,
                   function, line);
    logMessage(CString("    Folder: ") + getPath());
}

bool CFolderX::exists() const
{
    struct stat status;
    // stat follows symbolic links, so a link to a directory exists as a folder here, while
    // getContents lists that same link as a file.
    return (::stat(sPOSIXPath(*this).c_str(), &status) == 0) && S_ISDIR(status.st_mode);
}

bool CFolderX::isPackage() const
{
    return false;
}

CImageX CFolderX::getIcon() const
{
    std::string iconPath = platform::findFileIconPath(sPOSIXPath(*this));
    if (!iconPath.empty()) {
        CImageX icon(CFileX(CURLX(CString(iconPath), false, CURLX::kPathStylePOSIX)), CImageX::kImageTypePNG);
        // A theme's file that doesn't decode is as good as no theme.
        if (icon.getCGImageRef() != nullptr)
            return icon;
    }
    // An application is a folder value too, though on Linux mostly a file: only a file gets the page.
    struct stat status;
    // A path that can't be looked at leaves this false and so gets the folder picture.
    bool isFile = (::stat(sPOSIXPath(*this).c_str(), &status) == 0) && !S_ISDIR(status.st_mode);
    return CImageX(isFile ? platform::createDefaultFileIcon() : platform::createDefaultFolderIcon());
}

ResultCode CFolderX::create()
{
    // mkdir makes one level only: a missing parent fails with ENOENT, and anything already at the
    // path with EEXIST.
    if (::mkdir(sPOSIXPath(*this).c_str(), 0777) != 0) {
        // errno is taken before logging, whose own system calls could overwrite it.
        ResultCode result = makePOSIXResultCode(errno);
        LogFolderErrorCode(*this, result, CString("creating folder"));
        return result;
    }
    return kNoError;
}

ResultCode CFolderX::remove()
{
    if (::rmdir(sPOSIXPath(*this).c_str()) != 0) {
        ResultCode result = makePOSIXResultCode(errno);
        LogFolderErrorCode(*this, result, CString("removing folder"));
        return result;
    }
    return kNoError;
}

ResultCode CFolderX::rename(const CString& newName)
{
    CURLX newURL = mInternals->mURL.getFilesystemURLByDeletingLastPathComponent()
                       .getFilesystemURLByAppendingPathComponent(newName, true);
    std::string newPath = newURL.getFilesystemPath(CURLX::kPathStylePOSIX).getUTF8String();
    if (::rename(sPOSIXPath(*this).c_str(), newPath.c_str()) != 0) {
        ResultCode result = makePOSIXResultCode(errno);
        LogFolderErrorCode(*this, result, CString("renaming folder"));
        return result;
    }
    // The URL changes only after the rename has succeeded, so a failure is reported under the old
    // name and the object still names the folder on disk.
    mInternals->mURL = newURL;
    return kNoError;
}

ResultCode CFolderX::getContents(TPtrArray<CFolderX*>* folders, TPtrArray<CFileX*>* files) const
{
    std::vector<platform::SFolderEntry> entries;
    int error = 0;
    // The listing is collected in full before any object is made, which is what keeps the caller's
    // arrays untouched on failure. The cause arrives in error, not in errno.
    if (!platform::listFolder(sPOSIXPath(*this).c_str(), entries, error)) {
        ResultCode result = makePOSIXResultCode(error);
        LogFolderErrorCode(*this, result, CString("getting contents of folder"));
        return result;
    }

    const CURLX& url = mInternals->mURL;
    for (const platform::SFolderEntry& entry : entries) {
        CString name(entry.mName);
        // The braces tie the else below to this test: with no folders array, directories are
        // skipped and do not end up among the files.
        if (entry.mKind == platform::EFolderEntryKind::kFolder) {
            if (folders != nullptr)
                folders->add(new CFolderX(url.getFilesystemURLByAppendingPathComponent(name, true)));
        } else if (files != nullptr)
            files->add(new CFileX(url.getFilesystemURLByAppendingPathComponent(name, false)));
    }
    return kNoError;
}

ResultCode CFolderX::copyFrom(const CFolderX& source)
{
    if (!source.exists()) {
        LogFolderErrorCode(source, kFolderDoesNotExistError, CString("checking source folder"));
        return kFolderDoesNotExistError;
    }
    // A plain file at the path passes this check, since exists() wants a directory; create() then
    // fails with EEXIST.
    if (exists()) {
        LogFolderErrorCode(*this, kFolderAlreadyExistsError, CString("copying folder"));
        return kFolderAlreadyExistsError;
    }
    // The folder has to be on disk before its contents, as the copies below are made inside it.
    ResultCode result = create();
    if (result != kNoError)
        return result;

    TPtrArray<CFolderX*> folders;
    TPtrArray<CFileX*> files;
    result = source.getContents(&folders, &files);
    // Each subfolder goes through this whole method again. For a source holding "a/x" and "y", the
    // order is: this folder, "a", "a/x", then "y". After a failure the result stops both loops.
    for (UInt32 i = 0; (result == kNoError) && (i < folders.getCount()); i++)
        result = CFolderX(*this, folders[i]->getName()).copyFrom(*folders[i]);
    for (UInt32 i = 0; (result == kNoError) && (i < files.getCount()); i++)
        result = CFileX(*this, files[i]->getName()).copyFrom(*files[i]);
    // The loops end on failure instead of returning, so the listed objects are freed on either
    // outcome. They only name the source's entries; deleting them touches nothing on disk.
    sDeleteAll(folders);
    sDeleteAll(files);
    return result;
}

ResultCode CFolderX::revealInFinder() const
{
    int error = 0;
    // Existence is tested first, so a missing folder is never handed to the file manager. Either
    // failure gives the same code, whatever error holds.
    if (!exists() || !platform::openLocation(sPOSIXPath(*this).c_str(), error)) {
        LogFolderErrorCode(*this, kFileUnableToRevealError, CString());
        return kFileUnableToRevealError;
    }
    return kNoError;
}

// Each well-known folder is made on the first call and kept for the life of the process.
#define WELL_KNOWN_FOLDER(name)                                                                              \
    const CFolderX& CFolderX::name()                                                                         \
    {                                                                                                        \
        static const CFolderX* sFolder = new CFolderX(sFolderOf(CFolder::name()));                           \
        return *sFolder;                                                                                     \
    }

// The name must be a static method of both CFolder and CFolderX. The expansion is a complete
// function body, so no semicolon follows.
WELL_KNOWN_FOLDER(getTemporaryFolder)
WELL_KNOWN_FOLDER(getHomeFolder)
WELL_KNOWN_FOLDER(getUserLibraryFolder)
WELL_KNOWN_FOLDER(getUserApplicationSupportFolder)
WELL_KNOWN_FOLDER(getUserAudioPlugInsFolder)
WELL_KNOWN_FOLDER(getUserAudioPresetsFolder)
WELL_KNOWN_FOLDER(getUserMusicFolder)
WELL_KNOWN_FOLDER(getLocalLibraryFolder)
WELL_KNOWN_FOLDER(getLocalApplicationSupportFolder)
WELL_KNOWN_FOLDER(getLocalAudioPlugInsFolder)
WELL_KNOWN_FOLDER(getLocalAudioPresetsFolder)
WELL_KNOWN_FOLDER(getSystemFrameworksFolder)
