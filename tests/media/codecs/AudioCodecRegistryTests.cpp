/*
 * Checks how the audio codec registry stores registrations and answers for an ID with names,
 * decoders, encoders and settings records. The registry is shared by the whole process and nothing
 * here removes an entry, so what one test registers stays for those that follow. Tests therefore
 * use IDs of their own and compare against lists and counts taken just before a step. Small test
 * codecs carry a letter naming the procedure that made them, which shows whose registration
 * answered. The library's name lookup is also tried, after being connected to the registry.
 */
#include "media/codecs/CAudioCodecRegistry.h"

#include "library/MediaFormatServices.h"
#include "media/MediaFormatServicesInstall.h"
#include "media/MediaStartup.h"
#include "media/codecs/CUncompressedAudioCodec.h"

#include "../../LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Codecs told apart by the procedure that made them.
class CTestCodec : public CAudioCodec
{
public:
    // The letter is the codec's whole content. It overrides nothing, so these objects are for
    // identifying, not for coding.
    explicit CTestCodec(char maker) : mMaker(maker) {}
    char mMaker;
};

// Ignores the ID it is given, so a result of 'A' tells which registration was used and nothing
// about the ID passed on.
CAudioCodec* sCreateA(UInt32)
{
    return new CTestCodec('A');
}
CAudioCodec* sCreateB(UInt32)
{
    return new CTestCodec('B');
}

// Never reset, so a test must note the value first and check the difference.
int sStartupCount = 0;
void sCountStartup()
{
    sStartupCount++;
}

// Leaves two visible traces, one bits entry and one flag, so a test can tell whether this
// procedure filled in a record.
void sSetUpSixteenBits(CAudioCodecEncodingSettings& settings)
{
    settings.addBits(16);
    settings.mAllowOtherSampleRate = true;
}

char sMakerOf(const std::unique_ptr<CAudioCodec>& codec)
{
    // The cast gives null both for an empty pointer and for a codec of another class, so '-' means
    // "not one of ours" in either case.
    auto* testCodec = dynamic_cast<CTestCodec*>(codec.get());
    return (testCodec != nullptr) ? testCodec->mMaker : '-';
}

// Every test sees the registry as the start-up list leaves it, and registers only IDs of its own.
class AudioCodecRegistry : public testing::Test
{
protected:
    // Runs before each test, so in one process it is called again on a registry that already holds
    // the IDs of earlier tests.
    void SetUp() override { startupMediaLayer(); }
};

} // namespace

TEST_F(AudioCodecRegistry, NamesStandAsRegistered)
{
    struct SCase
    {
        UInt32 mCodecID;
        const char* mDecoderName;
        const char* mEncoderName;
    };
    // Decoder and encoder names are looked up separately. 'fPCM' can be decoded under the name
    // "None" but has no encoder, so its encoder name is the unknown one.
    const SCase cases[] = {
        {'NONE', "None", "None"},
        {'fl32', "32-bit Floating Point", "32-bit Floating Point"},
        {'fPCM', "None", "Unknown Audio Codec"},
        {'zzzz', "Unknown Audio Codec", "Unknown Audio Codec"},
        // Decoder only.
        {'QDM2', "QDesign Music 2", "Unknown Audio Codec"},
    };
    CLogCapture log;
    for (const SCase& c : cases) {
        EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID(c.mCodecID), CString(c.mDecoderName))
            << CString::forOSType(c.mCodecID).getUTF8String();
        EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID(c.mCodecID), CString(c.mEncoderName))
            << CString::forOSType(c.mCodecID).getUTF8String();
    }
}

TEST_F(AudioCodecRegistry, AnUnknownIDIsAPlainLogLine)
{
    struct SCase
    {
        UInt32 mCodecID;
        const char* mQuoted;
    };
    // The ID is quoted as text without its unprintable bytes: 0x6D and 0x73 are "ms", and the
    // trailing 0 or 1 disappears, so two different IDs can log the same line. Bytes above 0x7F are
    // shown as Mac Roman characters, 0xB5 as µ and 0xFF as ˇ.
    const SCase cases[] = {
        {'LAME', "'LAME'"}, {0x6D730000, "'ms'"}, {0x6D730001, "'ms'"}, {0xB5FF0000, "'µˇ'"}};
    for (const SCase& c : cases) {
        // A fresh capture for each case keeps the text of one lookup from satisfying the check of
        // the next.
        CLogCapture log;
        EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID(c.mCodecID), CString("Unknown Audio Codec"));
        std::string text = log.take();
        // The closing newline is part of the search, so nothing may follow the quoted ID on its
        // line.
        EXPECT_NE(text.find(std::string("CAudioCodecRegistry - Unknown codecID: ") + c.mQuoted + "\n"),
                  std::string::npos)
            << text;
        // A file of a codec this program lacks is no fault: no warning, which may raise an alert.
        EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
    }

    // A known name logs nothing.
    CLogCapture log;
    EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID('NONE'), CString("None"));
    EXPECT_EQ(log.take(), "");
}

