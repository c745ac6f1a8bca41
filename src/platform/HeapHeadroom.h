// Room made ahead in the calling thread's heap for a great many small allocations that will stay (a
// database read making every asset of a library, a first search keeping the folded texts of every asset).
//
// glibc gives every thread but the main one an arena of its own, whose heap it grows by as little as each
// allocation needs, a page or so at a time, and each step is an mprotect call: it takes the process's
// address-space lock for writing, holding up the page faults of every other thread, and may flush the
// address translations of the processors the process runs on. A read of 100,000 assets made some 31,000
// of them. Made room for first, in pieces just under the size glibc would map on their own, the heap grows
// in steps thirty times as large; all pieces but the last are given back at once, as one free block that
// what follows is cut from. Only address space is set aside: a page becomes memory when it is first
// written, and the room not taken is taken by the thread's later allocations.
//
// glibc hands back a heap other than an arena's first as soon as the whole of it is free, so the first
// piece made in each such heap is kept until this object goes, and so is the last piece, which keeps the
// free block from the top of the heap that glibc trims. On the main thread (whose heap grows in
// large steps already) and elsewhere than glibc nothing is made; under the sanitizers' allocator the pieces
// are made and given back all the same, to no gain.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

class CHeapHeadroom
{
public:
    // Room for about that many bytes on the calling thread, whose allocations are to come.
    explicit CHeapHeadroom(std::size_t bytes);
    // Gives back the pieces kept; on the same thread.
    ~CHeapHeadroom();
    CHeapHeadroom(const CHeapHeadroom&) = delete;
    CHeapHeadroom& operator=(const CHeapHeadroom&) = delete;

    // How much room was made (0 where nothing is made).
    std::size_t getBytesMade() const { return mBytesMade; }

private:
    std::vector<void*> mKept;
    std::size_t mBytesMade = 0;
};

} // namespace platform
