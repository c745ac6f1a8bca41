/*
 * Exercises the codec base class through its public calls and through the stream helpers it offers
 * to derived codecs. One subclass records the running position that encode passes to performEncode
 * and opens the helpers to the tests, while another overrides nothing and so shows the defaults.
 * In-memory streams supply the read and write callbacks and note the seeks they receive, which
 * tells the tests which set of callbacks served a request. Captured log text shows where a missing
 * callback was reported.
 */
#include "media/codecs/CAudioCodec.h"

#include "../../LogCapture.h"
#include "MemoryStream.h"

#include <gtest/gtest.h>

namespace {

// A codec of nothing but the base, noting the positions and durations encode hands on, and opening the
// stream access to the tests.
class CRecordingCodec : public CAudioCodec
{
public:
    std::vector<SInt64> mPositions;
    std::vector<Float32> mPositionRates;

    // The base has already added this buffer to the position when it calls here, so a first buffer
    // of 1024 frames arrives with position 1024 and not 0. The duration is left to the override:
    // without the addSamples call the caller's total would stay at zero.
    ResultCode performEncode(CAudioData* data, CTimeInfo* position, CTimeInfo* duration) override
    {
        mPositions.push_back(position->getSampleCount());
        mPositionRates.push_back(position->getSampleRate());
        duration->addSamples(data->getFrameCount());
        return kNoError;
    }

    using CAudioCodec::getStreamLength;
    using CAudioCodec::getStreamMagicCookie;
    using CAudioCodec::getStreamMetadataText;
    using CAudioCodec::getStreamPacketLocations;
    using CAudioCodec::getStreamPosition;
    using CAudioCodec::readStreamData;
    using CAudioCodec::setStreamPosition;
    using CAudioCodec::writeStreamData;
};

// A base codec as it stands.
class CBaseCodec : public CAudioCodec
{
};

// Sets the counts alone. The four bytes are left unfilled because the recording codec looks at the
// frame count and not at the samples.
std::unique_ptr<CAudioData> sCodecFrames(UInt32 frames)
{
    auto data = std::make_unique<CAudioData>(4);
    data->setFrameCount(frames);
    data->setPacketCount(frames);
    return data;
}

} // namespace

TEST(AudioCodec, EncodeCountsFramesAtTheInputFormatsRate)
{
    CRecordingCodec codec;
    CAudioTrackMediaInfo format(nullptr);
    format.setSampleRate(44100);
    codec.setEncodingAudioTrackMediaInfo(format);

    CTimeInfo duration(CTimeInfo::kFormatSamples, 0, 44100);
    EXPECT_EQ(codec.encode(sCodecFrames(1024).get(), &duration), kNoError);
    EXPECT_EQ(codec.encode(sCodecFrames(512).get(), &duration), kNoError);
    EXPECT_EQ(codec.mPositions, (std::vector<SInt64>{1024, 1536}));
    EXPECT_EQ(duration.getSampleCount(), 1536);

    // A new input rate rescales what was counted before the next buffer is added.
    format.setSampleRate(88200);
    codec.setEncodingAudioTrackMediaInfo(format);
    EXPECT_EQ(codec.encode(sCodecFrames(100).get(), &duration), kNoError);
    // 1536 frames at 44100 last as long as 3072 at 88200, so the position becomes 3072 + 100 =
    // 3172.
    EXPECT_EQ(codec.mPositions.back(), 1536 * 2 + 100);
    EXPECT_EQ(codec.mPositionRates.back(), 88200.0f);
}

TEST(AudioCodec, TheBaseDecodesAndEncodesNothing)
{
    CBaseCodec codec;
    CAudioTrackMediaInfo track(nullptr);
    CAudioData data(16);
    CTimeInfo duration;
    EXPECT_EQ(codec.canDecode(), 0u);
    EXPECT_EQ(codec.getDecodingAudioTrackMediaInfos(track).getCount(), 0u);
    EXPECT_EQ(codec.getEncodingAudioTrackMediaInfos(track).getCount(), 0u);
    EXPECT_EQ(codec.updateTrackMediaInfo(&track, 24), kUnimplementedError);
    EXPECT_EQ(codec.decode(&data, SAudioReadPosition()), kUnimplementedError);
    EXPECT_EQ(codec.encode(&data, &duration), kUnimplementedError);
    // Finishing succeeds although encoding is unimplemented, so a derived codec with nothing to
    // flush can keep the base version.
    EXPECT_EQ(codec.finish(&duration), kNoError);
    EXPECT_EQ(codec.getEncodedPacketCount(), 0u);
    EXPECT_TRUE(codec.getMagicCookie().isEmpty());

    track.setCodecTypeID('NONE');
    track.setBits(24);
    codec.setDecodingAudioTrackMediaInfo(track);
    EXPECT_TRUE(codec.getTrackInfo().isSameDataFormat(track));
}

