// The two chains the processor builds for an item, each from its sink upwards: the analysis chain that
// measures the item for normalisation (reader → converters → mixer → fades → plug-ins → analyser) and the
// processing chain that writes it (reader → converters → remapper or mixer → fades → plug-ins → gain →
// writer). Both sinks read only the item's stretch of the asset: a portion, region or loop starts with a
// seek to its start and ends after its duration, and the fades sit on the asset's time line.
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/processor/ProcessorBitDepth.h"
#include "jobs/processor/ProcessorChangedSources.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CMediaAsset.h"
#include "library/CMetadataResolver.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/analysis/CAudioAnalyzerOutputUnit.h"
#include "processing/chain/CProcessingServices.h"
#include "processing/channels/CChannelRemapperAudioMPU.h"
#include "processing/channels/CMixerAudioMPU.h"
#include "processing/channels/SurroundChannelOrders.h"
#include "processing/fades/CFadesAudioMPU.h"
#include "processing/plugins/CHYGainAudioPlugin.h"
#include "processing/plugins/CPluginAudioMPU.h"
#include "processing/units/RecordedSources.h"
#include "processing/units/SourceShortfall.h"
#include "toolbox/CLogFile.h"
#include "toolbox/Date.h"
#include "toolbox/ResultCodes.h"

namespace {

constexpr UInt32 kFinderCommentItemID = 'FlFC';

// The format of a chain: what every connection is made at.
struct SChainFormat
{
    UInt8 mBits = 0;
    UInt16 mChannels = 0;
    Float32 mRate = 0.0f;
};

bool sHasUsablePlugin(const CMediaAssetProcessSettings& settings)
{
    for (UInt32 i = 0; i < settings.mAudioPipeline.getCount(); i++)
        if (settings.mAudioPipeline.getAt(i).isUsable())
            return true;
    return false;
}

// The item's own fades, else the asset's; none when neither has any.
TPtrArray<CFade*> sChainFades(const CMediaAssetProcessorItem& item)
{
    TPtrArray<CFade*> fades;
    for (const auto& fade : item.mFades)
        fades.add(fade.get());
    if (fades.getCount() == 0) {
        const CMediaFileMetadata& metadata = item.mAssetRecord->mAsset->getMediaFileMetadata();
        for (UInt32 i = 0; i < metadata.mFades.getCount(); i++)
            fades.add(metadata.mFades[i]);
    }
    return fades;
}

// Connects a new unit above the head; a unit that does not connect is deleted. A source rate of 0 has the
// unit give out the chain's rate.
ResultCode sConnectAbove(CMPU* unit, CMPU*& head, const SChainFormat& format, Float32 destinationRate,
                         Float32 sourceRate = 0.0f)
{
    ResultCode result = CProcessingServices::connectAudioMPUs(
        unit, 0, head, 0, format.mBits, format.mChannels, format.mRate, sourceRate, destinationRate);
    if (result != kNoError) {
        delete unit;
        return result;
    }
    head = unit;
    return kNoError;
}

// Connects above the head what makes the output layout's channels of the asset's: a remapper that reorders
// them or picks the output's speakers, or the mixer that folds a pair into mono, or both for the mono of a
// source without a centre (its front pair, picked and folded). The destination rate holds up to the mixer,
// which a remapper passes on. Answers in readChannels what the reader is to deliver.
// The output format's placing of the speakers (pick), when there is one, stands for all of that: one
// remapper puts each channel where the format has its speaker.
ResultCode sConnectChannelUnits(UInt16 assetLayout, UInt16 outputLayout, CMPU*& head,
                                const SChainFormat& format, Float32& destinationRate, UInt16& readChannels,
                                const SurroundChannelOrders::SourceChannels* pick)
{
    readChannels = format.mChannels;
    if (pick != nullptr) {
        auto* remapper = new CChannelRemapperAudioMPU();
        remapper->setChannelLayouts(assetLayout, outputLayout);
        remapper->setSourceChannels(*pick);
        if (ResultCode connected = sConnectAbove(remapper, head, format, destinationRate, destinationRate);
            connected != kNoError)
            return connected;
        if (CAudioTrackMediaInfo::sGetChannelsFromChannelMap(assetLayout) !=
            CAudioTrackMediaInfo::sGetChannelsFromChannelMap(format.mChannels))
            readChannels = assetLayout;
        return kNoError;
    }
    // A file whose mask says nothing is read in WAVE's order, as the split names its files.
    const UInt16 sourceLayout = SurroundChannelOrders::getLayoutOfSource(assetLayout);
    const bool fold = SurroundChannelOrders::foldsFrontPair(sourceLayout, outputLayout);
    const bool remap = fold || CChannelRemapperAudioMPU::sNeedsRemapping(sourceLayout, outputLayout);
    // A remapper leaves nothing to mix: "Stereo - C LFE" written as mono is its centre.
    const bool mix = fold || (!remap && CMixerAudioMPU::sNeedsMixer(assetLayout, format.mChannels));
    if (mix) {
        if (ResultCode connected = sConnectAbove(new CMixerAudioMPU(), head, format, destinationRate);
            connected != kNoError)
            return connected;
        destinationRate = 0.0f;
    }
    if (remap) {
        // The front pair to fold is the remapper's stereo out.
        const UInt16 remappedLayout = fold ? UInt16(CAudioTrackMediaInfo::kChannelMapStereo) : outputLayout;
        SChainFormat remapped = format;
        if (fold)
            remapped.mChannels = remappedLayout;
        auto* remapper = new CChannelRemapperAudioMPU();
        remapper->setChannelLayouts(sourceLayout, remappedLayout);
        // The remapper works at the destination rate it passes on, on both of its sides: given out at the
        // chain's rate, it would have one converter above it and one below, and the audio converted twice
        // (a 48 kHz source written at 44.1 kHz came out 8 % short and 9 % sharp).
        if (ResultCode connected = sConnectAbove(remapper, head, remapped, destinationRate, destinationRate);
            connected != kNoError)
            return connected;
    }
    // The units take all of the source's channels, however many the output has.
    if ((mix || remap) && (CAudioTrackMediaInfo::sGetChannelsFromChannelMap(assetLayout) !=
                           CAudioTrackMediaInfo::sGetChannelsFromChannelMap(format.mChannels)))
        readChannels = assetLayout;
    return kNoError;
}

// Whether the item is the whole asset: such an item reads the asset to its end, as its own length says.
bool sIsWholeAsset(const CMediaAssetProcessorItem& item)
{
    return (item.mStart.getSecondCount() <= 0.0f) &&
           (item.mDuration == item.mAssetRecord->mAsset->getDuration());
}

} // namespace

