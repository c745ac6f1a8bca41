// The media database the benchmarks load: 100,000 assets in 50 libraries (ten of them subfolders of
// others) and 27 sets (plain, nested and smart) that refer to the assets, built in the program's database
// through its own calls, ready to be saved where a benchmark wants it.
#pragma once

#include "library/CDatabase.h"
#include "library/CMediaAssetLibrary.h"
#include "library/CMediaAssetSet.h"
#include "library/CMetadataItem.h"
#include "library/CMetadataRegistry.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace benchdatabase {

inline constexpr int kTopLevelLibraryCount = 40;
// Each a subfolder of one of the first top-level libraries, so that references name a path of two folders.
inline constexpr int kChildLibraryCount = 10;
inline constexpr int kLibraryCount = kTopLevelLibraryCount + kChildLibraryCount;
inline constexpr int kCategoryCount = 17;
// 18 plain top-level sets, 3 sets nested in them, 6 smart sets: 27.
inline constexpr int kPlainSetCount = 18;
inline constexpr int kNestedSetCount = 3;
inline constexpr int kSmartSetCount = 6;

// 2,000 (100,000 assets in all); the environment variable DATABASE_BENCH_ASSETS_PER_LIBRARY sets another
// count, for profiling under a slow tool.
inline int sAssetsPerLibrary()
{
    static int sCount = [] {
        const char* text = std::getenv("DATABASE_BENCH_ASSETS_PER_LIBRARY");
        int count = (text != nullptr) ? std::atoi(text) : 0;
        return (count > 0) ? count : 2000;
    }();
    return sCount;
}

inline int sAssetCount()
{
    return kLibraryCount * sAssetsPerLibrary();
}

// Rules selecting the assets whose 'DBu1' contains the text.
inline CSmartItemSet sCategoryRules(const CString& text)
{
    CArrayX rules;
    rules += CDatabase::getMetadataRegistry().getItem('DBu1')->newRuleFromString(2, text);
    return CSmartItemSet(CSmartItemSet::kInclusionMethodAll, rules);
}

inline CMediaAssetSet* sNewSet(CMediaAssetSet* parent, const CString& name, const CMediaAssetArray& assets)
{
    auto* set = new CMediaAssetSet(parent, 0, CDictionaryX());
    set->setName(name);
    set->addMediaAssets(assets);
    if (parent == nullptr)
        CDatabase::addMediaAssetSet(set);
    return set;
}

// Replaces the program's database with the benchmark's, its libraries located in the folder; answers the
// number of asset references its sets hold.
inline UInt32 sBuildDatabase(const std::string& folder)
{
    CDatabase::resetForTesting();
    std::vector<CMediaAssetLibrary*> libraries;
    for (int l = 0; l < kTopLevelLibraryCount; l++) {
        CDictionaryX dictionary;
        dictionary.setString(CString("name"), CString::withFormat("Library %d", l));
        dictionary.setString(CString("locationPath"), CString(folder + "/Library " + std::to_string(l)));
        libraries.push_back(CDatabase::newMediaAssetLibrary(dictionary, 0));
    }
    for (int c = 0; c < kChildLibraryCount; c++) {
        CDictionaryX dictionary;
        dictionary.setString(CString("name"), CString::withFormat("Takes %d", c));
        dictionary.setString(CString("folderName"), CString::withFormat("Takes %d", c));
        libraries.push_back(libraries[size_t(c)]->newChildMediaAssetLibrary(dictionary, 0));
    }

    CMediaAssetArray all;
    for (CMediaAssetLibrary* library : libraries) {
        for (int a = 0; a < sAssetsPerLibrary(); a++) {
            auto* asset = new CMediaAsset(*library);
            asset->setString('DBdt', CString::withFormat("Disc %d/%d/1", a / 100, a % 100));
            asset->setString('DBu1', CString::withFormat("Category %d", a % kCategoryCount));
            asset->setString('DBu3', CString("A comment that many assets share"));
            asset->setUInt16('DBtr', UInt16(a % 100));
            all.add(asset);
        }
    }

    UInt32 references = 0;
    std::vector<CMediaAssetSet*> plainSets;
    for (int s = 0; s < kPlainSetCount; s++) {
        CMediaAssetArray assets;
        for (UInt32 i = UInt32(s); i < all.getCount(); i += kPlainSetCount)
            assets.add(all[i]);
        plainSets.push_back(sNewSet(nullptr, CString::withFormat("Set %d", s), assets));
        references += assets.getCount();
    }
    for (int n = 0; n < kNestedSetCount; n++) {
        // The assets of a child library, in a set inside a set.
        CMediaAssetLibrary* library = libraries[size_t(kTopLevelLibraryCount + n)];
        sNewSet(plainSets[size_t(n)], CString::withFormat("Favourites %d", n), library->getMediaAssets());
        references += library->getNumMediaAssets();
    }
    for (int s = 0; s < kSmartSetCount; s++) {
        auto* set = new CMediaAssetSet(nullptr, CMediaAssetSet::kFlagNewSmartSet, CDictionaryX());
        set->setName(CString::withFormat("Smart %d", s));
        CSmartItemSet rules = sCategoryRules(CString::withFormat("Category %d", s + 1));
        set->setSmartItemSet(rules);
        CMediaAssetArray selected(all, rules, CDatabase::getMetadataRegistry());
        set->addMediaAssets(selected);
        CDatabase::addMediaAssetSet(set);
        references += selected.getCount();
    }
    return references;
}

} // namespace benchdatabase
