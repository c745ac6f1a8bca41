// Decoding streams that the flac tool made, compared sample for sample with what the tool decodes.
#include "media/flac/CFLACAudioCodec.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../codecs/MemoryStream.h"
#include "FLACTestSupport.h"
#include "library/CMetadataValueStorage.h"
#include "media/MediaStartup.h"
#include "media/flac/FLACErrors.h"

#include <gtest/gtest.h>

using namespace flactest;

namespace {

const SAudioReadPosition kFLACContinue{SAudioReadPosition::kModeContinue, CTimeInfo()};

SAudioReadPosition sFLACSeekTo(SInt64 sample, Float32 rate)
{
    return SAudioReadPosition{SAudioReadPosition::kModeSeek,
                              CTimeInfo(CTimeInfo::kFormatSamples, sample, rate)};
}

std::vector<UInt8> sFLACUsedBytes(const CAudioData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytes());
    return std::vector<UInt8>(bytes, bytes + data.getUsedByteCount());
}

struct SStream
{
    UInt32 mBits;
    UInt32 mContainerBits;
    UInt32 mChannels;
    UInt32 mRate;
    UInt32 mFrames;
    const char* mFlacOptions;
    bool mOgg = false;
};

// A stream made by the flac tool from generated samples, and what `flac -d` makes of it (8-bit samples as
// signed values, as the codec delivers them).
class FLACDecoding : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }

    // Answers false (with a test failure) when a tool fails.
    bool makeStream(const SStream& stream, std::vector<UInt8>& flac, std::vector<UInt8>& reference)
    {
        std::vector<UInt8> data = sPack(sSignal(stream.mFrames, stream.mChannels, stream.mBits), stream.mBits,
                                        stream.mContainerBits);
        if (stream.mContainerBits == 8)
            for (UInt8& byte : data)
                byte ^= 0x80;
        std::string input = mFolder + "/in.wav";
        std::string encoded = mFolder + (stream.mOgg ? "/x.oga" : "/x.flac");
        std::string decoded = mFolder + "/ref.wav";
        sWriteFile(input,
                   sMakeWave(data, stream.mBits, stream.mContainerBits, stream.mChannels, stream.mRate));
        bool made = sRun("flac -s -f " + std::string(stream.mFlacOptions) + (stream.mOgg ? " --ogg" : "") +
                         " -o '" + encoded + "' '" + input + "'") &&
                    sRun("flac -s -f -d -o '" + decoded + "' '" + encoded + "'");
        EXPECT_TRUE(made);
        flac = sReadFile(encoded);
        reference = sWaveData(sReadFile(decoded));
        if (stream.mContainerBits == 8)
            for (UInt8& byte : reference)
                byte ^= 0x80;
        EXPECT_FALSE(reference.empty());
        return made && !reference.empty();
    }
};

// Decodes from the current place to the end, checking that each block is stamped with its first sample.
std::vector<UInt8> sDecodeToEnd(CFLACAudioCodec& codec, UInt64 firstSample, ResultCode* endResult = nullptr)
{
    std::vector<UInt8> all;
    CAudioData data(100);
    UInt64 expectedStart = firstSample;
    for (int blocks = 0; blocks < 100000; blocks++) {
        ResultCode result = codec.decode(&data, kFLACContinue);
        if (result != kNoError) {
            if (endResult != nullptr)
                *endResult = result;
            else
                EXPECT_EQ(result, kEndOfDataError);
            EXPECT_EQ(data.getUsedByteCount(), 0u);
            return all;
        }
        EXPECT_EQ(UInt64(data.getSampleCount()), expectedStart) << "block " << blocks;
        expectedStart += data.getFrameCount();
        std::vector<UInt8> bytes = sFLACUsedBytes(data);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    ADD_FAILURE() << "the decoder never reached the end";
    return all;
}

} // namespace

