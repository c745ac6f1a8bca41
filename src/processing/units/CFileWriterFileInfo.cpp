#include "processing/units/CFileWriterFileInfo.h"

#include "framework/CURLX.h"
#include "library/CFileMediaInfo.h"
#include "media/CAudioDataArray.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/split/CSplitAudioFileExtensionSet.h"
#include "platform/FileReplacement.h"
#include "platform/ResourceForkSidecar.h"
#include "platform/WritebackPacing.h"
#include "processing/units/SourceFileIdentities.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

const char* const kFileWriterNoFileName = "could not create file";

namespace {

std::string sPOSIXPath(const CFileX& file)
{
    return file.getURL().getFilesystemPath().getUTF8String();
}

std::string sCanonicalPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return (::realpath(path.c_str(), resolved) != nullptr) ? std::string(resolved) : std::string();
}

// One file on disk: a symbolic link to the folder, a hard link or another spelling of the path all lead to
// the same device and inode.
bool sIsSameExistingFile(const CFileX& file1, const CFileX& file2)
{
    std::string path1 = sPOSIXPath(file1), path2 = sPOSIXPath(file2);
    struct stat status1, status2;
    if ((::stat(path1.c_str(), &status1) == 0) && (::stat(path2.c_str(), &status2) == 0))
        return (status1.st_dev == status2.st_dev) && (status1.st_ino == status2.st_ino);
    if (!file1.exists() || !file2.exists())
        return false;
    std::string canonical1 = sCanonicalPath(path1);
    return !canonical1.empty() && (canonical1 == sCanonicalPath(path2));
}

CString sJoined(const CString& text, const CString& item)
{
    return text.isEmpty() ? item : text + CString(", ") + item;
}

} // namespace

struct CFileWriterFileInfo::SInternals
{
    CFolderX mFolder;
    std::unique_ptr<CMediaFile> mMediaFile;
    std::vector<std::unique_ptr<CFileX>> mFiles;
    // The partial file the writer writes, until it is put in place or removed, and the descriptor of its
    // lock (-1: none).
    std::string mPartialPath;
    int mPartialLock = -1;
    // The writer completed, and the index of the name its file takes.
    bool mCompleted = false;
    UInt32 mTargetIndex = 0;
    bool mInPlace = false;
    // Which of the files written through the set the partial file is: for the pacer, which knows them by
    // their lock's descriptor.
    UInt64 mIdentity = 0;

    // Removes the partial file (with any resource fork written beside it) and lets go of its lock. The
    // last close of the removed file waits for what the disk is still writing of it: on a slow disk that
    // is seconds, which neither Stop nor the window may take, so it is closed aside. A file that ran out of
    // space holds it until then, and the next output on the disk waits for that close
    // (platform::isRemovedFileSpaceComingBack). failure: the error number the writing failed with, else 0.
    void removePartialFile(int failure = 0)
    {
        if (!mPartialPath.empty()) {
            platform::removeTemporaryFile(mPartialPath);
            int error = 0;
            (void)platform::removeResourceForkSidecar(mPartialPath, error);
            mPartialPath.clear();
            platform::closeRemovedFileAfterFailure(mPartialLock, failure);
        } else
            platform::releaseTemporaryFileLock(mPartialLock);
        mPartialLock = -1;
    }

    // The written file's size, 0 when it can't be read.
    UInt64 getPartialFileSize() const
    {
        struct stat status;
        return ((mPartialLock >= 0) && (::fstat(mPartialLock, &status) == 0)) ? UInt64(status.st_size) : 0;
    }
};

CFileWriterFileInfo::CFileWriterFileInfo(const CFolderX& folder) : mInternals(std::make_unique<SInternals>())
{
    mInternals->mFolder = folder;
}

CFileWriterFileInfo::~CFileWriterFileInfo()
{
    deleteMediaFile();
}

const CFolderX& CFileWriterFileInfo::getFolder() const
{
    return mInternals->mFolder;
}

void CFileWriterFileInfo::addFile(const CString& name)
{
    mInternals->mFiles.push_back(std::make_unique<CFileX>(mInternals->mFolder, name));
}

