// Split sets whose files were made apart, imported into a convert window and converted from its Convert
// tab: a 5.1 set whose centre file has fewer bits and whose left surround another rate joins into one
// asset and converts with every speaker's tone in its place, whole; the files of a 7.0 set that lacks its
// right side file are listed one by one, and the user is told which files they are in the way the
// preferences choose for import problems.
#include "AudioConvertWindowTestSupport.h"

#include "../jobs/processor/SpeakerMatrixSupport.h"
#include "../jobs/processor/SpeakerReadBack.h"

#include "app/ApplicationInterface.h"
#include "app/LogWindowController.h"
#include "framework/CHYApplication.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "panels/MediaFileFormatUIHelper.h"
#include "views/CPresenter.h"
#include "views/HYConstrainedViews.h"
#include "views/MenuAdditions.h"

#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace convertwindowtest;

// The factory 5.1 set's suffixes and the speakers they hold, and the 7.0 set's.
const std::vector<std::pair<std::string, std::string>> kSplit51Files = {{"L", "FL"}, {"R", "FR"},  {"C", "FC"},
                                                                 {"Lf", "LFE"}, {"Ls", "BL"}, {"Rs", "BR"}};
const std::vector<std::pair<std::string, std::string>> kSplit70Files = {
    {"L", "FL"}, {"R", "FR"}, {"C", "FC"}, {"Ls", "BL"}, {"Rs", "BR"}, {"Lss", "SL"}, {"Rss", "SR"}};

class AudioConvertWindowSplitSets : public AudioConvertWindowTest
{
protected:
    void SetUp() override
    {
        AudioConvertWindowTest::SetUp();
        // The application's warning procedures, reaching the log window and alerts through its hooks.
        mApplication = std::make_unique<CHYApplication>();
        ApplicationInterface::installHooks();
        mLogWindow = std::make_unique<LogWindowController>();
    }
    void TearDown() override
    {
        CPresenter::setScriptedAnswerer(nullptr);
        CPreferences::removeValue(kImporterErrorReportingModePref);
        mLogWindow.reset();
        CMacOSApplication::setInterfaceHooks(SApplicationInterfaceHooks());
        mApplication.reset();
        AudioConvertWindowTest::TearDown();
    }

    // Writes the set's mono files "<base>.<suffix>.wav" into the folder, each its speaker's tone cut by sox
    // from one interleaved source: 24 bits, but for the files given other options. A suffix without a
    // file is left out.
    void writeSet(const std::string& folder, const std::string& base,
                  const std::vector<std::pair<std::string, std::string>>& set,
                  const std::map<std::string, std::string>& otherOptions, const std::string& missing = "")
    {
        std::filesystem::create_directories(folder);
        speakermatrix::SSource source{base, {}, true, std::string()};
        for (const auto& [suffix, speaker] : set)
            source.mSpeakers.push_back(speaker);
        const std::string interleaved = mFolder + "/" + base + "-source.wav";
        std::ofstream(interleaved, std::ios::binary) << speakermatrix::waveBytes(source);
        for (size_t c = 0; c < set.size(); c++) {
            const std::string& suffix = set[c].first;
            if (suffix == missing)
                continue;
            const auto other = otherOptions.find(suffix);
            const std::string options = (other != otherOptions.end()) ? other->second : "-b 24";
            const std::string command = "sox '" + interleaved + "' " + options + " '" + folder + "/" + base +
                                        "." + suffix + ".wav' remix " + std::to_string(c + 1);
            ASSERT_TRUE(speakermatrix::runCommand(command).first) << command;
        }
    }

    // A window over a new session into which the folder was dropped, once its import is over.
    std::unique_ptr<AudioConvertWindowController> windowImporting(const std::string& folder)
    {
        auto controller = makeWindow(std::make_unique<CAudioConvertSession>());
        mDelegate.mImport = true;
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder))});
        EXPECT_TRUE(controller->performDragOperation(&dropped));
        EXPECT_TRUE(uitest::pumpUntil([&] { return !controller->convertSession()->isImporting(); }));
        uitest::pumpFor(0.05);
        return controller;
    }

    // The assets the window lists, by the name of their first file, with their count of files.
    static std::map<std::string, UInt32> listedAssets(AudioConvertWindowController& controller)
    {
        std::map<std::string, UInt32> listed;
        const CMediaAssetArray& assets = controller.mediaAssetsOutlineView()->allMediaAssets();
        for (UInt32 a = 0; a < assets.getCount(); a++)
            listed[assets[a]->getFileMediaInfoAtIndex(0)->getFilename().getUTF8String()] =
                assets[a]->getNumFileMediaInfos();
        return listed;
    }

    // Chooses the entry of the pop-up as a person does.
    static void chooseEntry(HYPopUpButton* popUp, const QString& text)
    {
        for (QAction* item : popUp->itemArray())
            if (item->text() == text) {
                item->trigger();
                uitest::pumpFor(0.02);
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }

    std::unique_ptr<CHYApplication> mApplication;
    std::unique_ptr<LogWindowController> mLogWindow;
};

