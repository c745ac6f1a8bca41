/*
 * Holds plug-in settings as the dictionary it inherits from, next to a name and, for file presets,
 * owned copies of the file and its top folder. A preset without a file is built from the stored
 * form that toDictionary produces; a file preset starts empty and leaves the writing to its
 * procedure.
 */
#include "processing/plugins/CPluginPreset.h"

#include "framework/CURLX.h"
#include "toolbox/Assertion.h"

const CString CPluginPreset::mSettingsKey("settings");
const CString CPluginPreset::mNameKey("name");
const CString CPluginPreset::mCurrentSettingsKey("currentSettings");
const CString CPluginPreset::mIsFolderKey("isFolder");

// The inner dictionary becomes the preset itself: {"settings": {"a": 1}, "name": "Loud"} gives a
// preset that holds a = 1 and is named Loud.
CPluginPreset::CPluginPreset(UInt32 kind, const CDictionaryX& dictionary)
    : CDictionaryX(dictionary.getDictionary(mSettingsKey)), mName(dictionary.getString(mNameKey)), mKind(kind)
{
}

CPluginPreset::CPluginPreset(UInt32 kind, const CFileX& file, const CFolderX& topFolder, WriteProc writeProc)
    : mKind(kind), mFile(new CFileX(file)), mTopFolder(new CFolderX(topFolder)), mWriteProc(writeProc)
{
}

CPluginPreset::~CPluginPreset()
{
    delete mFile;
    delete mTopFolder;
}

const CFileX& CPluginPreset::getFile() const
{
    if (AssertFailIf(mFile == nullptr)) {
        // A reference has to be returned even when the precondition fails, and a static object
        // stays valid after the call.
        static const CFileX sNoFile{CURLX()};
        return sNoFile;
    }
    return *mFile;
}

const CFolderX& CPluginPreset::getTopFolder() const
{
    if (AssertFailIf(mTopFolder == nullptr)) {
        static const CFolderX sNoFolder{CURLX()};
        return sNoFolder;
    }
    return *mTopFolder;
}

void CPluginPreset::writeToFile()
{
    if (AssertFailIf(mWriteProc == nullptr) || AssertFailIf(mFile == nullptr))
        return;
    mWriteProc(*this);
}

CDictionaryX CPluginPreset::toDictionary() const
{
    CDictionaryX dictionary;
    // As the preset is its own settings dictionary, *this stores just those. The kind is not
    // written, so whoever reads the result back has to supply it.
    dictionary.setDictionary(mSettingsKey, *this);
    dictionary.setString(mNameKey, mName);
    return dictionary;
}
