// The rapid-convert progress and settings windows on their own: the preset line, the details area and its
// triangle, the bars and the message, and the keyboard.
#include "AudioRapidConvertTestSupport.h"

#include "framework/CEvent.h"
#include "framework/CTimeInfo.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "views/CStringsTable.h"
#include "views/HYPathControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace rapidtest;

namespace {

// Drives the progress window and the settings window of a conversion run directly, and checks what
// their widgets show. Most tests build settings with settingsFor, pass them to
// setupWithMediaAssetProcessSettings and read the labels, bars and buttons back. Progress arrives
// as hand-made events from progressEvent, so the expected texts and bar values are known numbers.
// One test takes its window from a real controller whose run was cancelled on the import sheet.
// Changes of height are waited for by pumping the event loop, so a test must let the window settle
// before it measures it.
class AudioRapidConvertWindows : public RapidConvertTest
{
protected:
    // A progress event as the processor sends it.
    static CEvent progressEvent(UInt32 index, UInt32 count, const char* name, double position,
                                double duration, double done, double total, CTimeInfo* times)
    {
        // Index and count go in as raw UInt32 values with their size, while the names go in as
        // strings. The index counts from zero: index 1 of count 3 is shown to the user as the
        // second of three.
        CEvent event(kProcessorProgressEventKind);
        event.setParameter(kProcessorItemIndexParameter, kEventParameterTypeUInt32, sizeof(UInt32), &index);
        event.setParameter(kProcessorItemCountParameter, kEventParameterTypeUInt32, sizeof(UInt32), &count);
        event.setStringParameter(kProcessorPhaseTextParameter, CString(name));
        event.setStringParameter(kProcessorItemDescriptionParameter, CString("in.wav"));
        event.setStringParameter(kProcessorOutputNamesParameter, CString("in.flac"));
        // The times are written to the caller's array because the event is given the addresses of
        // its elements. An array local to this method would be gone by the time the returned event
        // is read, so the caller keeps four elements alive until then.
        times[0] = CTimeInfo(position);
        times[1] = CTimeInfo(duration);
        times[2] = CTimeInfo(done);
        times[3] = CTimeInfo(total);
        event.setObjectParameter(kProcessorPositionParameter, &times[0]);
        event.setObjectParameter(kProcessorItemDurationParameter, &times[1]);
        event.setObjectParameter(kProcessorDoneParameter, &times[2]);
        event.setObjectParameter(kProcessorTotalParameter, &times[3]);
        return event;
    }

