/*
 * Turns an iTunes library file into asset libraries, assets and asset sets, as a job whose doWork
 * runs one step per call, chosen by the state. The file is tested and parsed by a reader thread,
 * the tracks with existing files are collected, and CLibraryBuilder hands their files to an inner
 * asset importer. Between steps that wait for the reader or the importer the job is parked, and
 * handleEvent moves the state on and wakes it. Assets are matched to their tracks as they are
 * made, and the records kept then let the playlists, handled last, find their assets by track ID.
 */
#include "jobs/itunes/CITunesLibraryImporter.h"

#include "framework/CArrayX.h"
#include "framework/CFolderX.h"
#include "framework/CXMLNode.h"
#include "jobs/importer/CMediaAssetImporter.h"
#include "jobs/itunes/ITunesArtwork.h"
#include "jobs/itunes/ITunesLocations.h"
#include "jobs/itunes/ITunesTrackFields.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "media/CMP4MetadataItems.h"
#include "tags/id3/CID3TagMetadataItems.h"
#include "toolbox/CLogFile.h"

#include <limits>
#include <memory>
#include <vector>

namespace {

// As a wake time this parks the job: it sleeps until something calls sleep(0).
constexpr Float64 kForever = std::numeric_limits<Float64>::infinity();
// The item of the libraries made by the import that keeps their tracks'
// dictionaries.
constexpr UInt32 kTracksItemID = 'trks';
// Mode of the libraries handed to the asset importer: the given files; removed
// when they stay empty.
constexpr UInt32 kImportModeFilesRemoveWhenEmpty = 4;
// Artwork files are a few images of an album; anything larger is no artwork
// file.
constexpr UInt64 kMaxArtworkFileSize = UInt64(64) << 20;

const CString sLocationKey("Location");
const CString sNameKey("Name");
const CString sPersistentIDKey("Persistent ID");
const CString sTrackIDKey("Track ID");

// The array is emptied after the deletes, so a second call on it, as by flush and then the
// builder's destructor, deletes nothing twice.
void sDeleteFiles(TPtrArray<CFileX*>& files)
{
    for (UInt32 i = 0; i < files.getCount(); i++)
        delete files[i];
    files.removeAll();
}

// The name, else the name followed by " 2", " 3", … while the test says it is
// taken.
template <typename IsTaken> CString sFreeName(const CString& name, IsTaken isTaken)
{
    // Each candidate is built from the original name: with "Rock" and "Rock 2" taken the result is
    // "Rock 3", not "Rock 2 3".
    CString candidate = name;
    for (UInt32 number = 2; isTaken(candidate); number++)
        candidate = name + CString(" ") + CString(number);
    return candidate;
}

// Both tag formats are asked, since an asset may come from an MP4 file or from one with ID3 tags.
bool sHasCoverArt(const CMediaAsset& asset)
{
    return CMP4CoverArtMetadataItem().hasValue(asset) || CID3TagAttachedPictureMetadataItem().hasValue(asset);
}

} // namespace

// Links a track ID to the asset made from its file. Written by matchImportedAsset during the
// import and searched by handleNextPlaylist afterwards.
struct STrackRecord
{
    UInt32 mTrackID;
    // Not owned.
    CMediaAsset* mAsset;
};

// The job's whole state, kept apart so that the job's destructor can detach it before destroying
// it.
class CITunesLibraryImporterInternals
{
public:
    CITunesLibraryImporterInternals(const CFileX& file, CEventHandler* listener, CITunesLibraryImporter* job)
        : mListener(listener), mLibraryFile(file), mJob(job)
    {
    }
    // The reader is still set here when the job goes before the parsing has ended; otherwise
    // handleEvent has deleted and cleared it. The key strings are owned as well.
    ~CITunesLibraryImporterInternals()
    {
        delete mReader;
        for (UInt32 i = 0; i < mTrackKeys.getCount(); i++)
            delete mTrackKeys[i];
    }

    // The listener is optional; without one the event is dropped.
    void send(const CEvent& event) const
    {
        if (mListener != nullptr)
            CEventHandler::sendEvent(event, mListener, true);
    }

