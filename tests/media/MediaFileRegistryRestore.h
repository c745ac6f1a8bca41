// The media file registry filled again as the media layer's start-up fills it. A fixture that empties the
// registry, to hold one format alone or stand-ins, restores it when its test ends: the media layer's
// start-up runs once in a process, so a test after it that starts the layer would find no file type. The
// formats' start-ups register their tag items again, which drops the equivalences the start-up's metadata
// step set between them (a comment of one family read as another's): those are registered again too.
#pragma once

#include "../LogCapture.h"
#include "library/ApplicationMetadataItems.h"
#include "media/MediaStartup.h"
#include "media/files/CMediaFileRegistry.h"

inline void restoreMediaFileRegistry()
{
    CMediaFileRegistry::resetForTesting();
    registerMediaFileTypes();
    CLogCapture log;
    CMediaFileRegistry::startup();
    sRegisterBuiltInMetadata();
}
