/*
 * Fills in the PCM settings that several writers share and builds the line they log on creating a
 * file. The settings record belongs to the write info's 'NONE' entry and is changed in place, so a
 * writer calls this once it has its write info.
 */
#include "media/au/PCMCodecChoices.h"

#include "media/codecs/CAudioCodecRegistry.h"
#include "toolbox/CLogFile.h"

void addPlainPCMCodecChoices(CMediaFileWriteInfo* writeInfo)
{
    CAudioCodecEncodingSettings* settings = writeInfo->addAudioCodec('NONE', true);
    // Without an entry for the codec there is nothing to fill in, and the write info goes without
    // PCM choices.
    if (settings == nullptr)
        return;
    settings->mAllowUnchangedSampleRate = true;
    settings->mAllowOtherSampleRate = true;
    settings->mAllowPullUpPullDownSampleRates = true;
    settings->mAllowHighSampleRates = true;
    settings->mAllowUnchangedBits = true;
    settings->mAllowUnchangedChannels = true;
    for (Float32 rate : {8000.0f, 11025.0f, 16000.0f, 22050.0f, 24000.0f, 32000.0f, 44100.0f, 48000.0f,
                         88200.0f, 96000.0f, 176400.0f, 192000.0f})
        settings->addSampleRate(rate);
    // "Unchanged" is the pop-ups' own entry (mAllowUnchangedBits, mAllowUnchangedChannels): a 0 among the
    // bits or the channel counts would be a second one.
    settings->addStandardBits();
    // A bare count is a channel map with a zero high byte, so 6 offers six channels without naming
    // a speaker layout.
    for (UInt16 channels = 1; channels <= 10; channels++)
        settings->addChannelMap(channels);
}

void logMediaFileCreation(const char* format, const CAudioTrackMediaInfo& track)
{
    logMessage(CString(format) + CString(" - Creating (") +
               CAudioCodecRegistry::getEncoderNameForID(track.getCodecTypeID()) + CString(", ") +
               CString(UInt32(track.getBits())) + CString(" bits, ") + CString(track.getSampleRate(), 10, 0) +
               CString(" Hz, ") + CString(UInt32(track.getChannels())) + CString(" channels)"));
}
