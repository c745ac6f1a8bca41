// The plug-in registry over a test family: discovery with its log and stored state, the counts of usable
// and enabled plug-ins, creation by index and by name, and the placeholders of what can't be created.
#include "processing/plugins/CAudioPluginRegistry.h"
#include "processing/plugins/CHYGainAudioPlugin.h"
#include "processing/plugins/CNotFoundAudioPlugin.h"

#include "../../LogCapture.h"
#include "../units/MPUTestSupport.h"
#include "../../PreferencesTestSupport.h"
#include "../../WaitUntil.h"

#include "framework/AppPreferences.h"
#include "framework/CArrayX.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

constexpr OSType kFamily = 'TsFm';

// What the family's procedures saw.
struct STestFamily
{
    std::set<std::string> mDisabled;
    // Names in the order they were validated, failures included. Empty after a start means the
    // stored results were used.
    std::vector<std::string> mValidated;
    int mDiscoveries = 0;
    // While set, sCreate returns null, as a plug-in that can't be instantiated would.
    bool mCreateFails = false;
};

// The registry's procedures are called without a context argument, so what they record has to live
// in one shared place. SetUp assigns a fresh STestFamily, so nothing carries over from one test to
// the next.
STestFamily& sFamily()
{
    static STestFamily sTheFamily;
    return sTheFamily;
}

// A gain plug-in that says it belongs to the test family.
class CTestFamilyPlugin : public CHYGainAudioPlugin
{
public:
    // The settings go to the gain plug-in below, so a test can read "masterGain" back and see that
    // the registry handed them on.
    CTestFamilyPlugin(const CString& name, const CDictionaryX& settings) : CHYGainAudioPlugin(settings), mName(name) {}
    OSType getFamilyType() const override { return kFamily; }
    CString getName() const override { return mName; }

private:
    CString mName;
};

// The call is recorded before the answer, so the rejected "Broken" is counted as well as the names
// that pass.
bool sValidate(const CString& name)
{
    sFamily().mValidated.push_back(name.getUTF8String());
    return name != CString("Broken");
}

// Each call makes a new instance, which the tests take over in a unique_ptr.
CAudioPlugin* sCreate(const CString& name, const CDictionaryX& settings)
{
    if (sFamily().mCreateFails)
        return nullptr;
    return new CTestFamilyPlugin(name, settings);
}

// The names are registered out of order on purpose. The registry has to sort them, and by number:
// plain text order would put "Plug 10" before "Plug 9", because '1' comes before '9'.
void sDiscover()
{
    sFamily().mDiscoveries++;
    for (const char* name : {"Plug 10", "Broken", "Plug 9"})
        CAudioPluginRegistry::registerAudioPluginInfo(kFamily, CString(name), sValidate, sCreate);
}

const SPref kSettingsPref = {"audioPluginFactorySettings64"};
// A discovery leaves its validation key here. With the key removed, the next start validates again
// even though the plug-ins themselves are still stored.
const SUInt32Pref kValidationKeyPref = {{"audioPluginFactoryValidationKey"}, 0};

// The registry is static and outlives a test, so it is reset on both sides of each one. The
// tear-down runs in the reverse order of the set-up: the registry is emptied before the
// preferences fixture is taken down.
class AudioPluginRegistry : public CPreferencesTest
{
protected:
    void SetUp() override
    {
        CPreferencesTest::SetUp();
        CAudioPluginRegistry::resetForTesting();
        sFamily() = STestFamily();
    }
    void TearDown() override
    {
        CAudioPluginRegistry::resetForTesting();
        CPreferencesTest::TearDown();
    }

    // A program start: the family registers and discovery runs; the log is returned.
    static std::string startUp()
    {
        // Only the registry is reset. The preferences stay, which is what makes a second call in
        // one test a later start, and so does sFamily(), so a test has to clear mValidated itself
        // between the two.
        CAudioPluginRegistry::resetForTesting();
        CAudioPluginRegistry::registerAudioPluginFamily(kFamily, CString("Test Family"), nullptr, sDiscover);
        // The capture begins after the family is registered, so the text returned holds the
        // discovery's messages only.
        CLogCapture capture;
        CAudioPluginRegistry::discoverPlugins(nullptr);
        // The texts without their time stamps, one per line.
        std::string texts;
        for (const std::string& text : mputest::sMessageTexts(capture.take()))
            texts += text + "\n";
        return texts;
    }

