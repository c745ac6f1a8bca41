// The MP3 encoder: its settings record, the correction and menus the settings window relies on, and the
// library calls it makes (order, arguments, results mapped), seen through a stand-in library. The real
// library's output is checked by the MP3 file tests, with peer tools.
#include "media/lame/CLAMEAudioCodec.h"

#include "../codecs/MemoryStream.h"
#include "media/MediaStartup.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "toolbox/ResultCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A stand-in for libmp3lame that notes every call as "name(arguments)".
struct SFakeLAME
{
    // The table's lambdas capture nothing, so the log and the results they give back live in
    // statics that every encoder in this program shares. Two encoders alive at once write into the
    // same log.
    static inline std::vector<std::string> sCalls;
    // Both encode entries return this. A positive value is also how many 0xAB bytes they write,
    // without comparing it to the buffer size they were given, so a test must choose one that
    // fits. A negative value plays a library failure.
    static inline int sEncodeResult = 0;
    static inline int sFlushResult = 0;
    static inline std::vector<int> sOutputSizes;
    // Only its address is used, as a handle that is not null. Its value is never read.
    static inline int sHandle = 0;

    // Runs in the SFakeEncoder constructor, so a result set before an encoder is built is lost.
    // Tests set sEncodeResult and sFlushResult after building the encoder.
    static void reset()
    {
        sCalls.clear();
        sEncodeResult = 0;
        sFlushResult = 0;
        sOutputSizes.clear();
    }

    // Returns 0 so that a setter entry can note its call and report success in one statement.
    static int note(const std::string& name, int argument)
    {
        sCalls.push_back(name + "(" + std::to_string(argument) + ")");
        return 0;
    }

    // The entries are matched to the members of SLAMELibrary by position alone. Many share one
    // signature, so two swapped entries would still compile and note the wrong names. An entry
    // added to the structure needs its lambda at the same place here.
    static const SLAMELibrary& library()
    {
        using H = SLAMELibrary::Handle;
        static const SLAMELibrary sTable = {
            []() -> H {
                sCalls.push_back("init");
                return &sHandle;
            },
            [](H) {
                sCalls.push_back("close");
                return 0;
            },
            [](H, int v) { return note("in_samplerate", v); },
            [](H, int v) { return note("num_channels", v); },
            [](H, int v) { return note("quality", v); },
            [](H, int v) { return note("mode", v); },
            [](H, void (*)(const char*, va_list)) { return note("errorf", 0); },
            [](H, void (*)(const char*, va_list)) { return note("debugf", 0); },
            [](H, void (*)(const char*, va_list)) { return note("msgf", 0); },
            [](H, int v) { return note("brate", v); },
            [](H, int v) { return note("copyright", v); },
            [](H, int v) { return note("original", v); },
            [](H, int v) { return note("strict_ISO", v); },
            [](H, int v) { return note("VBR", v); },
            [](H, int v) { return note("VBR_q", v); },
            [](H, int v) { return note("VBR_mean", v); },
            [](H, int v) { return note("VBR_min", v); },
            [](H, int v) { return note("VBR_hard_min", v); },
            [](H, int v) { return note("VBR_max", v); },
            [](H, int v) {
                // The call is noted and then fails. The average bit rate case below still expects
                // init_params after it and a successful encode, so the codec must carry on after
                // this result.
                note("out_samplerate", v);
                return -1; // ignored by the encoder
            },
            [](H) {
                sCalls.push_back("init_params");
                return 0;
            },
            [](H, int v) { return note("nogap_total", v); },
            [](H, int v) { return note("nogap_currentindex", v); },
            [](H) { sCalls.push_back("print_config"); },
            [](H, const short* left, const short* right, int samples, unsigned char* out, int size) {
                // The non-interleaved entry is the mono path: the one channel has to arrive as
                // both left and right, which means the same pointer twice.
                EXPECT_EQ(left, right);
                sOutputSizes.push_back(size);
                note("encode_buffer", samples);
                // A negative result cast to size_t would become a huge length, so memset runs for
                // positive results only. The same guard stands in the other encode entry and in
                // the flush.
                if (sEncodeResult > 0)
                    std::memset(out, 0xAB, size_t(sEncodeResult));
                return sEncodeResult;
            },
            [](H, short*, int samples, unsigned char* out, int size) {
                // The capacity the codec claims goes into its own list, since the noted call
                // carries the sample count instead.
                sOutputSizes.push_back(size);
                note("encode_buffer_interleaved", samples);
                if (sEncodeResult > 0)
                    std::memset(out, 0xAB, size_t(sEncodeResult));
                return sEncodeResult;
            },
            [](H, unsigned char* out, int size) {
                note("encode_flush", size);
                if (sFlushResult > 0)
                    std::memset(out, 0xCD, size_t(sFlushResult));
                return sFlushResult;
            },
            [](H, unsigned char* out, size_t) -> size_t {
                sCalls.push_back("lametag_frame");
                // Writes 417 bytes whatever size is passed in, so the caller's buffer must hold at
                // least that many. The fill bytes 0xAB, 0xCD and 0xEF differ so that a test can
                // tell encoded, flushed and tag bytes apart in the output.
                std::memset(out, 0xEF, 417);
                return 417;
            },
        };
        return sTable;
    }
};

