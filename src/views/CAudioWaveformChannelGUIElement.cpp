/*
 * Draws an audio waveform with its level and time rulers, named overlays, selection and play head,
 * and answers which sample or item lies at a position. Times are converted to samples at the
 * source's rate, and the waveform bitmap turns samples into columns, so painting, hit testing and
 * snapping share one mapping. Changes of range, scale, size or waveform colour go to the bitmap
 * and drop the converted image, which the next paint makes again. Other colours are looked up at
 * each paint in the registry shared by all elements. Measured texts are cached for the whole
 * program, so the code belongs on one thread.
 */
#include "views/CAudioWaveformChannelGUIElement.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "media/editable/CEditMediaFile.h"
#include "toolbox/CColorRegistry.h"
#include "toolbox/CNotificationCenter.h"
#include "toolbox/T2DPath.h"
#include "views/CAudioWaveformBitmap.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// Not owned, and null until setColorRegistry() or registerColors() is called. Lookups made before
// that give the clear colour.
CColorRegistry* sColorRegistry = nullptr;

// Serves both as the fallback for a missing colour, which then paints nothing, and as the bitmap's
// background, which lets the grid painted earlier show through the waveform.
const CColor sClearColor(CColor::kModelRGB, 0.0f, 0.0f, 0.0f, 0.0f);

// One colour of the element in three variants; registerColors() writes variant 0, 1 and 2 to its
// first, second and third set.
struct SColorEntry
{
    // A four-character literal. The drawing code asks for colours with the same literals, so an ID
    // changed here has to change there too.
    UInt32 mID;
    // Red, green, blue and alpha, each from 0 to 1. An alpha below 1, as the overlay fills have,
    // keeps the waveform visible underneath.
    std::array<std::array<Float32, 4>, 3> mVariants;
};

// In the order the colour window lists them.
const SColorEntry sColorTable[] = {
    {'Back', {{{.864f, .864f, .864f, 1}, {.455f, .455f, .455f, 1}, {1, 1, 1, 1}}}},
    {'Fade', {{{1, 0, 0, .7f}, {.235f, 0, 0, .5f}, {.992f, .952f, .952f, .5f}}}},
    {'FadL', {{{.8f, 0, 0, 1}, {.8f, 0, 0, 1}, {.8f, 0, 0, 1}}}},
    {'FadN', {{{1, 1, 1, 1}, {1, .686f, .686f, 1}, {0, 0, 0, 1}}}},
    {'Grid', {{{.833f, .829f, .818f, 1}, {.404f, .404f, .404f, 1}, {.968f, .968f, .968f, 1}}}},
    {'Lege', {{{.4f, .4f, .4f, 1}, {1, 1, 1, 1}, {.208f, .208f, .208f, 1}}}},
    {'Loop', {{{.992f, 1, .022f, .7f}, {.235f, 0, .235f, .5f}, {.959f, .997f, .952f, .5f}}}},
    {'LooL', {{{.2f, .2f, 0, 1}, {1, 0, 1, 1}, {.171f, .652f, .182f, 1}}}},
    {'LooN', {{{1, 1, 1, 1}, {1, .686f, 1, 1}, {0, 0, 0, 1}}}},
    {'Mark', {{{0, 0, 0, 1}, {.235f, .235f, .235f, 1}, {.235f, .235f, .235f, 1}}}},
    {'MarN', {{{1, 1, 1, 1}, {.686f, .686f, .686f, 1}, {.686f, .686f, .686f, 1}}}},
    {'Play', {{{0, 0, 0, 1}, {0, 0, 0, 1}, {.26f, .909f, 0, 1}}}},
    {'Regn', {{{.175f, .239f, 1, .7f}, {0, 0, .235f, .5f}, {.997f, .978f, .952f, .5f}}}},
    {'RegL', {{{0, 0, .2f, 1}, {0, 0, 1, 1}, {1, .603f, .117f, 1}}}},
    {'RegN', {{{1, 1, 1, 1}, {.686f, .686f, 1, 1}, {0, 0, 0, 1}}}},
    {'Sele', {{{.387f, .765f, .43f, .7f}, {1, 1, 0, .5f}, {.809f, .831f, .808f, .5f}}}},
    {'View', {{{.251f, .251f, .251f, .8f}, {.251f, .251f, .251f, .8f}, {.251f, .251f, .251f, .8f}}}},
    {'Wave', {{{0, 0, .52f, 1}, {.698f, .698f, .698f, 1}, {.193f, .366f, .529f, 1}}}},
};

// The rulers' small text, sized in pixels: the level labels must fit the 40 points left of the waveform and
// the time labels the 9 points under it, whatever the screen's resolution says about points.
const QFont& sLabelFont()
{
    // Built at the first call and not at program start, because a QFont needs the application
    // object to exist.
    static const QFont sFont = [] {
        QFont font;
        font.setPixelSize(10);
        return font;
    }();
    return sFont;
}

// A text laid out once for the label font: the rulers and overlays show the same few texts at every paint,
// and measuring or shaping them each time costs more than the rest of the paint.
struct SLaidOutText
{
    QStaticText mStatic;
    // The letters' rectangle relative to the start of the baseline.
    QRectF mInk;
    // How far the text moves the pen, which is not the same as the width of its ink. Name tabs are
    // sized by it, while ruler labels are placed by the ink.
    Float64 mAdvance;
};

// The returned reference points into the map. Later insertions leave it valid, even when the table
// is rehashed, but the clear at 4096 entries destroys it, so don't keep it across another call.
// The map has no lock.
const SLaidOutText& sLaidOut(const QString& text)
{
    static std::unordered_map<QString, SLaidOutText> sTexts;
    auto found = sTexts.find(text);
    if (found != sTexts.end())
        return found->second;
    // Time labels differ with every range and unit shown: start afresh rather than grow without end.
    // (Callers use an entry before asking for the next.)
    if (sTexts.size() >= 4096)
        sTexts.clear();
    QFontMetricsF metrics(sLabelFont());
    SLaidOutText laidOut{QStaticText(text), metrics.tightBoundingRect(text), metrics.horizontalAdvance(text)};
    // Without this QStaticText would guess the format, and an item name such as <b>A</b> would be
    // drawn as markup. It is set before prepare() so that the prepared layout is the one used.
    laidOut.mStatic.setTextFormat(Qt::PlainText);
    laidOut.mStatic.prepare(QTransform(), sLabelFont());
    return sTexts.emplace(text, std::move(laidOut)).first->second;
}

// Measured once, as the label font does not change after it is built.
Float64 sLabelAscent()
{
    static const Float64 sAscent = QFontMetricsF(sLabelFont()).ascent();
    return sAscent;
}

