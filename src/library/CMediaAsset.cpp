/*
 * Gives a media asset its tie to a library, on top of the files and metadata the base class keeps,
 * and reads its archived form. An asset made with a library appends itself to that library's list
 * and takes an ID; one made from plain media info has no library and ID 0. Value changes run
 * through the base setter and then drop the kept texts and sort key; except in setArray they also
 * mark the library modified. File work joins the library's folder with the bare file names. The
 * array class filters, searches and announces lists of assets.
 */
#include "library/CMediaAsset.h"

#include "framework/CEvent.h"
#include "framework/CEventRegistry.h"
#include "framework/CFolderX.h"
#include "framework/SDictionaryStorage.h"
#include "library/CMediaAssetCollection.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMetadataRegistry.h"
#include "library/CSmartItemSet.h"
#include "library/StoredDictionaries.h"
#include "toolbox/Assertion.h"
#include "toolbox/Date.h"
#include "toolbox/LiveObjects.h"

#include <sys/stat.h>

#include <cerrno>

// Written by writeToDictionary and read back by the archive constructor and getIDFromDictionary,
// so a change of the text would make stored assets look as if they had no ID.
const CString CMediaAsset::mIDKey("ID");

namespace {

const CString sFileInfosKey("fileInfos");
const CString sFilenameKey("filename");
const CString sLegacyMetadataKey("metaData");

} // namespace

// The library pointer is a plain back reference: the asset never deletes it, and a null one marks
// a free-standing asset, so it has to be tested before use.
struct CMediaAsset::SRecord
{
    CMediaAssetLibrary* mLibrary;
    SInt32 mAvailability;
    UInt32 mID;
};

CMediaAsset::CMediaAsset(CMediaAssetLibrary& library)
    : mRecord(new SRecord{&library, kAvailabilityNoFiles, 0})
{
    static_cast<CMediaAssetCollection&>(library).addNewMediaAsset(this);
    // Taken now rather than on the first getID, so that reading an asset never changes it.
    mRecord->mID = library.takeNextAssetID();
    setFloat64(kMediaAssetAddedDateItemID, getCurrentUniversalTime());
    LiveObjects::add(LiveObjects::Kind::kMediaAsset, this);
}

CMediaAsset::CMediaAsset(CMediaAssetLibrary& library, const CDictionaryX& dictionary, UInt32 flags)
    : CMultiFileMediaInfo(dictionary, flags), mRecord(new SRecord{&library, kAvailabilityNoFiles, 0})
{
    try {
        // A stored ID is kept: 17 stays 17, so references to the asset still match. Only 0, also
        // the answer for an absent key, takes a new one.
        mRecord->mID = dictionary.getUInt32(mIDKey, 0);
        if (mRecord->mID == 0)
            mRecord->mID = library.takeNextAssetID();
        updateAvailability();
        // Last: out of memory before, the library never held the asset.
        static_cast<CMediaAssetCollection&>(library).addNewMediaAsset(this);
        LiveObjects::add(LiveObjects::Kind::kMediaAsset, this);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the record would
        // leak without this.
        delete mRecord;
        throw;
    }
}

CMediaAsset::CMediaAsset(const CMultiFileMediaInfo& mediaInfo)
    : mRecord(new SRecord{nullptr, kAvailabilityNoFiles, 0})
{
    CMultiFileMediaInfo::operator=(mediaInfo);
    LiveObjects::add(LiveObjects::Kind::kMediaAsset, this);
}

// Does not take the asset off its library's list. The collection drops the pointer from the list
// before it deletes an asset; code that deletes one directly would leave a dangling entry there.
CMediaAsset::~CMediaAsset()
{
    LiveObjects::remove(LiveObjects::Kind::kMediaAsset, this);
    delete mRecord;
}

// Starts from empty media info and lets assign copy the content, so the copy has no library and ID
// 0 whatever this asset has. The caller owns the result.
CMediaAsset* CMediaAsset::clone() const
{
    CMediaAsset* asset = new CMediaAsset(CMultiFileMediaInfo());
    asset->assign(*this);
    return asset;
}

