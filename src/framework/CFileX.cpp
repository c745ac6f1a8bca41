#include "framework/CFileX.h"

#include "framework/CFileCopyX.h"
#include "framework/CFolderX.h"
#include "framework/CImageX.h"
#include "platform/FileAttributes.h"
#include "platform/FileDescriptors.h"
#include "platform/FileIcons.h"
#include "platform/FileManager.h"
#include "platform/ResourceForkSidecar.h"
#include "platform/Workspace.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CUUID.h"
#include "toolbox/FilePosition.h"
#include "toolbox/ResultCodes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

class CFileInternalsX
{
public:
    CFileInternalsX(const CURLX& url, bool protectedFile) : mURL(url), mProtectedFile(protectedFile) {}

    CURLX mURL;
    bool mProtectedFile;
    UInt32 mOpenMode = CFileX::kOpenModeRead;
    std::FILE* mStream = nullptr;
    // The buffer of a stream that only writes (see kWriteStreamBufferSize); it outlives the stream.
    std::unique_ptr<char[]> mWriteBuffer;
    int mDescriptor = -1;
    void* mMapAddress = nullptr;
    UInt64 mMapLength = 0;
    // A failure of the stream's writes that was reported: its close answers it without telling it again
    // (see sTakeReportedWriteFailure).
    int mReportedWriteError = 0;

    // Closes the stream (if any); answers the error number of its close, reported is whether that
    // failure was reported before.
    int closeStream(bool& reported)
    {
        return sTakeReportedWriteFailure(sFileCloseStream(mStream), mReportedWriteError, reported);
    }
};

namespace {

constexpr UInt32 kLineChunkSize = 1024;

// A file written from start to end (a conversion's output) goes out in writes of this size rather than
// the stream's default few kilobytes: a hundred megabytes are 400 system calls, not 13,000.
constexpr size_t kWriteStreamBufferSize = 256 * 1024;

// How each open mode opens its file.
struct SOpenMode
{
    bool mIsStream;
    int mFlags;
    mode_t mPermissions;
    bool mExclusiveLock;
    const char* mStreamMode;
    bool mIsTemporary;
};

SOpenMode sOpenMode(UInt32 mode)
{
    switch (mode) {
    case CFileX::kOpenModeRead:
        return {true, O_RDONLY, 0, false, "rb", false};
    case CFileX::kOpenModeScratch:
        return {false, O_RDWR | O_CREAT | O_EXCL, 0600, false, nullptr, false};
    case CFileX::kOpenModeWrite:
        return {true, O_WRONLY | O_CREAT | O_TRUNC, 0644, false, "wb", false};
    case CFileX::kOpenModeScratchTemporary:
        return {false, O_RDWR | O_CREAT | O_EXCL, 0600, false, nullptr, true};
    case CFileX::kOpenModeWriteTemporary:
        return {true, O_WRONLY | O_CREAT | O_TRUNC, 0644, false, "wb", true};
    case CFileX::kOpenModeAppendLocked:
        return {false, O_RDWR | O_APPEND, 0, true, nullptr, false};
    case CFileX::kOpenModeAppend:
        return {true, O_RDWR | O_CREAT | O_APPEND, 0644, false, "ab+", false};
    case CFileX::kOpenModeReadWriteTemporary:
        return {true, O_RDWR | O_CREAT | O_TRUNC, 0644, false, "wb+", true};
    default:
        return {false, O_RDONLY, 0, true, nullptr, false};
    }
}

// Whether the mode writes. Closing what was only read loses nothing, and a stream whose read failed keeps
// that failure to its close: only writing modes answer for their close.
bool sWrites(UInt32 mode)
{
    return (sOpenMode(mode).mFlags & O_ACCMODE) != O_RDONLY;
}

// The path handed to the system. A file without a URL has none, so that its operations fail instead of
// touching the text "unknown path" in the current folder; asking still reports the missing URL.
std::string sPOSIXPath(const CFileX& file)
{
    const CURLX& url = file.getURL();
    CString path = url.getFilesystemPath(CURLX::kPathStylePOSIX);
    return url.isEmpty() ? std::string() : path.getUTF8String();
}

bool sIsLineEnd(char byte)
{
    return (byte == '\r') || (byte == '\n');
}

} // namespace

const CFileX& CFileX::sPlaceholderFile = CFileX::getPlaceholderFile();

