// The player item: its name and play range, the playback chain through a preview of process settings
// (which converter, mixer and plug-ins it gets, what the preview leaves on disk), and which set-up
// failures make it unplayable.
#include "PlayerJobTestSupport.h"

#include "../../OutputTrackSettings.h"

#include "processing/channels/CMixerAudioMPU.h"
#include "processing/converter/CConverterAudioMPU.h"
#include "processing/playback/CCoreAudioPlayerOutputUnit.h"
#include "processing/plugins/CHYGainAudioPlugin.h"
#include "processing/plugins/CPluginAudioMPU.h"
#include "processing/units/CFileReaderInputUnit.h"
#include "toolbox/CFolder.h"

#include <algorithm>
#include <filesystem>
#include <set>

using namespace playerjobtest;

namespace {

// Builds items straight from assets and sets them up without starting playback, so the tests can
// look at the chain itself. Tests that preview fill mSettings through setOutput before they call
// setupForPlay.
class PlayerItem : public PlayerFixture
{
protected:
    // The output of the settings: one track of the codec, bits, rate and channel map.
    void setOutput(UInt32 codec, UInt8 bits, Float32 rate, UInt16 channelMap, UInt32 fileType = 'WAVE')
    {
        setOutputTrack(mSettings.mFileMediaInfo, fileType, codec, bits, rate, channelMap);
    }

    // A float stereo file at the device's rate: without a preview nothing needs converting.
    CMediaAsset* addFloatAsset()
    {
        // The file has to be on disk before addIdentifiedAsset, which reads the format from it.
        sRun("sox -n -r 48000 -e floating-point -b 32 -c 2 '" + pathOf("lib/float.wav") +
             "' synth 0.2 sine 440 gain -6");
        return addIdentifiedAsset("float.wav");
    }

    // An item of the asset with its files found.
    std::unique_ptr<CPlayerItem> itemOf(CMediaAsset* asset, const CTimeInfo& start = gZeroTime,
                                        const CTimeInfo& duration = gZeroTime)
    {
        auto item = std::make_unique<CPlayerItem>(asset, start, duration);
        SInt32 state = -1;
        // player() makes the player on its first call, with the assets added by then. Assets added
        // later still work here, because the item gets its asset directly. The check is expected
        // to succeed even for an asset without files; such an item fails later, in setupForPlay.
        EXPECT_EQ(item->checkFiles(&mUIInfo, &player(), &state), kNoError);
        return item;
    }

    // The set-up's pipeline as logged, from the reader down to the output: "reader", "converter", "mixer",
    // "plugin", "output".
    std::vector<std::string> setUpAndListUnits(CPlayerItem& item, const CMediaAssetProcessSettings* settings,
                                               ResultCode expected = kNoError)
    {
        // The capture has to start before the set-up, since the list of units is read from what
        // setupForPlay logs.
        CLogCapture capture;
        ResultCode result = item.setupForPlay(nullptr, nullptr, settings);
        std::string logged = capture.take();
        EXPECT_EQ(result, expected) << logged;
        std::vector<std::string> units;
        // Without this heading both searches yield npos, the loop does not run and the list comes
        // back empty, as it does for a set-up that logs no pipeline.
        size_t start = logged.find("Process Pipeline(s):");
        for (size_t line = logged.find('\n', start);
             (start != std::string::npos) && (line != std::string::npos);
             line = logged.find('\n', line + 1)) {
            // Takes the text between this line break and the next. On a last line without a break
            // the length comes out huge, and substr stops at the end of the string. Lines that
            // match no label below are skipped, so the labels have to agree with the logged
            // descriptions.
            std::string text = logged.substr(line + 1, logged.find('\n', line + 1) - line - 1);
            if (text.find("File Reader Input Unit") != std::string::npos)
                units.push_back("reader");
            else if (text.find("Audio Converter:") != std::string::npos)
                units.push_back("converter");
            else if (text.find("Mixer Audio MPU") != std::string::npos)
                units.push_back("mixer");
            else if (text.find("Audio Plugin:") != std::string::npos)
                units.push_back("plugin");
            else if (text.find("Core Audio Player Output Unit") != std::string::npos)
                units.push_back("output");
        }
        return units;
    }