CData CMediaAsset::getFileData(UInt64 offset, UInt32 length) const
{
    if ((getNumFileMediaInfos() == 0) || (mRecord->mLibrary == nullptr) ||
        mRecord->mLibrary->getLocation().getURL().isEmpty())
        return CData();
    CFileX file(mRecord->mLibrary->getLocation(), getFileMediaInfoAtIndex(0)->getFilename());
    if (file.open(CFileX::kOpenModeRead) != kNoError)
        return CData();
    if (file.setPos(0, SInt64(offset)) != kNoError)
        return CData();
    UInt64 result = kNoError;
    CData data = file.readData(length, result);
    return (result == kNoError) ? data : CData();
}

void CMediaAsset::markLibraryModified()
{
    if (mRecord->mLibrary != nullptr)
        mRecord->mLibrary->setModified(true);
}

// Called after the base has stored the change. Cached texts and keys dropped earlier could be
// rebuilt from the old value, and a base call that throws leaves the library unmarked.
void CMediaAsset::valuesChanged()
{
    mKeptSearchTexts.forget();
    mKeptSortKey.forget();
    markLibraryModified();
}

void CMediaAsset::setArray(UInt32 itemID, const CArrayX& value)
{
    CMultiFileMediaInfo::setArray(itemID, value);
    mKeptSearchTexts.forget();
    mKeptSortKey.forget();
}

void CMediaAsset::setData(UInt32 itemID, const CData& value)
{
    CMultiFileMediaInfo::setData(itemID, value);
    valuesChanged();
}

void CMediaAsset::setDictionary(UInt32 itemID, const CDictionaryX& value)
{
    CMultiFileMediaInfo::setDictionary(itemID, value);
    valuesChanged();
}

void CMediaAsset::setFloat32(UInt32 itemID, Float32 value)
{
    CMultiFileMediaInfo::setFloat32(itemID, value);
    valuesChanged();
}

void CMediaAsset::setFloat64(UInt32 itemID, Float64 value)
{
    CMultiFileMediaInfo::setFloat64(itemID, value);
    valuesChanged();
}

void CMediaAsset::setSInt8(UInt32 itemID, SInt8 value)
{
    CMultiFileMediaInfo::setSInt8(itemID, value);
    valuesChanged();
}

void CMediaAsset::setSInt16(UInt32 itemID, SInt16 value)
{
    CMultiFileMediaInfo::setSInt16(itemID, value);
    valuesChanged();
}

void CMediaAsset::setSInt32(UInt32 itemID, SInt32 value)
{
    CMultiFileMediaInfo::setSInt32(itemID, value);
    valuesChanged();
}

void CMediaAsset::setSInt64(UInt32 itemID, SInt64 value)
{
    CMultiFileMediaInfo::setSInt64(itemID, value);
    valuesChanged();
}

void CMediaAsset::setUInt8(UInt32 itemID, UInt8 value)
{
    CMultiFileMediaInfo::setUInt8(itemID, value);
    valuesChanged();
}

void CMediaAsset::setUInt16(UInt32 itemID, UInt16 value)
{
    CMultiFileMediaInfo::setUInt16(itemID, value);
    valuesChanged();
}

void CMediaAsset::setUInt32(UInt32 itemID, UInt32 value)
{
    CMultiFileMediaInfo::setUInt32(itemID, value);
    valuesChanged();
}

void CMediaAsset::setUInt64(UInt32 itemID, UInt64 value)
{
    CMultiFileMediaInfo::setUInt64(itemID, value);
    valuesChanged();
}

void CMediaAsset::setString(UInt32 itemID, const CString& value)
{
    CMultiFileMediaInfo::setString(itemID, value);
    valuesChanged();
}

void CMediaAsset::removeValue(UInt32 itemID)
{
    CMultiFileMediaInfo::removeValue(itemID);
    valuesChanged();
}

void CMediaAsset::removeAllValues()
{
    CMultiFileMediaInfo::removeAllValues();
    valuesChanged();
}

// The ID goes in after the base's entries. A free-standing asset writes 0, for which the archive
// constructor later takes a fresh ID.
CDictionaryX CMediaAsset::writeToDictionary(const SDictionaryStorage& storage) const
{
    CDictionaryX dictionary = CMultiFileMediaInfo::writeToDictionary(storage);
    dictionary.setUInt32(mIDKey, getID());
    return dictionary;
}

