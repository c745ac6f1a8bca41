// The waveform overview of one audio track or one edit media file, drawn by a waveform channel element,
// and the mouse actions on it: selecting, placing the view window, and moving or resizing the file's
// fades, loops, markers and regions.
//
// The view never changes the display settings itself: it tells its delegate the new selection or view
// window, and the delegate stores them and asks for a redraw (of the damaged strip only, through
// updateMediaFileMetadataChanged). Moving and resizing items writes their times straight into the metadata
// records and then tells the delegate. The display settings, metadata and source belong to the caller and
// must outlive the view's use of them. Main thread only.
#pragma once

#include "framework/CTimeInfo.h"
#include "views/HYNotificationObserver.h"

#include <QWidget>

#include <memory>
#include <optional>

class CAudioDisplaySettings;
class CAudioTrackMediaInfo;
class CAudioWaveformChannelGUIElement;
class CColorRegistry;
class CEditMediaFile;
class CFade;
class CLoop;
class CMarker;
class CMediaFileMetadata;
class CRegion;
class HYAudioWaveformOverviewView;

// What the view reports. The first two must be answered; the others do nothing unless overridden.
class HYAudioWaveformOverviewViewDelegate
{
public:
    virtual ~HYAudioWaveformOverviewViewDelegate() = default;

    // A delegate that answers true here takes view-window changes: a plain click places the view window
    // and an Alt-click selects. Otherwise every click selects.
    virtual bool handlesViewWindow() const { return false; }

    virtual void audioWaveformOverviewViewSelectionChanged(HYAudioWaveformOverviewView* view,
                                                           const CTimeInfo& start,
                                                           const CTimeInfo& duration) = 0;
    // A drag step moved or resized an item.
    virtual void audioWaveformOverviewViewMediaFileMetadataChanged(HYAudioWaveformOverviewView* view) = 0;
    virtual void audioWaveformOverviewViewSelectionWillChange(HYAudioWaveformOverviewView*) {}
    virtual void audioWaveformOverviewViewSelectionDidFinishChanging(HYAudioWaveformOverviewView*) {}
    // Sent only to a delegate that handles the view window.
    virtual void audioWaveformOverviewViewViewWindowChanged(HYAudioWaveformOverviewView*, const CTimeInfo&,
                                                            const CTimeInfo&)
    {
    }
    virtual void audioWaveformOverviewViewFadeMoveStarted(HYAudioWaveformOverviewView*, CFade*) {}
    virtual void audioWaveformOverviewViewFadeResizeStarted(HYAudioWaveformOverviewView*, CFade*) {}
    virtual void audioWaveformOverviewViewShowFadeProperties(HYAudioWaveformOverviewView*, CFade*) {}
    virtual void audioWaveformOverviewViewShowFadeContextualMenu(HYAudioWaveformOverviewView*, CFade*,
                                                                 const QPoint&)
    {
    }
    virtual void audioWaveformOverviewViewLoopMoveStarted(HYAudioWaveformOverviewView*, CLoop*) {}
    virtual void audioWaveformOverviewViewLoopResizeStarted(HYAudioWaveformOverviewView*, CLoop*) {}
    virtual void audioWaveformOverviewViewShowLoopProperties(HYAudioWaveformOverviewView*, CLoop*) {}
    virtual void audioWaveformOverviewViewShowLoopContextualMenu(HYAudioWaveformOverviewView*, CLoop*,
                                                                 const QPoint&)
    {
    }
    virtual void audioWaveformOverviewViewMarkerMoveStarted(HYAudioWaveformOverviewView*, CMarker*) {}
    virtual void audioWaveformOverviewViewShowMarkerProperties(HYAudioWaveformOverviewView*, CMarker*) {}
    virtual void audioWaveformOverviewViewShowMarkerContextualMenu(HYAudioWaveformOverviewView*, CMarker*,
                                                                   const QPoint&)
    {
    }
    virtual void audioWaveformOverviewViewRegionMoveStarted(HYAudioWaveformOverviewView*, CRegion*) {}
    virtual void audioWaveformOverviewViewRegionResizeStarted(HYAudioWaveformOverviewView*, CRegion*) {}
    virtual void audioWaveformOverviewViewShowRegionProperties(HYAudioWaveformOverviewView*, CRegion*) {}
    virtual void audioWaveformOverviewViewShowRegionContextualMenu(HYAudioWaveformOverviewView*, CRegion*,
                                                                   const QPoint&)
    {
    }
};

