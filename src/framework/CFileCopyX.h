// Copying one file over another a slice at a time, for a job on the interface thread that shows how far a
// large file is and stops between two slices: what CFileX::copyFrom does in one go. The copy is written
// beside the destination and renamed over it only once whole, with the source's resource fork and comment,
// so an existing destination is replaced whole or not at all; a copy given up before (destroyed
// unfinished) leaves it as it was.
//
// Failures are returned as result codes; the caller reports them (LogFileErrorCode) with the file and the
// activity the copy names, so that the log line says where the copy was made.
#pragma once

#include "framework/CFileX.h"

#include <memory>

namespace platform {
class SlicedFileCopy;
}

// The source was written to while it was copied, its size unchanged (its modification or change time
// moved): the copy would match neither version. ('FILE' 8 is a change of size.)
constexpr ResultCode kFileChangedWhileCopiedError = makeResultCode(kFileErrorDomain, 9);
// Its bytes as they were but its permissions or owner, or only its times (a touch), changed meanwhile: no
// copy either, as the copy would carry the source's old permissions or times.
constexpr ResultCode kFilePermissionsChangedWhileCopiedError = makeResultCode(kFileErrorDomain, 10);
constexpr ResultCode kFileTimesChangedWhileCopiedError = makeResultCode(kFileErrorDomain, 11);

class CFileCopyX
{
public:
    // Whose permission bits the copy takes: the source's, or those of the file it replaces (writable by
    // the owner; the source's when there is none).
    enum EPermissions : UInt32 {
        kPermissionsOfSource,
        kPermissionsOfReplacedFile,
    };

    CFileCopyX(const CFileX& source, const CFileX& destination, EPermissions permissions);
    CFileCopyX(const CFileCopyX&) = delete;
    CFileCopyX& operator=(const CFileCopyX&) = delete;
    ~CFileCopyX();

    // Opens the source and makes the partial file beside the destination; the first copySlice does it when
    // it was not done. A symbolic link is copied at once (as a link). A missing source is 'FILE' 1.
    [[nodiscard]] ResultCode begin();
    // Copies up to byteCount more bytes of the data (the first call opens the files unless begin did);
    // once the data is all there the copy takes the destination's place and gets the resource fork and the
    // comment, and done is set. A source whose size changed meanwhile is 'FILE' 8, one written to at the
    // same size 'FILE' 9, one whose permissions or times alone changed 'FILE' 10 or 11, and no copy. A
    // failure before the copy took its place leaves nothing of it.
    [[nodiscard]] ResultCode copySlice(UInt64 byteCount, bool& done);
    // The data bytes copied so far.
    UInt64 getBytesCopied() const;
    // The size of the source's data when the copy began: what a whole copy holds.
    UInt64 getSourceSize() const;
    // The data is in the destination's place (a symbolic link is as soon as the copy began).
    bool isPlaced() const;
    // After a failure: the file it concerns (the source or the destination) and what was being done, as
    // the log says it ("copying file").
    const CFileX& getFailedFile() const { return mFailedFile; }
    const CString& getFailedActivity() const { return mFailedActivity; }

private:
    ResultCode failed(const CFileX& file, const char* activity, ResultCode result);

    CFileX mSource;
    CFileX mDestination;
    EPermissions mPermissions;
    CFileX mFailedFile;
    CString mFailedActivity;
    bool mBegun = false;
    std::unique_ptr<platform::SlicedFileCopy> mCopy;
};
