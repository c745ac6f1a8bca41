// The database's state, its lists and lookups, its sources and the events it sends.
#include "library/CDatabase.h"
#include "framework/SDictionaryStorage.h"
#include "library/CDatabaseInternal.h"
#include "library/CDatabaseMetadataItems.h"
#include "library/CDatabaseUI.h"
#include "library/CMetadataRegistry.h"
#include "library/MediaAssetReferenceIndex.h"
#include "library/MediaInfoItemNames.h"
#include "platform/StandardFolders.h"
#include "toolbox/Assertion.h"
#include "toolbox/CUUID.h"
#include "toolbox/Date.h"

using namespace database;

const SPref kUniqueMachineIDPref = {"uniqueMachineID"};
const SUInt32Pref kDisplayConfirmRemoveAssetAlertPref = {{"displayConfirmRemoveAssetAlert"}, 1};
const SUInt32Pref kDatabaseAnalyzeAssetsInBackgroundPref = {{"databaseAnalyzeAssetsInBackground"}, 1};

namespace database {

// An object parameter, null when the event has none (without the error line of a missing parameter).
void* sObjectParameter(const CEvent& event, OSType key)
{
    return event.hasParameter(key) ? event.getObjectParameter(key) : nullptr;
}

// A caller passes these keys to look up entries in a dictionary, as resolveMediaAssetReferences
// does with "objects2", so a changed text would no longer find entries stored under the old one.
const CString sMachineIDKey("machineID");
const CString sSourcesKey("sources");
const CString sVersionKey("version");
const CString sObjectLibrariesKey("objectLibraries");
const CString sObjectSetsKey("objectSets");
const CString sLegacyReferencesKey("objects2");
const CString sAssetCountKey("assetCount");
const CString sLibraryCountKey("libraryCount");
const CString sSetCountKey("setCount");
const CString sSetMembershipCountKey("setMembershipCount");
namespace {
// The constructor and writeToDictionary of CDatabaseSourceInfo share these two keys. If one side
// used another text, a stored source would read back with an empty file name or version 0.
const CString sSourceFilenameKey("filename");
const CString sSourceVersionKey("version");
} // namespace

// Logging

CString sTimeText()
{
    return CString(getCurrentUniversalTime(), 0, 3);
}

// The text, a blank and the current absolute time with three decimals.
void sLogTimed(const CString& text)
{
    logMessage(text + CString(" ") + sTimeText());
}

CFile sFileOf(const CFileX& file)
{
    return CFile(CFilesystemPath(file.getURL().getFilesystemPath()));
}

std::string sPathOf(const CFileX& file)
{
    return file.getURL().getFilesystemPath().getUTF8String();
}

void sLogPathLine(const CFileX& file)
{
    logMessage(CString("    File: ") + file.getURL().getFilesystemPath());
}

// Events

void sPostProgress(OSType kind, const CString& status, Float32 progress)
{
    // Status text and progress travel in one event, so a receiver can show both from the same
    // moment. The event is posted, not sent, as the header lists for the progress kinds.
    CEvent event(kEventClassCustom, kind);
    event.setStringParameter(kThreadStatusParameter, status);
    event.setParameter(kThreadProgressParameter, kEventParameterTypeFloat32, sizeof(progress), &progress);
    CEventRegistry::postEvent(event);
}

// Each thread is named in its end event by a serial number, never reused, so that the end of a thread
// that was already waited for can't be taken for the end of a later one.
UInt64 sNextThreadSerial()
{
    // The increment comes before the return, so the first serial is 1 and 0 stays free to mean "no
    // serial" in sEndedSerial.
    static UInt64 sSerial = 0;
    return ++sSerial;
}

void sPostEnded(OSType kind, OSType resultKey, bool succeeded, OSType threadKey, UInt64 serial)
{
    CEvent event(kEventClassCustom, kind);
    // The bool is widened to a UInt32 first, because the parameter's declared type and size must
    // match the variable whose address is passed.
    UInt32 result = succeeded ? 1 : 0;
    event.setParameter(resultKey, kEventParameterTypeUInt32, sizeof(result), &result);
    event.setParameter(threadKey, kEventParameterTypeUInt64, sizeof(serial), &serial);
    CEventRegistry::postEvent(event);
}

// Reads back the serial that sPostEnded stored under the same key. An event without one gives 0,
// which sNextThreadSerial does not hand out, so it can't match a numbered thread.
UInt64 sEndedSerial(const CEvent& event, OSType threadKey)
{
    if (!event.hasParameter(threadKey))
        return 0;
    return event.getParameter(threadKey, kEventParameterTypeUInt64, sizeof(UInt64));
}

void sSend(OSType kind)
{
    CEventRegistry::sendEvent(CEvent(kEventClassCustom, kind));
}

// The state is built on the first call, not at program start, so code that runs during static
// initialization can use it whatever order the source files are initialized in.
SDatabaseState& sState()
{
    static SDatabaseState sDatabaseState;
    return sDatabaseState;
}

CDatabaseStaticClass& sHandler()
{
    static CDatabaseStaticClass sDatabaseHandler;
    return sDatabaseHandler;
}

// Looks for the pointer in the top-level list alone, so a child library gives false;
// containsMediaAssetLibrary climbs to the root before it asks. The const_cast is there because the
// list holds non-const pointers, and the library is not changed.
bool sIsTopLevelLibraryOfDatabase(const CMediaAssetLibrary* library)
{
    return (library != nullptr) && sState().mLibraries.contains(const_cast<CMediaAssetLibrary*>(library));
}

} // namespace database

