// Linear PCM through the audio converter: sample types, widths, byte orders, interleaving, channel maps
// and sample rates, against samples encoded here by the formats' rules.
#include "AudioTestSupport.h"

#include "platform/PCMSampleConversion.h"

#include <limits>

using namespace platform;
using namespace audiotest;

namespace {

struct SIntegerLayout
{
    UInt32 mBits;
    UInt32 mContainer;
    bool mBigEndian;
    bool mAlignedHigh;
    bool mUnsigned;
};

SAudioStreamFormat sFormatOf(const SIntegerLayout& layout, UInt32 channels)
{
    UInt32 flags = (layout.mUnsigned ? 0 : kAudioFlagSignedInteger) |
                   (layout.mBigEndian ? kAudioFlagBigEndian : 0) |
                   (layout.mAlignedHigh ? kAudioFlagAlignedHigh : 0) |
                   ((layout.mBits == layout.mContainer * 8) ? kAudioFlagPacked : 0);
    UInt32 bytes = layout.mContainer * channels;
    return SAudioStreamFormat{44100,    kAudioFormatLinearPCM, flags, bytes, 1, bytes,
                              channels, layout.mBits,          0};
}

// Integer samples laid out by hand.
std::vector<UInt8> sEncode(const std::vector<SInt64>& values, const SIntegerLayout& layout)
{
    std::vector<UInt8> bytes;
    for (SInt64 value : values) {
        UInt64 raw = UInt64(value) & ((UInt64(1) << layout.mBits) - 1);
        if (layout.mUnsigned)
            raw ^= UInt64(1) << (layout.mBits - 1);
        if (layout.mAlignedHigh)
            raw <<= (layout.mContainer * 8 - layout.mBits);
        else if (!layout.mUnsigned && (value < 0))
            raw |= ~((UInt64(1) << layout.mBits) - 1); // sign-extended into the padding
        raw &= (layout.mContainer == 8) ? ~UInt64(0) : ((UInt64(1) << (layout.mContainer * 8)) - 1);
        for (UInt32 i = 0; i < layout.mContainer; i++) {
            UInt32 shift = layout.mBigEndian ? 8 * (layout.mContainer - 1 - i) : 8 * i;
            bytes.push_back(UInt8(raw >> shift));
        }
    }
    return bytes;
}

// Converts the bytes in one go (one fill, input handed over in slices of 7 frames).
std::vector<UInt8> sConvert(const SAudioStreamFormat& from, const SAudioStreamFormat& to,
                            const std::vector<UInt8>& in, size_t frames)
{
    std::unique_ptr<CAudioConverter> converter;
    EXPECT_EQ(CAudioConverter::create(from, to, converter), 0);
    if (!converter)
        return {};
    SPCMFeed feed;
    feed.mBytes = in;
    feed.mBytesPerFrame = from.mBytesPerFrame;
    feed.mSlice = 7;
    std::vector<UInt8> out(frames * to.mBytesPerFrame + 16, 0xEE);
    SAudioBuffer buffer{to.mChannelsPerFrame, UInt32(out.size()), out.data()};
    SAudioBufferList list{1, &buffer};
    UInt32 packets = UInt32(frames);
    EXPECT_EQ(converter->fill(&SPCMFeed::proc, &feed, packets, list, nullptr), 0);
    EXPECT_EQ(packets, frames);
    EXPECT_EQ(buffer.mDataByteSize, frames * to.mBytesPerFrame);
    out.resize(buffer.mDataByteSize);
    return out;
}

std::vector<SInt64> sEdgeValues(UInt32 bits)
{
    SInt64 top = (SInt64(1) << (bits - 1)) - 1;
    std::vector<SInt64> values = {0, 1, -1, top, -top - 1, top - 1, -top, top / 3, -top / 7};
    for (SInt64 v = -top - 1; v <= top; v += std::max<SInt64>(1, top / 500))
        values.push_back(v);
    return values;
}

} // namespace

