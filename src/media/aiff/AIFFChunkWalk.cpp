/*
 * Finds the format, sound data and metadata of an AIFF or AIFF-C file in one pass over its chunks.
 * identifyAIFFData checks the FORM header, adds a track and runs CChunkWalker, which writes the
 * format and most tags straight into the track and info and keeps in SAIFFChunkWalk what has to
 * wait. Chunks may come in any order, so the decoder, the channel layout, the broadcast extension
 * and the markers get their turn after the walk, in that order. isAIFFFile wraps this for an
 * unopened file.
 */
#include "media/aiff/AIFFChunkWalk.h"

#include "framework/CFileX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/aiff/AIFFChannelLayouts.h"
#include "media/aiff/AIFFCommonChunk.h"
#include "media/aiff/AIFFFileInfo.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/ChunkBytes.h"
#include "media/files/ChunkSourceReading.h"
#include "media/wave/WAVEDataSources.h"
#include "tags/bwf/BroadcastExtension.h"
#include "toolbox/CLogFile.h"

#include <algorithm>

namespace {

constexpr UInt32 kFileHeaderSize = 12;
constexpr UInt32 kChunkHeaderSize = 8;
constexpr UInt32 kSoundHeaderSize = 8;
constexpr UInt32 kFormatVersionAIFC = 0xA2805140;
constexpr EChunkByteOrder kOrder = EChunkByteOrder::kBigEndian;

// Holds references to the caller's source, info, track and walk record, so all four must outlive
// it. walk reads each header from wherever the source stands, so it relies on every handler
// leaving the source at the end of the body it was given.
class CChunkWalker
{
public:
    CChunkWalker(CDataSource& source, CFileMediaInfo& info, CAudioTrackMediaInfo& track, SAIFFChunkWalk& walk)
        : mSource(source), mInfo(info), mTrack(track), mWalk(walk)
    {
    }

    // Walks the chunks of the FORM's first left bytes. False for a read or seek error or a chunk that makes
    // the file one the program can't read.
    bool walk(UInt64 left);

    const CData& getBroadcastExtension() const { return mBroadcastExtension; }

private:
    [[nodiscard]] bool readBody(UInt32 size, CData& body);
    [[nodiscard]] bool skip(UInt64 count);
    [[nodiscard]] bool handleChunk(UInt32 chunkID, UInt32 size, UInt32 statedSize);
    [[nodiscard]] bool readSoundChunk(UInt32 size, UInt32 statedSize);

