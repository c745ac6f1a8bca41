// Encoding through libFLAC's stream encoder: its callbacks onto the codec's stream, the header blocks and the
// settings record.
#include "media/flac/CFLACAudioCodecRecords.h"

#include "framework/CMacOSApplication.h"
#include "media/flac/FLACChannelMask.h"
#include "media/flac/FLACCommentFamily.h"
#include "media/flac/FLACErrors.h"
#include "toolbox/CLogFile.h"

#include <FLAC/metadata.h>

#include <cstring>

//----------------------------------------------------------------------------------------------------------------------
// Encoder callbacks

FLAC__StreamEncoderWriteStatus CFLACAudioCodec::SEncoder::sEncoderWriteFunc(const FLAC__StreamEncoder*,
                                                                            const FLAC__byte buffer[],
                                                                            size_t bytes, uint32_t samples,
                                                                            uint32_t, void* clientData)
{
    SEncoder& encoder = *static_cast<SEncoder*>(clientData);
    if (bytes > std::numeric_limits<UInt32>::max())
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    CAudioData data(const_cast<FLAC__byte*>(buffer), UInt32(bytes), UInt32(bytes), 0, 0);
    ResultCode result = encoder.mCodec->writeStreamData(&data);
    if (result != kNoError) {
        LogErrorCode(result, CString("writing FLAC data"));
        encoder.keepStreamError(result);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    if (encoder.mDuration != nullptr) {
        // A duration without a rate yet counts at the track's, so that its samples have a time.
        if (encoder.mDuration->getSampleRate() == 0)
            encoder.mDuration->setSampleRate(encoder.mCodec->mTrackInfo.getSampleRate());
        encoder.mDuration->addSamples(samples);
    }
    encoder.mBytesWritten += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus
CFLACAudioCodec::SEncoder::sEncoderSeekFunc(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* clientData)
{
    SEncoder& encoder = *static_cast<SEncoder*>(clientData);
    if (offset > UInt64(std::numeric_limits<SInt64>::max()))
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    ResultCode result = encoder.mCodec->setStreamPosition(kAudioStreamFromStart, SInt64(offset));
    if (result == kNoError)
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    encoder.keepStreamError(result);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

FLAC__StreamEncoderTellStatus CFLACAudioCodec::SEncoder::sEncoderTellFunc(const FLAC__StreamEncoder*,
                                                                          FLAC__uint64* offset,
                                                                          void* clientData)
{
    *offset = static_cast<SEncoder*>(clientData)->mCodec->getStreamPosition();
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

FLAC__StreamEncoderReadStatus CFLACAudioCodec::SEncoder::sEncoderReadFunc(const FLAC__StreamEncoder*,
                                                                          FLAC__byte buffer[], size_t* bytes,
                                                                          void* clientData)
{
    SEncoder& encoder = *static_cast<SEncoder*>(clientData);
    UInt32 capacity = UInt32(std::min<size_t>(*bytes, std::numeric_limits<UInt32>::max()));
    CAudioData data(buffer, capacity, 0, 0, 0);
    ResultCode result = encoder.mCodec->readStreamData(&data);
    UInt32 delivered = std::min(data.getUsedByteCount(), capacity);
    if ((result == kNoError) && (delivered > 0)) {
        *bytes = delivered;
        return FLAC__STREAM_ENCODER_READ_STATUS_CONTINUE;
    }
    *bytes = 0;
    if ((result == kEndOfDataError) || (result == kNoError))
        return FLAC__STREAM_ENCODER_READ_STATUS_END_OF_STREAM;
    encoder.keepStreamError(result);
    return FLAC__STREAM_ENCODER_READ_STATUS_ABORT;
}

//----------------------------------------------------------------------------------------------------------------------
// Encoding

TPtrArray<CAudioTrackMediaInfo*>
CFLACAudioCodec::getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack)
{
    return makeFLACFormatList(mRecord->mEncodingInfo, fileTrack);
}

void CFLACAudioCodec::setEncodingSettings(const CData& settings)
{
    mRecord->mSettings = SFLACAudioCodecSettings(settings);
}

const SFLACAudioCodecSettings& CFLACAudioCodec::getEncodingSettings() const
{
    return mRecord->mSettings;
}

// Appends NAME=value. An entry libFLAC refuses (a value that is not UTF-8 cannot come from a CString) is
// left out.
static void sAppendComment(FLAC__StreamMetadata* block, const char* name, const CString& value)
{
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name,
                                                                        value.getUTF8String().c_str()))
        return;
    if (!FLAC__metadata_object_vorbiscomment_append_comment(block, entry, false))
        std::free(entry.entry);
}

// Failure lines name the encode call, the one the codec's callers see fail (the encoder starts in it).
static const CString kInPerformEncode(" in performEncode()");

// Whether the record's block size and orders are ones a streamable-subset encoder takes at the rate.
static bool sStaysInStreamableSubset(const SFLACAudioCodecSettings& settings, Float32 sampleRate)
{
    const UInt32 rate = (sampleRate > 0) ? UInt32(sampleRate) : 0;
    return FLAC__format_blocksize_is_subset(settings.mBlockSize, rate) &&
           (settings.mMaxResidualPartitionOrder <= FLAC__SUBSET_MAX_RICE_PARTITION_ORDER) &&
           ((rate > 48000) || ((settings.mBlockSize <= FLAC__SUBSET_MAX_BLOCK_SIZE_48000HZ) &&
                               (settings.mMaxLPCOrder <= FLAC__SUBSET_MAX_LPC_ORDER_48000HZ)));
}

ResultCode CFLACAudioCodec::startEncoder()
{
    UInt32 bits = mTrackInfo.getBits();
    if ((bits != 8) && (bits != 16) && (bits != 24) && (bits != 32)) {
        LogErrorCode(kParamError,
                     CString("encoding FLAC from samples of ") + CString(bits) + CString(" bits"));
        return kParamError;
    }

    auto encoder = std::make_unique<SEncoder>(this);
    encoder->mEncoder = FLAC__stream_encoder_new();
    if (encoder->mEncoder == nullptr)
        return makeResultCode(kFLACEncoderInitErrorDomain, FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR);
    FLAC__StreamEncoder* flac = encoder->mEncoder;
    const SFLACAudioCodecSettings& settings = mRecord->mSettings;
    Float32 sampleRate = mTrackInfo.getSampleRate();
    FLAC__stream_encoder_set_verify(flac, false);
    // The level first: it brings what the record has no field for (apodization, coefficient precision
    // search, Rice parameter search); the record's fields then replace what they name.
    FLAC__stream_encoder_set_compression_level(flac, settings.mCompressionLevel);
    // Orders and block sizes kept from a record beyond what the streamable subset allows at this rate
    // (the settings window never makes them) are encoded as they are, outside the subset.
    FLAC__stream_encoder_set_streamable_subset(flac, sStaysInStreamableSubset(settings, sampleRate));
    FLAC__stream_encoder_set_do_mid_side_stereo(flac, settings.mMidSideStereo);
    FLAC__stream_encoder_set_loose_mid_side_stereo(flac, settings.mLooseMidSideStereo);
    FLAC__stream_encoder_set_channels(flac, mTrackInfo.getChannels());
    FLAC__stream_encoder_set_bits_per_sample(flac, bits);
    FLAC__stream_encoder_set_sample_rate(flac, (sampleRate > 0) ? UInt32(sampleRate) : 0);
    FLAC__stream_encoder_set_blocksize(flac, settings.mBlockSize);
    FLAC__stream_encoder_set_max_lpc_order(flac, settings.mMaxLPCOrder);
    FLAC__stream_encoder_set_do_exhaustive_model_search(flac, settings.mExhaustiveModelSearch);
    FLAC__stream_encoder_set_min_residual_partition_order(flac, settings.mMinResidualPartitionOrder);
    FLAC__stream_encoder_set_max_residual_partition_order(flac, settings.mMaxResidualPartitionOrder);

    // The write's comments, then ENCODER, whatever the write holds for it.
    encoder->mComments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (encoder->mComments != nullptr) {
        for (const SFLACCommentField& field : getFLACCommentFields()) {
            if (field.mItemID == kFLACCommentEncoderItemID)
                continue;
            CString value = getStreamMetadataText(field.mItemID);
            if (!value.isEmpty())
                sAppendComment(encoder->mComments, field.mFieldName, value);
        }
        sAppendComment(encoder->mComments, "ENCODER", CMacOSApplication::getNameAndVersion());
        // Without it, channels that are not the speakers a reader gives their count are played from the
        // wrong places: a 7.1 with a front-centre pair as one with side surrounds.
        UInt32 mask = getFLACChannelMaskForLayout(mRecord->mEncodingLayout);
        if (mask == 0)
            mask = mRecord->mEncodingUnnamedMask;
        if ((mask != 0) && (CAudioTrackMediaInfo::sGetChannelsFromChannelMap(mRecord->mEncodingLayout) ==
                            mTrackInfo.getChannels()))
            sAppendComment(encoder->mComments, kFLACChannelMaskField, formatFLACChannelMask(mask));
        FLAC__stream_encoder_set_metadata(flac, &encoder->mComments, 1);
    }

    FLAC__StreamEncoderInitStatus status =
        mRecord->mOggContainer
            ? FLAC__stream_encoder_init_ogg_stream(flac, SEncoder::sEncoderReadFunc,
                                                   SEncoder::sEncoderWriteFunc, SEncoder::sEncoderSeekFunc,
                                                   SEncoder::sEncoderTellFunc, nullptr, encoder.get())
            : FLAC__stream_encoder_init_stream(flac, SEncoder::sEncoderWriteFunc, SEncoder::sEncoderSeekFunc,
                                               SEncoder::sEncoderTellFunc, nullptr, encoder.get());
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        LogError(
            CString("FLAC__stream_encoder_init_ogg_stream()/FLAC__stream_encoder_init_stream() returned ") +
                CString(UInt32(status)) + kInPerformEncode,
            CString());
        if (status == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR)
            LogError(CString("FLAC__stream_encoder_get_state() returned ") +
                         CString(UInt32(FLAC__stream_encoder_get_state(flac))) + kInPerformEncode,
                     CString());
        return encoder->failure(makeResultCode(kFLACEncoderInitErrorDomain, UInt32(status)));
    }
    mRecord->mEncoder = std::move(encoder);
    return kNoError;
}

