// One audio track: its codec, sample rate, bit depth and channel layout, the layout of its sample data, the
// measured peak and RMS levels and its waveform overview. A file's media info holds one per audio track.
//
// The same class is the audio format descriptor of the whole program: codecs, media files and processing
// units describe the audio they take or give as a track info without an owner, compare formats with
// isSameDataFormat and show them with getFormatDescription. In format settings a sample rate, bit depth or
// channel map of 0 means "keep the source's" (shown as "unchanged").
//
// Channel maps: the low byte is the channel count, the high byte the layout variant of the channel-layout
// table. 0xFFFE and 0xFFFF are no layouts; 0xFFFF matches any channel count when formats are compared.
// Sample rates −1 to −4 are pull codes (sApplySampleRatePull); −10 and −11 match any rate and a bit
// depth of 255 any depth when formats are compared.
#pragma once

#include "library/CAudioWaveformOverview.h"
#include "library/CMediaInfo.h"

class CFileMediaInfo;

class CAudioTrackMediaInfo : public CMediaInfo
{
public:
    enum DataFlags : UInt8 {
        kDataFlagBigEndian = 0x01,
        kDataFlagInterleaved = 0x02,
        kDataFlagOffsetBinary = 0x04,
    };

    enum LoadFlags : UInt32 {
        // The older "codecSettings" entry of a stored track is ignored.
        kLoadFlagSkipCodecSettings = 0x01,
    };

    enum CodecTypeID : UInt32 {
        kCodecTypeFloatPCM = 'fPCM',
        kCodecTypeIntegerPCM = 'NONE',
    };

    enum ChannelMap : UInt16 {
        kChannelMapUnchanged = 0x0000,
        kChannelMapMono = 0x0001,
        kChannelMapStereo = 0x0002,
        kChannelMapNoAudioTrack = 0xFFFD,
        kChannelMapNone = 0xFFFE,
        kChannelMapAny = 0xFFFF,
    };

    static constexpr UInt8 kBitsAny = 255;
    static constexpr Float32 kSampleRateAny = -10;
    static constexpr Float32 kSampleRateAnyOther = -11;
    // Pull codes of sApplySampleRatePull.
    static constexpr Float32 kSampleRatePullDown1041 = -1; // × 1000 / 1041.666
    static constexpr Float32 kSampleRatePullDown1001 = -2; // × 1000 / 1001
    static constexpr Float32 kSampleRatePullUp1041 = -3;   // × 1041.666 / 1000
    static constexpr Float32 kSampleRatePullUp1001 = -4;   // × 1001 / 1000

    // 32-bit float PCM, 44100 Hz, stereo, interleaved; peak and RMS not measured; no overview.
    explicit CAudioTrackMediaInfo(CFileMediaInfo* owner);
    // A stored track. Missing keys read as 0 (codec, rate, bits, channels), −1 (peak, RMS), interleaved.
    // The overview is always made, empty when none was stored.
    CAudioTrackMediaInfo(CFileMediaInfo* owner, const CDictionaryX& dictionary, UInt32 loadFlags);
    CAudioTrackMediaInfo(const CAudioTrackMediaInfo& other) = delete;
    ~CAudioTrackMediaInfo() override;

    UInt32 getTypeID() const override { return 'CAMI'; }
    // A new track without an owner, assigned from this one.
    CMetadataValueProvider* clone() const override;
    // The media info keys, then "codecTypeID", "sampleRate", "bitDepth", "channels", "channelMask" (when
    // not 0), "peakValue", "RMSValue", the three data flags and, when there is one, "audioWaveformOverview".
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const override;
    virtual CFileMediaInfo* getOwner() const;

    // Copies the format, levels, data flags and codec settings and the media info part; the owner and the
    // overview stay.
    using CMediaInfo::operator=;
    CAudioTrackMediaInfo& operator=(const CAudioTrackMediaInfo& other);
    // Format, levels, data flags, codec settings and the media info part equal; owner and overview are not
    // compared.
    using CMediaInfo::isEqual;
    bool isEqual(const CAudioTrackMediaInfo& other) const;

    UInt32 getCodecTypeID() const;
    void setCodecTypeID(UInt32 codecTypeID);
    // Kept as the data of metadata item 'Cdec'; empty settings remove the item.
    CData getCodecSettings() const;
    void setCodecSettings(const CData& codecSettings);
    UInt8 getBits() const;
    void setBits(UInt8 bits);
    // With defaultWhenUnset a rate that is not above 0 reads as 44100.
    Float32 getSampleRate(bool defaultWhenUnset = false) const;
    void setSampleRate(Float32 sampleRate);
    UInt16 getChannelMap() const;
    void setChannelMap(UInt16 channelMap);
    // The speakers the file names for a channel map that names none (getUnnamedChannelMap), as WAVE's
    // channel-mask bits: kept so that an output of the same channels can name them again. 0 for every
    // other track; stored as "channelMask" only when set.
    UInt32 getChannelMask() const;
    void setChannelMask(UInt32 channelMask);
    // The channel count: the low byte of the map; 0, 0xFFFE and 0xFFFF are returned as they are.
    UInt16 getChannels() const;
    // Linear levels, 1.0 full scale; −1 when not measured.
    Float32 getPeakValue() const;
    void setPeakValue(Float32 peakValue);
    Float32 getRMSValue() const;
    void setRMSValue(Float32 rmsValue);

