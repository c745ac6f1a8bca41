// The sort keys assets keep from sort to sort: after any change of a listed asset a sort puts it where a
// sort by the texts themselves puts it, and the track count lists ask of every row follows the files.
#include "MediaAssetTestSupport.h"

#include "library/ApplicationMetadataItems.h"
#include "library/CMediaAsset.h"
#include "library/CMetadataItem.h"
#include "platform/TextServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kSortTitleID = 'TIT2';

class MediaAssetKeptSortKey : public ::testing::Test
{
protected:
    void TearDown() override { platform::setCollationLocale(""); }

    // A free-standing asset of one file of that name, with a title of its own unless none is given.
    CMediaAsset* addAsset(const char* filename, const char* title = "")
    {
        mAssets.push_back(std::make_unique<CMediaAsset>(CMultiFileMediaInfo()));
        CMediaAsset* asset = mAssets.back().get();
        asset->addFileMediaInfo(newFile(filename));
        if (*title != 0)
            asset->setString(kSortTitleID, CString(title));
        return asset;
    }
    static CFileMediaInfo* newFile(const char* filename)
    {
        auto* file = new CFileMediaInfo(nullptr);
        file->setFilename(CString(filename));
        file->addAudioTrackMediaInfo();
        return file;
    }
    CMediaAssetArray assets() const { return assettest::assetArrayOf(mAssets); }
    // The item's texts in the order its sort gives.
    static std::vector<std::string> sortedTexts(const CMetadataItem& item, const CMediaAssetArray& array)
    {
        std::vector<std::string> texts;
        for (UInt32 index : item.getSortedOrder(array, true))
            texts.push_back(item.getValueAsString(*array[index], false).getUTF8String());
        return texts;
    }
    // The same from the texts' own comparison, with nothing kept.
    static std::vector<std::string> comparedTexts(const CMetadataItem& item, const CMediaAssetArray& array)
    {
        std::vector<CString> texts;
        for (UInt32 i = 0; i < array.getCount(); i++)
            texts.push_back(item.getValueAsString(*array[i], false));
        std::stable_sort(texts.begin(), texts.end(), [](const CString& a, const CString& b) {
            return a.compareTo(b, CString::kCompareFlagsDefault) < 0;
        });
        std::vector<std::string> result;
        for (const CString& text : texts)
            result.push_back(text.getUTF8String());
        return result;
    }

    CFileMediaInfoFilenameMetadataItem mFilenameItem;
    CStringMetadataItem mTitleItem{kSortTitleID, CString("Title"), CString("Song Title"),
                                   CMetadataItem::kFlagDisplayable | CMetadataItem::kFlagEditable};
    std::vector<std::unique_ptr<CMediaAsset>> mAssets;
};

} // namespace

