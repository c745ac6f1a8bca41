// The media file of MPEG-4 audio ('MP4 ', "MPEG 4 Audio", .m4a and .mp4): reading. Identification fills a
// file media info with one audio track per sound track ('mp4a', 'aacl' or 'alac') and with the iTunes-style
// 'ilst' metadata; prepareForRead builds the table of audio packets and the magic cookie that the
// system-converter codec reads through the read callbacks.
//
// Both run one walk over the file's atom tree; the tree lives only during the walk. Every table of the file
// is outside data: counts and offsets are checked against their atoms, and a track whose tables don't hold
// what they promise is skipped.
#pragma once

#include "media/files/CMediaFile.h"

class CMediaFileMetadata;
class CMetadataValueStorage;

constexpr OSType kMP4FileType = 'MP4 ';

class CMP4MediaFile : public CMediaFile
{
public:
    CMP4MediaFile(const CFileX& file, const CFileMediaInfo& info);
    ~CMP4MediaFile() override;

    using CMediaFile::prepareForRead;
    // Builds the packet table and the cookie, then binds the decoders. Not while writing (fatal; fall-back
    // 'Core' 'Parm'). 'MFil' 1 when the file is no longer an MPEG-4 file.
    [[nodiscard]] ResultCode prepareForRead() override;

    // What prepareForRead found: every sound track's packets in decoding order (file offsets), and the
    // cookies of their sample descriptions one after the other. None and empty before.
    const TIArray<SAudioPacketLocationInfo>* getPacketTable() const;
    const CData& getMagicCookie() const;

    // The identifier: true when the file is an MPEG-4 file with at least one readable sound track; the info
    // then holds the tracks, the file type and the metadata.
    static bool identify(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata);
    static CMediaFile* createReader(CFileX* file, CFileMediaInfo* info);

protected:
    // Installs the read callbacks over this file.
    [[nodiscard]] ResultCode prepareForRead(UInt32 track, CAudioCodec* codec) override;

private:
    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
};

// Registers the reading side of the file type (identifier, extensions, reader) with the media file
// registry; called from the media layer's start-up list.
void registerMP4FileType();
