// The spotting commands are inert: the menus that name them must show them disabled, running one must
// change nothing, and the progress sheet must still swap its buttons like the other job sheets.
#include "../WidgetTestSupport.h"

#include "app/RegionSpotterProgressWindow.h"
#include "app/RegionSpotterUIController.h"
#include "framework/CEvent.h"
#include "panels/JobProgressWindows.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace {

using RegionSpotterTest = uitest::WidgetTest;

// Drives a RegionSpotterUIController and a RegionSpotterProgressWindow through their public calls
// and checks what can be read back afterwards. Three tests take the controller: one lets it
// validate menu items, one fills its state and then runs its commands by member pointer and by
// name, and one looks at its defaults and its copy of the array. The last test walks the window
// through pause, event, reset and resume, so its checks depend on that order. Each test builds its
// own objects and relies on no other.
TEST_F(RegionSpotterTest, MenuItemsAimedAtTheControllerAreDisabledWhateverTheyName)
{
    RegionSpotterUIController controller;
    QStringList names = RegionSpotterUIController::actionNames();
    // Items of other commands and items without an action are disabled too when aimed here.
    names << QStringLiteral("copy") << QStringLiteral("revealInFinder") << QString();
    for (const QString& name : names) {
        QAction item(name);
        item.setObjectName(name);
        // Enabled explicitly, so that the isEnabled check below shows validateMenuItem switching
        // the item off and not an item that was off beforehand.
        item.setEnabled(true);
        EXPECT_FALSE(controller.validateMenuItem(&item)) << name.toStdString();
        EXPECT_FALSE(item.isEnabled()) << name.toStdString();
    }
    EXPECT_FALSE(controller.validateMenuItem(nullptr));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(controller.didHandleKeyDown(&key));
}

TEST_F(RegionSpotterTest, SpotActionsChangeNothingAndShowNothing)
{
    CMultiFileMediaInfo info;
    CMediaAssetArray assets(new CMediaAsset(info), true);
    int mediaFile = 0;
    RegionSpotterUIController controller;
    controller.setMediaAssets(assets);
    // The address of a plain int is cast to CMediaFile*, so the pointer may only be stored and
    // compared. A command that dereferenced it would read an int as a CMediaFile.
    controller.setEditMediaFile(reinterpret_cast<CMediaFile*>(&mediaFile));
    controller.setEditMediaFileSelectionDuration(CTimeInfo(2.5f), 2);
    // Taken after the controller is built, so the comparison at the end catches only what the
    // commands open. The list holds hidden top-level widgets too, so a window created but not
    // shown would also count.
    QList<QWidget*> windowsBefore = QApplication::topLevelWidgets();

    using Action = void (RegionSpotterUIController::*)(QObject*);
    // Each entry has to exist with the QObject* signature or the table does not compile. A command
    // added to the controller must be added here by hand, while the loop over actionNames picks up
    // new names by itself.
    const Action actions[] = {
        &RegionSpotterUIController::spotToLogicMarqueeMediaAssetList,
        &RegionSpotterUIController::spotToLogicMarqueeEditMediaFile,
        &RegionSpotterUIController::spotToLogicMarqueeEditMediaFileSelection,
        &RegionSpotterUIController::spotToLogicSessionBits16,
        &RegionSpotterUIController::spotToLogicSessionBits24,
        &RegionSpotterUIController::spotToLogicSessionBits32,
        &RegionSpotterUIController::spotToProToolsSingleTrackMediaAssetList,
        &RegionSpotterUIController::spotToProToolsSingleTrackEditMediaFile,
        &RegionSpotterUIController::spotToProToolsSingleTrackEditMediaFileSelection,
        &RegionSpotterUIController::spotToProToolsMultipleMonoTracksMediaAssetList,
        &RegionSpotterUIController::spotToProToolsMultipleMonoTracksEditMediaFile,
        &RegionSpotterUIController::spotToProToolsMultipleMonoTracksEditMediaFileSelection,
        &RegionSpotterUIController::spotToProToolsWillCopyFiles,
        &RegionSpotterUIController::spotToProToolsWillNotCopyFiles,
        &RegionSpotterUIController::spotToProToolsChangeFileStorageFolder,
        &RegionSpotterUIController::spotToProToolsSessionBits16,
        &RegionSpotterUIController::spotToProToolsSessionBits24,
        &RegionSpotterUIController::spotToProToolsSessionSampleRate44100,
        &RegionSpotterUIController::spotToProToolsSessionSampleRate48000,
        &RegionSpotterUIController::spotToProToolsSessionSampleRate88200,
        &RegionSpotterUIController::spotToProToolsSessionSampleRate96000,
        &RegionSpotterUIController::spotToProToolsSessionSampleRate176400,
        &RegionSpotterUIController::spotToProToolsSessionSampleRate192000,
    };
    for (Action action : actions)
        (controller.*action)(nullptr);
    // True here means that the name was recognised, not that something happened: the controller's
    // own names get true although nothing changes, and "copy" gets false.
    for (const QString& name : RegionSpotterUIController::actionNames())
        EXPECT_TRUE(controller.performAction(name, nullptr)) << name.toStdString();
    EXPECT_FALSE(controller.performAction(QStringLiteral("copy"), nullptr));
    // Lets the event loop turn, so that a window or change a command had queued for later would be
    // there before the comparisons.
    uitest::pumpFor(0.1);

    EXPECT_EQ(QApplication::topLevelWidgets(), windowsBefore);
    ASSERT_EQ(controller.mediaAssets().getCount(), 1u);
    EXPECT_EQ(controller.mediaAssets()[0], assets[0]);
    EXPECT_EQ(controller.editMediaFile(), reinterpret_cast<CMediaFile*>(&mediaFile));
    EXPECT_FLOAT_EQ(controller.editMediaFileSelectionDuration().getSecondCount(), 2.5f);
    EXPECT_EQ(controller.editMediaFileSelectionChannelCount(), 2);
}