// The height of a capital letter above the baseline. Half of it is added to a centre position to
// get the baseline that centres the text there.
Float64 sLabelCapHeight()
{
    static const Float64 sCapHeight = QFontMetricsF(sLabelFont()).capHeight();
    return sCapHeight;
}

// QStaticText is placed by the top of its line, the labels by their baseline.
void sDrawLaidOut(QPainter& painter, const SLaidOutText& text, Float64 baselineX, Float64 baselineY)
{
    painter.drawStaticText(QPointF(baselineX, baselineY - sLabelAscent()), text.mStatic);
}

// The bridge from the notification centre to the element: userData is the this pointer that
// construct() registered. A notification without a dictionary names no colour and is ignored.
void sColorChangedProc(const CString&, const void*, void* info, void* userData)
{
    const CDictionary* dictionary = static_cast<const CDictionary*>(info);
    if (dictionary == nullptr)
        return;
    static_cast<CAudioWaveformChannelGUIElement*>(userData)->colorChanged(
        dictionary->getUInt32(CColorRegistry::mGroupIDKey),
        dictionary->getUInt32(CColorRegistry::mColorIDKey));
}

// The right and bottom edges are excluded, so adjoining rectangles do not both claim a point: left
// 10 and width 6 cover 10 up to, but not including, 16. An empty rectangle contains nothing.
bool sContains(Float64 left, Float64 top, Float64 width, Float64 height, Float64 x, Float64 y)
{
    return (width > 0) && (height > 0) && (x >= left) && (x < left + width) && (y >= top) &&
           (y < top + height);
}

} // namespace

CAudioWaveformChannelGUIElement::CAudioWaveformChannelGUIElement(CAudioTrackMediaInfo& track,
                                                                 CAudioDisplaySettings& displaySettings,
                                                                 CMediaFileMetadata& metadata, SInt32 flags,
                                                                 const S2DSizeSInt32& size,
                                                                 Float64 backingScale)
    : mBackingScale(backingScale), mDisplaySettings(displaySettings), mTrack(&track), mMetadata(metadata),
      mFlags(flags)
{
    construct(size);
}

CAudioWaveformChannelGUIElement::CAudioWaveformChannelGUIElement(CEditMediaFile& editFile,
                                                                 CAudioDisplaySettings& displaySettings,
                                                                 CMediaFileMetadata& metadata, SInt32 channel,
                                                                 SInt32 flags, const S2DSizeSInt32& size,
                                                                 Float64 backingScale)
    : mBackingScale(backingScale), mDisplaySettings(displaySettings), mEditFile(&editFile),
      mMetadata(metadata), mChannel(channel), mFlags(flags)
{
    construct(size);
}

// The part shared by both constructors. The waveform rectangle has to be set before
// rebuildBitmap(), which takes the bitmap's size from it. The first this in the registration is
// the key by which the destructor removes it.
void CAudioWaveformChannelGUIElement::construct(const S2DSizeSInt32& size)
{
    mWaveformRect = {{Float64(kLevelRulerWidth), 0.0},
                     {Float64(size.mWidth - kLevelRulerWidth), Float64(size.mHeight - kTimeRulerHeight)}};
    rebuildBitmap();
    CNotificationCenter::getStandard().registerObserver(CColorRegistry::mColorChangedNotificationName,
                                                        {this, sColorChangedProc, this});
}

// Without this a later colour change would call colorChanged() on a destroyed element.
CAudioWaveformChannelGUIElement::~CAudioWaveformChannelGUIElement()
{
    CNotificationCenter::getStandard().unregisterObserverFromAll(this);
}

T2DSize<Float64> CAudioWaveformChannelGUIElement::getSize() const
{
    return {mWaveformRect.mSize.mWidth + kLevelRulerWidth, mWaveformRect.mSize.mHeight + kTimeRulerHeight};
}

// The waveform takes the whole change and the rulers keep their size. The bitmap is replaced, as
// its size is fixed when it is constructed.
void CAudioWaveformChannelGUIElement::resizeBy(Float64 dw, Float64 dh)
{
    mWaveformRect.mSize.mWidth += dw;
    mWaveformRect.mSize.mHeight += dh;
    rebuildBitmap();
}

// Makes a new bitmap for the present size and waveform colour and carries the displayed range
// over. Should the source have become shorter than that range, the bitmap refuses it and stays
// empty.
void CAudioWaveformChannelGUIElement::rebuildBitmap()
{
    // Read before the reset below, which destroys the old bitmap. On the first call, from
    // construct(), there is none and the range starts empty.
    UInt64 first = mBitmap ? mBitmap->getFirstDisplaySample() : 0;
    UInt64 count = mBitmap ? mBitmap->getDisplaySampleCount() : 0;
    mBitmap.reset();
    // A bitmap has at least one pixel each way, however small the element is made.
    SInt32 width = std::max(1, SInt32((mWaveformRect.mSize.mWidth + 0.5) * mBackingScale));
    // The added half rounds to the nearest pixel at a backing scale of 1: 299.6 points give 300.1
    // and so 300 pixels.
    SInt32 height = std::max(1, SInt32((mWaveformRect.mSize.mHeight + 0.5) * mBackingScale));
    CColor waveColor = getColor('Wave');
    if (mTrack != nullptr)
        mBitmap = std::make_unique<CAudioWaveformBitmap>(width, height, sClearColor, waveColor, *mTrack);
    else
        mBitmap = std::make_unique<CAudioWaveformBitmap>(width, height, sClearColor, waveColor, *mEditFile,
                                                         (mChannel < 0) ? CAudioWaveformBitmap::kAllChannels
                                                                        : UInt16(mChannel & 0xFFFF));
    // The scale comes first while the range is still empty, so this step draws a mere centre line
    // and the samples are rendered once, by the range below.
    mBitmap->setVerticalScale(mVerticalScale);
    mBitmap->setDisplaySamples(first, count);
    // A null image tells draw() to convert the bitmap again. Each change to the bitmap's pixels
    // has to be followed by this, or the old picture stays on screen.
    mImage = QImage();
}

Float32 CAudioWaveformChannelGUIElement::getSampleRate() const
{
    return (mTrack != nullptr) ? mTrack->getSampleRate() : mEditFile->getSampleRate();
}

// Works on a copy because setting the rate changes the time object. Half a second at a rate of
// 48000 gives 24000; a negative time gives 0, as sample positions are unsigned.
UInt64 CAudioWaveformChannelGUIElement::samplesOf(const CTimeInfo& time) const
{
    CTimeInfo converted(time);
    converted.setSampleRate(getSampleRate());
    SInt64 samples = converted.getSampleCount();
    return (samples > 0) ? UInt64(samples) : 0;
}

