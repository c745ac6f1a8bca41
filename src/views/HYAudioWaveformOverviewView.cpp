/*
 * Shows the waveform of one track or one edited file in a widget and turns mouse input on it into
 * changes of the selection, the view window or a metadata item. A CAudioWaveformChannelGUIElement
 * draws, hit-tests and maps x to samples; it exists only while a source is set, and the settings
 * and metadata must be given before that. A press stores what it hit in the mMouseDrag members,
 * and the following moves and the release act on them. Selection and view window are only reported
 * to the delegate as times, while dragged fades, loops, markers and regions are changed in place
 * and then reported.
 */
#include "views/HYAudioWaveformOverviewView.h"

#include "library/CAudioDisplaySettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/editable/CEditMediaFile.h"
#include "toolbox/CColorRegistry.h"
#include "toolbox/CDictionary.h"
#include "views/CAudioWaveformChannelGUIElement.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace {

// Shared by all views and not deleted here. It may be null, in which case paintEvent uses its own
// fallback colour.
CColorRegistry* sColorRegistry = nullptr;

const QColor sDarkFrameColor = QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f);
const QColor sFrameColor = QColor::fromRgbF(0.4f, 0.4f, 0.4f, 1.0f);

// A sample plus a signed step, kept at 0 and above.
UInt64 sOffset(UInt64 sample, SInt64 delta)
{
    // Compared before any arithmetic, because the unsigned result would wrap: sample 3 with a step
    // of -5 gives 0.
    if ((delta < 0) && (UInt64(-delta) > sample))
        return 0;
    // A negative step wraps when cast, and the unsigned sum wraps back, so 10 with a step of -3
    // gives 7.
    return sample + UInt64(delta);
}

} // namespace

HYAudioWaveformOverviewView::HYAudioWaveformOverviewView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is held, and mouseMoved could not set
    // the cursor over edges and name tabs.
    setMouseTracking(true);
    // The view paints every pixel of itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // From any registry: the class-wide one may be given after views exist.
    registerNotificationObserver(CNotificationCenter::getStandard(),
                                 CColorRegistry::mColorChangedNotificationName);
}

HYAudioWaveformOverviewView::~HYAudioWaveformOverviewView() = default;

void HYAudioWaveformOverviewView::setColorRegistry(CColorRegistry* registry)
{
    // Only stores the pointer. Views already on screen take the new colours at their next repaint.
    sColorRegistry = registry;
}

CColorRegistry* HYAudioWaveformOverviewView::getColorRegistry()
{
    return sColorRegistry;
}

// Must come before a source is set, since both source setters dereference these pointers. The
// mouse handlers go on using them, so both objects have to live as long as the view handles input.
void HYAudioWaveformOverviewView::setupWithAudioDisplaySettings(CAudioDisplaySettings* settings,
                                                                CMediaFileMetadata* metadata,
                                                                Float64 extraSpacingLeft)
{
    mAudioDisplaySettings = settings;
    mMediaFileMetadata = metadata;
    // The added 1 leaves room for the frame's left line: with no extra spacing the waveform starts
    // at x = 1.
    mGUISpacingLeft = extraSpacingLeft + 1;
}

// A view has one source at a time, so the edited file is dropped here. Null is allowed and empties
// the view: without an element, painting and mouse input return early.
void HYAudioWaveformOverviewView::setAudioTrackMediaInfo(CAudioTrackMediaInfo* track)
{
    mAudioTrackMediaInfo = track;
    mEditMediaFile = nullptr;
    mAudioWaveformChannelGUIElement.reset();
    if (track != nullptr) {
        // The area inside the frame: a widget of 500 by 100 with a left spacing of 1 gives an
        // element of 498 by 98. paintEvent and resizeEvent calculate the same size, so the three
        // places have to agree.
        S2DSizeSInt32 size{SInt32(width() - mGUISpacingLeft - 1), height() - 2};
        mAudioWaveformChannelGUIElement = std::make_unique<CAudioWaveformChannelGUIElement>(
            *track, *mAudioDisplaySettings, *mMediaFileMetadata,
            CAudioWaveformChannelGUIElement::kFlagShadeOutsideViewWindow, size, 1.0);
        // The range is the whole source from sample 0. sampleRate() and duration() read the source
        // members, which therefore have to be set first.
        mAudioWaveformChannelGUIElement->setDisplayRange(CTimeInfo(0x10, 0, sampleRate()), duration());
    }
    update();
}

// The track pointer has to be cleared, because sampleRate() and duration() ask the track first and
// a remaining one would win over the file.
void HYAudioWaveformOverviewView::setEditMediaFile(CEditMediaFile& file)
{
    mAudioTrackMediaInfo = nullptr;
    mEditMediaFile = &file;
    S2DSizeSInt32 size{SInt32(width() - mGUISpacingLeft - 1), height() - 2};
    mAudioWaveformChannelGUIElement = std::make_unique<CAudioWaveformChannelGUIElement>(
        file, *mAudioDisplaySettings, *mMediaFileMetadata, -1,
        CAudioWaveformChannelGUIElement::kFlagShadeOutsideViewWindow, size, 1.0);
    mAudioWaveformChannelGUIElement->setDisplayRange(CTimeInfo(0x10, 0, sampleRate()), duration());
    update();
}

