// The unit that puts one audio plug-in into a pull chain: one audio input, one audio output. Asked for a
// slice, it lets the plug-in pull the slice from the unit's input and change it in place. The plug-in
// stays its owner's (a process settings' pipeline, the processor's gain).
#pragma once

#include "processing/plugins/CAudioPlugin.h"
#include "processing/units/CMPU.h"

class CPluginAudioMPU : public CAudioMPU
{
public:
    // Resets the plug-in and installs its stored settings when it is open.
    explicit CPluginAudioMPU(CAudioPlugin* plugin);
    ~CPluginAudioMPU() override;

    CAudioPlugin* getPlugin() const { return mPlugin; }

    // The plug-in's formats after the base's.
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 track) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 track) override;
    // The plug-in is given the stored input format; it sees an output format before the unit stores it.
    void setAudioTrackInFormat(UInt32 track, const CAudioTrackMediaInfo& format) override;
    void setAudioTrackOutFormat(UInt32 track, const CAudioTrackMediaInfo& format) override;
    // "Audio Plugin: <name>".
    void logInstance(UInt32 trackKind, UInt32 track, UInt32 indent) override;
    [[nodiscard]] ResultCode readAudioData(UInt32 track, CAudioDataArray* buffers, STimeInfoAndCount* amount,
                                           const SAudioReadPosition& request) override;
    // The plug-in's reset.
    void resetSelf() override;

    // Both answer the plug-in's highest rate.
    Float32 getMaximumSampleRate() const { return mPlugin->getMaximumSampleRate(); }
    Float32 getMaximumProcessingSampleRate() const { return mPlugin->getMaximumSampleRate(); }

private:
    CAudioPlugin* mPlugin;
};