    // Finds a plug-in in the stored preferences, not in the live registry. An empty dictionary
    // comes back both when there isn't exactly one stored family and when the name isn't found.
    static CDictionaryX storedPlugin(const char* name)
    {
        CArrayX families = getAppArrayValue(kSettingsPref);
        if (families.getCount() != 1)
            return CDictionaryX();
        CArrayX plugins = families.getDictionaryAtIndex(0).getArray(CString("pluginArray"));
        for (UInt32 i = 0; i < plugins.getCount(); i++) {
            if (plugins.getDictionaryAtIndex(i).getString(CString("name")) == CString(name))
                return plugins.getDictionaryAtIndex(i);
        }
        return CDictionaryX();
    }

    // Rewrites one stored plug-in dictionary as the preferences hold it.
    static void changeStored(const char* name, const std::function<void(CDictionaryX&)>& change)
    {
        CArrayX families = getAppArrayValue(kSettingsPref);
        CDictionaryX family = families.getDictionaryAtIndex(0);
        CArrayX plugins = family.getArray(CString("pluginArray"));
        // The array is built anew, with the plug-ins that don't match copied over as they are, so
        // the order and the count stay the same.
        CArrayX changed;
        for (UInt32 i = 0; i < plugins.getCount(); i++) {
            CDictionaryX plugin = plugins.getDictionaryAtIndex(i);
            if (plugin.getString(CString("name")) == CString(name))
                change(plugin);
            changed += plugin;
        }
        family.setArray(CString("pluginArray"), changed);
        // Only the first family is written back, which is enough as the tests here store a single
        // one.
        CArrayX newFamilies;
        newFamilies += family;
        setAppArrayValue(kSettingsPref, newFamilies);
    }
};

} // namespace

TEST_F(AudioPluginRegistry, FirstDiscoveryValidatesEverythingLogsAndStores)
{
    std::string log = startUp();
    // The whole log is compared, so the order, the indentation and the sorting are all pinned.
    // "Broken" is validated and then ignored, without a line about presets.
    EXPECT_EQ(log, "CAudioPluginRegistry - Starting up...\n"
                   "\tRedoing validation because the process has been updated\n"
                   "\tTest Family\n"
                   "\t\tInitializing...\n"
                   "\t\tBroken\n"
                   "\t\t\tValidating...\n"
                   "\t\t\tFailed\n"
                   "\t\t\tIgnoring\n"
                   "\t\tPlug 9\n"
                   "\t\t\tValidating...\n"
                   "\t\t\tPassed\n"
                   "\t\t\tLoaded with 0 user presets\n"
                   "\t\tPlug 10\n"
                   "\t\t\tValidating...\n"
                   "\t\t\tPassed\n"
                   "\t\t\tLoaded with 0 user presets\n"
                   "\tCAudioPluginRegistry - Finished starting up\n");
    EXPECT_EQ(CPreferences::getSInt32(kValidationKeyPref), 3);

    CArrayX families = getAppArrayValue(kSettingsPref);
    ASSERT_EQ(families.getCount(), 1u);
    CDictionaryX family = families.getDictionaryAtIndex(0);
    EXPECT_EQ(family.getUInt32(CString("familyType")), UInt32(kFamily));
    // The plug-in that failed is stored with the others; the next start can then leave it out
    // without validating it again.
    ASSERT_EQ(family.getArray(CString("pluginArray")).getCount(), 3u);
    CDictionaryX broken = storedPlugin("Broken");
    // Enabled and usable are separate states: failing validation clears only the second.
    EXPECT_TRUE(broken.getBool(CString("isEnabled")));
    // The default of true is the opposite of what is expected, so a missing key fails the check
    // instead of passing for false.
    EXPECT_FALSE(broken.getBool(CString("isUsable"), true));
    EXPECT_TRUE(broken.getBool(CString("isValidated")));
    EXPECT_TRUE(broken.containsKey(CString("defaultSettings")));
    // No presets, no key.
    EXPECT_FALSE(broken.containsKey(CString("presetArray")));
}

