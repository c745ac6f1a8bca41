// From the pop-ups and the settings windows to a written file: what a person chooses is what the writers
// produce, checked with independent readers.
#include "../CommandOutput.h"
#include "CodecSettingsTestSupport.h"
#include "PanelsTestSupport.h"
#include "WriteOutputSupport.h"
#include "media/wave/WAVEMediaFileSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

using namespace panelstest;

namespace {

// Sets an output format through the pop-ups and settings windows, writes a short tone with it and
// reads the file back with outside tools. SetUp gives the helper a pointer to mInfo, so a choice
// made in the widgets changes mInfo, and writeOutput takes the file type, the extension and the
// settings from there. A test therefore chooses the type first, edits that type's file or codec
// settings next and writes last. The free functions between the tests turn one tool's output into
// a string or a set that can be compared whole.
class OutputFormatEndToEndTest : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        startMediaWithPanels();
        mFolder = makeTemporaryFolder();
        // The last argument is a channel map, not a channel count: 2 is the 0x002 that the
        // channel-mask table below calls plain stereo.
        mInfo = makeFileMediaInfo('WAVE', 'NONE', 16, 44100, 2);
        mWindow.mHelper.setupWithFileMediaInfo(mInfo.get(), true, true, true, true);
        mWindow.mWindow.show();
    }
    void TearDown() override
    {
        removeTemporaryFolder(mFolder);
        uitest::WidgetTest::TearDown();
    }

public:
    // Public, as are the members below: the settings table of a later test reaches them through a
    // pointer to this class, and a TEST_F body, being a derived class, may not use protected
    // members that way.
    void chooseType(const QString& name)
    {
        const QList<QAction*> items = mWindow.mHelper.mFileTypePopUpButton->itemArray();
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->text() == name)
                return SFormatWindow::choose(mWindow.mHelper.mFileTypePopUpButton, i);
        FAIL() << name.toStdString();
    }

    // Clicks the file-type settings button; act sets the window up and presses OK.
    void editFileSettings(const std::function<void(MediaFileSettingsWindow*)>& act)
    {
        codecsettingstest::actOnModal<MediaFileSettingsWindow>(
            [this] { mWindow.mHelper.mFileTypeSettingsButton->click(); }, act);
    }

    // Clicks the codec settings button; act sets the window up and presses OK.
    template <typename Window> void editCodecSettings(const std::function<void(Window*)>& act)
    {
        // Window has to be named at the call, since it can't be deduced from a lambda that is
        // passed as a std::function.
        codecsettingstest::actOnModal<Window>([this] { mWindow.mHelper.mCodecSettingsButton->click(); }, act);
    }

    // Writes a stereo tone with a title (half a second unless told), named as the writer names its files;
    // answers the path.
    std::string writeOutput(UInt32 frames = 22050)
    {
        CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType(mInfo->getFileTypeID());
        TArray<CString> extensions = CMediaFileRegistry::getWriteExtensions(writeInfo, mInfo.get());
        // ASSERT needs a function that returns nothing, so the failure is recorded here and an
        // empty path goes back before extensions[0] is read.
        EXPECT_GE(extensions.getCount(), 1u);
        if (extensions.getCount() == 0)
            return std::string();
        // The first extension names the file. Cases with the same extension get the same path,
        // which is why the loops below remove each file after its checks.
        const std::string path = mFolder + "/out." + extensions[0].getUTF8String();
        CMetadataMap tags;
        tags.setString('TIT2', CString("Night Train"));
        std::vector<SInt16> samples;
        // Left and right get the same value, interleaved, so 22050 frames make 44100 samples. One
        // cycle of 440 Hz takes about 100 frames at 44100 Hz: frame 25 is close to the peak of
        // 8000, well inside SInt16.
        for (UInt32 frame = 0; frame < frames; ++frame)
            for (int channel = 0; channel < 2; ++channel)
                samples.push_back(SInt16(8000 * std::sin(2 * M_PI * 440.0 * frame / 44100.0)));
        // Metadata on.
        writeStereoSamples(writeInfo, mInfo.get(), path, samples, tags, 3);
        return path;
    }

    std::string mFolder;
    // Declared before mWindow and so destroyed after it: the helper inside the window gets only a
    // raw pointer to this object.
    std::unique_ptr<CFileMediaInfo> mInfo;
    SFormatWindow mWindow;
};

