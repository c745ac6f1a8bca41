/*
 * Keeps an ordered list of media assets together with metadata, either as their owner, which
 * deletes them, or as a borrower that only points at them. That one flag decides what removal,
 * copying and writing do: an owner writes whole assets, a borrower writes references that a reader
 * function turns back into assets on loading. Writing runs in fixed steps, with hooks a derived
 * class can fill in between. Changes go through setModified, which sets a flag and raises a
 * counter.
 */
#include "library/CMediaAssetCollection.h"

#include "framework/SDictionaryStorage.h"
#include "library/StoredDictionaries.h"
#include "toolbox/CLogFile.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

// The first key is what gets written; the second is only tried on reading, when the first gives no
// entries.
const CString CMediaAssetCollection::mMediaAssetsKey("mediaAssets");
const CString CMediaAssetCollection::mLegacyMediaAssetsKey("objects2");

namespace {

const CString sLegacyMetadataKey("metaData");

} // namespace

struct CMediaAssetCollection::SRecord
{
    bool mOwnsMediaAssets;
    bool mIsModified;
    UInt64 mModificationCount = 0;
    // Holds no procedures: an owning collection deletes what it removes itself, so that no copy of the
    // list handed out can delete an asset.
    CMediaAssetArray mMediaAssets;
};

CMediaAssetCollection::CMediaAssetCollection(bool ownsMediaAssets)
    : mRecord(new SRecord{ownsMediaAssets, false, 0, CMediaAssetArray()})
{
}

// Items go straight into the list, so reading by itself leaves the collection unmodified. Without
// a reader only the metadata is read.
CMediaAssetCollection::CMediaAssetCollection(const CDictionaryX& dictionary, bool ownsMediaAssets,
                                             const MediaAssetReader& reader, CStoredTreeRead* read)
    : CMetadataObject(dictionary, sLegacyMetadataKey, CString()),
      mRecord(new SRecord{ownsMediaAssets, false, 0, CMediaAssetArray()})
{
    if (!reader)
        return;
    try {
        CStoredDictionaries dictionaries(read, dictionary, mMediaAssetsKey);
        if (dictionaries.isEmpty() && !dictionaries.isRepeat())
            dictionaries = CStoredDictionaries(read, dictionary, mLegacyMediaAssetsKey);
        if (dictionaries.isRepeat()) {
            read->skipRepeats(CStoredTreeRead::kWholeArray, "asset references of",
                              dictionary.getString(CString("name")));
            return;
        }
        // Each asset once, found in a set of those taken rather than by a search of the list for every
        // reference.
        std::unordered_set<const CMediaAsset*> taken;
        UInt32 unresolved = 0;
        for (const CDictionaryX& reference : dictionaries) {
            // For references giving A, B, A and null the list becomes A, B and one is counted
            // unresolved; the second A is dropped silently, since insert reports it as already
            // taken.
            CMediaAsset* asset = reader(reference);
            if (asset == nullptr)
                unresolved++;
            else if (taken.insert(asset).second)
                mRecord->mMediaAssets.add(asset);
        }
        if (read != nullptr) {
            read->getCounts().mSetMemberships += mRecord->mMediaAssets.getCount();
            // A reference to an asset the file does not hold is a member lost: the read is not whole.
            if (unresolved > 0) {
                read->passOver(unresolved);
                LogWarning(CString("Skipping ") + CString(unresolved) + CString(" of the ") +
                               CString(dictionaries.getCount()) + CString(" asset references of \"") +
                               dictionary.getString(CString("name")) +
                               CString("\", which name no asset that was read"),
                           CString("reading stored data"));
            }
        }
    } catch (...) {
        // Out of memory. The reader's assets belong to others.
        delete mRecord;
        throw;
    }
}

CMediaAssetCollection::~CMediaAssetCollection()
{
    if (mRecord->mOwnsMediaAssets) {
        // The list is emptied before the first delete, so nothing that runs during a delete finds
        // a dead pointer in it. The copy has to keep its items through removeAll.
        CMediaAssetArray assets = mRecord->mMediaAssets;
        mRecord->mMediaAssets.removeAll();
        for (UInt32 i = 0; i < assets.getCount(); i++)
            delete assets[i];
    }
    delete mRecord;
}

// Makes a borrower even from an owner: two owners of the same assets would delete them twice. The
// copy's list must not be used once the real owner has deleted the assets, and it starts out
// modified because assign marks it.
CMetadataValueProvider* CMediaAssetCollection::clone() const
{
    CMediaAssetCollection* collection = new CMediaAssetCollection(false);
    collection->assign(*this);
    return collection;
}

#define MARKING_SETTER(Name, Type)                                                                           \
    void CMediaAssetCollection::Name(UInt32 itemID, Type value)                                              \
    {                                                                                                        \
        CMetadataObject::Name(itemID, value);                                                                \
        setModified(true);                                                                                   \
    }