// CDatabaseSourceInfo

CDatabaseSourceInfo::CDatabaseSourceInfo(const CDictionaryX& dictionary)
    : mFilename(dictionary.getString(sSourceFilenameKey, CString())),
      mVersion(dictionary.getUInt32(sSourceVersionKey, 0))
{
}

// The counterpart of the dictionary constructor, which takes an empty name and version 0 for
// entries that are missing. The storage creates the dictionary, so the caller decides what kind it
// is.
CDictionaryX CDatabaseSourceInfo::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = storage.newDictionary();
    dictionary.setString(sSourceFilenameKey, mFilename);
    dictionary.setUInt32(sSourceVersionKey, mVersion);
    return dictionary;
}

// For example, the file name "Old.hydb" with version 3 gives "Old.hydb v3".
CString CDatabaseSourceInfo::getText() const
{
    return mFilename + CString(" v") + CString(mVersion);
}

// Works in two ways. With create, it makes the first candidate's folder and returns the file in
// it, whether or not that file exists yet. Without create, it makes nothing and goes through the
// candidates in order.
CFileX CDatabase::findLocalDatabaseFile(bool create, ResultCode* outError, CString* outUnmadeFolder)
{
    struct SCandidate
    {
        const char* mFolderName;
        const char* mFilename;
    };
    // The order matters: entry 0 is where create puts the file, and a search stops at the first
    // entry whose file exists, so the current name wins over the older one when both are there.
    static const SCandidate kCandidates[] = {
        {"Halcyra", "Asset Database.hydb"},
        {"Brindlewood", "Brindlewood Database"},
    };
    // Set before any work, so a caller that passes outError reads kNoError after a success and not
    // a value left from before.
    if (outError != nullptr)
        *outError = kNoError;
    if (create) {
        // The database's folder lies in the user's data folder, which a new account may not have yet: both
        // are made. Where they can't be, there is no file to save to, and the caller says why; a file
        // anywhere else would not be found at the next launch.
        CFolderX folder(CFolderX::getUserLibraryFolder(), CString(kCandidates[0].mFolderName));
        std::string unmade;
        int error = platform::makeFolderWithParents(folder.getPath().getUTF8String(), &unmade, 0777);
        if (error == 0)
            return CFileX(folder, CString(kCandidates[0].mFilename));
        if (outError != nullptr)
            *outError = makePOSIXResultCode(error);
        if (outUnmadeFolder != nullptr)
            *outUnmadeFolder = CString(unmade);
        return CFileX::getPlaceholderFile();
    }
    CFileX result(CFileX::getPlaceholderFile());
    for (const SCandidate& candidate : kCandidates) {
        // Tests the file chosen in the round before. When the first folder exists without its
        // file, the search therefore goes on, and the second folder, if it exists, replaces the
        // result.
        if (result.exists())
            break;
        CFolderX folder(CFolderX::getUserLibraryFolder(), CString(candidate.mFolderName));
        if (folder.exists())
            result = CFileX(folder, CString(candidate.mFilename));
    }
    return result;
}

