/*
 * Feeds a processing graph from one media file. Format queries, format choices and reads go to the
 * reader that setup creates, so setup has to succeed before they are used. The track counts are
 * fixed earlier, by the constructor, from the file's media info. After each successful read the
 * unit turns the delivered frame count and the chosen format's rate into the time amount the
 * consumer gets.
 */
#include "processing/units/CFileReaderInputUnit.h"

#include "framework/CFileX.h"
#include "library/CFileMediaInfo.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "toolbox/Assertion.h"
#include "toolbox/CString.h"

// The info is asked for its track counts before anything else happens, so it must not be null. The
// two zeros are the input counts: a source has outputs only.
CFileReaderInputUnit::CFileReaderInputUnit(CFileMediaInfo* fileMediaInfo)
    : CMPU(0, fileMediaInfo->getNumAudioTrackMediaInfos(), 0, fileMediaInfo->getNumVideoTrackMediaInfos()),
      mFileMediaInfo(fileMediaInfo)
{
}

CFileReaderInputUnit::CFileReaderInputUnit(std::unique_ptr<CFileMediaInfo> fileMediaInfo)
    : CFileReaderInputUnit(fileMediaInfo.get())
{
    // Moving the pointer leaves the info object where it is, so the raw pointer stored by the
    // other constructor stays valid.
    mOwnedFileMediaInfo = std::move(fileMediaInfo);
}

CFileReaderInputUnit::~CFileReaderInputUnit() = default;

ResultCode CFileReaderInputUnit::setup(const CFileX& file)
{
    // The registry gets the address of this copy, which ends with the call, and not the caller's
    // own object.
    CFileX readFile(file);
    mMediaFile = CMediaFileRegistry::createReadMediaFile(&readFile, mFileMediaInfo);
    if (!mMediaFile)
        return kMediaFileCouldNotCreateError;
    // The reader stays in place when its preparation fails, so a non-null getMediaFile does not
    // prove that setup succeeded; go by the result.
    return mMediaFile->prepareForRead();
}

TPtrArray<CAudioTrackMediaInfo*> CFileReaderInputUnit::getAudioTrackOutFormats(UInt32 track)
{
    if (AssertFailIfNil(mMediaFile))
        return {};
    return mMediaFile->getDecodingAudioTrackMediaInfos(track);
}

void CFileReaderInputUnit::setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    // Stored in the base as well as passed to the reader, because readAudioData later takes the
    // sample rate from the stored format.
    CMPU::setAudioTrackOutFormat(track, format);
    if (AssertFailIfNil(mMediaFile))
        return;
    mMediaFile->setDecodingAudioTrackMediaInfo(track, format);
}

TPtrArray<CVideoTrackMediaInfo*> CFileReaderInputUnit::getVideoTrackOutFormats(UInt32 track)
{
    if (AssertFailIfNil(mMediaFile))
        return {};
    return mMediaFile->getDecodingVideoTrackMediaInfos(track);
}

void CFileReaderInputUnit::setVideoTrackOutFormat(UInt32 track, const CVideoTrackMediaInfo& format)
{
    CMPU::setVideoTrackOutFormat(track, format);
    if (AssertFailIfNil(mMediaFile))
        return;
    mMediaFile->setDecodingVideoTrackMediaInfo(track, format);
}

ResultCode CFileReaderInputUnit::readAudioData(UInt32 track, CAudioDataArray* buffers,
                                               STimeInfoAndCount* amount, const SAudioReadPosition& request)
{
    if (AssertFailIfNil(mMediaFile))
        return kNilValueError;
    CAudioData* buffer = buffers->getAudioData(0);
    ResultCode result = mMediaFile->readAudioData(track, buffer, request);
    if (result != 0)
        return result;
    // A buffer of 1024 frames at 48000 Hz is reported as 1024 samples at that rate, about 21 ms.
    // After a failed read the amount is left as it was.
    amount->mTimeInfo = CTimeInfo(CTimeInfo::kFormatSamples, buffer->getFrameCount(),
                                  getAudioTrackOutFormat(track)->getSampleRate());
    return 0;
}

ResultCode CFileReaderInputUnit::readVideoData(UInt32 track, SMPUVideoData* data, STimeInfoAndCount* amount,
                                               const SAudioReadPosition& request)
{
    if (AssertFailIfNil(mMediaFile))
        return kNilValueError;
    ResultCode result = mMediaFile->readVideoData(track, data, request);
    if (result != 0)
        return result;
    // The same in frames: 50 frames at a frame rate of 25 make two seconds.
    amount->mTimeInfo =
        CTimeInfo(CTimeInfo::kFormatFrames, data->mFrameCount, getVideoTrackOutFormat(track)->getFramerate());
    return 0;
}

void CFileReaderInputUnit::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    if (AssertFailIfNil(mMediaFile))
        return;
    logIndentedLine(indent, CString("File Reader Input Unit: ") + mMediaFile->getName() + CString(", ") +
                                CString(SInt64(mFileMediaInfo->getDuration().getSampleCount())) +
                                CString(" samples"));
}

void CFileReaderInputUnit::dispose()
{
    // While a consumer still holds an output the call does nothing. The call that finds all of
    // them released deletes the unit, so it must have been created with new and must not be
    // touched afterwards.
    if (isReleasedByAllConsumers())
        delete this;
}

void CFileReaderInputUnit::resetSelf() {}
