/*
 * Reads file dates and reads or writes the comment attribute through Linux system calls. Both date
 * functions go through sStatx for the status and sDateOf for the change of epoch. The functions
 * with an error parameter set it to 0 on success and to errno on failure, while isSymbolicLink and
 * getComment fold failures into false or an empty text.
 */
#include "platform/FileAttributes.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace platform {

namespace {

constexpr const char* kCommentAttribute = "user.xdg.comment";

// Seconds from 1970-01-01 to 2001-01-01, both at 00:00:00 UTC.
constexpr double kReferenceDateOffset = 978307200.0;

double sDateOf(const struct statx_timestamp& timestamp)
{
    // Whole seconds are subtracted before the fraction is added, which keeps more of its digits:
    // 978307201 s and 500000000 ns give 1.5.
    return (double(timestamp.tv_sec) - kReferenceDateOffset) + double(timestamp.tv_nsec) / 1.0e9;
}

bool sStatx(const char* path, unsigned int mask, struct statx& status, int& error)
{
    // Without a no-follow flag, a symbolic link is followed and its target's dates are read.
    if (::statx(AT_FDCWD, path, 0, mask, &status) != 0) {
        error = errno;
        return false;
    }
    error = 0;
    return true;
}

} // namespace

bool getCreationDate(const char* path, double& date, int& error)
{
    struct statx status;
    if (!sStatx(path, STATX_BTIME | STATX_MTIME, status, error))
        return false;
    // stx_mask tells which fields were really filled in; asking for both times at once spares a
    // second call for the fallback.
    date = sDateOf(((status.stx_mask & STATX_BTIME) != 0) ? status.stx_btime : status.stx_mtime);
    return true;
}

bool getModificationDate(const char* path, double& date, int& error)
{
    struct statx status;
    if (!sStatx(path, STATX_MTIME, status, error))
        return false;
    date = sDateOf(status.stx_mtime);
    return true;
}

bool isSymbolicLink(const char* path)
{
    struct stat status;
    return (::lstat(path, &status) == 0) && S_ISLNK(status.st_mode);
}

std::string getComment(const char* path)
{
    // The attribute may change between asking its size and reading it: ask again when it grew.
    for (int attempt = 0; attempt < 4; attempt++) {
        ssize_t size = ::getxattr(path, kCommentAttribute, nullptr, 0);
        if (size <= 0)
            return std::string();
        std::vector<char> value(static_cast<size_t>(size));
        ssize_t read = ::getxattr(path, kCommentAttribute, value.data(), value.size());
        // A value that shrank since the size was asked gives fewer bytes, so only those read are
        // used.
        if (read >= 0)
            return std::string(value.data(), size_t(read));
        if (errno != ERANGE)
            return std::string();
    }
    return std::string();
}

bool setComment(const char* path, const std::string& comment, int& error)
{
    int result;
    if (comment.empty()) {
        result = ::removexattr(path, kCommentAttribute);
        // Removing a comment that isn't there counts as success.
        if ((result != 0) && (errno == ENODATA))
            result = 0;
    } else
        result = ::setxattr(path, kCommentAttribute, comment.data(), comment.size(), 0);
    error = (result == 0) ? 0 : errno;
    return result == 0;
}

} // namespace platform