MARKING_SETTER(setArray, const CArrayX&)
MARKING_SETTER(setData, const CData&)
MARKING_SETTER(setDictionary, const CDictionaryX&)
MARKING_SETTER(setFloat32, Float32)
MARKING_SETTER(setFloat64, Float64)
MARKING_SETTER(setSInt8, SInt8)
MARKING_SETTER(setSInt16, SInt16)
MARKING_SETTER(setSInt32, SInt32)
MARKING_SETTER(setSInt64, SInt64)
MARKING_SETTER(setUInt8, UInt8)
MARKING_SETTER(setUInt16, UInt16)
MARKING_SETTER(setUInt32, UInt32)
MARKING_SETTER(setUInt64, UInt64)
MARKING_SETTER(setString, const CString&)

#undef MARKING_SETTER

void CMediaAssetCollection::removeValue(UInt32 itemID)
{
    CMetadataObject::removeValue(itemID);
    setModified(true);
}

void CMediaAssetCollection::removeAllValues()
{
    CMetadataObject::removeAllValues();
    setModified(true);
}

// Entries are added in the order hook, assets, hook, children, hook. An empty list writes no array
// at all, and each child collection writes itself through its own writeToDictionary, so nested
// levels follow by recursion.
CDictionaryX CMediaAssetCollection::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = writeEntriesBeforeMediaAssets(storage);
    const CMediaAssetArray& assets = mRecord->mMediaAssets;
    if (!assets.isEmpty()) {
        CArrayX array = storage.newArray();
        for (UInt32 i = 0; i < assets.getCount(); i++)
            array += writeMediaAssetEntry(*assets[i], storage);
        dictionary.setArray(mMediaAssetsKey, array);
    }
    writeEntriesAfterMediaAssets(dictionary, storage);
    if (UInt32 count = getNumChildCollections()) {
        CArrayX children = storage.newArray();
        for (UInt32 i = 0; i < count; i++)
            children += getChildCollectionAtIndex(i)->writeToDictionary(storage);
        dictionary.setArray(getChildCollectionsKey(), children);
    }
    writeEntriesAfterChildren(dictionary, storage);
    return dictionary;
}

CDictionaryX CMediaAssetCollection::writeEntriesBeforeMediaAssets(const SDictionaryStorage& storage) const
{
    return CMetadataObject::writeToDictionary(storage);
}

// An owner is the place an asset is stored, so it writes it in full; a borrower writes only a
// reference, which avoids storing the same asset again.
CDictionaryX CMediaAssetCollection::writeMediaAssetEntry(const CMediaAsset& asset,
                                                         const SDictionaryStorage& storage) const
{
    return mRecord->mOwnsMediaAssets ? asset.writeToDictionary(storage)
                                     : asset.newReferenceDictionary(storage);
}

void CMediaAssetCollection::writeEntriesAfterMediaAssets(CDictionaryX&, const SDictionaryStorage&) const {}

// A derived class that reports children has to override this and the key below, because
// writeToDictionary uses the returned pointer without a test.
const CMediaAssetCollection* CMediaAssetCollection::getChildCollectionAtIndex(UInt32) const
{
    return nullptr;
}

const CString& CMediaAssetCollection::getChildCollectionsKey() const
{
    return CString::mEmpty;
}

void CMediaAssetCollection::writeEntriesAfterChildren(CDictionaryX&, const SDictionaryStorage&) const {}

bool CMediaAssetCollection::isModified() const
{
    return mRecord->mIsModified;
}

// Clearing the flag leaves the counter alone: after three changes and setModified(false) the flag
// is off and the count still 3, and the next change gives 4. Code that remembers a count can thus
// see a change that the flag no longer shows.
void CMediaAssetCollection::setModified(bool modified)
{
    mRecord->mIsModified = modified;
    if (modified)
        mRecord->mModificationCount++;
}

UInt64 CMediaAssetCollection::getModificationCount() const
{
    return mRecord->mModificationCount;
}

void CMediaAssetCollection::addMediaAsset(CMediaAsset* asset)
{
    mRecord->mMediaAssets.add(asset, true);
    setModified(true);
}