// Each change is made after a sort kept the keys; the next sort must see it.
TEST_F(MediaAssetKeptSortKey, AChangedAssetSortsByItsNewText)
{
    struct SCase
    {
        const char* mName;
        bool mByFilename;
        std::function<void(CMediaAsset&)> mChange;
        std::vector<std::string> mExpected;
        // The changed asset's title is its file's, not its own.
        bool mTitleInFile = false;
    } cases[] = {
        {"file renamed",
         true,
         [](CMediaAsset& a) { a.getFileMediaInfoAtIndex(0)->setFilename(CString("z.wav")); },
         {"b.wav", "f.wav", "h.wav", "z.wav"}},
        {"files replaced",
         true,
         [](CMediaAsset& a) {
             a.removeAllFileMediaInfos();
             a.addFileMediaInfo(newFile("a.wav"));
         },
         {"a.wav", "b.wav", "f.wav", "h.wav"}},
        {"files removed",
         true,
         [](CMediaAsset& a) { a.removeAllFileMediaInfos(); },
         {"**needs to be ripped from CD**", "b.wav", "f.wav", "h.wav"}},
        {"assigned another asset",
         true,
         [](CMediaAsset& a) {
             CMultiFileMediaInfo media;
             media.addFileMediaInfo(newFile("g.wav"));
             CMediaAsset other(media);
             a.assign(other);
         },
         {"b.wav", "f.wav", "g.wav", "h.wav"}},
        {"own title set",
         false,
         [](CMediaAsset& a) { a.setString(kSortTitleID, CString("Zulu")); },
         {"Bravo", "Foxtrot", "Hotel", "Zulu"}},
        {"title removed, from its files too",
         false,
         [](CMediaAsset& a) {
             a.getFileMediaInfoAtIndex(0)->setString(kSortTitleID, CString("Alpha"));
             a.removeValue(kSortTitleID);
         },
         {"", "Bravo", "Foxtrot", "Hotel"}},
        // The asset is not told of its file's values: the announcement of the change is.
        {"the file's title changed and announced",
         false,
         [](CMediaAsset& a) {
             a.getFileMediaInfoAtIndex(0)->setString(kSortTitleID, CString("Yankee"));
             CMediaAssetArray(&a, false).postMediaAssetsUpdated(nullptr);
         },
         {"Bravo", "Foxtrot", "Hotel", "Yankee"},
         true},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        mAssets.clear();
        addAsset("h.wav", "Hotel");
        CMediaAsset* changed = addAsset("d.wav", test.mTitleInFile ? "" : "Delta");
        if (test.mTitleInFile)
            changed->getFileMediaInfoAtIndex(0)->setString(kSortTitleID, CString("Delta"));
        addAsset("b.wav", "Bravo");
        addAsset("f.wav", "Foxtrot");
        const CMetadataItem& item = test.mByFilename ? static_cast<const CMetadataItem&>(mFilenameItem)
                                                     : static_cast<const CMetadataItem&>(mTitleItem);
        const CMediaAssetArray array = assets();
        ASSERT_EQ(sortedTexts(item, array), comparedTexts(item, array));

        test.mChange(*changed);
        EXPECT_EQ(sortedTexts(item, array), test.mExpected);
        EXPECT_EQ(sortedTexts(item, array), comparedTexts(item, array));
    }
}

// Keys made under one collation locale are not used under another: Danish sorts "aa" as one letter after z.
TEST_F(MediaAssetKeptSortKey, AnotherCollationLocaleSortsAnew)
{
    for (const char* name : {"b.wav", "aa.wav", "z.wav", "ab.wav"})
        addAsset(name);
    const CMediaAssetArray array = assets();
    const std::vector<std::string> root = sortedTexts(mFilenameItem, array);
    EXPECT_EQ(root, (std::vector<std::string>{"aa.wav", "ab.wav", "b.wav", "z.wav"}));

    platform::setCollationLocale("da");
    const std::vector<std::string> danish = comparedTexts(mFilenameItem, array);
    ASSERT_NE(danish, root);
    EXPECT_EQ(sortedTexts(mFilenameItem, array), danish);
}

// Lists ask every row for its file's track count: it follows the tracks and files however they change.
TEST_F(MediaAssetKeptSortKey, TheSingleFileTrackCountFollowsTheFiles)
{
    struct SCase
    {
        const char* mName;
        std::function<void(CMediaAsset&)> mChange;
        UInt32 mExpected;
    } cases[] = {
        {"audio track added", [](CMediaAsset& a) { a.getFileMediaInfoAtIndex(0)->addAudioTrackMediaInfo(); },
         2},
        {"video track added", [](CMediaAsset& a) { a.getFileMediaInfoAtIndex(0)->addVideoTrackMediaInfo(); },
         2},
        {"audio tracks removed",
         [](CMediaAsset& a) { a.getFileMediaInfoAtIndex(0)->removeAllAudioTrackMediaInfos(); }, 0},
        {"second file added", [](CMediaAsset& a) { a.addFileMediaInfo(newFile("d2.wav")); }, 0},
        {"files removed", [](CMediaAsset& a) { a.removeAllFileMediaInfos(); }, 0},
        {"file assigned another's tracks",
         [](CMediaAsset& a) {
             std::unique_ptr<CFileMediaInfo> other(newFile("o.wav"));
             other->addVideoTrackMediaInfo();
             other->addAudioTrackMediaInfo();
             *a.getFileMediaInfoAtIndex(0) = *other;
         },
         3},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        mAssets.clear();
        CMediaAsset* asset = addAsset("d.wav");
        ASSERT_EQ(asset->getSingleFileTrackCount(), 1u);
        test.mChange(*asset);
        EXPECT_EQ(asset->getSingleFileTrackCount(), test.mExpected);
    }
}
