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
