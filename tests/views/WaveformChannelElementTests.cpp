/*
 * Checks the layout, rulers, hit-testing, snapping and colours of the waveform element through the
 * values it computes, reading bitmap bytes only in the last test. A fixture supplies an element
 * over a track with a synthetic overview, while the fade and zero-crossing tests use an edit file
 * with real samples. Items and settings are often changed after the element exists, and the next
 * call takes them into account because the element works from those same objects. Expected
 * positions build on two fixed margins: 44 points for the level ruler on the left and 9 for the
 * time ruler below.
 */
#include "../media/editable/EditMediaFileTestSupport.h"
#include "WaveformElementTestSupport.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "toolbox/CColorRegistry.h"
#include "views/CAudioWaveformBitmap.h"
#include "views/CAudioWaveformChannelGUIElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using waveformelementtest::SForgetRegistry;

using Element = CAudioWaveformChannelGUIElement;

constexpr Float32 kRate = 48000;

// Times given as whole sample counts let the tests expect exact sample numbers, without rounding
// from seconds.
CTimeInfo sSampleTime(SInt64 count)
{
    return CTimeInfo(0x10, count, kRate);
}

// A track of the given seconds with a full-scale overview, shown whole in an element whose waveform is
// the given width and 80 points high.
struct STrackElementFixture
{
    // The track gets its sample rate, overview and duration before the element is built on it, and
    // the range is set last so that the whole track is shown.
    explicit STrackElementFixture(UInt32 seconds, SInt32 waveformWidth) : mInfo(nullptr)
    {
        mTrack = mInfo.addAudioTrackMediaInfo();
        mTrack->setChannelMap(2);
        mTrack->setSampleRate(kRate);
        CAudioWaveformOverview overview(CDictionaryX(), 256);
        // Each block covers 256 samples, so 10 s make 1875 blocks. The division rounds down, and
        // an odd number of seconds leaves the last half block out.
        for (UInt64 block = 0; block < UInt64(seconds) * UInt64(kRate) / 256; block++)
            overview.addFloatExtremes(256, -0.5f, 0.5f, false);
        mTrack->setAudioWaveformOverview(overview);
        // The cast selects the base class's getDuration, whose result can be assigned to.
        static_cast<CMediaInfo*>(mTrack)->getDuration() = sSampleTime(SInt64(seconds) * SInt64(kRate));
        // The height of 89 is 80 points of waveform plus 9 for the time ruler, and the added 44 is
        // the level ruler, so waveformWidth is the width of the waveform alone.
        mElement = std::make_unique<Element>(*mTrack, mSettings, mMetadata, 0,
                                             S2DSizeSInt32{waveformWidth + 44, 89}, 1.0);
        mElement->setDisplayRange(sSampleTime(0), sSampleTime(SInt64(seconds) * SInt64(kRate)));
    }

    // The region is added to the metadata the element already refers to, so it counts from the
    // next call on. The returned pointer lets a test alter the times afterwards or compare it with
    // a hit.
    CRegion* addRegion(const char* name, Float32 start, Float32 duration)
    {
        CRegion* region = new CRegion;
        region->mName = CString(name);
        region->mStartTime = CTimeInfo(start);
        region->mDuration = CTimeInfo(duration);
        mMetadata.mRegions.add(region);
        return region;
    }

    CMarker* addMarker(const char* name, const CTimeInfo& time)
    {
        CMarker* marker = new CMarker;
        marker->mName = CString(name);
        marker->mTime = time;
        mMetadata.mMarkers.add(marker);
        return marker;
    }

    CFileMediaInfo mInfo;
    CAudioTrackMediaInfo* mTrack;
    CAudioDisplaySettings mSettings;
    CMediaFileMetadata mMetadata;
    // Declared last so that it is destroyed first, while the track, settings and metadata it was
    // built on still exist.
    std::unique_ptr<Element> mElement;
};

} // namespace

