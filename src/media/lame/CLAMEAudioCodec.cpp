/*
 * Encodes 16-bit mono or stereo PCM to MP3 through LAME and offers the encoder, its menus and its
 * corrections to the codec registry. The calls to LAME go through a table of functions that the
 * constructor takes, so another table can stand in for the real library. The first buffer given to
 * performEncode creates and configures the encoder from the stored settings and the track info;
 * that buffer and the later ones are encoded into one reused output buffer and written to the
 * stream. finishEncode then flushes what LAME still holds, overwrites the start of the stream with
 * the tag frame and closes the encoder. The record carries the settings, handle and buffer between
 * these calls, so settings have to be in place before the first buffer.
 */
#include "media/lame/CLAMEAudioCodec.h"

#include "media/codecs/CAudioCodecEncodingSettings.h"
#include "media/codecs/CAudioCodecRegistry.h"
#include "toolbox/CLogFile.h"
#include "toolbox/ResultCodes.h"

#include <lame/lame.h>

#include <algorithm>
#include <vector>

//----------------------------------------------------------------------------------------------------------------------
// The library

namespace {

// The handles in the table are the pointers lame_init returned, so this cast only gives them their
// own type back.
lame_global_flags* sFlags(SLAMELibrary::Handle handle)
{
    return static_cast<lame_global_flags*>(handle);
}

} // namespace

const SLAMELibrary& SLAMELibrary::sLibrary()
{
    static const SLAMELibrary sTable = {
        []() -> Handle { return lame_init(); },
        [](Handle h) { return lame_close(sFlags(h)); },
        [](Handle h, int rate) { return lame_set_in_samplerate(sFlags(h), rate); },
        [](Handle h, int channels) { return lame_set_num_channels(sFlags(h), channels); },
        [](Handle h, int quality) { return lame_set_quality(sFlags(h), quality); },
        [](Handle h, int mode) { return lame_set_mode(sFlags(h), MPEG_mode(mode)); },
        [](Handle h, void (*report)(const char*, va_list)) { return lame_set_errorf(sFlags(h), report); },
        [](Handle h, void (*report)(const char*, va_list)) { return lame_set_debugf(sFlags(h), report); },
        [](Handle h, void (*report)(const char*, va_list)) { return lame_set_msgf(sFlags(h), report); },
        [](Handle h, int kbps) { return lame_set_brate(sFlags(h), kbps); },
        [](Handle h, int flag) { return lame_set_copyright(sFlags(h), flag); },
        [](Handle h, int flag) { return lame_set_original(sFlags(h), flag); },
        [](Handle h, int flag) { return lame_set_strict_ISO(sFlags(h), flag); },
        [](Handle h, int mode) { return lame_set_VBR(sFlags(h), vbr_mode(mode)); },
        [](Handle h, int quality) { return lame_set_VBR_q(sFlags(h), quality); },
        [](Handle h, int kbps) { return lame_set_VBR_mean_bitrate_kbps(sFlags(h), kbps); },
        [](Handle h, int kbps) { return lame_set_VBR_min_bitrate_kbps(sFlags(h), kbps); },
        [](Handle h, int flag) { return lame_set_VBR_hard_min(sFlags(h), flag); },
        [](Handle h, int kbps) { return lame_set_VBR_max_bitrate_kbps(sFlags(h), kbps); },
        [](Handle h, int rate) { return lame_set_out_samplerate(sFlags(h), rate); },
        [](Handle h) { return lame_init_params(sFlags(h)); },
        [](Handle h, int total) { return lame_set_nogap_total(sFlags(h), total); },
        [](Handle h, int index) { return lame_set_nogap_currentindex(sFlags(h), index); },
        [](Handle h) { lame_print_config(sFlags(h)); },
        [](Handle h, const short* left, const short* right, int samples, unsigned char* out, int outSize) {
            return lame_encode_buffer(sFlags(h), left, right, samples, out, outSize);
        },
        [](Handle h, short* samples, int samplesPerChannel, unsigned char* out, int outSize) {
            return lame_encode_buffer_interleaved(sFlags(h), samples, samplesPerChannel, out, outSize);
        },
        [](Handle h, unsigned char* out, int outSize) { return lame_encode_flush(sFlags(h), out, outSize); },
        [](Handle h, unsigned char* out, size_t outSize) {
            return lame_get_lametag_frame(sFlags(h), out, outSize);
        },
    };
    return sTable;
}

