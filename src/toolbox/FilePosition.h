// What the file reader and writer share: the stream or descriptor they have open, and positioning on
// whichever is open. The helpers only answer codes; the public operations report them, so each report
// names them.
#pragma once

#include "platform/FileDescriptors.h"
#include "toolbox/CFile.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <unistd.h>

// A buffered stream or an unbuffered descriptor; at most one of them is open.
struct SFileHandles
{
    bool isOpen() const { return (mStream != nullptr) || (mDescriptor >= 0); }
    void closeStream()
    {
        if (mStream != nullptr)
            std::fclose(mStream);
        mStream = nullptr;
    }
    void closeDescriptor()
    {
        if (mDescriptor >= 0)
            ::close(mDescriptor);
        mDescriptor = -1;
    }
    void close()
    {
        closeStream();
        closeDescriptor();
    }

    // Closes the kind not asked for; answers whether the kind asked for is open already.
    bool keepOnly(bool buffered)
    {
        if (buffered)
            closeDescriptor();
        else
            closeStream();
        return buffered ? (mStream != nullptr) : (mDescriptor >= 0);
    }
    // Opens the kind asked for: a stream with fopen's mode, or a descriptor with platform::openFile's
    // flags, mode and lock. Answers 0, or the error number of the call that failed.
    int open(const std::string& path, bool buffered, const char* streamMode, int flags, mode_t mode,
             bool exclusiveLock)
    {
        if (buffered) {
            mStream = std::fopen(path.c_str(), streamMode);
            return (mStream != nullptr) ? 0 : errno;
        }
        int error = 0;
        mDescriptor = platform::openFile(path.c_str(), flags, mode, exclusiveLock, error);
        return (mDescriptor >= 0) ? 0 : error;
    }

    std::FILE* mStream = nullptr;
    int mDescriptor = -1;
};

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

[[nodiscard]] inline ResultCode sFileSetPosition(std::FILE* stream, int descriptor, UInt32 mode,
                                                 SInt64 offset)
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