TEST_F(RegionSpotterTest, KeepsItsOwnCopyOfTheAssets)
{
    CMultiFileMediaInfo info;
    // The unique_ptrs own the assets and are declared before the arrays and the controller, so
    // they are destroyed after them and no array outlives what it points to.
    auto first = std::make_unique<CMediaAsset>(info);
    auto second = std::make_unique<CMediaAsset>(info);
    CMediaAssetArray assets;
    assets.add(first.get());
    RegionSpotterUIController controller;
    EXPECT_EQ(controller.mediaAssets().getCount(), 0u);
    EXPECT_EQ(controller.editMediaFile(), nullptr);
    EXPECT_FLOAT_EQ(controller.editMediaFileSelectionDuration().getSecondCount(), 0.0f);
    controller.setMediaAssets(assets);
    // The caller's later changes to its array are not the controller's.
    assets.add(second.get());
    // The caller's array holds two assets by now and the controller still one, so setMediaAssets
    // must copy the array rather than refer to it.
    EXPECT_EQ(controller.mediaAssets().getCount(), 1u);
}

TEST_F(RegionSpotterTest, ProgressWindowResetsAndSwapsPauseAndResume)
{
    RegionSpotterProgressWindow window;
    window.show();
    // A child widget counts as visible only while its window is shown, so the window must be up
    // before the buttons are checked.
    uitest::pumpUntil([&] { return window.isVisible(); });
    EXPECT_TRUE(window.pauseButton()->isVisible());
    EXPECT_FALSE(window.resumeButton()->isVisible());

    window.updateUIPreparingMessage(QStringLiteral("Preparing \"Rain.wav\"…"));
    window.sourceAssetTextField()->setText(QStringLiteral("Rain.wav"));
    window.assetProgressIndicator()->setMaxValue(10.0);
    window.assetProgressIndicator()->setDoubleValue(4.0);
    // Moves the bar away from its reset state, so that resetUI has to bring back both the value 0
    // and the indeterminate look.
    window.overallProgressIndicator()->setIndeterminate(false);
    window.overallProgressIndicator()->setDoubleValue(7.0);
    window.regionSpotterDidPause();
    EXPECT_EQ(window.preparingMessageTextField()->text(), QStringLiteral("Preparing \"Rain.wav\"…"));
    EXPECT_FALSE(window.pauseButton()->isVisible());
    EXPECT_TRUE(window.resumeButton()->isVisible());
    uitest::saveGrab(&window, "paused");

    // An event changes nothing.
    CEvent event('Cust', 'RSp1');
    window.updateUIFromEvent(event);
    EXPECT_EQ(window.sourceAssetTextField()->text(), QStringLiteral("Rain.wav"));

    // Called while paused, so the reset must undo the button swap as well as clear the texts and
    // bars.
    window.resetUI();
    EXPECT_TRUE(window.preparingMessageTextField()->text().isEmpty());
    EXPECT_TRUE(window.sourceAssetTextField()->text().isEmpty());
    EXPECT_EQ(window.assetProgressIndicator()->doubleValue(), 0.0);
    EXPECT_EQ(window.overallProgressIndicator()->doubleValue(), 0.0);
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
    EXPECT_TRUE(window.pauseButton()->isVisible());
    EXPECT_FALSE(window.resumeButton()->isVisible());
    window.regionSpotterDidPause();
    window.regionSpotterDidResume();
    EXPECT_TRUE(window.pauseButton()->isVisible());
    EXPECT_FALSE(window.resumeButton()->isVisible());
    uitest::saveGrab(&window, "reset");
}

} // namespace
