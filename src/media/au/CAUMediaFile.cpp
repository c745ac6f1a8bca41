/*
 * Turns a file's first 28 bytes into track information, and moves sound data between the file and
 * a codec that sees only a byte stream. Identification and reading each parse the header afresh;
 * reading then keeps the data's place in mRange, whose callbacks the codec pulls from. Writing
 * puts down a header with the size still zero, lets the codec push its output through mSink, which
 * counts the bytes, and goes back at the end to fill in the size. The header therefore has to be
 * written before the codec's first byte, and the size after its last.
 */
#include "media/au/CAUMediaFile.h"

#include "media/au/PCMCodecChoices.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

#include <cmath>

namespace {

constexpr UInt32 kMagic = 0x2E736E64; // ".snd"
// The classic header without annotation: offsets below it would point into the header.
constexpr UInt32 kMinimumDataOffset = 24;

UInt32 sBE32(const UInt8* bytes)
{
    // Each byte is widened before its shift: as a promoted int, a first byte of 0x80 or more would
    // be shifted into the sign bit.
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

void sPutBE32(UInt8* bytes, UInt32 value)
{
    // Shifting keeps the result independent of the host's byte order: 28 becomes 0, 0, 0, 28.
    bytes[0] = UInt8(value >> 24);
    bytes[1] = UInt8(value >> 16);
    bytes[2] = UInt8(value >> 8);
    bytes[3] = UInt8(value);
}

// The header's data range, cut to the file: a writer that didn't know the size leaves all ones there, and a
// damaged header may claim more than the file holds.
void sCutToFile(const SAUHeader& header, UInt64 fileSize, SFileByteRange& range)
{
    range.mStart = header.mDataOffset;
    // A start at or past the end leaves no bytes instead of wrapping round. With a start of 28 in
    // a file of 1028 bytes, 1000 are available: a stated size of 0xFFFFFFFF becomes 1000, one of
    // 600 stays 600.
    UInt64 available = (fileSize > range.mStart) ? fileSize - range.mStart : 0;
    range.mByteCount = std::min<UInt64>(header.mDataSize, available);
}

} // namespace

bool parseAUHeader(const UInt8* bytes, UInt32 size, SAUHeader& header)
{
    // The last field ends at byte 23, so 24 bytes are enough for the reads below. Only the magic
    // is judged here; the values of the fields are left for callers to check.
    if ((bytes == nullptr) || (size < kMinimumDataOffset) || (sBE32(bytes) != kMagic))
        return false;
    header.mDataOffset = sBE32(bytes + 4);
    header.mDataSize = sBE32(bytes + 8);
    header.mEncoding = sBE32(bytes + 12);
    header.mSampleRate = sBE32(bytes + 16);
    header.mChannels = sBE32(bytes + 20);
    return true;
}

bool getAUEncodingFormat(UInt32 encoding, UInt32& codecID, UInt8& bits)
{
    switch (encoding) {
    case 1:
        codecID = 'ulaw';
        bits = 16;
        return true;
    case 2:
    case 3:
    case 4:
    case 5:
        codecID = 'NONE';
        // Encoding 3 gives 8 * 2 = 16 bits, encoding 5 gives 8 * 4 = 32.
        bits = UInt8(8 * (encoding - 1));
        return true;
    case 27:
        codecID = 'alaw';
        bits = 16;
        return true;
    default:
        return false;
    }
}

// For PCM the inverse of getAUEncodingFormat; µ-law and A-law are matched by codec alone, whatever
// bits the track states.
UInt32 getAUEncodingForTrack(const CAudioTrackMediaInfo& track)
{
    switch (track.getCodecTypeID()) {
    case 'NONE':
        switch (track.getBits()) {
        case 8:
            return 2;
        case 16:
            return 3;
        case 24:
            return 4;
        case 32:
            return 5;
        default:
            return 0;
        }
    case 'ulaw':
        return 1;
    case 'alaw':
        return 27;
    default:
        return 0;
    }
}

CAUMediaFile::CAUMediaFile(const CFileX& file, const CFileMediaInfo& info) : CMediaFile(file, info) {}

//----------------------------------------------------------------------------------------------------------------------
// Identification and reading

bool CAUMediaFile::sIsAUFile(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata*)
{
    CFileX reader(*file);
    UInt8 bytes[kAUHeaderSize];
    SAUHeader header;
    if ((reader.open(CFileX::kOpenModeRead) != 0) || (reader.readData(bytes, kAUHeaderSize) != 0) ||
        !parseAUHeader(bytes, kAUHeaderSize, header))
        return false;
    UInt32 codecID = 0;
    UInt8 bits = 0;
    // The channel count is tested after the same cut to 16 bits that the track gets, so a stated
    // 65536 counts as none and is refused.
    if (!getAUEncodingFormat(header.mEncoding, codecID, bits) || (header.mDataOffset < kMinimumDataOffset) ||
        (UInt16(header.mChannels) == 0) || (header.mSampleRate == 0))
        return false;

    CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
    track->setChannelMap(UInt16(header.mChannels));
    track->setDataIsBigEndian(true);
    track->setSampleRate(Float32(header.mSampleRate));
    track->setCodecTypeID(codecID);
    track->setBits(bits);

    std::unique_ptr<CAudioCodec> decoder = CAudioCodecRegistry::createDecoder(codecID);
    if (!decoder)
        return false;
    SFileByteRange range;
    range.mFile = &reader;
    // The length the decoder is told is that of the cut range, so the header and anything behind
    // the sound data don't count towards it.
    sCutToFile(header, reader.getSize(), range);
    decoder->setReadCallbacks(range.getReadCallbacks());
    if (decoder->updateTrackMediaInfo(track, CAudioCodec::kUpdateDuration | CAudioCodec::kUpdateBitRate) != 0)
        return false;
    // Set last, so that the type is recorded only when the header, the decoder and the track
    // update have all succeeded.
    info->setFileTypeID(kAUFileType);
    return true;
}

ResultCode CAUMediaFile::prepareForRead()
{
    if (AssertFailIf(mWriting))
        return kParamError;
    ResultCode result = open(kOpenModeRead);
    UInt8 bytes[kAUHeaderSize];
    SAUHeader header;
    if (result == 0)
        result = readData(bytes, kAUHeaderSize);
    // The offset comes from the file again, not from the media info, so it needs the same lower
    // limit as in sIsAUFile.
    if ((result == 0) &&
        (!parseAUHeader(bytes, kAUHeaderSize, header) || (header.mDataOffset < kMinimumDataOffset)))
        result = kMediaFileUnknownTypeError;
    // The range's read callback reads wherever the file stands, so the file must stand on the
    // first sound byte before a codec starts.
    if (result == 0)
        result = setPos(0, header.mDataOffset);
    if (result != 0)
        return result;
    // The callbacks handed to the codec point at mRange, so this object has to stay alive while
    // the codec reads.
    mRange.mFile = this;
    sCutToFile(header, getSize(), mRange);
    return CMediaFile::prepareForRead();
}

ResultCode CAUMediaFile::prepareForRead(UInt32, CAudioCodec* codec)
{
    // The track number is ignored: an AU file holds one stream, and a codec prepared here gets
    // that same range.
    codec->setReadCallbacks(mRange.getReadCallbacks());
    return 0;
}

CMediaFile* CAUMediaFile::sCreateReader(CFileX* file, CFileMediaInfo* info)
{
    for (UInt32 index = 0; index < info->getNumAudioTrackMediaInfos(); index++) {
        UInt32 codecID = info->getAudioTrackMediaInfoAtIndex(index)->getCodecTypeID();
        if ((codecID != 'NONE') && (codecID != 'alaw') && (codecID != 'ulaw'))
            return nullptr;
    }
    return new CAUMediaFile(*file, *info);
}

//----------------------------------------------------------------------------------------------------------------------
// Writing

CMediaFile* CAUMediaFile::sCreateWriter(CFileX* destination, CFileMediaInfo* info)
{
    // prepareForWrite takes track 0 without asking, so an info without tracks must be turned away
    // here.
    if (info->getNumAudioTrackMediaInfos() == 0)
        return nullptr;
    for (UInt32 index = 0; index < info->getNumAudioTrackMediaInfos(); index++) {
        CAudioTrackMediaInfo* track = info->getAudioTrackMediaInfoAtIndex(index);
        // A header can't describe float or odd-sized samples; writing them would mislabel the data.
        if (getAUEncodingForTrack(*track) == 0)
            return nullptr;
        // AU samples are big-endian and signed, 8-bit ones included. The flags go into the info
        // before the writer is constructed from it.
        track->setDataIsBigEndian(true);
        track->setDataIsOffsetBinary(false);
    }
    return new CAUMediaFile(*destination, *info);
}

ResultCode CAUMediaFile::prepareForWrite()
{
    const CAudioTrackMediaInfo& track = *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    logMediaFileCreation("AU Media File", track);
    ResultCode result = open(kOpenModeWriteTemporary);
    if (result != 0)
        return result;

    // Zeroed because two fields are not set below: the size in bytes 8 to 11, which
    // completeWriting fills in, and the four annotation bytes 24 to 27.
    UInt8 header[kAUHeaderSize] = {};
    sPutBE32(header, kMagic);
    sPutBE32(header + 4, kAUHeaderSize);
    sPutBE32(header + 12, getAUEncodingForTrack(track));
    // The header holds whole hertz only, so a rate of 22254.55 is stored as 22255.
    sPutBE32(header + 16, UInt32(std::lround(track.getSampleRate())));
    sPutBE32(header + 20, track.getChannels());
    result = write(header, kAUHeaderSize);
    if (result != 0)
        return result;
    // The header went straight to the file, not through the sink, so the count starts at zero and
    // covers sound data alone.
    mSink.mFile = this;
    mSink.mByteCount = 0;
    return CMediaFile::prepareForWrite();
}

ResultCode CAUMediaFile::prepareForWrite(UInt32 track, CAudioCodec* codec)
{
    codec->setWriteCallbacks(mSink.getWriteCallbacks());
    return CMediaFile::prepareForWrite(track, codec);
}

ResultCode CAUMediaFile::writeAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data)
{
    return codec->encode(data, &mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getDuration());
}