UInt32 CFileWriterFileInfo::getFileCount() const
{
    return UInt32(mInternals->mFiles.size());
}

const CFileX& CFileWriterFileInfo::getFileAtIndex(UInt32 index) const
{
    if (AssertFailIf(index >= mInternals->mFiles.size()))
        return CFileX::getPlaceholderFile();
    return *mInternals->mFiles[index];
}

void CFileWriterFileInfo::replaceFiles(const CString& base, const TArray<CString>& suffixes)
{
    mInternals->mFiles.clear();
    for (UInt32 i = 0; i < suffixes.getCount(); i++)
        addFile(base + suffixes[i]);
}

CString CFileWriterFileInfo::getFileName() const
{
    if (mInternals->mFiles.empty())
        return CString(kFileWriterNoFileName);
    return mInternals->mFiles[0]->getName();
}

CString CFileWriterFileInfo::getFilePath() const
{
    if (mInternals->mFiles.empty())
        return CString();
    return mInternals->mFiles[0]->getURL().getFilesystemPath();
}

bool CFileWriterFileInfo::anyFileExists() const
{
    for (const std::unique_ptr<CFileX>& file : mInternals->mFiles)
        if (file->exists())
            return true;
    return false;
}

bool CFileWriterFileInfo::anyFileLocked() const
{
    for (const std::unique_ptr<CFileX>& file : mInternals->mFiles)
        if (file->exists() && file->isLocked())
            return true;
    return false;
}

ResultCode CFileWriterFileInfo::checkExistingFilesReplaceable() const
{
    for (const std::unique_ptr<CFileX>& file : mInternals->mFiles) {
        std::string path = sPOSIXPath(*file);
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0)
            continue;
        // The new file is renamed over the old one: that takes a folder where files can be made and
        // renamed, and an old file that is no folder. Its own permissions don't matter.
        int error = 0;
        if (S_ISDIR(status.st_mode))
            error = EISDIR;
        else {
            size_t slash = path.rfind('/');
            std::string folder =
                (slash == std::string::npos) ? std::string(".") : path.substr(0, (slash == 0) ? 1 : slash);
            if (::access(folder.c_str(), W_OK | X_OK) != 0)
                error = errno;
        }
        if (error != 0) {
            ResultCode result = makePOSIXResultCode(error);
            LogFileErrorCode(*file, result, CString("checking that the file can be replaced"));
            return result;
        }
    }
    return 0;
}

bool CFileWriterFileInfo::containsFile(const CFileX& file) const
{
    for (const std::unique_ptr<CFileX>& own : mInternals->mFiles)
        if (sIsSameExistingFile(*own, file))
            return true;
    return false;
}

void CFileWriterFileInfo::findAmongSources(const CSourceFileIdentities& sources,
                                           std::vector<size_t>& found) const
{
    const size_t before = found.size();
    for (const std::unique_ptr<CFileX>& own : mInternals->mFiles)
        sources.find(*own, found);
    // A source two of the set's files are (a link beside its target) is still one source.
    std::sort(found.begin() + std::ptrdiff_t(before), found.end());
    found.erase(std::unique(found.begin() + std::ptrdiff_t(before), found.end()), found.end());
}

