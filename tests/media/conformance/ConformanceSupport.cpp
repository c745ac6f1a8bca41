#include "ConformanceSupport.h"

#include "../MediaFileRegistryRestore.h"
#include "library/MediaFormatServices.h"
#include "media/MediaFormatServicesInstall.h"

namespace conformance {

void ensureMediaLayer()
{
    startupMediaLayer();
    // Another test of this program may have taken the media layer's table down (the picture and comment
    // converters the tag tests write through).
    if (!CMediaFormatServices::isInstalled())
        installMediaFormatServices();
    if (CMediaFileRegistry::getWriteFileInfoCount() == 9)
        return;
    // The registry was emptied by another test of this program: the file types again, in the start-up's
    // order.
    restoreMediaFileRegistry();
}

} // namespace conformance
