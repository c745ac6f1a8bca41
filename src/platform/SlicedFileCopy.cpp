#include "platform/SlicedFileCopy.h"

#include "platform/FileDescriptors.h"
#include "platform/FileReplacement.h"
#include "platform/WritebackPacing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// What one read and one write move: a slice is made of several.
constexpr size_t kBufferSize = 256 * 1024;

bool sWriteAll(int descriptor, const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t written = ::write(descriptor, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

// Puts a copy of the symbolic link (the link itself, not what it points to) in place of the target.
bool sCopyLink(const char* sourcePath, const std::string& targetPath, int& error)
{
    std::vector<char> linkTarget(PATH_MAX + 1);
    ssize_t length = ::readlink(sourcePath, linkTarget.data(), linkTarget.size());
    if (length < 0) {
        error = errno;
        return false;
    }
    if (size_t(length) >= linkTarget.size()) {
        error = ENAMETOOLONG;
        return false;
    }
    linkTarget[size_t(length)] = 0;

    // symlink(2) makes its name exclusively: draw unpredictable names until one is free.
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string temporaryPath;
        if (!makePartialFileBeside(targetPath, temporaryPath, error))
            return false;
        ::unlink(temporaryPath.c_str());
        if (::symlink(linkTarget.data(), temporaryPath.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            error = errno;
            return false;
        }
        if (::rename(temporaryPath.c_str(), targetPath.c_str()) != 0) {
            error = errno;
            ::unlink(temporaryPath.c_str());
            return false;
        }
        syncFolderOf(targetPath);
        error = 0;
        return true;
    }
    error = EEXIST;
    return false;
}

// Why a source whose size stayed was refused, once its modification or change time moved: a write into
// it (an editor's save of the same length), or a change of its permissions or owner, or of its times
// alone (touch), which leave its bytes as they were. Either way the copy would be of no one state of the
// file. Both kinds move the change time; the watch on the source (when there is one) heard which it was.
// A moved modification time that no change of attributes explains (no watch, or a write through a
// mapping, which the watch doesn't hear) is taken for a write.
int sSourceChangeError(int watch, const struct stat& before, const struct stat& now)
{
    bool written = false;
    bool attributes = false;
    if (watch >= 0) {
        alignas(struct inotify_event) char events[4096];
        for (;;) {
            ssize_t count = ::read(watch, events, sizeof(events));
            if ((count < 0) && (errno == EINTR))
                continue;
            if (count <= 0)
                break;
            for (ssize_t at = 0; at < count;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
                // Events lost to a full queue may have been writes.
                written = written || ((event->mask & (IN_MODIFY | IN_Q_OVERFLOW)) != 0);
                attributes = attributes || ((event->mask & IN_ATTRIB) != 0);
                at += ssize_t(sizeof(struct inotify_event) + event->len);
            }
        }
    }
    bool modified =
        (now.st_mtim.tv_sec != before.st_mtim.tv_sec) || (now.st_mtim.tv_nsec != before.st_mtim.tv_nsec);
    if (written || (modified && !attributes))
        return SlicedFileCopy::kSourceChangedError;
    if ((now.st_mode != before.st_mode) || (now.st_uid != before.st_uid) || (now.st_gid != before.st_gid))
        return SlicedFileCopy::kSourcePermissionsChangedError;
    return SlicedFileCopy::kSourceTimesChangedError;
}

// Whether the file opened as the source at path is no longer there under that name: its last name was
// removed (or another file was renamed over it), or the name now leads to another file. A name that leads
// nowhere (the file was moved away) says nothing of its contents.
bool sWasReplaced(const std::string& path, const struct stat& opened)
{
    if (opened.st_nlink == 0)
        return true;
    struct stat named;
    if (::stat(path.c_str(), &named) != 0)
        return false;
    return (named.st_dev != opened.st_dev) || (named.st_ino != opened.st_ino);
}

} // namespace

struct SlicedFileCopy::SInternals
{
    EPermissions mPermissions = EPermissions::kSource;
    std::string mSourcePath;
    std::string mTargetPath;
    std::string mPartialPath;
    int mSource = -1;
    // The partial file, held locked until it is renamed or removed: one left by a killed run is never
    // taken for a copy, and a cleaner can tell it from one being written.
    int mTarget = -1;
    // Hears writes and changes of attributes to the source, to tell why a source that changed is refused;
    // -1 where no watch could be had.
    int mSourceWatch = -1;
    struct stat mSourceStatus = {};
    uint64_t mBytesCopied = 0;
    WritebackPacer mPacer;
    // The source is read to its end; what is left is to wait for the disk and put the copy in place.
    bool mReadWhole = false;
    bool mComplete = false;
    std::vector<char> mBuffer;

    // failure: the error number the copy failed with, 0 when it did not fail.
    void close(int failure = 0)
    {
        if (mTarget >= 0) {
            // Removed while still locked, so that no cleaner takes it in between. The close of an abandoned
            // copy waits for what the disk is still writing of it (as much as the pacer's window), which
            // neither Stop nor the window may wait for on a slow disk: it is made aside. A copy that failed
            // for want of space holds that space until then, and the next copy on the disk waits for it.
            if (!mPartialPath.empty()) {
                ::unlink(mPartialPath.c_str());
                closeRemovedFileAfterFailure(mTarget, failure);
            } else
                releaseTemporaryFileLock(mTarget);
            mTarget = -1;
        }
        mPartialPath.clear();
        if (mSource >= 0) {
            ::close(mSource);
            mSource = -1;
        }
        if (mSourceWatch >= 0) {
            ::close(mSourceWatch);
            mSourceWatch = -1;
        }
        mBuffer.clear();
        mBuffer.shrink_to_fit();
    }
};

SlicedFileCopy::SlicedFileCopy() : mInternals(std::make_unique<SInternals>()) {}

SlicedFileCopy::~SlicedFileCopy()
{
    abandon();
}

bool SlicedFileCopy::begin(const char* sourcePath, const char* targetPath, EPermissions permissions,
                           int& error)
{
    abandon();
    SInternals& internals = *mInternals;
    internals = SInternals();
    internals.mPermissions = permissions;
    internals.mSourcePath = sourcePath;
    internals.mTargetPath = targetPath;

    struct stat& status = internals.mSourceStatus;
    if (::lstat(sourcePath, &status) != 0) {
        error = errno;
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        if (!sCopyLink(sourcePath, internals.mTargetPath, error))
            return false;
        internals.mComplete = true;
        return true;
    }

    // Not blocking on open, so that a named pipe can't hold the copy up; only plain files are copied.
    internals.mSource = openFile(sourcePath, O_RDONLY | O_NONBLOCK, 0, false, error);
    if (internals.mSource < 0)
        return false;
    if (::fstat(internals.mSource, &status) != 0) {
        error = errno;
        internals.close();
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        internals.close();
        return false;
    }
    // The file opened, whatever its name leads to by now.
    internals.mSourceWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if ((internals.mSourceWatch >= 0) &&
        (::inotify_add_watch(internals.mSourceWatch,
                             ("/proc/self/fd/" + std::to_string(internals.mSource)).c_str(),
                             IN_MODIFY | IN_ATTRIB) < 0)) {
        ::close(internals.mSourceWatch);
        internals.mSourceWatch = -1;
    }
    if (!makePartialFileBeside(internals.mTargetPath, internals.mPartialPath, error, &internals.mTarget)) {
        internals.mPartialPath.clear();
        internals.close();
        return false;
    }
    internals.mBuffer.resize(kBufferSize);
    error = 0;
    return true;
}

bool SlicedFileCopy::copySlice(uint64_t byteCount, int& error)
{
    SInternals& internals = *mInternals;
    error = 0;
    if (internals.mComplete)
        return true;
    if (internals.mTarget < 0) {
        error = EBADF;
        return false;
    }
    if (internals.mReadWhole)
        return flushSlice(byteCount, error);
    const uint64_t sliceStart = internals.mBytesCopied;
    bool atEnd = false;
    while (internals.mBytesCopied - sliceStart < byteCount) {
        size_t wanted =
            size_t(std::min<uint64_t>(kBufferSize, byteCount - (internals.mBytesCopied - sliceStart)));
        ssize_t count = ::read(internals.mSource, internals.mBuffer.data(), wanted);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            abandon();
            return false;
        }
        if (count == 0) {
            atEnd = true;
            break;
        }
        if (!sWriteAll(internals.mTarget, internals.mBuffer.data(), size_t(count))) {
            error = errno;
            internals.close(error);
            return false;
        }
        internals.mBytesCopied += uint64_t(count);
    }

    if (atEnd) {
        internals.mReadWhole = true;
        return flushSlice(byteCount, error);
    }

    // The slice goes to the disk while the caller shows it, and what lies further back than the pacer's
    // window is waited for: a large copy never leaves gigabytes for the final flush, which would hold the
    // caller up for as long as the disk takes to write them, and on a slow disk each slice waits only for
    // about as much as it wrote.
    internals.mPacer.wrote(internals.mTarget, internals.mBytesCopied);
    return true;
}

