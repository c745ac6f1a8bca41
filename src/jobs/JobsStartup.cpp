#include "jobs/JobsStartup.h"

#include "jobs/analyzer/CMediaAssetAnalyzer.h"
#include "library/MediaAssetAnalyzerHooks.h"
#include "toolbox/Assertion.h"

namespace {

// Made at start-up and never deleted: the database calls it until the process ends, and a job's timer
// must not outlive the application object at exit.
CMediaAssetAnalyzer* sDatabaseAnalyzer = nullptr;

void sInstallDatabaseAnalyzer()
{
    sDatabaseAnalyzer = new CMediaAssetAnalyzer();
    SMediaAssetAnalyzerHooks hooks;
    hooks.mAnalyzer = static_cast<const void*>(sDatabaseAnalyzer);
    hooks.mSetListener = [](CEventHandler* listener) { sDatabaseAnalyzer->setListener(listener); };
    hooks.mAddMediaAssets = [](const CMediaAssetArray& assets) { sDatabaseAnalyzer->addMediaAssets(assets); };
    hooks.mWake = [] { sDatabaseAnalyzer->wake(); };
    hooks.mPark = [] { sDatabaseAnalyzer->pause(); };
    CMediaAssetAnalyzerHooks::setHooks(hooks);
}

} // namespace

void startupJobsLayer()
{
    AssertMainThread();
    if (sDatabaseAnalyzer != nullptr)
        return;
    sInstallDatabaseAnalyzer();
}

bool isJobsLayerStarted()
{
    return sDatabaseAnalyzer != nullptr;
}

CMediaAssetAnalyzer* getDatabaseMediaAssetAnalyzer()
{
    return sDatabaseAnalyzer;
}
