/*
 * Recognises RIFF/WAVE data and reads what it holds in one pass over its chunks. isWAVEFile()
 * opens a file and hands it to identifyWAVEData(), which runs CChunkWalker from offset 12 towards
 * the end. The walker sets some values in the file info at once and collects the rest in an
 * SWAVEChunkWalk, because chunks may come in different orders while loops, cue points and regions
 * need the track's rate and duration. After the walk the decoder gives the duration, the 'fact'
 * count may correct it, and the collected chunks become metadata, in that order.
 */
#include "media/wave/WAVEChunkWalk.h"

#include "framework/CFileX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/codecs/CDVIIntelIMAADPCMAudioCodec.h"
#include "media/files/ChunkBytes.h"
#include "media/files/ChunkSourceReading.h"
#include "media/wave/WAVEDataSources.h"
#include "media/wave/WAVEFormatChunk.h"
#include "media/wave/WAVEInfoMetadata.h"
#include "tags/bwf/BroadcastExtension.h"
#include "toolbox/CLogFile.h"

#include <algorithm>

namespace {

constexpr UInt32 kFileHeaderSize = 40;
constexpr UInt32 kChunkHeaderSize = 8;
constexpr UInt32 kFirstChunkOffset = 12;
constexpr UInt32 kCuePointSize = 24;
constexpr UInt32 kSamplerHeaderSize = 36;
constexpr UInt32 kSampleLoopCountOffset = 28;
constexpr UInt32 kSampleLoopSize = 24;
constexpr UInt32 kTextHeaderSize = 20;
constexpr EChunkByteOrder kOrder = EChunkByteOrder::kLittleEndian;

// Text that ends at its first zero byte or at the end of its bytes.
CString sText(const UInt8* bytes, UInt32 count)
{
    return (count == 0) ? CString()
                        : CString::withUTF8OrFallback(bytes, count, CString::kEncodingWindowsLatin1);
}

// The bytes at offset reversed in place: the 64-bit numbers that the tag parsers take big-endian.
void sReverse(CData& data, UInt32 offset, UInt32 count)
{
    // The callers make sure the range lies inside the data: 'umid', for one, is reversed at bytes
    // 16 to 23 only when it has at least 24.
    UInt8* bytes = static_cast<UInt8*>(data.getMutableBytePtr()) + offset;
    std::reverse(bytes, bytes + count);
}

// A walker serves one pass over one source: its members remember what has already been read, and
// the four objects it refers to have to outlive it.
class CChunkWalker
{
public:
    CChunkWalker(CDataSource& source, CFileMediaInfo& info, CAudioTrackMediaInfo& track, SWAVEChunkWalk& walk)
        : mSource(source), mInfo(info), mTrack(track), mWalk(walk)
    {
    }

    // False for a read or seek error or a format the program can't read.
    bool walk();

private:
    [[nodiscard]] bool readBody(UInt32 size, CData& body);
    [[nodiscard]] bool skip(UInt64 count);
    [[nodiscard]] bool handleChunk(UInt32 chunkID, UInt32 size);
    void readList(const CData& body);
    void readInfoItem(UInt32 itemID, const UInt8* text, UInt32 size);
    void readAssociatedData(UInt32 itemID, const UInt8* body, UInt32 size);
    void readCuePoints(const CData& body);
    void readSampler(const CData& body);

