// One audio channel (or the mix of all channels) drawn as a framed waveform with a level ruler on the
// left, a time ruler underneath and overlays for the fades, loops, markers and regions of the file, the
// selection, the play head and the view window. It owns no widget: the overview view creates it, hands it
// a painter and a rectangle, and forwards pointer positions to its hit test and sample lookup.
//
// The waveform is rendered once into a CAudioWaveformBitmap and only copied at each paint; it is rendered
// again only when the size, the displayed range, the vertical scale or colour 'Wave' changes. Every other
// colour is looked up in the registry's current set at every paint. Element coordinates have their origin
// at the top left, y downward; the waveform rect starts at x 44 and leaves 9 points for the time ruler.
//
// Display settings, metadata and the source are not owned and must outlive the element. Main thread only.
#pragma once

#include "library/CAudioDisplaySettings.h"
#include "toolbox/CColor.h"
#include "toolbox/CString.h"
#include "toolbox/Geometry.h"

#include <QImage>

#include <memory>
#include <vector>

class CAudioTrackMediaInfo;
class CAudioWaveformBitmap;
class CColorRegistry;
class CColorSet;
class CEditMediaFile;
class CFade;
class CLoop;
class CMarker;
class CMediaFileMetadata;
class CRegion;
class CString;
class QPainter;

class CAudioWaveformChannelGUIElement
{
public:
    // Parts answered by hitTest.
    enum HitPart : UInt32 {
        kHitNothing = 0,
        kHitNameTab = 1,
        kHitStartEdge = 2,
        kHitEndEdge = 3,
    };

    // Level ruler units of the display settings.
    enum LevelUnits : UInt32 {
        kLevelUnitsDecibels = 0,
        kLevelUnitsPercent = 1,
        kLevelUnitsFraction = 2,
    };

    static constexpr UInt32 kColorGroupID = 'PAEW';
    static constexpr SInt32 kLevelRulerWidth = 44;
    static constexpr SInt32 kTimeRulerHeight = 9;
    static constexpr Float64 kSnapDistance = 4.0;
    // Flag bit 0: shade the parts outside the view window.
    static constexpr SInt32 kFlagShadeOutsideViewWindow = 1;

    CAudioWaveformChannelGUIElement(CAudioTrackMediaInfo& track, CAudioDisplaySettings& displaySettings,
                                    CMediaFileMetadata& metadata, SInt32 flags, const S2DSizeSInt32& size,
                                    Float64 backingScale);
    // Channel −1 shows the mean of all channels.
    CAudioWaveformChannelGUIElement(CEditMediaFile& editFile, CAudioDisplaySettings& displaySettings,
                                    CMediaFileMetadata& metadata, SInt32 channel, SInt32 flags,
                                    const S2DSizeSInt32& size, Float64 backingScale);
    ~CAudioWaveformChannelGUIElement();
    CAudioWaveformChannelGUIElement(const CAudioWaveformChannelGUIElement&) = delete;
    CAudioWaveformChannelGUIElement& operator=(const CAudioWaveformChannelGUIElement&) = delete;

    // Waveform size plus the rulers.
    T2DSize<Float64> getSize() const;
    void resizeBy(Float64 dw, Float64 dh);

    void setDisplayRange(const CTimeInfo& start, const CTimeInfo& duration);
    void samplesAdded(const CTimeInfo& addedStart, const CTimeInfo& addedDuration, const CTimeInfo& start,
                      const CTimeInfo& duration);
    void samplesRemoved(const CTimeInfo& removedStart, const CTimeInfo& removedDuration,
                        const CTimeInfo& start, const CTimeInfo& duration);
    void samplesChanged(const CTimeInfo& start, const CTimeInfo& duration);
    void setVerticalScale(Float32 scale);
    void rebuildBitmap();

    SInt32 getChannel() const { return mChannel; }
    T2DRect<Float64> getWaveformRect() const { return mWaveformRect; }
    Float32 getSampleRate() const;
    const CAudioWaveformBitmap& getBitmap() const { return *mBitmap; }
    const CTimeInfo& getDisplayedDuration() const { return mDisplayedDuration; }

