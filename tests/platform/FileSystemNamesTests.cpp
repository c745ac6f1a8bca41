// Which disks take two names that differ only in case for one file, as their types tell: outputs bound for
// them are compared as they compare names, so that one never replaces another unasked.
#include "platform/FileSystemNames.h"

#include <gtest/gtest.h>

#include <linux/magic.h>

#include <string>

TEST(FileSystemNames, TheDisksThatIgnoreCaseAreKnownByTheirType)
{
    const struct
    {
        const char* mName;
        unsigned long mType;
        const char* mFUSEType;
        bool mIgnoresCase;
    } cases[] = {
        {"FAT", MSDOS_SUPER_MAGIC, "", true},
        {"exFAT", 0x2011BAB0, "", true},
        {"NTFS", 0x5346544e, "", true},
        {"NTFS (ntfs3)", 0x7366746e, "", true},
        // Case-insensitive unless it was made otherwise: the safe side is to ask.
        {"HFS+", 0x482b, "", true},
        {"HFS", 0x4244, "", true},
        // Shares of Windows and most servers; smb3 mounts show as either.
        {"SMB/CIFS (cifs)", CIFS_SUPER_MAGIC, "", true},
        {"SMB/CIFS (smb3)", SMB2_SUPER_MAGIC, "", true},
        {"exFAT through FUSE", FUSE_SUPER_MAGIC, "fuse.exfat", true},
        {"NTFS through FUSE", FUSE_SUPER_MAGIC, "fuseblk", true},
        {"HFS+ through FUSE", FUSE_SUPER_MAGIC, "fuse.hfsfuse", true},
        {"an SMB share through FUSE", FUSE_SUPER_MAGIC, "fuse.smbnetfs", true},
        {"ext4", EXT4_SUPER_MAGIC, "", false},
        {"tmpfs", TMPFS_MAGIC, "", false},
        {"btrfs", BTRFS_SUPER_MAGIC, "", false},
        {"NFS", NFS_SUPER_MAGIC, "", false},
        {"an archive through FUSE", FUSE_SUPER_MAGIC, "fuse.archivemount", false},
        {"FUSE of no known type", FUSE_SUPER_MAGIC, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::fileSystemTypeIgnoresNameCase(c.mType, c.mFUSEType), c.mIgnoresCase) << c.mName;
}