Float32 HYAudioWaveformOverviewView::sampleRate() const
{
    if (mAudioTrackMediaInfo != nullptr)
        return mAudioTrackMediaInfo->getSampleRate();
    return (mEditMediaFile != nullptr) ? mEditMediaFile->getSampleRate() : 0.0f;
}

CTimeInfo HYAudioWaveformOverviewView::duration() const
{
    if (mAudioTrackMediaInfo != nullptr)
        return static_cast<const CMediaInfo*>(mAudioTrackMediaInfo)->getDuration();
    return (mEditMediaFile != nullptr)
               ? CTimeInfo(0x10, SInt64(mEditMediaFile->getSampleCount()), mEditMediaFile->getSampleRate())
               : CTimeInfo();
}

// Works on a copy set to the source's sample rate, so that the caller's time stays as it is.
// Negative counts become 0, which keeps the unsigned sample arithmetic of the mouse handlers from
// starting at a huge number.
UInt64 HYAudioWaveformOverviewView::samplesOf(const CTimeInfo& time) const
{
    CTimeInfo converted(time);
    converted.setSampleRate(sampleRate());
    SInt64 samples = converted.getSampleCount();
    return (samples > 0) ? UInt64(samples) : 0;
}

CTimeInfo HYAudioWaveformOverviewView::timeOfSamples(UInt64 samples) const
{
    return CTimeInfo(0x10, SInt64(samples), sampleRate());
}

UInt64 HYAudioWaveformOverviewView::durationSamples() const
{
    return samplesOf(duration());
}

// In the widget's coordinates, thus with the left spacing that the element itself knows nothing
// of. Without an element the result is 0.
Float64 HYAudioWaveformOverviewView::xOfSample(UInt64 sample) const
{
    if (!mAudioWaveformChannelGUIElement)
        return 0;
    return mGUISpacingLeft + mAudioWaveformChannelGUIElement->getXForSample(sample);
}

// Needs an element, so a source must be set. The parameter hides the method of the same name,
// hence this->duration(): the element gets the changed stretch and also the source's current full
// length as its new display range.
void HYAudioWaveformOverviewView::updateSamplesAdded(const CTimeInfo& start, const CTimeInfo& duration)
{
    mAudioWaveformChannelGUIElement->samplesAdded(start, duration, CTimeInfo(0x10, 0, sampleRate()),
                                                  this->duration());
    update();
}

void HYAudioWaveformOverviewView::updateSamplesRemoved(const CTimeInfo& start, const CTimeInfo& duration)
{
    mAudioWaveformChannelGUIElement->samplesRemoved(start, duration, CTimeInfo(0x10, 0, sampleRate()),
                                                    this->duration());
    update();
}

// No display range is passed on here, unlike for added or removed samples, as a change in place
// leaves the length alone. This too needs an element.
void HYAudioWaveformOverviewView::updateSamplesChanged(const CTimeInfo& start, const CTimeInfo& duration)
{
    mAudioWaveformChannelGUIElement->samplesChanged(start, duration);
    update();
}

// Repaints a strip of full height around the item instead of the whole view. A call without a
// duration stands for a single point in time; without an element the whole view is repainted.
void HYAudioWaveformOverviewView::updateMediaFileMetadataChanged(const CTimeInfo& start,
                                                                 const std::optional<CTimeInfo>& duration)
{
    if (!mAudioWaveformChannelGUIElement) {
        update();
        return;
    }
    UInt64 first = samplesOf(start);
    UInt64 last = duration ? first + samplesOf(*duration) : first;
    // An item's name tab reaches right of its end, and the time ruler's labels right of their ticks: the
    // strip takes in a tab's width of the names shown and a label's width beyond the range.
    Float64 left = std::floor(xOfSample(first)) - 2;
    // An item drawn from x 100.4 to 200.2 gives a strip from 98 to 204, and to 284 with the 80
    // points added for an item that has a duration.
    Float64 right = std::ceil(xOfSample(last)) + 3;
    if (duration)
        right += 80;
    update(QRectF(left, 0, right - left, height()).toAlignedRect());
}

// Takes the two times in either order, so a position that moved backwards needs no swapping by the
// caller.
void HYAudioWaveformOverviewView::updateTimeStrip(const CTimeInfo& from, const CTimeInfo& to)
{
    if (!mAudioWaveformChannelGUIElement) {
        update();
        return;
    }
    // With x positions 50.2 and 40.7 the strip runs from 38 to 54.
    Float64 a = xOfSample(samplesOf(from)), b = xOfSample(samplesOf(to));
    // A range of no length is still drawn one point wide: the margins take that point in.
    Float64 left = std::floor(std::min(a, b)) - 2, right = std::ceil(std::max(a, b)) + 3;
    update(QRectF(left, 0, right - left, height()).toAlignedRect());
}