TEST(AudioCodec, StreamAccessGoesThroughTheInstalledCallbacks)
{
    CMemoryStream readStream({1, 2, 3, 4, 5});
    CMemoryStream writeStream;
    CRecordingCodec codec;

    // Writing only: positioning and reading back go to the write callbacks.
    codec.setWriteCallbacks(writeStream.writeCallbacks());
    CAudioData data(3);
    std::memcpy(data.getBytes(), "abc", 3);
    data.setUsedByteCount(3);
    EXPECT_EQ(codec.writeStreamData(&data), kNoError);
    EXPECT_EQ(codec.getStreamPosition(), 3u);
    // Offset 1 in the three bytes written, so the read that follows gets the last two and cuts the
    // used byte count from 3 to 2.
    EXPECT_EQ(codec.setStreamPosition(kAudioStreamFromStart, 1), kNoError);
    EXPECT_EQ(codec.readStreamData(&data), kNoError);
    EXPECT_EQ(std::string(static_cast<const char*>(data.getBytes()), data.getUsedByteCount()), "bc");

    // Once read callbacks are installed they take positioning and reading over.
    codec.setReadCallbacks(readStream.readCallbacks());
    EXPECT_EQ(codec.getStreamLength(), 5u);
    EXPECT_EQ(codec.setStreamPosition(kAudioStreamFromEnd, 0), kNoError);
    EXPECT_EQ(codec.getStreamPosition(), 5u);
    EXPECT_EQ(codec.readStreamData(&data), kEndOfDataError);
    // The streams note the offset they were asked for, not the position reached: the seek to the
    // end shows as 0, and the write stream still holds just its earlier seek to 1.
    EXPECT_EQ(writeStream.mSeeks, (std::vector<SInt64>{1}));
    EXPECT_EQ(readStream.mSeeks, (std::vector<SInt64>{0}));
}

TEST(AudioCodec, AMissingCallbackIsReportedWhereTheCodecAsked)
{
    CRecordingCodec codec;
    CAudioData data(4);
    {
        // The inner block ends this capture before the second one below is created.
        CLogCapture log;
        EXPECT_EQ(codec.readStreamData(&data), kUnimplementedError);
        EXPECT_EQ(codec.writeStreamData(&data), kUnimplementedError);
        EXPECT_EQ(codec.setStreamPosition(kAudioStreamFromStart, 0), kUnimplementedError);
        // Calls that return a value have no result code to pass on, so they give zero, an empty
        // object or null, and the log alone tells of the missing callback.
        EXPECT_EQ(codec.getStreamLength(), 0u);
        EXPECT_EQ(codec.getStreamPosition(), 0u);
        EXPECT_TRUE(codec.getStreamMagicCookie().isEmpty());
        EXPECT_EQ(codec.getStreamPacketLocations(), nullptr);
        EXPECT_TRUE(codec.getStreamMetadataText('TIT2').isEmpty());
        std::string text = log.take();
        EXPECT_NE(text.find("CAudioCodec.cpp"), std::string::npos) << text;
        EXPECT_NE(text.find("readStreamData()"), std::string::npos) << text;
        EXPECT_NE(text.find("stream callback getMetadataText"), std::string::npos) << text;
    }

    // Read callbacks without a positioning entry do not fall back to the write callbacks' entry.
    CMemoryStream stream({1, 2});
    SAudioCodecReadCallbacks partial = stream.readCallbacks();
    // The write callbacks installed below keep their positioning entry, so a fallback to them
    // would show up as a seek in the stream.
    partial.mSetPosition = nullptr;
    codec.setReadCallbacks(partial);
    codec.setWriteCallbacks(stream.writeCallbacks());
    CLogCapture log;
    EXPECT_EQ(codec.setStreamPosition(kAudioStreamFromStart, 1), kUnimplementedError);
    EXPECT_TRUE(stream.mSeeks.empty());
}