    Float32 getXForSample(UInt64 sample) const;
    // The excluded items (the one being dragged) are not snapped to; each may be null.
    UInt64 getSampleAtX(bool snap, const CFade* excludedFade, const CLoop* excludedLoop,
                        const CMarker* excludedMarker, const CRegion* excludedRegion, Float64 x) const;
    // Each out pointer may be null; the given ones are cleared, and the hit item's is set.
    HitPart hitTest(Float64 x, Float64 y, CFade** fade, CLoop** loop, CMarker** marker,
                    CRegion** region) const;

    // Paints everything into the rectangle of an unflipped (y-down) painter.
    void draw(QPainter& painter, const T2DRect<Float64>& rect) const;

    // The colour registry's change announcement: only 'PAEW'/'Wave' rebuilds the bitmap.
    void colorChanged(UInt32 groupID, UInt32 colorID);

    // Ruler and layout arithmetic, shared with painting and open to tests.
    struct SLevelLine
    {
        Float64 mY;
        Float32 mValue;
    };
    static UInt32 getLevelLineCount(Float64 waveformHeight);
    static std::vector<SLevelLine> getLevelLines(Float64 top, Float64 waveformHeight, Float32 verticalScale);
    static CString getLevelLabel(UInt32 units, Float32 value);
    // Seconds between time ruler ticks for K seconds per 7 points.
    static Float64 getTimeStep(Float64 secondsPerSevenPoints);
    struct STimeTick
    {
        Float64 mX;
        Float64 mSeconds;
        bool mLabelled;
    };
    // The ticks of the time ruler for an element drawn at left edge x and width w.
    std::vector<STimeTick> getTimeTicks(Float64 x, Float64 w) const;
    // Seconds per 7 points of the waveform width.
    Float64 getSecondsPerSevenPoints() const;

    // A ruler label as a paint draws it: its text, the start of its baseline and the rectangle its letters
    // cover. Every label lies whole inside the element's rectangle, and no two time labels read alike.
    struct SRulerLabel
    {
        CString mText;
        T2DPoint<Float64> mBaseline;
        T2DRect<Float64> mInk;
    };
    std::vector<SRulerLabel> getLevelRulerLabels(const T2DRect<Float64>& rect) const;
    std::vector<SRulerLabel> getTimeRulerLabels(const T2DRect<Float64>& rect) const;

    struct SItemSpan
    {
        Float64 mX;
        Float64 mWidth;
    };
    SItemSpan getItemSpan(const CTimeInfo& start, const CTimeInfo& duration, bool centred) const;
    // Width of a name with the label font; measured once per font and text.
    static Float64 getNameWidth(const CString& name);

    // Adds group 'PAEW' with the colour IDs in table order and stores each colour's three variants in the
    // three sets; keeps the registry for every element.
    static void registerColors(CColorRegistry& registry, UInt32 sortValue, CColorSet& set1, CColorSet& set2,
                               CColorSet& set3);
    // The factory sets 'Pre1', 'Pre2' and 'Pre3' with the three variants (each with the window background
    // too, so that choosing one keeps windows grey), and variant 1 in the application's set 'Pres'.
    static void addFactoryColorSets(CColorRegistry& registry, UInt32 sortValue);
    static CColorRegistry* getColorRegistry();
    // The registry must outlive every element and paint that uses it; null forgets it (colours read clear).
    static void setColorRegistry(CColorRegistry* registry);
    // The current colour of the group, clear when missing.
    static CColor getColor(UInt32 colorID);
    static constexpr UInt32 kFactoryColorSetIDs[3] = {'Pre1', 'Pre2', 'Pre3'};

private:
    void construct(const S2DSizeSInt32& size);
    UInt64 samplesOf(const CTimeInfo& time) const;
    bool showsFade(const CFade& fade) const;

    std::unique_ptr<CAudioWaveformBitmap> mBitmap;
    // The bitmap in the painter's format, made at the first paint after each rendering of the bitmap.
    mutable QImage mImage;
    Float64 mBackingScale;
    CAudioDisplaySettings& mDisplaySettings;
    CAudioTrackMediaInfo* mTrack = nullptr;
    T2DRect<Float64> mWaveformRect{};
    CEditMediaFile* mEditFile = nullptr;
    CMediaFileMetadata& mMetadata;
    CTimeInfo mDisplayedDuration;
    Float32 mVerticalScale = 1.0f;
    SInt32 mChannel = -1;
    SInt32 mFlags = 0;
};
