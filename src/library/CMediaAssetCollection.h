// The common base of the four kinds of asset collection: libraries (which own their assets), sets, bins
// and recent searches (which refer to assets of libraries). Every collection is a metadata object with its
// own values, writes itself into an archive dictionary and reads itself back, and carries a modified flag
// that the database and the sessions ask before they save.
#pragma once

#include "library/CMediaAsset.h"
#include "library/StoredDictionaries.h"

#include <functional>

// Turns one dictionary of a collection's "mediaAssets" into an asset; null skips it. Sets, bins and recent
// searches get their assets back from reference records through one that their owner supplies.
using MediaAssetReader = std::function<CMediaAsset*(const CDictionaryX& dictionary)>;

class CMediaAssetCollection : public CMetadataObject
{
public:
    // A new empty collection, not modified.
    explicit CMediaAssetCollection(bool ownsMediaAssets);
    // The values ("metadataMapInfo", else the older "metaData"), then, when a reader is given, every
    // dictionary of "mediaAssets" (or of the older "objects2" when that holds none) through it, each
    // asset once; within a read, an array the file names again is skipped. Libraries read their assets
    // themselves. Not modified afterwards.
    CMediaAssetCollection(const CDictionaryX& dictionary, bool ownsMediaAssets,
                          const MediaAssetReader& reader = nullptr, CStoredTreeRead* read = nullptr);
    CMediaAssetCollection(const CMediaAssetCollection&) = delete;
    // An owning collection deletes its assets.
    ~CMediaAssetCollection() override;

    // A plain collection that refers to the same assets (never owning them) with the same values.
    CMetadataValueProvider* clone() const override;

    // The setters and removals mark the collection modified.
    void setArray(UInt32 itemID, const CArrayX& value) override;
    void setData(UInt32 itemID, const CData& value) override;
    void setDictionary(UInt32 itemID, const CDictionaryX& value) override;
    void setFloat32(UInt32 itemID, Float32 value) override;
    void setFloat64(UInt32 itemID, Float64 value) override;
    void setSInt8(UInt32 itemID, SInt8 value) override;
    void setSInt16(UInt32 itemID, SInt16 value) override;
    void setSInt32(UInt32 itemID, SInt32 value) override;
    void setSInt64(UInt32 itemID, SInt64 value) override;
    void setUInt8(UInt32 itemID, UInt8 value) override;
    void setUInt16(UInt32 itemID, UInt16 value) override;
    void setUInt32(UInt32 itemID, UInt32 value) override;
    void setUInt64(UInt32 itemID, UInt64 value) override;
    void setString(UInt32 itemID, const CString& value) override;
    void removeValue(UInt32 itemID) override;
    void removeAllValues() override;

    // The values, then "mediaAssets" when there are assets: full asset dictionaries when owning, else
    // reference records, all made in the storage so that they stream into an archive being written. Then
    // what the kind of collection adds (writeEntriesAfterMediaAssets), the children's dictionaries under
    // getChildCollectionsKey when there are children, and writeEntriesAfterChildren.
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const override;

    // The pieces of writeToDictionary, in its order, for a writer that spreads a large tree over several
    // slices of work: the values alone; one entry of "mediaAssets" for an asset of the collection; what
    // follows the assets; the child collections and the key of their array; what follows the children.
    CDictionaryX writeEntriesBeforeMediaAssets(const SDictionaryStorage& storage) const;
    CDictionaryX writeMediaAssetEntry(const CMediaAsset& asset, const SDictionaryStorage& storage) const;
    virtual void writeEntriesAfterMediaAssets(CDictionaryX& dictionary,
                                              const SDictionaryStorage& storage) const;
    virtual UInt32 getNumChildCollections() const { return 0; }
    virtual const CMediaAssetCollection* getChildCollectionAtIndex(UInt32 index) const;
    virtual const CString& getChildCollectionsKey() const;
    virtual void writeEntriesAfterChildren(CDictionaryX& dictionary, const SDictionaryStorage& storage) const;

    virtual bool isModified() const;
    // Libraries and sets pass a mark on to their parent and a clearing on to their children.
    virtual void setModified(bool modified);
    // How many times the collection was marked modified: a save clears the mark only of collections not
    // marked again while it was being written.
    UInt64 getModificationCount() const;
    // Each of these marks the collection modified. Adding skips an asset already present; removing
    // deletes the asset when the collection owns it.
    virtual void addMediaAsset(CMediaAsset* asset);
    virtual void addMediaAssets(const CMediaAssetArray& assets);
    virtual void removeMediaAsset(CMediaAsset* asset);
    virtual void removeMediaAssets(const CMediaAssetArray& assets);
    virtual void removeAllMediaAssets();

    // Shares the other's asset list and takes its values, then marks this collection modified. An owning
    // collection keeps its own assets: assets have one owner.
    void assign(const CMediaAssetCollection& other);

    bool ownsMediaAssets() const;
    // The own assets in order.
    const CMediaAssetArray& getMediaAssets() const;
    UInt32 getNumMediaAssets() const;
    CMediaAsset* getMediaAssetAtIndex(UInt32 index) const;
    bool containsMediaAsset(const CMediaAsset* asset) const;
    TOptional<UInt32> getIndexOfMediaAsset(const CMediaAsset* asset) const;

    static const CString mMediaAssetsKey;
    static const CString mLegacyMediaAssetsKey;

private:
    friend class CMediaAsset;
    // addMediaAsset for an asset being made, which can't be in the list yet.
    void addNewMediaAsset(CMediaAsset* asset);

    struct SRecord;
    SRecord* mRecord;
};
