// A folder nothing can be written into while the guard lives: its write permissions are taken away, and
// where that does not stop the test (the superuser writes anywhere) it is made immutable as well. The
// guard checks that a file really can't be made there, and gives the folder back when it goes, so that
// the test's folder can be removed.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class CUnwritableFolder
{
public:
    explicit CUnwritableFolder(const std::string& path) : mPath(path)
    {
        std::filesystem::permissions(path,
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
        if (canWrite())
            mImmutable = setImmutable(true);
        EXPECT_FALSE(canWrite()) << "a file can still be made in " << path;
    }
    CUnwritableFolder(const CUnwritableFolder&) = delete;
    CUnwritableFolder& operator=(const CUnwritableFolder&) = delete;
    ~CUnwritableFolder()
    {
        if (mImmutable)
            (void)setImmutable(false);
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }

    // The system's text of why a file can't be made there ("Permission denied").
    const std::string& getRefusal() const { return mRefusal; }

private:
    bool canWrite()
    {
        std::string probe = mPath + "/.probe";
        int descriptor = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (descriptor < 0) {
            mRefusal = std::strerror(errno);
            return false;
        }
        ::close(descriptor);
        ::unlink(probe.c_str());
        return true;
    }
    bool setImmutable(bool on) const
    {
        int descriptor = ::open(mPath.c_str(), O_RDONLY | O_DIRECTORY);
        if (descriptor < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && (::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0);
        ::close(descriptor);
        return done;
    }

    std::string mPath;
    std::string mRefusal;
    bool mImmutable = false;
};