TEST_F(OutputFormatEndToEndTest, AIFFSecondRowWritesAnAiffFile)
{
    chooseType("AIFF");
    editFileSettings([](MediaFileSettingsWindow* window) {
        window->mFileExtensionMatrix->cellAtRow(1)->click();
        window->mOKButton->click();
    });
    // The counter starts at zero with the fixture, so everything up to here, the set-up included,
    // has to make two listener calls for two acts: the type chosen and its settings confirmed.
    EXPECT_EQ(mWindow.mChanges, 2);
    const std::string path = writeOutput();
    EXPECT_EQ(std::filesystem::path(path).extension(), ".aiff");
    EXPECT_NE(testcommand::sRun("sox --i '" + path + "'").find("Sample Rate    : 44100"), std::string::npos);
}

TEST_F(OutputFormatEndToEndTest, ACustomExtensionNamesTheOutput)
{
    chooseType("WAVE");
    editFileSettings([](MediaFileSettingsWindow* window) {
        // No radio button is clicked: working in the text field has to select row 2, the custom
        // one, by itself.
        QTest::mouseClick(window->mFileExtensionTextField, Qt::LeftButton);
        QTest::keyClicks(window->mFileExtensionTextField, "take");
        EXPECT_EQ(window->mFileExtensionMatrix->selectedRow(), 2);
        QTest::keyClick(window, Qt::Key_Return);
    });
    // Decodes the settings that OK left in mInfo, which tells a choice that was not stored from
    // one the writer did not use.
    SWAVEMediaFileSettings stored(mInfo->getFileSettings());
    EXPECT_EQ(stored.mFileExtensionChoice, kWAVEFileExtensionCustom);
    EXPECT_EQ(stored.mCustomExtension.getUTF8String(), "take");
    const std::string path = writeOutput();
    EXPECT_EQ(std::filesystem::path(path).extension(), ".take");
    EXPECT_NE(testcommand::sRun("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + path + "'")
                  .find("pcm_s16le"),
              std::string::npos);
}

// The ID3 groups exiftool finds the title in: "ID3v1", "ID3v2_2", "ID3v2_3".
std::set<std::string> sTitleTagGroups(const std::string& path)
{
    // -G1 puts the exact tag group before each line and -a keeps repeated tags; without -a a file
    // with both ID3 versions would show one title only.
    std::istringstream lines(testcommand::sRun("exiftool -G1 -a -s -Title '" + path + "'"));
    const std::regex title("^\\[(ID3[^\\]]*)\\]\\s+Title\\s+: Night Train");
    std::set<std::string> groups;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, title))
            groups.insert(match[1]);
    }
    return groups;
}

// The version and title of the ID3v2 tag in a WAVE or AIFF file's chunk, as mutagen reads them:
// "(2, 3, 0) Night Train".
std::string sChunkTag(const std::string& path)
{
    // mutagen gives version 2.2 frames their longer names when it loads a tag, so TIT2 finds the
    // title in both versions, while t.version still tells what the file holds. The path goes in as
    // an argument and stays out of the Python text.
    std::string tag =
        testcommand::sRun("/usr/bin/python3 -c \"import mutagen,sys; t=mutagen.File(sys.argv[1]).tags; "
                          "print(t.version, t['TIT2'].text[0])\" '" +
                          path + "'");
    tag.erase(std::remove(tag.begin(), tag.end(), '\n'), tag.end());
    return tag;
}

