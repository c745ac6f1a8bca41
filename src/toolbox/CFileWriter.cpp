/*
 * Writes files through handles that share one set of reference-counted internals: a CFile with a
 * standard I/O stream or a descriptor. Unlike readers, copies of a writer never separate, so
 * opening, positioning or closing one affects them all. A buffered failure may surface in write(),
 * setSize() or flush(), or only when the stream is closed; the first three log it and remember it
 * in mReportedWriteError, so that closing answers it without logging it again. Callers that need
 * to know whether the data arrived must call close() and check its result, since the destructor
 * can only log.
 */
#include "toolbox/CFileWriter.h"

#include "toolbox/CLogFile.h"
#include "toolbox/FilePosition.h"
#include "toolbox/PathReports.h"
#include "toolbox/ReferenceCountable.h"
#include "toolbox/ResultCodes.h"

#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

class CFileWriterInternals : public TReferenceCountable<CFileWriterInternals>, public SFileHandles
{
public:
    CFileWriterInternals(const CFile& file) : mFile(file) {}
    ~CFileWriterInternals() override
    {
        // Has to be asked before close(), which leaves nothing open. The answer also protects a
        // file this writer never opened: if open() failed because the file already existed,
        // nothing is removed here.
        bool wasOpen = isOpen();
        bool reported = false;
        int error = takeReportedFailure(close(), reported);
        // Nobody is left to answer to: the log is told that the file lacks what was last written.
        if ((error != 0) && !reported)
            ReportPathError(mFile, makePOSIXResultCode(error), "closing");
        if (mRemoveUnlessClosed && wasOpen)
            (void)mFile.remove();
    }

    CFile mFile;
    // Set anew by each open(). The file is removed when the last handle goes while it is still
    // open, or when close() fails.
    bool mRemoveUnlessClosed = false;
};

#define ReportFailure(result, what) ReportPathError(mInternals->mFile, result, what)

CFileWriter::CFileWriter(const CFile& file) : mInternals(new CFileWriterInternals(file)) {}

CFileWriter::CFileWriter(const CFileWriter& other) : mInternals(other.mInternals->addReference()) {}

CFileWriter& CFileWriter::operator=(const CFileWriter& other)
{
    CFileWriterInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;
    return *this;
}

CFileWriter::~CFileWriter()
{
    mInternals->removeReference();
}

ResultCode CFileWriter::open(bool append, bool buffered, bool removeUnlessClosed)
{
    mInternals->mRemoveUnlessClosed = removeUnlessClosed;
    std::string path = mInternals->mFile.getPath().getString(CFilesystemPath::kStylePOSIX).getUTF8String();

    int closeError = 0;
    bool isOpen = mInternals->keepOnly(buffered, closeError);
    bool reported = false;
    // Opening unbuffered closed the stream, if there was one.
    if (!buffered)
        closeError = mInternals->takeReportedFailure(closeError, reported);
    if (closeError != 0) {
        // What was written the other way may not all be in the file.
        ResultCode result = makePOSIXResultCode(closeError);
        if (!reported)
            ReportFailure(result, "closing");
        return result;
    }
    // Only the position changes: the contents stay, and append is not looked at, so the file keeps
    // the mode it was first opened with.
    if (isOpen)
        return setPos(kFilePositionModeFromStart, 0);
    int flags = append ? (O_RDWR | O_APPEND | O_CREAT) : (O_RDWR | O_CREAT | O_EXCL);
    // The last argument asks for the lock, which only appending takes. The permissions are further
    // narrowed by the process's umask.
    int error = mInternals->open(path, buffered, append ? "ab+e" : "wbe", flags, 0644, append);
    if (error != 0) {
        ResultCode result = makePOSIXResultCode(error);
        ReportFailure(result, buffered ? "opening buffered" : "opening unbuffered");
        return result;
    }
    return kNoError;
}

ResultCode CFileWriter::setPos(UInt32 mode, SInt64 offset)
{
    ResultCode result = sFileSetPosition(mInternals->mStream, mInternals->mDescriptor, mode, offset);
    if (result != kNoError)
        ReportFailure(result, "setting position");
    return result;
}

UInt64 CFileWriter::getPos() const
{
    ResultCode result;
    UInt64 position = sFileGetPosition(mInternals->mStream, mInternals->mDescriptor, result);
    if (result != kNoError)
        ReportFailure(result, "getting position");
    return position;
}

void CFileWriter::reportUnableToWrite(int error) const
{
    // The function name is given literally, so the log names write() and not this helper.
    logError(getUnableToWriteDescription(error), CString("writing"), __FILE__, "write", __LINE__);
    mInternals->mFile.logPath(CString::mSpaceX4);
}

