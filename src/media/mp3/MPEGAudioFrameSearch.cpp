// Finding frame headers in an MPEG audio stream: the header word where the source stands, the next valid one,
// whether a frame starts a consistent run, and the next frame a read hands out past damage and frames of
// another kind.
#include "media/mp3/CMPEGAudioFrameScannerRecords.h"

#include <algorithm>
#include <limits>

using namespace mpegaudio;

namespace {

// Bytes that end an MPEG stream without being damage: an ID3v1 block or an APE tag after the last frame.
bool sIsTrailingTag(UInt32 word)
{
    return ((word >> 8) == 0x544147) || (word == 'APET');
}

} // namespace

ResultCode CMPEGAudioFrameScanner::SInternals::readHeader()
{
    clearHeader();
    mHeaderBuffer.clear();
    ResultCode result = read(&mHeaderBuffer);
    if (result != kNoError)
        return result;
    UInt32 got = mHeaderBuffer.getUsedByteCount();
    if (got < 4) {
        result = seek(1, -SInt64(got));
        return (result != kNoError) ? result : kEndOfDataError;
    }
    result = seek(1, -4);
    if (result != kNoError)
        return result;
    takeHeader(readBE32(static_cast<const UInt8*>(mHeaderBuffer.getBytes())));
    return kNoError;
}

ResultCode CMPEGAudioFrameScanner::SInternals::synchronise(UInt64 limit)
{
    // Between frames of an intact stream the header is right here: four bytes, not a block.
    if (getPosition() < limit) {
        ResultCode result = readHeader();
        if (result != kNoError)
            return result;
        if (isValidHeader(mHeader))
            return kNoError;
    }
    for (;;) {
        UInt64 start = getPosition();
        if (start >= limit)
            return kEndOfDataError;
        mSearchBuffer.clear();
        ResultCode result = read(&mSearchBuffer);
        if (result != kNoError)
            return result;
        UInt32 got = mSearchBuffer.getUsedByteCount();
        if (got < 4)
            return kEndOfDataError;
        const UInt8* bytes = static_cast<const UInt8*>(mSearchBuffer.getBytes());
        for (UInt32 i = 0; i + 4 <= got; i++) {
            if (start + i >= limit)
                return kEndOfDataError;
            UInt32 word = readBE32(bytes + i);
            if (isValidHeader(word)) {
                result = seekTo(start + i);
                if (result != kNoError)
                    return result;
                takeHeader(word);
                return kNoError;
            }
        }
        result = seekTo(start + got - 3);
        if (result != kNoError)
            return result;
    }
}

bool CMPEGAudioFrameScanner::SInternals::startsConsistentRun(UInt64 position, UInt32 header)
{
    UInt64 end = getAudioEnd();
    for (int next = 0; next < 2; next++) {
        position += getFrameLength(header);
        if (position + 4 > end)
            return true;
        if (seekTo(position) != kNoError)
            return false;
        mHeaderBuffer.clear();
        if ((read(&mHeaderBuffer) != kNoError) || (mHeaderBuffer.getUsedByteCount() < 4))
            return true;
        UInt32 word = readBE32(static_cast<const UInt8*>(mHeaderBuffer.getBytes()));
        if (sIsTrailingTag(word))
            return true;
        if (!isValidHeader(word) || (versionOf(word) != versionOf(header)) ||
            (layerOf(word) != layerOf(header)) || (sampleRateIndexOf(word) != sampleRateIndexOf(header)))
            return false;
        header = word;
    }
    return true;
}

bool CMPEGAudioFrameScanner::SInternals::holdsOnlyZeros(UInt64 from, UInt64 to)
{
    if (seekTo(from) != kNoError)
        return false;
    while (from < to) {
        mSearchBuffer.clear();
        if ((read(&mSearchBuffer) != kNoError) || (mSearchBuffer.getUsedByteCount() == 0))
            return false;
        const UInt8* bytes = static_cast<const UInt8*>(mSearchBuffer.getBytes());
        const UInt64 count = std::min<UInt64>(mSearchBuffer.getUsedByteCount(), to - from);
        if (std::any_of(bytes, bytes + count, [](UInt8 byte) { return byte != 0; }))
            return false;
        from += count;
    }
    return true;
}

ResultCode CMPEGAudioFrameScanner::SInternals::findNextAudioFrame(bool afterFrame)
{
    UInt64 expected = getPosition();
    for (;;) {
        ResultCode result = synchronise(std::numeric_limits<UInt64>::max());
        if (result != kNoError)
            return result;
        const UInt64 position = getPosition();
        const bool where = afterFrame && (position == expected);
        if ((mVBRHeaderID != 0) && (position == mVBRHeaderPosition)) {
            expected = position + mVBRHeaderLength;
            afterFrame = true;
            result = seekTo(expected);
        } else if (!matchesFirstFrame(mHeader) && !where) {
            result = seek(1, 1);
        } else if (!matchesFirstFrame(mHeader) ||
                   (afterFrame && !where && !holdsOnlyZeros(expected, position))) {
            // A frame of another kind right where one was due is passed over whole; a frame after
            // damage is lost whole.
            expected = position + getFrameLength(mHeader);
            afterFrame = true;
            result = seekTo(expected);
        } else {
            UInt32 header = mHeader;
            result = seekTo(position);
            if (result == kNoError) {
                takeHeader(header);
                return kNoError;
            }
        }
        if (result != kNoError)
            return result;
    }
}