// The notification's name is not checked, since the constructor registers for a single one. Only a
// change in the waveform's colour group causes a repaint; a notification without a dictionary is
// ignored.
void HYAudioWaveformOverviewView::handleNotification(const CString&, const void*, void* info)
{
    const CDictionary* dictionary = static_cast<const CDictionary*>(info);
    if ((dictionary != nullptr) && (dictionary->getUInt32(CColorRegistry::mGroupIDKey) ==
                                    CAudioWaveformChannelGUIElement::kColorGroupID))
        update();
}

void HYAudioWaveformOverviewView::paintEvent(QPaintEvent*)
{
    if (!mAudioWaveformChannelGUIElement)
        return;
    // The painter is clipped to the event's region already.
    QPainter painter(this);
    const Float64 w = width(), h = height();
    painter.setPen(QPen(sDarkFrameColor, 1));
    // The half points put the one-point pen on the middle of a pixel row or column; on whole
    // coordinates the line would straddle two of them.
    painter.drawLine(QLineF(0.5, h + 0.5, 0.5, 0.5));
    painter.drawLine(QLineF(0.5, 0.5, w + 0.5, 0.5));
    painter.setPen(QPen(sFrameColor, 1));
    painter.drawLine(QLineF(w - 0.5, 0, w - 0.5, h));
    painter.drawLine(QLineF(w, h - 0.5, 0, h - 0.5));
    // Stays in use when no registry is set, and is also handed to getColor as its default.
    CColor back(CColor::kModelRGB, 0.0f, 0.0f, 0.0f, 0.0f);
    if (sColorRegistry != nullptr)
        back = sColorRegistry->getCurrentColorSet().getColor(CAudioWaveformChannelGUIElement::kColorGroupID,
                                                             'Back', back);
    // Stays one point inside the widget to spare the frame lines, and comes before the waveform,
    // which it would otherwise cover.
    painter.fillRect(QRectF(1, 1, w - 2, h - 2),
                     QColor::fromRgbF(back.getRed(), back.getGreen(), back.getBlue(), back.getAlpha()));
    // This origin is what elementPoint subtracts from mouse positions. If one is changed without
    // the other, clicks land beside what is drawn.
    mAudioWaveformChannelGUIElement->draw(painter, {{mGUISpacingLeft, 1}, {w - 1 - mGUISpacingLeft, h - 2}});
}

void HYAudioWaveformOverviewView::resizeEvent(QResizeEvent* event)
{
    // Against the element's own size: the first resize of a view shown late has no old size.
    if (mAudioWaveformChannelGUIElement) {
        T2DSize<Float64> size = mAudioWaveformChannelGUIElement->getSize();
        // For a spacing of 1, an element 498 wide and a widget now 600 wide, the difference is 598
        // - 498 = 100.
        Float64 dw = (event->size().width() - mGUISpacingLeft - 1) - size.mWidth;
        Float64 dh = (event->size().height() - 2) - size.mHeight;
        if ((dw != 0) || (dh != 0))
            mAudioWaveformChannelGUIElement->resizeBy(dw, dh);
    }
    QWidget::resizeEvent(event);
}

QPointF HYAudioWaveformOverviewView::elementPoint(const QPointF& position) const
{
    // The element is drawn one point down and inset by the spacing.
    return {position.x() - mGUISpacingLeft, position.y() - 1};
}

// Takes element coordinates, as elementPoint returns them, and needs an element. The left and top
// edges belong to the area, the right and bottom ones do not: with origin 0 and width 100, x = 0
// is inside and x = 100 is not.
bool HYAudioWaveformOverviewView::isInside(const QPointF& point) const
{
    T2DRect<Float64> rect = mAudioWaveformChannelGUIElement->getWaveformRect();
    return (point.x() >= rect.mOrigin.mX) && (point.x() < rect.mOrigin.mX + rect.mSize.mWidth) &&
           (point.y() >= rect.mOrigin.mY) && (point.y() < rect.mOrigin.mY + rect.mSize.mHeight);
}

// Decides between the two meanings of a click. When the delegate handles the view window, a plain
// click moves that window and Alt is needed to select; in every other case a click selects.
bool HYAudioWaveformOverviewView::selectsOnClick(Qt::KeyboardModifiers modifiers) const
{
    return ((modifiers & Qt::AltModifier) != 0) || (mDelegate == nullptr) || !mDelegate->handlesViewWindow();
}

