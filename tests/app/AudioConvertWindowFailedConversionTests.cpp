// A conversion that fails in a convert window: with "Log errors and continue processing" off the window
// says which file could not be converted and why (a full disk as the system words it, a layout of more
// channels than the file in our words), on the session window, and Continue goes on with the others; with
// it on the run goes on without asking. Nothing of a failed file is left.
#include "AudioConvertWindowTestSupport.h"

#include "../SmallFileSystem.h"
#include "../UnwritableFolder.h"

#include "jobs/processor/ProcessorPreferences.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "panels/JobInterfaceHooks.h"
#include "views/CPresenter.h"

#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <fstream>

namespace {

using namespace convertwindowtest;

class AudioConvertWindowFailedConversion : public AudioConvertWindowTest
{
protected:
    // Every alert shown from now on is recorded, grabbed and answered with Continue.
    void answerAlertsWithContinue(QWidget* sessionWindow, const std::string& grabName)
    {
        CPresenter::setScriptedAnswerer([this, sessionWindow, grabName](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (box == nullptr)
                return;
            uitest::saveGrab(box, grabName + "-" + std::to_string(mAlerts.size() + 1));
            mAlerts.push_back(sessionwindowtest::shownAlert(box, sessionWindow));
            QTest::mouseClick(box->findChild<QPushButton*>("alertButton0"), Qt::LeftButton);
        });
    }

    std::vector<sessionwindowtest::SShownAlert> mAlerts;
};

TEST_F(AudioConvertWindowFailedConversion, TheWindowSaysWhichFileFailedAndWhyUnlessErrorsAreOnlyLogged)
{
    JobInterface::installHooks();
    enum EFault { kUnwritableDestination, kUndecodableSource, kFullDestination, kWiderLayout };
    struct SCase
    {
        const char* mName;
        EFault mFault;
        bool mLogErrorsAndContinue;
        int mAlerts;
        std::vector<std::string> mWritten;
    } cases[] = {
        {"an unwritable destination folder", kUnwritableDestination, false, 2, {}},
        {"a source that can't be decoded", kUndecodableSource, false, 1, {"take 02.wav"}},
        {"errors logged and processing goes on", kUndecodableSource, true, 0, {"take 02.wav"}},
        {"a full disk under FLAC outputs", kFullDestination, false, 2, {}},
        {"a layout of more channels than the files", kWiderLayout, false, 2, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        mAlerts.clear();
        std::string out = mFolder + "/out-" + std::to_string(&c - cases);
        std::filesystem::create_directories(out);
        CPreferences::set(kConverterSilentPref, UInt32(c.mLogErrorsAndContinue ? 1 : 0));
        auto controller = makeWindow(sessionWithAssets(2, "audio-" + std::to_string(&c - cases)));
        SessionWindow* window = controller->sessionWindow();
        CAudioConvertSession* session = controller->convertSession();
        if (c.mFault == kUndecodableSource) {
            std::ofstream broken(mFolder + "/audio-" + std::to_string(&c - cases) + "/take 01.wav",
                                 std::ios::binary | std::ios::trunc);
            broken << std::string(4096, 'x');
        }
        std::unique_ptr<CUnwritableFolder> unwritable;
        std::unique_ptr<CSmallFileSystem> full;
        // The reason in words: the system's own for the folder; for the source what became of it, not the
        // name of a code.
        QString reason = QStringLiteral("The reason: ");
        if (c.mFault == kUnwritableDestination) {
            unwritable = std::make_unique<CUnwritableFolder>(out);
            reason += QString::fromStdString(unwritable->getRefusal());
        } else if (c.mFault == kFullDestination) {
            full = std::make_unique<CSmallFileSystem>(out, 4096);
            ASSERT_TRUE(full->isMounted());
            full->fillUp(".filling");
            reason += "No space left on device.";
        } else if (c.mFault == kWiderLayout) {
            reason += "the output's channel layout has more channels than the file; choose a layout of as "
                      "many channels as the file or fewer.";
        } else {
            // Written over since its import, the file is found changed before any of it is decoded.
            reason += "the file changed since it was imported and is no longer one the program can read.";
        }

        CMediaAssetProcessSettings& settings = session->getProcessSettings();
        if (c.mFault == kFullDestination) {
            settings.mFileMediaInfo = CFileMediaInfo(nullptr);
            settings.mFileMediaInfo.setFileTypeID('FLAC');
            CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
            track->setCodecTypeID('FLAC');
            track->setBits(16);
        }
        if (c.mFault == kWiderLayout) {
            settings.mFileMediaInfo = CFileMediaInfo(nullptr);
            settings.mFileMediaInfo.setFileTypeID('WAVE');
            CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
            track->setCodecTypeID('NONE');
            track->setBits(16);
            track->setChannelMap(0x0106); // "5.1 - L R C LFE Ls Rs" of a stereo and a mono file
        }
        settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
        settings.mDestFolder = CFolderX(CURLX(CString(out), true, CURLX::kPathStylePOSIX));
        controller->mediaAssetProcessSettingsViewControllerItemChanged(
            controller->processSettingsViewController(), 1);
        answerAlertsWithContinue(window, "alert-" + std::to_string(&c - cases));
        ASSERT_TRUE(controller->processButton()->isEnabled());
        QTest::mouseClick(controller->processButton(), Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil([&] { return !session->isProcessing(); }));
        uitest::pumpFor(0.05);
        CPresenter::setScriptedAnswerer(nullptr);
        unwritable.reset();

        ASSERT_EQ(int(mAlerts.size()), c.mAlerts);
        for (size_t i = 0; i < mAlerts.size(); i++) {
            const sessionwindowtest::SShownAlert& alert = mAlerts[i];
            EXPECT_TRUE(alert.mOnTheWindow);
            EXPECT_TRUE(alert.mMessage.contains(QString("take 0%1.wav").arg(i + 1)))
                << alert.mMessage.toStdString();
            EXPECT_TRUE(alert.mInformative.contains(reason)) << alert.mInformative.toStdString();
            EXPECT_FALSE(alert.mInformative.contains("Domain:")) << alert.mInformative.toStdString();
            EXPECT_FALSE(alert.mInformative.contains("Error")) << alert.mInformative.toStdString();
            EXPECT_FALSE(alert.mMessage.contains('<') || alert.mInformative.contains('<'));
            EXPECT_EQ(alert.mButtons, (QStringList{"Continue", "Stop"}));
        }
        // The window is back as before the run.
        EXPECT_EQ(CPresenter::getSheet(window), nullptr);
        EXPECT_TRUE(controller->processButton()->isEnabled());
        for (const std::string name : {"take 01.wav", "take 02.wav"}) {
            bool written = std::find(c.mWritten.begin(), c.mWritten.end(), name) != c.mWritten.end();
            EXPECT_EQ(std::filesystem::exists(out + "/" + name), written) << name;
        }
        if (full) {
            // Only what filled the disk.
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(out))
                left.push_back(entry.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{".filling"});
        }
        uitest::saveGrab(window, "done-" + std::to_string(&c - cases));
    }
}

} // namespace