TEST_F(FLACDecoding, DeliversEveryStreamOfTheToolSampleExact)
{
    const SStream streams[] = {
        {16, 16, 2, 44100, 100000, "-5"},
        {24, 24, 1, 96000, 50000, "-8"},
        {16, 16, 6, 48000, 30000, "-0"},
        {24, 24, 2, 48000, 60000, "-5 -S 4096s"},
        // Widths between whole bytes come in the next container, full scale kept.
        {20, 24, 2, 44100, 30000, "-5"},
        {12, 16, 1, 22050, 20000, "-3"},
        {8, 8, 2, 8000, 10000, "-5"},
        {32, 32, 2, 44100, 20000, "-5"},
        {16, 16, 2, 44100, 40000, "-5", true},
    };
    for (const SStream& stream : streams) {
        SCOPED_TRACE(std::to_string(stream.mBits) + " bits, " + std::to_string(stream.mChannels) +
                     " channels, " + stream.mFlacOptions + (stream.mOgg ? " Ogg" : ""));
        std::vector<UInt8> flac, reference;
        if (!makeStream(stream, flac, reference))
            continue;

        CMemoryStream memory(flac);
        CFLACAudioCodec codec;
        codec.setOggContainer(stream.mOgg);
        codec.setReadCallbacks(memory.readCallbacks());
        EXPECT_EQ(codec.canDecode(), UInt32('FLAC'));

        CAudioTrackMediaInfo track(nullptr);
        ASSERT_EQ(codec.updateTrackMediaInfo(&track, 1 | 2 | 4 | 8 | 16), kNoError);
        EXPECT_EQ(track.getBits(), stream.mContainerBits);
        EXPECT_EQ(track.getSampleRate(), Float32(stream.mRate));
        // Six channels are FLAC's 5.1, in WAVE's order.
        EXPECT_EQ(track.getChannelMap(), (stream.mChannels == 6) ? 0x0106 : stream.mChannels);
        EXPECT_EQ(track.getDuration().getSampleCount(), SInt64(stream.mFrames));
        UInt32 expectedBitRate =
            UInt32(Float32(flac.size() * 8) / (Float32(stream.mFrames) / Float32(stream.mRate)));
        EXPECT_NEAR(double(track.getBitRate()), double(expectedBitRate), expectedBitRate * 0.001);

        TPtrArray<CAudioTrackMediaInfo*> formats = codec.getDecodingAudioTrackMediaInfos(track);
        ASSERT_EQ(formats.getCount(), 1u);
        EXPECT_EQ(formats.getAt(0)->getCodecTypeID(), CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        EXPECT_EQ(formats.getAt(0)->getBits(), stream.mContainerBits);
        codec.setDecodingAudioTrackMediaInfo(*formats.getAt(0));

        std::vector<UInt8> decoded = sDecodeToEnd(codec, 0);
        EXPECT_EQ(decoded.size(), reference.size());
        EXPECT_TRUE(decoded == reference);
        // The end stays the end.
        CAudioData data(100);
        EXPECT_EQ(codec.decode(&data, kFLACContinue), kEndOfDataError);
    }
}

TEST_F(FLACDecoding, TheFirstBlockAfterASeekStartsAtTheSampleAskedFor)
{
    const SStream streams[] = {
        {24, 24, 2, 48000, 60000, "-5 -S 4096s"},
        {16, 16, 1, 44100, 40000, "-0 --no-seektable"},
        {16, 16, 2, 44100, 40000, "-5", true},
    };
    for (const SStream& stream : streams) {
        SCOPED_TRACE(std::string(stream.mFlacOptions) + (stream.mOgg ? " Ogg" : ""));
        std::vector<UInt8> flac, reference;
        if (!makeStream(stream, flac, reference))
            continue;
        UInt32 frameSize = stream.mChannels * stream.mContainerBits / 8;

        CMemoryStream memory(flac);
        CFLACAudioCodec codec;
        codec.setOggContainer(stream.mOgg);
        codec.setReadCallbacks(memory.readCallbacks());
        // Backwards too, and into the middle of frames of both block sizes.
        for (UInt64 target : {UInt64(33333), UInt64(0), UInt64(4609), UInt64(1), UInt64(4608), UInt64(1151),
                              UInt64(stream.mFrames - 1), UInt64(12345)}) {
            SCOPED_TRACE(target);
            ASSERT_LT(target, stream.mFrames);
            CAudioData data(100);
            ASSERT_EQ(codec.decode(&data, sFLACSeekTo(SInt64(target), Float32(stream.mRate))), kNoError);
            EXPECT_EQ(UInt64(data.getSampleCount()), target);
            ASSERT_GT(data.getFrameCount(), 0u);
            std::vector<UInt8> bytes = sFLACUsedBytes(data);
            ASSERT_LE(target * frameSize + bytes.size(), reference.size());
            EXPECT_TRUE(
                std::equal(bytes.begin(), bytes.end(), reference.begin() + SInt64(target * frameSize)));

            // Reading on continues without a gap or an overlap, to the end.
            std::vector<UInt8> rest = sDecodeToEnd(codec, target + data.getFrameCount());
            EXPECT_EQ(target * frameSize + bytes.size() + rest.size(), reference.size());
            EXPECT_TRUE(std::equal(rest.begin(), rest.end(),
                                   reference.begin() + SInt64(target * frameSize + bytes.size())));
        }

        // At or past the end there is nothing to deliver.
        CAudioData data(100);
        EXPECT_EQ(codec.decode(&data, sFLACSeekTo(stream.mFrames, Float32(stream.mRate))), kEndOfDataError);
        EXPECT_EQ(data.getUsedByteCount(), 0u);
    }
}

TEST_F(FLACDecoding, AStreamWithoutATotalSampleCountDecodesToItsEnd)
{
    std::vector<UInt8> flac, reference;
    if (!makeStream({16, 16, 2, 44100, 20000, "-5 --no-seektable"}, flac, reference))
        return;
    // STREAMINFO's 36-bit total: the low nibble of byte 21 and bytes 22 to 25 ("fLaC", a block header, 10
    // bytes of block and frame sizes, 20 bits of rate, 3 of channels, 5 of bits).
    ASSERT_EQ(std::string(flac.begin(), flac.begin() + 4), "fLaC");
    flac[21] &= 0xF0;
    std::fill(flac.begin() + 22, flac.begin() + 26, 0);

    CMemoryStream memory(flac);
    CFLACAudioCodec codec;
    codec.setReadCallbacks(memory.readCallbacks());
    EXPECT_EQ(codec.canDecode(), UInt32('FLAC'));
    CAudioTrackMediaInfo track(nullptr);
    track.setBitRate(1234);
    ASSERT_EQ(codec.updateTrackMediaInfo(&track, 63), kNoError);
    // The last frame tells where the stream ends.
    EXPECT_EQ(track.getDuration().getSampleCount(), 20000);
    EXPECT_EQ(track.getBitRate(), UInt32(Float32(flac.size()) * 8.0f / (20000.0f / 44100.0f)));
    EXPECT_TRUE(sDecodeToEnd(codec, 0) == reference);

    // Without its last frame whole (the file cut inside it), the stream doesn't say how long it is.
    flac.resize(flac.size() - 10);
    CMemoryStream cut(flac);
    CFLACAudioCodec cutCodec;
    cutCodec.setReadCallbacks(cut.readCallbacks());
    CAudioTrackMediaInfo cutTrack(nullptr);
    cutTrack.setBitRate(1234);
    ASSERT_EQ(cutCodec.updateTrackMediaInfo(&cutTrack, 63), kNoError);
    EXPECT_EQ(cutTrack.getDuration().getSampleCount(), 0);
    EXPECT_EQ(cutTrack.getBitRate(), 1234u);
}

// 16 MiB of bytes that are no block between the last header block and the first frame are passed over
// to the frame; identification walks them once, and so does a reader's
// first read from a position, whose seek goes by the frames and never reads them again. Bytes read are
// counted, not time taken.
TEST_F(FLACDecoding, BytesBeforeTheFirstFrameAreReadOncePerOpen)
{
    const SStream stream = {16, 16, 2, 44100, 100000, "-5"};
    std::vector<UInt8> flac, reference;
    if (!makeStream(stream, flac, reference))
        return;
    size_t frame = 4;
    for (bool last = false; !last && (frame + 4 <= flac.size());) {
        last = (flac[frame] & 0x80) != 0;
        frame += 4 + ((size_t(flac[frame + 1]) << 16) | (size_t(flac[frame + 2]) << 8) | flac[frame + 3]);
    }
    constexpr UInt64 kJunk = 16 << 20;
    std::vector<UInt8> junk(kJunk);
    UInt32 state = 7;
    for (UInt8& byte : junk) {
        state = state * 1664525u + 1013904223u;
        byte = UInt8(state >> 24);
    }
    flac.insert(flac.begin() + SInt64(frame), junk.begin(), junk.end());
    // Whatever else an open reads (the header, the first frame, a seek's frames) is far less than this.
    constexpr UInt64 kOnce = kJunk + (1 << 20);

    // The log is taken before anything is checked: a failure said while it is captured is lost.
    {
        CMemoryStream memory(flac);
        CFLACAudioCodec codec;
        codec.setReadCallbacks(memory.readCallbacks());
        CLogCapture log;
        const UInt32 codecID = codec.canDecode();
        CAudioTrackMediaInfo track(nullptr);
        CMetadataObject comments;
        const ResultCode result = codec.updateTrackMediaInfo(&track, 63, &comments);
        const std::string lines = log.take();
        EXPECT_EQ(codecID, UInt32('FLAC'));
        ASSERT_EQ(result, kNoError) << lines;
        EXPECT_EQ(track.getDuration().getSampleCount(), SInt64(stream.mFrames));
        EXPECT_LE(memory.mBytesRead, kOnce) << memory.mBytesRead / double(kJunk) << " times the bytes";
    }

    CMemoryStream memory(flac);
    CFLACAudioCodec codec;
    codec.setReadCallbacks(memory.readCallbacks());
    const UInt64 target = 61234, frameSize = 4;
    CAudioData data(100);
    CLogCapture log;
    const ResultCode result = codec.decode(&data, sFLACSeekTo(SInt64(target), Float32(stream.mRate)));
    const UInt64 bytesRead = memory.mBytesRead;
    std::vector<UInt8> read = sFLACUsedBytes(data);
    ResultCode endResult = kNoError;
    std::vector<UInt8> rest = sDecodeToEnd(codec, target + data.getFrameCount(), &endResult);
    const std::string lines = log.take();
    ASSERT_EQ(result, kNoError) << lines;
    EXPECT_EQ(endResult, kEndOfDataError) << lines;
    EXPECT_LE(bytesRead, kOnce) << bytesRead / double(kJunk) << " times the bytes";
    EXPECT_EQ(UInt64(data.getSampleCount()), target);
    read.insert(read.end(), rest.begin(), rest.end());
    EXPECT_TRUE(read == std::vector<UInt8>(reference.begin() + SInt64(target * frameSize), reference.end()));
}

TEST_F(FLACDecoding, ReadsTheVorbisCommentsIntoTheTarget)
{
    std::vector<UInt8> flac, reference;
    if (!makeStream({16, 16, 1, 8000, 2000,
                     "-5 -T title=Song -T ARTIST=a=b -T MOOD=calm -T COMMENT= "
                     "-T Url=http://x/?a=1 -T album=One -T ALBUM=Two"},
                    flac, reference))
        return;
    CMemoryStream memory(flac);
    CFLACAudioCodec codec;
    codec.setReadCallbacks(memory.readCallbacks());
    CAudioTrackMediaInfo track(nullptr);
    CMetadataObject target;
    CLogCapture log;
    ASSERT_EQ(codec.updateTrackMediaInfo(&track, 32, &target), kNoError);
    std::string lines = log.take();
    EXPECT_EQ(target.getString('FLTi'), CString("Song"));
    // Values keep every "=" after the first.
    EXPECT_EQ(target.getString('FLAr'), CString("a=b"));
    EXPECT_FALSE(target.hasValue('FLCo'));
    // A repeated field keeps every value, so that writing the tags again loses none.
    EXPECT_EQ(target.getString('FLAl'), CString("One; Two"));
    EXPECT_NE(lines.find("FLAC Audio Codec - Unknown metadata: \"MOOD\": \"calm\""), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("FLAC Audio Codec - Unknown metadata: \"URL\": \"http://x/?a=1\""),
              std::string::npos);

    // Without the flag nothing is stored.
    CMetadataObject untouched;
    ASSERT_EQ(codec.updateTrackMediaInfo(&track, 1, &untouched), kNoError);
    EXPECT_FALSE(untouched.hasValue('FLTi'));
}

TEST_F(FLACDecoding, ADamagedFrameEndsDecodingWithTheDecodersErrorSaidInItsOwnSource)
{
    std::vector<UInt8> flac, reference;
    if (!makeStream({16, 16, 2, 44100, 50000, "-5"}, flac, reference))
        return;
    // Bytes in the middle of the audio, well after the header blocks.
    for (size_t i = flac.size() / 2; i < flac.size() / 2 + 64; i++)
        flac[i] ^= 0x5A;

    CMemoryStream memory(flac);
    CFLACAudioCodec codec;
    codec.setReadCallbacks(memory.readCallbacks());
    struct SBlock
    {
        UInt64 mStart;
        std::vector<UInt8> mBytes;
    };
    std::vector<SBlock> blocks;
    ResultCode end = kNoError;
    CLogCapture log;
    CAudioData data(100);
    while ((end == kNoError) && (blocks.size() < 1000)) {
        end = codec.decode(&data, kFLACContinue);
        if (end == kNoError)
            blocks.push_back({UInt64(data.getSampleCount()), sFLACUsedBytes(data)});
    }
    std::string lines = log.take();
    // An error, never the end: going on would leave the damaged frames out, or put silence in.
    EXPECT_EQ(getResultCodeDomain(end), kFLACDecoderErrorDomain) << lines;
    EXPECT_EQ(data.getUsedByteCount(), 0u);
    EXPECT_NE(lines.find("decoding FLAC at sample "), std::string::npos) << lines;
    EXPECT_NE(lines.find("FLAC__STREAM_DECODER_ERROR_STATUS_"), std::string::npos) << lines;
    EXPECT_NE(lines.find("CFLACAudioCodec.cpp"), std::string::npos) << lines;

    // What came before the damage is the reference, block by block.
    const UInt32 frameSize = 4;
    UInt64 next = 0;
    for (const SBlock& block : blocks) {
        EXPECT_EQ(block.mStart, next);
        ASSERT_LE(block.mStart * frameSize + block.mBytes.size(), reference.size());
        EXPECT_TRUE(std::equal(block.mBytes.begin(), block.mBytes.end(),
                               reference.begin() + SInt64(block.mStart * frameSize)));
        next = block.mStart + block.mBytes.size() / frameSize;
    }
    EXPECT_GT(blocks.size(), 2u);
    EXPECT_LT(next * frameSize, reference.size());
}

TEST_F(FLACDecoding, RefusesWhatIsNotAFLACStreamAndStopsAtACutOne)
{
    std::vector<UInt8> flac, reference;
    if (!makeStream({16, 16, 2, 44100, 20000, "-5"}, flac, reference))
        return;
    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mBytes;
    };
    std::vector<UInt8> wave = sReadFile(mFolder + "/in.wav");
    const SCase notFLAC[] = {
        {"empty", {}},
        {"a WAVE file", wave},
        {"the marker alone", {'f', 'L', 'a', 'C'}},
        {"cut inside STREAMINFO", std::vector<UInt8>(flac.begin(), flac.begin() + 30)},
    };
    for (const SCase& c : notFLAC) {
        SCOPED_TRACE(c.mName);
        CMemoryStream memory(c.mBytes);
        CFLACAudioCodec codec;
        codec.setReadCallbacks(memory.readCallbacks());
        EXPECT_EQ(codec.canDecode(), 0u);
        CAudioTrackMediaInfo track(nullptr);
        EXPECT_NE(codec.updateTrackMediaInfo(&track, 63), kNoError);
        CAudioData data(100);
        EXPECT_NE(codec.decode(&data, kFLACContinue), kNoError);
        EXPECT_EQ(data.getUsedByteCount(), 0u);
    }

    // Cut in the middle of the audio: what is whole is delivered, then the end.
    std::vector<UInt8> cut(flac.begin(), flac.begin() + SInt64(flac.size() * 2 / 3));
    CMemoryStream memory(cut);
    CFLACAudioCodec codec;
    codec.setReadCallbacks(memory.readCallbacks());
    CLogCapture log;
    ResultCode end = kNoError;
    std::vector<UInt8> decoded = sDecodeToEnd(codec, 0, &end);
    EXPECT_EQ(end, kEndOfDataError);
    EXPECT_GT(decoded.size(), reference.size() / 2);
    EXPECT_TRUE(
        std::equal(decoded.begin(), decoded.begin() + SInt64(reference.size() / 2), reference.begin()));
}

