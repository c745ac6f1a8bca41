// One file: a path with the operations that ask the file system about that file or change it. A file
// value holds nothing open; reading and writing go through CFileReader and CFileWriter. Every failing
// operation reports itself through the log (the error line, then "    File: " and the path) and returns a
// result code.
#pragma once

#include "toolbox/CFilesystemPath.h"
#include "toolbox/CFolder.h"

class CFileInternals;

constexpr OSType kFileErrorDomain = 'FILE';
constexpr ResultCode kFileDoesNotExistError = makeResultCode(kFileErrorDomain, 1);
constexpr ResultCode kFileIsOpenError = makeResultCode(kFileErrorDomain, 2);
constexpr ResultCode kFileIsNotOpenError = makeResultCode(kFileErrorDomain, 3);
constexpr ResultCode kFileIsNotFoundError = makeResultCode(kFileErrorDomain, 4);
constexpr ResultCode kFileUnableToRevealError = makeResultCode(kFileErrorDomain, 5);
constexpr ResultCode kFileUnableToReadError = makeResultCode(kFileErrorDomain, 6);
constexpr ResultCode kFileUnableToWriteError = makeResultCode(kFileErrorDomain, 7);
// The file was cut short or written to while it was copied: the copy would be of no one moment of it.
constexpr ResultCode kFileChangedSizeWhileCopiedError = makeResultCode(kFileErrorDomain, 8);

// Position modes of the file reader and writer; any other value counts as from the start.
enum EFilePositionMode : UInt32 {
    kFilePositionModeFromStart = 0,
    kFilePositionModeFromCurrent = 1,
    kFilePositionModeFromEnd = 2,
};

class CFile : public CHashable
{
public:
    CFile(const CFilesystemPath& path);
    CFile(const CFile& other);
    CFile& operator=(const CFile& other);
    ~CFile() override;

    const CFilesystemPath& getPath() const;
    CString getName() const;
    CString getNameWithoutExtension() const;
    // The folder of the path's parent.
    CFolder getFolder() const;

    // -1, 0 or 1 from the names compared non-literally and localized, for sorting by name.
    SInt32 compare(const CFile& other) const;

    bool operator==(const CEquatable& other) const override
    {
        return *this == static_cast<const CFile&>(other);
    }
    bool operator==(const CFile& other) const;
    bool operator!=(const CFile& other) const { return !(*this == other); }
    void hashInto(CStringHasher& hasher) const override;

    // Reports indent + "File: " + the "/" path on the log's error channel.
    void logPath(const CString& indent) const;

    // Gives the file a new name in its folder; on success the value takes the new path. An existing file
    // of that name is replaced.
    [[nodiscard]] ResultCode rename(const CString& newName);
    // 0 (after a report) when the size can't be read.
    UInt64 getSize() const;
    [[nodiscard]] ResultCode remove() const;
    bool exists() const;
    // A file is locked when its owner may not write it.
    bool isLocked() const;
    [[nodiscard]] ResultCode setLocked(bool locked) const;
    // The whole mode word, file-type bits included; 0 when it can't be read.
    UInt16 getPermissions() const;
    [[nodiscard]] ResultCode setPermissions(UInt16 mode) const;

    // Attributes beyond the POSIX mode. A file is hidden when its name starts with ".".
    bool isHidden() const;
    // Seconds since 2001-01-01 00:00:00 UTC. The creation date is the birth time where the file system
    // records one, else the modification time. A date that can't be read is reported and answered as 0.
    Float64 getCreationDate() const;
    Float64 getModificationDate() const;
    // The path names a symbolic link.
    bool isAlias() const;
    // The file's comment (extended attribute "user.xdg.comment"); empty when there is none or the file
    // system keeps no extended attributes, without a report.
    CString getFinderComment() const;
    // Stores the comment (an empty one removes it); 0, or 'Core' 'Parm' after a line on standard error.
    [[nodiscard]] ResultCode setFinderComment(const CString& comment) const;

private:
    CFileInternals* mInternals;
};
