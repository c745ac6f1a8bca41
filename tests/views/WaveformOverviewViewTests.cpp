/*
 * Sends synthetic mouse events to a shown overview widget and checks what its delegate hears, what
 * happens to the items and what gets painted. The fixture builds a one-track source, sizes the
 * view so that pixels convert to tenths of a second, and gives view and delegate the same settings
 * object. The delegate logs the calls and writes selections and view windows back into those
 * settings, so one gesture's result is the next one's starting state; tests clear the log, and
 * where needed reset the settings, between cases. The colour registry is set class-wide and has to
 * be withdrawn before the fixture goes.
 */
#include "../WidgetTestSupport.h"
#include "library/CAudioDisplaySettings.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "toolbox/CColorRegistry.h"
#include "views/CAudioWaveformBitmap.h"
#include "views/CAudioWaveformChannelGUIElement.h"
#include "views/HYAudioWaveformOverviewView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Element = CAudioWaveformChannelGUIElement;

// 100 s at 4800 Hz across a 1000-point waveform: 10 points and 48,000 samples a second, 4,800 a point.
constexpr Float32 kOverviewRate = 4800;
// An integer, so that expected positions such as 50 * kSecond = 240000 are exact sample counts.
constexpr UInt64 kSecond = 4800;
// One frame pixel, 44 for the level ruler, 1000 waveform points and one more frame pixel: 1046 in
// all, with the waveform starting at x = 45.
constexpr int kViewWidth = 1 + 44 + 1000 + 1;
constexpr int kViewHeight = 100;

// The view's point over second t, below the name tabs.
QPoint sAt(Float64 seconds, int y = 60)
{
    // Second 50 is at x = 1 + 44 + 500 = 545. The cast drops fractions, so times less than a tenth
    // of a second apart can share a pixel.
    return QPoint(int(1 + 44 + seconds * 10), y);
}

// The view's point on the name tab row.
QPoint sTabAt(Float64 seconds)
{
    // The same x as in the waveform, but at y = 7, where a press can grab an item by its name.
    return sAt(seconds, 7);
}

// What the delegate heard, in order; selections and view windows are stored as a window's controller
// stores them, so that a later click sees them.
class CRecordingDelegate : public HYAudioWaveformOverviewViewDelegate
{
public:
    // Keeps a reference, so the settings have to outlive the delegate.
    explicit CRecordingDelegate(CAudioDisplaySettings& settings) : mSettings(settings) {}

    // Calls that carry no times or item leave those fields at zero and null. The item is an
    // untyped address, compared for identity only, so one field serves regions, loops, markers and
    // fades.
    struct SCall
    {
        std::string mName;
        UInt64 mStart = 0;
        UInt64 mCount = 0;
        const void* mItem = nullptr;
    };

