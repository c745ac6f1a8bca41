// The reader and writer of AIFF and AIFF-C files. Identification (isAIFFFile) has already parsed the whole
// file into the file media info; preparing for reading only finds the sound data and the decompression
// data again. Writing makes AIFF for uncompressed audio above 8 bits and AIFF-C for 8-bit audio ('raw ')
// and the compressed codecs: the header chunks and an empty 'SSND' first, the encoder's sound data, then
// the sizes patched and the metadata chunks the write options ask for appended. Numbers are big-endian.
#pragma once

#include "media/aiff/AIFFFileInfo.h"
#include "media/au/FileByteRange.h"
#include "media/files/CMediaFile.h"
#include "media/wave/WAVEDataSources.h"

class CAIFFMediaFile : public CMediaFile
{
public:
    CAIFFMediaFile(const CFileX& file, const CFileMediaInfo& info);
    ~CAIFFMediaFile() override;

    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;

    // Opens the file, finds 'SSND' (its size cut to the file) and 'wave', and binds the decoders. 'Core'
    // 'Parm' while writing (a programming error); the file's codes otherwise, 'OSSt' -39 for a file
    // without sound data.
    [[nodiscard]] ResultCode prepareForRead() override;
    // Opens the file as a temporary one and writes "FORM", 'FVER' (AIFF-C), 'COMM', 'CHAN' (when the
    // source's layout has one) and the 'SSND' header, then binds the encoder.
    [[nodiscard]] ResultCode prepareForWrite() override;
    // Completes the encoder, patches the sizes, appends the metadata chunks and closes the file. 'MFil' 3
    // for a file of 4 GiB or more, whose sizes can't be stated.
    [[nodiscard]] ResultCode completeWriting(UInt32& fileIndex) override;

    const SAIFFFileInfo& getAIFFFileInfo() const { return mAIFFFileInfo; }

protected:
    [[nodiscard]] ResultCode prepareForRead(UInt32 track, CAudioCodec* codec) override;
    [[nodiscard]] ResultCode prepareForWrite(UInt32 track, CAudioCodec* codec) override;
    // Encodes the buffer; with the extended metadata option it is folded into the track's overview.
    [[nodiscard]] ResultCode writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data) override;
    // Finishes the encoder, pads odd sound data and writes the frame count into 'COMM' (the encoder's
    // packets; for uncompressed audio the whole frames written).
    [[nodiscard]] ResultCode completeWriting(UInt32 track, CAudioCodec* codec, UInt32& fileIndex) override;

private:
    [[nodiscard]] ResultCode writeChunk(UInt32 chunkID, const CData& body);
    [[nodiscard]] ResultCode writeUInt32At(UInt64 offset, UInt32 value);
    [[nodiscard]] ResultCode writeMetadataChunks();

    CWAVEFileDataSource mSource;
    SAIFFFileInfo mAIFFFileInfo;
    SFileByteSink mSink;
};
