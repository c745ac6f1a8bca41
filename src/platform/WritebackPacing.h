// Writing a large file at the pace of its disk. The system takes whatever a program writes into its cache at
// once and writes it out later, so a program that writes a gigabyte onto a slow stick and then flushes it
// (as every copy or output that is to replace a file must, before the rename) sits in that flush for as long
// as the disk takes to write the gigabyte: minutes, during which it can neither paint nor hear Stop.
//
// A pacer hands the disk what was written as it goes and waits for what lies further back than a window of
// a few MiB, so that the writer keeps to the disk's pace a little at a time and the final flush finds at
// most the window still to write; that last part can then be waited for in slices too. On a fast disk the
// waits find their bytes written already. A wait is for what was handed: a page written again after it was
// handed (a header rewritten once the file is whole) is left to the final fsync. Only hints to the system:
// a failure to write shows in that fsync, which the caller still makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace platform {

class WritebackPacer
{
public:
    // How far the writer may run ahead of the disk.
    static constexpr uint64_t kWindow = 8 * 1024 * 1024;

    // The file open at descriptor holds its bytes up to end: what was not handed to the disk yet is
    // handed to it, and what lies further back than the window is waited for.
    void wrote(int descriptor, uint64_t end);

    // Waits for at most byteCount more of the bytes up to end to reach the disk (handing them to it first).
    // Answers whether all of them have.
    bool flushSlice(int descriptor, uint64_t end, uint64_t byteCount);

    // The bytes from the start that are known to be on the disk.
    uint64_t getWrittenBack() const { return mWrittenBack; }

private:
    // The bytes from the start that were handed to the disk.
    uint64_t mHanded = 0;
    uint64_t mWrittenBack = 0;
};

// Files written side by side and kept to the pace of their disk as one: the files of an output split into
// mono files. The disk writes what it is handed in about the order it was handed, whichever file it belongs
// to, so a wait for a range of one file lasts until the ranges of the others handed before it are written
// too: waiting for each file's own oldest range in turn would wait for as many ranges as there are files.
// So the pieces handed, of every file, are waited for in the order they were handed, one piece a call:
// a call waits about as long as the disk takes to write one piece, however many files there are. The
// files together are kept within one pacer's window of the disk, as one file is.
//
// Handing is no less a wait than waiting is. The block layer makes one transfer of the adjacent pages a
// request hands it, and a wait for any of them lasts until the whole transfer is done; and a disk that is
// busy takes a new request only once it has written some of what it holds, so that handing a piece to a
// slow disk takes about as long as the disk takes to write one. So each piece is a request of its own, and
// a call hands or waits for one piece, never both, nor more than one.
class WritebackGroupPacer
{
public:
    static constexpr uint64_t kWindow = WritebackPacer::kWindow;

    // A file of the group: its descriptor (-1 when it has none, not or no longer written) and its bytes
    // up to end.
    struct File
    {
        int mDescriptor = -1;
        uint64_t mEnd = 0;
    };

    // Between two slices of the writing: while the files together are further ahead of the disk than the
    // window, waits for the oldest piece handed, adding it to waited; else hands the disk a piece of
    // byteCount bytes of the file furthest behind once it has written that many not handed yet, adding it
    // to handed. Answers whether the files are within the window, so that the writer may write on.
    bool paceSlice(const std::vector<File>& files, uint64_t byteCount, uint64_t* waited, uint64_t* handed);

    // Once the files are complete: hands the disk a piece (byteCount at most) of what it has not been
    // handed of them, adding it to handed, or, all of them handed, waits for the oldest piece handed,
    // adding it to flushed. Answers whether all of every file has reached the disk.
    bool flushSlice(const std::vector<File>& files, uint64_t byteCount, uint64_t* flushed, uint64_t* handed);

private:
    struct Piece
    {
        size_t mFile;
        uint64_t mFrom;
        uint64_t mTo;
    };

    // Hands the disk the next piece, of step bytes at most, of the file that has the fewest of its bytes
    // handed among those that have at least least bytes not handed, and queues it; answers its bytes (0:
    // none has).
    uint64_t handOnePiece(const std::vector<File>& files, uint64_t step, uint64_t least);
    // Waits for the oldest piece handed of a file that is still there; answers its bytes.
    uint64_t waitForOldestPiece(const std::vector<File>& files);
    void fit(size_t count);

    std::deque<Piece> mPieces;
    // Per file: the bytes from the start handed to the disk, and those known to be on it.
    std::vector<uint64_t> mHanded;
    std::vector<uint64_t> mWrittenBack;
};

// Tests stand in for the disk: the hook hears every request a pacer makes of the system for a range of a
// file, with its sync_file_range flags (SYNC_FILE_RANGE_WRITE alone: handed to the disk; with a wait: waited
// for), before the system is asked. Null takes it away.
using WritebackRangeHook = void (*)(int descriptor, uint64_t offset, uint64_t count, unsigned int flags);
void setWritebackRangeHook(WritebackRangeHook hook);

} // namespace platform