    bool handlesViewWindow() const override { return mHandlesViewWindow; }
    void audioWaveformOverviewViewSelectionChanged(HYAudioWaveformOverviewView* view, const CTimeInfo& start,
                                                   const CTimeInfo& duration) override
    {
        // Logged in samples at kOverviewRate, whatever rate the times come in, so that tests
        // compare whole numbers.
        mCalls.push_back({"selection", samples(start), samples(duration)});
        // The view was given the address of these settings, so writing here changes the selection
        // it works from; update() then asks for the repaint.
        mSettings.mSelectionStartTime = start;
        mSettings.mSelectionDuration = duration;
        view->update();
    }
    void audioWaveformOverviewViewMediaFileMetadataChanged(HYAudioWaveformOverviewView* view) override
    {
        mCalls.push_back({"metadata"});
        view->update();
    }
    void audioWaveformOverviewViewSelectionWillChange(HYAudioWaveformOverviewView*) override
    {
        mCalls.push_back({"willChange"});
    }
    void audioWaveformOverviewViewSelectionDidFinishChanging(HYAudioWaveformOverviewView*) override
    {
        mCalls.push_back({"didFinish"});
    }
    void audioWaveformOverviewViewViewWindowChanged(HYAudioWaveformOverviewView*, const CTimeInfo& start,
                                                    const CTimeInfo& duration) override
    {
        mCalls.push_back({"viewWindow", samples(start), samples(duration)});
        mSettings.mViewWindowStartTime = start;
        mSettings.mViewWindowDuration = duration;
    }
    void audioWaveformOverviewViewRegionMoveStarted(HYAudioWaveformOverviewView*, CRegion* region) override
    {
        mCalls.push_back({"regionMove", 0, 0, region});
    }
    void audioWaveformOverviewViewLoopResizeStarted(HYAudioWaveformOverviewView*, CLoop* loop) override
    {
        mCalls.push_back({"loopResize", 0, 0, loop});
    }
    void audioWaveformOverviewViewShowMarkerProperties(HYAudioWaveformOverviewView*, CMarker* marker) override
    {
        mCalls.push_back({"markerProperties", 0, 0, marker});
    }
    void audioWaveformOverviewViewShowFadeContextualMenu(HYAudioWaveformOverviewView*, CFade* fade,
                                                         const QPoint&) override
    {
        mCalls.push_back({"fadeMenu", 0, 0, fade});
    }
    void audioWaveformOverviewViewShowLoopContextualMenu(HYAudioWaveformOverviewView*, CLoop* loop,
                                                         const QPoint&) override
    {
        mCalls.push_back({"loopMenu", 0, 0, loop});
    }
    void audioWaveformOverviewViewShowMarkerContextualMenu(HYAudioWaveformOverviewView*, CMarker* marker,
                                                           const QPoint&) override
    {
        mCalls.push_back({"markerMenu", 0, 0, marker});
    }
    void audioWaveformOverviewViewShowRegionContextualMenu(HYAudioWaveformOverviewView*, CRegion* region,
                                                           const QPoint&) override
    {
        mCalls.push_back({"regionMenu", 0, 0, region});
    }

    // Reduces the log to the order of calls, so that a whole gesture can be compared with one
    // list.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const SCall& call : mCalls)
            result.push_back(call.mName);
        return result;
    }
    // Walks the log backwards and gives null when the name isn't there. The pointer leads into
    // mCalls, so it is good only until the log grows or is cleared.
    const SCall* last(const std::string& name) const
    {
        for (auto call = mCalls.rbegin(); call != mCalls.rend(); ++call)
            if (call->mName == name)
                return &*call;
        return nullptr;
    }

    std::vector<SCall> mCalls;
    bool mHandlesViewWindow = false;

private:
    static UInt64 samples(const CTimeInfo& time)
    {
        // A copy, as setting the rate changes the time object.
        CTimeInfo converted(time);
        converted.setSampleRate(kOverviewRate);
        // A negative count is held at 0, since the cast to unsigned would turn it into a huge
        // number.
        return UInt64(std::max<SInt64>(0, converted.getSampleCount()));
    }

    CAudioDisplaySettings& mSettings;
};