    // The tracks whose file was found, with unescaped locations; buildLibraries sorts them by
    // location.
    CArrayX mTracks;
    CArrayX mPlaylists;
    // Taken from the reader when it ends; empty when nothing could be read.
    CDictionaryX mRoot;
    CDictionaryX mTrackTable;
    CEventHandler* mListener;
    CFileX mLibraryFile;
    // Set at the first look, whether or not the folder is there, so that the file system is asked
    // once per import and not once per asset.
    bool mArtworkFolderLooked = false;
    TOptional<CFolderX> mArtworkFolder;
    CITunesLibraryImporter* mJob;
    CITunesLibraryImporterReadXMLThread* mReader = nullptr;
    CMediaAssetImporter mImporter;
    CString mLibraryPersistentID;
    CString mMusicFolder;
    // The libraries made for tracks outside the music folder. The job's destructor removes those
    // still without assets when an import is broken off.
    TPtrArray<CMediaAssetLibrary*> mExternalLibraries;
    // Owned strings, freed in the destructor.
    TPtrArray<CString*> mTrackKeys;
    std::vector<STrackRecord> mTrackRecords;
    // Position in the track keys, then in the playlists. It must be 0 when either pass begins,
    // because 0 also tells the pass to load its list.
    UInt32 mIndex = 0;
    CITunesLibraryImporter::EState mState = CITunesLibraryImporter::kStateOpen;
};

namespace {

// The libraries of the import as the sorted tracks are walked: one per folder
// of track files, children of the "iTunes Library" below the music folder, a
// new external library for every other run of tracks.
class CLibraryBuilder
{
public:
    // Call addTrack for the tracks in order of location, then flush once for the last run.
    explicit CLibraryBuilder(CITunesLibraryImporterInternals& internals) : mInternals(internals) {}
    // Frees the files that were collected but not handed over by flush.
    ~CLibraryBuilder() { sDeleteFiles(mFiles); }

    // Adds the track to the current run, or closes that run and begins another when the folder
    // changes. For a/1.mp3, a/2.mp3, b/1.mp3 the third call flushes the two files of a and then
    // looks up the library for b.
    void addTrack(const CDictionaryX& track)
    {
        CString location = track.getString(sLocationKey);
        CString folderText = getITunesLocationFolderText(location);
        // mHasFolder lets the first track begin a run whatever its folder text is.
        if (!mHasFolder || (folderText != mFolderText)) {
            flush();
            mHasFolder = true;
            mFolderText = folderText;
            mLibrary = findOrMakeLibrary(folderText);
        }
        // Without a library for the folder, the tracks of the whole run are passed over.
        if (mLibrary == nullptr)
            return;
        CString name = CURLX::getLastPathComponent(location);
        // A name that can't stand in a folder ("", ".", "..", a "/" in it) names no
        // file of the library.
        if (!CMediaAsset::isSafeFilename(name))
            return;
        // The path is built from the library's folder and the name, as the importer and
        // matchImportedAsset will see it, and must exist in that form too.
        CFileX file(mLibrary->getLocation(), name);
        if (!file.exists())
            return;
        // The files and the tracks grow together: a track is stored with the library only if its
        // file is imported.
        mFiles.add(new CFileX(file));
        mTracks += track;
    }

    // Does nothing while there is no library, so the call before the first run and the one after
    // an empty track list are harmless.
    void flush()
    {
        if (mLibrary == nullptr)
            return;
        // The folders between this library and the top one are queued without files, so that they
        // too are removed if they stay empty. For top/Abba/Gold this queues Abba. The walk can
        // stop at the first queued ancestor, because whatever queued it also went on to the
        // ancestors above it.
        for (CMediaAssetLibrary* ancestor = mLibrary->getParent();
             (ancestor != nullptr) && (ancestor != mTop) && !mQueued.contains(ancestor);
             ancestor = ancestor->getParent()) {
            mInternals.mImporter.addLibraryToImport(ancestor, kImportModeFilesRemoveWhenEmpty);
            mQueued.add(ancestor);
        }
        // matchImportedAsset reads this array back through the asset's library, so it has to be in
        // place before the importer makes assets.
        mLibrary->setArray(kTracksItemID, mTracks);
        mTracks = CArrayX();
        mInternals.mImporter.addLibraryToImport(mLibrary, kImportModeFilesRemoveWhenEmpty, &mFiles);
        sDeleteFiles(mFiles);
        mQueued.add(mLibrary, true);
    }

private:
    static CMediaAssetLibrary* sNewTopLibrary(const CString& name, const CURLX& location)
    {
        // A library found under the name counts as taken, so a second import gets "iTunes Library
        // 2" while the first one's library is still there.
        CString freeName =
            sFreeName(name, [](const CString& text) { return CDatabase::findMediaAssetLibraryByName(text); });
        CMediaAssetLibrary* library =
            CDatabase::newMediaAssetLibrary(CDictionaryX(), kDatabaseLoadFlagSameMachine);
        library->setName(freeName);
        library->setLocation(CFolderX(location));
        return library;
    }

