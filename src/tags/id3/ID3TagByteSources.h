// The byte sources the ID3 tag locators read through: three procedures and one context pointer handed
// back to each of them unchanged.
// - get size: the number of bytes of the source;
// - seek (mode, offset): mode 0 sets the position to offset bytes from the start, mode 2 to offset bytes
//   before the end; 0 on success;
// - read (buffer, count): reads count bytes at the position into the buffer, moving past them; 0 on
//   success, anything else when fewer than count bytes are there.
//
// Two sources come ready-made: a range of a data source (a whole file, or the body of a chunk at an
// offset in a file, which the tag then starts at) and bytes in memory.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CDataSource.h"

using ID3TagSourceGetSizeProc = UInt64 (*)(void* context);
using ID3TagSourceSeekProc = ResultCode (*)(void* context, SInt32 mode, UInt64 offset);
using ID3TagSourceReadProc = ResultCode (*)(void* context, void* buffer, UInt64 count);

enum : SInt32 {
    kID3TagSourceSeekFromStart = 0,
    kID3TagSourceSeekBeforeEnd = 2,
};

constexpr OSType kID3TagSourceErrorDomain = 'ID3S';
// A seek outside the source, a read past its end, or a seek mode other than 0 and 2.
constexpr ResultCode kID3TagSourceOutOfRangeError = makeResultCode(kID3TagSourceErrorDomain, 1);

// The bytes of a data source from start for length bytes, seen as a source of their own: its position 0
// is the data source's position start. The data source must outlive it; its position is moved by reads.
class CID3TagDataSourceRange
{
public:
    CID3TagDataSourceRange(CDataSource& source, UInt64 start, UInt64 length);
    // The whole data source.
    explicit CID3TagDataSourceRange(CDataSource& source);

    // Where the range starts in the data source: the tag offset of a tag found at the range's start.
    UInt64 getStart() const { return mStart; }

    static UInt64 sGetSize(void* context);
    [[nodiscard]] static ResultCode sSeek(void* context, SInt32 mode, UInt64 offset);
    [[nodiscard]] static ResultCode sRead(void* context, void* buffer, UInt64 count);

private:
    CDataSource& mSource;
    UInt64 mStart;
    UInt64 mLength;
    UInt64 mPosition = 0;
};

// Bytes in memory.
class CID3TagMemorySource
{
public:
    explicit CID3TagMemorySource(const CData& data) : mData(data) {}

    static UInt64 sGetSize(void* context);
    [[nodiscard]] static ResultCode sSeek(void* context, SInt32 mode, UInt64 offset);
    [[nodiscard]] static ResultCode sRead(void* context, void* buffer, UInt64 count);

private:
    CData mData;
    UInt64 mPosition = 0;
};
