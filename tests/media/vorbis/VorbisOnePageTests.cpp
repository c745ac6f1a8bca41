// Streams whose audio is one page, both the first and the end page: its granule alone says where the audio
// starts and ends. Short takes from oggenc and from our own encoder cut no more than the last packet short
// and are read from 0 as oggdec reads them.
#include "media/vorbis/CVorbisAudioCodec.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../codecs/MemoryStream.h"
#include "VorbisTestSupport.h"
#include "media/MediaStartup.h"

#include <gtest/gtest.h>

using namespace vorbistest;

namespace {

constexpr UInt32 kOnePageRate = 44100;

class VorbisOnePage : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }
};

// Our encoder's stream of the 16-bit samples.
std::vector<UInt8> sEncodedByUs(const std::vector<SInt32>& signal, UInt32 channels)
{
    CMemoryStream memory;
    CVorbisAudioCodec codec;
    CAudioTrackMediaInfo format(nullptr);
    format.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    format.setBits(32);
    format.setChannelMap(UInt16(channels));
    format.setSampleRate(kOnePageRate);
    codec.setEncodingAudioTrackMediaInfo(format);
    codec.setEncodingSettings(SVorbisAudioCodecSettings().getData());
    codec.setWriteCallbacks(memory.writeCallbacks());
    CTimeInfo duration;
    CAudioData data(UInt32(signal.size() * 4));
    Float32* floats = static_cast<Float32*>(data.getBytes());
    for (size_t i = 0; i < signal.size(); i++)
        floats[i] = Float32(signal[i]) / 32768.0f;
    data.setUsedByteCount(UInt32(signal.size() * 4));
    data.setFrameCount(UInt32(signal.size() / channels));
    EXPECT_EQ(codec.encode(&data, &duration), kNoError);
    EXPECT_EQ(codec.finish(&duration), kNoError);
    return memory.mBytes;
}

// The stream read as 16-bit little-endian integers from the position to the end.
std::vector<UInt8> sReadFrom(CVorbisAudioCodec& codec, SInt64 position, ResultCode& result)
{
    std::vector<UInt8> read;
    CAudioData data(4000);
    SAudioReadPosition at{SAudioReadPosition::kModeSeek,
                          CTimeInfo(CTimeInfo::kFormatSamples, position, kOnePageRate)};
    for (int blocks = 0; blocks < 10000; blocks++) {
        result = codec.decode(&data, at);
        at = SAudioReadPosition{SAudioReadPosition::kModeContinue, CTimeInfo()};
        const UInt8* bytes = static_cast<const UInt8*>(data.getBytes());
        read.insert(read.end(), bytes, bytes + data.getUsedByteCount());
        if (result != kNoError)
            break;
    }
    return read;
}

} // namespace

TEST_F(VorbisOnePage, AShortTakeIsReadFromItsStartAsOggdecReadsIt)
{
    for (const UInt32 frames : {1u, 300u, 1000u, 2500u, 7000u}) {
        for (const bool ours : {false, true}) {
            SCOPED_TRACE(std::to_string(frames) + (ours ? " frames by our encoder" : " frames by oggenc"));
            const std::vector<SInt32> signal = sSignal(frames, 2, 16, frames);
            std::vector<UInt8> stream;
            if (ours) {
                // Without a file to take them from, the encoder logs that the write has no comments.
                CLogCapture quiet;
                stream = sEncodedByUs(signal, 2);
            } else {
                sWriteFile(pathOf("take.wav"), sMakeWave(sPack(signal, 16, 16), 16, 16, 2, kOnePageRate));
                ASSERT_TRUE(sRun("oggenc -Q -o '" + pathOf("take.ogg") + "' '" + pathOf("take.wav") + "'"));
                stream = sReadFile(pathOf("take.ogg"));
            }
            // The headers' two pages, then the one audio page.
            ASSERT_EQ(sSplitPages(stream).size(), 3u);
            sWriteFile(pathOf("take.ogg"), stream);
            ASSERT_TRUE(sRun("oggdec -Q -R -b 16 -e 0 -s 1 -o '" + pathOf("ref.raw") + "' '" +
                             pathOf("take.ogg") + "'"));
            const std::vector<UInt8> expected = sReadFile(pathOf("ref.raw"));
            ASSERT_EQ(expected.size(), size_t(frames) * 4);

            CMemoryStream memory(stream);
            CVorbisAudioCodec codec;
            codec.setReadCallbacks(memory.readCallbacks());
            CAudioTrackMediaInfo track(nullptr);
            ASSERT_EQ(codec.updateTrackMediaInfo(&track, 63), kNoError);
            EXPECT_EQ(track.getDuration().getSampleCount(), SInt64(frames));
            TPtrArray<CAudioTrackMediaInfo*> formats = codec.getDecodingAudioTrackMediaInfos(track);
            codec.setDecodingAudioTrackMediaInfo(*formats.getAt(3));
            for (const SInt64 position : {SInt64(0), SInt64(frames / 2), SInt64(frames) - 1}) {
                SCOPED_TRACE(position);
                ResultCode result = kNoError;
                const std::vector<UInt8> read = sReadFrom(codec, position, result);
                EXPECT_EQ(result, kEndOfDataError);
                EXPECT_TRUE(read == std::vector<UInt8>(expected.begin() + position * 4, expected.end()));
            }
        }
    }
}