    // Returns null for an empty folder text or when a child library can't be made; addTrack then
    // skips the run.
    CMediaAssetLibrary* findOrMakeLibrary(const CString& folderText)
    {
        const CString& musicFolder = mInternals.mMusicFolder;
        // The empty test is needed because every text begins with an empty prefix, which would put
        // all folders below the top library.
        if (!musicFolder.isEmpty() && folderText.hasPrefix(musicFolder)) {
            // The top library is made at the first track below the music folder, so an import of
            // external tracks alone doesn't leave an empty one.
            if (mTop == nullptr) {
                mTop = sNewTopLibrary(CString("iTunes Library"), getITunesLocationURL(musicFolder, true));
                CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind, mTop);
            }
            CMediaAssetLibrary* library = mTop;
            TArray<CString> names = getITunesSubfolderNames(folderText, musicFolder);
            // Goes down one level per name and makes what is missing: with the names Abba and
            // Gold, the child Abba of the top library is found or made, then its child Gold. No
            // names at all give the top library itself.
            for (UInt32 i = 0; i < names.getCount(); i++) {
                CMediaAssetLibrary* child = nullptr;
                for (UInt32 j = 0; (child == nullptr) && (j < library->getNumChildren()); j++)
                    if (library->getChildAtIndex(j)->getName() == names[i])
                        child = library->getChildAtIndex(j);
                if (child == nullptr) {
                    child = library->newChildMediaAssetLibrary(CDictionaryX(), kDatabaseLoadFlagSameMachine);
                    if (child == nullptr)
                        return nullptr;
                    child->setName(names[i]);
                    child->setLocation(CFolderX(library->getLocation(), names[i]));
                }
                library = child;
            }
            return library;
        }
        if (folderText.isEmpty())
            return nullptr;
        CMediaAssetLibrary* external =
            sNewTopLibrary(CString("iTunes External Library"), getITunesLocationURL(folderText, true));
        // Remembered for the cleanup in the job's destructor.
        mInternals.mExternalLibraries.add(external);
        return external;
    }

    CITunesLibraryImporterInternals& mInternals;
    bool mHasFolder = false;
    CString mFolderText;
    CMediaAssetLibrary* mLibrary = nullptr;
    // Stays null until a track below the music folder turns up. flush ends its walk here and
    // leaves the top library itself out of the ancestors it queues.
    CMediaAssetLibrary* mTop = nullptr;
    TPtrArray<CFileX*> mFiles;
    CArrayX mTracks;
    // Libraries already handed to the importer; keeps flush from queuing a common ancestor again
    // for each of its subfolders.
    TPtrArray<CMediaAssetLibrary*> mQueued;
};

} // namespace

// MARK: The job

CITunesLibraryImporter::CITunesLibraryImporter(const CFileX& libraryFile, CEventHandler* listener)
    : CThreadX(CString("iTunes Library Importer"), kFlagsCooperative),
      mInternals(new CITunesLibraryImporterInternals(libraryFile, listener, this))
{
    // From here on the inner importer reports to handleEvent, which passes on what the job's own
    // listener should see.
    mInternals->mImporter.setListener(this, 0);
}

