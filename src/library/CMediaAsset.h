// A media asset: one item of the media database, the media info of one or more files that belong together
// (an audio file, or the mono files of a split multichannel recording). It is held by exactly one library,
// whose folder holds its files (the asset keeps only their names), and carries an ID unique within that
// library and a cached state that says whether its files can be reached. An asset without files stands for
// material still to be ripped from a CD, identified by its CD name, track and index.
//
// CMediaAssetArray is the non-owning list of assets that the whole engine passes around; every asset event
// carries one as the object parameter 'MeAA'.
#pragma once

#include "framework/CFileX.h"
#include "library/CMultiFileMediaInfo.h"
#include "library/MediaAssetKeptSearchTexts.h"
#include "library/MediaAssetKeptSortKey.h"
#include "toolbox/CArray.h"

class CMediaAsset;
class CMediaAssetCollection;
class CMediaAssetLibrary;
class CMetadataRegistry;
class CSmartItemSet;

// Items an asset keeps in its metadata map (registered by the database).
constexpr UInt32 kMediaAssetAddedDateItemID = 'MAAd';    // Float64, seconds since 2001-01-01 UTC
constexpr UInt32 kMediaAssetCDNameItemID = 'DBdi';       // string
constexpr UInt32 kMediaAssetCDTrackIndexItemID = 'DBdt'; // string: CD name/track/index
constexpr UInt32 kMediaAssetCDTrackItemID = 'DBtr';      // UInt16
constexpr UInt32 kMediaAssetCDIndexItemID = 'DBin';      // UInt16

// Events of changed and removed assets, class 'Cust'; the object parameter 'MeAA' is a CMediaAssetArray.
constexpr OSType kMediaAssetsUpdatedEventKind = 'AsUp';
constexpr OSType kMediaAssetsRemovedEventKind = 'AsRm';
constexpr OSType kMediaAssetArrayEventParameter = 'MeAA';

class CMediaAsset : public CMultiFileMediaInfo
{
public:
    enum EAvailability : SInt32 {
        kAvailabilityNoFiles = 0,
        // The library's folder is not available, or a file is missing.
        kAvailabilityMissing = 1,
        kAvailabilityAvailable = 2,
    };

    // A new asset of the library: it appends itself to the library, takes the library's next ID and
    // stamps 'MAAd' with the current time.
    explicit CMediaAsset(CMediaAssetLibrary& library);
    // An archived asset of the library. Flags bit 0 makes the audio tracks ignore their older codec
    // settings. "ID" 0 or absent takes the library's next ID.
    CMediaAsset(CMediaAssetLibrary& library, const CDictionaryX& dictionary, UInt32 flags);
    // A free-standing asset (no library, ID 0) with the media info's files, tracks and metadata.
    explicit CMediaAsset(const CMultiFileMediaInfo& mediaInfo);
    CMediaAsset(const CMediaAsset&) = delete;
    ~CMediaAsset() override;

    UInt32 getTypeID() const override { return 'MeAs'; }
    // A new free-standing asset assigned from this one.
    CMediaAsset* clone() const override;
    // Bytes of the first file, for values stored as references into it; empty on any failure.
    CData getFileData(UInt64 offset, UInt32 length) const override;

    // The setters and removals mark the owning library modified (setArray does not) and forget the kept
    // search texts and sort key (setArray too).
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

    // The media info's keys, then "ID".
    CDictionaryX writeToDictionary(const SDictionaryStorage& storage) const override;
    // Takes the file info over, then recomputes the availability and marks the library modified.
    void addFileMediaInfo(CFileMediaInfo* fileMediaInfo) override;
    // Forgets the kept sort key and track count.
    void filesChanged() override;
    // The number of tracks (audio and video) of the asset's file when it has exactly one, else 0. Lists
    // ask it of every row at every layout: it is kept until the files change. Main thread only.
    UInt32 getSingleFileTrackCount() const;

    // Never changes the asset, so that search workers may read it at once: an asset of a library gets its
    // ID when it is made. 0 for a free-standing asset.
    UInt32 getID() const;
    CMediaAssetLibrary* getMediaAssetLibrary() const;
    SInt32 getAvailability() const;
    void updateAvailability();
    void setLibraryModified();

    // The folded texts searches keep for this asset; see CMASEKeptTexts.
    CMASEKeptTexts& getKeptSearchTexts() { return mKeptSearchTexts; }
    // The key sorts keep for this asset; see SMediaAssetKeptSortKey.
    SMediaAssetKeptSortKey& getKeptSortKey() { return mKeptSortKey; }

