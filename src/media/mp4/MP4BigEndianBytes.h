// Atom contents of MPEG-4 files are big-endian: a writer builds them field by field with this.
#pragma once

#include "toolbox/CData.h"

#include <vector>

// Atom contents in the file's byte order (big-endian), built field by field.
class CBigEndianBytes
{
public:
    CBigEndianBytes& u8(UInt32 value)
    {
        mBytes.push_back(UInt8(value));
        return *this;
    }
    CBigEndianBytes& u16(UInt32 value) { return u8(value >> 8).u8(value); }
    CBigEndianBytes& u32(UInt32 value) { return u16(value >> 16).u16(value); }
    CBigEndianBytes& zeros(UInt32 count)
    {
        mBytes.insert(mBytes.end(), count, 0);
        return *this;
    }
    CBigEndianBytes& bytes(const UInt8* bytes, UInt32 count)
    {
        mBytes.insert(mBytes.end(), bytes, bytes + count);
        return *this;
    }
    // Version 0 and the flags.
    CBigEndianBytes& fullBox(UInt32 flags) { return u32(flags & 0xFFFFFF); }
    CBigEndianBytes& matrix()
    {
        return u32(0x00010000).u32(0).u32(0).u32(0).u32(0x00010000).u32(0).u32(0).u32(0).u32(0x40000000);
    }
    CData data() const { return CData(mBytes.data(), UInt32(mBytes.size())); }

private:
    std::vector<UInt8> mBytes;
};