    // The preset is neither returned nor handed to the window. The window has to find it by
    // itself, so these tests rely on createPreset making it known to the lookup.
    static void addPreset(const char* name, const CMediaAssetProcessSettings& settings)
    {
        CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::createPreset();
        preset->setSettings(settings);
        preset->setName(CString(name));
    }
};

// "Zulu" and "Alpha" hold equal settings and "Zulu" is created first, so an answer of "Alpha"
// shows that the name decides and not the order of creation. The lookup must compare contents,
// since the presets are given the settings by setSettings and the window gets a pointer to a
// different object.
TEST_F(AudioRapidConvertWindows, ThePresetLineNamesTheFirstEqualPresetInNameOrder)
{
    CMediaAssetProcessSettings flac = settingsFor('FLAC', 'FLAC', mFolder + "/out");
    CMediaAssetProcessSettings wave = settingsFor('WAVE', 'NONE', mFolder + "/out");
    // A copy of the wave settings that differs in a single switch must already count as unmatched,
    // which gives the title for no preset.
    CMediaAssetProcessSettings other = wave;
    other.mNormalizeEnabled = true;
    addPreset("Zulu", flac);
    addPreset("Wave", wave);
    addPreset("Alpha", flac);
    struct SCase
    {
        const char* mName;
        const CMediaAssetProcessSettings* mSettings;
        QString mShown;
    } cases[] = {
        {"two equal presets", &flac, "Alpha"},
        {"one equal preset", &wave, "Wave"},
        {"none equal", &other, CStringsTable::getString("AudioRapidConvertWindow", "noMatchedPresetTitle")}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // A fresh window for each case keeps a preset name from an earlier case from passing for
        // this one's.
        AudioRapidConvertProcessProgressWindow window;
        window.setupWithMediaAssetProcessSettings(c.mSettings);
        EXPECT_EQ(window.presetTextField()->text(), c.mShown);
    }
}

TEST_F(AudioRapidConvertWindows, TheDetailsListTheSettingsAndStartClosed)
{
    CMediaAssetProcessSettings settings = settingsFor('FLAC', 'FLAC', mFolder + "/out");
    settings.mNormalizeEnabled = true;
    settings.mLimitFilenameLength = true;
    AudioRapidConvertProcessProgressWindow window;
    window.show();
    // Measured before the setup, while the details area still takes up its room. The later heights
    // are relative to this one: an open height of 600 would give a closed height of 360.
    int openHeight = window.height();
    window.setupWithMediaAssetProcessSettings(&settings);
    ASSERT_TRUE(uitest::pumpUntil([&] { return window.height() == openHeight - 240; }));
    EXPECT_FALSE(window.detailsDisclosureTriangle()->isChecked());
    EXPECT_FALSE(window.detailsView()->isVisible());
    // These are the item numbers passed to getDescription, paired by position with the widget
    // names below. They are not in ascending order: the eighth entry, 12, belongs to
    // mDetailsMetadataTextField. A new pair must go to the same place in both arrays, and the
    // loop's count of 10 must grow with them.
    const unsigned items[] = {0, 1, 2, 3, 4, 6, 7, 12, 8, 11};
    const char* names[] = {"mDetailsDestinationTextField",       "mDetailsFolderStructureTextField",
                           "mDetailsNamingOptionTextField",      "mDetailsFilenameLimitTextField",
                           "mDetailsOpenWithAppTextField",       "mDetailsAudioSettingsTextField",
                           "mDetailsNormalizeSettingsTextField", "mDetailsMetadataTextField",
                           "mDetailsVideoSettingsTextField",     "mDetailsPluginPipelineTextField"};
    for (size_t i = 0; i < 10; i++) {
        auto* field = window.findChild<QLabel*>(names[i]);
        ASSERT_NE(field, nullptr) << names[i];
        EXPECT_EQ(field->text().toStdString(), settings.getDescription(items[i]).getUTF8String()) << names[i];
    }
    // Opened in one run, closed again when the window is set up for the next; only one step down.
    window.detailsDisclosureTriangle()->setChecked(true);
    // The next line reads the height without pumping the event loop, so this form of the call has
    // to resize the window at once.
    window.setDetailsOpen(true, false);
    ASSERT_EQ(window.height(), openHeight);
    window.setupWithMediaAssetProcessSettings(&settings);
    ASSERT_TRUE(uitest::pumpUntil([&] { return window.height() == openHeight - 240; }));
    // Setting up a window that is already closed must not take off another 240, which would leave
    // openHeight - 480. The height is already right at this point, so waiting for it would succeed
    // immediately; pumping for a fixed time gives a late second step the chance to show itself.
    window.setupWithMediaAssetProcessSettings(&settings);
    uitest::pumpFor(0.4);
    EXPECT_EQ(window.height(), openHeight - 240);
}

TEST_F(AudioRapidConvertWindows, SpaceOnTheTriangleOpensAndClosesTheDetailsWithTheTopEdgeInPlace)
{
    std::string in = makeWaves("in", {"a.wav"});
    CMediaAssetProcessSettings settings = settingsFor('FLAC', 'FLAC', mFolder + "/out");
    AudioRapidConvertWindowController* controller = newRun(in, settings);
    controller->start();
    // Paused on the import sheet, so the window stays for the pictures.
    QTest::mouseClick(controller->importProgressSheet()->pauseButton(), Qt::LeftButton);
    // Escape on the paused sheet ends the run, and the delegate hears of it once. mReleaseAtEnd is
    // false by default, so the controller stays in mControllers and its progress window can still
    // be used below.
    QTest::keyClick(controller->importProgressSheet(), Qt::Key_Escape);
    uitest::pumpFor(0.3);
    ASSERT_EQ(finishedCount(controller), 1);

    AudioRapidConvertProcessProgressWindow* window = controller->progressWindow();
    window->setupWithMediaAssetProcessSettings(&settings);
    window->show();
    ASSERT_TRUE(uitest::pumpUntil([&] { return !window->detailsView()->isVisible(); }));
    // The details can be hidden before the window has reached its final height. Without this pause
    // closedHeight could be taken halfway, and both comparisons with it would fail.
    uitest::pumpFor(0.3);
    int closedHeight = window->height();
    int top = window->geometry().top();
    CTimeInfo times[4];
    window->updateUIFromEvent(progressEvent(0, 1, "Processing...", 0.1, 0.2, 0.1, 0.2, times));
    uitest::saveGrab(window, "details-closed");

    QToolButton* triangle = window->detailsDisclosureTriangle();
    // The triangle gets the focus first, as it would have for a person at the keyboard. The key
    // click sends press and release, and a Qt button toggles on the release of Space.
    triangle->setFocus();
    QTest::keyClick(triangle, Qt::Key_Space);
    ASSERT_TRUE(uitest::pumpUntil([&] { return window->height() == closedHeight + 240; }));
    // The window must grow and shrink at its bottom edge: 240 more in height with the same top.
    EXPECT_EQ(window->geometry().top(), top);
    EXPECT_TRUE(window->detailsView()->isVisible());
    uitest::saveGrab(window, "details-open");

    QTest::keyClick(triangle, Qt::Key_Space);
    ASSERT_TRUE(uitest::pumpUntil([&] { return window->height() == closedHeight; }));
    EXPECT_EQ(window->geometry().top(), top);
    EXPECT_FALSE(window->detailsView()->isVisible());
}

// The asset bar takes the position and duration of the current item, and the overall bar takes the
// done and total times. Each event uses different numbers for the two pairs, so a mix-up would
// show.
TEST_F(AudioRapidConvertWindows, TheMessageAndTheBarsFollowTheProcessor)
{
    CMediaAssetProcessSettings settings = settingsFor('FLAC', 'FLAC', mFolder + "/out");
    AudioRapidConvertProcessProgressWindow window;
    window.setupWithMediaAssetProcessSettings(&settings);
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
    CTimeInfo times[4];
    // No assets counted yet: the overall bar stays as it was.
    window.updateUIFromEvent(progressEvent(0, 0, "Analyzing...", 1.0, 4.0, 1.0, 8.0, times));
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
    // With a count of zero the asset bar still follows the event, here 1.0 of 4.0, while the 1.0
    // of 8.0 meant for the overall bar is left aside.
    EXPECT_DOUBLE_EQ(window.assetProgressIndicator()->doubleValue(), 1.0);
    EXPECT_DOUBLE_EQ(window.assetProgressIndicator()->maxValue(), 4.0);

    // Index 1 of count 3 must read as 2 and 3 in the message, and the overall bar must leave its
    // indeterminate state and stand at 6.0 of 12.0.
    window.updateUIFromEvent(progressEvent(1, 3, "Processing...", 2.0, 4.0, 6.0, 12.0, times));
    EXPECT_EQ(window.processingMessageTextField()->text(),
              CStringsTable::getString("AudioRapidConvertWindow", "processProgressMessageFormat")
                  .arg(2)
                  .arg(3)
                  .arg("Processing..."));
    EXPECT_EQ(window.sourceFilesTextField()->text(), "in.wav");
    EXPECT_EQ(window.destinationFilesTextField()->text(), "in.flac");
    EXPECT_FALSE(window.overallProgressIndicator()->isIndeterminate());
    EXPECT_DOUBLE_EQ(window.overallProgressIndicator()->doubleValue(), 6.0);
    EXPECT_DOUBLE_EQ(window.overallProgressIndicator()->maxValue(), 12.0);

    CString started("Processing 3 files");
    window.updateProcessingMessage(&started);
    EXPECT_EQ(window.processingMessageTextField()->text(), "Processing 3 files");

    window.processorDidPause();
    // This window is never shown in the test, so isVisible would be false for both buttons.
    // isVisibleTo tells whether a button would appear if the window were shown.
    EXPECT_TRUE(window.resumeButton()->isVisibleTo(&window));
    EXPECT_FALSE(window.pauseButton()->isVisibleTo(&window));
    // A new run starts running, with the overall bar indeterminate again.
    window.setupWithMediaAssetProcessSettings(&settings);
    EXPECT_TRUE(window.pauseButton()->isVisibleTo(&window));
    EXPECT_FALSE(window.resumeButton()->isVisibleTo(&window));
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
}

TEST_F(AudioRapidConvertWindows, TheSettingsWindowEditsTheRunsSettingsInThePanel)
{
    CMediaAssetProcessSettings settings = settingsFor('FLAC', 'FLAC', mFolder + "/out");
    AudioRapidConvertSettingsWindow window;
    window.setupWithMediaAssetProcessSettings(&settings);
    window.show();
    window.activateWindow();
    // Qt moves the keyboard focus on Tab in the active window, so the focus checks below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    MediaAssetProcessSettingsViewController* panel = window.mediaAssetProcessSettingsViewController();
    ASSERT_NE(panel, nullptr);
    // The pointers themselves are compared: the panel edits the caller's object and not a copy.
    // The settings therefore have to outlive the window, which the order of the two declarations
    // ensures.
    EXPECT_EQ(panel->settings(), &settings);
    EXPECT_EQ(panel->view()->parentWidget(), window.settingsParentView());
    EXPECT_TRUE(window.processButton()->isDefault());
    uitest::saveGrab(&window, "settings");

    // A person's edit lands in the run's own record.
    QList<QCheckBox*> normalize = window.findChildren<QCheckBox*>("mAudioNormalizeCheckBox");
    ASSERT_EQ(normalize.size(), 1);
    EXPECT_FALSE(settings.mNormalizeEnabled);
    normalize[0]->click();
    EXPECT_TRUE(settings.mNormalizeEnabled);

    // Tab leaves the panel for Cancel, then Process.
    QWidget* last = window.cancelButton()->previousInFocusChain();
    // The focus chain also holds widgets that Tab passes over: hidden ones, disabled ones and
    // those without a Tab focus policy. Stepping back over them finds the control from which a
    // real Tab press would reach Cancel.
    while (last != nullptr &&
           ((last->focusPolicy() & Qt::TabFocus) == 0 || !last->isVisible() || !last->isEnabled()))
        last = last->previousInFocusChain();
    ASSERT_NE(last, nullptr);
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), window.cancelButton()) << last->objectName().toStdString();
    QTest::keyClick(window.cancelButton(), Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), window.processButton());
    // The starting control must lie inside the panel. Otherwise the Tab press above would not have
    // shown the focus leaving the panel for the buttons.
    EXPECT_TRUE(window.settingsParentView()->isAncestorOf(last));
}

