/*
 * Checks that the uncompressed codec passes audio through byte for byte while keeping frames whole
 * and counts, stamps and stream position right. Most tests join a codec to a memory stream by
 * callbacks, call decode() or encode(), and then compare the buffer's counts with the stream's
 * record of seeks and read sizes. Failure tests fill the buffer with stale counts first, so that
 * clearing them can be seen. The last test exchanges raw files with the sox command line tool and
 * needs it installed.
 */
#include "media/codecs/CUncompressedAudioCodec.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>

namespace {

// The caller owns the returned object; the tests put it into a unique_ptr at once.
CAudioTrackMediaInfo* sPCMFormat(UInt32 codecID, UInt8 bits, UInt16 channelMap, Float32 rate = 44100)
{
    auto* format = new CAudioTrackMediaInfo(nullptr);
    format->setCodecTypeID(codecID);
    format->setBits(bits);
    format->setChannelMap(channelMap);
    format->setSampleRate(rate);
    return format;
}

// Bytes counting up, so that any byte out of place shows.
std::vector<UInt8> sCountingBytes(size_t count)
{
    std::vector<UInt8> bytes(count);
    // i * 7 alone repeats every 256 bytes. The i / 251 term shifts the pattern, so data displaced
    // by 256 shows too: byte 0 is 0, while byte 256 is 1793 cut to eight bits, which is 1.
    for (size_t i = 0; i < count; i++)
        bytes[i] = UInt8(i * 7 + i / 251);
    return bytes;
}

// A decoder of the format over the stream.
class CPCMDecoder
{
public:
    // The format is freed when the constructor ends, while the codec goes on being used. The
    // stream has to outlive the decoder, because the callbacks keep a pointer to it.
    CPCMDecoder(CMemoryStream& stream, UInt8 bits, UInt16 channelMap, UInt32 codecID = 'NONE')
    {
        std::unique_ptr<CAudioTrackMediaInfo> format(sPCMFormat(codecID, bits, channelMap));
        mCodec.setDecodingAudioTrackMediaInfo(*format);
        mCodec.setReadCallbacks(stream.readCallbacks());
    }
    CUncompressedAudioCodec mCodec;
};

SAudioReadPosition sPCMSeekTo(SInt64 sample)
{
    // The rate matches the default of sPCMFormat(), so the sample number is the frame number, and
    // the expected byte offset is that number times the frame size.
    return SAudioReadPosition{SAudioReadPosition::kModeSeek,
                              CTimeInfo(CTimeInfo::kFormatSamples, sample, 44100)};
}

const SAudioReadPosition kPCMContinue{SAudioReadPosition::kModeContinue, CTimeInfo()};

std::vector<UInt8> sPCMUsedBytes(const CAudioData& data)
{
    // Copies the used bytes and not the capacity, so leftovers behind the delivered data do not
    // enter a comparison.
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytes());
    return std::vector<UInt8>(bytes, bytes + data.getUsedByteCount());
}

} // namespace

