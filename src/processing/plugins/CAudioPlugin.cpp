/*
 * Chooses between bypassing a plug-in and running it, and refuses to edit one that can't be used.
 */
#include "processing/plugins/CAudioPlugin.h"

ResultCode CAudioPlugin::processAudio(const CAudioTrackMediaInfo& inFormat, const CAudioTrackMediaInfo& outFormat,
                                      CAudioDataArray* buffers, const SAudioReadPosition& request,
                                      STimeInfoAndCount* result, PullProc pullProc, void* pullArgument)
{
    // Only the value 1 bypasses; a flag of 2, say, still processes the audio.
    if (mBypass == 1)
        return pullProc(pullArgument, buffers, request, result);
    return readAndProcessAudioData(inFormat, outFormat, buffers, request, result, pullProc, pullArgument);
}

ResultCode CAudioPlugin::beginEdit(void* arguments)
{
    if (!isUsable())
        return kUnimplementedError;
    return CPlugin::beginEdit(arguments);
}
