// The chain builder: connecting two units by their formats or through a converter, its failure lines,
// the processing bits, rate and channels of a chain, and the writer made for no sets.
#include "../../PreferencesTestSupport.h"
#include "../converter/ConverterTestSupport.h"

#include "library/CFileMediaInfo.h"
#include "library/CMultiFileMediaInfo.h"
#include "processing/chain/CProcessingServices.h"
#include "processing/converter/CConverterAudioMPU.h"
#include "processing/units/CFileWriterFileInfo.h"
#include "toolbox/CPreferences.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace convertertest;
using namespace mputest;

namespace {

constexpr UInt32 kFloatPCM = CAudioTrackMediaInfo::kCodecTypeFloatPCM;
constexpr UInt32 kIntegerPCM = CAudioTrackMediaInfo::kCodecTypeIntegerPCM;
constexpr UInt16 kAnyChannels = CAudioTrackMediaInfo::kChannelMapAny;
constexpr Float32 kAnyRate = CAudioTrackMediaInfo::kSampleRateAny;
// The cases below use this rate for a unit that has a preferred rate of its own, 96000 or 22050.
constexpr Float32 kAskRate = CAudioTrackMediaInfo::kSampleRateAnyOther;

struct SFormat
{
    UInt32 mCodec;
    UInt8 mBits;
    Float32 mRate;
    UInt16 mChannels;
    // The default lets cases leave interleaving out; only the case about interleaving names it.
    bool mInterleaved = true;
};

// A unit with one input and one output that offers and accepts the formats it is given and prefers a
// rate. It reads nothing.
class CFormatsMPU : public CAudioMPU
{
public:
    CFormatsMPU(const std::vector<SFormat>& outs, const std::vector<SFormat>& ins, Float32 preferredRate)
        : CAudioMPU(1, 1), mPreferredRate(preferredRate)
    {
        for (const SFormat& f : outs)
            mOuts.push_back(sMake(f));
        for (const SFormat& f : ins)
            mIns.push_back(sMake(f));
    }
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 /*track*/) override
    {
        // The array points into formats this unit owns. They are made in the constructor and not
        // replaced later, so the pointers hold as long as the unit does.
        return sArray(mOuts);
    }
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 /*track*/) override
    {
        return sArray(mIns);
    }
    Float32 getPreferredSampleRate(UInt32 /*track*/) override { return mPreferredRate; }

private:
    static std::unique_ptr<CAudioTrackMediaInfo> sMake(const SFormat& f)
    {
        auto format = std::make_unique<CAudioTrackMediaInfo>(nullptr);
        sSetFormat(*format, f.mCodec, f.mBits, f.mRate, f.mChannels, f.mInterleaved);
        return format;
    }
    static TPtrArray<CAudioTrackMediaInfo*>
    sArray(const std::vector<std::unique_ptr<CAudioTrackMediaInfo>>& v)
    {
        TPtrArray<CAudioTrackMediaInfo*> array;
        for (const auto& format : v)
            array.add(format.get());
        return array;
    }

    std::vector<std::unique_ptr<CAudioTrackMediaInfo>> mOuts;
    std::vector<std::unique_ptr<CAudioTrackMediaInfo>> mIns;
    Float32 mPreferredRate;
};

// What a side must be set to after connecting. Interleaving is not part of it, so the interleaving
// case expects equal values on both sides and is told apart by mDirect alone.
struct SConnected
{
    UInt32 mCodec;
    UInt8 mBits;
    Float32 mRate;
    UInt16 mChannels;
};

} // namespace

