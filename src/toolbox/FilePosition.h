// Positioning shared by the file reader and writer, on whichever of the stream and the descriptor is
// open. The helpers only answer codes; the public operations report them, so each report names them.
#pragma once

#include "toolbox/CFile.h"

#include <cerrno>
#include <cstdio>

#include <unistd.h>

inline int sFileWhence(UInt32 mode)
{
    switch (mode) {
    case kFilePositionModeFromCurrent:
        return SEEK_CUR;
    case kFilePositionModeFromEnd:
        return SEEK_END;
    default:
        return SEEK_SET;
    }
}

inline ResultCode sFileSetPosition(std::FILE* stream, int descriptor, UInt32 mode, SInt64 offset)
{
    if (stream != nullptr)
        return (::fseeko(stream, off_t(offset), sFileWhence(mode)) == 0) ? kNoError
                                                                         : makePOSIXResultCode(errno);
    if (descriptor >= 0)
        return (::lseek(descriptor, off_t(offset), sFileWhence(mode)) >= 0) ? kNoError
                                                                            : makePOSIXResultCode(errno);
    return kFileIsNotOpenError;
}

// With a stream, ftello's answer as it comes; with a descriptor, 0 and a code when lseek fails.
inline UInt64 sFileGetPosition(std::FILE* stream, int descriptor, ResultCode& result)
{
    result = kNoError;
    if (stream != nullptr)
        return UInt64(::ftello(stream));
    if (descriptor >= 0) {
        off_t position = ::lseek(descriptor, 0, SEEK_CUR);
        if (position < 0) {
            result = makePOSIXResultCode(errno);
            return 0;
        }
        return UInt64(position);
    }
    result = kFileIsNotOpenError;
    return 0;
}
