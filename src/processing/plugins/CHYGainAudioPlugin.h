// The program's own audio plug-in: multiplies planar 32-bit float audio by one master gain or by one
// gain per channel. The processor applies every normalisation through it.
#pragma once

#include "processing/plugins/CAudioPlugin.h"
#include "processing/plugins/CHYGainAudioPluginSettings.h"

#include <memory>

class CHYGainAudioPlugin : public CAudioPlugin
{
public:
    static constexpr OSType kFamilyType = 'HaCy';

    explicit CHYGainAudioPlugin(const CDictionaryX& settings);
    explicit CHYGainAudioPlugin(const CHYGainAudioPluginSettings& settings);
    ~CHYGainAudioPlugin() override;

    static CString sGetPluginName() { return CString("Gain"); }
    void setSettingsRecord(const CHYGainAudioPluginSettings& settings) { mSettings = settings; }
    const CHYGainAudioPluginSettings& getSettingsRecord() const { return mSettings; }

    OSType getFamilyType() const override { return kFamilyType; }
    CString getName() const override { return sGetPluginName(); }
    const CImageX* getImage() const override { return nullptr; }
    void reset() override {}
    UInt32 getQuery2() const override { return 0; }
    CPlugin* createNewInstance() const override { return new CHYGainAudioPlugin(mSettings); }
    [[nodiscard]] ResultCode open(void*) override { return kNoError; }
    // The settings record is the truth; the stored settings of the base stay empty.
    CDictionaryX retrieveSettings() override { return mSettings.getDictionary(); }
    [[nodiscard]] ResultCode installSettings(const CDictionaryX& settings) override;
    [[nodiscard]] ResultCode openEditor(void*) override { return kUnimplementedError; }
    void closeEditor(void*) override {}

    Float32 getMaximumSampleRate() const override { return 192000.0f; }
    // The format last given to setAudioTrackOutFormat: the input must be what the output is.
    void getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) override;
    // Planar 32-bit float of any rate and layout.
    void getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>& formats) override;
    void setAudioTrackOutFormat(const CAudioTrackMediaInfo& format) override;
    [[nodiscard]] ResultCode readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat,
                                                     const CAudioTrackMediaInfo& outFormat, CAudioDataArray* buffers,
                                                     const SAudioReadPosition& request, STimeInfoAndCount* result,
                                                     PullProc pullProc, void* pullArgument) override;

private:
    std::unique_ptr<CAudioTrackMediaInfo> mFormat;
    CHYGainAudioPluginSettings mSettings;
};
