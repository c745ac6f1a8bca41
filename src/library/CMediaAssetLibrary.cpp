/*
 * Builds a tree of libraries from archive dictionaries, writes a library's own entries back and
 * finds libraries and assets in the tree. Construction recurses: a library settles its name and
 * location, makes its children through readChildren and newChildMediaAssetLibrary, then its
 * assets, with one CStoredTreeRead shared along the way for counts, repeats and depth. Locations
 * flow downwards, since a child's folder is its parent's folder plus a folder name. References and
 * unique keys go the other way: getPathString turns a library's place in the tree into a path key,
 * and the static find methods walk such a key down again and then look up the asset.
 */
#include "library/CMediaAssetLibrary.h"

#include "framework/CFileX.h"
#include "framework/SDictionaryStorage.h"
#include "library/CDatabaseWriteSlices.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/MediaAssetTree.h"
#include "library/StoredDictionaries.h"
#include "toolbox/Assertion.h"
#include "toolbox/CLogFile.h"

#include <unordered_map>
#include <vector>

// These texts are the entry names in stored dictionaries, so changing one makes that entry of
// existing archives unreadable.
const CString CMediaAssetLibrary::mNameKey("name");
const CString CMediaAssetLibrary::mFolderNameKey("folderName");
const CString CMediaAssetLibrary::mLocationBookmarkDataKey("locationBookmarkData");
const CString CMediaAssetLibrary::mLocationAliasKey("locationAlias");
const CString CMediaAssetLibrary::mLocationPathKey("locationPath");
const CString CMediaAssetLibrary::mChildLibrariesKey("childLibraries");
// Hides the base class's constant of the same name: within this class the older asset array is
// "objects", not "objects2".
const CString CMediaAssetLibrary::mLegacyMediaAssetsKey("objects");
// In a reference record this entry holds the path key made of folder names, not the library's
// display name.
const CString CMediaAssetLibrary::mReferenceLibraryNameKey("libraryName");
const CString CMediaAssetLibrary::mReferenceObjectIDKey("objectID");

namespace {

const CString sBackSlash("\\");
const CString sSlash("/");
const CString sColon(":");
const CString sTab("\t");

// The components of a path key: split at TABs when it holds one, else at the separator.
TArray<CString> sSplitPathKey(const CString& key, const CString& separator)
{
    // A TAB wins over the separator passed in, so a key that holds one is split there and a
    // backslash in it stays part of its component.
    if (key.find(sTab).mLength > 0)
        return key.components(sTab);
    // The backslash is also what getPathString joins folder names with by default, so its keys
    // split back into the same steps: "Music\Jazz" gives "Music" and "Jazz".
    return key.components(separator.isEmpty() ? sBackSlash : separator);
}

// The subfolder name an archived child library names: its "folderName" with "/" turned into ":" (the
// form such a name has in the file system). Empty when the text can't name a folder inside another.
CString sGetChildFolderName(const CDictionaryX& dictionary)
{
    CString name =
        dictionary.getString(CMediaAssetLibrary::mFolderNameKey).replacingSubStrings(sSlash, sColon);
    return CMediaAsset::isSafeFilename(name) ? name : CString();
}

// A library may have no location at all (nothing stored); the folder calls would report that each time.
bool sExists(const CFolderX& folder)
{
    return !folder.getURL().isEmpty() && folder.exists();
}

// Gives empty text for a library without a location. Such a library can therefore match an empty
// folder name, which callers have to rule out themselves.
CString sFolderName(const CFolderX& folder)
{
    return folder.getURL().isEmpty() ? CString() : folder.getName();
}

// The hash has to agree with the comparison by kCompareFlagsDefault: if two texts that compare
// equal had different hashes, the merge would look in the wrong bucket and add an asset a second
// time.
UInt32 sHash(const CString& text)
{
    return text.getHashValue();
}

} // namespace

// The private state of one node. The parent pointer is a plain back reference, null for a root;
// the children belong to this library and go with it.
struct CMediaAssetLibrary::SRecord
{
    CMediaAssetLibrary* mParent = nullptr;
    // The result of the last look at the disk, 1 when the folder was there and 0 when not. It
    // stays as it is until updateAvailability runs again.
    SInt32 mAvailability = 0;
    CFolderX mLocation{CURLX()};
    CString mName;
    TPtrArray<CMediaAssetLibrary*> mChildren;
    // Starts at 1 because 0 stands for "no ID" in stored assets and references. Loading works it
    // out again from the stored IDs through raiseNextAssetID.
    UInt32 mNextAssetID = 1;

