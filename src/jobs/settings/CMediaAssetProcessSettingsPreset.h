// Named process settings the user picks in the process-settings panel, the rapid-convert window or a
// rapid-convert request. All presets live in one program-wide list, loaded on first use from the
// preference "DBMediaObjectConvertSettingsPresets" and written back whole after every change. Indexes
// refer to the presets sorted by name; the list is sorted again whenever it changed since the last sort.
// Main thread only.
#pragma once

#include "jobs/settings/CMediaAssetProcessSettings.h"

class CMediaAssetProcessSettingsPreset : public CMediaAssetProcessSettings
{
public:
    // Default settings, empty name.
    CMediaAssetProcessSettingsPreset();
    // The settings and "name" (default empty).
    explicit CMediaAssetProcessSettingsPreset(const CDictionaryX& dictionary);

    const CString& getName() const { return mName; }
    // Both save all presets.
    void setName(const CString& name);
    void setSettings(const CMediaAssetProcessSettings& settings);

    // The settings' keys, then "name".
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const;

    static UInt32 getPresetCount();
    // In name order; an index at or beyond the count is a programming error (fall-back: null).
    static CMediaAssetProcessSettingsPreset* getPresetAtIndex(UInt32 index);
    // The first preset in the list's current order whose name equals the text (case-sensitive), or null.
    static CMediaAssetProcessSettingsPreset* findPresetByName(const CString& name);
    // A new preset with default settings and an empty name, appended; all presets are saved.
    static CMediaAssetProcessSettingsPreset* createPreset();
    // Removes and deletes the preset at the index of the current order, then saves all presets; an index at
    // or beyond the count is a programming error.
    static void removePresetAtIndex(UInt32 index);

    // Forgets the list held in memory (deleting its presets), so that the next call reads the preference
    // again, as at the start of a process.
    static void unload();

private:
    CString mName;
};
