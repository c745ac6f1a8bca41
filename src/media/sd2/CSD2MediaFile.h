// Sound Designer II files ('Sd2f', extension "sd2"): raw interleaved big-endian integer PCM in the data fork,
// and everything else in the resource fork, which on Linux is the AppleDouble sidecar "._<name>":
//   'STR ' 1000 "sample-size" (bytes per sample), 1001 "sample-rate" (six decimals), 1002 "channels";
//   with the extended metadata also 'umid' (24-byte identifier record), 'ddOV' (waveform overview), 'ddRL'
//   (regions), 'omfi' and 'hYDs' (the file comment, a count byte and Mac Roman text).
// A file whose sidecar is gone has no format: it is not identified.
#pragma once

#include "media/au/FileByteRange.h"
#include "media/files/CMediaFile.h"
#include "media/sd2/ExtensionChoiceSettings.h"

class CAppleResourceFork;
class CMediaFileMetadata;

constexpr UInt32 kSD2FileType = 'Sd2f';
constexpr UInt32 kSD2RegionListHeaderSize = 18;
constexpr UInt32 kSD2RegionRecordSize = 56;
constexpr UInt32 kSD2OverviewHeaderSize = 14;

using SSD2MediaFileSettings = SExtensionChoiceSettings;

// What identification takes from a fork: the track format from the three 'STR ' resources (false when one
// is missing or out of range) and, given the data fork's size, the rest of the info and the metadata.
bool readSD2TrackFormat(const CAppleResourceFork& fork, CAudioTrackMediaInfo& track);
void readSD2Metadata(const CAppleResourceFork& fork, CFileMediaInfo& info, CAudioTrackMediaInfo& track,
                     CMediaFileMetadata* metadata);
// The comment as written (a count byte and Mac Roman text); data whose first byte isn't the count of the
// rest is read as UTF-8 whole, as files of other programs have it.
CString readSD2Comment(const CData& data);

class CSD2MediaFile : public CMediaFile
{
public:
    CSD2MediaFile(const CFileX& file, const CFileMediaInfo& info);

    static bool sIsSD2File(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata);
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
    void setExtendedResources(CAppleResourceFork& fork);

    SFileByteRange mRange;
    SFileByteSink mSink;
};
