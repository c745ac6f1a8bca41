/*
 * Gives the waveform controller assets in different states and checks which of its views is shown,
 * when an analyser exists and what the listener hears. setMediaAssets() chooses the state; an
 * asset with audio but no overview gets an analyser, and notifyMediaAssetsUpdated() for that asset
 * later swaps the preparing view for the waveform. Mouse events go to the embedded overview view,
 * whose selection reaches both the listener and the controller's display settings, play head
 * included. A fresh controller serves each test, but the colour registry and the default time
 * units are class-wide and have to be put back.
 */
#include "../OneTrackTake.h"
#include "../WidgetTestSupport.h"
#include "jobs/analyzer/CMediaAssetAnalyzer.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMultiFileMediaInfo.h"
#include "toolbox/CColorRegistry.h"
#include "views/CAudioWaveformChannelGUIElement.h"
#include "views/MediaAssetAudioWaveformViewController.h"

#include <QLabel>
#include <QPaintEvent>
#include <QProgressBar>
#include <QTest>

#include <memory>
#include <vector>

namespace {

using Controller = MediaAssetAudioWaveformViewController;

constexpr Float32 kTakeRate = testtake::kSampleRate;

// A free-standing asset of one file with one track of 10 s, with an overview or without one; or no file.
using testtake::oneTrackTake;

// One listener call, with its times in seconds; calls that carry no times leave them at zero.
struct SListenerCall
{
    std::string mName;
    Float32 mStart = 0;
    Float32 mDuration = 0;
    bool mPlayPreview = false;
};

class CRecordingListener : public MediaAssetAudioWaveformViewControllerListener
{
public:
    void mediaAssetAudioWaveformViewControllerSelectionChanged(Controller*, const CTimeInfo& start,
                                                               const CTimeInfo& duration,
                                                               bool playPreview) override
    {
        mCalls.push_back({"selection", start.getSecondCount(), duration.getSecondCount(), playPreview});
    }
    void mediaAssetAudioWaveformViewControllerSelectionWillChange(Controller*) override
    {
        mCalls.push_back({"willChange"});
    }
    void mediaAssetAudioWaveformViewControllerSelectionDidFinishChanging(Controller*) override
    {
        mCalls.push_back({"didFinish"});
    }
    // In order of arrival. Nothing clears it, so a test reads the calls since SetUp.
    std::vector<SListenerCall> mCalls;
};

class WaveformViewController : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mRegistry.addApplicationColors();
        CAudioWaveformChannelGUIElement::addFactoryColorSets(mRegistry, 40);
        HYAudioWaveformOverviewView::setColorRegistry(&mRegistry);
        // Made after the registry is set, and loadView() runs before view() is first used.
        mController = std::make_unique<Controller>();
        mController->loadView();
        mController->setListener(&mListener);
        mController->view()->resize(640, 120);
        mController->view()->show();
    }
    void TearDown() override
    {
        // The controller and its views go while the registry is still set. mRegistry dies with the
        // fixture, so the class-wide pointers mustn't outlive it.
        mController.reset();
        HYAudioWaveformOverviewView::setColorRegistry(nullptr);
        CAudioWaveformChannelGUIElement::setColorRegistry(nullptr);
        uitest::WidgetTest::TearDown();
    }

    // Which of the six is shown: no selection, multiple, needs ripping, no audio, preparing, waveform.
    std::vector<bool> shown() const
    {
        // Found by its object name; if there is no such label, it counts as not shown.
        QLabel* noAudio = mController->view()->findChild<QLabel*>(QStringLiteral("noAudioTextField"));
        // isHidden() asks for the widget's own state; isVisible() would also depend on whether its
        // parents are on screen.
        return {!mController->noSelectionTextField()->isHidden(),
                !mController->multipleSelectionTextField()->isHidden(),
                !mController->needsToBeRippedFromCDTextField()->isHidden(),
                (noAudio != nullptr) && !noAudio->isHidden(),
                !mController->preparingAudioWaveformView()->isHidden(),
                !mController->audioWaveformOverviewView()->isHidden()};
    }

    CColorRegistry mRegistry;
    CRecordingListener mListener;
    std::unique_ptr<Controller> mController;
};

} // namespace

