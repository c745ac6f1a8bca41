// The file object the application itself uses: the media files, the media database, the sessions, the
// recent items and the preferences file name and open their files through it. A CFileX is located by a
// CURLX and is itself open or closed: it holds at most one standard I/O stream or one descriptor, and
// optionally one read-only memory mapping, and offers reading, line reading, writing, positioning and
// sizing on that. It also answers the desktop-side questions of a file (visibility, comment, alias,
// locked flag, dates) and copies, renames, replaces and trashes files.
//
// Every failure is reported through the log, as the activity + " for file \"<name>\"" and then the line
// "    File: <path>", and returned as a result code. The end of data ('OSSt' -39) is never reported.
//
// Each object owns its record: a copy names the same file and is not open.
#pragma once

#include "framework/CURLX.h"
#include "toolbox/CArray.h"
#include "toolbox/CData.h"
#include "toolbox/CFile.h"
#include "toolbox/CString.h"

class CFileInternalsX;
class CImageX;
class CFolderX;

// A file as the system tells it apart from every other, and from itself written since.
struct SFileIdentity
{
    UInt64 mDevice = 0;
    UInt64 mInode = 0;
    UInt64 mSize = 0;
    SInt64 mModifiedSeconds = 0;
    SInt64 mModifiedNanoseconds = 0;
    // When its contents or its entry last changed, which no program sets back as it can the modification
    // time: a file written over with one of its size and its time put back is still told apart.
    SInt64 mChangedSeconds = 0;
    SInt64 mChangedNanoseconds = 0;
};

class CFileX
{
public:
    // Modes of open(). Odd modes open a standard I/O stream, even modes (and every mode above 9) a
    // descriptor. A temporary file is removed when its object is destroyed while the file is still open,
    // so an abandoned write leaves nothing behind. Files are created with the access bits 0600 (the
    // scratch files of modes 2 and 4) or 0644 (modes 3, 5, 7 and 9), less the process's file-creation mask.
    enum EOpenMode : UInt32 {
        kOpenModeReadLocked = 0,        // descriptor, read only, exclusive lock
        kOpenModeRead = 1,              // stream, read only
        kOpenModeScratch = 2,           // descriptor, read and write, a new file (fails when it exists)
        kOpenModeWrite = 3,             // stream, write only, created or emptied
        kOpenModeScratchTemporary = 4,  // as 2, temporary
        kOpenModeWriteTemporary = 5,    // as 3, temporary
        kOpenModeAppendLocked = 6,      // descriptor, read and append, exclusive lock; never created
        kOpenModeAppend = 7,            // stream, read and append, created when missing
        kOpenModeReadWriteTemporary = 9 // stream, read and write, created or emptied, temporary
    };

    CFileX(const CURLX& url, bool protectedFile = false);
    // The folder's URL with name appended.
    CFileX(const CFolderX& folder, const CString& name, bool protectedFile = false);
    // The same URL and protected flag, not open.
    CFileX(const CFileX& other);
    // Refused with 'FILE' 2 (reported) while this object is open; otherwise takes the other's URL (the
    // protected flag stays this object's).
    CFileX& operator=(const CFileX& other);
    // Closes the file; a temporary file (modes 4, 5 and 9) that is still open is removed.
    virtual ~CFileX();

    // The URLs are alike.
    bool operator==(const CFileX& other) const;
    bool operator!=(const CFileX& other) const { return !(*this == other); }
    // The names compared non-literally and localized.
    SInt32 compare(const CFileX& other) const;

    const CURLX& getURL() const;
    CFolderX getFolder() const;
    // A protected file's name and path are not shown: "PROTECTED FILE" and
    // "File uses FSRef (PROTECTED FILE)" stand for them.
    CString getName() const;
    CString getNameWithoutExtension() const;
    CString getPathForDisplay() const;
    bool exists() const;

    // The icon theme's picture for the file's kind (its MIME type), else a plain page: never the empty
    // image.
    CImageX getIcon() const;
    // Visible: the file can be looked at and its name doesn't start with ".".
    bool isVisible() const;
    // The path names a symbolic link.
    bool isAlias() const;
    // Locked: the owner may not write the file.
    bool isLocked() const;
    [[nodiscard]] ResultCode setLocked(bool locked);
    // The whole mode word, file-type bits included; 0 when it can't be read.
    UInt16 getPermissions() const;
    [[nodiscard]] ResultCode setPermissions(UInt16 mode);
    // Seconds since 2001-01-01 00:00:00 UTC; 0 after a report when the date can't be read. The creation
    // date is the birth time where the file system records one, else the modification time.
    Float64 getCreationDate() const;
    Float64 getModificationDate() const;
    // The comment kept with the file; empty when there is none.
    CString getFinderComment() const;
    // 0, or 'Core' 'Parm' after a line on standard error.
    [[nodiscard]] ResultCode setFinderComment(const CString& comment);
    // Shows the file selected in the file manager; always 0.
    [[nodiscard]] ResultCode revealInFinder() const;

