// The reader and writer of RIFF "WAVE" and Broadcast WAVE files.
//
// Reading: identification (isWAVEFile) has already parsed the whole file into the file media info;
// preparing for reading only finds the 'data' chunk again and hands each decoder the callbacks over its
// bytes.
//
// Writing ('WAVE' and 'BWF ', codecs 'NONE', 'alaw', 'ulaw' and IMA ADPCM): prepareForWrite writes the RIFF
// header, 'fmt ' and an empty 'data' header; the encoder writes the audio after it; completeWriting
// appends every other chunk after the audio ('fact', 'bext', the Pro Tools, marker, loop and region
// chunks for metadata option 2, 'ID3 ' and the INFO list for option 1) and patches the sizes. The file is
// a temporary one until it is closed: a writer destroyed before, or after a failed write, leaves no file.
#pragma once

#include "media/files/CMediaFile.h"
#include "media/wave/WAVEDataSources.h"

#include <limits>

class CWAVEMediaFile : public CMediaFile
{
public:
    CWAVEMediaFile(const CFileX& file, const CFileMediaInfo& info);
    ~CWAVEMediaFile() override;

    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::readAudioData;
    using CMediaFile::writeAudioData;
    // Opens the file, finds the 'data' chunk (a chunk cut short by the end of the file is read up to the
    // end) and binds the decoders. 'Core' 'Parm' while writing (a programming error) or for a file type
    // other than 'WAVE' and 'BWF '; the file's codes otherwise, 'OSSt' -39 for a file without 'data'.
    [[nodiscard]] ResultCode prepareForRead() override;
    // Logs the creation, creates the file and writes the header, 'fmt ' and the 'data' header. A codec
    // WAVE doesn't carry is 'WAVE' 1 (logged), with only the RIFF header written.
    [[nodiscard]] ResultCode prepareForWrite() override;
    // Appends the chunks that follow the audio and patches the RIFF and 'data' sizes, then closes the file.
    // Audio of more than 4 GiB − 1 bytes, or a whole file whose RIFF size would pass 32 bits, is 'MFil' 3
    // (logged) and the file is not kept. The first failing write ends it with its code.
    [[nodiscard]] ResultCode completeWriting(UInt32& fileIndex) override;

    const SWAVEFileInfo& getWAVEFileInfo() const { return mWAVEFileInfo; }

    // The check of the sizes at completion: 'MFil' 3 (logged, naming the function) when the audio bytes or
    // the RIFF size (file size − 8) don't fit 32 bits, else 0.
    [[nodiscard]] static ResultCode sCheckRIFFSizes(UInt64 dataSize, UInt64 fileSize);
    // The write callback of the encoders, with the file's SWAVEFileInfo as context: writes the buffer's
    // used bytes and counts them; once the count passes 4 GiB − 1 bytes, 'MFil' 3 (logged).
    [[nodiscard]] static ResultCode sAudioCodecWrite(void* context, CAudioData* data);

protected:
    // Installs the read callbacks over the 'data' chunk.
    [[nodiscard]] ResultCode prepareForRead(UInt32 track, CAudioCodec* codec) override;
    // The codec's decode, ending IMA ADPCM at the track's length: the padding of its last block is no
    // audio.
    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data,
                                           const SAudioReadPosition& position) override;
    // Installs the write callback, then hands the encoder its settings.
    [[nodiscard]] ResultCode prepareForWrite(UInt32 track, CAudioCodec* codec) override;
    // Encodes the buffer; with metadata option 2 folds it into the track's waveform overview (8-bit
    // offset-binary audio from a signed copy: the caller's buffer is left as it was).
    [[nodiscard]] ResultCode writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data) override;
    // Finishes the encoder and writes the pad byte after odd audio.
    [[nodiscard]] ResultCode completeWriting(UInt32 track, CAudioCodec* codec, UInt32& fileIndex) override;

private:
    // The chunks of completeWriting that follow the audio, in order.
    [[nodiscard]] ResultCode writeTrailingChunks();
    [[nodiscard]] ResultCode writeExtendedChunks(const CMetadataValueProvider& metadata);
    [[nodiscard]] ResultCode writeTagChunks(const CMetadataValueProvider& metadata, SInt32 id3Version);

    CWAVEFileDataSource mSource;
    SWAVEFileInfo mWAVEFileInfo;
    // While reading IMA ADPCM: the frames of the track; no limit otherwise.
    UInt64 mFrameLimit = std::numeric_limits<UInt64>::max();
};
