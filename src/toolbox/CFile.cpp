/*
 * Turns the stored path into POSIX text and hands it to system calls, so queries about size, mode
 * or existence ask the file system afresh. Copies of a file value share one reference-counted
 * internals object holding just the path; rename alone changes that path, after detaching from the
 * sharers. Failed changes and a failed size query are reported, while exists, isLocked and
 * getPermissions fail silently.
 */
#include "toolbox/CFile.h"

#include "toolbox/CLogFile.h"
#include "toolbox/PathReports.h"
#include "toolbox/ReferenceCountable.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

class CFileInternals : public TCopyOnWriteReferenceCountable<CFileInternals>
{
public:
    CFileInternals(const CFilesystemPath& path) : mPath(path) {}
    // The base is constructed anew, not copied, so the clone does not inherit the other object's
    // reference count.
    CFileInternals(const CFileInternals& other)
        : TCopyOnWriteReferenceCountable<CFileInternals>(), mPath(other.mPath)
    {
    }

    CFilesystemPath mPath;
};

namespace {

// The text is returned by value: a c_str() taken from the temporary is valid only within the same
// full expression.
std::string sPOSIXPath(const CFile& file)
{
    return file.getPath().getString(CFilesystemPath::kStylePOSIX).getUTF8String();
}

} // namespace

CFile::CFile(const CFilesystemPath& path) : mInternals(new CFileInternals(path)) {}

CFile::CFile(const CFile& other) : CHashable(), mInternals(other.mInternals->addReference()) {}

CFile& CFile::operator=(const CFile& other)
{
    // Referencing the new internals before releasing the old keeps self-assignment from dropping
    // the last reference.
    CFileInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CFile::~CFile()
{
    mInternals->removeReference();
}

const CFilesystemPath& CFile::getPath() const
{
    return mInternals->mPath;
}

CString CFile::getName() const
{
    return mInternals->mPath.getName();
}

CString CFile::getNameWithoutExtension() const
{
    return mInternals->mPath.getNameWithoutExtension();
}

CFolder CFile::getFolder() const
{
    return CFolder(mInternals->mPath.getParent());
}

SInt32 CFile::compare(const CFile& other) const
{
    // Folders play no part: a/x.txt and b/x.txt compare as 0 here, yet operator== finds them
    // different.
    SInt32 order = getName().compareTo(other.getName(), CString::kCompareFlagsDefault);
    return (order < 0) ? -1 : ((order > 0) ? 1 : 0);
}

bool CFile::operator==(const CFile& other) const
{
    return mInternals->mPath == other.mInternals->mPath;
}

void CFile::hashInto(CStringHasher& hasher) const
{
    mInternals->mPath.hashInto(hasher);
}

void CFile::logPath(const CString& indent) const
{
    logError(indent + CString("File: ") + mInternals->mPath.getString(CFilesystemPath::kStylePOSIX));
}

ResultCode CFile::rename(const CString& newName)
{
    // A bare name has no folder text in front of it: the new name stands alone.
    const CFilesystemPath& path = mInternals->mPath;
    CFilesystemPath newPath = (path.getComponents().getCount() < 2)
                                  ? CFilesystemPath(newName, CFilesystemPath::kStylePOSIX)
                                  : path.getParent().appendingComponent(newName);
    std::string newText = newPath.getString(CFilesystemPath::kStylePOSIX).getUTF8String();
    // The disk changes first; on failure the value still holds its old path.
    if (::rename(sPOSIXPath(*this).c_str(), newText.c_str()) != 0)
        return ReportPathErrno(*this, "renaming file");

    // Detaching first lets other copies of this value keep the old path.
    mInternals = mInternals->prepareForWrite();
    mInternals->mPath = newPath;
    return kNoError;
}

UInt64 CFile::getSize() const
{
    struct stat status;
    if (::stat(sPOSIXPath(*this).c_str(), &status) != 0) {
        (void)ReportPathErrno(*this, "getting size");
        // An empty file also gives 0, so the result alone does not reveal a failure.
        return 0;
    }
    return UInt64(status.st_size);
}

ResultCode CFile::remove() const
{
    if (::unlink(sPOSIXPath(*this).c_str()) != 0)
        return ReportPathErrno(*this, "removing file");
    return kNoError;
}

bool CFile::exists() const
{
    // access follows symbolic links, so a dangling link counts as absent.
    return ::access(sPOSIXPath(*this).c_str(), F_OK) == 0;
}

bool CFile::isLocked() const
{
    struct stat status;
    // A file whose status can't be read counts as unlocked.
    return (::stat(sPOSIXPath(*this).c_str(), &status) == 0) && ((status.st_mode & S_IWUSR) == 0);
}

ResultCode CFile::setLocked(bool locked) const
{
    std::string path = sPOSIXPath(*this);
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return ReportPathErrno(*this, "getting flags when setting locked");

    // Drops the file-type bits and keeps the rest: 0100664 becomes 0664, locking gives 0464, and
    // unlocking restores 0664.
    mode_t mode = status.st_mode & 07777;
    mode = locked ? (mode & ~mode_t(S_IWUSR)) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0)
        return ReportPathErrno(*this, "setting locked");
    return kNoError;
}

UInt16 CFile::getPermissions() const
{
    struct stat status;
    return (::stat(sPOSIXPath(*this).c_str(), &status) == 0) ? UInt16(status.st_mode) : 0;
}

ResultCode CFile::setPermissions(UInt16 mode) const
{
    if (::chmod(sPOSIXPath(*this).c_str(), mode_t(mode)) != 0)
        return ReportPathErrno(*this, "setting permissions");
    return kNoError;
}
