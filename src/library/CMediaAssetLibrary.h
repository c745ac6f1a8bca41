// A library: a tree node standing for a folder on disk. It owns its assets, whose files lie directly in
// that folder, and has child libraries for subfolders. Top-level libraries belong to the database or to a
// convert session.
//
// The modified flag of a tree: marking a library marks every ancestor, so the top-level library tells
// whether anything in its tree changed; clearing a library clears it and its whole subtree, never its
// ancestors (a sibling may still hold changes).
#pragma once

#include "framework/CFolderX.h"
#include "library/CMediaAssetCollection.h"
#include "library/StoredDictionaries.h"

#include <functional>

class CMediaAssetLibrary : public CMediaAssetCollection
{
public:
    enum : UInt32 {
        // Passed on to the assets: their audio tracks ignore the older codec settings.
        kLoadFlagIgnoreLegacyCodecSettings = 1,
        // The dictionary was written on this machine: a stored bookmark may locate the folder.
        kLoadFlagSameMachine = 2,
    };

    // A library read from its archive dictionary (an empty one for a new library): name, location,
    // child libraries (a child whose "folderName" repeats an earlier sibling's is merged into that
    // sibling) and assets. Children and assets whose folder or file names could lead outside the folder
    // ("..", names holding "/") are skipped with a log line, and so are entries that are no dictionaries
    // and children or arrays the file names again (within the read, when one is given). Children deeper
    // than CStoredTreeRead::kMaxDepth levels below the read's top are refused (counted by the read). Not
    // modified afterwards. Out of memory, it throws std::bad_alloc with nothing of it left.
    CMediaAssetLibrary(CMediaAssetLibrary* parent, const CDictionaryX& dictionary, UInt32 flags,
                       CStoredTreeRead* read = nullptr);
    // Leaves the parent's child list (marking the parent modified) and deletes its child libraries and
    // its assets.
    ~CMediaAssetLibrary() override;

    void setModified(bool modified) override;
    // Written after the assets: "name", "folderName", for a top-level library "locationBookmarkData" and
    // "locationPath"; then "childLibraries" when there are children.
    void writeEntriesAfterMediaAssets(CDictionaryX& dictionary,
                                      const SDictionaryStorage& storage) const override;
    UInt32 getNumChildCollections() const override { return getNumChildren(); }
    const CMediaAssetCollection* getChildCollectionAtIndex(UInt32 index) const override
    {
        return getChildAtIndex(index);
    }
    const CString& getChildCollectionsKey() const override { return mChildLibrariesKey; }

    // A child read from the dictionary, appended; marks this library modified. Null, after a log line,
    // for a "folderName" that can't name a subfolder.
    CMediaAssetLibrary* newChildMediaAssetLibrary(const CDictionaryX& dictionary, UInt32 flags,
                                                  CStoredTreeRead* read = nullptr);
    CMediaAssetLibrary* getParent() const;
    // The top-most ancestor, or this library.
    CMediaAssetLibrary* getRootMediaAssetLibrary();
    UInt32 getNumChildren() const;
    CMediaAssetLibrary* getChildAtIndex(UInt32 index) const;

    const CString& getName() const;
    void setName(const CString& name);

    const CFolderX& getLocation() const;
    // Moves the library, and each child to the same folder name (else its library name) in the new
    // folder where that exists, then recomputes the availability.
    void setLocation(const CFolderX& folder);

    // Whether the folder holds a file of an asset of this library's tree, the children's looked for where
    // setLocation would move them. True for a tree without asset files: nothing tells a folder against it.
    bool isLocationOfMediaAssetFiles(const CFolderX& folder) const;

    // 1 when the location is an existing folder, else 0.
    SInt32 getAvailability() const;
    // The library's, then every child's (recursively), then every own asset's.
    void updateAvailability();

    // The counter of asset IDs: returns the next ID and moves on.
    UInt32 takeNextAssetID();

    // The name, with the count of own assets (or of the whole tree) as " (n)".
    CString getDisplayName(bool withCount, bool inTree) const;
    UInt32 getTotalNumMediaAssets() const;
    // The own assets for which the predicate holds (all without one), then those of each child's tree.
    CMediaAssetArray getAllMediaAssets(CMediaAssetArray::Predicate predicate = nullptr,
                                       void* userData = nullptr) const;
    // The own asset with the ID, else null.
    CMediaAsset* findMediaAssetByID(UInt32 assetID) const;