TEST_F(WaveformViewController, ShowsExactlyTheElementsOfEachState)
{
    // The first argument says whether there is a file, the second whether its track has an
    // overview.
    std::unique_ptr<CMediaAsset> waveform = oneTrackTake(true, true), other = oneTrackTake(true, true),
                                 noFiles = oneTrackTake(false, false), unmeasured = oneTrackTake(true, false),
                                 noAudio = oneTrackTake(true, false);
    // A file of no audio track: a movie without sound, or a record whose damaged track was set aside as the
    // database was read. Nothing to draw, nor to analyse.
    noAudio->getFileMediaInfoAtIndex(0)->removeAllAudioTrackMediaInfos();
    // Loaded: nothing selected, snapping off.
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_FALSE(mController->audioDisplaySettings().mSnapToGrid);
    EXPECT_FALSE(mController->audioDisplaySettings().mSnapToZeroCrossing);
    uitest::saveGrab(mController->view(), "no-selection");

    struct SCase
    {
        std::vector<CMediaAsset*> mAssets;
        // In the order of shown(); exactly one is true in each case.
        std::vector<bool> mShown;
        bool mHasElement;
        // True only while preparing: the cases without a file, without audio or with an overview
        // get no analyser.
        bool mAnalyses;
        // Serves both as the trace text and as the name of the saved picture.
        const char* mStep;
    };
    // One controller goes through these states in turn, so leaving a state is tested too: the
    // waveform after preparing has to drop the analyser, and the empty selection after the
    // waveform has to drop the element.
    const SCase cases[] = {
        {{waveform.get(), other.get()}, {false, true, false, false, false, false}, false, false, "multiple"},
        {{noFiles.get()}, {false, false, true, false, false, false}, false, false, "needs-ripping"},
        {{noAudio.get()}, {false, false, false, true, false, false}, false, false, "no-audio"},
        {{unmeasured.get()}, {false, false, false, false, true, false}, false, true, "preparing"},
        {{waveform.get()}, {false, false, false, false, false, true}, true, false, "waveform"},
        {{}, {true, false, false, false, false, false}, false, false, "none"},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mStep);
        CMediaAssetArray assets;
        for (CMediaAsset* asset : testCase.mAssets)
            assets.add(asset);
        mController->setMediaAssets(assets);
        EXPECT_EQ(shown(), testCase.mShown);
        // Every state but the waveform takes the track from the overview.
        EXPECT_EQ(mController->audioWaveformOverviewView()->element() != nullptr, testCase.mHasElement);
        EXPECT_EQ(mController->mediaAssetAnalyzer() != nullptr, testCase.mAnalyses);
        // The indicator is busy (no range) only while preparing.
        EXPECT_EQ(mController->preparingAudioWaveformProgressIndicator()->maximum() == 0, testCase.mAnalyses);
        uitest::pumpFor(0.02);
        uitest::saveGrab(mController->view(), testCase.mStep);
    }
}

