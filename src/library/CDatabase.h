// The program-wide media database: the top-level libraries (which own every asset), the top-level sets,
// the database files that contributed to it (its sources) and the database metadata family. It loads
// itself from its file on a background thread at start-up, saves to that file on another, imports and
// exports other database files, keeps smart sets current when assets change, follows volumes being
// mounted and unmounted, and runs the program-wide analyser over its assets. It reaches the user only
// through the hooks of CDatabaseUI and through events.
//
// The file is the user's whole library, so it is only ever replaced whole: a save writes a new file with
// an unpredictable name beside the target, flushes it, checks it is complete and renames it over the
// target. A failed save leaves the old file and the modified flags as they were.
//
// Threads and ownership (there are no locks on the lists or on the objects in them):
// - Every CDatabase function runs on the main thread, and the lists, the saved counts, the sources, the
//   identified assets and every library, asset and set in the lists belong to the main thread.
// - At most one database thread runs at a time. A read thread ("Database Read") never touches the lists:
//   it builds new libraries and sets of its own and hands them over with its completion event 'DBR3',
//   whose handling on the main thread merges them into the lists. A write thread ("Database Write") only
//   reads the lists and the objects in them.
// - While a thread runs (isBusy), nothing may change the lists or the objects in them: the database parks
//   the analyser, keeps the assets of an 'AsUp' until the thread has ended, runs a save asked for meanwhile
//   after it, and makes an import or an export wait for it (waitUntilIdle). The interface keeps to the
//   same rule (it shows its modal progress panel from 'DBR1' or 'DBW4' until 'DBR3' or 'DBW6').
// - The start-up loader thread only waits; it starts its read through the main thread.
//
// The code lies in files by concern: CDatabase.cpp (state, lists, lookups, events), CDatabaseRead.cpp and
// CDatabaseWrite.cpp (the two threads), CDatabaseImportExport.cpp (database files and folder imports),
// CDatabaseLibraries.cpp, CDatabaseSets.cpp, CDatabaseEventHandler.cpp (the handler and thread
// completion) and CDatabaseAnalysis.cpp (analysis and availability); CDatabaseInternal.h is what they share.
#pragma once

#include "framework/CEvent.h"
#include "framework/CFileX.h"
#include "framework/CThreadX.h"
#include "library/CMediaAsset.h"
#include "toolbox/CLock.h"
#include "toolbox/CPreferences.h"

class CDictionaryX;
class CFolderX;
class CHYMetadataRegistry;
class CMediaAssetLibrary;
class CMediaAssetSet;

// Events of the database, class 'Cust'.
constexpr OSType kDatabaseReadStartedEventKind = 'DBR1';      // sent
constexpr OSType kDatabaseReadProgressEventKind = 'DBR2';     // posted: 'StSt', 'Prg%'
constexpr OSType kDatabaseReadEndedEventKind = 'DBR3';        // posted: 'SSLo'
constexpr OSType kDatabaseWriteStartedEventKind = 'DBW4';     // sent
constexpr OSType kDatabaseWriteProgressEventKind = 'DBW5';    // posted: 'StSt', 'Prg%'
constexpr OSType kDatabaseWriteEndedEventKind = 'DBW6';       // posted: 'SSSv'
constexpr OSType kDatabaseAnalysisProgressEventKind = 'DBA1'; // sent: 'StSt', 'Prg%'
constexpr OSType kDatabaseAnalysisStoppedEventKind = 'DBA2';  // sent
constexpr OSType kDatabaseAnalysisDoneEventKind = 'DBA3';     // sent
constexpr OSType kMediaAssetLibraryAddedEventKind = 'LiAD';   // sent: 'MALi'
constexpr OSType kMediaAssetLibraryRemovedEventKind = 'LiRm'; // sent: 'MALi'
constexpr OSType kMediaAssetLibraryUpdatedEventKind = 'LiUp'; // sent: 'MALi'
constexpr OSType kMediaAssetSetAddedEventKind = 'SeAd';       // sent: 'MASe'
constexpr OSType kMediaAssetSetRemovedEventKind = 'SeRm';     // sent: 'MASe'
constexpr OSType kMediaAssetSetUpdatedEventKind = 'SeUp';     // sent: 'MASe'
// Parameters: whether the read loaded its file (UInt32 1) or failed (0); whether the write put its file in
// place (UInt32 1) or failed (0); the library; the set.
constexpr OSType kDatabaseReadLoadedParameter = 'SSLo';
constexpr OSType kDatabaseWriteSavedParameter = 'SSSv';
constexpr OSType kMediaAssetLibraryParameter = 'MALi';
constexpr OSType kMediaAssetSetParameter = 'MASe';

