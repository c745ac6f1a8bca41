// Archived assets and libraries written by hand, as the media database stores them, and a scratch
// folder per test for the files that libraries stand for.
#pragma once

#include "../framework/FileXTestSupport.h"

#include "framework/SDictionaryStorage.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace assettest {

inline std::string sUTF8(const CString& text)
{
    return text.getUTF8String();
}

// An archived asset: "ID" (left out for 0 when asked), one file info per name, and a CD name/track/index.
inline CDictionaryX assetDictionary(UInt32 assetID, std::initializer_list<const char*> filenames,
                                    const char* cdTrackIndex = nullptr, bool withID = true)
{
    CDictionaryX dictionary;
    if (withID)
        dictionary.setUInt32(CString("ID"), assetID);
    if (filenames.size() > 0) {
        CArrayX fileInfos;
        for (const char* name : filenames) {
            CDictionaryX fileInfo;
            fileInfo.setString(CString("filename"), CString(name));
            fileInfos += fileInfo;
        }
        dictionary.setArray(CString("fileInfos"), fileInfos);
    }
    if (cdTrackIndex != nullptr) {
        CDictionaryX values;
        values.setString(CString("DBdt"), CString(cdTrackIndex));
        dictionary.setDictionary(CString("metadataMapInfo"), values);
    }
    return dictionary;
}

inline CArrayX arrayOf(std::initializer_list<CDictionaryX> dictionaries)
{
    CArrayX array;
    for (const CDictionaryX& dictionary : dictionaries)
        array += dictionary;
    return array;
}

// An archived top-level library at the path.
inline CDictionaryX libraryDictionary(const char* name, const std::string& path,
                                      const CArrayX& assets = CArrayX(), const CArrayX& children = CArrayX())
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString(name));
    dictionary.setString(CString("locationPath"), CString(path));
    if (assets.getCount() > 0)
        dictionary.setArray(CString("mediaAssets"), assets);
    if (children.getCount() > 0)
        dictionary.setArray(CString("childLibraries"), children);
    return dictionary;
}

// An archived child library in the subfolder.
inline CDictionaryX childDictionary(const char* name, const char* folderName,
                                    const CArrayX& assets = CArrayX())
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString(name));
    dictionary.setString(CString("folderName"), CString(folderName));
    if (assets.getCount() > 0)
        dictionary.setArray(CString("mediaAssets"), assets);
    return dictionary;
}

using StorageHolder = std::unique_ptr<SDictionaryStorage, void (*)(SDictionaryStorage*)>;
inline StorageHolder newStorage()
{
    return StorageHolder(SDictionaryStorage::create(), [](SDictionaryStorage* s) { s->dispose(); });
}

inline std::vector<UInt32> idsOf(const CMediaAssetArray& assets)
{
    std::vector<UInt32> ids;
    for (UInt32 i = 0; i < assets.getCount(); i++)
        ids.push_back(assets[i]->getID());
    return ids;
}

// The assets a test owns, in their order, as the array the library's calls take.
inline CMediaAssetArray assetArrayOf(const std::vector<std::unique_ptr<CMediaAsset>>& assets)
{
    CMediaAssetArray array;
    for (const auto& asset : assets)
        array.add(asset.get());
    return array;
}

} // namespace assettest
