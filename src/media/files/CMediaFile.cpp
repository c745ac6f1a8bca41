/*
 * Carries audio between a media file and its codecs, with one codec per audio track held at the
 * track's index. prepareForRead or prepareForWrite has to run first, since it fills the codec list
 * that the later calls index. Those calls check the track or the writing state and pass the work
 * to per-track overloads, several of which merely log an illegal action here and so need a file
 * type's own version. Reading also counts frames per track, which lets an early end of the audio
 * be told from the stated one.
 */
#include "media/files/CMediaFile.h"

#include "library/CMetadataValueStorage.h"
#include "library/CMultiFileMediaInfo.h"
#include "library/UnnamedChannelMaps.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"
#include "toolbox/ResultCodes.h"

#include <algorithm>
#include <bit>

void registerMediaFileErrorDescriptions()
{
    registerErrorDescription(kMediaFileUnknownTypeError, CString("Unknown Media File Type Error"));
    registerErrorDescription(kMediaFileCouldNotCreateError, CString("Could Not Create Media File Error"));
    registerErrorDescription(kMediaFileExceedsMaximumSizeError,
                             CString("Media File Exceeds Maximum Size Error"));
    registerErrorDescription(kMediaFileCouldNotReadAudioTrackError,
                             CString("Media File Could Not Read Audio Track Error"));
    registerErrorDescription(kMediaFileIllegalActionError, CString("Media File Illegal Action Error"));
    registerErrorDescription(kMediaFileUnknownAudioCodecError, CString("Media File Unknown Audio Codec"));
}

namespace {

void sRegisterErrorDescriptionsOnce()
{
    // A function-local static is initialised once, even when several threads construct files at
    // the same time, so the descriptions are registered by the first file made and skipped by the
    // rest.
    static const bool sRegistered = [] {
        registerMediaFileErrorDescriptions();
        return true;
    }();
    (void)sRegistered;
}

} // namespace

CMediaFile::CMediaFile(const CFileX& file, const CFileMediaInfo& info) : CFileX(file), mFileMediaInfo(nullptr)
{
    sRegisterErrorDescriptionsOnce();
    mFileMediaInfo = info;
}

// The members (metadata, codecs, media info) go first; the CFileX part closes the file after them.
CMediaFile::~CMediaFile() = default;

// The metadata is cloned, so the caller's provider is not needed after this call, and null drops
// an earlier clone. The source is consulted again later for the channel map and mask, and may be
// null.
void CMediaFile::setWriteInfo(CMultiFileMediaInfo* source, const CMetadataValueProvider* metadata,
                              UInt32 options)
{
    mWriteSource = source;
    mWriteMetadata.reset((metadata != nullptr) ? metadata->clone() : nullptr);
    mWriteMetadataOptions = options;
}

ResultCode CMediaFile::writeData(const CData& data)
{
    return write(data.getBytePtr(), data.getLength());
}

ResultCode CMediaFile::writeString(const CString& text, CString::Encoding encoding)
{
    // Without a loss byte an unrepresentable character empties the whole conversion, so no part of the
    // text reaches the file.
    return writeData(text.getData(encoding, 0));
}

//----------------------------------------------------------------------------------------------------------------------
// Reading

ResultCode CMediaFile::prepareForRead()
{
    UInt32 trackCount = mFileMediaInfo.getNumAudioTrackMediaInfos();
    // Every decoder is created before the first track is prepared, so an unknown codec is reported
    // before any per-track step runs. Appending in track order makes codec index and track index
    // the same, which relies on the list being empty at the start.
    for (UInt32 track = 0; track < trackCount; track++) {
        UInt32 codecID = mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getCodecTypeID();
        std::unique_ptr<CAudioCodec> decoder = CAudioCodecRegistry::createDecoder(codecID);
        if (!decoder)
            return kMediaFileUnknownAudioCodecError;
        mAudioCodecs.push_back(std::move(decoder));
    }

    for (UInt32 track = 0; track < mAudioCodecs.size(); track++) {
        ResultCode result = prepareForRead(track, mAudioCodecs[track].get());
        if (result != 0)
            return result;
    }
    return 0;
}

