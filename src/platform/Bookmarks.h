// Bookmarks: bytes that remember where a file or folder is, so that it can be found again later, also
// after it was renamed inside its folder. A bookmark holds the item's path, device and inode:
//
//     "BWbm"            4 bytes
//     version           UInt16, big-endian (1)
//     reserved          UInt16, 0
//     device            UInt64, big-endian
//     inode             UInt64, big-endian
//     path length       UInt32, big-endian, the byte count of the path (1 to 4096)
//     path              the absolute path, UTF-8, no NUL
//     checksum          UInt32, big-endian, FNV-1a over every byte before it
//
// The item is found at its path when something is there; else an entry of its old folder with the same
// device and inode is taken (the item was renamed); else the item is gone. Bookmarks and aliases made by
// other systems are not understood: they are damaged data here.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Error codes of bookmark calls; the numbers follow the file errors that stored locations have always
// been reported with.
enum EBookmarkError : int {
    kBookmarkNoError = 0,
    kBookmarkItemMissingError = 4,         // the item no longer exists
    kBookmarkReadError = 256,              // the item can't be looked at (no access, ...)
    kBookmarkDamagedError = 259,           // not a bookmark of this system, or damaged
    kBookmarkNoSuchItemError = 260,        // a bookmark was asked for an item that doesn't exist
    kBookmarkUnsupportedSchemeError = 262, // a bookmark was asked for a location that is no file path
};

// The bookmark of the item at the absolute path; false with the error code on failure.
bool createBookmarkData(const std::string& path, std::string& data, int& error);

// The path of the item the bookmark names and whether it is a folder; false with the error code when the
// bookmark is damaged or the item can't be found.
bool resolveBookmarkData(const void* bytes, size_t count, std::string& path, bool& isDirectory, int& error);

} // namespace platform
