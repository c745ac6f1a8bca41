/*
 * Holds the one installed table of analyser functions and forwards each call through it.
 */
#include "library/MediaAssetAnalyzerHooks.h"

namespace {

SMediaAssetAnalyzerHooks sHooks;

} // namespace

void CMediaAssetAnalyzerHooks::setHooks(const SMediaAssetAnalyzerHooks& hooks)
{
    // The whole table is replaced, so an entry that is null in the new one turns that call off.
    sHooks = hooks;
}

const SMediaAssetAnalyzerHooks& CMediaAssetAnalyzerHooks::getHooks()
{
    return sHooks;
}

bool CMediaAssetAnalyzerHooks::isAnalyzer(const void* sender)
{
    // Without a table mAnalyzer is null, and a null sender would match it.
    return (sender != nullptr) && (sender == sHooks.mAnalyzer);
}

void CMediaAssetAnalyzerHooks::setListener(CEventHandler* listener)
{
    if (sHooks.mSetListener != nullptr)
        sHooks.mSetListener(listener);
}

void CMediaAssetAnalyzerHooks::addMediaAssets(const CMediaAssetArray& assets)
{
    if (sHooks.mAddMediaAssets != nullptr)
        sHooks.mAddMediaAssets(assets);
}

void CMediaAssetAnalyzerHooks::wake()
{
    if (sHooks.mWake != nullptr)
        sHooks.mWake();
}

void CMediaAssetAnalyzerHooks::park()
{
    if (sHooks.mPark != nullptr)
        sHooks.mPark();
}
