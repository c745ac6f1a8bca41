#include "platform/ResourceForkSidecar.h"

#include "platform/FileReplacement.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::uint32_t kAppleDoubleMagic = 0x00051607;
constexpr std::uint32_t kAppleDoubleVersion = 0x00020000;
constexpr std::uint32_t kResourceForkEntryID = 2;
constexpr std::uint32_t kFileInfoEntryID = 9;
constexpr std::uint32_t kHeaderSize = 26;
constexpr std::uint32_t kEntrySize = 12;
constexpr std::uint32_t kFileInfoSize = 32;
// Header, two entries, the file info: where the fork starts in a sidecar of ours.
constexpr std::uint32_t kForkOffset = kHeaderSize + 2 * kEntrySize + kFileInfoSize;
static_assert(kForkOffset == 82);
// Sidecars of real files are small; a larger one is damaged or not ours, and isn't read into memory.
constexpr std::uintmax_t kMaximumSidecarSize = 64u * 1024u * 1024u;

std::uint32_t sReadBE32(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return (std::uint32_t(bytes[offset]) << 24) | (std::uint32_t(bytes[offset + 1]) << 16) |
           (std::uint32_t(bytes[offset + 2]) << 8) | std::uint32_t(bytes[offset + 3]);
}

void sAppendBE32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(std::uint8_t(value >> shift));
}

bool sWriteAll(int descriptor, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(written);
    }
    return true;
}

bool sExists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// Gives the sidecar the access bits of the file it belongs to, where that file exists. A sidecar that can't
// take them keeps its own: the file's samples are whole either way.
void sTakeFilesPermissions(const std::string& filePath, const std::string& sidecar)
{
    struct stat status;
    if ((::stat(filePath.c_str(), &status) == 0) && S_ISREG(status.st_mode))
        (void)::chmod(sidecar.c_str(), status.st_mode & 0777);
}

// Whether the bytes are a resource fork as they are, not wrapped in AppleDouble: libsndfile writes its Sound
// Designer II forks so. Its 16-byte header gives the data and the map, each of which must lie inside the
// bytes, apart from the header and from each other, the map at least as long as its own header and type
// count; anything else (a text, another file's bytes) is no fork.
bool sIsBareResourceFork(const std::vector<std::uint8_t>& bytes)
{
    constexpr std::uint64_t kForkHeaderSize = 16, kSmallestMap = 30;
    if (bytes.size() < kForkHeaderSize + kSmallestMap)
        return false;
    const std::uint64_t dataOffset = sReadBE32(bytes, 0), mapOffset = sReadBE32(bytes, 4);
    const std::uint64_t dataLength = sReadBE32(bytes, 8), mapLength = sReadBE32(bytes, 12);
    const std::uint64_t size = bytes.size();
    if ((dataOffset < kForkHeaderSize) || (mapOffset < kForkHeaderSize) || (mapLength < kSmallestMap) ||
        (dataOffset + dataLength > size) || (mapOffset + mapLength > size))
        return false;
    return (dataOffset + dataLength <= mapOffset) || (mapOffset + mapLength <= dataOffset);
}

} // namespace

std::string getResourceForkSidecarPath(const std::string& filePath)
{
    std::size_t slash = filePath.rfind('/');
    std::string folder = (slash == std::string::npos) ? std::string() : filePath.substr(0, slash + 1);
    std::string name = (slash == std::string::npos) ? filePath : filePath.substr(slash + 1);
    if (name.empty() || (name == ".") || (name == "..") || (name.rfind("._", 0) == 0))
        return std::string();
    return folder + "._" + name;
}

bool hasResourceForkSidecar(const std::string& filePath)
{
    std::string sidecar = getResourceForkSidecarPath(filePath);
    struct stat status;
    return !sidecar.empty() && (::stat(sidecar.c_str(), &status) == 0) && S_ISREG(status.st_mode);
}

bool readResourceFork(const std::string& filePath, std::vector<std::uint8_t>& fork)
{
    fork.clear();
    std::string sidecar = getResourceForkSidecarPath(filePath);
    if (sidecar.empty())
        return false;
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(sidecar, error);
    if (error || (size < kHeaderSize) || (size > kMaximumSidecarSize))
        return false;

    std::ifstream stream(sidecar, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                    std::istreambuf_iterator<char>());
    return extractResourceFork(bytes, fork);
}