// A codec over the stand-in, writing into memory, fed the track format.
struct SFakeEncoder
{
    // Brings the codec to the point where encode() can be called: callbacks, input format and
    // settings are all in place. The rate is 44100 unless a test gives another.
    SFakeEncoder(const SLAMEAudioCodecSettings& settings, UInt16 channels, Float32 rate = 44100)
        : mCodec(SFakeLAME::library())
    {
        // The codec member is already built when the body runs, so the log starts empty after its
        // construction and holds only what later calls cause.
        SFakeLAME::reset();
        mCodec.setWriteCallbacks(mStream.writeCallbacks());
        CAudioTrackMediaInfo track(nullptr);
        track.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        track.setBits(16);
        track.setChannelMap(channels);
        track.setSampleRate(rate);
        mCodec.setEncodingAudioTrackMediaInfo(track);
        // The settings travel as their byte record, not as the structure, so every encoder test
        // also depends on getData() and on the codec reading it back.
        mCodec.setEncodingSettings(settings.getData());
    }

    ResultCode encode(UInt32 frames)
    {
        UInt16 channels = mCodec.getTrackInfo().getChannels();
        std::vector<SInt16> samples(size_t(frames) * channels, 0);
        CAudioData data(samples.data(), UInt32(samples.size() * 2), UInt32(samples.size() * 2), frames,
                        frames);
        CTimeInfo duration;
        return mCodec.encode(&data, &duration);
    }

    // Declared before the codec, so it is built first and destroyed last: the codec's write
    // callbacks refer to this stream and must not outlive it.
    CMemoryStream mStream;
    CLAMEAudioCodec mCodec;
};

// Returns the calls before the first one that encodes or flushes. If nothing was encoded, the
// whole log comes back.
std::vector<std::string> sSetUpCalls(const std::vector<std::string>& calls)
{
    std::vector<std::string> setUp;
    for (const std::string& call : calls) {
        // rfind with position 0 can match only at the start, which makes it a prefix test. It
        // stops at encode_buffer, encode_buffer_interleaved and encode_flush alike, so no set-up
        // entry may be given a name that begins with "encode".
        if (call.rfind("encode", 0) == 0)
            break;
        setUp.push_back(call);
    }
    return setUp;
}

} // namespace

