#include "jobs/player/CPlayerItem.h"

#include "framework/CFileX.h"
#include "framework/CFolderX.h"
#include "jobs/player/CMediaAssetPlayer.h"
#include "jobs/player/CMediaAssetPlayerUI.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/analysis/CAudioAnalyzerOutputUnit.h"
#include "processing/chain/CProcessingServices.h"
#include "processing/channels/CMixerAudioMPU.h"
#include "processing/converter/CConverterAudioMPU.h"
#include "processing/playback/CCoreAudioPlayerOutputUnit.h"
#include "processing/playback/CQuicktimeMoviePlayerOutputUnit.h"
#include "processing/units/RecordedSources.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CUUID.h"

namespace {

// The codec of an output track that asks to hear the audio as the device plays it.
constexpr UInt32 kCodecTypePlayback = 'AuPl';
// The codec of a protected track.
constexpr UInt32 kCodecTypeProtected = 'drms';
constexpr UInt16 kChannelMapAny = 0xFFFF;

// The rate the plug-ins are given when the settings force one, else the chain's own choice.
Float32 sPluginDestinationRate(const CMediaAssetProcessSettings& settings)
{
    return settings.mForceSampleRateEnabled ? settings.mForceSampleRateSampleRate : 0.0f;
}

bool sDiffers(const CAudioTrackMediaInfo& a, const CAudioTrackMediaInfo& b)
{
    return (a.getCodecTypeID() != b.getCodecTypeID()) || (a.getBits() != b.getBits()) ||
           (a.getSampleRate() != b.getSampleRate()) || (a.getChannelMap() != b.getChannelMap());
}

} // namespace

CPlayerItem::CPlayerItem(CMediaAsset* asset, const CTimeInfo& rangeStart, const CTimeInfo& rangeDuration)
    : mAsset(asset)
{
    (void)setPlayRange(rangeStart, rangeDuration, false);
}

CPlayerItem::~CPlayerItem()
{
    reset();
}

ResultCode CPlayerItem::checkFiles(SMediaAssetPlayerUIInfo* uiInfo, CMediaAssetPlayer* player,
                                   SInt32* outState)
{
    if (!mFiles.empty() || !mValid || (mAsset == nullptr))
        return kNoError;

    CMediaAssetLibrary* library = mAsset->getMediaAssetLibrary();
    UInt32 count = mAsset->getNumFileMediaInfos();
    for (UInt32 i = 0; i < count; i++) {
        CString fileName = mAsset->getFileMediaInfoAtIndex(i)->getFilename();
        bool found = false;
        if ((library != nullptr) && library->getLocation().exists()) {
            mFiles.push_back(std::make_unique<CFileX>(library->getLocation(), fileName));
            found = mFiles.back()->exists();
        }
        if (!found) {
            // Looked for again when the list is rebuilt.
            mFiles.clear();
            mValid = false;
            player->waitForAnswer(CMediaAssetPlayer::kQuestionMissingFile);
            if (outState != nullptr)
                *outState = CMediaAssetPlayer::kStateWaiting;
            CMediaAssetPlayerUI::cantFindFile(uiInfo, player, fileName);
            return kPlayerItemNotValidError;
        }
    }

    mName = CString();
    for (UInt32 i = 0; i < count; i++) {
        if (i > 0)
            mName += CString(", ");
        mName += mAsset->getFileMediaInfoAtIndex(i)->getFilename();
    }
    return kNoError;
}

ResultCode CPlayerItem::connectReader(CMPU* head, UInt8 bits, UInt16 channels, Float32 rate)
{
    TPtrArray<CFileX*> files;
    for (const std::unique_ptr<CFileX>& file : mFiles)
        files.add(file.get());
    mRefusalReason = CString();
    return CProcessingServices::createInputUnit(*mAsset, 0, head, 0, bits, channels, rate, 0.0f, 0.0f, 0,
                                                nullptr, 0, &files, &mRefusalReason);
}

