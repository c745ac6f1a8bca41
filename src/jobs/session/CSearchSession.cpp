/*
 * Holds the state of one search window's session in a single internals object and moves it to and
 * from the session file. Loading and saving run through CSession's file helpers, which call back
 * into readRootEntries and writeRootEntries with the archive's root dictionary. The current bin is
 * a plain pointer into the list of bins, so code that empties or shortens that list has to move
 * the pointer as well. Asset removals arrive as registry events and processor events arrive
 * directly; both enter through handleEvent. Edits to the lists mark the session modified, and some
 * are also broadcast with the session as sender.
 */
#include "jobs/session/CSearchSession.h"
#include "jobs/session/SessionProcessSettings.h"

#include "framework/AppPreferences.h"
#include "framework/CArchive.h"
#include "framework/CArrayX.h"
#include "framework/CEventRegistry.h"
#include "framework/CURLX.h"
#include "framework/SDictionaryStorage.h"
#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CDatabase.h"
#include "library/CMediaAssetSet.h"
#include "library/MediaAssetReferenceIndex.h"
#include "library/StoredDictionaries.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <memory>

const CString CSearchSession::mDefaultBinName("Default Bin");

namespace {

const CString sBinsKey("mediaAssetBins");
const CString sCurrentBinKey("currentMediaAssetBinUniqueKey");
const CString sRecentSearchesKey("mediaAssetRecentSearches");
const CString sCopySettingsKey("DBMediaObjectCopySettings");
const CString sProcessSettingsKey("DBMediaObjectProcessSettings");

// The root keys that readRootEntries consumes. CSession keeps every other key of the file in the
// extra settings and adds it to the root again on the next save, so a key newly written by
// writeRootEntries has to be listed here too, or it would come back by both ways.
CArrayX sKnownRootKeys()
{
    CArrayX keys;
    for (const CString* key : {&sBinsKey, &sCurrentBinKey, &sRecentSearchesKey, &sCopySettingsKey,
                               &sProcessSettingsKey})
        keys += *key;
    return keys;
}

// Shared by all sessions. Being local to the function, the string is constructed on the first
// call, so it can be set even from another file's static initialiser.
CString& sFileExtension()
{
    static CString extension;
    return extension;
}

CArrayX& sAcceptedFileExtensions()
{
    static CArrayX extensions;
    return extensions;
}

CMediaAssetProcessSettings sLastProcessSettings()
{
    // An absent preference reads as an empty dictionary: the defaults.
    return CMediaAssetProcessSettings(getAppDictionaryValue(kSearchLastProcessSettingsPref));
}

// Bins and recent searches are deleted by the session itself, never by a list's dispose procedure: a
// copy of such a list (COW) that outlives a removal would dispose every item a second time.
template <typename T> void sDeleteAll(TPtrArray<T*>& list)
{
    std::vector<T*> items;
    for (UInt32 i = 0; i < list.getCount(); i++)
        items.push_back(list[i]);
    // Emptied before the first delete, so that the list never holds a pointer to a destroyed item.
    list.removeAll();
    for (T* item : items)
        delete item;
}

// Copies the pointers, not the objects. An entry may have been deleted by the time it is reached,
// so a loop over the result must check that the session still holds it before using it.
template <typename T> std::vector<T*> sSnapshot(const TPtrArray<T*>& list)
{
    std::vector<T*> items;
    items.reserve(list.getCount());
    for (UInt32 i = 0; i < list.getCount(); i++)
        items.push_back(list[i]);
    return items;
}

} // namespace

// Members are destroyed from the bottom up: the two jobs, then the settings, then the lists, and
// the archive last. The lists free none of their items, so the session has to delete those before
// this object goes.
class CSearchSessionInternals
{
public:
    // Keeps the bins and recent searches read from the session file readable for the session's life.
    std::unique_ptr<CArchive> mArchive;
    TPtrArray<CMediaAssetBin*> mBins;
    // Not owned separately: it points to an element of mBins. It is null only until the first bin
    // is added, at construction or while a file is being read.
    CMediaAssetBin* mCurrentBin = nullptr;
    TPtrArray<CMediaAssetRecentSearch*> mRecentSearches;
    // The settings come before the jobs that point at them, so that the jobs are destroyed first.
    CMediaAssetCopierSettings mCopySettings{CDictionaryX()};
    CMediaAssetProcessSettings mProcessSettings{sLastProcessSettings()};
    CMediaAssetCopier mCopier;
    CMediaAssetProcessor mProcessor;
};