std::string sMediaInfo(const std::string& path, const char* inform)
{
    // inform is a mediainfo template such as %CodecID%, filled in from the audio stream. A value
    // the stream doesn't have comes out empty, which the plain PCM case expects for its layout.
    std::string info =
        testcommand::sRun("mediainfo --Inform='Audio;" + std::string(inform) + "' '" + path + "'");
    info.erase(std::remove(info.begin(), info.end(), '\n'), info.end());
    return info;
}

// What mediainfo names the format of a WAVE_FORMAT_EXTENSIBLE PCM stream, and of a plain one.
const char* const kExtensiblePCM = "00000001-0000-0010-8000-00AA00389B71";
// The WAVE format tag of PCM by itself; the same 1 opens the GUID of the extensible form.
const char* const kPlainPCM = "1";

TEST_F(OutputFormatEndToEndTest, WAVEChannelMaskExtensionAndTagVersionReachTheFile)
{
    struct SCase
    {
        const char* mName;
        QString mType;
        // Every map here stands for two channels, as writeOutput writes stereo samples.
        UInt16 mChannelMap;
        std::function<void(MediaFileSettingsWindow*)> mAct;
        const char* mExtension;
        const char* mFormat; // mediainfo's codec ID
        const char* mLayout; // mediainfo's channel layout
        const char* mTag;
    };
    const SCase cases[] = {
        {"the rear pair with its mask", "WAVE", 0x202,
         [](MediaFileSettingsWindow* window) { window->mIncludeChannelMaskCheckBox->click(); }, ".wav",
         kExtensiblePCM, "Lb Rb", "(2, 3, 0) Night Train"},
        // A pair of other speakers than left and right is only known by its mask: it has it whatever the
        // setting says.
        {"the rear pair, the setting off", "WAVE", 0x202,
         [](MediaFileSettingsWindow* window) { window->mFileExtensionMatrix->cellAtRow(1)->click(); },
         ".wave", kExtensiblePCM, "Lb Rb", "(2, 3, 0) Night Train"},
        // The setting decides for plain stereo: with it, its front pair; the older tag version.
        {"plain stereo", "WAVE", 0x002,
         [](MediaFileSettingsWindow* window) {
             // A click toggles the box, so it turns the mask on only when starting from the
             // default, off. The loop resets the settings for that.
             window->mIncludeChannelMaskCheckBox->click();
             window->mID3v2TagsVersionPopUpButton->setCurrentIndex(0);
         },
         ".wav", kExtensiblePCM, "L R", "(2, 2, 0) Night Train"},
        {"plain stereo, the setting off", "WAVE", 0x002,
         [](MediaFileSettingsWindow* window) { window->mID3v2TagsVersionPopUpButton->setCurrentIndex(0); },
         ".wav", kPlainPCM, "", "(2, 2, 0) Night Train"},
        {"Broadcast WAVE, centre and low frequencies", "Broadcast WAVE", 0x102,
         [](MediaFileSettingsWindow* window) {
             window->mIncludeChannelMaskCheckBox->click();
             // Row 2 is .bwf for this type; for plain WAVE the same row is the custom extension.
             window->mFileExtensionMatrix->cellAtRow(2)->click();
         },
         ".bwf", kExtensiblePCM, "C LFE", "(2, 3, 0) Night Train"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        chooseType(c.mType);
        // Empty data brings the defaults back. It has to follow chooseType, since choosing a type
        // brings back the settings kept for it, and a click on a mask box that is already on would
        // turn it off.
        mInfo->setFileSettings(CData());
        mInfo->getAudioTrackMediaInfoAtIndex(0)->setChannelMap(c.mChannelMap);
        editFileSettings([&](MediaFileSettingsWindow* window) {
            c.mAct(window);
            window->mOKButton->click();
        });
        const std::string path = writeOutput();
        EXPECT_EQ(std::filesystem::path(path).extension(), c.mExtension);
        EXPECT_EQ(sMediaInfo(path, "%CodecID%"), c.mFormat);
        EXPECT_EQ(sMediaInfo(path, "%ChannelLayout%"), c.mLayout);
        EXPECT_EQ(sChunkTag(path), c.mTag);
        // Three of the cases write out.wav, so a file left here could be taken for the next case's
        // output.
        std::filesystem::remove(path);
    }
}

TEST_F(OutputFormatEndToEndTest, AIFFExtensionAndTagVersionReachTheFile)
{
    struct SCase
    {
        int mRow;
        int mVersion;
        const char* mExtension;
        const char* mTag;
    };
    // Row 0 goes with version 2.2 and row 1 with 2.3. Each case sets both controls outright, so
    // the type is chosen once and nothing is reset in between.
    const SCase cases[] = {{0, 0, ".aif", "(2, 2, 0) Night Train"}, {1, 1, ".aiff", "(2, 3, 0) Night Train"}};
    chooseType("AIFF");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mRow);
        editFileSettings([&](MediaFileSettingsWindow* window) {
            window->mFileExtensionMatrix->cellAtRow(c.mRow)->click();
            window->mID3v2TagsVersionPopUpButton->setCurrentIndex(c.mVersion);
            window->mOKButton->click();
        });
        const std::string path = writeOutput();
        EXPECT_EQ(std::filesystem::path(path).extension(), c.mExtension);
        EXPECT_EQ(sChunkTag(path), c.mTag);
        std::filesystem::remove(path);
    }
}

