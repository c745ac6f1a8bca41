// The format converter units: lengths and timing of rate conversion, sample types and channel counts,
// the pull contract (end of data, errors, seek requests, reset) and the log lines.
#include "ConverterTestSupport.h"

#include "processing/converter/CConverterAudioMPU.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace convertertest;
using namespace mputest;

namespace {

constexpr UInt32 kFloat = CAudioTrackMediaInfo::kCodecTypeFloatPCM;
constexpr UInt32 kInteger = CAudioTrackMediaInfo::kCodecTypeIntegerPCM;

// A converter for the two formats, reading from a source it owns through release.
struct SChain
{
    CConverterAudioMPU* mConverter = new CConverterAudioMPU;
    CBytesSourceMPU* mSource = nullptr;

    SChain(const CAudioTrackMediaInfo& from, const CAudioTrackMediaInfo& to, std::vector<UInt8> bytes,
           std::vector<UInt32> slices, ResultCode endResult = kEndOfDataError)
    {
        mSource = new CBytesSourceMPU(from, std::move(bytes), std::move(slices), endResult);
        EXPECT_EQ(mConverter->setup(from, to), 0);
        mConverter->setAudioTrackInSource(0, mSource, 0);
    }
    ~SChain() { mConverter->release(); }
    SChain(const SChain&) = delete;
    SChain& operator=(const SChain&) = delete;
};

CAudioTrackMediaInfo* sFormat(std::unique_ptr<CAudioTrackMediaInfo>& holder, UInt32 codec, UInt8 bits,
                              Float32 rate, UInt16 channels, bool interleaved = true,
                              bool offsetBinary = false)
{
    holder = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    sSetFormat(*holder, codec, bits, rate, channels, interleaved, offsetBinary);
    return holder.get();
}

} // namespace

// 44.1 kHz to 48 kHz delivers exactly the input's length at the new rate, rounded, whatever the slices on
// either side; a click at input frame 44100 comes out at frame 48000.
TEST(ConverterUnit, RateConversionDeliversTheExactLengthInTime)
{
    std::unique_ptr<CAudioTrackMediaInfo> a, b;
    CAudioTrackMediaInfo* from = sFormat(a, kFloat, 32, 44100, 1);
    CAudioTrackMediaInfo* to = sFormat(b, kFloat, 32, 48000, 1);
    struct SCase
    {
        size_t mFrames;
        UInt32 mSourceSlice;
        UInt32 mOutputBytes;
    } cases[] = {
        {1000, 1, 16384},      {1000, 4096, 28},      {44100, 333, 16384},    {44101, 8192, 4 * 5000},
        {100000, 4096, 16384}, {100000, 1000, 4 * 7}, {100000, 65536, 16384}, {7, 3, 16384},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.mFrames) + " frames, source slices " + std::to_string(c.mSourceSlice) +
                     ", output buffer " + std::to_string(c.mOutputBytes));
        std::vector<Float32> in(c.mFrames, 0.0f);
        if (c.mFrames > 44100)
            in[44100] = 1.0f;
        SChain chain(*from, *to, sBytesOf(in), {c.mSourceSlice});
        SReadOut out = sReadToEnd(*chain.mConverter, 1, c.mOutputBytes);
        EXPECT_EQ(out.mEnd, kEndOfDataError);
        EXPECT_EQ(out.mFrames, UInt64(double(c.mFrames) * 48000 / 44100 + 0.5));
        if (c.mFrames > 44100) {
            std::vector<Float32> samples = sValuesOf<Float32>(out.mBuffers[0]);
            size_t peak = size_t(std::max_element(samples.begin(), samples.end()) - samples.begin());
            EXPECT_NEAR(double(peak), 48000.0, 1.0);
        }
    }
}

// A 1 kHz sine resampled from 44.1 to 48 kHz stays within 100 dB of the ideal sine (the first and last
// 10 ms left out).
TEST(ConverterUnit, ResampledSineIsClean)
{
    std::unique_ptr<CAudioTrackMediaInfo> a, b;
    const size_t frames = 44100;
    std::vector<Float32> in(frames);
    for (size_t f = 0; f < frames; f++)
        in[f] = Float32(0.5 * std::sin(2 * M_PI * 1000 * double(f) / 44100));
    SChain chain(*sFormat(a, kFloat, 32, 44100, 1), *sFormat(b, kFloat, 32, 48000, 1), sBytesOf(in), {1024});
    SReadOut out = sReadToEnd(*chain.mConverter, 1, 16384);
    std::vector<Float32> samples = sValuesOf<Float32>(out.mBuffers[0]);
    ASSERT_EQ(samples.size(), 48000u);
    double signal = 0, noise = 0;
    for (size_t k = 480; k + 480 < samples.size(); k++) {
        double ideal = 0.5 * std::sin(2 * M_PI * 1000 * double(k) / 48000);
        signal += ideal * ideal;
        noise += (samples[k] - ideal) * (samples[k] - ideal);
    }
    EXPECT_GE(10 * std::log10(signal / noise), 100.0);
}