// Lists and lookups

UInt32 CDatabase::getNumMediaAssetLibraries()
{
    AssertMainThread();
    return sState().mLibraries.getCount();
}

CMediaAssetLibrary* CDatabase::getMediaAssetLibraryAtIndex(UInt32 index)
{
    AssertMainThread();
    return sState().mLibraries.getAt(index);
}

// Returns the live list, not a copy. A caller that adds or removes libraries while walking it
// changes what it walks, and must copy the list first.
const TPtrArray<CMediaAssetLibrary*>& CDatabase::getMediaAssetLibraries()
{
    AssertMainThread();
    return sState().mLibraries;
}

UInt32 CDatabase::getNumMediaAssetSets()
{
    AssertMainThread();
    return sState().mSets.getCount();
}

CMediaAssetSet* CDatabase::getMediaAssetSetAtIndex(UInt32 index)
{
    AssertMainThread();
    return sState().mSets.getAt(index);
}

const TPtrArray<CMediaAssetSet*>& CDatabase::getMediaAssetSets()
{
    AssertMainThread();
    return sState().mSets;
}

const TPtrArray<CDatabaseSourceInfo*>& CDatabase::getSources()
{
    AssertMainThread();
    return sState().mSources;
}

// Returns the first source in list order whose name matches, or null when there is none. The
// source still belongs to the database.
CDatabaseSourceInfo* CDatabase::findSourceByFilename(const CString& filename)
{
    AssertMainThread();
    for (CDatabaseSourceInfo* source : sItems(sState().mSources)) {
        if (source->mFilename.equals(filename, CString::kCompareFlagsDefault))
            return source;
    }
    return nullptr;
}

UInt32 CDatabase::getTotalNumMediaAssets()
{
    AssertMainThread();
    UInt32 total = 0;
    for (CMediaAssetLibrary* library : sItems(sState().mLibraries))
        total += library->getTotalNumMediaAssets();
    return total;
}

// The array is the caller's own, but the assets in it still belong to their libraries: its
// pointers are good only until an asset or its library is deleted.
CMediaAssetArray CDatabase::getAllMediaAssets()
{
    AssertMainThread();
    CMediaAssetArray assets;
    for (CMediaAssetLibrary* library : sItems(sState().mLibraries))
        assets.add(library->getAllMediaAssets());
    return assets;
}

CMediaAssetLibrary* CDatabase::findMediaAssetLibraryByName(const CString& name)
{
    AssertMainThread();
    return CMediaAssetLibrary::findMediaAssetLibraryByName(name, sState().mLibraries);
}

// Each top-level library is asked in list order to search for the folder, and the first one with
// an answer ends the search. Null means that none of them knows the folder.
CMediaAssetLibrary* CDatabase::findMediaAssetLibraryByLocation(const CFolderX& folder)
{
    AssertMainThread();
    for (CMediaAssetLibrary* library : sItems(sState().mLibraries)) {
        if (CMediaAssetLibrary* found = library->findMediaAssetLibraryByLocation(folder))
            return found;
    }
    return nullptr;
}

CMediaAssetSet* CDatabase::findMediaAssetSetByPathKey(const CString& key)
{
    AssertMainThread();
    return CMediaAssetSet::findMediaAssetSetByPathKey(key, sState().mSets);
}

CMediaAsset* CDatabase::getMediaAssetByUniqueKey(const CString& key)
{
    AssertMainThread();
    return CMediaAssetLibrary::getMediaAssetByUniqueKey(key, sState().mLibraries);
}