// The range has to lie within the source, since the bitmap keeps its old range otherwise. The
// duration is kept as well because the time ruler derives its step from it.
void CAudioWaveformChannelGUIElement::setDisplayRange(const CTimeInfo& start, const CTimeInfo& duration)
{
    mBitmap->setDisplaySamples(samplesOf(start), samplesOf(duration));
    mImage = QImage();
    mDisplayedDuration = duration;
}

// Call this after the samples are in the source: the new range is checked against the length the
// source has now. start and duration are the range to show afterwards, not the part that was
// added.
void CAudioWaveformChannelGUIElement::samplesAdded(const CTimeInfo& addedStart,
                                                   const CTimeInfo& addedDuration, const CTimeInfo& start,
                                                   const CTimeInfo& duration)
{
    mBitmap->samplesAdded(samplesOf(addedStart), samplesOf(addedDuration), samplesOf(start),
                          samplesOf(duration));
    mImage = QImage();
    mDisplayedDuration = duration;
}

// As with samplesAdded(), the source has to be shortened first and the range to show has to fit
// what is left.
void CAudioWaveformChannelGUIElement::samplesRemoved(const CTimeInfo& removedStart,
                                                     const CTimeInfo& removedDuration, const CTimeInfo& start,
                                                     const CTimeInfo& duration)
{
    mBitmap->samplesRemoved(samplesOf(removedStart), samplesOf(removedDuration), samplesOf(start),
                            samplesOf(duration));
    mImage = QImage();
    mDisplayedDuration = duration;
}

// The displayed range stays, so mDisplayedDuration is left alone and just the pixels are renewed.
void CAudioWaveformChannelGUIElement::samplesChanged(const CTimeInfo& start, const CTimeInfo& duration)
{
    mBitmap->samplesChanged(samplesOf(start), samplesOf(duration));
    mImage = QImage();
}

// A copy of the scale is kept here because rebuildBitmap() hands it to each new bitmap and the
// level ruler divides its values by it.
void CAudioWaveformChannelGUIElement::setVerticalScale(Float32 scale)
{
    mVerticalScale = scale;
    mBitmap->setVerticalScale(scale);
    mImage = QImage();
}

// The waveform colour is the one rendered into the bitmap's pixels, so it alone calls for a new
// bitmap. The others are read afresh at each paint.
void CAudioWaveformChannelGUIElement::colorChanged(UInt32 groupID, UInt32 colorID)
{
    if ((groupID == kColorGroupID) && (colorID == 'Wave'))
        rebuildBitmap();
}

// Measured from the element's own left edge; draw() adds the x of the rectangle it paints into.
Float32 CAudioWaveformChannelGUIElement::getXForSample(UInt64 sample) const
{
    return Float32(mBitmap->getPixelOfSample(sample, false) + kLevelRulerWidth);
}

// A negative channel stands for the picture of all channels and shows every fade. Otherwise bit n
// of the fade's bitmap belongs to channel n: a value of 5 shows the fade on channels 0 and 2. The
// test against 64 comes first because a shift that far is undefined.
bool CAudioWaveformChannelGUIElement::showsFade(const CFade& fade) const
{
    return (mChannel < 0) || ((mChannel < 64) && (((fade.mChannelBitmap >> mChannel) & 1) != 0));
}

// Finds the sample under x and, if asked, moves it: first to the nearest visible item boundary
// within kSnapDistance, and failing that to a zero crossing. The excluded item's own boundaries
// are left out, so an item being moved does not snap to itself.
UInt64 CAudioWaveformChannelGUIElement::getSampleAtX(bool snap, const CFade* excludedFade,
                                                     const CLoop* excludedLoop, const CMarker* excludedMarker,
                                                     const CRegion* excludedRegion, Float64 x) const
{
    UInt64 sample = mBitmap->getSampleAtPixel(SInt32(x - kLevelRulerWidth));
    if (!snap)
        return sample;

    UInt64 sourceDuration = mBitmap->getSourceSampleCount();
    // The start distance is the whole source length, which also marks that nothing has been found
    // yet: the test after the loops compares against it.
    UInt64 best = sample, distance = sourceDuration;
    if (mDisplaySettings.mSnapToGrid) {
        // The snap distance is in pixels, so its reach in samples grows as more audio is shown.
        // Both limits are clamped to the displayed range, which keeps boundaries out of view from
        // attracting the position.
        UInt64 lowest = mBitmap->getSampleAtPixel(SInt32(x - kLevelRulerWidth - kSnapDistance));
        UInt64 highest = mBitmap->getSampleAtPixel(SInt32(x - kLevelRulerWidth + kSnapDistance));
        // Strictly nearer replaces: at equal distance the kind found first (fades, markers, loops,
        // regions) keeps the snap.
        auto consider = [&](UInt64 candidate) {
            // Subtracts the smaller from the larger, as an unsigned difference would wrap. With
            // sample 1000, candidate 950 is 50 away and is replaced by 1030 at 30; 970, also at
            // 30, then changes nothing.
            UInt64 away = (candidate > sample) ? candidate - sample : sample - candidate;
            if ((candidate >= lowest) && (candidate <= highest) && (away < distance)) {
                best = candidate;
                distance = away;
            }
        };
        if (mDisplaySettings.mDisplayFades)
            for (UInt32 i = 0; i < mMetadata.mFades.getCount(); i++) {
                const CFade* fade = mMetadata.mFades.getAt(i);
                if (fade == excludedFade)
                    continue;
                // Both ends of an item attract the position, so each is offered separately.
                consider(samplesOf(fade->mStartTime));
                consider(samplesOf(fade->mStartTime + fade->mDuration));
            }
        if (mDisplaySettings.mDisplayMarkers)
            for (UInt32 i = 0; i < mMetadata.mMarkers.getCount(); i++)
                if (mMetadata.mMarkers.getAt(i) != excludedMarker)
                    consider(samplesOf(mMetadata.mMarkers.getAt(i)->mTime));
        if (mDisplaySettings.mDisplayLoops)
            for (UInt32 i = 0; i < mMetadata.mLoops.getCount(); i++) {
                const CLoop* loop = mMetadata.mLoops.getAt(i);
                if (loop == excludedLoop)
                    continue;
                consider(samplesOf(loop->mStartTime));
                consider(samplesOf(loop->mStartTime + loop->mDuration));
            }
        if (mDisplaySettings.mDisplayRegions)
            for (UInt32 i = 0; i < mMetadata.mRegions.getCount(); i++) {
                const CRegion* region = mMetadata.mRegions.getAt(i);
                if (region == excludedRegion)
                    continue;
                consider(samplesOf(region->mStartTime));
                consider(samplesOf(region->mStartTime + region->mDuration));
            }
        if (distance < sourceDuration)
            return best;
    }
    // Reached when no boundary was near enough or grid snapping is off. A track offers no zero
    // crossings here, and the picture of all channels searches channel 0.
    if (mDisplaySettings.mSnapToZeroCrossing && (mEditFile != nullptr))
        return mEditFile->findZeroCrossing(sample, (mChannel < 0) ? 0 : UInt16(mChannel & 0xFFFF), true,
                                           true);
    return sample;
}

