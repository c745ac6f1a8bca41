// MP3 files: an MPEG audio stream, optionally preceded by an ID3v2 tag and followed by a 128-byte ID3v1.1
// block. The class parses no audio itself. Reading, it works out where the audio bytes lie between the two
// tags and gives the decoder read callbacks over exactly those bytes, so the frame scanner never sees a
// tag; writing, it writes the ID3v2 tag, lets the encoder ('LAME') write the frames through callbacks whose
// position 0 is the first byte after that tag, and appends the ID3v1.1 block once the encoder is flushed.
// The tags are written only when the write's metadata options ask for the tag blocks, and then as the
// file settings (SMP3MediaFileSettings) say.
#pragma once

#include "media/files/CMediaFile.h"

#include <memory>

class CMediaFileMetadata;

class CMP3MediaFile : public CMediaFile
{
public:
    static constexpr UInt32 kFileType = 'MP3 ';

    CMP3MediaFile(const CFileX& file, const CFileMediaInfo& info);
    ~CMP3MediaFile() override;

    // Opens the file for reading, then binds the decoder. While writing: assertion failure, 'Core' 'Parm'.
    [[nodiscard]] ResultCode prepareForRead() override;
    // Logs the file being created, creates it (removed again unless writing completes), binds the encoder.
    [[nodiscard]] ResultCode prepareForWrite() override;
    // Flushes the encoder, appends the ID3v1.1 block, closes the file. After a failure the file stays open
    // and is removed with the object.
    [[nodiscard]] ResultCode completeWriting(UInt32& fileIndex) override;

    // Identification: the file's audio bytes between its tags recognised by a decoder, the track measured
    // by it, and the tags' values (ID3v2 over ID3v1) stored in the info.
    static bool sIdentify(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata);
    // Registers the file type with its start-up procedure (the media layer's start-up list).
    static void registerFileType();

    // Where the audio bytes lie: what the callbacks see (for tests and diagnostics).
    UInt64 getRegionStart() const;
    UInt64 getRegionLength() const;

protected:
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;

    [[nodiscard]] ResultCode prepareForRead(UInt32 track, CAudioCodec* codec) override;
    [[nodiscard]] ResultCode prepareForWrite(UInt32 track, CAudioCodec* codec) override;
    [[nodiscard]] ResultCode writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data) override;
    [[nodiscard]] ResultCode completeWriting(UInt32 track, CAudioCodec* codec, UInt32& fileIndex) override;

public:
    struct SRegion;

private:
    std::unique_ptr<SRegion> mRegion;
};