ResultCode CPlayerItem::previewOutputFormat(const CFileMediaInfo& output, CAudioTrackMediaInfo& track)
{
    // The writer is only asked what it would write, so it is prepared on a file of its own in the user's
    // temporary folder and that file is gone again before this returns: previews leave nothing behind.
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType(output.getFileTypeID());
    CFileMediaInfo written(nullptr);
    written = output;
    if (writeInfo == nullptr) {
        LogErrorCode(kNilValueError, CString("finding the writer of the previewed output format"));
        return kParamError;
    }
    CFileX file(CFolderX::getTemporaryFolder(), CString("Player Preview ") + CUUID().getString());
    ResultCode result = kNoError;
    {
        std::unique_ptr<CMediaFile> writer =
            CMediaFileRegistry::createWriteMediaFile(writeInfo, &file, &written);
        if (!writer) {
            LogErrorCode(kNilValueError, CString("creating the writer of the previewed output format"));
            result = kParamError;
        } else {
            writer->setWriteInfo(mAsset, nullptr, 0);
            result = writer->prepareForWrite();
            if (result == kNoError) {
                TPtrArray<CAudioTrackMediaInfo*> formats = writer->getEncodingAudioTrackMediaInfos(0);
                if (formats.getCount() > 0)
                    track = *formats[0];
            }
        }
    }
    if (file.exists())
        (void)file.remove();
    return result;
}

ResultCode CPlayerItem::buildPlaybackChain(const CMediaAssetProcessSettings* settings)
{
    if (mAsset->getNumFileMediaInfos() == 0) {
        // An asset without files (never ripped from its CD) has nothing to play.
        mValid = false;
        return kPlayerItemNotValidError;
    }
    CFileMediaInfo* firstFile = mAsset->getFileMediaInfoAtIndex(0);
    bool isProtected = (firstFile->getNumAudioTrackMediaInfos() > 0) &&
                       (firstFile->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() == kCodecTypeProtected);
    if (isProtected || (firstFile->getNumVideoTrackMediaInfos() > 0)) {
        // Only a movie service could play it, and this system has none.
        mValid = false;
        return kPlayerNeedsMovieError;
    }
    if (firstFile->getNumAudioTrackMediaInfos() == 0) {
        // A record whose damaged track was set aside as the database was read has none either: a file
        // that holds audio can't be played by it, and is told as not played.
        TPtrArray<CFileX*> files;
        for (const std::unique_ptr<CFileX>& file : mFiles)
            files.add(file.get());
        mRefusalReason = CString();
        const ResultCode confirmed = readRecordedSources(*mAsset, files, nullptr, &mRefusalReason);
        if (confirmed == kSourceNotAsRecordedError)
            mValid = false;
        return (confirmed == kSourceNotAsRecordedError) ? confirmed : kNoError;
    }

    mAudioOutput = std::make_unique<CCoreAudioPlayerOutputUnit>();
    ResultCode error = mAudioOutput->setup(mAsset->getDuration());
    if (error != kNoError) {
        mValid = false;
        return error;
    }
    TPtrArray<CAudioTrackMediaInfo*> deviceFormats = mAudioOutput->getAudioTrackInFormats(0);
    if (deviceFormats.getCount() == 0) {
        mValid = false;
        return kAudioOutputCouldNotStartError;
    }
    CAudioTrackMediaInfo device(nullptr);
    device = *deviceFormats[0];
    CMPU* head = mAudioOutput.get();

    UInt8 bits = device.getBits();
    Float32 rate = device.getSampleRate();
    UInt16 channels = device.getChannelMap();
    UInt16 readerChannels = channels;
    if (settings == nullptr) {
        if (channels == kChannelMapAny)
            channels = readerChannels = mAsset->getAudioChannels(-1);
    } else {
        CFileMediaInfo output(nullptr);
        output = settings->mFileMediaInfo;
        if (output.getNumAudioTrackMediaInfos() == 0)
            output.addAudioTrackMediaInfo();
        CAudioTrackMediaInfo* outputTrack = output.getAudioTrackMediaInfoAtIndex(0);
        // Heard as the device plays it: there is no file format to preview.
        bool asPlayed = outputTrack->getCodecTypeID() == kCodecTypePlayback;
        if (asPlayed) {
            *outputTrack = device;
        } else {
            if (outputTrack->getBits() == 0)
                outputTrack->setBits(mAsset->getAudioBits(0));
            if (outputTrack->getSampleRate() == 0)
                outputTrack->setSampleRate(mAsset->getAudioSampleRate(0));
            if (outputTrack->getChannelMap() == 0)
                outputTrack->setChannelMap(mAsset->getAudioChannelMap(0));
        }
        bits = CProcessingServices::calculateProcessingBits(*mAsset, 0, output, 0);
        rate = CProcessingServices::calculateProcessingSampleRate(*mAsset, 0, output, 0, 0.0f);
        channels = CProcessingServices::calculateProcessingChannels(*mAsset, 0, output, 0);
        readerChannels = channels;

        CAudioTrackMediaInfo previewed(nullptr);
        previewed = *outputTrack;
        if (!asPlayed && (output.getFileTypeID() != 0)) {
            error = previewOutputFormat(output, previewed);
            if (error != kNoError)
                return error; // the item stays valid: the settings are at fault, not the asset
        }

        if (sDiffers(previewed, device)) {
            auto* converter = new CConverterAudioMPU();
            error = converter->setup(previewed, device);
            if (error != kNoError) {
                delete converter;
                mValid = false;
                return error;
            }
            converter->setAudioTrackOutFormat(0, device);
            converter->setAudioTrackInFormat(0, previewed);
            mAudioOutput->setAudioTrackInFormat(0, device);
            mAudioOutput->setAudioTrackInSource(0, converter, 0);
            head = converter;
        }

        if (settings->mAudioPipeline.getCount() > 0) {
            CMPU* pluginHead = head;
            error = CProcessingServices::insertAudioPluginMPUs(
                settings->mAudioPipeline.getPlugins(), head, 0, bits, rate, 0.0f,
                sPluginDestinationRate(*settings), channels, &pluginHead);
            if (error != kNoError) {
                mValid = false;
                return error;
            }
            head = pluginHead;
        }

        if (CMixerAudioMPU::sNeedsMixer(mAsset->getAudioChannelMap(0), channels)) {
            auto* mixer = new CMixerAudioMPU();
            error =
                CProcessingServices::connectAudioMPUs(mixer, 0, head, 0, bits, channels, rate, 0.0f, 0.0f);
            if (error != kNoError) {
                delete mixer;
                mValid = false;
                return error;
            }
            head = mixer;
            readerChannels = mAsset->getAudioChannels(-1);
        }
    }

    error = connectReader(head, bits, readerChannels, rate);
    if (error != kNoError) {
        mValid = false;
        return error;
    }
    error = mAudioOutput->setPlayRange(mRangeStart, mRangeDuration, false);
    if (error != kNoError)
        mValid = false;
    return error;
}

