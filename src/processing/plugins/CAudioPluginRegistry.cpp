/*
 * Keeps the families and their plug-ins in one process-wide object that the static methods share.
 * Families are registered first; discoverPlugins then has each family append its plug-ins, sorts
 * them, lays the stored state over them, validates those that need it, publishes the finished flag
 * and saves. Afterwards the lookups walk the same lists by position or by name, and creation goes
 * through the procedure each plug-in was registered with, falling back to a placeholder. Positions
 * count only the plug-ins that pass a filter, so they are meaningful only together with the count
 * that uses the same filter.
 */
#include "processing/plugins/CAudioPluginRegistry.h"

#include "framework/AppPreferences.h"
#include "framework/CArrayX.h"
#include "processing/plugins/CNotFoundAudioPlugin.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// The default 0 differs from kValidationKey (3), so a first run, with nothing stored, validates
// every plug-in.
const SUInt32Pref kValidationKeyPref = {{"audioPluginFactoryValidationKey"}, 0};
const SPref kSettingsPref = {"audioPluginFactorySettings64"};

// The stored layout is an array of family dictionaries, each with its type and a plug-in array,
// whose dictionaries use the keys from "name" on. sStore and sRestore must agree on them, and a
// changed spelling orphans what is already stored.
const CString kFamilyTypeKey("familyType");
const CString kPluginArrayKey("pluginArray");
const CString kNameKey("name");
const CString kIsEnabledKey("isEnabled");
const CString kIsUsableKey("isUsable");
const CString kIsValidatedKey("isValidated");
const CString kDefaultSettingsKey("defaultSettings");
const CString kPresetArrayKey("presetArray");

// Names are looked up, and families sorted, non-literally and localized; plug-ins are sorted also case
// insensitively and numerically.
constexpr UInt32 kLookUpFlags = CString::kCompareFlagsDefault;
constexpr UInt32 kPluginSortFlags = CString::kCompareFlagsSortDefault;

// One plug-in: its procedures from registration, and the state that sRestore and sStore exchange
// with the preferences. The flags' initial values are what a plug-in with no stored state starts
// from.
struct CAudioPluginInfo
{
    bool mIsEnabled = true;
    bool mIsUsable = true;
    // Says that the validation procedure has run, not that the plug-in passed; the outcome is in
    // mIsUsable. A plug-in that failed is therefore not tried again until the validation key
    // changes.
    bool mIsValidated = false;
    // The shared instance, made on the first request by getDefaultAudioPluginAtIndex. While it
    // exists its settings take precedence over mDefaultSettings when the state is stored.
    std::unique_ptr<CAudioPlugin> mDefaultPlugin;
    CAudioPluginRegistry::CreateProc mCreateProc = nullptr;
    CAudioPluginRegistry::ValidateProc mValidateProc = nullptr;
    // Given to mCreateProc when the caller brings no settings of its own. Changes made in
    // mDefaultPlugin arrive here only when sStore runs.
    CDictionaryX mDefaultSettings;
    CString mName;
    // Held by pointer, so a preset handed out by getAudioPluginPresetAtIndex keeps its address
    // when the vector grows, and lives until it is removed or the presets are restored.
    std::vector<std::unique_ptr<CPluginPreset>> mUserPresets;
};

// One family and its plug-ins; mPluginInfos stays empty until the discovery procedure registers
// into it.
struct CAudioPluginFamilyInfo
{
    OSType mFamilyType = 0;
    CString mName;
    // Borrowed: the registry hands it out but never frees it, so the image has to outlive the
    // family.
    const CImageX* mImage = nullptr;
    std::vector<std::unique_ptr<CAudioPluginInfo>> mPluginInfos;
    CAudioPluginRegistry::DiscoveryProc mDiscoveryProc = nullptr;
};

struct SRegistry
{
    // Made by the first registration; freed only at exit.
    std::unique_ptr<std::vector<std::unique_ptr<CAudioPluginFamilyInfo>>> mFamilies;
    // Set by the discovery thread once the families are filled in, and read by the main thread: the release
    // and acquire let whoever sees it set also see every family and plug-in discovery wrote.
    std::atomic<bool> mDiscoveryFinished = false;
};

