// States 0 to 2: every asset is checked once before any output is set up. It must have files, audio, no
// copy protection and its files on disk, each holding the audio its library recorded (its header read
// again), and the output format must be one that can be written for it, of no more channels than the
// asset has (mono as stereo aside) and of some of its speakers.
// A refused asset is logged (silent) or asked about, and goes no further.
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/processor/ProcessorBitDepth.h"
#include "jobs/processor/ProcessorChangedSources.h"
#include "jobs/processor/ProcessorFailureReasons.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "jobs/processor/ProcessorSpeakerWarnings.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/UnnamedChannelMaps.h"
#include "media/codecs/CAudioCodec.h"
#include "media/codecs/CAudioCodecEncodingSettings.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/flac/CFLACAudioCodec.h"
#include "media/vorbis/CVorbisAudioCodec.h"
#include "platform/AudioStreamFormat.h"
#include "processing/channels/OutputSpeakers.h"
#include "processing/channels/SurroundChannelOrders.h"
#include "toolbox/CLogFile.h"

namespace {

constexpr UInt32 kProtectedCodec = 'drms';

const CString sQuote("\"");
// Continues a silent line under its head.
const CString sIndent = CString("\n") + CString("          ");

// The depth an output of "Unchanged" bits gets. A lossless source keeps its own. A lossy one has no depth
// of its own (Vorbis's floats would make 32-bit integer files, twice the size and unreadable to some
// decoders), so it gets 16 bits, as MP3 and AAC always did.
UInt8 sUnchangedBits(const CMediaAsset& asset)
{
    return processorbits::codecHasBitDepth(asset.getAudioCodecTypeID(0)) ? asset.getAudioBits(0) : 16;
}

// Whether the output codec keeps every bit of its samples, so that its depth is the audio's own.
bool sIsLossless(UInt32 codecID)
{
    switch (codecID) {
    case CAudioTrackMediaInfo::kCodecTypeIntegerPCM:
    case CAudioTrackMediaInfo::kCodecTypeFloatPCM:
    case CFLACAudioCodec::kCodecID:
    case platform::kAudioFormatAppleLossless:
        return true;
    default:
        return false;
    }
}

// Where the asset's files are: in its library's folder, each of them present. Answers the name of the
// file that is not there, or empty when all are.
CString sLocateSourceFiles(CMediaAssetProcessorAsset& record)
{
    CMediaAsset* asset = record.mAsset;
    if (asset->getNumFileMediaInfos() == 0)
        return CString("<unknown>");
    CString firstName = asset->getFileMediaInfoAtIndex(0)->getFilename();
    CMediaAssetLibrary* library = asset->getMediaAssetLibrary();
    if ((library == nullptr) || !library->getLocation().exists())
        return firstName;
    const CFolderX& folder = library->getLocation();
    for (UInt32 i = 0; i < asset->getNumFileMediaInfos(); i++) {
        if (asset->getAvailability() != CMediaAsset::kAvailabilityAvailable)
            return firstName;
        CString name = asset->getFileMediaInfoAtIndex(i)->getFilename();
        CFileX* file = new CFileX(folder, name);
        record.mSourceFiles.add(file);
        if (!file->exists())
            return name;
    }
    return CString();
}

// The five texts of a format joined by two blanks: file type, codec, rate, bits, channels.
CString sFormatTexts(UInt32 fileType, const CString& codecName, const CAudioTrackMediaInfo* track)
{
    CString blanks("  ");
    CString text = CMediaFileRegistry::getFileTypeNameForID(fileType) + blanks + codecName;
    if (track != nullptr)
        text += blanks + track->getSampleRateAsString(true) + blanks + track->getBitsAsString(true) + blanks +
                track->getChannelsAsString(true);
    return text;
}

// The one entry of an asset the output format can't be written for: both formats, then the reason.
CString sRefusalLine(const CMediaAssetProcessorAsset& record, const CString& reason)
{
    const CFileMediaInfo* firstFile = record.mAsset->getFileMediaInfoAtIndex(0);
    const CAudioTrackMediaInfo* sourceTrack = firstFile->getAudioTrackMediaInfoAtIndex(0);
    const CAudioTrackMediaInfo* outputTrack = record.mOutputTrack;
    CString source =
        sFormatTexts(firstFile->getFileTypeID(),
                     CAudioCodecRegistry::getDecoderNameForID(sourceTrack->getCodecTypeID()), sourceTrack);
    CString destination = sFormatTexts(
        record.mOutputFormat.getFileTypeID(),
        (outputTrack != nullptr) ? CAudioCodecRegistry::getEncoderNameForID(outputTrack->getCodecTypeID())
                                 : CString(),
        outputTrack);
    return CString("Output format not supported for ") + record.mAsset->getFilenamesString() +
           CString(", Skipping") + sIndent + CString("Source Format: ") + source + sIndent +
           CString("Dest Format: ") + destination + sIndent + CString("Reason: ") + reason;
}

// Where the record's output format puts the asset's speakers, as its output track now stands.
outputspeakers::SDecision sDecideSpeakers(const CMediaAssetProcessorAsset& record)
{
    const CAudioTrackMediaInfo& track = *record.mOutputTrack;
    return outputspeakers::decide(
        outputspeakers::getNaming(record.mOutputFormat.getFileTypeID(), track.getCodecTypeID()),
        record.mAsset->getAudioChannelMap(0), record.mAsset->getAudioChannelMask(0), track.getChannelMap());
}

} // namespace