CString CMediaAssetProcessorInternals::getOutputComment(const CMediaAssetProcessorItem& item) const
{
    const CMediaAssetProcessorAsset& record = *item.mAssetRecord;
    CString comment = mSettings->mMetadataSource.hasValue(kFinderCommentItemID)
                          ? mSettings->mMetadataSource.getString(kFinderCommentItemID)
                          : record.mAsset->getString(kFinderCommentItemID);
    if (CPreferences::getSInt32(kConverterProcessingInfoInFinderCommentPref) != 1)
        return comment;

    const CString separator(", ");
    CString info =
        formatDateTime(SGregorianDate(getCurrentUniversalTime()), kDateTimeStyleMedium, kDateTimeStyleShort);
    CMediaFileWriteInfo* writeInfo =
        CMediaFileRegistry::getWriteFileInfoForType(record.mOutputFormat.getFileTypeID());
    if (writeInfo != nullptr)
        info += separator + writeInfo->mName;
    if (record.mOutputFormat.getNumAudioTrackMediaInfos() > 0) {
        const CAudioTrackMediaInfo& track = *record.mOutputFormat.getAudioTrackMediaInfoAtIndex(0);
        info += separator + CAudioCodecRegistry::getEncoderNameForID(track.getCodecTypeID());
        info += separator + track.getSampleRateAsString(true);
        // A lossy output has no bit depth: the bits its track states are only what its encoder is fed.
        if (processorbits::codecHasBitDepth(track.getCodecTypeID()))
            info += separator + track.getBitsAsString(true);
        info += separator + track.getChannelsAsString(true);
        if (sHasUsablePlugin(*mSettings)) {
            CString names;
            for (UInt32 i = 0; i < mSettings->mAudioPipeline.getCount(); i++) {
                if (!names.isEmpty())
                    names += separator;
                names += mSettings->mAudioPipeline.getAt(i).getName();
            }
            info += CString(", Plugins: ") + names;
        }
    }
    if (record.mOutputFormat.getNumVideoTrackMediaInfos() > 0) {
        const CVideoTrackMediaInfo& video = *record.mOutputFormat.getVideoTrackMediaInfoAtIndex(0);
        info += separator + CMediaFileRegistry::getVideoCodecNameForID(record.mOutputFormat.getFileTypeID(),
                                                                       video.getCodecTypeID());
    }
    return comment.isEmpty() ? info : comment + CString(" - ") + info;
}