    // The file's new name in its folder; on success the object takes the new URL.
    [[nodiscard]] ResultCode rename(const CString& newName);
    [[nodiscard]] ResultCode remove();
    // Copies the source's contents over this file, which is replaced whole or not at all; a non-empty
    // comment is carried along. A missing source is 'FILE' 1.
    [[nodiscard]] ResultCode copyFrom(const CFileX& source);
    // Puts other in this file's place with one rename: other's name is gone afterwards, and the file
    // here has other's contents with this file's permissions and comment. Anyone who still has the old
    // file open or mapped goes on reading the old contents.
    [[nodiscard]] ResultCode replaceContentsWith(const CFileX& other);

    // Starts the application (the program at the folder's path) with the files' paths as its arguments.
    [[nodiscard]] static ResultCode openFilesWithApp(const TPtrArray<CFileX*>& files,
                                                     const CFolderX& application);
    // Moves each file to the trash, going on past failures; each file that could not be moved is appended
    // to failed (not owned). The answer is the code of the last failure, 0 when none failed.
    [[nodiscard]] static ResultCode moveFilesToTrash(const TPtrArray<CFileX*>& files,
                                                     TPtrArray<CFileX*>* failed);

    // A second open of the same kind (stream or descriptor) rewinds the file instead of opening it again;
    // an open of the other kind closes what is open first (a mapping stays).
    [[nodiscard]] ResultCode open(UInt32 mode);
    // Closes the stream, the mapping and the descriptor, all of them whatever fails. A stream writes out
    // its last buffered bytes here, so a full disk can fail the close: the error is reported and answered,
    // and a temporary file (modes 4, 5 and 9) is then removed, as it lacks its end.
    [[nodiscard]] ResultCode close();
    bool isOpen() const;

    // Position modes as the file reader's: 0 from the start, 1 from the current position, 2 from the end.
    [[nodiscard]] ResultCode setPos(UInt32 mode, SInt64 offset);
    UInt64 getPos() const;
    // The size on disk by path, also while the file is open; 0 after a report on failure.
    UInt64 getSize() const;
    // The size of the file this object has open, as it is now, whatever its path names since; by path
    // when it is not open. A write stream's buffered bytes are not counted yet. 0 after a report on failure.
    UInt64 getOpenSize() const;
    // The identity of the file this object has open, whatever its path names since (a file saved over it
    // by a rename); by path when it is not open. False when the system tells nothing of it or it is no
    // regular file.
    [[nodiscard]] bool getOpenIdentity(SFileIdentity& identity) const;
    [[nodiscard]] ResultCode setSize(UInt64 size);

    // Reads length bytes. A stream that ends first answers 'OSSt' -39 (the bytes that were there are in
    // the buffer); a descriptor reads once and answers 0 for any count, leaving the rest of the buffer as
    // it was.
    [[nodiscard]] ResultCode readData(void* buffer, UInt64 length);
    // A zero-filled buffer of length bytes read into as above; the empty buffer for any code but 0.
    CData readData(UInt64 length, UInt64& result);
    // Reads up to length bytes and says how many it read: 0 when at least one byte was read (or none was
    // asked for), 'OSSt' -39 when none remained.
    [[nodiscard]] ResultCode readAvailableData(void* buffer, UInt64 length, UInt64& bytesRead);
    // One line from the current position: up to the first CR or LF, as UTF-8; the whole run of CR and LF
    // after it is passed over. 'OSSt' -39 with the empty text at the end.
    CString readLine(UInt64& result);

    // Writes all bytes at the current position (for a stream opened to append, at the end).
    [[nodiscard]] ResultCode write(const void* data, UInt64 length);

    // A read-only private mapping of the smaller of length and the bytes from offset to the end of the
    // file (offset a multiple of the page size); descriptor modes only. It stays valid until the next
    // map, close or destruction.
    const void* map(UInt64 offset, UInt64 length, UInt64& result);

    // Reports a failure of this file: the activity + " for file \"<name>\"", then the file's path line.
    void reportErrorCode(ResultCode code, const CString& activity, const char* sourceFile,
                         const char* function, UInt32 line) const;

    // The stand-for-no-file: a file in the temporary folder named by a new random identifier, so that no
    // such file exists. Lookups that find no file answer a copy of it.
    static const CFileX& getPlaceholderFile();
    static const CFileX& sPlaceholderFile;

private:
    CFileInternalsX* mInternals;
};

#define LogFileErrorCode(file, code, activity)                                                               \
    (file).reportErrorCode(code, activity, __FILE__, __func__, __LINE__)
