/*
 * Carries out folder operations by handing the path, as "/" style UTF-8, straight to mkdir,
 * rename, rmdir and stat. A failed create, rename or remove returns what ReportPathErrno makes of
 * it, while exists just answers false. Copies share their internals; apart from assignment only
 * rename changes a value, so it separates the internals before writing.
 */
#include "toolbox/CFolder.h"

#include "toolbox/CLogFile.h"
#include "toolbox/PathReports.h"
#include "toolbox/ReferenceCountable.h"

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

class CFolderInternals : public TCopyOnWriteReferenceCountable<CFolderInternals>
{
public:
    CFolderInternals(const CFilesystemPath& path) : mPath(path) {}
    // Only the path is copied; the reference-counting base is made anew, since the copy has its
    // own owners.
    CFolderInternals(const CFolderInternals& other)
        : TCopyOnWriteReferenceCountable<CFolderInternals>(), mPath(other.mPath)
    {
    }

    CFilesystemPath mPath;
};

namespace {

std::string sPOSIXPath(const CFolder& folder)
{
    return folder.getPath().getString(CFilesystemPath::kStylePOSIX).getUTF8String();
}

} // namespace

CFolder::CFolder(const CFilesystemPath& path) : mInternals(new CFolderInternals(path)) {}

CFolder::CFolder(const CFolder& other) : CHashable(), mInternals(other.mInternals->addReference()) {}

CFolder& CFolder::operator=(const CFolder& other)
{
    CFolderInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CFolder::~CFolder()
{
    mInternals->removeReference();
}

const CFilesystemPath& CFolder::getPath() const
{
    return mInternals->mPath;
}

CString CFolder::getName() const
{
    return mInternals->mPath.getName();
}

CFolder CFolder::getParent() const
{
    return CFolder(mInternals->mPath.getParent());
}

SInt32 CFolder::compare(const CFolder& other) const
{
    // Only names are compared, so "/a/x" and "/b/x" give 0 here although operator== tells them
    // apart.
    SInt32 order = getName().compareTo(other.getName(), CString::kCompareFlagsDefault);
    return (order < 0) ? -1 : ((order > 0) ? 1 : 0);
}

bool CFolder::operator==(const CFolder& other) const
{
    return mInternals->mPath == other.mInternals->mPath;
}

void CFolder::hashInto(CStringHasher& hasher) const
{
    mInternals->mPath.hashInto(hasher);
}

void CFolder::logPath(const CString& indent) const
{
    logError(indent + CString("Folder: ") + mInternals->mPath.getString(CFilesystemPath::kStylePOSIX));
}

ResultCode CFolder::create() const
{
    // mkdir makes the last component only: a missing parent, or anything already at the path, is a
    // failure.
    if (::mkdir(sPOSIXPath(*this).c_str(), 0777) != 0)
        return ReportPathErrno(*this, "creating");
    return kNoError;
}

ResultCode CFolder::rename(const CString& newName)
{
    // A bare name has no folder text in front of it: the new name stands alone.
    const CFilesystemPath& path = mInternals->mPath;
    // "/a/b" renamed to "c" becomes "/a/c". For the bare name "b" the parent is empty, and
    // appending to it would give "/c", a folder at the root.
    CFilesystemPath newPath = (path.getComponents().getCount() < 2)
                                  ? CFilesystemPath(newName, CFilesystemPath::kStylePOSIX)
                                  : path.getParent().appendingComponent(newName);
    std::string newText = newPath.getString(CFilesystemPath::kStylePOSIX).getUTF8String();
    if (::rename(sPOSIXPath(*this).c_str(), newText.c_str()) != 0)
        return ReportPathErrno(*this, "renaming");

    // The value changes only once the disk has, so a failure leaves it intact. Other copies keep
    // the old path. The reference path belongs to the internals from before this call and must not
    // be used after it.
    mInternals = mInternals->prepareForWrite();
    mInternals->mPath = newPath;
    return kNoError;
}

ResultCode CFolder::remove() const
{
    if (::rmdir(sPOSIXPath(*this).c_str()) != 0)
        return ReportPathErrno(*this, "removing");
    return kNoError;
}

bool CFolder::exists() const
{
    struct stat status;
    // stat follows symbolic links, so a link to a folder counts as one.
    return (::stat(sPOSIXPath(*this).c_str(), &status) == 0) && S_ISDIR(status.st_mode);
}

bool CFolder::isPackage() const
{
    return false;
}