// A count of 0 is a mere position without length. Nothing is stored or repainted here; the
// delegate gets the new range as times at the source's rate.
void HYAudioWaveformOverviewView::sendSelection(UInt64 start, UInt64 count)
{
    if (mDelegate != nullptr)
        mDelegate->audioWaveformOverviewViewSelectionChanged(this, timeOfSamples(start),
                                                             timeOfSamples(count));
}

// Does nothing when the delegate does not handle the view window, so callers may call it
// unconditionally.
void HYAudioWaveformOverviewView::sendViewWindow(UInt64 start, UInt64 count)
{
    if ((mDelegate != nullptr) && mDelegate->handlesViewWindow())
        mDelegate->audioWaveformOverviewViewViewWindowChanged(this, timeOfSamples(start),
                                                              timeOfSamples(count));
}

// Gives the view window a margin of 15% of the selection's length on both sides. At a rate of
// 1000, a selection from 1000 with 1000 samples in a long file gives a window from 850 with 1300
// samples.
void HYAudioWaveformOverviewView::sendViewWindowAroundSelection(UInt64 start, UInt64 count)
{
    Float64 rate = sampleRate();
    Float64 seconds = Float64(start) / rate, length = Float64(count) / rate;
    Float64 windowStart = std::max(0.0, seconds - 0.15 * length);
    // Measured from the clamped start, so a selection at the very start of the file gets both
    // margins on its right. At the end of the file the window is cut, not moved.
    Float64 windowEnd = std::min(windowStart + 1.3 * length, Float64(durationSamples()) / rate);
    UInt64 first = UInt64(std::llround(windowStart * rate));
    UInt64 last = UInt64(std::llround(windowEnd * rate));
    sendViewWindow(first, (last > first) ? last - first : 0);
}

// Left presses are counted here as first or third clicks; the second press of a double click
// arrives in mouseDoubleClickEvent instead. A right press leaves the count alone.
void HYAudioWaveformOverviewView::mousePressEvent(QMouseEvent* event)
{
    if (!mAudioWaveformChannelGUIElement)
        return;
    if (event->button() == Qt::RightButton) {
        rightMouseDown(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // A press soon after a double click, where it was, is the third click.
    QPointF distance = event->position() - mLastClickPosition;
    // With an interval of 400 ms, a double click at time 5000 and x 100 makes a press at 5300 and
    // x 103 the third click, while one at x 105 counts as a new first click.
    bool third = (mClickCount == 2) &&
                 (event->timestamp() - mLastClickTimestamp <=
                  quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval())) &&
                 (std::abs(distance.x()) <= 4) && (std::abs(distance.y()) <= 4);
    // A count of 1 is also what lets mouseMoveEvent start a drag.
    mClickCount = third ? 3 : 1;
    mLastClickTimestamp = event->timestamp();
    mLastClickPosition = event->position();
    if (third)
        mouseTripleClick(event);
    else
        mouseClick(event);
}

// Qt sends this in place of the second press, after the first press and its release have already
// gone through mouseClick and mouseReleaseEvent. Time and place are kept for recognising the third
// click.
void HYAudioWaveformOverviewView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!mAudioWaveformChannelGUIElement || (event->button() != Qt::LeftButton))
        return;
    mClickCount = 2;
    mLastClickTimestamp = event->timestamp();
    mLastClickPosition = event->position();
    mouseDoubleClick(event);
}

void HYAudioWaveformOverviewView::mouseMoveEvent(QMouseEvent* event)
{
    if (!mAudioWaveformChannelGUIElement)
        return;
    if ((event->buttons() & Qt::LeftButton) != 0) {
        // After a double or triple click the range is already chosen; a small movement before the
        // release must not turn into a drag that replaces it.
        if (mClickCount == 1)
            mouseDragged(event);
    } else
        mouseMoved(event);
}

// Ends what mouseClick began: the did-finish call matches its will-change call and is sent only
// for a drag of the selection. After a move by the name tab the closed hand opens again.
void HYAudioWaveformOverviewView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mAudioWaveformChannelGUIElement || (event->button() != Qt::LeftButton))
        return;
    if (mMouseDragUpdatingSelection && (mDelegate != nullptr))
        mDelegate->audioWaveformOverviewViewSelectionDidFinishChanging(this);
    // Cleared so that the release after a double click, which has sent its own did-finish call,
    // does not send a second one.
    mMouseDragUpdatingSelection = false;
    if (mMouseDragMediaFileMetadataPart == CAudioWaveformChannelGUIElement::kHitNameTab)
        setCursor(Qt::OpenHandCursor);
}

void HYAudioWaveformOverviewView::leaveEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