    bool isDataBigEndian() const;
    // Always false for a mono map.
    bool isDataInterleaved() const;
    // Only 8-bit data is ever offset binary.
    bool isDataOffsetBinary() const;
    void setDataIsBigEndian(bool bigEndian);
    void setDataIsInterleaved(bool interleaved);
    void setDataIsOffsetBinary(bool offsetBinary);

    CString getBitsAsString(bool withUnit) const;
    CString getSampleRateAsString(bool withUnit) const;
    CString getChannelsAsString(bool withNames) const;
    CString getChannelMapName() const;
    CString getPeakValueAsPercentString() const;
    CString getRMSValueAsPercentString() const;
    CString getPeakValueAsDecibelString() const;
    CString getRMSValueAsDecibelString() const;
    // "'fPCM', 32 bits, 44.100 kHz, Stereo" with optional byte order, interleaving, offset binary and
    // settings notes.
    CString getFormatDescription(bool bitsUnit, bool rateUnit, bool endianness, bool interleaving,
                                 bool offsetBinary, bool settings) const;

    // Formats that need no converter between them: both 'fPCM' or both 'NONE' with the same settings, bits,
    // rate and channel count (or wildcards), and the same byte order, interleaving and offset binary where
    // these matter.
    bool isSameDataFormat(const CAudioTrackMediaInfo& other) const;

    // The overview, made empty (256 frames per block) on first use.
    CAudioWaveformOverview& getAudioWaveformOverview();
    void setAudioWaveformOverview(const CAudioWaveformOverview& overview);
    // Folds a buffer of this track's format into the overview: float PCM as floats, integer PCM as
    // integers of the track's bits and byte order; other codecs add nothing. Any audio buffer with
    // getBytes, getFrameCount and getUsedByteCount will do: what its bytes hold is read, whatever the track
    // claims.
    template <typename TAudioData> void addAudioDataToWaveformOverview(const TAudioData& audioData)
    {
        CAudioWaveformOverview& overview = getAudioWaveformOverview();
        UInt16 channels = getChannels();
        // 0xFFFE and 0xFFFF are no channel counts: folding them would read far past the buffer.
        if (channels > 0xFF)
            return;
        if (getCodecTypeID() == kCodecTypeFloatPCM)
            overview.addFloatSamples(audioData, channels);
        else if (getCodecTypeID() == kCodecTypeIntegerPCM)
            overview.addIntegerSamples(audioData, getBits(), channels, isDataBigEndian());
    }

    // The decimal number or "unchanged" for 0, with " bits" when asked.
    static CString sBitsToString(UInt8 bits, bool withUnit);
    // Kilohertz with three decimals and " kHz", or "unchanged" and " sample rate" for 0.
    static CString sSampleRateToString(bool withUnit, Float32 sampleRate);
    // The count, or with names "Mono", "Stereo", "5.1" and so on.
    static CString sChannelMapToString(UInt16 channelMap, bool withNames);
    // The layout's name in the channel-layout table, or empty.
    static CString sGetChannelMapName(UInt16 channelMap);
    // The table's own names (not copies) of the layouts of the count, in table order; the "Unspecified
    // Order" row only when asked.
    static TPtrArray<const CString*> sGetChannelMapNames(UInt16 channelCount, bool includeUnspecified);
    // The first layout of the name, else 0.
    static UInt16 sGetChannelMapForName(const CString& name);
    static UInt16 sGetChannelsFromChannelMap(UInt16 channelMap) { return channelMap & 0xFF; }
    // "Unknown" for −1, else the percentage with one decimal and "%".
    static CString sGetPercentString(Float32 value, Float32 reference);
    // "Unknown" for −1, "-∞dB" for 0, else the decibels with one decimal and "dB".
    static CString sGetDecibelString(Float32 value, Float32 reference);

    static UInt8 sBitsFromString(const CString& text);
    // Kilohertz when the text says "kHz".
    static Float32 sSampleRateFromString(const CString& text);
    // "Mono", "Stereo", "5.1" and the like, else the number.
    static UInt16 sChannelsFromString(const CString& text);
    // A level text: "Unknown" gives −1, a percentage or decibels (−∞ gives 0) the linear value.
    static Float32 sGetPeakValueFromString(const CString& text, Float32 reference);
    static Float32 sAmplitudeToDecibels(Float32 value, Float32 reference);
    static Float32 sDecibelsToAmplitude(Float32 decibels, Float32 reference);
    static Float32 sAmplitudeToPercent(Float32 value, Float32 reference);
    static Float32 sPercentToAmplitude(Float32 percent, Float32 reference);
    // The rate that a pull code (0, −1 … −4) makes of the source rate; any other code is a literal rate.
    static Float32 sApplySampleRatePull(Float32 code, Float32 sourceRate);

private:
    struct SRecord;
    std::unique_ptr<SRecord> mRecord;
};