CFileX::CFileX(const CURLX& url, bool protectedFile) : mInternals(new CFileInternalsX(url, protectedFile)) {}

CFileX::CFileX(const CFolderX& folder, const CString& name, bool protectedFile)
    : mInternals(new CFileInternalsX(folder.getURL().getFilesystemURLByAppendingPathComponent(name, false),
                                     protectedFile))
{
}

CFileX::CFileX(const CFileX& other)
    : mInternals(new CFileInternalsX(other.mInternals->mURL, other.mInternals->mProtectedFile))
{
}

CFileX& CFileX::operator=(const CFileX& other)
{
    if (isOpen()) {
        LogFileErrorCode(*this, kFileIsOpenError, CString("copying file object"));
        return *this;
    }
    mInternals->mURL = other.mInternals->mURL;
    return *this;
}

CFileX::~CFileX()
{
    bool removeFile = sOpenMode(mInternals->mOpenMode).mIsTemporary && isOpen();
    // A close that fails has reported itself and removed a temporary file already.
    if ((close() == kNoError) && removeFile)
        (void)remove();
    delete mInternals;
}

bool CFileX::operator==(const CFileX& other) const
{
    return mInternals->mURL == other.mInternals->mURL;
}

SInt32 CFileX::compare(const CFileX& other) const
{
    return getName().compareTo(other.getName(), CString::kCompareFlagsDefault);
}

const CURLX& CFileX::getURL() const
{
    return mInternals->mURL;
}

CFolderX CFileX::getFolder() const
{
    return CFolderX(mInternals->mURL.getFilesystemURLByDeletingLastPathComponent());
}

CString CFileX::getName() const
{
    if (mInternals->mProtectedFile)
        return CString("PROTECTED FILE");
    return mInternals->mURL.getFilesystemLastPathComponent();
}

CString CFileX::getNameWithoutExtension() const
{
    if (mInternals->mProtectedFile)
        return CString("PROTECTED FILE");
    return mInternals->mURL.getFilesystemLastPathComponentByDeletingPathExtension();
}

CString CFileX::getPathForDisplay() const
{
    if (mInternals->mProtectedFile)
        return CString("File uses FSRef (PROTECTED FILE)");
    return mInternals->mURL.getFilesystemPath(CURLX::kPathStylePOSIX);
}

bool CFileX::exists() const
{
    return ::access(sPOSIXPath(*this).c_str(), F_OK) == 0;
}

void CFileX::reportErrorCode(ResultCode code, const CString& activity, const char* sourceFile,
                             const char* function, UInt32 line) const
{
    ::logErrorCode(code, activity + CString(" for file \"") + getName() + CString("\""), sourceFile, function,
                   line);
    logMessage(CString("    File: ") + getPathForDisplay());
}

CImageX CFileX::getIcon() const
{
    std::string iconPath = platform::findFileIconPath(sPOSIXPath(*this));
    if (!iconPath.empty()) {
        CImageX icon(CFileX(CURLX(CString(iconPath), false, CURLX::kPathStylePOSIX)), CImageX::kImageTypePNG);
        // A theme's file that doesn't decode is as good as no theme.
        if (icon.getCGImageRef() != nullptr)
            return icon;
    }
    return CImageX(platform::createDefaultFileIcon());
}

bool CFileX::isVisible() const
{
    struct stat status;
    return (::lstat(sPOSIXPath(*this).c_str(), &status) == 0) && !getName().hasPrefix(CString::mPeriod);
}

bool CFileX::isAlias() const
{
    struct stat status;
    return (::lstat(sPOSIXPath(*this).c_str(), &status) == 0) && S_ISLNK(status.st_mode);
}

bool CFileX::isLocked() const
{
    struct stat status;
    return (::stat(sPOSIXPath(*this).c_str(), &status) == 0) && ((status.st_mode & S_IWUSR) == 0);
}

ResultCode CFileX::setLocked(bool locked)
{
    std::string path = sPOSIXPath(*this);
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        ResultCode result = makePOSIXResultCode(errno);
        LogFileErrorCode(*this, result, CString("getting flags when setting file locked"));
        return result;
    }

    mode_t mode = status.st_mode & 07777;
    mode = locked ? (mode & ~mode_t(S_IWUSR)) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0) {
        ResultCode result = makePOSIXResultCode(errno);
        LogFileErrorCode(*this, result, CString("setting file locked"));
        return result;
    }
    return kNoError;
}

