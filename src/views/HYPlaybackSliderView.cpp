#include "views/HYPlaybackSliderView.h"

#include "library/CAudioDisplaySettings.h"
#include "views/PlaybackControlDrawing.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace playbackcontrol;

HYPlaybackSliderView::HYPlaybackSliderView(QWidget* parent)
    : QWidget(parent), mBGImage(loadImage("PlayControlBG")),
      mTabActiveImage(loadImage("PlayControlTabActive")),
      mTabInactiveImage(loadImage("PlayControlTabInactive")), mReservedTextWidth(kTextWidth),
      mTextWidth(kTextWidth)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    reserveTextWidth();
}

QSize HYPlaybackSliderView::sizeHint() const
{
    return QSize(textOffset() + std::max(kBackgroundX + mBGImage.width(), kTrackStart + kTrackLength + 8),
                 controlHeight(mBGImage));
}

int HYPlaybackSliderView::textOffset() const
{
    return mTextWidth - kTextWidth;
}

int HYPlaybackSliderView::textRoom(const QFontMetrics& metrics, const QString& text)
{
    // A little space keeps the first digit off the control's edge.
    return metrics.horizontalAdvance(text) + 3;
}

void HYPlaybackSliderView::reserveTextWidth()
{
    // Just under ten hours at 96 kHz: every digit of every unit's text is there, so that the control keeps
    // its size when the preferred units change.
    static const CTimeInfo kLongTime(CTimeInfo::kFormatSamples, SInt64(3455999040), 96000.0f);
    QFontMetrics metrics(textFont(font()));
    auto width = [&](UInt32 flags) {
        return textRoom(metrics, QString::fromStdString(kLongTime.getString(flags).getUTF8String()));
    };
    int reserved = kTextWidth;
    for (UInt32 units = CAudioDisplaySettings::kTimeUnitsClock;
         units <= CAudioDisplaySettings::kTimeUnitsTimecode30; units++)
        reserved = std::max(reserved, width(CAudioDisplaySettings::getTimeInfoFlagsForUnits(units, false)));
    if (mTimeInfoFlagsSet)
        reserved = std::max(reserved, width(mTimeInfoFlags));
    mReservedTextWidth = reserved;
    fitTextWidth();
}

void HYPlaybackSliderView::fitTextWidth()
{
    // A longer time than the reserved one widens the room further; it never narrows while shown.
    int width =
        std::max({mReservedTextWidth, mTextWidth, textRoom(QFontMetrics(textFont(font())), timeText())});
    if (width == mTextWidth)
        return;
    mTextWidth = width;
    setFixedSize(sizeHint());
    update();
}

void HYPlaybackSliderView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        reserveTextWidth();
}

void HYPlaybackSliderView::setCurrentTime(const CTimeInfo& time)
{
    if (time.getSecondCount() == mCurrentTime.getSecondCount())
        return;
    mCurrentTime = time;
    fitTextWidth();
    update();
}

void HYPlaybackSliderView::setTotalTime(const CTimeInfo& time)
{
    // Another asset of the same length may have other rates: the text counts at them.
    if ((time.getSecondCount() == mTotalTime.getSecondCount()) &&
        (time.getSampleRate() == mTotalTime.getSampleRate()) &&
        (time.getFrameRate() == mTotalTime.getFrameRate()))
        return;
    mTotalTime = time;
    fitTextWidth();
    update();
}

void HYPlaybackSliderView::setTimeInfoFlags(UInt32 flags)
{
    mTimeInfoFlags = flags;
    mTimeInfoFlagsSet = true;
    reserveTextWidth();
    update();
}

int HYPlaybackSliderView::tabX() const
{
    Float32 total = mTotalTime.getSecondCount();
    // Nothing to place the tab against yet: it waits at the start of the track.
    double ratio = (total > 0.0f) ? double(mCurrentTime.getSecondCount() / total) : 0.0;
    return textOffset() + imageXAtRatio(ratio, mTabActiveImage.width());
}

QString HYPlaybackSliderView::timeText() const
{
    if (!isEnabled())
        return QString();
    UInt32 flags = mTimeInfoFlagsSet ? mTimeInfoFlags
                                     : CAudioDisplaySettings::getTimeInfoFlagsForUnits(
                                           CAudioDisplaySettings::getDefaultHUnits(), false);
    // The head may come as seconds (a click, a wind) or as the output device's frames: it is shown as a
    // position in the asset, counted at the asset's own rates, which its duration carries.
    CTimeInfo shown = mCurrentTime;
    if (mTotalTime.getSampleRate() > 0)
        shown.setSampleRate(mTotalTime.getSampleRate());
    if (mTotalTime.getFrameRate() > 0)
        shown.setFrameRate(mTotalTime.getFrameRate());
    return QString::fromStdString(shown.getString(flags).getUTF8String());
}

void HYPlaybackSliderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    int h = height();
    fillPanel(painter, rect());
    painter.drawImage(fromBottom(h, textOffset() + kBackgroundX, 0, mBGImage.width(), mBGImage.height()),
                      mBGImage);
    if (isEnabled()) {
        painter.drawImage(fromBottom(h, tabX(), 0, mTabActiveImage.width(), mTabActiveImage.height()),
                          mTabActiveImage);
        drawText(painter, h, timeText(), mTextWidth);
    } else {
        int x = textOffset() + imageXAtRatio(0.0, mTabInactiveImage.width());
        painter.drawImage(fromBottom(h, x, 0, mTabInactiveImage.width(), mTabInactiveImage.height()),
                          mTabInactiveImage);
    }
}

void HYPlaybackSliderView::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || (event->button() != Qt::LeftButton))
        return;
    mPressed = true;
    if (mListener != nullptr)
        mListener->playbackSliderViewPlayheadWillChange(this);
    QPointF point = event->position();
    if (hitsImage(height(), tabX(), mTabActiveImage, point))
        mIsDraggingKnob = true;
    else {
        mIsDraggingKnob = false;
        updateCurrentTimeFromMousePoint(point);
    }
}

void HYPlaybackSliderView::mouseMoveEvent(QMouseEvent* event)
{
    if (isEnabled() && mPressed && mIsDraggingKnob)
        updateCurrentTimeFromMousePoint(event->position());
}

void HYPlaybackSliderView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled() || !mPressed || (event->button() != Qt::LeftButton))
        return;
    mPressed = false;
    if (mListener != nullptr)
        mListener->playbackSliderViewPlayheadDidChange(this);
}

void HYPlaybackSliderView::updateCurrentTimeFromMousePoint(const QPointF& point)
{
    Float32 total = mTotalTime.getSecondCount();
    Float32 seconds = Float32((point.x() - trackStart()) * total / kTrackLength);
    // At the end the asset's own length, whose count a time in seconds could miss by a frame.
    mCurrentTime = (seconds >= total) ? mTotalTime : CTimeInfo(std::max(seconds, 0.0f));
    if (mListener != nullptr)
        mListener->playbackSliderViewChangePlaybackTimeTo(this, mCurrentTime);
    update();
}