    CDataSource& mSource;
    CFileMediaInfo& mInfo;
    CAudioTrackMediaInfo& mTrack;
    SWAVEChunkWalk& mWalk;
    // Handed to readTagChunk() with each tag chunk, so that what was read from earlier ones is
    // known there.
    STagChunksRead mTagsRead;
    // A file holding two INFO lists is read by its first, as one holding two ID3 tags is.
    bool mInfoListRead = false;
};

bool CChunkWalker::readBody(UInt32 size, CData& body)
{
    return readChunkBody(mSource, size, body);
}

bool CChunkWalker::skip(UInt64 count)
{
    return skipChunkBody(mSource, count);
}

bool CChunkWalker::walk()
{
    UInt64 size = mSource.getSize();
    if ((size < kFileHeaderSize) || (mSource.setPos(0, kFirstChunkOffset) != kNoError))
        return false;
    // The RIFF size is not consulted: writers that never patched it, or patched it wrong, leave the chunks
    // readable to the end of the file.
    UInt64 left = size - kFirstChunkOffset;
    while (left >= kChunkHeaderSize) {
        UInt8 header[kChunkHeaderSize];
        if (mSource.readData(header, kChunkHeaderSize) != kNoError)
            return false;
        UInt32 chunkID = getChunkFourCC(header);
        // A chunk that claims more than the file holds is cut to the end of the file.
        UInt32 bodySize =
            UInt32(std::min<UInt64>(getChunkUInt32(header + 4, kOrder), left - kChunkHeaderSize));
        // handleChunk() has to consume exactly bodySize bytes, whatever it makes of them: the next
        // header is read from where it leaves the source.
        if (!handleChunk(chunkID, bodySize))
            return false;
        left -= kChunkHeaderSize + bodySize;
        UInt32 pad = bodySize & 1;
        // A file that ends in an odd chunk without its pad byte is still complete: 13 bytes left
        // and a body of 5 leave 0 here, and the walk ends with success.
        if (left < pad)
            break;
        if (!skip(pad))
            return false;
        left -= pad;
    }
    return true;
}

bool CChunkWalker::handleChunk(UInt32 chunkID, UInt32 size)
{
    CData body;
    switch (chunkID) {
    case 'fmt ':
        if (!readBody(size, body))
            return false;
        // Zero bits stand for a format that can't be read, which ends the walk. The body is kept
        // because the decoder and the IMA ADPCM block layout are given it later.
        mWalk.mFormatBits = readWAVEFormatChunk(body, mTrack);
        mWalk.mFormatBody = body;
        return mWalk.mFormatBits != 0;
    case 'data':
        // The source now stands at the first audio byte. The audio itself is not read in the walk;
        // its place and its size, cut to the file's end, are noted for the decoder.
        mWalk.mDataOffset = mSource.getPos();
        mWalk.mDataSize = size;
        return skip(size);
    case 'LIST':
    case 'list':
        if (!readBody(size, body))
            return false;
        readList(body);
        return true;
    case 'cue ':
        if (!readBody(size, body))
            return false;
        readCuePoints(body);
        return true;
    case 'smpl':
        if (!readBody(size, body))
            return false;
        readSampler(body);
        return true;
    case 'bext':
    case 'BEXT':
        return readBody(size, mWalk.mBroadcastExtension);
    case 'regn':
        return readBody(size, mWalk.mProToolsRegions);
    case 'w64m':
        // Set even for an empty 'w64m' chunk, and with it set the cue points are not turned into
        // markers or regions.
        mWalk.mHasWave64Markers = true;
        return readBody(size, mWalk.mWave64Markers);
    case 'ID3 ':
    case 'id3 ':
    case 'SNDM':
    case 'anno':
    case 'ANNO':
        return readTagChunk(mSource, chunkID, size, mInfo, CString::kEncodingWindowsLatin1, mTagsRead);
    case 'umid':
        if (size < 24)
            return skip(size);
        if (!readBody(size, body))
            return false;
        sReverse(body, 16, 8);
        mInfo.setData('umid', body);
        return true;
    case 'minf':
        if (size < 16)
            return skip(size);
        if (!readBody(size, body))
            return false;
        // Two 64-bit numbers, each reversed by itself: reversing all 16 bytes at once would also
        // make them change places.
        sReverse(body, 0, 8);
        sReverse(body, 8, 8);
        mInfo.setData('minf', body);
        return true;
    case 'omfi':
        if (!readBody(size, body))
            return false;
        mInfo.setData('omfi', body);
        return true;
    case 'r64m':
        return readBody(size, body);
    case 'fact':
        // The first 'fact' chunk of four bytes or more counts; later ones are skipped.
        if ((size < 4) || mWalk.mHasFact)
            return skip(size);
        if (!readBody(size, body))
            return false;
        mWalk.mHasFact = true;
        mWalk.mFactFrames = getChunkUInt32(static_cast<const UInt8*>(body.getBytePtr()), kOrder);
        return true;
    // Chunks from which nothing is taken, named here so that they don't reach the log as unknown.
    case 'filr':
    case 'elmo':
    case 'elm1':
    case 'FLLR':
    case 'JUNK':
    case 'LEVL':
    case 'ovwf':
    case 'plst':
    case 'SMED':
        return skip(size);
    default:
        logMessage(CString("WAVE Media File - Unknown chunk: ") + CString::forOSType(chunkID, true));
        return skip(size);
    }
}

// A damaged list doesn't make the file unreadable: an item that claims more than the list holds
// ends the reading, and the items before it are kept.
void CChunkWalker::readList(const CData& body)
{
    UInt32 size = body.getLength();
    if (size < 4)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());
    UInt32 listType = getChunkFourCC(bytes);
    if ((listType != 'INFO') && (listType != 'adtl'))
        return;
    if (listType == 'INFO') {
        if (mInfoListRead)
            return;
        mInfoListRead = true;
    }

