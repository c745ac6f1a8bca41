// Counts the allocations made through operator new on one chosen thread. The counting operators replace
// the global ones for the whole test executable; on every other thread they only allocate.
#pragma once

#include <pthread.h>

#include <cstddef>

namespace allocationcounter {

// From now on, count the calling thread's allocations (and only its).
void countCurrentThread();
// Stop counting any thread.
void stopCounting();
std::size_t getCount();
bool isCountingAThread();

} // namespace allocationcounter