    // The own assets by ID, made when asked for and made again after the list changed (references are
    // resolved by the thousand while a database loads).
    mutable std::unordered_map<UInt32, CMediaAsset*> mIDIndex;
    // The list that mIDIndex was made from. It shares its internals with the live list, so that
    // findMediaAssetByID can tell a replaced or changed list without comparing the elements.
    mutable CMediaAssetArray mIndexedMediaAssets;
};

// The base gets no reader and so takes just the values; the assets are made here because a
// CMediaAsset is constructed with its library. The order of the steps matters: the name is used in
// the log messages of the reads below, and the location has to be set before the children, which
// build theirs from getLocation of their parent.
CMediaAssetLibrary::CMediaAssetLibrary(CMediaAssetLibrary* parent, const CDictionaryX& dictionary,
                                       UInt32 flags, CStoredTreeRead* read)
    : CMediaAssetCollection(dictionary, true), mRecord(new SRecord)
{
    try {
        mRecord->mParent = parent;
        mRecord->mName = dictionary.getString(mNameKey);

        // Location.
        if ((parent != nullptr) && dictionary.containsKey(mFolderNameKey)) {
            // With the parent at /Music, a stored "AC/DC" gives /Music/AC:DC. If the parent has no
            // location, the child has none either; the stored path is not consulted once a folder
            // name is present.
            CString folderName = sGetChildFolderName(dictionary);
            if (!folderName.isEmpty() && !parent->getLocation().getURL().isEmpty())
                mRecord->mLocation = CFolderX(parent->getLocation(), folderName);
        } else
            mRecord->mLocation = readLocationFromDictionary(dictionary, (flags & kLoadFlagSameMachine) != 0);
        mRecord->mAvailability = sExists(mRecord->mLocation) ? 1 : 0;

        // A caller without a running read gets one that lasts for this constructor, so repeats and
        // depth are still watched across the whole subtree made below.
        CStoredTreeRead ownRead;
        CStoredTreeRead& tree = (read != nullptr) ? *read : ownRead;
        tree.getCounts().mLibraries++;
        readChildren(dictionary, flags, tree);

        // Assets. Stored IDs are looked at first, so that an asset stored without an ID gets one that no
        // later stored asset has.
        CStoredDictionaries assets = sGetMediaAssetDictionaries(dictionary, &tree);
        if (assets.isRepeat())
            tree.skipRepeats(CStoredTreeRead::kWholeArray, "assets of library", mRecord->mName);
        else {
            // With stored IDs 5, none and 9 the counter stands at 10 before the first asset is
            // made, so the second one can't be given 9. A missing ID counts as 0 and leaves the
            // counter alone.
            for (const CDictionaryX& asset : assets)
                raiseNextAssetID(CMediaAsset::getIDFromDictionary(asset));
            for (const CDictionaryX& asset : assets)
                if (readMediaAsset(asset, flags))
                    tree.getCounts().mAssets++;
        }

        // Making children marks this library modified, although reading changes nothing that would
        // need a save. The clearing therefore has to come after the last read.
        setModified(false);
    } catch (...) {
        // Out of memory: what was made goes, as the destructor would take it (the assets with the base).
        MediaAssetTree::destroyNode(this,
                                    [](CMediaAssetLibrary* node) -> SRecord& { return *node->mRecord; });
        delete mRecord;
        throw;
    }
}

// Makes the children, each of whose constructors calls this method again for the next level down.
// The shared read ends that recursion where an array was already read or where the tree goes too
// deep; both cases are reported and leave this library without those children.
void CMediaAssetLibrary::readChildren(const CDictionaryX& dictionary, UInt32 flags, CStoredTreeRead& read)
{
    CStoredDictionaries children(&read, dictionary, mChildLibrariesKey);
    if (children.isRepeat()) {
        read.skipRepeats(CStoredTreeRead::kWholeArray, "child libraries of library", mRecord->mName);
        return;
    }
    if (children.isEmpty())
        return;
    if (!read.mayDescend()) {
        read.refuse("the child libraries of library", mRecord->mName);
        return;
    }
    // Lives until the method returns, so the constructors run by the loop count as one level
    // deeper.
    CStoredTreeRead::CLevel level(read);
    UInt32 repeats = 0;
    // A repeated folder name is merged into the child made first.
    for (const CDictionaryX& childDictionary : children) {
        // Repeats are counted here and reported together after the loop, which keeps a file with
        // thousands of them from filling the log.
        if (!read.isFirstRead(childDictionary)) {
            repeats++;
            continue;
        }
        if (childDictionary.containsKey(mFolderNameKey)) {
            CString folderName = sGetChildFolderName(childDictionary);
            // An empty name is not looked up, as it would match a sibling that has no location.
            // The dictionary goes on to newChildMediaAssetLibrary instead, which logs and skips
            // it.
            if (CMediaAssetLibrary* sibling =
                    folderName.isEmpty() ? nullptr : findChildMediaAssetLibraryByFolderName(folderName)) {
                sibling->mergeMediaAssetsFromDictionary(childDictionary, flags, &read);
                continue;
            }
        }
        newChildMediaAssetLibrary(childDictionary, flags, &read);
    }
    if (repeats > 0)
        read.skipRepeats(repeats, "child libraries of library", mRecord->mName);
}

