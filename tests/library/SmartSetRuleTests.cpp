/*
 * Selects assets from a small fixed list by smart-set rules and compares the titles that come out,
 * in order. The fixture owns five assets and a registry that knows two text items; select() turns
 * its arguments into a smart item set, builds a filtered array from the full list and returns
 * titles. Because the titles are all different, they identify the assets, and their order shows
 * how the matches were grouped.
 */
#include "library/CMediaAsset.h"
#include "library/CMetadataRegistry.h"
#include "library/CSmartItemSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Free-standing assets with a file name ('FlNm') and a title ('TIT2'), and a registry that knows both as
// text items.
class SmartSetRules : public testing::Test
{
protected:
    void SetUp() override
    {
        mRegistry.registerMetadataFamily('Test', CString("Test"), 1);
        mRegistry.registerMetadataItem('Test',
                                       CStringMetadataItem('FlNm', CString("Name"), CString("File Name"), 2));
        mRegistry.registerMetadataItem('Test',
                                       CStringMetadataItem('TIT2', CString("Title"), CString("Title"), 6));
        add("", "Untitled");
        add("Big Drum Loop.wav", "Loop");
        add("snare.wav", "Drum fill");
        add("pad.wav", "Pad");
        add("", "Drum");
    }
    // The list holds bare pointers, while mAssets owns the assets. Each asset has its own
    // allocation, so growth of the vector does not move it.
    void add(const char* filename, const char* title)
    {
        mAssets.push_back(std::make_unique<CMediaAsset>(CMultiFileMediaInfo{}));
        mAssets.back()->setString('FlNm', CString(filename));
        mAssets.back()->setString('TIT2', CString(title));
        mAll.add(mAssets.back().get());
    }
    std::vector<std::string> titles(const CMediaAssetArray& assets) const
    {
        std::vector<std::string> result;
        for (UInt32 i = 0; i < assets.getCount(); i++)
            result.push_back(assets[i]->getString('TIT2').getUTF8String());
        return result;
    }
    static CDictionaryX rule(UInt32 itemID, UInt8 operation, const char* value)
    {
        CDictionaryX dictionary;
        dictionary.setUInt32(CString("itemID"), itemID);
        dictionary.setUInt8(CString("operation"), operation);
        dictionary.setString(CString("value"), CString(value));
        return dictionary;
    }
    // Leaves mAll untouched: each call filters into a new temporary array, so calls within a test
    // do not affect each other.
    std::vector<std::string> select(UInt8 method, std::initializer_list<CDictionaryX> rules) const
    {
        CArrayX array;
        for (const CDictionaryX& r : rules)
            array += r;
        return titles(CMediaAssetArray(mAll, CSmartItemSet(method, array), mRegistry));
    }

    CMetadataRegistry mRegistry;
    std::vector<std::unique_ptr<CMediaAsset>> mAssets;
    // Declared after mAssets, so it is destroyed before the assets it points at.
    CMediaAssetArray mAll;
};

using Titles = std::vector<std::string>;

} // namespace

TEST_F(SmartSetRules, TextOperationsSelectByTheirComparison)
{
    // Operation 2 finds "drum" in "Big Drum Loop.wav" whatever the case; operation 4 minds the
    // case, so "big" fails where "Big" matches.
    EXPECT_EQ(select(1, {rule('FlNm', 2, "drum")}), (Titles{"Loop"}));
    EXPECT_EQ(select(1, {rule('FlNm', 4, "big")}), (Titles{}));
    EXPECT_EQ(select(1, {rule('FlNm', 4, "Big")}), (Titles{"Loop"}));
}

TEST_F(SmartSetRules, AllRulesOrAnyRuleGroupedByTheFirstItPasses)
{
    CDictionaryX drumTitle = rule('TIT2', 2, "drum");
    CDictionaryX wavName = rule('FlNm', 6, ".wav");
    // The title rule passes "Drum fill" and "Drum", the name rule passes "Loop", "Drum fill" and
    // "Pad"; only "Drum fill" passes both. With any rule it must appear once, under the first
    // rule.
    EXPECT_EQ(select(1, {drumTitle, wavName}), (Titles{"Drum fill"}));
    // Those of the first rule first, although "Loop" comes earlier in the list.
    EXPECT_EQ(select(0, {drumTitle, wavName}), (Titles{"Drum fill", "Drum", "Loop", "Pad"}));
    // Any method other than 1 means any rule.
    EXPECT_EQ(select(7, {drumTitle, wavName}), select(0, {drumTitle, wavName}));
    // No rules: everything with method 1, nothing otherwise.
    EXPECT_EQ(select(1, {}).size(), 5u);
    EXPECT_EQ(select(0, {}).size(), 0u);
}

TEST_F(SmartSetRules, RulesOfUnknownItemsAreLeftOut)
{
    CDictionaryX unknown = rule('Zzzz', 0, "anything");
    // 'Zzzz' is not registered, so its rule is dropped and does not fail every asset. Alone it
    // leaves no rules, and method 1 without rules selects all 5.
    EXPECT_EQ(select(1, {unknown, rule('TIT2', 0, "pad")}), (Titles{"Pad"}));
    EXPECT_EQ(select(1, {unknown}).size(), 5u);
    // Older rules name their item "dataTypeID".
    CDictionaryX legacy = rule('TIT2', 0, "pad");
    // With "itemID" gone, only the older key can name the item.
    legacy.removeKey(CString("itemID"));
    legacy.setUInt32(CString("dataTypeID"), 'TIT2');
    EXPECT_EQ(select(1, {legacy}), (Titles{"Pad"}));
}

TEST_F(SmartSetRules, TheDefaultRuleSelectsOnlyAssetsWithoutAFileName)
{
    EXPECT_EQ(titles(CMediaAssetArray(mAll, CSmartItemSet::getDefault(), mRegistry)),
              (Titles{"Untitled", "Drum"}));
}