UInt16 CFileX::getPermissions() const
{
    struct stat status;
    return (::stat(sPOSIXPath(*this).c_str(), &status) == 0) ? UInt16(status.st_mode) : 0;
}

ResultCode CFileX::setPermissions(UInt16 mode)
{
    if (::chmod(sPOSIXPath(*this).c_str(), mode_t(mode)) != 0) {
        ResultCode result = makePOSIXResultCode(errno);
        LogFileErrorCode(*this, result, CString("setting permissions"));
        return result;
    }
    return kNoError;
}

Float64 CFileX::getCreationDate() const
{
    double date = 0;
    int error = 0;
    if (!platform::getCreationDate(sPOSIXPath(*this).c_str(), date, error)) {
        LogFileErrorCode(*this, makePOSIXResultCode(error), CString("getting creation date of file"));
        return 0;
    }
    return date;
}

Float64 CFileX::getModificationDate() const
{
    double date = 0;
    int error = 0;
    if (!platform::getModificationDate(sPOSIXPath(*this).c_str(), date, error)) {
        LogFileErrorCode(*this, makePOSIXResultCode(error), CString("getting modification date of file"));
        return 0;
    }
    return date;
}

CString CFileX::getFinderComment() const
{
    return CString(platform::getComment(sPOSIXPath(*this).c_str()));
}

ResultCode CFileX::setFinderComment(const CString& comment)
{
    int error = 0;
    if (!platform::setComment(sPOSIXPath(*this).c_str(), comment.getUTF8String(), error)) {
        std::fprintf(stderr, "Error when setting file comment: %s\n", std::strerror(error));
        return kParamError;
    }
    return kNoError;
}

ResultCode CFileX::revealInFinder() const
{
    platform::revealItems({sPOSIXPath(*this)});
    return kNoError;
}

ResultCode CFileX::rename(const CString& newName)
{
    CURLX newURL = mInternals->mURL.getFilesystemURLByDeletingLastPathComponent()
                       .getFilesystemURLByAppendingPathComponent(newName, false);
    std::string newPath = newURL.getFilesystemPath(CURLX::kPathStylePOSIX).getUTF8String();
    if (::rename(sPOSIXPath(*this).c_str(), newPath.c_str()) != 0) {
        ResultCode result = makePOSIXResultCode(errno);
        LogFileErrorCode(*this, result, CString("renaming file"));
        return result;
    }
    // The resource fork goes with its file; a sidecar left behind would lend its resources to a new file
    // of the old name.
    int error = 0;
    ResultCode result = kNoError;
    if (!platform::moveResourceForkSidecar(sPOSIXPath(*this), newPath, error)) {
        result = makePOSIXResultCode(error);
        LogFileErrorCode(*this, result, CString("renaming resource fork of file"));
    }
    mInternals->mURL = newURL;
    return result;
}

ResultCode CFileX::remove()
{
    if (::unlink(sPOSIXPath(*this).c_str()) != 0) {
        ResultCode result = makePOSIXResultCode(errno);
        LogFileErrorCode(*this, result, CString("removing file"));
        return result;
    }
    int error = 0;
    if (!platform::removeResourceForkSidecar(sPOSIXPath(*this), error)) {
        ResultCode result = makePOSIXResultCode(error);
        LogFileErrorCode(*this, result, CString("removing resource fork of file"));
        return result;
    }
    return kNoError;
}

ResultCode CFileX::copyFrom(const CFileX& source)
{
    // The copy is written beside this file and renamed over it once complete, so an existing file is
    // replaced whole or, when the copy fails, left as it was.
    CFileCopyX copy(source, *this, CFileCopyX::kPermissionsOfSource);
    bool done = false;
    ResultCode result = kNoError;
    while ((result == kNoError) && !done)
        result = copy.copySlice(UINT64_MAX, done);
    if (result != kNoError)
        LogFileErrorCode(copy.getFailedFile(), result, copy.getFailedActivity());
    return result;
}