TEST(UncompressedAudioCodec, DecodesWholeFramesIntoTheCallersBuffer)
{
    struct SCase
    {
        UInt8 mBits;
        UInt16 mChannels;
        UInt32 mCapacity;
        UInt32 mExpectedCapacity;
    };
    // The capacity is cut down to whole frames. 1001 bytes at 4 per frame become 1000, 4096 at 3
    // become 4095, and 1003 at 5 become 1000. The last case is a buffer of exactly one 24-byte
    // frame.
    const SCase cases[] = {
        {16, 2, 1000, 1000}, {16, 2, 1001, 1000}, {24, 1, 4096, 4095}, {8, 5, 1003, 1000}, {32, 6, 24, 24},
    };
    for (const SCase& c : cases) {
        CMemoryStream stream(sCountingBytes(20000));
        CPCMDecoder decoder(stream, c.mBits, c.mChannels);
        CAudioData data(c.mCapacity);
        // A stale count that decode() has to replace, not add to.
        data.setUsedByteCount(7);
        ASSERT_EQ(decoder.mCodec.decode(&data, kPCMContinue), kNoError) << c.mCapacity;
        UInt32 frameSize = c.mBits / 8 * c.mChannels;
        EXPECT_EQ(data.getCapacity(), c.mExpectedCapacity) << c.mCapacity;
        EXPECT_EQ(data.getUsedByteCount(), c.mExpectedCapacity) << c.mCapacity;
        EXPECT_EQ(data.getFrameCount(), c.mExpectedCapacity / frameSize) << c.mCapacity;
        // In uncompressed audio a packet is one frame, so both counts are the same.
        EXPECT_EQ(data.getPacketCount(), c.mExpectedCapacity / frameSize) << c.mCapacity;
        EXPECT_EQ(sPCMUsedBytes(data),
                  std::vector<UInt8>(stream.mBytes.begin(), stream.mBytes.begin() + c.mExpectedCapacity));
        EXPECT_EQ(data.getSampleCount(), 0);
        // One read with the shortened capacity: the codec neither splits the request nor asks for
        // bytes of a partial frame.
        EXPECT_EQ(stream.mReadSizes, (std::vector<UInt32>{c.mExpectedCapacity}));
    }

    // No copy in between: the stream fills the very block the caller handed in, borrowed memory too.
    CMemoryStream stream(sCountingBytes(100));
    CPCMDecoder decoder(stream, 16, 2);
    std::vector<UInt8> memory(40);
    // Wraps the vector's memory with a capacity of 40 and all counts at zero. The vector has to
    // outlive this object.
    CAudioData borrowed(memory.data(), 40, 0, 0, 0);
    ASSERT_EQ(decoder.mCodec.decode(&borrowed, kPCMContinue), kNoError);
    // The pointer must still be the caller's, which shows that decode() did not swap in a block of
    // its own.
    EXPECT_EQ(borrowed.getBytes(), memory.data());
    EXPECT_EQ(memory, std::vector<UInt8>(stream.mBytes.begin(), stream.mBytes.begin() + 40));
}

TEST(UncompressedAudioCodec, SeeksOnlyWhenTheOffsetDiffers)
{
    CMemoryStream stream(sCountingBytes(400000));
    CPCMDecoder decoder(stream, 16, 2);
    // 1000 bytes are 250 stereo frames of 16 bits, so each successful read moves the position on
    // by 250.
    CAudioData data(1000);

    // The stream is shared with whoever identified the file: a fresh codec's first seek positions it, even
    // to the start.
    ASSERT_EQ(decoder.mCodec.decode(&data, sPCMSeekTo(0)), kNoError);
    EXPECT_EQ(stream.mSeeks, (std::vector<SInt64>{0}));
    // Clears the first seek from the record, so the checks that follow count only later ones.
    stream.mSeeks.clear();

    ASSERT_EQ(decoder.mCodec.decode(&data, sPCMSeekTo(44100)), kNoError);
    // 44100 frames at 4 bytes each put the sample at byte 176400.
    EXPECT_EQ(stream.mSeeks, (std::vector<SInt64>{176400}));
    EXPECT_EQ(data.getSampleCount(), 44100);
    EXPECT_EQ(data.getSampleRate(), 44100.0f);
    EXPECT_EQ(sPCMUsedBytes(data)[0], stream.mBytes[176400]);

    ASSERT_EQ(decoder.mCodec.decode(&data, kPCMContinue), kNoError);
    EXPECT_EQ(stream.mSeeks.size(), 1u);
    EXPECT_EQ(data.getSampleCount(), 44100 + 250);
    EXPECT_EQ(sPCMUsedBytes(data)[0], stream.mBytes[176400 + 1000]);

    // Asking for where the next read starts anyway moves nothing.
    ASSERT_EQ(decoder.mCodec.decode(&data, sPCMSeekTo(44100 + 500)), kNoError);
    // The two reads since the seek delivered 250 frames each, so the stream already stands at
    // frame 44600 and the count of seeks stays at 1.
    EXPECT_EQ(stream.mSeeks.size(), 1u);
    EXPECT_EQ(data.getSampleCount(), 44100 + 500);
}