// Chooses what the coming drag does and stores it for mouseDragged: resize an item by an edge,
// move it by its name tab, change the selection, or change the view window. Presses outside the
// waveform are ignored.
void HYAudioWaveformOverviewView::mouseClick(QMouseEvent* event)
{
    CAudioWaveformChannelGUIElement& element = *mAudioWaveformChannelGUIElement;
    QPointF point = elementPoint(event->position());
    if (!isInside(point))
        return;
    mMouseDragUpdatingSelection = selectsOnClick(event->modifiers());
    // A press with Shift skips the hit test below, so the items of the previous drag have to be
    // cleared here, or mouseDragged would still pass them on.
    mMouseDragFade = nullptr;
    mMouseDragLoop = nullptr;
    mMouseDragMarker = nullptr;
    mMouseDragRegion = nullptr;
    mMouseDragMediaFileMetadataPart = CAudioWaveformChannelGUIElement::kHitNothing;
    // The exact sample under the pointer, without snapping; a name tab drag measures its movement
    // from here.
    mMouseDragStartSample = element.getSampleAtX(false, nullptr, nullptr, nullptr, nullptr, point.x());
    mMouseDragAnchoredSample = 0;

    if ((event->modifiers() & Qt::ShiftModifier) != 0) {
        // Extending: the end of the range farther from the click stays.
        UInt64 sample = element.getSampleAtX(false, nullptr, nullptr, nullptr, nullptr, point.x());
        const CAudioDisplaySettings& settings = *mAudioDisplaySettings;
        // Shift extends the same range that a click without it would change, the selection or the
        // view window.
        UInt64 start = samplesOf(mMouseDragUpdatingSelection ? settings.mSelectionStartTime
                                                             : settings.mViewWindowStartTime);
        UInt64 count = samplesOf(mMouseDragUpdatingSelection ? settings.mSelectionDuration
                                                             : settings.mViewWindowDuration);
        // For a range from 1000 with 400 samples, a click at 1100 keeps the end, 1400, as anchor,
        // and a click at 1300 keeps the start, 1000.
        mMouseDragAnchoredSample = (sample < start + count / 2) ? start + count : start;
    } else {
        auto part = CAudioWaveformChannelGUIElement::HitPart(element.hitTest(
            point.x(), point.y(), &mMouseDragFade, &mMouseDragLoop, &mMouseDragMarker, &mMouseDragRegion));
        mMouseDragMediaFileMetadataPart = part;
        if ((part == CAudioWaveformChannelGUIElement::kHitStartEdge) ||
            (part == CAudioWaveformChannelGUIElement::kHitEndEdge)) {
            // An item drag must not touch the selection. Clearing this also ends the method at the
            // check below and keeps the release from sending a did-finish call.
            mMouseDragUpdatingSelection = false;
            // The delegate hears of the start while the item still has its old times; mouseDragged
            // overwrites them. Markers are absent here, having no length to resize.
            if (mDelegate != nullptr) {
                if (mMouseDragFade != nullptr)
                    mDelegate->audioWaveformOverviewViewFadeResizeStarted(this, mMouseDragFade);
                else if (mMouseDragLoop != nullptr)
                    mDelegate->audioWaveformOverviewViewLoopResizeStarted(this, mMouseDragLoop);
                else if (mMouseDragRegion != nullptr)
                    mDelegate->audioWaveformOverviewViewRegionResizeStarted(this, mMouseDragRegion);
            }
        } else if (part == CAudioWaveformChannelGUIElement::kHitNameTab) {
            mMouseDragUpdatingSelection = false;
            setCursor(Qt::ClosedHandCursor);
            if (mDelegate != nullptr) {
                if (mMouseDragFade != nullptr)
                    mDelegate->audioWaveformOverviewViewFadeMoveStarted(this, mMouseDragFade);
                else if (mMouseDragLoop != nullptr)
                    mDelegate->audioWaveformOverviewViewLoopMoveStarted(this, mMouseDragLoop);
                else if (mMouseDragMarker != nullptr)
                    mDelegate->audioWaveformOverviewViewMarkerMoveStarted(this, mMouseDragMarker);
                else if (mMouseDragRegion != nullptr)
                    mDelegate->audioWaveformOverviewViewRegionMoveStarted(this, mMouseDragRegion);
            }
        } else {
            // Snaps only for a selection; the view window is centred on the exact position.
            mMouseDragAnchoredSample = element.getSampleAtX(mMouseDragUpdatingSelection, nullptr, nullptr,
                                                            nullptr, nullptr, point.x());
            if (!mMouseDragUpdatingSelection) {
                // The view window, its length kept, centred on the click and kept inside the file.
                Float64 rate = sampleRate();
                Float64 windowLength = mAudioDisplaySettings->mViewWindowDuration.getSecondCount();
                Float64 fileLength = Float64(durationSamples()) / rate;
                // A click at 30 s with a window of 10 s gives a start of 25 s. In a file of 32 s
                // that would run past the end, so the start becomes 22 s.
                Float64 start = std::max(0.0, Float64(mMouseDragAnchoredSample) / rate - windowLength / 2);
                if (start + windowLength > fileLength)
                    start = fileLength - windowLength;
                // A window longer than the file makes the start negative, for example 8 - 10 = -2,
                // so it is raised to 0 here; the window's length is sent unchanged.
                if ((mDelegate != nullptr) && mDelegate->handlesViewWindow())
                    mDelegate->audioWaveformOverviewViewViewWindowChanged(
                        this, CTimeInfo(0x10, std::max<SInt64>(0, std::llround(start * rate)), Float32(rate)),
                        mAudioDisplaySettings->mViewWindowDuration);
                return;
            }
        }
    }
    if (!mMouseDragUpdatingSelection)
        return;
    // Comes before the first new selection, so that the delegate can still see the old one.
    if (mDelegate != nullptr)
        mDelegate->audioWaveformOverviewViewSelectionWillChange(this);
    // The selection begins without length at the anchor; mouseDragged then widens it.
    sendSelection(mMouseDragAnchoredSample, 0);
}