ResultCode CFileX::replaceContentsWith(const CFileX& other)
{
    std::string path = sPOSIXPath(*this);
    std::string otherPath = sPOSIXPath(other);
    ResultCode result = kNoError;
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) {
        // The file that takes this one's place keeps what was set on this one.
        if (::chmod(otherPath.c_str(), status.st_mode & 07777) != 0)
            result = makePOSIXResultCode(errno);
        else {
            std::string comment = platform::getComment(path.c_str());
            int error;
            if (!comment.empty())
                platform::setComment(otherPath.c_str(), comment, error);
        }
    }
    if ((result == kNoError) && (::rename(otherPath.c_str(), path.c_str()) != 0))
        result = makePOSIXResultCode(errno);
    if (result != kNoError)
        LogFileErrorCode(*this, result, CString("replacing contents of file"));
    return result;
}

ResultCode CFileX::openFilesWithApp(const TPtrArray<CFileX*>& files, const CFolderX& application)
{
    std::vector<std::string> arguments{application.getPath().getUTF8String()};
    for (UInt32 i = 0; i < files.getCount(); i++)
        arguments.push_back(sPOSIXPath(*files[i]));
    int error = 0;
    if (!platform::startProgram(arguments, error)) {
        ResultCode result = makePOSIXResultCode(error);
        LogFolderErrorCode(application, result, CString("opening files with app"));
        return result;
    }
    return kNoError;
}

ResultCode CFileX::moveFilesToTrash(const TPtrArray<CFileX*>& files, TPtrArray<CFileX*>* failed)
{
    ResultCode result = kNoError;
    for (UInt32 i = 0; i < files.getCount(); i++) {
        CFileX* file = files[i];
        int error = 0;
        if (platform::moveToTrash(sPOSIXPath(*file).c_str(), error)) {
            // The resource fork follows its file into the trash.
            std::string sidecar = platform::getResourceForkSidecarPath(sPOSIXPath(*file));
            if (!platform::hasResourceForkSidecar(sPOSIXPath(*file)) ||
                platform::moveToTrash(sidecar.c_str(), error))
                continue;
            if (error == 0)
                error = EIO;
        }
        result = (error != 0) ? makePOSIXResultCode(error) : kNoError;
        if (result != kNoError)
            LogFileErrorCode(*file, result, CString("moving file to trash"));
        if (failed != nullptr)
            failed->add(file);
    }
    return result;
}

ResultCode CFileX::open(UInt32 mode)
{
    bool wrote = sWrites(mInternals->mOpenMode);
    mInternals->mOpenMode = mode;
    SOpenMode how = sOpenMode(mode);
    if (how.mIsStream) {
        if (mInternals->mDescriptor >= 0) {
            // A mapping that stays keeps the open file, and with it its lock, alive: the lock is given up
            // here, so that a later locked open of the same file doesn't wait for the mapping.
            ::flock(mInternals->mDescriptor, LOCK_UN);
            ::close(mInternals->mDescriptor);
            mInternals->mDescriptor = -1;
        }
        if (mInternals->mStream != nullptr)
            return setPos(kFilePositionModeFromStart, 0);
    } else {
        if (mInternals->mStream != nullptr) {
            // The stream writes out what it still buffers: what was written may not all be in the file.
            bool reported = false;
            int error = mInternals->closeStream(reported);
            if ((error != 0) && wrote) {
                ResultCode result = makePOSIXResultCode(error);
                if (!reported)
                    LogFileErrorCode(*this, result, CString("closing"));
                return result;
            }
        }
        if (mInternals->mDescriptor >= 0)
            return setPos(kFilePositionModeFromStart, 0);
    }

    // Streams too are opened through a descriptor, so that every file is closed when a program is started
    // and is created with the access bits of its mode.
    int error = 0;
    // A file is cut to nothing only when it holds something (O_TRUNC leaves devices and pipes as they are,
    // and so does this). ext4 takes a file cut to nothing for one rewritten without a sync and hands all of
    // it to the disk at its close; on a busy slow disk that close waits like a flush (a tenth of a second
    // for each file of a split output, whose files close one after the other), while the new empty files
    // that outputs are written into need no cut.
    const bool truncates = (how.mFlags & O_TRUNC) != 0;
    int descriptor = platform::openFile(sPOSIXPath(*this).c_str(), how.mFlags & ~O_TRUNC, how.mPermissions,
                                        how.mExclusiveLock, error);
    struct stat status;
    if ((descriptor >= 0) && truncates &&
        ((::fstat(descriptor, &status) != 0) || (S_ISREG(status.st_mode) && (status.st_size > 0))) &&
        (::ftruncate(descriptor, 0) != 0)) {
        error = errno;
        ::close(descriptor);
        descriptor = -1;
    }
    if ((descriptor >= 0) && how.mIsStream) {
        mInternals->mStream = ::fdopen(descriptor, how.mStreamMode);
        if (mInternals->mStream == nullptr) {
            error = errno;
            ::close(descriptor);
            descriptor = -1;
        } else if ((how.mFlags & O_ACCMODE) == O_WRONLY) {
            if (!mInternals->mWriteBuffer)
                mInternals->mWriteBuffer = std::make_unique<char[]>(kWriteStreamBufferSize);
            // Without it the stream keeps its default buffer, which works as well, only in smaller writes.
            (void)std::setvbuf(mInternals->mStream, mInternals->mWriteBuffer.get(), _IOFBF,
                               kWriteStreamBufferSize);
        }
    } else if (descriptor >= 0)
        mInternals->mDescriptor = descriptor;
    if (descriptor < 0) {
        ResultCode result = makePOSIXResultCode(error);
        LogErrorCode(result, CString("opening"));
        return result;
    }
    return kNoError;
}