TEST(WaveformChannelElement, LayoutLeavesRoomForBothRulersAndResizingKeepsTheRange)
{
    STrackElementFixture fixture(10, 256);
    Element& element = *fixture.mElement;
    EXPECT_EQ(element.getWaveformRect(), (T2DRect<Float64>{{44, 0}, {256, 80}}));
    EXPECT_EQ(element.getSize(), (T2DSize<Float64>{300, 89}));
    EXPECT_EQ(element.getBitmap().getSize(), (S2DSizeSInt32{256, 80}));
    element.setDisplayRange(sSampleTime(1000), sSampleTime(20000));
    // The rulers keep their size, so the whole growth goes to the bitmap: 256 + 10 wide and 80 +
    // 20 high. The range keeps its 20000 samples, now spread over 266 points.
    element.resizeBy(10, 20);
    EXPECT_EQ(element.getSize(), (T2DSize<Float64>{310, 109}));
    EXPECT_EQ(element.getBitmap().getSize(), (S2DSizeSInt32{266, 100}));
    EXPECT_EQ(element.getBitmap().getFirstDisplaySample(), 1000u);
    EXPECT_EQ(element.getBitmap().getDisplaySampleCount(), 20000u);
}

TEST(WaveformChannelElement, LevelRulerLinesAndLabels)
{
    struct SLineCase
    {
        Float64 mElementHeight;
        UInt32 mLines;
    };
    // Less the 9-point time ruler, the waveform heights are 31, 71, 111 and 1. The counts are odd,
    // which puts a line on zero in the middle, and even a one-point waveform still gets a top, a
    // middle and a bottom line.
    for (SLineCase testCase : {SLineCase{40, 3}, SLineCase{80, 5}, SLineCase{120, 7}, SLineCase{10, 3}})
        EXPECT_EQ(Element::getLevelLineCount(testCase.mElementHeight - 9), testCase.mLines)
            << testCase.mElementHeight;

    // Top +1/scale, middle 0, bottom −1/scale, lines spread over the height less one.
    std::vector<Element::SLevelLine> lines = Element::getLevelLines(1, 71, 2.0f);
    ASSERT_EQ(lines.size(), 5u);
    // Five lines over 70 points stand 17.5 apart: 1.5, 19, 36.5, 54 and 71.5. At scale 2 the edges
    // stand for ±0.5.
    EXPECT_DOUBLE_EQ(lines[0].mY, 1.5);
    EXPECT_DOUBLE_EQ(lines[4].mY, 71.5);
    EXPECT_FLOAT_EQ(lines[0].mValue, 0.5f);
    EXPECT_FLOAT_EQ(lines[2].mValue, 0.0f);
    EXPECT_FLOAT_EQ(lines[4].mValue, -0.5f);

    struct SLabelCase
    {
        UInt32 mUnits;
        Float32 mValue;
        const char* mText;
    };
    // Unit 0 takes the magnitude in decibels, so −1 reads 0.0dB, 0.5 gives 20·log10(0.5) ≈ −6.0
    // and zero has its own text. Unit 1 is an unsigned percentage padded to three characters, unit
    // 2 keeps the sign with two decimals, and an unknown unit gives an empty label.
    for (SLabelCase testCase :
         {SLabelCase{0, 0.0f, "-∞dB"}, SLabelCase{0, -1.0f, "0.0dB"}, SLabelCase{0, 0.5f, "-6.0dB"},
          SLabelCase{1, -0.5f, " 50%"}, SLabelCase{1, 1.0f, "100%"}, SLabelCase{1, 0.0f, "  0%"},
          SLabelCase{2, -0.5f, "-0.50"}, SLabelCase{2, 0.25f, "0.25"}, SLabelCase{2, 0.0f, "0.00"},
          SLabelCase{3, 0.5f, ""}})
        EXPECT_EQ(Element::getLevelLabel(testCase.mUnits, testCase.mValue).getUTF8String(), testCase.mText)
            << testCase.mUnits << " " << testCase.mValue;
}