CSearchSession::CSearchSession() : CSession(), mInternals(new CSearchSessionInternals)
{
    mInternals->mCurrentBin = new CMediaAssetBin(mDefaultBinName);
    mInternals->mBins.add(mInternals->mCurrentBin);
    validateProcessSettings();
    CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kMediaAssetsRemovedEventKind), this);
}

// The file's entries are not read yet. The default bin makes the session usable until readFromFile
// succeeds, which deletes it, and it stays in place when the file is missing or its archive cannot
// be opened.
CSearchSession::CSearchSession(const CFileX& file) : CSession(file), mInternals(new CSearchSessionInternals)
{
    mInternals->mCurrentBin = new CMediaAssetBin(mDefaultBinName);
    mInternals->mBins.add(mInternals->mCurrentBin);
    validateProcessSettings();
    // Registered last, because handleEvent works on the lists and settings prepared above.
    CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kMediaAssetsRemovedEventKind), this);
}

CSearchSession::~CSearchSession()
{
    // Unregistered first, so that no removal event reaches lists that are being torn down. The
    // bins and searches go next, while the archive they may read from is still open.
    CEventRegistry::removeHandlerFromAll(this);
    deleteAllBinsAndRecentSearches();
    delete mInternals;
}

UInt64 CSearchSession::handleEvent(const CEvent& event)
{
    if (event.getClass() != kEventClassCustom)
        return kEventNotHandledResult;
    switch (event.getKind()) {
    case kMediaAssetsRemovedEventKind: {
        // Without the parameter the array is empty: the bins and searches are still announced and
        // the session still becomes modified.
        const auto* assets =
            static_cast<const CMediaAssetArray*>(event.getObjectParameter(kMediaAssetArrayEventParameter));
        // Copies of both lists: the receivers of the announcements may remove bins and recent searches.
        CMediaAssetArray removed = (assets != nullptr) ? *assets : CMediaAssetArray();
        removeMediaAssetsFromBins(removed, sSnapshot(mInternals->mBins));
        // This snapshot is taken after the bins have been announced, so it already reflects
        // searches that were added or removed by the receivers.
        removeMediaAssetsFromRecentSearches(removed, sSnapshot(mInternals->mRecentSearches));
        return 0;
    }
    case kProcessorStartedEventKind:
    case kProcessorProgressEventKind:
    case kProcessorItemWrittenEventKind:
    case kProcessorFinishedEventKind: {
        // These events come here because startProcessing names the session as the processor's
        // listener. With no listener of its own, the session answers 0, which counts as handled.
        CEventHandler* listener = getListener();
        return (listener != nullptr) ? listener->handleEvent(event) : 0;
    }
    default:
        return kEventNotHandledResult;
    }
}

// Files.

ResultCode CSearchSession::readFromFile()
{
    // The new archive is stored in mArchive before the entries are read, so they can keep using
    // it. The settings check runs after the entries, on the values from the file; if the archive
    // cannot be opened, it runs on the settings the session already had.
    return readSessionFile(
        mInternals->mArchive, [this](const CDictionaryX& root) { readRootEntries(root); }, sKnownRootKeys(),
        [this] { validateProcessSettings(); }, "readFromFile");
}

ResultCode CSearchSession::writeToFile()
{
    return writeSessionFile(
        [this](CArchive& archive, CDictionaryX& root) { return writeRootEntries(archive, root); },
        "writeToFile");
}

void CSearchSession::readRootEntries(const CDictionaryX& root)
{
    // Also clears the current bin, which the loop below relies on to recognise the first bin.
    deleteAllBinsAndRecentSearches();

    CString currentKey = root.getString(sCurrentBinKey);
    CMediaAssetReferenceIndex index(CDatabase::getMediaAssetLibraries());
    // Captures the local index by reference, so the reader is valid only during this call.
    MediaAssetReader reader = [&index](const CDictionaryX& reference) { return index.findMediaAsset(reference); };

    for (const CDictionaryX& dictionary : CStoredDictionaries(root, sBinsKey)) {
        auto* bin = new CMediaAssetBin(dictionary, reader);
        mInternals->mBins.add(bin);
        // The first bin is taken provisionally and a later match replaces it. With bins A, B, C
        // and stored key B, A is chosen first, then B, and C changes nothing. If no bin has the
        // stored key, A stays current.
        if ((mInternals->mCurrentBin == nullptr) || (bin->getUniqueID() == currentKey))
            mInternals->mCurrentBin = bin;
    }
    // A file without bins (never written so, but files get damaged) would leave nothing to add to.
    if (mInternals->mBins.isEmpty()) {
        mInternals->mCurrentBin = new CMediaAssetBin(mDefaultBinName);
        mInternals->mBins.add(mInternals->mCurrentBin);
    }

    for (const CDictionaryX& dictionary : CStoredDictionaries(root, sRecentSearchesKey))
        mInternals->mRecentSearches.add(new CMediaAssetRecentSearch(dictionary, reader));

    // Assigned in place: the copier and processor are given the addresses of these two members,
    // which therefore must not move.
    mInternals->mCopySettings = CMediaAssetCopierSettings(CDictionaryX(root.getDictionary(sCopySettingsKey)));
    mInternals->mProcessSettings = CMediaAssetProcessSettings(CDictionaryX(root.getDictionary(sProcessSettingsKey)));
}