ResultCode CFileX::close()
{
    bool reported = false;
    int error = mInternals->closeStream(reported);
    if (mInternals->mMapAddress != nullptr) {
        ::munmap(mInternals->mMapAddress, size_t(mInternals->mMapLength));
        mInternals->mMapAddress = nullptr;
        mInternals->mMapLength = 0;
    }
    if (mInternals->mDescriptor >= 0) {
        // Linux releases the descriptor even when close is interrupted, so that is no failure.
        if ((::close(mInternals->mDescriptor) != 0) && (errno != EINTR) && (error == 0))
            error = errno;
        mInternals->mDescriptor = -1;
    }
    if ((error == 0) || !sWrites(mInternals->mOpenMode))
        return kNoError;

    ResultCode result = makePOSIXResultCode(error);
    if (!reported)
        LogFileErrorCode(*this, result, CString("closing"));
    // A temporary file is removed unless it is closed whole.
    if (sOpenMode(mInternals->mOpenMode).mIsTemporary)
        (void)remove();
    return result;
}

bool CFileX::isOpen() const
{
    return (mInternals->mStream != nullptr) || (mInternals->mDescriptor >= 0);
}

ResultCode CFileX::setPos(UInt32 mode, SInt64 offset)
{
    // A reader that places the file at each packet it reads in turn (a packet table) mostly asks for where
    // the stream already is: the stream library would still make a system call for it. A stream at its
    // end is moved all the same, as that also clears the end.
    std::FILE* stream = mInternals->mStream;
    if ((stream != nullptr) && (mode == kFilePositionModeFromStart) && (offset >= 0) &&
        !sWrites(mInternals->mOpenMode) && !std::feof(stream) && (::ftello(stream) == off_t(offset)))
        return kNoError;
    ResultCode result = sFileSetPosition(mInternals->mStream, mInternals->mDescriptor, mode, offset);
    if (result != kNoError) {
        LogFileErrorCode(*this, result, CString("setting position"));
        // A stream that writes writes out what it buffers before it moves (a header rewritten at the end): a
        // full disk fails the move, and the close after it fails for the same cause, answered, not told
        // again.
        if ((stream != nullptr) && sWrites(mInternals->mOpenMode) &&
            (getResultCodeDomain(result) == kPOSIXErrorDomain))
            mInternals->mReportedWriteError = int(getResultCodeValue(result));
    }
    return result;
}

UInt64 CFileX::getPos() const
{
    ResultCode result;
    UInt64 position = sFileGetPosition(mInternals->mStream, mInternals->mDescriptor, result);
    if (result == kFileIsNotOpenError)
        LogFileErrorCode(*this, result, CString("getting position"));
    else if (result != kNoError)
        LogFileErrorCode(*this, result, CString("getting file position"));
    return position;
}

UInt64 CFileX::getSize() const
{
    struct stat status;
    if (::stat(sPOSIXPath(*this).c_str(), &status) != 0) {
        LogFileErrorCode(*this, makePOSIXResultCode(errno), CString("getting size"));
        return 0;
    }
    return UInt64(status.st_size);
}