SRegistry& sRegistry()
{
    // A local static is built on first use, so a family can register even from another file's
    // static initializer, whatever order those run in.
    static SRegistry sTheRegistry;
    return sTheRegistry;
}

// Returns the first match in list order, or null both when the type is unknown and when nothing
// has registered yet. It doesn't assert, which suits callers for whom an unknown family is an
// ordinary case.
CAudioPluginFamilyInfo* sFindFamily(OSType familyType)
{
    SRegistry& registry = sRegistry();
    if (!registry.mFamilies)
        return nullptr;
    for (auto& family : *registry.mFamilies) {
        if (family->mFamilyType == familyType)
            return family.get();
    }
    return nullptr;
}

// A query of a family that is not registered is a programming error; the query then answers nothing.
CAudioPluginFamilyInfo* sGetFamily(OSType familyType, const char* function)
{
    CAudioPluginFamilyInfo* family = sFindFamily(familyType);
    (void)AssertFailIfNilNamed(family, function);
    // The null is still returned after the assertion, so every caller has to test for it.
    return family;
}

CAudioPluginInfo* sFindPlugin(CAudioPluginFamilyInfo& family, const CString& name)
{
    for (auto& info : family.mPluginInfos) {
        if (info->mName.equals(name, kLookUpFlags))
            return info.get();
    }
    return nullptr;
}

// The n-th plug-in passing the test, or null.
template <typename TTest> CAudioPluginInfo* sNthPlugin(CAudioPluginFamilyInfo& family, UInt32 index, TTest test)
{
    // Counts only the plug-ins that pass. With A usable, B unusable and C usable, index 1 under
    // sIsUsable is C; if A is also disabled, C is index 0 under sIsUsableAndEnabled. An index from
    // one filter must not be used with the other.
    UInt32 seen = 0;
    for (auto& info : family.mPluginInfos) {
        if (!test(*info))
            continue;
        if (seen == index)
            return info.get();
        seen++;
    }
    return nullptr;
}

bool sIsUsable(const CAudioPluginInfo& info)
{
    return info.mIsUsable;
}

bool sIsUsableAndEnabled(const CAudioPluginInfo& info)
{
    return info.mIsUsable && info.mIsEnabled;
}

void sProgress(CThreadX* thread, const CString& status, Float32 fraction)
{
    // discoverPlugins may run without a thread, and then there is nobody to tell.
    if (thread != nullptr)
        thread->postProgress(status, fraction);
}

// The stored state of one plug-in.
void sRestore(CAudioPluginInfo& info, const CDictionaryX& stored)
{
    // A missing "isEnabled" reads as true, but a missing "isUsable" or "isValidated" reads as
    // false, so an entry without a validation mark is validated again in discoverPlugins, which
    // also settles mIsUsable.
    info.mIsEnabled = stored.getBool(kIsEnabledKey, true);
    info.mIsUsable = stored.getBool(kIsUsableKey, false);
    info.mIsValidated = stored.getBool(kIsValidatedKey, false);
    info.mDefaultSettings = stored.getDictionary(kDefaultSettingsKey);
    // Cleared before the early return, so that an entry without a preset array leaves no presets
    // behind and restoring twice doesn't double them.
    info.mUserPresets.clear();
    if (stored.getValueType(kPresetArrayKey) != kDictionaryValueTypeArray)
        return;
    CArrayX presets = stored.getArray(kPresetArrayKey);
    for (UInt32 i = 0; i < presets.getCount(); i++) {
        // Elements of another type are skipped, so later presets move up: an array of dictionary,
        // number, dictionary gives two presets, at 0 and 1.
        if (presets.getValueTypeAtIndex(i) == kDictionaryValueTypeDictionary)
            info.mUserPresets.push_back(
                std::make_unique<CPluginPreset>(CPluginPreset::kKindRegistry, presets.getDictionaryAtIndex(i)));
    }
}

