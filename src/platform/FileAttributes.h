// File attributes that Linux keeps beside the POSIX mode: dates from statx(2) and the file comment in the
// extended attribute "user.xdg.comment". Dates are seconds since 2001-01-01 00:00:00 UTC.
#pragma once

#include <string>

namespace platform {

// The birth time where the file system records one, else the modification time. False with the error
// number when the file can't be asked.
bool getCreationDate(const char* path, double& date, int& error);
bool getModificationDate(const char* path, double& date, int& error);

// Whether the path names a symbolic link (the link itself is looked at, not what it points to).
bool isSymbolicLink(const char* path);

// The comment as UTF-8 text; empty when the file has none, when the file system keeps no extended
// attributes, or when the file can't be read.
std::string getComment(const char* path);
// Stores the UTF-8 text as the comment; an empty text removes it. False with the error number on failure.
bool setComment(const char* path, const std::string& comment, int& error);

} // namespace platform
