#include "AllocationCounter.h"

#include <atomic>

// The sanitizers' allocation hooks (sanitizer/allocator_interface.h, which GCC doesn't install).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, std::size_t),
                                                         void (*freed)(const volatile void*));

namespace {

std::atomic<bool> sCountingAllocations{false};
std::atomic<pthread_t> sThread{};
std::atomic<std::size_t> sCount{0};

// Called by the sanitizer's allocator for every block it hands out, on the allocating thread: it must not
// allocate itself.
void sNoteAllocation(const volatile void*, std::size_t)
{
    if (sCountingAllocations.load(std::memory_order_relaxed) && pthread_equal(sThread.load(), pthread_self()))
        sCount.fetch_add(1);
}

void sNoteFree(const volatile void*) {}

} // namespace

namespace allocationcounter {

void countCurrentThread()
{
    // Installed once: the sanitizer keeps a handful of hooks and never removes one. Without it nothing is
    // counted, and isCountingAThread says so.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(sNoteAllocation, sNoteFree) != 0;
    sThread.store(pthread_self());
    sCount.store(0);
    sCountingAllocations.store(installed);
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
