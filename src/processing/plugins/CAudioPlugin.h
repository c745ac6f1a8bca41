// A plug-in that processes audio: the track formats it takes and makes, the highest rate it runs at, its
// tail, a bypass switch, and processing that pulls its input through a procedure it is handed. The unit
// that puts one into a pull chain is CPluginAudioMPU.
#pragma once

#include "framework/CTimeInfo.h"
#include "library/CAudioTrackMediaInfo.h"
#include "processing/plugins/CPlugin.h"
#include "processing/units/CMPU.h"

class CAudioPlugin : public CPlugin
{
public:
    // Fills the array with the plug-in's input audio.
    using PullProc = ResultCode (*)(void* pullArgument, CAudioDataArray* buffers, const SAudioReadPosition& request,
                                    STimeInfoAndCount* result);

    explicit CAudioPlugin(const CDictionaryX& settings) : CPlugin(settings) {}

    virtual bool isUsable() const { return true; }
    // A plug-in that can't be used has nothing to edit: 'Core' '!imp', and it is not opened.
    [[nodiscard]] ResultCode beginEdit(void* arguments) override;
    // Append to the array (the formats stay the plug-in's).
    virtual void getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) = 0;
    virtual void getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) = 0;
    virtual Float32 getMaximumSampleRate() const = 0;
    virtual CTimeInfo getTailTime() const { return CTimeInfo(); }
    virtual void setAudioTrackInFormat(const CAudioTrackMediaInfo&) {}
    virtual void setAudioTrackOutFormat(const CAudioTrackMediaInfo&) {}
    [[nodiscard]] virtual ResultCode readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat,
                                                             const CAudioTrackMediaInfo& outFormat,
                                                             CAudioDataArray* buffers, const SAudioReadPosition& request,
                                                             STimeInfoAndCount* result, PullProc pullProc,
                                                             void* pullArgument) = 0;

    // 1 passes the input through unchanged.
    void setBypass(UInt8 bypass) { mBypass = bypass; }
    UInt8 getBypass() const { return mBypass; }
    // Bypassed: only the pull; otherwise readAndProcessAudioData.
    [[nodiscard]] ResultCode processAudio(const CAudioTrackMediaInfo& inFormat, const CAudioTrackMediaInfo& outFormat,
                                          CAudioDataArray* buffers, const SAudioReadPosition& request,
                                          STimeInfoAndCount* result, PullProc pullProc, void* pullArgument);

private:
    UInt8 mBypass = 0;
};