// Runs for each move after a single click and works from the state that mouseClick left. Without a
// hit item it reports a range between the anchor and the pointer; otherwise it writes new times
// into the item.
void HYAudioWaveformOverviewView::mouseDragged(QMouseEvent* event)
{
    CAudioWaveformChannelGUIElement& element = *mAudioWaveformChannelGUIElement;
    QPointF point = elementPoint(event->position());
    const UInt32 part = mMouseDragMediaFileMetadataPart;
    // Only a drag of the view window follows the pointer exactly; selections and items snap.
    bool snap = (part != CAudioWaveformChannelGUIElement::kHitNothing) || mMouseDragUpdatingSelection;
    UInt64 sample = element.getSampleAtX(snap, mMouseDragFade, mMouseDragLoop, mMouseDragMarker,
                                         mMouseDragRegion, point.x());
    const UInt64 anchor = mMouseDragAnchoredSample, fileLength = durationSamples();

    if (part == CAudioWaveformChannelGUIElement::kHitNothing) {
        if (mMouseDragUpdatingSelection) {
            // Left of the anchor the anchor itself is not selected; right of it both ends are.
            UInt64 start = (sample < anchor) ? sample : anchor;
            // With the anchor at 100, a drag to 90 selects 10 samples, 90 to 99, and a drag to 110
            // selects 11, 100 to 110.
            UInt64 count = (sample < anchor) ? anchor - sample : sample - anchor + 1;
            sendSelection(start, count);
            if ((mDelegate != nullptr) && mDelegate->handlesViewWindow())
                sendViewWindowAroundSelection(start, count);
        } else if (sample != anchor) {
            // While the pointer is still on the anchor's sample nothing is sent, so the window
            // centred by the press does not shrink to one sample. Here both ends count in either
            // direction: anchor 100 and sample 90 give 11 samples from 90.
            UInt64 start = std::min(sample, anchor);
            sendViewWindow(start, std::max(sample, anchor) - start + 1);
        }
        return;
    }

    // The item's start (a marker's time) and length in samples, written back as sample times.
    CTimeInfo* startTime = nullptr;
    // Stays null for a marker, which is how the branches below tell a marker from an item with a
    // length.
    CTimeInfo* durationTime = nullptr;
    if (mMouseDragFade != nullptr) {
        startTime = &mMouseDragFade->mStartTime;
        durationTime = &mMouseDragFade->mDuration;
    } else if (mMouseDragLoop != nullptr) {
        startTime = &mMouseDragLoop->mStartTime;
        durationTime = &mMouseDragLoop->mDuration;
    } else if (mMouseDragMarker != nullptr)
        startTime = &mMouseDragMarker->mTime;
    else if (mMouseDragRegion != nullptr) {
        startTime = &mMouseDragRegion->mStartTime;
        durationTime = &mMouseDragRegion->mDuration;
    }
    if (startTime == nullptr)
        return;
    UInt64 start = samplesOf(*startTime);
    UInt64 length = (durationTime != nullptr) ? samplesOf(*durationTime) : 0;

    if (part == CAudioWaveformChannelGUIElement::kHitNameTab) {
        // Moves by the distance since the last event: a start of 1000 becomes 1020 when the
        // pointer goes from sample 500 to 520. The length is kept, so an item of 400 samples in a
        // file of 10000 stops at 9600; a marker may go as far as 10000, and an item longer than
        // the file goes to 0.
        start = sOffset(start, SInt64(sample) - SInt64(mMouseDragStartSample));
        if (durationTime == nullptr)
            start = std::min(start, fileLength);
        else if (start + length > fileLength)
            start = (fileLength > length) ? fileLength - length : 0;
        // The reference follows the pointer even when the start was held at a limit, so the item
        // moves back as soon as the pointer turns round.
        mMouseDragStartSample = sample;
        *startTime = timeOfSamples(start);
    } else if (durationTime == nullptr)
        return;
    else if (part == CAudioWaveformChannelGUIElement::kHitStartEdge) {
        // The end stays; at least one sample remains.
        UInt64 end = start + length;
        // For an end of 1400, a drag to 1100 leaves 300 samples, and a drag to 1500 stops at a
        // start of 1399 with one sample. An end of 0 gives start 0 and length 0 without wrapping.
        start = (sample >= end) ? ((end > 0) ? end - 1 : 0) : sample;
        *startTime = timeOfSamples(start);
        *durationTime = timeOfSamples(end - start);
    } else {
        // The sample under the pointer becomes the last one of the item: start 1000 and sample
        // 1399 give 400. Left of the start, one sample remains.
        UInt64 count = (sample >= start) ? sample - start + 1 : 1;
        *durationTime = timeOfSamples(count);
    }
    // The item in the metadata is already changed at this point. Nothing is repainted here; that
    // takes a call of one of the update methods.
    if (mDelegate != nullptr)
        mDelegate->audioWaveformOverviewViewMediaFileMetadataChanged(this);
}