//----------------------------------------------------------------------------------------------------------------------

namespace {

// The longest frame MPEG audio allows: the tag frame never needs more.
constexpr size_t kTagFrameBufferSize = 2880;

// Setting → the library's MPEG_mode: automatic is no call at all.
constexpr int kStereoModeTable[4] = {NOT_SET, MONO, STEREO, JOINT_STEREO};

// The library's errors go to the log; its progress messages and debug output do not.
void sErrorFunc(const char* format, va_list arguments)
{
    logError(CString::withFormatArguments(format, arguments), CString(), __FILE__, "sErrorFunc", __LINE__);
}

// An empty function has to be installed, since LAME's default reporter prints to stderr.
void sSilentFunc(const char*, va_list) {}

// The library's encode and flush results: a byte count, or one of its three failures.
ResultCode sEncodeResult(int result)
{
    // Callers deal with results of 0 and above first: here they would fall to the default and be
    // reported as a failed assertion.
    switch (result) {
    case -1:
        return kLAMEBufferTooSmallError;
    case -2:
        return kLAMEMallocError;
    case -3:
        return kLAMEPsychoacousticsError;
    default:
        return kAssertFailedError;
    }
}

} // namespace

// What one codec keeps between calls. A finished encode clears only the handle; the settings and
// the output buffer stay for the next one.
struct CLAMEAudioCodec::SRecord
{
    explicit SRecord(const SLAMELibrary& library) : mLibrary(library) {}

    // Held by reference: a table passed to the constructor must outlive the codec, whose
    // destructor may still call mClose through it.
    const SLAMELibrary& mLibrary;
    // Read only while the encoder is set up: a change made after the first buffer has no effect on
    // the encode under way.
    SLAMEAudioCodecSettings mSettings;
    // Null until the first buffer and again after a completed finishEncode. It is also set after a
    // set-up that failed part way, so it does not prove that the encoder is ready.
    SLAMELibrary::Handle mEncoder = nullptr;
    // Grows to the largest size a buffer has needed and never shrinks; the flush writes into it
    // too.
    std::vector<unsigned char> mOutputBuffer;
    // The entry of the format list, refilled on each call.
    CAudioTrackMediaInfo mEncodingInfo{nullptr};
};

CLAMEAudioCodec::CLAMEAudioCodec() : CLAMEAudioCodec(SLAMELibrary::sLibrary()) {}

CLAMEAudioCodec::CLAMEAudioCodec(const SLAMELibrary& library) : mRecord(std::make_unique<SRecord>(library)) {}

CLAMEAudioCodec::~CLAMEAudioCodec()
{
    // finishEncode closes the handle only when it gets to its end. One still here belongs to an
    // encode that was given up or failed, and this is where it is released.
    if (mRecord->mEncoder != nullptr)
        (void)mRecord->mLibrary.mClose(mRecord->mEncoder);
}

TPtrArray<CAudioTrackMediaInfo*>
CLAMEAudioCodec::getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack)
{
    UInt16 channels = fileTrack.getChannels();
    // An empty list tells the caller that no input format suits this track; performEncode refuses
    // the same channel counts.
    if ((channels != 1) && (channels != 2))
        return TPtrArray<CAudioTrackMediaInfo*>();
    // The returned pointer leads into the record: it is good while the codec lives, and the next
    // call overwrites what it points to.
    CAudioTrackMediaInfo& entry = mRecord->mEncodingInfo;
    entry = CAudioTrackMediaInfo(nullptr);
    entry.setCodecTypeID(CAudioTrackMediaInfo::kCodecTypeIntegerPCM);
    // The encode calls in the table take short samples, so 16 bits are asked for whatever depth
    // the source has.
    entry.setBits(16);
    entry.setChannelMap(channels);
    entry.setSampleRate(fileTrack.getSampleRate());
    return TPtrArray<CAudioTrackMediaInfo*>{&entry};
}

void CLAMEAudioCodec::setEncodingSettings(const CData& settings)
{
    mRecord->mSettings = SLAMEAudioCodecSettings(settings);
}

UInt64 CLAMEAudioCodec::getOutputBufferSize() const
{
    // This is 0 until the first buffer has been through the set-up, because the size is worked out
    // from the packets of each buffer.
    return mRecord->mOutputBuffer.size();
}

