// Resolving many asset references against one list of top-level libraries: the sets of a database being
// loaded refer to their assets by the path key of the library and the asset's ID, tens of thousands of
// times over a few dozen keys. Finding the library of a key scans the libraries and rebuilds each one's
// folder name from its URL, so each distinct key is resolved once and remembered by its exact text; the
// asset is then found through the library's own ID index. The answers are those of
// CMediaAssetLibrary::findMediaAssetByReference, fallbacks and all.
//
// Valid while neither the list nor the libraries' trees, names or folders change: make one for a run of
// resolutions (one load) and drop it afterwards. One thread at a time.
#pragma once

#include "library/CMediaAssetLibrary.h"

#include <string>
#include <unordered_map>

class CMediaAssetReferenceIndex
{
public:
    // The index refers to the list, which must outlive it.
    explicit CMediaAssetReferenceIndex(const TPtrArray<CMediaAssetLibrary*>& libraries);
    CMediaAssetReferenceIndex(const CMediaAssetReferenceIndex&) = delete;
    CMediaAssetReferenceIndex& operator=(const CMediaAssetReferenceIndex&) = delete;

    // What CMediaAssetLibrary::findMediaAssetByReference answers for the reference.
    CMediaAsset* findMediaAsset(const CDictionaryX& reference);
    // What CMediaAssetLibrary::findMediaAssetLibraryByPathKey answers for the key.
    CMediaAssetLibrary* findMediaAssetLibrary(const CString& pathKey);

private:
    const TPtrArray<CMediaAssetLibrary*>& mLibraries;
    // By the key's exact units: keys that differ in any unit are resolved each on its own, so texts that
    // compare equal in other ways keep whatever answer the scan gives them.
    std::unordered_map<std::u16string, CMediaAssetLibrary*> mLibrariesByPathKey;
};
