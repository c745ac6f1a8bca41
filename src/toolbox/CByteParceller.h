// Hands out the bytes of a data source in runs and buffers. A shared handle: copies read through the one
// data source, which the last copy deletes.
#pragma once

#include "toolbox/CData.h"
#include "toolbox/CDataSource.h"

class CByteParcellerInternals;

class CByteParceller
{
public:
    // Takes over the heap data source.
    CByteParceller(CDataSource* dataSource);
    CByteParceller(const CByteParceller& other);
    CByteParceller& operator=(const CByteParceller& other);
    ~CByteParceller();

    UInt64 getSize() const;
    [[nodiscard]] ResultCode readData(void* buffer, UInt64 length) const;
    // A new buffer of the length filled from the source; on failure the code is passed out and the buffer
    // is empty.
    CData readData(UInt64 length, ResultCode& result) const;
    // The bytes from the position to the end; empty at the end.
    CData readRemainingData(ResultCode& result) const;
    UInt64 getPos() const;
    [[nodiscard]] ResultCode setPos(UInt32 mode, SInt64 offset) const;
    void close() const;

private:
    CByteParcellerInternals* mInternals;
};