const char* const kLackingSetWarning = "The files m70.C.wav, m70.L.wav, m70.Ls.wav, m70.Lss.wav, m70.R.wav, m70.Rs.wav "
                             "are parts of a split set that lacks files, not a whole set: each is imported as "
                             "an asset of its own";

// The made-apart 5.1 set joins into one asset and converts to FLAC from the Convert tab without a
// question: each speaker's tone in its place, in ffmpeg's decode and in our own reading, for the set's
// whole length. The lacking 7.0's files are listed one by one and converted each alone, and the log window
// names them.
TEST_F(AudioConvertWindowSplitSets, AMadeApartSetConvertsWholeFromTheConvertTab)
{
    const std::string folder = mFolder + "/sets";
    writeSet(folder, "l51", kSplit51Files, {{"C", "-b 16"}, {"Ls", "-b 24 -r 22050"}});
    writeSet(folder, "m70", kSplit70Files, {}, "Rss");
    CPreferences::set(kImporterErrorReportingModePref, UInt32(CHYApplication::kAlertModeLogWindow));
    std::vector<sessionwindowtest::SShownAlert> alerts;
    auto controller = windowImporting(folder);
    CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            alerts.push_back(sessionwindowtest::shownAlert(box, controller->sessionWindow()));
            uitest::saveGrab(box, "made-apart-alert");
            box->reject();
        }
    });

    const std::map<std::string, UInt32> expected = {{"l51.L.wav", 6},  {"m70.C.wav", 1},   {"m70.L.wav", 1},
                                                    {"m70.Ls.wav", 1}, {"m70.Lss.wav", 1}, {"m70.R.wav", 1},
                                                    {"m70.Rs.wav", 1}};
    EXPECT_EQ(listedAssets(*controller), expected);
    EXPECT_TRUE(mLogWindow->window()->isVisible());
    EXPECT_TRUE(mLogWindow->textView()->toPlainText().contains(kLackingSetWarning))
        << mLogWindow->textView()->toPlainText().toStdString();
    uitest::saveGrab(controller->sessionWindow(), "made-apart-imported");
    uitest::saveGrab(mLogWindow->window(), "made-apart-log");

    // FLAC, the split files joined, chosen on the Convert tab.
    QTabBar* tabs = controller->infoProcessingTabView()->tabBar();
    ASSERT_EQ(tabs->tabText(1), "Convert");
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    ASSERT_EQ(controller->infoProcessingTabView()->currentIndex(), 1);
    MediaAssetProcessSettingsViewController* panel = controller->processSettingsViewController();
    chooseEntry(panel->mAudioProMediaFileFormatUIHelper->mFileTypePopUpButton, "FLAC");
    HYPopUpButton* files = controller->sessionWindow()->findChild<HYPopUpButton*>("mAudioProFormatPopUpButton");
    ASSERT_NE(files, nullptr);
    chooseEntry(files, files->itemArray().value(0)->text());
    ASSERT_EQ(controller->convertSession()->getProcessSettings().mSplitAudioFileOption,
              CMediaAssetProcessSettings::kSplitInterleaved);
    const std::string out = mFolder + "/out";
    std::filesystem::create_directories(out);
    CMediaAssetProcessSettings& settings = controller->convertSession()->getProcessSettings();
    settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
    settings.mDestFolder = CFolderX(CURLX(CString(out), true, CURLX::kPathStylePOSIX));
    controller->mediaAssetProcessSettingsViewControllerItemChanged(panel, 1);
    uitest::saveGrab(controller->sessionWindow(), "made-apart-convert-tab");
    ASSERT_TRUE(controller->processButton()->isEnabled());
    QTest::mouseClick(controller->processButton(), Qt::LeftButton);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !controller->convertSession()->isProcessing(); }));
    uitest::pumpFor(0.05);
    EXPECT_TRUE(alerts.empty()) << alerts.front().mMessage.toStdString() << " "
                                << alerts.front().mInformative.toStdString();
    uitest::saveGrab(controller->sessionWindow(), "made-apart-converted");

    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        written.insert(entry.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{"l51.flac", "m70.C.flac", "m70.L.flac", "m70.Ls.flac",
                                              "m70.Lss.flac", "m70.R.flac", "m70.Rs.flac"}));

    speakermatrix::SSource source51{"l51", {}, true, std::string()};
    for (const auto& [suffix, speaker] : kSplit51Files)
        source51.mSpeakers.push_back(speaker);
    const std::string joined = out + "/l51.flac";
    ASSERT_TRUE(std::filesystem::exists(joined));
    // "Unchanged" keeps the set's depth, that of its first file, not the centre file's.
    EXPECT_EQ(speakermatrix::runCommand("metaflac --show-bps '" + joined + "'").second, "24\n");
    const std::vector<speakermatrix::SDecoded> decoded =
        speakermatrix::decodeWithFFmpeg({speakermatrix::pathForFFmpeg(joined, false)});
    for (const speakermatrix::SDecoded& file : {decoded.front(), speakermatrix::readWithOurReader(joined)}) {
        EXPECT_EQ(speakermatrix::judge(file, source51, speakermatrix::EEntryKind::kKeepsOrder,
                                       source51.mSpeakers),
                  "")
            << file.mStated;
        ASSERT_EQ(file.mChannels, 6u) << file.mStated;
        EXPECT_EQ(file.mSamples.size() / file.mChannels, size_t(speakermatrix::kFrames));
    }
    // Each file of the lacking set alone, its own speaker's tone.
    for (const auto& [suffix, speaker] : kSplit70Files) {
        if (suffix == "Rss")
            continue;
        SCOPED_TRACE(suffix);
        const std::string path = out + "/m70." + suffix + ".flac";
        ASSERT_TRUE(std::filesystem::exists(path));
        speakermatrix::SDecoded file = speakermatrix::readWithOurReader(path);
        ASSERT_EQ(file.mChannels, 1u);
        EXPECT_EQ(speakermatrix::textOf(speakermatrix::speakersHeard(file)[0]), speaker);
    }
}