ResultCode CLAMEAudioCodec::setUpLibrary()
{
    const SLAMELibrary& lib = mRecord->mLibrary;
    const SLAMEAudioCodecSettings& settings = mRecord->mSettings;
    SLAMELibrary::Handle handle = lib.mInit();
    if (handle == nullptr)
        return kLAMECantStartError;
    // Kept whatever happens below: a later buffer does not repeat the set-up.
    mRecord->mEncoder = handle;

    // A rate no integer holds (a reserved code, a damaged info) reaches the library as 0, which it refuses.
    Float32 rate = mTrackInfo.getSampleRate();
    // NaN fails both comparisons and becomes 0 as well. The upper bound keeps the cast within an
    // int, since converting a float beyond its range is undefined: 44100.0 gives 44100, while
    // infinity gives 0.
    int inputRate = ((rate > 0) && (rate < 1.0e9f)) ? int(rate) : 0;
    if ((lib.mSetInSampleRate(handle, inputRate) != 0) ||
        (lib.mSetNumChannels(handle, int(mTrackInfo.getChannels())) != 0) ||
        (lib.mSetQuality(handle, int(settings.mQuality)) != 0))
        return kLAMECantStartError;
    // The table has four entries, so the test keeps a damaged setting from reading past its end;
    // with such a value LAME keeps its own default mode. A setting of 1 gives MONO, 3 gives
    // JOINT_STEREO.
    if (settings.mStereoMode < 4) {
        if (lib.mSetMode(handle, kStereoModeTable[settings.mStereoMode]) != 0)
            return kLAMECantStartError;
    }
    // Installed before lame_init_params and mPrintConfig, so that whatever these report already
    // goes to the functions above.
    if ((lib.mSetErrorf(handle, sErrorFunc) != 0) || (lib.mSetDebugf(handle, sSilentFunc) != 0) ||
        (lib.mSetMsgf(handle, sSilentFunc) != 0))
        return kLAMECantStartError;
    if ((lib.mSetBitRate(handle, int(settings.mBitRate)) != 0) ||
        (lib.mSetCopyright(handle, settings.mCopyrighted ? 1 : 0) != 0) ||
        (lib.mSetOriginal(handle, settings.mOriginal ? 1 : 0) != 0) ||
        (lib.mSetStrictISO(handle, settings.mStrictISOCompliance ? 1 : 0) != 0))
        return kLAMECantStartError;

    // With a constant bit rate none of the VBR calls are made, and the rate set above holds for
    // the whole stream.
    if (settings.mMethod != SLAMEAudioCodecSettings::kMethodConstantBitRate) {
        // Any method that is neither constant nor average is treated as variable and gets vbr_rh.
        bool average = settings.mMethod == SLAMEAudioCodecSettings::kMethodAverageBitRate;
        if ((lib.mSetVBR(handle, average ? vbr_abr : vbr_rh) != 0) ||
            (lib.mSetVBRQuality(handle, int(settings.mQuality)) != 0))
            return kLAMECantStartError;
        // The minimum and maximum belong to the average method, the only one whose settings window offers
        // them: kept in the record while the variable method is chosen, they are not applied to it.
        if (average) {
            // The one bit rate setting serves both methods: for constant it is the rate of each
            // frame, here it is the mean LAME aims at.
            if (lib.mSetVBRMeanBitRate(handle, int(settings.mBitRate)) != 0)
                return kLAMECantStartError;
            // A limit of 0 means none was chosen, and LAME's own limit stays. With a mean of 192,
            // a minimum of 0 and a maximum of 256, only the mean and the maximum are passed on.
            if ((settings.mMinimumBitRate != 0) &&
                (lib.mSetVBRMinBitRate(handle, int(settings.mMinimumBitRate)) != 0))
                return kLAMECantStartError;
            // Without this LAME may go below the minimum for silence.
            if (settings.mMinimumStrictlyEnforced && (lib.mSetVBRHardMin(handle, 1) != 0))
                return kLAMECantStartError;
            if ((settings.mMaximumBitRate != 0) &&
                (lib.mSetVBRMaxBitRate(handle, int(settings.mMaximumBitRate)) != 0))
                return kLAMECantStartError;
        }
    }

    // A rate the library can't write makes lame_init_params fail, which says so.
    if (!settings.mAllowSampleRateAdjustment)
        (void)lib.mSetOutSampleRate(handle, inputRate);

    // LAME derives its working state from the values set so far, so the rates, mode and method
    // must all be set before this call. Only a negative result is a failure.
    if (lib.mInitParams(handle) < 0)
        return kLAMECantStartError;

    (void)lib.mSetNogapTotal(handle, 10);
    (void)lib.mSetNogapCurrentIndex(handle, 5);
    // The configuration goes to the message function, which is sSilentFunc here, so nothing of it
    // appears.
    lib.mPrintConfig(handle);
    return kNoError;
}