TEST_F(AudioCodecRegistry, CreatesThePCMCodecs)
{
    for (UInt32 codecID : {UInt32('NONE'), UInt32('fl32'), UInt32('fPCM')}) {
        auto decoder = CAudioCodecRegistry::createDecoder(codecID);
        EXPECT_NE(dynamic_cast<CUncompressedAudioCodec*>(decoder.get()), nullptr);
    }
    // The temporary owner lives until the end of the whole expression, so the raw pointer is still
    // valid during the cast.
    EXPECT_NE(dynamic_cast<CUncompressedAudioCodec*>(CAudioCodecRegistry::createEncoder('fl32').get()),
              nullptr);
    // Neither a decoder-only ID nor an unknown one is an error: the answer is a null pointer,
    // which callers must check for.
    EXPECT_EQ(CAudioCodecRegistry::createEncoder('fPCM'), nullptr);
    EXPECT_EQ(CAudioCodecRegistry::createDecoder('zzzz'), nullptr);

    auto settings = CAudioCodecRegistry::createEncodingSettings('NONE');
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->mCodecID, UInt32('NONE'));
    EXPECT_EQ(settings->mName, CString("None"));
    // 'NONE' has a settings record although its lists are empty and its flags off, so an empty
    // record and a missing one mean different things.
    EXPECT_EQ(settings->getBitsCount() + settings->getChannelMapCount() + settings->getSampleRateCount(), 0u);
    EXPECT_FALSE(settings->mAllowUnchangedSampleRate || settings->mAllowOtherSampleRate ||
                 settings->mAllowPullUpPullDownSampleRates || settings->mAllowHighSampleRates ||
                 settings->mAllowUnchangedBits || settings->mAllowUnchangedChannels);
    EXPECT_EQ(settings->mShowSettingsProc, nullptr);
    EXPECT_EQ(CAudioCodecRegistry::createEncodingSettings('fl32')->mName, CString("32-bit Floating Point"));
    // No set-up, no record.
    EXPECT_EQ(CAudioCodecRegistry::createEncodingSettings('fPCM'), nullptr);
    EXPECT_EQ(CAudioCodecRegistry::createEncodingSettings('.mp3'), nullptr);
}

TEST_F(AudioCodecRegistry, RegisteringAnIDAgainChangesNothingButRunsTheStartup)
{
    std::vector<UInt32> before = CAudioCodecRegistry::getCodecIDs();
    int startups = sStartupCount;
    // Every argument differs from the existing registration, so any part that was taken over would
    // show in the checks below. The start-up procedure is the one argument that still has an
    // effect.
    CAudioCodecRegistry::registerCodec('NONE', CString("Other"), sCreateA, sCountStartup, sSetUpSixteenBits);
    EXPECT_EQ(sStartupCount, startups + 1);
    EXPECT_EQ(CAudioCodecRegistry::getCodecIDs(), before);
    EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID('NONE'), CString("None"));
    EXPECT_NE(dynamic_cast<CUncompressedAudioCodec*>(CAudioCodecRegistry::createDecoder('NONE').get()),
              nullptr);
    EXPECT_EQ(CAudioCodecRegistry::createEncodingSettings('NONE')->getBitsCount(), 0u);

    // The first record with an ID wins, whatever follows it.
    CAudioCodecRegistry::registerCodec('tsF1', CString("First"), sCreateA, nullptr, sSetUpSixteenBits);
    // The second call brings no set-up procedure, yet the settings below still have their one
    // entry, because the first record is kept whole.
    CAudioCodecRegistry::registerCodec('tsF1', CString("Second"), sCreateB, sCountStartup, nullptr);
    EXPECT_EQ(sMakerOf(CAudioCodecRegistry::createDecoder('tsF1')), 'A');
    // registerCodec takes a single creation procedure and uses it for decoding and encoding alike.
    EXPECT_EQ(sMakerOf(CAudioCodecRegistry::createEncoder('tsF1')), 'A');
    EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID('tsF1'), CString("First"));
    auto settings = CAudioCodecRegistry::createEncodingSettings('tsF1');
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->getBitsCount(), 1u);
    EXPECT_TRUE(settings->mAllowOtherSampleRate);
    // Two in total: one from repeating 'NONE' and one from the refused second 'tsF1'. The first
    // 'tsF1' had no start-up procedure to run.
    EXPECT_EQ(sStartupCount, startups + 2);
}