// Each case connects a source offering formats to a destination accepting formats with the arguments
// bits 24, channel map 2 and default rate 44100 (rate arguments as given). A direct connection sets one
// format on both sides; a converter leaves each side its own.
TEST(ProcessingServices, ConnectAudioMPUsNegotiatesOrInsertsAConverter)
{
    struct SCase
    {
        const char* mName;
        std::vector<SFormat> mOffered;
        // A preference counts only below the default rate: 96000 against a default of 44100
        // connects at 44100, while 22050 stays 22050.
        Float32 mSourcePreferred;
        std::vector<SFormat> mAccepted;
        Float32 mDestinationPreferred;
        // A rate argument of 0 leaves the choice to the formats and the default rate. Given 44100
        // and 96000, two sides that accept any rate are set to different rates, and a converter
        // has to bridge them.
        Float32 mSourceRate;
        Float32 mDestinationRate;
        // True when the destination must read the source itself, false when a converter must stand
        // between them.
        bool mDirect;
        SConnected mSourceOut;
        // In a direct case this equals mSourceOut. With a converter it may differ: a 16-bit 48000
        // source keeps its format while the destination gets 32-bit float at 44100.
        SConnected mDestinationIn;
    } cases[] = {
        {"float any rate on both sides takes the default rate",
         {{kFloatPCM, 32, kAnyRate, 2}},
         kAnyRate,
         {{kFloatPCM, 32, kAnyRate, 2}},
         kAnyRate,
         0,
         0,
         true,
         {kFloatPCM, 32, 44100, 2},
         {kFloatPCM, 32, 44100, 2}},
        {"16-bit integer into float only: a converter, the reader keeps the file's format",
         {{kIntegerPCM, 16, 48000, 2}},
         kAnyRate,
         {{kFloatPCM, 32, kAnyRate, kAnyChannels}},
         kAnyRate,
         0,
         0,
         false,
         {kIntegerPCM, 16, 48000, 2},
         {kFloatPCM, 32, 44100, 2}},
        {"a unit preferring more than the default connects at the default",
         {{kFloatPCM, 32, kAskRate, 2}},
         96000,
         {{kFloatPCM, 32, kAnyRate, 2}},
         kAnyRate,
         0,
         0,
         true,
         {kFloatPCM, 32, 44100, 2},
         {kFloatPCM, 32, 44100, 2}},
        {"a unit preferring less than the default keeps its rate",
         {{kFloatPCM, 32, kAnyRate, 2}},
         kAnyRate,
         {{kFloatPCM, 32, kAskRate, 2}},
         22050,
         22050,
         0,
         true,
         {kFloatPCM, 32, 22050, 2},
         {kFloatPCM, 32, 22050, 2}},
        {"the first passing pair wins, in the source's order",
         {{kIntegerPCM, 24, 44100, 2}, {kFloatPCM, 32, 44100, 2}},
         kAnyRate,
         {{kFloatPCM, 32, kAnyRate, 2}, {kIntegerPCM, 24, kAnyRate, 2}},
         kAnyRate,
         0,
         0,
         true,
         {kIntegerPCM, 24, 44100, 2},
         {kIntegerPCM, 24, 44100, 2}},
        {"any bits on both sides take the bits argument",
         {{kIntegerPCM, 255, 44100, 2}},
         kAnyRate,
         {{kIntegerPCM, 255, 44100, 2}},
         kAnyRate,
         0,
         0,
         true,
         {kIntegerPCM, 24, 44100, 2},
         {kIntegerPCM, 24, 44100, 2}},
        {"any channels take the channel-map argument",
         {{kFloatPCM, 32, 44100, kAnyChannels}},
         kAnyRate,
         {{kFloatPCM, 32, 44100, kAnyChannels}},
         kAnyRate,
         0,
         0,
         true,
         {kFloatPCM, 32, 44100, 2},
         {kFloatPCM, 32, 44100, 2}},
        {"different fixed rates need a converter",
         {{kFloatPCM, 32, 44100, 2}},
         kAnyRate,
         {{kFloatPCM, 32, 48000, 2}},
         kAnyRate,
         0,
         0,
         false,
         {kFloatPCM, 32, 44100, 2},
         {kFloatPCM, 32, 48000, 2}},
        {"rate arguments that differ need a converter",
         {{kFloatPCM, 32, kAnyRate, 1}},
         kAnyRate,
         {{kFloatPCM, 32, kAnyRate, 2}},
         kAnyRate,
         44100,
         96000,
         false,
         {kFloatPCM, 32, 44100, 1},
         {kFloatPCM, 32, 96000, 2}},
        {"interleaving must agree for two channels",
         {{kFloatPCM, 32, 44100, 2, true}},
         kAnyRate,
         {{kFloatPCM, 32, 44100, 2, false}},
         kAnyRate,
         0,
         0,
         false,
         {kFloatPCM, 32, 44100, 2},
         {kFloatPCM, 32, 44100, 2}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Made with new and not deleted here, because a successful connection hands the source
        // over to the side that reads it.
        auto* source = new CFormatsMPU(c.mOffered, {}, c.mSourcePreferred);
        // Being a local, the destination ends with each pass of the loop and takes the chain of
        // that case with it.
        CFormatsMPU destination({}, c.mAccepted, c.mDestinationPreferred);
        ASSERT_EQ(CProcessingServices::connectAudioMPUs(source, 0, &destination, 0, 24, 2, 44100,
                                                        c.mSourceRate, c.mDestinationRate),
                  0);
        CMPU* connected = destination.getAudioTrackInSource(0).mSourceUnit;
        if (c.mDirect) {
            EXPECT_EQ(connected, source);
        } else {
            // The cast fails for a null pointer as well as for a unit of another type, so the
            // source connected directly by mistake is caught here. The assertion guards the call
            // through the pointer below.
            auto* converter = dynamic_cast<CConverterAudioMPU*>(connected);
            ASSERT_NE(converter, nullptr);
            // The converter reads the source.
            EXPECT_TRUE(converter->getAudioTrackInFormats(0)[0]->isEqual(*source->getAudioTrackOutFormat(0)));
        }
        // Both sides are checked the same way; the pairs hold pointers to the units' current
        // formats, read after the connection set them.
        for (auto [format, expected] : {std::pair{source->getAudioTrackOutFormat(0), c.mSourceOut},
                                        std::pair{destination.getAudioTrackInFormat(0), c.mDestinationIn}}) {
            EXPECT_EQ(format->getCodecTypeID(), expected.mCodec);
            EXPECT_EQ(format->getBits(), expected.mBits);
            EXPECT_EQ(format->getSampleRate(), expected.mRate);
            EXPECT_EQ(format->getChannels(), expected.mChannels);
        }
        // The destination releases what it reads from; the source goes with it (or with the converter).
    }
}

// A converter inserted by the chain builder converts: 16-bit stereo at 48 kHz read as float at 44.1 kHz.
TEST(ProcessingServices, AnInsertedConverterConvertsTheSamples)
{
    CAudioTrackMediaInfo file(nullptr);
    sSetFormat(file, kIntegerPCM, 16, 48000, 2);
    // 4800 stereo frames are a tenth of a second at 48 kHz. The constant 16384 is half of 16-bit
    // full scale, 16384 / 32768 = 0.5.
    std::vector<SInt16> in(2 * 4800, 16384);
    auto* source = new CBytesSourceMPU(file, sBytesOf(in), {1000});
    // The input accepts any rate and any channels, so the default rate 44100 and the channel map 2
    // from the call decide what the converter must deliver.
    CFormatsMPU destination({}, {{kFloatPCM, 32, kAnyRate, kAnyChannels}}, kAnyRate);
    ASSERT_EQ(CProcessingServices::connectAudioMPUs(source, 0, &destination, 0, 24, 2, 44100, 0, 0), 0);
    // CFormatsMPU reads nothing itself, so the test pulls straight from the unit that was
    // connected to its input, which is the converter.
    SReadOut out = sReadToEnd(*destination.getAudioTrackInSource(0).mSourceUnit, 1, 16384);
    EXPECT_EQ(out.mEnd, kEndOfDataError);
    // 4800 × 44100 / 48000 = 4410: no frame may be lost or added at the end of the data.
    EXPECT_EQ(out.mFrames, 4410u);
    std::vector<Float32> samples = sValuesOf<Float32>(out.mBuffers[0]);
    // The samples are interleaved stereo, 8820 values in all, so index 4410 is the left sample of
    // frame 2205. The middle is far from both ends, where a rate converter's filter may still be
    // settling.
    EXPECT_NEAR(samples[4410], 0.5f, 1e-4);
}

// When no converter can be made for the two formats: the error, then the three lines naming them.
TEST(ProcessingServices, AFailedConnectionLogsBothFormats)
{
    auto* source = new CFormatsMPU({{kIntegerPCM, 16, 44100, 2}}, {}, kAnyRate);
    // Rate, channels and codec agree with the source; only 12 bits against 16 rules out a direct
    // connection, and the converter is refused for that format too.
    CFormatsMPU destination({}, {{kIntegerPCM, 12, 44100, 2}}, kAnyRate);
    CLogCapture capture;
    ResultCode result = CProcessingServices::connectAudioMPUs(source, 0, &destination, 0, 24, 2, 44100, 0, 0);
    std::vector<std::string> lines = sMessageTexts(capture.take());
    EXPECT_EQ(result, makeOSStatusResultCode(SInt32('cvfm')));
    // A failed connection must leave the input empty, and the source therefore still belongs to
    // the test, which deletes it at the end.
    EXPECT_EQ(destination.getAudioTrackInSource(0).mSourceUnit, nullptr);
    // The expected text comes from the formats the units hold after the call, with the same
    // description flags for both, so the log has to name exactly the pair that was tried.
    std::string from = source->getAudioTrackOutFormat(0)
                           ->getFormatDescription(true, true, true, true, true, false)
                           .getUTF8String();
    std::string to = destination.getAudioTrackInFormat(0)
                         ->getFormatDescription(true, true, true, true, true, false)
                         .getUTF8String();
    // Stepping back three lines from the end is undefined for a shorter vector, so this has to
    // stop the test.
    ASSERT_GE(lines.size(), 3u);
    // The three lines must be the last ones logged, the source's format before the destination's.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"\tDon't know how to connect: ", "\t" + from, "\t" + to}));
    // Both texts have to stand in one and the same line; finding them in two different lines
    // doesn't count.
    bool named = false;
    for (const std::string& line : lines)
        named |= (line.find("when connecting Audio MPUs, in connectAudioMPUs()") != std::string::npos) &&
                 (line.find("CProcessingServices.cpp") != std::string::npos);
    EXPECT_TRUE(named) << capture.take();
    EXPECT_EQ(lines[0], "Source ASBD:");
    delete source;
}

// A side that offers no format (a writer whose encoder can't code the track) fails the connection as one
// no converter can make, naming what is missing, and connects nothing.
TEST(ProcessingServices, ASideWithoutFormatsFailsTheConnection)
{
    struct SCase
    {
        const char* mName;
        std::vector<SFormat> mOffered;
        std::vector<SFormat> mAccepted;
        // The line that takes the place of the format description for the side that has none.
        const char* mMissing;
    } cases[] = {
        {"a destination that accepts nothing", {{kIntegerPCM, 16, 44100, 6}}, {}, "\tno format accepted"},
        {"a source that offers nothing", {}, {{kIntegerPCM, 16, 44100, 2}}, "\tno format offered"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The connection is expected to fail and take over nothing, so the test keeps ownership
        // throughout.
        auto source = std::make_unique<CFormatsMPU>(c.mOffered, std::vector<SFormat>{}, kAnyRate);
        CFormatsMPU destination({}, c.mAccepted, kAnyRate);
        CLogCapture capture;
        ResultCode result =
            CProcessingServices::connectAudioMPUs(source.get(), 0, &destination, 0, 24, 6, 44100, 0, 0);
        std::vector<std::string> lines = sMessageTexts(capture.take());
        // Unlike two formats that can't be converted, a missing format is reported as a parameter
        // error.
        EXPECT_EQ(result, kParamError);
        EXPECT_EQ(destination.getAudioTrackInSource(0).mSourceUnit, nullptr);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[lines.size() - 3], "\tDon't know how to connect: ");
        // The source's line comes before the destination's, so the missing side is the last line
        // but one or the last, depending on the case. Either place is accepted.
        EXPECT_TRUE((lines[lines.size() - 2] == c.mMissing) || (lines[lines.size() - 1] == c.mMissing));
    }
}

namespace {

// An asset of one file (or a split set of files) with one audio track, and an output file with one.
struct SFormats
{
    CMultiFileMediaInfo mAsset;
    CFileMediaInfo mOutput{nullptr};

    // Builds both ends of a chain from plain numbers. Each file of the asset gets the same track,
    // so three files with one channel each stand for a split set of three mono files.
    SFormats(UInt32 files, UInt8 bits, Float32 rate, UInt16 channels, UInt8 outBits, Float32 outRate,
             UInt16 outChannels)
    {
        for (UInt32 f = 0; f < files; f++) {
            // The file is made with new and passed to the asset without a delete here.
            auto* file = new CFileMediaInfo(nullptr);
            // Zero bits mean a file without an audio track, not a track with zero bits. The cases
            // without asset audio rely on this.
            if (bits != 0) {
                CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
                sSetFormat(*track, kIntegerPCM, bits, rate, channels);
            }
            mAsset.addFileMediaInfo(file);
        }
        CAudioTrackMediaInfo* track = mOutput.addAudioTrackMediaInfo();
        // The output gets its track in every case; having none is left to the death test below.
        sSetFormat(*track, kIntegerPCM, outBits, outRate, outChannels);
    }
};

} // namespace

using ProcessingFormats = CPreferencesTest;

TEST_F(ProcessingFormats, BitsRateAndChannelsOfAChain)
{
    // The second value is the same -20 that the cases use for a preference that is not set.
    constexpr SFloat32Pref kProcessingRatePref = {{"converterInternalProcessingSampleRate"}, -20.0f};
    struct SCase
    {
        const char* mName;
        UInt32 mFiles;
        UInt8 mBits;
        Float32 mRate;
        UInt16 mChannels;
        UInt8 mOutBits;
        Float32 mOutRate;
        // 0 means that the output names no channels, and the asset's count is kept: 6 and 0 give
        // 6, but 6 and 2 give 2.
        UInt16 mOutChannels;
        // 0 means no forced rate. Otherwise it replaces the output's rate, and the higher of it
        // and the asset's is taken: 96000 over 44100 gives 96000, but 48000 under 88200 gives
        // 88200, even with an output at 192000.
        Float32 mForcedRate;
        Float32 mPreferredRate; // -20: not set
        // The higher of the two depths, whichever side has it: 24 and 16 give 24, and so do 16 and
        // 24.
        UInt8 mExpectedBits;
        // A set preference goes before all other rates, even when it is lower: 32000 wins over a
        // forced 96000.
        Float32 mExpectedRate;
        // For a split set the files are counted, so three mono files give 3. With no channels
        // known on either side the result is 0, and callers have to expect that.
        UInt16 mExpectedChannels;
    } cases[] = {
        {"the higher of both", 1, 24, 44100, 2, 16, 48000, 2, 0, -20, 24, 48000, 2},
        {"output higher", 1, 16, 96000, 2, 24, 44100, 0, 0, -20, 24, 96000, 2},
        {"output channels 0 keep the asset's", 1, 16, 44100, 6, 16, 44100, 0, 0, -20, 16, 44100, 6},
        {"output channels that differ win", 1, 16, 44100, 6, 16, 44100, 2, 0, -20, 16, 44100, 2},
        {"forced rate above the asset's", 1, 16, 44100, 2, 16, 22050, 2, 96000, -20, 16, 96000, 2},
        {"forced rate below the asset's", 1, 16, 88200, 2, 16, 192000, 2, 48000, -20, 16, 88200, 2},
        {"the preference overrides everything", 1, 16, 44100, 2, 16, 48000, 2, 96000, 32000, 16, 32000, 2},
        {"a split set counts its files", 3, 16, 44100, 1, 16, 44100, 0, 0, -20, 16, 44100, 3},
        {"an asset without audio: the output's", 1, 0, 0, 0, 24, 48000, 2, 0, -20, 24, 48000, 2},
        {"unknown channels on both sides", 1, 0, 0, 0, 16, 44100, 0, 0, -20, 16, 44100, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Preferences outlive a pass of the loop. Without the removal, the 32000 of one case would
        // also decide the rate of the cases after it.
        if (c.mPreferredRate != -20)
            CPreferences::set(kProcessingRatePref, c.mPreferredRate);
        else
            CPreferences::removeValue(kProcessingRatePref);
        SFormats formats(c.mFiles, c.mBits, c.mRate, c.mChannels, c.mOutBits, c.mOutRate, c.mOutChannels);
        EXPECT_EQ(CProcessingServices::calculateProcessingBits(formats.mAsset, 0, formats.mOutput, 0),
                  c.mExpectedBits);
        EXPECT_EQ(CProcessingServices::calculateProcessingSampleRate(formats.mAsset, 0, formats.mOutput, 0,
                                                                     c.mForcedRate),
                  c.mExpectedRate);
        EXPECT_EQ(CProcessingServices::calculateProcessingChannels(formats.mAsset, 0, formats.mOutput, 0),
                  c.mExpectedChannels);
    }
}

// Asking for an output track that doesn't exist ends the process instead of returning an error, so
// callers must make sure the track is there first.
TEST(ProcessingFormatsDeathTest, AMissingOutputTrackIsAProgrammingError)
{
    CMultiFileMediaInfo asset;
    CFileMediaInfo output(nullptr);
    // The statement runs in a child process, and its error output must contain the function's
    // name. The cast drops a result that is never reached.
    EXPECT_DEATH((void)CProcessingServices::calculateProcessingBits(asset, 0, output, 0),
                 "calculateProcessingBits");
    EXPECT_DEATH((void)CProcessingServices::calculateProcessingChannels(asset, 0, output, 0),
                 "calculateProcessingChannels");
}

TEST(ProcessingServices, AnOutputUnitNeedsASet)
{
    CFileMediaInfo output(nullptr);
    // A valid but empty list, so the failure comes from having no sets and not from a null
    // pointer.
    CFileWriterFileInfos none;
    // Starts as success, so the parameter error below must have been written by the call.
    ResultCode error = kNoError;
    EXPECT_EQ(CProcessingServices::createOutputUnit(&output, &none, CString(), nullptr, nullptr, 0, &error),
              nullptr);
    EXPECT_EQ(error, kParamError);
}