// Flags of the libraries the database reads.
enum : UInt32 {
    kDatabaseLoadFlagIgnoreLegacyCodecSettings = 1,
    kDatabaseLoadFlagSameMachine = 2,
};

// Preferences of the database.
extern const SPref kUniqueMachineIDPref;                         // "uniqueMachineID", a string
extern const SUInt32Pref kDisplayConfirmRemoveAssetAlertPref;    // "displayConfirmRemoveAssetAlert", 1
extern const SUInt32Pref kDatabaseAnalyzeAssetsInBackgroundPref; // "databaseAnalyzeAssetsInBackground", 1

// A database file that contributed to this database.
class CDatabaseSourceInfo
{
public:
    CDatabaseSourceInfo(const CString& filename, UInt32 version) : mFilename(filename), mVersion(version) {}
    // "filename" and "version".
    explicit CDatabaseSourceInfo(const CDictionaryX& dictionary);

    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const;
    // The file name, " v" and the version.
    CString getText() const;

    CString mFilename;
    UInt32 mVersion;
};

class CDatabase
{
public:
    // Loading and saving.

    // The local database file: the first of "Halcyra/Asset Database.hydb" and the older
    // "Brindlewood/Brindlewood Database" in the user's library folder that exists. With create, always the
    // first, its folder (and the user's library folder above it) made when missing; when a folder can't be
    // made, outError gets the system's error and outUnmadeFolder that folder's path. The placeholder file
    // when there is none: nothing is ever saved to it.
    static CFileX findLocalDatabaseFile(bool create, ResultCode* outError = nullptr,
                                        CString* outUnmadeFolder = nullptr);
    // Starts a local read of the local file when there is one.
    static bool loadLocalDatabase();
    // Start a thread on the file after any thread that still runs has ended, then send 'DBR1' or 'DBW4'.
    // A local read or write is of the program's own file: it sets the saved counts, and a local write
    // clears the modified flags.
    static void startRead(const CFileX& file, bool isLocal);
    static void startWrite(const CFileX& file, bool isLocal);
    // Whether a read or write thread runs.
    static bool isBusy();
    // Waits for the thread that runs, if any, and finishes its work as its completion event would.
    static void waitUntilIdle();
    static bool needsSaving();
    // A local write when needsSaving; during a thread, after it. At quit, waitUntilIdle follows, so that
    // the process ends only once the file is in place. When the file's folder can't be made nothing is
    // written: the interface is told why (reportDatabaseFolderNotMade), and the changes stay unsaved. When
    // the file can't be written (a read-only or full disk) the file of the last save stays as it was and
    // the interface is told why once the write has ended (reportDatabaseFileNotWritten), on the main
    // thread; the changes stay unsaved.
    static void save();
    // Whether the last local save failed: its folder could not be made, or its file not written. A local
    // save that puts its file in place clears it.
    static bool lastSaveFailed();
    static void exportDatabase();
    static void exportDatabaseToFile(const CFileX& file);
    static void importDatabase();
    // The extension and file type of database files, "hydb".
    static const CString& getFileExtension();

    // 'SeRm' for every top-level set, then the list is emptied and the sets are deleted.
    static void removeAllMediaAssetSets();
    // For each top-level library: 'LiRm', its assets leave every set tree ('SeUp') and are announced
    // with 'AsRm'; then the list is emptied and the libraries are deleted.
    static void removeAllMediaAssetLibraries();

