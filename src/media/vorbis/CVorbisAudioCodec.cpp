/*
 * Reads and writes Ogg Vorbis for the audio framework, keeping all state between calls in one
 * record per codec object. Decoding goes through a stream decoder that is opened on first need and
 * kept, so that probing, reading the track's facts and decoding share it; decoded floats pass
 * through a buffer in the record and leave as floats or as 8- or 16-bit integers. Encoding starts
 * with the first data: the set-up writes the header pages, each later call feeds libvorbis and
 * writes the pages that are full, and finishing flushes the rest. The settings must therefore be
 * in place before the first data arrives. The menu and the legality check draw on one table of bit
 * rates per sample-rate band.
 */
#include "media/vorbis/CVorbisAudioCodec.h"

#include "framework/CMacOSApplication.h"
#include "library/CountLayouts.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "media/settings/SettingsWindowHooks.h"
#include "media/vorbis/VorbisCommentFamily.h"
#include "media/vorbis/VorbisStreamDecoder.h"
#include "platform/SanitizerBuild.h"
#include "toolbox/CLogFile.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#if defined(BRINDLEWOOD_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Puts a libvorbis code into the codec's own error domain. sDecodingError builds the same codes to
// recognise OV_HOLE and OV_EBADLINK, so the domain must stay the same in both places.
ResultCode sVorbisError(long result)
{
    return makeResultCodeSigned(CVorbisAudioCodec::kErrorDomain, SInt32(result));
}

// The bit rates the encoder reaches at the rates of a band, per channel.
struct SSampleRateBand
{
    Float32 mLow;
    Float32 mHigh;
    // Bits per second for one channel; the users of the table multiply by the channel count.
    SInt32 mMinBitRatePerChannel;
    SInt32 mMaxBitRatePerChannel;
};

constexpr SSampleRateBand kBands[] = {
    {8000, 9000, 6000, 42000},    {9000, 15000, 8000, 50000},    {15000, 19000, 12000, 100000},
    {19000, 26000, 15000, 90000}, {26000, 40000, 20000, 190000}, {40000, 50000, 22500, 250000},
};

// The first band holding the rate; none for rates outside them all (the encoder has no bit-rate tables
// there and is used in quality mode).
const SSampleRateBand* sFindBand(Float32 rate)
{
    // Both ends of a band belong to it and neighbours share an edge, so the order of the table
    // decides: 26000 Hz gets the fourth band (15000 to 90000), not the fifth.
    for (const SSampleRateBand& band : kBands)
        if ((band.mLow <= rate) && (rate <= band.mHigh))
            return &band;
    return nullptr;
}

// Made once, on the codec's first registration, and kept for the process.
TPtrArray<CVorbisAudioCodecBitRangeMenuItem*>& sMenuItems()
{
    // The list is held by a pointer that is never deleted, so the items handed out by
    // getBitRangeMenuItems stay valid until the process ends.
    static TPtrArray<CVorbisAudioCodecBitRangeMenuItem*>* sItems = [] {
        static const struct
        {
            // In bits per second. Every limit in kBands is an entry here too, so a mono track can
            // choose the exact ends of its band.
            UInt32 mBitRate;
            const char* mName;
        } kItems[] = {
            {6000, "6 kbps"},     {8000, "8 kbps"},     {12000, "12 kbps"},   {15000, "15 kbps"},
            {16000, "16 kbps"},   {20000, "20 kbps"},   {22500, "22.5 kbps"}, {24000, "24 kbps"},
            {30000, "30 kbps"},   {32000, "32 kbps"},   {40000, "40 kbps"},   {42000, "42 kbps"},
            {45000, "45 kbps"},   {48000, "48 kbps"},   {50000, "50 kbps"},   {56000, "56 kbps"},
            {64000, "64 kbps"},   {80000, "80 kbps"},   {84000, "84 kbps"},   {90000, "90 kbps"},
            {96000, "96 kbps"},   {100000, "100 kbps"}, {112000, "112 kbps"}, {128000, "128 kbps"},
            {144000, "144 kbps"}, {160000, "160 kbps"}, {180000, "180 kbps"}, {190000, "190 kbps"},
            {192000, "192 kbps"}, {200000, "200 kbps"}, {224000, "224 kbps"}, {250000, "250 kbps"},
        };
        auto* items = new TPtrArray<CVorbisAudioCodecBitRangeMenuItem*>;
        for (const auto& item : kItems)
            items->add(new CVorbisAudioCodecBitRangeMenuItem{item.mBitRate, CString(item.mName)});
        return items;
    }();
    return *sItems;
}

