// What the preview of an output format feeds the device: the fields the settings leave open are the
// asset's own, the previewed track is what the writer would really write, and a preview that cannot be
// made says why with its own error while the asset stays playable.
#include "PlayerJobTestSupport.h"

#include "../../OutputTrackSettings.h"

#include "processing/converter/CConverterAudioMPU.h"
#include "processing/playback/CCoreAudioPlayerOutputUnit.h"

using namespace playerjobtest;

namespace {

// Each case follows one path: setOutput writes the wanted output into mSettings, itemOf makes a
// file-checked item, and setupForPlay reads the settings through a pointer. The result is then
// read from the item's audio output or from the returned error.
class PlayerPreviewFormat : public PlayerFixture
{
protected:
    // Zero bits, rate or channel map leaves that field open, to be filled from the asset.
    void setOutput(UInt32 fileType, UInt32 codec, UInt8 bits, Float32 rate, UInt16 channelMap)
    {
        setOutputTrack(mSettings.mFileMediaInfo, fileType, codec, bits, rate, channelMap);
    }

    // Runs the file check here, so the tests call setupForPlay on an item that has passed it. A
    // failed check is recorded as a test failure, but the item is still returned.
    std::unique_ptr<CPlayerItem> itemOf(CMediaAsset* asset)
    {
        auto item = std::make_unique<CPlayerItem>(asset, gZeroTime, gZeroTime);
        SInt32 state = -1;
        EXPECT_EQ(item->checkFiles(&mUIInfo, &player(), &state), kNoError);
        return item;
    }

    // Shared by all cases of a test: without a new setOutput a case would run with the previous
    // case's output.
    CMediaAssetProcessSettings mSettings;
};

} // namespace

// A mono 24-bit asset at 44.1 kHz against the device's 32-bit float stereo at 48 kHz.
TEST_F(PlayerPreviewFormat, FieldsTheSettingsLeaveOpenAreTheAssetsOwn)
{
    // The first three values are the settings, the last three the expected preview. In "rate
    // given", 0, 22050, 0 must become 24, 22050, 1: only the rate departs from the asset.
    struct SCase
    {
        const char* mName;
        UInt8 mBits;
        Float32 mRate;
        UInt16 mChannelMap;
        UInt8 mPreviewedBits;
        Float32 mPreviewedRate;
        UInt16 mPreviewedChannels;
    } cases[] = {
        {"everything open", 0, 0, 0, 24, 44100, 1},
        {"bits given", 16, 0, 0, 16, 44100, 1},
        {"rate given", 0, 22050, 0, 24, 22050, 1},
        {"channels given", 0, 0, 2, 24, 44100, 2},
    };
    // Bits, rate and channels all differ from the device's, so a field filled from the device
    // instead of the asset would fail.
    sRun("sox -n -r 44100 -e signed -b 24 -c 1 '" + pathOf("lib/mono.wav") + "' synth 0.1 sine 440 gain -6");
    CMediaAsset* asset = addIdentifiedAsset("mono.wav");
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        setOutput('WAVE', 'NONE', test.mBits, test.mRate, test.mChannelMap);
        // A new item for each case, so no earlier setup can affect the result.
        std::unique_ptr<CPlayerItem> item = itemOf(asset);
        ASSERT_EQ(item->setupForPlay(nullptr, nullptr, &mSettings), kNoError);
        // The converter feeds the output's first source, so its input format is the previewed
        // format. The cast gives null for any other kind of unit, which the assertion catches
        // before it is used.
        auto* converter =
            dynamic_cast<CConverterAudioMPU*>(item->getAudioOutput()->getAudioTrackInSource(0).mSourceUnit);
        ASSERT_NE(converter, nullptr);
        const CAudioTrackMediaInfo* in = converter->getAudioTrackInFormat(0);
        EXPECT_EQ(in->getCodecTypeID(), UInt32('NONE'));
        EXPECT_EQ(in->getBits(), test.mPreviewedBits);
        EXPECT_EQ(in->getSampleRate(), test.mPreviewedRate);
        EXPECT_EQ(in->getChannels(), test.mPreviewedChannels);
    }
}

TEST_F(PlayerPreviewFormat, APreviewThatCannotBeMadeReturnsItsOwnErrorAndKeepsTheItemPlayable)
{
    struct SCase
    {
        const char* mName;
        UInt32 mFileType;
        UInt32 mCodec;
        ResultCode mError;
    } cases[] = {
        {"no write info for the file type", 'Xyz?', 'NONE', kParamError},
        {"the file type has no writer for the codec", 'WAVE', 'Xyz?', kParamError},
    };
    sRun("sox -n -r 48000 -e signed -b 16 -c 2 '" + pathOf("lib/a.wav") + "' synth 0.1 sine 440 gain -6");
    CMediaAsset* asset = addIdentifiedAsset("a.wav");
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // Bits, rate and channels match the asset, leaving the file type or codec as the only
        // cause of the error.
        setOutput(test.mFileType, test.mCodec, 16, 48000, 2);
        std::unique_ptr<CPlayerItem> item = itemOf(asset);
        EXPECT_EQ(item->setupForPlay(nullptr, nullptr, &mSettings), test.mError);
        // A refused preview must not mark the asset itself as unplayable.
        EXPECT_TRUE(item->isValid());
        // Playable as soon as the settings are mended.
        setOutput('WAVE', 'NONE', 16, 48000, 2);
        // Uses the same item on purpose: the failed setup must leave nothing behind that blocks
        // the next one.
        EXPECT_EQ(item->setupForPlay(nullptr, nullptr, &mSettings), kNoError);
        EXPECT_NE(item->getAudioOutput(), nullptr);
    }
}

// Compressed outputs are heard through what their encoder takes in.
TEST_F(PlayerPreviewFormat, ACompressedOutputIsPreviewedThroughItsEncodersInput)
{
    // With the bits left open, ALAC keeps the asset's 16, while AAC expects 32 in 'fPCM' whatever
    // the asset has.
    struct SCase
    {
        const char* mName;
        UInt32 mFileType;
        UInt32 mCodec;
        UInt32 mPreviewedCodec;
        UInt8 mPreviewedBits;
    } cases[] = {{"ALAC", 'MP4 ', 'alac', 'NONE', 16}, {"AAC", 'MP4 ', 'mp4a', 'fPCM', 32}};
    sRun("sox -n -r 44100 -e signed -b 16 -c 2 '" + pathOf("lib/a.wav") + "' synth 0.1 sine 440 gain -6");
    CMediaAsset* asset = addIdentifiedAsset("a.wav");
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        setOutput(test.mFileType, test.mCodec, 0, 0, 0);
        std::unique_ptr<CPlayerItem> item = itemOf(asset);
        ASSERT_EQ(item->setupForPlay(nullptr, nullptr, &mSettings), kNoError);
        auto* converter =
            dynamic_cast<CConverterAudioMPU*>(item->getAudioOutput()->getAudioTrackInSource(0).mSourceUnit);
        ASSERT_NE(converter, nullptr);
        const CAudioTrackMediaInfo* in = converter->getAudioTrackInFormat(0);
        EXPECT_EQ(in->getCodecTypeID(), test.mPreviewedCodec);
        EXPECT_EQ(in->getBits(), test.mPreviewedBits);
        // Rate and channels were left open too, so they stay the asset's, not the device's 48 kHz.
        EXPECT_EQ(in->getSampleRate(), 44100.0f);
        EXPECT_EQ(in->getChannels(), 2);
        EXPECT_TRUE(item->isValid());
    }
}
