/*
 * Connects AIFF to the media file registry. registerAIFFFileType only hands over sStartup; when
 * that runs, it registers the identification procedure with its extensions, then the reader, then
 * the writer with the codecs it offers. The registered functions turn a file and its info into a
 * CAIFFMediaFile, or answer null when they can't.
 */
#include "media/aiff/AIFFMediaFileRegistration.h"

#include "media/aiff/AIFFChunkWalk.h"
#include "media/aiff/AIFFMediaFileSettings.h"
#include "media/aiff/CAIFFMediaFile.h"
#include "media/files/CMediaFileRegistry.h"

namespace {

constexpr Float32 kSampleRates[] = {8000,  11025, 16000, 22050, 24000,  32000,
                                    44100, 48000, 88200, 96000, 176400, 192000};
constexpr UInt8 kBits[] = {8, 16, 24, 32};

// Null when the info has no audio track or the first track's codec isn't listed. QDM2 is accepted
// here but not by sCreateWriter, so such files can be read and not written.
CMediaFile* sCreateReader(CFileX* file, CFileMediaInfo* info)
{
    if (info->getNumAudioTrackMediaInfos() == 0)
        return nullptr;
    switch (info->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID()) {
    case 'NONE':
    case 'QDM2':
    case 'Qclp':
    case 'alaw':
    case 'ima4':
    case 'ulaw':
        return new CAIFFMediaFile(*file, *info);
    default:
        return nullptr;
    }
}

CMediaFile* sCreateWriter(CFileX* destination, CFileMediaInfo* info)
{
    if (info->getNumAudioTrackMediaInfos() == 0)
        return nullptr;
    CAudioTrackMediaInfo* track = info->getAudioTrackMediaInfoAtIndex(0);
    switch (track->getCodecTypeID()) {
    case 'NONE':
        // 8-bit sound data is written as 'raw ': unsigned.
        track->setDataIsOffsetBinary(track->getBits() == 8);
        break;
    case 'Qclp':
    case 'alaw':
    case 'ima4':
    case 'ulaw':
        break;
    default:
        return nullptr;
    }
    // Sound data is written big-endian, so a track that came from a little-endian source has its
    // flag changed in the caller's info before the file object is made.
    track->setDataIsBigEndian(true);
    return new CAIFFMediaFile(*destination, *info);
}

void sAddExtensions(CFileMediaInfo* info, TArray<CString>* extensions)
{
    extensions->add(getAIFFMediaFileSettings(*info).getFileExtension());
}

void sAddCodecs(CMediaFileWriteInfo* writeInfo)
{
    // The settings are filled in only when the registry returns some for the codec.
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
        // The values 1 to 10 are plain channel counts used as channel maps.
        for (UInt16 channels = 1; channels <= 10; channels++)
            settings->addChannelMap(channels);
    }
    // Each joins the list once its codec is registered; their codecs fill their own settings.
    (void)writeInfo->addAudioCodec('alaw', false);
    (void)writeInfo->addAudioCodec('ima4', false);
    (void)writeInfo->addAudioCodec('ulaw', false);
}

void sStartup()
{
    // The returned record is needed by the two calls that attach the extensions, so this
    // registration comes first.
    CMediaFileIDInfo* idInfo = CMediaFileRegistry::registerIDMediaFile(CString("AIFF"), 2, isAIFFFile);
    CMediaFileRegistry::addIDExtension(idInfo, CString("aif"));
    CMediaFileRegistry::addIDExtension(idInfo, CString("aiff"));
    CMediaFileRegistry::registerReadMediaFile(kAIFFFileType, CString("AIFF"), sCreateReader);
    CMediaFileWriteInfo* writeInfo =
        CMediaFileRegistry::registerWriteMediaFile(kAIFFFileType, CString("AIFF"), sAddExtensions,
                                                   sCreateWriter, CSettingsWindowHooks::showAIFFSettings);
    writeInfo->mSupportsForcedSampleRate = true;
    sAddCodecs(writeInfo);
}

} // namespace

void registerAIFFFileType()
{
    CMediaFileRegistry::registerFileType(kAIFFFileType, sStartup, nullptr);
}