void sSetFormat(CAudioTrackMediaInfo& entry, const CAudioTrackMediaInfo& fileTrack, UInt32 codecType,
                UInt8 bits, bool bigEndian, bool offsetBinary)
{
    // Starting from a fresh object drops whatever an earlier call left in the entry, since the
    // record's entries are used again for each query.
    entry = CAudioTrackMediaInfo(nullptr);
    entry.setCodecTypeID(codecType);
    entry.setDataIsInterleaved(true);
    entry.setBits(bits);
    entry.setDataIsBigEndian(bigEndian);
    entry.setDataIsOffsetBinary(offsetBinary);
    entry.setSampleRate(fileTrack.getSampleRate());
    entry.setChannelMap(fileTrack.getChannels());
}

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// Record

struct CVorbisAudioCodec::SRecord
{
    SRecord() = default;
    // The libvorbis structs point at one another (the DSP state at the info, the block at the DSP
    // state). A copy would still point into the old record, and both would clear the same memory.
    SRecord(const SRecord&) = delete;
    SRecord& operator=(const SRecord&) = delete;
    ~SRecord()
    {
        // The flag tells whether the structs below were ever set up. They are released from the
        // user to the used: the block before the DSP state it belongs to, and the info last,
        // because the DSP state refers to it.
        if (mEncoderStarted) {
            ogg_stream_clear(&mStream);
            vorbis_block_clear(&mBlock);
            vorbis_dsp_clear(&mDSP);
            vorbis_comment_clear(&mComment);
            vorbis_info_clear(&mInfo);
        }
    }

    // Read once, when the encoder starts; a change after that has no effect on the stream being
    // written.
    SVorbisAudioCodecSettings mSettings;

    // Decoding: opened by identification or the first decode, for a stream of that length.
    std::unique_ptr<CVorbisStreamDecoder> mDecoder;
    // openStream compares this with the present length and opens the stream anew when they differ.
    UInt64 mDecoderStreamLength = 0;
    // The decoded floats of a call, before they are converted.
    std::vector<float> mDecoded;
    // Storage for the entries whose addresses getDecodingAudioTrackMediaInfos returns: they live
    // as long as the codec, and the next query overwrites them.
    CAudioTrackMediaInfo mDecodingInfos[4] = {CAudioTrackMediaInfo(nullptr), CAudioTrackMediaInfo(nullptr),
                                              CAudioTrackMediaInfo(nullptr), CAudioTrackMediaInfo(nullptr)};

    // Encoding: set up by the first performEncode.
    bool mEncoderStarted = false;
    // Set by finishEncode. From then on performEncode accepts data without encoding it and reports
    // no error.
    bool mEncoderFinished = false;
    ogg_stream_state mStream{};
    ogg_page mPage{};
    ogg_packet mPacket{};
    vorbis_info mInfo{};
    vorbis_comment mComment{};
    vorbis_dsp_state mDSP{};
    vorbis_block mBlock{};
    CAudioTrackMediaInfo mEncodingInfos[3] = {CAudioTrackMediaInfo(nullptr), CAudioTrackMediaInfo(nullptr),
                                              CAudioTrackMediaInfo(nullptr)};
};

CVorbisAudioCodec::CVorbisAudioCodec() : mRecord(std::make_unique<SRecord>()) {}

// Defined here rather than in the class, because the unique_ptr can delete the record only where
// SRecord is a complete type.
CVorbisAudioCodec::~CVorbisAudioCodec() = default;

//----------------------------------------------------------------------------------------------------------------------
// Decoding

UInt16 getVorbisChannelMap(UInt32 channels)
{
    return getLayoutOfCount(ECountReading::kVorbis, channels);
}

// Gives the kept decoder, or opens one if there is none or the stream's length has changed. The
// pointer is borrowed from the record and is dead once a later call opens the stream anew; a new
// decoder also knows nothing of the old one's position.
ResultCode CVorbisAudioCodec::openStream(CVorbisStreamDecoder*& decoder)
{
    SRecord& record = *mRecord;
    const UInt64 length = getStreamLength();
    if (!record.mDecoder || (record.mDecoderStreamLength != length)) {
        // The old decoder goes before the new one is tried, so after a failed open there is none,
        // and the next call tries again instead of using one made for another length.
        record.mDecoder.reset();
        auto opened = std::make_unique<CVorbisStreamDecoder>();
        // The reader given to the decoder captures this codec, so the decoder must not outlive it;
        // the record that owns the decoder belongs to the codec, which keeps to that.
        ResultCode result = opened->open(
            length,
            [this](UInt64 offset, UInt8* bytes, UInt32 count) {
                return readStreamBytesAt(offset, bytes, count);
            },
            getStreamIdentity());
        if (result != kNoError)
            return result;
        record.mDecoder = std::move(opened);
        record.mDecoderStreamLength = length;
    }
    decoder = record.mDecoder.get();
    return kNoError;
}

UInt32 CVorbisAudioCodec::canDecode()
{
    CVorbisStreamDecoder* decoder = nullptr;
    // The test is a real opening of the stream. The decoder it leaves in the record serves the
    // calls that follow, so the work is not done twice.
    return (openStream(decoder) == kNoError) ? kCodecID : 0;
}

