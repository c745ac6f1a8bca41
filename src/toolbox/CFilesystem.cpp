/*
 * Turns CFile and CFolder objects into POSIX paths, hands them to the platform layer or rename(2),
 * and translates the error numbers that come back into result codes. Each failure is logged
 * together with the paths involved before it is returned. The three listing methods share sList(),
 * and copying a folder builds on getFoldersFiles() and the copying of single files. There is no
 * shared state and nothing is undone: an operation over several items that fails midway leaves the
 * earlier ones done.
 */
#include "toolbox/CFilesystem.h"

#include "platform/FileManager.h"
#include "platform/Workspace.h"
#include "toolbox/CLogFile.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string sPOSIXPath(const CFilesystemPath& path)
{
    return path.getString(CFilesystemPath::kStylePOSIX).getUTF8String();
}

// Lists the folder; on failure reports with the activity and answers the code.
ResultCode sList(const CFolder& folder, std::vector<platform::SFolderEntry>& entries, const char* what,
                 const char* function, UInt32 line)
{
    // The caller passes its own function name and line, so the log points to the method that
    // wanted the list and not to this helper.
    int error;
    if (!platform::listFolder(sPOSIXPath(folder.getPath()).c_str(), entries, error)) {
        ResultCode result = makePOSIXResultCode(error);
        logErrorCode(result, CString(what), __FILE__, function, line);
        folder.logPath(CString::mSpaceX4);
        return result;
    }
    return kNoError;
}

} // namespace

ResultCode CFilesystem::copy(const CFolder& source, const CFolder& destination)
{
    if (!source.exists()) {
        LogErrorCode(kFolderDoesNotExistError, CString("checking source folder when copying"));
        source.logPath(CString::mSpaceX4);
        return kFolderDoesNotExistError;
    }
    if (!destination.exists()) {
        LogErrorCode(kFolderDoesNotExistError, CString("checking destination folder when copying"));
        destination.logPath(CString::mSpaceX4);
        return kFolderDoesNotExistError;
    }

    // The listing is complete before anything is created, so the copy never meets its own output.
    // Copying /a into its sub-folder /a/b makes an empty /a/b/b and copies the files of /a, and
    // then stops.
    TNArray<CFolder> folders;
    TNArray<CFile> files;
    ResultCode result = getFoldersFiles(source, folders, files);
    if (result != kNoError)
        return result;

    const CFilesystemPath& destinationPath = destination.getPath();
    // Folders come first, so a name already taken by a folder stops the copy before any file is
    // copied. Folders made up to that point stay.
    for (UInt32 i = 0; i < folders.getCount(); i++) {
        result = CFolder(destinationPath.appendingComponent(folders[i].getName())).create();
        if (result != kNoError)
            return result;
    }
    // Files copied before a failure stay in the destination, so after an error it may hold part of
    // the source.
    for (UInt32 i = 0; i < files.getCount(); i++) {
        result = copy(files[i], destination);
        if (result != kNoError)
            return result;
    }
    return kNoError;
}

ResultCode CFilesystem::copy(const CFile& source, const CFolder& destination)
{
    if (!source.exists()) {
        LogErrorCode(kFileDoesNotExistError, CString("checking source file"));
        source.logPath(CString::mSpaceX4);
        return kFileDoesNotExistError;
    }

    // The copy goes to a temporary file beside the target and replaces it only when complete, so a failed
    // copy never costs the file already there.
    CFile target(destination.getPath().appendingComponent(source.getName()));
    int error;
    if (!platform::copyFile(sPOSIXPath(source.getPath()).c_str(), sPOSIXPath(target.getPath()).c_str(),
                            error)) {
        ResultCode result = makePOSIXResultCode(error);
        LogErrorCode(result, CString("copying file"));
        source.logPath(CString::mSpaceX4);
        destination.logPath(CString::mSpaceX4);
        return result;
    }

    // Done last, because the comment is set on the finished copy. A failure to set it is ignored
    // here: the contents are in place, and setFinderComment() prints its own message.
    CString comment = source.getFinderComment();
    if (!comment.isEmpty())
        (void)target.setFinderComment(comment);
    return kNoError;
}

ResultCode CFilesystem::getFolders(const CFolder& folder, TNArray<CFolder>& folders)
{
    std::vector<platform::SFolderEntry> entries;
    // Listing into a local vector first is what keeps folders untouched when it fails; names are
    // added only after the whole listing succeeded.
    ResultCode result = sList(folder, entries, "getting folders", __func__, __LINE__);
    if (result != kNoError)
        return result;

    const CFilesystemPath& path = folder.getPath();
    for (const platform::SFolderEntry& entry : entries)
        if (entry.mKind == platform::EFolderEntryKind::kFolder)
            folders.add(CFolder(path.appendingComponent(CString(entry.mName))));
    return kNoError;
}

