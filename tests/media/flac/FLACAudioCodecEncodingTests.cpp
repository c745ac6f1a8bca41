// Encoding into memory through the write callbacks, checked by the flac tools and ffprobe.
#include "media/flac/CFLACAudioCodec.h"

#include "../../LogCapture.h"
#include "../../TemporaryFolder.h"
#include "../codecs/MemoryStream.h"
#include "FLACTestSupport.h"
#include "framework/CMacOSApplication.h"
#include "library/CMetadataValueStorage.h"
#include "media/MediaStartup.h"
#include "media/flac/FLACErrors.h"

#include <gtest/gtest.h>

using namespace flactest;

namespace {

// A stream in memory that also answers the write's metadata, and can be told to fail its writes.
class CTaggedStream : public CMemoryStream
{
public:
    // Answers the codec's metadata requests by item ID; a test fills it before encoding starts.
    CMetadataObject mTags;
    // Writes fail once this many bytes have been written; never when 0.
    UInt64 mFailWritesAfter = 0;
    // Counts the calls for text, whether or not a value was set for the item.
    UInt32 mMetadataRequests = 0;

    // Takes the base stream's callbacks and replaces two of them. The context stays the base's
    // pointer, so each lambda casts it back to CMemoryStream first and only then down to
    // CTaggedStream. The callbacks refer to this object, so it has to stay in place and outlive
    // the codec that uses them.
    SAudioCodecWriteCallbacks tagWriteCallbacks()
    {
        SAudioCodecWriteCallbacks callbacks = writeCallbacks();
        // The lambda below becomes a plain function pointer and can't capture anything, so the
        // base's write function is kept in the object, where the lambda reaches it through the
        // context.
        mWriteData = callbacks.mWriteData;
        callbacks.mWriteData = [](void* context, CAudioData* data) -> ResultCode {
            auto& stream = *static_cast<CTaggedStream*>(static_cast<CMemoryStream*>(context));
            // The limit is compared with what earlier writes added up to, so the write that
            // crosses it still goes through whole and the next one fails. With a limit of 1, the
            // first write that carries bytes succeeds and the second is refused.
            if ((stream.mFailWritesAfter != 0) && (stream.mBytesWritten >= stream.mFailWritesAfter))
                return makePOSIXResultCode(28);
            stream.mBytesWritten += data->getUsedByteCount();
            return stream.mWriteData(context, data);
        };
        callbacks.mGetMetadataText = [](void* context, UInt32 itemID) {
            auto& stream = *static_cast<CTaggedStream*>(static_cast<CMemoryStream*>(context));
            stream.mMetadataRequests++;
            return stream.mTags.getString(itemID);
        };
        return callbacks;
    }

private:
    ResultCode (*mWriteData)(void*, CAudioData*) = nullptr;
    // A running total of the bytes handed over, not the length of the stream: bytes written again
    // over an earlier place count again.
    UInt64 mBytesWritten = 0;
};

// The caller owns the format returned. The channel map is given as a bare channel count, with no
// speaker layout.
CAudioTrackMediaInfo* sFLACFormat(UInt8 bits, UInt16 channels, Float32 rate)
{
    auto* format = new CAudioTrackMediaInfo(nullptr);
    format->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    format->setBits(bits);
    format->setChannelMap(channels);
    format->setSampleRate(rate);
    return format;
}

// Feeds the bytes in buffers of the frame count; answers the first failure.
ResultCode sFLACEncode(CFLACAudioCodec& codec, const std::vector<UInt8>& bytes, UInt32 frameSize,
                       UInt32 bufferFrames, CTimeInfo& duration)
{
    // The last buffer holds whatever is left: 9000 frames in buffers of 777 make 11 full ones
    // (8547 frames) and one of 453. Empty input goes straight to finish.
    for (size_t at = 0; at < bytes.size(); at += size_t(bufferFrames) * frameSize) {
        UInt32 count = UInt32(std::min<size_t>(size_t(bufferFrames) * frameSize, bytes.size() - at));
        CAudioData data(count);
        std::memcpy(data.getBytes(), bytes.data() + at, count);
        data.setUsedByteCount(count);
        // In PCM a packet is a single frame, so both counts are the same number.
        data.setFrameCount(count / frameSize);
        data.setPacketCount(count / frameSize);
        ResultCode result = codec.encode(&data, &duration);
        if (result != kNoError)
            return result;
    }
    // Reached only when every buffer was taken; after a failed encode the codec is left
    // unfinished.
    return codec.finish(&duration);
}

class FLACEncoding : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
    }
};

} // namespace

