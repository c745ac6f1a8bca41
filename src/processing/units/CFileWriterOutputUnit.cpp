/*
 * Pulls media out of the unit graph and stores it in files, either taking turns between the tracks
 * of one file or spreading the channels of one track over mono files. Both sinks need setup and
 * the choice of track formats to come before the first slice, because the first slice builds the
 * buffers that later slices reuse. After that each slice does one read and, if data came, one
 * write. The slice that meets the last end of data also completes the files, and the Finder
 * comment follows only once completion has succeeded.
 */
#include "processing/units/CFileWriterOutputUnit.h"

#include "library/CFileMediaInfo.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "processing/units/CFileWriterFileInfo.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

#include <algorithm>

// Progress of a run, made by the first processSlice rather than by the constructor, because it
// depends on the formats chosen in between. Being defined here keeps it out of the header.
struct CFileWriterOutputUnit::STrackStates
{
    struct SAudio
    {
        // Set when the source answers end of data and not cleared afterwards; from then on the
        // track is skipped and no longer holds back the completion of the file.
        bool mFinished = false;
        std::unique_ptr<CAudioDataArray> mBuffers;
        // How much of this track has been read so far; the choice of the next track rests on it.
        CTimeInfo mPosition;
    };
    struct SVideo
    {
        bool mFinished = false;
        // Lives here rather than on the stack of processSlice, so the source gets the same record
        // back on each read of the track.
        SMPUVideoData mData;
        CTimeInfo mPosition;
    };
    // Entry i belongs to input i. Both vectors are sized once, so the pointers sTrackToServe hands
    // out stay valid.
    std::vector<SAudio> mAudio;
    std::vector<SVideo> mVideo;
};

namespace {

// The unfinished track furthest behind, the lowest index on a tie; none when all have ended.
template <typename TState> TState* sTrackToServe(std::vector<TState>& states, UInt32* index)
{
    // With positions 1024, 512 and 512 at one rate, index 1 is chosen: 512 beats 1024, and the
    // second 512 is not less than the first. The index is written only along with a choice, so it
    // means nothing when the answer is null.
    TState* chosen = nullptr;
    for (UInt32 i = 0; i < states.size(); i++) {
        TState& state = states[i];
        // Asking for strictly less is what lets the lower index keep its place on a tie.
        if (state.mFinished || ((chosen != nullptr) && !(state.mPosition < chosen->mPosition)))
            continue;
        chosen = &state;
        *index = i;
    }
    return chosen;
}

} // namespace

// The input counts are taken from the info now and stay fixed, so its tracks must be complete
// before the unit is made.
CFileWriterOutputUnit::CFileWriterOutputUnit(CFileMediaInfo* outputFileMediaInfo,
                                             CFileWriterFileInfo* fileSet)
    : COutputUnitMPU(outputFileMediaInfo->getNumAudioTrackMediaInfos(),
                     outputFileMediaInfo->getNumVideoTrackMediaInfos()),
      mOutputFileMediaInfo(outputFileMediaInfo), mFileSet(fileSet)
{
}

// Defaulted here and not in the header, because the unique_ptr needs the full definition of
// STrackStates to delete it. The buffers go first; the base destructor then releases the sources.
CFileWriterOutputUnit::~CFileWriterOutputUnit() = default;

ResultCode CFileWriterOutputUnit::setup(const CString& finderComment, CMultiFileMediaInfo* source,
                                        const CMetadataValueProvider* metadata, UInt32 options)
{
    CMediaFileWriteInfo* writeInfo =
        CMediaFileRegistry::getWriteFileInfoForType(mOutputFileMediaInfo->getFileTypeID());
    if (writeInfo == nullptr) {
        LogErrorCode(kParamError, CString("getting write info"));
        return kParamError;
    }
    if (ResultCode result =
            mFileSet->createMediaFile(writeInfo, mOutputFileMediaInfo, source, metadata, options);
        result != 0)
        return result;
    // Only kept here; processSlice applies it after the file is complete.
    mFinderComment = finderComment;
    return 0;
}

TPtrArray<CAudioTrackMediaInfo*> CFileWriterOutputUnit::getAudioTrackInFormats(UInt32 track)
{
    return mFileSet->getAudioTrackInFormats(track);
}

void CFileWriterOutputUnit::setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    // The base keeps a copy, from which processSlice later takes the buffer layout and the sample
    // rate; the set needs the same format for its encoder.
    CMPU::setAudioTrackInFormat(track, format);
    mFileSet->setAudioTrackInFormat(track, format);
}

TPtrArray<CVideoTrackMediaInfo*> CFileWriterOutputUnit::getVideoTrackInFormats(UInt32 track)
{
    return mFileSet->getVideoTrackInFormats(track);
}