ResultCode CFilesystem::getFiles(const CFolder& folder, TNArray<CFile>& files)
{
    std::vector<platform::SFolderEntry> entries;
    ResultCode result = sList(folder, entries, "getting files", __func__, __LINE__);
    if (result != kNoError)
        return result;

    const CFilesystemPath& path = folder.getPath();
    for (const platform::SFolderEntry& entry : entries)
        if (entry.mKind == platform::EFolderEntryKind::kFile)
            files.add(CFile(path.appendingComponent(CString(entry.mName))));
    return kNoError;
}

ResultCode CFilesystem::getFoldersFiles(const CFolder& folder, TNArray<CFolder>& folders,
                                        TNArray<CFile>& files)
{
    std::vector<platform::SFolderEntry> entries;
    ResultCode result = sList(folder, entries, "getting folders and files", __func__, __LINE__);
    if (result != kNoError)
        return result;

    const CFilesystemPath& path = folder.getPath();
    // One listing feeds both arrays, so they show the folder at the same moment. Calling
    // getFolders() and getFiles() in turn lists twice, and an entry may come or go in between.
    for (const platform::SFolderEntry& entry : entries) {
        CFilesystemPath entryPath = path.appendingComponent(CString(entry.mName));
        if (entry.mKind == platform::EFolderEntryKind::kFolder)
            folders.add(CFolder(entryPath));
        else
            files.add(CFile(entryPath));
    }
    return kNoError;
}

ResultCode CFilesystem::open(const TArray<CFile>& files, const CFolder& application)
{
    // The program's path goes first and the files follow in their order, so two files make three
    // entries. With no files, the program is started with its path alone.
    std::vector<std::string> arguments{sPOSIXPath(application.getPath())};
    for (UInt32 i = 0; i < files.getCount(); i++)
        arguments.push_back(sPOSIXPath(files[i].getPath()));

    int error;
    if (!platform::startProgram(arguments, error)) {
        ResultCode result = makePOSIXResultCode(error);
        LogErrorCode(result, CString("opening files with"));
        application.logPath(CString::mSpaceX4);
        return result;
    }
    return kNoError;
}

namespace {

// Trashes one file; reports and answers the code on failure.
ResultCode sMoveToTrash(const CFile& file)
{
    int error;
    if (!platform::moveToTrash(sPOSIXPath(file.getPath()).c_str(), error)) {
        ResultCode result = makePOSIXResultCode(error);
        // Names the public method in the log, since both forms of moveToTrash() come through here.
        logErrorCode(result, CString("moving file to trash"), __FILE__, "moveToTrash", __LINE__);
        file.logPath(CString::mSpaceX4);
        return result;
    }
    return kNoError;
}

} // namespace

void CFilesystem::moveToTrash(const TArray<CFile>& files, TNArray<CFile>& failed)
{
    // failed is added to, not emptied, so a caller that reuses the array still finds the earlier
    // failures in it.
    for (UInt32 i = 0; i < files.getCount(); i++)
        if (sMoveToTrash(files[i]) != kNoError)
            failed.add(files[i]);
}

ResultCode CFilesystem::moveToTrash(const TArray<CFile>& files)
{
    // Later failures overwrite earlier ones: if the first and third of four files fail, the code
    // of the third is returned, and the first is found only in the log.
    ResultCode lastFailure = kNoError;
    for (UInt32 i = 0; i < files.getCount(); i++) {
        ResultCode result = sMoveToTrash(files[i]);
        if (result != kNoError)
            lastFailure = result;
    }
    return lastFailure;
}

ResultCode CFilesystem::revealInFinder(const CFolder& folder)
{
    int error;
    // A missing folder ends the test before openLocation() is called, which leaves error unset. It
    // is therefore not read below, and both cases give the same fixed code.
    if (!folder.exists() || !platform::openLocation(sPOSIXPath(folder.getPath()).c_str(), error)) {
        LogErrorCode(kFileUnableToRevealError, CString("revealing in Finder"));
        folder.logPath(CString::mSpaceX4);
        return kFileUnableToRevealError;
    }
    return kNoError;
}

ResultCode CFilesystem::revealInFinder(const TArray<CFile>& files)
{
    std::vector<std::string> paths;
    for (UInt32 i = 0; i < files.getCount(); i++)
        paths.push_back(sPOSIXPath(files[i].getPath()));
    // Gives no result to pass on, which is why this form has no failure to return.
    platform::revealItems(paths);
    return kNoError;
}

ResultCode CFilesystem::replace(const CFile& replacement, const CFile& existing)
{
    // rename(2) swaps the name in one step, so other programs see either the old file or the new
    // one, never a mixture. It doesn't work across file systems: that fails with EXDEV and leaves
    // both files as they were. If nothing exists at the target path, this is a plain move.
    if (::rename(sPOSIXPath(replacement.getPath()).c_str(), sPOSIXPath(existing.getPath()).c_str()) != 0) {
        ResultCode result = makePOSIXResultCode(errno);
        LogErrorCode(result, CString("replacing file"));
        replacement.logPath(CString::mSpaceX4);
        existing.logPath(CString::mSpaceX4);
        return result;
    }
    return kNoError;
}