TPtrArray<CAudioTrackMediaInfo*>
CVorbisAudioCodec::getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack)
{
    // decode chooses its output by the codec type alone: the integer entries say they are integers.
    CAudioTrackMediaInfo* infos = mRecord->mDecodingInfos;
    sSetFormat(infos[0], fileTrack, CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32, false, false);
    // Eight-bit samples are offset binary, silence being 128, which is why decodeInteger adds 128
    // to them and not to the 16-bit ones.
    sSetFormat(infos[1], fileTrack, CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 8, true, true);
    sSetFormat(infos[2], fileTrack, CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 16, true, false);
    sSetFormat(infos[3], fileTrack, CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 16, false, false);
    return TPtrArray<CAudioTrackMediaInfo*>{&infos[0], &infos[1], &infos[2], &infos[3]};
}

ResultCode CVorbisAudioCodec::updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags)
{
    return updateTrackMediaInfo(info, flags, nullptr);
}

// Fills in just the fields whose flags are set and leaves the others as the caller had them.
// Comments are stored only if there is a target as well as the flag.
ResultCode CVorbisAudioCodec::updateTrackMediaInfo(CAudioTrackMediaInfo* info, UInt32 flags,
                                                   CMetadataValueStorage* metadataTarget)
{
    CVorbisStreamDecoder* decoder = nullptr;
    ResultCode result = openStream(decoder);
    if (result != kNoError)
        return result;
    // Vorbis has no sample depth of its own; 32 is the size of the floats it decodes to.
    if ((flags & kUpdateBits) != 0)
        info->setBits(32);
    if ((flags & kUpdateSampleRate) != 0)
        info->setSampleRate(Float32(decoder->getRate()));
    if ((flags & kUpdateChannelMap) != 0)
        info->setChannelMap(getVorbisChannelMap(decoder->getChannels()));
    const UInt64 frames = decoder->getTimeline().mFrameCount;
    // The frame count is unsigned and the time's is signed, so the count is capped first;
    // otherwise a huge one would turn negative.
    if ((flags & kUpdateDuration) != 0)
        info->getDuration() =
            CTimeInfo(CTimeInfo::kFormatSamples, SInt64(std::min<UInt64>(frames, INT64_MAX)),
                      Float32(decoder->getRate()));
    if (((flags & kUpdateBitRate) != 0) && (frames > 0)) {
        // The average over the whole stream: 1,000,000 audio bytes for 2,646,000 frames at 44100
        // Hz, which is 60 seconds, give 133333 bits per second. The check for frames above keeps
        // this from dividing by zero.
        const Float64 bitRate =
            Float64(decoder->getAudioBytes()) * 8 * Float64(decoder->getRate()) / Float64(frames);
        // An average below one bit per second leaves the field alone. The cap comes before the
        // conversion, because converting a float too large for UInt32 is undefined.
        if (bitRate >= 1)
            info->setBitRate(UInt32(std::min<Float64>(bitRate, std::numeric_limits<UInt32>::max())));
    }
    if (((flags & kUpdateMetadata) != 0) && (metadataTarget != nullptr)) {
        const vorbis_comment* comments = decoder->getComments();
        std::vector<UInt32> storedItems;
        if (comments != nullptr)
            for (int i = 0; i < comments->comments; i++)
                if ((comments->user_comments[i] != nullptr) && (comments->comment_lengths[i] > 0))
                    storeVorbisComment(comments->user_comments[i], UInt32(comments->comment_lengths[i]),
                                       *metadataTarget, storedItems);
    }
    return kNoError;
}

// The stream's audio lost at the position: the audio after it would play, but the stream would no longer be
// the one that was written, and nothing else would tell the user.
static ResultCode sDecodingError(ResultCode result, const CVorbisStreamDecoder& decoder)
{
    // Taken after the failed read, so it is where the decoder stopped, which need not be where the
    // block began.
    const UInt64 position = decoder.getPosition();
    // Stands for every failure that none of the branches below can describe more closely.
    CString text("the stream could not be read");
    UInt32 channels = 0, firstChannels = 0;
    long rate = 0, firstRate = 0;
    const std::string codec = decoder.getRefusedLinkCodec();
    if (result == makeResultCodeSigned(CVorbisAudioCodec::kErrorDomain, OV_HOLE)) {
        // With the end of the gap known, the message gives the range, such as sample 1000 to
        // sample 5000; without it, only where the gap begins.
        text = (decoder.getLostUntil() > position)
                   ? CString("pages lost or damaged: the audio from sample ") + CString(position) +
                         CString(" to sample ") + CString(decoder.getLostUntil()) + CString(" is lost")
                   : CString("pages lost or damaged: audio is lost at sample ") + CString(position) +
                         CString(", how much of it no page tells");
    } else if ((result == makeResultCodeSigned(CVorbisAudioCodec::kErrorDomain, OV_EBADLINK)) &&
               !codec.empty()) {
        // Links are counted from zero in the decoder and from one in the message, so link 1 is
        // shown as "link 2".
        text = CString("link ") + CString(UInt64(decoder.getRefusedLink() + 1)) +
               CString(" of the chain is ") + CString(codec.c_str()) + CString(", not Vorbis as the first");
    } else if ((result == makeResultCodeSigned(CVorbisAudioCodec::kErrorDomain, OV_EBADLINK)) &&
               decoder.getLinkFormat(decoder.getRefusedLink(), channels, rate) &&
               decoder.getLinkFormat(0, firstChannels, firstRate)) {
        // Named, so that the user can tell which stream of the chain to convert apart.
        text = CString("link ") + CString(UInt64(decoder.getRefusedLink() + 1)) +
               CString(" of the chain has ") + CString(channels) + CString(" channels at ") +
               CString(SInt64(rate)) + CString(" Hz, the first ") + CString(firstChannels) + CString(" at ") +
               CString(SInt64(firstRate)) + CString(" Hz");
    }
    LogErrorCode(result, CString("decoding Vorbis at sample ") + CString(position) + CString(": ") + text);
    // The code goes back unchanged: this function adds the log entry and does not alter the
    // outcome.
    return result;
}

