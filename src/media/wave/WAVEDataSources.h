// What the WAVE reader reads through: a data source over an open media file or over bytes in memory (the
// chunk walker runs over either, so that damaged files can be tried without touching the disk), and the
// read callbacks that hand a decoder the bytes of the 'data' chunk.
#pragma once

#include "media/codecs/AudioCodecCallbacks.h"
#include "toolbox/CDataSource.h"

class CFileX;

// A file opened by its owner; close closes it.
class CWAVEFileDataSource : public CDataSource
{
public:
    explicit CWAVEFileDataSource(CFileX& file) : mFile(file) {}

    UInt64 getSize() override;
    [[nodiscard]] ResultCode readData(void* buffer, UInt64 length) override;
    UInt64 getPos() override;
    [[nodiscard]] ResultCode setPos(UInt32 mode, SInt64 offset) override;
    void close() override;

private:
    CFileX& mFile;
};

// Bytes in memory. A read past the end copies what is there and answers kEndOfDataError; a position
// outside the bytes is refused.
class CWAVEMemoryDataSource : public CDataSource
{
public:
    explicit CWAVEMemoryDataSource(const CData& data) : mData(data) {}

    UInt64 getSize() override;
    [[nodiscard]] ResultCode readData(void* buffer, UInt64 length) override;
    UInt64 getPos() override;
    [[nodiscard]] ResultCode setPos(UInt32 mode, SInt64 offset) override;
    void close() override {}

private:
    CData mData;
    UInt64 mPosition = 0;
};

// One per WAVE media file: where its audio lies and, while writing, what has been written.
struct SWAVEFileInfo
{
    // What the callbacks read; not owned.
    CDataSource* mSource = nullptr;
    // File offset of the first audio byte.
    UInt64 mDataOffset = 0;
    // Byte count of the 'data' body; while writing, the audio bytes written so far.
    UInt64 mDataSize = 0;
    // While writing: the body size of the 'fmt ' chunk written and the offset of the 'data' header.
    UInt32 mFormatSize = 0;
    UInt64 mDataHeaderOffset = 0;
    // While writing: the file the audio goes to; not owned.
    CFileX* mWriteFile = nullptr;
    // The 'fmt ' body read, handed to the codec as the stream's cookie: a codec whose blocks vary from
    // file to file (IMA ADPCM) reads their size there.
    CData mFormatBody;
};

// Callbacks over the 'data' body, with the info as context: its length, positioning relative to its start
// (whence 0), the current position (1) or its end (2), and reads that never pass its end; the cookie is
// the 'fmt ' body.
SAudioCodecReadCallbacks makeWAVEReadCallbacks(SWAVEFileInfo& info);
