// The playback volume: a knob on a horizontal track that follows a piecewise-linear decibel scale from
// -200 dB at the left to +10 dB at the right (0 dB three quarters along), the gain as decibels to its
// left. The gain is linear (1.0 = 0 dB); Alt-click resets it to 0 dB. Same geometry as the playhead
// slider: the track from x = 83 to x = 209, the background at x = 62, the text in {0, 1, 58, 12}.
#pragma once

#include "framework/CTimeInfo.h"

#include <QImage>
#include <QString>
#include <QWidget>

class HYPlaybackVolumeView;

class HYPlaybackVolumeViewListener
{
public:
    virtual ~HYPlaybackVolumeViewListener() = default;
    virtual void playbackVolumeViewGainChangedTo(HYPlaybackVolumeView* view, Float32 gain) = 0;
};

class HYPlaybackVolumeView : public QWidget
{
    Q_OBJECT
public:
    explicit HYPlaybackVolumeView(QWidget* parent = nullptr);

    Float32 gain() const { return mGain; }
    // Redisplays; the listener is not told.
    void setGain(Float32 gain);

    HYPlaybackVolumeViewListener* listener() const { return mListener; }
    void setListener(HYPlaybackVolumeViewListener* listener) { mListener = listener; }

    // The scale: a ratio in [0, 1] along the track to a linear gain, and the ratio of a gain (0 below
    // -200 dB and for silence, 1 from +10 dB on).
    static Float32 gainFromPixelsRatio(double ratio);
    static double pixelsRatioFromGain(Float32 gain);
    double pixelsRatioFromGain() const { return pixelsRatioFromGain(mGain); }

    // Where the knob is drawn now (left edge, pixels), whether it is the mute knob, and the text.
    int knobX() const;
    bool showsMuteKnob() const { return pixelsRatioFromGain() == 0.0; }
    QString gainText() const;
    bool isDraggingKnob() const { return mIsDraggingKnob; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateGainFromMousePoint(const QPointF& point);

    Float32 mGain = 1.0f;
    bool mIsDraggingKnob = false;
    HYPlaybackVolumeViewListener* mListener = nullptr;
    QImage mBGImage;
    QImage mKnobImage;
    QImage mKnobMuteImage;
};