// Fills the block with as many whole frames as fit, from the wanted time when seeking and
// otherwise from where the last call stopped. The sample format follows mTrackInfo, which should
// be one of the formats offered by getDecodingAudioTrackMediaInfos.
ResultCode CVorbisAudioCodec::decode(CAudioData* data, const SAudioReadPosition& position)
{
    data->clear();
    CVorbisStreamDecoder* decoder = nullptr;
    ResultCode result = openStream(decoder);
    if (result != kNoError)
        return result;

    const Float32 sampleRate = Float32(decoder->getRate());
    if (position.mMode == SAudioReadPosition::kModeSeek) {
        CTimeInfo time = position.mTime;
        // The time may have been given at another rate; it is put at the stream's before its
        // samples are counted, because the decoder seeks by its own samples. A negative time seeks
        // to the start.
        time.setSampleRate(sampleRate);
        decoder->seek(UInt64(std::max<SInt64>(0, time.getSampleCount())));
    }
    // The block is stamped after the seek and before the read, since reading moves the position on
    // to the end of the block.
    static_cast<CTimeInfo&>(*data) =
        CTimeInfo(CTimeInfo::kFormatSamples, SInt64(decoder->getPosition()), sampleRate);
    const UInt32 channels = decoder->getChannels();
    if (channels == 0)
        return kParamError;
    // End of data is an ordinary answer and passes through below without a log entry; any other
    // failure is described by sDecodingError.
    result = (mTrackInfo.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeIntegerPCM)
                 ? decodeInteger(data, channels)
                 : decodeFloat(data, channels);
    // A block is whole or nothing: the caller never sees samples beside a failure.
    if ((result != kNoError) && (result != kEndOfDataError)) {
        data->clear();
        result = sDecodingError(result, *decoder);
    }
    return result;
}

// Reads frames into the record's float buffer until it holds the count or the stream stops; a stop after some
// frames is the next call's answer.
static ResultCode sReadFrames(CVorbisStreamDecoder& decoder, UInt32 frames, std::vector<float>& decoded)
{
    // Clearing keeps the vector's memory, so later blocks of the same size need no new allocation.
    decoded.clear();
    ResultCode result = kNoError;
    while (decoded.size() < size_t(frames) * decoder.getChannels()) {
        // A read may give fewer frames than asked for and adds them to the end of the buffer. If
        // 4096 stereo frames are wanted and 2048 floats have come, have is 1024 and the next read
        // asks for 3072.
        const UInt32 have = UInt32(decoded.size() / decoder.getChannels());
        result = decoder.read(frames - have, decoded);
        if (result != kNoError)
            break;
    }
    return decoded.empty() ? result : kNoError;
}