// Each case is encoded into memory, saved to a file, tested and decoded by the flac tool, and
// compared with the input byte for byte. ffprobe and metaflac then check what the stream says
// about itself.
TEST_F(FLACEncoding, WritesStreamsTheToolsReadBackSampleExact)
{
    struct SCase
    {
        UInt32 mBits;
        UInt32 mChannels;
        UInt32 mRate;
        UInt32 mFrames;
        // -1: no settings record (the defaults).
        int mLevel;
        UInt32 mBufferFrames;
        bool mOgg = false;
    };
    const SCase cases[] = {
        {16, 2, 44100, 100000, -1, 4000}, {24, 6, 48000, 20000, 8, 1000},
        {8, 1, 8000, 9000, 0, 777},       {32, 2, 96000, 10000, 3, 4096},
        {24, 1, 96000, 30000, 5, 10000},  {16, 2, 44100, 30000, -1, 3000, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.mBits) + " bits, " + std::to_string(c.mChannels) + " channels, level " +
                     std::to_string(c.mLevel) + (c.mOgg ? ", Ogg" : ""));
        // The container is as wide as the sample, so no padding is packed in, and 8-bit samples
        // stay signed, as the codec takes them.
        std::vector<UInt8> input = sPack(sSignal(c.mFrames, c.mChannels, c.mBits, 7), c.mBits, c.mBits);

        // Declared before the codec and so destroyed after it: the codec's callbacks point into
        // this stream.
        CTaggedStream stream;
        // The values are picked to be awkward: an equals sign inside the title, a letter outside
        // ASCII in the artist, and an encoder name that must not reach the file.
        stream.mTags.setString('FLTi', CString("Song = Title"));
        stream.mTags.setString('FLAr', CString("Ärtist"));
        stream.mTags.setString('FLEn', CString("Someone Else 1.0"));
        CFLACAudioCodec codec;
        codec.setOggContainer(c.mOgg);
        std::unique_ptr<CAudioTrackMediaInfo> format(
            sFLACFormat(UInt8(c.mBits), UInt16(c.mChannels), Float32(c.mRate)));
        // The codec is asked which format it would encode this one as, and that answer, not the
        // request, is what it is set to.
        TPtrArray<CAudioTrackMediaInfo*> formats = codec.getEncodingAudioTrackMediaInfos(*format);
        ASSERT_EQ(formats.getCount(), 1u);
        codec.setEncodingAudioTrackMediaInfo(*formats.getAt(0));
        // Level 0 is a preset of its own, so only a negative level leaves the settings untouched.
        if (c.mLevel >= 0) {
            SFLACAudioCodecSettings settings;
            settings.applyCompressionLevel(UInt32(c.mLevel));
            codec.setEncodingSettings(settings.getData());
        }
        codec.setWriteCallbacks(stream.tagWriteCallbacks());

        CTimeInfo duration;
        // The frame size is in bytes: six channels of 24 bits make 6 * 24 / 8 = 18.
        ASSERT_EQ(sFLACEncode(codec, input, c.mChannels * c.mBits / 8, c.mBufferFrames, duration), kNoError);
        EXPECT_EQ(duration.getSampleCount(), SInt64(c.mFrames));
        EXPECT_EQ(duration.getSampleRate(), Float32(c.mRate));

        std::string path = mFolder + (c.mOgg ? "/out.oga" : "/out.flac");
        sWriteFile(path, stream.mBytes);
        EXPECT_TRUE(sRun("flac -s -t '" + path + "'"));
        EXPECT_TRUE(sRun("flac -s -f -d -o '" + mFolder + "/back.wav' '" + path + "'"));
        std::vector<UInt8> back = sWaveData(sReadFile(mFolder + "/back.wav"));
        // WAVE keeps 8-bit samples unsigned around 128, while the input is signed. Flipping the
        // top bit converts between them: silence, 0x80 in the file, becomes 0.
        if (c.mBits == 8)
            for (UInt8& byte : back)
                byte ^= 0x80;
        EXPECT_TRUE(back == input);

        std::string probe = sOutputOf("ffprobe -v error -show_entries stream=sample_rate,channels -of "
                                      "default=noprint_wrappers=1 '" +
                                      path + "'");
        EXPECT_NE(probe.find("sample_rate=" + std::to_string(c.mRate)), std::string::npos) << probe;
        EXPECT_NE(probe.find("channels=" + std::to_string(c.mChannels)), std::string::npos) << probe;
        // An Ogg stream is checked by flac and ffprobe alone; what follows is for plain FLAC
        // files.
        if (c.mOgg)
            continue;

        // metaflac prints one value a line, for the first case 100000, 16 and 44100. The codec was
        // never told the total in advance, so a right one shows that finish went back and filled
        // it in.
        EXPECT_EQ(sOutputOf("metaflac --show-total-samples --show-bps --show-sample-rate '" + path + "'"),
                  std::to_string(c.mFrames) + "\n" + std::to_string(c.mBits) + "\n" +
                      std::to_string(c.mRate) + "\n");
        std::string tags = sOutputOf("metaflac --export-tags-to=- '" + path + "'");
        // In the family's order, whatever the order of the write's values.
        EXPECT_EQ(tags, "ARTIST=Ärtist\nTITLE=Song = Title\nENCODER=" +
                            CMacOSApplication::getNameAndVersion().getUTF8String() + "\n");
        if (c.mLevel >= 0) {
            // The preset's block size reaches the stream.
            SFLACAudioCodecSettings settings;
            settings.applyCompressionLevel(UInt32(c.mLevel));
            // Block 0 is STREAMINFO, which comes first in every FLAC stream and holds the block
            // size limits.
            std::string info = sOutputOf("metaflac --list --block-number=0 '" + path + "'");
            EXPECT_NE(info.find("maximum blocksize: " + std::to_string(settings.mBlockSize) + " samples"),
                      std::string::npos)
                << info;
        }
    }
}