// The order matters: updateAvailability counts and looks up the files, so the new one has to be in
// the list first.
void CMediaAsset::addFileMediaInfo(CFileMediaInfo* fileMediaInfo)
{
    CMultiFileMediaInfo::addFileMediaInfo(fileMediaInfo);
    updateAvailability();
    valuesChanged();
}

// Setting −1 makes getSingleFileTrackCount count again at its next call. The kept search texts
// stay, and the library is not marked here.
void CMediaAsset::filesChanged()
{
    mKeptSortKey.forget();
    mSingleFileTrackCount = -1;
}

// Counts once and keeps the answer in a mutable member: one file with 2 audio tracks and 1 video
// track gives 3. Two files give 0, which is kept as well, since only a negative value means not
// counted yet.
UInt32 CMediaAsset::getSingleFileTrackCount() const
{
    if (mSingleFileTrackCount < 0) {
        const CFileMediaInfo* file = (getNumFileMediaInfos() == 1) ? getFileMediaInfoAtIndex(0) : nullptr;
        mSingleFileTrackCount =
            (file != nullptr)
                ? SInt32(file->getNumAudioTrackMediaInfos() + file->getNumVideoTrackMediaInfos())
                : 0;
    }
    return UInt32(mSingleFileTrackCount);
}

UInt32 CMediaAsset::getID() const
{
    return mRecord->mID;
}

CMediaAssetLibrary* CMediaAsset::getMediaAssetLibrary() const
{
    return mRecord->mLibrary;
}

SInt32 CMediaAsset::getAvailability() const
{
    return mRecord->mAvailability;
}

// Decides in order: no files wins over an absent library, and an absent library over the disk
// check. The result is stored, so getAvailability answers as of the last call, not from the disk's
// present state.
void CMediaAsset::updateAvailability()
{
    UInt32 count = getNumFileMediaInfos();
    if (count == 0) {
        mRecord->mAvailability = kAvailabilityNoFiles;
        return;
    }
    if ((mRecord->mLibrary == nullptr) || (mRecord->mLibrary->getAvailability() == 0)) {
        mRecord->mAvailability = kAvailabilityMissing;
        return;
    }
    // Set first and taken back at the first missing file: of three files with the second gone, the
    // state becomes missing and the third is never looked up.
    mRecord->mAvailability = kAvailabilityAvailable;
    const CFolderX& folder = mRecord->mLibrary->getLocation();
    for (UInt32 i = 0; i < count; i++)
        if (!CFileX(folder, getFileMediaInfoAtIndex(i)->getFilename()).exists()) {
            mRecord->mAvailability = kAvailabilityMissing;
            return;
        }
}

void CMediaAsset::setLibraryModified()
{
    markLibraryModified();
}

// Copies the other's availability without looking at the disk. Afterwards this asset's own library
// is marked, not the other's; self-assignment changes and marks nothing.
CMediaAsset& CMediaAsset::assign(const CMediaAsset& other)
{
    if (this == &other)
        return *this;
    mRecord->mAvailability = other.mRecord->mAvailability;
    CMultiFileMediaInfo::operator=(other);
    valuesChanged();
    return *this;
}

bool CMediaAsset::operator==(const CMediaAsset& other) const
{
    return CMultiFileMediaInfo::isEqual(other);
}

CDictionaryX CMediaAsset::newReferenceDictionary() const
{
    if (mRecord->mLibrary == nullptr) {
        CDictionaryX reference;
        reference.setUInt64(CMediaAssetLibrary::mReferenceObjectIDKey, getID());
        return reference;
    }
    return mRecord->mLibrary->newMediaAssetReferenceDictionary(*this);
}

CDictionaryX CMediaAsset::newReferenceDictionary(const SDictionaryStorage& storage) const
{
    if (mRecord->mLibrary == nullptr) {
        CDictionaryX reference = storage.newDictionary();
        reference.setUInt64(CMediaAssetLibrary::mReferenceObjectIDKey, getID());
        return reference;
    }
    return mRecord->mLibrary->newMediaAssetReferenceDictionary(*this, storage);
}

