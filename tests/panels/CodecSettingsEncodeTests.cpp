// From an encoder's settings window to a written file: what a person chooses is what the encoder makes,
// read back with independent readers.
#include "../CommandOutput.h"
#include "CodecSettingsTestSupport.h"
#include "WriteOutputSupport.h"
#include "panels/CodecSettingsWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <random>

using namespace panelstest;

namespace {

class CodecSettingsEncodeTest : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        startMediaWithPanels();
        installCodecSettingsWindowHooks();
        mFolder = makeTemporaryFolder();
    }
    void TearDown() override
    {
        removeTemporaryFolder(mFolder);
        uitest::WidgetTest::TearDown();
    }

    // A stereo 16-bit 44100 Hz output of the type and codec, its settings stored by the window as act
    // leaves it (act presses OK).
    template <typename Window>
    void chooseSettings(UInt32 fileType, UInt32 codec,
                        void (*procedure)(const SCodecSettingsWindowContext&, UInt32),
                        const std::function<void(Window*)>& act)
    {
        mInfo = makeFileMediaInfo(fileType, codec, 16, 44100, 2);
        SCodecSettingsWindowContext context{mInfo.get(), mInfo->getAudioTrackMediaInfoAtIndex(0)};
        procedure(context, kShowSettingsWindowDefaults);
        codecsettingstest::runModal<Window>(procedure, context, act);
    }

    // Writes two seconds of a tone over quiet noise through the type's writer; answers the path.
    std::string writeOutput(const std::string& name)
    {
        const UInt32 frames = 88200;
        std::mt19937 noise(7);
        std::uniform_int_distribution<int> hiss(-1500, 1500);
        std::vector<SInt16> samples;
        for (UInt32 frame = 0; frame < frames; ++frame)
            for (int channel = 0; channel < 2; ++channel)
                samples.push_back(SInt16(
                    8000 * std::sin(2 * M_PI * (440.0 + 220 * channel) * frame / 44100.0) + hiss(noise)));
        const std::string path = mFolder + "/" + name;
        CMetadataMap tags;
        writeStereoSamples(CMediaFileRegistry::getWriteFileInfoForType(mInfo->getFileTypeID()), mInfo.get(),
                           path, samples, tags, 0);
        return path;
    }

    static std::string run(const std::string& command) { return testcommand::sRun(command + " 2>&1"); }

    std::string mFolder;
    std::unique_ptr<CFileMediaInfo> mInfo;
};

using codecsettingstest::choose;

void chooseText(QComboBox* popUp, const QString& text)
{
    const int index = popUp->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    choose(popUp, index);
}

TEST_F(CodecSettingsEncodeTest, FLACLevelDecidesTheBlockSize)
{
    struct SCase
    {
        int mLevel;
        const char* mBlockSize;
    };
    const SCase cases[] = {{0, "minimum blocksize: 1152 samples"}, {8, "minimum blocksize: 4608 samples"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mLevel);
        chooseSettings<FLACAudioCodecSettingsWindow>('FLAC', 'FLAC', showFLACAudioCodecSettings,
                                                     [&](FLACAudioCodecSettingsWindow* window) {
                                                         window->mPresetSlider->setValue(c.mLevel);
                                                         window->mOKButton->click();
                                                     });
        const std::string path = writeOutput("level" + std::to_string(c.mLevel) + ".flac");
        const std::string info = run("metaflac --list --block-type=STREAMINFO '" + path + "'");
        EXPECT_NE(info.find(c.mBlockSize), std::string::npos) << info;
        const std::string test = run("flac -t '" + path + "'");
        EXPECT_NE(test.find(": ok"), std::string::npos) << test;
    }
}

