// The waveform display's two costs while the user drags: building the 1920 × 200 bitmap of an hour of
// 48 kHz stereo from its overview (budget: one frame, 16 ms), and painting the element over its cached
// bitmap with twenty overlays (budget: 4 ms). Each reports its time as a fraction of its budget in the
// counter "ofBudget"; a paint never rebuilds the bitmap, which "rebuilds" confirms.
#include "library/CFileMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "toolbox/CColorRegistry.h"
#include "views/CAudioWaveformBitmap.h"
#include "views/CAudioWaveformChannelGUIElement.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

constexpr Float32 kRate = 48000;
constexpr UInt64 kHourSamples = UInt64(48000) * 3600;

struct SHourTrack
{
    SHourTrack() : mInfo(nullptr), mTrack(mInfo.addAudioTrackMediaInfo())
    {
        mTrack->setChannelMap(2);
        mTrack->setSampleRate(kRate);
        CAudioWaveformOverview overview(CDictionaryX(), 256);
        for (UInt64 block = 0; block < kHourSamples / 256; block++) {
            Float32 level = 0.9f * std::fabs(std::sin(Float32(block) * 0.0009f));
            overview.addFloatExtremes(256, -level, level * 0.8f, false);
        }
        mTrack->setAudioWaveformOverview(overview);
        static_cast<CMediaInfo*>(mTrack)->getDuration() = CTimeInfo(0x10, SInt64(kHourSamples), kRate);
    }

    CFileMediaInfo mInfo;
    CAudioTrackMediaInfo* mTrack;
};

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
        CAudioWaveformBitmap bitmap(1920, 200, clear, wave, track);
        bitmap.setDisplaySamples(0, kHourSamples);
        benchmark::DoNotOptimize(bitmap.getPixels().getBytePtr());
    }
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
    const CAudioWaveformBitmap* bitmap = &element.getBitmap();
    QImage image(1964, 210, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        element.draw(painter, {{0, 1}, element.getSize()});
    }
    state.counters["rebuilds"] = (&element.getBitmap() == bitmap) ? 0 : 1;
    state.counters["ofBudget"] = benchmark::Counter(
        Float64(state.iterations()) * 0.004, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    CAudioWaveformChannelGUIElement::setColorRegistry(nullptr);
}

} // namespace

BENCHMARK(sBuildBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(sPaintElement)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Fonts need the GUI application; the offscreen platform needs no display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
