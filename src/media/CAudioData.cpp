/*
 * Keeps a block of audio bytes behind a private record that also says whether the block is owned
 * or borrowed, so two buffers can trade blocks by exchanging pointers. A producer either fills the
 * bytes directly and then sets the counts, or calls the append methods, which write behind the
 * used bytes and advance the counts themselves. The splitting and unpacking methods read just the
 * used bytes. The used byte count must stay within the capacity, because the room check before an
 * append subtracts one from the other.
 */
#include "media/CAudioData.h"

#include "toolbox/Assertion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

// Holds everything but the time stamp, which lives in the base class. The constructors fill it by
// position, so a field added or moved here must be matched in their initialiser lists.
struct CAudioData::SRecord
{
    // Decides whether the destructor and setCapacity may free mBytes; false for memory the caller
    // lent.
    bool mOwns;
    UInt8* mBytes;
    UInt32 mCapacity;
    UInt32 mUsedByteCount;
    UInt32 mPacketCount;
    UInt32 mFrameCount;
};

static UInt8* sAllocate(UInt32 size)
{
    // One byte at least, so that an empty owned buffer still has a block of its own.
    return static_cast<UInt8*>(std::malloc((size > 0) ? size : 1));
}

CAudioData::CAudioData(UInt32 capacity) : mRecord(new SRecord{true, sAllocate(capacity), capacity, 0, 0, 0})
{
}

CAudioData::CAudioData(void* bytes, UInt32 capacity, UInt32 usedByteCount, UInt32 packetCount,
                       UInt32 frameCount)
    : mRecord(
          new SRecord{false, static_cast<UInt8*>(bytes), capacity, usedByteCount, packetCount, frameCount})
{
}

// The const is cast away because the record has one pointer type for all blocks; flipping signs in
// such a buffer would change the bytes of the CData itself.
CAudioData::CAudioData(const CData& data, UInt32 packetCount, UInt32 frameCount)
    : mRecord(new SRecord{false, static_cast<UInt8*>(const_cast<void*>(data.getBytePtr())), data.getLength(),
                          data.getLength(), packetCount, frameCount})
{
}

CAudioData::~CAudioData()
{
    if (mRecord->mOwns)
        std::free(mRecord->mBytes);
    delete mRecord;
}

CAudioData& CAudioData::operator=(const CAudioData& other)
{
    if (this == &other)
        return *this;
    // A borrowed block is dropped without being freed or written to, so assigning to a buffer
    // leaves the lender's memory as it was.
    if (!mRecord->mOwns) {
        mRecord->mBytes = sAllocate(other.mRecord->mCapacity);
        mRecord->mCapacity = other.mRecord->mCapacity;
        mRecord->mOwns = true;
    } else if (mRecord->mCapacity < other.mRecord->mCapacity)
        setCapacity(other.mRecord->mCapacity, false);
    // The whole capacity is copied, not just the used bytes, so bytes already written but not yet
    // counted come along. A larger owned block keeps its own capacity.
    if (other.mRecord->mCapacity > 0)
        std::memcpy(mRecord->mBytes, other.mRecord->mBytes, other.mRecord->mCapacity);
    mRecord->mUsedByteCount = other.mRecord->mUsedByteCount;
    mRecord->mPacketCount = other.mRecord->mPacketCount;
    mRecord->mFrameCount = other.mRecord->mFrameCount;
    return *this;
}

void CAudioData::swap(CAudioData& other)
{
    // The ownership flag travels with its block, so each block is still freed by the right rule.
    // Pointers from getBytes stay valid but now belong to the other buffer.
    std::swap(mRecord, other.mRecord);
    std::swap(static_cast<CTimeInfo&>(*this), static_cast<CTimeInfo&>(other));
}

void* CAudioData::getBytes() const
{
    return mRecord->mBytes;
}

UInt32 CAudioData::getCapacity() const
{
    return mRecord->mCapacity;
}

UInt32 CAudioData::getUsedByteCount() const
{
    return mRecord->mUsedByteCount;
}

UInt32 CAudioData::getPacketCount() const
{
    return mRecord->mPacketCount;
}

UInt32 CAudioData::getFrameCount() const
{
    return mRecord->mFrameCount;
}

void CAudioData::setUsedByteCount(UInt32 count)
{
    // A refused count leaves the old one in place, which keeps the used bytes inside the block.
    if (AssertFailIf(count > mRecord->mCapacity))
        return;
    mRecord->mUsedByteCount = count;
}

