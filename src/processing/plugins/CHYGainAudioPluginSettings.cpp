/*
 * Converts the gain settings between their record and the stored dictionary, and picks the gain
 * that applies to a channel. Reading and writing share the same three keys, so a change to one
 * side has to be made on the other.
 */
#include "processing/plugins/CHYGainAudioPluginSettings.h"

#include "framework/CArrayX.h"
#include "framework/CNumber.h"

const CString CHYGainAudioPluginSettings::mUseMasterKey("useMaster");
const CString CHYGainAudioPluginSettings::mMasterGainKey("masterGain");
const CString CHYGainAudioPluginSettings::mChannelArrayKey("channelArray");

CHYGainAudioPluginSettings::CHYGainAudioPluginSettings(const CDictionaryX& dictionary)
    : mUseMaster(dictionary.getBool(mUseMasterKey, true)),
      mMasterGain(dictionary.getFloat32(mMasterGainKey, 1.0f))
{
    // The member starts with two default gains. They go first, so that a missing array leaves no
    // gains and stored numbers start at channel 0.
    mChannelGains.clear();
    if (dictionary.getValueType(mChannelArrayKey) != kDictionaryValueTypeArray)
        return;
    CArrayX channels = dictionary.getArray(mChannelArrayKey);
    // Skipped items leave no gap: 0.5, a string and 0.25 become the gains of channels 0 and 1.
    for (UInt32 i = 0; i < channels.getCount(); i++) {
        // A stored array may hold items of any kind: only numbers are gains.
        if (channels.getValueTypeAtIndex(i) == kDictionaryValueTypeNumber)
            mChannelGains.push_back({channels.getNumberAtIndex(i).getFloat32()});
    }
}

CDictionaryX CHYGainAudioPluginSettings::getDictionary() const
{
    CDictionaryX dictionary;
    dictionary.setBool(mUseMasterKey, mUseMaster);
    dictionary.setFloat32(mMasterGainKey, mMasterGain);
    if (!mChannelGains.empty()) {
        CArrayX channels;
        for (const CHYGainAudioPluginChannelInfo& info : mChannelGains)
            channels += CNumber(info.mGain);
        dictionary.setArray(mChannelArrayKey, channels);
    }
    return dictionary;
}

Float32 CHYGainAudioPluginSettings::getGainForChannel(UInt32 channel) const
{
    if (mUseMaster)
        return mMasterGain;
    // With the gains 0.5 and 0.25, channel 1 gets 0.25 and channel 2 gets 1.0, which leaves it
    // unchanged.
    return (channel < mChannelGains.size()) ? mChannelGains[channel].mGain : 1.0f;
}
