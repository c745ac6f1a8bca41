/*
 * Keeps a stored settings dictionary in step with a live plug-in instance. While the plug-in is
 * closed only the stored dictionary is used; once openIfNeeded has succeeded, getSettings
 * refreshes it from the instance and setSettings passes new values on. An edit needs beginEdit
 * before endEdit, because a cancel installs the snapshot taken there.
 */
#include "processing/plugins/CPlugin.h"

CPlugin::CPlugin(const CDictionaryX& settings) : mSettings(settings) {}

CPlugin::~CPlugin() = default;

CPlugin* CPlugin::clone() const
{
    CPlugin* plugin = createNewInstance();
    // Only the stored dictionary is carried over, as it stands; the copy starts closed, with
    // nothing marked as installed.
    if (plugin != nullptr)
        plugin->mSettings = CDictionaryX(mSettings);
    return plugin;
}

ResultCode CPlugin::savePreset(CPluginPreset&)
{
    return kParamError;
}

CDictionaryX CPlugin::getSettings()
{
    if (mIsOpen)
        mSettings = retrieveSettings();
    return CDictionaryX(mSettings);
}

ResultCode CPlugin::setSettings(const CDictionaryX& settings)
{
    mSettings = settings;
    if (mIsOpen)
        return installSettings(mSettings);
    return kNoError;
}

ResultCode CPlugin::openIfNeeded(void* arguments)
{
    if (mIsOpen)
        return kNoError;
    ResultCode result = open(arguments);
    // A failed open leaves the flag unset, so the next call tries again.
    if (result == kNoError)
        mIsOpen = true;
    return result;
}

ResultCode CPlugin::installSettingsIfNeeded()
{
    if (!mIsOpen || mSettingsInstalled || (mSettings.getCount() == 0))
        return kNoError;
    ResultCode result = installSettings(mSettings);
    if (result == kNoError)
        mSettingsInstalled = true;
    return result;
}

ResultCode CPlugin::beginEdit(void* arguments)
{
    ResultCode result = openIfNeeded(arguments);
    if (result == kNoError)
        result = installSettingsIfNeeded();
    if (result != kNoError)
        return result;
    // Taken after the install, so that a cancel returns to the stored settings and not to the
    // instance's initial ones.
    mEditSnapshot = retrieveSettings();
    return openEditor(arguments);
}

ResultCode CPlugin::endEdit(void* argument, bool keep)
{
    closeEditor(argument);
    if (!keep)
        return installSettings(mEditSnapshot);
    mSettings = retrieveSettings();
    // These settings came from the instance itself, so there is nothing left to install.
    mSettingsInstalled = true;
    return kNoError;
}