CMediaAssetLibrary::~CMediaAssetLibrary()
{
    // A save under way may still have this library, its assets or its children to write; whoever deletes
    // it, they are written first.
    database::CDatabaseWriteSlices::sBeforeDeleting(this);
    // The lambda lets the tree helper reach the private record of a node, so the record can be
    // deleted only afterwards. The assets go last, with the base class.
    MediaAssetTree::destroyNode(this, [](CMediaAssetLibrary* node) -> SRecord& { return *node->mRecord; });
    delete mRecord;
}

void CMediaAssetLibrary::setModified(bool modified)
{
    CMediaAssetCollection::setModified(modified);
    MediaAssetTree::propagateModified(this, modified,
                                      [](CMediaAssetLibrary* node) -> SRecord& { return *node->mRecord; });
}

// Bookmark and path are written for a root alone. A child needs just its folder name, because
// reading puts it under the parent's location again; when a root has moved, its children are found
// in the new place without entries of their own.
void CMediaAssetLibrary::writeEntriesAfterMediaAssets(CDictionaryX& dictionary,
                                                      const SDictionaryStorage&) const
{
    dictionary.setString(mNameKey, mRecord->mName);
    const CFolderX& location = mRecord->mLocation;
    dictionary.setString(mFolderNameKey, sFolderName(location));
    if (mRecord->mParent == nullptr) {
        // A folder that is not there has no bookmark; its path is kept.
        dictionary.setData(mLocationBookmarkDataKey,
                           sExists(location) ? location.getURL().getFilesystemBookmarkData() : CData());
        dictionary.setString(mLocationPathKey, location.getURL().isEmpty() ? CString() : location.getPath());
    }
}

// Returns null when the stored folder name can't be used. A dictionary without any folder name is
// accepted, and the child then reads its location from the stored bookmark or path. The new child
// belongs to this library, so the caller must not delete it.
CMediaAssetLibrary* CMediaAssetLibrary::newChildMediaAssetLibrary(const CDictionaryX& dictionary,
                                                                  UInt32 flags, CStoredTreeRead* read)
{
    if (dictionary.containsKey(mFolderNameKey) && sGetChildFolderName(dictionary).isEmpty()) {
        LogWarning(CString("Skipping child library \"") + dictionary.getString(mNameKey) +
                       CString("\" of library \"") + mRecord->mName + CString("\" with folder name \"") +
                       dictionary.getString(mFolderNameKey) + CString("\", which does not name a subfolder"),
                   CString("reading library"));
        return nullptr;
    }
    auto* child = new CMediaAssetLibrary(this, dictionary, flags, read);
    // Added only once the constructor has succeeded, so an exception leaves the list of children
    // as it was.
    mRecord->mChildren.add(child);
    setModified(true);
    return child;
}

CMediaAssetLibrary* CMediaAssetLibrary::getParent() const
{
    return mRecord->mParent;
}

CMediaAssetLibrary* CMediaAssetLibrary::getRootMediaAssetLibrary()
{
    CMediaAssetLibrary* library = this;
    while (library->mRecord->mParent != nullptr)
        library = library->mRecord->mParent;
    return library;
}

UInt32 CMediaAssetLibrary::getNumChildren() const
{
    return mRecord->mChildren.getCount();
}

// An index out of range fails an assertion and gives null.
CMediaAssetLibrary* CMediaAssetLibrary::getChildAtIndex(UInt32 index) const
{
    if (AssertFailIf(index >= mRecord->mChildren.getCount()))
        return nullptr;
    return mRecord->mChildren[index];
}

const CString& CMediaAssetLibrary::getName() const
{
    return mRecord->mName;
}

void CMediaAssetLibrary::setName(const CString& name)
{
    mRecord->mName = name;
    setModified(true);
}

const CFolderX& CMediaAssetLibrary::getLocation() const
{
    return mRecord->mLocation;
}