class HYAudioWaveformOverviewView : public QWidget, private HYNotificationObserver
{
public:
    explicit HYAudioWaveformOverviewView(QWidget* parent = nullptr);
    ~HYAudioWaveformOverviewView() override;

    // Kept for every view; given once at launch.
    static void setColorRegistry(CColorRegistry* registry);
    static CColorRegistry* getColorRegistry();

    // Before the first source. The element is inset by the extra spacing plus the 1-point frame.
    void setupWithAudioDisplaySettings(CAudioDisplaySettings* settings, CMediaFileMetadata* metadata,
                                       Float64 extraSpacingLeft);
    // Replaces the element with one over the track (none for null), showing the whole track.
    void setAudioTrackMediaInfo(CAudioTrackMediaInfo* track);
    // The same with all channels of the edit file.
    void setEditMediaFile(CEditMediaFile& file);

    HYAudioWaveformOverviewViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(HYAudioWaveformOverviewViewDelegate* delegate) { mDelegate = delegate; }

    void updateSamplesAdded(const CTimeInfo& start, const CTimeInfo& duration);
    void updateSamplesRemoved(const CTimeInfo& start, const CTimeInfo& duration);
    void updateSamplesChanged(const CTimeInfo& start, const CTimeInfo& duration);
    // Redraws the strip of the time range (a line at the time without a duration): what a selection, an
    // item or the play head covered before or covers now.
    void updateMediaFileMetadataChanged(const CTimeInfo& start, const std::optional<CTimeInfo>& duration);
    // Redraws the strip between two times: where an edge of a range moved from and to.
    void updateTimeStrip(const CTimeInfo& from, const CTimeInfo& to);

    Float32 sampleRate() const;
    CTimeInfo duration() const;
    const CAudioWaveformChannelGUIElement* element() const { return mAudioWaveformChannelGUIElement.get(); }
    Float64 guiSpacingLeft() const { return mGUISpacingLeft; }
    // The view's x of a sample, for tests and callers that place things over the waveform.
    Float64 xOfSample(UInt64 sample) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void handleNotification(const CString& name, const void* sender, void* info) override;
    QPointF elementPoint(const QPointF& position) const;
    bool isInside(const QPointF& elementPoint) const;
    bool selectsOnClick(Qt::KeyboardModifiers modifiers) const;
    UInt64 durationSamples() const;
    UInt64 samplesOf(const CTimeInfo& time) const;
    CTimeInfo timeOfSamples(UInt64 samples) const;
    void sendSelection(UInt64 start, UInt64 count);
    void sendViewWindow(UInt64 start, UInt64 count);
    // The view window around a selection: 15 % of its length before it, 130 % long, inside the file.
    void sendViewWindowAroundSelection(UInt64 start, UInt64 count);

    void mouseClick(QMouseEvent* event);
    void mouseDoubleClick(QMouseEvent* event);
    void mouseTripleClick(QMouseEvent* event);
    void mouseDragged(QMouseEvent* event);
    void rightMouseDown(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);

    CAudioDisplaySettings* mAudioDisplaySettings = nullptr;
    CAudioTrackMediaInfo* mAudioTrackMediaInfo = nullptr;
    std::unique_ptr<CAudioWaveformChannelGUIElement> mAudioWaveformChannelGUIElement;
    CEditMediaFile* mEditMediaFile = nullptr;
    CMediaFileMetadata* mMediaFileMetadata = nullptr;
    Float64 mGUISpacingLeft = 1;
    HYAudioWaveformOverviewViewDelegate* mDelegate = nullptr;

    bool mMouseDragUpdatingSelection = false;
    CFade* mMouseDragFade = nullptr;
    CLoop* mMouseDragLoop = nullptr;
    CMarker* mMouseDragMarker = nullptr;
    CRegion* mMouseDragRegion = nullptr;
    UInt32 mMouseDragMediaFileMetadataPart = 0;
    UInt64 mMouseDragStartSample = 0;
    UInt64 mMouseDragAnchoredSample = 0;

    // Click counting: Qt reports the second click of a double click itself, the third as a plain press
    // within the double-click interval of it.
    int mClickCount = 0;
    quint64 mLastClickTimestamp = 0;
    QPointF mLastClickPosition;
};
