/*
 * Draws a volume slider and turns mouse positions into a linear gain. The knob's travel is a ratio
 * from 0 to 1, tied to decibels by four straight stretches; gainFromPixelsRatio and
 * pixelsRatioFromGain are the two directions and must change together. A mouse change stores
 * mGain, tells the listener and repaints, while setGain only stores and repaints, so a listener
 * may call it without being called back.
 */
#include "views/HYPlaybackVolumeView.h"

#include "library/CAudioTrackMediaInfo.h"
#include "views/PlaybackControlDrawing.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace playbackcontrol;

namespace {

// The bends of the scale as the artwork was measured: single-precision values widened when reading a
// position, the exact doubles when placing a gain.
constexpr double kBend1Single = double(0.04f);
constexpr double kBend2Single = double(0.16f);
constexpr double kBend3Single = double(0.52f);
// Each span is the distance between neighbouring bends: 0.16 - 0.04 = 0.12, 0.52 - 0.16 = 0.36, 1
// - 0.52 = 0.48. Moving a bend means changing its spans, and the literals in pixelsRatioFromGain
// too.
constexpr double kSpan2Single = double(0.12f);
constexpr double kSpan3Single = double(0.36f);
constexpr double kSpan4Single = double(0.48f);

} // namespace

HYPlaybackVolumeView::HYPlaybackVolumeView(QWidget* parent)
    : QWidget(parent), mBGImage(loadImage("VolumeControlBG")), mKnobImage(loadImage("VolumeControlKnob")),
      mKnobMuteImage(loadImage("VolumeControlKnobMute"))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

QSize HYPlaybackVolumeView::sizeHint() const
{
    return QSize(std::max(62 + mBGImage.width(), 83 + 126 + 8), controlHeight(mBGImage));
}

void HYPlaybackVolumeView::setGain(Float32 gain)
{
    mGain = gain;
    update();
}

Float32 HYPlaybackVolumeView::gainFromPixelsRatio(double r)
{
    // The stretches meet at -60, -40 and -10 dB and run from -200 to +10. A ratio of 0.76 gives
    // 0.24 * 20 / 0.48 - 10 = 0 dB, a gain of 1. The left end gives a tiny gain, not zero.
    double d;
    if (r < kBend1Single)
        d = r * 140.0 / kBend1Single - 200.0;
    else if (r < kBend2Single)
        d = (r - kBend1Single) * 20.0 / kSpan2Single - 60.0;
    else if (r < kBend3Single)
        d = (r - kBend2Single) * 30.0 / kSpan3Single - 40.0;
    else
        d = (r - kBend3Single) * 20.0 / kSpan4Single - 10.0;
    return Float32(std::pow(10.0, d / 20.0));
}

double HYPlaybackVolumeView::pixelsRatioFromGain(Float32 gain)
{
    // Silence and anything quieter than the left end sit at the left end.
    if (!(gain > 0.0f))
        return 0.0;
    double d = double(20.0f * std::log10(gain));
    // Without this the next stretch would give a negative ratio.
    if (d < -200.0)
        return 0.0;
    if (d < -60.0)
        return (d + 200.0) * 0.04 / 140.0;
    if (d < -40.0)
        return (d + 60.0) * 0.12 / 20.0 + 0.04;
    if (d < -10.0)
        return (d + 40.0) * 0.36 / 30.0 + 0.16;
    if (d < 10.0)
        return (d + 10.0) * 0.48 / 20.0 + 0.52;
    return 1.0;
}

int HYPlaybackVolumeView::knobX() const
{
    double r = pixelsRatioFromGain();
    // The mute knob stands in at ratio 0, so the position is worked out from the width of that
    // image.
    return imageXAtRatio(r, (r > 0.0 ? mKnobImage : mKnobMuteImage).width());
}

QString HYPlaybackVolumeView::gainText() const
{
    if (pixelsRatioFromGain() == 0.0)
        return QString::fromUtf8("-\u221EdB");
    QString text =
        QString::fromStdString(CAudioTrackMediaInfo::sGetDecibelString(mGain, 1.0f).getUTF8String());
    // Only gains above 1 get the plus; exactly 1 has no sign.
    return (mGain > 1.0f) ? "+" + text : text;
}

void HYPlaybackVolumeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    int h = height();
    fillPanel(painter, rect());
    painter.drawImage(fromBottom(h, 62, 0, mBGImage.width(), mBGImage.height()), mBGImage);
    const QImage& knob = showsMuteKnob() ? mKnobMuteImage : mKnobImage;
    painter.drawImage(fromBottom(h, knobX(), 0, knob.width(), knob.height()), knob);
    drawText(painter, h, gainText());
}

void HYPlaybackVolumeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // An Alt press moves nothing; the reset to unity gain comes with the release.
    if (event->modifiers() & Qt::AltModifier) {
        mIsDraggingKnob = false;
        return;
    }
    QPointF point = event->position();
    if (hitsImage(height(), knobX(), mKnobImage, point))
        mIsDraggingKnob = true;
    else {
        // A click beside the knob jumps once and starts no drag.
        mIsDraggingKnob = false;
        updateGainFromMousePoint(point);
    }
}

void HYPlaybackVolumeView::mouseMoveEvent(QMouseEvent* event)
{
    if (mIsDraggingKnob && (event->buttons() & Qt::LeftButton))
        updateGainFromMousePoint(event->position());
}

void HYPlaybackVolumeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    mIsDraggingKnob = false;
    // Alt is read at the release itself, whatever the press was.
    if (event->modifiers() & Qt::AltModifier) {
        mGain = 1.0f;
        if (mListener != nullptr)
            mListener->playbackVolumeViewGainChangedTo(this, mGain);
        update();
    }
}

void HYPlaybackVolumeView::updateGainFromMousePoint(const QPointF& point)
{
    // A drag can leave the track, so the ratio is held to its ends. At x = 146, 63 / 126 gives
    // 0.5, about -11.7 dB.
    double r = std::clamp((point.x() - 83.0) / 126.0, 0.0, 1.0);
    mGain = gainFromPixelsRatio(r);
    if (mListener != nullptr)
        mListener->playbackVolumeViewGainChangedTo(this, mGain);
    update();
}