ResultCode CFileWriterFileInfo::createMediaFile(CMediaFileWriteInfo* writeInfo,
                                                CFileMediaInfo* outputFileMediaInfo,
                                                CMultiFileMediaInfo* source,
                                                const CMetadataValueProvider* metadata, UInt32 options)
{
    if (mInternals->mFiles.empty())
        return kMediaFileCouldNotCreateError;
    deleteMediaFile();
    mInternals->mInPlace = false;
    mInternals->mCompleted = false;
    mInternals->mTargetIndex = 0;
    static std::atomic<UInt64> sNextIdentity{1};
    mInternals->mIdentity = sNextIdentity.fetch_add(1);

    // Written beside the output, in its own folder, so that one rename puts it in place.
    const CFileX& output = *mInternals->mFiles[0];
    std::string outputPath = sPOSIXPath(output);
    // What a run that was killed left of this output: no live writer holds it.
    (void)platform::removeStalePartialFiles(outputPath);
    int error = 0;
    if (!platform::makePartialFileBeside(outputPath, mInternals->mPartialPath, error,
                                         &mInternals->mPartialLock)) {
        mInternals->mPartialPath.clear();
        ResultCode result = makePOSIXResultCode(error);
        LogFileErrorCode(output, result, CString("creating the partial output"));
        return result;
    }
    size_t slash = mInternals->mPartialPath.rfind('/');
    CFileX partial(output.getFolder(), CString(mInternals->mPartialPath.substr(slash + 1)));
    mInternals->mMediaFile =
        CMediaFileRegistry::createWriteMediaFile(writeInfo, &partial, outputFileMediaInfo);
    if (!mInternals->mMediaFile) {
        mInternals->removePartialFile();
        return kMediaFileCouldNotCreateError;
    }
    mInternals->mMediaFile->setWriteInfo(source, metadata, options);
    return mInternals->mMediaFile->prepareForWrite();
}

CMediaFile* CFileWriterFileInfo::getMediaFile() const
{
    return mInternals->mMediaFile.get();
}

void CFileWriterFileInfo::deleteMediaFile(ResultCode failure)
{
    // An open writer removes its unfinished file itself; a finished one not put in place is removed here.
    mInternals->mMediaFile.reset();
    const bool systemsError = getResultCodeDomain(failure) == kPOSIXErrorDomain;
    if (!mInternals->mInPlace)
        mInternals->removePartialFile(systemsError ? int(SInt32(getResultCodeValue(failure))) : 0);
    mInternals->mCompleted = false;
}

bool CFileWriterFileInfo::isWrittenFileInPlace() const
{
    return mInternals->mInPlace;
}

CString CFileWriterFileInfo::getPartialFilePath() const
{
    return CString(mInternals->mPartialPath);
}

TPtrArray<CAudioTrackMediaInfo*> CFileWriterFileInfo::getAudioTrackInFormats(UInt32 track) const
{
    if (!mInternals->mMediaFile)
        return {};
    return mInternals->mMediaFile->getEncodingAudioTrackMediaInfos(track);
}

TPtrArray<CVideoTrackMediaInfo*> CFileWriterFileInfo::getVideoTrackInFormats(UInt32 track) const
{
    if (!mInternals->mMediaFile)
        return {};
    return mInternals->mMediaFile->getEncodingVideoTrackMediaInfos(track);
}

void CFileWriterFileInfo::setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    if (mInternals->mMediaFile)
        mInternals->mMediaFile->setEncodingAudioTrackMediaInfo(track, format);
}

void CFileWriterFileInfo::setVideoTrackInFormat(UInt32 track, const CVideoTrackMediaInfo& format)
{
    if (mInternals->mMediaFile)
        mInternals->mMediaFile->setEncodingVideoTrackMediaInfo(track, format);
}

ResultCode CFileWriterFileInfo::writeAudioData(UInt32 track, CAudioData* buffer)
{
    if (!mInternals->mMediaFile)
        return kMediaFileCouldNotCreateError;
    return mInternals->mMediaFile->writeAudioData(track, buffer);
}

ResultCode CFileWriterFileInfo::writeVideoData(UInt32 track, void* data)
{
    if (!mInternals->mMediaFile)
        return kMediaFileCouldNotCreateError;
    return mInternals->mMediaFile->writeVideoData(track, data);
}

ResultCode CFileWriterFileInfo::completeWriting()
{
    if (!mInternals->mMediaFile)
        return kMediaFileCouldNotCreateError;
    UInt32 fileIndex = 0;
    if (ResultCode result = mInternals->mMediaFile->completeWriting(fileIndex); result != 0)
        return result;
    mInternals->mCompleted = true;
    mInternals->mTargetIndex = (fileIndex < mInternals->mFiles.size()) ? fileIndex : 0;
    return 0;
}