UInt64 CFileX::getOpenSize() const
{
    int descriptor =
        (mInternals->mStream != nullptr) ? ::fileno(mInternals->mStream) : mInternals->mDescriptor;
    if (descriptor < 0)
        return getSize();
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        LogFileErrorCode(*this, makePOSIXResultCode(errno), CString("getting size"));
        return 0;
    }
    return UInt64(status.st_size);
}

bool CFileX::getOpenIdentity(SFileIdentity& identity) const
{
    int descriptor =
        (mInternals->mStream != nullptr) ? ::fileno(mInternals->mStream) : mInternals->mDescriptor;
    struct stat status;
    const int got =
        (descriptor >= 0) ? ::fstat(descriptor, &status) : ::stat(sPOSIXPath(*this).c_str(), &status);
    if ((got != 0) || !S_ISREG(status.st_mode))
        return false;
    identity.mDevice = UInt64(status.st_dev);
    identity.mInode = UInt64(status.st_ino);
    identity.mSize = UInt64(status.st_size);
    identity.mModifiedSeconds = SInt64(status.st_mtim.tv_sec);
    identity.mModifiedNanoseconds = SInt64(status.st_mtim.tv_nsec);
    identity.mChangedSeconds = SInt64(status.st_ctim.tv_sec);
    identity.mChangedNanoseconds = SInt64(status.st_ctim.tv_nsec);
    return true;
}

ResultCode CFileX::setSize(UInt64 size)
{
    ResultCode result = kNoError;
    if (mInternals->mStream != nullptr) {
        // Buffered bytes are written out first, so that they can't grow the file again afterwards.
        if (std::fflush(mInternals->mStream) != 0) {
            mInternals->mReportedWriteError = errno;
            result = makePOSIXResultCode(errno);
        } else if (::ftruncate(::fileno(mInternals->mStream), off_t(size)) != 0)
            result = makePOSIXResultCode(errno);
    } else if (mInternals->mDescriptor >= 0) {
        if (::ftruncate(mInternals->mDescriptor, off_t(size)) != 0)
            result = makePOSIXResultCode(errno);
    } else
        result = kFileIsNotOpenError;
    if (result != kNoError)
        LogFileErrorCode(*this, result, CString("setting size"));
    return result;
}

ResultCode CFileX::readData(void* buffer, UInt64 length)
{
    ResultCode result = kNoError;
    if (mInternals->mStream != nullptr) {
        size_t count = std::fread(buffer, 1, size_t(length), mInternals->mStream);
        if (count < length)
            result = std::feof(mInternals->mStream) ? kEndOfDataError : kFileUnableToReadError;
    } else if (mInternals->mDescriptor >= 0) {
        ssize_t count;
        do
            count = ::read(mInternals->mDescriptor, buffer, size_t(length));
        while ((count < 0) && (errno == EINTR));
        if (count < 0)
            result = makePOSIXResultCode(errno);
    } else
        result = kFileIsNotOpenError;
    if ((result != kNoError) && (result != kEndOfDataError))
        LogFileErrorCode(*this, result, CString("reading data"));
    return result;
}

CData CFileX::readData(UInt64 length, UInt64& result)
{
    if (length > UInt64(UInt32(~0u))) {
        result = kParamError;
        LogFileErrorCode(*this, result, CString("reading data"));
        return CData();
    }
    CData data{UInt32(length)};
    result = readData(data.getMutableBytePtr(), length);
    return (result == kNoError) ? data : CData();
}

ResultCode CFileX::readAvailableData(void* buffer, UInt64 length, UInt64& bytesRead)
{
    bytesRead = 0;
    ResultCode result = kNoError;
    if (mInternals->mStream != nullptr) {
        bytesRead = std::fread(buffer, 1, size_t(length), mInternals->mStream);
        if (std::ferror(mInternals->mStream))
            result = kFileUnableToReadError;
    } else if (mInternals->mDescriptor >= 0) {
        UInt8* bytes = static_cast<UInt8*>(buffer);
        while (bytesRead < length) {
            ssize_t count = ::read(mInternals->mDescriptor, bytes + bytesRead, size_t(length - bytesRead));
            if (count > 0)
                bytesRead += UInt64(count);
            else if (count == 0)
                break;
            else if (errno != EINTR) {
                result = makePOSIXResultCode(errno);
                break;
            }
        }
    } else
        result = kFileIsNotOpenError;
    if (result != kNoError) {
        LogFileErrorCode(*this, result, CString("reading data"));
        return result;
    }
    return ((bytesRead == 0) && (length > 0)) ? kEndOfDataError : kNoError;
}