// Works out where a child would lie if this library were at the given folder. For a child at
// /Old/Jazz named "Jazz Records" and the folder /New, it tries /New/Jazz and then /New/Jazz
// Records; the result is a folder that exists or one with an empty URL.
CFolderX CMediaAssetLibrary::getChildLocationIn(const CMediaAssetLibrary& child, const CFolderX& folder) const
{
    CString folderName = sFolderName(child.mRecord->mLocation);
    CFolderX candidate = folderName.isEmpty() ? CFolderX(CURLX()) : CFolderX(folder, folderName);
    if (sExists(candidate))
        return candidate;
    // A library name is no folder name: only one that stays inside the folder is tried.
    if (!CMediaAsset::isSafeFilename(child.mRecord->mName))
        return CFolderX(CURLX());
    candidate = CFolderX(folder, child.mRecord->mName);
    return sExists(candidate) ? candidate : CFolderX(CURLX());
}

// Moves the library and takes along the children whose subfolder is found in the new place; a
// child that isn't found keeps its location. An empty folder takes away the location of this
// library alone, since the loop then does not run.
void CMediaAssetLibrary::setLocation(const CFolderX& folder)
{
    mRecord->mLocation = folder;
    setModified(true);
    for (UInt32 i = 0; !folder.getURL().isEmpty() && (i < mRecord->mChildren.getCount()); i++) {
        CMediaAssetLibrary* child = mRecord->mChildren[i];
        CFolderX candidate = getChildLocationIn(*child, folder);
        if (!candidate.getURL().isEmpty())
            child->setLocation(candidate);
    }
    // The calls for moved children have refreshed their own subtrees; this one is still needed for
    // the library itself, its assets and the children that stayed where they were.
    updateAvailability();
}

// Asks the file infos held by the assets of the subtree, not the disk, so it is also true when the
// files themselves are gone.
bool CMediaAssetLibrary::hasMediaAssetFiles() const
{
    const CMediaAssetArray& assets = getMediaAssets();
    for (UInt32 i = 0; i < assets.getCount(); i++)
        if (assets[i]->getNumFileMediaInfos() > 0)
            return true;
    for (UInt32 i = 0; i < mRecord->mChildren.getCount(); i++)
        if (mRecord->mChildren[i]->hasMediaAssetFiles())
            return true;
    return false;
}

// One file found is enough. Children are searched in the subfolder they would have under this
// folder, not at their present location, so a folder can be tried before setLocation is called
// with it.
bool CMediaAssetLibrary::holdsMediaAssetFileIn(const CFolderX& folder) const
{
    const CMediaAssetArray& assets = getMediaAssets();
    for (UInt32 i = 0; i < assets.getCount(); i++)
        for (UInt32 j = 0; j < assets[i]->getNumFileMediaInfos(); j++)
            if (CFileX(folder, assets[i]->getFileMediaInfoAtIndex(j)->getFilename()).exists())
                return true;
    for (UInt32 i = 0; i < mRecord->mChildren.getCount(); i++) {
        const CMediaAssetLibrary& child = *mRecord->mChildren[i];
        CFolderX childFolder = getChildLocationIn(child, folder);
        if (!childFolder.getURL().isEmpty() && child.holdsMediaAssetFileIn(childFolder))
            return true;
    }
    return false;
}

// A library tree without any files accepts every folder, even one that does not exist, as there is
// nothing to check it against. With files, at least one has to be found there.
bool CMediaAssetLibrary::isLocationOfMediaAssetFiles(const CFolderX& folder) const
{
    return !hasMediaAssetFiles() || (sExists(folder) && holdsMediaAssetFileIn(folder));
}

SInt32 CMediaAssetLibrary::getAvailability() const
{
    return mRecord->mAvailability;
}

void CMediaAssetLibrary::updateAvailability()
{
    mRecord->mAvailability = sExists(mRecord->mLocation) ? 1 : 0;
    for (UInt32 i = 0; i < mRecord->mChildren.getCount(); i++)
        mRecord->mChildren[i]->updateAvailability();
    const CMediaAssetArray& assets = getMediaAssets();
    for (UInt32 i = 0; i < assets.getCount(); i++)
        assets[i]->updateAvailability();
}

UInt32 CMediaAssetLibrary::takeNextAssetID()
{
    return mRecord->mNextAssetID++;
}

// Keeps the counter above an ID that is in use: with the counter at 1, ID 7 raises it to 8, and ID
// 3 then changes nothing. The highest 32-bit value is passed over because adding 1 would wrap the
// counter to 0, which means "no ID".
void CMediaAssetLibrary::raiseNextAssetID(UInt32 assetID)
{
    if ((assetID >= mRecord->mNextAssetID) && (assetID != 0xFFFFFFFF))
        mRecord->mNextAssetID = assetID + 1;
}