// Appends to the array without clearing it and does not check that a file exists, so a caller that
// counts the result has to start with an empty array.
void CMediaAsset::getFiles(TIArray<CFileX>& files) const
{
    // Without a library folder the files are nowhere.
    if ((mRecord->mLibrary == nullptr) || mRecord->mLibrary->getLocation().getURL().isEmpty())
        return;
    const CFolderX& folder = mRecord->mLibrary->getLocation();
    for (UInt32 i = 0; i < getNumFileMediaInfos(); i++)
        files.add(new CFileX(folder, getFileMediaInfoAtIndex(i)->getFilename()));
}

ResultCode CMediaAsset::renameFile(const CString& newName)
{
    // getFiles gives nothing without a library folder, so the count test also guarantees the
    // library pointer used further down.
    TIArray<CFileX> files;
    getFiles(files);
    if (files.getCount() != 1)
        return makePOSIXResultCode(ENOTSUP);
    if (!isSafeFilename(newName))
        return makePOSIXResultCode(EINVAL);
    CFileMediaInfo* fileInfo = getFileMediaInfoAtIndex(0);
    // Has to come before the lstat test, which would find the asset's own file under that name and
    // answer EEXIST.
    if (fileInfo->getFilename() == newName)
        return kNoError;
    // Whatever has the name, a dangling link too, stays: a rename would put this file in its place.
    const CFileX target(mRecord->mLibrary->getLocation(), newName);
    struct stat status;
    if (::lstat(target.getURL().getFilesystemPath(CURLX::kPathStylePOSIX).getUTF8String().c_str(), &status) ==
        0)
        return makePOSIXResultCode(EEXIST);
    const ResultCode result = files[0].rename(newName);
    // The file has its new name even when its resource fork stayed behind: the asset follows the file.
    if (files[0].getName() == newName) {
        // Changing the file info bypasses the asset's setters, so valuesChanged has to be called
        // by hand.
        fileInfo->setFilename(newName);
        valuesChanged();
    }
    return result;
}

UInt32 CMediaAsset::getIDFromDictionary(const CDictionaryX& dictionary)
{
    return dictionary.getUInt32(mIDKey, 0);
}

CString CMediaAsset::getFilenamesStringFromDictionary(const CDictionaryX& dictionary)
{
    // The names the media info would read, without building it (which tells what it skips).
    CString names;
    // A flag rather than a test for empty text, so that an empty first name keeps its place: ""
    // and "b.wav" give ", b.wav".
    bool first = true;
    for (const CDictionaryX& fileInfo : CStoredDictionaries(dictionary, sFileInfosKey, false)) {
        if (!first)
            names += CString(", ");
        names += fileInfo.getString(sFilenameKey);
        first = false;
    }
    return names;
}

CString CMediaAsset::getCDNameTrackIndexFromDictionary(const CDictionaryX& dictionary)
{
    // The asset's own value, else the first file's, as the media info answers.
    CMetadataObject values(dictionary, sLegacyMetadataKey, sLegacyMetadataKey);
    if (values.hasValue(kMediaAssetCDTrackIndexItemID))
        return values.getString(kMediaAssetCDTrackIndexItemID);
    CStoredDictionaries fileInfos(dictionary, sFileInfosKey, false);
    if (fileInfos.isEmpty())
        return CString();
    return CMetadataObject(fileInfos.getFirst(), sLegacyMetadataKey, sLegacyMetadataKey)
        .getString(kMediaAssetCDTrackIndexItemID);
}

// Compares whole names only with "." and "..", so "..a.wav" passes while "a/b" does not. Checking
// single UTF-16 units is enough, as neither "/" nor NUL occurs inside a surrogate pair.
bool CMediaAsset::isSafeFilename(const CString& filename)
{
    if (filename.isEmpty() || (filename == CString(".")) || (filename == CString("..")))
        return false;
    const UniChar* units = filename.getUnicodeChars();
    for (UInt32 i = 0; i < filename.getLength(); i++)
        if ((units[i] == u'/') || (units[i] == 0))
            return false;
    return true;
}