CDictionaryX sStore(CAudioPluginInfo& info)
{
    // The live instance may have been edited since it was made. Its settings are copied into the
    // info as well as the result, so instances created later start from them too.
    if (info.mDefaultPlugin)
        info.mDefaultSettings = info.mDefaultPlugin->getSettings();
    CDictionaryX stored;
    stored.setString(kNameKey, info.mName);
    stored.setBool(kIsEnabledKey, info.mIsEnabled);
    stored.setBool(kIsUsableKey, info.mIsUsable);
    stored.setBool(kIsValidatedKey, info.mIsValidated);
    stored.setDictionary(kDefaultSettingsKey, info.mDefaultSettings);
    // The key is left out when there are no presets; sRestore reads its absence as an empty list.
    if (!info.mUserPresets.empty()) {
        CArrayX presets;
        for (auto& preset : info.mUserPresets)
            presets += preset->toDictionary();
        stored.setArray(kPresetArrayKey, presets);
    }
    return stored;
}

// The first stored dictionary of the array whose key holds the value.
template <typename TMatches> CDictionaryX sFirstStored(const CArrayX& array, TMatches matches)
{
    for (UInt32 i = 0; i < array.getCount(); i++) {
        if (array.getValueTypeAtIndex(i) != kDictionaryValueTypeDictionary)
            continue;
        CDictionaryX dictionary = array.getDictionaryAtIndex(i);
        if (matches(dictionary))
            return dictionary;
    }
    // An empty dictionary stands for "not found"; callers tell it apart by its count or by the
    // type of the value they look up.
    return CDictionaryX();
}

} // namespace

//----------------------------------------------------------------------------------------------------------------------
// Registration

void CAudioPluginRegistry::registerAudioPluginFamily(OSType familyType, const CString& name, const CImageX* image,
                                                     DiscoveryProc discoveryProc)
{
    // discoverPlugins calls the procedure without a test, so a null one is kept out of the list
    // here.
    if (AssertFailIfNil(discoveryProc))
        return;
    SRegistry& registry = sRegistry();
    if (!registry.mFamilies)
        registry.mFamilies = std::make_unique<std::vector<std::unique_ptr<CAudioPluginFamilyInfo>>>();
    auto family = std::make_unique<CAudioPluginFamilyInfo>();
    family->mFamilyType = familyType;
    family->mName = name;
    family->mImage = image;
    family->mDiscoveryProc = discoveryProc;
    // Appended in order of registration; discoverPlugins sorts the list by name later, so a
    // family's index isn't settled before that.
    registry.mFamilies->push_back(std::move(family));
}

void CAudioPluginRegistry::registerAudioPluginInfo(OSType familyType, const CString& name, ValidateProc validateProc,
                                                   CreateProc createProc)
{
    if (AssertFailIfNil(validateProc) || AssertFailIfNil(createProc))
        return;
    // The family must already be in the list, which holds when this is called from that family's
    // discovery procedure.
    CAudioPluginFamilyInfo* family = sFindFamily(familyType);
    if (AssertFailIfNil(family))
        return;
    auto info = std::make_unique<CAudioPluginInfo>();
    info->mName = name;
    info->mValidateProc = validateProc;
    info->mCreateProc = createProc;
    // Sorting, restoring and validating happen once the discovery procedure has returned. A
    // plug-in registered after discovery would stay at the end of the list and count as usable
    // without having been validated.
    family->mPluginInfos.push_back(std::move(info));
}

//----------------------------------------------------------------------------------------------------------------------
// Families

UInt32 CAudioPluginRegistry::getAudioPluginFamilyCount()
{
    SRegistry& registry = sRegistry();
    return registry.mFamilies ? UInt32(registry.mFamilies->size()) : 0;
}

OSType CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(UInt32 index)
{
    // The count is 0 while mFamilies is null, so this test also guards the dereference below.
    if (AssertFailIf(index >= getAudioPluginFamilyCount()))
        return 0;
    return (*sRegistry().mFamilies)[index]->mFamilyType;
}

CString CAudioPluginRegistry::getAudioPluginFamilyNameAtIndex(UInt32 index)
{
    if (AssertFailIf(index >= getAudioPluginFamilyCount()))
        return CString::mEmpty;
    return (*sRegistry().mFamilies)[index]->mName;
}

