/*
 * Turns asset references into assets by handing CMediaAssetLibrary's own lookup a callback that
 * goes through a map of path keys, so the list is scanned only for a key not met before.
 */
#include "library/MediaAssetReferenceIndex.h"

CMediaAssetReferenceIndex::CMediaAssetReferenceIndex(const TPtrArray<CMediaAssetLibrary*>& libraries)
    : mLibraries(libraries)
{
}

CMediaAsset* CMediaAssetReferenceIndex::findMediaAsset(const CDictionaryX& reference)
{
    return CMediaAssetLibrary::findMediaAssetByReference(
        reference, [this](const CString& pathKey) { return findMediaAssetLibrary(pathKey); });
}

CMediaAssetLibrary* CMediaAssetReferenceIndex::findMediaAssetLibrary(const CString& pathKey)
{
    std::u16string key;
    if (!pathKey.isEmpty())
        key.assign(reinterpret_cast<const char16_t*>(pathKey.getUnicodeChars()), pathKey.getLength());
    auto found = mLibrariesByPathKey.find(key);
    if (found != mLibrariesByPathKey.end())
        return found->second;
    CMediaAssetLibrary* library = CMediaAssetLibrary::findMediaAssetLibraryByPathKey(pathKey, mLibraries);
    // A null answer is remembered too, so a key without a library is not scanned for again.
    mLibrariesByPathKey.emplace(std::move(key), library);
    return library;
}