void CDatabase::resolveMediaAssetReferences(const CDictionaryX& dictionary, CMediaAssetArray& assets)
{
    AssertMainThread();
    // The index is built once from the current libraries and then serves all the references, so
    // the libraries must not change during the loop.
    CMediaAssetReferenceIndex index(sState().mLibraries);
    for (const CDictionaryX& reference : CStoredDictionaries(dictionary, sLegacyReferencesKey)) {
        CMediaAsset* asset = index.findMediaAsset(reference);
        // A reference whose asset can't be found is skipped without notice, so fewer assets may be
        // added than there are records. What the array held before the call stays in it.
        if (asset != nullptr)
            assets.add(asset);
    }
}

const CMediaAssetArray& CDatabase::getIdentifiedMediaAssets()
{
    AssertMainThread();
    return sState().mIdentifiedAssets;
}

// Takes the asset off the list of identified assets; it stays in its library, which owns it.
void CDatabase::removeIdentifiedMediaAsset(CMediaAsset* asset)
{
    AssertMainThread();
    sState().mIdentifiedAssets.remove(asset);
}

bool CDatabase::containsMediaAssetLibrary(const CMediaAssetLibrary* library)
{
    AssertMainThread();
    if (library == nullptr)
        return false;
    // Climbs to the root first, because the top-level list does not hold child libraries. A
    // library whose root has not been added to the list, such as one still being built by a read,
    // gives false.
    return sIsTopLevelLibraryOfDatabase(const_cast<CMediaAssetLibrary*>(library)->getRootMediaAssetLibrary());
}

// The registry is filled once, by the lambda that initializes the static pointer, and later calls
// return the same object. It is not deleted, so references to it stay valid while other static
// objects are destroyed at exit.
CHYMetadataRegistry& CDatabase::getMetadataRegistry()
{
    static CHYMetadataRegistry* sRegistry = [] {
        auto* registry = new CHYMetadataRegistry;
        registry->registerMetadataFamily(kDatabaseMetadataFamilyID,
                                         CDatabaseUI::getDatabaseMetadataFamilyName(), 128);
        // User items are numbered from 1 up to and including kDatabaseUserItemCount. The same
        // number gives both the item's ID and its preference key, which keeps the two paired.
        for (UInt32 number = 1; number <= kDatabaseUserItemCount; number++)
            registry->registerMetadataItem(
                kDatabaseMetadataFamilyID,
                CDatabaseUserStringMetadataItem(getDatabaseUserItemID(number),
                                                CDatabaseUserStringMetadataItem::getPreferenceKey(number)));
        registry->registerMetadataItem(kDatabaseMetadataFamilyID, CMediaAssetStringMetadataItem('DBdi'));
        registry->registerMetadataItem(kDatabaseMetadataFamilyID, CMediaAssetStringMetadataItem('DBdt'));
        registry->registerMetadataItem(kDatabaseMetadataFamilyID, CMediaAssetUInt16MetadataItem('DBtr'));
        registry->registerMetadataItem(kDatabaseMetadataFamilyID, CMediaAssetUInt16MetadataItem('DBin'));
        CString addedName = sGetAssetInfoItemName('MAAd', false);
        registry->registerMetadataItem(
            kDatabaseMetadataFamilyID,
            CUniversalTimeMetadataItem('MAAd', addedName, addedName,
                                       CMetadataItem::kFlagDerived | CMetadataItem::kFlagDisplayable, 2, 1));
        return registry;
    }();
    return *sRegistry;
}

UInt32 CDatabase::getSavedNumMediaAssetLibraries()
{
    AssertMainThread();
    return sState().mSavedLibraryCount;
}

UInt32 CDatabase::getSavedNumMediaAssetSets()
{
    AssertMainThread();
    return sState().mSavedSetCount;
}