// Reads through the track's decoder, then does the bookkeeping that noteEndOfData and
// getAudioShortfall depend on. Outside seek mode the position is passed on unchanged and the count
// continues from the previous read.
ResultCode CMediaFile::readAudioData(UInt32 track, CAudioData* data, const SAudioReadPosition& position)
{
    if (AssertFailIf(track >= mAudioCodecs.size()))
        return kParamError;
    CAudioCodec* codec = mAudioCodecs[track].get();

    // A samples value is rescaled to the decoder's rate; a seconds value takes the rate for its conversion.
    SAudioReadPosition codecPosition = position;
    if (position.mMode == SAudioReadPosition::kModeSeek)
        codecPosition.mTime.setSampleRate(codec->getTrackInfo().getSampleRate());
    ResultCode result = readAudioData(track, codec, data, codecPosition);

    // The progress list is sized at the first read, because the number of codecs is known only
    // after prepareForRead.
    if (mReadProgress.size() < mAudioCodecs.size())
        mReadProgress.resize(mAudioCodecs.size());
    SReadProgress& progress = mReadProgress[track];
    // Taken over even when the read failed, so that an end of data right after a seek is judged
    // from the frame sought. A negative time counts as frame 0.
    if (position.mMode == SAudioReadPosition::kModeSeek)
        progress.mNextFrame = UInt64(std::max<SInt64>(codecPosition.mTime.getSampleCount(), 0));
    if (result == kNoError) {
        // mNextFrame is a position and jumps with seeks. mDeliveredFrames only grows, so it still
        // shows that some audio was read after a seek elsewhere.
        progress.mNextFrame += data->getFrameCount();
        progress.mDeliveredFrames += data->getFrameCount();
    } else if (result == kEndOfDataError)
        result = noteEndOfData(track, *codec);
    return result;
}

// Decides what an end of data means by comparing the position reached with the stated length. With
// 1000 frames stated, ending at 1000 is a plain end, ending at 600 after delivering 600 is a
// recorded shortfall, and ending at 0 with nothing delivered is an error.
ResultCode CMediaFile::noteEndOfData(UInt32 track, const CAudioCodec& codec)
{
    SReadProgress& progress = mReadProgress[track];
    const CAudioTrackMediaInfo* info = (track < mFileMediaInfo.getNumAudioTrackMediaInfos())
                                           ? mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)
                                           : nullptr;
    Float32 rate = codec.getTrackInfo().getSampleRate();
    // Written as a negation so that a rate that is not a number is turned away as well as zero and
    // negative ones.
    if ((info == nullptr) || !(rate > 0))
        return kEndOfDataError;
    CTimeInfo duration = info->getDuration();
    // The stated length is brought to the decoder's rate, the one mNextFrame is counted in. One
    // second stated as 48000 frames has to be compared as 44100 when the decoder delivers 44100
    // per second.
    duration.setSampleRate(rate);
    SInt64 stated = duration.getSampleCount();
    // A stated length of zero or less gives nothing to measure against, so the end is taken as it
    // comes.
    if ((stated <= 0) || (progress.mNextFrame >= UInt64(stated)))
        return kEndOfDataError;
    if (progress.mDeliveredFrames == 0) {
        // Not one frame of the stated audio is there (a file cut after its headers, say): a file of no
        // audio made from it would pass for a conversion.
        LogErrorCode(kMediaFileCouldNotReadAudioTrackError,
                     CString("The audio of ") + getName() +
                         ((progress.mNextFrame == 0)
                              ? CString(" holds none of its stated ") + CString(stated)
                              : CString(" ends before sample frame ") + CString(progress.mNextFrame) +
                                    CString(" of its stated ") + CString(stated)) +
                         CString(" sample frames"));
        return kMediaFileCouldNotReadAudioTrackError;
    }
    // Readers may hit the end repeatedly; the shortfall is noted and warned of the first time
    // only.
    if (progress.mEndedShort)
        return kEndOfDataError;
    // A file cut short (a copy that stopped, a download that did not finish) still holds audio worth
    // converting: what is there is delivered, and the loss is said.
    progress.mEndedShort = true;
    // Recorded before the warning is considered, so getAudioShortfall answers the same whether or
    // not warnings are wanted.
    progress.mStatedFrames = UInt64(stated);
    progress.mSampleRate = rate;
    if (mWarnsOfShortfall)
        LogWarning(CString("The audio of ") + getName() + CString(" ends after ") +
                       CString(progress.mNextFrame) + CString(" of its stated ") + CString(stated) +
                       CString(" sample frames"),
                   CString());
    return kEndOfDataError;
}

bool CMediaFile::getAudioShortfall(UInt32 track, SAudioShortfall* shortfall) const
{
    // The size test also covers a file not read from yet, whose progress list is still empty. When
    // the answer is false, the caller's structure is left untouched.
    if ((track >= mReadProgress.size()) || !mReadProgress[track].mEndedShort)
        return false;
    const SReadProgress& progress = mReadProgress[track];
    if (shortfall != nullptr)
        *shortfall = {progress.mNextFrame, progress.mStatedFrames, progress.mSampleRate};
    return true;
}

