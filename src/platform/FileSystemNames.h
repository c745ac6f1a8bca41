// How a file system tells two names apart. The FAT and exFAT of memory cards and USB sticks, NTFS, the HFS+
// of Mac disks and the SMB shares of Windows hold "Take.wav" and "take.wav" as one file: a second file
// written under the other spelling replaces the first. Outputs and copies bound for such a disk are found
// to meet by names compared as the disk compares them.
//
// Paths are UTF-8 texts.
#pragma once

#include <string>

namespace platform {

// Whether the file system that holds the path (the nearest of it and its folders that exists) takes names
// that differ only in letter case for one name. Unknown (nothing of the path exists, no answer from the
// system): false, names compared as written.
bool ignoresNameCase(const std::string& path);

// Whether a file system of the type statfs gives (f_type) takes names that differ only in letter case for
// one name, as far as its type tells. A FUSE file system says nothing of itself to statfs: fuseType is its
// type in the mount table ("fuseblk", "fuse.exfat"), else empty.
bool fileSystemTypeIgnoresNameCase(unsigned long type, const std::string& fuseType);

// The rule ignoresNameCase answers with. Tests set one of their own, which stands for a disk of that kind
// without mounting one; null puts the system's back.
using NameCaseRule = bool (*)(const std::string& path);
void setNameCaseRule(NameCaseRule rule);

// The name (or path) with its letters folded to one case, the way a file system that ignores case matches
// them: two names that such a disk takes for one fold to the same text.
std::string foldNameCase(const std::string& name);

} // namespace platform