// A shown view over a 100-second track, with the snaps off as the window's controller sets them.
class WaveformOverviewView : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        uitest::WidgetTest::SetUp();
        mRegistry.addApplicationColors();
        Element::addFactoryColorSets(mRegistry, 40);
        HYAudioWaveformOverviewView::setColorRegistry(&mRegistry);
        mTrack = mInfo.addAudioTrackMediaInfo();
        mTrack->setChannelMap(1);
        mTrack->setSampleRate(kOverviewRate);
        // Blocks of 256 samples: 480000 / 256 = 1875 of them cover the 100 s exactly, with no
        // partial block at the end.
        CAudioWaveformOverview overview(CDictionaryX(), 256);
        for (UInt64 block = 0; block < 100 * kSecond / 256; block++) {
            // A rectified sine between 0 and 0.8, mirrored around zero below, so that the waveform
            // swells and thins along the file.
            Float32 level = 0.8f * std::fabs(std::sin(Float32(block) * 0.02f));
            overview.addFloatExtremes(256, -level, level, false);
        }
        mTrack->setAudioWaveformOverview(overview);
        // These 480000 samples match the overview's blocks and are the file end at which the tests
        // expect items and windows to stop.
        static_cast<CMediaInfo*>(mTrack)->getDuration() =
            CTimeInfo(0x10, SInt64(100 * kSecond), kOverviewRate);
        // Expected positions are worked out from pixels alone; a snap could shift them.
        mSettings.mSnapToGrid = false;
        mSettings.mSnapToZeroCrossing = false;
        mView = std::make_unique<HYAudioWaveformOverviewView>();
        // Exactly this width gives the 1000 waveform points on which sAt() relies.
        mView->resize(kViewWidth, kViewHeight);
        // Settings and metadata are passed by address and stay members here, so tests can change
        // them and add items after the view is set up.
        mView->setupWithAudioDisplaySettings(&mSettings, &mMetadata, 0);
        mView->setDelegate(&mDelegate);
        mView->setAudioTrackMediaInfo(mTrack);
        mView->show();
    }
    void TearDown() override
    {
        // The view goes first, while the registry is still set. Then both class-wide pointers are
        // cleared, because mRegistry is destroyed with the fixture and a later test would find
        // them dangling.
        mView.reset();
        HYAudioWaveformOverviewView::setColorRegistry(nullptr);
        Element::setColorRegistry(nullptr);
        uitest::WidgetTest::TearDown();
    }

    // Whole seconds stay exact in Float32 here: 60 * 4800 = 288000 is far below 2^24. The returned
    // pointer lets a test follow the region as the view moves it and compare it with a logged
    // mItem.
    CRegion* addRegion(const char* name, Float32 start, Float32 duration)
    {
        CRegion* region = new CRegion;
        region->mName = CString(name);
        region->mStartTime = CTimeInfo(0x10, SInt64(start * kSecond), kOverviewRate);
        region->mDuration = CTimeInfo(0x10, SInt64(duration * kSecond), kOverviewRate);
        mMetadata.mRegions.add(region);
        return region;
    }
    CLoop* addLoop(const char* name, Float32 start, Float32 duration)
    {
        CLoop* loop = new CLoop;
        loop->mName = CString(name);
        loop->mStartTime = CTimeInfo(0x10, SInt64(start * kSecond), kOverviewRate);
        loop->mDuration = CTimeInfo(0x10, SInt64(duration * kSecond), kOverviewRate);
        mMetadata.mLoops.add(loop);
        return loop;
    }
    // A marker is a point in time without a duration, so tests probe it by its distance in pixels.
    CMarker* addMarker(const char* name, Float32 time)
    {
        CMarker* marker = new CMarker;
        marker->mName = CString(name);
        marker->mTime = CTimeInfo(0x10, SInt64(time * kSecond), kOverviewRate);
        mMetadata.mMarkers.add(marker);
        return marker;
    }
    // Takes no name, unlike the other items; tests reach a fade through the stretch it covers.
    CFade* addFade(Float32 start, Float32 duration)
    {
        CFade* fade = new CFade;
        fade->mStartTime = CTimeInfo(0x10, SInt64(start * kSecond), kOverviewRate);
        fade->mDuration = CTimeInfo(0x10, SInt64(duration * kSecond), kOverviewRate);
        fade->mChannelBitmap = 1;
        mMetadata.mFades.add(fade);
        return fade;
    }
    // Unlike the delegate's conversion, this has no floor at 0: a start that went negative becomes
    // a huge count and fails the comparison instead of passing as 0.
    static UInt64 samplesOf(const CTimeInfo& time)
    {
        CTimeInfo converted(time);
        converted.setSampleRate(kOverviewRate);
        return UInt64(converted.getSampleCount());
    }

    // A drag with the left button, through each point after the first.
    void drag(const std::vector<QPoint>& points, Qt::KeyboardModifiers modifiers = {})
    {
        // The modifiers go with the press and the release; QTest::mouseMove() takes none. The list
        // must hold at least one point.
        QTest::mousePress(mView.get(), Qt::LeftButton, modifiers, points.front());
        for (size_t i = 1; i < points.size(); i++)
            QTest::mouseMove(mView.get(), points[i]);
        QTest::mouseRelease(mView.get(), Qt::LeftButton, modifiers, points.back());
    }

    // Events as the platform sends a quick series of clicks: the second as a double click, the third as
    // a press within the double-click interval.
    void clicks(int count, const QPoint& point, Qt::KeyboardModifiers modifiers = {})
    {
        // Each series starts 10 s of event time after the one before, so that two series aren't
        // taken for one. Within a series events are 50 ms apart; in the first, press 10000,
        // release 10050, double click 10100, release 10150, third press 10200.
        quint64 time = ++mTimestamp * 10000;
        auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            // Built by hand rather than through QTest, so that type, buttons and timestamp are
            // exactly those chosen here.
            QMouseEvent event(type, point, mView->mapToGlobal(point), Qt::LeftButton, buttons, modifiers);
            event.setTimestamp(time);
            time += 50;
            QApplication::sendEvent(mView.get(), &event);
        };
        for (int i = 0; i < count; i++) {
            send((i == 1) ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, Qt::LeftButton);
            // No button in the state: Qt reports the buttons as they are after the event.
            send(QEvent::MouseButtonRelease, Qt::NoButton);
        }
    }

    void hover(const QPoint& point)
    {
        // No button is held, so the view sees the pointer passing over it and not a drag.
        QMouseEvent event(QEvent::MouseMove, point, mView->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(mView.get(), &event);
    }

    CColorRegistry mRegistry;
    CFileMediaInfo mInfo{nullptr};
    CAudioTrackMediaInfo* mTrack = nullptr;
    CAudioDisplaySettings mSettings;
    CMediaFileMetadata mMetadata;
    // Declared after mSettings, to which it binds a reference; members are built in this order.
    CRecordingDelegate mDelegate{mSettings};
    std::unique_ptr<HYAudioWaveformOverviewView> mView;
    // Number of click series sent so far; clicks() scales it to milliseconds.
    quint64 mTimestamp = 0;
};

} // namespace

