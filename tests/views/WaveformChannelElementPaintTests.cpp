/*
 * Paints waveform elements into off-screen images and checks the pixels, using a chord that sox
 * generates and the test records into a one-channel edit file. The first test draws every factory
 * colour set with three level units, saves each picture for viewing and probes one pixel for the
 * waveform colour. The second changes an element between two paints and compares the result with a
 * newly built element, so a stale converted bitmap shows up as a difference. Both fill the colour
 * registry before building an element, because drawing looks its colours up there.
 */
#include "../CommandOutput.h"
#include "../FileBytes.h"
#include "../TemporaryFolder.h"
#include "../WidgetTestSupport.h"
#include "../media/editable/EditMediaFileTestSupport.h"
#include "WaveformElementTestSupport.h"
#include "library/CMediaFileMetadata.h"
#include "toolbox/CColorRegistry.h"
#include "views/CAudioWaveformBitmap.h"
#include "views/CAudioWaveformChannelGUIElement.h"

#include <QImage>
#include <QPainter>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

using waveformelementtest::SForgetRegistry;

using Element = CAudioWaveformChannelGUIElement;

// Two seconds of a decaying chord from sox, as raw mono floats at 8 kHz.
std::vector<Float32> sSoxFixture()
{
    std::string folder = makeTemporaryFolder();
    std::string path = folder + "/fixture.f32";
    testcommand::sRun("sox -n -r 8000 -c 1 -e floating-point -b 32 -t raw '" + path +
                      "' synth 2 sine 220 sine 331 fade q 0.2 2 0.6 vol 0.8");
    // The bytes are read into memory before the folder is removed, so nothing below depends on the
    // file still existing.
    const std::string bytes = testfiles::sFileBytes(path);
    removeTemporaryFolder(folder);
    // Two seconds at 8000 Hz give 64000 bytes, hence 16000 floats; the division drops a trailing
    // partial float. If sox produced nothing the vector is empty, which the first test catches by
    // asserting the size.
    std::vector<Float32> samples(bytes.size() / sizeof(Float32));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(Float32));
    return samples;
}

QImage sPaint(const Element& element)
{
    T2DSize<Float64> size = element.getSize();
    // The extra row is needed because the element is drawn one point down: a 160-point element
    // fills rows 1 to 160, and a 160-row image would cut off its last row.
    QImage image(int(size.mWidth), int(size.mHeight) + 1, QImage::Format_ARGB32_Premultiplied);
    // The image starts out in the element's own background colour, so row 0, above the element,
    // blends in. A negative red component selects white instead.
    image.fill(Element::getColor('Back').getRed() >= 0
                   ? QColor::fromRgbF(Element::getColor('Back').getRed(),
                                      Element::getColor('Back').getGreen(),
                                      Element::getColor('Back').getBlue())
                   : Qt::white);
    QPainter painter(&image);
    element.draw(painter, {{0, 1}, size});
    return image;
}

// The file name joins suite, test and step, as in Suite.Test-step.png, so each step needs its own
// text or it overwrites an earlier picture. It relies on current_test_info, which is null outside
// a running test.
void sSave(const QImage& image, const std::string& step)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    QString folder(BRINDLEWOOD_UI_GRAB_FOLDER);
    QDir().mkpath(folder);
    QString path = folder + "/" +
                   QString::fromStdString(std::string(info->test_suite_name()) + "." + info->name() + "-" +
                                          step + ".png");
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

} // namespace

