#include "jobs/processor/CMediaAssetProcessorRecords.h"

#include "library/CMediaFileMetadata.h"
#include "library/CMetadataValueStorage.h"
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
    mWriterMetadata.reset();
    mWriterFormat.reset();
}

CString CMediaAssetProcessorItem::removeWrittenFiles()
{
    CString names;
    for (UInt32 s = 0; s < mFileSets.getCount(); s++) {
        CFileWriterFileInfo* fileSet = mFileSets.getFileWriterFileInfoAtIndex(s);
        if (fileSet->getMediaFile() == nullptr)
            continue;
        for (UInt32 f = 0; f < fileSet->getFileCount(); f++) {
            CFileX file = fileSet->getFileAtIndex(f);
            if (!file.exists())
                continue;
            // A file that cannot go stays named in the error line all the same.
            (void)file.remove();
            if (!names.isEmpty())
                names += CString(", ");
            names += file.getURL().getFilesystemPath();
        }
    }
    return names;
}
