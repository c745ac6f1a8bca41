// The base of every plug-in. It keeps the plug-in's settings while the live instance is closed, hands
// them to the instance once it is open and reads them back from it while it is, clones plug-ins with their
// settings, and edits that are either kept or cancelled.
#pragma once

#include "framework/CDictionaryX.h"
#include "processing/plugins/CPluginPreset.h"
#include "toolbox/CArray.h"
#include "toolbox/ResultCodes.h"

class CImageX;

class CPlugin
{
public:
    explicit CPlugin(const CDictionaryX& settings);
    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;
    virtual ~CPlugin() = 0;

    virtual OSType getFamilyType() const = 0;
    virtual CString getName() const = 0;
    // May be null.
    virtual const CImageX* getImage() const = 0;
    // No caller asks this one; the base answers 0.
    virtual UInt32 getQuery1() const { return 0; }
    // A new plug-in of the same kind with a copy of the stored settings.
    virtual CPlugin* clone() const;
    virtual void reset() = 0;
    virtual UInt32 getQuery2() const = 0;
    // The plug-in's own presets (the registry keeps the user's); none in the base.
    virtual TPtrArray<CPluginPreset*> getFactoryPresets() const { return TPtrArray<CPluginPreset*>(); }
    virtual TPtrArray<CPluginPreset*> getFilePresets() const { return TPtrArray<CPluginPreset*>(); }
    // Unsupported in the base: 'Core' 'Parm'.
    [[nodiscard]] virtual ResultCode savePreset(CPluginPreset& preset);
    virtual CPlugin* createNewInstance() const = 0;
    [[nodiscard]] virtual ResultCode open(void* arguments) = 0;
    virtual CDictionaryX retrieveSettings() = 0;
    [[nodiscard]] virtual ResultCode installSettings(const CDictionaryX& settings) = 0;
    [[nodiscard]] virtual ResultCode openEditor(void* argument) = 0;
    virtual void closeEditor(void* argument) = 0;

    // While open, the stored settings are first read back from the live instance.
    CDictionaryX getSettings();
    // Stored; installed at once while open (its result returned).
    [[nodiscard]] ResultCode setSettings(const CDictionaryX& settings);
    [[nodiscard]] ResultCode openIfNeeded(void* arguments);
    // Once per opening, and only when there are stored settings to install.
    [[nodiscard]] ResultCode installSettingsIfNeeded();
    // Opens when needed, installs the stored settings, keeps the live settings as the snapshot a cancel
    // returns to, and opens the editor.
    [[nodiscard]] virtual ResultCode beginEdit(void* arguments);
    // keep: the live settings become the stored ones; otherwise the snapshot is installed back.
    [[nodiscard]] ResultCode endEdit(void* argument, bool keep);

    bool isOpen() const { return mIsOpen; }
    bool areSettingsInstalled() const { return mSettingsInstalled; }

protected:
    // The stored settings as they are, without asking the live instance.
    const CDictionaryX& getStoredSettings() const { return mSettings; }
    void setStoredSettings(const CDictionaryX& settings) { mSettings = settings; }

private:
    bool mIsOpen = false;
    bool mSettingsInstalled = false;
    CDictionaryX mSettings;
    CDictionaryX mEditSnapshot;
};
