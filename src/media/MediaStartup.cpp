#include "media/MediaStartup.h"

#include "library/ApplicationMetadataItems.h"
#include "media/CMP4MetadataItems.h"
#include "media/aiff/AIFFMediaFileRegistration.h"
#include "media/amr/CAMR_NBMediaFile.h"
#include "media/au/CAUMediaFile.h"
#include "media/codecs/CCoreAudioAudioCodec.h"
#include "media/codecs/CDVIIntelIMAADPCMAudioCodec.h"
#include "media/codecs/CUncompressedAudioCodec.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/flac/CFLACAudioCodec.h"
#include "media/flac/CFLACMediaFile.h"
#include "media/lame/CLAMEAudioCodec.h"
#include "media/mp3/CMP3MediaFile.h"
#include "media/mp4/CMP4MediaFile.h"
#include "media/ogg/COggMediaFile.h"
#include "media/sd2/CSD2MediaFile.h"
#include "media/vorbis/CVorbisAudioCodec.h"
#include "media/wave/WAVEMediaFileRegistration.h"
#include "tags/bwf/BroadcastExtension.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "tags/itunes/ITunesMetadata.h"
#include "tags/protools/ProToolsMetadata.h"
#include "tags/soundminer/SoundminerMetadata.h"

namespace {

bool sStarted = false;
// Made on the first start-up; kept for the process.
std::vector<const char*>* sSteps = nullptr;

void sRunStep(const char* name, void (*step)())
{
    sSteps->push_back(name);
    step();
}

// The codec registry answers with the first record of an ID, so this order decides between codecs that
// share one: it is the order of the system's codec table, and a codec joins at its own place.
void sRegisterCodecs()
{
    // 0x6D730011 IMA ADPCM (WAVE format 0x0011)
    CDVIIntelIMAADPCMAudioCodec::registerCodec();
    // 'Vorb' Vorbis, with the 'Vorb' comment family ("Vorbis Comment") its start-up registers
    CVorbisAudioCodec::registerCodec();
    // The system converter: 'mp4a', 'aacl', 'alaw', 'ima4', 'alac', 0x6D730055, '.mp3', 'QDM2', 'Qclp',
    // 'ulaw'.
    CCoreAudioAudioCodec::registerCodecs();
    // Their encoders, completing the records of 'mp4a', 'alaw', 'ima4', 'alac' and 'ulaw' ('aacl' is
    // read, never written).
    CCoreAudioAudioCodec::registerEncoders();
    // 'FLAC' FLAC
    CFLACAudioCodec::registerCodec();
    // 'NONE', 'fl32' and 'fPCM': uncompressed PCM
    CUncompressedAudioCodec::registerCodecs();
    // 'LAME' the MP3 encoder
    CLAMEAudioCodec::registerCodec();
}

// Families whose items the readers store and the writers embed (the MPEG-4 family among them, ahead of the
// metadata set-up that links its items); the Broadcast WAVE and Pro Tools registrations also seed their
// per-process counters from the clock.
void sRegisterTagFamilies()
{
    // The ID3 writer takes its frame list from the registry, and the metadata set-up's equivalences ask
    // for ID3 and iTunes items: both come before any tag is written and before that set-up.
    registerID3TagFamily();
    registerITunesFamily();
    registerMP4MetadataFamily();
    registerBroadcastExtensionFamily();
    registerProToolsFamily();
    registerSoundminerFamily();
}

} // namespace

// Each format registers its file type with the start-up procedure that registers the rest of it. The
// order is the system's file type table: it is the order of the registry's file type list, and with it the
// order in which the formats' start-up procedures run and register their identifiers, extensions, readers
// and writers (the order among identifiers of equal priority). A format joins at its own place.
void registerMediaFileTypes()
{
    registerAIFFFileType(); // 'AIFF' AIFF and AIFF-C
    // 'samr' AMR-NB
    CMediaFileRegistry::registerFileType(kAMRNBFileType, CAMR_NBMediaFile::sStartupAMRNB, nullptr);
    // '.snd' AU
    CMediaFileRegistry::registerFileType(kAUFileType, CAUMediaFile::sStartup, nullptr);
    // 'FLAC' FLAC
    CFLACMediaFile::registerFileType();
    // 'MP3 ' MP3
    CMP3MediaFile::registerFileType();
    // 'MP4 ' MPEG-4 audio (its metadata family registered with the tag families)
    registerMP4FileType();
    // 'OGG ' Ogg (Vorbis and FLAC in Ogg)
    COggMediaFile::registerFileType();
    // 'MooV' movie
    CMediaFileRegistry::registerFileType(kMovieFileType, CAMR_NBMediaFile::sStartupMovie, nullptr);
    // 'Sd2f' Sound Designer II
    CMediaFileRegistry::registerFileType(kSD2FileType, CSD2MediaFile::sStartup, nullptr);
    registerWAVEFileType(); // 'WAVE' WAVE and Broadcast WAVE
}

void startupMediaLayer()
{
    if (sStarted)
        return;
    sStarted = true;
    sSteps = new std::vector<const char*>;

    // 1. Codecs, first: the file types' registrations ask the codec registry for encoding settings.
    sRunStep("codecs", sRegisterCodecs);

    // 2. Tag families: their metadata items in the shared metadata registry.
    //    (ID3, Broadcast WAVE extension, Pro Tools, Soundminer, iTunes.)
    sRunStep("tag families", sRegisterTagFamilies);

    // 3. File types: each registers its type with its start-up procedure in the media file registry.
    sRunStep("file types", registerMediaFileTypes);

    // 4. The media file registry's start-up: runs the file types' start-up procedures (identifiers,
    //    extensions, readers, writers, codec lists), then installs what the library's metadata items ask of
    //    this layer (codec and file type names, picture conversion).
    sRunStep("media file registry", CMediaFileRegistry::startup);

    // 5. The application's metadata set-up: the media-info families and the equivalences between the tag
    //    families' items, which need the installed table and every family it links (ID3, FLAC, Vorbis,
    //    iTunes, MPEG-4, INFO), all registered by now.
    sRunStep("metadata", sSetUpMetadata);
}

bool isMediaLayerStarted()
{
    return sStarted;
}

const std::vector<const char*>& getMediaStartupSteps()
{
    static const std::vector<const char*> sNone;
    return (sSteps != nullptr) ? *sSteps : sNone;
}