// Fields that have no value must be asked for and then left out, not written as empty comments.
// The exact request count also shows that the tags are gathered once, not again at finish.
TEST_F(FLACEncoding, WithoutTagsOnlyTheEncoderIsWritten)
{
    CTaggedStream stream;
    CFLACAudioCodec codec;
    std::unique_ptr<CAudioTrackMediaInfo> format(sFLACFormat(16, 1, 22050));
    codec.setEncodingAudioTrackMediaInfo(*format);
    codec.setWriteCallbacks(stream.tagWriteCallbacks());
    CTimeInfo duration;
    ASSERT_EQ(sFLACEncode(codec, sPack(sSignal(5000, 1, 16), 16, 16), 2, 5000, duration), kNoError);
    // Every field but ENCODER was asked for.
    EXPECT_EQ(stream.mMetadataRequests, 19u);
    std::string path = mFolder + "/out.flac";
    sWriteFile(path, stream.mBytes);
    EXPECT_EQ(sOutputOf("metaflac --export-tags-to=- '" + path + "'"),
              "ENCODER=" + CMacOSApplication::getNameAndVersion().getUTF8String() + "\n");
}

// libFLAC only says that its client failed: the encode or finish answers the stream's own failure (a full
// disk), wherever it came.
TEST_F(FLACEncoding, AFailedWriteOrFinishAnswersTheStreamsFailure)
{
    // 50000 stereo frames of 4 bytes are 200000 bytes, which the loop below hands over as 12
    // buffers of 16384 and a last one of 3392.
    std::vector<UInt8> input = sPack(sSignal(50000, 2, 16), 16, 16);
    struct SCase
    {
        const char* mName;
        // Writes fail after this many bytes (0: never).
        UInt64 mFailWritesAfter;
        // Seeks fail once all audio is handed over, so that finish cannot rewrite STREAMINFO.
        bool mFailSeekAtFinish;
        ResultCode mExpected;
    };
    const SCase cases[] = {
        {"the header blocks", 1, false, makePOSIXResultCode(28)},
        {"a frame", 20000, false, makePOSIXResultCode(28)},
        {"the STREAMINFO rewrite", 0, true, makePOSIXResultCode(29)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CTaggedStream stream;
        stream.mFailWritesAfter = c.mFailWritesAfter;
        CFLACAudioCodec codec;
        std::unique_ptr<CAudioTrackMediaInfo> format(sFLACFormat(16, 2, 44100));
        codec.setEncodingAudioTrackMediaInfo(*format);
        codec.setWriteCallbacks(stream.tagWriteCallbacks());
        CLogCapture log;
        CTimeInfo duration;
        ResultCode result = kNoError;
        // The loop is written out here because sFLACEncode gives no chance to step in between the
        // last encode and finish. It stops at the first failure, which is then the result
        // compared.
        for (size_t at = 0; (at < input.size()) && (result == kNoError); at += 4096 * 4) {
            UInt32 count = UInt32(std::min<size_t>(4096 * 4, input.size() - at));
            CAudioData data(count);
            std::memcpy(data.getBytes(), input.data() + at, count);
            data.setUsedByteCount(count);
            data.setFrameCount(count / 4);
            result = codec.encode(&data, &duration);
        }
        if (result == kNoError) {
            // Switched on only now, so that this failure can come from nothing but finish.
            if (c.mFailSeekAtFinish)
                stream.mSeekFailure = makePOSIXResultCode(29);
            result = codec.finish(&duration);
        }
        EXPECT_EQ(result, c.mExpected);
    }
}

TEST_F(FLACEncoding, RefusesFormatsLibFLACCannotTake)
{
    struct SCase
    {
        const char* mName;
        UInt8 mBits;
        UInt16 mChannels;
        Float32 mRate;
        UInt32 mBlockSize;
        ResultCode mExpected;
    };
    // Codes 4, 6 and 7 are libFLAC's own init statuses for a bad channel count, sample rate and
    // block size, passed on in their own domain. The 20-bit row is answered with a general
    // parameter error instead.
    const SCase cases[] = {
        {"nine channels", 16, 9, 44100, 4608, makeResultCode(kFLACEncoderInitErrorDomain, 4)},
        {"no rate", 16, 2, 0, 4608, makeResultCode(kFLACEncoderInitErrorDomain, 6)},
        {"a block size past 65535", 16, 2, 44100, 70000, makeResultCode(kFLACEncoderInitErrorDomain, 7)},
        // Samples that are not whole bytes have no layout in a buffer.
        {"20-bit samples", 20, 2, 44100, 4608, kParamError},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CTaggedStream stream;
        CFLACAudioCodec codec;
        std::unique_ptr<CAudioTrackMediaInfo> format(sFLACFormat(c.mBits, c.mChannels, c.mRate));
        // Set directly, without asking for the encoding formats first, so that the unusable format
        // itself reaches the encoder.
        codec.setEncodingAudioTrackMediaInfo(*format);
        SFLACAudioCodecSettings settings;
        settings.mBlockSize = c.mBlockSize;
        codec.setEncodingSettings(settings.getData());
        codec.setWriteCallbacks(stream.tagWriteCallbacks());
        CAudioData data(4096);
        data.setUsedByteCount(4096);
        // Rounded down where frames don't fit evenly: nine channels give 4096 / 18 = 227. The
        // buffer only has to hold something, as the format is refused.
        data.setFrameCount(4096 / (c.mChannels * 2));
        CLogCapture log;
        CTimeInfo duration;
        // The refusal shows at the first encode, not when the format or settings are set.
        // Finishing afterwards is no error, since no stream was begun.
        EXPECT_EQ(codec.encode(&data, &duration), c.mExpected);
        EXPECT_EQ(codec.finish(&duration), kNoError);
    }
}

// A stream of a plain count holds the speakers a file of only that count is read as, and its mask comment
// says so: without it FLAC's own five channels, and ffmpeg's reading of six, put the back pair at the side.
TEST_F(FLACEncoding, APlainCountIsReadAsTheSpeakersItHolds)
{
    // The low byte of a layout is its channel count and the higher bits tell arrangements of that
    // count apart: 0x905 and 5 both have five channels, but are read as side and back pairs.
    const std::pair<UInt16, const char*> cases[] = {{5, "5.0"}, {6, "5.1"}, {0x905, "5.0(side)"}, {4, "quad"}};
    for (const auto& [layout, read] : cases) {
        SCOPED_TRACE(layout);
        const UInt32 channels = layout & 0xFF;
        std::vector<UInt8> input = sPack(sSignal(4800, channels, 16, 3), 16, 16);
        CTaggedStream stream;
        CFLACAudioCodec codec;
        // The format carries the count alone; which speakers are meant reaches the codec through
        // setEncodingChannelLayout, called after the format is set and before the first encode.
        std::unique_ptr<CAudioTrackMediaInfo> format(sFLACFormat(16, UInt16(channels), 48000));
        TPtrArray<CAudioTrackMediaInfo*> formats = codec.getEncodingAudioTrackMediaInfos(*format);
        ASSERT_EQ(formats.getCount(), 1u);
        codec.setEncodingAudioTrackMediaInfo(*formats.getAt(0));
        codec.setEncodingChannelLayout(layout, 0);
        codec.setWriteCallbacks(stream.tagWriteCallbacks());
        CTimeInfo duration;
        ASSERT_EQ(sFLACEncode(codec, input, channels * 2, 4800, duration), kNoError);
        const std::string path = mFolder + "/layout.flac";
        sWriteFile(path, stream.mBytes);
        // ffprobe names the layout it understood, and the csv option p=0 leaves out the section
        // name, so the output is just that name and a line end.
        EXPECT_EQ(sOutputOf("ffprobe -v error -show_entries stream=channel_layout -of csv=p=0 '" + path + "'"),
                  std::string(read) + "\n");
    }
}
