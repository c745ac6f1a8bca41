#include "jobs/processor/CMediaAssetProcessorRecords.h"

#include "library/CMediaAsset.h"
#include "library/CMediaFileMetadata.h"
#include "library/CMetadataValueStorage.h"
#include "processing/plugins/CHYGainAudioPlugin.h"
#include "processing/units/CMPU.h"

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

CString CMediaAssetProcessorItem::removeWrittenFiles(ResultCode failure)
{
    CString names;
    for (UInt32 s = 0; s < mFileSets.getCount(); s++) {
        CFileWriterFileInfo* fileSet = mFileSets.getFileWriterFileInfoAtIndex(s);
        // A file in place is a whole new output (a set of a split output put in place before another
        // could not be): it stays.
        if ((fileSet->getMediaFile() == nullptr) || (fileSet->getFileCount() == 0) ||
            fileSet->isWrittenFileInPlace())
            continue;
        // Unfinished or finished (a split set whose other files failed), it never took the output's name:
        // the partial file is what goes, and what the log names. A file of the output's name is not touched.
        CString partial = fileSet->getPartialFilePath();
        fileSet->deleteMediaFile(failure);
        if (partial.isEmpty())
            continue;
        if (!names.isEmpty())
            names += CString(", ");
        names += partial;
    }
    return names;
}