void CMediaAssetProcessorInternals::doPreflightAsset()
{
    if (mRecheckOutputFormat) {
        mRecheckOutputFormat = false;
        if (mCurrentAsset && !isOutputFormatWritable(*mCurrentAsset)) {
            waitForAnswer();
            CMediaAssetProcessorUI::formatNotSupported(mUIInfo, &mOwner, mCurrentAsset->mAsset,
                                                       &mCurrentAsset->mOutputFormat);
            return;
        }
        if (mCurrentAsset && refuseUnfillableLayout())
            return;
        if (mCurrentAsset && placeSpeakersOrRefuse())
            return;
        if (mCurrentAsset)
            refreshCodecSettings(*mCurrentAsset);
        mState = CMediaAssetProcessor::kStateCarryVideo;
        return;
    }

    CMediaAsset* asset = mAssets[mIndex].get();
    // Gone from the database since the run started: it is left out.
    if (asset == nullptr) {
        mCurrentAsset.reset();
        mState = CMediaAssetProcessor::kStateAcceptAsset;
        return;
    }
    mCurrentAsset = std::make_unique<CMediaAssetProcessorAsset>(asset);

    if (asset->getNumFileMediaInfos() == 0) {
        mCurrentAsset.reset();
        mState = CMediaAssetProcessor::kStateAcceptAsset;
        return;
    }

    CFileMediaInfo* firstFile = asset->getFileMediaInfoAtIndex(0);
    CString names = asset->getFilenamesString();
    if (firstFile->getNumAudioTrackMediaInfos() == 0) {
        // A record whose damaged track was set aside as the database was read has none either: the file,
        // where it is there, tells it from a file of no audio.
        if (sLocateSourceFiles(*mCurrentAsset).isEmpty() && refuseSourceNotAsRecorded())
            return;
        mCurrentAsset.reset();
        if (mSilent) {
            LogError(CString("Asset ") + sQuote + names + sQuote + CString(" has no audio, skipping"),
                     CString());
            mState = CMediaAssetProcessor::kStateAcceptAsset;
        } else {
            waitForAnswer();
            CMediaAssetProcessorUI::fileHasNoAudio(mUIInfo, &mOwner, names);
        }
        return;
    }

    if (firstFile->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() == kProtectedCodec) {
        mCurrentAsset.reset();
        if (mSilent) {
            LogError(CString("Asset ") + sQuote + names + sQuote +
                         CString(" is protected by Apple DRM, skipping"),
                     CString());
            mState = CMediaAssetProcessor::kStateAcceptAsset;
        } else {
            waitForAnswer();
            CMediaAssetProcessorUI::assetIsProtected(mUIInfo, &mOwner, names);
        }
        return;
    }

    CString missing = sLocateSourceFiles(*mCurrentAsset);
    if (!missing.isEmpty()) {
        mCurrentAsset.reset();
        if (mSilent) {
            LogError(CString("Asset ") + sQuote + missing + sQuote + CString(" is missing or not online"),
                     CString());
            mState = CMediaAssetProcessor::kStateAcceptAsset;
        } else {
            waitForAnswer();
            CMediaAssetProcessorUI::cantFindFile(mUIInfo, &mOwner, missing);
        }
        return;
    }

    // A file replaced since its import, or whose record is damaged, is read as it is now or refused before
    // its output is set up: never decoded by a record of other audio.
    if (refuseSourceNotAsRecorded())
        return;

    CString why;
    if (!adaptOutputFormat(*mCurrentAsset, &why)) {
        if (!mCurrentAsset->mSpeakerRefusal.isEmpty()) {
            refuseUnplacedSpeakers();
            return;
        }
        if (mSilent) {
            CString line = sRefusalLine(*mCurrentAsset, why);
            mCurrentAsset.reset();
            LogError(line, CString());
            mState = CMediaAssetProcessor::kStateAcceptAsset;
        } else {
            // The record stays: the sheet edits its output format, and a retry goes on with it.
            waitForAnswer();
            CMediaAssetProcessorUI::formatNotSupported(mUIInfo, &mOwner, asset,
                                                       &mCurrentAsset->mOutputFormat);
        }
        return;
    }

    if (refuseUnfillableLayout())
        return;
    if (placeSpeakersOrRefuse())
        return;
    refreshCodecSettings(*mCurrentAsset);
    mState = CMediaAssetProcessor::kStateCarryVideo;
}

