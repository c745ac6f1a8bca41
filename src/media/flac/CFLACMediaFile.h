// The media file of type 'FLAC': a native FLAC stream in a file of its own. The file parses nothing
// itself: the FLAC codec reads and writes every byte of the stream through the callbacks the file lends
// it. The file decides how it is identified, opened and closed, which metadata reaches the codec (the
// write's comments only when the metadata options ask for tag blocks), and the track's bit rate after
// writing.
#pragma once

#include "media/files/CMediaFile.h"

class CFLACMediaFile : public CMediaFile
{
public:
    using CMediaFile::CMediaFile;
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::readAudioData;
    using CMediaFile::writeAudioData;
    ~CFLACMediaFile() override;

    // Opens the file for reading, then binds the decoders.
    [[nodiscard]] ResultCode prepareForRead() override;
    // Logs the format being created, creates the file (temporary until it is complete), resets the track's
    // duration and binds the encoder.
    [[nodiscard]] ResultCode prepareForWrite() override;
    // Finishes the stream and closes the file; on a failure the file stays open, and is removed with this
    // object.
    [[nodiscard]] ResultCode completeWriting(UInt32& fileIndex) override;

    // Registers the file type 'FLAC' with its start-up procedure, which registers the identifier
    // ("FLAC", priority 3, extension "flac"), the reader and the writer with the FLAC codec. Called from the
    // media start-up list.
    static void registerFileType();

protected:
    [[nodiscard]] ResultCode prepareForRead(UInt32 track, CAudioCodec* codec) override;
    [[nodiscard]] ResultCode prepareForWrite(UInt32 track, CAudioCodec* codec) override;
    [[nodiscard]] ResultCode writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data) override;
    [[nodiscard]] ResultCode completeWriting(UInt32 track, CAudioCodec* codec, UInt32& fileIndex) override;
};
