// Two file types known mostly by name. 'samr' ("AMR (Narrowband)", extension "amr"): no file is ever
// identified as one and nothing reads it, but its writer class writes a single-header AMR narrow-band file
// ("#!AMR\n") from buffers that already hold AMR frames. 'MooV' ("Quicktime Movie"): registered only so that
// its display name is known. Each has the settings record its settings window edits.
#pragma once

#include "media/files/CMediaFile.h"
#include "media/sd2/ExtensionChoiceSettings.h"

class CMediaFileMetadata;

constexpr UInt32 kAMRNBFileType = 'samr';
constexpr UInt32 kMovieFileType = 'MooV';

using SAMR_NBMediaFileSettings = SExtensionChoiceSettings;

// Byte 0 the version; numbers little-endian.
//   version 3 (written): choice, streaming option, the UTF-8 byte length (Int32, bytes 3–6), the text;
//   version 2 (read, at least 515 bytes): choice, streaming option, a UInt16 count of UTF-16 units (bytes
//              3–4), the UTF-16 text in host order from byte 5;
//   version 1 (read, at least 2 bytes): choice;
//   anything else: all zero, no text. A length or count past the record's end is cut to it.
struct SQuicktimeMediaFileSettings
{
    SInt32 mExtensionChoice = 0;
    UInt8 mInternetStreamingOption = 0;
    CString mCustomExtension;

    SQuicktimeMediaFileSettings() = default;
    explicit SQuicktimeMediaFileSettings(const CData& data);
    CData getData() const;
};

class CAMR_NBMediaFile : public CMediaFile
{
public:
    CAMR_NBMediaFile(const CFileX& file, const CFileMediaInfo& info);

    static void sStartupAMRNB();
    static void sStartupMovie();
    static bool sIsAMRNBFile(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata);
    static CMediaFile* sCreateNoReader(CFileX* file, CFileMediaInfo* info);

    using CMediaFile::completeWriting;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;

protected:
    [[nodiscard]] ResultCode prepareForWrite(UInt32 track, CAudioCodec* codec) override;
    [[nodiscard]] ResultCode writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data) override;
    [[nodiscard]] ResultCode completeWriting(UInt32 track, CAudioCodec* codec, UInt32& fileIndex) override;

private:
    SInt32 mByteCount = 0;
};