CITunesLibraryImporter::~CITunesLibraryImporter()
{
    // The thread is stopped first, as doWork uses the internals that are freed below.
    CThreadX::stop();
    CITunesLibraryImporterInternals* internals = mInternals;
    if (internals->mState == kStateImporting) {
        // The importer has to stop before libraries it may still be filling are removed.
        internals->mImporter.stop();
        for (UInt32 i = 0; i < internals->mExternalLibraries.getCount(); i++) {
            CMediaAssetLibrary* library = internals->mExternalLibraries[i];
            // The user may have removed it meanwhile: only a library still in the list is looked at.
            if (CDatabase::getMediaAssetLibraries().contains(library) &&
                (library->getTotalNumMediaAssets() == 0))
                CDatabase::removeMediaAssetLibrary(library);
        }
    }
    // Events the inner importer sends while it goes find no internals.
    mInternals = nullptr;
    delete internals;
}

CITunesLibraryImporter::EState CITunesLibraryImporter::getState() const
{
    return mInternals->mState;
}

// On a job that already runs this is only a wake-up. If it waits for the reader or the importer,
// or is done, doWork parks it again; a finished job is not started over.
ResultCode CITunesLibraryImporter::start()
{
    if (CThreadX::isRunning()) {
        sleep(0);
        return kNoError;
    }
    return CThreadX::start();
}

// The thread stays alive, parked, after the end, so the state has to be asked too. During the
// import the job itself is parked and the inner importer's answer counts.
bool CITunesLibraryImporter::isRunning() const
{
    if (!CThreadX::isRunning())
        return false;
    if (mInternals->mState == kStateImporting)
        return mInternals->mImporter.isRunning();
    return mInternals->mState != kStateDone;
}

// During the import the work is done by the inner importer, so that is what pauses. Otherwise the
// job's own thread is parked until resume wakes it.
void CITunesLibraryImporter::pause()
{
    if (mInternals->mState == kStateImporting)
        mInternals->mImporter.pause();
    else if (CThreadX::isRunning())
        sleepUntil(kForever);
}

void CITunesLibraryImporter::resume()
{
    if (mInternals->mState == kStateImporting)
        mInternals->mImporter.sleep(0);
    else if (CThreadX::isRunning())
        sleep(0);
}

// Takes the events of the inner importer and the end of the reader thread; these are what wake the
// job from its parked states.
UInt64 CITunesLibraryImporter::handleEvent(const CEvent& event)
{
    CITunesLibraryImporterInternals* internals = mInternals;
    if (internals == nullptr)
        return kEventNotHandledResult;
    switch (event.getKind()) {
    case kImporterLibraryFinishedEventKind:
    case kImporterLibraryUpdatedEventKind:
    case kImporterLibraryRemovedEventKind:
        internals->send(event);
        return kNoError;
    case kImporterProgressEventKind: {
        auto* asset = event.hasParameter(kImporterAssetParameter)
                          ? static_cast<CMediaAsset*>(event.getObjectParameter(kImporterAssetParameter))
                          : nullptr;
        // Progress without an asset is not passed on; the listener hears of finished assets.
        if (asset == nullptr)
            return kNoError;
        // Matched before the event goes on, so the listener gets the asset with its iTunes fields
        // already set.
        matchImportedAsset(*asset);
        internals->send(event);
        return kNoError;
    }
    case kImporterFinishedEventKind:
        // The index still holds the track count from the checking pass; at 0 handleNextPlaylist
        // loads the playlists.
        internals->mIndex = 0;
        internals->mState = kStatePlaylists;
        sleep(0);
        internals->send(event);
        return kNoError;
    case kThreadFinishedEventKind:
        // The event's thread is compared with the reader, so the end of another thread can't be
        // taken for the end of the parsing.
        if ((internals->mReader != nullptr) &&
            (event.getObjectParameter(kThreadParameter) == internals->mReader)) {
            // The root must be taken over before the reader that holds it is deleted.
            internals->mRoot = internals->mReader->getRoot();
            delete internals->mReader;
            internals->mReader = nullptr;
            internals->mState = kStateRead;
            sleep(0);
        }
        return kNoError;
    default:
        return kEventNotHandledResult;
    }
}

