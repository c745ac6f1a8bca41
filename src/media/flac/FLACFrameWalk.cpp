#include "media/flac/FLACFrameWalk.h"

#include "media/flac/FLACFrameTimeline.h"
#include "media/flac/FLACStreamEnd.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// CRC-16 of FLAC frames: x^16 + x^15 + x^2 + 1, from 0, not reflected. A frame's bytes with its CRC-16
// after them give 0. Walking a stream's frames runs it over every byte, eight at a time: table k holds what a
// byte gives followed by k bytes of 0, and the register's two bytes go into the first two of the eight.
constexpr std::array<std::array<UInt16, 256>, 8> kCRC16Tables = [] {
    std::array<std::array<UInt16, 256>, 8> tables{};
    for (UInt32 byte = 0; byte < 256; byte++) {
        UInt16 crc = UInt16(byte << 8);
        for (int bit = 0; bit < 8; bit++)
            crc = UInt16(((crc & 0x8000) != 0) ? (crc << 1) ^ 0x8005 : crc << 1);
        tables[0][byte] = crc;
    }
    for (size_t k = 1; k < tables.size(); k++)
        for (UInt32 byte = 0; byte < 256; byte++) {
            const UInt16 before = tables[k - 1][byte];
            tables[k][byte] = UInt16((before << 8) ^ tables[0][before >> 8]);
        }
    return tables;
}();

UInt16 sCRC16(UInt16 crc, const UInt8* bytes, size_t count)
{
    const auto& t = kCRC16Tables;
    for (; count >= 8; bytes += 8, count -= 8)
        crc = UInt16(t[7][bytes[0] ^ (crc >> 8)] ^ t[6][bytes[1] ^ (crc & 0xFF)] ^ t[5][bytes[2]] ^
                     t[4][bytes[3]] ^ t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]]);
    for (; count > 0; bytes++, count--)
        crc = UInt16((crc << 8) ^ t[0][(crc >> 8) ^ *bytes]);
    return crc;
}

} // namespace

bool isFLACFrameSync(const UInt8 bytes[2])
{
    return (bytes[0] == 0xFF) && ((bytes[1] & 0xFE) == 0xF8);
}

std::optional<UInt64> findFLACFrameEnd(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 offset,
                                       const SFLACFrameBounds& bounds)
{
    UInt8 head[16] = {};
    if (offset >= streamLength)
        return std::nullopt;
    const UInt32 headBytes = UInt32(std::min<UInt64>(sizeof(head), streamLength - offset));
    if (!readAt(offset, head, headBytes))
        return std::nullopt;
    std::optional<SFLACFrameHeader> header = readFLACFrameHeader(std::span<const UInt8>(head, headBytes));
    if (!header)
        return std::nullopt;
    // No frame is longer than twice its samples stored verbatim (a side channel takes a bit more) with
    // every header, nor than STREAMINFO's greatest frame where that says more.
    const UInt64 channels = (header->mChannels != 0) ? header->mChannels : bounds.mChannels;
    const UInt64 bits = (header->mBits != 0) ? header->mBits : bounds.mBits;
    const UInt64 verbatim = UInt64(header->mBlockSize) * channels * (bits + 1) / 8 + channels * 8 + 32;
    const UInt64 longest = std::max<UInt64>(2 * verbatim, bounds.mMaxFrameSize);
    // With room for the next frame's header; read a piece at a time, as far as the frame goes.
    const size_t size = size_t(std::min<UInt64>(streamLength - offset, longest + 16));
    constexpr size_t kPiece = 65536;
    // Room for the pieces a frame of any usual length takes, so that they are not moved as they come.
    std::vector<UInt8> bytes;
    bytes.reserve(std::min(size, kPiece));
    auto load = [&](size_t needed) {
        while ((bytes.size() < std::min(needed, size))) {
            // Pieces grow with the frame: most frames end within the first.
            const size_t from = bytes.size(),
                         count = std::min({std::max<size_t>(from, 8192), kPiece, size - from});
            bytes.resize(from + count);
            if (!readAt(offset + from, bytes.data() + from, UInt32(count)))
                return false;
        }
        return true;
    };
    const UInt64 nextNumber = header->mNumber + (header->mVariableBlocks ? header->mBlockSize : 1);
    // Whether header-shaped bytes were passed over: after them, only a right CRC-16 ends the frame.
    bool shapesPassed = false;
    // Where the first header with the next number stands, ending the frame if it was damaged inside. Audio
    // may hold bytes shaped as that very header: a later header the CRC-16 ends at is the frame's end.
    std::optional<UInt64> damagedEnd;
    // Whether the frame's own header stood again before any header of the next number: bytes that only
    // begin as the frame does (a copy of its header before the real frame) end nowhere but where the
    // CRC-16 says, and audio may hold a copy of that header too.
    bool ownCopy = false;
    // The header and its CRC-8 come before any next header; the CRC-16 runs over the bytes up to crcEnd,
    // and is brought up to each place a sync code stands.
    if (size < header->mLength + 2)
        return std::nullopt;
    UInt16 crc = 0;
    size_t crcEnd = 0;
    for (size_t end = header->mLength + 2;;) {
        if (end >= size) {
            if (!load(size))
                return std::nullopt;
            crc = sCRC16(crc, bytes.data() + crcEnd, size - crcEnd);
            if ((crc == 0) && (offset + size == streamLength))
                return streamLength;
            return damagedEnd;
        }
        if (!load(end + 17))
            return std::nullopt;
        const auto* sync =
            static_cast<const UInt8*>(std::memchr(bytes.data() + end, 0xFF, bytes.size() - end));
        if (sync == nullptr) {
            end = bytes.size();
            continue;
        }
        end = size_t(sync - bytes.data());
        if (!load(end + 17))
            return std::nullopt;
        // A sync code takes two bytes: a 0xFF the stream (or the reach of the frame) ends with begins none.
        std::optional<SFLACFrameHeader> next;
        if ((end + 1 < bytes.size()) && isFLACFrameSync(bytes.data() + end))
            next = readFLACFrameHeader(std::span<const UInt8>(bytes.data() + end, bytes.size() - end));
        if (!next) {
            end++;
            continue;
        }
        crc = sCRC16(crc, bytes.data() + crcEnd, end - crcEnd);
        crcEnd = end;
        if (crc == 0)
            return offset + end;
        const bool sameKind = (next->mVariableBlocks == header->mVariableBlocks);
        end++;
        // The first frame header after it with the next number ends a frame damaged inside, unless the
        // CRC-16 ends it further on.
        if (!damagedEnd && !ownCopy && !shapesPassed && sameKind && (next->mNumber == nextNumber)) {
            damagedEnd = offset + crcEnd;
            continue;
        }
        if (sameKind && (next->mNumber == header->mNumber)) {
            ownCopy = ownCopy || !damagedEnd;
            continue;
        }
        shapesPassed = true;
    }
}