TEST_F(WaveformOverviewView, DraggingSelectsUpToTheAnchorOnTheLeftAndThroughThePointerOnTheRight)
{
    struct SCase
    {
        Float64 mTo;
        UInt64 mStart;
        UInt64 mCount;
    };
    // The sample under a point is the element's own mapping (a pixel's first sample, in single precision).
    const UInt64 at70 = mView->element()->getSampleAtX(false, nullptr, nullptr, nullptr, nullptr, 44 + 700);
    // Single precision may put the sample a little off 336000, so the expected count is built from
    // at70 itself once it is known to be within 2 samples.
    ASSERT_NEAR(Float64(at70), Float64(70 * kSecond), 2);
    // From 50 s: left of it the anchor sample is left out, right of it both ends are in.
    for (SCase testCase : {SCase{30, 30 * kSecond, 20 * kSecond},
                           SCase{70, 50 * kSecond, at70 - 50 * kSecond + 1}, SCase{50, 50 * kSecond, 1}}) {
        SCOPED_TRACE(testCase.mTo);
        mDelegate.mCalls.clear();
        // The address is noted before the drag, to be compared afterwards.
        const CAudioWaveformBitmap* bitmap = &mView->element()->getBitmap();
        // Each case passes through 40 s first, so those that end at 50 s or right of it come back
        // from the left and show that the anchor stayed put.
        drag({sAt(50), sAt(40), sAt(testCase.mTo)});
        std::vector<std::string> names = mDelegate.names();
        // The press gives willChange and the first selection, each of the two moves one more
        // selection, and the release didFinish.
        ASSERT_EQ(names, (std::vector<std::string>{"willChange", "selection", "selection", "selection",
                                                   "didFinish"}));
        // The click first selects nothing at the anchor.
        EXPECT_EQ(mDelegate.mCalls[1].mStart, 50 * kSecond);
        EXPECT_EQ(mDelegate.mCalls[1].mCount, 0u);
        // Ending at 30 s gives start 144000 and count 96000, up to but not including sample
        // 240000. Ending at 50 s, on the anchor itself, gives that one sample.
        EXPECT_EQ(mDelegate.mCalls[3].mStart, testCase.mStart);
        EXPECT_EQ(mDelegate.mCalls[3].mCount, testCase.mCount);
        // Dragging never renders the waveform again.
        EXPECT_EQ(&mView->element()->getBitmap(), bitmap);
    }
    // Lets queued repaints run before the picture is taken.
    uitest::pumpFor(0.05);
    uitest::saveGrab(mView.get(), "selection");
}