ResultCode CFLACAudioCodec::performEncode(CAudioData* data, CTimeInfo*, CTimeInfo* duration)
{
    if (!mRecord->mEncoder) {
        ResultCode result = startEncoder();
        if (result != kNoError)
            return result;
    }
    SEncoder& encoder = *mRecord->mEncoder;
    encoder.mDuration = duration;

    UInt32 channels = mTrackInfo.getChannels();
    UInt32 bytesPerSample = mTrackInfo.getBits() / 8u;
    UInt32 samples = data->getUsedByteCount() / bytesPerSample;
    encoder.mSamples.resize(std::max<size_t>(samples, 1));
    samples = data->unpackToInt32(encoder.mSamples.data(), mTrackInfo.getBits());
    // Never more frames than the buffer holds whole.
    UInt32 frames = std::min(data->getFrameCount(), samples / channels);
    if (frames == 0)
        return kNoError;
    if (!FLAC__stream_encoder_process_interleaved(encoder.mEncoder, encoder.mSamples.data(), frames)) {
        LogError(CString("FLAC__stream_encoder_process_interleaved() failed with ") +
                     CString(UInt32(FLAC__stream_encoder_get_state(encoder.mEncoder))) + kInPerformEncode,
                 CString());
        return encoder.failure(kFLACEncoderWriteError);
    }
    // libFLAC tells the samples of each frame it writes, except in Ogg, whose pages it writes with 0.
    if (mRecord->mOggContainer && (duration != nullptr)) {
        if (duration->getSampleRate() == 0)
            duration->setSampleRate(mTrackInfo.getSampleRate());
        duration->addSamples(frames);
    }
    return kNoError;
}

ResultCode CFLACAudioCodec::finishEncode(CTimeInfo*, CTimeInfo* duration)
{
    if (!mRecord->mEncoder)
        return kNoError;
    std::unique_ptr<SEncoder> encoder = std::move(mRecord->mEncoder);
    encoder->mDuration = duration;
    // The last frames and the STREAMINFO rewrite are written here: a stream that fails now is incomplete.
    if (!FLAC__stream_encoder_finish(encoder->mEncoder)) {
        LogError(CString("FLAC__stream_encoder_finish() failed with ") +
                     CString(UInt32(FLAC__stream_encoder_get_state(encoder->mEncoder))) +
                     CString(" in finishEncode()"),
                 CString());
        return encoder->failure(kFLACEncoderWriteError);
    }
    return kNoError;
}