TEST_F(FLACDecoding, AReadErrorEndsDecodingWithTheReadersCode)
{
    std::vector<UInt8> flac, reference;
    if (!makeStream({16, 16, 2, 44100, 20000, "-5"}, flac, reference))
        return;
    struct SFailingStream
    {
        CMemoryStream mStream;
        UInt32 mReadsLeft;
    };
    SFailingStream failing{CMemoryStream(flac), 10};
    SAudioCodecReadCallbacks callbacks = failing.mStream.readCallbacks();
    callbacks.mContext = &failing;
    callbacks.mGetDataLength = [](void* context) {
        return UInt64(static_cast<SFailingStream*>(context)->mStream.mBytes.size());
    };
    callbacks.mGetPosition = [](void* context) {
        return static_cast<SFailingStream*>(context)->mStream.mPosition;
    };
    callbacks.mSetPosition = [](void* context, SInt32 whence, SInt64 offset) {
        auto& stream = static_cast<SFailingStream*>(context)->mStream;
        return stream.readCallbacks().mSetPosition(&stream, whence, offset);
    };
    callbacks.mReadData = [](void* context, CAudioData* data) -> ResultCode {
        auto& failing = *static_cast<SFailingStream*>(context);
        if (failing.mReadsLeft == 0)
            return makePOSIXResultCode(5);
        failing.mReadsLeft--;
        // Short reads, so that the failure comes after some audio.
        CAudioData part(data->getBytes(), std::min<UInt32>(data->getCapacity(), 2000), 0, 0, 0);
        ResultCode result = failing.mStream.readCallbacks().mReadData(&failing.mStream, &part);
        data->setUsedByteCount(part.getUsedByteCount());
        return result;
    };
    CFLACAudioCodec codec;
    codec.setReadCallbacks(callbacks);
    ResultCode end = kNoError;
    sDecodeToEnd(codec, 0, &end);
    EXPECT_EQ(end, makePOSIXResultCode(5));
    // And stays failed, instead of delivering nothing over and over.
    CAudioData data(100);
    EXPECT_NE(codec.decode(&data, kFLACContinue), kNoError);
}
