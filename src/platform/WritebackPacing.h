// Writing a large file at the pace of its disk. The system takes whatever a program writes into its cache at
// once and writes it out later, so a program that writes a gigabyte onto a slow stick and then flushes it
// (as every copy or output that is to replace a file must, before the rename) sits in that flush for as long
// as the disk takes to write the gigabyte: minutes, during which it can neither paint nor hear Stop.
//
// A pacer hands the disk what was written as it goes and waits for what lies further back than a window of
// a few MiB, so that the writer keeps to the disk's pace a little at a time and the final flush finds at
// most the window still to write; that last part can then be waited for in slices too. On a fast disk the
// waits find their bytes written already. Only hints to the system: a failure to write shows in the final
// fsync, which the caller still makes.
#pragma once

#include <cstdint>

namespace platform {

class WritebackPacer
{
public:
    // How far the writer may run ahead of the disk.
    static constexpr uint64_t kWindow = 8 * 1024 * 1024;

    // The file open at descriptor holds its bytes up to end: what was not handed to the disk yet is
    // handed to it, and what lies further back than the window is waited for.
    void wrote(int descriptor, uint64_t end);

    // For a writer that is paced between two slices of its work rather than as it writes (the file open at
    // descriptor holds its bytes up to end): hands the disk what was not handed yet once that makes
    // byteCount or more, as a copy hands it a slice at a time, and waits for at most byteCount of what lies
    // further back than the window. Handed in larger pieces, the bytes would be written as larger pieces,
    // whose pages are all done only once the whole piece is: a wait for byteCount would last as long as
    // the piece takes. Answers whether the writer is within the window, so that it may write on.
    bool paceSlice(int descriptor, uint64_t end, uint64_t byteCount);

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

} // namespace platform