CAudioWaveformChannelGUIElement::SItemSpan
CAudioWaveformChannelGUIElement::getItemSpan(const CTimeInfo& start, const CTimeInfo& duration,
                                             bool centred) const
{
    // The end is the start plus the duration in samples, so it names the first sample after the
    // item.
    UInt64 first = samplesOf(start);
    SInt32 p0 = mBitmap->getPixelOfSample(first, centred);
    SInt32 p1 = mBitmap->getPixelOfSample(first + samplesOf(duration), centred);
    // At least one wide, so that a marker, or an item shorter than a pixel, can still be seen and
    // hit: p0 = p1 = 120 gives width 1.
    return {Float64(p0) + mWaveformRect.mOrigin.mX, Float64(std::max(1, p1 - p0))};
}

// Uses the same cached advance as draw(), which keeps the clickable tab as wide as the painted
// one.
Float64 CAudioWaveformChannelGUIElement::getNameWidth(const CString& name)
{
    return sLaidOut(QString::fromStdString(name.getUTF8String())).mAdvance;
}

namespace {

// hitTest() measures these two names while draw() paints its own literals with the same words.
// Change them together, or the tab's hit area and picture will differ in width.
const CString sFadeInName("Fade In");
const CString sFadeOutName("Fade Out");

} // namespace

// Searches in the reverse of the painting order: regions, markers, loops, fades, and in each list
// from last to first. Where items overlap, the one painted on top is therefore found. Each item is
// tested in full, tab and edges, before the one beneath it.
CAudioWaveformChannelGUIElement::HitPart CAudioWaveformChannelGUIElement::hitTest(Float64 x, Float64 y,
                                                                                  CFade** fade, CLoop** loop,
                                                                                  CMarker** marker,
                                                                                  CRegion** region) const
{
    // Any of the four may be null when the caller has no use for it. The others are cleared at
    // once, so after a hit just the one matching the item's kind is set, and after a miss none is.
    for (void** out : {reinterpret_cast<void**>(fade), reinterpret_cast<void**>(loop),
                       reinterpret_cast<void**>(marker), reinterpret_cast<void**>(region)})
        if (out != nullptr)
            *out = nullptr;
    const T2DRect<Float64>& rect = mWaveformRect;
    // A point on a ruler ends the search, even where a name tab or an edge zone would reach over
    // it.
    if (!sContains(rect.mOrigin.mX, rect.mOrigin.mY, rect.mSize.mWidth, rect.mSize.mHeight, x, y))
        return kHitNothing;

    Float64 top = rect.mOrigin.mY, bottom = rect.mOrigin.mY + rect.mSize.mHeight;
    auto hitItem = [&](const CString& name, const CTimeInfo& start, const CTimeInfo& duration,
                       bool hasDuration) -> HitPart {
        // Centred, as in draw(), so that the zones lie on the painted outlines.
        SItemSpan span = getItemSpan(start, duration, true);
        // The same rectangle as the painted tab: a name 30 wide on a span of 20 gives max(19, 35)
        // = 35, so the tab can stick out past its item.
        if (sContains(span.mX + 0.5, top + 0.5, std::max(span.mWidth - 1, getNameWidth(name) + 5), 13, x, y))
            return kHitNameTab;
        // A marker has no length to change, so it can be hit on its tab alone.
        if (!hasDuration)
            return kHitNothing;
        Float64 edgeTop = top + 14;
        // Each edge has a zone 6 wide around it, and the end is tried first. For a span from 100
        // to 104 the end zone is 101 to 107 and the start zone 97 to 103, so 102 hits the end and
        // a very short item can still be lengthened.
        if (sContains(span.mX + span.mWidth - 3, edgeTop, 6, bottom - edgeTop, x, y))
            return kHitEndEdge;
        if (sContains(span.mX - 3, edgeTop, 6, bottom - edgeTop, x, y))
            return kHitStartEdge;
        return kHitNothing;
    };

    // Counting down with the decrement inside the test lets the unsigned index stop after 0, and
    // an empty list is not entered.
    if (mDisplaySettings.mDisplayRegions)
        for (UInt32 i = mMetadata.mRegions.getCount(); i-- > 0;) {
            CRegion* item = mMetadata.mRegions.getAt(i);
            if (HitPart part = hitItem(item->mName, item->mStartTime, item->mDuration, true);
                part != kHitNothing) {
                if (region != nullptr)
                    *region = item;
                return part;
            }
        }
    if (mDisplaySettings.mDisplayMarkers)
        for (UInt32 i = mMetadata.mMarkers.getCount(); i-- > 0;) {
            CMarker* item = mMetadata.mMarkers.getAt(i);
            if (HitPart part = hitItem(item->mName, item->mTime, CTimeInfo(), false); part != kHitNothing) {
                if (marker != nullptr)
                    *marker = item;
                return part;
            }
        }
    if (mDisplaySettings.mDisplayLoops)
        for (UInt32 i = mMetadata.mLoops.getCount(); i-- > 0;) {
            CLoop* item = mMetadata.mLoops.getAt(i);
            if (HitPart part = hitItem(item->mName, item->mStartTime, item->mDuration, true);
                part != kHitNothing) {
                if (loop != nullptr)
                    *loop = item;
                return part;
            }
        }
    if (mDisplaySettings.mDisplayFades)
        for (UInt32 i = mMetadata.mFades.getCount(); i-- > 0;) {
            CFade* item = mMetadata.mFades.getAt(i);
            // A fade that is not painted on this channel must not catch the click meant for
            // something visible.
            if (!showsFade(*item))
                continue;
            const CString& name = item->isFadeIn() ? sFadeInName : sFadeOutName;
            if (HitPart part = hitItem(name, item->mStartTime, item->mDuration, true); part != kHitNothing) {
                if (fade != nullptr)
                    *fade = item;
                return part;
            }
        }
    return kHitNothing;
}

// The count is odd, so one line falls on the centre, and it is at least 3. Lines stand 16 points
// apart or slightly more: height 161 gives 160 / 32 = 5, steps 4 and 11 lines, which makes 10 gaps
// of 16. Lower heights than 33 just squeeze the three lines together.
UInt32 CAudioWaveformChannelGUIElement::getLevelLineCount(Float64 waveformHeight)
{
    SInt32 steps = SInt32(std::floor((waveformHeight - 1) * 0.5 * 0.0625)) - 1;
    return UInt32(2 * std::max(0, steps) + 3);
}