TEST_F(OutputFormatEndToEndTest, MP3TagBoxesAndVersionDecideTheID3Tags)
{
    struct SCase
    {
        const char* mName;
        bool mVersion1, mVersion2;
        // An index into the version pop-up: 0 is 2.2 and 1 is 2.3. It is set in every case, also
        // when the pop-up is disabled.
        int mVersion2Index;
        std::set<std::string> mGroups;
    };
    const SCase cases[] = {
        {"both, version 2.3", true, true, 1, {"ID3v1", "ID3v2_3"}},
        {"both, version 2.2", true, true, 0, {"ID3v1", "ID3v2_2"}},
        {"version 2 alone", false, true, 1, {"ID3v2_3"}},
        {"version 1 alone", true, false, 1, {"ID3v1"}},
        {"none", false, false, 1, {}},
    };
    chooseType("MP3");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        editFileSettings([&](MediaFileSettingsWindow* window) {
            // setChecked gives the state outright where a click would flip it, so no case depends
            // on the one before.
            window->mExportID3TagsV11CheckBox->setChecked(c.mVersion1);
            window->mExportID3TagsV2CheckBox->setChecked(c.mVersion2);
            // The version pop-up is offered only with the version 2 box on.
            EXPECT_EQ(window->mID3v2TagsVersionPopUpButton->isEnabled(), c.mVersion2);
            window->mID3v2TagsVersionPopUpButton->setCurrentIndex(c.mVersion2Index);
            window->mOKButton->click();
        });
        const std::string path = writeOutput();
        EXPECT_EQ(sTitleTagGroups(path), c.mGroups);
        if (c.mGroups.empty()) {
            // sTitleTagGroups sees ID3 groups only. With both boxes off the title must not turn up
            // in any other tag that mutagen lists either.
            EXPECT_EQ(testcommand::sRun("mutagen-inspect '" + path + "'").find("Night Train"),
                      std::string::npos);
        }
        std::filesystem::remove(path);
    }
}

// nw=1 and nk=1 drop ffprobe's section wrappers and key names, so that only the value of the first
// audio stream is left, such as 192000.
std::string sStreamEntry(const std::string& path, const std::string& entry)
{
    std::string value =
        testcommand::sRun("ffprobe -v error -select_streams a:0 -show_entries stream=" + entry +
                          " -of default=nw=1:nk=1 '" + path + "'");
    value.erase(std::remove(value.begin(), value.end(), '\n'), value.end());
    return value;
}

// Finds the entry by its exact text. findText answers -1 when there is none, and the ASSERT then
// returns before a choice is made.
void chooseText(QComboBox* popUp, const QString& text)
{
    const int index = popUp->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    codecsettingstest::choose(popUp, index);
}