const CImageX* CAudioPluginRegistry::getAudioPluginFamilyImageAtIndex(UInt32 index)
{
    if (AssertFailIf(index >= getAudioPluginFamilyCount()))
        return nullptr;
    return (*sRegistry().mFamilies)[index]->mImage;
}

const CImageX* CAudioPluginRegistry::getAudioPluginFamilyImageForFamilyType(OSType familyType)
{
    // An unknown type is expected here, so this uses sFindFamily, which doesn't assert, and
    // answers with the placeholder's image.
    CAudioPluginFamilyInfo* family = sFindFamily(familyType);
    return (family != nullptr) ? family->mImage : CNotFoundAudioPlugin::getNotFoundImage();
}

//----------------------------------------------------------------------------------------------------------------------
// Plug-in infos

UInt32 CAudioPluginRegistry::getAudioPluginInfoCount(OSType familyType)
{
    // Disabled plug-ins are counted too. This is the bound for the index of
    // getAudioPluginInfoAtIndex and setAudioPluginInfoAtIndex, which use the same filter.
    CAudioPluginFamilyInfo* family = sGetFamily(familyType, "getAudioPluginInfoCount");
    if (family == nullptr)
        return 0;
    return UInt32(std::count_if(family->mPluginInfos.begin(), family->mPluginInfos.end(),
                                [](const auto& info) { return sIsUsable(*info); }));
}

void CAudioPluginRegistry::getAudioPluginInfoAtIndex(OSType familyType, UInt32 index, CString& name, bool& enabled)
{
    // Set before anything can fail, so the caller gets defined values on every path.
    name = CString::mEmpty;
    enabled = false;
    CAudioPluginFamilyInfo* family = sGetFamily(familyType, "getAudioPluginInfoAtIndex");
    CAudioPluginInfo* info = (family != nullptr) ? sNthPlugin(*family, index, sIsUsable) : nullptr;
    if (info == nullptr)
        return;
    name = info->mName;
    enabled = info->mIsEnabled;
}

void CAudioPluginRegistry::setAudioPluginInfoAtIndex(OSType familyType, UInt32 index, bool enabled)
{
    CAudioPluginFamilyInfo* family = sGetFamily(familyType, "setAudioPluginInfoAtIndex");
    CAudioPluginInfo* info = (family != nullptr) ? sNthPlugin(*family, index, sIsUsable) : nullptr;
    // The index stays valid for further calls, as its filter ignores this flag, but the positions
    // used by the creation methods shift. The change is only in memory until
    // saveAudioPluginFactorySettings runs.
    if (info != nullptr)
        info->mIsEnabled = enabled;
}

UInt32 CAudioPluginRegistry::getAudioPluginCount(OSType familyType)
{
    // The bound for the index of getDefaultAudioPluginAtIndex and
    // createAudioPluginInstanceByIndex, which skip disabled plug-ins as well.
    CAudioPluginFamilyInfo* family = sGetFamily(familyType, "getAudioPluginCount");
    if (family == nullptr)
        return 0;
    return UInt32(std::count_if(family->mPluginInfos.begin(), family->mPluginInfos.end(),
                                [](const auto& info) { return sIsUsableAndEnabled(*info); }));
}

//----------------------------------------------------------------------------------------------------------------------
// Presets

namespace {

// Null has two causes: an unregistered family, which asserts under the calling function's name,
// and an unknown plug-in name, which is silent.
CAudioPluginInfo* sGetPlugin(OSType familyType, const CString& name, const char* function)
{
    CAudioPluginFamilyInfo* family = sGetFamily(familyType, function);
    return (family != nullptr) ? sFindPlugin(*family, name) : nullptr;
}

} // namespace

UInt32 CAudioPluginRegistry::getAudioPluginPresetCount(OSType familyType, const CString& name)
{
    CAudioPluginInfo* info = sGetPlugin(familyType, name, "getAudioPluginPresetCount");
    return (info != nullptr) ? UInt32(info->mUserPresets.size()) : 0;
}

const CPluginPreset* CAudioPluginRegistry::getAudioPluginPresetAtIndex(OSType familyType, const CString& name,
                                                                       UInt32 index)
{
    CAudioPluginInfo* info = sGetPlugin(familyType, name, "getAudioPluginPresetAtIndex");
    // The null test must come first, since the index test reads the presets through info.
    if ((info == nullptr) || AssertFailIf(index >= info->mUserPresets.size()))
        return nullptr;
    return info->mUserPresets[index].get();
}

