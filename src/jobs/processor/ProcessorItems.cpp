// State 7: one accepted asset becomes its output items (the entire content, a specified portion, or one
// item per region or loop), each with the time range it covers, its fades, its description for the
// progress display and one output file set per output channel file, named by the naming option.
#include "jobs/naming/CNamingOptionsRegistry.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/processor/ProcessorItemNames.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioDisplaySettings.h"
#include "library/CMediaAsset.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/split/CSplitAudioFileExtensionSet.h"
#include "media/split/SplitChannelSuffixes.h"
#include "processing/channels/SurroundChannelOrders.h"
#include "toolbox/CLogFile.h"

#include <vector>

namespace {

// What every item of one asset is named with.
struct SItemNaming
{
    TArray<CString> mExtensions;
    // A split output's channel suffixes, one per output channel: the extension set's suffix of the speaker
    // that channel holds.
    std::vector<CString> mChannelSuffixes;
    UInt32 mSplitScheme = 0;
    UInt32 mLimit = kProcessorLongNameLimit;
    bool mReplaceSpaces = false;
};

UInt64 sChannelBits(UInt16 channels)
{
    return (channels >= 64) ? ~UInt64(0) : ((UInt64(1) << channels) - 1);
}

// Whether the option names a built-in rule or an option of the registry.
bool sIsKnownNamingOption(SInt32 option)
{
    if ((option >= kProcessorNamingChangeExtension) && (option <= kProcessorNamingNoChange))
        return true;
    return (option >= kProcessorNamingFirstRegistryOption) &&
           (UInt32(option - kProcessorNamingFirstRegistryOption) <
            CNamingOptionsRegistry::getNamingOptionCount());
}

// One file set per output channel file, each with one name per suffix. Source names are used by the
// entire-content and portion items only; regions and loops are named from their base name.
void sAddItemFileSets(CMediaAssetProcessorItem& item, SInt32 namingOption, const CString& baseName,
                      bool useSourceNames, const SItemNaming& naming)
{
    const CMediaAssetProcessorAsset& record = *item.mAssetRecord;
    CMediaAsset* asset = record.mAsset;
    bool split = record.mExtensionSet != nullptr;
    UInt32 outputFiles =
        split ? ((record.mOutputTrack != nullptr) ? record.mOutputTrack->getChannels() : 0) : 1;
    if (split && (outputFiles > naming.mChannelSuffixes.size()))
        outputFiles = UInt32(naming.mChannelSuffixes.size());

    if (!sIsKnownNamingOption(namingOption)) {
        LogErrorCode(kParamError, CString("invalid Naming Option"));
        namingOption = kProcessorNamingChangeExtension;
    }
    const CNamingOption* registryOption = (namingOption >= kProcessorNamingFirstRegistryOption)
                                              ? CNamingOptionsRegistry::getNamingOptionAtIndex(UInt32(
                                                    namingOption - kProcessorNamingFirstRegistryOption))
                                              : nullptr;

    UInt32 sourceCount = record.mSourceFiles.getCount();
    for (UInt32 c = 0; c < outputFiles; c++) {
        CString sourceName;
        if (useSourceNames) {
            if (sourceCount > c)
                sourceName = record.mSourceFiles[c]->getName();
            else if (sourceCount == 1)
                sourceName = record.mSourceFiles[0]->getName();
            else
                sourceName = record.mBaseName;
        }
        CString channelSuffix = split ? naming.mChannelSuffixes[c] : CString();
        TArray<CString> suffixes =
            getOutputSuffixes(split, naming.mSplitScheme, channelSuffix, naming.mExtensions);

        CFileWriterFileInfo* fileSet = item.mFileSets.addFileWriterFileInfo();
        for (UInt32 s = 0; s < suffixes.getCount(); s++) {
            if (registryOption != nullptr) {
                fileSet->addFile(registryOption->buildName(baseName, suffixes[s], naming.mLimit, *asset, c));
                continue;
            }
            SProcessorNameInputs inputs;
            inputs.mNamingOption = namingOption;
            inputs.mBaseName = baseName;
            inputs.mSourceName = sourceName;
            inputs.mSuffix = suffixes[s];
            inputs.mLimit = naming.mLimit;
            inputs.mAssetFileCount = asset->getNumFileMediaInfos();
            inputs.mOutputFileCount = outputFiles;
            inputs.mReplaceSpaces = naming.mReplaceSpaces;
            fileSet->addFile(buildBuiltInOutputName(inputs));
        }
    }
}

CFade* sNewFade(UInt32 type, UInt16 channels, const CTimeInfo& start, const CTimeInfo& duration)
{
    CFade* fade = new CFade();
    fade->mType = type;
    fade->mChannelCount = channels;
    fade->mChannelBitmap = sChannelBits(channels);
    fade->mStartTime = start;
    fade->mDuration = duration;
    return fade;
}

} // namespace

