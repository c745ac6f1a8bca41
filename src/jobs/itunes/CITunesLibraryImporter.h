// Imports an iTunes library file (the XML property list iTunes keeps of its tracks and playlists) into the
// media database. The file is read and parsed on a thread of its own; then, on the main thread, the job
// looks for every track's file, builds libraries that mirror the folders of those files (an "iTunes
// Library" for the files below the library's music folder, an "iTunes External Library" for each other
// folder), lets the media asset importer make the assets, copies each track's iTunes fields and album
// artwork onto its asset and finally turns the playlists into sets.
#pragma once

#include "framework/CDictionaryX.h"
#include "framework/CFileX.h"
#include "framework/CThreadX.h"

class CITunesLibraryImporterInternals;
class CMediaAsset;

constexpr OSType kITunesLibraryImporterErrorDomain = 'iTun';
// The file holds no property list dictionary.
constexpr ResultCode kITunesLibraryNotReadableError = makeResultCode(kITunesLibraryImporterErrorDomain, 1);
// No track's file exists.
constexpr ResultCode kITunesLibraryNoTrackFilesError = makeResultCode(kITunesLibraryImporterErrorDomain, 2);

// Events (class 'Cust') sent to the listener.
constexpr OSType kITunesImportOpenedEventKind = 'iTu1';        // reading starts
constexpr OSType kITunesImportReadEventKind = 'iTu2';          // the file has been read
constexpr OSType kITunesImportTrackEventKind = 'iTu3';         // 'iTu1', 'iTu2', 'iTu3'
constexpr OSType kITunesImportTracksDoneEventKind = 'iTu4';    // every track looked at
constexpr OSType kITunesImportPlaylistEventKind = 'iTu5';      // 'iTu4', 'iTu5', 'iTu6'
constexpr OSType kITunesImportPlaylistsDoneEventKind = 'iTu6'; // every playlist handled
constexpr OSType kITunesImportEndedEventKind = 'iTu7';         // 'iTu7'
// Parameters.
constexpr OSType kITunesImportTrackNameParameter = 'iTu1';     // string: the track's "Name"
constexpr OSType kITunesImportTracksDoneParameter = 'iTu2';    // UInt32: tracks looked at so far
constexpr OSType kITunesImportTrackCountParameter = 'iTu3';    // UInt32: number of tracks
constexpr OSType kITunesImportPlaylistNameParameter = 'iTu4';  // string: the playlist's "Name"
constexpr OSType kITunesImportPlaylistsDoneParameter = 'iTu5'; // UInt32: playlists handled
constexpr OSType kITunesImportPlaylistCountParameter = 'iTu6'; // UInt32: number of playlists
constexpr OSType kITunesImportResultParameter = 'iTu7';        // UInt64 ('ucom'): 0 or the error

class CITunesLibraryImporter : public CThreadX
{
public:
    enum EState : UInt32 {
        kStateOpen = 0,
        kStateReading = 1,
        kStateRead = 2,
        kStateCheckingTracks = 3,
        kStateImporting = 4,
        kStatePlaylists = 5,
        kStateDone = 6,
    };

    // The listener is not owned.
    CITunesLibraryImporter(const CFileX& libraryFile, CEventHandler* listener);
    // While importing, stops the inner importer and removes the external libraries of this import that
    // hold no assets.
    ~CITunesLibraryImporter() override;

    // The inner importer's events, passed on to the listener, and the reader thread's end.
    UInt64 handleEvent(const CEvent& event) override;
    // Wakes the job when it runs.
    [[nodiscard]] ResultCode start() override;
    bool isRunning() const override;
    void pause();
    void resume();
    void doWork() override;

    EState getState() const;

private:
    // Ends the run with the code: state 6, parked, 'iTu7'.
    void end(ResultCode code);
    // One track looked at per call; after the last, the libraries are built and the importer starts.
    void checkNextTrack();
    void buildLibraries();
    // One playlist per call; after the last, the run ends.
    void handleNextPlaylist();
    // Finds the track of an asset the importer made and copies its fields and artwork onto it.
    void matchImportedAsset(CMediaAsset& asset);
    void loadArtwork(CMediaAsset& asset, const CDictionaryX& track);

    CITunesLibraryImporterInternals* mInternals;
};

// The thread that reads and parses the library file. It touches nothing but its file and its root, and
// the job takes the root only after the thread's 'Thr2' has arrived on the main thread.
class CITunesLibraryImporterReadXMLThread : public CThreadX
{
public:
    CITunesLibraryImporterReadXMLThread(const CFileX& file, CEventHandler* handler);
    ~CITunesLibraryImporterReadXMLThread() override;

    void doWork() override;
    // The parsed file; empty when it could not be read or holds no property list dictionary.
    const CDictionaryX& getRoot() const { return mRoot; }

    // Library files larger than this are not read.
    static constexpr UInt64 kMaxFileSize = UInt64(2) << 30;

private:
    CFileX mFile;
    CDictionaryX mRoot;
};