std::vector<CAudioWaveformChannelGUIElement::SLevelLine>
CAudioWaveformChannelGUIElement::getLevelLines(Float64 top, Float64 waveformHeight, Float32 verticalScale)
{
    UInt32 count = getLevelLineCount(waveformHeight);
    std::vector<SLevelLine> lines;
    for (UInt32 i = 0; i < count; i++)
        lines.push_back({(waveformHeight - 1) * i / (count - 1) + top + 0.5,
                         Float32((1.0 - 2.0 * i / (count - 1)) / verticalScale)});
    return lines;
}

// Decibels and percent ignore the sign, so the ruler reads alike above and below the centre, while
// the fraction keeps it: -0.5 gives " 50%" or "-0.50". Unknown units give an empty label.
CString CAudioWaveformChannelGUIElement::getLevelLabel(UInt32 units, Float32 value)
{
    char text[64];
    switch (units) {
    case kLevelUnitsDecibels:
        return CAudioTrackMediaInfo::sGetDecibelString(std::fabs(value), 1.0f);
    case kLevelUnitsPercent:
        std::snprintf(text, sizeof(text), "%3.0f%%", Float64(std::fabs(value) * 100.0f));
        return CString(text);
    case kLevelUnitsFraction:
        std::snprintf(text, sizeof(text), "%4.2f", Float64(value));
        return CString(text);
    default:
        return CString("");
    }
}

// Returns the first listed step longer than the time seven points cover, so that ticks stand more
// than seven points apart. 60 seconds over 700 points make 0.6 seconds per seven points and a step
// of 1; from 300 seconds upwards the step is 600.
Float64 CAudioWaveformChannelGUIElement::getTimeStep(Float64 secondsPerSevenPoints)
{
    static const Float64 sSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5,
                                     1,     2,     5,     10,   20,   30,   60,  120, 300};
    for (Float64 step : sSteps)
        if (step > secondsPerSevenPoints)
            return step;
    return 600;
}

// Goes through whole samples, the unit the bitmap displays: 60 seconds at 48000 are 2880000
// samples, times 7 / 700, divided by 48000, is 0.6.
Float64 CAudioWaveformChannelGUIElement::getSecondsPerSevenPoints() const
{
    return Float64(samplesOf(mDisplayedDuration)) * (7.0 / mWaveformRect.mSize.mWidth) / getSampleRate();
}

// Walks from time 0, not from the start of the range, so the ticks sit on round multiples of the
// step and keep their times while the display scrolls. The list may begin with ticks left of the
// waveform, which callers have to filter or clip.
std::vector<CAudioWaveformChannelGUIElement::STimeTick>
CAudioWaveformChannelGUIElement::getTimeTicks(Float64 x, Float64 w) const
{
    std::vector<STimeTick> ticks;
    if (mDisplayedDuration.getSecondCount() <= 0)
        return ticks;
    Float64 step = getTimeStep(getSecondsPerSevenPoints());
    Float64 rate = getSampleRate();
    auto pixelOf = [&](Float64 seconds) {
        // Positions come from the bitmap, so the ticks line up with the waveform. Rounding matters
        // here: a product just below a whole sample would otherwise be cut to the sample before.
        return Float64(mBitmap->getPixelOfSample(UInt64(std::llround(seconds * rate)), false));
    };
    Float64 left = x + kLevelRulerWidth, right = x + w;
    Float64 time = 0;
    // Skips ahead ten steps at a time, not one, because each tenth tick has a label: a step of 1
    // second keeps the labels at 10, 20, 30 wherever the range begins.
    while (pixelOf(time + 10 * step) + left < 0)
        time += 10 * step;
    // Starting at 10 gives the first tick a label. The counter then drops to 0 and is raised to 1
    // in the same round, so it reaches 10 again exactly ten ticks later.
    UInt32 counter = 10;
    for (;;) {
        Float64 tickX = pixelOf(time) + left;
        if (tickX >= right)
            break;
        ticks.push_back({tickX, time, counter == 10});
        if (counter == 10)
            counter = 0;
        time += step;
        counter++;
        // A range past its end maps every later time to the right edge; this bounds the walk regardless.
        if (ticks.size() > 100000)
            break;
    }
    return ticks;
}

namespace {

// Moves the ink rectangle from its baseline-relative position to the final one, so a label carries
// both the point to draw at and the area its letters cover.
CAudioWaveformChannelGUIElement::SRulerLabel sPlaceLabel(const CString& text, const QRectF& ink,
                                                         Float64 baselineX, Float64 baselineY)
{
    return {text,
            {baselineX, baselineY},
            {{baselineX + ink.left(), baselineY + ink.top()}, {ink.width(), ink.height()}}};
}

} // namespace

// One label for each line of getLevelLines(), using the same rectangle height as draw() so that
// both see the same lines.
std::vector<CAudioWaveformChannelGUIElement::SRulerLabel>
CAudioWaveformChannelGUIElement::getLevelRulerLabels(const T2DRect<Float64>& rect) const
{
    const Float64 x = rect.mOrigin.mX, y = rect.mOrigin.mY, h = rect.mSize.mHeight;
    std::vector<SRulerLabel> labels;
    for (const SLevelLine& line : getLevelLines(y, h - kTimeRulerHeight, mVerticalScale)) {
        CString text = getLevelLabel(mDisplaySettings.mVUnits, line.mValue);
        const QRectF& ink = sLaidOut(QString::fromStdString(text.getUTF8String())).mInk;
        // Right-aligned one point before the ruler's tick and centred on the line; the outermost labels
        // are pushed inside the element rather than cut at its edges.
        Float64 baselineX = x + 40 - ink.right();
        // With a line at 80.5 and capitals 7 high, the baseline is 84 and the letters reach from
        // 77 to 84, centred on the line. Rounding to whole points keeps the small text sharp.
        Float64 baselineY = std::round(line.mY + sLabelCapHeight() / 2);
        baselineX = std::max(baselineX, x - ink.left());
        baselineY = std::max(baselineY, std::ceil(y - ink.top()));
        // This limit comes last, so if a label is too tall to satisfy both, its foot stays inside
        // and its top gives way.
        baselineY = std::min(baselineY, std::floor(y + h - ink.bottom()));
        labels.push_back(sPlaceLabel(text, ink, baselineX, baselineY));
    }
    return labels;
}

