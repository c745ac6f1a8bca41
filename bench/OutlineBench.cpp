// The lists' data source with a library-sized root: refilling 100,000 records while 1,000 rows are
// selected, and the user's re-sort of them. Targets: each takes at most 1 s at 100,000 records and at most
// 12 times what it takes at 10,000, that is it grows with the rows and not with their square. The
// counters report both sizes and the ratio; nothing here fails on timing.
#include "views/OutlineViewDataSource.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct SAsset
{
    int mRank = 0;
};

class AssetClient : public OutlineViewDataSourceDelegate
{
public:
    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource*,
                                               const SOutlineViewDataSourceItem*) override
    {
        return false;
    }
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource*,
                                                      const SOutlineViewDataSourceItem*) override
    {
        return false;
    }
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                const SOutlineViewDataSourceItem*) override
    {
    }
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                     const SOutlineViewDataSourceItem* item,
                                                     const QString&) override
    {
        return static_cast<SAsset*>(item->mItem)->mRank;
    }
    ESortHook sortHook() const override { return ESortHook::kSortObject; }
    QVariant sortObjectForOutlineViewDataSourceItem(OutlineViewDataSource*,
                                                    const SOutlineViewDataSourceItem* item,
                                                    const QString&) override
    {
        return static_cast<SAsset*>(item->mItem)->mRank;
    }
};

// A shown list of count assets with 1,000 rows selected, evenly spread.
struct SList
{
    // Room for the assets a few refills bring in after the end.
    explicit SList(int count) : mCount(count), mAssets(size_t(count) + 4)
    {
        for (size_t i = 0; i < mAssets.size(); ++i)
            mAssets[i].mRank = int((i * 7919LL) % mAssets.size());
        mView.setUniformRowHeights(true);
        mView.setSelectionMode(QAbstractItemView::ExtendedSelection);
        mView.setSelectionBehavior(QAbstractItemView::SelectRows);
        mDataSource.setDelegate(&mClient);
        mDataSource.setTableColumns({"rank"});
        mDataSource.setOutlineView(&mView);
        mView.resize(400, 600);
        mView.show();
        fill(0, count);
        const int step = count / 1000;
        for (int row = 0; row < count; row += step)
            mView.selectionModel()->select(mDataSource.index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QApplication::processEvents();
    }

    // The assets first … first + count - 1, rotated by one, as a client refilling after a change sends them.
    void fill(int first, int count)
    {
        std::vector<SOutlineViewDataSourceItem> records(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            records[size_t(i)].mItem = &mAssets[size_t(first + (i + 1) % count)];
        mDataSource.setOutlineViewDataSourceItem(nullptr, records.data(), count);
    }

    int mCount;
    std::vector<SAsset> mAssets;
    AssetClient mClient;
    QTreeView mView;
    OutlineViewDataSource mDataSource;
};

double sSeconds(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    QApplication::processEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few runs of one operation on a list of each size.
void sReport(benchmark::State& state, const std::function<void(SList&, int)>& operation)
{
    double best[2] = {0, 0};
    const int sizes[2] = {10000, 100000};
    for (auto _ : state) {
        for (int s = 0; s < 2; ++s) {
            SList list(sizes[s]);
            for (int run = 0; run < 3; ++run) {
                double seconds = sSeconds([&] { operation(list, run); });
                if (best[s] == 0 || seconds < best[s])
                    best[s] = seconds;
            }
            benchmark::DoNotOptimize(list.mView.selectionModel()->selection().size());
        }
    }
    state.counters["s_10k"] = best[0];
    state.counters["s_100k"] = best[1];
    state.counters["ratio_100k_10k"] = best[0] > 0 ? best[1] / best[0] : 0;
    state.counters["target_s_100k"] = 1.0;
    state.counters["target_ratio"] = 12.0;
    state.counters["meets_targets"] = (best[1] <= 1.0 && best[0] > 0 && best[1] / best[0] <= 12.0) ? 1 : 0;
}

void BM_RefillKeepingSelection(benchmark::State& state)
{
    // Each run drops the first asset and brings in the one after the end, the rest rotated.
    sReport(state, [](SList& list, int run) { list.fill(run + 1, list.mCount); });
}
BENCHMARK(BM_RefillKeepingSelection)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UserResort(benchmark::State& state)
{
    sReport(state, [](SList& list, int run) {
        list.mView.header()->setSortIndicator(0, (run % 2 == 0) ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
}
BENCHMARK(BM_UserResort)->Iterations(1)->Unit(benchmark::kMillisecond);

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