void CFileWriterOutputUnit::setVideoTrackInFormat(UInt32 track, const CVideoTrackMediaInfo& format)
{
    CMPU::setVideoTrackInFormat(track, format);
    // The stored copy supplies the frame rate of the track's position, so both sides must get the
    // same format.
    mFileSet->setVideoTrackInFormat(track, format);
}

ResultCode CFileWriterOutputUnit::processSlice(STimeInfoAndCount* audioAmount, STimeInfoAndCount* videoAmount)
{
    if (mFileSet->getMediaFile() == nullptr)
        return kMediaFileCouldNotCreateError;

    // Runs once. Formats set after this point no longer change the buffers or the rates of the
    // positions.
    if (!mTrackStates) {
        mTrackStates = std::make_unique<STrackStates>();
        mTrackStates->mAudio.resize(getAudioTrackInCount());
        for (UInt32 track = 0; track < getAudioTrackInCount(); track++) {
            const CAudioTrackMediaInfo& format = *getAudioTrackInFormat(track);
            mTrackStates->mAudio[track].mBuffers = newMPUAudioDataArray(format);
            // Audio counts in samples and video in frames, each at its own rate, so that the two
            // kinds can be compared as times below.
            mTrackStates->mAudio[track].mPosition =
                CTimeInfo(CTimeInfo::kFormatSamples, 0, format.getSampleRate());
        }
        mTrackStates->mVideo.resize(getVideoTrackInCount());
        for (UInt32 track = 0; track < getVideoTrackInCount(); track++)
            mTrackStates->mVideo[track].mPosition =
                CTimeInfo(CTimeInfo::kFormatFrames, 0, getVideoTrackInFormat(track)->getFramerate());
    }

    // One call serves one track, so only the amount of that kind is passed down; the other stays
    // as the caller left it.
    UInt32 audioTrack = 0, videoTrack = 0;
    STrackStates::SAudio* audio = sTrackToServe(mTrackStates->mAudio, &audioTrack);
    STrackStates::SVideo* video = sTrackToServe(mTrackStates->mVideo, &videoTrack);
    // At equal positions the video frame goes first.
    if ((audio != nullptr) && (video != nullptr)) {
        // With 44100 Hz audio in slices of 1024 samples and 25 frames per second, the first frame
        // is written at 0 and moves video to 40 ms. Audio then goes twice, from 0 and from about
        // 23 ms, and at about 46 ms it is the video's turn again.
        if (audio->mPosition < video->mPosition)
            video = nullptr;
        else
            audio = nullptr;
    }

    if (audio != nullptr) {
        ResultCode result =
            readAudioSliceFromSource(audioTrack, audio->mBuffers.get(), audioAmount);
        // End of data brings no samples and leaves the buffer counts stale, so nothing is counted
        // or written; the call goes on to the completion check.
        if (result == kEndOfDataError)
            audio->mFinished = true;
        else if (result != 0)
            return result;
        else {
            CAudioData* buffer = audio->mBuffers->getAudioData(0);
            // Advances by the frames actually delivered, not by the buffer size, so short slices
            // keep the tracks aligned.
            audio->mPosition.addSamples(buffer->getFrameCount());
            if (ResultCode writeResult = mFileSet->writeAudioData(audioTrack, buffer); writeResult != 0)
                return writeResult;
        }
    } else if (video != nullptr) {
        ResultCode result =
            readVideoDataFromSource(videoTrack, &video->mData, videoAmount, kMPUContinueReadRequest);
        if (result == kEndOfDataError)
            video->mFinished = true;
        else if (result != 0)
            return result;
        else {
            // A slice may hold more than one frame, hence the count from the record instead of a
            // fixed step.
            video->mPosition.addFrames(video->mData.mFrameCount);
            if (ResultCode writeResult = mFileSet->writeVideoData(videoTrack, &video->mData);
                writeResult != 0)
                return writeResult;
        }
    }

    // Any unfinished track ends the call with 0. The call that meets the last end of data falls
    // through and completes the file itself; an output without tracks does so on its first call.
    for (const STrackStates::SAudio& state : mTrackStates->mAudio)
        if (!state.mFinished)
            return 0;
    for (const STrackStates::SVideo& state : mTrackStates->mVideo)
        if (!state.mFinished)
            return 0;

    // A failure here replaces end of data, so the job sees an error and the comment is not set.
    if (ResultCode result = mFileSet->completeWriting(); result != 0)
        return result;
    // The result is dropped on purpose: a comment that can't be set does not fail a file that is
    // already complete.
    if (!mFinderComment.isEmpty())
        (void)mFileSet->setFinderComment(mFinderComment);
    return kEndOfDataError;
}

void CFileWriterOutputUnit::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    logIndentedLine(indent, CString("File Writer Output Unit: ") + mFileSet->getFileName());
}

// Replaces the base version, which deletes the unit and would clash with the owner's own delete.
void CFileWriterOutputUnit::dispose() {}