// Every outcome, good or bad, ends here. The state is set before the event goes out, so a listener
// that asks isRunning in its handler gets false.
void CITunesLibraryImporter::end(ResultCode code)
{
    mInternals->mState = kStateDone;
    sleepUntil(kForever);
    CEvent event(kEventClassCustom, kITunesImportEndedEventKind);
    UInt64 value = code;
    event.setParameter(kITunesImportResultParameter, kEventParameterTypeUInt64, sizeof(value), &value);
    mInternals->send(event);
}

void CITunesLibraryImporter::doWork()
{
    CITunesLibraryImporterInternals& internals = *mInternals;
    switch (internals.mState) {
    case kStateOpen: {
        // Opened only to see whether it can be read, so that a missing or locked file ends the job
        // with its own error code and no thread is started.
        ResultCode result = internals.mLibraryFile.open(CFileX::kOpenModeRead);
        if (result != kNoError) {
            end(result);
            return;
        }
        (void)internals.mLibraryFile.close();
        internals.send(CEvent(kEventClassCustom, kITunesImportOpenedEventKind));
        // State and sleep are set before the reader starts: its end sets kStateRead and calls
        // sleep(0), and parking after that would undo the wake-up.
        internals.mState = kStateReading;
        sleepUntil(kForever);
        internals.mReader = new CITunesLibraryImporterReadXMLThread(internals.mLibraryFile, this);
        // A thread that can't start still posts its end, which moves the job on
        // with an empty root.
        (void)internals.mReader->start();
        return;
    }
    case kStateRead:
        internals.send(CEvent(kEventClassCustom, kITunesImportReadEventKind));
        // An empty root means that the parsing failed or gave nothing.
        if (internals.mRoot.getCount() == 0) {
            end(kITunesLibraryNotReadableError);
            return;
        }
        internals.mLibraryPersistentID = internals.mRoot.getString(CString("Library Persistent ID"));
        internals.mIndex = 0;
        internals.mState = kStateCheckingTracks;
        return;
    case kStateCheckingTracks:
        checkNextTrack();
        return;
    case kStatePlaylists:
        handleNextPlaylist();
        return;
    // These states wait for an event, or for nothing more. A stray wake-up, as from start or
    // resume, just parks the job again.
    case kStateReading:
    case kStateImporting:
    case kStateDone:
        sleepUntil(kForever);
        return;
    }
}

// Checks one track per call, so the cooperative thread gives way between tracks, then builds the
// libraries in the call after the last one.
void CITunesLibraryImporter::checkNextTrack()
{
    CITunesLibraryImporterInternals& internals = *mInternals;
    if (internals.mIndex == 0) {
        internals.mTrackTable = internals.mRoot.getDictionary(CString("Tracks"));
        internals.mTrackKeys = internals.mTrackTable.getKeys();
        // Unescaped like the track locations below, so that the prefix test in findOrMakeLibrary
        // compares texts of the same form.
        internals.mMusicFolder =
            CXMLNode::unescapeURLString(internals.mRoot.getString(CString("Music Folder")));
    }
    UInt32 count = internals.mTrackKeys.getCount();
    if (internals.mIndex < count) {
        // The entries go into a dictionary of their own, whose location is then replaced by the
        // unescaped one that the later steps sort, compare and match by.
        CDictionaryX track;
        track.addEntriesFrom(internals.mTrackTable.getDictionary(*internals.mTrackKeys[internals.mIndex]));
        CString location = CXMLNode::unescapeURLString(track.getString(sLocationKey));
        track.setString(sLocationKey, location);
        if (!location.isEmpty() && CFileX(getITunesLocationURL(location, false)).exists())
            internals.mTracks += track;
        else
            logMessage(CString("iTunes Library Importer - Not a valid file or file "
                               "not found: (") +
                       track.getString(sPersistentIDKey) + CString(") ") + location);

        // Sent for tracks without a file as well, so the count runs through to the end: index 0 of
        // 200 tracks reports 1 of 200.
        CEvent event(kEventClassCustom, kITunesImportTrackEventKind);
        event.setStringParameter(kITunesImportTrackNameParameter, track.getString(sNameKey));
        UInt32 done = internals.mIndex + 1;
        event.setParameter(kITunesImportTracksDoneParameter, kEventParameterTypeUInt32, sizeof(done), &done);
        event.setParameter(kITunesImportTrackCountParameter, kEventParameterTypeUInt32, sizeof(count),
                           &count);
        internals.send(event);
        internals.mIndex++;
        return;
    }

    internals.send(CEvent(kEventClassCustom, kITunesImportTracksDoneEventKind));
    // Ends before any library is made, so a failed import of this kind leaves nothing in the
    // database.
    if (internals.mTracks.getCount() == 0) {
        end(kITunesLibraryNoTrackFilesError);
        return;
    }
    buildLibraries();
    // Parked before the importer starts: with nothing to do it ends at once, and
    // its end wakes the job.
    internals.mState = kStateImporting;
    sleepUntil(kForever);
    (void)internals.mImporter.start();
}