void CAudioPluginRegistry::removeAudioPluginPresetAtIndex(OSType familyType, const CString& name, UInt32 index)
{
    CAudioPluginInfo* info = sGetPlugin(familyType, name, "removeAudioPluginPresetAtIndex");
    if ((info == nullptr) || AssertFailIf(index >= info->mUserPresets.size()))
        return;
    // Frees the preset, so pointers to it from getAudioPluginPresetAtIndex end here, and later
    // ones move down: of three presets, removing index 1 makes the former index 2 the new index 1.
    info->mUserPresets.erase(info->mUserPresets.begin() + index);
}

void CAudioPluginRegistry::createNewAudioPluginPreset(UInt32 kind, CAudioPlugin& plugin, const CString& presetName)
{
    CDictionaryX stored;
    stored.setDictionary(CPluginPreset::mSettingsKey, plugin.getSettings());
    stored.setString(CPluginPreset::mNameKey, presetName);
    auto preset = std::make_unique<CPluginPreset>(kind, stored);
    // For these kinds the preset object is only a carrier, freed on return. A failed save is
    // logged and not reported to the caller.
    if (kind != CPluginPreset::kKindRegistry) {
        ResultCode result = plugin.savePreset(*preset);
        if (result != kNoError)
            LogErrorCode(result, CString("saving the preset ") + presetName);
        return;
    }
    // The plug-in is found by the family type and name it reports itself. If no such plug-in is
    // registered, the new preset is dropped; names already in use are not checked for.
    CAudioPluginInfo* info = sGetPlugin(plugin.getFamilyType(), plugin.getName(), "createNewAudioPluginPreset");
    if (info != nullptr)
        info->mUserPresets.push_back(std::move(preset));
}

//----------------------------------------------------------------------------------------------------------------------
// Creation

CAudioPlugin* CAudioPluginRegistry::getDefaultAudioPluginAtIndex(OSType familyType, UInt32 index)
{
    CAudioPluginFamilyInfo* family = sFindFamily(familyType);
    CAudioPluginInfo* info = (family != nullptr) ? sNthPlugin(*family, index, sIsUsableAndEnabled) : nullptr;
    if (info == nullptr)
        return new CNotFoundAudioPlugin(familyType, CString::mEmpty);
    // Made once and then shared by later calls. If mCreateProc returns null nothing is kept, so
    // the next call tries again.
    if (!info->mDefaultPlugin)
        info->mDefaultPlugin.reset(info->mCreateProc(info->mName, info->mDefaultSettings));
    if (!info->mDefaultPlugin)
        return new CNotFoundAudioPlugin(familyType, info->mName);
    return info->mDefaultPlugin.get();
}

CAudioPlugin* CAudioPluginRegistry::createAudioPluginInstanceByIndex(OSType familyType, UInt32 index)
{
    CAudioPluginFamilyInfo* family = sFindFamily(familyType);
    CAudioPluginInfo* info = (family != nullptr) ? sNthPlugin(*family, index, sIsUsableAndEnabled) : nullptr;
    if (info == nullptr)
        return new CNotFoundAudioPlugin(familyType, CString::mEmpty);
    // A fresh instance each time, from the settings last restored or stored; unsaved edits in the
    // shared default instance don't show up in it.
    CAudioPlugin* plugin = info->mCreateProc(info->mName, info->mDefaultSettings);
    return (plugin != nullptr) ? plugin : new CNotFoundAudioPlugin(familyType, info->mName);
}

CAudioPlugin* CAudioPluginRegistry::createAudioPluginInstanceByID(OSType familyType, const CString& name,
                                                                  const CDictionaryX& settings)
{
    CAudioPluginFamilyInfo* family = sFindFamily(familyType);
    CAudioPluginInfo* info = (family != nullptr) ? sFindPlugin(*family, name) : nullptr;
    // The lookup by name also finds disabled and unusable plug-ins, so the filter that the index
    // methods get from sNthPlugin has to be applied here.
    if ((info != nullptr) && sIsUsableAndEnabled(*info)) {
        CAudioPlugin* plugin =
            info->mCreateProc(name, (settings.getCount() == 0) ? info->mDefaultSettings : settings);
        if (plugin != nullptr)
            return plugin;
    }
    // The placeholder keeps what was stored, so that saving the pipeline writes it back unchanged.
    return new CNotFoundAudioPlugin(familyType, name, settings);
}