ResultCode CVorbisAudioCodec::decodeInteger(CAudioData* data, UInt32 channels)
{
    SRecord& record = *mRecord;
    const bool sixteen = (mTrackInfo.getBits() == 16);
    const bool bigEndian = sixteen && mTrackInfo.isDataBigEndian();
    const UInt32 frameSize = channels * (sixteen ? 2u : 1u);
    // Rounded down to whole frames: 4099 bytes hold 1024 frames of 16-bit stereo, and the last 3
    // bytes stay unused.
    const UInt32 frames = data->getCapacity() / frameSize;
    // A buffer too small for one frame must be refused here: sReadFrames would skip its loop for a
    // count of zero and report success with nothing read, and a caller that reads until the end
    // would never get there.
    if (frames == 0)
        return kParamError;
    ResultCode result = sReadFrames(*record.mDecoder, frames, record.mDecoded);
    if (result != kNoError)
        return result;
    // As libvorbisfile converts: scaled, rounded to the nearest (even on a tie) and clipped.
    UInt8* bytes = static_cast<UInt8*>(data->getBytes());
    for (float sample : record.mDecoded) {
        // For 8 bits a sample of 0.5 becomes 64 and is stored as 192. The bytes are written one at
        // a time, so the result does not depend on the machine's byte order.
        if (sixteen) {
            // Full scale is not symmetric: -1.0 gives -32768, which fits, while 1.0 gives 32768
            // and is clipped to 32767. Decoded Vorbis may also go beyond full scale, and without
            // the clamp such peaks would wrap to the opposite sign.
            const long value = std::clamp<long>(std::lrint(double(sample * 32768.f)), -32768, 32767);
            const UInt16 word = UInt16(SInt16(value));
            *bytes++ = bigEndian ? UInt8(word >> 8) : UInt8(word);
            *bytes++ = bigEndian ? UInt8(word) : UInt8(word >> 8);
        } else {
            *bytes++ = UInt8(std::clamp<long>(std::lrint(double(sample * 128.f)), -128, 127) + 128);
        }
    }
    const UInt32 delivered = UInt32(record.mDecoded.size() / channels);
    // Counts what was really read, which near the end of the stream is less than the capacity. In
    // PCM a packet is one frame, so both counts below are the same.
    data->setUsedByteCount(delivered * frameSize);
    data->setPacketCount(delivered);
    data->setFrameCount(delivered);
    return kNoError;
}

ResultCode CVorbisAudioCodec::decodeFloat(CAudioData* data, UInt32 channels)
{
    SRecord& record = *mRecord;
    const UInt32 frames = data->getCapacity() / 4 / channels;
    if (frames == 0)
        return kParamError;
    ResultCode result = sReadFrames(*record.mDecoder, frames, record.mDecoded);
    if (result != kNoError)
        return result;
    const UInt32 delivered = UInt32(record.mDecoded.size() / channels);
    // The floats are copied as they are, without clipping, so peaks beyond 1.0 reach the caller
    // and can still be turned down there.
    std::memcpy(data->getBytes(), record.mDecoded.data(), size_t(delivered) * channels * 4);
    data->setUsedByteCount(delivered * channels * 4);
    data->setPacketCount(delivered);
    data->setFrameCount(delivered);
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Encoding

TPtrArray<CAudioTrackMediaInfo*>
CVorbisAudioCodec::getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack)
{
    // Float first, for sources of any other form; 16- and 24-bit sources connect as they are and go
    // straight into the encoder's planar floats, with no converter pass before.
    CAudioTrackMediaInfo* infos = mRecord->mEncodingInfos;
    sSetFormat(infos[0], fileTrack, CAudioTrackMediaInfo::kCodecTypeFloatPCM, 32, false, false);
    sSetFormat(infos[1], fileTrack, CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 16, false, false);
    sSetFormat(infos[2], fileTrack, CAudioTrackMediaInfo::kCodecTypeIntegerPCM, 24, false, false);
    return TPtrArray<CAudioTrackMediaInfo*>{&infos[0], &infos[1], &infos[2]};
}

void CVorbisAudioCodec::setEncodingSettings(const CData& settings)
{
    mRecord->mSettings = SVorbisAudioCodecSettings(settings);
}

const SVorbisAudioCodecSettings& CVorbisAudioCodec::getEncodingSettings() const
{
    return mRecord->mSettings;
}

// An Ogg page comes from libogg as two separate pieces of memory, and the body must follow its
// header directly in the stream. If the header fails, the body is not written.
ResultCode CVorbisAudioCodec::writePage(const void* header, long headerLength, const void* body,
                                        long bodyLength)
{
    CAudioData headerData(const_cast<void*>(header), UInt32(headerLength), UInt32(headerLength), 0, 0);
    ResultCode result = writeStreamData(&headerData);
    if (result != kNoError)
        return result;
    CAudioData bodyData(const_cast<void*>(body), UInt32(bodyLength), UInt32(bodyLength), 0, 0);
    return writeStreamData(&bodyData);
}