CString CFileX::readLine(UInt64& result)
{
    // The line's bytes are gathered over every chunk and decoded once, so that a character split between
    // two chunks stays whole.
    std::string line;
    char buffer[kLineChunkSize + 1];
    for (;;) {
        UInt64 size = getSize();
        UInt64 position = getPos();
        if (size == position) {
            result = line.empty() ? kEndOfDataError : kNoError;
            return CString(line);
        }

        UInt32 count = UInt32(std::min<UInt64>(size - position, kLineChunkSize));
        result = readData(buffer, count);
        if (result != kNoError)
            return CString();
        buffer[count] = 0;

        // Every byte of the chunk is searched, a NUL included; a NUL only ends the text taken from it.
        UInt32 lineEnd = 0;
        while ((lineEnd < count) && !sIsLineEnd(buffer[lineEnd]))
            lineEnd++;
        bool found = (lineEnd < count);
        if (found) {
            UInt32 runEnd = lineEnd + 1;
            while ((runEnd < count) && sIsLineEnd(buffer[runEnd]))
                runEnd++;
            if (runEnd < count) {
                result = setPos(kFilePositionModeFromCurrent, SInt64(runEnd) - SInt64(count));
                if (result != kNoError)
                    return CString(line);
            }
        }
        line.append(buffer, ::strnlen(buffer, lineEnd));
        if (found) {
            result = kNoError;
            return CString(line);
        }
    }
}

ResultCode CFileX::write(const void* data, UInt64 length)
{
    ResultCode result = kNoError;
    if (mInternals->mStream != nullptr) {
        // Nothing to write may come without a buffer (an empty CData has none), which fwrite must not see.
        errno = 0;
        if ((length > 0) && (std::fwrite(data, 1, size_t(length), mInternals->mStream) < length)) {
            // The stream keeps the cause in errno: the line names it ("No space left on device").
            int error = errno;
            ::logError(getUnableToWriteDescription(error),
                       CString("writing data for file \"") + getName() + CString("\""), __FILE__, __func__,
                       __LINE__);
            logMessage(CString("    File: ") + getPathForDisplay());
            mInternals->mReportedWriteError = (error != 0) ? error : EIO;
            return (error != 0) ? makePOSIXResultCode(error) : kFileUnableToWriteError;
        }
    } else if (mInternals->mDescriptor >= 0) {
        // A short write (a full disk) goes on, so that its cause comes back as the failure.
        const UInt8* bytes = static_cast<const UInt8*>(data);
        UInt64 written = 0;
        while (written < length) {
            ssize_t count = ::write(mInternals->mDescriptor, bytes + written, size_t(length - written));
            if (count >= 0)
                written += UInt64(count);
            else if (errno != EINTR) {
                result = makePOSIXResultCode(errno);
                break;
            }
        }
    } else
        result = kFileIsNotOpenError;
    if (result != kNoError)
        LogFileErrorCode(*this, result, CString("writing data"));
    return result;
}

const void* CFileX::map(UInt64 offset, UInt64 length, UInt64& result)
{
    if (mInternals->mDescriptor < 0) {
        result = kFileIsNotOpenError;
        LogFileErrorCode(*this, result, CString("mapping data"));
        return nullptr;
    }
    if (mInternals->mMapAddress != nullptr) {
        ::munmap(mInternals->mMapAddress, size_t(mInternals->mMapLength));
        mInternals->mMapAddress = nullptr;
        mInternals->mMapLength = 0;
    }

    // Nothing past the end of the file is mapped: an offset at or beyond it maps nothing and fails.
    UInt64 size = getSize();
    UInt64 count = (offset < size) ? std::min(size - offset, length) : 0;
    void* address =
        ::mmap(nullptr, size_t(count), PROT_READ, MAP_PRIVATE, mInternals->mDescriptor, off_t(offset));
    if (address == MAP_FAILED) {
        result = makePOSIXResultCode(errno);
        LogFileErrorCode(*this, result, CString("mapping data"));
        return nullptr;
    }
    mInternals->mMapAddress = address;
    mInternals->mMapLength = count;
    result = kNoError;
    return address;
}

const CFileX& CFileX::getPlaceholderFile()
{
    static const CFileX sFile(CFolderX::getTemporaryFolder(), CUUID().getString());
    return sFile;
}