// Gives "Jazz (12)" with a count and "Jazz" without; inTree adds the assets of all descendants and
// matters only with a count.
CString CMediaAssetLibrary::getDisplayName(bool withCount, bool inTree) const
{
    if (!withCount)
        return mRecord->mName;
    UInt32 count = inTree ? getTotalNumMediaAssets() : getNumMediaAssets();
    return mRecord->mName + CString(" (") + CString(count) + CString(")");
}

UInt32 CMediaAssetLibrary::getTotalNumMediaAssets() const
{
    UInt32 count = getNumMediaAssets();
    for (UInt32 i = 0; i < mRecord->mChildren.getCount(); i++)
        count += mRecord->mChildren[i]->getTotalNumMediaAssets();
    return count;
}

// The order is depth first: the library's own assets, then the complete result of one child after
// another. The predicate and its userData are handed down unchanged, so it is applied to the
// assets at every level.
CMediaAssetArray CMediaAssetLibrary::getAllMediaAssets(CMediaAssetArray::Predicate predicate,
                                                       void* userData) const
{
    CMediaAssetArray assets(CMediaAssetArray(*this), predicate, userData);
    for (UInt32 i = 0; i < mRecord->mChildren.getCount(); i++)
        assets.add(mRecord->mChildren[i]->getAllMediaAssets(predicate, userData));
    return assets;
}

CMediaAsset* CMediaAssetLibrary::findMediaAssetByID(UInt32 assetID) const
{
    const CMediaAssetArray& assets = getMediaAssets();
    // Both tests are needed: the first notices that the collection now has a different list, the
    // second that the same list was changed in place. Without them the index could hand out an
    // asset that was deleted.
    if (!mRecord->mIndexedMediaAssets.sharesInternalsWith(assets) ||
        (mRecord->mIndexedMediaAssets.getChangeCount() != assets.getChangeCount())) {
        mRecord->mIDIndex.clear();
        // The first asset in list order keeps an ID that occurs twice, since emplace does not
        // replace an entry.
        for (UInt32 i = 0; i < assets.getCount(); i++)
            mRecord->mIDIndex.emplace(assets[i]->getID(), assets[i]);
        mRecord->mIndexedMediaAssets = assets;
    }
    auto found = mRecord->mIDIndex.find(assetID);
    return (found != mRecord->mIDIndex.end()) ? found->second : nullptr;
}

// Looks at direct children only and compares the folder name of their location, not their library
// name. The first match in order wins.
CMediaAssetLibrary*
CMediaAssetLibrary::findChildMediaAssetLibraryByFolderName(const CString& folderName) const
{
    for (UInt32 i = 0; i < mRecord->mChildren.getCount(); i++)
        if (sFolderName(mRecord->mChildren[i]->mRecord->mLocation)
                .equals(folderName, CString::kCompareFlagsDefault))
            return mRecord->mChildren[i];
    return nullptr;
}

// Tests this library first and then searches depth first, so the result can be this library
// itself.
CMediaAssetLibrary* CMediaAssetLibrary::findMediaAssetLibraryByLocation(const CFolderX& folder)
{
    if (mRecord->mLocation == folder)
        return this;
    for (UInt32 i = 0; i < mRecord->mChildren.getCount(); i++)
        if (CMediaAssetLibrary* library = mRecord->mChildren[i]->findMediaAssetLibraryByLocation(folder))
            return library;
    return nullptr;
}

// Follows library names, unlike findMediaAssetLibraryByPathKey, which tries folder names first.
// With skipFirst the key starts with this library's own name: on "Music", the key
// "Music\Jazz\Live" leads to the child "Jazz" and its child "Live". A component without a match
// gives null, not the library reached so far.
CMediaAssetLibrary* CMediaAssetLibrary::findChildByPathKey(const CString& key, bool skipFirst,
                                                           const CString& separator)
{
    TArray<CString> components = sSplitPathKey(key, separator);
    UInt32 index = 0;
    if (skipFirst) {
        if ((components.getCount() == 0) || (components[0] != mRecord->mName))
            return nullptr;
        index = 1;
    }
    CMediaAssetLibrary* library = this;
    for (; index < components.getCount(); index++) {
        CMediaAssetLibrary* next = nullptr;
        for (UInt32 i = 0; (next == nullptr) && (i < library->mRecord->mChildren.getCount()); i++) {
            CMediaAssetLibrary* child = library->mRecord->mChildren[i];
            if (child->mRecord->mName.equals(components[index], CString::kCompareFlagsDefault))
                next = child;
        }
        if (next == nullptr)
            return nullptr;
        library = next;
    }
    return library;
}

