// Decoding streams that oggenc made, compared with what oggdec makes of them, and encoding streams that
// the reference tools accept.
#include "media/vorbis/CVorbisAudioCodec.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../codecs/MemoryStream.h"
#include "VorbisTestSupport.h"
#include "library/CMetadataValueStorage.h"
#include "media/MediaStartup.h"
#include "media/vorbis/VorbisCommentFamily.h"
#include "media/wave/WAVEChannelSpeakers.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>

using namespace vorbistest;

namespace {

const SAudioReadPosition kVorbisContinue{SAudioReadPosition::kModeContinue, CTimeInfo()};

constexpr UInt32 kVorbisRate = 44100;
constexpr UInt32 kVorbisFrames = 60000;

class VorbisCodec : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }

    // A stream oggenc made of generated samples (name.ogg); empty with a test failure when the tool fails.
    std::vector<UInt8> makeStream(const std::string& name, UInt32 channels, const std::string& options,
                                  UInt32 frames = kVorbisFrames, UInt32 seed = 1)
    {
        std::vector<UInt8> data = sPack(sSignal(frames, channels, 16, seed), 16, 16);
        sWriteFile(pathOf(name + ".wav"), sMakeWave(data, 16, 16, channels, kVorbisRate));
        EXPECT_TRUE(sRun("oggenc -Q " + options + " -o '" + pathOf(name + ".ogg") + "' '" +
                         pathOf(name + ".wav") + "'"));
        return sReadFile(pathOf(name + ".ogg"));
    }

    // The raw samples oggdec makes of the file with the options.
    std::vector<UInt8> reference(const std::string& name, const std::string& options)
    {
        EXPECT_TRUE(sRun("oggdec -Q -R " + options + " -o '" + pathOf("ref.raw") + "' '" +
                         pathOf(name + ".ogg") + "'"));
        return sReadFile(pathOf("ref.raw"));
    }
};

// A codec reading the stream, set to deliver the format at the index of its decoding formats.
struct SVorbisDecoder
{
    CMemoryStream mStream;
    CVorbisAudioCodec mCodec;
    CAudioTrackMediaInfo mTrack{nullptr};

    SVorbisDecoder(std::vector<UInt8> bytes, UInt32 formatIndex) : mStream(std::move(bytes))
    {
        mCodec.setReadCallbacks(mStream.readCallbacks());
        EXPECT_EQ(mCodec.updateTrackMediaInfo(&mTrack, 63), kNoError);
        TPtrArray<CAudioTrackMediaInfo*> formats = mCodec.getDecodingAudioTrackMediaInfos(mTrack);
        EXPECT_EQ(formats.getCount(), 4u);
        mCodec.setDecodingAudioTrackMediaInfo(*formats.getAt(formatIndex));
    }

    // Every block to the end; the last result in result.
    std::vector<UInt8> decodeAll(ResultCode& result, UInt32 capacity = 10000)
    {
        std::vector<UInt8> decoded;
        CAudioData data(capacity);
        SAudioReadPosition position = kVorbisContinue;
        for (int blocks = 0; blocks < 100000; blocks++) {
            result = mCodec.decode(&data, position);
            const UInt8* bytes = static_cast<const UInt8*>(data.getBytes());
            decoded.insert(decoded.end(), bytes, bytes + data.getUsedByteCount());
            if (result != kNoError)
                break;
        }
        return decoded;
    }
};

std::vector<Float32> sFloats(const std::vector<UInt8>& bytes)
{
    std::vector<Float32> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

} // namespace

TEST_F(VorbisCodec, ReadsTheFormatLengthAndCommentsOfAStream)
{
    std::vector<UInt8> stream = makeStream("tagged", 2,
                                           "-q 4 -c 'TITLE=E=mc2' -c 'artist=Someone' -c MOOD=calm "
                                           "-c DATE= -c NOEQUALS");
    std::vector<UInt8> samples = reference("tagged", "");
    CMemoryStream memory(stream);
    CVorbisAudioCodec codec;
    codec.setReadCallbacks(memory.readCallbacks());
    EXPECT_EQ(codec.canDecode(), UInt32('Vorb'));
    CAudioTrackMediaInfo track(nullptr);
    CMetadataObject comments;
    CLogCapture log;
    ASSERT_EQ(codec.updateTrackMediaInfo(&track, 63, &comments), kNoError);
    std::string logged = log.take();
    EXPECT_NE(logged.find("Vorbis Audio Codec - Unknown metadata: \"MOOD\": \"calm\""), std::string::npos);
    EXPECT_EQ(logged.find("NOEQUALS"), std::string::npos);
    EXPECT_EQ(track.getBits(), 32);
    EXPECT_EQ(track.getSampleRate(), 44100.0f);
    EXPECT_EQ(track.getChannelMap(), 2);
    EXPECT_EQ(track.getDuration().getSampleCount(), SInt64(samples.size() / 4));
    EXPECT_EQ(track.getDuration().getSampleCount(), SInt64(kVorbisFrames));
    double seconds = double(kVorbisFrames) / kVorbisRate;
    EXPECT_NEAR(double(track.getBitRate()), double(stream.size()) * 8 / seconds,
                double(stream.size()) * 8 / seconds / 5);
    // A value holding "=" is kept whole.
    EXPECT_EQ(comments.getString('VoTi'), CString("E=mc2"));
    EXPECT_EQ(comments.getString('VoAr'), CString("Someone"));
    EXPECT_FALSE(comments.hasValue('VoDa'));
}