TEST_F(AudioPluginRegistry, LaterStartsRestoreTheStoredStateInsteadOfValidating)
{
    (void)startUp();
    changeStored("Plug 9", [](CDictionaryX& plugin) { plugin.setBool(CString("isEnabled"), false); });
    // A stored plug-in without "isUsable" comes back unusable until validated again.
    changeStored("Plug 10", [](CDictionaryX& plugin) { plugin.removeKey(CString("isUsable")); });
    // The first start recorded three names; without clearing them the check for an empty list
    // below could not hold.
    sFamily().mValidated.clear();

    std::string log = startUp();
    EXPECT_TRUE(sFamily().mValidated.empty());
    EXPECT_EQ(log.find("Redoing validation"), std::string::npos);
    EXPECT_NE(log.find("\t\tLoaded family settings\n"), std::string::npos);
    EXPECT_NE(log.find("\t\tPlug 9\n\t\t\tLoaded settings\n\t\t\tLoaded with 0 user presets\n"), std::string::npos);
    EXPECT_NE(log.find("\t\tPlug 10\n\t\t\tLoaded settings\n\t\t\tIgnoring\n"), std::string::npos);

    // Usable: Plug 9 only; usable and enabled: none.
    EXPECT_EQ(CAudioPluginRegistry::getAudioPluginInfoCount(kFamily), 1u);
    // This count takes only plug-ins that are both usable and enabled, while the one above also
    // takes disabled ones. "Plug 9" is disabled and "Plug 10" unusable, hence 0 against 1.
    EXPECT_EQ(CAudioPluginRegistry::getAudioPluginCount(kFamily), 0u);
    CString name;
    // Starts out as true, so the false expected below has to come from the call.
    bool enabled = true;
    CAudioPluginRegistry::getAudioPluginInfoAtIndex(kFamily, 0, name, enabled);
    EXPECT_EQ(name, CString("Plug 9"));
    EXPECT_FALSE(enabled);
    // Index 1 is past the only usable plug-in. The name must come back empty, not left at the
    // "Plug 9" of the call before.
    CAudioPluginRegistry::getAudioPluginInfoAtIndex(kFamily, 1, name, enabled);
    EXPECT_TRUE(name.isEmpty());

    // A disabled plug-in comes back as a placeholder keeping its type, name and settings.
    CDictionaryX settings;
    settings.setFloat32(CString("masterGain"), 0.5f);
    std::unique_ptr<CAudioPlugin> plugin(
        CAudioPluginRegistry::createAudioPluginInstanceByID(kFamily, CString("Plug 9"), settings));
    ASSERT_NE(dynamic_cast<CNotFoundAudioPlugin*>(plugin.get()), nullptr);
    EXPECT_EQ(plugin->getFamilyType(), kFamily);
    EXPECT_EQ(plugin->getName(), CString("Plug 9"));
    EXPECT_EQ(plugin->getSettings().getFloat32(CString("masterGain")), 0.5f);

    // The index counts the usable plug-ins, disabled ones included; otherwise a disabled plug-in
    // could not be reached to enable it again.
    CAudioPluginRegistry::setAudioPluginInfoAtIndex(kFamily, 0, true);
    EXPECT_EQ(CAudioPluginRegistry::getAudioPluginCount(kFamily), 1u);
    plugin.reset(CAudioPluginRegistry::createAudioPluginInstanceByID(kFamily, CString("Plug 9"), settings));
    EXPECT_EQ(dynamic_cast<CNotFoundAudioPlugin*>(plugin.get()), nullptr);
    // The real instance is asked for its live settings here, which shows that the creation
    // procedure received the dictionary.
    EXPECT_EQ(plugin->retrieveSettings().getFloat32(CString("masterGain")), 0.5f);
}

TEST_F(AudioPluginRegistry, AnAbsentValidationKeyValidatesStoredPluginsAgain)
{
    (void)startUp();
    CPreferences::removeValue(kValidationKeyPref);
    sFamily().mValidated.clear();
    std::string log = startUp();
    EXPECT_NE(log.find("Redoing validation"), std::string::npos);
    // All three are validated again, including "Broken", whose stored failure no longer counts
    // once the key is gone.
    EXPECT_EQ(sFamily().mValidated.size(), 3u);
}