// Takes the labelled ticks, turns their times into text and drops the repeated labels and those
// that do not fit. A dropped label leaves its tick in place, since draw() gets the ticks
// separately.
std::vector<CAudioWaveformChannelGUIElement::SRulerLabel>
CAudioWaveformChannelGUIElement::getTimeRulerLabels(const T2DRect<Float64>& rect) const
{
    const Float64 x = rect.mOrigin.mX, y = rect.mOrigin.mY, w = rect.mSize.mWidth, h = rect.mSize.mHeight;
    std::vector<SRulerLabel> labels;
    if (mDisplayedDuration.getSecondCount() <= 0)
        return labels;
    // Labels stand ten ticks apart: below a second apart the rounded clock formats would print the same
    // second several times, so they keep their hundredths; a format coarser still (timecode frames) labels
    // only the ticks whose text differs from the previous label's.
    UInt32 flags = CAudioDisplaySettings::getTimeInfoFlagsForUnits(mDisplaySettings.mHUnits, false);
    // A step of 0.05 puts labels half a second apart and clears the rounding flag; a step of 0.1
    // puts them a full second apart and keeps it.
    if (10 * getTimeStep(getSecondsPerSevenPoints()) < 1)
        flags &= ~UInt32(CTimeInfo::kFormatRound);
    const Float64 rate = getSampleRate();
    // Starts empty, so a time that formats to an empty text gets no label either.
    std::string previous;
    for (const STimeTick& tick : getTimeTicks(x, w)) {
        if (!tick.mLabelled)
            continue;
        // A time in samples at the source's rate, so that the sample and frame formats have a count to
        // show.
        CString text =
            CTimeInfo(0x10, SInt64(std::llround(tick.mSeconds * rate)), Float32(rate)).getString(flags);
        std::string utf8 = text.getUTF8String();
        if (utf8 == previous)
            continue;
        // Stored before the test for room, so a label that does not fit still counts as the
        // previous one and its text does not turn up at the next labelled tick instead.
        previous = utf8;
        const QRectF& ink = sLaidOut(QString::fromStdString(utf8)).mInk;
        // Right of the tick, the letters' foot one point above the element's bottom edge; a label that
        // would not fit whole beside the level ruler or before the right edge is left out.
        Float64 baselineX = tick.mX + 1, baselineY = std::floor(y + h - 1 - ink.bottom());
        if ((baselineX + ink.left() < x + kLevelRulerWidth) || (baselineX + ink.right() > x + w))
            continue;
        labels.push_back(sPlaceLabel(text, ink, baselineX, baselineY));
    }
    return labels;
}

CColorRegistry* CAudioWaveformChannelGUIElement::getColorRegistry()
{
    return sColorRegistry;
}

// Ownership stays with the caller. Pass null before the registry is destroyed, since elements look
// it up again at each paint.
void CAudioWaveformChannelGUIElement::setColorRegistry(CColorRegistry* registry)
{
    sColorRegistry = registry;
}

// Reads the current set anew at each call, which suits a single colour. draw() needs many and goes
// through CPaintColors instead.
CColor CAudioWaveformChannelGUIElement::getColor(UInt32 colorID)
{
    if (sColorRegistry == nullptr)
        return sClearColor;
    return sColorRegistry->getCurrentColorSet().getColor(kColorGroupID, colorID, sClearColor);
}

// Adds the group and its colour IDs to the registry and writes one variant of the table to each
// set. It also makes this registry the one that every element reads.
void CAudioWaveformChannelGUIElement::registerColors(CColorRegistry& registry, UInt32 sortValue,
                                                     CColorSet& set1, CColorSet& set2, CColorSet& set3)
{
    sColorRegistry = &registry;
    CColorGroup group = registry.addColorGroup(kColorGroupID, sortValue);
    CColorSet* sets[3] = {&set1, &set2, &set3};
    for (const SColorEntry& entry : sColorTable) {
        // Added in table order, which is the order in which the colours are listed.
        group.addColorID(entry.mID);
        for (size_t variant = 0; variant < 3; variant++) {
            const std::array<Float32, 4>& c = entry.mVariants[variant];
            sets[variant]->setColor(kColorGroupID, entry.mID,
                                    CColor(CColor::kModelRGB, c[0], c[1], c[2], c[3]));
        }
    }
}

// Creates three factory sets, fills them through registerColors(), and then gives the element's
// colours to the application's own factory set as well.
void CAudioWaveformChannelGUIElement::addFactoryColorSets(CColorRegistry& registry, UInt32 sortValue)
{
    // Every factory set carries the window background: without it choosing the set would give every
    // window a clear background.
    const CColor windowBackground(CColor::kModelRGB, 0.5656f, 0.5656f, 0.5656f, 1.0f);
    CColorSet sets[3] = {registry.addFactoryColorSet(kFactoryColorSetIDs[0]),
                         registry.addFactoryColorSet(kFactoryColorSetIDs[1]),
                         registry.addFactoryColorSet(kFactoryColorSetIDs[2])};
    for (CColorSet& set : sets)
        set.setColor(CColorRegistry::kWindowColorGroupID, CColorRegistry::kWindowBackgroundColorID,
                     windowBackground);
    registerColors(registry, sortValue, sets[0], sets[1], sets[2]);

    // The application's own factory set shows the first variant; its other groups' colours stay.
    TNArray<CColorSet> factorySets = registry.getColorSets(true);
    for (UInt32 i = 0; i < factorySets.getCount(); i++) {
        CColorSet set = factorySets.getAt(i);
        // The ID is optional, so its presence is tested before it is read. Sets without one, and
        // those with another ID, are passed over.
        if (!set.getFactoryID().hasValue() ||
            (*set.getFactoryID() != CColorRegistry::kApplicationFactoryColorSetID))
            continue;
        // Reads the first variant back from the set just filled, so this has to come after
        // registerColors().
        for (const SColorEntry& entry : sColorTable)
            set.setColor(kColorGroupID, entry.mID, sets[0].getColor(kColorGroupID, entry.mID, sClearColor));
    }
}