// Each case compares the whole record, so a field that an older version lacks must come out at its
// default. Too few bytes or an unknown version must give the defaults in full, not a partly read
// record.
TEST(LAMEAudioCodecSettings, ReadsEveryVersionAndFallsBackToTheDefaults)
{
    const SLAMEAudioCodecSettings defaults;
    // In version 1 the bytes are version, strict ISO, method, stereo mode, a four-byte bit rate
    // with the highest byte first, and quality. 0, 0, 0, 0x80 reads as 128. These fields end at 9
    // bytes, yet 9 bytes are refused and 12 accepted.
    SLAMEAudioCodecSettings v1;
    v1.mStrictISOCompliance = true;
    v1.mMethod = 0;
    v1.mStereoMode = 3;
    v1.mBitRate = 128;
    v1.mQuality = 9;
    SLAMEAudioCodecSettings v2;
    v2.mStrictISOCompliance = true;
    v2.mMinimumStrictlyEnforced = true;
    v2.mMethod = 1;
    v2.mStereoMode = 2;
    // Two of its bytes are not zero, which exposes a wrong byte order: 0, 1, 0, 0x40 is 0x00010040
    // read from the highest byte, but 0x40000100 read from the lowest.
    v2.mBitRate = 0x00010040;
    v2.mMinimumBitRate = 64;
    v2.mMaximumBitRate = 256;
    v2.mQuality = 3;
    // Version 3 holds the same values in another layout. Its second byte is the sample rate flag,
    // where 2 counts as false, and quality moves up to the seventh byte. That leaves 20 bytes
    // instead of 24. The 9s in both records stand in bytes the reader must skip.
    SLAMEAudioCodecSettings v3 = v2;
    v3.mAllowSampleRateAdjustment = false;
    v3.mQuality = 7;

    struct SCase
    {
        const char* mName;
        std::vector<UInt8> mBytes;
        SLAMEAudioCodecSettings mExpected;
    } cases[] = {
        {"empty", {}, defaults},
        {"version 1 of 9 bytes is too short", {1, 1, 0, 3, 0, 0, 0, 0x80, 9}, defaults},
        {"version 1 padded to 12 bytes", {1, 1, 0, 3, 0, 0, 0, 0x80, 9, 0, 0, 0}, v1},
        {"version 2 of 23 bytes is too short",
         std::vector<UInt8>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, defaults},
        {"version 2", {2, 1, 1, 1, 2, 9, 9, 9, 0, 1, 0, 0x40, 0, 0, 0, 64, 0, 0, 1, 0, 3, 0, 0, 0}, v2},
        {"version 3", {3, 2, 1, 1, 1, 2, 7, 9, 0, 1, 0, 0x40, 0, 0, 0, 64, 0, 0, 1, 0}, v3},
        {"version 3 of 19 bytes is too short",
         {3, 2, 1, 1, 1, 2, 7, 9, 0, 1, 0, 0x40, 0, 0, 0, 64, 0, 0, 1},
         defaults},
        {"version 5 is unknown", std::vector<UInt8>(24, 5), defaults},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // For the empty case the vector's pointer may be null, so the reader has to look at the
        // length before it touches a byte.
        SLAMEAudioCodecSettings read(CData(c.mBytes.data(), UInt32(c.mBytes.size())));
        EXPECT_TRUE(read == c.mExpected);
    }
}

// Pins the written layout byte by byte: version, five flags, method, stereo mode, quality, three
// zero bytes, then the bit rate, minimum and maximum with the highest byte first. The maximum of
// 320 ends as 0, 0, 1, 64, since 256 + 64 = 320.
TEST(LAMEAudioCodecSettings, WritesVersion4AndReadsItBack)
{
    SLAMEAudioCodecSettings settings;
    settings.mAllowSampleRateAdjustment = false;
    settings.mCopyrighted = true;
    settings.mOriginal = true;
    settings.mMethod = 1;
    settings.mStereoMode = 3;
    settings.mQuality = 2;
    settings.mBitRate = 192;
    // Four different bytes show the order in which they are written. It is no real bit rate, and
    // the record must keep it as it is: correcting values is the job of makeLegal().
    settings.mMinimumBitRate = 0x01020304;
    settings.mMaximumBitRate = 320;
    CData data = settings.getData();
    // The comparison below reads 24 bytes through a raw pointer, so a shorter record has to end
    // the test here.
    ASSERT_EQ(data.getLength(), 24u);
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    std::vector<UInt8> expected = {4, 0, 0, 1, 1, 0, 1, 3, 2, 0, 0, 0, 0, 0, 0, 192, 1, 2, 3, 4, 0, 0, 1, 64};
    EXPECT_EQ(std::vector<UInt8>(bytes, bytes + 24), expected);
    EXPECT_TRUE(SLAMEAudioCodecSettings(data) == settings);

    // A flag byte other than 1 is false.
    std::vector<UInt8> two(expected);
    two[3] = 2;
    EXPECT_FALSE(SLAMEAudioCodecSettings(CData(two.data(), 24)).mCopyrighted);
}

