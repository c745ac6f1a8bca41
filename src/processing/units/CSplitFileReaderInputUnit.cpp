#include "processing/units/CSplitFileReaderInputUnit.h"

#include "framework/CFileX.h"
#include "library/CFileMediaInfo.h"
#include "library/CMultiFileMediaInfo.h"
#include "media/files/CMediaFile.h"
#include "media/files/CMediaFileRegistry.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/CString.h"

#include <algorithm>

CSplitFileReaderInputUnit::CSplitFileReaderInputUnit(CMultiFileMediaInfo* asset)
    : CAudioMPU(0, 1), mAsset(asset), mOutFormat(std::make_unique<CAudioTrackMediaInfo>(nullptr))
{
}

CSplitFileReaderInputUnit::CSplitFileReaderInputUnit(std::unique_ptr<CMultiFileMediaInfo> files)
    : CSplitFileReaderInputUnit(files.get())
{
    mOwnedFiles = std::move(files);
}

CSplitFileReaderInputUnit::~CSplitFileReaderInputUnit() = default;

ResultCode CSplitFileReaderInputUnit::setup(const TPtrArray<CFileX*>& files)
{
    UInt32 count = std::min(files.getCount(), mAsset->getNumFileMediaInfos());
    for (UInt32 i = 0; i < count; i++) {
        std::unique_ptr<CMediaFile> mediaFile =
            CMediaFileRegistry::createReadMediaFile(files[i], mAsset->getFileMediaInfoAtIndex(i));
        if (!mediaFile)
            return kMediaFileCouldNotCreateError;
        CMediaFile* prepared = mediaFile.get();
        mMediaFiles.push_back(std::move(mediaFile));
        if (ResultCode result = prepared->prepareForRead(); result != 0)
            return result;
    }
    return 0;
}

TPtrArray<CAudioTrackMediaInfo*> CSplitFileReaderInputUnit::getAudioTrackOutFormats(UInt32 track)
{
    if (AssertFailIf(track != 0) || AssertFailIfNil(mMediaFiles.empty() ? nullptr : mMediaFiles[0].get()))
        return {};
    TPtrArray<CAudioTrackMediaInfo*> offered = mMediaFiles[0]->getDecodingAudioTrackMediaInfos(0);
    if (offered.getCount() == 0)
        return {};
    *mOutFormat = *offered[0];
    mOutFormat->setChannelMap(UInt16(mMediaFiles.size()));
    mOutFormat->setDataIsInterleaved(false);
    return TPtrArray<CAudioTrackMediaInfo*>{mOutFormat.get()};
}

void CSplitFileReaderInputUnit::setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format)
{
    CMPU::setAudioTrackOutFormat(track, format);
    if (AssertFailIfNil(mMediaFiles.empty() ? nullptr : mMediaFiles[0].get()))
        return;
    CAudioTrackMediaInfo mono(nullptr);
    mono = format;
    mono.setChannelMap(CAudioTrackMediaInfo::kChannelMapMono);
    for (const std::unique_ptr<CMediaFile>& mediaFile : mMediaFiles)
        mediaFile->setDecodingAudioTrackMediaInfo(0, mono);
}