    // The unit that feeds the output, when it is a converter.
    static CConverterAudioMPU* sConverterInFrontOfTheOutput(CPlayerItem& item)
    {
        // Needs an item whose set-up succeeded, because getAudioOutput is null otherwise. The cast
        // gives null when another unit, such as the reader, feeds the output.
        return dynamic_cast<CConverterAudioMPU*>(item.getAudioOutput()->getAudioTrackInSource(0).mSourceUnit);
    }

    // A folder that cannot be opened gives an empty set instead of an exception. The set keeps the
    // names sorted, which std::set_difference relies on.
    static std::set<std::string> sTemporaryFolderEntries()
    {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(sUTF8(CFolderX::getTemporaryFolder().getPath()), error))
            names.insert(entry.path().filename().string());
        return names;
    }

    // New for each test, but kept from one case to the next inside a test's loop.
    CMediaAssetProcessSettings mSettings;
};

} // namespace

TEST_F(PlayerItem, AnItemOfThreeFilesIsNamedByAllOfThem)
{
    std::unique_ptr<CPlayerItem> item = itemOf(addDescribedAsset({"a", "b", "c"}));
    EXPECT_EQ(sUTF8(item->getName()), "a, b, c");
}

TEST_F(PlayerItem, APlayRangeWithoutDurationPlaysTheWholeAsset)
{
    CMediaAsset* asset = addDescribedAsset({"a.wav"});
    // A zero duration discards the start as well: 0.05 s is given, yet the range begins at 0 and
    // lasts as long as the asset.
    CPlayerItem whole(asset, CTimeInfo(0.05f), gZeroTime);
    EXPECT_EQ(whole.getRangeStart().getSecondCount(), 0.0f);
    EXPECT_EQ(whole.getRangeDuration().getSecondCount(), asset->getDuration().getSecondCount());
    // Guards the comparison above, which would also hold if both durations were zero.
    EXPECT_GT(whole.getRangeDuration().getSecondCount(), 0.0f);

    CPlayerItem part(asset, CTimeInfo(0.05f), CTimeInfo(0.1f));
    EXPECT_EQ(part.getRangeStart().getSecondCount(), 0.05f);
    EXPECT_EQ(part.getRangeDuration().getSecondCount(), 0.1f);
    // The same rule applies to a later change: the range of 0.1 s from 0.05 s goes back to the
    // whole asset, and the new start of 0.1 s is dropped.
    ASSERT_EQ(part.setPlayRange(CTimeInfo(0.1f), gZeroTime, false), kNoError);
    EXPECT_EQ(part.getRangeStart().getSecondCount(), 0.0f);
    EXPECT_EQ(part.getRangeDuration().getSecondCount(), asset->getDuration().getSecondCount());
}

TEST_F(PlayerItem, WithoutSettingsAFileInTheDeviceFormatPlaysWithoutConverter)
{
    std::unique_ptr<CPlayerItem> item = itemOf(addFloatAsset());
    EXPECT_EQ(setUpAndListUnits(*item, nullptr), (std::vector<std::string>{"reader", "output"}));
}

// The previewed output track against the device's 32-bit float stereo at 48 kHz.
struct SPreviewCase
{
    const char* mName;
    UInt32 mCodec;
    UInt8 mBits;
    Float32 mRate;
    UInt16 mChannelMap;
    std::vector<std::string> mUnits;
};

