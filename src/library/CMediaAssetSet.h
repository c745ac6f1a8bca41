// Sets, bins and recent searches: collections that refer to assets of libraries without owning them. They
// write their assets as reference records and get them back through a reader their owner supplies (the
// database resolves references against its libraries).
//
// A set is a tree node kept by the database, optionally driven by smart rules; a bin is a flat named list
// with a comment; a recent search is the remembered result of one search with its search text and a
// comment. Bins and recent searches belong to a search session.
#pragma once

#include "library/CMediaAssetCollection.h"
#include "library/CSmartItemSet.h"
#include "library/StoredDictionaries.h"

class CMediaAssetSet : public CMediaAssetCollection
{
public:
    enum : UInt32 {
        // A set without stored rules starts with the shared default rules: a new smart set.
        kFlagNewSmartSet = 1,
    };

    // A set read from its archive dictionary (an empty one for a new set), appended to the parent's
    // children when a parent is given. A dictionary without "uniqueID" gets a new one and leaves the set
    // modified, so that it is saved with it. Entries that are no dictionaries, and child sets or arrays
    // the file names again (within the read, when one is given), are skipped with a log line; children
    // deeper than CStoredTreeRead::kMaxDepth levels below the read's top are refused (counted by the
    // read). Out of memory, it throws std::bad_alloc with nothing of it left, in its parent neither.
    CMediaAssetSet(CMediaAssetSet* parent, UInt32 flags, const CDictionaryX& dictionary,
                   const MediaAssetReader& reader = nullptr, CStoredTreeRead* read = nullptr);
    // A duplicate with a new unique ID and the name: copies of the rules and of every child set (each
    // keeping its name), the same asset references and values. Modified; without parent until placed.
    CMediaAssetSet(const CMediaAssetSet& source, const CString& name);
    // Leaves the parent's child list (marking the parent modified) and deletes its child sets; detach a
    // child with setParent first to keep it.
    ~CMediaAssetSet() override;

    void setModified(bool modified) override;
    // Written after the assets (reference records): "uniqueID", "name"; then "childSets" when there are
    // children, and after them "smartItemSet" for a smart set.
    void writeEntriesAfterMediaAssets(CDictionaryX& dictionary,
                                      const SDictionaryStorage& storage) const override;
    UInt32 getNumChildCollections() const override { return getNumChildren(); }
    const CMediaAssetCollection* getChildCollectionAtIndex(UInt32 index) const override
    {
        return getChildAtIndex(index);
    }
    const CString& getChildCollectionsKey() const override { return mChildSetsKey; }
    void writeEntriesAfterChildren(CDictionaryX& dictionary,
                                   const SDictionaryStorage& storage) const override;

    const CString& getUniqueID() const;
    const CString& getName() const;
    void setName(const CString& name);

    CMediaAssetSet* getParent() const;
    // Whether this set is the other one or lies somewhere below it.
    bool isSetOrDescendantOf(const CMediaAssetSet* set) const;
    // Leaves the old parent's children (without being deleted) and joins the new parent's, which is
    // marked modified.
    void setParent(CMediaAssetSet* parent);
    void addChildSet(CMediaAssetSet* set);
    // Deletes the child.
    void removeChildSet(CMediaAssetSet* set);
    UInt32 getNumChildren() const;
    CMediaAssetSet* getChildAtIndex(UInt32 index) const;
    CMediaAssetSet* findChildSetByName(const CString& name) const;

    bool isSmartSet() const;
    // The rules, or the shared default rules of a set without rules.
    const CSmartItemSet& getSmartItemSet() const;
    // Copies the rules; smart sets only.
    void setSmartItemSet(const CSmartItemSet& smartItemSet);

    // The own assets for which the predicate holds (all without one), then those of each direct child
    // (one level only), with or without those already present.
    CMediaAssetArray getAllMediaAssets(bool skipDuplicates, CMediaAssetArray::Predicate predicate = nullptr,
                                       void* userData = nullptr) const;
    // Own assets plus every descendant's, an asset in several sets counted each time.
    UInt32 getTotalNumMediaAssets() const;
    CString getDisplayName(bool withCount, bool inTree) const;
    // removeMediaAssets on this set and every descendant.
    void removeMediaAssetsFromTree(const CMediaAssetArray& assets);

    // The top-level set named by the key's first component, then each further component's child by name;
    // components are split at TABs when the key holds one, else at "\".
    static CMediaAssetSet* findMediaAssetSetByPathKey(const CString& key,
                                                      const TPtrArray<CMediaAssetSet*>& sets);

    static const CString mUniqueIDKey;
    static const CString mNameKey;
    static const CString mChildSetsKey;
    static const CString mSmartItemSetKey;

private:
    void readChildren(const CDictionaryX& dictionary, const MediaAssetReader& reader, CStoredTreeRead& read);

    struct SRecord;
    SRecord* mRecord;
};

class CMediaAssetBin : public CMediaAssetCollection
{
public:
    // A new bin: a new unique ID, no values, no comment.
    explicit CMediaAssetBin(const CString& name);
    // "uniqueID", "name", "comment" and the asset references through the reader.
    CMediaAssetBin(const CDictionaryX& dictionary, const MediaAssetReader& reader);
    ~CMediaAssetBin() override;

    // The collection's keys, then "uniqueID", "name", "comment".
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const override;

    const CString& getUniqueID() const;
    const CString& getName() const;
    void setName(const CString& name);
    const CString& getComment() const;
    void setComment(const CString& comment);
    CString getDisplayName(bool withCount) const;

private:
    struct SRecord;
    SRecord* mRecord;
};

class CMediaAssetRecentSearch : public CMediaAssetCollection
{
public:
    explicit CMediaAssetRecentSearch(const CString& searchString);
    // "uniqueID", "searchString", "comment" and the asset references through the reader.
    CMediaAssetRecentSearch(const CDictionaryX& dictionary, const MediaAssetReader& reader);
    ~CMediaAssetRecentSearch() override;

    // The collection's keys, then "uniqueID", "searchString", "comment".
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const override;

    const CString& getUniqueID() const;
    const CString& getSearchString() const;
    const CString& getComment() const;
    void setComment(const CString& comment);
    // The search text, with " (" + count + ")" when asked.
    CString getDisplayName(bool withCount) const;

private:
    struct SRecord;
    SRecord* mRecord;
};