UInt16 CMediaAssetProcessorInternals::getOutputLayout(const CMediaAssetProcessorAsset& record) const
{
    // The output track's layout: the settings' own, put in the order the output takes its channels.
    UInt16 layout = (record.mOutputTrack != nullptr) ? record.mOutputTrack->getChannelMap() : 0;
    if ((layout == 0) && (mSettings->mFileMediaInfo.getNumAudioTrackMediaInfos() > 0))
        layout = mSettings->mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getChannelMap();
    return layout;
}

ResultCode CMediaAssetProcessorInternals::setUpAnalysisChain(CMediaAssetProcessorItem& item)
{
    CMediaAssetProcessorAsset& record = *item.mAssetRecord;
    CMediaAsset& asset = *record.mAsset;
    if (ResultCode refused = refuseSourceReplacedSinceSetUp(item); refused != kNoError)
        return refused;
    if (record.mOutputFormat.getNumAudioTrackMediaInfos() == 0) {
        LogErrorCode(kParamError, CString("setting up the analysis chain of an output without audio"));
        return kParamError;
    }

    SChainFormat format;
    format.mBits = CProcessingServices::calculateProcessingBits(asset, 0, record.mOutputFormat, 0);
    format.mRate = CProcessingServices::calculateProcessingSampleRate(asset, 0, record.mOutputFormat, 0,
                                                                      record.mProcessingRate);
    format.mChannels = CProcessingServices::calculateProcessingChannels(asset, 0, record.mOutputFormat, 0);

    auto* analyser = new CAudioAnalyzerOutputUnit();
    item.mAnalysisChain = analyser;
    if (!sIsWholeAsset(item))
        analyser->setAudioReadRange(item.mStart, item.mDuration);
    CMPU* head = analyser;

    if (mSettings->mAudioPipeline.getCount() > 0) {
        if (ResultCode result = CProcessingServices::insertAudioPluginMPUs(
                mSettings->mAudioPipeline.getPlugins(), head, 0, format.mBits, format.mRate, 0.0f, 0.0f,
                format.mChannels, &head);
            result != kNoError)
            return result;
    }

    TPtrArray<CFade*> fades = sChainFades(item);
    if (fades.getCount() > 0)
        if (ResultCode result = sConnectAbove(new CFadesAudioMPU(fades), head, format, 0.0f);
            result != kNoError)
            return result;

    // The levels are those of the channels the output is made of, made as the processing chain makes them.
    UInt16 readChannels = format.mChannels;
    Float32 destinationRate = 0.0f;
    if (ResultCode result = sConnectChannelUnits(asset.getAudioChannelMap(0), getOutputLayout(record), head,
                                                 format, destinationRate, readChannels,
                                                 record.mHasSpeakerPick ? &record.mSpeakerPick : nullptr);
        result != kNoError)
        return result;

    if (ResultCode result = CProcessingServices::createInputUnit(
            asset, 0, head, 0, format.mBits, readChannels, format.mRate, 0.0f, 0.0f, 0, nullptr, 0,
            &record.mSourceFiles, nullptr, &record.mIdentifiedSources);
        result != kNoError)
        return result;
    // A source that ends short is told once, by the run that converts it, with what became of its output.
    leaveSourceShortfallsToCaller(*analyser);

    logMessage(CString("Asset Analysis Chain:"));
    analyser->logPipeline();
    return kNoError;
}