    CMediaAssetLibrary* findChildMediaAssetLibraryByFolderName(const CString& folderName) const;
    // This library or the first descendant, depth first, located at the folder.
    CMediaAssetLibrary* findMediaAssetLibraryByLocation(const CFolderX& folder);
    // The descendant named by the key's components (split at TABs when it holds one, else at the
    // separator), each a child's name; with skipFirst the first component must be this library's name.
    CMediaAssetLibrary* findChildByPathKey(const CString& key, bool skipFirst, const CString& separator);
    // This library's component preceded by those of its ancestors below ancestor (all with null), joined
    // by the separator; an empty separator is "/" with names, "\" without. Components are folder names,
    // or with useNames library names where they are not empty.
    CString getPathString(const CMediaAssetLibrary* ancestor, bool useNames, const CString& separator) const;

    // {"libraryName": the path key of this library, "objectID": the asset's ID}.
    CDictionaryX newMediaAssetReferenceDictionary(const CMediaAsset& asset) const;
    CDictionaryX newMediaAssetReferenceDictionary(const CMediaAsset& asset,
                                                  const SDictionaryStorage& storage) const;

    // Adds the archived library's assets that match none of the own ones (by ID, else by file names,
    // else by CD name/track/index); matched ones are left as they are. Within a read, an array of assets
    // the file names again is skipped.
    void mergeMediaAssetsFromDictionary(const CDictionaryX& dictionary, UInt32 flags,
                                        CStoredTreeRead* read = nullptr);

    // Lookups over top-level libraries.
    static CMediaAssetLibrary*
    findMediaAssetLibraryByPathKey(const CString& key, const TPtrArray<CMediaAssetLibrary*>& libraries);
    static CMediaAsset* findMediaAssetByReference(const CDictionaryX& reference,
                                                  const TPtrArray<CMediaAssetLibrary*>& libraries);
    // The same with the library of the reference's path key found by the lookup given (the one above
    // uses findMediaAssetLibraryByPathKey; CMediaAssetReferenceIndex remembers its answers).
    static CMediaAsset*
    findMediaAssetByReference(const CDictionaryX& reference,
                              const std::function<CMediaAssetLibrary*(const CString& pathKey)>& findLibrary);
    // The key is the library path key, a TAB and the first file name (or, without files, the CD
    // name/track/index).
    static CMediaAsset* getMediaAssetByUniqueKey(const CString& key,
                                                 const TPtrArray<CMediaAssetLibrary*>& libraries);
    static CString getMediaAssetUniqueKey(const CMediaAsset& asset);
    static CMediaAssetLibrary* findMediaAssetLibraryByName(const CString& name,
                                                           const TPtrArray<CMediaAssetLibrary*>& libraries);

    // The folder an archived top-level library stands for: with sameMachine its bookmark (or older alias)
    // when that finds an existing folder, else its "locationPath".
    static CFolderX readLocationFromDictionary(const CDictionaryX& dictionary, bool sameMachine);
    static CString getFolderNameFromDictionary(const CDictionaryX& dictionary);

    static const CString mNameKey;
    static const CString mFolderNameKey;
    static const CString mLocationBookmarkDataKey;
    static const CString mLocationAliasKey;
    static const CString mLocationPathKey;
    static const CString mChildLibrariesKey;
    static const CString mLegacyMediaAssetsKey;
    static const CString mReferenceLibraryNameKey;
    static const CString mReferenceObjectIDKey;

private:
    void readChildren(const CDictionaryX& dictionary, UInt32 flags, CStoredTreeRead& read);
    // Whether the asset was made (one whose file names leave the library's folder is not).
    bool readMediaAsset(const CDictionaryX& dictionary, UInt32 flags);
    void raiseNextAssetID(UInt32 assetID);
    // The subfolder of the folder a child moves to: its folder name, else its library name; null when
    // neither is there.
    CFolderX getChildLocationIn(const CMediaAssetLibrary& child, const CFolderX& folder) const;
    // Whether the tree has asset files, and whether one of them is in the folder.
    bool hasMediaAssetFiles() const;
    bool holdsMediaAssetFileIn(const CFolderX& folder) const;
    // "mediaAssets", else (without dictionaries there) the older "objects"; within a read, a repeat when
    // the file named the array before.
    static CStoredDictionaries sGetMediaAssetDictionaries(const CDictionaryX& dictionary,
                                                          CStoredTreeRead* read = nullptr,
                                                          const SSourceSite& site = SSourceSite::current());

    struct SRecord;
    SRecord* mRecord;
};
