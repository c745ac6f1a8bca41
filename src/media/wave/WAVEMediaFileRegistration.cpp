/*
 * Connects the WAVE reader and writer to the media file registry. The start-up procedure registers
 * the error text, the identification routine with its extensions, the kinds to read, the two kinds
 * to write and the INFO metadata family. The registry is given the two factory functions, which
 * check the first audio track's codec, adjust its sample format flags and then construct a
 * CWAVEMediaFile, or return null when the track or codec doesn't fit.
 */
#include "media/wave/WAVEMediaFileRegistration.h"

#include "media/files/CMediaFileRegistry.h"
#include "media/wave/CWAVEMediaFile.h"
#include "media/wave/WAVEChunkWalk.h"
#include "media/wave/WAVEFormatChunk.h"
#include "media/wave/WAVEInfoMetadata.h"
#include "media/wave/WAVEMediaFileSettings.h"
#include "toolbox/ResultCodes.h"

namespace {

struct SReadKind
{
    // The kind's identifier, under which the reader is registered.
    UInt32 mFileType;
    const char* mName;
};

// RF64 and Wave64 files are not read: identification never gives their kinds, which exist for the names
// of files other programs describe.
constexpr SReadKind kReadKinds[] = {
    {'WAVE', "WAVE"},           {'BWF ', "Broadcast WAVE"}, {'RF64', "RF64"},
    {'BRF+', "Broadcast RF64"}, {'WV64', "WAVE64"},         {'BW64', "Broadcast WAVE64"},
};

// The rates, bit depths and channel maps below are offered for the 'NONE' codec alone; sAddCodecs
// leaves the other codecs' settings as they are.
constexpr Float32 kSampleRates[] = {8000,  11025, 16000, 22050, 24000,  32000,
                                    44100, 48000, 88200, 96000, 176400, 192000};
constexpr UInt8 kBits[] = {8, 16, 24, 32};
constexpr UInt16 kChannelMaps[] = {1, 2,     0x102, 0x202, 3, 0x203, 0x403, 4,     0x104, 0x204, 0x504, 0x604,
                                   5, 0x105, 0x205, 0x505, 6, 0x106, 7,     0x107, 8,     0x108, 9,     10};

// Looks at the first audio track only. Without one, or with a codec outside the list, it returns
// null and leaves the info unchanged.
CMediaFile* sCreateReader(CFileX* file, CFileMediaInfo* info)
{
    if (info->getNumAudioTrackMediaInfos() == 0)
        return nullptr;
    CAudioTrackMediaInfo* track = info->getAudioTrackMediaInfoAtIndex(0);
    switch (track->getCodecTypeID()) {
    case 'NONE':
    case 'alaw':
    case 'fl32':
    case kWAVEIMAADPCMCodecID:
    case 'ulaw':
        break;
    default:
        return nullptr;
    }
    // The flags are set before the file object is constructed from the info. Wider samples become
    // signed little-endian whatever the info said; at 8 bits or fewer the flags stay as they came.
    if (track->getBits() > 8) {
        track->setDataIsOffsetBinary(false);
        track->setDataIsBigEndian(false);
    }
    return new CWAVEMediaFile(*file, *info);
}

// The track is marked the way the file holds it: 8-bit PCM offset binary (byte order meaningless, the flag
// set), wider PCM signed little-endian.
CMediaFile* sCreateWriter(CFileX* destination, CFileMediaInfo* info)
{
    if (info->getNumAudioTrackMediaInfos() == 0)
        return nullptr;
    CAudioTrackMediaInfo* track = info->getAudioTrackMediaInfoAtIndex(0);
    // This list is shorter than the reader's: 'fl32' can be read but gets no writer.
    switch (track->getCodecTypeID()) {
    case 'NONE':
        // The bit count alone decides both flags: 8 sets them, while 16, 24 or 32 clears them.
        track->setDataIsOffsetBinary(track->getBits() == 8);
        track->setDataIsBigEndian(track->getBits() == 8);
        break;
    case 'alaw':
    case 'ulaw':
    case kWAVEIMAADPCMCodecID:
        // The coded formats get this flag at any bit count, and their offset binary flag is left
        // alone.
        track->setDataIsBigEndian(true);
        break;
    default:
        return nullptr;
    }
    return new CWAVEMediaFile(*destination, *info);
}

// The extension follows the settings record stored in the info, not the kind being written, so
// both write kinds share this function.
void sAddExtensions(CFileMediaInfo* info, TArray<CString>* extensions)
{
    extensions->add(getWAVEMediaFileSettings(*info).getFileExtension());
}

void sAddCodecs(CMediaFileWriteInfo* writeInfo)
{
    // The 'NONE' settings are filled in only when the registry hands back a settings object.
    if (CAudioCodecEncodingSettings* settings = writeInfo->addAudioCodec('NONE', true)) {
        settings->mAllowUnchangedSampleRate = true;
        settings->mAllowOtherSampleRate = true;
        settings->mAllowPullUpPullDownSampleRates = true;
        settings->mAllowHighSampleRates = true;
        settings->mAllowUnchangedBits = true;
        settings->mAllowUnchangedChannels = true;
        for (Float32 rate : kSampleRates)
            settings->addSampleRate(rate);
        for (UInt8 bits : kBits)
            settings->addBits(bits);
        for (UInt16 channelMap : kChannelMaps)
            settings->addChannelMap(channelMap);
    }
    // Each joins the list once its codec is registered; their codecs fill their own settings.
    (void)writeInfo->addAudioCodec('alaw', false);
    (void)writeInfo->addAudioCodec(kWAVEIMAADPCMCodecID, false);
    (void)writeInfo->addAudioCodec('ulaw', false);
}

// The identification entry has to exist before its extensions can be added, and each write entry
// before its codecs, as both additions work on the returned pointer.
void sStartup()
{
    registerErrorDescription(kWAVECodecNotSupportedError, CString("WAVE file codec not supported"));

    CMediaFileIDInfo* idInfo =
        CMediaFileRegistry::registerIDMediaFile(CString("WAVE / BWAVE"), 2, isWAVEFile);
    for (const char* extension : {"wav", "wave", "bwave", "bwf", "w64"})
        CMediaFileRegistry::addIDExtension(idInfo, CString(extension));

    // All six kinds share one factory, which tells formats apart by the track's codec and not by
    // the kind.
    for (const SReadKind& kind : kReadKinds)
        CMediaFileRegistry::registerReadMediaFile(kind.mFileType, CString(kind.mName), sCreateReader);

    // The two write kinds differ in identifier, name and settings window; extensions, factory and
    // codecs are the same.
    CMediaFileWriteInfo* wave = CMediaFileRegistry::registerWriteMediaFile(
        'WAVE', CString("WAVE"), sAddExtensions, sCreateWriter, CSettingsWindowHooks::showWAVESettings);
    wave->mSupportsForcedSampleRate = true;
    sAddCodecs(wave);
    CMediaFileWriteInfo* broadcast = CMediaFileRegistry::registerWriteMediaFile(
        'BWF ', CString("Broadcast WAVE"), sAddExtensions, sCreateWriter,
        CSettingsWindowHooks::showBroadcastWAVESettings);
    broadcast->mSupportsForcedSampleRate = true;
    sAddCodecs(broadcast);

    registerWAVEInfoFamily();
}

} // namespace

// Passes sStartup on without calling it, so the kinds and codecs are registered when that
// procedure runs, not here.
void registerWAVEFileType()
{
    CMediaFileRegistry::registerFileType('WAVE', sStartup, nullptr);
}
