// What the timeline table shares: files made by the peer tools and then cut, joined or damaged as ffmpeg,
// flac, metaflac and oggenc (or a disk) leave them, the peer's decode of each, and the check every row
// makes: the identified length, the whole read and a read from every position agree, and hold what the
// peer decodes there. Where a row loses audio, a read that comes to the loss is refused (or, at the end,
// told), never answered with the audio after it or with zeros, and a read of the intact audio on either
// side of it is not refused.
#pragma once

#include "ConformanceSupport.h"

#include <cctype>
#include <functional>
#include <optional>

namespace timeline {

using namespace conformance;

//----------------------------------------------------------------------------------------------------------------------
// Ogg pages and FLAC frames, as the rows damage them

// The Ogg pages of a file: where each starts and how long it is.
inline std::vector<std::pair<size_t, size_t>> oggPages(const std::vector<UInt8>& bytes)
{
    std::vector<std::pair<size_t, size_t>> pages;
    size_t at = 0;
    while ((at + 27 <= bytes.size()) && (std::memcmp(bytes.data() + at, "OggS", 4) == 0)) {
        size_t segments = bytes[at + 26], length = 27 + segments;
        if (at + length > bytes.size())
            break;
        for (size_t segment = 0; segment < segments; segment++)
            length += bytes[at + 27 + segment];
        pages.emplace_back(at, length);
        at += length;
    }
    return pages;
}

inline SInt64 oggGranule(const std::vector<UInt8>& bytes, size_t page)
{
    UInt64 granule = 0;
    for (int b = 7; b >= 0; b--)
        granule = (granule << 8) | bytes[page + 6 + size_t(b)];
    return SInt64(granule);
}

// Makes the checksum of the page of that length at the offset anew, after its bytes were changed.
inline void rewriteOggChecksum(std::vector<UInt8>& bytes, size_t page, size_t length)
{
    std::memset(&bytes[page + 22], 0, 4);
    UInt32 crc = 0;
    for (size_t at = page; at < page + length; at++) {
        crc ^= UInt32(bytes[at]) << 24;
        for (int bit = 0; bit < 8; bit++)
            crc = ((crc & 0x80000000u) != 0) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int b = 0; b < 4; b++)
        bytes[page + 22 + size_t(b)] = UInt8(crc >> (8 * b));
}

// The index of the first page after the headers: the first whose granule is not 0.
inline size_t firstOggAudioPage(const std::vector<UInt8>& bytes)
{
    std::vector<std::pair<size_t, size_t>> pages = oggPages(bytes);
    for (size_t index = 0; index < pages.size(); index++)
        if (oggGranule(bytes, pages[index].first) != 0)
            return index;
    return pages.size();
}

// Where the first frame of a native FLAC stream begins: after the block marked as the last.
inline size_t firstFLACFrame(const std::vector<UInt8>& flac)
{
    size_t at = 4;
    while (at + 4 <= flac.size()) {
        const bool last = (flac[at] & 0x80) != 0;
        at += 4 + ((size_t(flac[at + 1]) << 16) | (size_t(flac[at + 2]) << 8) | flac[at + 3]);
        if (last)
            return at;
    }
    return 0;
}

inline UInt8 flacCRC8(const UInt8* bytes, size_t count)
{
    UInt8 crc = 0;
    for (size_t i = 0; i < count; i++) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; bit++)
            crc = UInt8(((crc & 0x80) != 0) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// Bytes that change in every bit, the same on every run.
inline std::vector<UInt8> junkBytes(size_t count, UInt32 seed = 12345)
{
    std::vector<UInt8> junk(count);
    for (UInt8& byte : junk) {
        seed = seed * 1664525u + 1013904223u;
        byte = UInt8(seed >> 24);
    }
    return junk;
}

//----------------------------------------------------------------------------------------------------------------------
// The table

// What a peer decodes a file to, as 32-bit floats (exact for 16-bit samples).
struct SPeerDecode
{
    std::vector<double> mSamples;
    SInt64 mFrames = 0;
};

inline SPeerDecode decodeByFFmpeg(const std::string& path, UInt16 channels)
{
    SPeerDecode decode;
    std::filesystem::remove(path + ".f32");
    // A damaged file makes ffmpeg say so; what it decodes is what counts.
    runPeer({"ffmpeg", "-v", "quiet", "-y", "-i", path, "-map", "0:a:0", "-f", "f32le", "-c:a", "pcm_f32le",
             path + ".f32"});
    const std::vector<UInt8> bytes = readFileBytes(path + ".f32");
    decode.mSamples.resize(bytes.size() / 4);
    for (size_t i = 0; i < decode.mSamples.size(); i++) {
        Float32 value;
        std::memcpy(&value, bytes.data() + 4 * i, 4);
        decode.mSamples[i] = value;
    }
    decode.mFrames = SInt64(decode.mSamples.size() / channels);
    return decode;
}

// The flac tool's decode (16-bit), where ffmpeg's parser is misled by the stream. A stream cut from a longer
// one fails STREAMINFO's MD5 signature, which the tool says and goes on.
inline SPeerDecode decodeByFlac(const std::string& path, UInt16 channels)
{
    SPeerDecode decode;
    decode.mSamples = peerDecodeInt16({"flac", "-s", "-d", "-F", "-f", "--force-raw-format",
                                       "--endian=little", "--sign=signed", "-o", path + ".raw", path},
                                      path + ".raw");
    decode.mFrames = SInt64(decode.mSamples.size() / channels);
    return decode;
}

// A row: the codec, how the file is made and what is done to it.
struct STimelineRow
{
    const char* mCodec;
    const char* mMade;
    const char* mDone;
    // Makes the file at the path from the sources; the folder is the test's own, for what the making leaves
    // beside the file.
    std::function<bool(const std::string& folder, const std::string& path)> mMake;
    // Where audio is lost, on the reader's timeline: reads that come to it are refused (at the end: told).
    // lostTo is where every position is read again as the peer decodes it (past the packet that only
    // primes a lossy decoder after a loss).
    std::optional<std::pair<SInt64, SInt64>> mLost;
    // Whether the length is the file's before the damage (where the file loses audio), else what the peer
    // decodes.
    bool mLengthBeforeDamage = false;
    bool mFlacDecodes = false;
    // Positions read from beside those every row reads.
    std::vector<SInt64> mPositions;
    // Whether the length is all the peer decodes, where the granules state less than the file plays for
    // another cause than a pre-roll (parts joined, whose granules leave the audio of the join out).
    bool mPeerDecodesTheLength = false;
    // Makes the file whose peer's decode the reads are held to, where the row's file has lost audio the
    // peer would not tell (frames taken out or put out of order): the length is the reference's, and the
    // lost audio is in it. None: the row's file.
    std::function<bool(const std::string& folder, const std::string& path)> mReference = {};
    // Completes the row where its loss or its positions lie where the pages of a source put them: asked
    // when the row's test runs, so that listing the rows makes no source.
    std::function<void(STimelineRow& row)> mPlace = {};
};

// A row's words as a test's name: each word begun in capitals, run together ("frame's" one word).
inline std::string testNameOfWords(const char* words)
{
    std::string name;
    bool wordStarts = true;
    for (const char* c = words; *c != 0; c++) {
        if (std::isalnum(UInt8(*c)))
            name += wordStarts ? char(std::toupper(UInt8(*c))) : *c;
        wordStarts = !std::isalnum(UInt8(*c)) && (*c != '\'');
    }
    return name;
}

// One read from the position (a seek; from where the reader stands without one), up to the frames asked or
// the end; the samples and the code the read ended with.
struct SRead
{
    std::vector<double> mSamples;
    ResultCode mResult = kNoError;
};

inline SRead readFrom(SRegistryReader& reader, std::optional<SInt64> position,
                      SInt64 frames = std::numeric_limits<SInt64>::max())
{
    SRead read;
    SAudioReadPosition request;
    if (position)
        request = {SAudioReadPosition::kModeSeek,
                   CTimeInfo(CTimeInfo::kFormatSamples, *position, reader.mOutput.getSampleRate())};
    const UInt16 channels = reader.mOutput.getChannels();
    for (int blocks = 0; (blocks < 100000) && (SInt64(read.mSamples.size() / channels) < frames); blocks++) {
        CAudioData data(32768);
        read.mResult = reader.mReader->readAudioData(0, &data, request);
        request = SAudioReadPosition();
        if (read.mResult != kNoError)
            break;
        const std::vector<double> more =
            unpack(static_cast<const UInt8*>(data.getBytes()), data.getUsedByteCount(), reader.mOutput);
        read.mSamples.insert(read.mSamples.end(), more.begin(), more.end());
    }
    if (SInt64(read.mSamples.size() / channels) > frames)
        read.mSamples.resize(size_t(frames) * channels);
    return read;
}

// The first sample frame where the runs differ by more than the tolerance; -1 where they don't.
inline SInt64 firstDifference(const double* ours, const double* theirs, size_t count, UInt16 channels,
                              double tolerance)
{
    for (size_t i = 0; i < count; i++)
        if (!(std::abs(ours[i] - theirs[i]) <= tolerance))
            return SInt64(i / channels);
    return -1;
}

} // namespace timeline
