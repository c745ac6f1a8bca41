// The media-info inspector over a large selection: a repaint of the General pane and of a metadata pane
// with 10,000 assets selected, against the same repaint with one asset. The value texts are computed when
// the selection changes, so a repaint must not grow with the selection. Target: at most 2 times the
// one-asset repaint. Each time is the best of 30 repaints; the counters report both times and the ratio;
// nothing here fails on timing.
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataRegistry.h"
#include "media/MediaStartup.h"
#include "platform/ApplicationBundle.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "views/MediaInfosViewController.h"
#include "views/MenuAdditions.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// A library of count assets, one 16-bit stereo track each, with texts that differ in the title and agree
// in the album.
struct SSelection
{
    explicit SSelection(UInt32 count) : mLibrary(nullptr, CDictionaryX(), 0)
    {
        mLibrary.setName(CString("Bench"));
        for (UInt32 i = 0; i < count; i++) {
            auto* file = new CFileMediaInfo(nullptr);
            file->setFilename(CString("take ") + CString(i) + CString(".wav"));
            file->setFileTypeID('WAVE');
            CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
            track->setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
            track->setBits(16);
            track->setSampleRate(48000);
            track->setChannelMap(3);
            auto* asset = new CMediaAsset(mLibrary);
            asset->addFileMediaInfo(file);
            asset->setString('TIT2', CString("Title ") + CString(i));
            asset->setString('TALB', CString("Album"));
            mInfos.add(asset);
        }
    }

    CMediaAssetLibrary mLibrary;
    TPtrArray<CMediaInfo*> mInfos;
};

// The inspector showing the selection on the pane with the title.
struct SInspector
{
    SInspector(const SSelection& selection, const QString& paneTitle)
    {
        CHYMetadataRegistry& registry = CHYMetadataRegistry::getSharedRegistry();
        TPtrArray<const SMetadataFamily*> families;
        families.add(registry.getFamilyOfItem('TIT2'));
        mController.setupWithHYMetadataRegistry(&registry, families, 0);
        mController.view()->resize(420, 520);
        mController.setMediaInfos(selection.mInfos);
        MediaInfoMediaAssetsView* view = mController.mediaInfoMediaAssetsView();
        for (QAction* item : view->popUpButton()->itemArray())
            if (item->text() == paneTitle)
                item->trigger();
        mController.view()->show();
        QApplication::processEvents();
    }

    // One full repaint of the inspector.
    void repaint()
    {
        QPixmap picture = mController.view()->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }

    MediaInfosViewController mController;
};

double sBestRepaintSeconds(SInspector& inspector)
{
    double best = 0;
    for (int run = 0; run < 30; run++) {
        auto start = std::chrono::steady_clock::now();
        inspector.repaint();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (best == 0 || seconds < best)
            best = seconds;
    }
    return best;
}

void sReport(benchmark::State& state, const std::function<QString()>& paneTitle)
{
    double best[2] = {0, 0};
    const UInt32 sizes[2] = {1, 10000};
    for (auto _ : state) {
        for (int s = 0; s < 2; s++) {
            SSelection selection(sizes[s]);
            SInspector inspector(selection, paneTitle());
            best[s] = sBestRepaintSeconds(inspector);
        }
    }
    state.counters["ms_1"] = best[0] * 1000;
    state.counters["ms_10k"] = best[1] * 1000;
    state.counters["ratio_10k_1"] = best[0] > 0 ? best[1] / best[0] : 0;
    state.counters["target_ratio"] = 2.0;
    state.counters["meets_targets"] = (best[0] > 0 && best[1] / best[0] <= 2.0) ? 1 : 0;
}

void BM_GeneralPaneRepaint(benchmark::State& state)
{
    sReport(state, [] { return QStringLiteral("General"); });
}
BENCHMARK(BM_GeneralPaneRepaint)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MetadataPaneRepaint(benchmark::State& state)
{
    sReport(state, [] {
        return QString::fromStdString(
            CHYMetadataRegistry::getSharedRegistry().getFamilyOfItem('TIT2')->mName.getUTF8String());
    });
}
BENCHMARK(BM_MetadataPaneRepaint)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The inspector's texts from the source tree's strings tables.
    platform::setResourceFolderPath(BRINDLEWOOD_RESOURCE_FOLDER);
    startupMediaLayer();
    CMetadataRegistry::setMultipleValuesPlaceholder(CString("<multiple values>"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