    UInt32 offset = 4;
    // offset must never pass size, or this unsigned subtraction would wrap. An item header with no
    // byte after it ends the list.
    while (size - offset > kChunkHeaderSize) {
        UInt32 itemID = getChunkFourCC(bytes + offset);
        UInt32 itemSize = getChunkUInt32(bytes + offset + 4, kOrder);
        offset += kChunkHeaderSize;
        if (itemSize > size - offset)
            break;
        if (listType == 'INFO')
            readInfoItem(itemID, bytes + offset, itemSize);
        else
            readAssociatedData(itemID, bytes + offset, itemSize);
        offset += itemSize;
        // The pad byte of an odd item; a list that ends without it ends here.
        if ((itemSize & 1) != 0) {
            // In a list of 17 bytes (4 of type, 8 of item header, 5 of text) offset is 17 here.
            // Stepping on to 18 would make size - offset 4294967295 and send the loop past the end
            // of the body.
            if (offset == size)
                break;
            offset++;
        }
    }
}

void CChunkWalker::readInfoItem(UInt32 itemID, const UInt8* text, UInt32 size)
{
    if (isWAVEInfoItemID(itemID))
        mInfo.setString(itemID, sText(text, size));
}

// A 'labl' body is a cue ID and then text. An 'ltxt' body is a cue ID, a length in samples and a
// purpose, then eight bytes that are passed over, with text from byte 20. Nothing is matched with
// cue points yet, so the list may stand before or after the 'cue ' chunk.
void CChunkWalker::readAssociatedData(UInt32 itemID, const UInt8* body, UInt32 size)
{
    if ((itemID == 'labl') && (size >= 4))
        mWalk.mLabels.push_back({getChunkUInt32(body, kOrder), sText(body + 4, size - 4)});
    else if ((itemID == 'ltxt') && (size >= kTextHeaderSize))
        mWalk.mTexts.push_back({getChunkUInt32(body, kOrder), getChunkUInt32(body + 4, kOrder),
                                getChunkFourCC(body + 8),
                                sText(body + kTextHeaderSize, size - kTextHeaderSize)});
}

void CChunkWalker::readCuePoints(const CData& body)
{
    UInt32 size = body.getLength();
    if (size < 4)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());
    // The smaller of the count claimed and the records present: a body of 52 bytes holds (52 - 4)
    // / 24 = 2, even if its count says 5.
    UInt32 count = std::min(getChunkUInt32(bytes, kOrder), (size - 4) / kCuePointSize);
    // A later 'cue ' chunk replaces an earlier one.
    mWalk.mCuePoints.clear();
    for (UInt32 i = 0; i < count; i++) {
        const UInt8* record = bytes + 4 + i * kCuePointSize;
        // Only the first and last of the record's six 32-bit numbers are kept, the ID and the
        // sample offset.
        mWalk.mCuePoints.push_back({getChunkUInt32(record, kOrder), getChunkUInt32(record + 20, kOrder)});
    }
}

// Unlike cue points, the loops of several 'smpl' chunks add up.
void CChunkWalker::readSampler(const CData& body)
{
    UInt32 size = body.getLength();
    if (size < kSamplerHeaderSize)
        return;
    const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());
    UInt32 count = std::min(getChunkUInt32(bytes + kSampleLoopCountOffset, kOrder),
                            (size - kSamplerHeaderSize) / kSampleLoopSize);
    for (UInt32 i = 0; i < count; i++) {
        const UInt8* record = bytes + kSamplerHeaderSize + i * kSampleLoopSize;
        mWalk.mLoops.push_back({getChunkUInt32(record, kOrder), getChunkUInt32(record + 4, kOrder),
                                getChunkUInt32(record + 8, kOrder), getChunkUInt32(record + 12, kOrder),
                                getChunkUInt32(record + 20, kOrder)});
    }
}