ResultCode CPlayerItem::setupForPlay(CString* outName, void** outMovie,
                                     const CMediaAssetProcessSettings* settings)
{
    if (outName != nullptr)
        *outName = mName;
    if (outMovie != nullptr)
        *outMovie = mMovie;
    if (!mValid)
        return kPlayerItemNotValidError;
    if (mAudioOutput || mMovieOutput)
        return kNoError;

    ResultCode result = kNoError;
    if (mAsset != nullptr) {
        logMessage(CString("Media Asset Player - Setting up Process Pipeline(s) for: ") +
                   mAsset->getFilenamesString());
        result = buildPlaybackChain(settings);
        if (result != kNoError) {
            // Nothing half built is kept: a later set-up starts afresh.
            reset();
            return result;
        }
    }

    logMessage(CString("Media Asset Player - Process Pipeline(s):"));
    if (mAudioOutput)
        mAudioOutput->logPipeline();
    if (mMovieOutput)
        mMovieOutput->logPipeline();
    return kNoError;
}

ResultCode CPlayerItem::setupForAnalysis(const CMediaAssetProcessSettings* settings, CString* outName)
{
    if (outName != nullptr)
        *outName = mName;
    if (!mValid)
        return kPlayerItemNotValidError;
    reset();
    if ((mAsset == nullptr) || (settings == nullptr) || (mAsset->getNumFileMediaInfos() == 0)) {
        mValid = false;
        return kPlayerItemNotValidError;
    }

    mAnalyser = std::make_unique<CAudioAnalyzerOutputUnit>();
    CFileMediaInfo output(nullptr);
    output = settings->mFileMediaInfo;
    if (output.getNumAudioTrackMediaInfos() == 0)
        output.addAudioTrackMediaInfo();
    UInt8 bits = CProcessingServices::calculateProcessingBits(*mAsset, 0, output, 0);
    Float32 rate = CProcessingServices::calculateProcessingSampleRate(*mAsset, 0, output, 0, 0.0f);
    UInt16 channels = CProcessingServices::calculateProcessingChannels(*mAsset, 0, output, 0);
    CMPU* head = mAnalyser.get();

    ResultCode result = kNoError;
    if (settings->mAudioPipeline.getCount() > 0) {
        CMPU* pluginHead = head;
        result = CProcessingServices::insertAudioPluginMPUs(
            settings->mAudioPipeline.getPlugins(), head, 0, bits, rate, 0.0f,
            sPluginDestinationRate(*settings), channels, &pluginHead);
        head = pluginHead;
    }
    if (result == kNoError)
        result = connectReader(head, bits, channels, rate);
    if (result != kNoError) {
        mAnalyser.reset();
        mValid = false;
        return result;
    }
    logMessage(CString("Asset Analysis Chain:"));
    mAnalyser->logPipeline();
    return kNoError;
}