void CAudioData::setPacketCount(UInt32 count)
{
    mRecord->mPacketCount = count;
}

void CAudioData::setFrameCount(UInt32 count)
{
    mRecord->mFrameCount = count;
}

void CAudioData::setCapacity(UInt32 size, bool exact)
{
    // With a capacity of 4096 and a size of 1024, the block is kept unless exact is set; a size of
    // 8192 replaces it either way.
    if ((mRecord->mCapacity < size) || (exact && (mRecord->mCapacity != size))) {
        // Only an owned block may be replaced: borrowed memory belongs to the caller. A borrowed block that
        // already has the size asked for needs no replacing, so a decoder may fill the caller's memory.
        if (AssertFailIf(!mRecord->mOwns))
            return;
        // Pointers taken from getBytes before this are no longer valid. The counts still describe
        // the old contents, so the caller must clear or set them.
        std::free(mRecord->mBytes);
        mRecord->mBytes = sAllocate(size);
        mRecord->mCapacity = size;
    }
}

void CAudioData::clear()
{
    // With the used bytes at 0, the next append starts at the beginning of the block again.
    mRecord->mUsedByteCount = 0;
    mRecord->mPacketCount = 0;
    mRecord->mFrameCount = 0;
}

void CAudioData::flipSignOf8BitSamples()
{
    UInt8* bytes = mRecord->mBytes;
    UInt32 count = mRecord->mUsedByteCount;
    UInt32 index = 0;
    // Eight bytes are flipped at a time; the mask is the same in each byte, so host byte order
    // doesn't matter, and memcpy allows a block of any alignment. For 19 used bytes, two words
    // cover 16 and the loop below takes the last 3.
    for (; index + 8 <= count; index += 8) {
        UInt64 word;
        std::memcpy(&word, bytes + index, 8);
        word ^= 0x8080808080808080ULL;
        std::memcpy(bytes + index, &word, 8);
    }
    for (; index < count; index++)
        bytes[index] ^= 0x80;
}

//----------------------------------------------------------------------------------------------------------------------
// Sample layouts

void CAudioData::deinterleaveFloat32(Float32* const* channels, UInt32 channelCount) const
{
    if (channelCount == 0)
        return;
    if (channelCount == 1) {
        // The destination needs room for all the used bytes here, as the frame count isn't
        // consulted.
        if (mRecord->mUsedByteCount > 0)
            std::memcpy(channels[0], mRecord->mBytes, mRecord->mUsedByteCount);
        return;
    }

    // A frame count above what the used bytes hold would read past them, perhaps past the block.
    UInt32 frames =
        std::min<UInt64>(mRecord->mFrameCount, mRecord->mUsedByteCount / (UInt64(channelCount) * 4));
    // With 2 channels and 20 used bytes, at most 20 / 8 = 2 frames are split and the last 4 bytes
    // are left out.
    const UInt8* bytes = mRecord->mBytes;
    for (UInt32 channel = 0; channel < channelCount; channel++) {
        Float32* destination = channels[channel];
        for (UInt32 frame = 0; frame < frames; frame++)
            std::memcpy(destination + frame, bytes + (UInt64(frame) * channelCount + channel) * 4, 4);
    }
}

// Whether bytes more fit after the used ones; a region past the block is a programming error.
static bool sHasRoomFor(UInt32 capacity, UInt32 usedByteCount, UInt64 byteCount, const char* function)
{
    // The subtraction is unsigned and relies on the used bytes not exceeding the capacity. With
    // 100 bytes of capacity and 90 used, 10 more fit and 12 fail.
    return !AssertFailIfNamed(byteCount > UInt64(capacity - usedByteCount), function);
}

void CAudioData::appendInterleavedFloat32(const Float32* const* channels, UInt32 channelCount, UInt32 frames)
{
    if (channelCount == 0)
        return;
    // Counted in 64 bits: 2 channels of 600,000,000 frames make 4,800,000,000 bytes, which would
    // wrap in 32 bits to a small number and pass the check.
    UInt64 byteCount = UInt64(channelCount) * frames * 4;
    if (!sHasRoomFor(mRecord->mCapacity, mRecord->mUsedByteCount, byteCount, "appendInterleavedFloat32"))
        return;

    UInt8* region = mRecord->mBytes + mRecord->mUsedByteCount;
    if (channelCount == 1) {
        if (frames > 0)
            std::memcpy(region, channels[0], UInt64(frames) * 4);
    } else {
        for (UInt32 channel = 0; channel < channelCount; channel++) {
            const Float32* source = channels[channel];
            for (UInt32 frame = 0; frame < frames; frame++)
                std::memcpy(region + (UInt64(frame) * channelCount + channel) * 4, source + frame, 4);
        }
    }
    // The cast loses nothing, as the check above has held the byte count to the room left. Each
    // uncompressed frame counts as one packet.
    mRecord->mUsedByteCount += UInt32(byteCount);
    mRecord->mPacketCount += frames;
    mRecord->mFrameCount += frames;
}