// What the user is told of a set that lacks files follows the preference for import problems, as every
// import problem does: an alert on the screen, a line of the log window, or only the log file.
TEST_F(AudioConvertWindowSplitSets, ASetLackingAFileIsToldAsTheImportPreferenceSays)
{
    const std::string folder = mFolder + "/lacking";
    writeSet(folder, "m70", kSplit70Files, {}, "Rss");
    struct SCase
    {
        SInt32 mMode;
        bool mAlert;
        bool mLogWindow;
    } cases[] = {
        {CHYApplication::kAlertModeAlert, true, false},
        {CHYApplication::kAlertModeLogWindow, false, true},
        {CHYApplication::kAlertModeLogFileOnly, false, false},
    };
    // The resources are the program's own, which hold no icon for alerts.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mMode);
        mLogWindow->clear();
        mLogWindow->window()->hide();
        CPreferences::set(kImporterErrorReportingModePref, UInt32(c.mMode));
        std::vector<sessionwindowtest::SShownAlert> alerts;
        CPresenter::setScriptedAnswerer([&](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                alerts.push_back(sessionwindowtest::shownAlert(box, nullptr));
                uitest::saveGrab(box, "lacking-alert");
                // A person reads it first: the main loop runs meanwhile, the import's timer with it.
                uitest::pumpFor(0.3);
                QTest::mouseClick(box->findChild<QPushButton*>("alertButton0"), Qt::LeftButton);
            }
        });
        auto controller = windowImporting(folder);
        CPresenter::setScriptedAnswerer(nullptr);
        EXPECT_EQ(listedAssets(*controller).size(), 6u);
        ASSERT_EQ(alerts.size(), c.mAlert ? 1u : 0u);
        if (c.mAlert) {
            EXPECT_TRUE(alerts[0].mMessage.contains(kLackingSetWarning) || alerts[0].mInformative.contains(kLackingSetWarning))
                << alerts[0].mMessage.toStdString() << " / " << alerts[0].mInformative.toStdString();
        }
        EXPECT_EQ(mLogWindow->window()->isVisible(), c.mLogWindow);
        EXPECT_EQ(mLogWindow->textView()->toPlainText().contains(kLackingSetWarning), c.mLogWindow)
            << mLogWindow->textView()->toPlainText().toStdString();
    }
}

} // namespace
