// The format sheet in a processing run: it shows on the session window when the output format cannot be
// written, its pop-ups edit the processor's own output format, OK goes on with the format as it stands
// (asked again while it still cannot be written) and Skip leaves the asset out whatever was edited.

#include "../CommandOutput.h"
#include "../jobs/processor/ProcessorTestSupport.h"
#include "../panels/PanelsTestSupport.h"
#include "JobInterfaceTestSupport.h"
#include "panels/MediaAssetProcessorFormatNotSupportedWindow.h"
#include "panels/MediaFileFormatUIHelper.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>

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
        mUIInfo = jobuitest::recordFor(*mSession, JobInterface::getDefaultProcessorUIInfo());
        // 64-bit integer WAVE cannot be written, and is not bent to what can.
        setPreference(kConverterAutoBoundOutputFormatPref, 0);
        mSettings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setBits(64);
        // A real source, so that an asset let through is written.
        addAsset({"a.wav"}, 2, 0.2f);
        testcommand::sRun("sox -n -r 44100 -c 2 -b 16 '" + pathOf("lib/a.wav") + "' synth 0.2 sine 440");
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
        // "ok" and "skip" press the button; "-24" chooses 24 bits in the pop-up first, "-64" leaves the
        // format 64 bits deep behind the pop-ups' back (a format they cannot make writable).
        std::vector<std::string> mPresses;
        int mSheets;
        bool mAccepted;
        std::string mBits;
    } cases[] = {
        // 64 bits is not among the depths offered: the pop-up shows, and sets, the first (8).
        {"OK with the format the pop-ups show goes on", {"ok"}, 1, true, "8"},
        {"OK on a format still unwritable asks again, then Skip", {"ok-64", "skip"}, 2, false, ""},
        {"edited to 24 bits, OK goes on", {"ok-24"}, 1, true, "24"},
        {"edited to 24 bits, Skip still skips", {"skip-24"}, 1, false, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        SetUp();
        ASSERT_EQ(processor().start(), kNoError);
        int sheets = 0;
        for (const std::string& press : c.mPresses) {
            MediaAssetProcessorFormatNotSupportedWindow* window = waitForSheet();
            ASSERT_NE(window, nullptr) << press << ", state " << processor().getState();
            sheets++;
            if (press.size() > 3 && press.substr(press.size() - 2) == "64")
                processor()
                    .getInternals()
                    .mCurrentAsset->mOutputFormat.getAudioTrackMediaInfoAtIndex(0)
                    ->setBits(64);
            if (press.size() > 3 && press.substr(press.size() - 2) == "24") {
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
        // An asset let through is written, in the format the sheet left.
        std::string output = pathOf("out/a.wav");
        ASSERT_EQ(std::filesystem::exists(output), c.mAccepted);
        if (c.mAccepted) {
            EXPECT_EQ(testcommand::sRun("soxi -b '" + output + "'"), c.mBits + "\n");
        }
    }
}

// The sheet's keys, with the focus where it lands when the sheet opens (its first pop-up): Return goes on as
// OK does, never opening the pop-up under the focus, and Escape skips.
TEST_F(JobInterfaceFormatSheet, ReturnGoesOnAndEscapeSkipsFromTheFocusedPopUp)
{
    const struct
    {
        Qt::Key mKey;
        bool mAccepted;
    } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Escape, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mKey == Qt::Key_Return ? "Return" : "Escape");
        TearDown();
        SetUp();
        ASSERT_EQ(processor().start(), kNoError);
        MediaAssetProcessorFormatNotSupportedWindow* window = waitForSheet();
        ASSERT_NE(window, nullptr);
        auto* fileType = window->findChild<HYPopUpButton*>("mFileTypePopUpButton");
        ASSERT_NE(fileType, nullptr);
        fileType->setFocus();
        // A pop-up opened by the key runs a loop of its own: close it from inside, and note that it opened.
        // The sheet, and the pop-up with it, goes away as soon as the key is taken: it is watched through a
        // guard.
        bool menuShown = false;
        QPointer<HYPopUpButton> guarded(fileType);
        QTimer::singleShot(0, [&] {
            if (uitest::pumpUntil([&] { return guarded && guarded->popUpMenu()->isVisible(); }, 0.5) &&
                guarded) {
                menuShown = true;
                guarded->popUpMenu()->close();
            }
        });
        QTest::keyClick(fileType, c.mKey);
        ASSERT_TRUE(uitest::pumpUntil(
            [this] { return processor().getState() == CMediaAssetProcessor::kStateFinished; }));
        EXPECT_FALSE(menuShown);
        EXPECT_EQ(std::filesystem::exists(pathOf("out/a.wav")), c.mAccepted);
    }
}

// The dominant frequency of one channel of a file, as sox measures it (the MP3 decoded by ffmpeg first).
double sToneOf(const std::string& path, int channel)
{
    std::string wave = path;
    if (path.size() > 4 && path.substr(path.size() - 4) == ".mp3") {
        wave = path + ".decoded.wav";
        testcommand::sRun("ffmpeg -v error -y -i '" + path + "' '" + wave + "'");
    }
    const std::string stat =
        testcommand::sRun("sox '" + wave + "' -n remix " + std::to_string(channel + 1) + " stat 2>&1");
    const size_t at = stat.find("Rough   frequency:");
    EXPECT_NE(at, std::string::npos) << stat;
    return at == std::string::npos ? 0.0 : std::stod(stat.substr(at + 18));
}