ResultCode CSplitFileReaderInputUnit::readAudioData(UInt32 track, CAudioDataArray* buffers,
                                                    STimeInfoAndCount* amount,
                                                    const SAudioReadPosition& request)
{
    if (AssertFailIfNil(mMediaFiles.empty() ? nullptr : mMediaFiles[0].get()))
        return kNilValueError;
    if (AssertFailIf(buffers->getCount() != mMediaFiles.size()))
        return kAssertFailedError;
    const CAudioTrackMediaInfo* outFormat = getAudioTrackOutFormat(0);
    if (request.mMode == SAudioReadPosition::kModeSeek) {
        CTimeInfo time = request.mTime;
        time.setSampleRate(outFormat->getSampleRate());
        mNextFrame = UInt64(std::max<SInt64>(time.getSampleCount(), 0));
    }
    for (UInt32 i = 0; i < mMediaFiles.size(); i++) {
        ResultCode result = mMediaFiles[i]->readAudioData(track, buffers->getAudioData(i), request);
        if (result == kEndOfDataError)
            return noteEndOfData();
        if (result != 0)
            return result;
    }

    UInt32 codec = outFormat->getCodecTypeID();
    if ((codec == CAudioTrackMediaInfo::kCodecTypeIntegerPCM) ||
        (codec == CAudioTrackMediaInfo::kCodecTypeFloatPCM)) {
        // A file that ends earlier than the others would shift the channels against each other in the
        // output: the slice is cut to the shortest, and the next read ends the run.
        CAudioData* first = buffers->getAudioData(0);
        UInt32 packets = first->getPacketCount(), frames = first->getFrameCount(),
               bytes = first->getUsedByteCount();
        bool differ = false;
        for (UInt32 i = 1; i < buffers->getCount(); i++) {
            CAudioData* buffer = buffers->getAudioData(i);
            differ = differ || (buffer->getPacketCount() != packets) || (buffer->getFrameCount() != frames) ||
                     (buffer->getUsedByteCount() != bytes);
            packets = std::min(packets, buffer->getPacketCount());
            frames = std::min(frames, buffer->getFrameCount());
            bytes = std::min(bytes, buffer->getUsedByteCount());
        }
        if (differ) {
            logMessage(
                CString("CSplitFileReaderInputUnit - Reading buffers that are not identical in size."));
            for (UInt32 i = 0; i < buffers->getCount(); i++) {
                CAudioData* buffer = buffers->getAudioData(i);
                buffer->setPacketCount(packets);
                buffer->setFrameCount(frames);
                buffer->setUsedByteCount(bytes);
            }
        }
    }
    UInt32 frames = buffers->getAudioData(0)->getFrameCount();
    mNextFrame += frames;
    mDeliveredFrames += frames;
    amount->mTimeInfo = CTimeInfo(CTimeInfo::kFormatSamples, frames, outFormat->getSampleRate());
    return 0;
}

ResultCode CSplitFileReaderInputUnit::noteEndOfData()
{
    Float32 rate = getAudioTrackOutFormat(0)->getSampleRate();
    if (!(rate > 0))
        return kEndOfDataError;
    CTimeInfo duration = mAsset->getDuration();
    duration.setSampleRate(rate);
    SInt64 stated = duration.getSampleCount();
    if ((stated <= 0) || (mNextFrame >= UInt64(stated)))
        return kEndOfDataError;
    if (mDeliveredFrames == 0) {
        // The shortest file ends before the stretch asked for begins: a file of no audio made from the
        // set would pass for a conversion.
        LogErrorCode(kMediaFileCouldNotReadAudioTrackError,
                     CString("The audio of ") + getFileNames() + CString(" ends before sample frame ") +
                         CString(mNextFrame) + CString(" of its stated ") + CString(stated) +
                         CString(" sample frames"));
        return kMediaFileCouldNotReadAudioTrackError;
    }
    // A file that ends before the others leaves every channel as long as it is: that much is delivered,
    // and the loss is the caller's to tell (the reader can only end).
    mEndedShort = true;
    mShortfall = {mNextFrame, UInt64(stated), rate};
    return kEndOfDataError;
}

bool CSplitFileReaderInputUnit::getAudioShortfall(SAudioShortfall* shortfall) const
{
    if (mEndedShort && (shortfall != nullptr))
        *shortfall = mShortfall;
    return mEndedShort;
}

CString CSplitFileReaderInputUnit::getFileNames() const
{
    CString names;
    for (size_t i = 0; i < mMediaFiles.size(); i++) {
        if (i > 0)
            names += CString(", ");
        names += mMediaFiles[i]->getName();
    }
    return names;
}

void CSplitFileReaderInputUnit::logInstance(UInt32 /*trackKind*/, UInt32 /*track*/, UInt32 indent)
{
    logIndentedLine(indent, CString("Split File Reader Input Unit (") + CString(UInt32(mMediaFiles.size())) +
                                CString(" files): \"") + getFileNames() + CString("\", ") +
                                CString(SInt64(mAsset->getDuration().getSampleCount())) +
                                CString(" samples"));
}

void CSplitFileReaderInputUnit::resetSelf() {}
