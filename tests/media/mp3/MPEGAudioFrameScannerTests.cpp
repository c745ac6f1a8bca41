// The MPEG audio frame scanner over hand-made streams (frame lengths, the first-frame search, VBR headers,
// seeking) and over files lame made, against what ffprobe and mp3val say of them.
#include "media/mp3/CMPEGAudioFrameScanner.h"

#include "../../TemporaryFolder.h"
#include "../../platform/AudioTestSupport.h"
#include "../codecs/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

namespace {

// A header word: version index (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5), layer index (1 III, 2 II, 3 I), bit-rate
// and sample-rate indexes, padding, channel mode; no CRC.
UInt32 sHeader(UInt32 version, UInt32 layer, UInt32 bitRateIndex, UInt32 rateIndex, UInt32 padding = 0,
               UInt32 mode = 0)
{
    return 0xFFE00000 | (version << 19) | (layer << 17) | (1 << 16) | (bitRateIndex << 12) |
           (rateIndex << 10) | (padding << 9) | (mode << 6);
}

// One frame of the header's length; its body bytes are the marker, so that tests can tell frames apart.
std::vector<UInt8> sFrame(UInt32 header, UInt8 marker = 0x11)
{
    UInt32 length = CMPEGAudioFrameScanner::getFrameLength(header);
    std::vector<UInt8> frame(std::max<UInt32>(length, 4), marker);
    for (int i = 0; i < 4; i++)
        frame[size_t(i)] = UInt8(header >> (24 - 8 * i));
    return frame;
}

void sAppend(std::vector<UInt8>& stream, const std::vector<UInt8>& bytes)
{
    stream.insert(stream.end(), bytes.begin(), bytes.end());
}

std::vector<UInt8> sFrames(UInt32 header, size_t count, UInt8 marker = 0x11)
{
    std::vector<UInt8> stream;
    for (size_t i = 0; i < count; i++)
        sAppend(stream, sFrame(header, marker));
    return stream;
}

// An ID3v2.3 tag whose body is `size` bytes of padding.
std::vector<UInt8> sID3v2Tag(UInt32 size)
{
    std::vector<UInt8> tag = {'I',
                              'D',
                              '3',
                              3,
                              0,
                              0,
                              UInt8((size >> 21) & 0x7F),
                              UInt8((size >> 14) & 0x7F),
                              UInt8((size >> 7) & 0x7F),
                              UInt8(size & 0x7F)};
    tag.resize(10 + size, 0);
    return tag;
}

// An MPEG-1 Layer III stereo frame carrying a VBR header with the fields the flags ask for.
std::vector<UInt8> sVBRHeaderFrame(UInt32 header, const char* id, UInt32 flags, UInt32 frames, UInt32 bytes,
                                   const std::vector<UInt8>& table)
{
    std::vector<UInt8> frame = sFrame(header, 0);
    std::vector<UInt8> fields(id, id + 4);
    audiotest::appendBE32(fields, flags);
    if (flags & 1)
        audiotest::appendBE32(fields, frames);
    if (flags & 2)
        audiotest::appendBE32(fields, bytes);
    if (flags & 4)
        fields.insert(fields.end(), table.begin(), table.end());
    std::copy(fields.begin(), fields.end(), frame.begin() + 36);
    return frame;
}

SMPEGAudioFrameScannerCallbacks sCallbacks(CMemoryStream& stream)
{
    SAudioCodecReadCallbacks read = stream.readCallbacks();
    SMPEGAudioFrameScannerCallbacks callbacks;
    callbacks.mGetLength = read.mGetDataLength;
    callbacks.mSeek = read.mSetPosition;
    callbacks.mGetPosition = read.mGetPosition;
    callbacks.mRead = read.mReadData;
    callbacks.mContext = read.mContext;
    return callbacks;
}

// Every frame readFrame hands out: its offset in the stream and its length.
std::vector<std::pair<UInt64, UInt32>> sReadAll(CMPEGAudioFrameScanner& scanner, CMemoryStream& stream)
{
    std::vector<std::pair<UInt64, UInt32>> frames;
    CAudioData buffer(16384);
    for (int guard = 0; guard < 100000; guard++) {
        UInt64 at = stream.mPosition;
        ResultCode result = scanner.readFrame(&buffer);
        if (result == kEndOfDataError)
            break;
        EXPECT_EQ(result, kNoError);
        if (result != kNoError)
            break;
        // readFrame may have synchronised past junk: the frame ends where the stream now is.
        frames.emplace_back(stream.mPosition - buffer.getUsedByteCount(), buffer.getUsedByteCount());
        EXPECT_EQ(buffer.getPacketCount(), 1u);
        EXPECT_EQ(buffer.getFrameCount(), scanner.getSamplesPerFrame());
        (void)at;
    }
    return frames;
}

} // namespace

