// The waveform display's costs while the user drags: building the 1920 × 200 bitmap of an hour of
// 48 kHz stereo from its overview (budget: one frame, 16 ms), painting the element over its cached
// bitmap with twenty overlays (budget: 4 ms), and 100 steps of a selection dragged across the waveform
// tab's overview, each with the repaint it asks for (budget: 0.4 s in all, screen rate). Each reports its
// time as a fraction of its budget in the counter "ofBudget"; neither a paint nor a drag rebuilds the
// bitmap, which "rebuilds" confirms.
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMultiFileMediaInfo.h"
#include "toolbox/CColorRegistry.h"
#include "views/CAudioWaveformBitmap.h"
#include "views/CAudioWaveformChannelGUIElement.h"
#include "views/MediaAssetAudioWaveformViewController.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

constexpr Float32 kRate = 48000;
constexpr UInt64 kHourSamples = UInt64(48000) * 3600;

// An hour of stereo with its overview.
void sFillHourTrack(CAudioTrackMediaInfo& track)
{
    track.setChannelMap(2);
    track.setSampleRate(kRate);
    CAudioWaveformOverview overview(CDictionaryX(), 256);
    // One pair of extremes stands for 256 samples; 172,800,000 samples divide into exactly 675,000
    // blocks, so no remainder is lost.
    for (UInt64 block = 0; block < kHourSamples / 256; block++) {
        // The level swells and fades between 0 and 0.9 about every 3,491 blocks, or 18.6 seconds,
        // so the drawn columns differ in height. The upper extreme is scaled by 0.8, which makes
        // the wave uneven about its centre line.
        Float32 level = 0.9f * std::fabs(std::sin(Float32(block) * 0.0009f));
        overview.addFloatExtremes(256, -level, level * 0.8f, false);
    }
    track.setAudioWaveformOverview(overview);
    // The duration is assigned through what the base class accessor returns, and is given as a
    // sample count at kRate.
    static_cast<CMediaInfo*>(&track)->getDuration() = CTimeInfo(0x10, SInt64(kHourSamples), kRate);
}

struct SHourTrack
{
    SHourTrack() : mInfo(nullptr), mTrack(mInfo.addAudioTrackMediaInfo()) { sFillHourTrack(*mTrack); }

    // Must stay declared before mTrack: members are initialised in declaration order, and mTrack's
    // initialiser calls into mInfo.
    CFileMediaInfo mInfo;
    CAudioTrackMediaInfo* mTrack;
};

// Made on the first call and shared by the bitmap and paint benchmarks, which both call it outside
// their timed loops. The drag benchmark fills a track of its own.
SHourTrack& sTrack()
{
    static SHourTrack track;
    return track;
}