TEST_F(PlayerItem, AnOutputTrackThatDiffersFromTheDeviceFormatInsertsAConverter)
{
    // The first converter turns the file's format into that of the previewed output, and the
    // second turns this back into what the device takes.
    const std::vector<std::string> converted{"reader", "converter", "converter", "output"};
    // The rows build on each other: the second keeps the codec and goes from 32 to 16 bits, the
    // third keeps 16 bits and goes from 48000 to 44100. Mono puts a further converter and a mixer
    // before the usual pair. The playback codec asks for no format of its own, so the chain is the
    // same as without settings.
    const SPreviewCase cases[] = {
        {"other codec", 'NONE', 32, 48000, 2, converted},
        {"other bits", 'NONE', 16, 48000, 2, converted},
        {"other rate", 'NONE', 16, 44100, 2, converted},
        {"mono output",
         'NONE',
         16,
         48000,
         1,
         {"reader", "converter", "mixer", "converter", "converter", "output"}},
        {"playback codec", 'AuPl', 0, 0, 0, {"reader", "output"}},
    };
    CMediaAsset* asset = addFloatAsset();
    for (const SPreviewCase& test : cases) {
        SCOPED_TRACE(test.mName);
        setOutput(test.mCodec, test.mBits, test.mRate, test.mChannelMap);
        // A new item for each case, so no chain from the case before can affect the result; the
        // asset is shared.
        std::unique_ptr<CPlayerItem> item = itemOf(asset);
        EXPECT_EQ(setUpAndListUnits(*item, &mSettings), test.mUnits);
        CConverterAudioMPU* converter = sConverterInFrontOfTheOutput(*item);
        // Only the playback codec leaves the reader directly in front of the output. In the other
        // cases a missing converter ends the test here.
        ASSERT_EQ(converter != nullptr, test.mCodec != 'AuPl');
        if (converter != nullptr) {
            // The converter takes what the writer would write.
            const CAudioTrackMediaInfo* in = converter->getAudioTrackInFormat(0);
            EXPECT_EQ(in->getCodecTypeID(), test.mCodec);
            EXPECT_EQ(in->getBits(), test.mBits);
            EXPECT_EQ(in->getSampleRate(), test.mRate);
            EXPECT_EQ(in->getChannels(), test.mChannelMap);
        }
        EXPECT_TRUE(item->isValid());
    }
}

TEST_F(PlayerItem, PlugInsSitInFrontOfThePreviewConverter)
{
    CMediaAsset* asset = addFloatAsset();
    setOutput('NONE', 16, 48000, 1);
    mSettings.mAudioPipeline.add(new CHYGainAudioPlugin(CHYGainAudioPluginSettings()));
    std::unique_ptr<CPlayerItem> item = itemOf(asset);
    // The chain of the mono case above with one more unit: the plug-in comes after the mixer and
    // before the pair of preview converters, so the preview includes its effect.
    EXPECT_EQ(setUpAndListUnits(*item, &mSettings),
              (std::vector<std::string>{"reader", "converter", "mixer", "plugin", "converter", "converter",
                                        "output"}));
    ASSERT_NE(sConverterInFrontOfTheOutput(*item), nullptr);
}

TEST_F(PlayerItem, PreviewsLeaveNothingInTheTemporaryFolder)
{
    CMediaAsset* asset = addFloatAsset();
    // 22050 differs from the device's rate, so each round has to build a converting preview and
    // not just the plain chain.
    setOutput('NONE', 16, 22050, 2);
    std::set<std::string> before = sTemporaryFolderEntries();
    // Remembered rather than expected to be missing, since the file may be there from before the
    // test.
    bool placeholderBefore = CFileX::getPlaceholderFile().exists();
    std::unique_ptr<CPlayerItem> item = itemOf(asset);
    for (int preview = 0; preview < 20; preview++) {
        ASSERT_EQ(item->setupForPlay(nullptr, nullptr, &mSettings), kNoError);
        // Takes the chain down so that the next round sets up the same item from scratch. Twenty
        // rounds would show files that pile up as well as a single one left behind.
        item->reset();
    }
    std::set<std::string> after = sTemporaryFolderEntries();
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    // Other programs may use the folder meanwhile; the previews' files are named for them.
    for (const std::string& name : added)
        EXPECT_EQ(name.find("Player Preview"), std::string::npos) << name;
    // Nor is the program-wide placeholder written.
    EXPECT_EQ(CFileX::getPlaceholderFile().exists(), placeholderBefore);
}

