// The MP3 encoder: an encode-only codec that drives the LAME library to turn 16-bit integer PCM, mono or
// stereo, into MPEG audio frames, written through the write callbacks of its media file (the MP3 writer).
// Registered as 'LAME' "L.A.M.E. (Mono, Stereo)"; its settings record is SLAMEAudioCodecSettings.
//
// The first performEncode configures the library from the settings; each call encodes one buffer; finish
// flushes the library, goes back to stream position 0 and writes the library's Xing/LAME tag frame over the
// placeholder frame it put there first, so that players learn the stream's length and its encoder delay.
// The encoder does not count the track's duration: the file measures its frames when it is read.
#pragma once

#include "library/CMediaInfo.h"
#include "media/codecs/CAudioCodec.h"
#include "media/lame/SLAMEAudioCodecSettings.h"

#include <cstdarg>
#include <memory>

class CAudioCodecEncodingSettings;

constexpr OSType kLAMEErrorDomain = 'LAME';
constexpr ResultCode kLAMECantStartError = makeResultCode(kLAMEErrorDomain, 1);
constexpr ResultCode kLAMEBufferTooSmallError = makeResultCode(kLAMEErrorDomain, 2);
constexpr ResultCode kLAMEMallocError = makeResultCode(kLAMEErrorDomain, 3);
constexpr ResultCode kLAMEPsychoacousticsError = makeResultCode(kLAMEErrorDomain, 4);

// The library calls the encoder makes, as one table so that a test can stand in for the library and see
// the calls, their order and their arguments. The handle is the library's lame_global_flags.
struct SLAMELibrary
{
    using Handle = void*;
    Handle (*mInit)();
    int (*mClose)(Handle handle);
    int (*mSetInSampleRate)(Handle handle, int rate);
    int (*mSetNumChannels)(Handle handle, int channels);
    int (*mSetQuality)(Handle handle, int quality);
    int (*mSetMode)(Handle handle, int mode);
    int (*mSetErrorf)(Handle handle, void (*report)(const char* format, va_list arguments));
    int (*mSetDebugf)(Handle handle, void (*report)(const char* format, va_list arguments));
    int (*mSetMsgf)(Handle handle, void (*report)(const char* format, va_list arguments));
    int (*mSetBitRate)(Handle handle, int kbps);
    int (*mSetCopyright)(Handle handle, int flag);
    int (*mSetOriginal)(Handle handle, int flag);
    int (*mSetStrictISO)(Handle handle, int flag);
    int (*mSetVBR)(Handle handle, int mode);
    int (*mSetVBRQuality)(Handle handle, int quality);
    int (*mSetVBRMeanBitRate)(Handle handle, int kbps);
    int (*mSetVBRMinBitRate)(Handle handle, int kbps);
    int (*mSetVBRHardMin)(Handle handle, int flag);
    int (*mSetVBRMaxBitRate)(Handle handle, int kbps);
    int (*mSetOutSampleRate)(Handle handle, int rate);
    int (*mInitParams)(Handle handle);
    int (*mSetNogapTotal)(Handle handle, int total);
    int (*mSetNogapCurrentIndex)(Handle handle, int index);
    void (*mPrintConfig)(Handle handle);
    int (*mEncodeBuffer)(Handle handle, const short* left, const short* right, int samples,
                         unsigned char* out, int outSize);
    int (*mEncodeBufferInterleaved)(Handle handle, short* samples, int samplesPerChannel, unsigned char* out,
                                    int outSize);
    int (*mEncodeFlush)(Handle handle, unsigned char* out, int outSize);
    size_t (*mGetLameTagFrame)(Handle handle, unsigned char* out, size_t outSize);

    // libmp3lame itself.
    static const SLAMELibrary& sLibrary();
};

class CLAMEAudioCodec : public CAudioCodec
{
public:
    static constexpr UInt32 kCodecID = 'LAME';

    CLAMEAudioCodec();
    explicit CLAMEAudioCodec(const SLAMELibrary& library);
    ~CLAMEAudioCodec() override;

    // One entry, 16-bit integer PCM at the output track's rate, for a mono or stereo output track; none
    // for any other channel count.
    TPtrArray<CAudioTrackMediaInfo*>
    getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& fileTrack) override;
    void setEncodingSettings(const CData& settings) override;
    // 'Core' 'Parm' for a track format of other than 1 or 2 channels; 'LAME' 1 when the library can't be
    // set up; 'LAME' 2 to 4 when it can't encode; else the write's result.
    [[nodiscard]] ResultCode performEncode(CAudioData* data, CTimeInfo* position,
                                           CTimeInfo* duration) override;
    // Flushes, rewrites the first frame with the tag frame and closes the library.
    [[nodiscard]] ResultCode finishEncode(CTimeInfo* position, CTimeInfo* duration) override;

    // The current output buffer's size (0 before the first encode).
    UInt64 getOutputBufferSize() const;

    // The standard bit-rate rows (not owned by the array) the settings window offers for the track's rate:
    // MPEG-1 rates have no rate below 32 kbit/s nor 144 kbit/s, the others none above 160 kbit/s.
    static TPtrArray<const CMediaInfoBitrateInfo*> getBitRateMenuItems(const CAudioTrackMediaInfo& track);

    // The correction of a chosen output format: the rate down to one the encoder supports, the bit rates
    // of the settings into what that rate allows, written back to the track's codec settings. A track at
    // the unchanged rate (0) is left as it is.
    static void sMakeLegal(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& track);

    // Registers 'LAME' with the codec registry, then its error texts.
    static void registerCodec();

private:
    [[nodiscard]] ResultCode setUpLibrary();
    [[nodiscard]] ResultCode writeBytes(const unsigned char* bytes, UInt32 count) const;

    struct SRecord;
    std::unique_ptr<SRecord> mRecord;
};
