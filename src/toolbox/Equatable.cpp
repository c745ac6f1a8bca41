/*
 * Folds text into the running state byte by byte, so adding "ab" equals adding "a" and then "b".
 */
#include "toolbox/Equatable.h"

static inline UInt32 sFold(UInt32 state, char c)
{
    // Byte 0xFF counts as -1 even where char is unsigned.
    return (state * 54059u) ^ (UInt32(SInt32(SInt8(c))) * 76963u);
}

void CStringHasher::add(const char* text)
{
    UInt32 state = mState;
    for (; *text != 0; text++)
        state = sFold(state, *text);
    mState = state;
}

void CStringHasher::add(const char* bytes, size_t count)
{
    UInt32 state = mState;
    for (size_t i = 0; i < count; i++)
        state = sFold(state, bytes[i]);
    mState = state;
}
