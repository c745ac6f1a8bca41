/*
 * Drives the copy of one file in slices: begin checks the source and starts the platform copier,
 * each copySlice call moves it on, and the call that completes the data also copies the resource
 * fork sidecar and the Finder comment. Copier errors are turned into result codes here, and a
 * failure also records the file concerned and the activity in members.
 */
#include "framework/CFileCopyX.h"

#include "platform/ResourceForkSidecar.h"
#include "platform/SlicedFileCopy.h"

#include <string>

namespace {

std::string sPOSIXPath(const CFileX& file)
{
    const CURLX& url = file.getURL();
    return url.isEmpty() ? std::string() : url.getFilesystemPath(CURLX::kPathStylePOSIX).getUTF8String();
}

} // namespace

CFileCopyX::CFileCopyX(const CFileX& source, const CFileX& destination, EPermissions permissions)
    : mSource(source), mDestination(destination), mPermissions(permissions), mFailedFile(destination),
      mCopy(std::make_unique<platform::SlicedFileCopy>())
{
}

CFileCopyX::~CFileCopyX() = default;

ResultCode CFileCopyX::begin()
{
    if (mBegun)
        return kNoError;
    // A missing source is reported before mBegun is set, so a later call checks for it again.
    if (!mSource.exists())
        return failed(mSource, "checking source file", kFileDoesNotExistError);
    mBegun = true;
    int error = 0;
    if (!mCopy->begin(sPOSIXPath(mSource).c_str(), sPOSIXPath(mDestination).c_str(),
                      (mPermissions == kPermissionsOfReplacedFile)
                          ? platform::SlicedFileCopy::EPermissions::kReplacedFile
                          : platform::SlicedFileCopy::EPermissions::kSource,
                      error))
        return failed(mDestination, "copying file", makePOSIXResultCode(error));
    return kNoError;
}

ResultCode CFileCopyX::copySlice(UInt64 byteCount, bool& done)
{
    done = false;
    // Calling begin first is optional; the first slice runs it when needed.
    if (!mBegun) {
        if (ResultCode result = begin(); result != kNoError)
            return result;
    }
    int error = 0;
    // A source that changed during the copy is named as the failed file, with a code for each kind
    // of change. Any other error is passed on as a POSIX code against the destination.
    if (!mCopy->copySlice(byteCount, error)) {
        if (error == platform::SlicedFileCopy::kSourceChangedSizeError)
            return failed(mSource, "copying file", kFileChangedSizeWhileCopiedError);
        if (error == platform::SlicedFileCopy::kSourceChangedError)
            return failed(mSource, "copying file", kFileChangedWhileCopiedError);
        if (error == platform::SlicedFileCopy::kSourcePermissionsChangedError)
            return failed(mSource, "copying file", kFilePermissionsChangedWhileCopiedError);
        if (error == platform::SlicedFileCopy::kSourceTimesChangedError)
            return failed(mSource, "copying file", kFileTimesChangedWhileCopiedError);
        return failed(mDestination, "copying file", makePOSIXResultCode(error));
    }
    if (!mCopy->isComplete())
        return kNoError;

    // Set before the sidecar is copied, so a failure there returns an error with done already
    // true: the file's data is complete by then.
    done = true;
    if (!platform::copyResourceForkSidecar(sPOSIXPath(mSource), sPOSIXPath(mDestination), error))
        return failed(mDestination, "copying resource fork of file", makePOSIXResultCode(error));
    CString comment = mSource.getFinderComment();
    // The copy is made; a comment the destination's file system can't hold doesn't undo it.
    if (!comment.isEmpty())
        (void)mDestination.setFinderComment(comment);
    return kNoError;
}

// Hands back the code it was given, so callers can record and return a failure in one statement.
ResultCode CFileCopyX::failed(const CFileX& file, const char* activity, ResultCode result)
{
    mFailedFile = file;
    mFailedActivity = CString(activity);
    return result;
}

UInt64 CFileCopyX::getBytesCopied() const
{
    return mCopy->getBytesCopied();
}

UInt64 CFileCopyX::getSourceSize() const
{
    return mCopy->getSourceSize();
}

bool CFileCopyX::isPlaced() const
{
    return mCopy->isComplete();
}
