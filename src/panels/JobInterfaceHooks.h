// The interface side of the jobs' questions. The processor, the copier and the player run on the main loop
// without windows; when they need the user they call their hook tables, which this module fills: each
// question takes the job's progress sheet down, asks with a window-modal alert (or the folder panel, or the
// format sheet) on the record's parent window and returns at once; the answer reaches the job's continue
// function later, from the loop.
//
// The objects of an interface-information record are QObject pointers: the handler (a QObject that also
// implements the job's handler interface below, or none), the parent window, and for the processor the
// format sheet's controller while it is up. A job's copy of a record retains them; a retained window is not
// deleted on close until the last job lets it go, and an object destroyed anyway is no longer used.
#pragma once

#include "jobs/copier/CMediaAssetCopierUI.h"
#include "jobs/player/CMediaAssetPlayerUI.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "views/MediaAssetPlayerUIHandler.h"

class QDialog;
class QObject;
class QWidget;
class CMediaAssetCopier;
class CMediaAssetPlayer;
class CMediaAssetProcessor;

// The window that owns the processor's progress sheet.
class MediaAssetProcessorUIHandler
{
public:
    virtual ~MediaAssetProcessorUIHandler() = default;
    // Shows the progress sheet on the handler's window unless that window has a sheet already.
    virtual void mediaAssetProcessorShowSheet(CMediaAssetProcessor* processor) = 0;
    virtual void mediaAssetProcessorHideSheet(CMediaAssetProcessor* processor) = 0;
};

class MediaAssetCopierUIHandler
{
public:
    virtual ~MediaAssetCopierUIHandler() = default;
    virtual void mediaAssetCopierShowSheet(CMediaAssetCopier* copier) = 0;
    virtual void mediaAssetCopierHideSheet(CMediaAssetCopier* copier) = 0;
};

namespace JobInterface {

// The record value of an object.
inline void* toRecordObject(QObject* object)
{
    return object;
}

// New records: no objects, and a last sheet time of minus infinity, so that the first show request shows.
SMediaAssetProcessorUIInfo getDefaultProcessorUIInfo();
SMediaAssetCopierUIInfo getDefaultCopierUIInfo();
SMediaAssetPlayerUIInfo getDefaultPlayerUIInfo();

// The tables of this module.
SMediaAssetProcessorUIHooks getProcessorHooks();
SMediaAssetCopierUIHooks getCopierHooks();
SMediaAssetPlayerUIHooks getPlayerHooks();
// Installs the three tables through the jobs' setHooks; at launch, and in tests.
void installHooks();

// The retain entries of the tables. A retained top-level widget that deletes itself on close is kept
// until its last release; an object adopted by the count is deleted at its last release.
void retainObject(void* object);
void releaseObject(void* object);
// Makes the object's retain count its owner: its last release deletes it (later, from the loop).
void adoptObject(QObject* object);
// What a handler's show and hide do with its progress sheet: it goes up only on a window that shows no
// sheet (never over a question), and comes down only when it is the sheet that is up. Show answers whether
// the sheet went up.
bool showProgressSheet(QWidget* window, QDialog* sheet);
void hideProgressSheet(QWidget* window, QDialog* sheet);

// How often the object is retained (0 when not, or when it was destroyed).
int getRetainCount(const void* object);
// The record object as a live QObject: null when empty or when the object was destroyed.
QObject* getLiveObject(void* object);

} // namespace JobInterface