bool CMediaAssetProcessorInternals::isSplitOutput(const CMediaAssetProcessorAsset& record) const
{
    // Whether a source of one file is split shows only once its name is read (state 6), but such a source
    // is mono, and so is its output.
    return (mSettings->mSplitAudioFileOption == CMediaAssetProcessSettings::kSplitAlways) ||
           ((mSettings->mSplitAudioFileOption == CMediaAssetProcessSettings::kSplitWhenSourceIsSplit) &&
            (record.mAsset->getNumFileMediaInfos() >= 2));
}

bool CMediaAssetProcessorInternals::placeSpeakersOrRefuse()
{
    CMediaAssetProcessorAsset& record = *mCurrentAsset;
    record.mHasSpeakerPick = false;
    record.mSpeakersLeftOutWarning = CString();
    CAudioTrackMediaInfo* track = record.mOutputTrack;
    // A split output's files are each one speaker, named by its suffix.
    if ((track == nullptr) || isSplitOutput(record))
        return false;
    const outputspeakers::SDecision decision = sDecideSpeakers(record);
    if (!decision.mRefusal.empty()) {
        record.mSpeakerRefusal = CString(decision.mRefusal);
        return refuseUnplacedSpeakers();
    }
    // Named as the user chose it in the Channels pop-up, not in the order the output's encoder takes its
    // speakers (the same speakers), and before a plain count is put as the speakers it keeps.
    UInt16 chosenLayout = track->getChannelMap();
    if (mSettings->mFileMediaInfo.getNumAudioTrackMediaInfos() > 0) {
        const UInt16 settingsLayout =
            mSettings->mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getChannelMap();
        using SurroundChannelOrders::getLayoutInOrder;
        if (getLayoutInOrder(settingsLayout, SurroundChannelOrders::EOrder::kWAVE) ==
            getLayoutInOrder(chosenLayout, SurroundChannelOrders::EOrder::kWAVE))
            chosenLayout = settingsLayout;
    }
    record.mSpeakersLeftOutWarning = getSpeakersLeftOutWarning(
        record.mAsset->getFilenamesString(), CAudioTrackMediaInfo::sGetChannelMapName(chosenLayout),
        decision.mLeftOut, decision.mSilent);
    if ((decision.mChannelMap != 0) && (decision.mChannelMap != track->getChannelMap())) {
        track->setChannelMap(decision.mChannelMap);
        track->setChannelMask(decision.mChannelMask);
    }
    record.mHasSpeakerPick = decision.mHasPick;
    record.mSpeakerPick = decision.mPick;
    return false;
}

