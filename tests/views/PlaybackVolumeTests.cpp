/*
 * Checks the volume control on two levels: the static curve between a gain and a place on the
 * track, given as a ratio from 0 to 1, and the live widget driven by synthetic mouse events. The
 * widget tests share a fixture whose view reports to a recorder, so gains caused by the mouse can
 * be told from gains set by code. Places are pixels on a track that starts at x = 83 and is 126
 * long.
 */
#include "../WidgetTestSupport.h"
#include "views/HYPlaybackVolumeView.h"

#include <QTest>

#include <cmath>
#include <string>
#include <vector>

namespace {

class CGainRecorder : public HYPlaybackVolumeViewListener
{
public:
    void playbackVolumeViewGainChangedTo(HYPlaybackVolumeView*, Float32 gain) override
    {
        mGains.push_back(gain);
    }
    std::vector<Float32> mGains;
};

// A gain of 0 would give minus infinity, so a check against -200 passes only for a tiny gain that
// is not 0.
double sDecibels(double gain)
{
    return 20.0 * std::log10(gain);
}

struct SCurveCase
{
    double mRatio;
    double mDecibels;
};

// The bends of the scale and points inside each straight piece.
const SCurveCase kCurveCases[] = {
    {0.0, -200.0}, {0.02, -130.0}, {0.04, -60.0}, {0.10, -50.0}, {0.16, -40.0},
    {0.34, -25.0}, {0.52, -10.0},  {0.76, 0.0},   {0.88, 5.0},   {1.0, 10.0},
};

TEST(PlaybackVolumeCurveTest, RatiosAndGainsMapBothWays)
{
    // Decibels run linearly between bends: 0.34 is halfway from 0.16 to 0.52, so it gives -25,
    // halfway from -40 to -10.
    for (const SCurveCase& curveCase : kCurveCases) {
        SCOPED_TRACE(curveCase.mRatio);
        Float32 gain = HYPlaybackVolumeView::gainFromPixelsRatio(curveCase.mRatio);
        EXPECT_NEAR(sDecibels(gain), curveCase.mDecibels, 1e-3);
        Float32 exact = Float32(std::pow(10.0, curveCase.mDecibels / 20.0));
        EXPECT_NEAR(HYPlaybackVolumeView::pixelsRatioFromGain(exact), curveCase.mRatio, 1e-5);
    }
    // Silence and anything quieter than the left end sit at 0, anything from +10 dB on at 1.
    EXPECT_EQ(HYPlaybackVolumeView::pixelsRatioFromGain(0.0f), 0.0);
    // 1e-12 is -240 dB, below the -200 dB of the left end, so the ratio must be clamped.
    EXPECT_EQ(HYPlaybackVolumeView::pixelsRatioFromGain(1e-12f), 0.0);
    EXPECT_EQ(HYPlaybackVolumeView::pixelsRatioFromGain(10.0f), 1.0);
    EXPECT_EQ(HYPlaybackVolumeView::pixelsRatioFromGain(1.0f), 0.76);
}

class PlaybackVolumeTest : public uitest::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        mVolume.setListener(&mRecorder);
        mVolume.show();
    }
    QPoint at(int x) const { return QPoint(x, mVolume.height() / 2); }

    HYPlaybackVolumeView mVolume;
    CGainRecorder mRecorder;
};

struct STextCase
{
    const char* mName;
    Float32 mGain;
    const char* mText;
    int mKnobX;
    bool mMute;
};