TEST(UncompressedAudioCodec, AShortStreamEndsWithItsLastWholeFrame)
{
    CMemoryStream stream(sCountingBytes(10));
    CPCMDecoder decoder(stream, 16, 2);
    CAudioData data(1000);
    ASSERT_EQ(decoder.mCodec.decode(&data, kPCMContinue), kNoError);
    // Ten bytes are two frames of 4 bytes and half a frame. The 2 extra bytes are left out of the
    // used count, and the shortage is not an error yet; the end is reported by the next call.
    EXPECT_EQ(data.getFrameCount(), 2u);
    EXPECT_EQ(data.getUsedByteCount(), 8u);
    EXPECT_EQ(decoder.mCodec.decode(&data, kPCMContinue), kEndOfDataError);
    EXPECT_EQ(data.getUsedByteCount(), 0u);
    EXPECT_EQ(data.getFrameCount(), 0u);
}

TEST(UncompressedAudioCodec, StreamFailuresComeBackUnchangedWithNothingDelivered)
{
    const ResultCode failure = makePOSIXResultCode(5);

    CMemoryStream seeking(sCountingBytes(1000));
    seeking.mSeekFailure = failure;
    CPCMDecoder seekDecoder(seeking, 16, 2);
    CAudioData data(100);
    data.setUsedByteCount(100);
    // Counts as a successful read would leave them. After a failure both must be 0, or a caller
    // could take old audio for new.
    data.setFrameCount(25);
    EXPECT_EQ(seekDecoder.mCodec.decode(&data, sPCMSeekTo(10)), failure);
    EXPECT_EQ(data.getUsedByteCount(), 0u);
    EXPECT_EQ(data.getFrameCount(), 0u);
    // Where the stream stands after a failed seek is not known: the next seek positions it.
    seeking.mSeekFailure = kNoError;
    ASSERT_EQ(seekDecoder.mCodec.decode(&data, sPCMSeekTo(0)), kNoError);
    // The stream records only seeks that succeed, so the failed one is missing and this entry
    // belongs to the second call.
    EXPECT_EQ(seeking.mSeeks, (std::vector<SInt64>{0}));

    CMemoryStream reading(sCountingBytes(1000));
    SAudioCodecReadCallbacks callbacks = reading.readCallbacks();
    // Pretends to deliver 50 bytes and then fails. The lambda captures nothing, so it can serve as
    // a plain function pointer.
    callbacks.mReadData = [](void*, CAudioData* data) {
        data->setUsedByteCount(50);
        return makePOSIXResultCode(5);
    };
    CPCMDecoder readDecoder(reading, 16, 2);
    // Replaces the callbacks the constructor installed. This copy still has the same stream as its
    // context.
    readDecoder.mCodec.setReadCallbacks(callbacks);
    EXPECT_EQ(readDecoder.mCodec.decode(&data, kPCMContinue), failure);
    // The 50 bytes reported along with the error must be cleared by the codec as well.
    EXPECT_EQ(data.getUsedByteCount(), 0u);
}

