// Finding frame headers in an MPEG audio stream: the header word where the source stands, the next valid one,
// whether a frame starts a consistent run, and the next frame a read hands out past damage and frames of
// another kind.
#include "media/mp3/CMPEGAudioFrameScannerRecords.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

using namespace mpegaudio;

namespace {

// Bytes that end an MPEG stream without being damage: an ID3v1 block or an APE tag after the last frame.
bool sIsTrailingTag(UInt32 word)
{
    return ((word >> 8) == 0x544147) || (word == 'APET');
}

// The search for the first frame reads the source in blocks that grow from the size of the search between
// frames up to this: a stream that starts at once costs no more than one small block, and one that starts
// far in reads each byte once, in few reads.
constexpr UInt32 kLargestStreamSearchBlock = 64 * 1024;

bool sSameKind(UInt32 word, UInt32 header)
{
    return CMPEGAudioFrameScanner::isValidHeader(word) && (versionOf(word) == versionOf(header)) &&
           (layerOf(word) == layerOf(header)) && (sampleRateIndexOf(word) == sampleRateIndexOf(header));
}

// Whether the bytes of a block already held tell that the frame whose header is at `at` of them starts no
// stream: the place of the frame after it lies in them and holds no header of its kind, no trailing tag and
// not the end of the stream (at `end`, `position` being the frame's), and (with `vbr`) the places a VBR
// header's identifier would take hold none. Where the bytes can't tell, the source is asked.
bool sRuledOutInBlock(const UInt8* bytes, size_t count, size_t at, UInt32 header, UInt64 position, UInt64 end,
                      bool vbr)
{
    const UInt32 length = CMPEGAudioFrameScanner::getFrameLength(header);
    const size_t next = at + length;
    if ((position + length + 4 > end) || (next + 4 > count))
        return false;
    const UInt32 word = readBE32(bytes + next);
    if (sIsTrailingTag(word) || sSameKind(word, header))
        return false;
    if (!vbr || (layerOf(header) != 1))
        return true;
    // After the side information of each version and channel count ("Xing" or "Info"), or 32 bytes after the
    // header ("VBRI").
    for (const size_t offset : {4 + 9, 4 + 17, 4 + 32}) {
        if (at + offset + 4 > count)
            return false;
        const UInt32 id = readBE32(bytes + at + offset);
        if ((id == 'Xing') || (id == 'Info') || (id == 'VBRI'))
            return false;
    }
    return true;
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

ResultCode CMPEGAudioFrameScanner::SInternals::findStreamStart(UInt64 from, UInt64 limit, bool first,
                                                               UInt64& found, bool& afterOtherBytes)
{
    afterOtherBytes = false;
    // The frames' end, as the run tells it; the search goes on to the source's.
    const UInt64 audioEnd = getAudioEnd(), end = getLength();
    std::vector<UInt8> storage;
    UInt32 blockSize = kSearchBlockSize;
    UInt64 start = from;
    for (;;) {
        if ((start >= end) || (start >= limit) || (end - start < 4))
            return kEndOfDataError;
        // No further than a header beginning before the limit reaches.
        storage.resize(size_t(std::min<UInt64>({blockSize, end - start, limit - start + 3})));
        CAudioData block(storage.data(), UInt32(storage.size()), 0, 0, 0);
        ResultCode result = seekTo(start);
        if (result == kNoError)
            result = read(&block);
        if (result != kNoError)
            return result;
        const UInt32 got = block.getUsedByteCount();
        if (got < 4)
            return kEndOfDataError;
        const UInt8* bytes = static_cast<const UInt8*>(block.getBytes());
        for (UInt32 i = 0; (i + 4 <= got) && (start + i < limit); i++) {
            const UInt32 word = readBE32(bytes + i);
            if (isValidHeader(word) && !sRuledOutInBlock(bytes, got, i, word, start + i, audioEnd, first) &&
                (startsConsistentRun(start + i, word) ||
                 (first && (holdsVBRHeader(start + i, word) || startsRunPastDamage(start + i, word))))) {
                takeHeader(word);
                found = start + i;
                return kNoError;
            }
            afterOtherBytes = afterOtherBytes || (bytes[i] != 0);
        }
        // The last three bytes start the next block: a header may begin in them.
        start += got - 3;
        blockSize = std::min(blockSize * 2, kLargestStreamSearchBlock);
    }
}

UInt64 CMPEGAudioFrameScanner::SInternals::passTags(UInt64 position)
{
    constexpr UInt64 kID3v1Length = 128, kID3v2HeaderLength = 10;
    const UInt64 end = getLength();
    for (;;) {
        UInt8 bytes[kID3v2HeaderLength] = {};
        CAudioData buffer(bytes, sizeof(bytes), 0, 0, 0);
        if ((position >= end) || (seekTo(position) != kNoError) || (read(&buffer) != kNoError))
            return position;
        const UInt64 got = buffer.getUsedByteCount();
        UInt64 length = 0;
        if ((got >= 3) && (std::memcmp(bytes, "TAG", 3) == 0)) {
            length = kID3v1Length;
        } else if ((got == kID3v2HeaderLength) && (std::memcmp(bytes, "ID3", 3) == 0) && (bytes[3] != 0xFF) &&
                   (bytes[4] != 0xFF) && ((bytes[6] | bytes[7] | bytes[8] | bytes[9]) < 0x80)) {
            // Its size leaves out the header, and the footer that a flag says follows.
            const UInt64 size =
                (UInt64(bytes[6]) << 21) | (UInt64(bytes[7]) << 14) | (UInt64(bytes[8]) << 7) | bytes[9];
            length = kID3v2HeaderLength + size + (((bytes[5] & 0x10) != 0) ? kID3v2HeaderLength : 0);
        }
        // A tag that would run past the end is none: its bytes are damage.
        if ((length == 0) || (length > end - position))
            return position;
        position += length;
    }
}

bool CMPEGAudioFrameScanner::SInternals::startsRunPastDamage(UInt64 position, UInt32 header)
{
    const UInt64 end = getAudioEnd();
    const UInt64 second = position + getFrameLength(header);
    if ((second + 4 > end) || (seekTo(second) != kNoError) || (readHeader() != kNoError) ||
        !sSameKind(mHeader, header))
        return false;
    const UInt64 damage = second + getFrameLength(mHeader);
    if ((damage + 4 > end) || (seekTo(damage) != kNoError))
        return false;
    // The walk from the damage on, as findNextAudioFrame goes: headers of another kind are passed over, and
    // the first of the kind is lost with the damage, unless only zeros lie before it.
    for (;;) {
        if (synchronise(end) != kNoError)
            return false;
        const UInt64 found = getPosition();
        const UInt32 word = mHeader;
        if (!sSameKind(word, header)) {
            if (seekTo(found + 1) != kNoError)
                return false;
            continue;
        }
        if (holdsOnlyZeros(damage, found))
            return startsConsistentRun(found, word);
        const UInt64 after = found + getFrameLength(word);
        return (after + 4 <= end) && (seekTo(after) == kNoError) && (readHeader() == kNoError) &&
               sSameKind(mHeader, header) && startsConsistentRun(after, mHeader);
    }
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

bool CMPEGAudioFrameScanner::SInternals::startsPartOfAnotherKind(UInt64 position)
{
    const UInt32 first = mHeader;
    // A part appended lies past the end the first part's VBR header states: the source's end bounds it.
    const UInt64 end = getLength();
    UInt32 header = first;
    bool starts = true;
    for (int next = 0; starts && (next < 2); next++) {
        position += getFrameLength(header);
        starts = (position + 4 <= end) && (seekTo(position) == kNoError) && (readHeader() == kNoError) &&
                 sSameKind(mHeader, header) && (isSingleChannel(mHeader) == isSingleChannel(header));
        header = mHeader;
    }
    takeHeader(first);
    return starts;
}

UInt64 CMPEGAudioFrameScanner::SInternals::countPartSamples(UInt64 position)
{
    const UInt64 end = getLength();
    // The samples at each version's rate, brought to the first frame's rate once.
    UInt64 samplesAt[4][4] = {};
    UInt64 expected = position;
    ResultCode result = seekTo(position);
    while ((result == kNoError) && (synchronise(end) == kNoError)) {
        const UInt64 at = getPosition();
        const UInt32 header = mHeader;
        if ((at != expected) && !startsPartOfAnotherKind(at)) {
            // A header in damage.
            result = seekTo(at + 1);
            continue;
        }
        samplesAt[versionOf(header)][sampleRateIndexOf(header)] +=
            kSamplesPerFrame[isMPEG1(versionOf(header)) ? 1 : 0][layerOf(header)];
        expected = at + getFrameLength(header);
        result = seekTo(expected);
    }
    const UInt64 rate = kSampleRates[mFirstVersionIndex][mFirstSampleRateIndex];
    UInt64 samples = 0;
    for (UInt32 version = 0; version < 4; version++)
        for (UInt32 index = 0; index < 4; index++)
            if (samplesAt[version][index] != 0)
                samples += UInt64((unsigned __int128)(samplesAt[version][index]) * rate /
                                  kSampleRates[version][index]);
    return samples;
}

ResultCode CMPEGAudioFrameScanner::SInternals::findNextAudioFrame(bool afterFrame)
{
    mMetPartOfAnotherKind = false;
    UInt64 expected = getPosition();
    for (;;) {
        ResultCode result = synchronise(std::numeric_limits<UInt64>::max());
        if (result != kNoError)
            return result;
        const UInt64 position = getPosition();
        const bool where = afterFrame && (position == expected);
        // Frames of one channel in a stream of two, or of two in a stream of one, play on, whether a passage
        // or a file joined by `cat` (the decoder plays one channel on both, or mixes two into one, as ffmpeg
        // does); frames of another rate begin a part the file's rate can't hold.
        const bool ownPart = !matchesFirstFrame(mHeader);
        if (ownPart && startsPartOfAnotherKind(position)) {
            // The stream's audio ends where a part of another rate or other channels begins: the file's
            // rate and channels are the first frame's.
            mPartOfAnotherKind = position;
            mMetPartOfAnotherKind = true;
            return kEndOfDataError;
        }
        if ((mVBRHeaderID != 0) && (position == mVBRHeaderPosition)) {
            expected = position + mVBRHeaderLength;
            afterFrame = true;
            result = seekTo(expected);
        } else if (!matchesFirstFrame(mHeader) && !where) {
            result = seekTo(position + 1);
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