TEST_F(WaveformViewController, AnAssetWithoutAnOverviewIsAnalysedUntilTheWindowReportsIt)
{
    std::unique_ptr<CMediaAsset> unmeasured = oneTrackTake(true, false), other = oneTrackTake(true, true);
    mController->setMediaAssets(CMediaAssetArray(unmeasured.get(), false));
    // Kept to see later whether the same analyser is still in place.
    CMediaAssetAnalyzer* analyzer = mController->mediaAssetAnalyzer();
    ASSERT_NE(analyzer, nullptr);
    EXPECT_NE(analyzer->getListener(), nullptr);
    // Queued and woken: the asset waits or is being gone through.
    EXPECT_TRUE((analyzer->getQueueCount() == 1) || (analyzer->getCurrentAsset() == unmeasured.get()));
    // The analyser's events are the window's business.
    CEvent event('MAA2', 'MAA2');
    // The controller sets a listener but leaves this event unhandled; what moves it on is
    // notifyMediaAssetsUpdated().
    EXPECT_EQ(analyzer->getListener()->handleEvent(event), UInt64(kEventNotHandledResult));

    // Another asset's update changes nothing.
    mController->notifyMediaAssetsUpdated(CMediaAssetArray(other.get(), false));
    // Same address, and still preparing: an update counts only when it names the asset being
    // shown.
    EXPECT_EQ(mController->mediaAssetAnalyzer(), analyzer);
    EXPECT_FALSE(mController->preparingAudioWaveformView()->isHidden());

    // Measured (as the analyser would have done): its update shows the waveform; the analyser is gone.
    CAudioTrackMediaInfo* track = unmeasured->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
    // Filled by hand with the same extremes in each block, so the test doesn't have to wait for an
    // analysis to finish.
    CAudioWaveformOverview overview(CDictionaryX(), 256);
    // Whole blocks only: the integer division leaves out a rest of fewer than 256 samples.
    for (int block = 0; block < 10 * int(kTakeRate) / 256; block++)
        overview.addFloatExtremes(256, -0.25f, 0.75f, false);
    track->setAudioWaveformOverview(overview);
    // This notice makes the controller choose the state again, now with an overview to show.
    mController->notifyMediaAssetsUpdated(CMediaAssetArray(unmeasured.get(), false));
    EXPECT_EQ(mController->mediaAssetAnalyzer(), nullptr);
    EXPECT_FALSE(mController->audioWaveformOverviewView()->isHidden());
    EXPECT_NE(mController->audioWaveformOverviewView()->element(), nullptr);

    // A new selection while preparing deletes that analyser at once.
    std::unique_ptr<CMediaAsset> second = oneTrackTake(true, false);
    // Takes the controller from the waveform back to preparing, with a new analyser for this
    // asset.
    mController->setMediaAssets(CMediaAssetArray(second.get(), false));
    ASSERT_NE(mController->mediaAssetAnalyzer(), nullptr);
    // No update is reported for the second asset; choosing another one is enough to end its
    // analyser.
    mController->setMediaAssets(CMediaAssetArray(other.get(), false));
    EXPECT_EQ(mController->mediaAssetAnalyzer(), nullptr);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false, false, true}));
}

