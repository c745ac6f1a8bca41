// Positioned sources of bytes: a size, a current position, and reads that copy bytes from the position
// onward. The two file sources open their file on first use and release it on close or destruction.
#pragma once

#include "toolbox/CFile.h"

constexpr OSType kDataSourceErrorDomain = 'DaPr';
constexpr ResultCode kDataSourceReadBeyondEndError = makeResultCode(kDataSourceErrorDomain, 1);
constexpr ResultCode kDataSourceSetPositionBeforeStartError = makeResultCode(kDataSourceErrorDomain, 2);
constexpr ResultCode kDataSourceSetPositionAfterEndError = makeResultCode(kDataSourceErrorDomain, 3);

// Position modes: 0 from the start, 1 from the current position, 2 offset bytes back from the end (unlike
// the file reader's mode 2, the offset counts backwards).
class CDataSource
{
public:
    virtual ~CDataSource() = default;

    virtual UInt64 getSize() = 0;
    [[nodiscard]] virtual ResultCode readData(void* buffer, UInt64 length) = 0;
    virtual UInt64 getPos() = 0;
    [[nodiscard]] virtual ResultCode setPos(UInt32 mode, SInt64 offset) = 0;
    virtual void close() = 0;
};

// The position a setPos(mode, offset) from current names within bytes of the length, for the sources that
// keep their bytes whole (in memory or mapped): a position must lie inside them.
[[nodiscard]] ResultCode resolveDataSourcePosition(UInt32 mode, SInt64 offset, SInt64 current, SInt64 length,
                                                   SInt64& position);

class CFileDataSourceInternals;

// Reads through an unbuffered file reader, which holds the file open and locked from the first read or
// positioning until close. Passes on the reader's codes: a read that runs past the end copies the bytes up
// to the end and answers kEndOfDataError. Any position is allowed, even beyond the end.
class CFileDataSource : public CDataSource
{
public:
    CFileDataSource(const CFile& file);
    CFileDataSource(const CFileDataSource&) = delete;
    CFileDataSource& operator=(const CFileDataSource&) = delete;
    ~CFileDataSource() override;

    // The file's size; no reader is made.
    UInt64 getSize() override;
    [[nodiscard]] ResultCode readData(void* buffer, UInt64 length) override;
    UInt64 getPos() override;
    [[nodiscard]] ResultCode setPos(UInt32 mode, SInt64 offset) override;
    void close() override;

private:
    CFileDataSourceInternals* mInternals;
};

class CMappedFileDataSourceInternals;

// Maps the whole file once, on first use, and serves every read with a memory copy. A read that does not
// fit answers kDataSourceReadBeyondEndError and copies nothing; positions must lie inside the file (the
// end itself is refused). A failure to open or map the file is reported once, kept and answered by every
// later read and positioning until close.
class CMappedFileDataSource : public CDataSource
{
public:
    CMappedFileDataSource(const CFile& file);
    CMappedFileDataSource(const CMappedFileDataSource&) = delete;
    CMappedFileDataSource& operator=(const CMappedFileDataSource&) = delete;
    ~CMappedFileDataSource() override;

    // The length of the map: 0 when the file can't be mapped.
    UInt64 getSize() override;
    [[nodiscard]] ResultCode readData(void* buffer, UInt64 length) override;
    // No map is made.
    UInt64 getPos() override;
    [[nodiscard]] ResultCode setPos(UInt32 mode, SInt64 offset) override;
    void close() override;

private:
    CMappedFileDataSourceInternals* mInternals;
};
