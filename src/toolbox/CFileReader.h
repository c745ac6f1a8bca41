// Reading a file, buffered through a standard I/O stream or unbuffered through a descriptor, and
// read-only memory maps of a file opened unbuffered. Failures are reported through the log and returned;
// the end of the data is kEndOfDataError, which is never reported.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CFile.h"

class CFileReaderInternals;
class CFileMemoryMapInternals;

// A read-only mapping of part of a file. It keeps the reader's descriptor open while it lives; the last
// handle unmaps the region.
class CFileMemoryMap
{
public:
    CFileMemoryMap(const CFileMemoryMap& other);
    CFileMemoryMap& operator=(const CFileMemoryMap& other);
    ~CFileMemoryMap();

    // Null for an empty map.
    const UInt8* getBytes() const;
    UInt64 getLength() const;

private:
    friend class CFileReader;
    // Takes over one reference on the reader's internals and the mapping, if any.
    CFileMemoryMap(CFileReaderInternals* readerInternals, void* bytes, UInt64 length);

    CFileMemoryMapInternals* mInternals;
};

class CFileReader
{
public:
    // Not open.
    CFileReader(const CFile& file);
    CFileReader(const CFileReader& other);
    CFileReader& operator=(const CFileReader& other);
    ~CFileReader();

    // Opens the file, or, when it is already open the same way, goes back to its start. Opening the other
    // way closes what is open first. Unbuffered, the file is locked exclusively, waiting while another
    // unbuffered reader or appending writer has it open.
    [[nodiscard]] ResultCode open(bool buffered);
    [[nodiscard]] ResultCode setPos(UInt32 mode, SInt64 offset);
    UInt64 getPos() const;

    // Reads length bytes, or up to the end of the file: then kEndOfDataError, with the bytes that were
    // there in the buffer and the rest of it as it was.
    [[nodiscard]] ResultCode readData(void* buffer, UInt64 length);
    // The bytes, or the empty buffer when not all of them could be read.
    CData readData(UInt64 length, ResultCode& result);

    // Maps up to length bytes from offset, cut at the end of the file. Needs a reader opened unbuffered;
    // offset is a multiple of the page size.
    CFileMemoryMap getFileMemoryMap(UInt64 offset, UInt64 length, ResultCode& result) const;

    // Always succeeds.
    [[nodiscard]] ResultCode close();
    // Gives up the exclusive lock of an unbuffered reader while it stays open. A memory map holds on to
    // the open file, and with it the lock, after the reader is closed: a map meant to outlive the reader
    // lets the lock go first.
    void unlock();

    static CData readFile(const CFile& file, ResultCode& result);

private:
    CFileReaderInternals* mInternals;
};
