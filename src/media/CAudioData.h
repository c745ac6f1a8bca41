// The unit of audio that moves between media files, codecs and processing units: one block of bytes with
// its capacity, the number of valid bytes and the packets and sample frames they hold. The time value part
// is the time of the buffer's first frame (0 seconds until a producer sets it).
//
// Sample bytes are interleaved and in host order unless the track's flags say otherwise. A buffer belongs
// to one thread at a time.
#pragma once

#include "framework/CTimeInfo.h"
#include "media/AudioPacketInfo.h"
#include "toolbox/CArray.h"
#include "toolbox/CData.h"

#include <memory>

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
    // Exchanges the blocks (owned or borrowed), counts and time stamps of the two buffers without copying
    // samples: a unit can lend a caller's buffer to its source and take it back filled.
    void swap(CAudioData& other);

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
    // contents and the counts are not kept or changed. A borrowed block that would need replacing is an
    // assertion failure.
    void setCapacity(UInt32 size, bool exact);

    // Used byte, packet and frame counts 0; bytes and time untouched.
    void clear();
    // Turns every valid byte between signed and offset-binary 8-bit form.
    void flipSignOf8BitSamples();

    // Sample layouts. Samples are copied bit for bit, never converted or scaled, so the 32-bit forms serve
    // floats and 32-bit integers alike.

    // Splits the interleaved 32-bit samples of the frames into one array per channel (each with room for
    // the frame count). One channel takes the used bytes as they are, whatever the frame count says; with
    // more, no frame beyond the used bytes is read.
    void deinterleaveFloat32(Float32* const* channels, UInt32 channelCount) const;
    // Appends the frames of per-channel 32-bit samples, interleaved, after the used bytes and counts them
    // as packets and frames. A region that would pass the capacity is an assertion failure and nothing is
    // appended.
    void appendInterleavedFloat32(const Float32* const* channels, UInt32 channelCount, UInt32 frames);
    // Widens every whole packed little-endian sample of 8, 16, 24 or 32 bits in the used bytes to a signed
    // 32-bit value, in order; answers the number written (0 for any other width).
    UInt32 unpackToInt32(SInt32* destination, UInt8 bits) const;
    // Appends the frames of per-channel 32-bit values as interleaved little-endian samples of 8, 16, 24 or
    // 32 bits, each value cut to the width without clipping, and counts them as packets and frames. Other
    // widths append nothing and leave the counts: a 12- or 20-bit stream is widened by its decoder first,
    // since a packed width that is not whole bytes has no layout a buffer could hold. A region that would
    // pass the capacity is an assertion failure and nothing is appended.
    void appendInterleavedFromInt32(const SInt32* const* channels, UInt32 channelCount, UInt32 frames,
                                    UInt8 bits);

    // One location per packet of the runs, in order, each at the byte offset where the packets before it
    // end. Runs without packets add nothing.
    static std::unique_ptr<TIArray<SAudioPacketLocationInfo>>
    expandPacketRuns(const TPtrArray<const SAudioPacketsInfo*>& runs);

private:
    struct SRecord;
    SRecord* mRecord;
};