// Frame lengths and what the first frame says, for the layers and versions.
TEST(MPEGAudioFrameScanner, FrameLengthsAndStreamProperties)
{
    struct SCase
    {
        const char* mName;
        UInt32 mHeader;
        UInt32 mLength;
        UInt32 mSamplesPerFrame;
        Float32 mSampleRate;
        UInt32 mBitRate;
    } cases[] = {
        {"MPEG-1 Layer III 128k 44.1 kHz", sHeader(3, 1, 9, 0), 417, 1152, 44100, 128000},
        {"the same, padded", sHeader(3, 1, 9, 0, 1), 418, 1152, 44100, 128000},
        {"MPEG-2 Layer III 64k 22.05 kHz", sHeader(2, 1, 8, 0), 208, 576, 22050, 64000},
        {"MPEG-2.5 Layer III 8k 8 kHz", sHeader(0, 1, 1, 2), 72, 576, 8000, 8000},
        {"MPEG-1 Layer I 32k 48 kHz", sHeader(3, 3, 1, 1), 32, 384, 48000, 32000},
        {"MPEG-1 Layer I padded: one slot of 4 bytes", sHeader(3, 3, 1, 1, 1), 36, 384, 48000, 32000},
        {"MPEG-1 Layer II 192k 48 kHz", sHeader(3, 2, 10, 1), 576, 1152, 48000, 192000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(CMPEGAudioFrameScanner::getFrameLength(c.mHeader), c.mLength);
        CMemoryStream stream(sFrames(c.mHeader, 7));
        auto scanner = CMPEGAudioFrameScanner::open(sCallbacks(stream));
        EXPECT_TRUE(scanner->isHeaderValid());
        EXPECT_EQ(scanner->getFrameCount(), 7u);
        EXPECT_EQ(scanner->getTotalSamples(), 7u * c.mSamplesPerFrame);
        EXPECT_EQ(scanner->getSamplesPerFrame(), c.mSamplesPerFrame);
        EXPECT_EQ(scanner->getSampleRate(), c.mSampleRate);
        EXPECT_EQ(scanner->getBitRate(), c.mBitRate);
        auto frames = sReadAll(*scanner, stream);
        ASSERT_EQ(frames.size(), 7u);
        EXPECT_EQ(frames[3], (std::pair<UInt64, UInt32>{3u * c.mLength, c.mLength}));
    }
}

// What is not MPEG audio has no frames: free format, reserved fields, a header that isn't followed by two
// more of its kind, frames further than the search reaches.
TEST(MPEGAudioFrameScanner, RefusesWhatIsNotAStream)
{
    std::vector<UInt8> loneHeader = sFrame(sHeader(3, 1, 9, 0));
    sAppend(loneHeader, std::vector<UInt8>(2000, 0x42));
    std::vector<UInt8> pairInJunk = sFrames(sHeader(3, 1, 9, 0), 2);
    sAppend(pairInJunk, std::vector<UInt8>(2000, 0x42));
    std::vector<UInt8> mixedRates = sFrame(sHeader(3, 1, 9, 0));
    sAppend(mixedRates, sFrame(sHeader(3, 1, 9, 1)));
    sAppend(mixedRates, sFrame(sHeader(3, 1, 9, 0)));
    sAppend(mixedRates, std::vector<UInt8>(500, 0x42));
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mBytes;
    } cases[] = {
        {"free format", sFrames(0xFFFB0000, 10, 0)},
        {"bit-rate index 15", sFrames(0xFFFBF000, 10, 0)},
        {"reserved rate", sFrames(0xFFFB9C00, 10, 0)},
        {"reserved version", sFrames(0xFFEB9000, 10, 0)},
        {"reserved layer", sFrames(0xFFF99000, 10, 0)},
        {"one header in other bytes", loneHeader},
        {"two frames in other bytes", pairInJunk},
        {"a frame of another rate second", mixedRates},
        {"empty", {}},
        {"three bytes", {0xFF, 0xFB, 0x90}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMemoryStream stream(c.mBytes);
        auto scanner = CMPEGAudioFrameScanner::open(sCallbacks(stream));
        EXPECT_FALSE(scanner->isHeaderValid());
        EXPECT_EQ(scanner->getFrameCount(), 0u);
        EXPECT_EQ(scanner->getTotalSamples(), 0u);
        // With nothing to measure by, a seek goes to where the audio starts.
        EXPECT_EQ(scanner->seek(100000), kNoError);
        EXPECT_EQ(stream.mPosition, 0u);
    }
}

// The first frame is found past an ID3v2 tag and junk, however far after the tag (lost with junk past what
// decoders skip),
// and where two frames start the stream before damage; a short stream needs only the frames it has; the walk
// after a tag ends (it stepped by 0 once). The walk counts the frames a read hands out: a frame of another
// rate is neither, zeros between frames cost nothing, and a frame whose header is damaged is lost with the
// frame after it, whose main data begins in the damage (as ffmpeg loses them). A last frame cut short is
// counted, as the stream states it, but never read.
TEST(MPEGAudioFrameScanner, FindsAndWalksTheFrames)
{
    const UInt32 header = sHeader(3, 1, 9, 0);
    const UInt32 length = 417;

    std::vector<UInt8> tagged = sID3v2Tag(1000);
    sAppend(tagged, sFrames(header, 12));
    std::vector<UInt8> junk(300, 0x42);
    junk[100] = 0xFF; // a sync byte that starts no header
    junk[101] = 0xFB;
    sAppend(junk, sFrames(header, 4));
    // Further than decoders skip to the first frame, a header that starts no run among the junk: the frame
    // found after it is lost with it, as after damage; after zeros it is not.
    // The search goes that far only after an ID3v2 tag (a tag of 100 bytes here).
    std::vector<UInt8> farJunk = sID3v2Tag(90);
    farJunk.resize(100 + 70000, 0x42);
    std::copy_n(sFrame(header).begin(), 4, farJunk.begin() + 100 + 66000);
    sAppend(farJunk, sFrames(header, 4));
    std::vector<UInt8> farZeros = sID3v2Tag(90);
    farZeros.resize(100 + 70000, 0);
    sAppend(farZeros, sFrames(header, 4));
    std::vector<UInt8> twoFrames = sFrames(header, 2);
    std::vector<UInt8> withTrailingTag = sFrames(header, 2);
    std::vector<UInt8> v1(128, 0);
    std::memcpy(v1.data(), "TAG", 3);
    sAppend(withTrailingTag, v1);
    std::vector<UInt8> otherRate = sFrames(header, 3);
    sAppend(otherRate, sFrame(sHeader(3, 1, 9, 1), 0x77));
    sAppend(otherRate, sFrames(header, 2));
    std::vector<UInt8> cutShort = sFrames(header, 5);
    cutShort.resize(cutShort.size() - 100);
    // Past the first three frames, which the search for the first frame holds to each other.
    std::vector<UInt8> zeros = sFrames(header, 4);
    zeros.resize(zeros.size() + 50, 0);
    sAppend(zeros, sFrames(header, 2));
    std::vector<UInt8> damagedHeader = sFrames(header, 7);
    std::fill_n(damagedHeader.begin() + 4 * length, 4, UInt8(0));
    // The first two frames are the stream's: the walk goes on past the damage into a consistent run.
    std::vector<UInt8> damagedThirdHeader = sFrames(header, 7);
    std::fill_n(damagedThirdHeader.begin() + 2 * length, 4, UInt8(0));

    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mBytes;
        UInt64 mAudioStart;
        UInt32 mFrameCount;
        std::vector<UInt64> mFrameOffsets;
    } cases[] = {
        {"after an ID3v2 tag",
         tagged,
         1010,
         12,
         {1010, 1010 + length, 1010 + 2 * length, 1010 + 3 * length, 1010 + 4 * length, 1010 + 5 * length,
          1010 + 6 * length, 1010 + 7 * length, 1010 + 8 * length, 1010 + 9 * length, 1010 + 10 * length,
          1010 + 11 * length}},
        {"after junk", junk, 0, 4, {300, 300 + length, 300 + 2 * length, 300 + 3 * length}},
        {"after an ID3v2 tag and more than 64 KiB of junk",
         farJunk,
         100,
         3,
         {100 + 70000 + length, 100 + 70000 + 2 * length, 100 + 70000 + 3 * length}},
        {"after an ID3v2 tag and more than 64 KiB of zeros",
         farZeros,
         100,
         4,
         {100 + 70000, 100 + 70000 + length, 100 + 70000 + 2 * length, 100 + 70000 + 3 * length}},
        {"two frames only", twoFrames, 0, 2, {0, length}},
        {"two frames and an ID3v1 block", withTrailingTag, 0, 2, {0, length}},
        // 48 kHz: 384 bytes.
        {"a frame of another rate",
         otherRate,
         0,
         5,
         {0, length, 2 * length, 3 * length + 384, 4 * length + 384}},
        {"the last frame cut short", cutShort, 0, 5, {0, length, 2 * length, 3 * length}},
        {"zeros between frames",
         zeros,
         0,
         6,
         {0, length, 2 * length, 3 * length, 4 * length + 50, 5 * length + 50}},
        {"a frame's header damaged", damagedHeader, 0, 5, {0, length, 2 * length, 3 * length, 6 * length}},
        {"the third frame's header damaged",
         damagedThirdHeader,
         0,
         5,
         {0, length, 4 * length, 5 * length, 6 * length}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMemoryStream stream(c.mBytes);
        auto scanner = CMPEGAudioFrameScanner::open(sCallbacks(stream));
        EXPECT_TRUE(scanner->isHeaderValid());
        EXPECT_EQ(scanner->getAudioStart(), c.mAudioStart);
        EXPECT_EQ(scanner->getFrameCount(), c.mFrameCount);
        EXPECT_EQ(scanner->getBitRate(), 128000u);
        std::vector<UInt64> offsets;
        for (const auto& frame : sReadAll(*scanner, stream))
            offsets.push_back(frame.first);
        EXPECT_EQ(offsets, c.mFrameOffsets);
    }
}

// A VBR header frame is no audio: the count, the frames read and the seeks leave it out; its table of
// contents places seeks in proportion to its byte count after the audio start.
TEST(MPEGAudioFrameScanner, VBRHeaderFrames)
{
    const UInt32 header = sHeader(3, 1, 9, 0);
    std::vector<UInt8> table(100);
    for (size_t i = 0; i < table.size(); i++)
        table[i] = UInt8(i * 255 / 99);
    table[50] = 128;
    const UInt32 audioFrames = 20;
    const UInt32 byteCount = (audioFrames + 1) * 417;

    struct SCase
    {
        const char* mName;
        const char* mID;
        UInt32 mFlags;
        UInt32 mFrames;
        bool mTagged;
        UInt32 mExpectedFrames;
    } cases[] = {
        {"Xing with every field", "Xing", 7, audioFrames, false, audioFrames},
        {"Xing after an ID3v2 tag", "Xing", 7, audioFrames, true, audioFrames},
        {"Xing with the table only: the walk counts", "Xing", 4, 0, false, audioFrames},
        {"Info as LAME writes it", "Info", 7, audioFrames, false, audioFrames},
        {"Xing without a table", "Xing", 3, audioFrames, false, audioFrames},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<UInt8> bytes = c.mTagged ? sID3v2Tag(200) : std::vector<UInt8>();
        UInt64 audioStart = bytes.size();
        sAppend(bytes, sVBRHeaderFrame(header, c.mID, c.mFlags, c.mFrames, byteCount, table));
        sAppend(bytes, sFrames(header, audioFrames, 0x33));
        CMemoryStream stream(bytes);
        auto scanner = CMPEGAudioFrameScanner::open(sCallbacks(stream));
        EXPECT_EQ(scanner->getVBRHeaderID(),
                  OSType(audiotest::readBE32(reinterpret_cast<const UInt8*>(c.mID))));
        EXPECT_EQ(scanner->hasTableOfContents(), (c.mFlags & 4) != 0);
        EXPECT_EQ(scanner->getFrameCount(), c.mExpectedFrames);
        EXPECT_EQ(scanner->getTotalSamples(), UInt64(c.mExpectedFrames) * 1152);

        // Every frame read is audio, from the seek to the start too.
        auto frames = sReadAll(*scanner, stream);
        EXPECT_EQ(frames.size(), audioFrames);
        if (!frames.empty()) {
            EXPECT_EQ(frames.front().first, audioStart + 417);
        }
        ASSERT_EQ(scanner->seek(0), kNoError);
        CAudioData buffer(2048);
        ASSERT_EQ(scanner->readFrame(&buffer), kNoError);
        EXPECT_EQ(static_cast<const UInt8*>(buffer.getBytes())[100], 0x33);

        if ((c.mFlags & 4) != 0) {
            UInt64 dataLength = ((c.mFlags & 2) != 0) ? byteCount : bytes.size() - audioStart;
            ASSERT_EQ(scanner->seek(scanner->getTotalSamples() / 2), kNoError);
            EXPECT_EQ(stream.mPosition, audioStart + dataLength * 128 / 256);
            // At and past the total: the table's last entry, not beyond it.
            for (UInt64 sample : {scanner->getTotalSamples(), scanner->getTotalSamples() * 5}) {
                ASSERT_EQ(scanner->seek(sample), kNoError);
                EXPECT_EQ(stream.mPosition, audioStart + dataLength * table[99] / 256);
            }
        }
    }
}

// A VBR header states the frames and bytes of its own stream, and its LAME header the padding that ends it.
// Where a file holds more than that by more than a sixteenth (another stream appended to it), its frames are
// counted by the walk and nothing ends them but the last; where frames follow within a sixteenth, they are
// counted too, and the padding is a gap where it lies. Junk or zeros after the stated bytes leave the count.
TEST(MPEGAudioFrameScanner, StreamsAppendedAfterTheStatedBytesAreCounted)
{
    const UInt32 header = sHeader(3, 1, 9, 0);
    constexpr UInt32 kFrames = 20, kLength = 417, kStated = (kFrames + 1) * kLength;
    constexpr UInt32 kDelay = 576, kPadding = 1000;
    // The decoder's delay of 529 frames moves the padding later.
    constexpr UInt64 kLead = kDelay + 529, kAudioEnd = kFrames * 1152 - kPadding + 529;
    // Counted from the end of the VBR header frame's header word.
    constexpr UInt32 kMostStanding = kStated + kStated / 16 + 4;
    auto frameAndZeros = [&](size_t size) {
        std::vector<UInt8> appended = sFrame(header, 0x44);
        appended.resize(size, 0);
        return appended;
    };
    enum class EEnd { kPadding, kGap, kLastFrame };
    const struct
    {
        const char* mName;
        std::vector<UInt8> mAppended;
        UInt32 mExpectedFrames;
        EEnd mEnd;
    } cases[] = {
        {"nothing appended", {}, kFrames, EEnd::kPadding},
        {"one frame appended", sFrames(header, 1, 0x44), kFrames + 1, EEnd::kGap},
        {"a stream of two frames appended", sFrames(header, 2, 0x44), kFrames + 2, EEnd::kLastFrame},
        {"another VBR header frame and its frames appended",
         [&] {
             std::vector<UInt8> other = sVBRHeaderFrame(header, "Info", 3, 3, 4 * kLength, {});
             sAppend(other, sFrames(header, 3, 0x44));
             return other;
         }(),
         kFrames + 4, EEnd::kLastFrame},
        {"junk appended", std::vector<UInt8>(kMostStanding - kStated, 0x55), kFrames, EEnd::kPadding},
        // The sixteenth's edge: a frame, then zeros.
        {"a frame and zeros up to a sixteenth", frameAndZeros(kMostStanding - kStated), kFrames + 1,
         EEnd::kGap},
        {"a frame and zeros past a sixteenth", frameAndZeros(kMostStanding - kStated + 1), kFrames + 1,
         EEnd::kLastFrame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<UInt8> bytes = sVBRHeaderFrame(header, "Xing", 3, kFrames, kStated, {});
        // The LAME header after the two fields: its encoder version, then the delays at 21.
        const size_t lame = 36 + 16;
        std::memcpy(bytes.data() + lame, "LAME3.100", 9);
        bytes[lame + 21] = UInt8(kDelay >> 4);
        bytes[lame + 22] = UInt8(((kDelay & 15) << 4) | (kPadding >> 8));
        bytes[lame + 23] = UInt8(kPadding & 0xFF);
        sAppend(bytes, sFrames(header, kFrames, 0x33));
        sAppend(bytes, c.mAppended);
        CMemoryStream stream(bytes);
        auto scanner = CMPEGAudioFrameScanner::open(sCallbacks(stream));
        EXPECT_EQ(scanner->getFrameCount(), c.mExpectedFrames);
        EXPECT_EQ(scanner->getTotalSamples(), UInt64(c.mExpectedFrames) * 1152);
        // The reads hand out every frame after the first VBR header frame, counted or not.
        EXPECT_EQ(sReadAll(*scanner, stream).size(), c.mExpectedFrames);
        const SAudioStreamTrim trim = scanner->getTrim();
        EXPECT_EQ(trim.mLeadingFrames, kLead);
        EXPECT_EQ(trim.mFrameCount,
                  (c.mEnd == EEnd::kPadding) ? kAudioEnd - kLead : SAudioStreamTrim::kToTheEnd);
        EXPECT_EQ(trim.mGapPosition, (c.mEnd == EEnd::kGap) ? kAudioEnd - kLead : 0);
        EXPECT_EQ(trim.mGapFrames, (c.mEnd == EEnd::kGap) ? kFrames * 1152 - kAudioEnd : 0);
    }
}

// A part of another rate ends the frames a read hands out (the file's rate is the first frame's), while the
// stream states its samples at the first frame's rate, so that the read that ends there is told as short.
// Frames of one channel in a stream of two, or of two in a stream of one, play on however they begin (the
// decoder gives them the stream's channels; an appended file's VBR header frame is handed out as ffmpeg
// hands it out, as a frame; the frame after a tag is lost whole, as after any bytes that are no frame), and
// so does one frame of another rate alone.
TEST(MPEGAudioFrameScanner, APartOfAnotherRateEndsTheFramesReadAndPartsOfOtherChannelsPlayOn)
{
    const UInt32 stereo = sHeader(3, 1, 9, 0), single = sHeader(3, 1, 9, 0, 0, 3), fast = sHeader(3, 1, 9, 1);
    auto joined = [](UInt32 first, UInt32 then, size_t count) {
        std::vector<UInt8> bytes = sFrames(first, 5);
        sAppend(bytes, sFrames(then, count, 0x22));
        return bytes;
    };
    const struct
    {
        const char* mName;
        std::vector<UInt8> mBytes;
        size_t mFramesRead;
        UInt64 mSamples;
    } cases[] = {
        {"48 kHz after 44.1 kHz", joined(stereo, fast, 4), 5, 5 * 1152 + 4 * 1152 * 44100 / 48000},
        {"two channels after one", joined(single, stereo, 4), 9, 9 * 1152},
        {"one channel after two", joined(stereo, single, 4), 9, 9 * 1152},
        {"one channel after two, an Info header frame first",
         [&] {
             std::vector<UInt8> bytes = sFrames(stereo, 5);
             // After the side information of one channel.
             std::vector<UInt8> info = sFrame(single, 0);
             std::memcpy(info.data() + 4 + 17, "Info", 4);
             sAppend(bytes, info);
             sAppend(bytes, sFrames(single, 3, 0x22));
             return bytes;
         }(),
         9, 9 * 1152},
        {"one channel after two and a tag",
         [&] {
             std::vector<UInt8> bytes = sFrames(stereo, 5);
             sAppend(bytes, sID3v2Tag(100));
             sAppend(bytes, sFrames(single, 4, 0x22));
             return bytes;
         }(),
         8, 8 * 1152},
        {"two frames of two channels after one", joined(single, stereo, 2), 7, 7 * 1152},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        CMemoryStream stream(c.mBytes);
        auto scanner = CMPEGAudioFrameScanner::open(sCallbacks(stream));
        EXPECT_EQ(scanner->getTotalSamples(), c.mSamples);
        EXPECT_EQ(sReadAll(*scanner, stream).size(), c.mFramesRead);
    }
}

// In a stream whose frames change between one channel and two, a seek goes back to the last stereo frames
// for the second channel's history, but never more than a bounded number of frames: however long the
// single-channel passage, a seek into it decodes no more than that first.
TEST(MPEGAudioFrameScanner, SeeksGoBackABoundedWayForTheSecondChannel)
{
    const UInt32 stereo = sHeader(3, 1, 9, 0), single = sHeader(3, 1, 9, 0, 0, 3);
    constexpr UInt64 kStereoFrames = 4, kSingleFrames = 3 * CMPEGAudioFrameScanner::kMostSecondChannelFrames;
    std::vector<UInt8> bytes = sFrames(stereo, kStereoFrames);
    sAppend(bytes, sFrames(single, kSingleFrames));
    sAppend(bytes, sFrames(stereo, kStereoFrames));
    CMemoryStream stream(bytes);
    auto scanner = CMPEGAudioFrameScanner::open(sCallbacks(stream));
    ASSERT_EQ(scanner->getFrameCount(), kSingleFrames + 2 * kStereoFrames);
    const struct
    {
        const char* mName;
        UInt64 mFrame;
        // The first frame decoding must start at, at most.
        UInt64 mMostFirst;
        UInt64 mLeastFirst;
    } cases[] = {
        // Within the bound the second channel's history is the last stereo frames'.
        {"shortly after the stereo frames", kStereoFrames + 20, 0, 0},
        {"the bound after them", kStereoFrames + CMPEGAudioFrameScanner::kMostSecondChannelFrames - 4, 0, 0},
        // The reservoir's frames before the bound are still read: 511 bytes twice, in 417-byte frames.
        {"past the bound", kStereoFrames + 2 * CMPEGAudioFrameScanner::kMostSecondChannelFrames,
         kStereoFrames + CMPEGAudioFrameScanner::kMostSecondChannelFrames,
         kStereoFrames + CMPEGAudioFrameScanner::kMostSecondChannelFrames - 3},
        {"the first stereo frame after the passage", kStereoFrames + kSingleFrames,
         kStereoFrames + kSingleFrames - CMPEGAudioFrameScanner::kMostSecondChannelFrames,
         kStereoFrames + kSingleFrames - CMPEGAudioFrameScanner::kMostSecondChannelFrames - 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        UInt64 first = 0;
        ASSERT_EQ(scanner->seekToSample(c.mFrame * 1152 + 7, first), kNoError);
        EXPECT_LE(first, c.mMostFirst * 1152);
        EXPECT_GE(first, c.mLeastFirst * 1152);
        EXPECT_EQ(first % 1152, 0u);
        EXPECT_EQ(stream.mPosition, first / 1152 * 417);
    }
}

// Files lame made: the frame counts mp3val reports (less the VBR header frame it counts), and the rates,
// channels and durations ffprobe reports.
using MPEGAudioFrameScannerFiles = CTestFolderFixture;

TEST_F(MPEGAudioFrameScannerFiles, AgreesWithPeerToolsOnLameFiles)
{
    const std::string& folder = mFolder;
    auto path = [&](const std::string& name) { return pathOf(name); };
    ASSERT_TRUE(audiotest::runTool("sox -n -r 44100 -c 2 -b 16 '" + path("s.wav") +
                                   "' synth 1.5 sine 200-3000 sine 300-5000 gain -3"));
    ASSERT_TRUE(audiotest::runTool("sox -n -r 22050 -c 1 -b 16 '" + path("m.wav") + "' synth 1.2 sine 440"));
    struct SCase
    {
        const char* mName;
        const char* mCommand;
        const char* mFile;
        bool mHasVBRHeader;
        UInt32 mSamplesPerFrame;
    } cases[] = {
        {"CBR with an Info header", "lame --quiet -b 128 s.wav cbr.mp3", "cbr.mp3", true, 1152},
        {"CBR without a header", "lame --quiet -t -b 160 s.wav bare.mp3", "bare.mp3", false, 1152},
        {"VBR with a Xing header", "lame --quiet -V 4 s.wav vbr.mp3", "vbr.mp3", true, 1152},
        {"VBR with an ID3v2 tag", "lame --quiet -V 2 --tt Title --ta Artist --add-id3v2 s.wav tagged.mp3",
         "tagged.mp3", true, 1152},
        {"MPEG-2 mono", "lame --quiet -b 64 m.wav m2.mp3", "m2.mp3", true, 576},
        {"MPEG-2 mono VBR", "lame --quiet -V 6 m.wav m2v.mp3", "m2v.mp3", true, 576},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        ASSERT_TRUE(audiotest::runTool("cd '" + folder + "' && " + c.mCommand));
        std::string file = path(c.mFile);

        std::string report = audiotest::outputOf("mp3val '" + file + "'");
        std::smatch match;
        ASSERT_TRUE(std::regex_search(report, match, std::regex("([0-9]+) MPEG frames"))) << report;
        UInt32 mp3valFrames = UInt32(std::stoul(match[1]));

        std::string probed =
            audiotest::outputOf("ffprobe -v error -show_entries stream=sample_rate,channels,duration -of "
                                "default=noprint_wrappers=1 '" +
                                file + "'");
        ASSERT_TRUE(std::regex_search(probed, match, std::regex("sample_rate=([0-9]+)")));
        Float32 rate = std::stof(match[1]);
        ASSERT_TRUE(std::regex_search(probed, match, std::regex("channels=([0-9]+)")));
        UInt32 channels = UInt32(std::stoul(match[1]));
        ASSERT_TRUE(std::regex_search(probed, match, std::regex("duration=([0-9.]+)")));
        double duration = std::stod(match[1]);

        CMemoryStream stream(audiotest::readFileBytes(file));
        auto scanner = CMPEGAudioFrameScanner::open(sCallbacks(stream));
        ASSERT_TRUE(scanner->isHeaderValid());
        EXPECT_EQ(scanner->getVBRHeaderID() != 0, c.mHasVBRHeader);
        EXPECT_EQ(scanner->getFrameCount(), mp3valFrames - (c.mHasVBRHeader ? 1 : 0));
        EXPECT_EQ(scanner->getSamplesPerFrame(), c.mSamplesPerFrame);
        EXPECT_EQ(scanner->getSampleRate(), rate);
        EXPECT_EQ(scanner->getChannelMode() == CMPEGAudioFrameScanner::kChannelModeSingleChannel,
                  channels == 1);
        if (c.mHasVBRHeader) {
            EXPECT_NEAR(double(scanner->getTotalSamples()), duration * rate, 1.0);
        }
        EXPECT_EQ(sReadAll(*scanner, stream).size(), scanner->getFrameCount());
    }
}