bool SlicedFileCopy::flushSlice(uint64_t byteCount, int& error)
{
    SInternals& internals = *mInternals;
    // What the disk has still to write of the copy (as much as the pacer's window) is waited for a slice
    // at a time too, so that on a slow disk the caller goes on showing and hearing Stop in between; the
    // fsync before the rename then finds little or nothing left.
    if (!internals.mPacer.flushSlice(internals.mTarget, internals.mBytesCopied, byteCount)) {
        error = 0;
        return true;
    }
    return putInPlace(error);
}

bool SlicedFileCopy::putInPlace(int& error)
{
    SInternals& internals = *mInternals;
    const struct stat& status = internals.mSourceStatus;
    // A file cut short while it was read ends early, one still being written goes on past its size: either
    // way the copy is of no one moment of the file, and it replaces nothing.
    struct stat now;
    if (::fstat(internals.mSource, &now) != 0) {
        error = errno;
        abandon();
        return false;
    }
    if ((internals.mBytesCopied != uint64_t(status.st_size)) || (now.st_size != status.st_size)) {
        error = kSourceChangedSizeError;
        abandon();
        return false;
    }
    // Saved by a new file renamed over it, as editors save: nothing was written into the file read, and
    // only its link count changed, but it is no longer the source (a file that was deleted isn't either).
    if (sWasReplaced(internals.mSourcePath, now)) {
        error = kSourceChangedError;
        abandon();
        return false;
    }
    // Rewritten in place at the same size (an editor's save of the same length): the copy holds the old
    // version's first part and the new one's last, and matches neither. The change time also tells of a
    // rewrite whose modification time was set back, and of new permissions or times.
    if ((now.st_mtim.tv_sec != status.st_mtim.tv_sec) || (now.st_mtim.tv_nsec != status.st_mtim.tv_nsec) ||
        (now.st_ctim.tv_sec != status.st_ctim.tv_sec) || (now.st_ctim.tv_nsec != status.st_ctim.tv_nsec)) {
        error = sSourceChangeError(internals.mSourceWatch, status, now);
        abandon();
        return false;
    }
    bool replacing = false;
    bool copied = true;
    if (internals.mPermissions == EPermissions::kReplacedFile)
        copied = takeReplacedFilePermissions(internals.mTarget, internals.mTargetPath, replacing, error);
    if (copied && !replacing && (::fchmod(internals.mTarget, status.st_mode & 0777) != 0)) {
        error = errno;
        copied = false;
    }
    struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (copied && ((::fsync(internals.mTarget) != 0) || (::futimens(internals.mTarget, times) != 0) ||
                   (::rename(internals.mPartialPath.c_str(), internals.mTargetPath.c_str()) != 0))) {
        error = errno;
        copied = false;
    }
    if (!copied) {
        internals.close(error);
        return false;
    }
    // In place: nothing to remove any more.
    internals.mPartialPath.clear();
    internals.close();
    internals.mComplete = true;
    // The rename lasts once the folder is on the disk too.
    syncFolderOf(internals.mTargetPath);
    error = 0;
    return true;
}

bool SlicedFileCopy::isComplete() const
{
    return mInternals->mComplete;
}

uint64_t SlicedFileCopy::getBytesCopied() const
{
    return mInternals->mBytesCopied;
}

uint64_t SlicedFileCopy::getSourceSize() const
{
    return uint64_t(mInternals->mSourceStatus.st_size);
}

void SlicedFileCopy::abandon()
{
    mInternals->close();
}

} // namespace platform
