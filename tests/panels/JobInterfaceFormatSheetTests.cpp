// The format sheet in a processing run: it shows on the session window when the output format cannot be
// written, its pop-ups edit the processor's own output format, OK goes on with the format as it stands
// (asked again while it still cannot be written) and Skip leaves the asset out whatever was edited.

#include "../jobs/processor/ProcessorTestSupport.h"
#include "../panels/PanelsTestSupport.h"
#include "JobInterfaceTestSupport.h"
#include "panels/MediaAssetProcessorFormatNotSupportedWindow.h"
#include "panels/MediaFileFormatUIHelper.h"

#include <QLabel>

namespace {

class JobInterfaceFormatSheet : public processortest::ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        CStringsTable::takeMissingKeys();
        installFileSettingsWindowHooks();
        JobInterface::installHooks();
        mSession = std::make_unique<jobuitest::CSessionWindow>();
        mUIInfo = JobInterface::getDefaultProcessorUIInfo();
        mUIInfo.mController = JobInterface::toRecordObject(mSession.get());
        mUIInfo.mWindow = JobInterface::toRecordObject(mSession->mWindow);
        // 64-bit integer WAVE cannot be written, and is not bent to what can.
        setPreference(kConverterAutoBoundOutputFormatPref, 0);
        mSettings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setBits(64);
        addAsset({"a.wav"});
    }
    void TearDown() override
    {
        CPresenter::setScriptedAnswerer(nullptr);
        mProcessor.reset();
        mSession.reset();
        for (const CStringsTable::SMissingKey& missing : CStringsTable::takeMissingKeys())
            ADD_FAILURE() << "missing strings-table key " << missing.mKey.toStdString();
        ProcessorFixture::TearDown();
    }

    MediaAssetProcessorFormatNotSupportedWindow* sheet() const
    {
        return dynamic_cast<MediaAssetProcessorFormatNotSupportedWindow*>(
            CPresenter::getSheet(mSession->mWindow));
    }

    // Lets the run go until the format sheet is up, or the run is past the asset's checks.
    MediaAssetProcessorFormatNotSupportedWindow* waitForSheet()
    {
        uitest::pumpUntil([this] {
            return (sheet() != nullptr) || (processor().getState() == CMediaAssetProcessor::kStateFinished) ||
                   (processor().getState() > CMediaAssetProcessor::kStateAcceptAsset &&
                    processor().getState() != CMediaAssetProcessor::kStateWaiting);
        });
        return sheet();
    }

    std::unique_ptr<jobuitest::CSessionWindow> mSession;
};

TEST_F(JobInterfaceFormatSheet, ShowsBothFormatsAndBindsThePopUpsToConcreteChoices)
{
    ASSERT_EQ(processor().start(), kNoError);
    MediaAssetProcessorFormatNotSupportedWindow* window = waitForSheet();
    ASSERT_NE(window, nullptr);
    uitest::saveGrab(window, "sheet");
    EXPECT_FALSE(mSession->mSheet->isVisible());
    EXPECT_EQ(window->unsupportedBitDepthTextField()->text(), "64");
    EXPECT_EQ(window->sourceBitDepthTextField()->text(), "16");
    EXPECT_FALSE(window->sourceFileTypeTextField()->text().isEmpty());
    EXPECT_EQ(window->sourceFileTypeTextField()->text(), window->unsupportedFileTypeTextField()->text());
    EXPECT_FALSE(window->unsupportedSampleRateTextField()->text().isEmpty());
    EXPECT_FALSE(window->unsupportedChannelsTextField()->text().isEmpty());
    MediaFileFormatUIHelper* helper = window->mediaFileFormatUIHelper();
    EXPECT_FALSE(helper->allowUnchangedBits());
    EXPECT_FALSE(helper->allowUnchangedSampleRate());
    EXPECT_TRUE(helper->allowPullUpPullDownSampleRates());
    EXPECT_FALSE(helper->allowUnchangedChannels());
    // The record holds the sheet while it is up.
    SMediaAssetProcessorUIInfo* record = processor().getInternals().mUIInfo;
    EXPECT_EQ(record->mWindowController, JobInterface::toRecordObject(window));
    EXPECT_EQ(JobInterface::getRetainCount(window), 1);
    QPointer<MediaAssetProcessorFormatNotSupportedWindow> held(window);
    window->skip();
    // Deferred deletions are run by the application's own loop; the test runs them itself.
    EXPECT_TRUE(uitest::pumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return held.isNull();
    })) << "let go once down";
    EXPECT_EQ(record->mWindowController, nullptr);
}

TEST_F(JobInterfaceFormatSheet, OKAsksAgainWhileTheFormatCannotBeWrittenAndSkipWinsOverAnEdit)
{
    struct SCase
    {
        const char* mName;
        std::vector<std::string> mPresses; // "ok", "ok-24" (after choosing 24 bits), "skip-24"
        int mSheets;
        bool mAccepted;
    } cases[] = {
        {"OK unchanged asks again, then Skip", {"ok", "skip"}, 2, false},
        {"edited to 24 bits, OK goes on", {"ok-24"}, 1, true},
        {"edited to 24 bits, Skip still skips", {"skip-24"}, 1, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        ASSERT_EQ(processor().start(), kNoError);
        int sheets = 0;
        for (const std::string& press : c.mPresses) {
            MediaAssetProcessorFormatNotSupportedWindow* window = waitForSheet();
            ASSERT_NE(window, nullptr) << press;
            sheets++;
            if (press.size() > 3) {
                auto* bits = window->findChild<HYPopUpButton*>("mBitDepthPopUpButton");
                ASSERT_NE(bits, nullptr);
                int index = -1;
                QList<QAction*> items = bits->itemArray();
                for (int i = 0; i < items.size(); i++)
                    if (items[i]->text().startsWith("24"))
                        index = i;
                ASSERT_GE(index, 0);
                panelstest::SFormatWindow::choose(bits, index);
                uitest::saveGrab(window, "edited");
            }
            QTest::mouseClick(
                window->findChild<QPushButton*>(press.rfind("ok", 0) == 0 ? "okButton" : "skipButton"),
                Qt::LeftButton);
            // The next sheet, or the run past the asset.
            uitest::pumpUntil([&] {
                return (sheet() != nullptr && sheet() != window) ||
                       processor().getState() == CMediaAssetProcessor::kStateFinished ||
                       (processor().getState() > CMediaAssetProcessor::kStateAcceptAsset &&
                        processor().getState() != CMediaAssetProcessor::kStateWaiting);
            });
        }
        uitest::pumpUntil([&] {
            return (sheet() != nullptr) || processor().getState() == CMediaAssetProcessor::kStateFinished;
        });
        EXPECT_EQ(sheet(), nullptr) << "no further question";
        EXPECT_EQ(sheets, c.mSheets);
        // An accepted asset's item is begun; a skipped asset leaves nothing to process.
        EXPECT_EQ(mListener.countOf(kProcessorItemBegunEventKind) > 0, c.mAccepted);
    }
}

} // namespace