ResultCode CMediaAssetProcessorInternals::refuseSourceReplacedSinceSetUp(CMediaAssetProcessorItem& item)
{
    // The sources were held to their records as the run was set up, but a question of the run (an output
    // that exists, a name two outputs share) may have been up for as long as it took to save another file
    // over one: it is refused in the same words, before anything is begun for it. Only a file whose size or
    // times are not those of its import is identified again here: the reader identifies each file once more
    // as it opens it, and a file as it was imported was held to its record already.
    const CMediaAssetProcessorAsset& record = *item.mAssetRecord;
    bool changed = false;
    for (UInt32 i = 0;
         !changed && (i < record.mSourceFiles.getCount()) && (i < record.mAsset->getNumFileMediaInfos()); i++)
        changed =
            !describeChangesSinceImport(*record.mAsset->getFileMediaInfoAtIndex(i), *record.mSourceFiles[i])
                 .isEmpty();
    if (!changed)
        return kNoError;
    const SChangedSource refused =
        findSourceNotAsRecorded(*item.mAssetRecord->mAsset, item.mAssetRecord->mSourceFiles, false,
                                &item.mAssetRecord->mIdentifiedSources);
    if (refused.mName.isEmpty())
        return kNoError;
    item.mFailureReason = refused.mReason;
    return kSourceNotAsRecordedError;
}