TEST(WaveformChannelElement, TimeRulerStepsAndLabels)
{
    struct SStepCase
    {
        Float64 mK;
        Float64 mStep;
    };
    // The step is strictly greater than K, the seconds that seven points cover, so ticks stand
    // more than seven points apart: K 60 moves on to 120 and K 300 to 600. From 600 upwards no
    // larger step follows, so K 5000 also gets 600.
    for (SStepCase testCase :
         {SStepCase{0.0, 0.001}, SStepCase{0.001, 0.002}, SStepCase{0.6, 1}, SStepCase{60, 120},
          SStepCase{299, 300}, SStepCase{300, 600}, SStepCase{5000, 600}})
        EXPECT_DOUBLE_EQ(Element::getTimeStep(testCase.mK), testCase.mStep) << testCase.mK;

    // 600 s across 70 points: K 60, step 120 s.
    STrackElementFixture narrow(600, 70);
    EXPECT_NEAR(narrow.mElement->getSecondsPerSevenPoints(), 60.0, 1e-6);
    std::vector<Element::STimeTick> ticks = narrow.mElement->getTimeTicks(0, 114);
    // The ticks fall at 0, 120, 240, 360 and 480 s, 14 points apart; the end of the range at 600 s
    // gets none.
    ASSERT_EQ(ticks.size(), 5u);
    EXPECT_DOUBLE_EQ(ticks[1].mSeconds, 120);

    // Across 7000 points: K 0.6, a tick every second, labels every tenth tick from the first.
    STrackElementFixture wide(600, 7000);
    EXPECT_NEAR(wide.mElement->getSecondsPerSevenPoints(), 0.6, 1e-6);
    ticks = wide.mElement->getTimeTicks(0, 7044);
    ASSERT_EQ(ticks.size(), 600u);
    for (size_t i = 0; i < ticks.size(); i++) {
        EXPECT_EQ(ticks[i].mLabelled, i % 10 == 0) << i;
        EXPECT_DOUBLE_EQ(ticks[i].mSeconds, Float64(i));
    }
    // One second is 7000 / 600 ≈ 11.67 points, so the tenth lies at 116.67, and the tick takes the
    // whole point 116.
    EXPECT_DOUBLE_EQ(ticks[10].mX, 44 + 116);

    // Nothing shown: no ticks (and no grid).
    wide.mElement->setDisplayRange(sSampleTime(0), sSampleTime(0));
    EXPECT_TRUE(wide.mElement->getTimeTicks(0, 7044).empty());
}