TEST_F(WaveformViewController, SelectionAndPlayHeadStartAtZeroAndPreviewPlaysOnlyWhenTheStartMoves)
{
    std::unique_ptr<CMediaAsset> asset = oneTrackTake(true, true);
    mController->setMediaAssets(CMediaAssetArray(asset.get(), false));
    CAudioDisplaySettings& settings = mController->audioDisplaySettings();
    EXPECT_EQ(settings.mSelectionStartTime.getSecondCount(), 0.0f);
    EXPECT_EQ(settings.mSelectionDuration.getSecondCount(), 0.0f);
    EXPECT_EQ(settings.mPlayHeadCurrentTime.getSecondCount(), 0.0f);
    CTimeInfo playHead(settings.mPlayHeadCurrentTime);
    // Even at 0 the play head carries the track's sample rate.
    EXPECT_EQ(playHead.getSampleRate(), kTakeRate);

    // A drag on the overview: the press moves the start (preview), widening keeps it (no preview), and
    // going left of the anchor moves it again.
    HYAudioWaveformOverviewView* view = mController->audioWaveformOverviewView();
    // A frame pixel and 44 pixels of ruler on the left, a frame pixel on the right. The rest spans
    // the 10 s, and its width is read from the view as laid out.
    const int left = 1 + 44, width = view->width() - 2 - 44;
    auto at = [&](Float64 seconds) { return QPoint(left + int(seconds * width / 10), 60); };
    QTest::mousePress(view, Qt::LeftButton, {}, at(4));
    QTest::mouseMove(view, at(6));
    // Lets the repaints due from the first steps run, so that the filter sees those of the next
    // step.
    uitest::pumpFor(0.05);
    // A step repaints only where the selection's end moved, not the selection's middle nor its start.
    struct SPaintRegions : QObject
    {
        // The union of the paint events, as one step may arrive as several.
        QRegion mRegion;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                mRegion += static_cast<QPaintEvent*>(event)->region();
            // Only listens: false lets the view go on and paint as usual.
            return false;
        }
    } painted;
    view->installEventFilter(&painted);
    QTest::mouseMove(view, at(7));
    // A repaint is queued and not done at once, so the test waits for it to arrive.
    ASSERT_TRUE(uitest::pumpUntil([&] { return !painted.mRegion.isEmpty(); }));
    view->removeEventFilter(&painted);
    // The part from 6 to 7 s has just joined the selection; 5 s was inside it before and after, 8
    // s outside both times.
    EXPECT_TRUE(painted.mRegion.contains(at(6.5)));
    EXPECT_FALSE(painted.mRegion.contains(at(5)));
    EXPECT_FALSE(painted.mRegion.contains(at(8)));
    // Crosses the anchor at 4 s, so the selection now starts at the pointer.
    QTest::mouseMove(view, at(2));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(2));
    std::vector<std::string> names;
    std::vector<bool> previews;
    for (const SListenerCall& call : mListener.mCalls) {
        names.push_back(call.mName);
        if (call.mName == "selection")
            previews.push_back(call.mPlayPreview);
    }
    // One selection for the press and one for each move, to 6, 7 and 2 s. Showing the asset
    // beforehand logged nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"willChange", "selection", "selection", "selection",
                                               "selection", "didFinish"}));
    // The start goes from 0 to 4 s, stays at 4 s twice and then goes to 2 s: only the first and
    // last calls move it.
    EXPECT_EQ(previews, (std::vector<bool>{true, false, false, true}));
    // Pixels are whole and each stands for 10 / width seconds, so the time is only near 2 s.
    EXPECT_NEAR(settings.mSelectionStartTime.getSecondCount(), 2.0, 0.05);
    EXPECT_NEAR(settings.mPlayHeadCurrentTime.getSecondCount(), 2.0, 0.05);
    uitest::pumpFor(0.02);
    uitest::saveGrab(mController->view(), "selection");

    // The same asset reported as updated is shown afresh: selection and play head back at 0.
    mController->notifyMediaAssetsUpdated(CMediaAssetArray(asset.get(), false));
    // The drag had left about 2 to 4 s selected, so these zeros come from the update.
    EXPECT_EQ(settings.mSelectionStartTime.getSecondCount(), 0.0f);
    EXPECT_EQ(settings.mSelectionDuration.getSecondCount(), 0.0f);
    EXPECT_EQ(settings.mPlayHeadCurrentTime.getSecondCount(), 0.0f);

    mController->playheadChangedToTime(CTimeInfo(3.5f));
    EXPECT_FLOAT_EQ(settings.mPlayHeadCurrentTime.getSecondCount(), 3.5f);
}

TEST_F(WaveformViewController, ThePreferencesNoticeRereadsTheTimeUnits)
{
    // The default is class-wide and would outlast this test, so it is kept to be put back.
    UInt32 before = CAudioDisplaySettings::getDefaultHUnits();
    // Picks a unit that differs from the current one whatever that is, or the change couldn't be
    // seen.
    UInt32 other = (before == CAudioDisplaySettings::kTimeUnitsTimecode25)
                       ? CAudioDisplaySettings::kTimeUnitsSamples
                       : CAudioDisplaySettings::kTimeUnitsTimecode25;
    CAudioDisplaySettings::setDefaultHUnits(other);
    // A static call that names no controller, yet the one alive here has to pick up the new
    // default.
    Controller::preferencesWereUpdated();
    EXPECT_EQ(mController->audioDisplaySettings().mHUnits, other);
    // Putting the default back doubles as a check in the other direction. An EXPECT doesn't end
    // the test, so this runs even after a mismatch above.
    CAudioDisplaySettings::setDefaultHUnits(before);
    Controller::preferencesWereUpdated();
    EXPECT_EQ(mController->audioDisplaySettings().mHUnits, before);
}
