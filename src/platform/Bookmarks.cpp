/*
 * Packs a path with its device and inode into a checksummed record, and finds the item again from
 * such a record. Creating looks at the item first and then appends the fields in order; resolving
 * checks the whole record before it touches the file system, then tries the stored path and after
 * that the old folder. The field order of the one and the fixed offsets of the other have to
 * change together. No state is kept between calls.
 */
#include "platform/Bookmarks.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr char kMagic[4] = {'B', 'W', 'b', 'm'};
constexpr uint16_t kVersion = 1;
// Adds up to 28: version at 4, reserved at 6, device at 8, inode at 16, path length at 24, path
// from 28.
constexpr size_t kHeaderSize = 4 + 2 + 2 + 8 + 8 + 4;
constexpr size_t kChecksumSize = 4;
constexpr size_t kMaxPathSize = 4096;

uint32_t sChecksum(const unsigned char* bytes, size_t count)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < count; i++) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    // The multiplication wraps modulo 2^32, which is part of the hash.
    return hash;
}

void sAppend(std::string& data, uint64_t value, int byteCount)
{
    // The highest byte goes first: the value 1 in 2 bytes is appended as 00 01.
    for (int shift = (byteCount - 1) * 8; shift >= 0; shift -= 8)
        data += char((value >> shift) & 0xFF);
}

uint64_t sRead(const unsigned char* bytes, int byteCount)
{
    uint64_t value = 0;
    for (int i = 0; i < byteCount; i++)
        value = (value << 8) | bytes[i];
    return value;
}

// The entry of the folder with that device and inode.
bool sFindByIdentity(const std::string& folder, uint64_t device, uint64_t inode, std::string& path)
{
    // An item directly under the root has an empty folder here. The root is opened for it, and the
    // candidate below still comes out as "/name".
    DIR* directory = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (directory == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(directory)) {
        if ((std::strcmp(entry->d_name, ".") == 0) || (std::strcmp(entry->d_name, "..") == 0))
            continue;
        if (uint64_t(entry->d_ino) != inode)
            continue;
        std::string candidate = folder + "/" + entry->d_name;
        struct stat status;
        // The directory entry doesn't tell the device, and inode numbers repeat between devices,
        // so both are checked. lstat() looks at the entry itself, not at what a link points to.
        if ((::lstat(candidate.c_str(), &status) == 0) && (uint64_t(status.st_dev) == device) &&
            (uint64_t(status.st_ino) == inode)) {
            path = candidate;
            found = true;
            break;
        }
    }
    ::closedir(directory);
    return found;
}

} // namespace

bool createBookmarkData(const std::string& path, std::string& data, int& error)
{
    // resolveBookmarkData() enforces the same limits, so what is written here can be read back. A
    // NUL would make stat() see a shorter path than the one stored.
    if (path.empty() || (path[0] != '/') || (path.size() > kMaxPathSize) ||
        (path.find('\0') != std::string::npos)) {
        error = kBookmarkUnsupportedSchemeError;
        return false;
    }
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        error = ((errno == ENOENT) || (errno == ENOTDIR)) ? kBookmarkNoSuchItemError : kBookmarkReadError;
        return false;
    }

    data.assign(kMagic, sizeof(kMagic));
    sAppend(data, kVersion, 2);
    sAppend(data, 0, 2);
    sAppend(data, uint64_t(status.st_dev), 8);
    sAppend(data, uint64_t(status.st_ino), 8);
    sAppend(data, path.size(), 4);
    data += path;
    sAppend(data, sChecksum(reinterpret_cast<const unsigned char*>(data.data()), data.size()), 4);
    error = kBookmarkNoError;
    return true;
}

bool resolveBookmarkData(const void* bytes, size_t count, std::string& path, bool& isDirectory, int& error)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    // Stands for every early return until the file system is asked.
    error = kBookmarkDamagedError;
    // The size is tested first, so the reads at fixed offsets stay inside the data.
    if ((data == nullptr) || (count < kHeaderSize + kChecksumSize) || (std::memcmp(data, kMagic, 4) != 0) ||
        (sRead(data + 4, 2) != kVersion))
        return false;
    size_t pathSize = size_t(sRead(data + 24, 4));
    // The path "/a" needs exactly 28 + 2 + 4 = 34 bytes; extra bytes at the end are refused too.
    if ((pathSize == 0) || (pathSize > kMaxPathSize) || (count != kHeaderSize + pathSize + kChecksumSize))
        return false;
    if (sRead(data + kHeaderSize + pathSize, 4) != sChecksum(data, kHeaderSize + pathSize))
        return false;
    std::string storedPath(reinterpret_cast<const char*>(data + kHeaderSize), pathSize);
    if ((storedPath[0] != '/') || (storedPath.find('\0') != std::string::npos))
        return false;
    uint64_t device = sRead(data + 8, 8);
    uint64_t inode = sRead(data + 16, 8);

    struct stat status;
    std::string foundPath = storedPath;
    if (::stat(storedPath.c_str(), &status) != 0) {
        // Other errors, such as denied access, don't show that the item is gone, so no search is
        // made.
        if ((errno != ENOENT) && (errno != ENOTDIR)) {
            error = kBookmarkReadError;
            return false;
        }
        // For "/home/x/" the trailing slash is passed over and the folder is "/home".
        size_t end = storedPath.size();
        while ((end > 1) && (storedPath[end - 1] == '/'))
            end--;
        size_t slash = storedPath.rfind('/', end - 1);
        std::string folder = storedPath.substr(0, slash);
        // The second stat() fills status, which the failed first one left unusable.
        if (!sFindByIdentity(folder, device, inode, foundPath) || (::stat(foundPath.c_str(), &status) != 0)) {
            error = kBookmarkItemMissingError;
            return false;
        }
    }
    path = foundPath;
    isDirectory = S_ISDIR(status.st_mode);
    error = kBookmarkNoError;
    return true;
}

} // namespace platform