// A rate that MP3 lacks moves down to the next one it has, or to 8 kHz when there is none below.
// The bit rate and the maximum move up to the next allowed value and the minimum moves down, so
// the range is not narrowed unless the table ends: at 44.1 kHz, 144 becomes 160, 128 and 160.
// Values past either end take the end value, and a minimum or maximum of 0 stays 0, meaning none.
TEST(LAMEAudioCodec, CorrectsRatesAndBitRatesForMP3)
{
    struct SCase
    {
        const char* mName;
        Float32 mRate;
        UInt32 mBitRate, mMinimum, mMaximum;
        Float32 mExpectedRate;
        UInt32 mExpectedBitRate, mExpectedMinimum, mExpectedMaximum;
    } cases[] = {
        {"96 kHz becomes 48 kHz", 96000, 128, 0, 0, 48000, 128, 0, 0},
        {"11.025 kHz stays", 11025, 128, 0, 0, 11025, 128, 0, 0},
        {"10 kHz becomes 8 kHz", 10000, 64, 0, 0, 8000, 64, 0, 0},
        {"a reserved rate code becomes 8 kHz", -1, 64, 0, 0, 8000, 64, 0, 0},
        {"44.1 kHz: 144 up, minimum 144 down", 44100, 144, 144, 144, 44100, 160, 128, 160},
        {"44.1 kHz: below 32 up to 32", 44100, 8, 16, 24, 44100, 32, 32, 32},
        {"44.1 kHz: no minimum stays none", 44100, 128, 0, 0, 44100, 128, 0, 0},
        {"22.05 kHz: 320 becomes 160", 22050, 320, 192, 256, 22050, 160, 160, 160},
        {"45 kHz moves down to 44.1 kHz", 45000, 144, 0, 0, 44100, 160, 0, 0},
        {"the unchanged rate keeps 8 kbit/s", 0, 8, 0, 0, 0, 8, 0, 0},
    };
    // The registry gets its codecs from this call. Each test that uses the registry makes it, as
    // it may be run alone or in another order.
    startupMediaLayer();
    std::unique_ptr<CAudioCodecEncodingSettings> encodingSettings =
        CAudioCodecRegistry::createEncodingSettings(CLAMEAudioCodec::kCodecID);
    ASSERT_TRUE(encodingSettings);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SLAMEAudioCodecSettings settings;
        settings.mBitRate = c.mBitRate;
        settings.mMinimumBitRate = c.mMinimum;
        settings.mMaximumBitRate = c.mMaximum;
        CAudioTrackMediaInfo track(nullptr);
        track.setSampleRate(c.mRate);
        // Both ways the settings pass through the track as bytes. makeLegal() has to read the
        // record, correct it and store it again, and the test parses what it finds there
        // afterwards.
        track.setCodecSettings(settings.getData());
        encodingSettings->makeLegal(track);
        EXPECT_EQ(track.getSampleRate(), c.mExpectedRate);
        SLAMEAudioCodecSettings corrected(track.getCodecSettings());
        EXPECT_EQ(corrected.mBitRate, c.mExpectedBitRate);
        EXPECT_EQ(corrected.mMinimumBitRate, c.mExpectedMinimum);
        EXPECT_EQ(corrected.mMaximumBitRate, c.mExpectedMaximum);
    }
}

