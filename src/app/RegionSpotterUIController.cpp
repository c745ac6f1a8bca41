/*
 * Keeps a set of menu commands known by name while none of them acts. Validation switches off the
 * item it is given, key presses are reported as not handled, and performAction only looks the name
 * up in actionNames. The assets, the selection's duration and its channel count are stored for the
 * accessors to return; no command reads them. The name list and the empty action methods are two
 * separate lists of the same names, so a change to one needs the same change in the other.
 */
#include "app/RegionSpotterUIController.h"

#include <QAction>

RegionSpotterUIController::RegionSpotterUIController() = default;

// Deletes neither the media file nor the delegate: both are plain pointers that stay their owners'
// to release.
RegionSpotterUIController::~RegionSpotterUIController() = default;

bool RegionSpotterUIController::validateMenuItem(QAction* item)
{
    // A null item is allowed and leaves nothing to disable; the answer is false either way.
    if (item != nullptr)
        item->setEnabled(false);
    return false;
}

bool RegionSpotterUIController::didHandleKeyDown(QKeyEvent*)
{
    return false;
}

void RegionSpotterUIController::setMediaAssets(const CMediaAssetArray& mediaAssets)
{
    mMediaAssets = mediaAssets;
}

// Sets both values in one call because they describe the same selection. Until the first call the
// channel count is 0.
void RegionSpotterUIController::setEditMediaFileSelectionDuration(const CTimeInfo& duration,
                                                                  UInt16 channelCount)
{
    mEditMediaFileSelectionDuration = duration;
    mEditMediaFileSelectionChannelCount = channelCount;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QStringList& RegionSpotterUIController::actionNames()
{
    static const QStringList names = {
        QStringLiteral("spotToLogicMarqueeMediaAssetList"),
        QStringLiteral("spotToLogicMarqueeEditMediaFile"),
        QStringLiteral("spotToLogicMarqueeEditMediaFileSelection"),
        QStringLiteral("spotToLogicSessionBits16"),
        QStringLiteral("spotToLogicSessionBits24"),
        QStringLiteral("spotToLogicSessionBits32"),
        QStringLiteral("spotToProToolsSingleTrackMediaAssetList"),
        QStringLiteral("spotToProToolsSingleTrackEditMediaFile"),
        QStringLiteral("spotToProToolsSingleTrackEditMediaFileSelection"),
        QStringLiteral("spotToProToolsMultipleMonoTracksMediaAssetList"),
        QStringLiteral("spotToProToolsMultipleMonoTracksEditMediaFile"),
        QStringLiteral("spotToProToolsMultipleMonoTracksEditMediaFileSelection"),
        QStringLiteral("spotToProToolsWillCopyFiles"),
        QStringLiteral("spotToProToolsWillNotCopyFiles"),
        QStringLiteral("spotToProToolsChangeFileStorageFolder"),
        QStringLiteral("spotToProToolsSessionBits16"),
        QStringLiteral("spotToProToolsSessionBits24"),
        QStringLiteral("spotToProToolsSessionSampleRate44100"),
        QStringLiteral("spotToProToolsSessionSampleRate48000"),
        QStringLiteral("spotToProToolsSessionSampleRate88200"),
        QStringLiteral("spotToProToolsSessionSampleRate96000"),
        QStringLiteral("spotToProToolsSessionSampleRate176400"),
        QStringLiteral("spotToProToolsSessionSampleRate192000"),
    };
    return names;
}

// True means that the name is known, not that anything was done. The match is exact and
// case-sensitive: "spotToProToolsSessionBits24" gives true, while "spotToProToolsSessionBits32"
// gives false because the list has 32 bits only for the other target. The sender is ignored.
bool RegionSpotterUIController::performAction(const QString& action, QObject*)
{
    // Every action is inert, so knowing the name is all there is to running it.
    return actionNames().contains(action);
}

// performAction doesn't call these methods, so code put into one of them would not run from there
// until performAction also dispatches to it.
void RegionSpotterUIController::spotToLogicMarqueeMediaAssetList(QObject*) {}
void RegionSpotterUIController::spotToLogicMarqueeEditMediaFile(QObject*) {}
void RegionSpotterUIController::spotToLogicMarqueeEditMediaFileSelection(QObject*) {}
void RegionSpotterUIController::spotToLogicSessionBits16(QObject*) {}
void RegionSpotterUIController::spotToLogicSessionBits24(QObject*) {}
void RegionSpotterUIController::spotToLogicSessionBits32(QObject*) {}
void RegionSpotterUIController::spotToProToolsSingleTrackMediaAssetList(QObject*) {}
void RegionSpotterUIController::spotToProToolsSingleTrackEditMediaFile(QObject*) {}
void RegionSpotterUIController::spotToProToolsSingleTrackEditMediaFileSelection(QObject*) {}
void RegionSpotterUIController::spotToProToolsMultipleMonoTracksMediaAssetList(QObject*) {}
void RegionSpotterUIController::spotToProToolsMultipleMonoTracksEditMediaFile(QObject*) {}
void RegionSpotterUIController::spotToProToolsMultipleMonoTracksEditMediaFileSelection(QObject*) {}
void RegionSpotterUIController::spotToProToolsWillCopyFiles(QObject*) {}
void RegionSpotterUIController::spotToProToolsWillNotCopyFiles(QObject*) {}
void RegionSpotterUIController::spotToProToolsChangeFileStorageFolder(QObject*) {}
void RegionSpotterUIController::spotToProToolsSessionBits16(QObject*) {}
void RegionSpotterUIController::spotToProToolsSessionBits24(QObject*) {}
void RegionSpotterUIController::spotToProToolsSessionSampleRate44100(QObject*) {}
void RegionSpotterUIController::spotToProToolsSessionSampleRate48000(QObject*) {}
void RegionSpotterUIController::spotToProToolsSessionSampleRate88200(QObject*) {}
void RegionSpotterUIController::spotToProToolsSessionSampleRate96000(QObject*) {}
void RegionSpotterUIController::spotToProToolsSessionSampleRate176400(QObject*) {}
void RegionSpotterUIController::spotToProToolsSessionSampleRate192000(QObject*) {}