bool isWholeFLACFrameAt(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 offset,
                        const SFLACFrameBounds& bounds)
{
    return findFLACFrameEnd(readAt, streamLength, offset, bounds).has_value();
}

// The sample number after the last frame of a native stream whose frames begin at the offset: the last frame
// reaches the stream's end (or an ID3v1 tag there) with its CRC-16 right. None when the stream ends with no
// whole frame (cut inside one, or damaged there).
std::optional<UInt64> findFLACEndSample(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 from,
                                        std::span<const UInt8> streamInfo, const SFLACFrameBounds& bounds)
{
    UInt64 end = streamLength;
    UInt8 tag[3];
    if ((end >= from + 128) && readAt(end - 128, tag, 3) && (std::memcmp(tag, "TAG", 3) == 0))
        end -= 128;
    if (end <= from)
        return std::nullopt;
    // The last frame lies within the greatest frame STREAMINFO tells, else within a frame of the greatest
    // block stored verbatim: one window that reaches the end, as the frame's CRC-16 runs to it.
    const UInt64 reach = (bounds.mMaxFrameSize > 0)
                             ? UInt64(bounds.mMaxFrameSize) + 16
                             : UInt64(65535) * bounds.mChannels * (bounds.mBits + 1) / 8 + 64;
    const UInt64 size = std::min<UInt64>(end - from, std::max<UInt64>(reach, 65536));
    // Headers are looked for from the end: the last frame's, or bytes of its audio that read as one. A
    // stream of nothing but header-shaped bytes is no stream a program wrote: it is given up after a few.
    UInt32 headers = 0;
    std::optional<UInt64> sample;
    searchFLACStreamEnd(readAt, end - size, end, size, 2,
                        [&](std::span<const UInt8> bytes, size_t at, UInt64) {
                            if ((bytes[at] != 0xFF) || !isFLACFrameSync(bytes.data() + at))
                                return EFLACEndLook::kGoOn;
                            std::optional<SFLACFrameHeader> header = readFLACFrameHeader(bytes.subspan(at));
                            if (!header)
                                return EFLACEndLook::kGoOn;
                            if (++headers > 256)
                                return EFLACEndLook::kGiveUp;
                            if (sCRC16(0, bytes.data() + at, bytes.size() - at) != 0)
                                return EFLACEndLook::kGoOn;
                            sample = getFLACSampleAfterFrame(*header, streamInfo);
                            return EFLACEndLook::kFound;
                        });
    return sample;
}

