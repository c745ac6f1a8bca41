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

// Closes the stream, if any (it is null afterwards), and answers 0 or the error number of the failure. A
// stream writes out its last buffered bytes when it closes, so a full disk can show only there; bytes it
// failed to write out before, in a flush of every stream (fflush(NULL)) that nobody answered for, fail the
// close too, with EIO.
inline int sFileCloseStream(std::FILE*& stream)
{
    if (stream == nullptr)
        return 0;
    bool failedBefore = std::ferror(stream) != 0;
    int error = 0;
    if (std::fclose(stream) != 0)
        error = (errno != 0) ? errno : EIO;
    else if (failedBefore)
        error = EIO;
    stream = nullptr;
    return error;
}

// A buffered stream or an unbuffered descriptor; at most one of them is open.
// A failure of a stream's writes that was reported (its error number, else 0) is taken, and cleared, by
// the stream's close: the bytes the stream still holds fail the close for the same cause, which is answered
// as the close's failure (reported is then true) and is not reported a second time.
inline int sTakeReportedWriteFailure(int closeError, int& reportedWriteError, bool& reported)
{
    reported = (closeError != 0) && (reportedWriteError != 0);
    if (reported)
        closeError = reportedWriteError;
    reportedWriteError = 0;
    return closeError;
}

struct SFileHandles
{
    bool isOpen() const { return (mStream != nullptr) || (mDescriptor >= 0); }
    // The closes answer 0, or the error number of the close that failed; the handle is gone either way.
    int closeStream() { return sFileCloseStream(mStream); }
    int closeDescriptor()
    {
        int error = 0;
        // Linux releases the descriptor even when close is interrupted, so that is no failure.
        if ((mDescriptor >= 0) && (::close(mDescriptor) != 0) && (errno != EINTR))
            error = errno;
        mDescriptor = -1;
        return error;
    }
    int close()
    {
        int streamError = closeStream();
        int descriptorError = closeDescriptor();
        return (streamError != 0) ? streamError : descriptorError;
    }

    // Closes the kind not asked for; answers whether the kind asked for is open already. closeError is
    // set to the error number of that close, or 0.
    bool keepOnly(bool buffered, int& closeError)
    {
        closeError = buffered ? closeDescriptor() : closeStream();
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

    int takeReportedFailure(int closeError, bool& reported)
    {
        return sTakeReportedWriteFailure(closeError, mReportedWriteError, reported);
    }

    std::FILE* mStream = nullptr;
    int mDescriptor = -1;
    // See sTakeReportedWriteFailure.
    int mReportedWriteError = 0;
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