ResultCode CLAMEAudioCodec::writeBytes(const unsigned char* bytes, UInt32 count) const
{
    // The cast is there because CAudioData takes a pointer to bytes that aren't const. The wrapper
    // lives on the stack and is gone when this method returns.
    CAudioData data(const_cast<unsigned char*>(bytes), count, count, 0, 0);
    return writeStreamData(&data);
}

ResultCode CLAMEAudioCodec::performEncode(CAudioData* data, CTimeInfo*, CTimeInfo*)
{
    UInt16 channels = mTrackInfo.getChannels();
    // Checked before anything else, as the packet count below divides by the channel count and
    // would divide by zero for a track with none.
    if ((channels != 1) && (channels != 2)) {
        LogErrorCode(kParamError,
                     CString("encoding MP3 of ") + CString(UInt32(channels)) + CString(" channels"));
        return kParamError;
    }

    const SLAMELibrary& lib = mRecord->mLibrary;
    // The set-up waits for the first buffer, so an encode that never gets any data creates no
    // encoder and finishEncode has nothing to do.
    if (mRecord->mEncoder == nullptr) {
        ResultCode result = setUpLibrary();
        if (result != kNoError) {
            LogErrorCode(result, CString("setting up the MP3 encoder"));
            return result;
        }
    }

    // One packet per sample frame; never more frames than the bytes hold, so the library reads nothing
    // past the buffer.
    UInt32 packets = std::min<UInt32>(data->getPacketCount(), data->getUsedByteCount() / (2u * channels));
    // LAME's stated worst case is 1.25 times the samples per channel plus 7200 bytes. A stereo
    // buffer of 4608 bytes holds 1152 packets and needs 1440 + 7200 = 8640 bytes. The sum is made
    // in 64 bits because packets * 5 could overflow 32.
    UInt64 needed = UInt64(packets) * 5 / 4 + 7200;
    if (mRecord->mOutputBuffer.size() < needed) {
        // The old bytes are no longer needed. Releasing them first means they aren't copied and
        // the old and new blocks don't exist at the same time.
        mRecord->mOutputBuffer.clear();
        mRecord->mOutputBuffer.shrink_to_fit();
        mRecord->mOutputBuffer.resize(needed);
    }
    unsigned char* out = mRecord->mOutputBuffer.data();
    int outSize = int(mRecord->mOutputBuffer.size());

    short* samples = static_cast<short*>(data->getBytes());
    // The plain call wants a pointer for each channel, so mono passes its samples twice; stereo
    // samples lie interleaved and take the other call. Both count samples per channel: 1152 for
    // the stereo buffer of 4608 bytes, not 2304.
    int result = (channels == 1)
                     ? lib.mEncodeBuffer(mRecord->mEncoder, samples, samples, int(packets), out, outSize)
                     : lib.mEncodeBufferInterleaved(mRecord->mEncoder, samples, int(packets), out, outSize);
    if (result > 0)
        return writeBytes(out, UInt32(result));
    // No bytes is a normal result: LAME keeps samples back until it has enough for a frame, and
    // they come out with a later buffer or the flush.
    if (result == 0)
        return kNoError;
    ResultCode code = sEncodeResult(result);
    LogErrorCode(code, CString("encoding MP3"));
    return code;
}

