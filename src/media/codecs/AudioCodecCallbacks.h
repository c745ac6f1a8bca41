// The procedures through which a codec reaches its stream. A codec never touches a file: the media file
// that owns it installs one of these records, so one codec serves every container that can carry it. Each
// procedure receives the record's context first. The stream is what the format defines: the sound data of
// a chunked file, or the whole file where the codec parses the container itself.
#pragma once

#include "media/AudioPacketInfo.h"
#include "media/AudioStreamTrim.h"
#include "toolbox/CArray.h"
#include "toolbox/CData.h"
#include "toolbox/CString.h"

class CAudioData;

// Positioning: whence 0 counts the offset from the start of the stream, 1 from the current position, 2
// from its end (the codecs pass only 0 with whence 2).
enum EAudioStreamWhence : SInt32 {
    kAudioStreamFromStart = 0,
    kAudioStreamFromCurrent = 1,
    kAudioStreamFromEnd = 2,
};

// The file a stream is, as the file system tells it (device, inode, size, modification and change times), and
// which of its bytes: what a codec learnt by reading it holds as long as these are the same, whichever object
// or path reads it.
struct SAudioStreamIdentity
{
    UInt64 mDevice = 0;
    UInt64 mInode = 0;
    UInt64 mSize = 0;
    SInt64 mModifiedSeconds = 0;
    SInt64 mModifiedNanoseconds = 0;
    // Where in the file the stream's byte 0 lies, and its bytes: a format that hands its codec the bytes
    // between two tags hands it another stream than one that hands it the bytes up to the last.
    UInt64 mStreamStart = 0;
    UInt64 mStreamLength = 0;
    // The file's change time, which no program sets back (SFileIdentity).
    SInt64 mChangedSeconds = 0;
    SInt64 mChangedNanoseconds = 0;
    // When the file was asked for the above (the system's clock), before anything read it: what a reader
    // then learns is of the file as it was at that moment or later. Not part of which file it is.
    SInt64 mTakenSeconds = 0;
    SInt64 mTakenNanoseconds = 0;

    bool operator==(const SAudioStreamIdentity& other) const
    {
        return (mDevice == other.mDevice) && (mInode == other.mInode) && (mSize == other.mSize) &&
               (mModifiedSeconds == other.mModifiedSeconds) &&
               (mModifiedNanoseconds == other.mModifiedNanoseconds) && (mStreamStart == other.mStreamStart) &&
               (mStreamLength == other.mStreamLength) && (mChangedSeconds == other.mChangedSeconds) &&
               (mChangedNanoseconds == other.mChangedNanoseconds);
    }
};

// Installed by a reading format. An entry may be none when the codecs the format uses never call it.
struct SAudioCodecReadCallbacks
{
    // Byte length of the stream.
    UInt64 (*mGetDataLength)(void* context) = nullptr;
    // The configuration the container stores for the stream; empty when none.
    CData (*mGetMagicCookie)(void* context) = nullptr;
    // Every packet's place, size and frames, for containers with variable packets; kept by the format.
    const TIArray<SAudioPacketLocationInfo>* (*mGetPacketLocations)(void* context) = nullptr;
    // The stretch of the decoded stream that is audio, for containers that record the encoder's priming
    // and padding; none when the container doesn't (the stream itself may say, as MP3's LAME header does).
    SAudioStreamTrim (*mGetTrim)(void* context) = nullptr;
    ResultCode (*mSetPosition)(void* context, SInt32 whence, SInt64 offset) = nullptr;
    UInt64 (*mGetPosition)(void* context) = nullptr;
    // Reads up to the buffer's capacity at the current position and sets its used byte count; 'OSSt' -39
    // when no byte is left.
    ResultCode (*mReadData)(void* context, CAudioData* data) = nullptr;
    // The file the stream is (the file it lies in, and where); false (or no entry) where the file can't be
    // told: nothing learnt of it is kept then.
    bool (*mGetIdentity)(void* context, SAudioStreamIdentity* identity) = nullptr;
    void* mContext = nullptr;
};

// Installed by a writing format.
struct SAudioCodecWriteCallbacks
{
    ResultCode (*mSetPosition)(void* context, SInt32 whence, SInt64 offset) = nullptr;
    UInt64 (*mGetPosition)(void* context) = nullptr;
    // For encoders that read back the headers of their stream to rewrite them.
    ResultCode (*mReadData)(void* context, CAudioData* data) = nullptr;
    // Writes the buffer's used bytes at the current position.
    ResultCode (*mWriteData)(void* context, CAudioData* data) = nullptr;
    // The text of a metadata item to embed in the stream; empty when the write carries no tags.
    CString (*mGetMetadataText)(void* context, UInt32 itemID) = nullptr;
    void* mContext = nullptr;
};