bool extractResourceFork(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& fork)
{
    fork.clear();
    if ((bytes.size() < kHeaderSize) || (sReadBE32(bytes, 0) != kAppleDoubleMagic) ||
        (sReadBE32(bytes, 4) != kAppleDoubleVersion)) {
        if (!sIsBareResourceFork(bytes))
            return false;
        fork = bytes;
        return true;
    }

    std::size_t entryCount = (std::size_t(bytes[24]) << 8) | bytes[25];
    if (kHeaderSize + entryCount * kEntrySize > bytes.size())
        return false;
    for (std::size_t index = 0; index < entryCount; index++) {
        std::size_t entry = kHeaderSize + index * kEntrySize;
        if (sReadBE32(bytes, entry) != kResourceForkEntryID)
            continue;
        std::uint64_t offset = sReadBE32(bytes, entry + 4);
        std::uint64_t length = sReadBE32(bytes, entry + 8);
        if (offset + length > bytes.size())
            return false;
        fork.assign(bytes.begin() + std::ptrdiff_t(offset), bytes.begin() + std::ptrdiff_t(offset + length));
        return true;
    }
    return true;
}

bool writeResourceFork(const std::string& filePath, const std::vector<std::uint8_t>& fork,
                       std::uint32_t fileType, std::uint32_t creator, int& error)
{
    std::string sidecar = getResourceForkSidecarPath(filePath);
    if (sidecar.empty() || (fork.size() > 0xFFFFFFFFu - kForkOffset)) {
        error = EINVAL;
        return false;
    }

    std::vector<std::uint8_t> bytes;
    bytes.reserve(kForkOffset + fork.size());
    sAppendBE32(bytes, kAppleDoubleMagic);
    sAppendBE32(bytes, kAppleDoubleVersion);
    bytes.insert(bytes.end(), 16, 0);
    bytes.push_back(0);
    bytes.push_back(2);
    sAppendBE32(bytes, kFileInfoEntryID);
    sAppendBE32(bytes, kHeaderSize + 2 * kEntrySize);
    sAppendBE32(bytes, kFileInfoSize);
    sAppendBE32(bytes, kResourceForkEntryID);
    sAppendBE32(bytes, kForkOffset);
    sAppendBE32(bytes, std::uint32_t(fork.size()));
    // File info: type, creator, then flags and the rest of the Finder's record, all zero.
    sAppendBE32(bytes, fileType);
    sAppendBE32(bytes, creator);
    bytes.insert(bytes.end(), kFileInfoSize - 8, 0);
    bytes.insert(bytes.end(), fork.begin(), fork.end());

    std::string temporaryPath;
    if (!makeTemporaryFileBeside(sidecar, temporaryPath, error))
        return false;
    int descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CLOEXEC);
    if ((descriptor < 0) || !sWriteAll(descriptor, bytes)) {
        error = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        ::unlink(temporaryPath.c_str());
        return false;
    }
    if (::close(descriptor) != 0) {
        error = errno;
        ::unlink(temporaryPath.c_str());
        return false;
    }
    // A new sidecar is read by whoever reads its file: the temporary file was made for the owner alone. One
    // that exists keeps its own bits.
    if (!sExists(sidecar))
        sTakeFilesPermissions(filePath, temporaryPath);
    return replaceFileWithTemporaryFile(temporaryPath, sidecar, error);
}

bool removeResourceForkSidecar(const std::string& filePath, int& error)
{
    std::string sidecar = getResourceForkSidecarPath(filePath);
    if (sidecar.empty() || (::unlink(sidecar.c_str()) == 0) || (errno == ENOENT))
        return true;
    error = errno;
    return false;
}

bool moveResourceForkSidecar(const std::string& fromPath, const std::string& toPath, int& error)
{
    std::string from = getResourceForkSidecarPath(fromPath);
    std::string to = getResourceForkSidecarPath(toPath);
    if (to.empty())
        return true;
    // The destination's old sidecar would otherwise lend its resources to the moved file.
    if (from.empty() || !sExists(from))
        return removeResourceForkSidecar(toPath, error);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    // A file written under a private name takes its permissions as it takes its name; its sidecar, made
    // private beside it, follows them.
    sTakeFilesPermissions(toPath, to);
    return true;
}

bool copyResourceForkSidecar(const std::string& fromPath, const std::string& toPath, int& error)
{
    std::string from = getResourceForkSidecarPath(fromPath);
    std::string to = getResourceForkSidecarPath(toPath);
    if (to.empty())
        return true;
    if (from.empty() || !sExists(from))
        return removeResourceForkSidecar(toPath, error);
    std::error_code copyError;
    if (std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, copyError))
        return true;
    error = copyError.value();
    return false;
}

} // namespace platform