void CITunesLibraryImporter::buildLibraries()
{
    CITunesLibraryImporterInternals& internals = *mInternals;
    // addTrack compares a track's folder only with that of the track before it, so the order
    // decides where a run ends.
    internals.mTracks.sortCDictionaryArray(sLocationKey);
    CLibraryBuilder builder(internals);
    for (UInt32 i = 0; i < internals.mTracks.getCount(); i++)
        builder.addTrack(internals.mTracks.getStoredDictionaryAtIndex(i));
    // No change of folder follows the last run, so it has to be flushed here.
    builder.flush();
}

// Makes the set for one playlist per call. It relies on the track records and so must run after
// the import; with no playlists the first call ends the job.
void CITunesLibraryImporter::handleNextPlaylist()
{
    CITunesLibraryImporterInternals& internals = *mInternals;
    if (internals.mIndex == 0)
        internals.mPlaylists = internals.mRoot.getArray(CString("Playlists"));
    UInt32 count = internals.mPlaylists.getCount();
    if (internals.mIndex >= count) {
        internals.send(CEvent(kEventClassCustom, kITunesImportPlaylistsDoneEventKind));
        end(kNoError);
        return;
    }

    CDictionaryX playlist = internals.mPlaylists.getStoredDictionaryAtIndex(internals.mIndex);
    CString name = playlist.getString(sNameKey);
    // A playlist flagged as master gets no set but is still counted and reported below.
    if (!playlist.getBool(CString("Master"), false)) {
        CMediaAssetArray assets;
        CArrayX items = playlist.getArray(CString("Playlist Items"));
        for (UInt32 i = 0; i < items.getCount(); i++) {
            CDictionaryX item = items.getStoredDictionaryAtIndex(i);
            if (!item.containsKey(sTrackIDKey))
                continue;
            UInt32 trackID = item.getUInt32(sTrackIDKey);
            // Tracks whose file was missing or gave no asset have no record and drop out of the
            // set. The first record with the ID is taken.
            for (const STrackRecord& record : internals.mTrackRecords) {
                if (record.mTrackID != trackID)
                    continue;
                // A set holds an asset once, though a playlist may repeat a track: the items 5, 9,
                // 5 give the assets of 5 and 9.
                if (!assets.contains(record.mAsset))
                    assets.add(record.mAsset);
                break;
            }
        }
        // Playlists may share a name with each other or with an existing set; a second "Rock"
        // becomes the set "Rock 2".
        CString setName = sFreeName(name, [](const CString& text) {
            for (UInt32 i = 0; i < CDatabase::getNumMediaAssetSets(); i++)
                if (CDatabase::getMediaAssetSetAtIndex(i)->getName() == text)
                    return true;
            return false;
        });
        (void)CDatabase::newMediaAssetSet(setName, nullptr, assets);
    }

    CEvent event(kEventClassCustom, kITunesImportPlaylistEventKind);
    // The playlist's own name, not the numbered one its set may have got.
    event.setStringParameter(kITunesImportPlaylistNameParameter, name);
    UInt32 done = internals.mIndex + 1;
    event.setParameter(kITunesImportPlaylistsDoneParameter, kEventParameterTypeUInt32, sizeof(done), &done);
    event.setParameter(kITunesImportPlaylistCountParameter, kEventParameterTypeUInt32, sizeof(count), &count);
    internals.send(event);
    internals.mIndex++;
}