// Asks the track's decoder for the duration and bit rate of the data found.
bool sCompleteTrack(CDataSource& source, const SWAVEChunkWalk& walk, CAudioTrackMediaInfo& track)
{
    // Without a decoder for the codec the file is refused, even though its format chunk was
    // understood.
    std::unique_ptr<CAudioCodec> decoder = CAudioCodecRegistry::createDecoder(track.getCodecTypeID());
    if (!decoder)
        return false;
    SWAVEFileInfo fileInfo;
    fileInfo.mSource = &source;
    fileInfo.mDataOffset = walk.mDataOffset;
    fileInfo.mDataSize = walk.mDataSize;
    fileInfo.mFormatBody = walk.mFormatBody;
    decoder->setReadCallbacks(makeWAVEReadCallbacks(fileInfo));
    return decoder->updateTrackMediaInfo(&track, CAudioCodec::kUpdateDuration |
                                                     CAudioCodec::kUpdateBitRate) == kNoError;
}

// IMA ADPCM blocks are whole, the last one padded after the audio: the 'fact' chunk counts the frames
// that are audio. A count the blocks don't end with (more than they hold, or short of the last block) is
// no count of these blocks, and the blocks' own length stands.
void sTakeFactFrames(const SWAVEChunkWalk& walk, CAudioTrackMediaInfo& track)
{
    if (!walk.mHasFact || (walk.mFactFrames == 0) || (track.getCodecTypeID() != kDVIIntelIMAADPCMCodecID))
        return;
    SIMAADPCMBlockLayout layout;
    if (!readIMAADPCMBlockLayout(walk.mFormatBody, track.getChannels(), layout))
        return;
    SInt64 blockFrames = track.getDuration().getSampleCount();
    SInt64 factFrames = walk.mFactFrames;
    // With 505 frames a block, ten blocks hold 5050. Counts from 4546 to 5050 end inside the last
    // block and are taken; 4545 + 505 is 5050, so 4545 would leave that block without audio and is
    // refused, as is 5051.
    if ((factFrames > blockFrames) || (factFrames + SInt64(layout.mFramesPerBlock) <= blockFrames))
        return;
    track.getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, factFrames, track.getSampleRate());
}

} // namespace

bool identifyWAVEData(CDataSource& source, CFileMediaInfo& info, CMediaFileMetadata& metadata)
{
    UInt8 header[12];
    if ((source.getSize() < kFileHeaderSize) || (source.setPos(0, 0) != kNoError) ||
        (source.readData(header, sizeof header) != kNoError) || (getChunkFourCC(header) != 'RIFF') ||
        (getChunkFourCC(header + 8) != 'WAVE'))
        return false;

    // Added before the walk because the 'fmt ' chunk is read straight into it; it stays in info
    // also when the data is then refused.
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    SWAVEChunkWalk walk;
    if (!CChunkWalker(source, info, *track, walk).walk())
        return false;
    // mFormatBits is still 0 when the walk met no 'fmt ' chunk, and an empty 'data' chunk counts
    // as none.
    if ((walk.mFormatBits == 0) || (walk.mDataSize == 0) || !sCompleteTrack(source, walk, *track))
        return false;
    sTakeFactFrames(walk, *track);
    // Audio of fewer bytes than one frame is no frame at all: the file is read as one of 0 frames.
    if (track->getDuration().getSampleCount() <= 0)
        LogWarning(CString("The 'data' chunk holds ") + CString(walk.mDataSize) +
                       CString(" bytes, less than one frame: the file is read as holding no audio"),
                   CString("reading WAVE data chunk"));

    UInt32 fileType = 'WAVE';
    // A shorter 'bext' body is not parsed, and the file stays a plain 'WAVE'.
    if (walk.mBroadcastExtension.getLength() >= kBroadcastExtensionBodySize) {
        // The parser takes the time reference big-endian; the version goes along with it.
        CData body = walk.mBroadcastExtension;
        sReverse(body, kBroadcastExtensionTimeReferenceOffset, 8);
        sReverse(body, kBroadcastExtensionVersionOffset, 2);
        fileType = 'BWF ';
        parseBroadcastExtensionChunk(info, *track, body);
    }
    // Comes after the duration is final, because regions that cover the whole file are found by
    // comparing with it, and after 'bext', because a 'regn' record gives the time reference only
    // where none is set.
    addWAVEChunkWalkMetadata(walk, *track, info, metadata);
    info.setFileTypeID(fileType);
    return true;
}

bool isWAVEFile(CFileX* file, CFileMediaInfo* info, CMediaFileMetadata* metadata)
{
    if ((file == nullptr) || (info == nullptr) || (metadata == nullptr) ||
        (file->open(CFileX::kOpenModeRead) != kNoError))
        return false;
    CWAVEFileDataSource source(*file);
    bool recognised = identifyWAVEData(source, *info, *metadata);
    // Closed whether or not the data was recognised; what was read remains in info and metadata.
    source.close();
    return recognised;
}