// On a name tab this asks the delegate to show the item's properties. Elsewhere it picks a range
// around the click: the first displayed fade, loop or region there, else the stretch between
// markers, else the whole file.
void HYAudioWaveformOverviewView::mouseDoubleClick(QMouseEvent* event)
{
    CAudioWaveformChannelGUIElement& element = *mAudioWaveformChannelGUIElement;
    QPointF point = elementPoint(event->position());
    if (!isInside(point))
        return;
    CFade* fade = nullptr;
    CLoop* loop = nullptr;
    CMarker* marker = nullptr;
    CRegion* region = nullptr;
    if (element.hitTest(point.x(), point.y(), &fade, &loop, &marker, &region) ==
        CAudioWaveformChannelGUIElement::kHitNameTab) {
        if (mDelegate == nullptr)
            return;
        if (fade != nullptr)
            mDelegate->audioWaveformOverviewViewShowFadeProperties(this, fade);
        else if (loop != nullptr)
            mDelegate->audioWaveformOverviewViewShowLoopProperties(this, loop);
        else if (marker != nullptr)
            mDelegate->audioWaveformOverviewViewShowMarkerProperties(this, marker);
        else if (region != nullptr)
            mDelegate->audioWaveformOverviewViewShowRegionProperties(this, region);
        return;
    }

    const UInt64 t = element.getSampleAtX(false, nullptr, nullptr, nullptr, nullptr, point.x());
    const CAudioDisplaySettings& settings = *mAudioDisplaySettings;
    CMediaFileMetadata& metadata = *mMediaFileMetadata;
    const UInt64 fileLength = durationSamples();
    std::optional<std::pair<UInt64, UInt64>> range;
    // The first match wins, so the order of the loops below settles overlaps: fades before loops
    // before regions, and lower indexes first. The end counts as inside: an item from 1000 with
    // 400 samples still matches at 1400.
    auto consider = [&](const CTimeInfo& start, const CTimeInfo& duration) {
        UInt64 first = samplesOf(start), count = samplesOf(duration);
        if (!range && (first <= t) && (t <= first + count))
            range = std::make_pair(first, count);
    };
    if (settings.mDisplayFades)
        for (UInt32 i = 0; i < metadata.mFades.getCount(); i++)
            consider(metadata.mFades.getAt(i)->mStartTime, metadata.mFades.getAt(i)->mDuration);
    if (settings.mDisplayLoops)
        for (UInt32 i = 0; i < metadata.mLoops.getCount(); i++)
            consider(metadata.mLoops.getAt(i)->mStartTime, metadata.mLoops.getAt(i)->mDuration);
    if (settings.mDisplayRegions)
        for (UInt32 i = 0; i < metadata.mRegions.getCount(); i++)
            consider(metadata.mRegions.getAt(i)->mStartTime, metadata.mRegions.getAt(i)->mDuration);
    // The loop below stops at the first marker after the click and so relies on time order, which
    // is why the metadata's markers are sorted first.
    if (!range && settings.mDisplayMarkers) {
        // The stretch between the markers around the click, from the file's start or to its end.
        metadata.sortMarkers();
        // With markers at 1000 and 3000 in a file of 10000, a click at 2000 gives 1000 to 3000,
        // one at 500 gives 0 to 1000 and one at 5000 gives 3000 to 10000. Without markers it is
        // the whole file.
        UInt64 first = 0, last = fileLength;
        for (UInt32 i = 0; i < metadata.mMarkers.getCount(); i++) {
            UInt64 time = samplesOf(metadata.mMarkers.getAt(i)->mTime);
            if (time <= t)
                first = time;
            else {
                last = time;
                break;
            }
        }
        // A marker at or beyond the file's end can leave no stretch after it; the check gives 0
        // then instead of a wrapped count.
        range = std::make_pair(first, (last > first) ? last - first : 0);
    }
    if (!range)
        range = std::make_pair(UInt64(0), fileLength);

    // The will-change and did-finish calls both come from here, as the release sends none for a
    // double click. After a selection the view window gets margins around it; otherwise the window
    // becomes exactly the range.
    if (selectsOnClick(event->modifiers())) {
        if (mDelegate != nullptr)
            mDelegate->audioWaveformOverviewViewSelectionWillChange(this);
        sendSelection(range->first, range->second);
        if (mDelegate != nullptr)
            mDelegate->audioWaveformOverviewViewSelectionDidFinishChanging(this);
        sendViewWindowAroundSelection(range->first, range->second);
    } else
        sendViewWindow(range->first, range->second);
}