ResultCode CAUMediaFile::completeWriting(UInt32 track, CAudioCodec* codec, UInt32&)
{
    return codec->finish(&mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getDuration());
}

ResultCode CAUMediaFile::completeWriting(UInt32& fileIndex)
{
    // The base class's part comes first: bytes that went through the sink after the size is taken
    // would be missing from it.
    ResultCode result = CMediaFile::completeWriting(fileIndex);
    UInt8 size[4];
    // Past 4 GiB the size can't be stated: all ones is what readers take as "up to the end of the file".
    sPutBE32(size, (mSink.mByteCount > 0xFFFFFFFEu) ? 0xFFFFFFFFu : UInt32(mSink.mByteCount));
    // Offset 8 is the size field; 1000 sound bytes are stored there as 00 00 03 E8. The file is
    // then left standing inside the header, so nothing may be appended after this.
    if (result == 0)
        result = setPos(0, 8);
    if (result == 0)
        result = write(size, 4);
    if (result == 0)
        result = close();
    return result;
}

void CAUMediaFile::sGetExtensions(CFileMediaInfo* info, TArray<CString>* extensions)
{
    extensions->add(SAUMediaFileSettings(info->getFileSettings()).getExtension(CString("au")));
}

void CAUMediaFile::sStartup()
{
    CMediaFileIDInfo* idInfo = CMediaFileRegistry::registerIDMediaFile(CString("AU"), 4, sIsAUFile);
    CMediaFileRegistry::addIDExtension(idInfo, CString("au"));
    // Reader and writer are registered under the type that sIsAUFile stores in the info.
    CMediaFileRegistry::registerReadMediaFile(kAUFileType, CString("AU"), sCreateReader);
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::registerWriteMediaFile(
        kAUFileType, CString("AU"), sGetExtensions, sCreateWriter, CSettingsWindowHooks::showAUSettings);
    writeInfo->mSupportsForcedSampleRate = true;
    addPlainPCMCodecChoices(writeInfo);
    // Offered only once the codec registry has their encoders.
    (void)writeInfo->addAudioCodec('alaw', false);
    (void)writeInfo->addAudioCodec('ulaw', false);
}
