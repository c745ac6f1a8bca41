// What the user may choose for one codec inside one writable file type: the bit depths, channel maps and
// sample rates, the special choices the output-format pop-ups offer, how a chosen format is tested and
// corrected, and the procedure that shows the codec's settings window. The codec registry makes the record
// and the codec's set-up fills it; the file type's registration adjusts it; the pop-ups and the processor
// read it.
#pragma once

#include "library/CAudioTrackMediaInfo.h"
#include "media/settings/SettingsWindowHooks.h"

#include <memory>

class CAudioCodecEncodingSettings;
using AudioCodecIsLegalProc = bool (*)(const CAudioCodecEncodingSettings& settings,
                                       const CAudioTrackMediaInfo& track);
using AudioCodecMakeLegalProc = void (*)(const CAudioCodecEncodingSettings& settings,
                                         CAudioTrackMediaInfo& track);
// Chooses a list entry by its name.
using AudioCodecEncodingSettingsNamePredicate = bool (*)(const CString& name, void* userData);

class CAudioCodecEncodingSettings
{
public:
    // What the lookups answer when no entry fits.
    static constexpr UInt8 kNoBits = 253;
    static constexpr UInt16 kNoChannelMap = 0xFFFD;
    static constexpr Float32 kNoSampleRate = -40.0f;

    // Codec ID 0, no name, no settings window, every flag false, the default procedures, empty lists.
    CAudioCodecEncodingSettings();
    CAudioCodecEncodingSettings(const CAudioCodecEncodingSettings& other) = delete;
    CAudioCodecEncodingSettings& operator=(const CAudioCodecEncodingSettings& other) = delete;
    ~CAudioCodecEncodingSettings();

    UInt32 mCodecID = 0;
    // The codec's encoder name from the registry.
    CString mName;
    // The codec's settings window (a CSettingsWindowHooks forwarder); none when the codec has none.
    ShowCodecSettingsWindowProc mShowSettingsProc = nullptr;

    // Choices of the output-format pop-ups.
    // Keep the source's sample rate.
    bool mAllowUnchangedSampleRate = false;
    // Type another rate; a current rate not in the list selects this choice.
    bool mAllowOtherSampleRate = false;
    bool mAllowPullUpPullDownSampleRates = false;
    // The pull choices include the high rates, and the default correction keeps rates above 65536 Hz.
    bool mAllowHighSampleRates = false;
    bool mAllowUnchangedBits = false;
    bool mAllowUnchangedChannels = false;

    AudioCodecIsLegalProc mIsLegalProc;
    AudioCodecMakeLegalProc mMakeLegalProc;

    // Each name defaults to the value's usual text: the bits as a number ("unchanged" for 0), the map's
    // name in the channel-layout table, the rate in kilohertz with " kHz".
    void addBits(UInt8 bits);
    void addBits(UInt8 bits, const CString& name);
    // 8, 16, 24, 32.
    void addStandardBits();
    void addChannelMap(UInt16 channelMap);
    void addChannelMap(UInt16 channelMap, const CString& name);
    // Mono, stereo.
    void addMonoStereoChannelMaps();
    // 3 to 10 channels, layout variant 0.
    void addMultichannelChannelMaps();
    void addSampleRate(Float32 sampleRate);
    void addSampleRate(Float32 sampleRate, const CString& name);
    // 8000 to 48000 Hz, with includeHigh also 88200 to 192000 Hz.
    void addStandardSampleRates(bool includeHigh);

    // Each list reads in its order: bits ascending, channel maps by channel count and then layout variant,
    // sample rates ascending. An index out of range is an assertion failure and gives the sentinel; the name
    // is filled when asked for.
    UInt32 getBitsCount() const;
    UInt8 getBitsAtIndex(UInt32 index, CString* name = nullptr) const;
    UInt32 getChannelMapCount() const;
    UInt16 getChannelMapAtIndex(UInt32 index, CString* name = nullptr) const;
    UInt32 getSampleRateCount() const;
    Float32 getSampleRateAtIndex(UInt32 index, CString* name = nullptr) const;

    // The value of the first entry, in list order, whose name the predicate accepts, else the sentinel.
    UInt8 getBitsForName(AudioCodecEncodingSettingsNamePredicate predicate, void* userData) const;
    UInt16 getChannelMapForName(AudioCodecEncodingSettingsNamePredicate predicate, void* userData) const;
    Float32 getSampleRateForName(AudioCodecEncodingSettingsNamePredicate predicate, void* userData) const;

    // Through the procedures; a missing procedure is an assertion failure ('Core' 'nil!'), and isLegal then
    // answers false.
    bool isLegal(const CAudioTrackMediaInfo& track) const;
    void makeLegal(CAudioTrackMediaInfo& track) const;

    // The bits and the rate as stored (unchanged included) are both in the lists; channel maps are not
    // compared.
    static bool sDefaultIsLegal(const CAudioCodecEncodingSettings& settings,
                                const CAudioTrackMediaInfo& track);
    // Bits (unless unchanged) below the smallest entry become it, above the largest become it; between two
    // entries they stay. Unless high rates are allowed, a rate above 65536 Hz becomes 48000 Hz; the
    // unchanged and pull rates stay. Channel maps are not touched.
    static void sDefaultMakeLegal(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& track);

private:
    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
};