TEST_F(VorbisCodec, StoresCommentsByTheirFirstEquals)
{
    struct SCase
    {
        const char* mName;
        std::string mComment;
        UInt32 mItemID;
        const char* mExpected;
    };
    const SCase cases[] = {
        {"plain", "ALBUM=Songs", 'VoAl', "Songs"},
        {"lower-case name", "tracknumber=7", 'VoTr', "7"},
        {"equals in the value", "COMMENT=a=b=c", 'VoCo', "a=b=c"},
        {"empty value", "GENRE=", 'VoGe', nullptr},
        {"no equals", "GENRE", 'VoGe', nullptr},
        {"not UTF-8", std::string("TITLE=\xC3\x28 bad", 13), 'VoTi', nullptr},
        {"a FLAC-only field is unknown", "COMPOSER=Someone", 'VoCo', nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMetadataObject storage;
        CLogCapture log;
        std::vector<UInt32> storedItems;
        storeVorbisComment(c.mComment.data(), UInt32(c.mComment.size()), storage, storedItems);
        log.take();
        if (c.mExpected == nullptr)
            EXPECT_FALSE(storage.hasValue(c.mItemID));
        else
            EXPECT_EQ(storage.getString(c.mItemID), CString(c.mExpected));
    }
}

TEST_F(VorbisCodec, KeepsEveryValueOfARepeatedField)
{
    // A value from before the stream (another tag) is replaced; the stream's own repeats are joined.
    CMetadataObject storage;
    storage.setString('VoAr', CString("From elsewhere"));
    std::vector<UInt32> storedItems;
    for (std::string comment : {"ARTIST=First", "TITLE=Song", "artist=Second", "ARTIST=", "ARTIST=Third"})
        storeVorbisComment(comment.data(), UInt32(comment.size()), storage, storedItems);
    EXPECT_EQ(storage.getString('VoAr'), CString("First; Second; Third"));
    EXPECT_EQ(storage.getString('VoTi'), CString("Song"));
}

TEST_F(VorbisCodec, DecodesAsOggdecDoesInEveryFormat)
{
    std::vector<UInt8> stream = makeStream("song", 2, "-q 3");
    struct SCase
    {
        const char* mName;
        UInt32 mFormatIndex;
        const char* mOggdecOptions;
        UInt32 mBytesPerSample;
    };
    const SCase cases[] = {
        {"8-bit offset binary", 1, "-b 8 -s 0", 1},
        {"16-bit big-endian", 2, "-b 16 -e 1 -s 1", 2},
        {"16-bit little-endian", 3, "-b 16 -e 0 -s 1", 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<UInt8> expected = reference("song", c.mOggdecOptions);
        SVorbisDecoder decoder(stream, c.mFormatIndex);
        ResultCode result = kNoError;
        // An odd capacity: blocks end at their last whole frame.
        std::vector<UInt8> decoded = decoder.decodeAll(result, 4097);
        EXPECT_EQ(result, kEndOfDataError);
        EXPECT_EQ(decoded.size(), size_t(kVorbisFrames) * 2 * c.mBytesPerSample);
        EXPECT_TRUE(decoded == expected);
    }

    // Floats: what oggdec rounds to 16 bits.
    std::vector<SInt16> expected = sSamples16(reference("song", "-b 16 -e 0 -s 1"), false);
    SVorbisDecoder decoder(stream, 0);
    ResultCode result = kNoError;
    std::vector<Float32> decoded = sFloats(decoder.decodeAll(result, 4096 * 8 + 4));
    EXPECT_EQ(result, kEndOfDataError);
    ASSERT_EQ(decoded.size(), expected.size());
    size_t different = 0;
    for (size_t i = 0; i < decoded.size(); i++)
        if (std::fabs(std::clamp(decoded[i] * 32768.0f, -32768.0f, 32767.0f) - Float32(expected[i])) > 1.0f)
            different++;
    EXPECT_EQ(different, 0u);
}

TEST_F(VorbisCodec, ABlockAfterASeekStartsAtTheSampleAskedFor)
{
    std::vector<UInt8> stream = makeStream("song", 2, "-q 3");
    std::vector<UInt8> expected = reference("song", "-b 16 -e 0 -s 1");
    SVorbisDecoder decoder(stream, 3);
    CAudioData data(4000);
    ASSERT_EQ(decoder.mCodec.decode(&data, kVorbisContinue), kNoError);
    for (SInt64 target : {SInt64(50001), SInt64(7), SInt64(0)}) {
        SCOPED_TRACE(target);
        SAudioReadPosition seek{SAudioReadPosition::kModeSeek,
                                CTimeInfo(CTimeInfo::kFormatSamples, target, kVorbisRate)};
        ASSERT_EQ(decoder.mCodec.decode(&data, seek), kNoError);
        EXPECT_EQ(data.getSampleCount(), target);
        ASSERT_EQ(data.getUsedByteCount(), 4000u);
        EXPECT_TRUE(std::equal(static_cast<const UInt8*>(data.getBytes()),
                               static_cast<const UInt8*>(data.getBytes()) + 4000,
                               expected.begin() + target * 4));
        // The next block follows on.
        ASSERT_EQ(decoder.mCodec.decode(&data, kVorbisContinue), kNoError);
        EXPECT_EQ(data.getSampleCount(), target + 1000);
    }
}

TEST_F(VorbisCodec, AHoleFailsDecodingInEveryFormatAndSaysWhere)
{
    std::vector<UInt8> stream = makeStream("song", 2, "-q 3");
    std::vector<std::vector<UInt8>> pages = sSplitPages(stream);
    // The headers take the first pages; one of the audio pages between others goes.
    ASSERT_GT(pages.size(), 5u);
    pages.erase(pages.begin() + 4);
    std::vector<UInt8> holed = sJoinPages(pages);

    // Floats and integers alike: the audio after a hole would play, but the file is no longer the one
    // that was written, and nothing else would tell the user.
    for (UInt32 format : {0u, 3u}) {
        SCOPED_TRACE(format);
        SVorbisDecoder decoder(holed, format);
        ResultCode result = kNoError;
        CLogCapture log;
        std::vector<UInt8> decoded = decoder.decodeAll(result);
        std::string logged = log.take();
        EXPECT_EQ(result, makeResultCodeSigned('Vorb', -3));
        EXPECT_NE(logged.find("decoding Vorbis at sample "), std::string::npos) << logged;
        EXPECT_NE(logged.find("pages lost or damaged"), std::string::npos) << logged;
        // The line names this codec's own source, function and line.
        EXPECT_NE(logged.find("CVorbisAudioCodec.cpp"), std::string::npos) << logged;
    }
}

// A chained link of other channels would be read as other frames, one at another rate at the first link's
// speed (880 Hz heard at 808 Hz), one of another codec not at all: the first link is read, and a read that
// comes to the other one is refused there, naming it. It ends what can be read, the links after it dropped
// with it: the length is the first link's, and a read from past it is refused the same.
TEST_F(VorbisCodec, ALinkOfOtherChannelsAnotherRateOrAnotherCodecEndsTheReadByName)
{
    std::vector<UInt8> stereo = makeStream("stereo", 2, "-q 3 -s 11", 20000);
    std::vector<UInt8> mono = makeStream("mono", 1, "-q 3 -s 12", 20000);
    std::vector<UInt8> after = makeStream("after", 2, "-q 3 -s 14", 20000, 4);
    sWriteFile(pathOf("fast.wav"), sMakeWave(sPack(sSignal(20000, 2, 16, 3), 16, 16), 16, 16, 2, 48000));
    ASSERT_TRUE(sRun("oggenc -Q -q 3 -s 13 -o '" + pathOf("fast.ogg") + "' '" + pathOf("fast.wav") + "'"));
    const std::vector<UInt8> fast = sReadFile(pathOf("fast.ogg"));
    ASSERT_TRUE(
        sRun("ffmpeg -v error -y -i '" + pathOf("fast.wav") + "' -c:a libopus '" + pathOf("opus.ogg") + "'"));
    const std::vector<UInt8> opus = sReadFile(pathOf("opus.ogg"));
    struct SCase
    {
        const char* mName;
        const std::vector<UInt8>& mSecond;
        const char* mNamed;
    };
    const SCase cases[] = {
        {"other channels", mono, "link 2 of the chain has 1 channels at 44100 Hz, the first 2 at 44100 Hz"},
        {"another rate", fast, "link 2 of the chain has 2 channels at 48000 Hz, the first 2 at 44100 Hz"},
        {"another codec", opus, "link 2 of the chain is Opus, not Vorbis as the first"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<UInt8> chained = stereo;
        chained.insert(chained.end(), c.mSecond.begin(), c.mSecond.end());
        chained.insert(chained.end(), after.begin(), after.end());
        for (UInt32 format : {0u, 3u}) {
            SCOPED_TRACE(format);
            SVorbisDecoder decoder(chained, format);
            EXPECT_EQ(decoder.mTrack.getChannels(), 2);
            EXPECT_EQ(decoder.mTrack.getSampleRate(), 44100.0f);
            EXPECT_EQ(decoder.mTrack.getDuration().getSampleCount(), 20000);
            ResultCode result = kNoError;
            CLogCapture log;
            std::vector<UInt8> decoded = decoder.decodeAll(result);
            EXPECT_EQ(result, makeResultCodeSigned('Vorb', -137));
            EXPECT_NE(log.take().find(c.mNamed), std::string::npos);
            EXPECT_EQ(decoded.size(), size_t(20000) * 2 * ((format == 0) ? 4 : 2));

            CAudioData data(4000);
            for (SInt64 past : {25000, 45000}) {
                EXPECT_EQ(decoder.mCodec.decode(&data, {SAudioReadPosition::kModeSeek,
                                                        CTimeInfo(CTimeInfo::kFormatSamples, past, 44100)}),
                          makeResultCodeSigned('Vorb', -137))
                    << past;
                EXPECT_EQ(data.getUsedByteCount(), 0u);
            }
            // The first link is read from a position all the same.
            EXPECT_EQ(decoder.mCodec.decode(&data, {SAudioReadPosition::kModeSeek,
                                                    CTimeInfo(CTimeInfo::kFormatSamples, 5000, 44100)}),
                      kNoError);
            EXPECT_GT(data.getUsedByteCount(), 0u);
        }
    }
}

// A setup header libvorbis takes in but whose codebooks it can't build: the first codebook's lengths all
// made 1, more codes of one bit than there are. A decoder set up for it a second time would divide by zero.
// The link is never decoded: what can be read ends before it, at every read and every position, however
// often. Its audio still counts in the length, as its granules tell it, so that the end comes short of the
// length and is told as lost (as a header page failing its checksum is).
TEST_F(VorbisCodec, ALinkWhoseCodebooksCantBeBuiltEndsTheStreamBeforeIt)
{
    const std::vector<UInt8> first = makeStream("first", 2, "-q 3 -s 21", 20000);
    std::vector<std::vector<UInt8>> second = sSplitPages(makeStream("second", 2, "-q 3 -s 22", 20000, 2));
    ASSERT_GT(second.size(), 2u);
    std::vector<UInt8>& page = second[1];
    const UInt8 kSetup[] = {5, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto setup = std::search(page.begin(), page.end(), std::begin(kSetup), std::end(kSetup));
    ASSERT_NE(setup, page.end());
    // The count of codebooks, then the first one: its sync, dimensions and entries, and a byte whose two
    // lowest bits say its lengths are listed one by one, five bits each.
    const size_t book = size_t(setup - page.begin()) + 8;
    ASSERT_LT(book + 9, page.size());
    ASSERT_EQ(page[book], 0x42);
    ASSERT_EQ(page[book + 8] & 3, 0);
    const size_t entries = page[book + 5] | (size_t(page[book + 6]) << 8) | (size_t(page[book + 7]) << 16);
    ASSERT_GT(entries, 2u);
    for (size_t bit = 2; bit < 2 + 5 * entries; bit++) {
        ASSERT_LT(book + 8 + bit / 8, page.size());
        page[book + 8 + bit / 8] &= UInt8(~(1u << (bit % 8)));
    }
    sSetPageChecksum(page);
    std::vector<UInt8> chained = first;
    const std::vector<UInt8> damaged = sJoinPages(second);
    chained.insert(chained.end(), damaged.begin(), damaged.end());
    std::vector<UInt8> unchecked = first;
    const std::vector<UInt8> other = makeStream("other", 2, "-q 3 -s 23", 20000, 3);
    unchecked.insert(unchecked.end(), other.begin(), other.end());
    unchecked[first.size() + 200] ^= 0x55;

    for (const auto& [name, stream] : {std::pair("codebooks that can't be built", chained),
                                       std::pair("a header page failing its checksum", unchecked)}) {
        SCOPED_TRACE(name);
        CLogCapture log;
        SVorbisDecoder decoder(stream, 0);
        EXPECT_NE(log.take().find("link 2 of the chain can't be read: the stream ends before it, and 20000 "
                                  "sample frames its granules tell of are lost"),
                  std::string::npos);
        EXPECT_EQ(decoder.mTrack.getDuration().getSampleCount(), 40000);
        for (int pass = 0; pass < 3; pass++) {
            SCOPED_TRACE(pass);
            ResultCode result = kNoError;
            CAudioData data(4000);
            for (SInt64 position : {SInt64(0), SInt64(19000), SInt64(20000), SInt64(30000)}) {
                result =
                    decoder.mCodec.decode(&data, {SAudioReadPosition::kModeSeek,
                                                  CTimeInfo(CTimeInfo::kFormatSamples, position, 44100)});
                EXPECT_EQ(result, (position < 20000) ? kNoError : kEndOfDataError) << position;
            }
            EXPECT_EQ(decoder.mCodec.decode(&data, {SAudioReadPosition::kModeSeek,
                                                    CTimeInfo(CTimeInfo::kFormatSamples, 0, 44100)}),
                      kNoError);
            std::vector<UInt8> decoded = decoder.decodeAll(result);
            EXPECT_EQ(result, kEndOfDataError);
            EXPECT_EQ(decoded.size() + data.getUsedByteCount(), size_t(20000) * 2 * 4);
        }
    }
}

// The last page fails its checksum, its granule damaged with it: the page's audio is lost, and its granule is
// no count to trust. Too high, the link would last longer than any read of it; too low, it would take back
// the audio read before it; right, nothing could tell it so. The length is what the read delivers, and the
// read's end is refused, saying that audio was lost there.
TEST_F(VorbisCodec, ALostLastPageEndsTheLengthWhereTheReadEndsAndIsTold)
{
    std::vector<std::vector<UInt8>> pages = sSplitPages(makeStream("song", 2, "-q 3", kVorbisFrames));
    ASSERT_GT(pages.size(), 5u);
    const SInt64 lastGranule =
        SInt64(sLittle32(pages.back().data() + 6)) | (SInt64(sLittle32(pages.back().data() + 10)) << 32);
    ASSERT_EQ(lastGranule, kVorbisFrames);
    for (const auto& [name, granule] : {std::pair("too high", lastGranule + (SInt64(1) << 40)),
                                        std::pair("too low", SInt64(1)), std::pair("right", lastGranule)}) {
        SCOPED_TRACE(name);
        std::vector<std::vector<UInt8>> damaged = pages;
        for (size_t b = 0; b < 8; b++)
            damaged.back()[6 + b] = UInt8(UInt64(granule) >> (8 * b));
        damaged.back()[22] ^= 0x5A;
        SVorbisDecoder decoder(sJoinPages(damaged), 0);
        const SInt64 length = decoder.mTrack.getDuration().getSampleCount();
        ResultCode result = kNoError;
        CLogCapture log;
        const size_t read = decoder.decodeAll(result).size() / (2 * 4);
        EXPECT_LT(read, size_t(kVorbisFrames));
        EXPECT_EQ(length, SInt64(read));
        EXPECT_EQ(result, makeResultCodeSigned('Vorb', OV_HOLE));
        EXPECT_NE(log.take().find("pages lost or damaged: audio is lost at sample " + std::to_string(read) +
                                  ", how much of it no page tells"),
                  std::string::npos);
    }
}

// The stream's audio packets paged anew, each page finishing the one packet begun on the page before and
// beginning the next (legal paging, which no encoder here writes): a page's granule then tells where a
// packet ends that can't be decoded from that page on its own.
std::vector<UInt8> sPagedPacketByPacket(const std::vector<UInt8>& stream)
{
    std::vector<std::vector<UInt8>> pages = sSplitPages(stream);
    std::vector<std::vector<UInt8>> packets;
    std::vector<UInt8> packet;
    size_t firstAudio = 0;
    for (size_t index = 0; index < pages.size(); index++) {
        const std::vector<UInt8>& page = pages[index];
        const size_t segments = page[26];
        size_t at = 27 + segments;
        for (size_t segment = 0; segment < segments; segment++) {
            packet.insert(packet.end(), page.begin() + SInt64(at),
                          page.begin() + SInt64(at + page[27 + segment]));
            at += page[27 + segment];
            if (page[27 + segment] < 255) {
                packets.push_back(std::move(packet));
                packet.clear();
                if (packets.size() == 3)
                    firstAudio = index + 1;
            }
        }
    }
    // Where each audio packet's audio ends: libvorbis's block sizes, as every decoder counts them.
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    std::vector<SInt64> ends;
    SInt64 end = 0;
    long last = 0;
    for (size_t index = 0; index < packets.size(); index++) {
        ogg_packet op{packets[index].data(), long(packets[index].size()), index == 0, 0, -1, SInt64(index)};
        if (index < 3) {
            EXPECT_EQ(vorbis_synthesis_headerin(&info, &comment, &op), 0);
            continue;
        }
        const long block = vorbis_packet_blocksize(&info, &op);
        end += (last != 0) ? (last + block) / 4 : 0;
        last = block;
        ends.push_back(end);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);

    std::vector<std::vector<UInt8>> paged(pages.begin(), pages.begin() + SInt64(firstAudio));
    const std::vector<UInt8> header(pages[firstAudio].begin(), pages[firstAudio].begin() + 27);
    UInt32 sequence = sLittle32(header.data() + 18);
    // The part of each packet left for the next page: all but whole runs of 255 bytes of its start.
    size_t carried = 0;
    bool continues = false;
    const SInt64 lastGranule =
        SInt64(sLittle32(pages.back().data() + 6)) | (SInt64(sLittle32(pages.back().data() + 10)) << 32);
    for (size_t index = 3; index < packets.size(); index++) {
        const std::vector<UInt8>& whole = packets[index];
        const bool lastPacket = index + 1 == packets.size();
        const size_t begun = lastPacket ? 0 : ((whole.size() > 255) ? 255 : 0);
        std::vector<UInt8> page = header, lacing, body;
        if (index > 3) {
            const std::vector<UInt8>& previous = packets[index - 1];
            body.assign(previous.begin() + SInt64(previous.size() - carried), previous.end());
            for (size_t left = carried;; left -= 255) {
                lacing.push_back(UInt8(std::min<size_t>(left, 255)));
                if (left < 255)
                    break;
            }
        }
        if (lastPacket) {
            body.insert(body.end(), whole.begin(), whole.end());
            for (size_t left = whole.size();; left -= 255) {
                lacing.push_back(UInt8(std::min<size_t>(left, 255)));
                if (left < 255)
                    break;
            }
        } else if (begun > 0) {
            body.insert(body.end(), whole.begin(), whole.begin() + 255);
            lacing.push_back(255);
        }
        // A packet of 255 bytes or fewer waits whole for the next page.
        carried = whole.size() - begun;
        page[5] = UInt8((continues ? 1 : 0) | (lastPacket ? 4 : 0));
        continues = begun > 0;
        if (body.empty())
            continue;
        const SInt64 granule = lastPacket ? lastGranule : (index > 3) ? ends[index - 4] : -1;
        for (size_t b = 0; b < 8; b++)
            page[6 + b] = UInt8(UInt64(granule) >> (8 * b));
        for (size_t b = 0; b < 4; b++)
            page[18 + b] = UInt8(sequence >> (8 * b));
        sequence++;
        page[26] = UInt8(lacing.size());
        page.insert(page.end(), lacing.begin(), lacing.end());
        page.insert(page.end(), body.begin(), body.end());
        sSetPageChecksum(page);
        paged.push_back(std::move(page));
    }
    return sJoinPages(paged);
}

// Every read from a position holds what the whole read holds there, in a stream whose every page finishes
// only the packet begun on the page before: none is refused as lost.
TEST_F(VorbisCodec, PagesThatEachFinishOnlyThePacketBegunBeforeAreReadFromEveryPosition)
{
    const std::vector<UInt8> paged = sPagedPacketByPacket(makeStream("paged", 2, "-q 3", 20000));
    SVorbisDecoder decoder(paged, 0);
    ASSERT_EQ(decoder.mTrack.getDuration().getSampleCount(), 20000);
    ResultCode result = kNoError;
    const std::vector<Float32> whole = sFloats(decoder.decodeAll(result));
    EXPECT_EQ(result, kEndOfDataError);
    ASSERT_EQ(whole.size(), size_t(20000) * 2);
    for (SInt64 position :
         {SInt64(100), SInt64(1500), SInt64(4000), SInt64(9999), SInt64(15000), SInt64(19990)}) {
        SCOPED_TRACE(position);
        CAudioData data(4000);
        ASSERT_EQ(decoder.mCodec.decode(&data, {SAudioReadPosition::kModeSeek,
                                                CTimeInfo(CTimeInfo::kFormatSamples, position, 44100)}),
                  kNoError);
        const std::vector<Float32> read =
            sFloats(std::vector<UInt8>(static_cast<const UInt8*>(data.getBytes()),
                                       static_cast<const UInt8*>(data.getBytes()) + data.getUsedByteCount()));
        ASSERT_FALSE(read.empty());
        for (size_t i = 0; (i < read.size()) && (size_t(position) * 2 + i < whole.size()); i++)
            ASSERT_NEAR(read[i], whole[size_t(position) * 2 + i], 1e-5) << i;
    }
}

TEST_F(VorbisCodec, RefusesWhatIsNotVorbis)
{
    std::vector<UInt8> vorbis = makeStream("song", 1, "-q 0", 5000);
    ASSERT_TRUE(sRun("flac -s -f --ogg -o '" + pathOf("flac.ogg") + "' '" + pathOf("song.wav") + "'"));
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mBytes;
    };
    const SCase cases[] = {
        {"empty", {}},
        {"FLAC in Ogg", sReadFile(pathOf("flac.ogg"))},
        {"cut in the headers", std::vector<UInt8>(vorbis.begin(), vorbis.begin() + 100)},
        {"WAVE", sReadFile(pathOf("song.wav"))},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMemoryStream memory(c.mBytes);
        CVorbisAudioCodec codec;
        codec.setReadCallbacks(memory.readCallbacks());
        EXPECT_EQ(codec.canDecode(), 0u);
        CAudioTrackMediaInfo track(nullptr);
        ResultCode result = codec.updateTrackMediaInfo(&track, 63);
        EXPECT_EQ(result >> 32, UInt64('Vorb'));
        CAudioData data(4096);
        EXPECT_NE(codec.decode(&data, kVorbisContinue), kNoError);
        EXPECT_EQ(data.getUsedByteCount(), 0u);
    }
}

TEST_F(VorbisCodec, EncodesWhatTheToolsAcceptInBothModes)
{
    struct SCase
    {
        const char* mName;
        SVorbisAudioCodecSettings mSettings;
        const char* mExpectedInfo;
    };
    SVorbisAudioCodecSettings managed;
    managed.mUseQuality = 0;
    managed.mNominalBitRate = 96000;
    managed.mUseMaxBitRate = false;
    managed.mUseMinBitRate = false;
    const SCase cases[] = {
        {"managed, nominal only", managed, "Nominal bitrate: 96.000000 kb/s"},
        {"quality", SVorbisAudioCodecSettings(), "Rate: 44100"},
    };
    std::vector<SInt32> signal = sSignal(30000, 2, 16);
    std::vector<Float32> input(signal.size());
    for (size_t i = 0; i < signal.size(); i++)
        input[i] = Float32(signal[i]) / 32768.0f;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMemoryStream memory;
        {
            CVorbisAudioCodec codec;
            CAudioTrackMediaInfo format(nullptr);
            format.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
            format.setBits(32);
            format.setChannelMap(2);
            format.setSampleRate(kVorbisRate);
            codec.setEncodingAudioTrackMediaInfo(format);
            codec.setEncodingSettings(c.mSettings.getData());
            codec.setWriteCallbacks(memory.writeCallbacks());
            CTimeInfo duration;
            for (size_t at = 0; at < input.size(); at += 2 * 7000) {
                UInt32 count = UInt32(std::min<size_t>(2 * 7000, input.size() - at));
                CAudioData data(count * 4);
                std::memcpy(data.getBytes(), input.data() + at, count * 4);
                data.setUsedByteCount(count * 4);
                data.setFrameCount(count / 2);
                ASSERT_EQ(codec.encode(&data, &duration), kNoError);
            }
            ASSERT_EQ(codec.finish(&duration), kNoError);
            EXPECT_EQ(duration.getSampleCount(), 30000);
            // A second finish writes nothing more.
            size_t size = memory.mBytes.size();
            ASSERT_EQ(codec.finish(&duration), kNoError);
            EXPECT_EQ(memory.mBytes.size(), size);
        }
        sWriteFile(pathOf("out.ogg"), memory.mBytes);
        std::string info = sOutputOf("ogginfo '" + pathOf("out.ogg") + "' 2>&1");
        EXPECT_NE(info.find(c.mExpectedInfo), std::string::npos) << info;
        EXPECT_EQ(info.find("WARNING"), std::string::npos) << info;
        EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
        if (c.mSettings.mUseQuality == 0) {
            EXPECT_NE(info.find("Upper bitrate not set"), std::string::npos) << info;
            EXPECT_NE(info.find("Lower bitrate not set"), std::string::npos) << info;
        }
        EXPECT_TRUE(sRun("ogginfo -q '" + pathOf("out.ogg") + "' >/dev/null"));
        EXPECT_TRUE(sRun("oggdec -Q -R -o '" + pathOf("back.raw") + "' '" + pathOf("out.ogg") + "'"));
        EXPECT_EQ(sReadFile(pathOf("back.raw")).size(), size_t(30000) * 4);
    }
}

// 16- and 24-bit sources connect as they are and are scaled into the encoder's floats as it copies them:
// the stream must be the one their float form makes (the same samples back from oggdec), and a width the
// codec does not offer is refused rather than read as another.
TEST_F(VorbisCodec, IntegerSamplesEncodeAsTheirFloatFormDoes)
{
    auto encode = [](UInt32 codecType, UInt32 bits, const std::vector<UInt8>& bytes, ResultCode& result,
                     bool bigEndian = false) {
        CMemoryStream memory;
        CVorbisAudioCodec codec;
        CAudioTrackMediaInfo format(nullptr);
        format.setCodecTypeID(codecType);
        format.setBits(UInt8(bits));
        format.setDataIsBigEndian(bigEndian);
        format.setChannelMap(2);
        format.setSampleRate(kVorbisRate);
        codec.setEncodingAudioTrackMediaInfo(format);
        codec.setWriteCallbacks(memory.writeCallbacks());
        CTimeInfo duration;
        size_t frameBytes = 2 * bits / 8;
        // Buffers that end inside no frame, of a size that is no power of two.
        size_t step = 3001 * frameBytes;
        result = kNoError;
        for (size_t at = 0; (at < bytes.size()) && (result == kNoError); at += step) {
            size_t count = std::min(step, bytes.size() - at);
            CAudioData data{UInt32(count)};
            std::memcpy(data.getBytes(), bytes.data() + at, count);
            data.setUsedByteCount(UInt32(count));
            data.setFrameCount(UInt32(count / frameBytes));
            result = codec.encode(&data, &duration);
        }
        if (result == kNoError)
            result = codec.finish(&duration);
        return memory.mBytes;
    };

    CVorbisAudioCodec offering;
    CAudioTrackMediaInfo track(nullptr);
    track.setSampleRate(kVorbisRate);
    track.setChannelMap(2);
    TPtrArray<CAudioTrackMediaInfo*> offered = offering.getEncodingAudioTrackMediaInfos(track);
    ASSERT_EQ(offered.getCount(), 3u);
    EXPECT_EQ(offered[0]->getCodecTypeID(), CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    EXPECT_EQ(offered[1]->getBits(), 16);
    EXPECT_EQ(offered[2]->getBits(), 24);

    for (UInt32 bits : {16u, 24u}) {
        SCOPED_TRACE(bits);
        std::vector<SInt32> signal = sSignal(40000, 2, bits, bits);
        std::vector<UInt8> floats(signal.size() * 4);
        for (size_t i = 0; i < signal.size(); i++) {
            Float32 value = Float32(signal[i]) / Float32(1u << (bits - 1));
            std::memcpy(&floats[i * 4], &value, 4);
        }
        ResultCode result;
        std::vector<UInt8> fromIntegers =
            encode(CAudioTrackMediaInfo::kCodecTypeIntegerPCM, bits, sPack(signal, bits, bits), result);
        ASSERT_EQ(result, kNoError);
        std::vector<UInt8> fromFloats = encode(CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32, floats, result);
        ASSERT_EQ(result, kNoError);
        // Only the stream's random serial number (and so the pages' checksums) may differ.
        EXPECT_EQ(fromIntegers.size(), fromFloats.size());
        std::vector<UInt8> decoded[2];
        for (int side = 0; side < 2; side++) {
            sWriteFile(pathOf("side.ogg"), side == 0 ? fromIntegers : fromFloats);
            EXPECT_TRUE(sRun("ogginfo -q '" + pathOf("side.ogg") + "' >/dev/null"));
            EXPECT_TRUE(sRun("oggdec -Q -R -o '" + pathOf("side.raw") + "' '" + pathOf("side.ogg") + "'"));
            decoded[side] = sReadFile(pathOf("side.raw"));
        }
        EXPECT_EQ(decoded[0].size(), size_t(40000) * 2 * 2);
        EXPECT_TRUE(decoded[0] == decoded[1]);
    }

    ResultCode result;
    CLogCapture log;
    encode(CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 8, std::vector<UInt8>(4000, 0x80), result);
    EXPECT_EQ(result, kParamError);
    encode(CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 16, std::vector<UInt8>(4000, 0x01), result, true);
    EXPECT_EQ(result, kParamError);
}

TEST_F(VorbisCodec, AnEncoderThatCannotBeSetUpSaysSo)
{
    SVorbisAudioCodecSettings managed;
    managed.mUseQuality = 0;
    managed.mNominalBitRate = 2000000;
    struct SCase
    {
        const char* mName;
        UInt16 mChannels;
        Float32 mRate;
        CData mSettings;
    };
    const SCase cases[] = {
        {"no channels", 0, 44100, CData()},
        {"no rate", 2, 0, CData()},
        {"a nominal rate the encoder has no table for", 2, 44100, managed.getData()},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMemoryStream memory;
        CVorbisAudioCodec codec;
        CAudioTrackMediaInfo format(nullptr);
        format.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
        format.setBits(32);
        format.setChannelMap(c.mChannels);
        format.setSampleRate(c.mRate);
        codec.setEncodingAudioTrackMediaInfo(format);
        codec.setEncodingSettings(c.mSettings);
        codec.setWriteCallbacks(memory.writeCallbacks());
        std::vector<Float32> silence(2000, 0.0f);
        CAudioData data(silence.data(), 8000, 8000, 1000, 1000);
        CTimeInfo duration;
        CLogCapture log;
        ResultCode result = codec.encode(&data, &duration);
        log.take();
        EXPECT_EQ(result >> 32, UInt64('Vorb'));
        EXPECT_TRUE(memory.mBytes.empty());
        EXPECT_EQ(codec.finish(&duration), kNoError);
    }
}

// A stream of each count is read as the speakers Vorbis fixes for it, in Vorbis' order (its specification's
// channel orders): the centre between the front pair, the surrounds, the LFE last. Seven channels are the
// side pair, the back centre and the LFE; read as a plain count they would be taken for another layout.
TEST_F(VorbisCodec, EachCountIsReadAsTheSpeakersOfVorbisOrder)
{
    constexpr UInt32 FL = 0x1, FR = 0x2, FC = 0x4, LFE = 0x8, BL = 0x10, BR = 0x20, BC = 0x100, SL = 0x200,
                     SR = 0x400;
    const std::vector<UInt32> orders[] = {{FC},
                                          {FL, FR},
                                          {FL, FC, FR},
                                          {FL, FR, BL, BR},
                                          {FL, FC, FR, BL, BR},
                                          {FL, FC, FR, BL, BR, LFE},
                                          {FL, FC, FR, SL, SR, BC, LFE},
                                          {FL, FC, FR, SL, SR, BL, BR, LFE}};
    for (UInt32 channels = 1; channels <= std::size(orders); channels++) {
        SCOPED_TRACE(channels);
        const std::string name = "count" + std::to_string(channels);
        CMemoryStream memory(makeStream(name, channels, "-q 0", 4410));
        CVorbisAudioCodec codec;
        codec.setReadCallbacks(memory.readCallbacks());
        CAudioTrackMediaInfo track(nullptr);
        ASSERT_EQ(codec.updateTrackMediaInfo(&track, 63), kNoError);
        EXPECT_EQ(track.getChannels(), channels);
        EXPECT_EQ(getWAVESpeakerBitsOfChannelMap(track.getChannelMap()), orders[channels - 1]);
    }
}
