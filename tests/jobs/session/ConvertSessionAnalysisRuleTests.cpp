// When a convert session lets its background analysis run: starting or resuming a job (import or
// processing) parks the analyzer, pausing, stopping or ending one wakes it. A woken analyzer with nothing
// queued looks once and says so ('MAA4'), which is how these tests see it run.
#include "SessionTestSupport.h"

#include "../../WaitUntil.h"

#include "jobs/importer/ImportRecords.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/session/CAudioConvertSession.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "media/MediaStartup.h"
#include "media/split/CSplitAudioFileRegistry.h"

#include <functional>

namespace {

using namespace sessiontest;

class ConvertSessionAnalysisRuleTest : public CSessionTest
{
protected:
    void SetUp() override
    {
        CSessionTest::SetUp();
        startupMediaLayer();
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());
        CAudioConvertSession::setFileExtension(CString("brcf"));
    }
};

TEST_F(ConvertSessionAnalysisRuleTest, JobsStartingOrResumingParkItAndJobsPausingStoppingOrEndingWakeIt)
{
    CMediaAssetArray none;
    CEvent importEnded(kImporterFinishedEventKind);
    importEnded.setObjectParameter(kImporterAssetsParameter, &none);
    struct SCase
    {
        const char* what;
        std::function<void(CAudioConvertSession&)> action;
        bool wakes;
    } cases[] = {
        {"pause import", [](CAudioConvertSession& s) { s.pauseImport(); }, true},
        {"stop import", [](CAudioConvertSession& s) { s.stopImport(); }, true},
        {"import ended", [&](CAudioConvertSession& s) { (void)s.handleEvent(importEnded); }, true},
        {"pause processing", [](CAudioConvertSession& s) { s.pauseProcessing(); }, true},
        {"stop processing", [](CAudioConvertSession& s) { s.stopProcessing(); }, true},
        {"processing ended",
         [](CAudioConvertSession& s) { (void)s.handleEvent(CEvent(kProcessorFinishedEventKind)); }, true},
        {"resume import", [](CAudioConvertSession& s) { s.resumeImport(); }, false},
        {"resume processing", [](CAudioConvertSession& s) { s.resumeProcessing(); }, false},
    };

    CSessionRecordingListener listener;
    CAudioConvertSession session;
    session.setListener(&listener);
    // A new analyzer looks at its empty queue once and parks.
    ASSERT_TRUE(testwait::waitUntil([&] { return listener.count(kMediaAssetAnalyzerDoneEventKind) > 0; }));

    for (const SCase& test : cases) {
        SCOPED_TRACE(test.what);
        listener.mKinds.clear();
        if (test.wakes) {
            // Parked beforehand: only the action can wake it.
            test.action(session);
            EXPECT_TRUE(
                testwait::waitUntil([&] { return listener.count(kMediaAssetAnalyzerDoneEventKind) > 0; }));
        } else {
            // About to run: the action must park it before it does.
            session.resumeBackgroundAnalysis();
            test.action(session);
            testwait::waitUntil([] { return false; }, 0.2);
            EXPECT_EQ(listener.count(kMediaAssetAnalyzerDoneEventKind), 0u);
        }
    }
}

} // namespace