    // The lists and lookups.
    static UInt32 getNumMediaAssetLibraries();
    static CMediaAssetLibrary* getMediaAssetLibraryAtIndex(UInt32 index);
    static const TPtrArray<CMediaAssetLibrary*>& getMediaAssetLibraries();
    static UInt32 getNumMediaAssetSets();
    static CMediaAssetSet* getMediaAssetSetAtIndex(UInt32 index);
    static const TPtrArray<CMediaAssetSet*>& getMediaAssetSets();
    static const TPtrArray<CDatabaseSourceInfo*>& getSources();
    static CDatabaseSourceInfo* findSourceByFilename(const CString& filename);
    static UInt32 getTotalNumMediaAssets();
    static CMediaAssetArray getAllMediaAssets();
    static CMediaAssetLibrary* findMediaAssetLibraryByName(const CString& name);
    static CMediaAssetLibrary* findMediaAssetLibraryByLocation(const CFolderX& folder);
    static CMediaAssetSet* findMediaAssetSetByPathKey(const CString& key);
    static CMediaAsset* getMediaAssetByUniqueKey(const CString& key);
    // Appends the asset of each reference record of the dictionary's "objects2" that can be found.
    static void resolveMediaAssetReferences(const CDictionaryX& dictionary, CMediaAssetArray& assets);
    static const CMediaAssetArray& getIdentifiedMediaAssets();
    static void removeIdentifiedMediaAsset(CMediaAsset* asset);
    // Whether the library's top-level library is one of the database's.
    static bool containsMediaAssetLibrary(const CMediaAssetLibrary* library);
    static CHYMetadataRegistry& getMetadataRegistry();
    // The saved counts: the numbers of top-level libraries and sets after the last local load or save.
    static UInt32 getSavedNumMediaAssetLibraries();
    static UInt32 getSavedNumMediaAssetSets();
    // This machine's ID, made and stored in "uniqueMachineID" on first use.
    static CString getUniqueMachineID();

    // Libraries and sets.
    static CMediaAssetLibrary* newMediaAssetLibrary(const CDictionaryX& dictionary, UInt32 flags);
    // Appends a set without parent to the top-level sets (no event: the set operations announce it).
    static void addMediaAssetSet(CMediaAssetSet* set);
    // removeMediaAssets on the set and each descendant, each followed by 'SeUp'.
    static void removeMediaAssetsFromSetTree(CMediaAssetSet* set, const CMediaAssetArray& assets);
    // Each changed asset against the rules of every top-level smart set; 'SeUp' for each set changed.
    static void updateSmartMediaAssetSets(const CMediaAssetArray& assets);