void CMediaAssetCollection::addMediaAssets(const CMediaAssetArray& assets)
{
    // What is held and what comes, each sorted by address, tell the assets held already and those given
    // twice without a search of the list for every asset, and without a table node for each (a search
    // adds its thousands of results at every search).
    CMediaAssetArray& own = mRecord->mMediaAssets;
    std::vector<const CMediaAsset*> held(own.getCount());
    for (UInt32 i = 0; i < own.getCount(); i++)
        held[i] = own[i];
    std::sort(held.begin(), held.end());
    // By address, then by place: of equal ones the first given comes first.
    std::vector<std::pair<const CMediaAsset*, UInt32>> given(assets.getCount());
    for (UInt32 i = 0; i < assets.getCount(); i++)
        given[i] = {assets[i], i};
    std::sort(given.begin(), given.end());
    // With addresses A < B < C, A and B held and C, A, C given, the sorted pairs are (A, 1), (C,
    // 0), (C, 2). A is found among the held and the second C equals its neighbour, so only place 0
    // is marked.
    std::vector<bool> adds(given.size(), false);
    for (size_t i = 0; i < given.size(); i++)
        if (((i == 0) || (given[i].first != given[i - 1].first)) &&
            !std::binary_search(held.begin(), held.end(), given[i].first))
            adds[given[i].second] = true;
    for (UInt32 i = 0; i < assets.getCount(); i++)
        if (adds[i])
            own.add(assets[i]);
    setModified(true);
}

// An asset that is not in the list is not deleted, even by an owner. After an owner's removal the
// caller's pointer is dead.
void CMediaAssetCollection::removeMediaAsset(CMediaAsset* asset)
{
    TOptional<UInt32> index = mRecord->mMediaAssets.getIndexOf(asset);
    if (index.hasValue()) {
        mRecord->mMediaAssets.removeAtIndex(*index);
        if (mRecord->mOwnsMediaAssets)
            delete asset;
    }
    setModified(true);
}

// From A, B, C, D with B, D, X given, A and C are kept, B and D dropped and X ignored. The given
// list is read in full before anything changes, so it may be the collection's own.
void CMediaAssetCollection::removeMediaAssets(const CMediaAssetArray& assets)
{
    // The list holds each asset once, so keeping those not given equals removing each given one; a whole
    // library's assets leave a large set in one pass.
    std::unordered_set<const CMediaAsset*> removed;
    for (UInt32 i = 0; i < assets.getCount(); i++)
        removed.insert(assets[i]);
    const CMediaAssetArray& own = mRecord->mMediaAssets;
    CMediaAssetArray kept(own.getCount());
    CMediaAssetArray dropped;
    for (UInt32 i = 0; i < own.getCount(); i++)
        (removed.count(own[i]) ? dropped : kept).add(own[i]);
    if (!dropped.isEmpty()) {
        mRecord->mMediaAssets = kept;
        if (mRecord->mOwnsMediaAssets)
            for (UInt32 i = 0; i < dropped.getCount(); i++)
                delete dropped[i];
    }
    setModified(true);
}

void CMediaAssetCollection::removeAllMediaAssets()
{
    CMediaAssetArray assets = mRecord->mMediaAssets;
    mRecord->mMediaAssets.removeAll();
    if (mRecord->mOwnsMediaAssets)
        for (UInt32 i = 0; i < assets.getCount(); i++)
            delete assets[i];
    setModified(true);
}

// An owner keeps its own list and takes only the metadata: borrowed pointers in an owning list
// would be deleted twice, and its former assets would leak. A borrower ends up pointing at the
// same assets as the other.
void CMediaAssetCollection::assign(const CMediaAssetCollection& other)
{
    if (this == &other)
        return;
    if (!mRecord->mOwnsMediaAssets)
        mRecord->mMediaAssets = other.mRecord->mMediaAssets;
    CMetadataObject::operator=(other);
    setModified(true);
}

bool CMediaAssetCollection::ownsMediaAssets() const
{
    return mRecord->mOwnsMediaAssets;
}

// The reference shows later changes and ends with the collection; a caller that removes assets
// while going through them needs a copy.
const CMediaAssetArray& CMediaAssetCollection::getMediaAssets() const
{
    return mRecord->mMediaAssets;
}

UInt32 CMediaAssetCollection::getNumMediaAssets() const
{
    return mRecord->mMediaAssets.getCount();
}

CMediaAsset* CMediaAssetCollection::getMediaAssetAtIndex(UInt32 index) const
{
    return mRecord->mMediaAssets.getAt(index);
}

bool CMediaAssetCollection::containsMediaAsset(const CMediaAsset* asset) const
{
    return mRecord->mMediaAssets.contains(const_cast<CMediaAsset*>(asset));
}

TOptional<UInt32> CMediaAssetCollection::getIndexOfMediaAsset(const CMediaAsset* asset) const
{
    return mRecord->mMediaAssets.getIndexOf(const_cast<CMediaAsset*>(asset));
}

// Used by the CMediaAsset constructors that take a library. Nothing here checks for a duplicate,
// and an asset added twice would be deleted twice by an owner.
void CMediaAssetCollection::addNewMediaAsset(CMediaAsset* asset)
{
    // A new asset can't be held yet: no search of the list, so that loading stays linear.
    mRecord->mMediaAssets.add(asset);
    setModified(true);
}