// Climbs from this library to the root, putting each parent in front. The ancestor itself is left
// out: for a folder Live in Jazz in Music, the result is "Music\Jazz\Live", or "Jazz\Live" when
// Music is the ancestor.
CString CMediaAssetLibrary::getPathString(const CMediaAssetLibrary* ancestor, bool useNames,
                                          const CString& separator) const
{
    CString join = !separator.isEmpty() ? separator : (useNames ? sSlash : sBackSlash);
    auto component = [useNames](const CMediaAssetLibrary* library) {
        const CString& name = library->mRecord->mName;
        // A library without a name is shown by its folder name, so that a path of names has no gap
        // there.
        return (useNames && !name.isEmpty()) ? name : sFolderName(library->mRecord->mLocation);
    };
    CString path = component(this);
    for (const CMediaAssetLibrary* library = mRecord->mParent; (library != nullptr) && (library != ancestor);
         library = library->mRecord->mParent)
        path = component(library) + join + path;
    return path;
}

// An ID identifies an asset only within its library, so the record holds the library's path key as
// well, for example "Music\Jazz" with 12. Renaming a folder in that path changes the key.
CDictionaryX CMediaAssetLibrary::newMediaAssetReferenceDictionary(const CMediaAsset& asset) const
{
    CDictionaryX reference;
    reference.setString(mReferenceLibraryNameKey, getPathString(nullptr, false, CString()));
    reference.setUInt64(mReferenceObjectIDKey, asset.getID());
    return reference;
}

// Has to write the same entries as the overload above, because findMediaAssetByReference reads
// both kinds of record; only the place where the dictionary is made differs.
CDictionaryX CMediaAssetLibrary::newMediaAssetReferenceDictionary(const CMediaAsset& asset,
                                                                  const SDictionaryStorage& storage) const
{
    CDictionaryX reference = storage.newDictionary();
    reference.setString(mReferenceLibraryNameKey, getPathString(nullptr, false, CString()));
    reference.setUInt64(mReferenceObjectIDKey, asset.getID());
    return reference;
}

CStoredDictionaries CMediaAssetLibrary::sGetMediaAssetDictionaries(const CDictionaryX& dictionary,
                                                                   CStoredTreeRead* read,
                                                                   const SSourceSite& site)
{
    CStoredDictionaries assets(read, dictionary, mMediaAssetsKey, true, site);
    // The older key is tried only when the array is really empty. A repeat is returned as it is,
    // so that the caller can tell it from a library without assets and report it.
    if (assets.isEmpty() && !assets.isRepeat())
        assets = CStoredDictionaries(read, dictionary, mLegacyMediaAssetsKey, true, site);
    return assets;
}

// Returns false for an asset that is refused, which leaves the list unchanged; callers use this to
// count only what was made.
bool CMediaAssetLibrary::readMediaAsset(const CDictionaryX& dictionary, UInt32 flags)
{
    // The files of an asset lie in the library's folder: a stored name that points elsewhere would make
    // rescans and the trash act on other files.
    CString unsafe = CMediaAsset::getUnsafeFilenamesFromDictionary(dictionary);
    if (!unsafe.isEmpty()) {
        LogWarning(CString("Skipping asset ") + CString(CMediaAsset::getIDFromDictionary(dictionary)) +
                       CString(" of library \"") + mRecord->mName + CString("\" with file name ") + unsafe +
                       CString(", which does not name a file in the library's folder"),
                   CString("reading library"));
        return false;
    }
    // The asset enters the library's list while it is being made, so nothing is added here.
    // mergeMediaAssetsFromDictionary relies on it being the last one in the list.
    CMediaAsset* asset = new CMediaAsset(*this, dictionary, flags);
    raiseNextAssetID(asset->getID());
    return true;
}