// Integers of one layout into another: widening shifts left exactly; narrowing rounds to the nearest
// step and clamps; byte order, alignment in the container and offset binary are as the flags say.
TEST(AudioConverterPCM, IntegerLayoutsConvertExactly)
{
    struct SCase
    {
        const char* mName;
        SIntegerLayout mFrom;
        SIntegerLayout mTo;
    } cases[] = {
        {"16 LE to 16 BE", {16, 2, false, false, false}, {16, 2, true, false, false}},
        {"16 to 24 packed", {16, 2, false, false, false}, {24, 3, false, false, false}},
        {"24 BE packed to 32", {24, 3, true, false, false}, {32, 4, false, false, false}},
        {"8 unsigned to 16", {8, 1, false, false, true}, {16, 2, false, false, false}},
        {"16 to 8 unsigned", {16, 2, false, false, false}, {8, 1, false, false, true}},
        {"8 signed to 8 unsigned", {8, 1, false, false, false}, {8, 1, false, false, true}},
        {"24 in 32 aligned low to aligned high", {24, 4, false, false, false}, {24, 4, false, true, false}},
        {"24 in 32 aligned high BE to 16", {24, 4, true, true, false}, {16, 2, false, false, false}},
        {"32 to 16", {32, 4, false, false, false}, {16, 2, false, false, false}},
        {"20 in 24 aligned low to 24", {20, 3, false, false, false}, {24, 3, false, false, false}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<SInt64> values = sEdgeValues(c.mFrom.mBits);
        std::vector<SInt64> expected;
        for (SInt64 v : values) {
            SInt64 shift = SInt64(c.mTo.mBits) - SInt64(c.mFrom.mBits);
            SInt64 e;
            if (shift >= 0) {
                e = v * (SInt64(1) << shift);
            } else {
                // Nearest, halves to even, then clamped.
                e = std::llrint(std::ldexp(double(v), int(shift)));
                e = std::min<SInt64>(e, (SInt64(1) << (c.mTo.mBits - 1)) - 1);
            }
            expected.push_back(e);
        }
        // Two channels, so the frames and the channels are both walked.
        std::vector<UInt8> out =
            sConvert(sFormatOf(c.mFrom, 2), sFormatOf(c.mTo, 2), sEncode(values, c.mFrom), values.size() / 2);
        expected.resize(values.size() / 2 * 2);
        EXPECT_EQ(out, sEncode(expected, c.mTo));
    }
}

// 16 and 24 bits through 32-bit float come back unchanged, every 16-bit value included; the floats are
// the integers over 2^(bits-1).
TEST(AudioConverterPCM, IntegersThroughFloatComeBackUnchanged)
{
    for (UInt32 bits : {16u, 24u}) {
        SCOPED_TRACE(bits);
        SIntegerLayout layout{bits, bits / 8, false, false, false};
        std::vector<SInt64> values;
        if (bits == 16)
            for (SInt64 v = -32768; v <= 32767; v++)
                values.push_back(v);
        else
            values = sEdgeValues(24);
        std::vector<UInt8> integers = sEncode(values, layout);
        std::vector<UInt8> floats =
            sConvert(sFormatOf(layout, 1), pcmFormat(44100, 1, 32, true), integers, values.size());
        ASSERT_EQ(floats.size(), values.size() * 4);
        for (size_t i = 0; i < values.size(); i += 97) {
            float f;
            std::memcpy(&f, floats.data() + i * 4, 4);
            ASSERT_EQ(f, float(std::ldexp(double(values[i]), -int(bits - 1))));
        }
        EXPECT_EQ(sConvert(pcmFormat(44100, 1, 32, true), sFormatOf(layout, 1), floats, values.size()),
                  integers);
    }
}

// Float into 16 bits: full positive scale clamps to 32767 instead of wrapping, halves round to even,
// NaN is silence. Every value goes through at every place of a run, as the first sample and as the last,
// from 64-bit floats (either byte order) and from interleaved stereo 32-bit floats, as a decoder's output
// comes: runs are converted many samples at a time, their ends one at a time.
TEST(AudioConverterPCM, FloatToIntegerRoundsAndClamps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct SCase
    {
        double mIn;
        SInt64 mOut;
    } cases[] = {
        {1.0, 32767},
        {-1.0, -32768},
        {1.5, 32767},
        {-2.0, -32768},
        {infinity, 32767},
        {-infinity, -32768},
        {nan, 0},
        {0.5 / 32768, 0},
        {1.5 / 32768, 2},
        {-1.5 / 32768, -2},
        {0.4 / 32768, 0},
        {0.25, 8192},
        {-0.999, -32735},
        {32766.6 / 32768, 32767},
        {-0.5 / 32768, 0},
        {2.5 / 32768, 2},
        {-2.5 / 32768, -2},
        {32767.5 / 32768, 32767},
        {-32768.5 / 32768, -32768},
        {-32767.5 / 32768, -32768},
        {1e300, 32767},
        {-1e300, -32768},
    };
    const size_t count = std::size(cases);
    for (size_t start = 0; start < count; start++) {
        SCOPED_TRACE(start);
        std::vector<double> in;
        std::vector<SInt64> expected;
        for (size_t i = 0; i < count; i++) {
            in.push_back(cases[(start + i) % count].mIn);
            expected.push_back(cases[(start + i) % count].mOut);
        }
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(bigEndian);
            std::vector<UInt8> bytes = bytesOf(in);
            if (bigEndian)
                for (size_t i = 0; i < bytes.size(); i += 8)
                    std::reverse(bytes.begin() + SInt64(i), bytes.begin() + SInt64(i + 8));
            std::vector<UInt8> out = sConvert(pcmFormat(48000, 1, 64, true, bigEndian),
                                              pcmFormat(48000, 1, 16, false), bytes, in.size());
            EXPECT_EQ(out, sEncode(expected, SIntegerLayout{16, 2, false, false, false}));
        }
        // Every value a float holds as the double does (1e300 becomes infinity, as large as ever).
        std::vector<float> floats(in.begin(), in.end());
        std::vector<UInt8> out = sConvert(pcmFormat(44100, 2, 32, true), pcmFormat(44100, 2, 16, false),
                                          bytesOf(floats), floats.size() / 2);
        expected.resize(floats.size() / 2 * 2);
        EXPECT_EQ(out, sEncode(expected, SIntegerLayout{16, 2, false, false, false}));
    }
}