TEST(WaveformChannelElement, RulerLabelsReadTheirOwnTimeAndLieWholeInsideTheElement)
{
    // Labels stand ten ticks apart; where that is less than a second (or less than a frame) a format of
    // whole seconds (frames) would print one text under several ticks.
    struct SCase
    {
        Float64 mSeconds;
        SInt32 mWidth;
        SInt32 mHeight;
        UInt32 mHUnits;
        UInt32 mVUnits;
        std::vector<std::string> mFirstLabels;
    };
    // The first case shows how the labels arise: 2 s across 560 points make K 0.025 and a step of
    // 0.05 s, so labels ten ticks apart are 0.5 s apart and need decimals.
    const SCase cases[] = {
        {2,
         560,
         160,
         CAudioDisplaySettings::kTimeUnitsClock,
         0,
         {"0:00:00.00", "0:00:00.50", "0:00:01.00", "0:00:01.50"}},
        {2, 560, 89, CAudioDisplaySettings::kTimeUnitsCompact, 1, {"0h00m00.00s", "0h00m00.50s"}},
        {0.05, 600, 49, CAudioDisplaySettings::kTimeUnitsClock, 2, {"0:00:00.00", "0:00:00.01"}},
        // Labels 0.02 s apart, frames 0.042 s long: each frame's text once.
        {0.1, 600, 209, CAudioDisplaySettings::kTimeUnitsTimecode24, 0, {"00:00:00:00", "00:00:00:01"}},
        {600, 7000, 89, CAudioDisplaySettings::kTimeUnitsClock, 0, {"0:00:00", "0:00:10", "0:00:20"}},
        {600, 7000, 89, CAudioDisplaySettings::kTimeUnitsSamples, 1, {"0", "480000"}},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.mSeconds << " s across " << testCase.mWidth << ", units "
                                        << testCase.mHUnits << "/" << testCase.mVUnits);
        CFileMediaInfo info(nullptr);
        CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
        track->setChannelMap(1);
        track->setSampleRate(kRate);
        const SInt64 samples = SInt64(testCase.mSeconds * kRate);
        CAudioWaveformOverview overview(CDictionaryX(), 256);
        // The extra block covers the remainder: 0.05 s is 2400 samples, which fill nine blocks of
        // 256 and part of a tenth.
        for (SInt64 block = 0; block < samples / 256 + 1; block++)
            overview.addFloatExtremes(256, -0.5f, 0.5f, false);
        track->setAudioWaveformOverview(overview);
        static_cast<CMediaInfo*>(track)->getDuration() = sSampleTime(samples);
        CAudioDisplaySettings settings;
        settings.mHUnits = testCase.mHUnits;
        settings.mVUnits = testCase.mVUnits;
        CMediaFileMetadata metadata;
        Element element(*track, settings, metadata, 0, S2DSizeSInt32{testCase.mWidth + 44, testCase.mHeight},
                        1.0);
        element.setDisplayRange(sSampleTime(0), sSampleTime(samples));
        // Drawn one point down, as the overview view draws it.
        const T2DRect<Float64> bounds{{0, 1}, element.getSize()};
        // The ink is the label's drawn area in the same coordinates as the bounds, so the shift by
        // one point counts. A label with no width fails too, since otherwise an empty one would
        // pass as lying inside.
        auto inside = [&](const Element::SRulerLabel& label) {
            const T2DRect<Float64>& ink = label.mInk;
            return (ink.mSize.mWidth > 0) && (ink.mOrigin.mX >= bounds.mOrigin.mX) &&
                   (ink.mOrigin.mY >= bounds.mOrigin.mY) &&
                   (ink.mOrigin.mX + ink.mSize.mWidth <= bounds.mOrigin.mX + bounds.mSize.mWidth) &&
                   (ink.mOrigin.mY + ink.mSize.mHeight <= bounds.mOrigin.mY + bounds.mSize.mHeight);
        };

        std::vector<Element::SRulerLabel> timeLabels = element.getTimeRulerLabels(bounds);
        std::string all;
        for (const Element::SRulerLabel& label : timeLabels)
            all += label.mText.getUTF8String() + " ";
        // An assertion rather than an expectation, because the loop below indexes timeLabels by
        // the number of expected texts.
        ASSERT_GE(timeLabels.size(), testCase.mFirstLabels.size()) << all;
        for (size_t i = 0; i < testCase.mFirstLabels.size(); i++)
            EXPECT_EQ(timeLabels[i].mText.getUTF8String(), testCase.mFirstLabels[i]) << i;
        std::set<std::string> texts;
        for (const Element::SRulerLabel& label : timeLabels) {
            // The set refuses a text it already holds, so this fails if two ticks carry the same
            // label anywhere along the ruler, not just side by side.
            EXPECT_TRUE(texts.insert(label.mText.getUTF8String()).second) << label.mText.getUTF8String();
            EXPECT_TRUE(inside(label)) << label.mText.getUTF8String();
            // Under the waveform, clear of the level ruler, and each right of the one before.
            EXPECT_GE(label.mInk.mOrigin.mY, bounds.mOrigin.mY + bounds.mSize.mHeight - 9);
            EXPECT_GE(label.mInk.mOrigin.mX, bounds.mOrigin.mX + 44);
        }
        for (size_t i = 1; i < timeLabels.size(); i++)
            EXPECT_GT(timeLabels[i].mInk.mOrigin.mX,
                      timeLabels[i - 1].mInk.mOrigin.mX + timeLabels[i - 1].mInk.mSize.mWidth);

        std::vector<Element::SRulerLabel> levelLabels = element.getLevelRulerLabels(bounds);
        // Each level line must have its label, at every height in the table: a 49-point element
        // leaves 40 points of waveform, a 209-point one 200.
        ASSERT_EQ(levelLabels.size(), Element::getLevelLineCount(testCase.mHeight - 9));
        for (const Element::SRulerLabel& label : levelLabels) {
            EXPECT_TRUE(inside(label)) << label.mText.getUTF8String();
            // Left of the ruler's ticks.
            EXPECT_LE(label.mInk.mOrigin.mX + label.mInk.mSize.mWidth, bounds.mOrigin.mX + 41)
                << label.mText.getUTF8String();
        }
        // Labels run from top to bottom and may touch but not overlap, whereas the time labels
        // above need a gap between them.
        for (size_t i = 1; i < levelLabels.size(); i++)
            EXPECT_GE(levelLabels[i].mInk.mOrigin.mY,
                      levelLabels[i - 1].mInk.mOrigin.mY + levelLabels[i - 1].mInk.mSize.mHeight)
                << levelLabels[i].mText.getUTF8String();
    }
}

