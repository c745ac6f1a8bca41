/*
 * Turns a settings record whose output has no registered writer or codec into a plain WAVE output,
 * and reports whether it had to.
 */
#include "jobs/session/SessionProcessSettings.h"

#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CAudioTrackMediaInfo.h"
#include "media/files/CMediaFileRegistry.h"
#include "media/wave/WAVEMediaFileSettings.h"

bool checkSessionOutputFormat(CMediaAssetProcessSettings& settings)
{
    CFileMediaInfo& output = settings.mFileMediaInfo;
    // The track comes first because the test needs its codec; an output without tracks gets one
    // here, and the reset fills that same track.
    CAudioTrackMediaInfo* track = (output.getNumAudioTrackMediaInfos() > 0)
                                      ? output.getAudioTrackMediaInfoAtIndex(0)
                                      : output.addAudioTrackMediaInfo();
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForType(output.getFileTypeID());
    if ((writeInfo != nullptr) && (writeInfo->getAudioCodecEncodingSettingsForID(track->getCodecTypeID()) != nullptr))
        return false;

    output.setFileTypeID('WAVE');
    output.setFileSettings(SWAVEMediaFileSettings().getData());
    track->setCodecTypeID('NONE');
    // Settings of the former codec would not describe 'NONE'.
    track->setCodecSettings(CData());
    track->setBits(0);
    track->setSampleRate(0.0f);
    track->setChannelMap(0);
    track->setDataIsBigEndian(true);
    return true;
}
