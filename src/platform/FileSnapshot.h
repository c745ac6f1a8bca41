// The bytes of a whole file as they were when it was opened, for readers that go on reading them long
// after (a document whose objects are decoded only when asked for).
//
// The file is mapped read-only rather than read: its pages are those of the system's file cache, not a
// second copy in the program's own memory. A mapping alone would show the reader whatever another
// program later writes into the file, and a program that shortens it (truncate, or a copy over it that
// empties it first) would make the next read of a page past the new end stop the whole process (SIGBUS).
// So the mapping is held under a read lease: anyone who opens the file for writing or truncates it waits
// until the lease is given up, and before it is, the mapped bytes are copied into memory of our own in
// place (same addresses), so readers see the bytes unchanged. A program that opens the file without
// waiting (O_NONBLOCK, as truncate does) is told to try again, and a moment later can. Replacing the file
// by renaming another one over it (as our saves do) needs no copy: the mapped file lives on, unnamed, for
// as long as it is mapped. The system tells of a lease being broken by SIGIO, whose handler this class
// installs for the process (a handler there was before still gets the signals that are not ours).
//
// Where no lease can be had (the file is open for writing already, a file system without leases, a file
// of another user, too many snapshots at once), the file is read into memory of our own at once instead.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

class CFileSnapshot
{
public:
    CFileSnapshot() = default;
    CFileSnapshot(const CFileSnapshot&) = delete;
    CFileSnapshot& operator=(const CFileSnapshot&) = delete;
    ~CFileSnapshot();

    // Takes the snapshot of the file at the path (UTF-8). Answers false with the error number when the file
    // could not be opened or read; a snapshot taken before is given up first.
    bool open(const std::string& path, int& error);

    // Null for an empty file.
    const unsigned char* getBytes() const { return mBytes; }
    std::size_t getLength() const { return mLength; }
    // Whether the bytes are still the file's own pages under the lease (false once another program's write
    // made them a copy, or when the file was read into memory).
    bool isMapped() const;

private:
    void close();

    unsigned char* mBytes = nullptr;
    std::size_t mLength = 0;
    // The length rounded up to whole pages, as mapped.
    std::size_t mMappedLength = 0;
    // The lease's slot among all snapshots, or -1 when the bytes are our own.
    int mSlot = -1;
};

} // namespace platform