    // 'LiRm' for each library; the assets of its tree leave every set tree ('SeUp') and are announced with
    // 'AsRm' before the library leaves the top-level list and is deleted with its child libraries. A
    // library that is not one of the database's is left alone.
    static void removeMediaAssetLibrary(CMediaAssetLibrary* library);
    static void removeMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries);

    // Imports folders and files. Each folder (sorted by name) goes to the library located there, else to
    // a new child of the library of its parent folder, else to a new top-level library the user names
    // (askNewMediaAssetLibrary); it is queued for a rescan of its whole folder. The files are queued in
    // runs of files of one folder, each for that folder's library found the same way. Every entry has its
    // library before anything is queued; a library the user replaces takes with it those earlier entries
    // chose inside it, and their folders are looked up again. Then 'LiAD' for each new library and the
    // import starts. When the user cancels, the queue is cancelled, the libraries made so far (still
    // empty and unannounced) are taken out again and false is returned.
    static bool addFoldersAndFiles(const TArray<CFolderX>& folders, const TArray<CFileX>& files);
    // Asks the user to name a new top-level library for the folder (merging not allowed); replacing
    // removes the top-level library of the chosen name first. The new library (flags 2, located at the
    // folder) is appended to newLibraries and returned; null when the user cancelled.
    static CMediaAssetLibrary* askNewMediaAssetLibrary(const CFolderX& folder,
                                                       TPtrArray<CMediaAssetLibrary*>& newLibraries);
    // Rescans the libraries: the assets of their whole trees recheck their files ('AsUp' for them, each
    // once), then the locations that are available are imported again as folders.
    static void updateMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries);
    // Asks for the folder the library moved to; when given, the library is moved there, 'LiUp' is sent
    // for it and every descendant and the assets still to be ripped are identified again.
    static bool reconnectMediaAssetLibrary(CMediaAssetLibrary* library);
    // Removes the assets from the database after the confirmations the user asked for (with ask and
    // "displayConfirmRemoveAssetAlert" 1) and, when some of their files exist, the question whether those
    // go to the trash too. The assets leave every set tree ('SeUp'), are announced ('AsRm') and deleted;
    // files the trash refused are deleted at once when the user confirms; 'LiUp' for each library
    // concerned. False when the user declined.
    static bool removeMediaAssets(const CMediaAssetArray& assets, bool ask);

    // Asks the interface for the name and parent of a new set holding the assets; null when cancelled.
    static CMediaAssetSet* newMediaAssetSetFromUser(const CMediaAssetArray& assets);
    // A new plain set holding the assets, a child of the parent or a top-level set; 'SeAd'.
    static CMediaAssetSet* newMediaAssetSet(const CString& name, CMediaAssetSet* parent,
                                            const CMediaAssetArray& assets);
    // A new top-level smart set with the default rules, run through the smart-set editor. When the user
    // confirms, it is filled with every asset its rules select and announced ('SeAd'); otherwise it is
    // deleted and null is returned.
    static CMediaAssetSet* newSmartMediaAssetSet();
    // Runs the smart-set editor on the set; when it changed, the set is refilled from its rules ('SeUp').
    static bool editSmartMediaAssetSet(CMediaAssetSet* set);
    // Moves the set under the new parent (null for the top level), announced with 'SeRm' and 'SeAd'. The
    // child sets of a top-level set become top-level sets first, each with 'SeRm' and 'SeAd'. A move
    // under the set itself or one of its own descendants is refused (false).
    static bool moveMediaAssetSet(CMediaAssetSet* set, CMediaAssetSet* newParent);
    // A copy named after the set with " copy", beside it (under the same parent or at the top level);
    // not announced.
    static CMediaAssetSet* duplicateMediaAssetSet(CMediaAssetSet* set);
    // Each set leaves the top-level list, is announced with 'SeRm' and is deleted with its child sets. A
    // set whose ancestor is removed in the same call goes with that ancestor.
    static void removeMediaAssetSet(CMediaAssetSet* set);
    static void removeMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets);
    // The set's addMediaAssets, then 'SeUp'.
    static void addMediaAssetsToSet(const CMediaAssetArray& assets, CMediaAssetSet* set);
    // Each set's removeMediaAssets (its children keep theirs), then 'SeUp' for it.
    static void removeMediaAssetsFromSets(const CMediaAssetArray& assets,
                                          const TPtrArray<CMediaAssetSet*>& sets);

    // Background analysis.
    static void startBackgroundAnalysis();
    static void stopBackgroundAnalysis();
    static void updateBackgroundAnalysis();
    // The assets without files whose library is available: material still to be ripped.
    static void identifyMediaAssets();
    static void startMetadataImporter();
    static void startITunesLibraryImport();

    // The database's answer to a volume being mounted or unmounted: every top-level library tree
    // recomputes its availability and is announced with 'LiUp'. The database calls it itself when the
    // mount table changes.
    static void volumesChanged();

    // Events of the library's own objects.
    static void sendMediaAssetLibraryEvent(OSType kind, CMediaAssetLibrary* library);
    static void sendMediaAssetSetEvent(OSType kind, CMediaAssetSet* set);
    static void sendMediaAssetsRemoved(const CMediaAssetArray& assets);

    // For tests: deletes every library and set, forgets the sources, saved counts and identified assets
    // after waiting for any thread, as a new process starts.
    static void resetForTesting();
};

// The thread that loads the local database at launch. It starts the read, waits until 'DBR3' came (also
// when the read failed), passes the read's progress on as its own ('Thr1') and then posts its finished
// event ('Thr2') to its handler.
class CDatabaseStartLoadingLocalDatabaseThread : public CThreadX
{
public:
    explicit CDatabaseStartLoadingLocalDatabaseThread(CEventHandler* eventHandler = nullptr);
    ~CDatabaseStartLoadingLocalDatabaseThread() override;

    UInt64 handleEvent(const CEvent& event) override;
    void doWork() override;

    // Blocks until a read ends; a 'DBR3' that came before the wait is not lost.
    void waitForReadToEnd();

private:
    CSemaphore mReadEnded;
};