TEST_F(AudioPluginRegistry, CreationByIndexAndByNameAndItsPlaceholders)
{
    (void)startUp();
    // Sorted numerically: Plug 9 before Plug 10; Broken is not usable.
    std::unique_ptr<CAudioPlugin> first(CAudioPluginRegistry::createAudioPluginInstanceByIndex(kFamily, 0));
    EXPECT_EQ(first->getName(), CString("Plug 9"));
    // Nothing has been disabled, so the two plug-ins that passed validation are both counted.
    EXPECT_EQ(CAudioPluginRegistry::getAudioPluginCount(kFamily), 2u);

    struct SCase {
        const char* mWhat;
        OSType mFamily;
        const char* mName;
    };
    // Each case breaks one thing only. "Plug 9" exists in the test family, so in the last row just
    // the family is wrong. Creating from an unknown family gives a placeholder, whereas asking for
    // such a family's count ends the program, as the death test below shows.
    const SCase placeholders[] = {
        {"unknown name", kFamily, "Missing"},
        {"unusable plug-in", kFamily, "Broken"},
        {"unknown family", 'NoFa', "Plug 9"},
    };
    for (const SCase& c : placeholders) {
        SCOPED_TRACE(c.mWhat);
        std::unique_ptr<CAudioPlugin> plugin(
            CAudioPluginRegistry::createAudioPluginInstanceByID(c.mFamily, CString(c.mName), CDictionaryX()));
        ASSERT_NE(dynamic_cast<CNotFoundAudioPlugin*>(plugin.get()), nullptr);
        // The placeholder answers with the type and name that were asked for, even if the registry
        // has never heard of them.
        EXPECT_EQ(plugin->getFamilyType(), c.mFamily);
        EXPECT_EQ(plugin->getName(), CString(c.mName));
    }

    // A creation procedure that fails gives the placeholder too.
    sFamily().mCreateFails = true;
    // The same plug-in was created by index above, so only the failing procedure can lead to the
    // placeholder here.
    std::unique_ptr<CAudioPlugin> failed(
        CAudioPluginRegistry::createAudioPluginInstanceByID(kFamily, CString("Plug 9"), CDictionaryX()));
    EXPECT_NE(dynamic_cast<CNotFoundAudioPlugin*>(failed.get()), nullptr);
    sFamily().mCreateFails = false;

    // The shared default instance stays the registry's.
    CAudioPlugin* shared = CAudioPluginRegistry::getDefaultAudioPluginAtIndex(kFamily, 1);
    EXPECT_EQ(shared->getName(), CString("Plug 10"));
    // A second call answers with the same pointer, so the default instance is not made anew for
    // each request.
    EXPECT_EQ(CAudioPluginRegistry::getDefaultAudioPluginAtIndex(kFamily, 1), shared);
}

TEST_F(AudioPluginRegistry, WithoutAnyFamilyEveryStoredPluginIsAPlaceholder)
{
    // startUp is not called in this test, so after the reset in SetUp no family is registered and
    // no discovery has run.
    EXPECT_EQ(CAudioPluginRegistry::getAudioPluginFamilyCount(), 0u);
    CDictionaryX settings;
    settings.setSInt32(CString("knob"), 7);
    std::unique_ptr<CAudioPlugin> plugin(
        CAudioPluginRegistry::createAudioPluginInstanceByID('AuFX', CString("Reverb"), settings));
    ASSERT_NE(dynamic_cast<CNotFoundAudioPlugin*>(plugin.get()), nullptr);
    // The settings of a plug-in that can't be created survive in its placeholder, even for a key
    // this test made up.
    EXPECT_EQ(plugin->getSettings().getSInt32(CString("knob")), 7);
    std::unique_ptr<CAudioPlugin> byIndex(CAudioPluginRegistry::getDefaultAudioPluginAtIndex('AuFX', 0));
    EXPECT_TRUE(byIndex->getName().isEmpty());
    EXPECT_EQ(CAudioPluginRegistry::getAudioPluginFamilyImageForFamilyType('AuFX'),
              CNotFoundAudioPlugin::getNotFoundImage());

    // Nothing is saved before discovery has run.
    CAudioPluginRegistry::saveAudioPluginFactorySettings();
    // A save at this point would write a registry that knows no plug-ins over the state kept from
    // earlier starts.
    EXPECT_FALSE(CPreferences::hasValue(kSettingsPref));
}

