// A named set of plug-in settings: kept by the plug-in registry (kind 1) or backed by a file that a
// write procedure of the plug-in's own fills. The settings are the dictionary the preset is.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CFileX.h"
#include "framework/CFolderX.h"

class CPluginPreset : public CDictionaryX
{
public:
    enum : UInt32 {
        kKindRegistry = 1,
    };
    using WriteProc = void (*)(CPluginPreset& preset);

    // The stored form: {"settings": dictionary, "name": string}. "currentSettings" and "isFolder" belong
    // with them in stored presets; nothing here reads or writes them.
    static const CString mSettingsKey;
    static const CString mNameKey;
    static const CString mCurrentSettingsKey;
    static const CString mIsFolderKey;

    // The dictionary's "settings" and "name" (each empty when absent); no file.
    CPluginPreset(UInt32 kind, const CDictionaryX& dictionary);
    // A file preset: copies of the file and its top folder, empty settings and name.
    CPluginPreset(UInt32 kind, const CFileX& file, const CFolderX& topFolder, WriteProc writeProc);
    CPluginPreset(const CPluginPreset&) = delete;
    CPluginPreset& operator=(const CPluginPreset&) = delete;
    ~CPluginPreset() override;

    const CString& getName() const { return mName; }
    void setName(const CString& name) { mName = name; }
    UInt32 getKind() const { return mKind; }

    bool hasFile() const { return mFile != nullptr; }
    // Preconditions: the preset has a file (a folder).
    const CFileX& getFile() const;
    const CFolderX& getTopFolder() const;
    // Preconditions: a write procedure and a file. The procedure writes the preset.
    void writeToFile();

    CDictionaryX toDictionary() const;

private:
    // Unused by every operation; kept for the stored record's shape.
    CString mSecondText;
    CString mName;
    UInt32 mKind;
    CFileX* mFile = nullptr;
    CFolderX* mTopFolder = nullptr;
    WriteProc mWriteProc = nullptr;
};
