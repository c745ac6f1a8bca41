/*
 * Builds and removes a ring's double mapping. An unnamed file of whole pages is mapped shared,
 * twice, into one reserved range of twice its length, so a write through either half shows in the
 * other. A failing step undoes the steps before it and leaves outMemory as it was. Unmapping
 * relies on the address and the rounded length stored here.
 */
#include "platform/MirroredMemory.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

std::size_t getPageSize()
{
    static const std::size_t sPageSize = std::size_t(sysconf(_SC_PAGESIZE));
    return sPageSize;
}

bool mapMirroredMemory(std::size_t length, SMirroredMemory& outMemory, SMirroredMemoryFailure& outFailure)
{
    const std::size_t page = getPageSize();
    // Both halves must start on a page boundary. With 4096-byte pages, 5000 becomes 8192; 0 stays
    // 0 and is raised to one page below, since mmap refuses an empty mapping.
    length = ((length + page - 1) / page) * page;
    if (length == 0)
        length = page;

    int descriptor = memfd_create("brindlewood-ring", MFD_CLOEXEC);
    if (descriptor < 0) {
        outFailure = {"creating ring memory", errno};
        return false;
    }
    if (ftruncate(descriptor, off_t(length)) != 0) {
        outFailure = {"sizing ring memory", errno};
        close(descriptor);
        return false;
    }

    // Reserve both halves at once, so that nothing else can be mapped between them, then lay the file
    // over each half in place.
    void* reserved = mmap(nullptr, 2 * length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) {
        outFailure = {"reserving ring address space", errno};
        close(descriptor);
        return false;
    }
    auto* base = static_cast<unsigned char*>(reserved);
    const char* failedStep = nullptr;
    if (mmap(base, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, descriptor, 0) == MAP_FAILED)
        failedStep = "mapping ring memory";
    else if (mmap(base + length, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, descriptor, 0) ==
             MAP_FAILED)
        failedStep = "mapping ring mirror";
    // Saved at once, because close may overwrite errno.
    int error = errno;
    // The mappings keep the file alive.
    close(descriptor);
    // One munmap over the whole range removes whatever each half holds by now, file or
    // reservation.
    if (failedStep != nullptr) {
        munmap(base, 2 * length);
        outFailure = {failedStep, error};
        return false;
    }

    outMemory.mAddress = base;
    outMemory.mLength = length;
    return true;
}

void unmapMirroredMemory(SMirroredMemory& memory)
{
    if (memory.mAddress == nullptr)
        return;
    munmap(memory.mAddress, 2 * memory.mLength);
    memory.mAddress = nullptr;
    memory.mLength = 0;
}

} // namespace platform