    // Copies the availability and the whole media info; the ID and the library stay this asset's own.
    CMediaAsset& assign(const CMediaAsset& other);
    // Equal files and media-info part.
    bool operator==(const CMediaAsset& other) const;
    bool operator!=(const CMediaAsset& other) const { return !(*this == other); }

    // {"libraryName": the library's path key, "objectID": the ID}, made by the library; in the storage's
    // back end, or platform-backed.
    CDictionaryX newReferenceDictionary() const;
    CDictionaryX newReferenceDictionary(const SDictionaryStorage& storage) const;

    // One file object per file, in file order, in the library's folder (none without a library folder);
    // the array owns them.
    void getFiles(TIArray<CFileX>& files) const;
    // Gives the asset's single file the new name in its folder, and the asset that name: 0 (also for the
    // name it has), 'Posx' ENOTSUP for an asset without exactly one file in a library folder, EINVAL for a
    // name that can't stand in a folder, EEXIST for a name something in the folder has (never replaced),
    // else the system's error of the rename, which leaves the asset as it was.
    [[nodiscard]] ResultCode renameFile(const CString& newName);

    // Readers of an archived asset, to match it against loaded assets without building it.
    static UInt32 getIDFromDictionary(const CDictionaryX& dictionary);
    // The file names joined by ", "; the empty text without files.
    static CString getFilenamesStringFromDictionary(const CDictionaryX& dictionary);
    static CString getCDNameTrackIndexFromDictionary(const CDictionaryX& dictionary);
    // The names of the archived files that can't stand inside a folder (empty, ".", "..", or holding "/"
    // or a NUL), joined by ", "; empty when every name is sound.
    static CString getUnsafeFilenamesFromDictionary(const CDictionaryX& dictionary);
    static bool isSafeFilename(const CString& filename);

    static const CString mIDKey;

private:
    void markLibraryModified();
    // The asset's values changed: forgets the kept search texts and marks the library modified.
    void valuesChanged();

    struct SRecord;
    SRecord* mRecord;
    // In the asset itself rather than its record: a search reaches it for every asset, one memory load
    // fewer each time.
    CMASEKeptTexts mKeptSearchTexts;
    // −1: not known.
    mutable SInt32 mSingleFileTrackCount = -1;
    SMediaAssetKeptSortKey mKeptSortKey;
};

// Assets by reference: the array never owns them, except the one-asset array made owning.
class CMediaAssetArray : public TPtrArray<CMediaAsset*>
{
public:
    using Predicate = bool (*)(CMediaAsset* asset, void* userData);

    CMediaAssetArray(UInt32 initialCapacity = 0) : TPtrArray<CMediaAsset*>(initialCapacity) {}
    // Shares the other's internals.
    CMediaAssetArray(const CArray& other) : TPtrArray<CMediaAsset*>(other) {}
    // A non-owning copy of the collection's own assets.
    explicit CMediaAssetArray(const CMediaAssetCollection& collection);
    // The source's assets for which the predicate holds, in order; without a predicate a plain copy.
    CMediaAssetArray(const CMediaAssetArray& source, Predicate predicate, void* userData);
    // One asset; owning, the array deletes it when it ends.
    CMediaAssetArray(CMediaAsset* asset, bool owning);
    // The assets selected by rule objects (CMetadataItemValueCompareInfo items) with the inclusion
    // method: with method 1 those passing every rule, in order; otherwise those passing any rule, grouped
    // by the first rule they pass.
    CMediaAssetArray(const CMediaAssetArray& assets, UInt32 inclusionMethod, const CArray& compareInfos);
    // The assets a smart set's rules select, with the items the registry knows; rules of items it does
    // not know are left out.
    CMediaAssetArray(const CMediaAssetArray& assets, const CSmartItemSet& rules,
                     const CMetadataRegistry& registry);

    // The items of the source that are assets ('MeAs'); the source may hold other metadata objects.
    static CMediaAssetArray newMediaAssetsOnly(const CArray& source);

    // The first asset for which the predicate holds, else null. The predicate is required.
    CMediaAsset* getFirstMatching(Predicate predicate, void* userData) const;

    // Broadcasts 'AsUp' with this array as 'MeAA' and the sender as 'NCES'; an empty array sends nothing.
    // The assets forget their kept sort keys first, so that every listener that sorts sees the change.
    void postMediaAssetsUpdated(const void* sender) const;
    static void postMediaAssetUpdated(CMediaAsset* asset, const void* sender);

private:
    static void sDispose(ItemRef item);
};