// Returns kNoError in every case; a failed write shows up when CSession closes the archive.
ResultCode CSearchSession::writeRootEntries(CArchive& archive, CDictionaryX& root) const
{
    // An archive-bound container goes to the file when it is attached: fill it first.
    SDictionaryStorage* storage = SDictionaryStorage::createForWriteArchive(&archive);
    CArrayX bins = storage->newArray();
    for (UInt32 i = 0; i < mInternals->mBins.getCount(); i++)
        bins += mInternals->mBins[i]->writeToDictionary(*storage);
    root.setArray(sBinsKey, bins);
    // Saved by unique ID, which readRootEntries compares with each bin. The pointer is used
    // without a check, relying on the session having a current bin.
    root.setString(sCurrentBinKey, mInternals->mCurrentBin->getUniqueID());
    // An empty list leaves the key out, so a file without it is normal.
    if (!mInternals->mRecentSearches.isEmpty()) {
        CArrayX searches = storage->newArray();
        for (UInt32 i = 0; i < mInternals->mRecentSearches.getCount(); i++)
            searches += mInternals->mRecentSearches[i]->writeToDictionary(*storage);
        root.setArray(sRecentSearchesKey, searches);
    }
    root.setDictionary(sCopySettingsKey, mInternals->mCopySettings.writeToDictionary(*storage));
    root.setDictionary(sProcessSettingsKey, mInternals->mProcessSettings.writeToDictionary(*storage));
    // Released only after the last container made from it has been attached to the root.
    storage->dispose();
    return kNoError;
}

CString CSearchSession::getFileExtension() const
{
    return sFileExtension();
}

void CSearchSession::setFileExtension(const CString& extension)
{
    sFileExtension() = extension;
}

void CSearchSession::registerFileExtension(const CString& extension)
{
    sAcceptedFileExtensions() += extension;
}

bool CSearchSession::isSessionFileExtension(const CString& extension)
{
    if (extension == sFileExtension())
        return true;
    const CArrayX& accepted = sAcceptedFileExtensions();
    // With "brsf" set and "bwsf" registered, "bwsf" fails the comparison above and is accepted
    // here, while "BRSF" is refused.
    for (UInt32 i = 0; i < accepted.getCount(); i++)
        if (extension == accepted.getStringAtIndex(i))
            return true;
    return false;
}

void CSearchSession::postSettingsChanged()
{
    CEventRegistry::sendEvent(CEvent(kEventClassCustom, kSearchSessionSettingsChangedEventKind));
}

// Bins.

UInt32 CSearchSession::getMediaAssetBinCount() const
{
    return mInternals->mBins.getCount();
}

CMediaAssetBin* CSearchSession::getMediaAssetBinAt(UInt32 index) const
{
    return mInternals->mBins[index];
}

bool CSearchSession::containsMediaAssetBin(const CMediaAssetBin* bin) const
{
    // The pointer is looked up, not followed, so the removal loops can ask about a bin that may be
    // gone. The cast is needed only because the list holds non-const pointers.
    return (bin != nullptr) && mInternals->mBins.contains(const_cast<CMediaAssetBin*>(bin));
}

CMediaAssetBin* CSearchSession::newMediaAssetBin(const CString& name)
{
    auto* bin = new CMediaAssetBin(name);
    // In the list before anyone is told, so receivers already find it there. The current bin does
    // not change.
    mInternals->mBins.add(bin);
    setModified(true);
    broadcast(kSearchSessionBinAddedEventKind, kSearchSessionBinParameter, bin);
    return bin;
}