TEST(WaveformChannelElement, HitTestsFindEdgesTabsAndTheLaterItem)
{
    // 100 s across 1000 points: 10 points a second.
    STrackElementFixture fixture(100, 1000);
    CRegion* region = fixture.addRegion("Verse", 10, 10);
    CMarker* marker = fixture.addMarker("Cue", CTimeInfo(30.0f));
    CRegion* first = fixture.addRegion("A", 50, 2);
    CRegion* later = fixture.addRegion("B", 51, 2);
    Element& element = *fixture.mElement;
    Element::SItemSpan span = element.getItemSpan(region->mStartTime, region->mDuration, true);
    // Ten seconds lie 100 points into the waveform, at 44 + 100, and the span starts one point to
    // the left of that. The hit cases below are counted from this 143.
    ASSERT_DOUBLE_EQ(span.mX, 143);
    ASSERT_DOUBLE_EQ(span.mWidth, 100);

    struct SCase
    {
        Float64 mX, mY;
        Element::HitPart mPart;
        CRegion* mRegion;
        CMarker* mMarker;
    };
    // The region's edges are at 143 and 243, and a point 2 or 3 away still hits them, but its body
    // at 190 does not. The marker at 343 is hit by its tab and not by its line. A spans 543 to 563
    // and B 553 to 573, so 556 lies in both and goes to B, while 545 lies in A alone. The last two
    // points fall on the level ruler and the time ruler.
    for (SCase testCase : {SCase{143 + 100 + 2, 50, Element::kHitEndEdge, region, nullptr},
                           SCase{143 - 3, 50, Element::kHitStartEdge, region, nullptr},
                           SCase{190, 50, Element::kHitNothing, nullptr, nullptr},
                           SCase{150, 5, Element::kHitNameTab, region, nullptr},
                           SCase{343, 50, Element::kHitNothing, nullptr, nullptr},
                           SCase{345, 5, Element::kHitNameTab, nullptr, marker},
                           SCase{556, 5, Element::kHitNameTab, later, nullptr},
                           SCase{545, 5, Element::kHitNameTab, first, nullptr},
                           SCase{30, 5, Element::kHitNothing, nullptr, nullptr},
                           SCase{150, 85, Element::kHitNothing, nullptr, nullptr}}) {
        // The outputs start out non-null so that the null expectations prove hitTest clears what
        // it did not hit. The fade pointer is just some non-null address and is never
        // dereferenced; the null passed for the second output shows that a caller may leave one
        // out.
        CRegion* hitRegion = region;
        CMarker* hitMarker = marker;
        CFade* hitFade = reinterpret_cast<CFade*>(&testCase);
        EXPECT_EQ(element.hitTest(testCase.mX, testCase.mY, &hitFade, nullptr, &hitMarker, &hitRegion),
                  testCase.mPart)
            << testCase.mX << "," << testCase.mY;
        EXPECT_EQ(hitRegion, testCase.mRegion) << testCase.mX;
        EXPECT_EQ(hitMarker, testCase.mMarker) << testCase.mX;
        EXPECT_EQ(hitFade, nullptr);
    }

    // Hidden kinds are not hit.
    fixture.mSettings.mDisplayRegions = false;
    // The point that hit the region's tab above now finds nothing, with the same element: the
    // display setting is consulted on each call.
    EXPECT_EQ(element.hitTest(150, 5, nullptr, nullptr, nullptr, nullptr), Element::kHitNothing);
}