TEST(LAMEAudioCodec, OffersTheBitRatesOfTheRate)
{
    // Gives the menu for a rate in kbit/s and checks each label on the way: 128000 bits per second
    // must read "128 kbps". Only the sample rate of the track is set, so the menu can depend on
    // nothing else here.
    auto kbps = [](Float32 rate) {
        CAudioTrackMediaInfo track(nullptr);
        track.setSampleRate(rate);
        std::vector<UInt32> values;
        TPtrArray<const CMediaInfoBitrateInfo*> items = CLAMEAudioCodec::getBitRateMenuItems(track);
        for (UInt32 index = 0; index < items.getCount(); index++) {
            EXPECT_EQ(items[index]->mLabel,
                      CString(std::to_string(items[index]->mBitsPerSecond / 1000) + " kbps"));
            values.push_back(items[index]->mBitsPerSecond / 1000);
        }
        return values;
    };
    // Rate 0 stands for the unchanged rate, which is not known yet, so the menu joins both lists
    // below: the 14 values of the high rates plus 8, 16, 24 and 144.
    EXPECT_EQ(kbps(0), (std::vector<UInt32>{8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192,
                                            224, 256, 320}));
    // The menu and makeLegal() have to agree. 144 is missing from this list, which is why the
    // correction test expects it to become 160 at 44.1 kHz.
    for (Float32 rate : {32000.0f, 44100.0f, 48000.0f})
        EXPECT_EQ(kbps(rate),
                  (std::vector<UInt32>{32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}));
    for (Float32 rate : {8000.0f, 22050.0f, 24000.0f})
        EXPECT_EQ(kbps(rate),
                  (std::vector<UInt32>{8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}));
}

TEST(LAMEAudioCodec, RegistersAsAnEncodeOnlyCodecWithItsChoices)
{
    startupMediaLayer();
    EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID('LAME'), CString("L.A.M.E. (Mono, Stereo)"));
    // No decoder is registered under this ID, and asking for one must give null.
    EXPECT_FALSE(CAudioCodecRegistry::createDecoder('LAME'));
    EXPECT_TRUE(CAudioCodecRegistry::createEncoder('LAME'));
    EXPECT_EQ(getErrorDescription(kLAMECantStartError), CString("Can't Start LAME Error"));
    EXPECT_EQ(getErrorDescription(kLAMEBufferTooSmallError), CString("Buffer Too Small Error"));
    EXPECT_EQ(getErrorDescription(kLAMEMallocError), CString("LAME malloc Error"));
    EXPECT_EQ(getErrorDescription(kLAMEPsychoacousticsError), CString("LAME Psychoacoustics Error"));

    std::unique_ptr<CAudioCodecEncodingSettings> settings =
        CAudioCodecRegistry::createEncodingSettings('LAME');
    ASSERT_TRUE(settings);
    // Compares the address of the hook only; no window is opened.
    EXPECT_EQ(settings->mShowSettingsProc, &CSettingsWindowHooks::showLAMESettings);
    EXPECT_TRUE(settings->mAllowUnchangedSampleRate);
    EXPECT_FALSE(settings->mAllowOtherSampleRate);
    EXPECT_FALSE(settings->mAllowPullUpPullDownSampleRates);
    EXPECT_FALSE(settings->mAllowHighSampleRates);
    EXPECT_FALSE(settings->mAllowUnchangedBits);
    EXPECT_TRUE(settings->mAllowUnchangedChannels);
    std::vector<Float32> rates;
    for (UInt32 index = 0; index < settings->getSampleRateCount(); index++)
        rates.push_back(settings->getSampleRateAtIndex(index));
    EXPECT_EQ(rates, (std::vector<Float32>{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}));
    ASSERT_EQ(settings->getBitsCount(), 1u);
    CString bitsName;
    // The list needs one entry, and it is 32 under the name "n/a". The PCM the codec asks for is
    // 16-bit all the same, as the next test checks.
    EXPECT_EQ(settings->getBitsAtIndex(0, &bitsName), 32u);
    EXPECT_EQ(bitsName, CString("n/a"));
    ASSERT_EQ(settings->getChannelMapCount(), 2u);
    EXPECT_EQ(settings->getChannelMapAtIndex(0), 1u);
    EXPECT_EQ(settings->getChannelMapAtIndex(1), 2u);
}

