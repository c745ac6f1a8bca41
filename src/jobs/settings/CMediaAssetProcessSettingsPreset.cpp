/*
 * Holds the presets in one list loaded on first access, and writes that list whole to a preference
 * when a preset in it is created, renamed, given new settings or removed. sPresets() loads if
 * needed, while sPresetsHolder() only looks, which lets the setters work on a preset that belongs
 * to no list. Access by index sorts first if mSorted is false; saving, searching and removing take
 * the list in the order it has. The list owns its presets, so a pointer handed out lasts until
 * that preset is removed or unload() runs.
 */
#include "jobs/settings/CMediaAssetProcessSettingsPreset.h"

#include "framework/AppPreferences.h"
#include "framework/SDictionaryStorage.h"
#include "toolbox/Assertion.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr SPref kPresetsPref = {"DBMediaObjectConvertSettingsPresets"};
const CString sNameKey("name");

struct SPresets
{
    std::vector<std::unique_ptr<CMediaAssetProcessSettingsPreset>> mPresets;
    // Appending and renaming leave the list out of name order until the next indexed access.
    bool mSorted = true;
};

// Gives access to the slot without loading anything: it is empty until sPresets() first fills it,
// and again after unload().
std::unique_ptr<SPresets>& sPresetsHolder()
{
    static std::unique_ptr<SPresets> sPresets;
    return sPresets;
}

SPresets& sPresets()
{
    std::unique_ptr<SPresets>& holder = sPresetsHolder();
    if (!holder) {
        holder = std::make_unique<SPresets>();
        CArrayX stored = getAppArrayValue(kPresetsPref);
        for (UInt32 i = 0; i < stored.getCount(); i++)
            holder->mPresets.push_back(
                std::make_unique<CMediaAssetProcessSettingsPreset>(stored.getStoredDictionaryAtIndex(i)));
        // Creating and renaming save before any sort, so the stored order may not be name order.
        // Two or more presets are therefore marked for sorting, while none or one is in order
        // already.
        holder->mSorted = holder->mPresets.size() < 2;
    }
    return *holder;
}

// Sorting moves the owning pointers, not the presets, so addresses held by callers stay valid.
void sSortIfNeeded(SPresets& presets)
{
    if (presets.mSorted)
        return;
    // Stable, so that presets of equal names keep their order and findPresetByName stays predictable.
    std::stable_sort(presets.mPresets.begin(), presets.mPresets.end(), [](const auto& a, const auto& b) {
        return a->getName().compareTo(b->getName(), CString::kCompareFlagsDefault) < 0;
    });
    presets.mSorted = true;
}

void sSaveAll()
{
    SPresets& presets = sPresets();
    SDictionaryStorage* storage = SDictionaryStorage::create();
    CArrayX array = storage->newArray();
    for (const auto& preset : presets.mPresets)
        array += preset->writeToDictionary(*storage);
    setAppArrayValue(kPresetsPref, array);
    // The array was made by this storage, so the storage goes only after the preference has been
    // set.
    storage->dispose();
}

} // namespace

CMediaAssetProcessSettingsPreset::CMediaAssetProcessSettingsPreset() = default;

CMediaAssetProcessSettingsPreset::CMediaAssetProcessSettingsPreset(const CDictionaryX& dictionary)
    : CMediaAssetProcessSettings(dictionary), mName(dictionary.getString(sNameKey))
{
}

void CMediaAssetProcessSettingsPreset::setName(const CString& name)
{
    // The name changes before the save, because sSaveAll() reads it from the preset itself.
    mName = name;
    // Only presets of the list move; a preset made on its own just takes the name.
    if (std::unique_ptr<SPresets>& holder = sPresetsHolder()) {
        for (const auto& preset : holder->mPresets)
            if (preset.get() == this) {
                holder->mSorted = false;
                sSaveAll();
                break;
            }
    }
}

void CMediaAssetProcessSettingsPreset::setSettings(const CMediaAssetProcessSettings& settings)
{
    // Assigning through the base class replaces the settings but leaves mName alone, so the name
    // order is not disturbed and mSorted needs no change.
    CMediaAssetProcessSettings::operator=(settings);
    if (std::unique_ptr<SPresets>& holder = sPresetsHolder()) {
        for (const auto& preset : holder->mPresets)
            if (preset.get() == this) {
                sSaveAll();
                break;
            }
    }
}

CDictionaryX CMediaAssetProcessSettingsPreset::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = CMediaAssetProcessSettings::writeToDictionary(storage);
    dictionary.setString(sNameKey, mName);
    return dictionary;
}

UInt32 CMediaAssetProcessSettingsPreset::getPresetCount()
{
    return UInt32(sPresets().mPresets.size());
}

CMediaAssetProcessSettingsPreset* CMediaAssetProcessSettingsPreset::getPresetAtIndex(UInt32 index)
{
    SPresets& presets = sPresets();
    // With three presets, indexes 0 to 2 pass and 3 gives null; with an empty list no index
    // passes.
    if (AssertFailIfNamed(index >= presets.mPresets.size(), "getPresetAtIndex"))
        return nullptr;
    sSortIfNeeded(presets);
    return presets.mPresets[index].get();
}

CMediaAssetProcessSettingsPreset* CMediaAssetProcessSettingsPreset::findPresetByName(const CString& name)
{
    for (const auto& preset : sPresets().mPresets)
        if (preset->getName().equals(name, CString::kCompareFlagsDefault))
            return preset.get();
    return nullptr;
}

CMediaAssetProcessSettingsPreset* CMediaAssetProcessSettingsPreset::createPreset()
{
    SPresets& presets = sPresets();
    presets.mPresets.push_back(std::make_unique<CMediaAssetProcessSettingsPreset>());
    presets.mSorted = false;
    // Taken while the new preset is still the last one; a later sort may move it within the list.
    CMediaAssetProcessSettingsPreset* preset = presets.mPresets.back().get();
    sSaveAll();
    return preset;
}

void CMediaAssetProcessSettingsPreset::removePresetAtIndex(UInt32 index)
{
    SPresets& presets = sPresets();
    if (AssertFailIfNamed(index >= presets.mPresets.size(), "removePresetAtIndex"))
        return;
    // The index of the list's current order: sorting here could move another preset under the index.
    presets.mPresets.erase(presets.mPresets.begin() + index);
    sSaveAll();
}

void CMediaAssetProcessSettingsPreset::unload()
{
    // Writes nothing back. Pointers obtained from the list must not be used after this.
    sPresetsHolder().reset();
}
