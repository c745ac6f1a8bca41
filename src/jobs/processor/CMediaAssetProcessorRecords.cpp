#include "jobs/processor/CMediaAssetProcessorRecords.h"

#include "library/CMediaAsset.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMetadataValueStorage.h"
#include "processing/plugins/CHYGainAudioPlugin.h"
#include "processing/units/CMPU.h"

#include <filesystem>

CMediaAssetProcessorAsset::CMediaAssetProcessorAsset(CMediaAsset* asset)
    : mAsset(asset), mHeldAsset(asset), mAssetDuration(asset->getDuration())
{
}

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
        if ((fileSet->getMediaFile() == nullptr) || (fileSet->getFileCount() == 0))
            continue;
        // An unfinished file goes with its writer; a finished one (a split set whose other files failed,
        // or a file that failed after completing, perhaps under another name of its set) is removed here.
        fileSet->deleteMediaFile();
        for (UInt32 f = 0; f < fileSet->getFileCount(); f++) {
            const CFileX& file = fileSet->getFileAtIndex(f);
            std::error_code error;
            if (std::filesystem::exists(file.getURL().getFilesystemPath().getUTF8String(), error))
                (void)CFileX(file).remove();
        }
        if (!names.isEmpty())
            names += CString(", ");
        names += fileSet->getFileAtIndex(0).getURL().getFilesystemPath();
    }
    return names;
}
