// Carries audio from the playback reader thread to the audio render callback without a lock: one byte
// ring per buffer of the stream format (one for interleaved audio, one per channel otherwise), a ring of
// one flag byte per frame, and a scratch buffer per audio buffer for reads that find too little data.
// Exactly one thread writes (get write buffers, fill, did write) and one reads (read, then did read).
//
// A read hands out pointers straight into the rings and consumes nothing; the memory stays valid until
// AudioRingBufferDidRead. Only an underrun (or a wrap of a heap-fallback ring) copies, into the scratch
// buffers.
#pragma once

#include "platform/AudioStreamFormat.h"
#include "processing/playback/MirroredByteRing.h"

#include <atomic>
#include <vector>

// Bits of a frame's flag byte and of the flags a read reports.
enum : UInt32 {
    // A new pass of the play range begins at this frame.
    kAudioRingFlagNewPass = 1,
    // The data ends here.
    kAudioRingFlagEndOfData = 2,
};

// One flag of a written block: the frame offset within the block and its bits.
struct SAudioRingFlag
{
    UInt32 mFrameOffset = 0;
    UInt32 mFlags = 0;
};

struct AudioRingBuffer
{
    struct SBuffer
    {
        UInt32 mScratchByteCount = 0;
        UInt8* mScratch = nullptr;
        MirroredByteRing* mRing = nullptr;
        // Bytes handed out by the last read and not yet consumed. Reader side only.
        UInt32 mPendingByteCount = 0;
    };

    platform::SAudioStreamFormat mASBD;
    // Set once a block flagged end of data has been committed; cleared by a flush.
    std::atomic<bool> mEndOfDataSeen{false};
    MirroredByteRing* mFlagsRing = nullptr;
    UInt32 mBuffersCount = 0;
    std::vector<SBuffer> mBuffers;
};

// Rings of `seconds` of audio in the format, and scratch buffers of scratchByteCount bytes each (a read
// never hands out more than that per buffer). Null, logged, when a ring would pass 2 GiB or its memory
// can't be had.
AudioRingBuffer* AudioRingBufferCreate(const platform::SAudioStreamFormat& format, UInt32 scratchByteCount,
                                       Float32 seconds);
void AudioRingBufferDispose(AudioRingBuffer* buffer);

// Empties every ring and forgets the pending read and the end of data. Only while neither the writer nor
// the reader is using the buffer.
void AudioRingBufferFlush(AudioRingBuffer* buffer);

// Writer side: points the list's buffers at the write positions, each with the room every ring has, and
// answers that room in frames. A list whose buffer count differs from the ring's is a programming error.
void AudioRingBufferGetWriteBuffers(AudioRingBuffer* buffer, platform::SAudioBufferList& list,
                                    UInt32& outFrameCount);
// Commits frameCount frames written through the list, with their flags (frame offsets within the block).
// An end-of-data flag may come with an empty block: it is then kept for the reader as the end.
void AudioRingBufferDidWrite(AudioRingBuffer* buffer, const platform::SAudioBufferList& list,
                             UInt32 frameCount, const SAudioRingFlag* flags, UInt32 flagCount);

// Reader side: hands out frameCount frames (at most the scratch size) through the list, the frames
// missing at the end as silence; outFrameCount is the frames of real data, outFlags the OR of their flag
// bytes, plus kAudioRingFlagEndOfData when none was there and the end has been written.
void AudioRingBufferRead(AudioRingBuffer* buffer, UInt32 frameCount, platform::SAudioBufferList& list,
                         UInt32& outFlags, UInt32& outFrameCount);
// Consumes what the last read handed out.
void AudioRingBufferDidRead(AudioRingBuffer* buffer);
UInt32 AudioRingBufferGetPendingFrameCount(const AudioRingBuffer* buffer);