TEST(WaveformChannelElement, FadesAreHitOnlyOnTheirChannels)
{
    std::unique_ptr<CEditMediaFile> file = makeEditFile(2, kRate);
    recordAt(*file, 0, std::vector<Float32>(2 * 48000, 0.25f));
    CAudioDisplaySettings settings;
    CMediaFileMetadata metadata;
    CFade* fade = new CFade;
    fade->mStartTime = CTimeInfo(0.25f);
    fade->mDuration = CTimeInfo(0.5f);
    // Bit 1 stands for channel 1, counted from zero. An element for channel 0 therefore ignores
    // the fade, while one built with −1 finds it as well.
    fade->mChannelBitmap = 0b10;
    metadata.mFades.add(fade);
    for (auto [channel, hit] : std::vector<std::pair<SInt32, bool>>{{0, false}, {1, true}, {-1, true}}) {
        Element element(*file, settings, metadata, channel, 0, S2DSizeSInt32{144, 89}, 1.0);
        element.setDisplayRange(sSampleTime(0), sSampleTime(48000));
        CFade* hitFade = nullptr;
        // The fade spans points 25 to 75 of the waveform; its end edge lies at 44 + 74.
        EXPECT_EQ(element.hitTest(44 + 74, 50, &hitFade, nullptr, nullptr, nullptr),
                  hit ? Element::kHitEndEdge : Element::kHitNothing)
            << channel;
        EXPECT_EQ(hitFade, hit ? fade : nullptr);
    }
}

TEST(WaveformChannelElement, SnappingPrefersTheNearestEdgeThenTheEarlierKind)
{
    STrackElementFixture fixture(100, 1000);
    Element& element = *fixture.mElement;
    // One point is 100 · 48000 / 1000 = 4800 samples, so the offsets below, written as multiples
    // of 4800, are distances in points.
    const Float64 x = 44 + 102;
    // With the first argument false there is no snapping, and the result is the sample under the
    // point, the reference for everything that follows.
    const UInt64 under = element.getSampleAtX(false, nullptr, nullptr, nullptr, nullptr, x);
    ASSERT_EQ(under, fixture.mElement->getBitmap().getSampleAtPixel(102));

    // A marker 3 points left, a region starting 2 points right: the region start wins.
    CMarker* marker = fixture.addMarker("M", sSampleTime(SInt64(under) - 3 * 4800));
    CRegion* region = fixture.addRegion("R", 0, 0);
    // The zero times passed to addRegion are replaced by whole sample counts, so the snapped
    // result can be compared exactly. The region's end lies 12 points to the right, too far away
    // to interfere.
    region->mStartTime = sSampleTime(SInt64(under) + 2 * 4800);
    region->mDuration = sSampleTime(48000);
    EXPECT_EQ(element.getSampleAtX(true, nullptr, nullptr, nullptr, nullptr, x), under + 2 * 4800);
    // Dragging the region itself: it is not a target, the marker is.
    EXPECT_EQ(element.getSampleAtX(true, nullptr, nullptr, nullptr, region, x), under - 3 * 4800);

    // Equal distances: the fade edge (found first) beats the marker, the marker beats the loop.
    marker->mTime = sSampleTime(SInt64(under) + 4800);
    CFade* fade = new CFade;
    // The fade ends one point left of x, and its start, 11 points away, is out of reach. The
    // region two points to the right is still there but loses to anything at one point.
    fade->mStartTime = sSampleTime(SInt64(under) - 48000 - 4800);
    fade->mDuration = sSampleTime(48000);
    fixture.mMetadata.mFades.add(fade);
    CLoop* loop = new CLoop;
    loop->mStartTime = sSampleTime(SInt64(under) - 4800);
    loop->mDuration = sSampleTime(48000);
    fixture.mMetadata.mLoops.add(loop);
    // The fade's end and the loop's start share this sample, so this line alone does not tell them
    // apart. The next one does: without the fade the marker wins, so the loop cannot have decided
    // here.
    EXPECT_EQ(element.getSampleAtX(true, nullptr, nullptr, nullptr, nullptr, x), under - 4800);
    EXPECT_EQ(element.getSampleAtX(true, fade, nullptr, nullptr, nullptr, x), under + 4800);
    fixture.mSettings.mDisplayMarkers = false;
    EXPECT_EQ(element.getSampleAtX(true, fade, nullptr, nullptr, nullptr, x), under - 4800);

    // Beyond 4 points nothing snaps; a track has no zero crossings to look for.
    fixture.mSettings.mSnapToGrid = false;
    // The fade and the loop are still one point away, so it is the cleared setting that makes the
    // snapping call return the plain sample.
    EXPECT_EQ(element.getSampleAtX(true, nullptr, nullptr, nullptr, nullptr, x), under);
    EXPECT_EQ(element.getSampleAtX(false, nullptr, nullptr, nullptr, nullptr, x), under);
}