TEST(UncompressedAudioCodec, AFormatWithoutWholeFramesDeliversNothing)
{
    struct SCase
    {
        UInt8 mBits;
        UInt16 mChannelMap;
    };
    // None of these gives a frame size in whole bytes: 0, 12 and 20 bits are no usable sample
    // sizes, and maps 0, 0xFFFE and 0xFFFF yield no channel count.
    const SCase cases[] = {{0, 2}, {12, 2}, {20, 1}, {16, 0}, {16, 0xFFFE}, {16, 0xFFFF}};
    for (const SCase& c : cases) {
        CMemoryStream stream(sCountingBytes(100));
        CPCMDecoder decoder(stream, c.mBits, c.mChannelMap);
        CAudioData data(64);
        data.setUsedByteCount(64);
        data.setFrameCount(16);
        // Has to exist before the calls below, since their log text is read from it at the end of
        // the pass.
        CLogCapture log;
        // Asks for a seek on purpose: with mSeeks and mReadSizes both empty afterwards, the format
        // must have been refused before the stream was touched.
        EXPECT_EQ(decoder.mCodec.decode(&data, sPCMSeekTo(3)), kParamError)
            << int(c.mBits) << " " << c.mChannelMap;
        EXPECT_EQ(data.getUsedByteCount(), 0u);
        EXPECT_EQ(data.getFrameCount(), 0u);
        EXPECT_EQ(data.getCapacity(), 64u);
        EXPECT_TRUE(stream.mReadSizes.empty());
        EXPECT_TRUE(stream.mSeeks.empty());

        std::unique_ptr<CAudioTrackMediaInfo> info(sPCMFormat('NONE', c.mBits, c.mChannelMap));
        info->setBitRate(123);
        // 24 is 8 for the duration plus 16 for the bit rate. Both are asked for, and both must
        // keep their old values when the call fails.
        EXPECT_EQ(decoder.mCodec.updateTrackMediaInfo(info.get(), 24), kParamError);
        EXPECT_EQ(info->getBitRate(), 123u);
        EXPECT_EQ(info->getDuration().getSecondCount(), 0.0f);

        std::string text = log.take();
        EXPECT_NE(text.find("CUncompressedAudioCodec.cpp"), std::string::npos) << text;
        // Each of the two refused calls has to log under its own function name, so one message for
        // both would not do.
        EXPECT_NE(text.find("in decode()"), std::string::npos) << text;
        EXPECT_NE(text.find("in updateTrackMediaInfo()"), std::string::npos) << text;
    }

    // A buffer smaller than one frame can hold nothing; it is left as it was.
    CMemoryStream stream(sCountingBytes(100));
    // A 24-bit stereo frame takes 6 bytes and the buffer has 5. Cutting the capacity to whole
    // frames would make it 0, so the check that it is still 5 matters.
    CPCMDecoder decoder(stream, 24, 2);
    CAudioData data(5);
    CLogCapture log;
    EXPECT_EQ(decoder.mCodec.decode(&data, kPCMContinue), kParamError);
    EXPECT_EQ(data.getCapacity(), 5u);
    EXPECT_TRUE(stream.mReadSizes.empty());
}

TEST(UncompressedAudioCodec, MeasuresDurationAndBitRateOfTheStream)
{
    struct SCase
    {
        UInt8 mBits;
        UInt16 mChannels;
        size_t mLength;
        UInt32 mFlags;
        SInt64 mExpectedSamples;
        UInt32 mExpectedBitRate;
    };
    // The flags choose what is written: 8 the duration, 16 the bit rate, 24 both. Partial frames
    // do not count, so 40002 bytes at 4 per frame give 10000, and 10 bytes at 3 give 3. What is
    // not asked for keeps its starting value, 7 for the bit rate and 0 for the duration. The bit
    // rate is rate times bits times channels, whatever the length.
    const SCase cases[] = {
        {16, 2, 40000, 24, 10000, 44100 * 32},
        {16, 2, 40002, 8, 10000, 7},
        {24, 1, 10, 16, 0, 44100 * 24},
        {24, 1, 10, 24, 3, 44100 * 24},
    };
    for (const SCase& c : cases) {
        CMemoryStream stream(std::vector<UInt8>(c.mLength));
        CUncompressedAudioCodec codec;
        codec.setReadCallbacks(stream.readCallbacks());
        std::unique_ptr<CAudioTrackMediaInfo> info(sPCMFormat('NONE', c.mBits, c.mChannels));
        info->setBitRate(7);
        ASSERT_EQ(codec.updateTrackMediaInfo(info.get(), c.mFlags), kNoError);
        EXPECT_EQ(info->getDuration().getSampleCount(), c.mExpectedSamples) << c.mLength;
        // Without flag 8 the duration is not written, so its sample rate says nothing about the
        // stream.
        if ((c.mFlags & 8) != 0) {
            EXPECT_EQ(info->getDuration().getSampleRate(), 44100.0f);
        }
        EXPECT_EQ(info->getBitRate(), c.mExpectedBitRate) << c.mLength;
    }

    // A reserved rate has no bit rate.
    CMemoryStream stream(std::vector<UInt8>(8));
    CUncompressedAudioCodec codec;
    codec.setReadCallbacks(stream.readCallbacks());
    // The rate of -2 must lead to a bit rate of 0, not to a negative product forced into an
    // unsigned number. The call still succeeds.
    std::unique_ptr<CAudioTrackMediaInfo> info(sPCMFormat('NONE', 16, 2, -2));
    ASSERT_EQ(codec.updateTrackMediaInfo(info.get(), 16), kNoError);
    EXPECT_EQ(info->getBitRate(), 0u);
}