TEST_F(AudioRapidConvertWindows, TheSettingsWindowFitsItsControlsAtItsFirstSizeAndAtItsSmallest)
{
    // A destination deep in the disk: its path is wider than the room beside the Choose button.
    CMediaAssetProcessSettings settings =
        settingsFor('AIFF', 'NONE', mFolder + "/Sound Effects Library/Exports/Converted Takes/Desktop");
    AudioRapidConvertSettingsWindow window;
    window.setupWithMediaAssetProcessSettings(&settings);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* path = window.findChild<HYPathControl*>("mGeneralDestinationPathControl");
    ASSERT_NE(path, nullptr);
    // The callback selects the general page itself, whichever page the helper has in front,
    // because the path control lies there. An ASSERT inside it leaves just the callback, not the
    // test.
    uitest::checkEveryPageAtFirstAndSmallestSize(&window, [&](const std::string&) {
        // On the general page the destination's own folder shows whole, left of the Choose button.
        auto* pages = window.findChild<QTabWidget*>("mMainTabView");
        ASSERT_NE(pages, nullptr);
        pages->setCurrentWidget(pages->findChild<QWidget*>("general"));
        uitest::pumpFor(0.02);
        QToolButton* last = path->componentButtons().last();
        EXPECT_TRUE(last->isVisible());
        EXPECT_EQ(last->text(), "Desktop");
        // A button narrower than its size hint would cut its text off, so this checks that
        // "Desktop" is readable in full, and the next line that it does not run under the Choose
        // button.
        EXPECT_GE(last->width(), last->sizeHint().width());
        EXPECT_LE(last->geometry().right(), path->chooseButton()->geometry().left());
    });
}

} // namespace
