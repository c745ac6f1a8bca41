// Sun/NeXT audio files ('.snd', extension "au"): a big-endian header {".snd", data offset, data size,
// encoding, sample rate, channel count, annotation} followed by the sound data. Read: integer PCM of 8, 16,
// 24 and 32 bits (encodings 2–5) and, when the codec registry has their decoders, µ-law (1) and A-law (27);
// every other encoding, 32-bit float (6) among them, is not an AU file here. Written: the same; a float
// track is refused rather than labelled with an encoding it doesn't have. No metadata either way.
#pragma once

#include "media/au/FileByteRange.h"
#include "media/files/CMediaFile.h"
#include "media/sd2/ExtensionChoiceSettings.h"

class CMediaFileMetadata;

constexpr UInt32 kAUFileType = '.snd';
constexpr UInt32 kAUHeaderSize = 28;

struct SAUHeader
{
    UInt32 mDataOffset = 0;
    UInt32 mDataSize = 0;
    UInt32 mEncoding = 0;
    UInt32 mSampleRate = 0;
    UInt32 mChannels = 0;
};

// The header of the first bytes; false when they are fewer than 24 or don't start with ".snd".
bool parseAUHeader(const UInt8* bytes, UInt32 size, SAUHeader& header);
// The codec and bits an encoding is read as; false for an encoding this program doesn't read.
bool getAUEncodingFormat(UInt32 encoding, UInt32& codecID, UInt8& bits);
// The encoding a track is written with; 0 for a track this program doesn't write (float, odd bits).
UInt32 getAUEncodingForTrack(const CAudioTrackMediaInfo& track);

using SAUMediaFileSettings = SExtensionChoiceSettings;

class CAUMediaFile : public CMediaFile
{
public:
    CAUMediaFile(const CFileX& file, const CFileMediaInfo& info);

    static bool sIsAUFile(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata);
    // The file type's start-up procedure: identifier, extension, reader and writer.
    static void sStartup();

    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;
    [[nodiscard]] ResultCode prepareForRead() override;
    [[nodiscard]] ResultCode prepareForWrite() override;
    [[nodiscard]] ResultCode completeWriting(UInt32& fileIndex) override;

    static CMediaFile* sCreateReader(CFileX* file, CFileMediaInfo* info);
    static CMediaFile* sCreateWriter(CFileX* destination, CFileMediaInfo* info);
    static void sGetExtensions(CFileMediaInfo* info, TArray<CString>* extensions);

protected:
    [[nodiscard]] ResultCode prepareForRead(UInt32 track, CAudioCodec* codec) override;
    [[nodiscard]] ResultCode prepareForWrite(UInt32 track, CAudioCodec* codec) override;
    [[nodiscard]] ResultCode writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data) override;
    [[nodiscard]] ResultCode completeWriting(UInt32 track, CAudioCodec* codec, UInt32& fileIndex) override;

private:
    SFileByteRange mRange;
    SFileByteSink mSink;
};
