// The media file of MPEG-4 audio ('MP4 ', "MPEG 4 Audio", .m4a and .mp4). Identification fills a
// file media info with one audio track per sound track ('mp4a', 'aacl' or 'alac') and with the iTunes-style
// 'ilst' metadata; prepareForRead builds the table of audio packets and the magic cookie that the
// system-converter codec reads through the read callbacks.
//
// Both run one walk over the file's atom tree; the tree lives only during the walk. Every table of the file
// is outside data: counts and offsets are checked against their atoms, and a track whose tables don't hold
// what they promise is skipped.
//
// Writing (one sound track: 'alac' or 'mp4a') collects the encoder's packets in a scratch file beside a
// list of packet groups; completeWriting then lays the file out as 'ftyp', 'moov' (sample tables, and the
// 'ilst' metadata when the options embed tags) and 'mdat', the audio copied once from the scratch file.
// Offsets and durations are 32-bit: more than 4 GiB of audio or 2^32 frames is 'MFil' 3. A file that
// fails to complete is removed, and so is the scratch file on every path.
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

    // What prepareForRead found for the audio track: its packets in decoding order (file offsets), and the
    // cookie of its sample description. None and empty before, and for a track the file does not have.
    const TIArray<SAudioPacketLocationInfo>* getPacketTable(UInt32 track = 0) const;
    const CData& getMagicCookie(UInt32 track = 0) const;
    // Where the track's audio lies among the frames its packets decode to; the whole of them before
    // prepareForRead, and for a track the file does not have.
    SAudioStreamTrim getTrim(UInt32 track = 0) const;
    // The file the packets go to while writing; none before prepareForWrite and after completeWriting.
    const CFileX* getScratchFile() const;

    // The identifier: true when the file is an MPEG-4 file with at least one readable sound track; the info
    // then holds the tracks, the file type and the metadata.
    static bool identify(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata);
    static CMediaFile* createReader(CFileX* file, CFileMediaInfo* info);
    static CMediaFile* createWriter(CFileX* destination, CFileMediaInfo* info);

    using CMediaFile::completeWriting;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;
    // Logs what it creates, opens the file and the scratch file, then binds the encoder.
    [[nodiscard]] ResultCode prepareForWrite() override;
    // Finishes the encoder, lays the file out and closes it. A cookie that is missing or that doesn't hold
    // the configuration the sample entry needs is 'Core' 'Parm'; every failure removes the file.
    [[nodiscard]] ResultCode completeWriting(UInt32& fileIndex) override;

protected:
    // Installs the read callbacks over this file.
    [[nodiscard]] ResultCode prepareForRead(UInt32 track, CAudioCodec* codec) override;
    // Installs the write callback: the packets go to the scratch file.
    [[nodiscard]] ResultCode prepareForWrite(UInt32 track, CAudioCodec* codec) override;
    [[nodiscard]] ResultCode writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data) override;
    // Flushes the encoder and keeps its cookie.
    [[nodiscard]] ResultCode completeWriting(UInt32 track, CAudioCodec* codec, UInt32& fileIndex) override;

private:
    struct SInternals;
    std::unique_ptr<SInternals> mInternals;

    [[nodiscard]] ResultCode layOut();
    // Closes and removes the unfinished file.
    void abandon();
};

// Registers the file type with the media file registry (identifier, extensions, reader, writer with its
// codecs 'alac' and 'mp4a', the default); called from the media layer's start-up list. The metadata
// family registers apart (registerMP4MetadataFamily), from the tag families' step of that list.
void registerMP4FileType();