TEST(UncompressedAudioCodec, OffersTheFileTracksFormat)
{
    struct SCase
    {
        UInt32 mFileCodecID;
        UInt32 mDecodingCodecID;
    };
    // 'fl32' in the file is decoded as 'fPCM', while the encoder's input keeps the file's ID, as
    // the check on inputs shows.
    const SCase cases[] = {{'NONE', 'NONE'}, {'fl32', 'fPCM'}, {'fPCM', 'fPCM'}};
    for (const SCase& c : cases) {
        std::unique_ptr<CAudioTrackMediaInfo> fileTrack(sPCMFormat(c.mFileCodecID, 32, 0x0106, 48000));
        fileTrack->setDataIsBigEndian(true);
        // Settings on the file track that must not carry over: the decoded format has to come back
        // with none, though it keeps byte order, rate, bits and channel map.
        fileTrack->setCodecSettings(CData(std::vector<UInt8>{1, 2}.data(), 2));
        CUncompressedAudioCodec codec;
        TPtrArray<CAudioTrackMediaInfo*> formats = codec.getDecodingAudioTrackMediaInfos(*fileTrack);
        ASSERT_EQ(formats.getCount(), 1u);
        const CAudioTrackMediaInfo& format = *formats.getAt(0);
        EXPECT_EQ(format.getCodecTypeID(), c.mDecodingCodecID);
        EXPECT_EQ(format.getBits(), 32);
        EXPECT_EQ(format.getSampleRate(), 48000.0f);
        EXPECT_EQ(format.getChannelMap(), 0x0106);
        EXPECT_TRUE(format.isDataBigEndian());
        EXPECT_TRUE(format.getCodecSettings().isEmpty());

        TPtrArray<CAudioTrackMediaInfo*> inputs = codec.getEncodingAudioTrackMediaInfos(*fileTrack);
        ASSERT_EQ(inputs.getCount(), 1u);
        EXPECT_EQ(inputs.getAt(0)->getCodecTypeID(), c.mFileCodecID);
        EXPECT_EQ(inputs.getAt(0)->getChannelMap(), 0x0106);
    }

    // 8-bit offset-binary data stays so.
    std::unique_ptr<CAudioTrackMediaInfo> fileTrack(sPCMFormat('NONE', 8, 1));
    fileTrack->setDataIsOffsetBinary(true);
    CUncompressedAudioCodec codec;
    EXPECT_TRUE(codec.getDecodingAudioTrackMediaInfos(*fileTrack).getAt(0)->isDataOffsetBinary());
}

TEST(UncompressedAudioCodec, EncodesBuffersAsTheyAre)
{
    CMemoryStream stream;
    CUncompressedAudioCodec codec;
    std::unique_ptr<CAudioTrackMediaInfo> format(sPCMFormat('NONE', 16, 2, 48000));
    codec.setEncodingAudioTrackMediaInfo(*format);
    codec.setWriteCallbacks(stream.writeCallbacks());

    CTimeInfo duration;
    std::vector<UInt8> written;
    for (int i = 0; i < 3; i++) {
        // Each buffer has i more bytes than its used count of 2048. Writing by capacity instead of
        // used bytes would add 1 and then 2 stray bytes to the stream.
        std::vector<UInt8> bytes = sCountingBytes(512 * 4 + i);
        CAudioData data(bytes.data(), UInt32(bytes.size()), 512 * 4, 512, 512);
        ASSERT_EQ(codec.encode(&data, &duration), kNoError);
        written.insert(written.end(), bytes.begin(), bytes.begin() + 512 * 4);
    }
    // Three buffers of 512 frames add up to 1536, counted as one packet per frame. The duration
    // grows by the same amount over the calls.
    EXPECT_EQ(codec.getEncodedPacketCount(), 1536u);
    EXPECT_EQ(duration.getSampleCount(), 1536);
    EXPECT_EQ(duration.getSampleRate(), 48000.0f);
    EXPECT_EQ(stream.mBytes, written);
    EXPECT_EQ(codec.finish(&duration), kNoError);
    // Nothing is held back between calls, so finish() leaves the duration as it was.
    EXPECT_EQ(duration.getSampleCount(), 1536);
}