    CDataSource& mSource;
    CFileMediaInfo& mInfo;
    CAudioTrackMediaInfo& mTrack;
    SAIFFChunkWalk& mWalk;
    CData mBroadcastExtension;
    STagChunksRead mTagsRead;
};

bool CChunkWalker::readBody(UInt32 size, CData& body)
{
    return readChunkBody(mSource, size, body);
}

bool CChunkWalker::skip(UInt64 count)
{
    return skipChunkBody(mSource, count);
}

bool CChunkWalker::walk(UInt64 left)
{
    // A remainder of 8 bytes or fewer has no room for a chunk with a body and ends the walk
    // without an error.
    while (left > kChunkHeaderSize) {
        UInt8 header[kChunkHeaderSize];
        if (mSource.readData(header, kChunkHeaderSize) != kNoError)
            return false;
        UInt32 statedSize = getChunkUInt32(header + 4, kOrder);
        // A chunk that claims more than the FORM (or the file) holds is cut to it.
        UInt32 bodySize = UInt32(std::min<UInt64>(statedSize, left - kChunkHeaderSize));
        // The 32-bit sum can't wrap: bodySize is at most left - 8, and left starts below 2^32.
        // From here on left counts the bytes after this body.
        left -= bodySize + kChunkHeaderSize;
        if (!handleChunk(getChunkFourCC(header), bodySize, statedSize))
            return false;
        // An odd body is followed by a pad byte that its size doesn't count: a body of 5 bytes
        // takes 6. One that reaches the end of the FORM, or was cut to it, has left at 0 and no
        // pad to skip.
        if ((left != 0) && ((bodySize & 1) != 0)) {
            if (!skip(1))
                return false;
            left--;
        }
    }
    return true;
}

// False ends the walk and rejects the file. size bounds what may be read here; statedSize goes
// along only for the sound chunk, which works out its data size from it.
bool CChunkWalker::handleChunk(UInt32 chunkID, UInt32 size, UInt32 statedSize)
{
    CData body;
    switch (chunkID) {
    case 'COMM':
        if (!readBody(size, body) || !readAIFFCommonChunk(body, mTrack))
            return false;
        mWalk.mHasCommonChunk = true;
        return true;
    case 'SSND':
        return readSoundChunk(size, statedSize);
    case 'FVER':
        // A body too short for the version number, or any other version, rejects the whole file.
        return (size >= 4) && readBody(size, body) &&
               (getChunkUInt32(static_cast<const UInt8*>(body.getBytePtr()), kOrder) == kFormatVersionAIFC);
    case 'CHAN':
        if (!readBody(size, body))
            return false;
        mWalk.mLayoutChannelMap = channelMapFromAIFFChannelLayout(body, &mWalk.mLayoutChannelMask);
        return true;
    case 'MARK':
        return readBody(size, mWalk.mMarkers);
    case 'INST':
        return readBody(size, mWalk.mInstrument);
    case 'regn':
        return readBody(size, mWalk.mProToolsRegions);
    // Kept as raw bytes for the decoder, which asks for them through the magic cookie callback.
    case 'wave':
        return readBody(size, mWalk.mDecompressionData);
    case 'ID3 ':
    case 'id3 ':
    case 'SNDM':
    case 'ANNO':
    case 'anno':
        return readTagChunk(mSource, chunkID, size, mInfo, CString::kEncodingMacRoman, mTagsRead);
    case 'bext':
        // Parsed after the walk, when the track's rate is known whatever the chunk order.
        return readBody(size, mBroadcastExtension);
    case 'umid':
    case 'minf':
    case 'omfi':
        // Their numbers are big-endian already, as the values keep them.
        if (!readBody(size, body))
            return false;
        mInfo.setData(chunkID, body);
        return true;
    case 'APPL':
    case 'FLLR':
    case 'elm1':
    case 'elmo':
    case 'ovwf':
        return skip(size);
    default:
        logMessage(CString("AIFF Media File - Unknown chunk: ") + CString::forOSType(chunkID, true));
        return skip(size);
    }
}

bool CChunkWalker::readSoundChunk(UInt32 size, UInt32 statedSize)
{
    // Too short for the two header fields: mDataSize stays as it was, and if no other sound chunk
    // sets it the file counts as one without audio.
    if (size < kSoundHeaderSize)
        return skip(size);
    UInt8 header[kSoundHeaderSize];
    if (mSource.readData(header, kSoundHeaderSize) != kNoError)
        return false;
    UInt32 offset = getChunkUInt32(header, kOrder);
    // The source now stands just after the 8 header bytes, and offset counts from there to the
    // first sound byte.
    UInt64 dataOffset = mSource.getPos() + offset;
    // Uses the stated size, not the one cut to the FORM, so a FORM size that is too small doesn't
    // shorten the sound: 1008 stated bytes with offset 0 give 1000. The sum is made in 64 bits so
    // that a huge offset can't wrap and pass the test.
    UInt64 dataSize =
        (UInt64(offset) + kSoundHeaderSize <= statedSize) ? statedSize - offset - kSoundHeaderSize : 0;
    // Sound data that the file doesn't hold can't be read: the size is cut to the file.
    UInt64 fileSize = mSource.getSize();
    mWalk.mDataOffset = dataOffset;
    mWalk.mDataSize = std::min<UInt64>(dataSize, (fileSize > dataOffset) ? fileSize - dataOffset : 0);
    // Only the 8 header bytes were read, so the rest of the body is skipped whatever the offset
    // was.
    return skip(size - kSoundHeaderSize);
}

// Asks the track's decoder for the duration and bit rate of the sound data found.
bool sCompleteTrack(CDataSource& source, const SAIFFChunkWalk& walk, CAudioTrackMediaInfo& track)
{
    std::unique_ptr<CAudioCodec> decoder = CAudioCodecRegistry::createDecoder(track.getCodecTypeID());
    if (!decoder)
        return false;
    SAIFFFileInfo fileInfo;
    fileInfo.mSource = &source;
    fileInfo.mDecompressionData = walk.mDecompressionData;
    fileInfo.mDataOffset = walk.mDataOffset;
    fileInfo.mDataSize = walk.mDataSize;
    decoder->setReadCallbacks(makeAIFFReadCallbacks(fileInfo));
    return decoder->updateTrackMediaInfo(&track, CAudioCodec::kUpdateDuration |
                                                     CAudioCodec::kUpdateBitRate) == kNoError;
}

} // namespace