// Interleaved stereo into one buffer per channel and back.
TEST(AudioConverterPCM, InterleavingIsUndoneAndRedone)
{
    const size_t frames = 3001;
    std::vector<int16_t> samples = sineInt16(frames, 2, 441, 44100, 0.8);
    std::unique_ptr<CAudioConverter> split;
    ASSERT_EQ(CAudioConverter::create(pcmFormat(44100, 2, 16, false),
                                      pcmFormat(44100, 2, 32, true, false, false), split),
              0);
    SPCMFeed feed;
    feed.mBytes = bytesOf(samples);
    feed.mBytesPerFrame = 4;
    feed.mSlice = 1000;
    std::vector<float> left(frames), right(frames);
    SAudioBuffer buffers[2] = {{1, UInt32(frames * 4), left.data()}, {1, UInt32(frames * 4), right.data()}};
    SAudioBufferList list{2, buffers};
    UInt32 packets = UInt32(frames);
    ASSERT_EQ(split->fill(&SPCMFeed::proc, &feed, packets, list, nullptr), 0);
    ASSERT_EQ(packets, frames);
    for (size_t f = 0; f < frames; f += 13) {
        ASSERT_EQ(left[f], samples[2 * f] / 32768.0f);
        ASSERT_EQ(right[f], samples[2 * f + 1] / 32768.0f);
    }

    // A list with one buffer too few is refused, nothing written.
    SAudioBufferList tooFew{1, buffers};
    packets = 10;
    EXPECT_EQ(split->fill(&SPCMFeed::proc, &feed, packets, tooFew, nullptr), kAudioConverterBadOutput);
    EXPECT_EQ(packets, 0u);

    // Back to interleaved 16 bits through a non-interleaved source.
    std::unique_ptr<CAudioConverter> join;
    ASSERT_EQ(CAudioConverter::create(pcmFormat(44100, 2, 32, true, false, false),
                                      pcmFormat(44100, 2, 16, false), join),
              0);
    struct SPlanes
    {
        std::vector<float>* mLeft;
        std::vector<float>* mRight;
        bool mGiven = false;
        static SInt32 proc(UInt32& ioPackets, SAudioBufferList& ioData, const SAudioPacketDescription**,
                           void* context)
        {
            auto& planes = *static_cast<SPlanes*>(context);
            if (planes.mGiven || (ioData.mCount != 2)) {
                ioPackets = 0;
                return 0;
            }
            planes.mGiven = true;
            ioData.mBuffers[0] = SAudioBuffer{1, UInt32(planes.mLeft->size() * 4), planes.mLeft->data()};
            ioData.mBuffers[1] = SAudioBuffer{1, UInt32(planes.mRight->size() * 4), planes.mRight->data()};
            ioPackets = UInt32(planes.mLeft->size());
            return 0;
        }
    } planes{&left, &right};
    std::vector<int16_t> back(frames * 2);
    SAudioBuffer out{2, UInt32(back.size() * 2), back.data()};
    SAudioBufferList outList{1, &out};
    packets = UInt32(frames);
    ASSERT_EQ(join->fill(&SPlanes::proc, &planes, packets, outList, nullptr), 0);
    EXPECT_EQ(packets, frames);
    EXPECT_EQ(back, samples);
}