ResultCode CLAMEAudioCodec::finishEncode(CTimeInfo*, CTimeInfo*)
{
    const SLAMELibrary& lib = mRecord->mLibrary;
    // Nothing was ever encoded: there is no stream to complete.
    if (mRecord->mEncoder == nullptr)
        return kNoError;

    // The buffer stays empty until some input has got past the set-up, so there is nothing to
    // flush before that. Once allocated it holds at least 7200 bytes, which is the room LAME asks
    // for when flushing.
    if (!mRecord->mOutputBuffer.empty()) {
        int result = lib.mEncodeFlush(mRecord->mEncoder, mRecord->mOutputBuffer.data(),
                                      int(mRecord->mOutputBuffer.size()));
        if (result < 0) {
            // The last frames are missing: the file would end early.
            ResultCode code = sEncodeResult(result);
            LogErrorCode(code, CString("flushing the MP3 encoder"));
            return code;
        }
        if (result > 0) {
            ResultCode writeResult = writeBytes(mRecord->mOutputBuffer.data(), UInt32(result));
            if (writeResult != kNoError)
                return writeResult;
        }
    }

    // The library began the stream with a placeholder frame for every method; the tag frame that replaces
    // it gives players the frame count and the encoder delay and padding, so constant bit rate files too
    // play with their exact length.
    unsigned char tagFrame[kTagFrameBufferSize];
    // Asked for only after the flush, when the totals it states are final. A result of 0 means
    // there is no tag frame; one larger than the buffer is the size LAME would need, with nothing
    // written, so both are passed over.
    size_t tagLength = lib.mGetLameTagFrame(mRecord->mEncoder, tagFrame, sizeof(tagFrame));
    if ((tagLength > 0) && (tagLength <= sizeof(tagFrame))) {
        // The flushed frames must already be written: from here on the position is at the start,
        // and anything more written would overwrite the beginning of the stream.
        ResultCode result = setStreamPosition(kAudioStreamFromStart, 0);
        if (result == kNoError)
            result = writeBytes(tagFrame, UInt32(tagLength));
        if (result != kNoError)
            return result;
    }

    (void)lib.mClose(mRecord->mEncoder);
    // Clearing the handle keeps the destructor from closing it twice and lets a further
    // performEncode set up a fresh encoder.
    mRecord->mEncoder = nullptr;
    return kNoError;
}

//----------------------------------------------------------------------------------------------------------------------
// Bit rates and the correction

namespace {

const CMediaInfoBitrateInfo* sStandardBitrate(UInt32 kbps)
{
    // The table counts in bits per second, the lists below in kbit/s: 128 is looked up as 128000.
    for (const CMediaInfoBitrateInfo& info : gStandardBitrates)
        if (info.mBitsPerSecond == kbps * 1000)
            return &info;
    // The menu adds the result as it is, so each rate in its lists needs an entry in
    // gStandardBitrates.
    return nullptr;
}

bool sIsMPEG1Rate(Float32 rate)
{
    // Exact comparison works because these whole numbers are held exactly in a float.
    return (rate == 32000) || (rate == 44100) || (rate == 48000);
}

// The encoder's rates: a rate moves down to the nearest one, and anything below 11025 Hz (the reserved
// negative codes too) becomes 8000 Hz.
Float32 sSupportedRate(Float32 rate)
{
    // The order must stay descending, as the first rate that is not above the given one wins:
    // 96000 gives 48000, 47999 gives 44100 and 11024 falls through to 8000.
    for (Float32 supported : {48000.0f, 44100.0f, 32000.0f, 24000.0f, 22050.0f, 16000.0f, 12000.0f, 11025.0f})
        if (rate >= supported)
            return supported;
    return 8000;
}

} // namespace

TPtrArray<const CMediaInfoBitrateInfo*>
CLAMEAudioCodec::getBitRateMenuItems(const CAudioTrackMediaInfo& track)
{
    // This is the union of the two lists below, offered while the rate that decides between them
    // is not known.
    static const std::vector<UInt32> sUnchanged = {8,  16,  24,  32,  40,  48,  56,  64,  80,
                                                   96, 112, 128, 144, 160, 192, 224, 256, 320};
    static const std::vector<UInt32> sMPEG1 = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const std::vector<UInt32> sMPEG2 = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

    // A rate of 0 names no actual sample rate, so neither list can be ruled out.
    Float32 rate = track.getSampleRate();
    const std::vector<UInt32>& rates = (rate == 0) ? sUnchanged : sIsMPEG1Rate(rate) ? sMPEG1 : sMPEG2;
    TPtrArray<const CMediaInfoBitrateInfo*> items;
    for (UInt32 kbps : rates)
        items.add(sStandardBitrate(kbps));
    return items;
}

