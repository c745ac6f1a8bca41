#include "media/MediaStartup.h"

#include "media/MediaFormatServicesInstall.h"
#include "media/codecs/CUncompressedAudioCodec.h"
#include "media/flac/CFLACAudioCodec.h"
#include "tags/bwf/BroadcastExtension.h"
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
    // 'Vorb' Vorbis
    // The system converter: 'mp4a', 'aacl', 'alaw', 'ima4', 'alac', 0x6D730055, '.mp3', 'QDM2', 'Qclp',
    // 'ulaw' 'FLAC' FLAC 'NONE', 'fl32' and 'fPCM': uncompressed PCM
    CFLACAudioCodec::registerCodec();
    CUncompressedAudioCodec::registerCodecs();
    // 'LAME' the MP3 encoder
}

// Families whose items the readers store and the writers embed; the Broadcast WAVE and Pro Tools
// registrations also seed their per-process counters from the clock.
void sRegisterTagFamilies()
{
    registerBroadcastExtensionFamily();
    registerProToolsFamily();
    registerSoundminerFamily();
}

} // namespace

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

    // 4. The media file registry's start-up: runs the file types' start-up procedures (identifiers,
    //    extensions, readers, writers, codec lists).

    // 5. What the library's metadata items ask of this layer: codec and file type names, picture
    //    conversion. After the registries are filled, before the metadata set-up reads them.
    sRunStep("media format services", installMediaFormatServices);

    // 6. The metadata set-up.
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