// Sets up libvorbis, gathers the comments and writes the three header packets. performEncode calls
// it once, before any samples go in.
ResultCode CVorbisAudioCodec::startEncoder()
{
    SRecord& record = *mRecord;
    UInt32 channels = mTrackInfo.getChannels();
    Float32 rate = mTrackInfo.getSampleRate();
    // Written as !(rate >= 1) so that a rate that is not a number is refused as well. The limit of
    // 255 channels is the format's: the identification header stores the count in one byte.
    if ((channels == 0) || (channels > 255) || !(rate >= 1) || (rate > Float32(INT_MAX))) {
        LogError(CString("cannot encode Vorbis of ") + CString(channels) + CString(" channels at ") +
                     CString(rate, 0, 0) + CString(" Hz"),
                 CString());
        return sVorbisError(OV_EINVAL);
    }

    vorbis_info_init(&record.mInfo);
    SVorbisEncoderParameters parameters = getVorbisEncoderParameters(record.mSettings);
#if defined(BRINDLEWOOD_ADDRESS_SANITIZER)
    // libvorbis keeps a block of its set-up for more than two channels that vorbis_info_clear never frees:
    // not ours to free, and not to be reported as our leak.
    __lsan::ScopedDisabler libraryLeak;
#endif
    // Quality mode lets the bit rate follow the sound; the other form aims at the nominal rate
    // within the limits. Its arguments run maximum, nominal, minimum.
    int result = parameters.mQualityMode
                     ? vorbis_encode_init_vbr(&record.mInfo, long(channels), long(rate), parameters.mQuality)
                     : vorbis_encode_init(&record.mInfo, long(channels), long(rate), parameters.mMaxBitRate,
                                          parameters.mNominalBitRate, parameters.mMinBitRate);
    if (result == 0) {
        vorbis_comment_init(&record.mComment);
        result = vorbis_analysis_init(&record.mDSP, &record.mInfo);
        if (result != 0)
            vorbis_comment_clear(&record.mComment);
    }
    // mEncoderStarted is still false here, so the record's destructor will not clear these
    // structs, and the failing path does it itself.
    if (result != 0) {
        vorbis_info_clear(&record.mInfo);
        LogError(CString("the Vorbis encoder refused its set-up: ") + CString(SInt64(result)), CString());
        return sVorbisError(result);
    }
    vorbis_block_init(&record.mDSP, &record.mBlock);

    // ENCODER first, then the write's comments; ENCODER is always the application.
    vorbis_comment_add_tag(&record.mComment, "ENCODER",
                           CMacOSApplication::getNameAndVersion().getUTF8String().c_str());
    for (const SVorbisCommentField& field : getVorbisCommentFields()) {
        // Passing over this item keeps the encoder name carried by a source from adding a second
        // ENCODER next to ours.
        if (field.mItemID == kVorbisCommentEncoderItemID)
            continue;
        CString value = getStreamMetadataText(field.mItemID);
        if (!value.isEmpty())
            vorbis_comment_add_tag(&record.mComment, field.mFieldName, value.getUTF8String().c_str());
    }

    // A generator of its own: seeding the process-wide one would reset every other user's sequence, and
    // two files started in the same second would share a serial.
    std::random_device device;
    std::mt19937 generator(device());
    ogg_stream_init(&record.mStream, int(generator()));
    // Set only now that every struct the destructor clears has been initialised, and before the
    // first page is written, so that a failed write still leaves them to be released.
    record.mEncoderStarted = true;

    ogg_packet identification;
    ogg_packet comments;
    ogg_packet codebooks;
    // The memory of the three packets stays with libvorbis, and ogg_stream_packetin copies it, so
    // nothing is freed here. A Vorbis decoder expects them in just this order: identification,
    // comments, codebooks.
    vorbis_analysis_headerout(&record.mDSP, &record.mComment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&record.mStream, &identification);
    ogg_stream_packetin(&record.mStream, &comments);
    ogg_stream_packetin(&record.mStream, &codebooks);
    // The headers end their pages, so that the audio starts on a page of its own.
    while (ogg_stream_flush(&record.mStream, &record.mPage) != 0) {
        ResultCode written =
            writePage(record.mPage.header, record.mPage.header_len, record.mPage.body, record.mPage.body_len);
        if (written != kNoError)
            return written;
    }
    return kNoError;
}

// Moves whatever libvorbis has ready through its stages: samples to blocks, blocks to packets,
// packets to pages, pages to the stream. It runs after each addition of samples, so that finished
// data does not pile up in memory.
ResultCode CVorbisAudioCodec::drainEncoder()
{
    SRecord& record = *mRecord;
    while (vorbis_analysis_blockout(&record.mDSP, &record.mBlock) == 1) {
        // No packet is taken from the analysis itself: the block goes to the bit-rate manager,
        // which hands out packets in the loop below, in quality mode too.
        vorbis_analysis(&record.mBlock, nullptr);
        vorbis_bitrate_addblock(&record.mBlock);
        while (vorbis_bitrate_flushpacket(&record.mDSP, &record.mPacket) == 1) {
            ogg_stream_packetin(&record.mStream, &record.mPacket);
            // Gives a page only when enough has gathered for one, or at the end of the stream; a
            // remainder waits in mStream for a later call.
            while (ogg_stream_pageout(&record.mStream, &record.mPage) != 0) {
                ResultCode written = writePage(record.mPage.header, record.mPage.header_len,
                                               record.mPage.body, record.mPage.body_len);
                if (written != kNoError)
                    return written;
                // Leaves only the loop over pages, nothing being due after the page marked as
                // last; the outer loops end when libvorbis has no more packets or blocks.
                if (ogg_page_eos(&record.mPage) != 0)
                    break;
            }
        }
    }
    return kNoError;
}

