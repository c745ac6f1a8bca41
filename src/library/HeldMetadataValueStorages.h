// What an edit is to reach once a sheet, a question, a modal window or a nested loop has been answered. While
// it is up any asset may go (another window removes it, an update or a replaced library deletes it) and a new
// one may be made at its address. So each storage is held with the asset it is or belongs to (as one of the
// asset's files or tracks) and that asset's life, taken while the storage exists; afterwards only the
// storages whose asset is the same living one and still holds them are given back, and nothing gone is read.
// A storage of no asset (a settings object) is its list's own, which ends the wait before it lets one go: it
// is given back as it was.
#pragma once

#include "library/CMetadataValueStorage.h"
#include "toolbox/CArray.h"

#include <cstdint>
#include <vector>

class CMediaAsset;
class CMediaInfo;

// An asset by its address and its life.
class CHeldMediaAsset
{
public:
    CHeldMediaAsset() = default;
    // The asset exists now (or is null).
    explicit CHeldMediaAsset(CMediaAsset* asset);

    // The asset while it is the same living one; null once it was deleted, also when another asset has
    // been made at its address since.
    CMediaAsset* get() const;

private:
    CMediaAsset* mAsset = nullptr;
    uint64_t mLife = 0;
};

class CHeldMetadataValueStorages
{
public:
    CHeldMetadataValueStorages() = default;
    // The storages exist now.
    explicit CHeldMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages);

    // The held storages that still exist, in order.
    TPtrArray<CMetadataValueStorage*> getLiveStorages() const;

    // The asset the storage is, or holds it as one of its files or tracks; null for a storage of no asset.
    // The storage must exist.
    static CMediaAsset* getMediaAssetOfStorage(const CMetadataValueStorage* storage);
    // The asset itself, or its file or track, that is the object; null when none is. The object is only
    // compared with the asset's parts, never read: it may be gone.
    static CMediaInfo* getPartOfMediaAsset(CMediaAsset& asset, const CMetadataValueStorage* object);

private:
    struct SHeld
    {
        CMetadataValueStorage* mStorage;
        // Null for a storage of no asset.
        CMediaAsset* mOwner;
        CHeldMediaAsset mAsset;
    };
    std::vector<SHeld> mHeld;
};