UInt16 CMediaFile::getWrittenChannelMap(const CAudioTrackMediaInfo& track) const
{
    UInt16 own = track.getChannelMap();
    // The track's own map counts only if its high byte is set and it lies below the no-audio-track
    // value. A map of 0x0002, for instance, falls through to the source.
    if (((own >> 8) != 0) && (own < CAudioTrackMediaInfo::kChannelMapNoAudioTrack))
        return own;
    // The source's map is borrowed only for an equal channel count, since a map for six channels
    // cannot describe a track of two. Without a match the answer is 0.
    if ((mWriteSource != nullptr) && (mWriteSource->getAudioChannels(0) == track.getChannels()))
        return mWriteSource->getAudioChannelMap(0);
    return 0;
}

// Gives a mask only where the written map is an unnamed one, and 0 otherwise. The track's own mask
// comes first, provided its map is the one written; the source's fills in when that yields nothing
// and its map is the same.
UInt32 CMediaFile::getWrittenChannelMask(const CAudioTrackMediaInfo& track) const
{
    const UInt16 written = getWrittenChannelMap(track);
    if (!isUnnamedChannelMap(written))
        return 0;
    UInt32 mask = (track.getChannelMap() == written) ? track.getChannelMask() : 0;
    if ((mask == 0) && (mWriteSource != nullptr) && (mWriteSource->getAudioChannelMap(0) == written))
        mask = mWriteSource->getAudioChannelMask(0);
    // A mask has to name exactly as many speakers as there are channels: 0x3F has six bits set, so
    // it stands for six channels and becomes 0 for five.
    return (UInt32(std::popcount(mask)) == track.getChannels()) ? mask : 0;
}

ResultCode CMediaFile::readVideoData(UInt32, void*, const SAudioReadPosition&)
{
    return sIllegalAction("reading data from generic media file", __func__, __LINE__);
}

// The error ends the loop in prepareForRead() at its first track. A file without audio tracks does
// not get here and prepares successfully.
ResultCode CMediaFile::prepareForRead(UInt32, CAudioCodec*)
{
    return sIllegalAction("preparing for read from track in generic media file", __func__, __LINE__);
}

// The plain case hands the position straight to the decoder. The caller does the frame counting
// and recognises the end by kEndOfDataError, so that code has to come back unchanged.
ResultCode CMediaFile::readAudioData(UInt32, CAudioCodec* codec, CAudioData* data,
                                     const SAudioReadPosition& position)
{
    return codec->decode(data, position);
}

//----------------------------------------------------------------------------------------------------------------------
// Writing

ResultCode CMediaFile::prepareForWrite()
{
    // Opens writeAudioData and completeWriting, which both refuse to work while this is false.
    mWriting = true;

    UInt32 trackCount = mFileMediaInfo.getNumAudioTrackMediaInfos();
    for (UInt32 track = 0; track < trackCount; track++) {
        UInt32 codecID = mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getCodecTypeID();
        std::unique_ptr<CAudioCodec> encoder = CAudioCodecRegistry::createEncoder(codecID);
        // A missing encoder would leave the track without a codec to write through.
        if (!encoder)
            return kMediaFileUnknownAudioCodecError;
        mAudioCodecs.push_back(std::move(encoder));
    }

    // Preparation waits until every track has its encoder, so a missing one is found before any
    // track's preparation runs.
    for (UInt32 track = 0; track < mAudioCodecs.size(); track++) {
        ResultCode result = prepareForWrite(track, mAudioCodecs[track].get());
        if (result != 0)
            return result;
    }
    return 0;
}

ResultCode CMediaFile::prepareForWrite(UInt32 track, CAudioCodec* codec)
{
    // Settings stored with the track are applied before audio is written; empty ones leave the
    // encoder as it was created.
    CData settings = mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track)->getCodecSettings();
    if (!settings.isEmpty())
        codec->setEncodingSettings(settings);
    return 0;
}

ResultCode CMediaFile::writeAudioData(UInt32 track, CAudioData* data)
{
    // The base writes one audio track, and only between prepareForWrite and completeWriting.
    if (AssertFailIf((track != 0) || !mWriting || mAudioCodecs.empty()))
        return kParamError;
    return writeAudioData(0, mAudioCodecs[0].get(), data);
}

ResultCode CMediaFile::writeVideoData(UInt32, void*)
{
    return sIllegalAction("writing data to track in generic media file", __func__, __LINE__);
}