ResultCode CVorbisAudioCodec::performEncode(CAudioData* data, CTimeInfo*, CTimeInfo* duration)
{
    SRecord& record = *mRecord;
    if (record.mEncoderFinished)
        return kNoError;
    if (!record.mEncoderStarted) {
        ResultCode result = startEncoder();
        if (result != kNoError)
            return result;
    }
    UInt32 channels = mTrackInfo.getChannels();
    // 32-bit float, or little-endian 16- or 24-bit integers (packed), as getEncodingAudioTrackMediaInfos
    // offers them.
    bool integer = mTrackInfo.getCodecTypeID() == CAudioTrackMediaInfo::kCodecTypeIntegerPCM;
    UInt32 sampleBytes = integer ? mTrackInfo.getBits() / 8u : 4u;
    // The loops below read two or three bytes a sample, lowest first. Any other integer form would
    // be misread as noise, so it is refused with a log entry.
    if (integer &&
        (((mTrackInfo.getBits() != 16) && (mTrackInfo.getBits() != 24)) || mTrackInfo.isDataBigEndian())) {
        LogErrorCode(kParamError, CString("encoding Vorbis from ") + CString(UInt32(mTrackInfo.getBits())) +
                                      CString(mTrackInfo.isDataBigEndian() ? "-bit big-endian integers"
                                                                           : "-bit integers"));
        return kParamError;
    }
    // Never more frames than the buffer holds whole.
    UInt32 frames = std::min(data->getFrameCount(), data->getUsedByteCount() / sampleBytes / channels);
    // An empty buffer must not go further: to vorbis_analysis_wrote a count of zero means the end
    // of the stream, and it would close the encoder early.
    if (frames == 0)
        return kNoError;
    // Each sample goes once, straight from the caller's buffer into the encoder's planar floats: integers
    // scaled as the format converter scales them (i / 2^(bits-1)), so that a 16- or 24-bit source encodes
    // to the same stream as its float form.
    float** buffer = vorbis_analysis_buffer(&record.mDSP, int(std::min<UInt32>(frames, INT_MAX)));
    const UInt8* bytes = static_cast<const UInt8*>(data->getBytes());
    size_t frameBytes = size_t(sampleBytes) * channels;
    for (UInt32 channel = 0; channel < channels; channel++) {
        float* destination = buffer[channel];
        // The first sample of the channel in the interleaved data. In 16-bit stereo the second
        // channel starts at byte 2 and moves on by 4 bytes a frame. Channels keep the order of the
        // source.
        const UInt8* source = bytes + size_t(channel) * sampleBytes;
        if (!integer) {
            // Copied with memcpy, since nothing promises that the source bytes are aligned for a
            // float.
            for (UInt32 frame = 0; frame < frames; frame++, source += frameBytes)
                std::memcpy(&destination[frame], source, 4);
        } else if (sampleBytes == 2) {
            // The step through SInt16 gives the sign: the bytes 00 C0 make 0xC000, which is -16384
            // and becomes -0.5.
            for (UInt32 frame = 0; frame < frames; frame++, source += frameBytes)
                destination[frame] = float(SInt16(UInt16(source[0] | (source[1] << 8)))) * (1.0f / 32768.0f);
        } else {
            for (UInt32 frame = 0; frame < frames; frame++, source += frameBytes) {
                // The three bytes go into the upper 24 bits, so that the sign bit lands at the
                // top, and the shift back by 8 carries it down. The bytes 00 00 C0 make
                // 0xC0000000, then -4194304, and so -0.5.
                SInt32 value = SInt32((UInt32(source[0]) << 8) | (UInt32(source[1]) << 16) |
                                      (UInt32(source[2]) << 24)) >>
                               8;
                destination[frame] = float(value) * (1.0f / 8388608.0f);
            }
        }
    }
    // Must follow the filling of the buffer got from vorbis_analysis_buffer, with no more frames
    // than were asked for there.
    vorbis_analysis_wrote(&record.mDSP, int(frames));
    if (duration != nullptr) {
        // A duration without a rate yet counts at the track's, so that its samples have a time.
        if (duration->getSampleRate() == 0)
            duration->setSampleRate(mTrackInfo.getSampleRate());
        // Added to what the duration already holds, so a caller that passes the same one each time
        // gets the total.
        duration->addSamples(frames);
    }
    return drainEncoder();
}

ResultCode CVorbisAudioCodec::finishEncode(CTimeInfo*, CTimeInfo*)
{
    SRecord& record = *mRecord;
    // If no data ever started the encoder there is nothing to close, and a second call must not
    // signal the end again.
    if (!record.mEncoderStarted || record.mEncoderFinished)
        return kNoError;
    // Set before the writing, so that a failure in the last pages is not followed by another
    // attempt to end the stream.
    record.mEncoderFinished = true;
    // Zero samples signal the end of the stream. libvorbis then gives out the blocks it was
    // holding back and marks the last packet, which makes libogg release the final page even if it
    // is not full.
    vorbis_analysis_wrote(&record.mDSP, 0);
    return drainEncoder();
}

