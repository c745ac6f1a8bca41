// The program-wide list of audio plug-in families and their plug-ins. A family registers itself with a
// discovery procedure that registers one info per plug-in it finds; the discovery thread runs every
// family's discovery once, restores each plug-in's stored state from the preferences, validates what
// needs it and saves the state back. Plug-ins are then created by family and index or by family and name;
// whatever can't be created comes back as a CNotFoundAudioPlugin, so that stored pipelines survive.
//
// No lock: families register before discovery starts, and queries and creation come after it has ended.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CThreadX.h"
#include "processing/plugins/CAudioPlugin.h"

class CImageX;

class CAudioPluginRegistry
{
public:
    using DiscoveryProc = void (*)();
    using ValidateProc = bool (*)(const CString& name);
    // Null when the plug-in can't be made.
    using CreateProc = CAudioPlugin* (*)(const CString& name, const CDictionaryX& settings);

    // The value of "audioPluginFactoryValidationKey" this program writes; any other stored value has
    // every plug-in validated again.
    static constexpr SInt32 kValidationKey = 3;

    // A null procedure is a precondition failure.
    static void registerAudioPluginFamily(OSType familyType, const CString& name, const CImageX* image,
                                          DiscoveryProc discoveryProc);
    // Null procedures or an unknown family are precondition failures.
    static void registerAudioPluginInfo(OSType familyType, const CString& name, ValidateProc validateProc,
                                        CreateProc createProc);

    static UInt32 getAudioPluginFamilyCount();
    static OSType getAudioPluginFamilyTypeAtIndex(UInt32 index);
    static CString getAudioPluginFamilyNameAtIndex(UInt32 index);
    static const CImageX* getAudioPluginFamilyImageAtIndex(UInt32 index);
    // The placeholder's picture for a family that is not registered.
    static const CImageX* getAudioPluginFamilyImageForFamilyType(OSType familyType);

    // The queries below take a registered family (a precondition) and count only usable plug-ins.
    static UInt32 getAudioPluginInfoCount(OSType familyType);
    // The n-th usable plug-in's name and enabled flag; an empty name and false when there is none.
    static void getAudioPluginInfoAtIndex(OSType familyType, UInt32 index, CString& name, bool& enabled);
    static void setAudioPluginInfoAtIndex(OSType familyType, UInt32 index, bool enabled);
    // Usable and enabled.
    static UInt32 getAudioPluginCount(OSType familyType);

    // The registry's user presets of a plug-in (the plug-in named within its family).
    static UInt32 getAudioPluginPresetCount(OSType familyType, const CString& name);
    static const CPluginPreset* getAudioPluginPresetAtIndex(OSType familyType, const CString& name, UInt32 index);
    static void removeAudioPluginPresetAtIndex(OSType familyType, const CString& name, UInt32 index);
    // Kind 1: a preset of the plug-in's current settings joins the registry's presets of the plug-in;
    // any other kind is handed to the plug-in's savePreset and not kept.
    static void createNewAudioPluginPreset(UInt32 kind, CAudioPlugin& plugin, const CString& presetName);

    // The n-th usable and enabled plug-in's shared instance, kept by the registry; a placeholder (owned by
    // the caller) when the family is unknown or has no such plug-in.
    static CAudioPlugin* getDefaultAudioPluginAtIndex(OSType familyType, UInt32 index);
    // New instances, owned by the caller.
    static CAudioPlugin* createAudioPluginInstanceByIndex(OSType familyType, UInt32 index);
    // Empty settings take the plug-in's default settings. A family or plug-in that is unknown, disabled
    // or unusable, or a plug-in that can't be made, gives a placeholder keeping the type, the name and
    // the settings.
    static CAudioPlugin* createAudioPluginInstanceByID(OSType familyType, const CString& name,
                                                       const CDictionaryX& settings);

    // Writes "audioPluginFactorySettings64"; nothing until discovery has finished once.
    static void saveAudioPluginFactorySettings();

    // What the discovery thread does; progress goes to the thread when one is given.
    static void discoverPlugins(CThreadX* progressThread);
    static bool isDiscoveryFinished();

    // Forgets every family and the finished discovery.
    static void resetForTesting();
};

// Runs the discovery once. Nothing in the program starts it (no family registers); its creator chooses
// the run mode and the handler of its progress.
class CAudioPluginRegistryFindPluginsThread : public CThreadX
{
public:
    explicit CAudioPluginRegistryFindPluginsThread(UInt32 flags = kFlagsNone, CEventHandler* eventHandler = nullptr);
    ~CAudioPluginRegistryFindPluginsThread() override;

    void doWork() override;
};