TEST_F(WaveformOverviewView, TheViewWindowFollowsASelectionWithRoomAroundIt)
{
    mDelegate.mHandlesViewWindow = true;
    mSettings.mViewWindowDuration = CTimeInfo(0x10, SInt64(20 * kSecond), kOverviewRate);
    struct SCase
    {
        Float64 mFrom, mTo;
        // The window adds 1.5 s on each side of the 10 s: a selection from 5 to 15 s gives 3.5 to
        // 16.5 s. For 1 to 11 s the start would be -0.5 s; it becomes 0 and the length stays 13 s.
        // For 89 to 99 s the end would be 100.5 s; there the length is cut to 12.5 s.
        Float64 mWindowStart, mWindowLength;
    };
    // Alt-drags, as a plain click would place the view window; each selection is 10 s long.
    for (SCase testCase : {SCase{15, 5, 3.5, 13}, SCase{11, 1, 0, 13}, SCase{99, 89, 87.5, 12.5}}) {
        SCOPED_TRACE(testCase.mFrom);
        mDelegate.mCalls.clear();
        // The drags run leftwards, where the anchor sample is left out, so the count is exactly 10
        // s and not one sample more.
        drag({sAt(testCase.mFrom), sAt(testCase.mTo)}, Qt::AltModifier);
        const CRecordingDelegate::SCall* selection = mDelegate.last("selection");
        ASSERT_NE(selection, nullptr);
        EXPECT_EQ(selection->mCount, 10 * kSecond);
        const CRecordingDelegate::SCall* window = mDelegate.last("viewWindow");
        ASSERT_NE(window, nullptr);
        // A thousandth of a second is about 5 samples, which leaves room for rounding in the
        // margins.
        EXPECT_NEAR(Float64(window->mStart) / kOverviewRate, testCase.mWindowStart, 1e-3);
        EXPECT_NEAR(Float64(window->mCount) / kOverviewRate, testCase.mWindowLength, 1e-3);
    }
}

TEST_F(WaveformOverviewView, ShiftClickKeepsTheFartherEndOfTheSelection)
{
    struct SCase
    {
        Float64 mClick;
        // The end that stays, reported as an empty selection on the press. A click at 12 s is
        // nearer to 10 s, so 30 s stays; one at 25 s is nearer to 30 s, so 10 s stays.
        UInt64 mAnchor;
        Float64 mDragTo;
        // From the anchor at 30 s to 40 s both ends are in, hence the extra sample; from 10 s back
        // to 5 s the anchor's sample is left out, which gives 24000.
        UInt64 mStart, mCount;
    };
    // The selection is 10 s to 30 s; its middle is 20 s.
    for (SCase testCase : {SCase{12, 30 * kSecond, 40, 30 * kSecond, 10 * kSecond + 1},
                           SCase{25, 10 * kSecond, 5, 5 * kSecond, 5 * kSecond}}) {
        SCOPED_TRACE(testCase.mClick);
        // Set again for each case, because the delegate has overwritten it with the previous
        // result.
        mSettings.mSelectionStartTime = CTimeInfo(0x10, SInt64(10 * kSecond), kOverviewRate);
        mSettings.mSelectionDuration = CTimeInfo(0x10, SInt64(20 * kSecond), kOverviewRate);
        mDelegate.mCalls.clear();
        drag({sAt(testCase.mClick), sAt(testCase.mDragTo)}, Qt::ShiftModifier);
        // At least willChange, the anchor and one move; the indexing below needs them.
        ASSERT_GE(mDelegate.mCalls.size(), 3u);
        EXPECT_EQ(mDelegate.mCalls[0].mName, "willChange");
        EXPECT_EQ(mDelegate.mCalls[1].mName, "selection");
        EXPECT_EQ(mDelegate.mCalls[1].mStart, testCase.mAnchor);
        EXPECT_EQ(mDelegate.mCalls[1].mCount, 0u);
        const CRecordingDelegate::SCall* selection = mDelegate.last("selection");
        EXPECT_EQ(selection->mStart, testCase.mStart);
        EXPECT_EQ(selection->mCount, testCase.mCount);
    }
}