//----------------------------------------------------------------------------------------------------------------------
// Audio another program made, and another program reading what we wrote

namespace {

// Runs a shell command and returns what it printed. Standard error is merged in, since that is
// where sox prints its statistics. A failed start or a nonzero exit status marks the test as
// failed but still returns the output.
std::string sRun(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t count;
        // Reads to the end of the output before pclose(), so the command cannot block on a full
        // pipe or lose its last lines.
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, count);
        EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << output;
    } else
        ADD_FAILURE() << "could not run " << command;
    return output;
}

} // namespace

// Adds nothing to its base; TEST_F takes the suite's name from the class.
class UncompressedAudioCodecFiles : public CTestFolderFixture
{
};

TEST_F(UncompressedAudioCodecFiles, CarriesSoxAudioThroughUnchanged)
{
    // Two seconds of 24-bit stereo: a sweep on one channel, noise on the other.
    const std::string format = "-t raw -r 44100 -e signed-integer -b 24 -c 2";
    sRun("sox -n " + format + " '" + pathOf("sox.raw") + "' synth 2 sine 100-8000 whitenoise");
    std::string original = contentsOf("sox.raw");
    // Two seconds at 44100 Hz are 88200 frames of 6 bytes. Stops here if sox did not make the
    // file, since nothing after this would mean anything.
    ASSERT_EQ(original.size(), 88200u * 6);

    // Decoded in buffers that hold no whole number of frames, then encoded again.
    CMemoryStream source(std::vector<UInt8>(original.begin(), original.end()));
    CPCMDecoder decoder(source, 24, 2);
    CMemoryStream target;
    CUncompressedAudioCodec encoder;
    // The encoder takes its format from the decoder, so both sides agree on the frame size.
    encoder.setEncodingAudioTrackMediaInfo(decoder.mCodec.getTrackInfo());
    encoder.setWriteCallbacks(target.writeCallbacks());
    // 10000 is no multiple of 6, so the first decode() cuts the capacity to 9996 bytes, or 1666
    // frames. The buffer is reused and stays at that size, as checked after the loop.
    CAudioData data(10000);
    CTimeInfo duration;
    SInt64 expectedStart = 0;
    ResultCode result;
    while ((result = decoder.mCodec.decode(&data, kPCMContinue)) == kNoError) {
        // Each stamp must follow on from the frames delivered so far. 52 full buffers hold 86632
        // frames, and the last one brings the remaining 1568.
        EXPECT_EQ(data.getSampleCount(), expectedStart);
        expectedStart += data.getFrameCount();
        ASSERT_EQ(encoder.encode(&data, &duration), kNoError);
    }
    EXPECT_EQ(result, kEndOfDataError);
    EXPECT_EQ(data.getCapacity(), 9996u);
    EXPECT_EQ(duration.getSampleCount(), 88200);
    EXPECT_EQ(encoder.getEncodedPacketCount(), 88200u);

    // The temporary file stream is closed at the end of this statement, so the data is on disk
    // before the file is read back and given to sox.
    std::ofstream(pathOf("ours.raw"), std::ios::binary)
        .write(reinterpret_cast<const char*>(target.mBytes.data()), std::streamsize(target.mBytes.size()));
    EXPECT_EQ(contentsOf("ours.raw"), original);
    std::string stats = sRun("sox " + format + " '" + pathOf("ours.raw") + "' -n stats");
    // Besides the byte comparison, sox has to find all 88200 samples in the file and see all 24
    // bits in use.
    EXPECT_NE(stats.find("Num samples    88.2k"), std::string::npos) << stats;
    EXPECT_NE(stats.find("Bit-depth      24/24"), std::string::npos) << stats;
}
