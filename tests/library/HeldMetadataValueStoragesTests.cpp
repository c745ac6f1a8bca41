// Storages held across a wait: after it, only those whose asset is the same living one and still holds them
// come back, and a new asset made at a deleted one's address is not taken for it.
#include "library/CAudioTrackMediaInfo.h"
#include "library/CFileMediaInfo.h"
#include "library/CMediaAsset.h"
#include "library/CMetadataSource.h"
#include "library/HeldMetadataValueStorages.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

// A free-standing asset of one file with one audio track.
CMediaAsset* sNewAsset(void* place = nullptr)
{
    CMultiFileMediaInfo info;
    auto* file = new CFileMediaInfo(nullptr);
    file->setFilename(CString("take.wav"));
    file->addAudioTrackMediaInfo();
    info.addFileMediaInfo(file);
    return (place != nullptr) ? new (place) CMediaAsset(info) : new CMediaAsset(info);
}

CAudioTrackMediaInfo* sTrackOf(CMediaAsset* asset)
{
    return asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoAtIndex(0);
}

TEST(HeldMetadataValueStorages, OnlyWhatOutlivedTheWaitComesBackInOrder)
{
    std::unique_ptr<CMediaAsset> kept(sNewAsset());
    std::unique_ptr<CMediaAsset> emptied(sNewAsset());
    CMediaAsset* deleted = sNewAsset();
    CMetadataSource settings;
    TPtrArray<CMetadataValueStorage*> storages;
    for (CMetadataValueStorage* storage : std::initializer_list<CMetadataValueStorage*>{
             kept.get(), sTrackOf(kept.get()), deleted, sTrackOf(deleted), &settings, sTrackOf(emptied.get()),
             emptied.get()})
        storages.add(storage);
    const CHeldMetadataValueStorages held(storages);

    // The wait: one asset goes, another loses the file that held the track.
    delete deleted;
    emptied->removeAllFileMediaInfos();

    const TPtrArray<CMetadataValueStorage*> live = held.getLiveStorages();
    ASSERT_EQ(live.getCount(), 4u);
    EXPECT_EQ(live[0], kept.get());
    EXPECT_EQ(live[1], sTrackOf(kept.get()));
    // A settings object is its list's own: it comes back as it was.
    EXPECT_EQ(live[2], &settings);
    EXPECT_EQ(live[3], emptied.get());
}

TEST(HeldMetadataValueStorages, ANewAssetAtADeletedOnesAddressIsNotTheHeldOne)
{
    alignas(CMediaAsset) unsigned char place[sizeof(CMediaAsset)];
    CMediaAsset* first = sNewAsset(place);
    const CHeldMediaAsset heldAsset(first);
    const CHeldMetadataValueStorages heldStorages(TPtrArray<CMetadataValueStorage*>(first, false));
    EXPECT_EQ(heldAsset.get(), first);

    first->~CMediaAsset();
    CMediaAsset* second = sNewAsset(place);
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_EQ(heldAsset.get(), nullptr);
    EXPECT_EQ(heldStorages.getLiveStorages().getCount(), 0u);
    EXPECT_EQ(CHeldMediaAsset(second).get(), second);
    second->~CMediaAsset();
}

} // namespace