void sBuildBitmap(benchmark::State& state)
{
    CAudioTrackMediaInfo& track = *sTrack().mTrack;
    const CColor clear(CColor::kModelRGB, 0.0f, 0.0f, 0.0f, 0.0f);
    const CColor wave(CColor::kModelRGB, 0.0f, 0.0f, 0.52f, 1.0f);
    for (auto _ : state) {
        // A new bitmap per iteration makes every pass pay for construction and for drawing the
        // full hour.
        CAudioWaveformBitmap bitmap(1920, 200, clear, wave, track);
        bitmap.setDisplaySamples(0, kHourSamples);
        benchmark::DoNotOptimize(bitmap.getPixels().getBytePtr());
    }
    // The rate divides the budgeted seconds by the measured ones, and the inversion turns that
    // into time over budget. Ten iterations in 0.08 s give 0.16 / 0.08 = 2, reported as 0.5, half
    // the budget.
    state.counters["ofBudget"] = benchmark::Counter(
        Float64(state.iterations()) * 0.016, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void sPaintElement(benchmark::State& state)
{
    CColorRegistry registry;
    registry.addApplicationColors();
    CAudioWaveformChannelGUIElement::addFactoryColorSets(registry, 40);
    CAudioDisplaySettings settings;
    CMediaFileMetadata metadata;
    // Five rounds of a fade, a loop, a marker and a region make the twenty overlays. Rounds start
    // 700 s apart, and the last region ends at 2800 + 400 + 250 = 3450 s, inside the hour.
    for (int i = 0; i < 5; i++) {
        Float32 start = Float32(i) * 700.0f;
        CFade* fade = new CFade;
        fade->mStartTime = CTimeInfo(start);
        fade->mDuration = CTimeInfo(60.0f);
        fade->mChannelBitmap = 3;
        metadata.mFades.add(fade);
        CLoop* loop = new CLoop;
        loop->mName = CString("Loop");
        loop->mStartTime = CTimeInfo(start + 100);
        loop->mDuration = CTimeInfo(200.0f);
        metadata.mLoops.add(loop);
        CMarker* marker = new CMarker;
        marker->mName = CString("Marker");
        marker->mTime = CTimeInfo(start + 350);
        metadata.mMarkers.add(marker);
        CRegion* region = new CRegion;
        region->mName = CString("Region");
        region->mStartTime = CTimeInfo(start + 400);
        region->mDuration = CTimeInfo(250.0f);
        metadata.mRegions.add(region);
    }
    settings.mSelectionStartTime = CTimeInfo(1000.0f);
    settings.mSelectionDuration = CTimeInfo(300.0f);
    CAudioWaveformChannelGUIElement element(*sTrack().mTrack, settings, metadata, 0, S2DSizeSInt32{1964, 209},
                                            1.0);
    element.setDisplayRange(CTimeInfo(0x10, 0, kRate), CTimeInfo(0x10, SInt64(kHourSamples), kRate));
    // Fetched before the loop, so the address can be compared afterwards to tell whether the
    // element still holds the same bitmap.
    const CAudioWaveformBitmap* bitmap = &element.getBitmap();
    // One row taller than the element, which is drawn one row down and so fills rows 1 to 209.
    QImage image(1964, 210, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        element.draw(painter, {{0, 1}, element.getSize()});
    }
    state.counters["rebuilds"] = (&element.getBitmap() == bitmap) ? 0 : 1;
    state.counters["ofBudget"] = benchmark::Counter(
        Float64(state.iterations()) * 0.004, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The registry is local to this function, so the class must not keep a pointer to it for later
    // benchmarks.
    CAudioWaveformChannelGUIElement::setColorRegistry(nullptr);
}

// Delivers the event synchronously, which is why it can live on the stack. The buttons argument is
// the state after the event: left held for a press or a move, none for a release.
void sSendMouse(QWidget* widget, QEvent::Type type, const QPoint& point, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, point, widget->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void sDragSelection(benchmark::State& state)
{
    CColorRegistry registry;
    registry.addApplicationColors();
    CAudioWaveformChannelGUIElement::addFactoryColorSets(registry, 40);
    HYAudioWaveformOverviewView::setColorRegistry(&registry);
    CMultiFileMediaInfo empty;
    CMediaAsset asset(empty);
    CFileMediaInfo* file = new CFileMediaInfo(nullptr);
    sFillHourTrack(*file->addAudioTrackMediaInfo());
    asset.addFileMediaInfo(file);

    // The waveform tab as a window shows it, 1920 points of waveform wide.
    MediaAssetAudioWaveformViewController controller;
    controller.loadView();
    controller.view()->resize(1966, 230);
    controller.view()->show();
    controller.setMediaAssets(CMediaAssetArray(&asset, false));
    HYAudioWaveformOverviewView* view = controller.audioWaveformOverviewView();
    // Handles the events left over from showing and filling the view before the bitmap's address
    // is taken and timing begins.
    QApplication::processEvents();
    const CAudioWaveformBitmap* bitmap = &view->element()->getBitmap();
    const int y = view->height() / 2;
    // One iteration is a whole drag: press, 100 moves and release, with events processed after
    // each so that repaints are timed too. The 0.4 s budget therefore allows about 4 ms a step.
    for (auto _ : state) {
        sSendMouse(view, QEvent::MouseButtonPress, QPoint(200, y), Qt::LeftButton);
        QApplication::processEvents();
        for (int step = 1; step <= 100; step++) {
            // Moves of 15 points take the pointer from 200 to 200 + 100 * 15 = 1700, the point
            // where the button is released.
            sSendMouse(view, QEvent::MouseMove, QPoint(200 + step * 15, y), Qt::LeftButton);
            // The repaint the step asked for.
            QApplication::processEvents();
        }
        sSendMouse(view, QEvent::MouseButtonRelease, QPoint(1700, y), Qt::NoButton);
        QApplication::processEvents();
    }
    state.counters["rebuilds"] = (&view->element()->getBitmap() == bitmap) ? 0 : 1;
    state.counters["ofBudget"] = benchmark::Counter(
        Float64(state.iterations()) * 0.4, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Empties the controller while the registry is still set. Both static registry pointers are
    // then cleared, because the registry ends with this function.
    controller.setMediaAssets(CMediaAssetArray());
    HYAudioWaveformOverviewView::setColorRegistry(nullptr);
    CAudioWaveformChannelGUIElement::setColorRegistry(nullptr);
}

} // namespace

BENCHMARK(sBuildBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(sPaintElement)->Unit(benchmark::kMillisecond);
BENCHMARK(sDragSelection)->Unit(benchmark::kMillisecond);

// The platform variable has to be set before QApplication is constructed, since Qt reads it then.
// Overwriting is off, so a platform already chosen in the environment wins.
int main(int argc, char** argv)
{
    // Fonts and widgets need the application; the offscreen platform needs no display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    // Takes the benchmark library's own flags out of the arguments before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
