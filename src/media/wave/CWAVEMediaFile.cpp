/*
 * Finds the audio of a WAVE or Broadcast WAVE file and keeps decoding inside it. Opening walks the
 * chunks in file order up to 'data', leaving the audio's byte range and the 'fmt ' body in
 * mWAVEFileInfo, which the read callbacks of each codec are then built on. Binding an IMA ADPCM
 * track also sets mFrameLimit, against which later reads cut the decoded buffers.
 */
#include "media/wave/CWAVEMediaFile.h"

#include "media/codecs/CDVIIntelIMAADPCMAudioCodec.h"
#include "toolbox/Assertion.h"

#include <algorithm>
#include <vector>

CWAVEMediaFile::CWAVEMediaFile(const CFileX& file, const CFileMediaInfo& info)
    : CMediaFile(file, info), mSource(*this)
{
    mWAVEFileInfo.mSource = &mSource;
}

CWAVEMediaFile::~CWAVEMediaFile() = default;

ResultCode CWAVEMediaFile::prepareForRead()
{
    if (AssertFailIfNamed(mWriting, "prepareForRead"))
        return kParamError;
    ResultCode result = open(kOpenModeRead);
    if (result != kNoError)
        return result;
    UInt32 fileType = mFileMediaInfo.getFileTypeID();
    if ((fileType != 'WAVE') && (fileType != 'BWF '))
        return kParamError;

    UInt8 header[12];
    if ((result = readData(header, sizeof header)) != kNoError)
        return result;
    UInt64 fileSize = getSize();
    // The walk has no end test of its own: without a 'data' chunk it stops when reading a chunk
    // header or moving past a body fails, and that code is returned.
    for (;;) {
        UInt8 chunk[8];
        if ((result = readData(chunk, sizeof chunk)) != kNoError)
            return result;
        UInt32 chunkID =
            (UInt32(chunk[0]) << 24) | (UInt32(chunk[1]) << 16) | (UInt32(chunk[2]) << 8) | chunk[3];
        UInt32 size =
            UInt32(chunk[4]) | (UInt32(chunk[5]) << 8) | (UInt32(chunk[6]) << 16) | (UInt32(chunk[7]) << 24);
        if (chunkID == 'data') {
            // As identification did: a file cut short keeps the audio it still holds.
            UInt64 position = getPos();
            mWAVEFileInfo.mDataOffset = position;
            // With 1000 bytes declared at offset 44 of a 544-byte file, the size becomes 500.
            mWAVEFileInfo.mDataSize = std::min<UInt64>(size, (fileSize > position) ? fileSize - position : 0);
            break;
        }
        // The codec's cookie. Identification took no body longer than the largest extra size allows.
        constexpr UInt32 kLongestFormatBody = 18 + 0xFFFF;
        // A longer 'fmt ' is skipped like an unknown chunk, so a damaged size can't cause a huge
        // allocation.
        if ((chunkID == 'fmt ') && (size <= kLongestFormatBody)) {
            std::vector<UInt8> body(size);
            if ((size != 0) && ((result = readData(body.data(), size)) != kNoError))
                return result;
            mWAVEFileInfo.mFormatBody = CData(body.data(), size);
            if ((result = setPos(1, SInt64(size & 1))) != kNoError)
                return result;
            continue;
        }
        // Bodies are padded to even length: a size of 5 moves 6 bytes. Widening to 64 bits first
        // keeps sizes of 2 GiB and more positive.
        if ((result = setPos(1, SInt64(size) + (size & 1))) != kNoError)
            return result;
    }
    return CMediaFile::prepareForRead();
}

ResultCode CWAVEMediaFile::prepareForRead(UInt32 track, CAudioCodec* codec)
{
    codec->setReadCallbacks(makeWAVEReadCallbacks(mWAVEFileInfo));
    // Identification took the track's length from the 'fact' chunk where it ends the last block early.
    const CAudioTrackMediaInfo* info = mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track);
    if ((info != nullptr) && (info->getCodecTypeID() == kDVIIntelIMAADPCMCodecID))
        mFrameLimit = UInt64(std::max<SInt64>(info->getDuration().getSampleCount(), 0));
    return kNoError;
}

ResultCode CWAVEMediaFile::readAudioData(UInt32 track, CAudioCodec* codec, CAudioData* data,
                                         const SAudioReadPosition& position)
{
    ResultCode result = CMediaFile::readAudioData(track, codec, data, position);
    if ((result != kNoError) || (mFrameLimit == std::numeric_limits<UInt64>::max()))
        return result;
    // The decoder stamps each buffer with the frame it starts at.
    UInt64 start = UInt64(std::max<SInt64>(data->getSampleCount(), 0));
    if (start >= mFrameLimit) {
        data->clear();
        return kEndOfDataError;
    }
    UInt32 frames = data->getFrameCount();
    // With a limit of 1000, a buffer of 505 frames starting at 505 keeps 495. The frame size is
    // taken before the counts change, as it is derived from them.
    if ((frames > 0) && (start + frames > mFrameLimit)) {
        UInt32 frameSize = data->getUsedByteCount() / frames;
        UInt32 kept = UInt32(mFrameLimit - start);
        data->setFrameCount(kept);
        data->setPacketCount(kept);
        data->setUsedByteCount(kept * frameSize);
    }
    return kNoError;
}
