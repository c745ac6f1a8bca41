// The unit of audio that moves between media files, codecs and processing units: one block of bytes with
// its capacity, the number of valid bytes and the packets and sample frames they hold. The time value part
// is the time of the buffer's first frame (0 seconds until a producer sets it).
//
// Sample bytes are interleaved and in host order unless the track's flags say otherwise. A buffer belongs
// to one thread at a time.
#pragma once

#include "framework/CTimeInfo.h"
#include "toolbox/CData.h"

class CAudioData : public CTimeInfo
{
public:
    // An owned block of the capacity (contents undefined); counts 0.
    explicit CAudioData(UInt32 capacity);
    // A buffer over memory the caller owns and keeps alive.
    CAudioData(void* bytes, UInt32 capacity, UInt32 usedByteCount, UInt32 packetCount, UInt32 frameCount);
    // A buffer over the bytes of the data, which must outlive it; capacity and used byte count are its
    // length.
    CAudioData(const CData& data, UInt32 packetCount, UInt32 frameCount);
    CAudioData(const CAudioData& other) = delete;
    ~CAudioData();

    // Makes this buffer an owned copy of the other's block and counts; the time stamp stays. An owned block
    // grows to the other's capacity when smaller; a borrowed one is replaced by an owned block of exactly
    // that capacity.
    CAudioData& operator=(const CAudioData& other);

    void* getBytes() const;
    UInt32 getCapacity() const;
    UInt32 getUsedByteCount() const;
    UInt32 getPacketCount() const;
    UInt32 getFrameCount() const;

    // Precondition: count ≤ capacity.
    void setUsedByteCount(UInt32 count);
    void setPacketCount(UInt32 count);
    void setFrameCount(UInt32 count);
    // Reallocates an owned block when it is smaller than the size, or with exact when it differs; the
    // contents and the counts are not kept or changed.
    void setCapacity(UInt32 size, bool exact);

    // Used byte, packet and frame counts 0; bytes and time untouched.
    void clear();
    // Turns every valid byte between signed and offset-binary 8-bit form.
    void flipSignOf8BitSamples();

private:
    struct SRecord;
    SRecord* mRecord;
};