void CMediaAssetProcessorInternals::createItems(CMediaAssetProcessorAsset& record)
{
    CMediaAsset* asset = record.mAsset;
    SItemNaming naming;
    naming.mExtensions = CMediaFileRegistry::getWriteExtensions(mWriteInfo, &record.mOutputFormat);
    naming.mSplitScheme = UInt32(CPreferences::getSInt32(kConverterSplitNamingSchemePref));
    naming.mLimit = mSettings->mLimitFilenameLength ? kProcessorShortNameLimit : kProcessorLongNameLimit;
    naming.mReplaceSpaces = CNamingOptionsRegistry::getDisallowSpacesInFilenames();
    if (const CSplitAudioFileExtensionSet* set = record.mExtensionSet) {
        // The set lists its suffixes in the order of its own layout, which need not be the order the
        // output holds its speakers in (film order against WAVE's), nor its speakers (side surrounds). An
        // output of a plain count holds the source's channels as the source orders them; a plain source's
        // by the speakers every conversion reads its count as, so that a plain 7's files are named ".L",
        // ".R", ".C", ".LF" in that order as a plain 6's and 8's are, never in the order of the set's own
        // layout.
        UInt16 layout = getOutputLayout(record);
        UInt16 sourceLayout = SurroundChannelOrders::getLayoutOfSource(asset->getAudioChannelMap(0));
        if (splitsuffixes::getLayoutSpeakers(layout).empty() &&
            (CAudioTrackMediaInfo::sGetChannelsFromChannelMap(sourceLayout) ==
             CAudioTrackMediaInfo::sGetChannelsFromChannelMap(layout)))
            layout = sourceLayout;
        // A map that names no speakers has them in its mask: a front left and a centre are ".FL" and ".FC".
        const UInt32 mask = (record.mOutputTrack != nullptr) ? record.mOutputTrack->getChannelMask() : 0;
        naming.mChannelSuffixes = splitsuffixes::getChannelSuffixes(*set, layout, mask);
    }

    UInt32 timeFormat =
        CAudioDisplaySettings::getTimeInfoFlagsForUnits(CAudioDisplaySettings::getDefaultHUnits(), false);
    CString fileNames = asset->getFilenamesString();
    CTimeInfo assetDuration = asset->getDuration();

    switch (mSettings->mExportPortionOption) {
    case CMediaAssetProcessSettings::kExportEntireContent: {
        auto item = std::make_unique<CMediaAssetProcessorItem>(&record);
        item->mDuration = assetDuration;
        item->mNeedsAnalysis = record.mNeedsAnalysis;
        if (!item->mNeedsAnalysis) {
            item->mPeak = asset->getAudioPeakValue(0);
            item->mRMS = asset->getAudioRMSValue(0);
        }
        item->mDescription = fileNames;
        sAddItemFileSets(*item, mSettings->mNamingOption, record.mBaseName, true, naming);
        mCurrentItems.push_back(std::move(item));
        break;
    }
    case CMediaAssetProcessSettings::kExportSpecifiedPortion: {
        // The asset was counted whole (twice when measured); its items count instead.
        mTotal -= getWorkDuration(record);
        const CExportSpecifiedPortionSettings& portion = mSettings->mExportSpecifiedPortionSettings;
        SProcessorItemRange range =
            getSpecifiedPortionRange(portion.mOptions, portion.mStart, portion.mDuration, assetDuration);
        auto item = std::make_unique<CMediaAssetProcessorItem>(&record);
        item->mStart = range.mStart;
        item->mDuration = range.mDuration;
        UInt16 channels = (record.mOutputTrack != nullptr) ? record.mOutputTrack->getChannels() : 0;
        if (portion.mDoFadeIn && (portion.mFadeInDur > gZeroTime)) {
            CTimeInfo length = (portion.mFadeInDur < item->mDuration) ? portion.mFadeInDur : item->mDuration;
            item->mFades.emplace_back(sNewFade(portion.mFadeInType, channels, item->mStart, length));
        }
        if (portion.mDoFadeOut && (portion.mFadeOutDur > gZeroTime)) {
            CTimeInfo length =
                (portion.mFadeOutDur < item->mDuration) ? portion.mFadeOutDur : item->mDuration;
            item->mFades.emplace_back(
                sNewFade(portion.mFadeOutType, channels, item->mStart + item->mDuration - length, length));
        }
        item->mNeedsAnalysis = mSettings->mNormalizeEnabled;
        item->mDescription = fileNames + CString(", Start: ") + item->mStart.getString(timeFormat) +
                             CString(", Duration: ") + item->mDuration.getString(timeFormat);
        sAddItemFileSets(*item, mSettings->mNamingOption, record.mBaseName, true, naming);
        mTotal += getItemWorkDuration(*item);
        mCurrentItems.push_back(std::move(item));
        break;
    }
    case CMediaAssetProcessSettings::kExportRegions:
    case CMediaAssetProcessSettings::kExportLoops: {
        // The asset was counted whole (twice when measured); its items count instead.
        mTotal -= getWorkDuration(record);
        bool regions = mSettings->mExportPortionOption == CMediaAssetProcessSettings::kExportRegions;
        const CMediaFileMetadata& metadata = asset->getMediaFileMetadata();
        bool includeOriginal = regions ? mSettings->mExportRegionsSettings.mIncludeOriginalFilename
                                       : mSettings->mExportLoopsSettings.mIncludeOriginalFilename;
        CString delimiter = regions ? mSettings->mExportRegionsSettings.mOriginalFilenameDelimiter
                                    : mSettings->mExportLoopsSettings.mOriginalFilenameDelimiter;
        CString text =
            regions ? mSettings->mExportRegionsSettings.mText : mSettings->mExportLoopsSettings.mText;
        bool numbered = regions ? (((mSettings->mExportRegionsSettings.mOptions >> 4) & 0x0F) == 1)
                                : ((mSettings->mExportLoopsSettings.mOptions & 0x0F) == 1);
        UInt32 count = regions ? metadata.mRegions.getCount() : metadata.mLoops.getCount();
        for (UInt32 k = 0; k < count; k++) {
            auto item = std::make_unique<CMediaAssetProcessorItem>(&record);
            CString name;
            if (regions) {
                const CRegion* region = metadata.mRegions[k];
                item->mStart = region->mStartTime;
                item->mDuration = region->mDuration;
                name = region->mName;
            } else {
                const CLoop* loop = metadata.mLoops[k];
                item->mStart = loop->mStartTime;
                item->mDuration = loop->mDuration;
                name = loop->mName;
            }
            CString label = numbered ? CString(UInt32(k + 1)) : name;
            item->mNeedsAnalysis = mSettings->mNormalizeEnabled;
            item->mDescription = fileNames + CString(regions ? ", Region: " : ", Loop: ") + label;
            CString baseName = (includeOriginal ? record.mBaseName + delimiter : CString()) + text + label;
            sAddItemFileSets(*item, kProcessorNamingChangeExtension, baseName, false, naming);
            mTotal += getItemWorkDuration(*item);
            mCurrentItems.push_back(std::move(item));
        }
        break;
    }
    default:
        break;
    }
}
