// One timeline for every codec: each row is a codec, how its file is made and what is then done to it (cut,
// damaged, given bytes that mislead a reader), and every row is held to the same check against the peer's
// decode (TimelineSupport.h): the identified length, the whole read and a read from every position agree and
// hold the peer's samples there, and lost audio is refused where a read comes to it, the intact audio beside
// it read all the same.
#include "TimelineSources.h"
#include "TimelineSupport.h"

#include "media/flac/FLACHeaderBlocks.h"

namespace timelinerows {

using namespace timeline;

// A page or packet of a lossy codec after a loss only primes the decoder: the peer's samples are read
// again this far past the lost page.
constexpr SInt64 kPrimedAfter = 2048;

// Whether header-shaped bytes lie inside the first frame of the native stream.
bool sFirstFrameHoldsAHeader(const std::vector<UInt8>& flac)
{
    const size_t first = firstFLACFrame(flac);
    for (size_t at = first + 8; at + 16 < flac.size(); at++) {
        std::optional<SFLACFrameHeader> header =
            readFLACFrameHeader(std::span<const UInt8>(flac.data() + at, flac.size() - at));
        if (header)
            return header->mNumber !=
                   readFLACFrameHeader(std::span<const UInt8>(flac.data() + first, 16))->mNumber + 1;
    }
    return false;
}

// The offset of the native frame of that number (a stream of one block size).
size_t sFLACFrameNumbered(const std::vector<UInt8>& flac, UInt64 number)
{
    for (size_t at = firstFLACFrame(flac); at + 16 < flac.size(); at++)
        if (std::optional<SFLACFrameHeader> header =
                readFLACFrameHeader(std::span<const UInt8>(flac.data() + at, flac.size() - at));
            header && (header->mNumber == number))
            return at;
    return 0;
}

using SEdit = std::function<bool(std::vector<UInt8>&)>;

UInt16 sFLACCRC16(const UInt8* bytes, size_t count)
{
    UInt16 crc = 0;
    for (size_t i = 0; i < count; i++) {
        crc ^= UInt16(bytes[i] << 8);
        for (int bit = 0; bit < 8; bit++)
            crc = UInt16(((crc & 0x8000) != 0) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// Where each frame of a native stream begins, in order, and where the stream ends: a frame ends at the next
// header its CRC-16 is right at.
std::vector<size_t> sFLACFrameOffsets(const std::vector<UInt8>& flac)
{
    std::vector<size_t> offsets = {firstFLACFrame(flac)};
    for (size_t at = offsets.back() + 1; at < flac.size(); at++) {
        const bool header = (at + 16 < flac.size()) &&
                            readFLACFrameHeader(std::span<const UInt8>(flac.data() + at, flac.size() - at));
        if ((header || (at + 1 == flac.size())) &&
            (sFLACCRC16(flac.data() + offsets.back(), at + (header ? 0 : 1) - offsets.back()) == 0))
            offsets.push_back(header ? at : flac.size());
    }
    return offsets;
}

// A join's frames edited: removed (one), swapped with the next, or renumbered; the frame is the one of that
// index counted from the stream's first frame. A renumbered frame's CRCs are made anew. Swapped and then
// numbered as they stand, the two frames make the file that holds the swapped audio intact.
enum class EFrameEdit {
    kRemoved,
    kSwapped,
    kRenumbered,
    kSwappedAndNumberedAsTheyStand,
};

// The frame between the offsets numbered anew (a number under 128 is one byte, after the two sync bytes and
// the two of block size, rate, channels and width), its CRCs made anew.
bool sFrameRenumbered(std::vector<UInt8>& flac, size_t from, size_t to, UInt64 number)
{
    std::optional<SFLACFrameHeader> header =
        readFLACFrameHeader(std::span<const UInt8>(flac.data() + from, 16));
    if (!header || (header->mNumber >= 128) || (number >= 128))
        return false;
    flac[from + 4] = UInt8(number);
    const size_t headerEnd = from + header->mLength - 1;
    flac[headerEnd] = flacCRC8(flac.data() + from, headerEnd - from);
    const UInt16 crc = sFLACCRC16(flac.data() + from, to - 2 - from);
    flac[to - 2] = UInt8(crc >> 8);
    flac[to - 1] = UInt8(crc);
    return readFLACFrameHeader(std::span<const UInt8>(flac.data() + from, 16)) &&
           (sFLACCRC16(flac.data() + from, to - from) == 0);
}

SEdit sJoinFrameEdited(size_t index, EFrameEdit edit)
{
    return [index, edit](std::vector<UInt8>& flac) {
        const std::vector<size_t> frames = sFLACFrameOffsets(flac);
        if (index + 3 > frames.size())
            return false;
        const size_t from = frames[index], to = frames[index + 1], next = frames[index + 2];
        std::optional<SFLACFrameHeader> header =
            readFLACFrameHeader(std::span<const UInt8>(flac.data() + from, 16));
        if (!header)
            return false;
        const UInt64 number = header->mNumber;
        switch (edit) {
        case EFrameEdit::kRemoved:
            flac.erase(flac.begin() + SInt64(from), flac.begin() + SInt64(to));
            return true;
        case EFrameEdit::kSwapped:
            std::rotate(flac.begin() + SInt64(from), flac.begin() + SInt64(to), flac.begin() + SInt64(next));
            return true;
        case EFrameEdit::kRenumbered:
            return sFrameRenumbered(flac, from, to, number + 10);
        case EFrameEdit::kSwappedAndNumberedAsTheyStand: {
            std::rotate(flac.begin() + SInt64(from), flac.begin() + SInt64(to), flac.begin() + SInt64(next));
            const size_t between = from + (next - to);
            return sFrameRenumbered(flac, from, between, number) &&
                   sFrameRenumbered(flac, between, next, number + 1);
        }
        }
        return false;
    };
}

// The bytes of the frames from the one of that index (counted from the stream's first frame) on, as many as
// the count, overwritten by zeros or by bytes that are no frame.
SEdit sFramesOverwritten(size_t first, size_t count, bool zeros)
{
    return [first, count, zeros](std::vector<UInt8>& flac) {
        const std::vector<size_t> frames = sFLACFrameOffsets(flac);
        if (first + count + 1 > frames.size())
            return false;
        const size_t from = frames[first], to = frames[first + count];
        const std::vector<UInt8> junk = junkBytes(to - from);
        for (size_t at = from; at < to; at++)
            flac[at] = zeros ? 0 : junk[at - from];
        return true;
    };
}

// STREAMINFO's total 0, as an encoder fed from a pipe leaves it.
bool sStreamInfoTotalZeroed(std::vector<UInt8>& flac)
{
    if (flac.size() < 8 + 18)
        return false;
    flac[8 + 13] &= 0xF0;
    for (size_t b = 14; b < 18; b++)
        flac[8 + b] = 0;
    return true;
}

// The source of that name, changed by the edit.
std::function<bool(const std::string&, const std::string&)> sEdited(const char* name, SEdit edit)
{
    return [name, edit](const std::string&, const std::string& path) {
        std::vector<UInt8> bytes = readFileBytes(timelineSource(name));
        if (bytes.empty() || !edit(bytes))
            return false;
        writeFileBytes(path, bytes);
        return true;
    };
}

// The file at the path changed by the edit.
bool sEditedInPlace(const std::string& path, const SEdit& edit)
{
    std::vector<UInt8> bytes = readFileBytes(path);
    if (bytes.empty() || !edit(bytes))
        return false;
    writeFileBytes(path, bytes);
    return true;
}

// The header ended by the comment block, its length short of its comments, and between it and the first
// frame bytes that begin with a frame sync but are no frame, then another encode's frames (its second to
// the one before its last): no block and no first frame (none is numbered 0), so the stream is read from
// its own first frame on, but frames numbered as the stream's own, which a search through the header's
// bytes finds.
bool sOtherEncodesFramesInTheHeader(std::vector<UInt8>& flac)
{
    auto blockEnd = [&flac](size_t header) {
        return header + 4 +
               ((size_t(flac[header + 1]) << 16) | (size_t(flac[header + 2]) << 8) | flac[header + 3]);
    };
    // The flac tool writes STREAMINFO, a seek table, the comment block and the padding, the last.
    size_t comments = 4;
    while ((comments + 4 <= flac.size()) && ((flac[comments] & 0x7F) != 4))
        comments = blockEnd(comments);
    const std::vector<UInt8> other = readFileBytes(timelineSource("second.flac"));
    const std::vector<size_t> frames = sFLACFrameOffsets(other);
    if ((frames.size() < 4) || (comments + 4 > flac.size()) || (flac[comments] != 4) ||
        (blockEnd(comments) + 4 > flac.size()) || (flac[blockEnd(comments)] != 0x81))
        return false;
    const size_t padding = blockEnd(comments);
    flac.erase(flac.begin() + SInt64(padding), flac.begin() + SInt64(blockEnd(padding)));
    flac[comments] |= 0x80;
    std::vector<UInt8> inserted = {0xFF, 0xF8, 0, 0};
    inserted.insert(inserted.end(), other.begin() + SInt64(frames[1]),
                    other.begin() + SInt64(frames[frames.size() - 2]));
    flac.insert(flac.begin() + SInt64(padding), inserted.begin(), inserted.end());
    const size_t shortLength = padding - comments - 4 - 10;
    flac[comments + 1] = UInt8(shortLength >> 16);
    flac[comments + 2] = UInt8(shortLength >> 8);
    flac[comments + 3] = UInt8(shortLength);
    return true;
}

// ffmpeg's stream copy of the file at the path (a source or the test's own), with its options before (input
// side) or after the input.
bool sFFmpegCopyOf(const std::string& from, const std::vector<std::string>& before,
                   const std::vector<std::string>& after, const std::string& path)
{
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y"};
    command.insert(command.end(), before.begin(), before.end());
    command.insert(command.end(), {"-i", from});
    command.insert(command.end(), after.begin(), after.end());
    command.insert(command.end(), {"-c", "copy", path});
    return runTool(command);
}

// ffmpeg's stream copy of the source of that name.
std::function<bool(const std::string&, const std::string&)>
sFFmpegCopy(const char* name, std::vector<std::string> before, std::vector<std::string> after = {})
{
    return [name, before, after](const std::string&, const std::string& path) {
        return sFFmpegCopyOf(timelineSource(name), before, after, path);
    };
}

// ffmpeg's concat copy of the files at those paths, one after another; its list is kept in the folder.
bool sFFmpegJoinOf(const std::vector<std::string>& paths, const std::string& folder, const std::string& path)
{
    std::string list;
    for (const std::string& part : paths)
        list += "file '" + part + "'\n";
    const std::vector<UInt8> bytes(list.begin(), list.end());
    writeFileBytes(folder + "/join.txt", bytes);
    return runTool({"ffmpeg", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i", folder + "/join.txt",
                    "-c", "copy", path});
}

// ffmpeg's concat copy of the sources of those names.
std::function<bool(const std::string&, const std::string&)> sFFmpegJoin(std::vector<std::string> names)
{
    return [names](const std::string& folder, const std::string& path) {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(timelineSource(name));
        return sFFmpegJoinOf(paths, folder, path);
    };
}

// The Ogg page of that index (counted from the first audio page) failing its checksum, or missing.
SEdit sOggPageLost(size_t fromFirstAudio, bool missing)
{
    return [fromFirstAudio, missing](std::vector<UInt8>& ogg) {
        const std::vector<std::pair<size_t, size_t>> pages = oggPages(ogg);
        const size_t index = firstOggAudioPage(ogg) + fromFirstAudio;
        if (index >= pages.size())
            return false;
        if (missing)
            ogg.erase(ogg.begin() + SInt64(pages[index].first),
                      ogg.begin() + SInt64(pages[index].first + pages[index].second));
        else
            ogg[pages[index].first + 22] ^= 0x5A;
        return true;
    };
}

// The page of the last stream chained in the file cut out: its first audio page, or its header page after
// the first (the comments).
SEdit sLastStreamPageCut(bool audio)
{
    return [audio](std::vector<UInt8>& ogg) {
        const std::vector<std::pair<size_t, size_t>> pages = oggPages(ogg);
        size_t first = pages.size();
        for (size_t index = 0; index < pages.size(); index++)
            if ((ogg[pages[index].first + 5] & 2) != 0)
                first = index;
        if (first + 2 >= pages.size())
            return false;
        size_t cut = first + 1;
        if (audio)
            while ((cut < pages.size()) && (oggGranule(ogg, pages[cut].first) == 0))
                cut++;
        if (cut + 1 >= pages.size())
            return false;
        ogg.erase(ogg.begin() + SInt64(pages[cut].first),
                  ogg.begin() + SInt64(pages[cut].first + pages[cut].second));
        return true;
    };
}

// The granule of the page of that index (counted from the first audio page) moved by the amount, its
// checksum made anew: a page whose granule lies, which only the packets before it can tell.
SEdit sOggGranuleMoved(size_t fromFirstAudio, SInt64 by)
{
    return [fromFirstAudio, by](std::vector<UInt8>& ogg) {
        const std::vector<std::pair<size_t, size_t>> pages = oggPages(ogg);
        const size_t index = firstOggAudioPage(ogg) + fromFirstAudio;
        if (index + 1 >= pages.size())
            return false;
        const auto [page, length] = pages[index];
        const UInt64 granule = UInt64(oggGranule(ogg, page) + by);
        for (size_t b = 0; b < 8; b++)
            ogg[page + 6 + b] = UInt8(granule >> (8 * b));
        rewriteOggChecksum(ogg, page, length);
        return true;
    };
}

// The last page failing its checksum, its granule moved by the amount with it: a header no longer to be
// trusted, whatever its granule says.
SEdit sOggLastPageLost(SInt64 granuleMovedBy)
{
    return [granuleMovedBy](std::vector<UInt8>& ogg) {
        const std::vector<std::pair<size_t, size_t>> pages = oggPages(ogg);
        if (pages.size() < 2)
            return false;
        const size_t page = pages.back().first;
        const UInt64 granule = UInt64(oggGranule(ogg, page) + granuleMovedBy);
        for (size_t b = 0; b < 8; b++)
            ogg[page + 6 + b] = UInt8(granule >> (8 * b));
        ogg[page + 22] ^= 0x5A;
        return true;
    };
}

// STREAMINFO's total in the first page of an Ogg FLAC stream made 2, its checksum made anew.
bool sOggFLACTotalDamaged(std::vector<UInt8>& ogg)
{
    const auto [page, pageLength] = oggPages(ogg).front();
    const size_t streamInfo = page + 27 + ogg[page + 26] + 13 + 4;
    ogg[streamInfo + 13] &= 0xF0;
    for (size_t b = 14; b < 18; b++)
        ogg[streamInfo + b] = (b == 17) ? 2 : 0;
    rewriteOggChecksum(ogg, page, pageLength);
    return true;
}

// The granule of the page of that index (counted from the first audio page) of the source of that name.
SInt64 sGranuleOf(const char* name, SInt64 fromFirstAudio)
{
    const std::vector<UInt8> ogg = readFileBytes(timelineSource(name));
    const std::vector<std::pair<size_t, size_t>> pages = oggPages(ogg);
    const SInt64 index = SInt64(firstOggAudioPage(ogg)) + fromFirstAudio;
    return ((index >= 0) && (size_t(index) < pages.size())) ? oggGranule(ogg, pages[size_t(index)].first) : 0;
}

// The granule of the page before the last of the source of that name: where its audio ends without its last
// page.
SInt64 sGranuleBeforeLastOf(const char* name)
{
    const std::vector<UInt8> ogg = readFileBytes(timelineSource(name));
    const std::vector<std::pair<size_t, size_t>> pages = oggPages(ogg);
    return (pages.size() >= 2) ? oggGranule(ogg, pages[pages.size() - 2].first) : 0;
}

// The sources of those names, one after another (as `cat` joins them).
std::function<bool(const std::string&, const std::string&)> sCat(std::vector<std::string> names)
{
    return [names](const std::string&, const std::string& path) {
        std::vector<UInt8> bytes;
        for (const std::string& name : names) {
            const std::vector<UInt8> part = readFileBytes(timelineSource(name));
            if (part.empty())
                return false;
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        writeFileBytes(path, bytes);
        return true;
    };
}

// A row of the table a test, so that the test runner deals the rows out over its processes; each makes the
// sources its row is made from, once a process.
class TimelineRow : public CConformanceFolderTest, public ::testing::WithParamInterface<size_t>
{
protected:
    void check(const STimelineRow& row);
};

void TimelineRow::check(const STimelineRow& row)
{
    const std::string path =
        mFolder + "/row." + std::string(std::strcmp(row.mCodec, "FLAC") == 0 ? "flac" : "ogg");
    ASSERT_TRUE(row.mMake(mFolder, path)) << "the file could not be made";
    CFileMediaInfo info(nullptr);
    ASSERT_TRUE(identify(path, info)) << "not identified";
    const UInt16 channels = info.getAudioTrackMediaInfoAtIndex(0)->getChannels();
    ASSERT_GT(channels, 0);
    const bool lossy = std::strcmp(row.mCodec, "Ogg Vorbis") == 0;
    const double tolerance = lossy ? 1e-4 : 0;
    std::string peerPath = path;
    if (row.mReference) {
        peerPath = mFolder + "/reference.flac";
        ASSERT_TRUE(row.mReference(mFolder, peerPath)) << "the reference could not be made";
    }
    const SPeerDecode peer =
        row.mFlacDecodes ? decodeByFlac(peerPath, channels) : decodeByFFmpeg(peerPath, channels);
    ASSERT_GT(peer.mFrames, 0);

    // The length: where audio is lost, the file's own; else what the peer decodes, less what the granules
    // place before 0 (the peer decodes a cut's pre-roll, and its granules and ffprobe's duration leave it
    // out: so does every read here).
    SInt64 length = peer.mFrames, lead = 0;
    if (row.mLengthBeforeDamage && !row.mReference) {
        length = kTimelineFrames;
    } else if (lossy && !row.mPeerDecodesTheLength) {
        // ffprobe states only the last stream of a chain (N/A for some): lossless rows go by the decode.
        std::map<std::string, std::string> facts = ffprobeFacts(path);
        const SInt64 stated = std::stoll(facts.count("duration_ts") ? facts["duration_ts"] : "0");
        if ((stated > 0) && (stated < peer.mFrames)) {
            length = stated;
            lead = peer.mFrames - stated;
        }
    }
    EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getDuration().getSampleCount(), length);
    // Where the peer's decode holds the sample of the position, outside the loss.
    const SInt64 lostFrom = row.mLost ? row.mLost->first : length,
                 lostTo = row.mLost ? row.mLost->second : length;
    const SInt64 readAgain = (row.mLost && lossy) ? lostTo + kPrimedAfter : lostTo;
    const SInt64 missing = length - (peer.mFrames - lead);
    auto peerAt = [&](SInt64 position) {
        return peer.mSamples.data() +
               size_t(position + lead - ((position >= lostTo) ? missing : 0)) * channels;
    };

    std::string step;
    std::unique_ptr<SRegistryReader> reader = openThroughRegistry(path, info, step);
    ASSERT_NE(reader, nullptr) << step;
    // A read from the position (none: from the start, without a seek) holds the peer's samples up to the loss
    // or the end; one that comes to the loss is refused there, or at the end of the stream told.
    auto checkRead = [&](std::optional<SInt64> position) {
        const SInt64 from = position.value_or(0);
        SCOPED_TRACE(position ? "from frame " + std::to_string(from) : std::string("the whole read"));
        CLogCapture log;
        const SRead read = readFrom(*reader, position);
        const std::string logged = log.take();
        const SInt64 frames = SInt64(read.mSamples.size() / channels);
        const bool inLoss = (from >= lostFrom) && (from < lostTo);
        const SInt64 expected = inLoss ? 0 : (from < lostFrom) ? lostFrom - from : length - from;
        EXPECT_EQ(frames, expected);
        if ((from >= lostTo) && (from < readAgain))
            return;
        const SInt64 compared = std::min(frames, expected);
        if (compared > 0) {
            EXPECT_EQ(firstDifference(read.mSamples.data(), peerAt(from), size_t(compared) * channels,
                                      channels, tolerance),
                      -1);
        }
        if (!row.mLost || (from >= lostTo)) {
            EXPECT_EQ(read.mResult, kEndOfDataError);
        } else if (lostTo < length) {
            EXPECT_NE(read.mResult, kEndOfDataError) << "the loss is read past";
            EXPECT_NE(read.mResult, kNoError);
        } else {
            // Lost at the end: refused, or the end told as coming short of the length (once a reader).
            EXPECT_TRUE((read.mResult != kEndOfDataError) || reader->mReader->getAudioShortfall(0, nullptr))
                << logged;
        }
    };
    checkRead(std::nullopt);
    std::vector<SInt64> positions = {0, 1, 4095, 4096, 4097};
    positions.insert(positions.end(), row.mPositions.begin(), row.mPositions.end());
    for (SInt64 position : positionsToReadFrom(length))
        positions.push_back(position);
    if (row.mLost)
        for (SInt64 position :
             {lostFrom - 1, lostFrom, (lostFrom + lostTo) / 2, lostTo - 1, readAgain, readAgain + 1})
            positions.push_back(position);
    for (SInt64 position : positions)
        if ((position >= 0) && (position < length) && !((position >= lostTo) && (position < readAgain)))
            checkRead(position);
}

using SMake = std::function<bool(const std::string&, const std::string&)>;

STimelineRow sRow(const char* codec, const char* made, const char* done, SMake make,
                  std::optional<std::pair<SInt64, SInt64>> lost = std::nullopt, bool flacDecodes = false,
                  std::vector<SInt64> positions = {})
{
    return {codec, made, done, std::move(make), lost, lost.has_value(), flacDecodes, std::move(positions),
            false};
}

// A row whose length is all the peer decodes.
STimelineRow sPeerLengthRow(STimelineRow row)
{
    row.mPeerDecodesTheLength = true;
    return row;
}

// The file the make makes, where it holds a single audio page: a row of one page or none.
SMake sOneAudioPage(SMake make)
{
    return [make](const std::string& folder, const std::string& path) {
        if (!make(folder, path))
            return false;
        const std::vector<UInt8> ogg = readFileBytes(path);
        const size_t audioPages = oggPages(ogg).size() - firstOggAudioPage(ogg);
        EXPECT_EQ(audioPages, 1u) << "the cut is to be one audio page";
        return audioPages == 1;
    };
}

// The first second of the source (of that name) and a second from the time, each cut by ffmpeg's stream copy
// (so that the later cut keeps its frames' numbers), joined by its concat copy.
SMake sJoinCuts(const char* laterFrom, const char* name = "flac.flac")
{
    return [laterFrom, name](const std::string& folder, const std::string& path) {
        const std::string flac = timelineSource(name), extension = std::strrchr(name, '.'),
                          first = folder + "/first-cut" + extension,
                          later = folder + "/later-cut" + extension;
        return sFFmpegCopyOf(flac, {}, {"-t", "1"}, first) &&
               sFFmpegCopyOf(flac, {"-ss", laterFrom}, {"-t", "1"}, later) &&
               sFFmpegJoinOf({first, later}, folder, path);
    };
}

// Cuts by ffmpeg's stream copy (the options given after the input) of the sources of those names, joined by
// its concat copy: each cut keeps its frames' numbers.
SMake sCutsJoined(std::vector<std::pair<const char*, std::vector<std::string>>> cuts)
{
    return [=](const std::string& folder, const std::string& path) {
        std::vector<std::string> paths;
        for (const auto& [name, options] : cuts) {
            paths.push_back(folder + "/cut-" + std::to_string(paths.size()) + std::strrchr(name, '.'));
            if (!sFFmpegCopyOf(timelineSource(name), {}, options, paths.back()))
                return false;
        }
        return sFFmpegJoinOf(paths, folder, path);
    };
}

// An Ogg page of the file (counted from the first audio page) given one flaw, every checksum right.
enum class EPageFlaw {
    kSequenceChanged,
    kSequenceOn,
    kSequenceBack,
    kSwappedWithTheNext,
    kRepeated,
    kMarkedLast,
    kMarkedFirst,
    kMarkedContinuing,
    kJunkBefore,
};

SEdit sOggPageFlawed(size_t fromFirstAudio, EPageFlaw flaw)
{
    return [fromFirstAudio, flaw](std::vector<UInt8>& ogg) {
        const std::vector<std::pair<size_t, size_t>> pages = oggPages(ogg);
        const size_t index = firstOggAudioPage(ogg) + fromFirstAudio;
        if (index + 2 >= pages.size())
            return false;
        const auto [page, length] = pages[index];
        const std::vector<UInt8> bytes(ogg.begin() + SInt64(page), ogg.begin() + SInt64(page + length));
        switch (flaw) {
        case EPageFlaw::kSequenceChanged:
            ogg[page + 18] = UInt8(ogg[page + 18] + 3);
            rewriteOggChecksum(ogg, page, length);
            return true;
        case EPageFlaw::kSequenceOn:
            ogg[page + 18] = UInt8(ogg[page + 18] + 1);
            rewriteOggChecksum(ogg, page, length);
            return true;
        case EPageFlaw::kSequenceBack:
            ogg[page + 18] = UInt8(ogg[page + 18] - 1);
            rewriteOggChecksum(ogg, page, length);
            return true;
        case EPageFlaw::kSwappedWithTheNext:
            std::rotate(ogg.begin() + SInt64(page), ogg.begin() + SInt64(page + length),
                        ogg.begin() + SInt64(pages[index + 1].first + pages[index + 1].second));
            return true;
        case EPageFlaw::kRepeated:
            ogg.insert(ogg.begin() + SInt64(page + length), bytes.begin(), bytes.end());
            return true;
        case EPageFlaw::kMarkedLast:
            ogg[page + 5] |= 4;
            rewriteOggChecksum(ogg, page, length);
            return true;
        case EPageFlaw::kMarkedFirst:
            ogg[page + 5] |= 2;
            rewriteOggChecksum(ogg, page, length);
            return true;
        case EPageFlaw::kMarkedContinuing:
            ogg[page + 5] |= 1;
            rewriteOggChecksum(ogg, page, length);
            return true;
        case EPageFlaw::kJunkBefore: {
            const std::vector<UInt8> junk = junkBytes(100);
            ogg.insert(ogg.begin() + SInt64(page), junk.begin(), junk.end());
            return true;
        }
        }
        return false;
    };
}

// A join of two encodes whose frames were edited, every byte of every frame still there: the frames play
// as they stand, and nothing is refused. The reads are held to ffmpeg's decode of the file, or of the file
// the reference edit makes from the join where ffmpeg drops a frame that stands before its number's place (a
// frame after the one numbered next).
STimelineRow sJoinEditedRow(const char* done, size_t frame, EFrameEdit edit, std::vector<SInt64> positions,
                            std::optional<EFrameEdit> reference = std::nullopt)
{
    auto edited = [frame](EFrameEdit how) {
        return [frame, how](const std::string& folder, const std::string& path) {
            return sFFmpegJoin({"flac.flac", "second.flac"})(folder, path) &&
                   sEditedInPlace(path, sJoinFrameEdited(frame, how));
        };
    };
    STimelineRow row = sRow("FLAC", "flac, two encodes joined by ffmpeg -f concat -c copy", done,
                            edited(edit), std::nullopt, false, std::move(positions));
    if (reference)
        row.mReference = edited(*reference);
    return row;
}

// A row whose loss and positions are placed by the pages of the source, once it is made.
STimelineRow sPlacedRow(STimelineRow row, std::function<void(STimelineRow&)> place)
{
    row.mPlace = std::move(place);
    return row;
}

// A loss a row's mPlace places.
const std::pair<SInt64, SInt64> kLossPlacedLater = {0, 0};

// A row whose read ends short of what its file holds: its length is what the read delivers, up to the sample
// the end gives when the row's test runs (the peer's decode, or its reference's, holds as much), and a read
// that comes there is refused, or told as ending short.
STimelineRow sEndsShortRow(STimelineRow row, std::function<SInt64()> end)
{
    row.mPlace = [end](STimelineRow& placed) {
        const SInt64 at = end();
        placed.mLost = std::pair(at, at);
    };
    return row;
}

// Each FLAC frame of an Ogg file, in order: the indexes of the pages its packet begins and ends on, and its
// samples.
struct SOggFLACFrame
{
    size_t mFirstPage = 0;
    size_t mLastPage = 0;
    UInt32 mBlockSize = 0;
};

std::vector<SOggFLACFrame> sOggFLACFrames(const std::vector<UInt8>& ogg)
{
    const std::vector<std::pair<size_t, size_t>> pages = oggPages(ogg);
    std::vector<SOggFLACFrame> frames;
    std::vector<UInt8> head;
    bool inPacket = false;
    size_t begun = 0;
    for (size_t index = 0; index < pages.size(); index++) {
        const size_t page = pages[index].first, segments = ogg[page + 26];
        size_t body = page + 27 + segments;
        for (size_t segment = 0; segment < segments; segment++) {
            const UInt8 lacing = ogg[page + 27 + segment];
            if (!inPacket) {
                inPacket = true;
                head.clear();
                begun = index;
            }
            const size_t more = std::min<size_t>(16 - std::min<size_t>(head.size(), 16), lacing);
            head.insert(head.end(), ogg.begin() + SInt64(body), ogg.begin() + SInt64(body + more));
            body += lacing;
            if (lacing == 255)
                continue;
            inPacket = false;
            if (std::optional<SFLACFrameHeader> header = readFLACFrameHeader(head))
                frames.push_back({begun, index, header->mBlockSize});
        }
    }
    return frames;
}

// In an intact Ogg FLAC file, the page on which the frame playing at the sample begins, and the samples of
// the frames whose packets lie on it, which are lost with it.
struct SOggFLACPageCut
{
    size_t mPage = 0;
    std::optional<std::pair<SInt64, SInt64>> mLost;
};

SOggFLACPageCut sOggFLACPageCutAt(const std::vector<UInt8>& ogg, SInt64 sample)
{
    SOggFLACPageCut cut;
    const std::vector<SOggFLACFrame> frames = sOggFLACFrames(ogg);
    SInt64 at = 0;
    for (size_t i = 0; (i < frames.size()) && (at <= sample); at += frames[i++].mBlockSize)
        cut.mPage = frames[i].mFirstPage;
    at = 0;
    for (const SOggFLACFrame& frame : frames) {
        if ((frame.mFirstPage <= cut.mPage) && (frame.mLastPage >= cut.mPage))
            cut.mLost = std::pair(cut.mLost ? cut.mLost->first : at, at + frame.mBlockSize);
        at += frame.mBlockSize;
    }
    return cut;
}

// An Ogg FLAC file of parts (made by the make from the sources) from which the page on which the frame
// playing at the sample begins is cut out, every checksum right: the frames whose packets lie on it are
// lost. The reads are held to the peer's decode of the intact file; the loss is placed from the intact file
// when the row's test runs.
STimelineRow sOggFLACPageCutRow(const char* made, const char* done,
                                std::function<bool(const std::string&, const std::string&)> make,
                                SInt64 sample)
{
    STimelineRow row = sRow(
        "Ogg FLAC", made, done,
        [make, sample](const std::string& folder, const std::string& path) {
            if (!make(folder, path))
                return false;
            std::vector<UInt8> ogg = readFileBytes(path);
            const std::vector<std::pair<size_t, size_t>> pages = oggPages(ogg);
            const size_t cut = sOggFLACPageCutAt(ogg, sample).mPage;
            if (cut >= pages.size())
                return false;
            ogg.erase(ogg.begin() + SInt64(pages[cut].first),
                      ogg.begin() + SInt64(pages[cut].first + pages[cut].second));
            writeFileBytes(path, ogg);
            return true;
        },
        kLossPlacedLater);
    row.mReference = make;
    row.mPlace = [make, sample](STimelineRow& placed) {
        const std::string folder = makeTemporaryFolder();
        const std::string intact = folder + "/intact.ogg";
        std::optional<std::pair<SInt64, SInt64>> lost;
        if (!folder.empty() && make(folder, intact))
            lost = sOggFLACPageCutAt(readFileBytes(intact), sample).mLost;
        if (!folder.empty())
            removeTemporaryFolder(folder);
        EXPECT_TRUE(lost) << "no page to cut at sample " << sample;
        placed.mLost = lost.value_or(std::pair(SInt64(0), SInt64(1)));
    };
    return row;
}

// Every row of the table. Listing them makes no source: a row that a source's pages place is completed when
// its test runs (mPlace).
std::vector<STimelineRow> sMakeTimelineRows()
{
    const SInt64 length = kTimelineFrames;
    std::vector<STimelineRow> rows = {
        sRow("FLAC", "flac", "as made", sEdited("flac.flac", [](std::vector<UInt8>&) { return true; })),
        // ffmpeg keeps the frames' numbers and STREAMINFO's total: the first frame is sample 0, and the last
        // frame's end, not the total, ends the stream.
        sRow("FLAC", "flac", "cut by ffmpeg -ss 1", sFFmpegCopy("flac.flac", {"-ss", "1"})),
        sRow("FLAC", "flac", "cut by ffmpeg -ss 1.5 -t 2",
             sFFmpegCopy("flac.flac", {"-ss", "1.5", "-t", "2"})),
        // Each part numbers its frames from 0, and the first part's STREAMINFO stands for the whole: the
        // frames are read as they stand, the second part after the first.
        sRow("FLAC", "flac, two encodes", "joined by ffmpeg -f concat -c copy",
             sFFmpegJoin({"flac.flac", "second.flac"}), std::nullopt, false,
             {length - 1, length, length + 1, length + 4095, length + 4096, length + 40000}),
        sRow("FLAC", "flac, two encodes", "joined by ffmpeg -f concat -c copy, the shorter first",
             sFFmpegJoin({"second.flac", "flac.flac"}), std::nullopt, false,
             {66149, 66150, 66151, 66150 + 4096, 66150 + 100000}),
        // Its last frame ends where STREAMINFO says: only the frames through the stream tell the join.
        sRow("FLAC", "flac", "joined with itself by ffmpeg -f concat -c copy",
             sFFmpegJoin({"flac.flac", "flac.flac"}), std::nullopt, false,
             {length - 1, length, length + 1, length + 4096, 2 * length - 1}),
        // The later cut numbers its frames forward, past the audio left out between the cuts: they play
        // after the first cut's, as ffmpeg plays them.
        sRow("FLAC", "flac, 0-1 s and 2.5-3.5 s cut by ffmpeg -c copy", "joined by ffmpeg -f concat -c copy",
             sJoinCuts("2.5"), std::nullopt, false, {45055, 45056, 45057, 45056 + 4096}),
        // The later cut runs to the source's end, where the first cut's STREAMINFO total (the source's,
        // which ffmpeg keeps) ends too: the numbers only ever go up, and the last frame ends at the total.
        sRow("FLAC", "flac, 0-1 s and 3-4 s cut by ffmpeg -c copy", "joined by ffmpeg -f concat -c copy",
             sJoinCuts("3"), std::nullopt, false, {45055, 45056, 45057, 45056 + 4096}),
        // Both cuts hold the frame 1 s falls in.
        sRow("FLAC", "flac, 0-1 s and 1-2 s cut by ffmpeg -c copy", "joined by ffmpeg -f concat -c copy",
             sJoinCuts("1"), std::nullopt, false, {45055, 45056, 45057, 45056 + 4096}),
        sRow("FLAC", "flac", "bytes beginning with a frame sync before the first frame",
             sEdited("flac.flac",
                     [](std::vector<UInt8>& flac) {
                         std::vector<UInt8> inserted = {0xFF, 0xF8}, junk = junkBytes(300);
                         inserted.insert(inserted.end(), junk.begin(), junk.end());
                         flac.insert(flac.begin() + SInt64(firstFLACFrame(flac)), inserted.begin(),
                                     inserted.end());
                         return true;
                     })),
        sRow("FLAC", "flac", "a copy of the first frame's header before the first frame",
             sEdited("flac.flac",
                     [](std::vector<UInt8>& flac) {
                         const size_t frame = firstFLACFrame(flac);
                         std::vector<UInt8> inserted(flac.begin() + SInt64(frame),
                                                     flac.begin() + SInt64(frame + 16)),
                             junk = junkBytes(300);
                         inserted.insert(inserted.end(), junk.begin(), junk.end());
                         flac.insert(flac.begin() + SInt64(frame), inserted.begin(), inserted.end());
                         return true;
                     })),
        // ffmpeg decodes the other encode's frames too: the reads are held to the file as made.
        [] {
            STimelineRow row = sRow("FLAC", "flac",
                                    "the comment block's length short, then another encode's frames before "
                                    "the first frame",
                                    sEdited("flac.flac", sOtherEncodesFramesInTheHeader));
            row.mReference = sEdited("flac.flac", [](std::vector<UInt8>&) { return true; });
            return row;
        }(),
        // The audio of every frame holds bytes that read as a frame header; ffmpeg's parser is misled by
        // them in the whole file, the flac tool is not.
        sRow("FLAC", "flac, audio holding header-shaped bytes", "as made",
             sEdited("shaped.flac", [](std::vector<UInt8>& flac) { return sFirstFrameHoldsAHeader(flac); }),
             std::nullopt, true),
        sRow(
            "FLAC", "flac, audio holding header-shaped bytes", "cut by ffmpeg -ss 2.5",
            [](const std::string& folder, const std::string& path) {
                return sFFmpegCopy("shaped.flac", {"-ss", "2.5"})(folder, path) &&
                       sFirstFrameHoldsAHeader(readFileBytes(path));
            },
            std::nullopt, true),
        // The first frame is whole, the bytes in it no frame: they place nothing, and the stream is read from
        // the first frame on, by its frames' numbers.
        sRow("FLAC", "flac, 6-channel 24-bit brown noise",
             "cut by ffmpeg -ss 2.82, its first frame holding "
             "header-shaped bytes",
             [](const std::string& folder, const std::string& path) {
                 return sFFmpegCopy("brown.flac", {"-ss", "2.82"})(folder, path) &&
                        sFirstFrameHoldsAHeader(readFileBytes(path));
             }),
        sRow("FLAC", "flac", "a frame in the middle damaged",
             sEdited("flac.flac",
                     [](std::vector<UInt8>& flac) {
                         const size_t frame = sFLACFrameNumbered(flac, 20);
                         flac[frame + 100] ^= 0x55;
                         return frame > 0;
                     }),
             std::pair(SInt64(20 * 4096), SInt64(21 * 4096))),
        sRow("FLAC", "flac", "the last frame damaged",
             sEdited("flac.flac",
                     [](std::vector<UInt8>& flac) {
                         const size_t frame = sFLACFrameNumbered(flac, UInt64(length - 1) / 4096);
                         flac[frame + 100] ^= 0x55;
                         return frame > 0;
                     }),
             std::pair((length - 1) / 4096 * 4096, length)),

        sRow("Ogg FLAC", "flac --ogg", "as made",
             sEdited("flac.oga", [](std::vector<UInt8>&) { return true; })),
        sRow("Ogg FLAC", "flac, put in Ogg by ffmpeg", "cut by ffmpeg -ss 1",
             sFFmpegCopy("flac.flac", {"-ss", "1"}, {"-f", "ogg"})),
        sRow("Ogg FLAC", "flac, put in Ogg by ffmpeg", "cut by ffmpeg -ss 1.5 -t 2",
             sFFmpegCopy("flac.flac", {"-ss", "1.5", "-t", "2"}, {"-f", "ogg"})),
        sRow("Ogg FLAC", "flac --ogg", "STREAMINFO's total damaged to 2",
             sEdited("flac.oga", sOggFLACTotalDamaged)),
        // ffmpeg ends the stream with an empty packet: the end is the last frame's all the same.
        sRow("Ogg FLAC", "flac, put in Ogg by ffmpeg", "STREAMINFO's total damaged to 2",
             [](const std::string& folder, const std::string& path) {
                 if (!sFFmpegCopy("flac.flac", {}, {"-f", "ogg"})(folder, path))
                     return false;
                 std::vector<UInt8> ogg = readFileBytes(path);
                 sOggFLACTotalDamaged(ogg);
                 writeFileBytes(path, ogg);
                 return true;
             }),
        sRow("Ogg FLAC", "flac --ogg", "the comment block's type byte 0",
             sEdited("flac.oga",
                     [](std::vector<UInt8>& ogg) {
                         const auto [page, pageLength] = oggPages(ogg)[1];
                         UInt8& type = ogg[page + 27 + ogg[page + 26]];
                         if ((type & 0x7F) != 4)
                             return false;
                         type &= 0x80;
                         rewriteOggChecksum(ogg, page, pageLength);
                         return true;
                     })),
        sRow("Ogg FLAC", "flac --ogg", "the first audio page's version byte changed",
             sEdited("flac.oga",
                     [](std::vector<UInt8>& ogg) {
                         const auto [page, pageLength] = oggPages(ogg)[firstOggAudioPage(ogg)];
                         ogg[page + 4] = 1;
                         rewriteOggChecksum(ogg, page, pageLength);
                         return true;
                     }),
             std::pair(SInt64(0), SInt64(16384))),
        sRow("Ogg FLAC", "flac --ogg", "the first audio page marked as going on with a packet",
             sEdited("flac.oga",
                     [](std::vector<UInt8>& ogg) {
                         const auto [page, pageLength] = oggPages(ogg)[firstOggAudioPage(ogg)];
                         ogg[page + 5] |= 1;
                         rewriteOggChecksum(ogg, page, pageLength);
                         return true;
                     }),
             std::pair(SInt64(0), SInt64(4096))),
        sRow("Ogg FLAC", "flac --ogg", "an audio page in the middle failing its checksum",
             sEdited("flac.oga", sOggPageLost(1, false)), std::pair(SInt64(16384), SInt64(32768))),

        sRow("Ogg Vorbis", "oggenc", "as made",
             sEdited("oggenc.ogg", [](std::vector<UInt8>&) { return true; })),
        // ffmpeg's cut on the input side starts with a pre-roll its granules place before 0.
        sRow("Ogg Vorbis", "oggenc", "cut by ffmpeg -ss 1.3 -t 2",
             sFFmpegCopy("oggenc.ogg", {"-ss", "1.3", "-t", "2"})),
        sRow("Ogg Vorbis", "ffmpeg", "cut by ffmpeg -ss 1.3 -t 2",
             sFFmpegCopy("ffmpeg.ogg", {"-ss", "1.3", "-t", "2"})),
        sRow("Ogg Vorbis", "oggenc", "cut by ffmpeg -ss 1.7 -t 1.5 on the output side",
             sFFmpegCopy("oggenc.ogg", {}, {"-ss", "1.7", "-t", "1.5"}), std::nullopt, false, {43417, 44032}),
    };
    auto add = [&rows](std::initializer_list<STimelineRow> more) { rows.insert(rows.end(), more); };

    // Frames taken out, out of order or renumbered inside a join, their bytes whole: the numbers that don't
    // follow begin a part, as a join's do, and the frames play in file order, as ffmpeg plays them.
    add({
        sJoinEditedRow("the first part's frame 20 taken out", 20, EFrameEdit::kRemoved,
                       {20 * 4096 - 1, 20 * 4096, 20 * 4096 + 1}),
        sJoinEditedRow("the second part's frame 5 taken out", 44 + 5, EFrameEdit::kRemoved,
                       {length + 5 * 4096 - 1, length + 5 * 4096, length + 5 * 4096 + 1}),
        sJoinEditedRow("the first part's frames 20 and 21 swapped", 20, EFrameEdit::kSwapped,
                       {20 * 4096 - 1, 20 * 4096, 21 * 4096, 22 * 4096 - 1},
                       EFrameEdit::kSwappedAndNumberedAsTheyStand),
        sJoinEditedRow("the second part's frame 5 renumbered, its CRCs made anew", 44 + 5,
                       EFrameEdit::kRenumbered,
                       {length + 5 * 4096 - 1, length + 5 * 4096, length + 6 * 4096}),
        sJoinEditedRow("the second part's first frame renumbered, its CRCs made anew", 44,
                       EFrameEdit::kRenumbered,
                       {length - 1, length, length + 4096, length + 2 * 4096, length + 3 * 4096}),
    });

    // Cuts joined whose numbers go on a few frames forward or back, or count frames of another size: nothing
    // is missing, and the later cut plays after the first, its overlap twice, as ffmpeg plays them.
    add({
        sRow("FLAC", "flac, 0-1 s, and 0.3-0.8 s of a flac of 1,152-sample blocks, cut by ffmpeg -c copy",
             "joined by ffmpeg -f concat -c copy",
             sCutsJoined({{"flac.flac", {"-t", "1"}}, {"small-blocks.flac", {"-ss", "0.3", "-t", "0.5"}}}),
             std::nullopt, false, {45055, 45056, 45057, 45056 + 1152, 45056 + 2 * 1152 + 1}),
        sRow("FLAC", "flac, 0-0.2 s, and 0.3 s on of a flac of 1,152-sample blocks, cut by ffmpeg -c copy",
             "joined by ffmpeg -f concat -c copy",
             sCutsJoined({{"flac.flac", {"-t", "0.2"}}, {"small-blocks.flac", {"-ss", "0.3"}}}), std::nullopt,
             false, {12287, 12288, 12289, 12288 + 1152, 12288 + 2 * 1152 + 1}),
        sRow("FLAC", "flac, 0-1 s and 0.8-1.8 s cut by ffmpeg -c copy", "joined by ffmpeg -f concat -c copy",
             sJoinCuts("0.8"), std::nullopt, false,
             {45055, 45056, 45057, 45056 + 4096, 45056 + 3 * 4096 + 7}),
        sRow("FLAC", "flac, 0-1 s and 1.3-2.3 s cut by ffmpeg -c copy", "joined by ffmpeg -f concat -c copy",
             sJoinCuts("1.3"), std::nullopt, false, {45055, 45056, 45057, 45056 + 4096}),
    });

    // Frames damaged in a stream whose frames are walked (its total 0, a join): the bytes that are no frame
    // are a loss however many frames they took, and the audio after it plays where its numbers place it, as
    // ffmpeg places it. The reads are held to the intact file's decode.
    auto damagedRow = [](const char* done, SMake intact, SEdit damage, size_t first, size_t count) {
        STimelineRow row = sRow(
            "FLAC", "flac", done,
            [intact, damage](const std::string& folder, const std::string& path) {
                return intact(folder, path) && sEditedInPlace(path, damage);
            },
            std::pair(SInt64(first * 4096), SInt64((first + count) * 4096)));
        row.mReference = intact;
        return row;
    };
    const SMake noTotal = sEdited("flac.flac", sStreamInfoTotalZeroed);
    add({
        damagedRow("STREAMINFO's total 0, frames 10 to 21 zeroed", noTotal, sFramesOverwritten(10, 12, true),
                   10, 12),
        damagedRow("STREAMINFO's total 0, frames 10 to 21 overwritten by bytes that are no frame", noTotal,
                   sFramesOverwritten(10, 12, false), 10, 12),
        damagedRow("joined with itself by ffmpeg -f concat -c copy, frames 10 to 21 zeroed",
                   sFFmpegJoin({"flac.flac", "flac.flac"}), sFramesOverwritten(10, 12, true), 10, 12),
    });

    // Ogg Vorbis that lost a page: the lost page's granules say where.
    add({
        sPlacedRow(sRow("Ogg Vorbis", "oggenc", "an audio page in the middle failing its checksum",
                        sEdited("oggenc.ogg", sOggPageLost(2, false)), kLossPlacedLater),
                   [](STimelineRow& row) {
                       row.mLost = std::pair(sGranuleOf("oggenc.ogg", 1), sGranuleOf("oggenc.ogg", 2));
                   }),
        sPlacedRow(sRow("Ogg Vorbis", "oggenc", "an audio page in the middle missing",
                        sEdited("oggenc.ogg", sOggPageLost(2, true)), kLossPlacedLater),
                   [](STimelineRow& row) {
                       row.mLost = std::pair(sGranuleOf("oggenc.ogg", 1), sGranuleOf("oggenc.ogg", 2));
                   }),
        sPlacedRow(sRow("Ogg Vorbis", "oggenc", "the first audio page failing its checksum",
                        sEdited("oggenc.ogg", sOggPageLost(0, false)), kLossPlacedLater),
                   [](STimelineRow& row) { row.mLost = std::pair(SInt64(0), sGranuleOf("oggenc.ogg", 0)); }),
    });

    // Pages whose granules lie with their checksums right: ffmpeg plays the packets in file order, and so is
    // each page's audio read after the page before it.
    add({
        sRow("Ogg Vorbis", "oggenc", "a page's granule too high by 2^40",
             sEdited("oggenc.ogg", sOggGranuleMoved(3, SInt64(1) << 40))),
        sPlacedRow(sRow("Ogg Vorbis", "oggenc", "a page's granule too low by 1,000",
                        sEdited("oggenc.ogg", sOggGranuleMoved(3, -1000))),
                   [](STimelineRow& row) {
                       row.mPositions = {sGranuleOf("oggenc.ogg", 2) - 1000,
                                         sGranuleOf("oggenc.ogg", 3) - 1000, sGranuleOf("oggenc.ogg", 3) - 1};
                   }),
    });

    // Ogg Vorbis joined and cut: ffmpeg plays the packets in file order. Joined parts are one stream whose
    // granules leave out the audio of the join (the first part's last packet, no longer cut, and the second
    // part's first, no longer only priming), which ffmpeg plays; a cut to one audio page starts where its
    // granule less its audio says, as a longer cut does.
    const SInt64 second = 66150;
    const std::vector<SInt64> joins = {length - 1,   length,       length + 1,    length + 239,
                                       length + 240, length + 241, length + 4096, length + 40000};
    add({
        sPeerLengthRow(sRow("Ogg Vorbis", "oggenc, two encodes", "joined by ffmpeg -f concat -c copy",
                            sFFmpegJoin({"oggenc.ogg", "second.ogg"}), std::nullopt, false, joins)),
        sPeerLengthRow(sRow("Ogg Vorbis", "ffmpeg, two encodes", "joined by ffmpeg -f concat -c copy",
                            sFFmpegJoin({"ffmpeg.ogg", "second-ffmpeg.ogg"}), std::nullopt, false, joins)),
        sPeerLengthRow(sRow("Ogg Vorbis", "oggenc, two encodes",
                            "joined by ffmpeg -f concat -c copy, the shorter first",
                            sFFmpegJoin({"second.ogg", "oggenc.ogg"}), std::nullopt, false,
                            {second - 1, second, second + 1, second + 300, second + 100000})),
        sRow("Ogg Vorbis", "oggenc", "cut by ffmpeg -ss 1.3 -t 0.2 to one audio page",
             sOneAudioPage(sFFmpegCopy("oggenc.ogg", {"-ss", "1.3", "-t", "0.2"}))),
        sRow("Ogg Vorbis", "oggenc", "cut by ffmpeg -ss 1.7 -t 0.3 on the output side to one audio page",
             sOneAudioPage(sFFmpegCopy("oggenc.ogg", {}, {"-ss", "1.7", "-t", "0.3"}))),
    });

    // Ogg Vorbis whose read ends before the file does, told there: a lost last page, whose header failed its
    // checksum with it, tells nothing of the audio it held (ffmpeg plays what came before it); a chained link
    // the first one's decoder can't read (another rate, another codec) ends the read, the links after it
    // dropped with it (ffmpeg stops at the Opus link; it plays the link of another rate resampled, so the
    // first link alone is the reference there).
    add({
        sEndsShortRow(sRow("Ogg Vorbis", "oggenc", "the last page failing its checksum",
                           sEdited("oggenc.ogg", sOggLastPageLost(0))),
                      [] { return sGranuleBeforeLastOf("oggenc.ogg"); }),
        sEndsShortRow(sRow("Ogg Vorbis", "oggenc",
                           "the last page failing its checksum, its granule too high by 2^40",
                           sEdited("oggenc.ogg", sOggLastPageLost(SInt64(1) << 40))),
                      [] { return sGranuleBeforeLastOf("oggenc.ogg"); }),
        [] {
            STimelineRow row = sEndsShortRow(
                sPeerLengthRow(sRow("Ogg Vorbis", "oggenc, a 48 kHz link between 44.1 kHz links",
                                    "chained by cat", sCat({"oggenc.ogg", "fast.ogg", "second.ogg"}))),
                [] { return SInt64(kTimelineFrames); });
            row.mReference = sEdited("oggenc.ogg", [](std::vector<UInt8>&) { return true; });
            return row;
        }(),
        sEndsShortRow(sRow("Ogg Vorbis", "oggenc and ffmpeg's Opus, an Opus link between Vorbis links",
                           "chained by cat", sCat({"oggenc.ogg", "second.opus", "second.ogg"})),
                      [] { return SInt64(kTimelineFrames); }),
        // The link after one whose last page was lost plays right after the audio read, and a read that comes
        // to the join is refused there, never answered with the next link's audio. ffmpeg plays 128 samples
        // more at a join of chained Vorbis links (oggdec, as this reader, none, damaged or not): the reads
        // are held to its decodes of each link alone, one after the other.
        [] {
            auto firstDamaged = [](std::vector<UInt8>& bytes) { return sOggLastPageLost(0)(bytes); };
            STimelineRow row = sPlacedRow(
                sPeerLengthRow(sRow("Ogg Vorbis", "oggenc, two encodes",
                                    "chained by cat, the first's last page failing its checksum",
                                    [firstDamaged](const std::string&, const std::string& path) {
                                        std::vector<UInt8> bytes =
                                            readFileBytes(timelineSource("oggenc.ogg"));
                                        const std::vector<UInt8> second =
                                            readFileBytes(timelineSource("second.ogg"));
                                        if (bytes.empty() || second.empty() || !firstDamaged(bytes))
                                            return false;
                                        bytes.insert(bytes.end(), second.begin(), second.end());
                                        writeFileBytes(path, bytes);
                                        return true;
                                    })),
                [](STimelineRow& placed) {
                    const SInt64 join = sGranuleBeforeLastOf("oggenc.ogg");
                    placed.mLost = std::pair(join, join);
                });
            row.mReference = [firstDamaged](const std::string& folder, const std::string& path) {
                auto decoded = [&folder](const std::string& from, const std::string& name) {
                    return runTool({"ffmpeg", "-v", "error", "-y", "-i", from, "-c:a", "pcm_f32le",
                                    folder + "/" + name});
                };
                return sEdited("oggenc.ogg", firstDamaged)(folder, folder + "/first.ogg") &&
                       decoded(folder + "/first.ogg", "first.wav") &&
                       decoded(timelineSource("second.ogg"), "second.wav") &&
                       runTool({"sox", folder + "/first.wav", folder + "/second.wav", "-t", "wav", path});
            };
            return row;
        }(),
    });

    // Ogg FLAC of parts that number their frames from 0 each: joined in one stream by ffmpeg's concat copy,
    // whose granules go on, or chained as streams of their own by `cat`. ffmpeg plays every part, one after
    // another.
    const std::vector<SInt64> atTheJoin = {length - 1, length, length + 1, length + 4096};
    add({
        sRow("Ogg FLAC", "flac --ogg, two encodes", "joined by ffmpeg -f concat -c copy",
             sFFmpegJoin({"flac.oga", "second.oga"}), std::nullopt, false, atTheJoin),
        sRow("Ogg FLAC", "ffmpeg, two encodes", "joined by ffmpeg -f concat -c copy",
             sFFmpegJoin({"ffmpeg.oga", "ffmpeg-second.oga"}), std::nullopt, false, atTheJoin),
        sRow("Ogg FLAC", "flac --ogg, two encodes", "chained by cat", sCat({"flac.oga", "second.oga"}),
             std::nullopt, false, atTheJoin),
        sRow("Ogg FLAC", "ffmpeg, two encodes", "chained by cat", sCat({"ffmpeg.oga", "ffmpeg-second.oga"}),
             std::nullopt, false, atTheJoin),
        // Cuts of one encode, the later one running to its end: its frames keep their numbers.
        sRow("Ogg FLAC", "flac --ogg, 0-1 s and 3-4 s cut by ffmpeg -c copy",
             "joined by ffmpeg -f concat -c copy", sJoinCuts("3", "flac.oga"), std::nullopt, false,
             {45055, 45056, 45057, 45056 + 4096}),
        sRow("Ogg FLAC", "ffmpeg, 0-1 s and 3-4 s cut by ffmpeg -c copy",
             "joined by ffmpeg -f concat -c copy", sJoinCuts("3", "ffmpeg.oga"), std::nullopt, false,
             {45055, 45056, 45057, 45056 + 4096}),
        // A page in the middle of the second part cut out as well: the frames' numbers tell what was lost
        // with it.
        sOggFLACPageCutRow(
            "flac --ogg, two encodes",
            "joined by ffmpeg -f concat -c copy, the shorter first, a page of the second part cut out",
            sFFmpegJoin({"second.oga", "flac.oga"}), 66150 + 80000),
        sOggFLACPageCutRow(
            "ffmpeg, two encodes",
            "joined by ffmpeg -f concat -c copy, the shorter first, a page of the second part cut out",
            sFFmpegJoin({"ffmpeg-second.oga", "ffmpeg.oga"}), 66150 + 80000),
        sOggFLACPageCutRow("flac --ogg, two encodes",
                           "chained by cat, the shorter first, a page of the second stream cut out",
                           sCat({"second.oga", "flac.oga"}), 66150 + 80000),
        sOggFLACPageCutRow("ffmpeg, two encodes",
                           "chained by cat, the shorter first, a page of the second stream cut out",
                           sCat({"ffmpeg-second.oga", "ffmpeg.oga"}), 66150 + 80000),
    });

    // A chained stream that lost its first audio page plays after the first, as ffmpeg plays it, the loss
    // told at the join (nothing tells how much the page held); one that lost a header page lost no audio.
    struct SChain
    {
        const char* mMade;
        std::vector<std::string> mFiles;
    };
    for (const SChain& chain : {SChain{"flac --ogg, two encodes", {"flac.oga", "second.oga"}},
                                SChain{"ffmpeg, two encodes", {"ffmpeg.oga", "ffmpeg-second.oga"}}}) {
        auto pageCut = [files = chain.mFiles](bool audio) {
            return [files, audio](const std::string& folder, const std::string& path) {
                return sCat(files)(folder, path) && sEditedInPlace(path, sLastStreamPageCut(audio));
            };
        };
        STimelineRow audioCut =
            sRow("Ogg FLAC", chain.mMade, "chained by cat, the second stream's first audio page cut out",
                 pageCut(true), std::pair(length, length), false, atTheJoin);
        audioCut.mLengthBeforeDamage = false;
        add({audioCut,
             sRow("Ogg FLAC", chain.mMade, "chained by cat, the second stream's comment page cut out",
                  pageCut(false), std::nullopt, false, atTheJoin)});
    }

    // Three cuts joined, a page of the first given a flaw that loses no byte of audio: read as ffmpeg reads
    // them, part after part. A page marked as going on with a packet where none is under way loses its first
    // packet (libogg and ffmpeg pass over it as the rest of one lost before it): at the stream's start that
    // is a stream beginning a frame later, as ffmpeg plays it; further on, the frame's audio is lost, told,
    // and the reads are held to the intact join.
    const SMake threeCuts = sCutsJoined({{"ffmpeg.oga", {"-t", "1.2"}},
                                         {"ffmpeg-second.oga", {"-ss", "0.2", "-t", "0.9"}},
                                         {"ffmpeg.oga", {"-ss", "2", "-t", "0.4"}}});
    struct SFlaw
    {
        EPageFlaw mFlaw;
        // The page, counted from the first audio page.
        size_t mPage;
        const char* mWords;
    };
    const SFlaw flaws[] = {
        {EPageFlaw::kSequenceChanged, 0,
         "joined by ffmpeg -f concat -c copy, the first audio page numbered three on"},
        {EPageFlaw::kSequenceChanged, 1,
         "joined by ffmpeg -f concat -c copy, the second audio page numbered three on"},
        {EPageFlaw::kSequenceOn, 0,
         "joined by ffmpeg -f concat -c copy, the first audio page numbered as the page after"},
        {EPageFlaw::kSequenceOn, 1,
         "joined by ffmpeg -f concat -c copy, the second audio page numbered as the page after"},
        {EPageFlaw::kSequenceBack, 0,
         "joined by ffmpeg -f concat -c copy, the first audio page numbered as the page before"},
        {EPageFlaw::kSequenceBack, 1,
         "joined by ffmpeg -f concat -c copy, the second audio page numbered as the page before"},
        {EPageFlaw::kSwappedWithTheNext, 0,
         "joined by ffmpeg -f concat -c copy, the first two audio pages swapped"},
        {EPageFlaw::kSwappedWithTheNext, 1,
         "joined by ffmpeg -f concat -c copy, the second and third audio pages swapped"},
        {EPageFlaw::kRepeated, 0, "joined by ffmpeg -f concat -c copy, the first audio page repeated"},
        {EPageFlaw::kRepeated, 1, "joined by ffmpeg -f concat -c copy, the second audio page repeated"},
        {EPageFlaw::kMarkedLast, 0,
         "joined by ffmpeg -f concat -c copy, a page of the first part marked as the stream's last"},
        {EPageFlaw::kMarkedFirst, 0,
         "joined by ffmpeg -f concat -c copy, the first audio page marked as a stream's first"},
        {EPageFlaw::kMarkedFirst, 1,
         "joined by ffmpeg -f concat -c copy, the second audio page marked as a stream's first"},
        {EPageFlaw::kMarkedContinuing, 0,
         "joined by ffmpeg -f concat -c copy, the first audio page marked as going on with a packet"},
        {EPageFlaw::kJunkBefore, 0,
         "joined by ffmpeg -f concat -c copy, bytes that are no page before a page of the first part"},
    };
    for (const SFlaw& flawed : flaws) {
        add({sRow("Ogg FLAC", "ffmpeg, 0-1.2 s, 0.2-1.1 s of another, 2-2.4 s, cut by ffmpeg -c copy",
                  flawed.mWords, [threeCuts, flawed](const std::string& folder, const std::string& path) {
                      return threeCuts(folder, path) &&
                             sEditedInPlace(path, sOggPageFlawed(flawed.mPage, flawed.mFlaw));
                  })});
    }
    STimelineRow continuing = sRow(
        "Ogg FLAC", "ffmpeg, 0-1.2 s, 0.2-1.1 s of another, 2-2.4 s, cut by ffmpeg -c copy",
        "joined by ffmpeg -f concat -c copy, the second audio page marked as going on with a packet",
        [threeCuts](const std::string& folder, const std::string& path) {
            return threeCuts(folder, path) &&
                   sEditedInPlace(path, sOggPageFlawed(1, EPageFlaw::kMarkedContinuing));
        },
        kLossPlacedLater);
    continuing.mReference = threeCuts;
    continuing.mPlace = [threeCuts](STimelineRow& placed) {
        const std::string folder = makeTemporaryFolder();
        const std::string intact = folder + "/intact.ogg";
        std::optional<std::pair<SInt64, SInt64>> lost;
        if (!folder.empty() && threeCuts(folder, intact)) {
            const std::vector<UInt8> ogg = readFileBytes(intact);
            const size_t page = firstOggAudioPage(ogg) + 1;
            SInt64 at = 0;
            for (const SOggFLACFrame& frame : sOggFLACFrames(ogg)) {
                if (frame.mFirstPage == page) {
                    lost = std::pair(at, at + SInt64(frame.mBlockSize));
                    break;
                }
                at += frame.mBlockSize;
            }
        }
        if (!folder.empty())
            removeTemporaryFolder(folder);
        EXPECT_TRUE(lost) << "no frame begins on the second audio page";
        placed.mLost = lost.value_or(std::pair(SInt64(0), SInt64(1)));
    };
    add({continuing});
    return rows;
}

// The table, listed once a process.
const std::vector<STimelineRow>& sTimelineRows()
{
    static const std::vector<STimelineRow> rows = sMakeTimelineRows();
    return rows;
}

// The rows of the codec, by their index in the table.
std::vector<size_t> sTimelineRowsOf(const char* codec)
{
    const std::vector<STimelineRow>& rows = sTimelineRows();
    std::vector<size_t> of;
    for (size_t index = 0; index < rows.size(); index++)
        if (std::strcmp(rows[index].mCodec, codec) == 0)
            of.push_back(index);
    return of;
}

// The test's name: how its row's file was made and what was then done to it, each in words run together.
std::string sTimelineRowName(const ::testing::TestParamInfo<size_t>& info)
{
    const STimelineRow& row = sTimelineRows().at(info.param);
    return testNameOfWords(row.mMade) + "_" + testNameOfWords(row.mDone);
}

} // namespace timelinerows

using namespace timelinerows;

TEST_P(TimelineRow, ReadsAsItsPeerDecodesWholeAndFromEveryPosition)
{
    STimelineRow row = sTimelineRows().at(GetParam());
    SCOPED_TRACE(std::string(row.mCodec) + ", made by " + row.mMade + ", " + row.mDone);
    if (row.mPlace)
        row.mPlace(row);
    check(row);
}

// A suite a codec, each with the share of the table's cost its rows take.
INSTANTIATE_TEST_SUITE_P(FLAC, TimelineRow, ::testing::ValuesIn(sTimelineRowsOf("FLAC")), sTimelineRowName);
INSTANTIATE_TEST_SUITE_P(OggFLAC, TimelineRow, ::testing::ValuesIn(sTimelineRowsOf("Ogg FLAC")),
                         sTimelineRowName);
INSTANTIATE_TEST_SUITE_P(OggVorbis, TimelineRow, ::testing::ValuesIn(sTimelineRowsOf("Ogg Vorbis")),
                         sTimelineRowName);
