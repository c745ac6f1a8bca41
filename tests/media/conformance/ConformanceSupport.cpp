#include "ConformanceSupport.h"

#include "library/MediaFormatServices.h"
#include "media/MediaFormatServicesInstall.h"
#include "media/aiff/AIFFMediaFileRegistration.h"
#include "media/amr/CAMR_NBMediaFile.h"
#include "media/au/CAUMediaFile.h"
#include "media/flac/CFLACMediaFile.h"
#include "media/mp3/CMP3MediaFile.h"
#include "media/mp4/CMP4MediaFile.h"
#include "media/ogg/COggMediaFile.h"
#include "media/sd2/CSD2MediaFile.h"
#include "media/wave/WAVEMediaFileRegistration.h"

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
    CMediaFileRegistry::resetForTesting();
    registerAIFFFileType();
    CMediaFileRegistry::registerFileType(kAMRNBFileType, CAMR_NBMediaFile::sStartupAMRNB, nullptr);
    CMediaFileRegistry::registerFileType(kAUFileType, CAUMediaFile::sStartup, nullptr);
    CFLACMediaFile::registerFileType();
    CMP3MediaFile::registerFileType();
    registerMP4FileType();
    COggMediaFile::registerFileType();
    CMediaFileRegistry::registerFileType(kMovieFileType, CAMR_NBMediaFile::sStartupMovie, nullptr);
    CMediaFileRegistry::registerFileType(kSD2FileType, CSD2MediaFile::sStartup, nullptr);
    registerWAVEFileType();
    CLogCapture log;
    CMediaFileRegistry::startup();
}

} // namespace conformance