// Each file type keeps its own settings while another is chosen: a value set in a type's settings window
// is still what that type writes after a look at another type. Before, coming back gave the defaults (MP3
// set to 192 kbit/s constant came back variable at about 130).
TEST_F(OutputFormatEndToEndTest, EachTypeKeepsItsSettingsWhileAnotherIsChosen)
{
    // SetUp installs the file settings windows only; the codec windows need their own hooks before
    // the codec settings button is clicked.
    installCodecSettingsWindowHooks();
    struct SCase
    {
        const char* mName;
        QString mType;
        std::function<void(OutputFormatEndToEndTest*)> mSet;
        QString mAway;
        UInt32 mFrames;
        std::function<void(const std::string& path)> mCheck;
    };
    const SCase cases[] = {
        {"MP3 at a constant 192 kbit/s", "MP3",
         [](OutputFormatEndToEndTest* test) {
             test->editCodecSettings<LAMEAudioCodecSettingsWindow>([](LAMEAudioCodecSettingsWindow* window) {
                 codecsettingstest::choose(window->mMethodPopUpButton, 0);
                 chooseText(window->mBitratePopUpButton, "192 kbps");
                 window->mOKButton->click();
             });
         },
         "WAVE", 22050, [](const std::string& path) { EXPECT_EQ(sStreamEntry(path, "bit_rate"), "192000"); }},
        {"MP3 without an ID3v1 tag", "MP3",
         [](OutputFormatEndToEndTest* test) {
             test->editFileSettings([](MediaFileSettingsWindow* window) {
                 window->mExportID3TagsV11CheckBox->setChecked(false);
                 window->mOKButton->click();
             });
         },
         "AIFF", 22050,
         [](const std::string& path) { EXPECT_EQ(sTitleTagGroups(path), std::set<std::string>{"ID3v2_3"}); }},
        {"FLAC in blocks of 2304", "FLAC",
         [](OutputFormatEndToEndTest* test) {
             test->editCodecSettings<FLACAudioCodecSettingsWindow>([](FLACAudioCodecSettingsWindow* window) {
                 window->mBlockSizePopUpButton->setCurrentIndex(
                     window->mBlockSizePopUpButton->findData(QVariant::fromValue(UInt32(2304))));
                 window->mOKButton->click();
             });
         },
         "MP3", 22050,
         [](const std::string& path) {
             // 22050 frames make nine blocks of 2304 and a rest of 1314. STREAMINFO's minimum
             // leaves the last block out, so it is still 2304.
             const std::string info =
                 testcommand::sRun("metaflac --list --block-type=STREAMINFO '" + path + "'");
             EXPECT_NE(info.find("minimum blocksize: 2304 samples"), std::string::npos) << info;
         }},
        {"Ogg Vorbis at an average 160 kbit/s", "Ogg",
         [](OutputFormatEndToEndTest* test) {
             // Ogg's first codec is FLAC.
             const QStringList codecs = titles(test->mWindow.mHelper.mCodecPopUpButton);
             // The codec comes first, as the settings button opens the window of the codec chosen.
             // titles and choose both skip separators, so the index means the same entry in both.
             SFormatWindow::choose(test->mWindow.mHelper.mCodecPopUpButton, int(codecs.indexOf("Vorbis")));
             test->editCodecSettings<VorbisAudioCodecSettingsWindow>(
                 [](VorbisAudioCodecSettingsWindow* window) {
                     window->mEncodeBasedOnMatrix->cellAtRow(0)->click();
                     chooseText(window->mAverageBitratePopUpButton, "160 kbps");
                     window->mOKButton->click();
                 });
         },
         "FLAC", 22050,
         [](const std::string& path) {
             const std::string info = testcommand::sRun("ogginfo '" + path + "'");
             EXPECT_NE(info.find("Nominal bitrate: 160.000000 kb/s"), std::string::npos) << info;
         }},
        {"AAC at a constant 96 kbit/s", "MPEG 4 Audio",
         [](OutputFormatEndToEndTest* test) {
             test->editCodecSettings<AACAudioCodecSettingsWindow>([](AACAudioCodecSettingsWindow* window) {
                 codecsettingstest::choose(window->bitrateControlModePopUpButton, 0);
                 chooseText(window->bitratePopUpButton, "96 kbps");
                 window->mOKButton->click();
             });
         },
         "Ogg", 88200,
         [](const std::string& path) {
             EXPECT_EQ(sStreamEntry(path, "codec_name"), "aac");
             const std::string rate = sStreamEntry(path, "bit_rate");
             ASSERT_FALSE(rate.empty());
             // The encoder only has to come near the rate, so a tenth either way is allowed: 86400
             // to 105600.
             EXPECT_NEAR(std::stod(rate), 96000, 9600);
         }},
        {"WAVE named .wave", "WAVE",
         [](OutputFormatEndToEndTest* test) {
             test->editFileSettings([](MediaFileSettingsWindow* window) {
                 window->mFileExtensionMatrix->cellAtRow(1)->click();
                 window->mOKButton->click();
             });
         },
         "MPEG 4 Audio", 22050,
         [](const std::string& path) {
             EXPECT_EQ(std::filesystem::path(path).extension(), ".wave");
             EXPECT_EQ(sStreamEntry(path, "codec_type"), "audio");
         }},
        {"AIFF named .aiff", "AIFF",
         [](OutputFormatEndToEndTest* test) {
             test->editFileSettings([](MediaFileSettingsWindow* window) {
                 window->mFileExtensionMatrix->cellAtRow(1)->click();
                 window->mOKButton->click();
             });
         },
         "WAVE", 22050,
         [](const std::string& path) {
             EXPECT_EQ(std::filesystem::path(path).extension(), ".aiff");
             EXPECT_EQ(sStreamEntry(path, "codec_type"), "audio");
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // The order is the test: set, leave, come back, write. The second MP3 case starts with the
        // 192 kbit/s kept from the first, which its check of the tags doesn't touch.
        chooseType(c.mType);
        c.mSet(this);
        chooseType(c.mAway);
        chooseType(c.mType);
        // Coming back must also set the type in mInfo, or writeOutput would use the writer of the
        // type looked at.
        EXPECT_EQ(mInfo->getFileTypeID(), mWindow.mHelper.currentFileInfo()->mFileType);
        const std::string path = writeOutput(c.mFrames);
        c.mCheck(path);
        std::filesystem::remove(path);
    }
}

// The settings kept for the types not chosen go with the owner's state: a window opened again on that
// state still has them.
TEST_F(OutputFormatEndToEndTest, TheKeptSettingsGoWithTheOwnersState)
{
    installCodecSettingsWindowHooks();
    chooseType("MP3");
    editCodecSettings<LAMEAudioCodecSettingsWindow>([](LAMEAudioCodecSettingsWindow* window) {
        codecsettingstest::choose(window->mMethodPopUpButton, 0);
        chooseText(window->mBitratePopUpButton, "192 kbps");
        window->mOKButton->click();
    });
    chooseType("WAVE");
    const CDictionaryX state = mWindow.mHelper.UISettings();

    auto info = makeFileMediaInfo('WAVE', 'NONE', 16, 44100, 2);
    // A second helper on its own info, which begins as WAVE: the MP3 bitrate can only come from
    // the state.
    SFormatWindow again;
    again.mHelper.setupWithFileMediaInfo(info.get(), true, true, true, true);
    again.mHelper.setUISettings(state);
    const QStringList types = titles(again.mHelper.mFileTypePopUpButton);
    SFormatWindow::choose(again.mHelper.mFileTypePopUpButton, int(types.indexOf("MP3")));
    // writeOutput reads mInfo, so the new info takes its place. The move passes ownership on
    // without moving the object, so the pointer given to the second helper stays good.
    mInfo = std::move(info);
    const std::string path = writeOutput();
    EXPECT_EQ(sStreamEntry(path, "bit_rate"), "192000");
    EXPECT_EQ(sStreamEntry(path, "codec_name"), "mp3");
}

} // namespace
