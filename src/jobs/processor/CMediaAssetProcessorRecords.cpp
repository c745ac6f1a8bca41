#include "jobs/processor/CMediaAssetProcessorRecords.h"

#include "library/CMediaFileMetadata.h"
#include "processing/plugins/CHYGainAudioPlugin.h"
#include "processing/units/CMPU.h"

CMediaAssetProcessorAsset::CMediaAssetProcessorAsset(CMediaAsset* asset) : mAsset(asset) {}

CMediaAssetProcessorAsset::~CMediaAssetProcessorAsset()
{
    for (UInt32 i = 0; i < mSourceFiles.getCount(); i++)
        delete mSourceFiles[i];
}

CMediaAssetProcessorItem::CMediaAssetProcessorItem(CMediaAssetProcessorAsset* assetRecord)
    : mAssetRecord(assetRecord)
{
    mFileSets.setFolder(assetRecord->mDestination);
}

CMediaAssetProcessorItem::~CMediaAssetProcessorItem()
{
    releaseChains();
}

void CMediaAssetProcessorItem::releaseChains()
{
    // A sink releases the units upstream of it when it goes.
    delete mAnalysisChain;
    mAnalysisChain = nullptr;
    delete mWriter;
    mWriter = nullptr;
    delete mGainPlugin;
    mGainPlugin = nullptr;
}