//----------------------------------------------------------------------------------------------------------------------
// Menus and settings

TPtrArray<CVorbisAudioCodecBitRangeMenuItem*>
CVorbisAudioCodec::getBitRangeMenuItems(const CAudioTrackMediaInfo& track)
{
    const TPtrArray<CVorbisAudioCodecBitRangeMenuItem*>& items = sMenuItems();
    TPtrArray<CVorbisAudioCodecBitRangeMenuItem*> chosen;
    Float32 rate = track.getSampleRate();
    // A track without a rate cannot be placed in a band, so it is offered every item.
    if (rate == 0) {
        for (UInt32 i = 0; i < items.getCount(); i++)
            chosen.add(items.getAt(i));
        return chosen;
    }
    const SSampleRateBand* band = sFindBand(rate);
    // Outside the bands the list is empty, in keeping with makeLegal, which turns on quality mode
    // for such rates.
    if (band == nullptr)
        return chosen;
    UInt32 channels = track.getChannels();
    // A count of zero is taken as one channel. Stereo at 44100 Hz allows 45000 to 500000, so the
    // menu runs from 45 kbps to its last item, 250 kbps.
    UInt64 minimum = UInt64(band->mMinBitRatePerChannel) * ((channels != 0) ? channels : 1);
    UInt64 maximum = UInt64(band->mMaxBitRatePerChannel) * ((channels != 0) ? channels : 1);
    for (UInt32 i = 0; i < items.getCount(); i++) {
        UInt64 bitRate = items.getAt(i)->mBitRate;
        // The items are the shared ones of sMenuItems; the caller gets pointers to them and must
        // not delete them.
        if ((minimum <= bitRate) && (bitRate <= maximum))
            chosen.add(items.getAt(i));
    }
    return chosen;
}

// Brings the track's settings within what the encoder can do at its rate, and writes them back to
// the track. A track without a rate is left as it is.
void CVorbisAudioCodec::makeLegal(const CAudioCodecEncodingSettings&, CAudioTrackMediaInfo& track)
{
    SVorbisAudioCodecSettings settings(track.getCodecSettings());
    Float32 rate = track.getSampleRate();
    if (rate == 0)
        return;
    const SSampleRateBand* band = sFindBand(rate);
    if (band == nullptr) {
        settings.mUseQuality = 1;
    } else {
        UInt32 minimum = UInt32(band->mMinBitRatePerChannel);
        UInt32 maximum = UInt32(band->mMaxBitRatePerChannel);
        UInt32 channels = track.getChannels();
        if (channels != 0) {
            // Compared per channel: 32000 for stereo at 44100 Hz is 16000 a channel, below 22500,
            // so the nominal rate becomes 45000. In the same way 96000 for mono at 8000 Hz comes
            // down to 42000.
            if (settings.mNominalBitRate / channels < minimum)
                settings.mNominalBitRate = minimum * channels;
            if (maximum < settings.mNominalBitRate / channels)
                settings.mNominalBitRate = maximum * channels;
        } else {
            // With the channel count unknown, the limits of a single channel apply.
            settings.mNominalBitRate = std::clamp(settings.mNominalBitRate, minimum, maximum);
        }
    }
    track.setCodecSettings(settings.getData());
}

//----------------------------------------------------------------------------------------------------------------------
// Registration

static CAudioCodec* sCreateVorbisAudioCodec(UInt32)
{
    return new CVorbisAudioCodec;
}

static void sStartup()
{
    sMenuItems();
    registerVorbisCommentFamily();
}

static void sSetUpEncodingSettings(CAudioCodecEncodingSettings& settings)
{
    settings.mShowSettingsProc = CSettingsWindowHooks::showVorbisSettings;
    settings.mAllowUnchangedSampleRate = true;
    settings.mAllowOtherSampleRate = false;
    settings.mAllowPullUpPullDownSampleRates = false;
    settings.mAllowHighSampleRates = true;
    settings.mAllowUnchangedBits = false;
    settings.mAllowUnchangedChannels = true;
    settings.addStandardSampleRates(true);
    // The list needs an entry, and 32 agrees with what updateTrackMediaInfo reports; the label
    // tells the user that a bit depth does not apply to Vorbis.
    settings.addBits(32, CString("n/a"));
    // Only mono and stereo can be chosen as a conversion; a source with more channels gets through
    // by leaving its channels unchanged, up to the limit in startEncoder.
    settings.addChannelMap(CAudioTrackMediaInfo::kChannelMapMono);
    settings.addChannelMap(CAudioTrackMediaInfo::kChannelMapStereo);
    settings.mMakeLegalProc = CVorbisAudioCodec::makeLegal;
}

void CVorbisAudioCodec::registerCodec()
{
    CAudioCodecRegistry::registerCodec(kCodecID, CString("Vorbis"), sCreateVorbisAudioCodec, sStartup,
                                       sSetUpEncodingSettings);
}
