// The gain plug-in's settings: one master gain for every channel, or one gain per channel.
#pragma once

#include "framework/CDictionaryX.h"

#include <vector>

struct CHYGainAudioPluginChannelInfo
{
    // Linear.
    Float32 mGain = 1.0f;
};

struct CHYGainAudioPluginSettings
{
    static const CString mUseMasterKey;
    static const CString mMasterGainKey;
    static const CString mChannelArrayKey;

    bool mUseMaster = true;
    Float32 mMasterGain = 1.0f;
    // Two channels at their default gain. (Not written as a list of two: GCC takes such a list's elements
    // for unset in the optimised builds and warns.)
    std::vector<CHYGainAudioPluginChannelInfo> mChannelGains =
        std::vector<CHYGainAudioPluginChannelInfo>(2);

    CHYGainAudioPluginSettings() = default;
    // "useMaster" (true when absent), "masterGain" (1.0), and exactly the numbers of "channelArray" (no
    // channel gains when it is absent).
    explicit CHYGainAudioPluginSettings(const CDictionaryX& dictionary);

    // "channelArray" only when there is a channel gain.
    CDictionaryX getDictionary() const;
    // The gain of a channel: the master gain, else its own, else 1.0 past the channel gains.
    Float32 getGainForChannel(UInt32 channel) const;
};
