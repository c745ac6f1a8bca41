// A set of audio buffers made together and sharing one total capacity: the file writer keeps one buffer
// per output file, and the processing units pass arrays through their graph. The time value part is the
// array's own time, 0 seconds at construction.
#pragma once

#include "media/CAudioData.h"

class CAudioDataArray : public CTimeInfo
{
public:
    // Count owned buffers of totalCapacity / count bytes each (the remainder is not allocated). A count or
    // total capacity of 0 is an assertion failure and makes no buffers.
    CAudioDataArray(UInt32 count, UInt32 totalCapacity);
    CAudioDataArray(const CAudioDataArray& other) = delete;
    ~CAudioDataArray();

    // Replaces the buffers with owned copies of the other's, each of its source's capacity. The time stays.
    CAudioDataArray& operator=(const CAudioDataArray& other);

    UInt32 getCount() const;
    // An index at or past the count is an assertion failure and gives none.
    CAudioData* getAudioData(UInt32 index) const;

    // The buffer operations on every buffer.
    void flipSignOf8BitSamples();
    void clear();

private:
    struct SRecord;
    std::unique_ptr<SRecord> mRecord;
};