UInt32 CAudioData::unpackToInt32(SInt32* destination, UInt8 bits) const
{
    // The destination needs room for every whole sample; a partial one at the end is ignored, so 7
    // bytes at 24 bits give 2 values.
    const UInt8* bytes = mRecord->mBytes;
    UInt32 used = mRecord->mUsedByteCount;
    switch (bits) {
    case 8:
        // Bytes are taken as signed, 0xFF giving -1, so offset-binary samples must go through
        // flipSignOf8BitSamples first.
        for (UInt32 i = 0; i < used; i++)
            destination[i] = SInt8(bytes[i]);
        return used;
    case 16: {
        UInt32 count = used / 2;
        for (UInt32 i = 0; i < count; i++)
            destination[i] = SInt16(UInt16(bytes[2 * i]) | (UInt16(bytes[2 * i + 1]) << 8));
        return count;
    }
    case 24: {
        UInt32 count = used / 3;
        for (UInt32 i = 0; i < count; i++) {
            const UInt8* sample = bytes + 3 * i;
            // Only the top byte carries the sign; the lower two are added as a positive number. FF
            // FF FF gives -1 * 65536 + 65535 = -1.
            SInt32 low = SInt32(UInt32(sample[0]) | (UInt32(sample[1]) << 8));
            destination[i] = SInt32(SInt8(sample[2])) * 65536 + low;
        }
        return count;
    }
    case 32: {
        UInt32 count = used / 4;
        if (count > 0)
            std::memcpy(destination, bytes, UInt64(count) * 4);
        return count;
    }
    default:
        return 0;
    }
}

void CAudioData::appendInterleavedFromInt32(const SInt32* const* channels, UInt32 channelCount, UInt32 frames,
                                            UInt8 bits)
{
    if ((channelCount == 0) || ((bits != 8) && (bits != 16) && (bits != 24) && (bits != 32)))
        return;
    UInt32 bytesPerSample = bits / 8;
    UInt64 byteCount = UInt64(channelCount) * frames * bytesPerSample;
    if (!sHasRoomFor(mRecord->mCapacity, mRecord->mUsedByteCount, byteCount, "appendInterleavedFromInt32"))
        return;

    UInt8* region = mRecord->mBytes + mRecord->mUsedByteCount;
    for (UInt32 channel = 0; channel < channelCount; channel++) {
        const SInt32* source = channels[channel];
        for (UInt32 frame = 0; frame < frames; frame++) {
            UInt8* sample = region + (UInt64(frame) * channelCount + channel) * bytesPerSample;
            // The low bytes are kept, lowest first, so a value must already fit the width: 40000
            // (0x9C40) at 16 bits is stored as 40 9C and reads back as -25536.
            UInt32 value = UInt32(source[frame]);
            for (UInt32 byte = 0; byte < bytesPerSample; byte++)
                sample[byte] = UInt8(value >> (8 * byte));
        }
    }
    mRecord->mUsedByteCount += UInt32(byteCount);
    mRecord->mPacketCount += frames;
    mRecord->mFrameCount += frames;
}

std::unique_ptr<TIArray<SAudioPacketLocationInfo>>
CAudioData::expandPacketRuns(const TPtrArray<const SAudioPacketsInfo*>& runs)
{
    auto locations = std::make_unique<TIArray<SAudioPacketLocationInfo>>();
    // A running 64-bit sum across all runs: two packets of 100 bytes followed by one of 50 start
    // at 0, 100 and 200.
    UInt64 offset = 0;
    for (UInt32 run = 0; run < runs.getCount(); run++) {
        const SAudioPacketsInfo& info = *runs.getAt(run);
        for (UInt32 packet = 0; packet < info.mPacketCount; packet++) {
            locations->add(new SAudioPacketLocationInfo{info.mFramesPerPacket, info.mBytesPerPacket, offset});
            offset += info.mBytesPerPacket;
        }
    }
    return locations;
}