//----------------------------------------------------------------------------------------------------------------------
// Persistence and discovery

void CAudioPluginRegistry::saveAudioPluginFactorySettings()
{
    SRegistry& registry = sRegistry();
    // Before discovery the infos hold no restored state, and saving them would overwrite the
    // user's stored settings with defaults.
    if (!registry.mDiscoveryFinished.load(std::memory_order_acquire))
        return;
    CArrayX families;
    if (registry.mFamilies) {
        for (auto& family : *registry.mFamilies) {
            CArrayX plugins;
            // Unusable plug-ins are stored as well, so that their failed validation is remembered
            // and not repeated at the next start.
            for (auto& info : family->mPluginInfos)
                plugins += sStore(*info);
            CDictionaryX stored;
            stored.setUInt32(kFamilyTypeKey, family->mFamilyType);
            stored.setArray(kPluginArrayKey, plugins);
            families += stored;
        }
    }
    setAppArrayValue(kSettingsPref, families);
}

void CAudioPluginRegistry::discoverPlugins(CThreadX* progressThread)
{
    // Meant to run once: nothing here clears the plug-in lists, so a second run would let the
    // discovery procedures append to them again.
    SRegistry& registry = sRegistry();
    logMessage(CString("CAudioPluginRegistry - Starting up..."));
    if (registry.mFamilies) {
        // Read before the new key is written below, because the plug-in loop still compares the
        // old value.
        SInt32 storedKey = CPreferences::getSInt32(kValidationKeyPref);
        if (storedKey != kValidationKey)
            logMessage(CString("\tRedoing validation because the process has been updated"));
        CPreferences::set(kValidationKeyPref, kValidationKey);

        sProgress(progressThread, CString("Loading Plugin settings..."), 0.0f);
        CArrayX storedFamilies = getAppArrayValue(kSettingsPref);
        auto& families = *registry.mFamilies;
        // Fixes the order that family indexes refer to; families whose names compare equal keep
        // their order of registration.
        std::stable_sort(families.begin(), families.end(), [](const auto& a, const auto& b) {
            return a->mName.compareTo(b->mName, kLookUpFlags) < 0;
        });
        // The first tenth of the progress is for loading settings and the rest is shared equally.
        // With three families the step is 0.3, so the second (i = 1) starts at 0.4. The max avoids
        // a division by zero.
        Float32 familyStep = 0.9f / Float32(std::max<size_t>(families.size(), 1));

        for (size_t i = 0; i < families.size(); i++) {
            CAudioPluginFamilyInfo& family = *families[i];
            Float32 familyFraction = Float32(i) * familyStep + 0.1f;
            logMessage(CString("\t") + family.mName);
            sProgress(progressThread, CString("Finding ") + family.mName + CString(" plugins..."), familyFraction);
            logMessage(CString("\t\tInitializing..."));
            // Fills family.mPluginInfos through registerAudioPluginInfo, so it must come before
            // the sort and the loop over the plug-ins.
            family.mDiscoveryProc();

            CDictionaryX storedFamily = sFirstStored(storedFamilies, [&](const CDictionaryX& d) {
                return d.getUInt32(kFamilyTypeKey, 0) == family.mFamilyType;
            });
            // A family with nothing stored gives an empty dictionary here, and so an empty array;
            // its plug-ins then keep their initial state.
            CArrayX storedPlugins = (storedFamily.getValueType(kPluginArrayKey) == kDictionaryValueTypeArray)
                                        ? storedFamily.getArray(kPluginArrayKey)
                                        : CArrayX();
            if (storedPlugins.getCount() > 0)
                logMessage(CString("\t\tLoaded family settings"));

            // The numeric comparison puts "Delay 2" before "Delay 10". Only the pointers move, so
            // the infos keep their addresses.
            std::stable_sort(family.mPluginInfos.begin(), family.mPluginInfos.end(),
                             [](const auto& a, const auto& b) {
                                 return a->mName.compareTo(b->mName, kPluginSortFlags) < 0;
                             });
            sProgress(progressThread, CString("Loading ") + family.mName + CString(" plugins settings..."),
                      familyFraction);
            // Divides the family's share among its plug-ins: with a family step of 0.3 and six
            // plug-ins each gets 0.05, so the third (j = 2) of a family starting at 0.4 reports
            // 0.5.
            Float32 pluginStep = familyStep / Float32(std::max<size_t>(family.mPluginInfos.size(), 1));

            for (size_t j = 0; j < family.mPluginInfos.size(); j++) {
                CAudioPluginInfo& info = *family.mPluginInfos[j];
                logMessage(CString("\t\t") + info.mName);
                CDictionaryX storedPlugin = sFirstStored(storedPlugins, [&](const CDictionaryX& d) {
                    return d.getString(kNameKey) == info.mName;
                });
                if (storedPlugin.getCount() > 0) {
                    sRestore(info, storedPlugin);
                    logMessage(CString("\t\t\tLoaded settings"));
                }
                // Has to follow sRestore, which would otherwise bring the old mark back. Only the
                // mark is dropped: the enabled flag, default settings and presets survive a new
                // key.
                if (storedKey != kValidationKey)
                    info.mIsValidated = false;
                if (!info.mIsValidated) {
                    sProgress(progressThread,
                              CString("Validating ") + family.mName + CString(" plugin: ") + info.mName,
                              Float32(j) * pluginStep + familyFraction);
                    logMessage(CString("\t\t\tValidating..."));
                    // Overrides the restored value in both directions, so a plug-in that failed
                    // under an old key can become usable again.
                    info.mIsUsable = info.mValidateProc(info.mName);
                    info.mIsValidated = true;
                    logMessage(CString(info.mIsUsable ? "\t\t\tPassed" : "\t\t\tFailed"));
                }
                if (info.mIsUsable)
                    logMessage(CString("\t\t\tLoaded with ") + CString(UInt32(info.mUserPresets.size())) +
                               CString(" user presets"));
                else
                    logMessage(CString("\t\t\tIgnoring"));
            }
        }
    }
    // Comes after the last change to the lists, which it publishes, and before the save, which
    // does nothing while the flag is unset. It is set even when no family has registered.
    registry.mDiscoveryFinished.store(true, std::memory_order_release);
    saveAudioPluginFactorySettings();
    logMessage(CString("\tCAudioPluginRegistry - Finished starting up"));
}