void CPlayerItem::reset()
{
    // The output first: its reader thread pulls the chain until the unit is gone.
    mAudioOutput.reset();
    mAnalyser.reset();
    mMovieOutput.reset();
    mMovie = nullptr;
    mStarted = false;
}

ResultCode CPlayerItem::start()
{
    if (mStarted) {
        resume();
        return kNoError;
    }
    ResultCode result = kNoError;
    if (mAudioOutput)
        result = mAudioOutput->startPlaying(false);
    if ((result == kNoError) && mMovieOutput)
        result = mMovieOutput->startPlaying(false);
    if (result != kNoError)
        return result;
    mStarted = true;
    return kNoError;
}

void CPlayerItem::resume()
{
    if (mAudioOutput)
        mAudioOutput->resume();
    if (mMovieOutput)
        mMovieOutput->resume();
}

void CPlayerItem::pause()
{
    if (mAudioOutput)
        mAudioOutput->pause();
    if (mMovieOutput)
        mMovieOutput->pause();
}

ResultCode CPlayerItem::startScrub()
{
    if (!mStarted) {
        ResultCode result = kNoError;
        if (mAudioOutput)
            result = mAudioOutput->startPlaying(true);
        if ((result == kNoError) && mMovieOutput)
            result = mMovieOutput->startPlaying(true);
        if (result != kNoError)
            return result;
        mStarted = true;
    }
    return mAudioOutput ? mAudioOutput->beginScrub() : kNoError;
}

ResultCode CPlayerItem::endScrub()
{
    return mAudioOutput ? mAudioOutput->endScrub() : kNoError;
}

ResultCode CPlayerItem::setPlaybackHead(const CTimeInfo& time, bool preRoll)
{
    ResultCode result = mAudioOutput ? mAudioOutput->setPlaybackHead(time, preRoll) : kNoError;
    if ((result == kNoError) && mMovieOutput)
        result = mMovieOutput->setPlaybackHead(time, preRoll);
    return result;
}

ResultCode CPlayerItem::setPlayRange(const CTimeInfo& start, const CTimeInfo& duration, bool preRoll)
{
    if (duration.getSecondCount() > 0.0f) {
        mRangeStart = start;
        mRangeDuration = duration;
    } else {
        mRangeStart = gZeroTime;
        mRangeDuration = (mAsset != nullptr) ? mAsset->getDuration() : gZeroTime;
    }
    return mAudioOutput ? mAudioOutput->setPlayRange(mRangeStart, mRangeDuration, preRoll) : kNoError;
}

void CPlayerItem::setLooping(bool looping)
{
    if (mAudioOutput)
        mAudioOutput->setLooping(looping);
}

ResultCode CPlayerItem::continuePlaying(CTimeInfo& outTime)
{
    ResultCode result = kPlayerItemNotValidError;
    if (mAudioOutput) {
        result = mAudioOutput->getPlaybackHead(outTime);
        // The output counts the frames of the device it plays to; the head is a place in the asset,
        // counted at the asset's own rate.
        if (mAsset != nullptr) {
            Float32 rate = mAsset->getDuration().getSampleRate();
            if (rate > 0)
                outTime.setSampleRate(rate);
        }
        if ((result == kNoError) && mMovieOutput) {
            result = mMovieOutput->setPlaybackHead(outTime, false);
            if (result == kNoError)
                result = mMovieOutput->continuePlaying(outTime);
        }
    } else if (mMovieOutput) {
        result = mMovieOutput->continuePlaying(outTime);
    }
    // A device that went away says nothing of the asset, which plays again on the next device.
    if ((result != kNoError) && (result != kEndOfDataError) && (result != kAudioOutputWentAwayError))
        mValid = false;
    return result;
}

void CPlayerItem::applyVolume(Float32 volume)
{
    if (mAudioOutput) {
        TPtrArray<CAudioTrackMediaInfo*> formats = mAudioOutput->getAudioTrackInFormats(0);
        UInt16 channels = (formats.getCount() > 0) ? formats[0]->getChannels() : 0;
        for (UInt16 channel = 0; channel < channels; channel++)
            mAudioOutput->setChannelGain(channel, mGainFactor * volume);
    }
    if (mMovieOutput)
        mMovieOutput->setGain(volume * mGainFactor);
}