// A 5.1 source going to MP3, which carries no more than two channels: the sheet offers the narrower
// layouts, each named by its speakers, and the output holds the source's channels of those speakers.
TEST_F(JobInterfaceFormatSheet, ANarrowerLayoutHoldsTheSpeakersItNames)
{
    struct SCase
    {
        const char* mLayout;
        // The source's channels (WAVE's 5.1 order: L R C LFE Ls Rs) the output's channels hold.
        std::vector<int> mSourceChannels;
    } cases[] = {
        {"Mono - C", {2}},
        {"Stereo - L R", {0, 1}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mLayout);
        TearDown();
        SetUp();
        setPreference(kConverterAutoBoundOutputFormatPref, 1);
        mAssets = CMediaAssetArray();
        mSettings.mFileMediaInfo.setFileTypeID('MP3 ');
        CAudioTrackMediaInfo* track = mSettings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
        track->setCodecTypeID('LAME');
        track->setBits(0);
        // Each speaker its own tone, 200 Hz apart.
        addAsset({"surround.wav"}, 0x0106, 1.0f);
        testcommand::sRun("sox -n -r 44100 -c 6 -b 16 '" + pathOf("lib/surround.wav") +
                          "' synth 1 sine 300 sine 500 sine 700 sine 900 sine 1100 sine 1300");

        ASSERT_EQ(processor().start(), kNoError);
        MediaAssetProcessorFormatNotSupportedWindow* window = waitForSheet();
        ASSERT_NE(window, nullptr);
        // What the output column says is what the Convert tab says of MP3.
        EXPECT_EQ(window->unsupportedBitDepthTextField()->text(), "n/a");
        // The rate's note is no box to type into.
        auto* rateNote = window->findChild<QLineEdit*>("mSampleRateTextField");
        ASSERT_NE(rateNote, nullptr);
        EXPECT_TRUE(rateNote->isReadOnly());
        EXPECT_FALSE(rateNote->hasFrame());
        auto* channels = window->findChild<HYPopUpButton*>("mChannelsPopUpButton");
        ASSERT_NE(channels, nullptr);
        const int index = int(panelstest::titles(channels).indexOf(c.mLayout));
        ASSERT_GE(index, 0) << panelstest::titles(channels).join(", ").toStdString();
        panelstest::SFormatWindow::choose(channels, index);
        uitest::saveGrab(window,
                         std::string("surround-") + (c.mSourceChannels.size() == 1 ? "mono" : "stereo"));
        QTest::mouseClick(window->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        ASSERT_TRUE(uitest::pumpUntil(
            [this] { return processor().getState() == CMediaAssetProcessor::kStateFinished; }));

        const std::string output = pathOf("out/surround.mp3");
        ASSERT_TRUE(std::filesystem::exists(output));
        EXPECT_EQ(testcommand::sRun("ffprobe -v error -select_streams a:0 -show_entries stream=channels -of "
                                    "default=nw=1:nk=1 '" +
                                    output + "'"),
                  std::to_string(c.mSourceChannels.size()) + "\n");
        for (size_t channel = 0; channel < c.mSourceChannels.size(); channel++)
            EXPECT_NEAR(sToneOf(output, int(channel)),
                        sToneOf(pathOf("lib/surround.wav"), c.mSourceChannels[channel]), 40.0)
                << "output channel " << channel;
    }
}

// Processing runs with a writable format, two real sources a.wav and b.wav.
class JobInterfaceProcessRun : public JobInterfaceFormatSheet
{
protected:
    void SetUp() override
    {
        JobInterfaceFormatSheet::SetUp();
        mSettings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->setBits(16);
        addAsset({"b.wav"}, 2, 0.2f);
        testcommand::sRun("sox -n -r 44100 -c 2 -b 16 '" + pathOf("lib/b.wav") + "' synth 0.2 sine 440");
    }
};

TEST_F(JobInterfaceProcessRun, LockedOutputsAreReplacedForAllAfterOneQuestion)
{
    for (const char* name : {"out/a.wav", "out/b.wav"}) {
        makeFile(name, "old");
        // Locked: the owner may not write it. The bit decides, whoever runs the test.
        ::chmod(pathOf(name).c_str(), 0444);
    }
    std::vector<QString> messages;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box == nullptr)
            return;
        messages.push_back(box->text());
        ASSERT_NE(box->checkBox(), nullptr);
        box->checkBox()->setChecked(true);
        QTest::mouseClick(box->findChild<QPushButton*>("alertButton1"), Qt::LeftButton);
    });
    ASSERT_EQ(processor().start(), kNoError);
    ASSERT_TRUE(
        uitest::pumpUntil([this] { return processor().getState() == CMediaAssetProcessor::kStateFinished; }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The file \"a.wav\" already exists and is locked.");
    for (const char* name : {"out/a.wav", "out/b.wav"})
        EXPECT_EQ(testcommand::sRun(std::string("soxi -b '") + pathOf(name) + "'"), "16\n") << name;
}

TEST_F(JobInterfaceProcessRun, SilentProcessingShowsOnlyTheProgressSheet)
{
    // Asked nothing: the questions go to the log with their default answers. a.wav's output exists and is
    // left; b.wav is written.
    setPreference(kConverterSilentPref, 1);
    makeFile("out/a.wav", "old");
    int dialogs = 0;
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        if (dialog != mSession->mSheet)
            dialogs++;
    });
    ASSERT_EQ(processor().start(), kNoError);
    ASSERT_TRUE(
        uitest::pumpUntil([this] { return processor().getState() == CMediaAssetProcessor::kStateFinished; }));
    uitest::pumpFor(0.05);
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(std::filesystem::exists(pathOf("out/b.wav")));
    EXPECT_EQ(std::filesystem::file_size(pathOf("out/a.wav")), 3u) << "skipped, as the log says";
    ASSERT_FALSE(mSession->mCalls.empty());
    for (const std::string& call : mSession->mCalls)
        EXPECT_EQ(call, "show");
}

} // namespace