// Sample types: float into 16 bits rounds and clamps (1.0 is 32767, never a wrap to -32768); 8-bit offset
// binary goes to float and back unchanged; mono into stereo carries the channel on both sides.
TEST(ConverterUnit, SampleTypesAndMonoToStereo)
{
    std::unique_ptr<CAudioTrackMediaInfo> a, b, c;
    {
        std::vector<Float32> in = {1.0f, -1.0f, 1.5f, -2.0f, 0.25f, 0.5f / 32768, 1.5f / 32768, -0.999f};
        SChain chain(*sFormat(a, kFloat, 32, 44100, 1), *sFormat(b, kInteger, 16, 44100, 1), sBytesOf(in),
                     {3});
        SReadOut out = sReadToEnd(*chain.mConverter, 1, 16384);
        EXPECT_EQ(sValuesOf<SInt16>(out.mBuffers[0]),
                  (std::vector<SInt16>{32767, -32768, 32767, -32768, 8192, 0, 2, -32735}));
    }
    {
        std::vector<UInt8> in;
        for (int v = 0; v < 256; v++)
            in.push_back(UInt8(v));
        // Offset binary 8 bits → float → offset binary 8 bits, two converters in a row.
        CAudioTrackMediaInfo* unsigned8 = sFormat(a, kInteger, 8, 22050, 1, true, true);
        CAudioTrackMediaInfo* floats = sFormat(b, kFloat, 32, 22050, 1);
        SChain first(*unsigned8, *floats, in, {100});
        std::vector<Float32> asFloats =
            sValuesOf<Float32>(sReadToEnd(*first.mConverter, 1, 16384).mBuffers[0]);
        ASSERT_EQ(asFloats.size(), 256u);
        EXPECT_EQ(asFloats[0], -1.0f);
        EXPECT_EQ(asFloats[128], 0.0f);
        EXPECT_EQ(asFloats[255], 127.0f / 128);
        SChain back(*floats, *unsigned8, sBytesOf(asFloats), {77});
        EXPECT_EQ(sReadToEnd(*back.mConverter, 1, 16384).mBuffers[0], in);
    }
    {
        std::vector<SInt16> in;
        for (int f = 0; f < 3000; f++)
            in.push_back(SInt16(f * 7 - 10000));
        SChain chain(*sFormat(a, kInteger, 16, 48000, 1), *sFormat(b, kInteger, 16, 48000, 2), sBytesOf(in),
                     {1000});
        std::vector<SInt16> out = sValuesOf<SInt16>(sReadToEnd(*chain.mConverter, 1, 16384).mBuffers[0]);
        ASSERT_EQ(out.size(), in.size() * 2);
        for (size_t f = 0; f < in.size(); f++) {
            ASSERT_EQ(out[2 * f], in[f]) << f;
            ASSERT_EQ(out[2 * f + 1], in[f]) << f;
        }
    }
}

// Channel counts other than mono to stereo (a 5.1 preview on a stereo device): channels in order, the
// outputs the input lacks silent; output not interleaved gets one buffer per channel.
TEST(ConverterUnit, OtherChannelCountsGoInOrder)
{
    struct SCase
    {
        const char* mName;
        UInt16 mIn;
        UInt16 mOut;
        bool mOutInterleaved;
    } cases[] = {
        {"5.1 to stereo", 6, 2, true},
        {"stereo to 4", 2, 4, true},
        {"stereo to stereo planes", 2, 2, false},
        {"5.1 to 3 planes", 6, 3, false},
    };
    const size_t frames = 1500;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::unique_ptr<CAudioTrackMediaInfo> a, b;
        std::vector<SInt16> in(frames * c.mIn);
        for (size_t f = 0; f < frames; f++)
            for (UInt16 ch = 0; ch < c.mIn; ch++)
                in[f * c.mIn + ch] = SInt16((ch + 1) * 1000 + SInt32(f % 97));
        SChain chain(*sFormat(a, kInteger, 16, 44100, c.mIn),
                     *sFormat(b, kInteger, 16, 44100, c.mOut, c.mOutInterleaved), sBytesOf(in), {512});
        UInt32 bufferCount = c.mOutInterleaved ? 1 : c.mOut;
        SReadOut out = sReadToEnd(*chain.mConverter, bufferCount, 4000);
        ASSERT_EQ(out.mFrames, frames);
        for (UInt16 ch = 0; ch < c.mOut; ch++) {
            std::vector<SInt16> samples = sValuesOf<SInt16>(out.mBuffers[c.mOutInterleaved ? 0 : ch]);
            for (size_t f = 0; f < frames; f++) {
                SInt16 got = c.mOutInterleaved ? samples[f * c.mOut + ch] : samples[f];
                ASSERT_EQ(got, (ch < c.mIn) ? in[f * c.mIn + ch] : 0) << "frame " << f << ", channel " << ch;
            }
        }
    }
}