ResultCode CMediaAssetProcessorInternals::setUpProcessingChain(CMediaAssetProcessorItem& item)
{
    CMediaAssetProcessorAsset& record = *item.mAssetRecord;
    CMediaAsset& asset = *record.mAsset;
    if (ResultCode refused = refuseSourceReplacedSinceSetUp(item); refused != kNoError)
        return refused;

    CString comment = getOutputComment(item);

    // What was found replaceable at the set-up may not be any more; the files themselves stay until the
    // new ones are whole.
    CString unreplaceable;
    if (ResultCode result = item.mFileSets.checkExistingFilesReplaceable(&unreplaceable);
        result != kNoError) {
        LogErrorCode(result,
                     CString("checking that the existing output file can be replaced: ") + unreplaceable);
        return result;
    }

    logMessage(CString("Media Asset Processor - Setting up Process Pipeline(s) for: ") +
               asset.getFilenamesString());

    // The writer gets a copy of the output format: a split writer bends its track to mono, and the other
    // items of the asset still need the format as it is.
    item.mWriterFormat = std::make_unique<CFileMediaInfo>(nullptr);
    *item.mWriterFormat = record.mOutputFormat;
    item.mWriterMetadata =
        std::make_unique<CMetadataResolver>(&mSettings->mMetadataSource, mMetadataRegistry, &asset);
    ResultCode result = kNoError;
    COutputUnitMPU* writer = CProcessingServices::createOutputUnit(
        item.mWriterFormat.get(), &item.mFileSets, comment, &asset, item.mWriterMetadata.get(),
        mSettings->mMetadataOptions, &result);
    if (writer == nullptr)
        return (result != kNoError) ? result : kParamError;
    item.mWriter = writer;

    if (record.mOutputFormat.getNumAudioTrackMediaInfos() == 0) {
        LogErrorCode(kParamError, CString("setting up the processing chain of an output without audio"));
        return kParamError;
    }

    item.mOutputNames = item.mFileSets.getFileNamesText();
    SChainFormat format;
    format.mBits = CProcessingServices::calculateProcessingBits(asset, 0, record.mOutputFormat, 0);
    format.mRate = CProcessingServices::calculateProcessingSampleRate(asset, 0, record.mOutputFormat, 0,
                                                                      record.mProcessingRate);
    // The record's format, not the settings': the format-not-supported sheet may have given this asset a
    // channel layout of its own.
    format.mChannels = CProcessingServices::calculateProcessingChannels(asset, 0, record.mOutputFormat, 0);
    if (format.mChannels == 0)
        format.mChannels = record.mOutputTrack->getChannels();
    if (!sIsWholeAsset(item))
        writer->setAudioReadRange(item.mStart, item.mDuration);

    // The output's rate holds up to the first unit that works on the samples; above it the chain runs at
    // the processing rate, and a converter below that unit brings the result to the output's rate.
    Float32 destinationRate = record.mProcessingRate;
    CMPU* head = writer;

    if (mSettings->mNormalizeEnabled) {
        CHYGainAudioPluginSettings gain;
        gain.mMasterGain = item.mGain;
        item.mGainPlugin = new CHYGainAudioPlugin(gain);
        if (ResultCode connected =
                sConnectAbove(new CPluginAudioMPU(item.mGainPlugin), head, format, destinationRate);
            connected != kNoError)
            return connected;
        destinationRate = 0.0f;
    }

    if (mSettings->mAudioPipeline.getCount() > 0) {
        CMPU* before = head;
        if (ResultCode inserted = CProcessingServices::insertAudioPluginMPUs(
                mSettings->mAudioPipeline.getPlugins(), head, 0, format.mBits, format.mRate, 0.0f,
                destinationRate, format.mChannels, &head);
            inserted != kNoError)
            return inserted;
        if (head != before)
            destinationRate = 0.0f;
    }

    TPtrArray<CFade*> fades = sChainFades(item);
    if (fades.getCount() > 0) {
        if (ResultCode connected = sConnectAbove(new CFadesAudioMPU(fades), head, format, destinationRate);
            connected != kNoError)
            return connected;
        destinationRate = 0.0f;
    }

    UInt16 readChannels = format.mChannels;
    // A speaker no output layout has (a top centre) is left out, never put on another speaker; the log
    // says so.
    for (const std::string& speaker : SurroundChannelOrders::getSpeakersNoLayoutCarries(
             SurroundChannelOrders::getLayoutOfSource(asset.getAudioChannelMap(0)), getOutputLayout(record)))
        logMessage(CString("Media Asset Processor - Channels: the speaker ") + CString(speaker) +
                   CString(" of ") + asset.getFilenamesString() + CString(" is in no layout of ") +
                   CAudioTrackMediaInfo::sGetChannelMapName(getOutputLayout(record)) +
                   CString(" and is left out"));
    // The layout the user chose is written as chosen, but what it gives up of the source is told where
    // the user sees the run's warnings.
    if (!record.mSpeakersLeftOutWarning.isEmpty())
        LogWarning(record.mSpeakersLeftOutWarning, CString());
    if (ResultCode connected = sConnectChannelUnits(asset.getAudioChannelMap(0), getOutputLayout(record),
                                                    head, format, destinationRate, readChannels,
                                                    record.mHasSpeakerPick ? &record.mSpeakerPick : nullptr);
        connected != kNoError)
        return connected;

    Float32 sourceRate = 0.0f;
    if (mSettings->mForceSampleRateEnabled &&
        (mSettings->mForceSampleRateOption == CMediaAssetProcessSettings::kForceSampleRatePreSRC))
        sourceRate = CAudioTrackMediaInfo::sApplySampleRatePull(mSettings->mForceSampleRateSampleRate,
                                                                asset.getAudioSampleRate(0));

    bool video = record.mOutputFormat.getNumVideoTrackMediaInfos() > 0;
    if (ResultCode connected = CProcessingServices::createInputUnit(
            asset, 0, head, 0, format.mBits, readChannels, format.mRate, sourceRate, destinationRate, 0,
            video ? writer : nullptr, 0, &record.mSourceFiles, nullptr, &record.mIdentifiedSources);
        connected != kNoError)
        return connected;
    // The run tells of a source that ends short itself (doProcessSlice), with what became of its output.
    leaveSourceShortfallsToCaller(*writer);

    logMessage(CString("Media Asset Processor - Process Pipeline(s):"));
    writer->logPipeline();
    return kNoError;
}