void CLAMEAudioCodec::sMakeLegal(const CAudioCodecEncodingSettings&, CAudioTrackMediaInfo& track)
{
    SLAMEAudioCodecSettings settings(track.getCodecSettings());
    Float32 rate = track.getSampleRate();
    // Without a known rate the bit rates can't be judged, so the track is left as it is, 144
    // kbit/s included.
    if (rate == 0)
        return;
    rate = sSupportedRate(rate);
    track.setSampleRate(rate);

    if (sIsMPEG1Rate(rate)) {
        // MPEG-1 has no rate below 32 kbit/s, nor 144 kbit/s: a minimum goes down to 128, the others up.
        if (settings.mBitRate < 32)
            settings.mBitRate = 32;
        else if (settings.mBitRate == 144)
            settings.mBitRate = 160;
        // 0 means no limit and must stay 0, so it is kept out of the raise to 32. Moving the
        // minimum down and the maximum up never narrows the chosen range: 144 to 144 becomes 128
        // to 160.
        if ((settings.mMinimumBitRate != 0) && (settings.mMinimumBitRate < 32))
            settings.mMinimumBitRate = 32;
        else if (settings.mMinimumBitRate == 144)
            settings.mMinimumBitRate = 128;
        if ((settings.mMaximumBitRate != 0) && (settings.mMaximumBitRate < 32))
            settings.mMaximumBitRate = 32;
        else if (settings.mMaximumBitRate == 144)
            settings.mMaximumBitRate = 160;
    } else {
        // The list for these rates ends at 160, so 320 kbit/s at 22050 Hz becomes 160. A limit of
        // 0 passes through unchanged.
        settings.mBitRate = std::min<UInt32>(settings.mBitRate, 160);
        settings.mMinimumBitRate = std::min<UInt32>(settings.mMinimumBitRate, 160);
        settings.mMaximumBitRate = std::min<UInt32>(settings.mMaximumBitRate, 160);
    }
    // The settings were a decoded copy, so the corrections reach the track only by being stored
    // again.
    track.setCodecSettings(settings.getData());
}

//----------------------------------------------------------------------------------------------------------------------
// Registration

namespace {

CAudioCodec* sCreateLAMEAudioCodec(UInt32)
{
    // Each call makes a new codec, which the caller has to delete.
    return new CLAMEAudioCodec;
}

void sRegisterLAMEErrors()
{
    registerErrorDescription(kLAMECantStartError, CString("Can't Start LAME Error"));
    registerErrorDescription(kLAMEBufferTooSmallError, CString("Buffer Too Small Error"));
    registerErrorDescription(kLAMEMallocError, CString("LAME malloc Error"));
    registerErrorDescription(kLAMEPsychoacousticsError, CString("LAME Psychoacoustics Error"));
}

void sSetUpLAMEEncodingSettings(CAudioCodecEncodingSettings& settings)
{
    settings.mShowSettingsProc = CSettingsWindowHooks::showLAMESettings;
    settings.mAllowUnchangedSampleRate = true;
    settings.mAllowOtherSampleRate = false;
    settings.mAllowPullUpPullDownSampleRates = false;
    settings.mAllowHighSampleRates = false;
    settings.mAllowUnchangedBits = false;
    settings.mAllowUnchangedChannels = true;
    // These are the same nine rates sSupportedRate can return, so a corrected rate is also one on
    // offer; a rate added here needs adding there.
    for (Float32 rate :
         {8000.0f, 11025.0f, 12000.0f, 16000.0f, 22050.0f, 24000.0f, 32000.0f, 44100.0f, 48000.0f})
        settings.addSampleRate(rate);
    // An MP3 has no bit depth to choose, so the sole entry is labelled as not applicable; the
    // samples are asked for in 16 bits regardless.
    settings.addBits(32, CString("n/a"));
    settings.addMonoStereoChannelMaps();
    // Needed because a bit rate chosen at one sample rate may not exist at another, as when 44100
    // Hz is changed to 22050 Hz with 256 kbit/s selected.
    settings.mMakeLegalProc = CLAMEAudioCodec::sMakeLegal;
}

} // namespace

void CLAMEAudioCodec::registerCodec()
{
    CAudioCodecRegistry::registerEncoder(kCodecID, CString("L.A.M.E. (Mono, Stereo)"), sCreateLAMEAudioCodec,
                                         sRegisterLAMEErrors, sSetUpLAMEEncodingSettings);
}