TEST(WaveformChannelElementPaint, EveryVariantAndLevelUnitOverASoxFixture)
{
    std::vector<Float32> samples = sSoxFixture();
    ASSERT_EQ(samples.size(), 16000u);
    std::unique_ptr<CEditMediaFile> file = makeEditFile(1, 8000);
    recordAt(*file, 0, samples);

    CColorRegistry registry;
    // Declared after the registry and therefore destroyed before it, while the registry still
    // exists. Keep the two in this order.
    SForgetRegistry forget;
    registry.addApplicationColors();
    Element::addFactoryColorSets(registry, 40);

    CMediaFileMetadata metadata;
    CFade* fadeIn = new CFade;
    fadeIn->mStartTime = CTimeInfo(0.0f);
    fadeIn->mDuration = CTimeInfo(0.3f);
    // Bit 0 stands for channel 0, the channel the element below shows.
    fadeIn->mChannelBitmap = 1;
    metadata.mFades.add(fadeIn);
    CFade* fadeOut = new CFade;
    fadeOut->mType = CFade::kTypeOutLinear;
    fadeOut->mStartTime = CTimeInfo(1.5f);
    fadeOut->mDuration = CTimeInfo(0.5f);
    fadeOut->mChannelBitmap = 1;
    metadata.mFades.add(fadeOut);
    CLoop* loop = new CLoop;
    loop->mName = CString("Sustain");
    loop->mStartTime = CTimeInfo(0.6f);
    loop->mDuration = CTimeInfo(0.4f);
    metadata.mLoops.add(loop);
    CMarker* marker = new CMarker;
    marker->mName = CString("Hit");
    marker->mTime = CTimeInfo(0.45f);
    metadata.mMarkers.add(marker);
    CRegion* region = new CRegion;
    region->mName = CString("Verse");
    region->mStartTime = CTimeInfo(1.1f);
    region->mDuration = CTimeInfo(0.35f);
    metadata.mRegions.add(region);

    CAudioDisplaySettings settings;
    settings.mSelectionStartTime = CTimeInfo(0.9f);
    settings.mSelectionDuration = CTimeInfo(0.15f);
    settings.mSelectionChannelBitmap = 1;
    settings.mPlayHeadCurrentTime = CTimeInfo(1.0f);

    TNArray<CColorSet> sets = registry.getColorSets(true);
    for (UInt32 factoryID : Element::kFactoryColorSetIDs) {
        // Sets without a factory ID are passed over before the ID is dereferenced. The set becomes
        // current before the element is built, so the bitmap is rendered in that set's waveform
        // colour from the start.
        for (UInt32 i = 0; i < sets.getCount(); i++)
            if (sets.getAt(i).getFactoryID().hasValue() && (*sets.getAt(i).getFactoryID() == factoryID))
                registry.setCurrentColorSet(sets.getAt(i));
        Element element(*file, settings, metadata, 0, 0, S2DSizeSInt32{604, 160}, 1.0);
        // The second argument is a length, not an end: 16000 samples from 0 cover the whole
        // recording.
        element.setDisplayRange(CTimeInfo(0x10, 0, 8000), CTimeInfo(0x10, 16000, 8000));
        const CAudioWaveformBitmap* bitmap = &element.getBitmap();
        const UInt64 first = bitmap->getFirstDisplaySample();
        // The element reads the settings object it was given, so changing the units here reaches
        // the next paint without a new element or a call on it.
        for (UInt32 units : {0u, 1u, 2u}) {
            settings.mVUnits = units;
            QImage image = sPaint(element);
            // A paint only copies the bitmap.
            EXPECT_EQ(&element.getBitmap(), bitmap);
            EXPECT_EQ(element.getBitmap().getFirstDisplaySample(), first);
            sSave(image, std::string(CString::forOSType(factoryID).getUTF8String()) + "-units" +
                             std::to_string(units));
            // The waveform colour of the set reaches the picture: at half a second, between the marker and
            // the loop, the chord crosses the centre row.
            CColor wave = Element::getColor('Wave');
            // The waveform is 604 − 44 = 560 points wide for 2 s, so x 190 is point 146, about
            // 0.52 s. The marker at 0.45 s sits near x 170 and the loop at 0.6 s starts near x
            // 212. Row 75 is the middle of the 151-point height, plus one for the offset used in
            // painting.
            QColor centre = image.pixelColor(190, 1 + 75);
            // The tolerance of 0.02 is about five steps of an 8-bit channel, which leaves room for
            // rounding in the conversion.
            EXPECT_NEAR(centre.redF(), wave.getRed(), 0.02) << units;
            EXPECT_NEAR(centre.greenF(), wave.getGreen(), 0.02) << units;
            EXPECT_NEAR(centre.blueF(), wave.getBlue(), 0.02) << units;
        }
    }
}

TEST(WaveformChannelElementPaint, APaintAfterTheBitmapChangesShowsTheNewPicture)
{
    // The element keeps the bitmap converted for painting: every change of the picture must reach the
    // next paint, exactly as a new element showing the same would draw it.
    std::vector<Float32> samples = sSoxFixture();
    std::unique_ptr<CEditMediaFile> file = makeEditFile(1, 8000);
    recordAt(*file, 0, samples);
    CColorRegistry registry;
    SForgetRegistry forget;
    registry.addApplicationColors();
    Element::addFactoryColorSets(registry, 40);
    CMediaFileMetadata metadata;
    CAudioDisplaySettings settings;

    struct SCase
    {
        const char* mName;
        std::function<void(Element&)> mChange;
    };
    const SCase cases[] = {
        {"range",
         [](Element& element) {
             element.setDisplayRange(CTimeInfo(0x10, 4000, 8000), CTimeInfo(0x10, 800, 8000));
         }},
        {"scale", [](Element& element) { element.setVerticalScale(3.0f); }},
        {"samples",
         [&](Element& element) {
             recordAt(*file, 0, std::vector<Float32>(16000, 0.0f));
             element.samplesChanged(CTimeInfo(0x10, 0, 8000), CTimeInfo(0x10, 16000, 8000));
         }},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        // Puts the chord back, so that no case depends on its place in the list: one that followed
        // "samples" would otherwise begin with silence.
        recordAt(*file, 0, samples);
        Element element(*file, settings, metadata, 0, 0, S2DSizeSInt32{404, 120}, 1.0);
        element.setDisplayRange(CTimeInfo(0x10, 0, 8000), CTimeInfo(0x10, 16000, 8000));
        // This paint has to come before the change: it makes the element convert its bitmap, and
        // only then can an outdated conversion survive into the second paint.
        QImage before = sPaint(element);
        testCase.mChange(element);
        QImage after = sPaint(element);

        Element fresh(*file, settings, metadata, 0, 0, S2DSizeSInt32{404, 120}, 1.0);
        // Range and scale are read back from the changed element, so the same lines serve all
        // three cases: 4000 and 800 for "range", 0 and 16000 for the others.
        fresh.setDisplayRange(CTimeInfo(0x10, SInt64(element.getBitmap().getFirstDisplaySample()), 8000),
                              CTimeInfo(0x10, SInt64(element.getBitmap().getDisplaySampleCount()), 8000));
        fresh.setVerticalScale(element.getBitmap().getVerticalScale());
        QImage expected = sPaint(fresh);
        // The waveform area only: the rulers may read differently for a range given another way.
        QRect waveform(45, 15, 358, 95);
        EXPECT_EQ(after.copy(waveform), expected.copy(waveform));
        // Guards the comparison above: if a change had no visible effect, matching the new element
        // would prove nothing.
        EXPECT_NE(after.copy(waveform), before.copy(waveform));
    }
}
