#include "../WidgetTestSupport.h"
#include "views/HYPlaybackSliderView.h"

#include "library/CAudioDisplaySettings.h"
#include "views/PlaybackControlDrawing.h"

#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Every call the slider makes, as text.
class CSliderRecorder : public HYPlaybackSliderViewListener
{
public:
    void playbackSliderViewPlayheadWillChange(HYPlaybackSliderView*) override { mCalls.push_back("will"); }
    void playbackSliderViewChangePlaybackTimeTo(HYPlaybackSliderView*, const CTimeInfo& time) override
    {
        mCalls.push_back("time");
        mTimes.push_back(time.getSecondCount());
    }
    void playbackSliderViewPlayheadDidChange(HYPlaybackSliderView*) override { mCalls.push_back("did"); }

    std::vector<std::string> mCalls;
    std::vector<Float32> mTimes;
};

class PlaybackSliderTest : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        mSlider.setListener(&mRecorder);
        mSlider.show();
    }
    // A place given in the artwork's pixels (time 0 at x = 83), where the text's room has put it.
    int x(int artworkX) const { return artworkX + mSlider.trackStart() - HYPlaybackSliderView::kTrackStart; }
    QPoint at(int x) const { return QPoint(x, mSlider.height() / 2); }
    void click(int x)
    {
        QTest::mousePress(&mSlider, Qt::LeftButton, {}, at(x));
        QTest::mouseRelease(&mSlider, Qt::LeftButton, {}, at(x));
    }
    void drag(int from, int to)
    {
        QTest::mousePress(&mSlider, Qt::LeftButton, {}, at(from));
        QTest::mouseMove(&mSlider, at((from + to) / 2));
        QMouseEvent move(QEvent::MouseMove, QPointF(at(to)), mSlider.mapToGlobal(QPointF(at(to))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&mSlider, &move);
        QTest::mouseRelease(&mSlider, Qt::LeftButton, {}, at(to));
    }

    HYPlaybackSliderView mSlider;
    CSliderRecorder mRecorder;
};

struct SClickCase
{
    const char* mName;
    Float32 mTotal;
    int mX;
    Float32 mExpected;
};

TEST_F(PlaybackSliderTest, AClickSetsTheTimeOfItsPlaceOnTheTrack)
{
    const SClickCase cases[] = {
        {"10 px left of the track", 12.6f, 73, 0.0f},
        {"track start", 12.6f, 83, 0.0f},
        {"middle", 12.6f, 146, 6.3f},
        {"track end", 12.6f, 209, 12.6f},
        {"past the end", 12.6f, 215, 12.6f},
        {"no total, middle", 0.0f, 146, 0.0f},
        {"no total, past the end", 0.0f, 215, 0.0f},
    };
    for (const SClickCase& clickCase : cases) {
        SCOPED_TRACE(clickCase.mName);
        mSlider.setTotalTime(CTimeInfo(clickCase.mTotal));
        // The tab sits far from every click: at the end, or at the start with no total.
        mSlider.setCurrentTime(CTimeInfo(clickCase.mX > 180 ? 0.0f : clickCase.mTotal));
        mRecorder = CSliderRecorder();
        click(x(clickCase.mX));
        EXPECT_EQ(mRecorder.mCalls, (std::vector<std::string>{"will", "time", "did"}));
        ASSERT_EQ(mRecorder.mTimes.size(), 1u);
        EXPECT_NEAR(mRecorder.mTimes[0], clickCase.mExpected, 1e-4);
        EXPECT_NEAR(mSlider.currentTime().getSecondCount(), clickCase.mExpected, 1e-4);
    }
}

