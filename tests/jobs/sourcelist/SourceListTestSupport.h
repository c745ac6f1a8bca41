// Libraries, sets, bins and recent searches made in memory for the source-list tests, and a folder of
// the test's own that the available libraries stand for.
#pragma once

#include "../../TemporaryFolder.h"
#include "../JobTestSupport.h"

#include "framework/CDictionaryX.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"

#include <string>

namespace sourcelisttest {

using jobtest::sUTF8;

// The archived form of a library: a top-level one at the path, or a child in the subfolder.
inline CDictionaryX libraryDictionary(const char* name, const std::string& path)
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString(name));
    dictionary.setString(CString("locationPath"), CString(path));
    return dictionary;
}

inline CDictionaryX childLibraryDictionary(const char* name, const char* folderName)
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), CString(name));
    dictionary.setString(CString("folderName"), CString(folderName));
    return dictionary;
}

// New assets of the library (it owns them), returned in order.
inline CMediaAssetArray addAssets(CMediaAssetLibrary* library, UInt32 count)
{
    CMediaAssetArray assets;
    for (UInt32 i = 0; i < count; i++)
        assets.add(new CMediaAsset(*library));
    return assets;
}

// A plain or smart set without parent, named, holding the assets.
inline CMediaAssetSet* newSet(const char* name, bool smart,
                              const CMediaAssetArray& assets = CMediaAssetArray(),
                              CMediaAssetSet* parent = nullptr)
{
    auto* set = new CMediaAssetSet(parent, smart ? UInt32(CMediaAssetSet::kFlagNewSmartSet) : UInt32(0),
                                   CDictionaryX());
    set->setName(CString(name));
    set->addMediaAssets(assets);
    return set;
}

} // namespace sourcelisttest