// Adds the archived assets that have no counterpart here; a matched asset is left as it is. A
// stored ID decides alone, and only an asset without one is matched by file name, or failing that
// by CD text. If the library holds ID 4 with "a.aif", an archived "a.aif" without an ID matches
// it, while one with ID 9 is added as a new asset.
void CMediaAssetLibrary::mergeMediaAssetsFromDictionary(const CDictionaryX& dictionary, UInt32 flags,
                                                        CStoredTreeRead* read)
{
    CStoredDictionaries archived = sGetMediaAssetDictionaries(dictionary, read);
    if (read != nullptr)
        read->getCounts().mLibraries++;
    if (archived.isRepeat()) {
        read->skipRepeats(CStoredTreeRead::kWholeArray, "assets of library", mRecord->mName);
        return;
    }
    if (archived.isEmpty())
        return;

    // The own assets by ID, by first file name and by CD name/track/index, each keeping the list order
    // of equal keys, so that every archived asset is matched in constant time rather than by a search
    // of the whole library. Names are hashed as they compare: canonically equivalent texts alike.
    std::unordered_map<UInt32, CMediaAsset*> byID;
    std::unordered_map<UInt32, std::vector<CMediaAsset*>> byFilename, byCDTrackIndex;
    // Also run for assets made during the merge, so that a second copy later in the same archive
    // finds the first instead of being added again.
    auto index = [&](CMediaAsset* asset) {
        byID.emplace(asset->getID(), asset);
        if (asset->getNumFileMediaInfos() > 0)
            byFilename[sHash(asset->getFileMediaInfoAtIndex(0)->getFilename())].push_back(asset);
        CString cdTrackIndex = asset->getString(kMediaAssetCDTrackIndexItemID);
        if (!cdTrackIndex.isEmpty())
            byCDTrackIndex[sHash(cdTrackIndex)].push_back(asset);
    };
    // The hash only picks the bucket, since different texts can share one; the comparison decides.
    // The flag must fit the map passed in: in byFilename every asset has at least one file, which
    // makes reading index 0 valid.
    auto find = [](const std::unordered_map<UInt32, std::vector<CMediaAsset*>>& map, const CString& text,
                   bool byFirstFilename) -> CMediaAsset* {
        auto found = map.find(sHash(text));
        if (found == map.end())
            return nullptr;
        for (CMediaAsset* asset : found->second) {
            CString key = byFirstFilename ? asset->getFileMediaInfoAtIndex(0)->getFilename()
                                          : asset->getString(kMediaAssetCDTrackIndexItemID);
            if (key.equals(text, CString::kCompareFlagsDefault))
                return asset;
        }
        return nullptr;
    };
    const CMediaAssetArray& own = getMediaAssets();
    for (UInt32 i = 0; i < own.getCount(); i++)
        index(own[i]);
    // Done for the whole archive before any asset is made, for the same reason as in the
    // constructor: a newly given ID must not be one that a later entry brings along.
    for (const CDictionaryX& assetDictionary : archived)
        raiseNextAssetID(CMediaAsset::getIDFromDictionary(assetDictionary));

    for (const CDictionaryX& assetDictionary : archived) {
        CMediaAsset* match = nullptr;
        if (UInt32 assetID = CMediaAsset::getIDFromDictionary(assetDictionary)) {
            auto found = byID.find(assetID);
            match = (found != byID.end()) ? found->second : nullptr;
        } else if (CString names = CMediaAsset::getFilenamesStringFromDictionary(assetDictionary);
                   !names.isEmpty())
            match = find(byFilename, names, true);
        else if (CString cdTrackIndex = CMediaAsset::getCDNameTrackIndexFromDictionary(assetDictionary);
                 !cdTrackIndex.isEmpty())
            match = find(byCDTrackIndex, cdTrackIndex, false);
        if (match == nullptr) {
            // The count before the read is the index of the asset that the read appends.
            UInt32 count = getNumMediaAssets();
            if (!readMediaAsset(assetDictionary, flags))
                continue;
            match = getMediaAssetAtIndex(count);
            index(match);
        }
        raiseNextAssetID(match->getID());
        // Matched assets are counted too; only refused ones are not.
        if (read != nullptr)
            read->getCounts().mAssets++;
    }
}

// The first component has to be the folder name of one of the given libraries; the others lead
// down one level each. The loop stops with null at the first component that nothing matches.
CMediaAssetLibrary*
CMediaAssetLibrary::findMediaAssetLibraryByPathKey(const CString& key,
                                                   const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    TArray<CString> components = sSplitPathKey(key, sBackSlash);
    if (components.getCount() == 0)
        return nullptr;
    CMediaAssetLibrary* library = nullptr;
    for (UInt32 i = 0; (library == nullptr) && (i < libraries.getCount()); i++)
        if (sFolderName(libraries[i]->mRecord->mLocation) == components[0])
            library = libraries[i];
    for (UInt32 index = 1; (library != nullptr) && (index < components.getCount()); index++) {
        // Keys are made of folder names; a child whose library name is the component is taken where no
        // child has that folder name.
        CMediaAssetLibrary* next = library->findChildMediaAssetLibraryByFolderName(components[index]);
        if (next == nullptr)
            next = library->findChildByPathKey(components[index], false, sBackSlash);
        library = next;
    }
    return library;
}

CMediaAsset* CMediaAssetLibrary::findMediaAssetByReference(const CDictionaryX& reference,
                                                           const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    return findMediaAssetByReference(reference, [&libraries](const CString& key) {
        return findMediaAssetLibraryByPathKey(key, libraries);
    });
}