bool CMediaAssetProcessorInternals::refuseSourceNotAsRecorded()
{
    const SChangedSource changed = findSourceNotAsRecorded(
        *mCurrentAsset->mAsset, mCurrentAsset->mSourceFiles, true, &mCurrentAsset->mIdentifiedSources);
    if (changed.mName.isEmpty())
        return false;
    const CString names = mCurrentAsset->mAsset->getFilenamesString();
    mCurrentAsset.reset();
    if (mSilent) {
        const CString what = changed.mChangedSinceImport ? CString(" changed since it was imported, skipping")
                                                         : CString(" has a damaged library record, skipping");
        LogError(CString("Asset ") + sQuote + changed.mName + sQuote + what + sIndent + changed.mReason,
                 CString());
        mState = CMediaAssetProcessor::kStateAcceptAsset;
        return true;
    }
    // Nothing has been set up for it: going on takes the next asset.
    mStateAfterFailure = CMediaAssetProcessor::kStateAcceptAsset;
    waitForAnswer();
    CMediaAssetProcessorUI::conversionFailed(mUIInfo, &mOwner, names, changed.mReason);
    return true;
}

bool CMediaAssetProcessorInternals::refuseUnplacedSpeakers()
{
    const CString reason = mCurrentAsset->mSpeakerRefusal;
    const CString names = mCurrentAsset->mAsset->getFilenamesString();
    if (mSilent) {
        const CString line = sRefusalLine(*mCurrentAsset, reason);
        mCurrentAsset.reset();
        LogError(line, CString());
        mState = CMediaAssetProcessor::kStateAcceptAsset;
        return true;
    }
    mCurrentAsset.reset();
    // Nothing has been set up for it: going on takes the next asset.
    mStateAfterFailure = CMediaAssetProcessor::kStateAcceptAsset;
    waitForAnswer();
    CMediaAssetProcessorUI::conversionFailed(mUIInfo, &mOwner, names, reason);
    return true;
}

bool CMediaAssetProcessorInternals::refuseUnfillableLayout()
{
    const CMediaAssetProcessorAsset& record = *mCurrentAsset;
    if (record.mOutputTrack == nullptr)
        return false;
    // The channels a source lacks would have to be made up of the others, which a conversion never does.
    // Mono as stereo is the exception it always was: both channels carry the mono.
    const UInt32 sourceChannels = record.mAsset->getAudioChannels(0);
    const UInt32 outputChannels = record.mOutputTrack->getChannels();
    const bool wider = (outputChannels > sourceChannels) && !((sourceChannels == 1) && (outputChannels == 2));
    // A layout of none of the source's speakers would be silence where the source has sound ("Stereo - Ls
    // Rs" of a stereo file): its speakers are not the file's to give.
    const bool otherSpeakers =
        !wider && SurroundChannelOrders::sharesNoSpeaker(
                      SurroundChannelOrders::getLayoutOfSource(record.mAsset->getAudioChannelMap(0)),
                      record.mOutputTrack->getChannelMap());
    // Speakers a file names beyond our layouts can't be taken by name: any other layout of them would be
    // a guess.
    const UInt16 sourceMap = record.mAsset->getAudioChannelMap(0);
    const UInt16 outputMap = record.mOutputTrack->getChannelMap();
    // A bare count of three channels or more keeps them unnamed; mono's and stereo's are layouts of their
    // own.
    const bool keptAsCount = (outputMap == sourceChannels) && (sourceChannels > 2);
    const bool unnamed = !wider && isUnnamedChannelMap(sourceMap) && (outputMap != sourceMap) && !keptAsCount;
    if (!wider && !otherSpeakers && !unnamed)
        return false;

    CString names = record.mAsset->getFilenamesString();
    CString layout = record.mOutputTrack->getChannelMapName();
    mCurrentAsset.reset();
    if (mSilent) {
        CString what = wider           ? CString(" has more channels than ")
                       : otherSpeakers ? CString(" shares no speaker with ")
                                       : CString(" can't be made of the unnamed speakers of ");
        LogError(CString("Output channel layout ") + sQuote + layout + sQuote + what + sQuote + names +
                     sQuote + CString(", skipping"),
                 CString());
        mState = CMediaAssetProcessor::kStateAcceptAsset;
        return true;
    }
    // Nothing has been set up for it: going on takes the next asset.
    mStateAfterFailure = CMediaAssetProcessor::kStateAcceptAsset;
    waitForAnswer();
    CMediaAssetProcessorUI::conversionFailed(
        mUIInfo, &mOwner, names,
        getConversionFailureReason(wider           ? kConverterLayoutWiderThanSourceError
                                   : otherSpeakers ? kConverterLayoutOfOtherSpeakersError
                                                   : kConverterLayoutOfUnnamedSpeakersError));
    return true;
}

