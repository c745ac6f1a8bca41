#include "platform/FileSystemNames.h"

#include <QtCore/QString>

#include <atomic>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// Not all of these are in the system's headers.
constexpr unsigned long kMSDOSMagic = MSDOS_SUPER_MAGIC;
constexpr unsigned long kExFATMagic = 0x2011BAB0;
constexpr unsigned long kNTFSMagic = 0x5346544e;
constexpr unsigned long kNTFS3Magic = 0x7366746e;
constexpr unsigned long kFUSEMagic = FUSE_SUPER_MAGIC;
// HFS+ and HFS ignore case unless made otherwise (HFSX); SMB shares as their servers do, which is to ignore
// it for Windows and most others. Both kinds of answer (cifs, smb3) to statfs.
constexpr unsigned long kHFSPlusMagic = 0x482b;
constexpr unsigned long kHFSMagic = 0x4244;
constexpr unsigned long kCIFSMagic = CIFS_SUPER_MAGIC;
constexpr unsigned long kSMB2Magic = SMB2_SUPER_MAGIC;

// A FUSE file system says nothing of itself to statfs: its type in the mount table tells.
std::string sFUSETypeOf(dev_t device)
{
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    while (std::getline(table, line)) {
        // "id parent major:minor root mount-point options [optional fields] - type source super-options"
        std::istringstream fields(line);
        std::string id, parent, numbers;
        fields >> id >> parent >> numbers;
        if (numbers != wanted)
            continue;
        size_t separator = line.find(" - ");
        if (separator == std::string::npos)
            continue;
        std::istringstream rest(line.substr(separator + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return std::string();
}

// A folder of ext4 or f2fs made to ignore case (chattr +F): its own flag says so.
bool sIsCaseFoldedFolder(const std::string& path)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    long flags = 0;
    bool folded = (::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) && ((flags & FS_CASEFOLD_FL) != 0);
    ::close(descriptor);
    return folded;
}

bool sSystemNameCaseRule(const std::string& path)
{
    // The nearest of the path and its folders that exists: an output's folder may not be made yet.
    std::string existing = path;
    struct stat status;
    while (::stat(existing.c_str(), &status) != 0) {
        size_t slash = existing.rfind('/');
        if ((slash == std::string::npos) || (existing == "/"))
            return false;
        existing = (slash == 0) ? std::string("/") : existing.substr(0, slash);
    }
    struct statfs system;
    if (::statfs(existing.c_str(), &system) != 0)
        return false;
    const auto type = static_cast<unsigned long>(system.f_type);
    if (type == kFUSEMagic)
        return fileSystemTypeIgnoresNameCase(type, sFUSETypeOf(status.st_dev));
    if (fileSystemTypeIgnoresNameCase(type, std::string()))
        return true;
    // The folder's own flag: a file's names are those of the folder that holds it.
    if (!S_ISDIR(status.st_mode)) {
        size_t slash = existing.rfind('/');
        existing = (slash == std::string::npos) ? std::string(".")
                   : (slash == 0)               ? std::string("/")
                                                : existing.substr(0, slash);
    }
    return sIsCaseFoldedFolder(existing);
}

std::atomic<NameCaseRule> sRule{nullptr};

} // namespace

bool fileSystemTypeIgnoresNameCase(unsigned long type, const std::string& fuseType)
{
    if ((type == kMSDOSMagic) || (type == kExFATMagic) || (type == kNTFSMagic) || (type == kNTFS3Magic) ||
        (type == kHFSPlusMagic) || (type == kHFSMagic) || (type == kCIFSMagic) || (type == kSMB2Magic))
        return true;
    // The drivers of exFAT and NTFS that run as FUSE programs mount block devices ("fuseblk"), as network
    // and archive file systems don't; those of HFS+ and SMB shares say what they are in their type.
    if (type == kFUSEMagic) {
        for (const char* name : {"exfat", "ntfs", "hfs", "smb", "cifs"})
            if (fuseType.find(name) != std::string::npos)
                return true;
        return fuseType == "fuseblk";
    }
    return false;
}

bool ignoresNameCase(const std::string& path)
{
    NameCaseRule rule = sRule.load();
    return (rule != nullptr) ? rule(path) : sSystemNameCaseRule(path);
}

void setNameCaseRule(NameCaseRule rule)
{
    sRule.store(rule);
}

std::string foldNameCase(const std::string& name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded().toStdString();
}

} // namespace platform