CString CMediaAsset::getUnsafeFilenamesFromDictionary(const CDictionaryX& dictionary)
{
    CString names;
    for (const CDictionaryX& fileInfo : CStoredDictionaries(dictionary, sFileInfosKey, false)) {
        CString name = fileInfo.getString(sFilenameKey);
        if (isSafeFilename(name))
            continue;
        // The quotes added below make the text non-empty after the first name, so this test is
        // enough here, even for an empty name: "", "a.wav" and "x/y" give the two entries "" and
        // "x/y".
        if (!names.isEmpty())
            names += CString(", ");
        names += CString("\"") + name + CString("\"");
    }
    return names;
}

// CMediaAssetArray

CMediaAssetArray::CMediaAssetArray(const CMediaAssetCollection& collection)
    : TPtrArray<CMediaAsset*>(CArray(
          collection.getMediaAssets(), [](ItemRef, void*) { return true; }, nullptr))
{
}

CMediaAssetArray::CMediaAssetArray(const CMediaAssetArray& source, Predicate predicate, void* userData)
    : TPtrArray<CMediaAsset*>(source)
{
    // The base has already copied the source, which is the whole result when no predicate is
    // given.
    if (predicate == nullptr)
        return;
    CMediaAssetArray selected(source.getCount());
    for (UInt32 i = 0; i < source.getCount(); i++)
        if (predicate(source[i], userData))
            selected.add(source[i]);
    CArray::operator=(selected);
}

// Owning rests wholly on the dispose procedure handed to the array; with null in its place the
// asset outlives the array.
CMediaAssetArray::CMediaAssetArray(CMediaAsset* asset, bool owning)
    : TPtrArray<CMediaAsset*>(CArray(1, nullptr, owning ? sDispose : nullptr))
{
    add(asset);
}

CMediaAssetArray::CMediaAssetArray(const CMediaAssetArray& assets, UInt32 inclusionMethod,
                                   const CArray& compareInfos)
    : TPtrArray<CMediaAsset*>(CMetadataRegistry::filterProviders(assets, inclusionMethod, compareInfos))
{
}

CMediaAssetArray::CMediaAssetArray(const CMediaAssetArray& assets, const CSmartItemSet& rules,
                                   const CMetadataRegistry& registry)
    : CMediaAssetArray(assets, rules.getInclusionMethod(),
                       registry.newMetadataItemValueCompareInfos(rules.getRules()))
{
}

void CMediaAssetArray::sDispose(ItemRef item)
{
    delete static_cast<CMediaAsset*>(item);
}

CMediaAssetArray CMediaAssetArray::newMediaAssetsOnly(const CArray& source)
{
    CMediaAssetArray assets(source.getCount());
    for (UInt32 i = 0; i < source.getCount(); i++) {
        // The source holds metadata objects of several classes; only assets answer 'MeAs'.
        CMetadataValueProvider* provider = static_cast<CMetadataValueProvider*>(source.getItemAt(i));
        // The type is asked before the downcast, because static_cast checks nothing at run time.
        // Null items are skipped.
        if ((provider != nullptr) && (provider->getTypeID() == 'MeAs'))
            assets.add(static_cast<CMediaAsset*>(provider));
    }
    return assets;
}

CMediaAsset* CMediaAssetArray::getFirstMatching(Predicate predicate, void* userData) const
{
    if (AssertFailIfNil(predicate))
        return nullptr;
    for (UInt32 i = 0; i < getCount(); i++)
        if (predicate(getAt(i), userData))
            return getAt(i);
    return nullptr;
}

void CMediaAssetArray::postMediaAssetsUpdated(const void* sender) const
{
    if (isEmpty())
        return;
    for (UInt32 i = 0; i < getCount(); i++)
        if (CMediaAsset* asset = getAt(i))
            asset->getKeptSortKey().forget();
    CEvent event(kEventClassCustom, kMediaAssetsUpdatedEventKind);
    event.setObjectParameter(kMediaAssetArrayEventParameter, this);
    CEventRegistry::sendEvent(event, sender);
}

void CMediaAssetArray::postMediaAssetUpdated(CMediaAsset* asset, const void* sender)
{
    // The array is a temporary that lives only until the call has returned, so a listener must not
    // keep its address.
    CMediaAssetArray(asset, false).postMediaAssetsUpdated(sender);
}