void HYAudioWaveformOverviewView::mouseTripleClick(QMouseEvent* event)
{
    if (!isInside(elementPoint(event->position())))
        return;
    // The whole file, without the will-change and did-finish calls.
    mMouseDragUpdatingSelection = false;
    if (selectsOnClick(event->modifiers()))
        sendSelection(0, durationSamples());
    // Sent in both cases, so a triple click that selects the file also shows all of it, if the
    // delegate handles the view window.
    sendViewWindow(0, durationSamples());
}

// Asks the delegate for the menu of the first displayed item at the click, trying fades, loops,
// markers and then regions. A match ends the search even without a delegate, and where nothing
// matches no menu is asked for.
void HYAudioWaveformOverviewView::rightMouseDown(QMouseEvent* event)
{
    CAudioWaveformChannelGUIElement& element = *mAudioWaveformChannelGUIElement;
    QPointF point = elementPoint(event->position());
    if (!isInside(point))
        return;
    const UInt64 t = element.getSampleAtX(true, nullptr, nullptr, nullptr, nullptr, point.x());
    const CAudioDisplaySettings& settings = *mAudioDisplaySettings;
    CMediaFileMetadata& metadata = *mMediaFileMetadata;
    // In screen coordinates, unlike the element coordinates used for the search.
    const QPoint where = event->globalPosition().toPoint();
    auto contains = [&](const CTimeInfo& start, const CTimeInfo& duration) {
        UInt64 first = samplesOf(start);
        return (first <= t) && (t <= first + samplesOf(duration));
    };
    if (settings.mDisplayFades)
        for (UInt32 i = 0; i < metadata.mFades.getCount(); i++)
            if (CFade* fade = metadata.mFades.getAt(i); contains(fade->mStartTime, fade->mDuration)) {
                if (mDelegate != nullptr)
                    mDelegate->audioWaveformOverviewViewShowFadeContextualMenu(this, fade, where);
                return;
            }
    if (settings.mDisplayLoops)
        for (UInt32 i = 0; i < metadata.mLoops.getCount(); i++)
            if (CLoop* loop = metadata.mLoops.getAt(i); contains(loop->mStartTime, loop->mDuration)) {
                if (mDelegate != nullptr)
                    mDelegate->audioWaveformOverviewViewShowLoopContextualMenu(this, loop, where);
                return;
            }
    if (settings.mDisplayMarkers)
        for (UInt32 i = 0; i < metadata.mMarkers.getCount(); i++) {
            CMarker* marker = metadata.mMarkers.getAt(i);
            // A marker has no length, so it is matched by distance on screen: one drawn at x 200
            // is hit from 199 to 201, whatever number of samples a point covers.
            if (std::abs(element.getXForSample(samplesOf(marker->mTime)) - point.x()) <= 1) {
                if (mDelegate != nullptr)
                    mDelegate->audioWaveformOverviewViewShowMarkerContextualMenu(this, marker, where);
                return;
            }
        }
    if (settings.mDisplayRegions)
        for (UInt32 i = 0; i < metadata.mRegions.getCount(); i++)
            if (CRegion* region = metadata.mRegions.getAt(i);
                contains(region->mStartTime, region->mDuration)) {
                if (mDelegate != nullptr)
                    mDelegate->audioWaveformOverviewViewShowRegionContextualMenu(this, region, where);
                return;
            }
}

// Sets the cursor to show what a press would do here: resize at an edge, move at a name tab. Only
// the hit part matters, so no item pointers are asked for, and outside the waveform the arrow
// returns.
void HYAudioWaveformOverviewView::mouseMoved(QMouseEvent* event)
{
    QPointF point = elementPoint(event->position());
    UInt32 part = CAudioWaveformChannelGUIElement::kHitNothing;
    if (isInside(point))
        part = mAudioWaveformChannelGUIElement->hitTest(point.x(), point.y(), nullptr, nullptr, nullptr,
                                                        nullptr);
    if ((part == CAudioWaveformChannelGUIElement::kHitStartEdge) ||
        (part == CAudioWaveformChannelGUIElement::kHitEndEdge))
        setCursor(Qt::SizeHorCursor);
    else if (part == CAudioWaveformChannelGUIElement::kHitNameTab)
        setCursor(Qt::OpenHandCursor);
    else
        setCursor(Qt::ArrowCursor);
}
