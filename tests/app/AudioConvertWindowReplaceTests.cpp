// Converting in a convert window into a folder that holds earlier outputs of the same names, answering
// the existing-file question with Replace for all: an output that can't be finished (the disk fills, or
// Stop is pressed while its last bytes go to a slow disk) leaves its earlier file as it was, the others
// take their earlier files' places whole, and no partial file is left.
#include "AudioConvertWindowTestSupport.h"

#include "../FileBytes.h"
#include "../LogCapture.h"
#include "../PartialFiles.h"
#include "../SmallFileSystem.h"
#include "../UnwritableFolder.h"

#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "panels/JobInterfaceHooks.h"
#include "panels/JobProgressWindows.h"
#include "views/CPresenter.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

namespace {

using namespace convertwindowtest;

std::string sFileContents(const std::string& path)
{
    return testfiles::sFileBytes(path);
}

class AudioConvertWindowReplace : public AudioConvertWindowTest
{
protected:
    // The window's session writes 16-bit WAVE, at the sources' rate and channels, into the folder.
    static void writeWAVEInto(AudioConvertWindowController& controller, const std::string& folder)
    {
        CMediaAssetProcessSettings& settings = controller.convertSession()->getProcessSettings();
        settings.mFileMediaInfo = CFileMediaInfo(nullptr);
        settings.mFileMediaInfo.setFileTypeID('WAVE');
        CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
        track->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
        track->setBits(16);
        track->setSampleRate(0);
        track->setChannelMap(0);
        settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
        settings.mDestFolder = CFolderX(CURLX(CString(folder), true, CURLX::kPathStylePOSIX));
        controller.mediaAssetProcessSettingsViewControllerItemChanged(
            controller.processSettingsViewController(), 1);
    }

    // Converts in the window until the run is over, every alert recorded and grabbed (grab + its number):
    // "Already exists" is answered Replace for all, after the action when one is given; any other alert
    // with its first button.
    void convertReplacingAll(AudioConvertWindowController& controller, const std::string& grab,
                             const std::function<void()>& beforeReplacing = {})
    {
        SessionWindow* window = controller.sessionWindow();
        CPresenter::setScriptedAnswerer([this, window, grab, beforeReplacing](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (box == nullptr)
                return;
            uitest::saveGrab(box, grab + std::to_string(mAlerts.size() + 1));
            mAlerts.push_back(sessionwindowtest::shownAlert(box, window));
            if (box->checkBox() != nullptr) {
                if (beforeReplacing)
                    beforeReplacing();
                box->checkBox()->setChecked(true);
                QTest::mouseClick(box->findChild<QPushButton*>("alertButton1"), Qt::LeftButton);
            } else
                QTest::mouseClick(box->findChild<QPushButton*>("alertButton0"), Qt::LeftButton);
        });
        ASSERT_TRUE(controller.processButton()->isEnabled());
        QTest::mouseClick(controller.processButton(), Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !controller.convertSession()->isProcessing(); }));
        uitest::pumpFor(0.05);
        CPresenter::setScriptedAnswerer(nullptr);
    }

    std::vector<sessionwindowtest::SShownAlert> mAlerts;
};