// The pull contract: a source that ends at once gives end of data on the first read; a source's error
// comes back unchanged; the amount is what the source reported; after reset the converter reads again.
TEST(ConverterUnit, PullContract)
{
    std::unique_ptr<CAudioTrackMediaInfo> a, b;
    CAudioTrackMediaInfo* from = sFormat(a, kInteger, 16, 44100, 2);
    CAudioTrackMediaInfo* to = sFormat(b, kFloat, 32, 48000, 2);
    {
        SChain chain(*from, *to, {}, {100});
        CAudioDataArray buffers(1, 16384);
        STimeInfoAndCount amount;
        EXPECT_EQ(chain.mConverter->readAudioData(0, &buffers, &amount, kMPUContinueReadRequest),
                  kEndOfDataError);
    }
    {
        const ResultCode failure = makeResultCode('MFil', 7);
        SChain chain(*from, *to, std::vector<UInt8>(4 * 500, 0), {100}, failure);
        EXPECT_EQ(sReadToEnd(*chain.mConverter, 1, 16384).mEnd, failure);
    }
    {
        std::vector<SInt16> in(2 * 3000, 1000);
        SChain chain(*from, *to, sBytesOf(in), {700});
        CAudioDataArray buffers(1, 8 * 1000);
        STimeInfoAndCount amount;
        ASSERT_EQ(chain.mConverter->readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), 0);
        // The source's slices pulled during the read, at the source's rate; the count is the source's last.
        EXPECT_EQ(amount.mTimeInfo.getSampleRate(), 44100.0f);
        EXPECT_EQ(amount.mTimeInfo.getSampleCount() % 700, 0);
        EXPECT_GT(amount.mTimeInfo.getSampleCount(), 0);
        EXPECT_EQ(amount.mCount, amount.mTimeInfo.getSampleCount());

        SReadOut rest = sReadToEnd(*chain.mConverter, 1, 16384);
        EXPECT_EQ(rest.mEnd, kEndOfDataError);
        EXPECT_EQ(buffers.getAudioData(0)->getFrameCount() + rest.mFrames, 3265u);
        chain.mConverter->reset();
        SReadOut again = sReadToEnd(*chain.mConverter, 1, 16384);
        EXPECT_EQ(again.mEnd, kEndOfDataError);
        EXPECT_EQ(again.mFrames, 3265u);
    }
}

// A read in seek mode stamps the array with the position at the output rate and hands the seek to the
// source with the first pull only; the next reads go on from there.
TEST(ConverterUnit, SeekRequestStampsThePositionAtTheOutputRate)
{
    std::unique_ptr<CAudioTrackMediaInfo> a, b;
    std::vector<Float32> in(20000, 0.25f);
    SChain chain(*sFormat(a, kFloat, 32, 44100, 1), *sFormat(b, kFloat, 32, 48000, 1), sBytesOf(in), {1000});
    CAudioDataArray buffers(1, 4 * 2000);
    SAudioReadPosition seek;
    seek.mMode = SAudioReadPosition::kModeSeek;
    seek.mTime = CTimeInfo(CTimeInfo::kFormatSamples, 88200, 44100);
    STimeInfoAndCount amount;
    ASSERT_EQ(chain.mConverter->readAudioData(0, &buffers, &amount, seek), 0);
    EXPECT_EQ(buffers.getSampleRate(), 48000.0f);
    EXPECT_EQ(buffers.getSampleCount(), 96000);
    SInt64 first = buffers.getAudioData(0)->getFrameCount();
    ASSERT_GT(first, 0);
    ASSERT_GE(chain.mSource->mRequests.size(), 2u);
    EXPECT_EQ(chain.mSource->mRequests[0].mMode, UInt32(SAudioReadPosition::kModeSeek));
    EXPECT_EQ(chain.mSource->mRequests[0].mTime.getSampleCount(), 88200);
    for (size_t r = 1; r < chain.mSource->mRequests.size(); r++)
        EXPECT_EQ(chain.mSource->mRequests[r].mMode, UInt32(SAudioReadPosition::kModeContinue));

    ASSERT_EQ(chain.mConverter->readAudioData(0, &buffers, &amount, kMPUContinueReadRequest), 0);
    EXPECT_EQ(buffers.getSampleCount(), 96000 + first);
}

