/*
 * Fills in the choices an encoder's settings offer: sample rates, bits, channel maps and which
 * values may stay unchanged. Each public procedure first tests the codec ID and leaves the record
 * untouched for a foreign one, then sets the six flags and adds its entries. registerEncoders
 * hands these procedures to the codec registry. Apple Lossless also installs its own legality
 * test, which refuses a track before the default test sees it.
 */
#include "media/codecs/CCoreAudioAudioCodecEncodingSetups.h"

namespace {

// The six choice flags, in the record's order.
void sSetFlags(CAudioCodecEncodingSettings& settings, bool unchangedRate, bool otherRate, bool pullRates,
               bool highRates, bool unchangedBits, bool unchangedChannels)
{
    settings.mAllowUnchangedSampleRate = unchangedRate;
    settings.mAllowOtherSampleRate = otherRate;
    settings.mAllowPullUpPullDownSampleRates = pullRates;
    settings.mAllowHighSampleRates = highRates;
    settings.mAllowUnchangedBits = unchangedBits;
    settings.mAllowUnchangedChannels = unchangedChannels;
}

void sAddOneToTenChannels(CAudioCodecEncodingSettings& settings)
{
    settings.addMonoStereoChannelMaps();
    settings.addMultichannelChannelMaps();
}

} // namespace

void setUpAACEncodingSettings(CAudioCodecEncodingSettings& settings)
{
    static const Float32 kLowComplexityRates[] = {8000,  11025, 12000, 16000, 22050,
                                                  24000, 32000, 44100, 48000};
    static const UInt16 kLowComplexityMaps[] = {0x0001, 0x0002, 0x0303, 0x0504, 0x0704, 0x0805,
                                                0x0406, 0x0606, 0x0207, 0x0507, 0x0208, 0x0708};
    static const Float32 kLowDelayRates[] = {16000, 22050, 24000, 32000, 44100, 48000};
    static const UInt16 kLowDelayMaps[] = {0x0001, 0x0002, 0x0406, 0x0208};

    // One procedure serves both AAC forms, which differ only in their tables of rates and channel
    // maps.
    bool lowDelay = settings.mCodecID == 'aacl';
    if ((settings.mCodecID != 'mp4a') && !lowDelay)
        return;
    settings.mShowSettingsProc = CSettingsWindowHooks::showAACSettings;
    sSetFlags(settings, true, false, false, false, false, true);
    if (lowDelay) {
        for (Float32 rate : kLowDelayRates)
            settings.addSampleRate(rate);
    } else {
        for (Float32 rate : kLowComplexityRates)
            settings.addSampleRate(rate);
    }
    // The only entry for bits, as "Unchanged" is switched off above: the record holds 16 while the
    // text shown is "n/a".
    settings.addBits(16, CString("n/a"));
    if (lowDelay) {
        for (UInt16 map : kLowDelayMaps)
            settings.addChannelMap(map);
    } else {
        for (UInt16 map : kLowComplexityMaps)
            settings.addChannelMap(map);
    }
}

void setUpLawEncodingSettings(CAudioCodecEncodingSettings& settings)
{
    if ((settings.mCodecID != 'alaw') && (settings.mCodecID != 'ulaw'))
        return;
    sSetFlags(settings, true, true, true, true, false, true);
    settings.addStandardSampleRates(true);
    // The entry's value is 16 but its text is "8", the size of a coded A-law or µ-law sample.
    settings.addBits(16, CString("8"));
    sAddOneToTenChannels(settings);
}

// Apple Lossless describes at most 8 channels: a track of more can't be written as it.
static bool sAppleLosslessIsLegal(const CAudioCodecEncodingSettings& settings,
                                  const CAudioTrackMediaInfo& track)
{
    // A track of 10 channels is refused here; one of 8 goes on to the default test, which still
    // has to accept it.
    if (track.getChannels() > kAppleLosslessMaxChannels)
        return false;
    return CAudioCodecEncodingSettings::sDefaultIsLegal(settings, track);
}

void setUpAppleLosslessEncodingSettings(CAudioCodecEncodingSettings& settings)
{
    if (settings.mCodecID != 'alac')
        return;
    sSetFlags(settings, true, true, true, true, true, true);
    settings.addStandardSampleRates(true);
    // The encoder codes 16 and 24 bits: 32 would fail once the file is begun, so it is not offered, and a
    // source of 32 bits kept "Unchanged" is refused before anything is written (isLegal).
    settings.addBits(16);
    settings.addBits(24);
    settings.addMonoStereoChannelMaps();
    // Adds the plain counts 3 to 8 as channel maps, without naming speakers. The bound is the
    // constant the legality test uses, so the menu and the test stay in step.
    for (UInt16 channels = 3; channels <= kAppleLosslessMaxChannels; channels++)
        settings.addChannelMap(channels);
    settings.mIsLegalProc = sAppleLosslessIsLegal;
}

void setUpIMA4EncodingSettings(CAudioCodecEncodingSettings& settings)
{
    if (settings.mCodecID != 'ima4')
        return;
    sSetFlags(settings, true, true, true, true, false, true);
    settings.addStandardSampleRates(true);
    // Here 16 keeps its ordinary text, and again it is the only choice of bits.
    settings.addBits(16);
    sAddOneToTenChannels(settings);
}