// Finishes the tracks in order and stops at the first failure. The same fileIndex goes by
// reference through each track's step, so a later track sees what an earlier one left in it.
ResultCode CMediaFile::completeWriting(UInt32& fileIndex)
{
    if (AssertFailIf(!mWriting))
        return kParamError;
    for (UInt32 track = 0; track < mAudioCodecs.size(); track++) {
        ResultCode result = completeWriting(track, mAudioCodecs[track].get(), fileIndex);
        if (result != 0)
            return result;
    }
    // Cleared only after every track has finished, so further writes or a second completion are
    // then refused.
    mWriting = false;
    return 0;
}

ResultCode CMediaFile::writeAudioData(UInt32, CAudioCodec*, CAudioData*)
{
    return sIllegalAction("writing audio data to track in generic media file", __func__, __LINE__);
}

ResultCode CMediaFile::completeWriting(UInt32, CAudioCodec*, UInt32&)
{
    return sIllegalAction("complete writing to track in generic media file", __func__, __LINE__);
}

//----------------------------------------------------------------------------------------------------------------------
// Track formats

TPtrArray<CAudioTrackMediaInfo*> CMediaFile::getDecodingAudioTrackMediaInfos(UInt32 track)
{
    // Checked against the codecs and not the media info, so the list stays empty until a prepare
    // call has created them.
    if (AssertFailIf(track >= mAudioCodecs.size()))
        return TPtrArray<CAudioTrackMediaInfo*>();
    return mAudioCodecs[track]->getDecodingAudioTrackMediaInfos(
        *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track));
}

void CMediaFile::setDecodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo& info)
{
    if (AssertFailIf(track >= mAudioCodecs.size()))
        return;
    // Only the codec is told. The track's entry in mFileMediaInfo is not altered here, unlike in
    // the video setters below.
    mAudioCodecs[track]->setDecodingAudioTrackMediaInfo(info);
}

TPtrArray<CAudioTrackMediaInfo*> CMediaFile::getEncodingAudioTrackMediaInfos(UInt32 track)
{
    if (AssertFailIf(track >= mAudioCodecs.size()))
        return TPtrArray<CAudioTrackMediaInfo*>();
    return mAudioCodecs[track]->getEncodingAudioTrackMediaInfos(
        *mFileMediaInfo.getAudioTrackMediaInfoAtIndex(track));
}

void CMediaFile::setEncodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo& info)
{
    if (AssertFailIf(track >= mAudioCodecs.size()))
        return;
    mAudioCodecs[track]->setEncodingAudioTrackMediaInfo(info);
}

TPtrArray<CVideoTrackMediaInfo*> CMediaFile::getDecodingVideoTrackMediaInfos(UInt32 track)
{
    if (AssertFailIf(track >= mFileMediaInfo.getNumVideoTrackMediaInfos()))
        return TPtrArray<CVideoTrackMediaInfo*>();
    // No codec takes part for video, so the single choice offered is the track's present format.
    // The check uses the media info, which means this works without a prepare call.
    return TPtrArray<CVideoTrackMediaInfo*>{mFileMediaInfo.getVideoTrackMediaInfoAtIndex(track)};
}

void CMediaFile::setDecodingVideoTrackMediaInfo(UInt32 track, const CVideoTrackMediaInfo& info)
{
    if (AssertFailIf(track >= mFileMediaInfo.getNumVideoTrackMediaInfos()))
        return;
    *mFileMediaInfo.getVideoTrackMediaInfoAtIndex(track) = info;
}

TPtrArray<CVideoTrackMediaInfo*> CMediaFile::getEncodingVideoTrackMediaInfos(UInt32 track)
{
    if (AssertFailIf(track >= mFileMediaInfo.getNumVideoTrackMediaInfos()))
        return TPtrArray<CVideoTrackMediaInfo*>();
    return TPtrArray<CVideoTrackMediaInfo*>{mFileMediaInfo.getVideoTrackMediaInfoAtIndex(track)};
}

void CMediaFile::setEncodingVideoTrackMediaInfo(UInt32 track, const CVideoTrackMediaInfo& info)
{
    // Overwrites the same entry as the decoding setter, so for video there is one format per
    // track, whichever of the two was called last.
    if (AssertFailIf(track >= mFileMediaInfo.getNumVideoTrackMediaInfos()))
        return;
    *mFileMediaInfo.getVideoTrackMediaInfoAtIndex(track) = info;
}

//----------------------------------------------------------------------------------------------------------------------

ResultCode CMediaFile::sIllegalAction(const char* activity, const char* function, UInt32 line)
{
    // Function and line come from the caller, so the log points at the method that refused and not
    // at this helper.
    logErrorCode(kMediaFileIllegalActionError, CString(activity), __FILE__, function, line);
    return kMediaFileIllegalActionError;
}