TEST_F(CodecSettingsEncodeTest, MP3MethodAndRateReachTheEncoder)
{
    struct SCase
    {
        const char* mName;
        int mMethod;
        const char* mRate; // chosen in the bit-rate pop-up
        const char* mMediaInfo;
    };
    const SCase cases[] = {
        {"constant", 0, "192 kbps", "CBR|192000"},
        {"average", 1, "128 kbps", "VBR|"},
        {"variable", 2, nullptr, "VBR|"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        chooseSettings<LAMEAudioCodecSettingsWindow>('MP3 ', 'LAME', showLAMEAudioCodecSettings,
                                                     [&](LAMEAudioCodecSettingsWindow* window) {
                                                         choose(window->mMethodPopUpButton, c.mMethod);
                                                         if (c.mRate != nullptr)
                                                             chooseText(window->mBitratePopUpButton, c.mRate);
                                                         window->mOKButton->click();
                                                     });
        const std::string path = writeOutput(std::string(c.mName) + ".mp3");
        const std::string info = run("mediainfo --Inform='Audio;%BitRate_Mode%|%BitRate%' '" + path + "'");
        EXPECT_EQ(info.rfind(c.mMediaInfo, 0), 0u) << info;
        if (c.mMethod != 0) {
            // The variable rates: what the encoder's own header says about its method.
            const std::string settings =
                run("mediainfo --Inform='Audio;%Encoded_Library_Settings%' '" + path + "'");
            EXPECT_NE(settings.find(c.mMethod == 1 ? "--abr 128" : "-V 5"), std::string::npos) << settings;
        }
    }
}

TEST_F(CodecSettingsEncodeTest, VorbisQualityAndAverageRateReachTheEncoder)
{
    // By average rate: the nominal bit rate is the one chosen.
    chooseSettings<VorbisAudioCodecSettingsWindow>(
        'OGG ', 'Vorb', showVorbisAudioCodecSettings, [](VorbisAudioCodecSettingsWindow* window) {
            window->mEncodeBasedOnMatrix->cellAtRow(0)->click();
            chooseText(window->mAverageBitratePopUpButton, "96 kbps");
            window->mOKButton->click();
        });
    std::string info = run("ogginfo '" + writeOutput("average.ogg") + "'");
    EXPECT_NE(info.find("Nominal bitrate: 96.000000 kb/s"), std::string::npos) << info;

    // By quality: a higher slider value gives a higher nominal rate, and neither is the managed one.
    auto nominal = [&](int slider) {
        chooseSettings<VorbisAudioCodecSettingsWindow>('OGG ', 'Vorb', showVorbisAudioCodecSettings,
                                                       [&](VorbisAudioCodecSettingsWindow* window) {
                                                           window->mQualitySlider->setValue(slider);
                                                           window->mOKButton->click();
                                                       });
        const std::string text = run("ogginfo '" + writeOutput("q" + std::to_string(slider) + ".ogg") + "'");
        const size_t at = text.find("Nominal bitrate: ");
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? 0.0 : std::stod(text.substr(at + 17));
    };
    const double low = nominal(1);
    const double high = nominal(9);
    EXPECT_GT(low, 0.0);
    EXPECT_GT(high, low * 2);
}

TEST_F(CodecSettingsEncodeTest, AACConstantRateReachesTheEncoder)
{
    chooseSettings<AACAudioCodecSettingsWindow>('MP4 ', 'mp4a', showAACAudioCodecSettings,
                                                [](AACAudioCodecSettingsWindow* window) {
                                                    choose(window->bitrateControlModePopUpButton, 0);
                                                    chooseText(window->bitratePopUpButton, "96 kbps");
                                                    window->mOKButton->click();
                                                });
    const std::string path = writeOutput("constant.m4a");
    const std::string info =
        run("ffprobe -v error -select_streams a:0 -show_entries stream=profile,bit_rate -of default=nw=1 '" +
            path + "'");
    EXPECT_NE(info.find("profile=LC"), std::string::npos) << info;
    const size_t at = info.find("bit_rate=");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_NEAR(std::stod(info.substr(at + 9)), 96000, 9600) << info;
}

} // namespace
