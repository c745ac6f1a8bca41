#include "platform/HeapHeadroom.h"

#include "platform/MainLoop.h"

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

#if defined(__GLIBC__)
constexpr bool kMakesRoom = true;
#else
constexpr bool kMakesRoom = false;
#endif

// Under glibc's smallest threshold for mapping an allocation on its own (128 KiB), so that each piece
// grows the heap.
constexpr std::size_t kPieceSize = 120 * 1024;
// The size (and alignment) of the heaps of glibc's arenas on 64-bit systems.
constexpr std::uintptr_t kHeapSize = std::uintptr_t(64) * 1024 * 1024;

std::uintptr_t sHeapOf(const void* piece)
{
    return reinterpret_cast<std::uintptr_t>(piece) & ~(kHeapSize - 1);
}

} // namespace

CHeapHeadroom::CHeapHeadroom(std::size_t bytes)
{
    if (!kMakesRoom || (sizeof(void*) != 8) || platform::isMainThread())
        return;
    std::vector<void*> pieces;
    pieces.reserve(bytes / kPieceSize + 1);
    std::uintptr_t heap = 0;
    while (mBytesMade < bytes) {
        void* piece = std::malloc(kPieceSize);
        if (piece == nullptr)
            break;
        // The first piece in a heap after the first keeps that heap from being handed back.
        if ((heap != 0) && (sHeapOf(piece) != heap))
            mKept.push_back(piece);
        else
            pieces.push_back(piece);
        heap = sHeapOf(piece);
        mBytesMade += kPieceSize;
    }
    // The last piece, next to the top of the heap, stays until this object goes: freed, it would join
    // the room to the top, which glibc then trims back at once, and the heap would grow a page or so at a
    // time again. The others, freed in the order they were made, join into one free block that the
    // allocations to come are cut from.
    if (!pieces.empty()) {
        mKept.push_back(pieces.back());
        pieces.pop_back();
    }
    for (void* piece : pieces)
        std::free(piece);
}

CHeapHeadroom::~CHeapHeadroom()
{
    for (void* piece : mKept)
        std::free(piece);
}

} // namespace platform