bool CFileWriterFileInfo::getPacedFile(bool completed, int* descriptor, UInt64* size, UInt64* identity) const
{
    const SInternals& internals = *mInternals;
    if (!internals.mMediaFile || (internals.mCompleted != completed) || internals.mInPlace ||
        (internals.mPartialLock < 0))
        return false;
    *descriptor = internals.mPartialLock;
    *size = internals.getPartialFileSize();
    *identity = internals.mIdentity;
    return true;
}

ResultCode CFileWriterFileInfo::putWrittenFileInPlace()
{
    SInternals& internals = *mInternals;
    if (internals.mInPlace)
        return 0;
    if (!internals.mMediaFile || !internals.mCompleted || internals.mPartialPath.empty())
        return kMediaFileCouldNotCreateError;
    const CFileX& target = *internals.mFiles[internals.mTargetIndex];
    std::string targetPath = sPOSIXPath(target);

    // On the disk before it takes the name: after a crash the name holds the old file or the new one whole.
    int error = 0;
    bool replacing = false;
    int descriptor = ::open(internals.mPartialPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        error = errno;
    else {
        if (::fsync(descriptor) != 0)
            error = errno;
        else
            (void)platform::takeReplacedFilePermissions(descriptor, targetPath, replacing, error);
        ::close(descriptor);
    }
    // The partial file was made for the owner alone.
    if ((error == 0) && !replacing)
        (void)platform::setCreatedFilePermissions(internals.mPartialPath, error);
    if (error != 0) {
        ResultCode result = makePOSIXResultCode(error);
        LogFileErrorCode(*internals.mMediaFile, result, CString("preparing to put in place"));
        return result;
    }
    if (ResultCode result = internals.mMediaFile->rename(target.getName()); result != 0) {
        // A resource fork that did not follow leaves the file in place all the same.
        if (sPOSIXPath(*internals.mMediaFile) != targetPath)
            return result;
    }
    internals.mInPlace = true;
    platform::releaseTemporaryFileLock(internals.mPartialLock);
    internals.mPartialLock = -1;
    internals.mPartialPath.clear();

    // The set's other names stood for the same output: what existed under them was replaced as well.
    for (UInt32 i = 0; i < internals.mFiles.size(); i++) {
        if ((i != internals.mTargetIndex) && internals.mFiles[i]->exists())
            (void)internals.mFiles[i]->remove();
    }
    // The rename lasts once the folder is on the disk too.
    platform::syncFolderOf(targetPath);
    return 0;
}

ResultCode CFileWriterFileInfo::setFinderComment(const CString& comment)
{
    if (!mInternals->mMediaFile)
        return 0;
    return mInternals->mMediaFile->setFinderComment(comment);
}

struct CFileWriterFileInfos::SInternals
{
    CFolderX mFolder = CFolderX::getTemporaryFolder();
    std::vector<std::unique_ptr<CFileWriterFileInfo>> mSets;
    // The sets' files kept to the disk's pace as one, and which file of each set it paces.
    platform::WritebackGroupPacer mPacer;
    std::vector<UInt64> mPacedIdentities;

    // The sets' files being written (completed false) or completed, as the pacer takes them. Files it has
    // not paced yet (the first, or a set's writer made anew) start a pacer afresh.
    std::vector<platform::WritebackGroupPacer::File> getPacedFiles(bool completed)
    {
        std::vector<platform::WritebackGroupPacer::File> files(mSets.size());
        std::vector<UInt64> identities(mSets.size(), 0);
        for (size_t i = 0; i < mSets.size(); i++) {
            int descriptor = -1;
            UInt64 size = 0;
            if (mSets[i]->getPacedFile(completed, &descriptor, &size, &identities[i]))
                files[i] = {descriptor, size};
        }
        for (size_t i = 0; i < mSets.size(); i++)
            if ((identities[i] != 0) &&
                ((i >= mPacedIdentities.size()) || (mPacedIdentities[i] != identities[i]))) {
                mPacer = platform::WritebackGroupPacer();
                mPacedIdentities = identities;
                break;
            }
        return files;
    }
};

CFileWriterFileInfos::CFileWriterFileInfos() : mInternals(std::make_unique<SInternals>()) {}

CFileWriterFileInfos::~CFileWriterFileInfos() = default;

const CFolderX& CFileWriterFileInfos::getFolder() const
{
    return mInternals->mFolder;
}

void CFileWriterFileInfos::setFolder(const CFolderX& folder)
{
    mInternals->mFolder = folder;
}

CFileWriterFileInfo* CFileWriterFileInfos::addFileWriterFileInfo()
{
    mInternals->mSets.push_back(std::make_unique<CFileWriterFileInfo>(mInternals->mFolder));
    return mInternals->mSets.back().get();
}

void CFileWriterFileInfos::addFileWriterFileInfosForSplitFiles(
    const CSplitAudioFileExtensionSet& extensionSet, const CString& base, UInt32 mode,
    const TArray<CString>& extensions)
{
    for (UInt32 channel = 0; channel < extensionSet.getChannelCount(); channel++) {
        CFileWriterFileInfo* set = addFileWriterFileInfo();
        CString suffix = extensionSet.getExtensionAtIndex(channel);
        if (mode == 0) {
            set->addFile(base + CString(".") + suffix);
            continue;
        }
        CString separator((mode == 2) ? "_" : ".");
        for (UInt32 i = 0; i < extensions.getCount(); i++)
            set->addFile(base + separator + suffix + CString(".") + extensions[i]);
    }
}

UInt32 CFileWriterFileInfos::getCount() const
{
    return UInt32(mInternals->mSets.size());
}

CFileWriterFileInfo* CFileWriterFileInfos::getFileWriterFileInfoAtIndex(UInt32 index) const
{
    if (AssertFailIf(index >= mInternals->mSets.size()))
        return nullptr;
    return mInternals->mSets[index].get();
}

CString CFileWriterFileInfos::getFileNamesText() const
{
    CString text;
    for (size_t i = 0; i < mInternals->mSets.size(); i++) {
        if (i > 0)
            text += CString(", ");
        text += mInternals->mSets[i]->getFileName();
    }
    return text;
}

TArray<CString> CFileWriterFileInfos::getFilePaths() const
{
    TArray<CString> paths;
    for (const std::unique_ptr<CFileWriterFileInfo>& set : mInternals->mSets)
        paths.add(set->getFilePath());
    return paths;
}

TPtrArray<CMediaFile*> CFileWriterFileInfos::getMediaFiles() const
{
    TPtrArray<CMediaFile*> mediaFiles;
    for (const std::unique_ptr<CFileWriterFileInfo>& set : mInternals->mSets)
        if (CMediaFile* mediaFile = set->getMediaFile())
            mediaFiles.add(mediaFile);
    return mediaFiles;
}

UInt32 CFileWriterFileInfos::getExistingFilesText(CString* text, bool* locked) const
{
    *locked = false;
    UInt32 count = 0;
    for (const std::unique_ptr<CFileWriterFileInfo>& set : mInternals->mSets) {
        if (!set->anyFileExists())
            continue;
        *text = sJoined(*text, set->getFileName());
        if (set->anyFileLocked())
            *locked = true;
        count++;
    }
    return count;
}

UInt32 CFileWriterFileInfos::getFilesSameAsSourcesText(const TPtrArray<CFileX*>& sourceFiles,
                                                       CString* text) const
{
    // An output may land on any source of the run, not only the one it is made from: every set against
    // every source.
    UInt32 matches = 0;
    for (const std::unique_ptr<CFileWriterFileInfo>& set : mInternals->mSets)
        for (UInt32 i = 0; i < sourceFiles.getCount(); i++)
            if (set->containsFile(*sourceFiles[i])) {
                *text = sJoined(*text, sourceFiles[i]->getName());
                matches++;
            }
    return matches;
}

UInt32 CFileWriterFileInfos::getFilesSameAsSourcesText(const CSourceFileIdentities& sources,
                                                       CString* text) const
{
    std::vector<size_t> found;
    for (const std::unique_ptr<CFileWriterFileInfo>& set : mInternals->mSets)
        set->findAmongSources(sources, found);
    // Set by set, each set's sources in the order they were added.
    for (size_t index : found)
        *text = sJoined(*text, sources.getName(index));
    return UInt32(found.size());
}

ResultCode CFileWriterFileInfos::checkExistingFilesReplaceable(CString* name) const
{
    for (const std::unique_ptr<CFileWriterFileInfo>& set : mInternals->mSets)
        if (ResultCode result = set->checkExistingFilesReplaceable(); result != 0) {
            *name = set->getFileName();
            return result;
        }
    return 0;
}

bool CFileWriterFileInfos::paceWrittenFilesSlice(UInt64 byteCount, UInt64* waited, UInt64* handed)
{
    uint64_t setsWaited = 0;
    uint64_t setsHanded = 0;
    const bool withinWindow =
        mInternals->mPacer.paceSlice(mInternals->getPacedFiles(false), byteCount, &setsWaited, &setsHanded);
    if (waited != nullptr)
        *waited += setsWaited;
    if (handed != nullptr)
        *handed += setsHanded;
    return withinWindow && (setsWaited == 0);
}

bool CFileWriterFileInfos::flushWrittenFilesSlice(UInt64 byteCount, UInt64* flushed, UInt64* handed)
{
    uint64_t setsFlushed = 0;
    uint64_t setsHanded = 0;
    const bool onDisk =
        mInternals->mPacer.flushSlice(mInternals->getPacedFiles(true), byteCount, &setsFlushed, &setsHanded);
    if (flushed != nullptr)
        *flushed += setsFlushed;
    if (handed != nullptr)
        *handed += setsHanded;
    // Put in place by the next call: this one went to the disk.
    return onDisk && (setsFlushed == 0) && (setsHanded == 0);
}

ResultCode CFileWriterFileInfos::putWrittenFilesInPlace(CString* name)
{
    for (const std::unique_ptr<CFileWriterFileInfo>& set : mInternals->mSets) {
        if (set->getMediaFile() == nullptr)
            continue;
        if (ResultCode result = set->putWrittenFileInPlace(); result != 0) {
            *name = set->getFileName();
            return result;
        }
    }
    return 0;
}

TPtrArray<CAudioTrackMediaInfo*> CFileWriterFileInfos::getAudioTrackInFormats(UInt32 track) const
{
    if (mInternals->mSets.empty())
        return {};
    return mInternals->mSets[0]->getAudioTrackInFormats(track);
}

void CFileWriterFileInfos::setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    for (const std::unique_ptr<CFileWriterFileInfo>& set : mInternals->mSets)
        set->setAudioTrackInFormat(track, format);
}