TEST_F(AudioCodecRegistry, DecodersAndEncodersOfOneIDShareARecord)
{
    // An encoder joins the decoder's record.
    CAudioCodecRegistry::registerDecoder('tsD1', CString("Decoder"), sCreateA, nullptr);
    CAudioCodecRegistry::registerEncoder('tsD1', CString("Encoder"), sCreateB, sCountStartup,
                                         sSetUpSixteenBits);
    EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID('tsD1'), CString("Decoder"));
    EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID('tsD1'), CString("Encoder"));
    EXPECT_EQ(sMakerOf(CAudioCodecRegistry::createDecoder('tsD1')), 'A');
    EXPECT_EQ(sMakerOf(CAudioCodecRegistry::createEncoder('tsD1')), 'B');
    // Settings belong to encoding, so they carry the encoder's name even where the shared record
    // also has a decoder name.
    EXPECT_EQ(CAudioCodecRegistry::createEncodingSettings('tsD1')->mName, CString("Encoder"));

    // A decoder joins an encoder-only record, keeping its empty decoder name.
    CAudioCodecRegistry::registerEncoder('tsE1', CString("Encoder"), sCreateB, nullptr, nullptr);
    CAudioCodecRegistry::registerDecoder('tsE1', CString("Decoder"), sCreateA, nullptr);
    EXPECT_EQ(sMakerOf(CAudioCodecRegistry::createDecoder('tsE1')), 'A');
    // The name "Decoder" passed above is dropped, though its creation procedure is taken. The
    // result is an empty name, not the unknown one, because the ID now has a decoder.
    EXPECT_TRUE(CAudioCodecRegistry::getDecoderNameForID('tsE1').isEmpty());

    // A second decoder of an ID gets a record of its own behind the first, which keeps answering.
    std::vector<UInt32> before = CAudioCodecRegistry::getCodecIDs();
    CAudioCodecRegistry::registerDecoder('tsD1', CString("Later"), sCreateB, nullptr);
    std::vector<UInt32> after = CAudioCodecRegistry::getCodecIDs();
    // Unlike registerCodec, a repeated registerDecoder does lengthen the list, so the same ID can
    // appear in it more than once.
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back(), UInt32('tsD1'));
    EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID('tsD1'), CString("Decoder"));
    EXPECT_EQ(sMakerOf(CAudioCodecRegistry::createDecoder('tsD1')), 'A');

    // An encoder-only ID has no decoder name, a decoder-only one no encoder.
    CAudioCodecRegistry::registerEncoder('tsE2', CString("Only"), sCreateB, nullptr, nullptr);
    // The lookup below logs the ID as unknown, since a record without a decoder counts as no match
    // for decoder names.
    CLogCapture log;
    EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID('tsE2'), CString("Unknown Audio Codec"));
    EXPECT_EQ(CAudioCodecRegistry::createDecoder('tsE2'), nullptr);
    EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID('tsE2'), CString("Only"));
}

TEST_F(AudioCodecRegistry, SuppliesTheLibrarysDecoderNames)
{
    // Must come before the lookups, which go through the library's own interface and reach the
    // registry by way of what is installed here.
    installMediaFormatServices();
    EXPECT_EQ(CMediaFormatServices::getAudioDecoderNameForID('fl32'), CString("32-bit Floating Point"));
    EXPECT_EQ(CMediaFormatServices::getAudioDecoderNameForID('fPCM'), CString("None"));
    CLogCapture log;
    EXPECT_EQ(CMediaFormatServices::getAudioDecoderNameForID('zzzz'), CString("Unknown Audio Codec"));
    // The installed services are process-wide, so they are taken out again to keep them from
    // reaching later tests.
    CMediaFormatServices::resetForTesting();
}
