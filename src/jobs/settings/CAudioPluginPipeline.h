// The ordered audio plug-ins of a processing run. The pipeline owns its plug-ins. Stored entries name a
// plug-in by family and name with its settings; whatever the plug-in registry can't create comes back as
// its placeholder with the stored settings, so that a pipeline read on a machine without the plug-in is
// written back unchanged.
#pragma once

#include "framework/CDictionaryX.h"
#include "processing/plugins/CAudioPlugin.h"
#include "toolbox/CArray.h"

class CAudioPluginPipeline
{
public:
    CAudioPluginPipeline() = default;
    // The entries of the array under "audioPipeline", in order.
    explicit CAudioPluginPipeline(const CDictionaryX& dictionary);
    // Clones of the other's plug-ins.
    CAudioPluginPipeline(const CAudioPluginPipeline& other);
    CAudioPluginPipeline& operator=(const CAudioPluginPipeline& other);

    // {"audioPipeline": [{"familyType", "pluginName", "pluginSettings"}, ...]}; the empty dictionary for
    // an empty pipeline.
    CDictionaryX writeToDictionary() const;

    // The same plug-ins in the same order, by family type and name; settings are not compared.
    bool operator==(const CAudioPluginPipeline& other) const;
    bool operator!=(const CAudioPluginPipeline& other) const { return !(*this == other); }

    UInt32 getCount() const { return mArray.getCount(); }
    CAudioPlugin& getAt(UInt32 index) const { return mArray[index]; }
    // The plug-ins in order, as the chain builder takes them; the pipeline still owns them.
    TPtrArray<CAudioPlugin*> getPlugins() const
    {
        TPtrArray<CAudioPlugin*> plugins;
        for (UInt32 i = 0; i < getCount(); i++)
            plugins.add(&getAt(i));
        return plugins;
    }
    // Takes ownership.
    void add(CAudioPlugin* plugin) { mArray.add(plugin); }
    // Deletes them.
    void removeAll() { mArray.removeAll(); }

    TIArray<CAudioPlugin> mArray;
};