void CFileWriterOutputUnit::resetSelf() {}

CSplitFileWriterOutputUnit::CSplitFileWriterOutputUnit(CFileMediaInfo* outputFileMediaInfo,
                                                       CFileWriterFileInfos* fileSets)
    : CAudioOutputUnitMPU(1), mOutputFileMediaInfo(outputFileMediaInfo), mFileSets(fileSets),
      mInFormat(std::make_unique<CAudioTrackMediaInfo>(nullptr))
{
    CAudioTrackMediaInfo* track = (outputFileMediaInfo->getNumAudioTrackMediaInfos() > 0)
                                      ? outputFileMediaInfo->getAudioTrackMediaInfoAtIndex(0)
                                      : nullptr;
    if (AssertFailIfNilNamed(track, "CSplitFileWriterOutputUnit"))
        return;
    // Changes the caller's info, not a copy. It has to happen before setup, which hands the same
    // info to the sets as the description of each file.
    track->setChannelMap(CAudioTrackMediaInfo::kChannelMapMono);
    track->setDataIsInterleaved(false);
}

CSplitFileWriterOutputUnit::~CSplitFileWriterOutputUnit() = default;

ResultCode CSplitFileWriterOutputUnit::setup(const CString& finderComment, CMultiFileMediaInfo* source,
                                             const CMetadataValueProvider* metadata, UInt32 options)
{
    CMediaFileWriteInfo* writeInfo =
        CMediaFileRegistry::getWriteFileInfoForType(mOutputFileMediaInfo->getFileTypeID());
    if (writeInfo == nullptr) {
        LogErrorCode(kParamError, CString("getting write info"));
        return kParamError;
    }
    if (ResultCode result =
            mFileSets->createMediaFiles(writeInfo, mOutputFileMediaInfo, source, metadata, options);
        result != 0)
        return result;
    mFinderComment = finderComment;
    return 0;
}

TPtrArray<CAudioTrackMediaInfo*> CSplitFileWriterOutputUnit::getAudioTrackInFormats(UInt32 track)
{
    if (mFileSets->getCount() == 0)
        return {};
    // The sets describe a single mono file, while the graph must deliver all channels together.
    // The first accepted format is therefore copied to mInFormat and widened there, leaving the
    // encoder's own item alone.
    TPtrArray<CAudioTrackMediaInfo*> accepted = mFileSets->getAudioTrackInFormats(track);
    if (accepted.getCount() == 0)
        return {};
    *mInFormat = *accepted[0];
    // Six sets ask for six channels, one buffer each. The answer points at mInFormat, so the next
    // call overwrites what an earlier caller still holds.
    mInFormat->setChannelMap(UInt16(mFileSets->getCount()));
    mInFormat->setDataIsInterleaved(false);
    return TPtrArray<CAudioTrackMediaInfo*>{mInFormat.get()};
}

void CSplitFileWriterOutputUnit::setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    CMPU::setAudioTrackInFormat(track, format);
    // The base keeps the format with all its channels, as the source delivers it; only this copy,
    // meant for the encoders, is cut to one channel.
    CAudioTrackMediaInfo mono(nullptr);
    mono = format;
    mono.setChannelMap(CAudioTrackMediaInfo::kChannelMapMono);
    mFileSets->setAudioTrackInFormat(track, mono);
}

ResultCode CSplitFileWriterOutputUnit::processAudioSlice(STimeInfoAndCount* amount)
{
    // Sized by the number of sets, not by the format, since buffer i feeds set i. Two sets get
    // 8192 bytes each out of 16384. The minimum of 1 avoids the assertion newMPUAudioDataArray
    // raises for 0.
    if (!mBuffers)
        mBuffers = newMPUAudioDataArray(std::max<UInt32>(mFileSets->getCount(), 1));

    ResultCode result = readAudioSliceFromSource(0, mBuffers.get(), amount);
    if (result == kEndOfDataError) {
        if (ResultCode completion = mFileSets->completeWriting(); completion != 0)
            return completion;
        // Once, on the finished files: the files end the same as with a comment after every slice.
        if (!mFinderComment.isEmpty())
            for (UInt32 i = 0; i < mFileSets->getCount(); i++)
                (void)mFileSets->getFileWriterFileInfoAtIndex(i)->setFinderComment(mFinderComment);
        return kEndOfDataError;
    }
    // Any other error ends the run without completing the files.
    if (result != 0)
        return result;
    return mFileSets->writeAudioData(0, mBuffers.get());
}

void CSplitFileWriterOutputUnit::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    logIndentedLine(indent, CString("Split File Writer Output Unit (") + CString(mFileSets->getCount()) +
                                CString(" files): \"") + mFileSets->getFileNamesText() + CString("\""));
}

void CSplitFileWriterOutputUnit::dispose() {}

void CSplitFileWriterOutputUnit::resetSelf() {}