TEST_F(AudioPluginRegistry, RegistryPresetsAreKeptAndStored)
{
    (void)startUp();
    std::unique_ptr<CAudioPlugin> plugin(
        CAudioPluginRegistry::createAudioPluginInstanceByID(kFamily, CString("Plug 9"), CDictionaryX()));
    CDictionaryX settings;
    // 0.125 is a power of two and exact as a float, so it can be compared for equality after being
    // stored and read back.
    settings.setFloat32(CString("masterGain"), 0.125f);
    ASSERT_EQ(plugin->setSettings(settings), kNoError);
    // The preset is made from the plug-in passed in, so the gain has to be set on it beforehand.
    CAudioPluginRegistry::createNewAudioPluginPreset(CPluginPreset::kKindRegistry, *plugin, CString("Quiet"));
    ASSERT_EQ(CAudioPluginRegistry::getAudioPluginPresetCount(kFamily, CString("Plug 9")), 1u);
    // The preset is newer than what the discovery stored. The next startUp resets the registry, so
    // without this save the preset would be lost.
    CAudioPluginRegistry::saveAudioPluginFactorySettings();

    CArrayX presets = storedPlugin("Plug 9").getArray(CString("presetArray"));
    ASSERT_EQ(presets.getCount(), 1u);
    EXPECT_EQ(presets.getDictionaryAtIndex(0).getString(CString("name")), CString("Quiet"));

    std::string log = startUp();
    EXPECT_NE(log.find("\t\tPlug 9\n\t\t\tLoaded settings\n\t\t\tLoaded with 1 user presets\n"), std::string::npos);
    const CPluginPreset* preset = CAudioPluginRegistry::getAudioPluginPresetAtIndex(kFamily, CString("Plug 9"), 0);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->getKind(), UInt32(CPluginPreset::kKindRegistry));
    EXPECT_EQ(preset->getFloat32(CString("masterGain")), 0.125f);
    CAudioPluginRegistry::removeAudioPluginPresetAtIndex(kFamily, CString("Plug 9"), 0);
    // The removal shows in the count at once, without a save or another start.
    EXPECT_EQ(CAudioPluginRegistry::getAudioPluginPresetCount(kFamily, CString("Plug 9")), 0u);
}

TEST_F(AudioPluginRegistry, TheDiscoveryThreadRunsOnceAndEnds)
{
    // The family has to be registered before the thread starts, because its discovery reaches
    // sDiscover through that registration.
    CAudioPluginRegistry::registerAudioPluginFamily(kFamily, CString("Test Family"), nullptr, sDiscover);
    CAudioPluginRegistryFindPluginsThread thread;
    ASSERT_EQ(thread.start(), kNoError);
    EXPECT_TRUE(testwait::waitUntil([] { return CAudioPluginRegistry::isDiscoveryFinished(); }));
    // The discovery reports its end from a thread that still has to return, so the end of the
    // thread is waited for separately. mDiscoveries is a plain int and is read only after that.
    EXPECT_TRUE(testwait::waitUntil([&] { return !thread.isRunning(); }));
    EXPECT_EQ(sFamily().mDiscoveries, 1);
}

// These tests don't use the fixture, so they reset the registry themselves. EXPECT_DEATH runs its
// statement in a child process and matches the text against what that process wrote to its error
// output; the registry of the test process is left as it was.
TEST(AudioPluginRegistryDeathTest, QueriesOfAnUnregisteredFamilyAreProgrammingErrors)
{
    CAudioPluginRegistry::resetForTesting();
    EXPECT_DEATH((void)CAudioPluginRegistry::getAudioPluginCount('NoFa'), "getAudioPluginCount");
    EXPECT_DEATH(CAudioPluginRegistry::registerAudioPluginInfo('NoFa', CString("x"), sValidate, sCreate), "nil!");
    // No family is registered, so even index 0 is out of range.
    EXPECT_DEATH((void)CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(0), "ASRT");
}