TEST(LAMEAudioCodec, AcceptsMonoAndStereo16BitPCMOnly)
{
    CLAMEAudioCodec codec;
    for (UInt16 channels : {1, 2, 6}) {
        SCOPED_TRACE(channels);
        CAudioTrackMediaInfo track(nullptr);
        track.setChannelMap(channels);
        track.setSampleRate(32000);
        TPtrArray<CAudioTrackMediaInfo*> formats = codec.getEncodingAudioTrackMediaInfos(track);
        if (channels == 6) {
            // A channel count the encoder can't take gives an empty list, not an error, so callers
            // must check the count before they use the first entry.
            EXPECT_EQ(formats.getCount(), 0u);
            continue;
        }
        ASSERT_EQ(formats.getCount(), 1u);
        EXPECT_EQ(formats[0]->getCodecTypeID(), UInt32(CAudioTrackMediaInfo::kCodecTypeIntegerPCM));
        EXPECT_EQ(formats[0]->getBits(), 16u);
        EXPECT_EQ(formats[0]->getChannelMap(), channels);
        EXPECT_EQ(formats[0]->getSampleRate(), 32000.0f);
    }
}

// The set-up calls come in the library's required order, and only those the settings ask for.
TEST(LAMEAudioCodec, SetsTheLibraryUpAsTheSettingsSay)
{
    // The expected calls are compared as a whole list, so one that is missing, extra or out of
    // place fails the case.
    struct SCase
    {
        const char* mName;
        SLAMEAudioCodecSettings mSettings;
        UInt16 mChannels;
        std::vector<std::string> mExpected;
    };
    // The constant method makes no VBR call at all. The setting's stereo mode 3 becomes the
    // library's mode(1), so the two numberings differ and can't be passed straight through.
    SLAMEAudioCodecSettings cbr;
    cbr.mMethod = 0;
    cbr.mStereoMode = 3;
    cbr.mQuality = 9;
    cbr.mStrictISOCompliance = true;
    // The average method becomes VBR(3) and sends its bit rate twice, as brate and as VBR_mean.
    // Stereo mode 4 makes no mode call. Turning the rate adjustment off is what adds
    // out_samplerate with the input rate.
    SLAMEAudioCodecSettings abr;
    abr.mMethod = 1;
    abr.mStereoMode = 4;
    abr.mBitRate = 160;
    abr.mMinimumBitRate = 64;
    abr.mMaximumBitRate = 256;
    abr.mMinimumStrictlyEnforced = true;
    abr.mAllowSampleRateAdjustment = false;
    abr.mCopyrighted = true;
    // Method 5 must give the same VBR(2) as method 2 in the case after it.
    SLAMEAudioCodecSettings vbr5;
    vbr5.mMethod = 5;
    vbr5.mStereoMode = 1;
    // A minimum and maximum left from the average method, which the window shows disabled.
    SLAMEAudioCodecSettings vbrWithLimits;
    vbrWithLimits.mMethod = 2;
    vbrWithLimits.mMinimumBitRate = 256;
    vbrWithLimits.mMaximumBitRate = 320;
    vbrWithLimits.mMinimumStrictlyEnforced = true;
    SCase cases[] = {
        {"constant bit rate, joint stereo",
         cbr,
         2,
         {"init", "in_samplerate(44100)", "num_channels(2)", "quality(9)", "mode(1)", "errorf(0)",
          "debugf(0)", "msgf(0)", "brate(128)", "copyright(0)", "original(0)", "strict_ISO(1)", "init_params",
          "nogap_total(10)", "nogap_currentindex(5)", "print_config"}},
        {"average bit rate, the library's stereo mode, pinned rate",
         abr,
         2,
         {"init",
          "in_samplerate(44100)",
          "num_channels(2)",
          "quality(5)",
          "errorf(0)",
          "debugf(0)",
          "msgf(0)",
          "brate(160)",
          "copyright(1)",
          "original(0)",
          "strict_ISO(0)",
          "VBR(3)",
          "VBR_q(5)",
          "VBR_mean(160)",
          "VBR_min(64)",
          "VBR_hard_min(1)",
          "VBR_max(256)",
          "out_samplerate(44100)",
          "init_params",
          "nogap_total(10)",
          "nogap_currentindex(5)",
          "print_config"}},
        {"method 5 is variable bit rate, mono",
         vbr5,
         1,
         {"init", "in_samplerate(44100)", "num_channels(1)", "quality(5)", "mode(3)", "errorf(0)",
          "debugf(0)", "msgf(0)", "brate(128)", "copyright(0)", "original(0)", "strict_ISO(0)", "VBR(2)",
          "VBR_q(5)", "init_params", "nogap_total(10)", "nogap_currentindex(5)", "print_config"}},
        {"variable bit rate leaves the average's minimum and maximum out",
         vbrWithLimits,
         2,
         {"init", "in_samplerate(44100)", "num_channels(2)", "quality(5)", "mode(4)", "errorf(0)",
          "debugf(0)", "msgf(0)", "brate(128)", "copyright(0)", "original(0)", "strict_ISO(0)", "VBR(2)",
          "VBR_q(5)", "init_params", "nogap_total(10)", "nogap_currentindex(5)", "print_config"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        SFakeEncoder encoder(c.mSettings, c.mChannels);
        // Set-up waits for the first encode, so one buffer has to go through before there is
        // anything to compare. Its length doesn't matter.
        EXPECT_EQ(encoder.encode(100), kNoError);
        EXPECT_EQ(sSetUpCalls(SFakeLAME::sCalls), c.mExpected);
        // The set-up runs once.
        EXPECT_EQ(encoder.encode(100), kNoError);
        // Counted over the full log, which by now holds the calls of both buffers.
        EXPECT_EQ(std::count(SFakeLAME::sCalls.begin(), SFakeLAME::sCalls.end(), "init"), 1);
    }
}

// The size is frames * 5 / 4 + 7200, counted in frames whatever the channel count. 4096 frames
// give 5120 + 7200 = 12320 bytes.
TEST(LAMEAudioCodec, EncodesIntoABufferOfTheWorstCaseSize)
{
    SFakeEncoder encoder(SLAMEAudioCodecSettings(), 2);
    SFakeLAME::sEncodeResult = 1000;
    EXPECT_EQ(encoder.encode(4096), kNoError);
    EXPECT_EQ(encoder.mCodec.getOutputBufferSize(), 12320u);
    EXPECT_EQ(SFakeLAME::sOutputSizes, (std::vector<int>{12320}));
    EXPECT_EQ(SFakeLAME::sCalls.back(), "encode_buffer_interleaved(4096)");
    // Only the bytes the library reports are written, not the whole 12320-byte buffer.
    EXPECT_EQ(encoder.mStream.mBytes.size(), 1000u);
    // A smaller buffer reuses it; a larger one grows it.
    EXPECT_EQ(encoder.encode(100), kNoError);
    // 100 frames would need just 7325 bytes, so the buffer stays at 12320. 8192 frames need 10240
    // + 7200 = 17440 and make it grow.
    EXPECT_EQ(encoder.encode(8192), kNoError);
    EXPECT_EQ(SFakeLAME::sOutputSizes, (std::vector<int>{12320, 12320, 8192 * 5 / 4 + 7200}));

    // Mono hands the samples as both channels.
    SFakeEncoder mono(SLAMEAudioCodecSettings(), 1);
    // Building this encoder cleared the shared log and set the encode result back to 0, so the
    // last call is its own, and a buffer that yields no bytes yet counts as success.
    EXPECT_EQ(mono.encode(576), kNoError);
    EXPECT_EQ(SFakeLAME::sCalls.back(), "encode_buffer(576)");
}

TEST(LAMEAudioCodec, RefusesTracksOfMoreThanTwoChannels)
{
    SFakeEncoder encoder(SLAMEAudioCodecSettings(), 6);
    // The refusal comes before the library is started: the log stays empty, without even an init,
    // and nothing reaches the stream.
    EXPECT_EQ(encoder.encode(100), kParamError);
    EXPECT_TRUE(SFakeLAME::sCalls.empty());
    EXPECT_TRUE(encoder.mStream.mBytes.empty());
}

// The library's failures, while encoding and while flushing, each as its own code.
TEST(LAMEAudioCodec, MapsTheLibrarysFailures)
{
    // The three codes the codec knows each get their own error. Any other negative result is
    // expected to end as the assertion error, with -4 as the example.
    struct SCase
    {
        int mResult;
        ResultCode mExpected;
    } cases[] = {
        {-1, kLAMEBufferTooSmallError},
        {-2, kLAMEMallocError},
        {-3, kLAMEPsychoacousticsError},
        {-4, kAssertFailedError},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mResult);
        SFakeEncoder encoding(SLAMEAudioCodecSettings(), 2);
        SFakeLAME::sEncodeResult = c.mResult;
        EXPECT_EQ(encoding.encode(100), c.mExpected);

        // Building the second encoder sets the encode result back to 0. Its encode therefore
        // succeeds, and the failure can come from the flush alone.
        SFakeEncoder flushing(SLAMEAudioCodecSettings(), 2);
        EXPECT_EQ(flushing.encode(100), kNoError);
        SFakeLAME::sFlushResult = c.mResult;
        CTimeInfo duration;
        EXPECT_EQ(flushing.mCodec.finish(&duration), c.mExpected);
        // The flush failed, so neither flushed bytes nor the tag frame may have been written.
        EXPECT_TRUE(flushing.mStream.mBytes.empty());
    }
}

// Every method ends with the tag frame written over the placeholder the stream began with.
TEST(LAMEAudioCodec, FinishesWithTheTagFrameAtTheStart)
{
    for (UInt32 method : {0u, 1u, 2u}) {
        SCOPED_TRACE(method);
        SLAMEAudioCodecSettings settings;
        settings.mMethod = method;
        SFakeEncoder encoder(settings, 2);
        // Has to exceed the 417 bytes of the tag frame, so that some encoded bytes remain behind
        // it to be checked.
        SFakeLAME::sEncodeResult = 1000;
        EXPECT_EQ(encoder.encode(1152), kNoError);
        SFakeLAME::sFlushResult = 300;
        CTimeInfo duration;
        EXPECT_EQ(encoder.mCodec.finish(&duration), kNoError);
        const std::vector<UInt8>& bytes = encoder.mStream.mBytes;
        // 1000 encoded and 300 flushed bytes. The tag frame overwrites the first 417 and adds no
        // length, which leaves 583 encoded bytes after it.
        ASSERT_EQ(bytes.size(), 1300u);
        EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 417, 0xEF), 417);
        EXPECT_EQ(std::count(bytes.begin() + 417, bytes.begin() + 1000, 0xAB), 1000 - 417);
        EXPECT_EQ(std::count(bytes.begin() + 1000, bytes.end(), 0xCD), 300);
        std::vector<std::string> tail(SFakeLAME::sCalls.end() - 3, SFakeLAME::sCalls.end());
        // The flush is offered the buffer sized for the encode: 1152 * 5 / 4 + 7200 = 8640. The
        // tag frame is fetched after the flush, when the last frames are known, and before close,
        // which ends the handle.
        EXPECT_EQ(tail, (std::vector<std::string>{"encode_flush(8640)", "lametag_frame", "close"}));
        // The encoder leaves the duration to the file.
        EXPECT_EQ(duration.getSampleCount(), 0);
    }
}