TEST_F(AudioConvertWindowReplace, AnOutputThatCantBeFinishedLeavesTheFileItWasToReplace)
{
    JobInterface::installHooks();
    CPreferences::set(kConverterSilentPref, UInt32(0));
    // Twenty seconds at 8 kHz: take 01 is stereo (640 kB of WAVE), take 02 mono (320 kB).
    auto controller = makeWindow(sessionWithAssets(2, "audio", 20.0));
    SessionWindow* window = controller->sessionWindow();

    // Earlier outputs of 100 kB each, on a disk with room for the first new output beside them and, once
    // that has replaced its earlier file, less than the second needs.
    std::string out = mFolder + "/out";
    std::filesystem::create_directories(out);
    CSmallFileSystem disk(out, 200 * 1024 + 720 * 1024);
    ASSERT_TRUE(disk.isMounted());
    std::map<std::string, std::string> earlier;
    for (const char* name : {"take 01.wav", "take 02.wav"}) {
        std::string contents;
        for (int i = 0; contents.size() < 100 * 1024; i++)
            contents += std::string(name) + " as it was, line " + std::to_string(i) + "\n";
        contents.resize(100 * 1024);
        std::ofstream(out + "/" + name, std::ios::binary) << contents;
        earlier[name] = contents;
    }

    writeWAVEInto(*controller, out);

    // "Already exists": Apply to all, Replace; a conversion that failed: Continue.
    convertReplacingAll(*controller, "replace-alert-");
    uitest::saveGrab(window, "replace-done");

    std::string shown;
    for (const sessionwindowtest::SShownAlert& alert : mAlerts)
        shown += alert.mMessage.toStdString() + " / " + alert.mInformative.toStdString() + "\n";
    ASSERT_EQ(mAlerts.size(), 2u) << shown;
    EXPECT_TRUE(mAlerts[0].mMessage.contains("take 01.wav")) << mAlerts[0].mMessage.toStdString();
    EXPECT_TRUE(mAlerts[1].mMessage.contains("take 02.wav")) << mAlerts[1].mMessage.toStdString();
    EXPECT_TRUE(mAlerts[1].mInformative.contains("No space left on device"))
        << mAlerts[1].mInformative.toStdString();

    // The first take's new output, whole; the second take's earlier file, byte for byte.
    EXPECT_EQ(testcommand::sRun("ffprobe -v error -show_entries stream=channels,duration -of "
                                "default=nw=1 '" +
                                out + "/take 01.wav'"),
              "channels=2\nduration=20.000000\n");
    EXPECT_TRUE(sFileContents(out + "/take 02.wav") == earlier["take 02.wav"]);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"take 01.wav", "take 02.wav"}));
}

// The last of an output on its way to a slow disk is waited for a slice at a time, the run loop turning
// between slices: the window paints and hears Stop, and Stop then keeps the earlier file the output was to
// replace, as it does while the audio is being written. The slow disk is the test's: every slice of that
// last flush takes it 20 ms.
TEST_F(AudioConvertWindowReplace, StopWhileTheLastOfAnOutputGoesToASlowDiskKeepsTheEarlierFile)
{
    JobInterface::installHooks();
    CPreferences::set(kConverterSilentPref, UInt32(0));
    // Twenty seconds at 8 kHz, stereo: 640 kB of WAVE.
    auto controller = makeWindow(sessionWithAssets(1, "audio", 20.0));
    std::string out = mFolder + "/out";
    std::filesystem::create_directories(out);
    const std::string earlier = "take 01.wav as it was\n";
    std::ofstream(out + "/take 01.wav", std::ios::binary) << earlier;
    writeWAVEInto(*controller, out);

    const UInt64 sliceBytes = CMediaAssetProcessorInternals::sFlushSliceBytes;
    CMediaAssetProcessorInternals::sFlushSliceBytes = 16 * 1024;
    // The run loop's turns, as a timer of the window's would see them, and how many had passed at each
    // slice of the flush.
    int turns = 0;
    std::vector<int> turnsAtSlices;
    CMediaAssetProcessorInternals::sFlushSliceHook = [&turns, &turnsAtSlices](UInt64) {
        turnsAtSlices.push_back(turns);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    // The person presses Stop once the disk has been at it for three slices.
    MediaAssetProcessorProgressWindow* progress = controller->mediaAssetProcessorProgressWindow();
    bool stopped = false;
    QTimer loop;
    loop.setInterval(0);
    QObject::connect(&loop, &QTimer::timeout, [&] {
        turns++;
        if (stopped || (turnsAtSlices.size() < 3))
            return;
        stopped = true;
        uitest::saveGrab(progress, "flushing-to-a-slow-disk");
        QTest::mouseClick(progress->stopButton(), Qt::LeftButton);
    });
    loop.start();

    convertReplacingAll(*controller, "replace-slow-disk-alert-");
    loop.stop();
    CMediaAssetProcessorInternals::sFlushSliceHook = nullptr;
    CMediaAssetProcessorInternals::sFlushSliceBytes = sliceBytes;

    EXPECT_TRUE(stopped) << turnsAtSlices.size() << " slices of the last flush";
    ASSERT_GE(turnsAtSlices.size(), 3u);
    EXPECT_GT(turnsAtSlices.back(), turnsAtSlices.front()) << "the run loop stood still while the disk wrote";
    // Only the existing-file question: a stopped output is no failure.
    EXPECT_EQ(mAlerts.size(), 1u);
    EXPECT_TRUE(sFileContents(out + "/take 01.wav") == earlier);
    EXPECT_EQ(testsupport::partialFilesIn(out), std::vector<std::string>());
}

// Replacing into a folder that can't take a new file: the window gives the reason the system gave, and the
// earlier file stays.
TEST_F(AudioConvertWindowReplace, AFolderThatCantTakeANewFileIsNamedAsTheReason)
{
    enum EFolder { kReadOnlyDisk, kUnwritableFolder };
    struct SCase
    {
        const char* mName;
        EFolder mFolder;
    } cases[] = {
        {"a read-only disk", kReadOnlyDisk},
        {"a folder without write permission", kUnwritableFolder},
    };
    JobInterface::installHooks();
    CPreferences::set(kConverterSilentPref, UInt32(0));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::string trace = std::to_string(&c - cases);
        auto controller = makeWindow(sessionWithAssets(1, "audio-" + trace, 1.0));
        std::string out = mFolder + "/out-" + trace;
        std::filesystem::create_directories(out);
        std::unique_ptr<CSmallFileSystem> disk;
        if (c.mFolder == kReadOnlyDisk) {
            disk = std::make_unique<CSmallFileSystem>(out, 64 * 1024);
            ASSERT_TRUE(disk->isMounted());
        }
        const std::string earlier = "take 01.wav as it was\n";
        std::ofstream(out + "/take 01.wav", std::ios::binary) << earlier;
        std::unique_ptr<CUnwritableFolder> unwritable;
        std::string reason = "Read-only file system";
        if (c.mFolder == kReadOnlyDisk)
            disk->makeReadOnly();
        else {
            unwritable = std::make_unique<CUnwritableFolder>(out);
            // Not writable by its owner, or (for the superuser) immutable: the system's words for either.
            reason = unwritable->getRefusal();
        }

        writeWAVEInto(*controller, out);

        // "Already exists": Replace; then Skip.
        mAlerts.clear();
        convertReplacingAll(*controller, "replace-unwritable-" + trace + "-alert-");

        ASSERT_EQ(mAlerts.size(), 2u);
        EXPECT_EQ(mAlerts[1].mMessage.toStdString(), "The file \"take 01.wav\" cannot be replaced.");
        EXPECT_EQ(mAlerts[1].mInformative.toStdString(),
                  "The reason: " + reason + ". Skip this output, or stop converting.");
        EXPECT_EQ(mAlerts[1].mButtons, (QStringList{"Skip", "Stop"}));
        EXPECT_TRUE(mAlerts[1].mOnTheWindow);
        EXPECT_TRUE(sFileContents(out + "/take 01.wav") == earlier);
    }
}

