/*
 * Remembers metadata storages across a wait and afterwards gives back those that can still be
 * used. The constructor looks up each storage's asset while everything exists and notes the
 * asset's life; getLiveStorages later checks that life first and then searches the living asset
 * for the storage. Until both checks have passed, a held address is only compared, never read.
 */
#include "library/HeldMetadataValueStorages.h"

#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CVideoTrackMediaInfo.h"
#include "toolbox/LiveObjects.h"

CHeldMediaAsset::CHeldMediaAsset(CMediaAsset* asset)
    : mAsset(asset), mLife((asset != nullptr) ? LiveObjects::life(LiveObjects::Kind::kMediaAsset, asset) : 0)
{
}

CMediaAsset* CHeldMediaAsset::get() const
{
    // The life is looked up by address, so a deleted asset is not touched. A life of 0 counts as
    // none: without that test a recorded 0 would match a later 0 and the address would be given
    // back.
    if ((mAsset == nullptr) || (mLife == 0) ||
        (LiveObjects::life(LiveObjects::Kind::kMediaAsset, mAsset) != mLife))
        return nullptr;
    return mAsset;
}

CHeldMetadataValueStorages::CHeldMetadataValueStorages(const TPtrArray<CMetadataValueStorage*>& storages)
{
    mHeld.reserve(storages.getCount());
    for (UInt32 i = 0; i < storages.getCount(); i++) {
        CMediaAsset* owner = getMediaAssetOfStorage(storages[i]);
        mHeld.push_back({storages[i], owner, CHeldMediaAsset(owner)});
    }
}

TPtrArray<CMetadataValueStorage*> CHeldMetadataValueStorages::getLiveStorages() const
{
    TPtrArray<CMetadataValueStorage*> live;
    for (const SHeld& held : mHeld) {
        // The owner pointer is only tested for null here, since it may be stale. It tells a
        // storage that had no asset, which is kept, from one whose asset has gone, which is
        // dropped; a null from get alone could not tell them apart.
        if (held.mOwner == nullptr) {
            live.add(held.mStorage);
            continue;
        }
        CMediaAsset* asset = held.mAsset.get();
        // A living asset may have lost the file or track meanwhile, so its present parts are
        // searched for the address.
        if ((asset != nullptr) && (getPartOfMediaAsset(*asset, held.mStorage) != nullptr))
            live.add(held.mStorage);
    }
    return live;
}

CMediaAsset* CHeldMetadataValueStorages::getMediaAssetOfStorage(const CMetadataValueStorage* storage)
{
    if (storage == nullptr)
        return nullptr;
    const CMultiFileMediaInfo* owner = nullptr;
    // The type ID decides which cast is valid. A track reaches its asset in two steps, track to
    // file to file's owner, and either may be missing.
    switch (storage->getTypeID()) {
    case 'MeAs':
        return const_cast<CMediaAsset*>(static_cast<const CMediaAsset*>(storage));
    case 'CFMI':
        owner = static_cast<const CFileMediaInfo*>(storage)->getOwner();
        break;
    case 'CAMI':
        if (const CFileMediaInfo* file = static_cast<const CAudioTrackMediaInfo*>(storage)->getOwner())
            owner = file->getOwner();
        break;
    case 'CVMI':
        if (const CFileMediaInfo* file = static_cast<const CVideoTrackMediaInfo*>(storage)->getOwner())
            owner = file->getOwner();
        break;
    default:
        break;
    }
    // The owner of a file need not be an asset, so its type is checked before the cast.
    if ((owner != nullptr) && (owner->getTypeID() == 'MeAs'))
        return const_cast<CMediaAsset*>(static_cast<const CMediaAsset*>(owner));
    return nullptr;
}

CMediaInfo* CHeldMetadataValueStorages::getPartOfMediaAsset(CMediaAsset& asset,
                                                            const CMetadataValueStorage* object)
{
    // The living parts are converted to the base type of the object, so that both sides of the
    // comparison are addresses of the same base part.
    if (static_cast<const CMetadataValueStorage*>(&asset) == object)
        return &asset;
    for (UInt32 f = 0; f < asset.getNumFileMediaInfos(); f++) {
        CFileMediaInfo* file = asset.getFileMediaInfoAtIndex(f);
        if (file == nullptr)
            continue;
        if (static_cast<const CMetadataValueStorage*>(file) == object)
            return file;
        for (UInt32 t = 0; t < file->getNumAudioTrackMediaInfos(); t++)
            if (CAudioTrackMediaInfo* track = file->getAudioTrackMediaInfoAtIndex(t);
                static_cast<const CMetadataValueStorage*>(track) == object)
                return track;
        for (UInt32 t = 0; t < file->getNumVideoTrackMediaInfos(); t++)
            if (CVideoTrackMediaInfo* track = file->getVideoTrackMediaInfoAtIndex(t);
                static_cast<const CMetadataValueStorage*>(track) == object)
                return track;
    }
    return nullptr;
}