// Channel counts: a map picks the input channel of each output channel; without one the channels go in
// order and outputs past the input are silent (a 5.1 preview on stereo plays L and R).
TEST(AudioConverterPCM, ChannelMapsPickInputChannels)
{
    const size_t frames = 500;
    struct SCase
    {
        const char* mName;
        UInt32 mIn;
        UInt32 mOut;
        std::vector<SInt32> mMap;
        std::vector<SInt32> mExpected; // input channel of each output channel, -1 silent
    } cases[] = {
        {"mono to stereo mapped", 1, 2, {0, 0}, {0, 0}},
        {"mono to stereo in order", 1, 2, {}, {0, -1}},
        {"5.1 to stereo in order", 6, 2, {}, {0, 1}},
        {"stereo to 4 in order", 2, 4, {}, {0, 1, -1, -1}},
        {"stereo swapped", 2, 2, {1, 0}, {1, 0}},
        {"stereo to 3 with silence", 2, 3, {1, -1, 0}, {1, -1, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<int16_t> in(frames * c.mIn);
        for (size_t f = 0; f < frames; f++)
            for (UInt32 ch = 0; ch < c.mIn; ch++)
                in[f * c.mIn + ch] = int16_t((ch + 1) * 1000 + SInt32(f % 50));
        std::unique_ptr<CAudioConverter> converter;
        ASSERT_EQ(CAudioConverter::create(pcmFormat(22050, c.mIn, 16, false),
                                          pcmFormat(22050, c.mOut, 16, false), converter),
                  0);
        if (!c.mMap.empty()) {
            ASSERT_EQ(converter->setChannelMap(c.mMap.data(), UInt32(c.mMap.size())), 0);
        }
        SPCMFeed feed;
        feed.mBytes = bytesOf(in);
        feed.mBytesPerFrame = 2 * c.mIn;
        std::vector<int16_t> out(frames * c.mOut);
        SAudioBuffer buffer{c.mOut, UInt32(out.size() * 2), out.data()};
        SAudioBufferList list{1, &buffer};
        UInt32 packets = UInt32(frames);
        ASSERT_EQ(converter->fill(&SPCMFeed::proc, &feed, packets, list, nullptr), 0);
        ASSERT_EQ(packets, frames);
        for (size_t f = 0; f < frames; f++)
            for (UInt32 ch = 0; ch < c.mOut; ch++) {
                SInt32 from = c.mExpected[ch];
                ASSERT_EQ(out[f * c.mOut + ch], (from < 0) ? 0 : in[f * c.mIn + UInt32(from)])
                    << f << " " << ch;
            }
    }

    // Maps that don't fit are refused.
    std::unique_ptr<CAudioConverter> converter;
    ASSERT_EQ(
        CAudioConverter::create(pcmFormat(22050, 1, 16, false), pcmFormat(22050, 2, 16, false), converter),
        0);
    SInt32 pastInput[2] = {0, 1};
    SInt32 belowSilence[2] = {0, -2};
    EXPECT_EQ(converter->setChannelMap(pastInput, 2), kAudioConverterBadPropertyValue);
    EXPECT_EQ(converter->setChannelMap(belowSilence, 2), kAudioConverterBadPropertyValue);
    EXPECT_EQ(converter->setChannelMap(pastInput, 1), kAudioConverterBadPropertyValue);
}

// Descriptions the converter can't work with are refused at creation.
TEST(AudioConverterPCM, UnusableDescriptionsAreRefused)
{
    SAudioStreamFormat good = pcmFormat(44100, 2, 16, false);
    auto with = [&](auto change) {
        SAudioStreamFormat format = good;
        change(format);
        return format;
    };
    struct SCase
    {
        const char* mName;
        SAudioStreamFormat mFrom;
        SAudioStreamFormat mTo;
    } cases[] = {
        {"no channels", with([](auto& f) { f.mChannelsPerFrame = 0; }), good},
        {"too many channels", good, with([](auto& f) {
             f.mChannelsPerFrame = 65;
             f.mBytesPerFrame = f.mBytesPerPacket = 130;
         })},
        {"rate 0", with([](auto& f) { f.mSampleRate = 0; }), good},
        {"rate NaN", good, with([](auto& f) { f.mSampleRate = std::numeric_limits<double>::quiet_NaN(); })},
        {"16-bit float", with([](auto& f) { f.mFormatFlags = kAudioFlagFloat; }), good},
        {"bits wider than the frame", with([](auto& f) { f.mBitsPerChannel = 24; }), good},
        {"frame not a multiple of channels", with([](auto& f) { f.mBytesPerFrame = f.mBytesPerPacket = 5; }),
         good},
        {"33 bits", with([](auto& f) {
             f.mBitsPerChannel = 33;
             f.mBytesPerFrame = f.mBytesPerPacket = 10;
         }),
         good},
        {"unknown format", with([](auto& f) { f.mFormatID = 'what'; }), good},
        {"compressed to compressed", with([](auto& f) { f.mFormatID = kAudioFormatALaw; }),
         with([](auto& f) { f.mFormatID = kAudioFormatULaw; })},
        {"AAC at a rate outside its table", good, with([](auto& f) {
             f.mFormatID = kAudioFormatAACLowComplexity;
             f.mSampleRate = 44000;
         })},
        {"AAC Low Delay encoding", good, with([](auto& f) { f.mFormatID = kAudioFormatAACLowDelay; })},
        {"32-bit Apple Lossless", with([](auto& f) {
             f.mBitsPerChannel = 32;
             f.mBytesPerFrame = f.mBytesPerPacket = 8;
         }),
         with([](auto& f) { f.mFormatID = kAudioFormatAppleLossless; })},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::unique_ptr<CAudioConverter> converter;
        EXPECT_EQ(CAudioConverter::create(c.mFrom, c.mTo, converter), kAudioConverterFormatNotSupported);
        EXPECT_FALSE(converter);
    }
}

// The pull contract: input handed over in slices larger or smaller than asked, 'depl' ending a fill
// early with the frames made so far, the end of the input, and a reset that reads again.
TEST(AudioConverterPCM, PullContractHoldsForEveryFill)
{
    const size_t frames = 10000;
    std::vector<int16_t> samples = sineInt16(frames, 1, 1000, 44100, 0.5);
    std::unique_ptr<CAudioConverter> converter;
    ASSERT_EQ(CAudioConverter::create(pcmFormat(44100, 1, 16, false), floatOutput(44100, 1), converter), 0);

    SPCMFeed feed;
    feed.mBytes = bytesOf(samples);
    feed.mBytesPerFrame = 2;
    feed.mSlice = 777;
    feed.mDepleteAt = 4000;
    std::vector<float> out;
    SInt32 status = convertToFloats(*converter, feed, out, 1500);
    EXPECT_EQ(status, kAudioConverterInputDepleted);
    EXPECT_EQ(out.size(), 4000u);
    EXPECT_EQ(convertToFloats(*converter, feed, out, 1500), 0);
    ASSERT_EQ(out.size(), frames);
    for (size_t f = 0; f < frames; f++)
        ASSERT_EQ(out[f], samples[f] / 32768.0f) << f;

    // Ended: further fills give nothing, until a reset.
    std::vector<float> more;
    EXPECT_EQ(convertToFloats(*converter, feed, more), 0);
    EXPECT_TRUE(more.empty());
    converter->reset();
    feed.mNext = 9000;
    EXPECT_EQ(convertToFloats(*converter, feed, more), 0);
    EXPECT_EQ(more.size(), 1000u);

    // A source that ends at once gives 0 packets with status 0 on the first fill.
    std::unique_ptr<CAudioConverter> empty;
    ASSERT_EQ(CAudioConverter::create(pcmFormat(44100, 1, 16, false), floatOutput(48000, 1), empty), 0);
    SPCMFeed nothing;
    nothing.mBytesPerFrame = 2;
    std::vector<float> none;
    EXPECT_EQ(convertToFloats(*empty, nothing, none), 0);
    EXPECT_TRUE(none.empty());

    // An input procedure's own failure is handed back as it is.
    struct SFailing
    {
        static SInt32 proc(UInt32& ioPackets, SAudioBufferList&, const SAudioPacketDescription**, void*)
        {
            ioPackets = 0;
            return -36;
        }
    };
    converter->reset();
    float buffer[16];
    SAudioBuffer audio{1, sizeof(buffer), buffer};
    SAudioBufferList list{1, &audio};
    UInt32 packets = 16;
    EXPECT_EQ(converter->fill(&SFailing::proc, nullptr, packets, list, nullptr), -36);
    EXPECT_EQ(packets, 0u);
    // An output buffer that can't hold one frame is refused.
    audio.mDataByteSize = 3;
    packets = 16;
    EXPECT_EQ(converter->fill(&SPCMFeed::proc, &feed, packets, list, nullptr), kAudioConverterBadOutput);
}

// 44.1 kHz to 48 kHz: the total length is the input's at the new rate, rounded to the nearest frame,
// however the input and output are sliced; the output is aligned in time (a click comes out where it went
// in).
TEST(AudioConverterPCM, RateConversionKeepsLengthAndTime)
{
    for (size_t frames : {size_t(1000), size_t(44100), size_t(44101), size_t(100000)}) {
        for (size_t slice : {size_t(1), size_t(333), size_t(8192)}) {
            if ((slice == 1) && (frames > 44101))
                continue;
            SCOPED_TRACE(std::to_string(frames) + " frames, slices of " + std::to_string(slice));
            std::vector<float> in(frames, 0.0f);
            if (frames > 44100)
                in[44100] = 1.0f;
            std::unique_ptr<CAudioConverter> converter;
            ASSERT_EQ(CAudioConverter::create(floatOutput(44100, 1), floatOutput(48000, 1), converter), 0);
            SPCMFeed feed;
            feed.mBytes = bytesOf(in);
            feed.mBytesPerFrame = 4;
            feed.mSlice = slice;
            std::vector<float> out;
            ASSERT_EQ(convertToFloats(*converter, feed, out, UInt32(std::max<size_t>(slice, 7))), 0);
            // libsoxr drained at the end gives the rounded length exactly: the units above rely on it
            // when they cut what a resampler emits after the end to this count.
            EXPECT_EQ(out.size(), size_t(double(frames) * 48000 / 44100 + 0.5));
            if (frames > 44100) {
                size_t peak = size_t(std::max_element(out.begin(), out.end()) - out.begin());
                EXPECT_NEAR(double(peak), 48000.0, 1.0);
            }
        }
    }
}

// A 1 kHz sine resampled at the highest quality stays a clean 1 kHz sine: 100 dB above the error.
TEST(AudioConverterPCM, RateConversionIsClean)
{
    const size_t frames = 44100;
    std::vector<double> in(frames);
    for (size_t f = 0; f < frames; f++)
        in[f] = 0.5 * std::sin(2 * M_PI * 1000 * double(f) / 44100);
    std::unique_ptr<CAudioConverter> converter;
    ASSERT_EQ(
        CAudioConverter::create(pcmFormat(44100, 1, 64, true), pcmFormat(48000, 1, 64, true), converter), 0);
    ASSERT_EQ(converter->setSampleRateConverterQuality(kAudioConverterQualityMax), 0);
    SPCMFeed feed;
    feed.mBytes = bytesOf(in);
    feed.mBytesPerFrame = 8;
    feed.mSlice = 1000;
    std::vector<double> out(50000);
    SAudioBuffer buffer{1, UInt32(out.size() * 8), out.data()};
    SAudioBufferList list{1, &buffer};
    UInt32 packets = UInt32(out.size());
    ASSERT_EQ(converter->fill(&SPCMFeed::proc, &feed, packets, list, nullptr), 0);
    ASSERT_NEAR(double(packets), 48000.0, 1.0);
    double signal = 0, noise = 0;
    for (size_t k = 480; k + 480 < packets; k++) {
        double ideal = 0.5 * std::sin(2 * M_PI * 1000 * double(k) / 48000);
        signal += ideal * ideal;
        noise += (out[k] - ideal) * (out[k] - ideal);
    }
    EXPECT_GE(10 * std::log10(signal / noise), 100.0);
    std::vector<float> asFloats(out.begin(), out.begin() + packets);
    EXPECT_NEAR(zeroCrossingFrequency(asFloats, 1, 0, 48000, 480), 1000.0, 0.05);

    // Quality is fixed once converting has started.
    EXPECT_EQ(converter->setSampleRateConverterQuality(kAudioConverterQualityLow),
              kAudioConverterPropertyLocked);
}

// The working form's reader and writer on their own: channels past the layout read as silence, and a
// writer with no input writes silence (offset binary's silence is 0x80).
TEST(PCMSampleConversion, SilenceFillsMissingChannels)
{
    SSampleLayout layout;
    ASSERT_TRUE(
        getSampleLayout(SAudioStreamFormat{8000, kAudioFormatLinearPCM, 0, 1, 1, 1, 1, 8, 0}, layout));
    EXPECT_EQ(layout.mKind, ESampleKind::kUnsignedInteger);
    UInt8 bytes[4] = {0x00, 0x80, 0xFF, 0x40};
    const void* bases[1] = {bytes};
    double out[8];
    CSampleReader(layout).read(bases, 0, 4, out, 2);
    EXPECT_EQ(out[0], -1.0);
    EXPECT_EQ(out[2], 0.0);
    EXPECT_EQ(out[4], 127.0 / 128);
    EXPECT_EQ(out[6], -0.5);
    for (int i = 1; i < 8; i += 2)
        EXPECT_EQ(out[i], 0.0);
    void* writeBases[1] = {bytes};
    CSampleWriter(layout).write(nullptr, 0, nullptr, writeBases, 1, 3);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x80);
    EXPECT_EQ(bytes[3], 0x80);
}
