// Fields of atoms that were already swapped to the host's byte order, read where they may not be aligned.
#pragma once

#include "platform/Types.h"

#include <cstring>

inline UInt16 readHost16(const UInt8* bytes, UInt64 offset)
{
    UInt16 value;
    std::memcpy(&value, bytes + offset, 2);
    return value;
}

inline UInt32 readHost32(const UInt8* bytes, UInt64 offset)
{
    UInt32 value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

inline UInt64 readHost64(const UInt8* bytes, UInt64 offset)
{
    UInt64 value;
    std::memcpy(&value, bytes + offset, 8);
    return value;
}