bool CAudioPluginRegistry::isDiscoveryFinished()
{
    // True means that the caller also sees the finished lists, through the acquire that pairs with
    // the store in discoverPlugins.
    return sRegistry().mDiscoveryFinished.load(std::memory_order_acquire);
}

void CAudioPluginRegistry::resetForTesting()
{
    SRegistry& registry = sRegistry();
    // Frees the infos with their shared instances and presets, so pointers obtained from the
    // registry before this are no longer valid.
    registry.mFamilies.reset();
    registry.mDiscoveryFinished.store(false, std::memory_order_release);
}

//----------------------------------------------------------------------------------------------------------------------
// The discovery thread

CAudioPluginRegistryFindPluginsThread::CAudioPluginRegistryFindPluginsThread(UInt32 flags, CEventHandler* eventHandler)
    : CThreadX(CString("Audio Plugin Registry Find Plugins"), flags, eventHandler)
{
}

CAudioPluginRegistryFindPluginsThread::~CAudioPluginRegistryFindPluginsThread()
{
    // Called here, while this class is still whole: once the base destructor runs, a virtual call
    // no longer reaches this doWork.
    stop();
}

void CAudioPluginRegistryFindPluginsThread::doWork()
{
    // Passes itself as the progress thread, so that sProgress posts through it.
    CAudioPluginRegistry::discoverPlugins(this);
    // A co-operative job would be called again on the next pass: discovery runs once.
    if ((getFlags() & kFlagsCooperative) != 0)
        stop();
}