// The facade offers only its own formats, logs the inner converter in its place, and a converter that
// can't be made logs both stream descriptions, field by field.
TEST(ConverterUnit, FormatsAndLogLines)
{
    std::unique_ptr<CAudioTrackMediaInfo> a, b;
    CAudioTrackMediaInfo* from = sFormat(a, kInteger, 16, 44100, 2);
    CAudioTrackMediaInfo* to = sFormat(b, kFloat, 32, 48000, 2);
    {
        SChain chain(*from, *to, {}, {1});
        TPtrArray<CAudioTrackMediaInfo*> ins = chain.mConverter->getAudioTrackInFormats(0);
        TPtrArray<CAudioTrackMediaInfo*> outs = chain.mConverter->getAudioTrackOutFormats(0);
        ASSERT_EQ(ins.getCount(), 1u);
        ASSERT_EQ(outs.getCount(), 1u);
        EXPECT_TRUE(ins[0]->isEqual(*from));
        EXPECT_TRUE(outs[0]->isEqual(*to));

        CPullingSinkMPU sink;
        sink.setAudioTrackInFormat(0, *to);
        sink.setAudioTrackInSource(0, chain.mConverter, 0);
        CLogCapture capture;
        sink.logPipeline();
        std::string fromText =
            from->getFormatDescription(true, true, true, true, true, false).getUTF8String();
        std::string toText = to->getFormatDescription(true, true, true, true, true, false).getUTF8String();
        EXPECT_EQ(sMessageTexts(capture.take()),
                  (std::vector<std::string>{"\tAudio Pipeline 1:", "\t\tBytes Source",
                                            "\t\tAudio Converter:", "\t\t\tInput Format: " + fromText,
                                            "\t\t\tOutput Format: " + toText, "\t\tPulling Sink"}));
        // The sink does not own the converter here: the chain does.
        sink.setAudioTrackInSource(0, nullptr, 0);
    }
    {
        std::unique_ptr<CAudioTrackMediaInfo> c;
        CAudioTrackMediaInfo* twelveBits = sFormat(c, kInteger, 12, 44100, 2);
        CConverterAudioMPU converter;
        CLogCapture capture;
        ResultCode result = converter.setup(*from, *twelveBits);
        std::vector<std::string> lines = sMessageTexts(capture.take());
        EXPECT_EQ(result, makeOSStatusResultCode(SInt32('cvfm')));
        EXPECT_EQ(lines,
                  (std::vector<std::string>{
                      "Source ASBD:", "\tSample Rate:        44100", "\tFormat ID:          lpcm",
                      "\tFormat Flags:       0xc", "\tBytes per Packet:   4", "\tFrames per Packet:  1",
                      "\tBytes per Frame:    4", "\tChannels per Frame: 2", "\tBits per Channel:   16",
                      "Destination ASBD:", "\tSample Rate:        44100", "\tFormat ID:          lpcm",
                      "\tFormat Flags:       0xc", "\tBytes per Packet:   2", "\tFrames per Packet:  1",
                      "\tBytes per Frame:    2", "\tChannels per Frame: 2", "\tBits per Channel:   12"}));
    }
}

// The facade's inner converter is needed before it is read or connected.
TEST(ConverterUnitDeathTest, ReadingBeforeSetupIsAProgrammingError)
{
    CConverterAudioMPU converter;
    CAudioDataArray buffers(1, 1024);
    STimeInfoAndCount amount;
    EXPECT_DEATH((void)converter.readAudioData(0, &buffers, &amount, kMPUContinueReadRequest),
                 "readAudioData");
    EXPECT_DEATH(converter.setAudioTrackInSource(0, nullptr, 0), "setAudioTrackInSource");
}
