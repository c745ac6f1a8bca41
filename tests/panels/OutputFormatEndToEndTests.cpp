// From the pop-ups and the settings windows to a written file: what a person chooses is what the writers
// produce, checked with independent readers.
#include "../CommandOutput.h"
#include "PanelsTestSupport.h"
#include "WriteOutputSupport.h"
#include "media/wave/WAVEMediaFileSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <cmath>
#include <filesystem>

using namespace panelstest;

namespace {

class OutputFormatEndToEndTest : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        startMediaWithPanels();
        mFolder = makeTemporaryFolder();
        mInfo = makeFileMediaInfo('WAVE', 'NONE', 16, 44100, 2);
        mWindow.mHelper.setupWithFileMediaInfo(mInfo.get(), true, true, true, true);
        mWindow.mWindow.show();
    }
    void TearDown() override
    {
        removeTemporaryFolder(mFolder);
        uitest::WidgetTest::TearDown();
    }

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
        bool acted = false;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(uitest::pumpUntil([] {
                auto* window = dynamic_cast<MediaFileSettingsWindow*>(QApplication::activeModalWidget());
                return window != nullptr && window->isVisible();
            }));
            acted = true;
            act(dynamic_cast<MediaFileSettingsWindow*>(QApplication::activeModalWidget()));
        });
        mWindow.mHelper.mFileTypeSettingsButton->click();
        EXPECT_TRUE(acted);
    }

    // Writes half a second of a stereo tone with a title, named as the writer names its files; answers the
    // path.
    std::string writeOutput()
    {
        CMediaFileWriteInfo* writeInfo = mWindow.mHelper.currentFileInfo();
        TArray<CString> extensions = CMediaFileRegistry::getWriteExtensions(writeInfo, mInfo.get());
        EXPECT_GE(extensions.getCount(), 1u);
        if (extensions.getCount() == 0)
            return std::string();
        const std::string path = mFolder + "/out." + extensions[0].getUTF8String();
        CMetadataMap tags;
        tags.setString('TIT2', CString("Night Train"));
        const UInt32 frames = 22050;
        std::vector<SInt16> samples;
        for (UInt32 frame = 0; frame < frames; ++frame)
            for (int channel = 0; channel < 2; ++channel)
                samples.push_back(SInt16(8000 * std::sin(2 * M_PI * 440.0 * frame / 44100.0)));
        // Metadata on.
        writeStereoSamples(writeInfo, mInfo.get(), path, samples, tags, 3);
        return path;
    }

    std::string mFolder;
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
    EXPECT_EQ(mWindow.mChanges, 2);
    const std::string path = writeOutput();
    EXPECT_EQ(std::filesystem::path(path).extension(), ".aiff");
    EXPECT_NE(testcommand::sRun("sox --i '" + path + "'").find("Sample Rate    : 44100"), std::string::npos);
}

TEST_F(OutputFormatEndToEndTest, ACustomExtensionNamesTheOutput)
{
    chooseType("WAVE");
    editFileSettings([](MediaFileSettingsWindow* window) {
        QTest::mouseClick(window->mFileExtensionTextField, Qt::LeftButton);
        QTest::keyClicks(window->mFileExtensionTextField, "take");
        EXPECT_EQ(window->mFileExtensionMatrix->selectedRow(), 2);
        QTest::keyClick(window, Qt::Key_Return);
    });
    SWAVEMediaFileSettings stored(mInfo->getFileSettings());
    EXPECT_EQ(stored.mFileExtensionChoice, kWAVEFileExtensionCustom);
    EXPECT_EQ(stored.mCustomExtension.getUTF8String(), "take");
    const std::string path = writeOutput();
    EXPECT_EQ(std::filesystem::path(path).extension(), ".take");
    EXPECT_NE(testcommand::sRun("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + path + "'")
                  .find("pcm_s16le"),
              std::string::npos);
}

TEST_F(OutputFormatEndToEndTest, MP3TagBoxesAndVersionDecideTheID3Tags)
{
    chooseType("MP3");
    editFileSettings([](MediaFileSettingsWindow* window) {
        window->mID3v2TagsVersionPopUpButton->setCurrentIndex(0);
        window->mOKButton->click();
    });
    std::string path = writeOutput();
    const std::string version = testcommand::sRun(
        "/usr/bin/python3 -c \"import mutagen.id3,sys; print(mutagen.id3.ID3(sys.argv[1]).version)\" '" +
        path + "'");
    EXPECT_NE(version.find("(2, 2, 0)"), std::string::npos) << version;
    EXPECT_NE(testcommand::sRun("mutagen-inspect '" + path + "'").find("Night Train"), std::string::npos);

    editFileSettings([](MediaFileSettingsWindow* window) {
        window->mExportID3TagsV11CheckBox->click();
        window->mExportID3TagsV2CheckBox->click();
        window->mOKButton->click();
    });
    std::filesystem::remove(path);
    path = writeOutput();
    const std::string inspected = testcommand::sRun("mutagen-inspect '" + path + "'");
    EXPECT_EQ(inspected.find("Night Train"), std::string::npos) << inspected;
    EXPECT_EQ(inspected.find("ID3"), std::string::npos) << inspected;
}

} // namespace