ResultCode CFileWriterFileInfos::createMediaFiles(CMediaFileWriteInfo* writeInfo,
                                                  CFileMediaInfo* outputFileMediaInfo,
                                                  CMultiFileMediaInfo* source,
                                                  const CMetadataValueProvider* metadata, UInt32 options)
{
    ResultCode firstError = 0;
    for (const std::unique_ptr<CFileWriterFileInfo>& set : mInternals->mSets) {
        ResultCode result = set->createMediaFile(writeInfo, outputFileMediaInfo, source, metadata, options);
        if ((result != 0) && (firstError == 0))
            firstError = result;
    }
    return firstError;
}

ResultCode CFileWriterFileInfos::writeAudioData(UInt32 track, CAudioDataArray* buffers)
{
    UInt32 count = std::min(UInt32(mInternals->mSets.size()), buffers->getCount());
    for (UInt32 i = 0; i < count; i++)
        if (ResultCode result = mInternals->mSets[i]->writeAudioData(track, buffers->getAudioData(i));
            result != 0)
            return result;
    return 0;
}

ResultCode CFileWriterFileInfos::completeWriting()
{
    ResultCode firstError = 0;
    for (const std::unique_ptr<CFileWriterFileInfo>& set : mInternals->mSets) {
        ResultCode result = set->completeWriting();
        if ((result != 0) && (firstError == 0))
            firstError = result;
    }
    return firstError;
}