TEST_F(WaveformOverviewView, MovedItemsStayInsideTheFileAndResizedOnesKeepASample)
{
    CRegion* region = addRegion("Verse", 60, 10);
    CLoop* loop = addLoop("Sustain", 20, 10);
    mView->update();

    // A region dragged by its tab far past the end stops with its end at the file's end; past the
    // start, at 0.
    const CAudioWaveformBitmap* bitmap = &mView->element()->getBitmap();
    // Grabbed 2 s into the region, and this offset is kept: with the pointer at 75 s the region
    // starts at 73 s.
    QTest::mousePress(mView.get(), Qt::LeftButton, {}, sTabAt(62));
    EXPECT_EQ(mView->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(mView.get(), sTabAt(75));
    EXPECT_EQ(samplesOf(region->mStartTime), 73 * kSecond);
    uitest::pumpFor(0.05);
    uitest::saveGrab(mView.get(), "region-moving");
    // The pointer alone would put the region at 97 to 107 s; it is held at 90 to 100 s.
    QTest::mouseMove(mView.get(), sTabAt(99));
    EXPECT_EQ(samplesOf(region->mStartTime) + samplesOf(region->mDuration), 100 * kSecond);
    // Here the start would be -2 s. It is held at 0 and the length is untouched.
    QTest::mouseMove(mView.get(), sTabAt(0));
    EXPECT_EQ(samplesOf(region->mStartTime), 0u);
    EXPECT_EQ(samplesOf(region->mDuration), 10 * kSecond);
    QTest::mouseRelease(mView.get(), Qt::LeftButton, {}, sTabAt(0));
    // The region now starts at 0, so the pointer still rests on its tab after the release and the
    // hand opens.
    EXPECT_EQ(mView->cursor().shape(), Qt::OpenHandCursor);
    ASSERT_GE(mDelegate.mCalls.size(), 2u);
    // The start of the move is announced before anything else, and the last call reports the
    // changed metadata.
    EXPECT_EQ(mDelegate.mCalls[0].mName, "regionMove");
    EXPECT_EQ(mDelegate.mCalls[0].mItem, region);
    EXPECT_EQ(mDelegate.names().back(), "metadata");
    EXPECT_EQ(&mView->element()->getBitmap(), bitmap);

    // A loop's start dragged past its end leaves one sample ending where the loop ended.
    mDelegate.mCalls.clear();
    // The press on the edge at 20 s grabs the loop's start; 25 s only shortens the loop, while 45
    // s lies beyond its end at 30 s.
    drag({sAt(20), sAt(25), sAt(45)});
    EXPECT_EQ(mDelegate.mCalls.front().mName, "loopResize");
    EXPECT_EQ(mDelegate.mCalls.front().mItem, loop);
    EXPECT_EQ(samplesOf(loop->mDuration), 1u);
    // The end stays at 144000, so the single sample left is 143999.
    EXPECT_EQ(samplesOf(loop->mStartTime) + 1, 30 * kSecond);

    // Its end dragged before its start leaves one sample from the start.
    loop->mStartTime = CTimeInfo(0x10, SInt64(20 * kSecond), kOverviewRate);
    // Undoes the first drag, which left one sample, so that the loop again has its end at 30 s to
    // be grabbed.
    loop->mDuration = CTimeInfo(0x10, SInt64(10 * kSecond), kOverviewRate);
    drag({sAt(30), sAt(10)});
    // Dragging the end doesn't move the start, even with the pointer at 10 s, left of it.
    EXPECT_EQ(samplesOf(loop->mStartTime), 20 * kSecond);
    EXPECT_EQ(samplesOf(loop->mDuration), 1u);
}

TEST_F(WaveformOverviewView, MultipleClicksSelectAStretchOrTheWholeFile)
{
    // The markers cut the file into three stretches: 0 to 20 s, 20 to 60 s and 60 to 100 s.
    addMarker("A", 20);
    addMarker("B", 60);
    struct SCase
    {
        int mClicks;
        Float64 mAt;
        std::vector<std::string> mNames;
        UInt64 mStart, mCount;
    };
    const SCase cases[] = {
        // Between two markers: from one to the other.
        {2, 40, {"willChange", "selection", "didFinish"}, 20 * kSecond, 40 * kSecond},
        // After the last marker: to the end of the file.
        {2, 70, {"willChange", "selection", "didFinish"}, 60 * kSecond, 40 * kSecond},
        // Before the first: from the start.
        {2, 10, {"willChange", "selection", "didFinish"}, 0, 20 * kSecond},
        // The third click selects the whole file, without the will-change and did-finish calls.
        {3, 40, {"selection"}, 0, 100 * kSecond},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.mClicks << " at " << testCase.mAt);
        // The first click is a plain one and logs willChange, selection and didFinish; these three
        // are cut off below.
        clicks(testCase.mClicks, sAt(testCase.mAt));
        // Only what follows the first click.
        std::vector<CRecordingDelegate::SCall> calls(mDelegate.mCalls.begin() + 3, mDelegate.mCalls.end());
        mDelegate.mCalls.clear();
        // In a triple click the double click logs three calls of its own. Without them only the
        // third press's selection is left: 3 + 3 + 1 calls in all.
        if (testCase.mClicks == 3)
            calls.erase(calls.begin(), calls.begin() + 3);
        std::vector<std::string> names;
        for (const auto& call : calls)
            names.push_back(call.mName);
        EXPECT_EQ(names, testCase.mNames);
        for (const auto& call : calls)
            if (call.mName == "selection") {
                EXPECT_EQ(call.mStart, testCase.mStart);
                EXPECT_EQ(call.mCount, testCase.mCount);
            }
    }
}

