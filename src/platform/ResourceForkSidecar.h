// Resource forks on file systems that have none: a file's fork lives in an AppleDouble sidecar, the file
// "._<name>" in the same folder, as macOS leaves it on foreign volumes and as other audio tools look for it;
// libsndfile puts the bare fork there instead, which is read too (and never written).
//
// Sidecar layout (big-endian): magic 0x00051607, version 0x00020000, 16 filler bytes, the entry count
// (2 bytes), then per entry 12 bytes {ID, offset from the start of the sidecar, length}. Entry 2 is the
// resource fork; entry 9 the 32-byte file info (file type, creator, flags). Reading finds entry 2 wherever
// it lies; writing puts the file info first and the fork at offset 82, ending the sidecar.
//
// Paths are UTF-8 texts; errors are answered as error numbers, read once right after the call that failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The sidecar's path: the file's folder, "/._", the file's name. The empty text for a path without a name
// (empty, ending in "/") or naming a sidecar itself.
std::string getResourceForkSidecarPath(const std::string& filePath);

// Whether the file has a sidecar: one stat, for identifiers that run on every file.
bool hasResourceForkSidecar(const std::string& filePath);

// The fork's bytes. False, with fork emptied, when there is no sidecar, it can't be read, it is neither an
// AppleDouble file nor a bare resource fork (one whose header's data and map lie inside it, as libsndfile
// writes its sidecars), or an entry points past its end. A sidecar without entry 2 answers true and an empty
// fork.
bool readResourceFork(const std::string& filePath, std::vector<std::uint8_t>& fork);

// The fork inside a sidecar's bytes, by the same rules.
bool extractResourceFork(const std::vector<std::uint8_t>& sidecar, std::vector<std::uint8_t>& fork);

// Writes the sidecar anew with the file info (type and creator as four-character codes) and the fork,
// through a temporary file beside it and a rename. False with the error number on failure; the old
// sidecar then stays as it was.
bool writeResourceFork(const std::string& filePath, const std::vector<std::uint8_t>& fork,
                       std::uint32_t fileType, std::uint32_t creator, int& error);

// What the file layer does to a file it also does to its sidecar. A file without a sidecar is no error.
// Removing: the sidecar goes. Moving: a sidecar at the destination goes first, the file's follows it.
// Copying: the destination's sidecar becomes a copy of the source's, or goes when the source has none.
bool removeResourceForkSidecar(const std::string& filePath, int& error);
bool moveResourceForkSidecar(const std::string& fromPath, const std::string& toPath, int& error);
bool copyResourceForkSidecar(const std::string& fromPath, const std::string& toPath, int& error);

} // namespace platform
