// A file system of a few pages mounted on a folder of the test (a tmpfs; the tests run as the superuser),
// so that writing into the folder runs out of space where the test wants it to, as a full disk does.
// Mounting that fails is a failure of the test, not a reason to skip it. The guard unmounts when it goes,
// so that the test's folder can be removed.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class CSmallFileSystem
{
public:
    // Room for bytes (whole pages of 4096 bytes) on the folder at path, which must exist.
    CSmallFileSystem(const std::string& path, size_t bytes) : mPath(path)
    {
        std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mMounted =
            ::mount("brindlewood-test", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!mMounted)
            ADD_FAILURE() << "a file system could not be mounted on " << path << ": " << std::strerror(errno);
    }
    CSmallFileSystem(const CSmallFileSystem&) = delete;
    CSmallFileSystem& operator=(const CSmallFileSystem&) = delete;
    ~CSmallFileSystem()
    {
        // A file still open in it (a failed test's) keeps it busy: it is then detached, and goes when the
        // file is closed.
        if (mMounted && (::umount(mPath.c_str()) != 0))
            (void)::umount2(mPath.c_str(), MNT_DETACH);
    }

    bool isMounted() const { return mMounted; }

    // Mounts it again read-only, as a disk that is write-protected: what is in it stays readable, and
    // nothing can be made, renamed or removed in it (EROFS). No file in it may be open for writing.
    void makeReadOnly() const
    {
        if (::mount(nullptr, mPath.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                    nullptr) != 0)
            ADD_FAILURE() << "the file system on " << mPath
                          << " could not be made read-only: " << std::strerror(errno);
    }

    // Takes every free byte with the file name in it, so that the next byte anyone writes finds no room.
    void fillUp(const std::string& name) const
    {
        std::string path = mPath + "/" + name;
        int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            ADD_FAILURE() << "could not make " << path << ": " << std::strerror(errno);
            return;
        }
        char page[4096] = {};
        while (::write(descriptor, page, sizeof(page)) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC) << path;
        ::close(descriptor);
    }

private:
    std::string mPath;
    bool mMounted = false;
};