// Leaves the search for the library to the caller's function, which may be null-returning for an
// unknown path. A missing ID reads as 0 and gives null without a search.
CMediaAsset* CMediaAssetLibrary::findMediaAssetByReference(
    const CDictionaryX& reference,
    const std::function<CMediaAssetLibrary*(const CString& pathKey)>& findLibrary)
{
    CMediaAssetLibrary* library = findLibrary(reference.getString(mReferenceLibraryNameKey));
    UInt32 assetID = reference.getUInt32(mReferenceObjectIDKey, 0);
    if ((library == nullptr) || (assetID == 0))
        return nullptr;
    return library->findMediaAssetByID(assetID);
}

// Reads the keys made by getMediaAssetUniqueKey: library path, TAB, then a file name or CD text,
// as in "Music\Jazz", TAB, "song.aif". The key doesn't tell which kind of text it holds, so all
// first file names are compared before any CD text, and a file name wins even when its asset comes
// later in the list.
CMediaAsset* CMediaAssetLibrary::getMediaAssetByUniqueKey(const CString& key,
                                                          const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    TArray<CString> fields = key.components(sTab, true);
    if (fields.getCount() != 2) {
        LogError(CString("Key '") + key + CString("' does not have 2 fields"), CString());
        return nullptr;
    }
    CMediaAssetLibrary* library = findMediaAssetLibraryByPathKey(fields[0], libraries);
    if (library == nullptr)
        return nullptr;
    const CString& text = fields[1];
    const CMediaAssetArray& assets = library->getMediaAssets();
    for (UInt32 i = 0; i < assets.getCount(); i++)
        if ((assets[i]->getNumFileMediaInfos() > 0) &&
            assets[i]->getFileMediaInfoAtIndex(0)->getFilename().equals(text, CString::kCompareFlagsDefault))
            return assets[i];
    for (UInt32 i = 0; i < assets.getCount(); i++)
        if (assets[i]->getString(kMediaAssetCDTrackIndexItemID).equals(text, CString::kCompareFlagsDefault))
            return assets[i];
    return nullptr;
}

// The file name is that of the first file; the CD text stands in only for an asset without files.
// An asset without a library gets a key that starts with the TAB.
CString CMediaAssetLibrary::getMediaAssetUniqueKey(const CMediaAsset& asset)
{
    CMediaAssetLibrary* library = asset.getMediaAssetLibrary();
    CString key = (library != nullptr) ? library->getPathString(nullptr, false, CString()) : CString();
    return key + sTab +
           ((asset.getNumFileMediaInfos() > 0) ? asset.getFileMediaInfoAtIndex(0)->getFilename()
                                               : asset.getString(kMediaAssetCDTrackIndexItemID));
}

// Searches just the libraries given, not their children. Names need not be unique, and the first
// match is returned.
CMediaAssetLibrary*
CMediaAssetLibrary::findMediaAssetLibraryByName(const CString& name,
                                                const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    for (UInt32 i = 0; i < libraries.getCount(); i++)
        if (libraries[i]->mRecord->mName.equals(name, CString::kCompareFlagsDefault))
            return libraries[i];
    return nullptr;
}

// Bookmark and alias are used only for data from the same machine. An alias counts only when there
// is no bookmark, and either has to lead to an existing folder. The path is the last resort and is
// returned even if nothing is there, so a library on a missing volume keeps its location and is
// merely unavailable.
CFolderX CMediaAssetLibrary::readLocationFromDictionary(const CDictionaryX& dictionary, bool sameMachine)
{
    if (sameMachine) {
        CData bookmark = dictionary.getData(mLocationBookmarkDataKey);
        CData alias = dictionary.getData(mLocationAliasKey);
        CURLX url;
        if (!bookmark.isEmpty())
            url = CURLX::getFilesystemURLFromBookmarkData(bookmark, true);
        else if (!alias.isEmpty())
            url = CURLX::getFilesystemURLFromAliasData(alias, true);
        // A bookmark that finds nothing gives no URL (never the root folder): the stored path is next.
        if (CFolderX folder(url); sExists(folder))
            return folder;
    }
    // Paths are POSIX; a path of an older file that holds ":" and does not start at the root is an HFS
    // path (on Linux ":" is an ordinary character of names).
    CString path = dictionary.getString(mLocationPathKey);
    if (path.isEmpty())
        return CFolderX(CURLX());
    // "Disk:Music" is taken as HFS, while "/Volumes/A:B" starts at the root and "Music" has no
    // colon, so both are POSIX.
    bool isHFS = !path.hasPrefix(sSlash) && (path.find(sColon).mLength > 0);
    return CFolderX(CURLX(path, true, isHFS ? CURLX::kPathStyleHFS : CURLX::kPathStylePOSIX));
}

CString CMediaAssetLibrary::getFolderNameFromDictionary(const CDictionaryX& dictionary)
{
    return dictionary.getString(mFolderNameKey);
}