// A source cut short while the existing-file question was up is read as the file it is now, as one
// changed before the conversion began: the log says it changed since its import and how long it is now.
TEST_F(AudioConvertWindowReplace, ASourceCutWhileAskedIsReadAsItIsNowAndLogged)
{
    JobInterface::installHooks();
    CPreferences::set(kConverterSilentPref, UInt32(0));
    auto controller = makeWindow(sessionWithAssets(1, "audio", 2.0));
    std::string source = mFolder + "/audio/take 01.wav";
    std::string out = mFolder + "/out";
    std::filesystem::create_directories(out);
    const std::string earlier = "take 01.wav as it was\n";
    std::ofstream(out + "/take 01.wav", std::ios::binary) << earlier;
    writeWAVEInto(*controller, out);

    // "Already exists": the source is cut to half, then Replace.
    CLogCapture capture;
    convertReplacingAll(*controller, "replace-cut-source-alert-", [&] {
        std::filesystem::resize_file(source, std::filesystem::file_size(source) / 2);
    });
    const std::string log = capture.take();

    ASSERT_EQ(mAlerts.size(), 1u) << mAlerts.back().mMessage.toStdString();
    EXPECT_NE(log.find("\"take 01.wav\" changed since it was imported"), std::string::npos) << log;
    EXPECT_NE(log.find("where its library recorded 16000"), std::string::npos) << log;
    EXPECT_EQ(testcommand::sRun("ffprobe -v error -show_entries stream=duration_ts -of default=nw=1 '" + out +
                                "/take 01.wav'"),
              "duration_ts=7994\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"take 01.wav"});
}

} // namespace