TEST_F(WaveformOverviewView, WithAViewWindowDelegateAClickCentresTheWindowAndAltClickSelects)
{
    mDelegate.mHandlesViewWindow = true;
    mSettings.mViewWindowDuration = CTimeInfo(0x10, SInt64(20 * kSecond), kOverviewRate);
    struct SCase
    {
        Float64 mAt;
        // With a 20 s window a click at 50 s gives a start of 40 s. At 5 s the start would be -5 s
        // and is held at 0; at 95 s the window would end at 105 s, so it starts at 80 s.
        UInt64 mStart;
    };
    // Centred on the click, kept inside the file.
    for (SCase testCase : {SCase{50, 40 * kSecond}, SCase{5, 0}, SCase{95, 80 * kSecond}}) {
        mDelegate.mCalls.clear();
        QTest::mouseClick(mView.get(), Qt::LeftButton, {}, sAt(testCase.mAt));
        // The list is exact: a plain click in this mode logs no selection calls.
        ASSERT_EQ(mDelegate.names(), std::vector<std::string>{"viewWindow"}) << testCase.mAt;
        EXPECT_EQ(mDelegate.mCalls[0].mStart, testCase.mStart) << testCase.mAt;
        // Being held at an edge doesn't shorten the window, unlike the one that follows a
        // selection near the end of the file.
        EXPECT_EQ(mDelegate.mCalls[0].mCount, 20 * kSecond);
    }
    mDelegate.mCalls.clear();
    QTest::mouseClick(mView.get(), Qt::LeftButton, Qt::AltModifier, sAt(50));
    // The exact list also shows that this click doesn't move the view window.
    EXPECT_EQ(mDelegate.names(), (std::vector<std::string>{"willChange", "selection", "didFinish"}));
}

TEST_F(WaveformOverviewView, RightClickFindsTheItemOfEachKind)
{
    // The items lie apart from each other, so that a probe can hit one at most.
    CFade* fade = addFade(0, 10);
    CLoop* loop = addLoop("Loop", 20, 10);
    CMarker* marker = addMarker("Cue", 40);
    CRegion* region = addRegion("Verse", 60, 10);
    struct SCase
    {
        QPoint mAt;
        // Null where no menu is expected.
        const char* mName;
        const void* mItem;
    };
    // The marker is found one pixel to either side and missed at three. The other kinds are probed
    // in the middle of their stretch, and 85 s lies on none of them.
    const SCase cases[] = {
        {sAt(5), "fadeMenu", fade},
        {sAt(25), "loopMenu", loop},
        {sAt(40) + QPoint(1, 0), "markerMenu", marker},
        {sAt(40) - QPoint(1, 0), "markerMenu", marker},
        {sAt(65), "regionMenu", region},
        {sAt(40) + QPoint(3, 0), nullptr, nullptr},
        {sAt(85), nullptr, nullptr},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mAt.x());
        mDelegate.mCalls.clear();
        QTest::mouseClick(mView.get(), Qt::RightButton, {}, testCase.mAt);
        if (testCase.mName == nullptr) {
            EXPECT_TRUE(mDelegate.mCalls.empty());
            continue;
        }
        ASSERT_EQ(mDelegate.mCalls.size(), 1u);
        EXPECT_EQ(mDelegate.mCalls[0].mName, testCase.mName);
        EXPECT_EQ(mDelegate.mCalls[0].mItem, testCase.mItem);
    }
    // A double click on a marker's tab asks for its properties and selects nothing.
    mDelegate.mCalls.clear();
    // Three pixels right of the marker misses it in the waveform, as above, but lands on its name
    // tab.
    clicks(2, sTabAt(40) + QPoint(3, 0));
    EXPECT_EQ(mDelegate.last("markerProperties")->mItem, marker);
    // No didFinish in the whole log, so the first of the two clicks doesn't select either.
    EXPECT_EQ(mDelegate.last("didFinish"), nullptr);
}