bool CMediaAssetProcessorInternals::adaptOutputFormat(CMediaAssetProcessorAsset& record, CString* why) const
{
    record.mSpeakerRefusal = CString();
    CMediaAsset* asset = record.mAsset;
    record.mOutputFormat = mSettings->mFileMediaInfo;
    record.mOutputTrack = nullptr;
    // An output without audio is refused when its chain is set up, not here.
    if (record.mOutputFormat.getNumAudioTrackMediaInfos() == 0)
        return true;
    CAudioTrackMediaInfo* track = record.mOutputFormat.getAudioTrackMediaInfoAtIndex(0);
    record.mOutputTrack = track;

    const bool unchangedBits = track->getBits() == 0;
    if (unchangedBits)
        track->setBits(sUnchangedBits(*asset));
    // Rate 0 is the source's rate; negative codes pull it up or down.
    Float32 rate =
        CAudioTrackMediaInfo::sApplySampleRatePull(track->getSampleRate(), asset->getAudioSampleRate(0));
    record.mProcessingRate = rate;
    if (mSettings->mForceSampleRateEnabled &&
        (mSettings->mForceSampleRateOption == CMediaAssetProcessSettings::kForceSampleRatePostSRC))
        track->setSampleRate(
            CAudioTrackMediaInfo::sApplySampleRatePull(mSettings->mForceSampleRateSampleRate, rate));
    else
        track->setSampleRate(rate);
    // Surround channels go in the order the output takes them: Vorbis has its own, every other encoder
    // and WAVE take WAVE's. A layout the user chose for uncompressed audio is kept as chosen; the chain
    // reorders the source's channels into the output's.
    UInt32 codecID = track->getCodecTypeID();
    bool chosen = track->getChannelMap() != 0;
    // Apple Lossless offers plain counts only: the source's own count is its channels as they are, whose
    // speakers the encoder must place in its layout of that count, or refuse.
    const UInt32 sourceChannels = asset->getAudioChannels(0);
    if (chosen && (codecID == platform::kAudioFormatAppleLossless) && (sourceChannels > 2) &&
        (track->getChannelMap() == sourceChannels))
        chosen = false;
    if (!chosen) {
        track->setChannelMap(asset->getAudioChannelMap(0));
        // The speakers of a map that names none go with it, for the writer to name them again.
        track->setChannelMask(asset->getAudioChannelMask(0));
    }
    bool uncompressed = (codecID == CAudioTrackMediaInfo::kCodecTypeIntegerPCM) ||
                        (codecID == CAudioTrackMediaInfo::kCodecTypeFloatPCM);
    // A file without a mask is read as the layout of its count (getLayoutOfSource); left as a plain count,
    // its channels would go into Apple Lossless's layout of the count as they come (of 8, the side pair on
    // the front-centre pair).
    if (!chosen && (codecID == platform::kAudioFormatAppleLossless))
        track->setChannelMap(SurroundChannelOrders::getLayoutOfSource(track->getChannelMap()));
    // Vorbis' orders are its fixed layouts, where OutputSpeakers puts each speaker.
    if ((!chosen || !uncompressed) && (codecID != CVorbisAudioCodec::kCodecID))
        track->setChannelMap(SurroundChannelOrders::getLayoutInOrder(track->getChannelMap(),
                                                                     SurroundChannelOrders::EOrder::kWAVE));

    CAudioCodecEncodingSettings* encoding =
        (mWriteInfo != nullptr) ? mWriteInfo->getAudioCodecEncodingSettingsForID(track->getCodecTypeID())
                                : nullptr;
    if (encoding == nullptr) {
        if (why != nullptr)
            *why = CString("the file type has no encoder of the codec");
        return false;
    }
    if (CPreferences::getSInt32(kConverterAutoBoundOutputFormatPref) == 1) {
        const UInt8 kept = track->getBits();
        encoding->makeLegal(*track);
        // Bending may lower a depth the user chose, not one kept "Unchanged": a lossless output of fewer
        // bits than its source would be written as though it held all of them (Apple Lossless codes 16 and
        // 24, never a 32-bit source's 32).
        if (unchangedBits && sIsLossless(codecID) && (track->getBits() < kept)) {
            if (why != nullptr)
                *why = CString("the codec can't keep the source's ") + CString(UInt32(kept)) +
                       CString(" bits; choose a bit depth it offers");
            return false;
        }
    } else if (!encoding->isLegal(*track)) {
        if (why != nullptr)
            *why = CString("the codec offers no such sample rate or bit depth");
        return false;
    }
    // Bending keeps the channels: a count the encoder can't code is refused here, before any file is made,
    // with the speakers the format has no place for where that is why.
    if (encoderTakesTrack(record))
        return true;
    if (!isSplitOutput(record))
        record.mSpeakerRefusal = CString(sDecideSpeakers(record).mRefusal);
    if (why != nullptr)
        *why = CString("the codec can't encode ") + CString(UInt32(track->getChannels())) +
               CString(" channels of this source");
    return false;
}