// Finds the track an asset was made from among those flush stored with its library, records the
// pair for the playlists and copies the track's fields. An asset without a matching track stays as
// it is.
void CITunesLibraryImporter::matchImportedAsset(CMediaAsset& asset)
{
    CITunesLibraryImporterInternals& internals = *mInternals;
    CMediaAssetLibrary* library = asset.getMediaAssetLibrary();
    if ((library == nullptr) || (asset.getNumFileMediaInfos() == 0))
        return;
    // An asset made of several channel files is matched by its first file alone.
    CString path = CFileX(library->getLocation(), asset.getFileMediaInfoAtIndex(0)->getFilename())
                       .getURL()
                       .getFilesystemPath();
    CArrayX tracks = library->getArray(kTracksItemID);
    for (UInt32 i = 0; i < tracks.getCount(); i++) {
        CDictionaryX track = tracks.getStoredDictionaryAtIndex(i);
        if (!track.getString(sLocationKey).hasSuffix(path))
            continue;
        internals.mTrackRecords.push_back({track.getUInt32(sTrackIDKey, 0), &asset});
        setITunesTrackFields(track, asset);
        // A picture already in the asset's own tags is kept; iTunes' artwork only fills a gap.
        if ((track.getUInt32(CString("Artwork Count")) != 0) && !sHasCoverArt(asset))
            loadArtwork(asset, track);
        return;
    }
}

// Looks for the track's picture in iTunes' artwork folder. Failure at any point leaves the asset
// without artwork and doesn't disturb the import.
void CITunesLibraryImporter::loadArtwork(CMediaAsset& asset, const CDictionaryX& track)
{
    CITunesLibraryImporterInternals& internals = *mInternals;
    if (!internals.mArtworkFolderLooked) {
        internals.mArtworkFolderLooked = true;
        CFolderX iTunesFolder(CFolderX::getUserMusicFolder(), CString("iTunes"));
        CFolderX artworkFolder(iTunesFolder, CString("Album Artwork"));
        if (iTunesFolder.exists() && artworkFolder.exists())
            internals.mArtworkFolder = artworkFolder;
    }
    if (!internals.mArtworkFolder.hasValue())
        return;

    CString persistentID = track.getString(sPersistentIDKey);
    TArray<CString> components;
    std::unique_ptr<CFileX> found;
    if (getITunesArtworkPathComponents(internals.mLibraryPersistentID, persistentID, components)) {
        // "Cache" is tried first; "Download" is looked at only when the file isn't there.
        for (const char* rootName : {"Cache", "Download"}) {
            CFolderX folder(*internals.mArtworkFolder, CString(rootName));
            bool exists = folder.exists();
            // All components but the last are folders: four components mean three folders and a
            // file. Comparing i + 1 with the count avoids subtracting from an unsigned count that
            // may be 0. The descent stops at the first missing folder.
            for (UInt32 i = 0; exists && (i + 1 < components.getCount()); i++) {
                folder = CFolderX(folder, components[i]);
                exists = folder.exists();
            }
            if (exists && CFileX(folder, components.getLastItem()).exists()) {
                found = std::make_unique<CFileX>(folder, components.getLastItem());
                break;
            }
        }
    }
    if (found == nullptr) {
        logMessage(CString("iTunes Library Importer - Unable to load artwork for file ") +
                   track.getString(sLocationKey) + CString(" (") + persistentID + CString(")"));
        return;
    }

    CFileX& file = *found;
    if (file.open(CFileX::kOpenModeRead) != kNoError)
        return;
    UInt64 size = file.getSize();
    UInt64 result = kNoError;
    // The limit is 67,108,864 bytes: a file of exactly that size is read, one byte more is not. An
    // empty or oversized file leaves the result at no error and goes on with empty data.
    CData contents = ((size > 0) && (size <= kMaxArtworkFileSize)) ? file.readData(size, result) : CData();
    (void)file.close();
    // Checked after the file is closed, so a failed read doesn't leave it open.
    if (result != kNoError)
        return;
    (void)setITunesArtworkOnAsset(asset, getITunesArtworkImageData(contents));
}
