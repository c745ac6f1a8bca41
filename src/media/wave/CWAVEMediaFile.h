// The reader of RIFF "WAVE" and Broadcast WAVE files. Identification (isWAVEFile) has already parsed the
// whole file into the file media info; preparing for reading only finds the 'data' chunk again and hands
// each decoder the callbacks over its bytes.
#pragma once

#include "media/files/CMediaFile.h"
#include "media/wave/WAVEDataSources.h"

class CWAVEMediaFile : public CMediaFile
{
public:
    CWAVEMediaFile(const CFileX& file, const CFileMediaInfo& info);
    ~CWAVEMediaFile() override;

    using CMediaFile::prepareForRead;
    // Opens the file, finds the 'data' chunk (a chunk cut short by the end of the file is read up to the
    // end) and binds the decoders. 'Core' 'Parm' while writing (a programming error) or for a file type
    // other than 'WAVE' and 'BWF '; the file's codes otherwise, 'OSSt' -39 for a file without 'data'.
    [[nodiscard]] ResultCode prepareForRead() override;

    const SWAVEFileInfo& getWAVEFileInfo() const { return mWAVEFileInfo; }

protected:
    // Installs the read callbacks over the 'data' chunk.
    [[nodiscard]] ResultCode prepareForRead(UInt32 track, CAudioCodec* codec) override;

private:
    CWAVEFileDataSource mSource;
    SWAVEFileInfo mWAVEFileInfo;
};
