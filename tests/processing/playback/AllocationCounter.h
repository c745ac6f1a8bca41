// Counts the allocations (malloc and operator new alike) made on one chosen thread, through the allocation
// hooks of the sanitizer every test executable runs under; allocations on every other thread go uncounted.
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
