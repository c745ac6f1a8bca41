// Writing a file, buffered through a standard I/O stream or unbuffered through a descriptor. Failures are
// reported through the log and returned.
#pragma once

#include "toolbox/CFile.h"

class CFileWriterInternals;

class CFileWriter
{
public:
    // Not open.
    CFileWriter(const CFile& file);
    CFileWriter(const CFileWriter& other);
    CFileWriter& operator=(const CFileWriter& other);
    // The last handle closes the file; with remove-unless-closed, a file still open then is removed.
    ~CFileWriter();

    // Opens the file, or, when it is already open the same way, goes back to its start; opening the other
    // way closes what is open first.
    //   buffered, append: the file is created when missing and written at its end.
    //   buffered: the file is created, or emptied when it exists.
    //   unbuffered, append: the file is created when missing, written at its end, and locked
    //       exclusively, waiting while another unbuffered reader or appending writer has it open.
    //   unbuffered: the file is created with permissions 0644; an existing file is refused (EEXIST).
    [[nodiscard]] ResultCode open(bool append, bool buffered, bool removeUnlessClosed);
    [[nodiscard]] ResultCode setPos(UInt32 mode, SInt64 offset);
    UInt64 getPos() const;

    // Writes all length bytes, or fails.
    [[nodiscard]] ResultCode write(const void* data, UInt64 length);
    // Truncates or extends the file, after writing out what is still buffered.
    [[nodiscard]] ResultCode setSize(UInt64 size);
    // Buffered, hands the buffered bytes to the system; unbuffered, waits until they are on the disk.
    [[nodiscard]] ResultCode flush();
    // Buffered, the last buffered bytes are written out here, and a full disk can fail the close: its error
    // is answered. The writer is closed either way. A closed writer keeps its file, unless the close failed
    // with remove-unless-closed.
    [[nodiscard]] ResultCode close();

private:
    // The error line of a write that failed, with the system's text of the cause (error 0: none known),
    // and the path line.
    void reportUnableToWrite(int error) const;

    CFileWriterInternals* mInternals;
};
