/*
 * Extends the general chunk data callbacks with a magic cookie callback that answers the info's
 * decompression data.
 */
#include "media/aiff/AIFFFileInfo.h"

#include "media/files/ChunkDataCallbacks.h"

SAudioCodecReadCallbacks makeAIFFReadCallbacks(SAIFFFileInfo& info)
{
    SAudioCodecReadCallbacks callbacks = makeChunkDataReadCallbacks(info);
    callbacks.mGetMagicCookie = [](void* context) {
        return static_cast<SAIFFFileInfo*>(context)->mDecompressionData;
    };
    return callbacks;
}
