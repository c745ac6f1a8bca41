/*
 * Carries a plug-in's identity and settings along without processing: new settings go straight
 * into the base's store, and new instances are built from that store.
 */
#include "processing/plugins/CNotFoundAudioPlugin.h"

#include "framework/CImageX.h"
#include "framework/CMacOSApplication.h"

CNotFoundAudioPlugin::CNotFoundAudioPlugin(OSType familyType, const CString& name, const CDictionaryX& settings)
    : CAudioPlugin(settings), mFamilyType(familyType), mName(name)
{
}

const CImageX* CNotFoundAudioPlugin::getNotFoundImage()
{
    // Loaded once; a program without its resources (the tests) has no picture.
    static const CImageX* sImage = []() -> const CImageX* {
        // Runs on the first call only, so a missing file is remembered as null and not looked for
        // again.
        CFileX file = CMacOSApplication::getResourceFile(CString("NotFoundAudioPlugin.png"));
        if (!file.exists())
            return nullptr;
        return new CImageX(file, CImageX::kImageTypePNG);
    }();
    return sImage;
}

CPlugin* CNotFoundAudioPlugin::createNewInstance() const
{
    return new CNotFoundAudioPlugin(mFamilyType, mName, getStoredSettings());
}

ResultCode CNotFoundAudioPlugin::installSettings(const CDictionaryX& settings)
{
    setStoredSettings(settings);
    return kNoError;
}
