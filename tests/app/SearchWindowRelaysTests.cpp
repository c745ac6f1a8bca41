// The search window's relays: the process settings panel's change codes, the copier's sheet and its
// Pause, Resume and Stop, one sheet at a time, the playback progress in the status line or the analysis
// sheet, and the waveform editor request.
#include "SearchWindowTestSupport.h"

#include "framework/CTimeInfo.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "panels/JobProgressWindows.h"
#include "panels/MediaAssetProcessSettingsViewController.h"
#include "views/CPresenter.h"
#include "views/Status.h"

#include <QLabel>
#include <QPushButton>

using namespace searchwindowtest;
namespace Rules = SearchWindowCommandRules;

namespace {

using SearchWindowRelaysTest = SearchWindowTest;

// Calls the search window's relay methods directly, standing in for the panels, sheets and
// playback helper that send them, and checks what reaches the preferences, the session's modified
// flag, the sheets, the status line and the delegate. Each test builds its window with makeWindow,
// on a database that the fixture resets. Effects of a plain call are checked at once, while sheets
// come and go through the event loop and are waited for with pumpUntil.
TEST_F(SearchWindowRelaysTest, ProcessSettingsChangesKeepTheLastUsedOnlyForSettingsAndProcessing)
{
    SearchWindowController& controller = makeWindow();
    // The row with 9 stands for a code other than the three named ones: it must neither store the
    // settings nor mark the session.
    const struct
    {
        UInt32 mKind;
        bool mStored;
        bool mModified;
    } cases[] = {
        {MediaAssetProcessSettingsViewController::kDisplayChanged, false, true},
        {MediaAssetProcessSettingsViewController::kSettingsChanged, true, true},
        {MediaAssetProcessSettingsViewController::kProcessingChanged, true, true},
        {9, false, false},
    };
    for (const auto& each : cases) {
        // Both traces are wiped before each row. Otherwise the preference stored by the
        // kSettingsChanged row would satisfy the kProcessingChanged row and fail the row with 9.
        CPreferences::removeValue(kSearchLastProcessSettingsPref);
        controller.session()->setModified(false);
        controller.mediaAssetProcessSettingsViewControllerItemChanged(
            controller.mediaAssetProcessSettingsViewController(), each.mKind);
        EXPECT_EQ(CPreferences::hasValue(kSearchLastProcessSettingsPref), each.mStored) << each.mKind;
        EXPECT_EQ(controller.session()->isModified(), each.mModified) << each.mKind;
    }

    controller.session()->setModified(false);
    // This relay carries no change code, so the call alone must mark the session.
    controller.mediaAssetCopierSettingsViewController(controller.mediaAssetCopierSettingsViewController());
    EXPECT_TRUE(controller.session()->isModified());
}

TEST_F(SearchWindowRelaysTest, CopySheetPausesResumesAndStopsOneSheetAtATime)
{
    for (int i = 0; i < 3; i++)
        addAsset("Rain " + std::to_string(i) + ".wav");
    SearchWindowController& controller = makeWindow();
    search(controller, QStringLiteral("rain"));
    std::filesystem::create_directories(mFolder + "/copies");
    controller.searchSession()->getCopySettings().mDestination =
        CFolderX(CURLX(CString(mFolder + "/copies"), true, 0));
    // The destination was written straight into the settings, not through the panel, so the window
    // is told to refresh.
    controller.updateUI();
    SessionWindow* window = controller.sessionWindow();
    MediaAssetCopierProgressWindow* copySheet = controller.mediaAssetCopierProgressWindow();
    MediaAssetProcessorProgressWindow* processSheet = controller.mediaAssetProcessorProgressWindow();

    controller.copy();
    // Paused with no events pumped in between, so that three tiny files are not copied before the
    // sheet is examined. A paused copy still counts as copying and keeps the Copy button disabled.
    controller.copyPause();
    EXPECT_TRUE(controller.searchSession()->isCopying());
    EXPECT_FALSE(controller.theCopyButton()->isEnabled());
    controller.mediaAssetCopierShowSheet(nullptr);
    ASSERT_TRUE(uitest::pumpUntil([&] { return CPresenter::getSheet(window) == copySheet; }));
    EXPECT_TRUE(copySheet->pauseButton()->isHidden());
    EXPECT_FALSE(copySheet->resumeButton()->isHidden());
    uitest::saveGrab(copySheet, "paused");

    // Another job's sheet does not go over it.
    controller.mediaAssetProcessorShowSheet(nullptr);
    // A sheet that must not appear gives nothing to wait for, so a fixed time is allowed for a
    // late one to show up.
    uitest::pumpFor(0.05);
    EXPECT_EQ(CPresenter::getSheet(window), copySheet);
    EXPECT_FALSE(processSheet->isVisible());

    QTest::mouseClick(copySheet->resumeButton(), Qt::LeftButton);
    EXPECT_FALSE(copySheet->pauseButton()->isHidden());
    EXPECT_TRUE(copySheet->resumeButton()->isHidden());
    // Paused again straight after Resume, so that the sheet goes because of Stop and not because
    // the copy ran to its end.
    controller.copyPause();
    QTest::mouseClick(copySheet->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(uitest::pumpUntil([&] { return !CPresenter::hasSheet(window); }));
    EXPECT_FALSE(controller.searchSession()->isCopying());
    EXPECT_TRUE(controller.theCopyButton()->isEnabled());
    // An implication: the button must be enabled if the process destination is usable; if it
    // isn't, either state passes.
    EXPECT_TRUE(controller.processButton()->isEnabled() ||
                !Rules::processDestinationUsable(controller.searchSession()->getProcessSettings()));
    uitest::saveGrab(window, "stopped");
}

TEST_F(SearchWindowRelaysTest, CopyWithNothingListedDoesNothing)
{
    SearchWindowController& controller = makeWindow();
    // With a destination set, the empty list is what keeps the copy from starting.
    controller.searchSession()->getCopySettings().mDestination = CFolderX(CURLX(CString(mFolder), true, 0));
    controller.copy();
    controller.process();
    EXPECT_FALSE(controller.searchSession()->isCopying());
    EXPECT_FALSE(controller.searchSession()->isProcessing());
}

TEST_F(SearchWindowRelaysTest, PlaybackProgressGoesToTheStatusLineOrTheAnalysisSheet)
{
    addAsset("Rain.wav");
    SearchWindowController& controller = makeWindow();
    MediaAssetPlayerAnalysisProgressWindow* sheet = controller.mediaAssetPlayerAnalysisProgressWindow();
    controller.setStatusToText(QStringLiteral("before"));

    // The first text picks the target: "Analyzing" fills the sheet and leaves the status at
    // "before", while the empty text in the second call writes the status line.
    controller.playbackControlsUIHelperContinuing(
        controller.playbackControlsUIHelper(), QStringLiteral("Analyzing"), 2, 5, QStringLiteral("Rain.wav"),
        CTimeInfo(1.0f), CTimeInfo(4.0f), CTimeInfo(6.0f), CTimeInfo(20.0f));
    EXPECT_EQ(controller.status()->text().toStdString(), "before");
    EXPECT_EQ(sheet->sourceAssetTextField()->text().toStdString(), "Rain.wav");

    // Emptied because the first call left "Rain.wav" here, which would hide whether the second
    // call writes to the sheet.
    sheet->sourceAssetTextField()->clear();
    controller.playbackControlsUIHelperContinuing(controller.playbackControlsUIHelper(), QString(), 2, 5,
                                                  QStringLiteral("Rain.wav"), CTimeInfo(1.0f),
                                                  CTimeInfo(4.0f), CTimeInfo(6.0f), CTimeInfo(20.0f));
    const std::string status = controller.status()->text().toStdString();
    // Finding the text at position 0 means the status starts with it. The comparison ends at the
    // bracket, so the format of the times is left open.
    EXPECT_EQ(status.rfind("Playing 2 of 5: Rain.wav (", 0), 0u) << status;
    EXPECT_TRUE(sheet->sourceAssetTextField()->text().isEmpty());

    // The analysis sheet shows only on a window without a sheet, reset.
    sheet->sourceAssetTextField()->setText(QStringLiteral("old"));
    controller.playbackControlsUIHelperShowSheet(controller.playbackControlsUIHelper());
    ASSERT_TRUE(uitest::pumpUntil([&] { return CPresenter::getSheet(controller.sessionWindow()) == sheet; }));
    EXPECT_TRUE(sheet->sourceAssetTextField()->text().isEmpty());
    QTest::mouseClick(sheet->stopButton(), Qt::LeftButton);
    EXPECT_TRUE(uitest::pumpUntil([&] { return !CPresenter::hasSheet(controller.sessionWindow()); }));
}

TEST_F(SearchWindowRelaysTest, TheWaveformEditorIsAskedWithTheSelection)
{
    CMediaAsset* rain = addAsset("Rain.wav");
    addAsset("Wind.wav");
    SearchWindowController& controller = makeWindow();
    search(controller, QStringLiteral("wav"));
    select(controller, {rain});
    controller.openMediaAssetsInWaveformEditor();
    // One entry means one request, and its value is the number of assets handed over: 1 for the
    // selected row, although two assets were added.
    EXPECT_EQ(mDelegate.mEditorRequests, std::vector<UInt32>{1});
}

} // namespace