bool CSearchSession::removeMediaAssetBin(CMediaAssetBin* bin)
{
    if (!containsMediaAssetBin(bin)) {
        LogError(CString("Search session: not one of its bins"), CString("removeMediaAssetBin"));
        return false;
    }
    // Everything that adds to the session goes to its current bin: there must always be one.
    if (mInternals->mBins.getCount() == 1) {
        LogError(CString("Search session: the last bin is kept"), CString("removeMediaAssetBin"));
        return false;
    }
    // Detached before the replacement is picked, since the removed bin may itself be the first.
    // With A, B, C and A current, index 0 is B afterwards. The count check above guarantees that a
    // bin remains.
    mInternals->mBins.detach(bin);
    if (mInternals->mCurrentBin == bin)
        mInternals->mCurrentBin = mInternals->mBins[0];
    delete bin;
    setModified(true);
    return true;
}

CMediaAssetBin* CSearchSession::getCurrentMediaAssetBin() const
{
    return mInternals->mCurrentBin;
}

bool CSearchSession::setCurrentMediaAssetBin(CMediaAssetBin* bin)
{
    if (!containsMediaAssetBin(bin)) {
        LogError(CString("Search session: not one of its bins"), CString("setCurrentMediaAssetBin"));
        return false;
    }
    mInternals->mCurrentBin = bin;
    // The choice of bin is saved in the file, so changing it counts as a modification, even when
    // the bin was current already.
    setModified(true);
    return true;
}

void CSearchSession::addMediaAssetsToCurrentBin(const CMediaAssetArray& assets)
{
    // Kept in a local, so the announcement names the bin that was changed even if the listener
    // told by setModified makes another one current.
    CMediaAssetBin* bin = mInternals->mCurrentBin;
    bin->addMediaAssets(assets);
    setModified(true);
    broadcast(kSearchSessionBinChangedEventKind, kSearchSessionBinParameter, bin);
}

void CSearchSession::removeMediaAssetsFromCurrentBin(const CMediaAssetArray& assets)
{
    CMediaAssetBin* bin = mInternals->mCurrentBin;
    bin->removeMediaAssets(assets);
    setModified(true);
    broadcast(kSearchSessionBinChangedEventKind, kSearchSessionBinParameter, bin);
}

// Recent searches.

UInt32 CSearchSession::getRecentSearchCount() const
{
    return mInternals->mRecentSearches.getCount();
}

CMediaAssetRecentSearch* CSearchSession::getRecentSearchAt(UInt32 index) const
{
    return mInternals->mRecentSearches[index];
}

CMediaAssetRecentSearch* CSearchSession::addRecentSearch(const CString& searchString,
                                                         const CMediaAssetArray& assets)
{
    auto* recentSearch = new CMediaAssetRecentSearch(searchString);
    // Filled before it is listed and announced, so receivers see the complete result. Equal texts
    // are not merged: searching twice for the same words gives two entries.
    recentSearch->addMediaAssets(assets);
    mInternals->mRecentSearches.add(recentSearch);
    setModified(true);
    broadcast(kSearchSessionRecentSearchAddedEventKind, kSearchSessionRecentSearchParameter, recentSearch);
    return recentSearch;
}

bool CSearchSession::removeRecentSearch(CMediaAssetRecentSearch* recentSearch)
{
    if ((recentSearch == nullptr) || !mInternals->mRecentSearches.contains(recentSearch)) {
        LogError(CString("Search session: not one of its recent searches"), CString("removeRecentSearch"));
        return false;
    }
    // Unlike the bins, this list may become empty, so there is no last entry to protect.
    mInternals->mRecentSearches.detach(recentSearch);
    delete recentSearch;
    setModified(true);
    return true;
}

void CSearchSession::removeMediaAssetsFromBins(const CMediaAssetArray& assets,
                                               const std::vector<CMediaAssetBin*>& bins)
{
    // If a receiver of A's announcement removes B, the loop over A, B, C skips B and goes on with
    // C.
    for (CMediaAssetBin* bin : bins) {
        // An earlier announcement's receiver may have deleted it.
        if (!containsMediaAssetBin(bin))
            continue;
        bin->removeMediaAssets(assets);
        broadcast(kSearchSessionBinChangedEventKind, kSearchSessionBinParameter, bin);
    }
    // Set once after the loop, so the listener hears of one modification rather than one per bin,
    // and hears it even when no bin held the assets.
    setModified(true);
}