namespace {

QColor sQColor(const CColor& color)
{
    return QColor::fromRgbF(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

// The colours of one paint: the current set is taken once (the registry copies it under its lock) and each
// colour converted once, however many lines use it. A later paint sees any change.
class CPaintColors
{
public:
    // Without a registry mSet stays empty, and each lookup then gives the clear colour.
    CPaintColors()
    {
        CColorRegistry* registry = CAudioWaveformChannelGUIElement::getColorRegistry();
        if (registry != nullptr)
            mSet = registry->getCurrentColorSet();
    }
    // The reference points into the vector, and a later call that adds a colour may move it: use
    // it before asking for the next one. One paint uses just a handful of colours, so a linear
    // search does.
    const QColor& operator()(UInt32 colorID)
    {
        for (const auto& [id, color] : mColors)
            if (id == colorID)
                return color;
        mColors.emplace_back(colorID,
                             sQColor(mSet ? mSet->getColor(CAudioWaveformChannelGUIElement::kColorGroupID,
                                                           colorID, sClearColor)
                                          : sClearColor));
        return mColors.back().second;
    }

private:
    std::optional<CColorSet> mSet;
    std::vector<std::pair<UInt32, QColor>> mColors;
};

// Lines of one colour drawn in one call: the rulers and the grid are hundreds of short lines.
void sStrokeLines(QPainter& painter, const QColor& color, const std::vector<QLineF>& lines)
{
    // Returning early also leaves the painter's pen as it was.
    if (lines.empty())
        return;
    painter.setPen(QPen(color, 1.0));
    painter.drawLines(lines.data(), int(lines.size()));
}

// The fade's unit-square curve walked into a painter path.
QPainterPath sCurvePath(const CFade& fade)
{
    // The path stays in the unit square here; draw() stretches it over the fade's span. Curves are
    // passed on as curves, not broken into lines, so they stay smooth at any size.
    QPainterPath path;
    T2DPath<float> curve = fade.getCurvePath();
    // The braces set each callback to null first. The lambdas capture nothing, because they have
    // to convert to plain functions, so the painter path reaches them as the context.
    T2DPath<float>::SCallbacks callbacks{};
    callbacks.mMoveTo = [](void* context, const T2DPath<float>::Point& point) {
        static_cast<QPainterPath*>(context)->moveTo(point.mX, point.mY);
    };
    callbacks.mLineTo = [](void* context, const T2DPath<float>::Point& point) {
        static_cast<QPainterPath*>(context)->lineTo(point.mX, point.mY);
    };
    callbacks.mQuadCurveTo = [](void* context, const T2DPath<float>::Point& control,
                                const T2DPath<float>::Point& end) {
        static_cast<QPainterPath*>(context)->quadTo(control.mX, control.mY, end.mX, end.mY);
    };
    callbacks.mCurveTo = [](void* context, const T2DPath<float>::Point& control1,
                            const T2DPath<float>::Point& control2, const T2DPath<float>::Point& end) {
        static_cast<QPainterPath*>(context)->cubicTo(control1.mX, control1.mY, control2.mX, control2.mY,
                                                     end.mX, end.mY);
    };
    // The callbacks have to be in place before iterate() walks the curve and calls them.
    curve.setCallbacks(callbacks, &path);
    curve.iterate(0);
    return path;
}

} // namespace

// Paints from back to front: the rulers and grid, the waveform with its transparent background,
// the fades, loops, markers and regions, then the selection, the play head and the shading.
// hitTest() depends on the order of the items. The method is const but fills the cached mImage
// when it is null.
void CAudioWaveformChannelGUIElement::draw(QPainter& painter, const T2DRect<Float64>& rect) const
{
    const Float64 x = rect.mOrigin.mX, y = rect.mOrigin.mY, w = rect.mSize.mWidth, h = rect.mSize.mHeight;
    const QFont& font = sLabelFont();
    const bool showsTime = mDisplayedDuration.getSecondCount() > 0;
    CPaintColors sColorOf;
    painter.save();
    painter.setFont(font);
    // With antialiasing, a one-point line is sharp only if its centre lies half a point off the
    // grid, hence the many halves in the coordinates below.
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Level ruler.
    std::vector<SLevelLine> lines = getLevelLines(y, h - kTimeRulerHeight, mVerticalScale);
    std::vector<QLineF> legendLines, gridLines;
    painter.setPen(sColorOf('Lege'));
    for (const SRulerLabel& label : getLevelRulerLabels(rect))
        sDrawLaidOut(painter, sLaidOut(QString::fromStdString(label.mText.getUTF8String())),
                     label.mBaseline.mX, label.mBaseline.mY);
    for (const SLevelLine& line : lines) {
        // The tick starts one point after the column where the level labels end.
        legendLines.emplace_back(x + 41, line.mY, x + 44, line.mY);
        // Without a displayed duration there is no grid at all, neither here nor from the time
        // ruler.
        if (showsTime)
            gridLines.emplace_back(x + 44, line.mY, x + w, line.mY);
    }
    legendLines.emplace_back(x + 44, y + h - 9.5, x + w, y + h - 9.5);
    // The grid goes first, so the ruler lines lie on top where the two meet.
    sStrokeLines(painter, sColorOf('Grid'), gridLines);
    sStrokeLines(painter, sColorOf('Lege'), legendLines);

    // Time ruler.
    if (showsTime) {
        painter.save();
        // Cuts off the ticks that getTimeTicks() returns for times before the left edge, which
        // would otherwise run through the level ruler.
        painter.setClipRect(QRectF(x + 44, y, w - 44, h));
        legendLines.clear();
        gridLines.clear();
        painter.setPen(sColorOf('Lege'));
        for (const SRulerLabel& label : getTimeRulerLabels(rect))
            sDrawLaidOut(painter, sLaidOut(QString::fromStdString(label.mText.getUTF8String())),
                         label.mBaseline.mX, label.mBaseline.mY);
        for (const STimeTick& tick : getTimeTicks(x, w)) {
            // Labelled ticks alone get a mark under the waveform, three points long. Each tick,
            // labelled or not, gets a grid line.
            if (tick.mLabelled && (tick.mX + 1 >= x + kLevelRulerWidth))
                legendLines.emplace_back(tick.mX + 0.5, y + h - 9, tick.mX + 0.5, y + h - 6);
            if (tick.mX + 0.5 >= 0)
                gridLines.emplace_back(tick.mX + 0.5, y, tick.mX + 0.5, y + h - 10);
        }
        legendLines.emplace_back(x + 44.5, y, x + 44.5, y + h - 9);
        sStrokeLines(painter, sColorOf('Grid'), gridLines);
        sStrokeLines(painter, sColorOf('Lege'), legendLines);
        painter.restore();
    }

    // The waveform: the bitmap's rows are already top first, as the painter's are.
    const QRectF waveRect(x + 44, y, w - 44, h - 9);
    // Converted to the painter's own premultiplied format once per rendering of the bitmap: converting its
    // plain RGBA at every paint cost more than all the rulers and overlays together.
    if (mImage.isNull()) {
        // The first QImage merely wraps the bitmap's memory. The conversion to another format
        // makes a copy of its own, so the cached image does not depend on the bitmap living on.
        S2DSizeSInt32 size = mBitmap->getSize();
        mImage = QImage(static_cast<const uchar*>(mBitmap->getPixels().getBytePtr()), size.mWidth,
                        size.mHeight, mBitmap->getRowBytes(), QImage::Format_RGBA8888)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // The bitmap may have more pixels than the rectangle has points, as its size includes the
    // backing scale; the painter fits it.
    painter.drawImage(waveRect, mImage);

    painter.save();
    painter.setClipRect(waveRect);
    const Float64 top = waveRect.top(), bottom = waveRect.bottom();
    // Paints one item as a name tab 13 points high with a body reaching down to the bottom. The
    // tab's rectangle has to match the one hitTest() uses.
    auto drawItem = [&](const CString& name, const CTimeInfo& start, const CTimeInfo& duration, UInt32 fill,
                        UInt32 line, UInt32 nameColor) {
        SItemSpan span = getItemSpan(start, duration, true);
        const SLaidOutText& laidOutName = sLaidOut(QString::fromStdString(name.getUTF8String()));
        Float64 nameWidth = laidOutName.mAdvance;
        // An item whose body has left the view may still show its tab. With the left edge at 44, a
        // body from 10 to 30 is gone, but a name 40 wide reaches to 55, so the item is painted.
        if ((span.mX > waveRect.right()) ||
            ((span.mX + span.mWidth < waveRect.left()) && (waveRect.left() > span.mX + nameWidth + 5)))
            return;
        QRectF tab(span.mX + 0.5, top + 0.5, std::max(span.mWidth - 1, nameWidth + 5), 13);
        QLinearGradient gradient(tab.topLeft(), tab.bottomLeft());
        gradient.setColorAt(0, sColorOf(line));
        gradient.setColorAt(1, sColorOf(fill));
        // The fill is drawn in by half the pen's width, so a translucent fill does not show under
        // the outline. The body is treated the same way.
        painter.fillRect(tab.adjusted(0.5, 0.5, -0.5, -0.5), gradient);
        painter.setPen(QPen(sColorOf(line), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(tab);
        painter.setPen(sColorOf(nameColor));
        // The name's capitals centred in the 13-point tab.
        sDrawLaidOut(painter, laidOutName, span.mX + 2.5, std::round(top + 7 + sLabelCapHeight() / 2));
        QRectF body(span.mX + 0.5, top + 13.5, span.mWidth - 1, bottom - top - 14);
        painter.fillRect(body.adjusted(0.5, 0.5, -0.5, -0.5), sColorOf(fill));
        painter.setPen(QPen(sColorOf(line), 1));
        // A span one wide, as a marker has, leaves a body of width 0, which is drawn as a single
        // vertical line.
        if (body.width() <= 0)
            painter.drawLine(body.topLeft(), body.bottomLeft());
        else
            painter.drawRect(body);
    };
    if (mDisplaySettings.mDisplayFades)
        for (UInt32 i = 0; i < mMetadata.mFades.getCount(); i++) {
            const CFade& fade = *mMetadata.mFades.getAt(i);
            if (!showsFade(fade))
                continue;
            SItemSpan span = getItemSpan(fade.mStartTime, fade.mDuration, true);
            // Narrower spans are left without a curve: the transform below scales by the width
            // less 2, which would be zero or negative.
            if ((samplesOf(fade.mDuration) >= 2) && (span.mWidth > 2)) {
                // Maps the unit square to the inside of the body: (0, 0) goes to span.mX + 1 and
                // top + 14, and (1, 1) to one point short of the span's right edge and of the
                // bottom.
                QTransform transform(span.mWidth - 2, 0, 0, waveRect.height() - 15, span.mX + 1, top + 14);
                painter.setPen(QPen(sColorOf('FadL'), 1.5));
                painter.setBrush(Qt::NoBrush);
                // The path is transformed, not the painter, so the pen keeps its width of 1.5 in
                // both directions. The curve is painted before the item, whose translucent fill
                // then covers it.
                painter.drawPath(transform.map(sCurvePath(fade)));
            }
            drawItem(CString(fade.isFadeIn() ? "Fade In" : "Fade Out"), fade.mStartTime, fade.mDuration,
                     'Fade', 'FadL', 'FadN');
        }
    if (mDisplaySettings.mDisplayLoops)
        for (UInt32 i = 0; i < mMetadata.mLoops.getCount(); i++) {
            const CLoop& loop = *mMetadata.mLoops.getAt(i);
            drawItem(loop.mName, loop.mStartTime, loop.mDuration, 'Loop', 'LooL', 'LooN');
        }
    if (mDisplaySettings.mDisplayMarkers)
        for (UInt32 i = 0; i < mMetadata.mMarkers.getCount(); i++) {
            const CMarker& marker = *mMetadata.mMarkers.getAt(i);
            // The same colour for fill and line makes the marker's tab plain instead of shaded.
            drawItem(marker.mName, marker.mTime, CTimeInfo(), 'Mark', 'Mark', 'MarN');
        }
    if (mDisplaySettings.mDisplayRegions)
        for (UInt32 i = 0; i < mMetadata.mRegions.getCount(); i++) {
            const CRegion& region = *mMetadata.mRegions.getAt(i);
            drawItem(region.mName, region.mStartTime, region.mDuration, 'Regn', 'RegL', 'RegN');
        }

    // Selection, play head and the shading outside the view window.
    const CAudioDisplaySettings& settings = mDisplaySettings;
    // The same channel test as showsFade(), on the selection's own bitmap: the picture of all
    // channels shows any selection, a single channel just its own.
    if ((settings.mSelectionDuration.getSecondCount() > 0) &&
        ((mChannel < 0) ||
         ((mChannel < 64) && (((settings.mSelectionChannelBitmap >> mChannel) & 1) != 0)))) {
        // Not centred, unlike the items: the selection, the play head and the shading share the
        // uncentred mapping, so their edges meet exactly at the same sample.
        SItemSpan span = getItemSpan(settings.mSelectionStartTime, settings.mSelectionDuration, false);
        painter.fillRect(QRectF(span.mX, top, span.mWidth, waveRect.height()), sColorOf('Sele'));
    }
    // A position before the displayed range lies left of the waveform, where the clip hides it.
    painter.fillRect(
        QRectF(x + getXForSample(samplesOf(settings.mPlayHeadCurrentTime)), top, 1, waveRect.height()),
        sColorOf('Play'));
    if (((mFlags & kFlagShadeOutsideViewWindow) != 0) &&
        (settings.mViewWindowDuration.getSecondCount() > 0)) {
        UInt64 windowStart = samplesOf(settings.mViewWindowStartTime);
        // Negative when the window begins before the displayed range, and then nothing on the left
        // is shaded.
        Float64 leftWidth = mBitmap->getPixelOfSample(windowStart, false);
        if (leftWidth > 0)
            painter.fillRect(QRectF(waveRect.left(), top, leftWidth, waveRect.height()), sColorOf('View'));
        Float64 end =
            x + 44 + mBitmap->getPixelOfSample(windowStart + samplesOf(settings.mViewWindowDuration), false);
        // A window narrower than a pixel would let the two shaded parts touch and vanish between
        // them; this leaves a gap one point wide.
        if (end == waveRect.left() + leftWidth)
            end += 1;
        if (waveRect.right() - end > 0)
            painter.fillRect(QRectF(end, top, waveRect.right() - end, waveRect.height()), sColorOf('View'));
    }
    // Two saves are still open: this ends the waveform's clip, and the next gives the caller back
    // the font, pen and render hints it had.
    painter.restore();
    painter.restore();
}
