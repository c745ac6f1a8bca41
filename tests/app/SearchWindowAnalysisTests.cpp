// The search window's waveform tab measures a selected asset that has no overview yet with an analyser of
// its own. That analyser announces the asset measured from inside its step, and the window's answer drops
// it (the asset now has its overview), also when the selection moves on in the same answer: the step must
// not go on in a deleted job, and the tab ends up showing the overview of what is selected.
#include "../CommandOutput.h"
#include "SearchWindowTestSupport.h"

#include "jobs/analyzer/CMediaAssetAnalyzer.h"
#include "jobs/importer/ImportFileIdentification.h"
#include "library/CAudioTrackMediaInfo.h"
#include "library/CMediaFileMetadata.h"
#include "views/MediaAssetAudioWaveformViewController.h"

using namespace searchwindowtest;

namespace {

class SearchWindowAnalysisTest : public SearchWindowTest
{
protected:
    // A short sox recording in the library's folder, identified as an import identifies it: no levels and
    // no overview yet.
    CMediaAsset* addRecording(const std::string& name, const char* frequency)
    {
        library();
        testcommand::sRun("sox -D -n -r 22050 -c 2 -b 16 '" + libraryPath(name) + "' synth 0.4 sine " +
                          frequency);
        CFileX file(library()->getLocation(), CString(name));
        auto* fileInfo = new CFileMediaInfo(nullptr);
        CMediaFileMetadata metadata;
        EXPECT_TRUE(identifyFileForImport(0, file, *fileInfo, metadata)) << name;
        auto* asset = new CMediaAsset(*library());
        asset->addFileMediaInfo(fileInfo);
        asset->updateAvailability();
        EXPECT_FALSE(measured(asset)) << name;
        return asset;
    }
    static bool measured(const CMediaAsset* asset)
    {
        CAudioTrackMediaInfo* track = asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
        return (track != nullptr) && (track->getAudioWaveformOverview().getNumBlocks() > 0);
    }
};

// Calls its procedure for every asset update the registry broadcasts, with the update's sender.
class CUpdateWatcher : public CEventHandler
{
public:
    explicit CUpdateWatcher(std::function<void(const void* sender)> onUpdate) : mOnUpdate(std::move(onUpdate))
    {
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kMediaAssetsUpdatedEventKind),
                                   this);
    }
    ~CUpdateWatcher() override { CEventRegistry::removeHandlerFromAll(this); }
    UInt64 handleEvent(const CEvent& event) override
    {
        mOnUpdate(event.hasParameter(kEventRegistrySenderParameter)
                      ? event.getObjectParameter(kEventRegistrySenderParameter)
                      : nullptr);
        return kEventNotHandledResult;
    }

private:
    std::function<void(const void* sender)> mOnUpdate;
};

TEST_F(SearchWindowAnalysisTest, TheTabsAnalysisEndsInTheOverviewOfWhatIsSelectedWhenItEnds)
{
    const struct
    {
        const char* mName;
        // The row selected as the tab's analyser announces the first asset measured, from inside its step.
        bool mSelectOtherAsItEnds;
    } cases[] = {
        {"the selection stays", false},
        {"another row is selected as the analysis ends", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        mWindows.clear();
        CDatabase::resetForTesting();
        std::filesystem::remove_all(mFolder + "/Sounds");
        mLibrary = nullptr;
        CMediaAsset* rain = addRecording("tone rain.wav", "440");
        CMediaAsset* thunder = addRecording("tone thunder.wav", "110");
        SearchWindowController& controller = makeWindow();
        controller.sessionWindow()->resize(1100, 720);
        search(controller, QStringLiteral("tone"));
        ASSERT_EQ(controller.mediaAssetsOutlineView()->allMediaAssets().getCount(), 2u);
        MediaAssetAudioWaveformViewController* waveform = controller.mediaAssetAudioWaveformViewController();

        bool changed = false;
        const void* tabAnalyzer = nullptr;
        CUpdateWatcher watcher([&](const void* sender) {
            if (!c.mSelectOtherAsItEnds || changed || (sender == nullptr) || (sender != tabAnalyzer))
                return;
            changed = true;
            HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
            list->selectionModel()->select(list->indexForMediaAsset(thunder),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        });
        // The row is selected as a click selects it; the tab's analyser starts with the next turn of the
        // loop.
        HYMediaAssetsOutlineView* list = controller.mediaAssetsOutlineView();
        list->selectionModel()->select(list->indexForMediaAsset(rain),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ASSERT_EQ(waveform->mediaAsset(), rain);
        tabAnalyzer = waveform->mediaAssetAnalyzer();
        ASSERT_NE(tabAnalyzer, nullptr);
        EXPECT_FALSE(waveform->preparingAudioWaveformView()->isHidden());

        CMediaAsset* shown = c.mSelectOtherAsItEnds ? thunder : rain;
        ASSERT_TRUE(uitest::pumpUntil([&] {
            return (waveform->mediaAssetAnalyzer() == nullptr) && (waveform->mediaAsset() == shown) &&
                   measured(shown);
        }));
        uitest::pumpFor(0.05);
        EXPECT_EQ(changed, c.mSelectOtherAsItEnds);
        EXPECT_TRUE(measured(rain));
        const CMediaAssetArray selected = controller.mediaAssetsOutlineView()->selectedMediaAssets();
        ASSERT_EQ(selected.getCount(), 1u);
        EXPECT_EQ(selected[0], shown);
        EXPECT_FALSE(waveform->audioWaveformOverviewView()->isHidden());
        EXPECT_TRUE(waveform->preparingAudioWaveformView()->isHidden());
        EXPECT_NE(waveform->audioWaveformOverviewView()->element(), nullptr);
        uitest::saveGrab(controller.sessionWindow(),
                         c.mSelectOtherAsItEnds ? "selection-moved" : "selection-kept");
    }
}

} // namespace
