#pragma once

#include "library/CMetadataValueStorage.h"

#include <memory>
#include <vector>

namespace metadatastoragestest {

// Storages for a sheet or helper to show and write, kept for the test.
struct Storages
{
    std::vector<std::unique_ptr<CMetadataMap>> mMaps;
    TPtrArray<CMetadataValueStorage*> mArray;

    CMetadataMap* add()
    {
        mMaps.push_back(std::make_unique<CMetadataMap>());
        mArray.add(mMaps.back().get());
        return mMaps.back().get();
    }
};

} // namespace metadatastoragestest