// An empty preference counts as first use: a new UUID is made, put in lower case and stored before
// it is returned, so later calls give the same text. Clearing the preference gives the machine a
// new ID.
CString CDatabase::getUniqueMachineID()
{
    CString machineID = CPreferences::getString(SStringPref{kUniqueMachineIDPref, CString()});
    if (machineID.isEmpty()) {
        machineID = CUUID().getString().lowercased();
        CPreferences::setString(kUniqueMachineIDPref, machineID);
    }
    logMessage(CString("Database - unique machine ID is ") + machineID + CString("."));
    return machineID;
}

namespace {

// A library, set or asset about to be deleted may be named by the archive of a write in progress: the
// archive is made whole first.
void sFinishWriteSlices()
{
    // With no write in progress the pointer is null and there is nothing to finish.
    if (database::CDatabaseWriteThread* thread = database::sHandler().mWriteThread)
        thread->finishSlices();
}

} // namespace

void CDatabase::sendMediaAssetLibraryEvent(OSType kind, CMediaAssetLibrary* library)
{
    AssertMainThread();
    // Only a removal has to wait for the archive, since the library may be deleted after it. This
    // comes before the event, so that handlers of the removal run with the archive already
    // complete.
    if (kind == kMediaAssetLibraryRemovedEventKind)
        sFinishWriteSlices();
    CEvent event(kEventClassCustom, kind);
    event.setObjectParameter(kMediaAssetLibraryParameter, library);
    CEventRegistry::sendEvent(event);
}

void CDatabase::sendMediaAssetSetEvent(OSType kind, CMediaAssetSet* set)
{
    AssertMainThread();
    // The same order as for libraries: the archive is finished before anyone hears that the set is
    // going.
    if (kind == kMediaAssetSetRemovedEventKind)
        sFinishWriteSlices();
    CEvent event(kEventClassCustom, kind);
    event.setObjectParameter(kMediaAssetSetParameter, set);
    CEventRegistry::sendEvent(event);
}

// Call this while the assets still exist, because the handlers get pointers to them. An empty
// array sends no event and does not make a running write finish its slices.
void CDatabase::sendMediaAssetsRemoved(const CMediaAssetArray& assets)
{
    AssertMainThread();
    if (assets.isEmpty())
        return;
    sFinishWriteSlices();
    CEvent event(kEventClassCustom, kMediaAssetsRemovedEventKind);
    // The event holds the address of the caller's array. That is why it is sent and not posted: a
    // queued event could outlive the array.
    event.setObjectParameter(kMediaAssetArrayEventParameter, &assets);
    CEventRegistry::sendEvent(event);
}

void CDatabase::resetForTesting()
{
    AssertMainThread();
    // Must come first. A write thread may still be reading the objects deleted below, and a read
    // that ended later would merge its libraries into the emptied lists.
    waitUntilIdle();
    SDatabaseState& state = sState();
    // Sets go before libraries, because sets refer to assets that the libraries own. No removal
    // events are sent, so anything outside that keeps pointers to these objects is not told.
    for (CMediaAssetSet* set : sItems(state.mSets))
        delete set;
    state.mSets.removeAll();
    for (CMediaAssetLibrary* library : sItems(state.mLibraries))
        delete library;
    state.mLibraries.removeAll();
    for (CDatabaseSourceInfo* source : sItems(state.mSources))
        delete source;
    state.mSources.removeAll();
    // These pointers refer to assets deleted with their libraries, so the list is emptied and
    // nothing is deleted here.
    state.mIdentifiedAssets.removeAll();
    state.mUnreadableLocalPath.clear();
    state.mLastSaveFailed = false;
    state.mSavedLibraryCount = 0;
    state.mSavedSetCount = 0;
    CDatabaseStaticClass& handler = sHandler();
    // The handler's pending work is dropped too. A save or volume change left over would otherwise
    // carry into the next test, and the deferred arrays would still point to deleted assets.
    handler.mSaveRequested = false;
    handler.mVolumesChanged = false;
    handler.mImporting = false;
    handler.mDeferredChangedAssets.removeAll();
    handler.mDeferredAnalysisAssets.removeAll();
}
