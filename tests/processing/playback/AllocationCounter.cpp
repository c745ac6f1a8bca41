#include "AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> sCountingAllocations{false};
std::atomic<pthread_t> sThread{};
std::atomic<std::size_t> sCount{0};

void sNote()
{
    if (sCountingAllocations.load(std::memory_order_relaxed) && pthread_equal(sThread.load(), pthread_self()))
        sCount.fetch_add(1);
}

void* sAllocate(std::size_t size)
{
    sNote();
    void* pointer = std::malloc(size > 0 ? size : 1);
    if (pointer == nullptr)
        throw std::bad_alloc();
    return pointer;
}

void* sAllocateAligned(std::size_t size, std::align_val_t alignment)
{
    sNote();
    void* pointer = nullptr;
    std::size_t align = std::max(std::size_t(alignment), sizeof(void*));
    if (posix_memalign(&pointer, align, size > 0 ? size : 1) != 0)
        throw std::bad_alloc();
    return pointer;
}

} // namespace

namespace allocationcounter {

void countCurrentThread()
{
    sThread.store(pthread_self());
    sCount.store(0);
    sCountingAllocations.store(true);
}

void stopCounting()
{
    sCountingAllocations.store(false);
}

std::size_t getCount()
{
    return sCount.load();
}

bool isCountingAThread()
{
    return sCountingAllocations.load();
}

} // namespace allocationcounter

void* operator new(std::size_t size)
{
    return sAllocate(size);
}
void* operator new[](std::size_t size)
{
    return sAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return sAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return sAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return sAllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return sAllocateAligned(size, alignment);
}
void operator delete(void* pointer) noexcept
{
    std::free(pointer);
}
void operator delete[](void* pointer) noexcept
{
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    std::free(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    std::free(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    std::free(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    std::free(pointer);
}
