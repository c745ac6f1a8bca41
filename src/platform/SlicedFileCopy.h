// Copying a file over another a slice at a time, so that a caller on the interface thread can show how far
// a large file is and stop between two slices. The copy is placed as copyFile places it (FileManager.h):
// written to a hidden partial file beside the target, flushed, given its permission bits and the source's
// times, and only then renamed over the target, whose folder is flushed after; so an existing target is
// replaced whole or not at all, and a copy that is done lasts a power cut.
//
// Paths are UTF-8 texts; errors are answered as error numbers, read once right after the call that failed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SlicedFileCopy
{
public:
    // Whose permission bits the copy takes.
    enum class EPermissions {
        // The source's.
        kSource,
        // Those of the file it replaces, writable by the owner (replacing a file is what unlocks it); the
        // source's when there is none: what a person chose for the file at that place stays.
        kReplacedFile,
    };

    SlicedFileCopy();
    SlicedFileCopy(const SlicedFileCopy&) = delete;
    SlicedFileCopy& operator=(const SlicedFileCopy&) = delete;
    // A copy not put in place is abandoned.
    ~SlicedFileCopy();

    // Opens the source and makes the partial file beside the target. A symbolic link is copied as a link at
    // once (the copy is then complete and placed); a folder gives EISDIR and any other kind of file (pipe,
    // device, socket) EINVAL. On failure answers false with the error number.
    bool begin(const char* sourcePath, const char* targetPath, EPermissions permissions, int& error);

    // Copies up to byteCount more bytes and starts writing them to the disk; once the source's end is read,
    // waits for up to byteCount more of the copy to reach the disk a call at a time, and puts the copy in
    // place once all of it has. A source whose size changed since begin (cut short, or still being written)
    // gives kSourceChangedSizeError and no copy; one written to at the same size (its modification or
    // change time moved), or replaced by another file under its name (an editor's save by rename, which
    // leaves the file read as it was), gives kSourceChangedError and no copy, as does one whose permissions
    // or owner (kSourcePermissionsChangedError) or only its times (kSourceTimesChangedError) were changed. On
    // failure answers false with the error number, and the copy is abandoned.
    bool copySlice(uint64_t byteCount, int& error);

    // copySlice's errors for a source that changed while it was copied: not numbers of the system's.
    static constexpr int kSourceChangedSizeError = -1;
    static constexpr int kSourceChangedError = -2;
    static constexpr int kSourcePermissionsChangedError = -3;
    static constexpr int kSourceTimesChangedError = -4;

    // The copy is in place.
    bool isComplete() const;
    uint64_t getBytesCopied() const;
    // The source's size when begin opened it (a symbolic link's own size).
    uint64_t getSourceSize() const;

    // Removes the partial file, leaving the target as it was, without waiting for the disk to finish
    // writing what it was handed of it; nothing once the copy is in place.
    void abandon();

private:
    bool flushSlice(uint64_t byteCount, int& error);
    bool putInPlace(int& error);

    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
};

} // namespace platform