TEST_F(PlaybackVolumeTest, TheGainShowsAsKnobAndDecibels)
{
    const STextCase cases[] = {
        // round(83 + 0.76 × 126 − 4.5) = round(174.26)
        {"unity", 1.0f, "0.0dB", 174, false},           {"double", 2.0f, "+6.0dB", 192, false},
        {"half", 0.5f, "-6.0dB", 156, false},           {"silence", 0.0f, "-\u221EdB", 79, true},
        {"loudest", 3.1622777f, "+10.0dB", 205, false},
    };
    // Gain 2 is +6.02 dB, so its ratio is 0.52 + 16.02 / 20 × 0.48 = 0.9045 and the knob sits at
    // round(83 + 113.97 - 4.5) = 192. Silence gives round(78.5) = 79.
    for (const STextCase& textCase : cases) {
        SCOPED_TRACE(textCase.mName);
        mVolume.setGain(textCase.mGain);
        EXPECT_EQ(mVolume.gainText().toStdString(), textCase.mText);
        EXPECT_EQ(mVolume.knobX(), textCase.mKnobX);
        EXPECT_EQ(mVolume.showsMuteKnob(), textCase.mMute);
        uitest::saveGrab(&mVolume, textCase.mName);
    }
    EXPECT_TRUE(mRecorder.mGains.empty()) << "setting the gain tells nobody";
}

TEST_F(PlaybackVolumeTest, DraggingPastTheEndsStopsAtTheEndsOfTheScale)
{
    mVolume.setGain(1.0f);
    int knob = mVolume.knobX() + 4;
    QTest::mousePress(&mVolume, Qt::LeftButton, {}, at(knob));
    EXPECT_TRUE(mRecorder.mGains.empty()) << "a press on the knob only starts dragging";
    // A move has no button of its own but must carry the held one in its buttons state. sendEvent
    // delivers it before returning, so the recorder can be read at once.
    QMouseEvent right(QEvent::MouseMove, QPointF(at(260)), mVolume.mapToGlobal(QPointF(at(260))),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&mVolume, &right);
    ASSERT_EQ(mRecorder.mGains.size(), 1u);
    EXPECT_NEAR(mRecorder.mGains.back(), 3.1623, 1e-3);
    QMouseEvent left(QEvent::MouseMove, QPointF(at(-40)), mVolume.mapToGlobal(QPointF(at(-40))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&mVolume, &left);
    // The left end reports a gain of 1e-10, not 0, though the text below shows it as minus
    // infinity.
    EXPECT_NEAR(sDecibels(mRecorder.mGains.back()), -200.0, 1e-3);
    QTest::mouseRelease(&mVolume, Qt::LeftButton, {}, at(-40));
    // The left end is the mute position.
    EXPECT_EQ(mVolume.gainText().toStdString(), "-\u221EdB");
    EXPECT_TRUE(mVolume.showsMuteKnob());
    uitest::saveGrab(&mVolume, "left end");
}

TEST_F(PlaybackVolumeTest, AltClickAnywhereResetsToUnityOnRelease)
{
    for (int x : {10, 100, 150, 215}) {
        SCOPED_TRACE(x);
        // 0.1 is -20 dB, which puts the knob at 129: the places tried lie off both ends of the
        // track and on either side of the knob.
        mVolume.setGain(0.1f);
        mRecorder = CGainRecorder();
        QTest::mousePress(&mVolume, Qt::LeftButton, Qt::AltModifier, at(x));
        EXPECT_TRUE(mRecorder.mGains.empty()) << "nothing happens on the press";
        EXPECT_EQ(mVolume.gain(), 0.1f);
        QTest::mouseRelease(&mVolume, Qt::LeftButton, Qt::AltModifier, at(x));
        EXPECT_EQ(mRecorder.mGains, (std::vector<Float32>{1.0f}));
        EXPECT_EQ(mVolume.gain(), 1.0f);
    }
    // A plain click beside the knob jumps there and tells the listener once.
    mRecorder = CGainRecorder();
    // Pixel 146 is ratio 63 / 126 = 0.5, on the piece from 0.16 to 0.52, so about -11.67 dB is
    // expected.
    QTest::mouseClick(&mVolume, Qt::LeftButton, {}, at(83 + 63));
    ASSERT_EQ(mRecorder.mGains.size(), 1u);
    EXPECT_NEAR(sDecibels(mRecorder.mGains[0]), (0.5 - double(0.16f)) * 30.0 / double(0.36f) - 40.0, 1e-3);
}

} // namespace
