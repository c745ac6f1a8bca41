// The plug-ins of a process settings' pipeline as units in front of a chain's head.
#include "processing/chain/CProcessingServices.h"

#include "processing/plugins/CPluginAudioMPU.h"

ResultCode CProcessingServices::insertAudioPluginMPUs(const TPtrArray<CAudioPlugin*>& plugins,
                                                      CMPU* destination, UInt32 destinationTrack, UInt8 bits,
                                                      Float32 defaultRate, Float32 sourceRate,
                                                      Float32 destinationRate, UInt16 channelMap, CMPU** head,
                                                      UInt32* headTrack)
{
    // Built from the sink backwards: the last plug-in of the list goes next to the destination, so the
    // audio passes the plug-ins in the list's order.
    for (UInt32 i = plugins.getCount(); i > 0; i--) {
        CAudioPlugin* plugin = plugins[i - 1];
        if ((plugin == nullptr) || !plugin->isUsable())
            continue;
        auto* unit = new CPluginAudioMPU(plugin);
        ResultCode result = connectAudioMPUs(unit, 0, destination, destinationTrack, bits, channelMap,
                                             defaultRate, sourceRate, destinationRate);
        if (result != kNoError) {
            delete unit;
            return result;
        }
        destination = unit;
        destinationTrack = 0;
        // Past the first plug-in the chain runs at the rate the default gives.
        destinationRate = defaultRate;
    }
    if (head != nullptr)
        *head = destination;
    if (headTrack != nullptr)
        *headTrack = destinationTrack;
    return kNoError;
}
