// The playhead of the playback controls: a tab on a horizontal track at the current time of the asset,
// the time as text to its left. A click jumps, a press on the tab drags it, and the listener hears when a
// change starts, each new time and when it ends. The artwork's positions are fixed pixels: the track maps
// time 0 to x = 83 and the total time to x = 209; the background sits at x = 62, the text in {0, 1, 58, 12}
// (measured from the bottom, as the artwork is). The text is never cut: where the time texts of the time
// units are wider than those 58 pixels, the text takes what it needs and everything right of it moves over.
#pragma once

#include "framework/CTimeInfo.h"

#include <QFontMetrics>
#include <QImage>
#include <QString>
#include <QWidget>

class HYPlaybackSliderView;

class HYPlaybackSliderViewListener
{
public:
    virtual ~HYPlaybackSliderViewListener() = default;
    virtual void playbackSliderViewPlayheadWillChange(HYPlaybackSliderView* view) = 0;
    virtual void playbackSliderViewChangePlaybackTimeTo(HYPlaybackSliderView* view,
                                                        const CTimeInfo& time) = 0;
    virtual void playbackSliderViewPlayheadDidChange(HYPlaybackSliderView* view) = 0;
};

class HYPlaybackSliderView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTrackStart = 83;
    static constexpr int kTrackLength = 126;
    static constexpr int kBackgroundX = 62;

    explicit HYPlaybackSliderView(QWidget* parent = nullptr);

    const CTimeInfo& currentTime() const { return mCurrentTime; }
    const CTimeInfo& totalTime() const { return mTotalTime; }
    // Redisplayed only when the seconds differ.
    void setCurrentTime(const CTimeInfo& time);
    void setTotalTime(const CTimeInfo& time);
    // The format word of the time text; until set, that of the preferred horizontal units.
    void setTimeInfoFlags(UInt32 flags);

    HYPlaybackSliderViewListener* listener() const { return mListener; }
    void setListener(HYPlaybackSliderViewListener* listener) { mListener = listener; }

    // Where the tab is drawn now (left edge, pixels); with a total time of 0 at the track start.
    int tabX() const;
    // The room of the text: the widest time text of every time unit (of a time just under ten hours) and
    // of the text shown, at least the artwork's 58 pixels.
    int textWidth() const { return mTextWidth; }
    // Where time 0 lies on the track: 83 pixels, and what the text needs beyond its 58.
    int trackStart() const { return kTrackStart + textOffset(); }
    // The text drawn: the current time, empty while disabled.
    QString timeText() const;
    bool isDraggingKnob() const { return mIsDraggingKnob; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    void changeEvent(QEvent* event) override;

private:
    void updateCurrentTimeFromMousePoint(const QPointF& point);
    // How far the text's room pushes the artwork right.
    int textOffset() const;
    // The room a text takes: its width and a margin at the left.
    static int textRoom(const QFontMetrics& metrics, const QString& text);
    // Measures the time texts of every time unit, then fits.
    void reserveTextWidth();
    // Widens the text's room to hold them and the text shown, and the control with it.
    void fitTextWidth();

    CTimeInfo mCurrentTime;
    CTimeInfo mTotalTime;
    bool mIsDraggingKnob = false;
    bool mPressed = false;
    UInt32 mTimeInfoFlags = 0;
    bool mTimeInfoFlagsSet = false;
    HYPlaybackSliderViewListener* mListener = nullptr;
    QImage mBGImage;
    QImage mTabActiveImage;
    QImage mTabInactiveImage;
    int mReservedTextWidth;
    int mTextWidth;
};