namespace {

// The places through a stream whose frames tell whether its numbers may go back.
constexpr UInt32 kNumberPlaces = 8;

// The bytes looked through at each place, from its offset on.
UInt64 sNumberPlaceReach(UInt64 span, const SFLACFrameBounds& bounds)
{
    return std::min<UInt64>(2 * UInt64(bounds.mMaxFrameSize) + 65536, span);
}

// Whether the places sNumbersMayGoBack looks at would read as many bytes as the stream's frames take: a
// short stream (a few seconds) is walked whole for less, and the walk sees every frame's number, where the
// places see a few. A later part numbered forward past audio a cut left out, ending where STREAMINFO's total
// does, numbers up at every place.
bool sPlacesReadTheStream(UInt64 streamLength, UInt64 from, const SFLACFrameBounds& bounds)
{
    const UInt64 span = streamLength - from;
    const UInt64 reach = sNumberPlaceReach(span, bounds);
    UInt64 read = 0;
    for (UInt32 place = 1; place < kNumberPlaces; place++)
        read += std::min(reach, streamLength - (from + span / kNumberPlaces * place));
    return span <= read;
}

// Whether the bytes between two frames hold too few for the samples their numbers say lie between them:
// each frame takes at least STREAMINFO's smallest frame size and holds at most its largest block. A later
// part numbered forward past audio a cut left out numbers up by that audio too, which no bytes hold.
bool sTooFewBytesForTheSamples(UInt64 samples, UInt64 bytes, std::span<const UInt8> streamInfo)
{
    const UInt64 largestBlock = (UInt64(streamInfo[2]) << 8) | streamInfo[3];
    const UInt64 smallestFrame = (UInt64(streamInfo[4]) << 16) | (UInt64(streamInfo[5]) << 8) | streamInfo[6];
    // A STREAMINFO that doesn't tell them bounds nothing.
    if ((largestBlock == 0) || (smallestFrame == 0))
        return false;
    return (samples / largestBlock) > (bytes / smallestFrame);
}

// Whether the frames' numbers may not follow each other somewhere: the first frame, whole frames found at a
// few places through the stream and the stream's end (the sample after its last frame) don't number up in
// the order they stand, or number up by more samples than the bytes between them can hold. In a join, a
// frame of a later part stands after one of an earlier part with a greater number, or (a later cut) numbers
// on past the audio between the cuts. A few frames are read, where walking every frame would read the whole
// stream at every open.
bool sNumbersMayGoBack(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 from, UInt64 firstSample,
                       UInt64 endSample, std::span<const UInt8> streamInfo, const SFLACFrameBounds& bounds)
{
    if (endSample <= firstSample)
        return true;
    const UInt64 span = streamLength - from;
    const size_t reach = size_t(sNumberPlaceReach(span, bounds));
    std::vector<UInt8> window;
    UInt64 previous = firstSample;
    UInt64 previousOffset = from;
    for (UInt32 place = 1; place < kNumberPlaces; place++) {
        const UInt64 at = from + span / kNumberPlaces * place;
        const size_t size = size_t(std::min<UInt64>(reach, streamLength - at));
        window.resize(size);
        if ((size < 16) || !readAt(at, window.data(), UInt32(size)))
            continue;
        for (size_t i = 0; i + 16 <= size; i++) {
            if ((window[i] != 0xFF) || !isFLACFrameSync(window.data() + i))
                continue;
            std::optional<SFLACFrameHeader> header =
                readFLACFrameHeader(std::span<const UInt8>(window.data() + i, size - i));
            if (!header || !isWholeFLACFrameAt(readAt, streamLength, at + i, bounds))
                continue;
            const UInt64 sample = getFLACFrameFirstSample(*header, streamInfo);
            if ((sample <= previous) || (sample >= endSample) ||
                sTooFewBytesForTheSamples(sample - previous, at + i - previousOffset, streamInfo))
                return true;
            previous = sample;
            previousOffset = at + i;
            break;
        }
    }
    return sTooFewBytesForTheSamples(endSample - previous, streamLength - previousOffset, streamInfo);
}

// Whether the bound between the first frame and the end would have told a later part numbered forward past
// three times as much audio as the stream plays: the samples the numbers count, four times over, are more
// than the bytes could hold. Frames of even sizes (noise, a tone) bound the numbers closely, STREAMINFO's
// smallest frame being at worst the last, short one (a block of a quarter of the others); a stretch of
// silence makes the smallest frame a few bytes, and the bytes could hide a jump hundreds of times the stream.
bool sBoundTellsAJump(UInt64 samples, UInt64 bytes, std::span<const UInt8> streamInfo)
{
    constexpr UInt64 kMostSamples = UInt64(1) << 40;
    return (samples < kMostSamples) && sTooFewBytesForTheSamples(4 * samples, bytes, streamInfo);
}

// Whether the frame a right CRC-16 ended at the offset holds a run of zeros before its end too long to be
// audio and its check: bytes zeroed after the frame (a disk's or a copy's damage) leave its CRC-16 right
// through them, as every zero byte after a right CRC keeps it, so only the run tells that they are no
// frame's. None when the bytes can't be read.
std::optional<bool> sEndsInZeros(const FLACReadAtProc& readAt, UInt64 frameData, UInt64 end)
{
    // Longer than the footer's two bytes and the last bits' padding, and than audio ends with: an encoder
    // stores a run of silence in a subframe of a few bytes.
    constexpr UInt32 kLeastZerosSkipped = 16;
    if (end < frameData + kLeastZerosSkipped)
        return false;
    UInt8 tail[kLeastZerosSkipped];
    if (!readAt(end - kLeastZerosSkipped, tail, kLeastZerosSkipped))
        return std::nullopt;
    return std::all_of(std::begin(tail), std::end(tail), [](UInt8 byte) { return byte == 0; });
}

} // namespace

