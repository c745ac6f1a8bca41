// The media file of type 'OGG ': an Ogg container holding one audio stream, Ogg Vorbis (codec 'Vorb') or
// FLAC in Ogg (codec 'FLAC' in its Ogg mode). The file parses nothing itself: pages, packets, granule
// positions and serial numbers are the codecs' (the Vorbis codec's page walk over libogg, libFLAC's Ogg
// layer). The file identifies the stream kind, lends the codec its callbacks, switches the FLAC codec to
// Ogg, and keeps the file-type settings (the custom extension, in the FLAC file's record).
#pragma once

#include "media/files/CMediaFile.h"
#include "media/flac/FLACMediaFileSettings.h"

inline constexpr UInt32 kOggFileType = 'OGG ';

// The Ogg file's settings: the record of the FLAC file, default extension "ogg".
using SOggMediaFileSettings = SFLACMediaFileSettings;

class COggMediaFile : public CMediaFile
{
public:
    using CMediaFile::CMediaFile;
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::readAudioData;
    using CMediaFile::writeAudioData;
    ~COggMediaFile() override;

    // Opens the file for reading, then binds the decoders.
    [[nodiscard]] ResultCode prepareForRead() override;
    // Logs the format being created, creates the file for writing and reading (temporary until it is
    // complete: the Ogg FLAC encoder reads its first page back at the end), resets the track's duration and
    // binds the encoder.
    [[nodiscard]] ResultCode prepareForWrite() override;
    // Finishes the stream and closes the file; on a failure the file stays open, and is removed with this
    // object.
    [[nodiscard]] ResultCode completeWriting(UInt32& fileIndex) override;

    // Registers the file type 'OGG ' with its start-up procedure, which registers the identifier ("Ogg",
    // priority 3, extension "ogg"), the reader and the writer with the codecs 'Vorb' (the default) and
    // 'FLAC'. Called from the media start-up list.
    static void registerFileType();

protected:
    [[nodiscard]] ResultCode prepareForRead(UInt32 track, CAudioCodec* codec) override;
    [[nodiscard]] ResultCode prepareForWrite(UInt32 track, CAudioCodec* codec) override;
    [[nodiscard]] ResultCode writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data) override;
    [[nodiscard]] ResultCode completeWriting(UInt32 track, CAudioCodec* codec, UInt32& fileIndex) override;
};