TEST_F(WaveformOverviewView, CursorsShowWhatAPressWouldGrab)
{
    addRegion("Verse", 60, 10);
    struct SCase
    {
        QPoint mAt;
        Qt::CursorShape mShape;
    };
    // The edges at 60 and 70 s and the tab can be grabbed; over the region's body the cursor stays
    // the plain arrow.
    const SCase cases[] = {
        {sAt(60), Qt::SizeHorCursor},
        {sAt(70), Qt::SizeHorCursor},
        {sTabAt(63), Qt::OpenHandCursor},
        {sAt(65), Qt::ArrowCursor},
        // Over the level ruler: outside the waveform.
        {QPoint(20, 50), Qt::ArrowCursor},
    };
    for (const SCase& testCase : cases) {
        hover(testCase.mAt);
        EXPECT_EQ(mView->cursor().shape(), testCase.mShape) << testCase.mAt.x() << "," << testCase.mAt.y();
    }
    // The cursor has to be something else first, or finding the arrow after the leave event would
    // prove nothing.
    hover(sAt(60));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(mView.get(), &leave);
    EXPECT_EQ(mView->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(WaveformOverviewView, FrameAndBackgroundAndNothingWithoutAnElement)
{
    QImage image = mView->grab().toImage();
    const QColor back =
        QColor::fromRgbF(Element::getColor('Back').getRed(), Element::getColor('Back').getGreen(),
                         Element::getColor('Back').getBlue());
    struct SCase
    {
        QPoint mAt;
        QColor mColor;
    };
    // Dark grey left and top edges, grey right and bottom ones, 'Back' inside (left of the level ruler's
    // ticks, between two level lines).
    for (SCase testCase : {SCase{{0, 50}, QColor(51, 51, 51)}, SCase{{500, 0}, QColor(51, 51, 51)},
                           SCase{{kViewWidth - 1, 50}, QColor(102, 102, 102)},
                           SCase{{500, kViewHeight - 1}, QColor(102, 102, 102)}, SCase{{42, 30}, back}}) {
        QColor pixel = image.pixelColor(testCase.mAt);
        // Two steps out of 255 leave room for rounding in the colour conversion.
        EXPECT_NEAR(pixel.red(), testCase.mColor.red(), 2) << testCase.mAt.x() << "," << testCase.mAt.y();
        EXPECT_NEAR(pixel.green(), testCase.mColor.green(), 2) << testCase.mAt.x() << "," << testCase.mAt.y();
        EXPECT_NEAR(pixel.blue(), testCase.mColor.blue(), 2) << testCase.mAt.x() << "," << testCase.mAt.y();
    }

    // Without a source: nothing is painted and clicks are ignored.
    mView->setAudioTrackMediaInfo(nullptr);
    EXPECT_EQ(mView->element(), nullptr);
    // Magenta differs from the frame and background colours checked above, so a painted pixel
    // would show.
    QImage untouched(kViewWidth, kViewHeight, QImage::Format_ARGB32);
    untouched.fill(Qt::magenta);
    // Empty render flags leave out Qt's own window background, which could otherwise cover the
    // magenta.
    mView->render(&untouched, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(untouched.pixelColor(500, 50), QColor(Qt::magenta));
    EXPECT_EQ(untouched.pixelColor(0, 0), QColor(Qt::magenta));
    mDelegate.mCalls.clear();
    // Each of these gestures is one that the tests above use to get calls from a view with an
    // element.
    drag({sAt(20), sAt(30)});
    clicks(3, sAt(20));
    QTest::mouseClick(mView.get(), Qt::RightButton, {}, sAt(20));
    EXPECT_TRUE(mDelegate.mCalls.empty());
}
