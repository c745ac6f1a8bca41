// The spotting commands (to a marquee of a sequencer, or to a recording session as one track or as mono
// tracks) are kept so that menus that name the controller and its actions still find them, but they are
// inert on this platform: every menu item aimed at the controller is disabled, it takes no keys, and each
// action does nothing. Nothing in the application creates a controller; the state it holds is only what
// the commands would act on.
#pragma once

#include "framework/CTimeInfo.h"
#include "library/CMediaAsset.h"

#include <QObject>
#include <QStringList>

class CMediaFile;
class QAction;
class QKeyEvent;
class RegionSpotterUIController;

class RegionSpotterUIControllerDelegate
{
public:
    virtual ~RegionSpotterUIControllerDelegate() = default;
};

class RegionSpotterUIController : public QObject
{
public:
    RegionSpotterUIController();
    ~RegionSpotterUIController() override;

    // Disables the item, whatever it names: the commands can't run here.
    bool validateMenuItem(QAction* item);
    bool didHandleKeyDown(QKeyEvent* event);

    // Shares the array's contents (copy on write).
    void setMediaAssets(const CMediaAssetArray& mediaAssets);
    const CMediaAssetArray& mediaAssets() const { return mMediaAssets; }
    void setEditMediaFile(CMediaFile* mediaFile) { mEditMediaFile = mediaFile; }
    CMediaFile* editMediaFile() const { return mEditMediaFile; }
    void setEditMediaFileSelectionDuration(const CTimeInfo& duration, UInt16 channelCount);
    const CTimeInfo& editMediaFileSelectionDuration() const { return mEditMediaFileSelectionDuration; }
    UInt16 editMediaFileSelectionChannelCount() const { return mEditMediaFileSelectionChannelCount; }

    RegionSpotterUIControllerDelegate* delegate() const { return mDelegate; }
    void setDelegate(RegionSpotterUIControllerDelegate* delegate) { mDelegate = delegate; }

    // The names menus use for the actions (an item's object name).
    static const QStringList& actionNames();
    // Runs the action a menu item names; true when it is one of the controller's (which do nothing).
    bool performAction(const QString& action, QObject* sender);

    // The actions; none does anything.
    void spotToLogicMarqueeMediaAssetList(QObject* sender);
    void spotToLogicMarqueeEditMediaFile(QObject* sender);
    void spotToLogicMarqueeEditMediaFileSelection(QObject* sender);
    void spotToLogicSessionBits16(QObject* sender);
    void spotToLogicSessionBits24(QObject* sender);
    void spotToLogicSessionBits32(QObject* sender);
    void spotToProToolsSingleTrackMediaAssetList(QObject* sender);
    void spotToProToolsSingleTrackEditMediaFile(QObject* sender);
    void spotToProToolsSingleTrackEditMediaFileSelection(QObject* sender);
    void spotToProToolsMultipleMonoTracksMediaAssetList(QObject* sender);
    void spotToProToolsMultipleMonoTracksEditMediaFile(QObject* sender);
    void spotToProToolsMultipleMonoTracksEditMediaFileSelection(QObject* sender);
    void spotToProToolsWillCopyFiles(QObject* sender);
    void spotToProToolsWillNotCopyFiles(QObject* sender);
    void spotToProToolsChangeFileStorageFolder(QObject* sender);
    void spotToProToolsSessionBits16(QObject* sender);
    void spotToProToolsSessionBits24(QObject* sender);
    void spotToProToolsSessionSampleRate44100(QObject* sender);
    void spotToProToolsSessionSampleRate48000(QObject* sender);
    void spotToProToolsSessionSampleRate88200(QObject* sender);
    void spotToProToolsSessionSampleRate96000(QObject* sender);
    void spotToProToolsSessionSampleRate176400(QObject* sender);
    void spotToProToolsSessionSampleRate192000(QObject* sender);

private:
    CMediaAssetArray mMediaAssets;
    CMediaFile* mEditMediaFile = nullptr;
    CTimeInfo mEditMediaFileSelectionDuration;
    UInt16 mEditMediaFileSelectionChannelCount = 0;
    RegionSpotterUIControllerDelegate* mDelegate = nullptr;
};