EFLACNumbering checkFLACNumbering(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 from,
                                  UInt64 firstSample, std::optional<UInt64> endSample, UInt64 stated,
                                  std::span<const UInt8> streamInfo, const SFLACFrameBounds& bounds)
{
    if (!endSample || (*endSample != stated) || (stated == 0) ||
        sPlacesReadTheStream(streamLength, from, bounds) ||
        sNumbersMayGoBack(readAt, streamLength, from, firstSample, *endSample, streamInfo, bounds))
        return EFLACNumbering::kWalk;
    return sBoundTellsAJump(*endSample - firstSample, streamLength - from, streamInfo)
               ? EFLACNumbering::kInSequence
               : EFLACNumbering::kUnproven;
}

std::optional<UInt64> walkFLACFrames(const FLACReadAtProc& readAt, UInt64 streamLength, UInt64 from,
                                     const SFLACFrameBounds& bounds, std::vector<SFLACFrameMark>& marks)
{
    // Bytes that are no frames, each position of them a frame header to try, cost a look each: a stream
    // of nothing but header-shaped bytes is no stream a program wrote, and is given up after a few.
    constexpr UInt32 kMostTries = 4096;
    UInt32 tries = 0;
    std::vector<SStreamUnit> frames;
    // The next whole frame from the offset on.
    auto nextWholeFrame = [&](UInt64 at) -> std::optional<UInt64> {
        constexpr UInt32 kWindow = 65536, kOverlap = 16;
        std::vector<UInt8> window(kWindow + kOverlap);
        for (; at < streamLength; at += kWindow) {
            const UInt32 size = UInt32(std::min<UInt64>(window.size(), streamLength - at));
            if ((size < 2) || !readAt(at, window.data(), size))
                return std::nullopt;
            for (UInt32 i = 0; (i < kWindow) && (i + 1 < size); i++) {
                if ((window[i] != 0xFF) || !isFLACFrameSync(window.data() + i) ||
                    !readFLACFrameHeader(std::span<const UInt8>(window.data() + i, size - i)))
                    continue;
                if (++tries > kMostTries)
                    return std::nullopt;
                if (isWholeFLACFrameAt(readAt, streamLength, at + i, bounds))
                    return at + i;
            }
        }
        return std::nullopt;
    };
    // Whether the walk passed over bytes that are no frame before the next frame it finds: whatever they
    // held is lost, and the frame after them plays where its number places it, however far on.
    bool skipped = false;
    for (std::optional<UInt64> at = from; at && (*at < streamLength);) {
        UInt8 head[16] = {};
        const UInt32 headBytes = UInt32(std::min<UInt64>(sizeof(head), streamLength - *at));
        if (!readAt(*at, head, headBytes))
            return std::nullopt;
        std::optional<SFLACFrameHeader> header = readFLACFrameHeader(std::span<const UInt8>(head, headBytes));
        if (!header)
            break;
        SStreamUnit frame = makeFLACFrameUnit(*at, *header);
        frame.mAfterLoss = skipped;
        frames.push_back(frame);
        std::optional<UInt64> end = findFLACFrameEnd(readAt, streamLength, *at, bounds);
        if (end) {
            std::optional<bool> zeros = sEndsInZeros(readAt, *at + header->mLength, *end);
            if (!zeros)
                return std::nullopt;
            skipped = *zeros;
            at = end;
        } else {
            skipped = true;
            at = nextWholeFrame(*at + header->mLength);
        }
    }
    const SStreamUnitTimeline timeline = placeStreamUnits(frames);
    marks = markFLACFrames(frames, timeline);
    if (!timeline.mMoved)
        return std::nullopt;
    return timeline.mSamples;
}
