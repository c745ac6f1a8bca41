// The asset list of the search window with a library of 100,000 assets and 8 columns: a sort by a text
// column and one by duration, a refill (setMediaAssets) while 10,000 rows are selected, and the paint of a
// 40-row viewport with 100,000 rows against the same paint with 100. Targets: each sort and the refill take
// at most 1 s, and the paint costs at most 1.5 times with 100,000 rows what it costs with 100. The counters
// report the times, the ratio and whether the targets are met; nothing here fails on timing.
#include "library/ApplicationMetadataItems.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataItemViewInfos.h"
#include "views/HYMediaAssetsOutlineView.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kTitle = 'TIT2';
constexpr UInt32 kDuration = 'Dura';

double sSeconds(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    QApplication::processEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A shown search-window list of count assets, each of one file, with texts in seven columns and a duration.
struct SList
{
    explicit SList(int count)
        : mLibrary(nullptr, CDictionaryX(), 0), mViewInfos(CString("benchColumnSettings"))
    {
        const UInt32 textIDs[] = {kTitle, 'TPE1', 'TALB', 'TCON', 'TYER', 'COMM', 'FlNm'};
        const char* names[] = {"Title", "Artist", "Album", "Genre", "Year", "Comment", "File Name"};
        for (size_t i = 0; i < std::size(textIDs); ++i)
            mItems.push_back(std::make_unique<CStringMetadataItem>(
                textIDs[i], CString(names[i]), CString(names[i]),
                CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable));
        for (const auto& item : mItems)
            mViewInfos.addMetadataItem(item.get(), true, true, false, 90);
        mViewInfos.addMetadataItem(&mDuration, true, true, false, 90);

        for (int i = 0; i < count; ++i) {
            auto* asset = new CMediaAsset(mLibrary);
            const int rank = int((i * 7919LL) % count);
            asset->setString(kTitle, CString("Take " + std::to_string(rank)));
            asset->setString('TPE1', CString("Artist " + std::to_string(rank % 977)));
            asset->setString('TALB', CString("Album " + std::to_string(rank % 1201)));
            asset->setString('TCON', CString("Genre " + std::to_string(rank % 17)));
            asset->setString('TYER', CString(std::to_string(1950 + rank % 70)));
            asset->setString('COMM', CString("Recorded on location, take " + std::to_string(rank)));
            asset->setString('FlNm', CString("take-" + std::to_string(rank) + ".wav"));
            auto* file = new CFileMediaInfo(asset);
            file->setFilename(CString("take-" + std::to_string(rank) + ".wav"));
            static_cast<CMediaInfo*>(file)->getDuration() = CTimeInfo(Float32((rank * 37) % 3600) + 0.5f);
            asset->addFileMediaInfo(file);
            mAssets.add(asset);
        }
        mList.setOptions(15);
        mList.setup(&mViewInfos, nullptr, SPref{"benchDisplayedColumns"}, kTitle, 1);
        mList.resize(900, 40 * mList.fontMetrics().height() + 60);
        mList.show();
        mList.setMediaAssets(mAssets);
        QApplication::processEvents();
    }

    CMediaAssetLibrary mLibrary;
    CMetadataItemViewInfos mViewInfos;
    std::vector<std::unique_ptr<CStringMetadataItem>> mItems;
    CMediaInfoDurationMetadataItem mDuration;
    CMediaAssetArray mAssets;
    HYMediaAssetsOutlineView mList;
};

void BM_SortByTextAndByDuration(benchmark::State& state)
{
    double text = 0;
    double duration = 0;
    for (auto _ : state) {
        SList list(100000);
        text = sSeconds([&] { list.mList.sortByColumn(kTitle, false); });
        duration = sSeconds([&] { list.mList.sortByColumn(kDuration, true); });
        benchmark::DoNotOptimize(list.mList.model()->rowCount());
    }
    state.counters["text_sort_s"] = text;
    state.counters["duration_sort_s"] = duration;
    state.counters["target_s"] = 1.0;
    state.counters["meets_targets"] = (text <= 1.0 && duration <= 1.0) ? 1 : 0;
}
BENCHMARK(BM_SortByTextAndByDuration)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RefillWith10000RowsSelected(benchmark::State& state)
{
    double best = 0;
    for (auto _ : state) {
        SList list(100000);
        for (int row = 0; row < 100000; row += 10)
            list.mList.selectionModel()->select(list.mList.model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        for (int run = 0; run < 3; ++run) {
            // A refill as a search brings it: the same assets less the first few, in a new order.
            CMediaAssetArray assets;
            for (UInt32 i = UInt32(run + 1); i < list.mAssets.getCount(); i++)
                assets.add(list.mAssets[(i * 3) % list.mAssets.getCount()]);
            const double seconds = sSeconds([&] { list.mList.setMediaAssets(assets); });
            if (best == 0 || seconds < best)
                best = seconds;
        }
        benchmark::DoNotOptimize(list.mList.selectionModel()->selection().size());
    }
    state.counters["refill_s"] = best;
    state.counters["target_s"] = 1.0;
    state.counters["meets_targets"] = best <= 1.0 ? 1 : 0;
}
BENCHMARK(BM_RefillWith10000RowsSelected)->Iterations(1)->Unit(benchmark::kMillisecond);

// The best of a number of paints of the viewport, scrolled to the middle of the rows.
double sPaintSeconds(SList& list)
{
    QScrollBar* bar = list.mList.verticalScrollBar();
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
    QApplication::processEvents();
    QWidget* viewport = list.mList.viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    double best = 0;
    for (int run = 0; run < 20; ++run) {
        const double seconds = sSeconds([&] {
            QPainter painter(&image);
            viewport->render(&painter);
        });
        if (best == 0 || seconds < best)
            best = seconds;
    }
    return best;
}

void BM_PaintViewport(benchmark::State& state)
{
    double small = 0;
    double large = 0;
    for (auto _ : state) {
        SList few(100);
        small = sPaintSeconds(few);
        SList many(100000);
        large = sPaintSeconds(many);
    }
    state.counters["paint_100_ms"] = small * 1000;
    state.counters["paint_100k_ms"] = large * 1000;
    state.counters["ratio_100k_100"] = small > 0 ? large / small : 0;
    state.counters["target_ratio"] = 1.5;
    state.counters["meets_targets"] = (small > 0 && large / small <= 1.5) ? 1 : 0;
}
BENCHMARK(BM_PaintViewport)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