void CSearchSession::removeMediaAssetsFromRecentSearches(
    const CMediaAssetArray& assets, const std::vector<CMediaAssetRecentSearch*>& recentSearches)
{
    for (CMediaAssetRecentSearch* recentSearch : recentSearches) {
        if ((recentSearch == nullptr) || !mInternals->mRecentSearches.contains(recentSearch))
            continue;
        recentSearch->removeMediaAssets(assets);
        broadcast(kSearchSessionRecentSearchChangedEventKind, kSearchSessionRecentSearchParameter, recentSearch);
    }
    setModified(true);
}

// Copying.

CMediaAssetCopierSettings& CSearchSession::getCopySettings()
{
    return mInternals->mCopySettings;
}

ResultCode CSearchSession::startCopy(const SMediaAssetProcessorUIInfo* uiInfo, CEventHandler* listener,
                                     const CMediaAssetArray& assets)
{
    // The copier gets a pointer to the session's own settings, not a copy, and reports straight to
    // the caller's listener.
    mInternals->mCopier.setup(uiInfo, listener, &mInternals->mCopySettings, assets);
    return mInternals->mCopier.start();
}

const CFolderX& CSearchSession::getCopyDestination() const
{
    return mInternals->mCopier.getDestination();
}

bool CSearchSession::isCopying() const
{
    return mInternals->mCopier.isRunning();
}

void CSearchSession::pauseCopy()
{
    mInternals->mCopier.pause();
}

void CSearchSession::resumeCopy()
{
    mInternals->mCopier.resume();
}

void CSearchSession::stopCopy()
{
    mInternals->mCopier.stop();
}

// Processing.

CMediaAssetProcessSettings& CSearchSession::getProcessSettings()
{
    return mInternals->mProcessSettings;
}

void CSearchSession::saveProcessSettingsAsLast()
{
    SDictionaryStorage* storage = SDictionaryStorage::create();
    // Sessions created later start from this value through sLastProcessSettings; those already
    // open keep their own.
    setAppDictionaryValue(kSearchLastProcessSettingsPref, mInternals->mProcessSettings.writeToDictionary(*storage));
    storage->dispose();
}

ResultCode CSearchSession::startProcessing(const SMediaAssetProcessorUIInfo* uiInfo, const CMediaAssetArray& assets,
                                           CMetadataRegistry* metadataRegistry)
{
    // With the session as listener, the run's events pass through handleEvent, so setListener
    // decides who receives them.
    mInternals->mProcessor.setup(uiInfo, this, &mInternals->mProcessSettings, assets, metadataRegistry);
    return mInternals->mProcessor.start();
}

bool CSearchSession::isProcessing() const
{
    return mInternals->mProcessor.isRunning();
}

void CSearchSession::pauseProcessing()
{
    mInternals->mProcessor.pause();
}

void CSearchSession::resumeProcessing()
{
    mInternals->mProcessor.resume();
}

void CSearchSession::stopProcessing()
{
    mInternals->mProcessor.cancel();
}

// Called by both constructors and after a file is read. The destination can still be a missing
// folder afterwards, when no older one is stored or that one is gone too, so a caller cannot take
// its existence for granted.
void CSearchSession::validateProcessSettings()
{
    CMediaAssetProcessSettings& settings = mInternals->mProcessSettings;
    checkSessionOutputFormat(settings);
    // A folder that exists is kept; the older preference is only a fallback.
    if (settings.mDestFolder.exists())
        return;
    CData aliasData = CPreferences::getData(kSearchLastConvertDestinationPref);
    if (aliasData.isEmpty())
        return;
    CURLX url = CURLX::getFilesystemURLFromAliasData(aliasData, false);
    // An alias that does not resolve names no folder, not the root of the disk.
    if (url.isEmpty() || (url.getFilesystemPath() == CString("/")))
        return;
    CFolderX folder(url);
    if (folder.exists())
        settings.mDestFolder = folder;
}

// Helpers.

void CSearchSession::deleteAllBinsAndRecentSearches()
{
    // Cleared before the bins are deleted, so it never points to a destroyed one. Unless the
    // session itself is ending, the caller has to add a bin and make it current again.
    mInternals->mCurrentBin = nullptr;
    sDeleteAll(mInternals->mBins);
    sDeleteAll(mInternals->mRecentSearches);
}

void CSearchSession::broadcast(OSType kind, OSType parameter, const void* object)
{
    CEvent event(kEventClassCustom, kind);
    event.setObjectParameter(parameter, object);
    // Naming the session as sender lets receivers tell one window's changes from another's.
    CEventRegistry::sendEvent(event, this);
}