TEST_F(PlaybackSliderTest, DraggingTheTabFollowsTheMouseAndABesideClickDoesNot)
{
    mSlider.setTotalTime(CTimeInfo(12.6f));
    mSlider.setCurrentTime(CTimeInfo(0.0f));
    int tab = mSlider.tabX() + 4;
    drag(tab, x(146));
    EXPECT_EQ(mRecorder.mCalls, (std::vector<std::string>{"will", "time", "time", "did"}));
    EXPECT_NEAR(mSlider.currentTime().getSecondCount(), 6.3f, 1e-4);
    uitest::saveGrab(&mSlider, "dragged to the middle");

    // Beside the tab: one jump on the press, nothing while dragging.
    mRecorder = CSliderRecorder();
    drag(x(100), x(200));
    EXPECT_EQ(mRecorder.mCalls, (std::vector<std::string>{"will", "time", "did"}));
    EXPECT_NEAR(mSlider.currentTime().getSecondCount(), 1.7f, 1e-4);

    // With no total a drag of the tab keeps the time at 0.
    mSlider.setTotalTime(CTimeInfo(0.0f));
    mSlider.setCurrentTime(CTimeInfo(0.0f));
    // round(83 − 4.5), halves away from zero: the tab waits at the track start.
    EXPECT_EQ(mSlider.tabX(), x(79));
    mRecorder = CSliderRecorder();
    drag(mSlider.tabX() + 4, x(200));
    EXPECT_EQ(mRecorder.mTimes, (std::vector<Float32>{0.0f, 0.0f}));
}

TEST_F(PlaybackSliderTest, TheTabAndTextFollowTheTimesAndDisablingHidesThem)
{
    mSlider.setTimeInfoFlags(0);
    mSlider.setTotalTime(CTimeInfo(100.0f));
    mSlider.setCurrentTime(CTimeInfo(25.0f));
    // round(0.25 × 126 + 83 − 4.5) = round(110) = 110
    EXPECT_EQ(mSlider.tabX(), x(110));
    EXPECT_FALSE(mSlider.timeText().isEmpty());
    QImage enabled(uitest::saveGrab(&mSlider, "enabled").c_str());

    mSlider.setEnabled(false);
    EXPECT_TRUE(mSlider.timeText().isEmpty());
    mRecorder = CSliderRecorder();
    click(x(150));
    EXPECT_TRUE(mRecorder.mCalls.empty());
    EXPECT_EQ(mSlider.currentTime().getSecondCount(), 25.0f);
    QImage disabled(uitest::saveGrab(&mSlider, "disabled").c_str());
    // The active tab and the text are gone, the inactive tab waits at the track start.
    int y = mSlider.height() / 2;
    EXPECT_NE(disabled.pixel(x(114), y), enabled.pixel(x(114), y));
    EXPECT_NE(disabled.pixel(x(83), y), enabled.pixel(x(83), y));
}

// The leftmost column of the picture where the white text shows, in its 12 pixel rows above the bottom;
// -1 without text.
int sLeftmostTextColumn(const QImage& picture)
{
    for (int column = 0; column < picture.width(); column++)
        for (int row = picture.height() - 13; row < picture.height() - 1; row++)
            if (qRed(picture.pixel(column, row)) > 160 && qGreen(picture.pixel(column, row)) > 160 &&
                qBlue(picture.pixel(column, row)) > 160)
                return column;
    return -1;
}

TEST_F(PlaybackSliderTest, TheTimeTextIsWholeInEveryTimeUnit)
{
    // Nine hours and more: every field of the clock and compact texts has its digits.
    const CTimeInfo time(CTimeInfo::kFormatSamples, SInt64(1727999520), 48000.0f);
    HYPlaybackSliderView preferred;
    for (UInt32 units = CAudioDisplaySettings::kTimeUnitsClock;
         units <= CAudioDisplaySettings::kTimeUnitsTimecode30; units++) {
        SCOPED_TRACE(units);
        HYPlaybackSliderView slider;
        slider.setTimeInfoFlags(CAudioDisplaySettings::getTimeInfoFlagsForUnits(units, false));
        slider.setTotalTime(CTimeInfo(36000.0f));
        slider.setCurrentTime(time);
        slider.show();
        QFontMetrics metrics(playbackcontrol::textFont(slider.font()));
        EXPECT_GE(slider.textWidth(), metrics.horizontalAdvance(slider.timeText()))
            << slider.timeText().toStdString();
        // The text starts inside the control, and the track begins after it.
        QImage picture(uitest::saveGrab(&slider, "units " + std::to_string(units)).c_str());
        int left = sLeftmostTextColumn(picture);
        EXPECT_GT(left, 0) << slider.timeText().toStdString();
        EXPECT_GT(slider.trackStart(), slider.textWidth());
        // Without chosen flags the room is already there for every unit: the control does not grow.
        EXPECT_GE(preferred.textWidth(), slider.textWidth());
    }
}

} // namespace
