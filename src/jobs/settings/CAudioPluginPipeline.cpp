/*
 * Converts a chain of plug-ins between live objects and stored dictionaries, and copies and
 * compares such chains. Reading asks the plug-in registry for an object per entry and hands it to
 * mArray, which owns it from then on; writing walks mArray and stores family, name and settings,
 * the three values reading needs. Copying goes through clone(), so the copy has plug-ins of its
 * own.
 */
#include "jobs/settings/CAudioPluginPipeline.h"

#include "jobs/settings/SettingsValues.h"
#include "processing/plugins/CAudioPluginRegistry.h"

namespace {

// The settings record files the whole dictionary under this same text, so there the array sits at
// "audioPipeline" inside "audioPipeline".
const CString sAudioPipelineKey("audioPipeline");
const CString sFamilyTypeKey("familyType");
const CString sPluginNameKey("pluginName");
const CString sPluginSettingsKey("pluginSettings");

} // namespace

CAudioPluginPipeline::CAudioPluginPipeline(const CDictionaryX& dictionary)
{
    CArrayX entries = dictionary.getArray(sAudioPipelineKey);
    for (UInt32 i = 0; i < entries.getCount(); i++) {
        // A damaged entry of another kind reads as an empty dictionary: a placeholder of family 0.
        CDictionaryX entry = entries.getStoredDictionaryAtIndex(i);
        CAudioPlugin* plugin = CAudioPluginRegistry::createAudioPluginInstanceByID(
            entry.getUInt32(sFamilyTypeKey, 0), entry.getString(sPluginNameKey),
            entry.getDictionary(sPluginSettingsKey));
        // An entry that yields null is skipped, so the pipeline can be shorter than the stored
        // array.
        if (plugin != nullptr)
            mArray.add(plugin);
    }
}

CAudioPluginPipeline::CAudioPluginPipeline(const CAudioPluginPipeline& other)
{
    *this = other;
}

CAudioPluginPipeline& CAudioPluginPipeline::operator=(const CAudioPluginPipeline& other)
{
    // Without this test removeAll would delete the very plug-ins the loop is about to clone.
    if (this == &other)
        return *this;
    mArray.removeAll();
    for (UInt32 i = 0; i < other.mArray.getCount(); i++) {
        CPlugin* clone = other.mArray[i].clone();
        // Every audio plug-in clones into an audio plug-in; anything else can't stand in a pipeline.
        if (CAudioPlugin* audioPlugin = dynamic_cast<CAudioPlugin*>(clone))
            mArray.add(audioPlugin);
        else
            delete clone;
    }
    return *this;
}

CDictionaryX CAudioPluginPipeline::writeToDictionary() const
{
    CDictionaryX dictionary;
    if (mArray.getCount() == 0)
        return dictionary;

    CArrayX entries;
    for (UInt32 i = 0; i < mArray.getCount(); i++) {
        CAudioPlugin& plugin = mArray[i];
        CDictionaryX entry;
        entry.setUInt32(sFamilyTypeKey, plugin.getFamilyType());
        entry.setString(sPluginNameKey, plugin.getName());
        entry.setDictionary(sPluginSettingsKey, plugin.getSettings());
        entries += entry;
    }
    dictionary.setArray(sAudioPipelineKey, entries);
    return dictionary;
}

bool CAudioPluginPipeline::operator==(const CAudioPluginPipeline& other) const
{
    // Checked first so that the loop can index both arrays; order counts, so A, B differs from B,
    // A.
    if (mArray.getCount() != other.mArray.getCount())
        return false;
    for (UInt32 i = 0; i < mArray.getCount(); i++) {
        const CAudioPlugin& plugin = mArray[i];
        const CAudioPlugin& otherPlugin = other.mArray[i];
        if ((plugin.getFamilyType() != otherPlugin.getFamilyType()) ||
            !settingsvalues::textsEqual(plugin.getName(), otherPlugin.getName()))
            return false;
    }
    return true;
}