ResultCode CFileWriter::write(const void* data, UInt64 length)
{
    if (mInternals->mStream != nullptr) {
        // Cleared so that a value left by some earlier call isn't taken for the cause of this
        // failure.
        errno = 0;
        if (std::fwrite(data, 1, length, mInternals->mStream) == length)
            return kNoError;
        // The stream keeps the cause in errno: a full disk is told as one, and answered as one.
        int error = errno;
        reportUnableToWrite(error);
        // Zero would read as no failure at all, so EIO stands in when the cause is unknown. A
        // later close() then fails as well, even if the stream itself closes without an error.
        mInternals->mReportedWriteError = (error != 0) ? error : EIO;
        return (error != 0) ? makePOSIXResultCode(error) : kFileUnableToWriteError;
    }

    if (mInternals->mDescriptor >= 0) {
        // One write(2) may take fewer bytes than given: write on until all of them are taken.
        const UInt8* bytes = static_cast<const UInt8*>(data);
        UInt64 done = 0;
        while (done < length) {
            UInt64 chunk = length - done;
            ssize_t count =
                ::write(mInternals->mDescriptor, bytes + done, (chunk > SSIZE_MAX) ? SSIZE_MAX : chunk);
            if (count < 0) {
                int error = errno;
                if (error == EINTR)
                    continue;
                // Bytes taken in earlier rounds stay in the file: if 6 of 10 were written before
                // the disk filled up, those 6 remain. The failure is not remembered for close(),
                // so this result is the caller's only word of it.
                ResultCode result = makePOSIXResultCode(error);
                ReportFailure(result, "writing");
                return result;
            }
            // Without this case, a call that takes nothing and reports no error would repeat
            // forever.
            if (count == 0) {
                reportUnableToWrite(0);
                return kFileUnableToWriteError;
            }
            done += UInt64(count);
        }
        return kNoError;
    }

    ReportFailure(kFileIsNotOpenError, "writing");
    return kFileIsNotOpenError;
}

ResultCode CFileWriter::setSize(UInt64 size)
{
    int descriptor = mInternals->mDescriptor;
    if (mInternals->mStream != nullptr) {
        // Bytes still in the stream's buffer would otherwise be written after the truncation, past the new
        // end or over the extension.
        if (std::fflush(mInternals->mStream) != 0) {
            // Saved at once, because the logging that follows may change errno.
            int error = errno;
            ReportFailure(makePOSIXResultCode(error), "setting size");
            mInternals->mReportedWriteError = error;
            return makePOSIXResultCode(error);
        }
        descriptor = ::fileno(mInternals->mStream);
    }
    if (descriptor < 0) {
        ReportFailure(kFileIsNotOpenError, "setting size");
        return kFileIsNotOpenError;
    }

    // The position doesn't move. After shrinking, a write that isn't appending goes on at the old
    // position and leaves a gap that reads as zeros; bytes gained by extending read as zeros too.
    if (::ftruncate(descriptor, off_t(size)) != 0) {
        ResultCode result = makePOSIXResultCode(errno);
        ReportFailure(result, "setting size");
        return result;
    }
    return kNoError;
}

ResultCode CFileWriter::flush()
{
    int status;
    if (mInternals->mStream != nullptr)
        status = std::fflush(mInternals->mStream);
    else if (mInternals->mDescriptor >= 0)
        status = ::fsync(mInternals->mDescriptor);
    else {
        ReportFailure(kFileIsNotOpenError, "flushing");
        return kFileIsNotOpenError;
    }

    if (status != 0) {
        int error = errno;
        ReportFailure(makePOSIXResultCode(error), "flushing");
        // Remembered for the stream alone, so that closing it answers the failure again but
        // doesn't log it twice.
        if (mInternals->mStream != nullptr)
            mInternals->mReportedWriteError = error;
        return makePOSIXResultCode(error);
    }
    return kNoError;
}

ResultCode CFileWriter::close()
{
    bool reported = false;
    // Joins the result of closing with any buffered failure remembered earlier; reported tells
    // whether the log already has it. So a failed buffered write also fails the close and, with
    // mRemoveUnlessClosed, costs the file.
    int error = mInternals->takeReportedFailure(mInternals->close(), reported);
    if (error != 0) {
        ResultCode result = makePOSIXResultCode(error);
        if (!reported)
            ReportFailure(result, "closing");
        // The file lacks its end: it was never closed whole.
        if (mInternals->mRemoveUnlessClosed)
            (void)mInternals->mFile.remove();
        return result;
    }
    return kNoError;
}