// A preview that cannot be built says something about the chosen settings and not about the asset,
// so the item must not be marked as unplayable.
TEST_F(PlayerItem, TheFailuresOfTheFormatPreviewLeaveTheItemValid)
{
    struct SCase
    {
        const char* mName;
        UInt32 mFileType;
        UInt32 mCodec;
    } cases[] = {
        {"no writer for the file type", 'Xyz?', 'NONE'},
        {"no writer for the codec", 'WAVE', 'Xyz?'},
    };
    CMediaAsset* asset = addFloatAsset();
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        setOutput(test.mCodec, 16, 48000, 2, test.mFileType);
        std::unique_ptr<CPlayerItem> item = itemOf(asset);
        EXPECT_NE(item->setupForPlay(nullptr, nullptr, &mSettings), kNoError);
        EXPECT_TRUE(item->isValid());
        // The failed set-up leaves no half-built chain behind.
        EXPECT_EQ(item->getAudioOutput(), nullptr);
    }
}

TEST_F(PlayerItem, OtherSetUpFailuresMakeTheItemInvalid)
{
    // The described files hold only the words "not audio", so the description decides how far
    // set-up gets. The video asset gains a track, the protected one gets another codec, and the
    // unreadable one keeps its ordinary 16-bit description, which leaves its contents as the
    // reason to fail.
    CMediaAsset* video = addDescribedAsset({"video.mov"});
    video->getFileMediaInfoAtIndex(0)->addVideoTrackMediaInfo();
    CMediaAsset* protectedAsset = addDescribedAsset({"protected.m4p"});
    protectedAsset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0)->setCodecTypeID('drms');
    CMediaAsset* unreadable = addDescribedAsset({"unreadable.wav"});
    CMediaAsset* withoutFiles = addDescribedAsset({});
    struct SCase
    {
        const char* mName;
        CMediaAsset* mAsset;
        // 0 stands for any error: the case then only requires that set-up does not succeed.
        ResultCode mError;
    } cases[] = {
        {"video track", video, kPlayerNeedsMovieError},
        {"protected track", protectedAsset, kPlayerNeedsMovieError},
        {"file that is no audio", unreadable, 0},
        {"asset without files", withoutFiles, kPlayerItemNotValidError},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        std::unique_ptr<CPlayerItem> item = itemOf(test.mAsset);
        ResultCode result = item->setupForPlay(nullptr, nullptr, nullptr);
        if (test.mError != 0)
            EXPECT_EQ(result, test.mError);
        else
            EXPECT_NE(result, kNoError);
        EXPECT_FALSE(item->isValid());
        EXPECT_EQ(item->getAudioOutput(), nullptr);
        // Skipped from then on.
        EXPECT_EQ(item->setupForPlay(nullptr, nullptr, nullptr), kPlayerItemNotValidError);
    }
}

TEST_F(PlayerItem, AnItemWithoutAnOutputCannotPlay)
{
    std::unique_ptr<CPlayerItem> item = itemOf(addFloatAsset());
    // itemOf only finds the files, so there is no output yet. Setting the volume has to cope with
    // that and leave the item as it is; the call to continue is the one that reports the error and
    // makes the item invalid.
    item->applyVolume(0.5f);
    CTimeInfo time;
    EXPECT_EQ(item->continuePlaying(time), kPlayerItemNotValidError);
    EXPECT_FALSE(item->isValid());
}

// Without settings every asset is converted to what the device takes.
TEST_F(PlayerItem, MonoAndOtherRatesPlayWithoutSettings)
{
    // The first file differs from the device in channels, the second in rate and the third in
    // both; all of them are 16-bit integers instead of floats.
    const char* formats[] = {"-r 48000 -c 1", "-r 44100 -c 2", "-r 22050 -c 1"};
    for (size_t i = 0; i < std::size(formats); i++) {
        SCOPED_TRACE(formats[i]);
        std::string name = "format" + std::to_string(i) + ".wav";
        sRun(std::string("sox -n ") + formats[i] + " -e signed -b 16 '" + pathOf("lib/" + name) +
             "' synth 0.1 sine 440 gain -6");
        std::unique_ptr<CPlayerItem> item = itemOf(addIdentifiedAsset(name));
        // One converter handles sample type, rate and channels together. Mono needs no mixer here,
        // unlike the preview of a mono output.
        EXPECT_EQ(setUpAndListUnits(*item, nullptr),
                  (std::vector<std::string>{"reader", "converter", "output"}));
    }
}
