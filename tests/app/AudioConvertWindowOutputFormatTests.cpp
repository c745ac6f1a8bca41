// The output format chosen on a convert window's Convert tab is what its conversions write, also after a
// look at other file types: each type keeps the settings it was given.
#include "AudioConvertWindowTestSupport.h"

#include "../CommandOutput.h"

#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "panels/CodecSettingsWindows.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "views/MenuAdditions.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <filesystem>

namespace {

using namespace convertwindowtest;

class AudioConvertWindowOutputFormat : public AudioConvertWindowTest
{
protected:
    // Chooses the type in the Convert tab's file-type pop-up, as a person does.
    static void chooseFileType(MediaAssetProcessSettingsViewController* panel, const QString& name)
    {
        for (QAction* item : panel->mAudioProMediaFileFormatUIHelper->mFileTypePopUpButton->itemArray())
            if (item->text() == name) {
                item->trigger();
                uitest::pumpFor(0.02);
                return;
            }
        ADD_FAILURE() << "no file type " << name.toStdString();
    }

    // Converts the window's assets into the folder with the Convert button; answers when the run is over.
    static void convertInto(AudioConvertWindowController& controller, const std::string& folder)
    {
        std::filesystem::create_directories(folder);
        CMediaAssetProcessSettings& settings = controller.convertSession()->getProcessSettings();
        settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
        settings.mDestFolder = CFolderX(CURLX(CString(folder), true, CURLX::kPathStylePOSIX));
        controller.mediaAssetProcessSettingsViewControllerItemChanged(
            controller.processSettingsViewController(), 1);
        ASSERT_TRUE(controller.processButton()->isEnabled());
        QTest::mouseClick(controller.processButton(), Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !controller.convertSession()->isProcessing(); }));
        uitest::pumpFor(0.05);
    }

    static std::string bitRateOf(const std::string& path)
    {
        return testcommand::sRun("ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of "
                                 "default=nw=1:nk=1 '" +
                                 path + "'");
    }
};

TEST_F(AudioConvertWindowOutputFormat, MP3KeepsAConstantRateAfterALookAtWAVE)
{
    // As the application does at launch.
    installCodecSettingsWindowHooks();
    auto controller = makeWindow(sessionWithAssets(1));
    MediaAssetProcessSettingsViewController* panel = controller->processSettingsViewController();
    chooseFileType(panel, "MP3");
    // The sounds are 8 kHz, where MP3 goes no higher than 64 kbit/s.
    for (QAction* item : panel->mAudioProMediaFileFormatUIHelper->mSampleRatePopUpButton->itemArray())
        if (item->menu() == nullptr && MenuAdditions::tag(item) == 44100) {
            item->trigger();
            break;
        }
    bool set = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(uitest::pumpUntil([] {
            auto* window = dynamic_cast<LAMEAudioCodecSettingsWindow*>(QApplication::activeModalWidget());
            return window != nullptr && window->isVisible();
        }));
        auto* window = dynamic_cast<LAMEAudioCodecSettingsWindow*>(QApplication::activeModalWidget());
        window->mMethodPopUpButton->setCurrentIndex(0);
        emit window->mMethodPopUpButton->activated(0);
        const int index = window->mBitratePopUpButton->findText("192 kbps");
        ASSERT_GE(index, 0);
        window->mBitratePopUpButton->setCurrentIndex(index);
        emit window->mBitratePopUpButton->activated(index);
        set = true;
        window->mOKButton->click();
    });
    panel->mAudioProMediaFileFormatUIHelper->mCodecSettingsButton->click();
    ASSERT_TRUE(set);

    convertInto(*controller, mFolder + "/first");
    EXPECT_EQ(bitRateOf(mFolder + "/first/take 01.mp3"), "192000\n");

    chooseFileType(panel, "WAVE");
    chooseFileType(panel, "MP3");
    uitest::saveGrab(controller->sessionWindow(), "mp3-again");
    convertInto(*controller, mFolder + "/again");
    EXPECT_EQ(bitRateOf(mFolder + "/again/take 01.mp3"), "192000\n");
}

} // namespace