TEST(WaveformChannelElement, ZeroCrossingsAreSnappedToOnlyInEditFiles)
{
    // A ramp crossing zero at frame 600 of 1000.
    std::vector<Float32> samples;
    // The values rise from −0.6 to 0.399 and are exactly zero at index 600, which is the only
    // crossing.
    for (int i = 0; i < 1000; i++)
        samples.push_back(Float32(i - 600) / 1000.0f);
    std::unique_ptr<CEditMediaFile> file = makeEditFile(1, kRate);
    recordAt(*file, 0, samples);
    CAudioDisplaySettings settings;
    settings.mSnapToGrid = false;
    settings.mSnapToZeroCrossing = true;
    CMediaFileMetadata metadata;
    Element element(*file, settings, metadata, -1, 0, S2DSizeSInt32{144, 89}, 1.0);
    element.setDisplayRange(sSampleTime(0), sSampleTime(1000));
    // The 1000 samples cover 100 points, ten to a point, so point 50 is near sample 500 and the
    // crossing lies about ten points to the right. With grid snapping off, only the zero crossing
    // can move the result.
    UInt64 under = element.getSampleAtX(false, nullptr, nullptr, nullptr, nullptr, 44 + 50);
    UInt64 snapped = element.getSampleAtX(true, nullptr, nullptr, nullptr, nullptr, 44 + 50);
    EXPECT_NE(under, snapped);
    EXPECT_EQ(snapped, file->findZeroCrossing(under, 0, true, true));
    EXPECT_NEAR(Float64(snapped), 600.0, 10.0);
}

TEST(WaveformChannelElement, ColoursRegisterInTableOrderAndFactorySetsKeepTheWindowBackground)
{
    CColorRegistry registry;
    SForgetRegistry forget;
    registry.addApplicationColors();
    Element::addFactoryColorSets(registry, 40);

    TNArray<CColorGroup> groups = registry.getColorGroups();
    const CColorGroup* group = nullptr;
    // The group pointer refers into the local array, so that array has to stay alive while the
    // pointer is used.
    for (UInt32 i = 0; i < groups.getCount(); i++)
        if (groups.getAt(i).getGroupID() == 'PAEW')
            group = &groups.getAt(i);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getSortValue(), 40u);
    // The order is that of the table, not the alphabet: 'Loop' comes before 'LooL'. A new colour
    // has to be added here and in both counts of 18 below.
    const UInt32 order[] = {'Back', 'Fade', 'FadL', 'FadN', 'Grid', 'Lege', 'Loop', 'LooL', 'LooN',
                            'Mark', 'MarN', 'Play', 'Regn', 'RegL', 'RegN', 'Sele', 'View', 'Wave'};
    ASSERT_EQ(group->getColorIDs().getCount(), 18u);
    for (UInt32 i = 0; i < 18; i++)
        EXPECT_EQ(group->getColorIDs().getAt(i), order[i]) << i;

    TNArray<CColorSet> sets = registry.getColorSets(true);
    auto setOf = [&](UInt32 factoryID) -> CColorSet {
        for (UInt32 i = 0; i < sets.getCount(); i++)
            if (sets.getAt(i).getFactoryID().hasValue() && (*sets.getAt(i).getFactoryID() == factoryID))
                return sets.getAt(i);
        // The lambda returns a value, so it cannot use a fatal assertion, which returns void. It
        // records the failure and hands back an empty set.
        ADD_FAILURE() << "no factory set";
        return CColorSet();
    };
    // The fallback matches none of the colours expected below, so a missing entry fails the
    // comparison instead of slipping through.
    const CColor missing(CColor::kModelRGB, 0.5f, 0.25f, 0.125f, 0.0625f);
    struct SCase
    {
        UInt32 mSet;
        UInt32 mColorID;
        std::array<Float32, 4> mColor;
    };
    for (SCase testCase :
         {SCase{'Pre1', 'Back', {.864f, .864f, .864f, 1}}, SCase{'Pre2', 'Fade', {.235f, 0, 0, .5f}},
          SCase{'Pre3', 'Wave', {.193f, .366f, .529f, 1}}, SCase{'Pre3', 'RegL', {1, .603f, .117f, 1}},
          SCase{'Pre2', 'Lege', {1, 1, 1, 1}}, SCase{'Pre1', 'Sele', {.387f, .765f, .43f, .7f}},
          SCase{'Pres', 'Wave', {0, 0, .52f, 1}}, SCase{'Pres', 'Loop', {.992f, 1, .022f, .7f}}}) {
        const CColor& color = setOf(testCase.mSet).getColor('PAEW', testCase.mColorID, missing);
        EXPECT_EQ(color.getRed(), testCase.mColor[0]) << std::hex << testCase.mColorID;
        EXPECT_EQ(color.getGreen(), testCase.mColor[1]);
        EXPECT_EQ(color.getBlue(), testCase.mColor[2]);
        EXPECT_EQ(color.getAlpha(), testCase.mColor[3]);
    }
    // Choosing any of the new sets keeps windows grey, not clear.
    for (UInt32 factoryID : {'Pre1', 'Pre2', 'Pre3', 'Pres'}) {
        const CColor& background = setOf(factoryID).getColor('WIND', 'BGCo', missing);
        EXPECT_EQ(background.getRed(), 0.5656f);
        EXPECT_EQ(background.getAlpha(), 1.0f);
        // The colour is checked again through the current set, since that is the one in effect
        // once a user has chosen it.
        registry.setCurrentColorSet(setOf(factoryID));
        EXPECT_EQ(registry.getCurrentColorSet().getColor('WIND', 'BGCo', missing).getRed(), 0.5656f);
    }
}

