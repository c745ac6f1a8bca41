// Memory whose pages are mapped twice, back to back: byte i of the second half is byte i of the first.
// A ring buffer laid over the first half can hand out every region as one contiguous run, however it
// wraps. Linux gives it through one anonymous memfd file mapped at two adjacent addresses.
#pragma once

#include <cstddef>

namespace platform {

// The size of a virtual-memory page, which every mirrored length is a multiple of.
std::size_t getPageSize();

struct SMirroredMemory
{
    // The first of the two halves; the mirror starts at mAddress + mLength.
    unsigned char* mAddress = nullptr;
    std::size_t mLength = 0;
};

// Why a mirrored mapping could not be made: the step that failed, as a log line's activity names it,
// and the error number of the failing call.
struct SMirroredMemoryFailure
{
    const char* mStep = "";
    int mError = 0;
};

// Maps length bytes (rounded up to a whole number of pages) twice, contents zero. Answers false with the
// failure filled in and nothing left mapped when any step fails.
bool mapMirroredMemory(std::size_t length, SMirroredMemory& outMemory, SMirroredMemoryFailure& outFailure);
// Unmaps both halves. Memory that holds no mapping is left alone.
void unmapMirroredMemory(SMirroredMemory& memory);

} // namespace platform
