/*
 * Checks the list of named settings presets, which is held in memory and mirrored in one
 * preference. Creating, renaming, changing or removing a preset stores the whole list at once,
 * while access by index sorts it, so the stored order can lag behind the order shown. The tests
 * look at both sides: through the class, and through a Python script that reads the preference.
 * Between the two, forgetLists drops what is in memory, so that the next access reads the
 * preference as a new process would.
 */
#include "ProcessSettingsTestSupport.h"

#include "jobs/settings/CMediaAssetProcessSettingsPreset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Preset = CMediaAssetProcessSettingsPreset;

// The access by index sorts the list, so calling this also changes the order that findPresetByName
// and the next store work with.
std::vector<std::string> sNamesInIndexOrder()
{
    std::vector<std::string> names;
    for (UInt32 i = 0; i < Preset::getPresetCount(); i++)
        names.push_back(Preset::getPresetAtIndex(i)->getName().getUTF8String());
    return names;
}

// The names of the stored presets, in stored order, joined by "|".
const char* const kStoredNamesScript =
    "print('|'.join(p['name'] for p in prefs['DBMediaObjectConvertSettingsPresets']), end='')\n";

} // namespace

using ProcessSettingsPresets = CProcessSettingsTest;

TEST_F(ProcessSettingsPresets, WithoutThePreferenceThereAreNone)
{
    EXPECT_EQ(Preset::getPresetCount(), 0u);
    EXPECT_EQ(Preset::findPresetByName(CString("Anything")), nullptr);
    EXPECT_EQ(Preset::findPresetByName(CString()), nullptr);
}

TEST_F(ProcessSettingsPresets, StoredPresetsAreReadOnFirstUse)
{
    // Written by another process before this one asks for the first time.
    writeDomainFile(
        "", "<key>DBMediaObjectConvertSettingsPresets</key><array>"
            "<dict><key>name</key><string>Web</string><key>namingOption</key><integer>3</integer></dict>"
            "<dict><key>name</key><string>Archive</string></dict>"
            "</array>");
    EXPECT_EQ(Preset::getPresetCount(), 2u);
    // Web is stored first but listed second, as the index order is by name. The missing
    // namingOption of Archive falls back to 1.
    EXPECT_EQ(sNamesInIndexOrder(), (std::vector<std::string>{"Archive", "Web"}));
    EXPECT_EQ(Preset::findPresetByName(CString("Web"))->mNamingOption, 3);
    EXPECT_EQ(Preset::findPresetByName(CString("Archive"))->mNamingOption, 1);
}

TEST_F(ProcessSettingsPresets, ANewPresetSortsFirstAndRenamingMovesIt)
{
    Preset::createPreset()->setName(CString("Broadcast"));
    Preset::createPreset()->setName(CString("Mastering"));
    Preset* created = Preset::createPreset();
    EXPECT_EQ(created->getName(), CString());
    EXPECT_EQ(created->mNamingOption, 1);

    EXPECT_EQ(sNamesInIndexOrder(), (std::vector<std::string>{"", "Broadcast", "Mastering"}));
    EXPECT_EQ(Preset::getPresetAtIndex(0), created);

    // At this point the sorted list is "", Broadcast, Mastering. The rename changes the first
    // entry in place and stores the list, which gives the Zebra, Broadcast, Mastering seen in the
    // preference below.
    created->setName(CString("Zebra"));
    EXPECT_EQ(sNamesInIndexOrder(), (std::vector<std::string>{"Broadcast", "Mastering", "Zebra"}));
    EXPECT_EQ(Preset::getPresetAtIndex(2), created);

    // Every change stored the whole list, in the list's order at the time: the rename came before the
    // next indexed access sorted it again.
    EXPECT_EQ(readPreferencesWithPython(kStoredNamesScript), "Zebra|Broadcast|Mastering");

    // A new process reads the same list back.
    forgetLists();
    EXPECT_EQ(sNamesInIndexOrder(), (std::vector<std::string>{"Broadcast", "Mastering", "Zebra"}));
}

TEST_F(ProcessSettingsPresets, FindingByNameTakesTheFirstInTheCurrentOrder)
{
    Preset* first = Preset::createPreset();
    first->setName(CString("Same"));
    Preset* second = Preset::createPreset();
    second->setName(CString("Same"));
    EXPECT_EQ(Preset::findPresetByName(CString("Same")), first);
    // Names compare case-sensitively.
    EXPECT_EQ(Preset::findPresetByName(CString("same")), nullptr);

    // Sorting keeps presets of equal names in their order.
    EXPECT_EQ(Preset::getPresetAtIndex(1), second);
    EXPECT_EQ(Preset::findPresetByName(CString("Same")), first);

    // Once a rename has moved the first behind the second, the second is found, even after the name
    // comes back.
    first->setName(CString("Zed"));
    EXPECT_EQ(Preset::getPresetAtIndex(0), second);
    first->setName(CString("Same"));
    // The previous indexed access left the order second, first. Giving first its old name back
    // does not move it, and the two names are equal, so the search stops at second.
    EXPECT_EQ(Preset::findPresetByName(CString("Same")), second);
}

TEST_F(ProcessSettingsPresets, SettingsAndRemovalsAreStoredAtOnce)
{
    Preset* preset = Preset::createPreset();
    preset->setName(CString("Loud"));
    Preset::createPreset()->setName(CString("Quiet"));

    CMediaAssetProcessSettings settings;
    settings.mNormalizeEnabled = true;
    settings.mNormalizeSettings.mTargetLevel = 0.5f;
    settings.mNamingOption = 2;
    preset->setSettings(settings);
    EXPECT_EQ(preset->getName(), CString("Loud"));

    EXPECT_EQ(readPreferencesWithPython("p = prefs['DBMediaObjectConvertSettingsPresets'][0]\n"
                                        "print(p['name'], p['normalizeEnabled'], p['namingOption'],\n"
                                        "      p['normalizeSettings']['targetLevel'], end='')\n"),
              "Loud True 2 0.5");

    forgetLists();
    Preset* readBack = Preset::findPresetByName(CString("Loud"));
    ASSERT_NE(readBack, nullptr);
    // The cast leaves the name out: only the settings part of the preset is compared.
    EXPECT_TRUE(static_cast<const CMediaAssetProcessSettings&>(*readBack) == settings);

    Preset::removePresetAtIndex(0);
    EXPECT_EQ(sNamesInIndexOrder(), (std::vector<std::string>{"Quiet"}));
    EXPECT_EQ(readPreferencesWithPython(kStoredNamesScript), "Quiet");
    Preset::removePresetAtIndex(0);
    EXPECT_EQ(Preset::getPresetCount(), 0u);
    // Removing the last preset stores an empty array and keeps the key, so the script can still
    // look it up.
    EXPECT_EQ(readPreferencesWithPython("print(len(prefs['DBMediaObjectConvertSettingsPresets']), end='')\n"),
              "0");
}

TEST_F(ProcessSettingsPresets, AnIndexBeyondTheCountIsAProgrammingError)
{
    Preset::createPreset();
    // With one preset, index 1 equals the count and is the first invalid one. The death happens in
    // a child process, so the list here is unchanged for the next check.
    EXPECT_DEATH(Preset::getPresetAtIndex(1), "getPresetAtIndex");
    EXPECT_DEATH(Preset::removePresetAtIndex(1), "removePresetAtIndex");
}