TEST(WaveformChannelElement, OnlyAChangeOfTheWaveformColourRebuildsTheBitmap)
{
    CColorRegistry registry;
    SForgetRegistry forget;
    registry.addApplicationColors();
    Element::addFactoryColorSets(registry, 40);
    TNArray<CColorSet> sets = registry.getColorSets(true);
    registry.setCurrentColorSet(sets.getAt(1));

    // Built after the colour set is chosen, so the first bitmap already has that set's waveform
    // colour.
    STrackElementFixture fixture(10, 100);
    fixture.mElement->setDisplayRange(sSampleTime(4800), sSampleTime(96000));
    const CAudioWaveformBitmap* bitmap = &fixture.mElement->getBitmap();
    // Reads the third byte of the first pixel in row 40, the middle of the 80 rows, which the ±0.5
    // overview covers. The bitmap is fetched anew on each call because a rebuild may replace it,
    // which would leave a kept pointer stale.
    auto bluePixel = [&]() {
        const UInt8* bytes =
            static_cast<const UInt8*>(fixture.mElement->getBitmap().getPixels().getBytePtr());
        return bytes[40 * fixture.mElement->getBitmap().getRowBytes() + 2];
    };
    // 0.52 · 255 = 132.6, and the cast cuts this to 132.
    EXPECT_EQ(bluePixel(), UInt8(0.52f * 255));

    registry.setColor('PAEW', 'Grid', CColor(CColor::kModelRGB, 1.0f, 0.0f, 0.0f, 1.0f));
    // The same address and the same byte show that the grid colour, which is not part of the
    // bitmap, leaves it alone.
    EXPECT_EQ(&fixture.mElement->getBitmap(), bitmap);
    EXPECT_EQ(bluePixel(), UInt8(0.52f * 255));

    registry.setColor('PAEW', 'Wave', CColor(CColor::kModelRGB, 0.0f, 0.0f, 1.0f, 1.0f));
    // The element is not called between setColor and this read, so the change reaches it through
    // the registry. The rebuilt bitmap has to keep the range set earlier, which the next two lines
    // check.
    EXPECT_EQ(bluePixel(), 255);
    EXPECT_EQ(fixture.mElement->getBitmap().getFirstDisplaySample(), 4800u);
    EXPECT_EQ(fixture.mElement->getBitmap().getDisplaySampleCount(), 96000u);
}