bool CMediaAssetProcessorInternals::isOutputFormatWritable(const CMediaAssetProcessorAsset& record) const
{
    const CFileMediaInfo& format = record.mOutputFormat;
    if (format.getNumAudioTrackMediaInfos() == 0)
        return true;
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType(format.getFileTypeID());
    const CAudioTrackMediaInfo* track = format.getAudioTrackMediaInfoAtIndex(0);
    CAudioCodecEncodingSettings* encoding =
        (writeInfo != nullptr) ? writeInfo->getAudioCodecEncodingSettingsForID(track->getCodecTypeID())
                               : nullptr;
    return (encoding != nullptr) && encoding->isLegal(*track) && encoderTakesTrack(record);
}

bool CMediaAssetProcessorInternals::encoderTakesTrack(const CMediaAssetProcessorAsset& record) const
{
    const CAudioTrackMediaInfo& track = *record.mOutputFormat.getAudioTrackMediaInfoAtIndex(0);
    std::unique_ptr<CAudioCodec> encoder = CAudioCodecRegistry::createEncoder(track.getCodecTypeID());
    if (!encoder)
        return false;
    // Split outputs are one mono file per channel.
    if (!isSplitOutput(record))
        return encoder->getEncodingAudioTrackMediaInfos(track).getCount() > 0;
    CAudioTrackMediaInfo mono(nullptr);
    mono = track;
    mono.setChannelMap(CAudioTrackMediaInfo::kChannelMapMono);
    return encoder->getEncodingAudioTrackMediaInfos(mono).getCount() > 0;
}

void CMediaAssetProcessorInternals::refreshCodecSettings(CMediaAssetProcessorAsset& record) const
{
    // The unsupported-format sheet may have edited the format in place.
    record.mOutputTrack = (record.mOutputFormat.getNumAudioTrackMediaInfos() > 0)
                              ? record.mOutputFormat.getAudioTrackMediaInfoAtIndex(0)
                              : nullptr;
    if ((record.mOutputTrack != nullptr) && !mSettings->mForceSampleRateEnabled)
        record.mProcessingRate = record.mOutputTrack->getSampleRate();
    // The codecs keep no settings-update procedure: their stored settings need no adapting to the track.
}

void CMediaAssetProcessorInternals::doCarryVideo()
{
    CMediaAssetProcessorAsset* record = mCurrentAsset.get();
    CMediaAsset* asset = (record != nullptr) ? record->mAsset : nullptr;
    if ((asset != nullptr) && (asset->getNumFileMediaInfos() > 0) && mSettings->mRetainVideoTracks) {
        CFileMediaInfo* firstFile = asset->getFileMediaInfoAtIndex(0);
        if (firstFile->getNumVideoTrackMediaInfos() > 0) {
            record->mHasVideo = true;
            *record->mOutputFormat.addVideoTrackMediaInfo() = *firstFile->getVideoTrackMediaInfoAtIndex(0);
        }
    }
    mState = CMediaAssetProcessor::kStateAcceptAsset;
}

void CMediaAssetProcessorInternals::doAcceptAsset()
{
    if (mCurrentAsset) {
        CMediaAssetProcessorAsset& record = *mCurrentAsset;
        CMediaAsset* asset = record.mAsset;
        record.mNeedsAnalysis =
            mSettings->mNormalizeEnabled &&
            ((mSettings->mAudioPipeline.mArray.getCount() > 0) || (asset->getAudioPeakValue(0) == -1.0f));
        mTotal += getWorkDuration(record);
        mAssetRecords.push_back(std::move(mCurrentAsset));
    }
    mIndex++;
    mState = (mIndex < mAssets.size()) ? CMediaAssetProcessor::kStatePreflightAsset
                                       : CMediaAssetProcessor::kStateBeginOutputSetup;
}