bool identifyAIFFData(CDataSource& source, CFileMediaInfo& info, CMediaFileMetadata& metadata, bool& noAudio)
{
    noAudio = false;
    UInt8 header[kFileHeaderSize];
    UInt64 fileSize = source.getSize();
    if ((fileSize < kFileHeaderSize) || (source.setPos(0, 0) != kNoError) ||
        (source.readData(header, sizeof header) != kNoError) || (getChunkFourCC(header) != 'FORM'))
        return false;
    UInt32 formType = getChunkFourCC(header + 8);
    if ((formType != 'AIFF') && (formType != 'AIFC'))
        return false;

    // Added before the walk because the common chunk fills it in; it stays in the info even when
    // the answer is false.
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    // A FORM size past the end of the file is cut to the file.
    UInt32 formSize = getChunkUInt32(header + 4, kOrder);
    // The FORM size includes the 4-byte form type already read: a size of 46 leaves 42 bytes of
    // chunks. The file was checked to hold at least 12 bytes, so the second bound can't wrap.
    UInt64 left = std::min<UInt64>((formSize > 4) ? formSize - 4 : 0, fileSize - kFileHeaderSize);
    if (left <= kChunkHeaderSize) {
        noAudio = true;
        return false;
    }
    SAIFFChunkWalk walk;
    CChunkWalker walker(source, info, *track, walk);
    if (!walker.walk(left) || !walk.mHasCommonChunk)
        return false;
    if (walk.mDataSize == 0) {
        noAudio = true;
        return false;
    }
    if (!sCompleteTrack(source, walk, *track))
        return false;

    info.setFileTypeID('AIFF');
    // A layout for another number of channels than the sound data has would change how its frames are cut.
    if ((walk.mLayoutChannelMap != 0) && ((walk.mLayoutChannelMap & 0xFF) == track->getChannels())) {
        // The low byte of a map is its channel count, which is what the test compares. Until here
        // the track has the plain count from the common chunk.
        track->setChannelMap(walk.mLayoutChannelMap);
        track->setChannelMask(walk.mLayoutChannelMask);
    }
    // An extension shorter than its fixed part is ignored and the file is still accepted.
    if (walker.getBroadcastExtension().getLength() >= kBroadcastExtensionBodySize)
        parseBroadcastExtensionChunk(info, *track, walker.getBroadcastExtension());
    addAIFFChunkWalkMetadata(walk, *track, info, metadata);
    return true;
}

bool isAIFFFile(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata)
{
    if ((file == nullptr) || (info == nullptr) || (metadata == nullptr) ||
        (file->open(CFileX::kOpenModeRead) != kNoError))
        return false;
    CWAVEFileDataSource source(*file);
    bool noAudio = false;
    bool recognised = identifyAIFFData(source, *info, *metadata, noAudio);
    source.close();
    // Only missing sound data is reported; the other reasons for a false answer add no warning
    // here.
    if (noAudio)
        LogWarning(CString("AIFF Media File - Did not find any audio data in file ") + file->getName(),
                   CString());
    return recognised;
}
