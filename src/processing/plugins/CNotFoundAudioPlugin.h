// Stands in for a plug-in that cannot be created (its family is not installed, it is disabled or it
// failed validation). It keeps the family type, the name and the settings it was created with, so that a
// stored pipeline entry is written back exactly as it was read; it never opens and never processes.
#pragma once

#include "processing/plugins/CAudioPlugin.h"

class CNotFoundAudioPlugin : public CAudioPlugin
{
public:
    CNotFoundAudioPlugin(OSType familyType, const CString& name,
                         const CDictionaryX& settings = CDictionaryX());

    OSType getFamilyType() const override { return mFamilyType; }
    CString getName() const override { return mName; }
    // The application's "NotFoundAudioPlugin.png"; null without resources.
    const CImageX* getImage() const override { return getNotFoundImage(); }
    static const CImageX* getNotFoundImage();
    void reset() override {}
    UInt32 getQuery2() const override { return 0; }
    // Same type, name and stored settings.
    CPlugin* createNewInstance() const override;
    [[nodiscard]] ResultCode open(void*) override { return kNoError; }
    // Never open, so these only ever see the stored settings: they keep them as they are.
    CDictionaryX retrieveSettings() override { return CDictionaryX(getStoredSettings()); }
    [[nodiscard]] ResultCode installSettings(const CDictionaryX& settings) override;
    [[nodiscard]] ResultCode openEditor(void*) override { return kUnimplementedError; }
    void closeEditor(void*) override {}

    bool isUsable() const override { return false; }
    void getAudioTrackInFormats(TPtrArray<CAudioTrackMediaInfo*>&) override {}
    void getAudioTrackOutFormats(TPtrArray<CAudioTrackMediaInfo*>&) override {}
    Float32 getMaximumSampleRate() const override { return 0.0f; }
    [[nodiscard]] ResultCode readAndProcessAudioData(const CAudioTrackMediaInfo&, const CAudioTrackMediaInfo&,
                                                     CAudioDataArray*, const SAudioReadPosition&,
                                                     STimeInfoAndCount*, PullProc, void*) override
    {
        return kUnimplementedError;
    }

private:
    OSType mFamilyType;
    CString mName;
};
