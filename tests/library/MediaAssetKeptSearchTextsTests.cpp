// The folded texts a search keeps for each asset: later searches give the answers a search without them
// gives, and an asset that changed is searched by its new texts.
#include "../LogCapture.h"
#include "MediaAssetTestSupport.h"

#include "library/CMASESearchEngine.h"
#include "library/CMetadataItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kKeptTitleID = 'TIT2';
constexpr UInt32 kKeptCommentID = 'COMM';

// A derived item whose text lives outside the asset, as a library's name or a preferred unit does.
class COutsideTextItem : public CStringMetadataItem
{
public:
    COutsideTextItem() : CStringMetadataItem('LNam', CString("Outside"), CString("Outside"), kFlagDerived) {}

    CString getValueAsString(const CMetadataValueProvider&, bool) const override { return CString(mText); }

    std::string mText;
};

// A text item whose text is made from an array value, which an asset's setArray changes.
class CArrayCountItem : public CStringMetadataItem
{
public:
    CArrayCountItem() : CStringMetadataItem('Tkes', CString("Takes"), CString("Takes"), 6) {}

    CString getValueAsString(const CMetadataValueProvider& provider, bool) const override
    {
        return CString(std::to_string(provider.getArray('Tkes').getCount()) + " takes");
    }
};

class MediaAssetKeptSearchTexts : public ::testing::Test
{
protected:
    CMediaAsset* addAsset(const char* title, const char* comment = "")
    {
        mAssets.push_back(std::make_unique<CMediaAsset>(CMultiFileMediaInfo()));
        CMediaAsset* asset = mAssets.back().get();
        if (*title != 0)
            asset->setString(kKeptTitleID, CString(title));
        if (*comment != 0)
            asset->setString(kKeptCommentID, CString(comment));
        return asset;
    }
    // An asset whose title is its file's: the asset holds no title of its own.
    CMediaAsset* addAssetWithFileTitle(const char* title)
    {
        CMediaAsset* asset = addAsset("");
        auto* file = new CFileMediaInfo(nullptr);
        file->setFilename(CString("Take.wav"));
        file->setString(kKeptTitleID, CString(title));
        asset->addFileMediaInfo(file);
        return asset;
    }
    CMediaAssetArray allAssets() const { return assettest::assetArrayOf(mAssets); }
    size_t count(const char* text, const TPtrArray<const CMetadataItem*>& items)
    {
        CMediaAssetArray results;
        CLogCapture capture;
        CMASESearchEngine().search(CString(text), allAssets(), items, results);
        capture.take();
        return results.getCount();
    }
    size_t count(const char* text) { return count(text, {&mTitle, &mComment}); }

    CStringMetadataItem mTitle{kKeptTitleID, CString("Title"), CString("Title"), 6};
    CStringMetadataItem mComment{kKeptCommentID, CString("Comment"), CString("Comment"), 6};
    std::vector<std::unique_ptr<CMediaAsset>> mAssets;
};

} // namespace

// Each case is searched three times over one asset: while nothing is kept, while the texts are kept
// one by one, and once all of them are kept and searched together.
TEST_F(MediaAssetKeptSearchTexts, KeptTextsMatchAsFreshOnes)
{
    struct SCase
    {
        const char* mTitle;
        const char* mComment;
        const char* mSearch;
        bool mMatches;
    };
    const SCase cases[] = {
        {"Big Drum", "Loop", "drum loop", true},
        {"Big Drum", "Loop", "drum -loop", false},
        {"Big Drum", "Loop", "-snare", true},
        // A key never runs from one text into the next.
        {"abc", "def", "cd", false},
        {"abc", "def", "c\"def", true},
        {"Caf\xC3\xA9", "Loop", "cafe", false},
        {"Caf\xC3\xA9", "Loop", "CAF\xC3\x89 loop", true},
        {"Cafe", "\xCC\x81x", "cafe", true},
        // A match at the end of one text is not undone by a combining mark that starts the next.
        {"Na\xC3\xAFve", "\xCC\x81\xC3\xA9", "ve", true},
        {"Na\xC3\xAFve", "\xCC\x81\xC3\xA9", "na\xC3\xAFve", true},
        {"Stra\xC3\x9F"
         "e",
         "", "strasse", true},
        {"Na\xC3\xAFve", "Take", "na\xC3\xAFve -take", false},
        {"Na\xC3\xAFve", "Take", "\"e t\"", false},
        {"", "", "-anything", true},
        // Whatever the order of the keys: the first missing, or the last, or an exclude key after them.
        {"Big Drum", "Loop", "snare drum loop", false},
        {"Big Drum", "Loop", "drum loop snare", false},
        {"Big Drum", "Loop", "loop big drum", true},
        {"Big Drum", "Loop", "loop drum -big", false},
        {"Big Drum", "Loop", "snare -loop", false},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.mSearch) + " in " + testCase.mTitle + " / " + testCase.mComment);
        mAssets.clear();
        CMediaAsset* asset = addAsset(testCase.mTitle, testCase.mComment);
        for (int round = 0; round < 3; round++)
            EXPECT_EQ(count(testCase.mSearch), testCase.mMatches ? 1u : 0u) << "round " << round;
        EXPECT_GE(asset->getKeptSearchTexts().getNumKept(), 1u);
    }
}

TEST_F(MediaAssetKeptSearchTexts, AnAssetChangedThroughItsFilesIsSearchedAfterItsUpdate)
{
    CMediaAsset* asset = addAssetWithFileTitle("Old Take");
    addAsset("Other");
    ASSERT_EQ(count("old"), 1u);
    ASSERT_EQ(count("old"), 1u);

    // The file changes behind the asset's back: its texts are kept until 'AsUp' names it.
    asset->getFileMediaInfoAtIndex(0)->setString(kKeptTitleID, CString("New Take"));
    EXPECT_EQ(count("new"), 0u);
    CMediaAssetArray::postMediaAssetUpdated(asset, nullptr);
    EXPECT_EQ(count("new"), 1u);
    EXPECT_EQ(count("old"), 0u);
    EXPECT_EQ(count("take"), 1u);
}

TEST_F(MediaAssetKeptSearchTexts, AnAssetChangedThroughItsOwnSettersIsSearchedByItsNewTexts)
{
    CMediaAsset* asset = addAsset("Old Take", "Comment");
    CMediaAsset* other = addAsset("Old Other", "Comment");
    ASSERT_EQ(count("old"), 2u);

    asset->setString(kKeptTitleID, CString("New Take"));
    EXPECT_EQ(count("old"), 1u);
    EXPECT_EQ(count("new"), 1u);

    asset->removeValue(kKeptTitleID);
    EXPECT_EQ(count("new"), 0u);
    other->removeAllValues();
    EXPECT_EQ(count("comment"), 1u);

    CMediaAsset copy{CMultiFileMediaInfo()};
    copy.setString(kKeptTitleID, CString("Copied"));
    asset->assign(copy);
    EXPECT_EQ(count("copied"), 1u);

    CArrayCountItem takes;
    CArrayX two;
    two += CString("a");
    two += CString("b");
    other->setArray('Tkes', two);
    EXPECT_EQ(count("\"2 takes\"", {&takes}), 1u);
    two += CString("c");
    other->setArray('Tkes', two);
    EXPECT_EQ(count("\"2 takes\"", {&takes}), 0u);
    EXPECT_EQ(count("\"3 takes\"", {&takes}), 1u);
}

// An asset matched by its first text still keeps the others, so that the next search, the same one too,
// reads them all at once without the lock; an asset rejected by a text stops there.
TEST_F(MediaAssetKeptSearchTexts, AnAssetMatchedEarlyKeepsAllItsTextsARejectedOneStops)
{
    CMediaAsset* matched = addAsset("Drum", "Loop");
    CMediaAsset* rejected = addAsset("Snare", "Roll");
    const CMetadataItem* items[] = {&mTitle, &mComment};
    const UInt32 itemIDs[] = {kKeptTitleID, kKeptCommentID};
    const UInt8 keepable[] = {1, 1};
    UInt32 listNumber = CMASEKeptTexts::getItemListNumber(items, itemIDs, keepable, 2);

    EXPECT_EQ(count("drum"), 1u);
    EXPECT_EQ(matched->getKeptSearchTexts().getNumKept(), 2u);
    EXPECT_TRUE(matched->getKeptSearchTexts().isCompleteFor(listNumber));
    EXPECT_EQ(count("drum"), 1u);
    EXPECT_EQ(count("loop"), 1u);

    rejected->getKeptSearchTexts().forget();
    EXPECT_EQ(count("-snare"), 1u);
    EXPECT_EQ(rejected->getKeptSearchTexts().getNumKept(), 1u);
    EXPECT_FALSE(rejected->getKeptSearchTexts().isCompleteFor(listNumber));
}

TEST_F(MediaAssetKeptSearchTexts, ADifferentListOfItemsIsSearchedByItsOwnTexts)
{
    addAsset("Drum", "Loop");
    addAsset("Loop", "Drum");
    EXPECT_EQ(count("loop", {&mTitle}), 1u);
    EXPECT_EQ(count("loop", {&mTitle, &mComment}), 2u);
    EXPECT_EQ(count("loop", {&mComment}), 1u);
    EXPECT_EQ(count("loop", {&mComment, &mTitle}), 2u);
    EXPECT_EQ(count("loop", {&mTitle}), 1u);

    // Another item of the same ID is another column.
    CStringMetadataItem otherTitle{kKeptCommentID, CString("Title"), CString("Title"), 6};
    EXPECT_EQ(count("drum", {&otherTitle}), 1u);
}

// Texts complete for one list of items stop being so when a search of other items folds more of them:
// the first list's next search must not look through the texts kept for the other.
TEST_F(MediaAssetKeptSearchTexts, TextsKeptForOtherItemsAreNotSearched)
{
    addAsset("Drum", "Loop");
    addAsset("Loop", "Drum");
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        EXPECT_EQ(count("drum", {&mTitle}), 1u);
        EXPECT_EQ(count("drum", {&mComment}), 1u);
        EXPECT_EQ(count("drum", {&mTitle}), 1u);
        EXPECT_EQ(count("loop -drum", {&mTitle}), 1u);
    }
}

TEST_F(MediaAssetKeptSearchTexts, DerivedTextsAreNeverKept)
{
    COutsideTextItem outside;
    addAsset("Drum");
    outside.mText = "Library One";
    EXPECT_EQ(count("one", {&mTitle, &outside}), 1u);
    EXPECT_EQ(count("one", {&mTitle, &outside}), 1u);
    outside.mText = "Library Two";
    EXPECT_EQ(count("one", {&mTitle, &outside}), 0u);
    EXPECT_EQ(count("drum two", {&mTitle, &outside}), 1u);
    // A key missing from the kept texts may still be in the derived one.
    EXPECT_EQ(count("two drum", {&mTitle, &outside}), 1u);
    EXPECT_EQ(count("two snare", {&mTitle, &outside}), 0u);
    EXPECT_EQ(mAssets[0]->getKeptSearchTexts().getNumKept(), 1u);
}

TEST(MediaAssetKeptSearchTextsUTF8, TextsConvertAsTheStringsDoAndLoneSurrogatesHaveNoForm)
{
    for (const char* text : {"", "plain", "Caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x8E\xB8 riff",
                             "Stra\xC3\x9F"
                             "e \xE6\x97\xA5\xE6\x9C\xAC"}) {
        CString string(text);
        std::u16string units(reinterpret_cast<const char16_t*>(string.getUnicodeChars()), string.getLength());
        std::string utf8 = "x";
        EXPECT_TRUE(CMASEKeptTexts::appendUTF8(units, utf8)) << text;
        EXPECT_EQ(utf8, "x" + string.getUTF8String());
    }
    for (std::u16string units : {std::u16string(u"a\xD800"), std::u16string(u"\xDC00z"),
                                 std::u16string(u"\xD800\xD800"), std::u16string(u"\xDBFF")}) {
        std::string utf8 = "kept";
        EXPECT_FALSE(CMASEKeptTexts::appendUTF8(units, utf8));
        EXPECT_EQ(utf8, "kept");
    }
}

TEST_F(MediaAssetKeptSearchTexts, TextsWithoutAUTF8FormAreKeptAsUnits)
{
    auto fromUnits = [](std::u16string_view units) {
        return CString(reinterpret_cast<const UInt16*>(units.data()), UInt32(units.size()));
    };
    CMediaAsset* asset = addAsset("", "Loop");
    asset->setString(kKeptTitleID, fromUnits(u"Take\xD800x"));
    struct SCase
    {
        std::u16string mSearch;
        bool mMatches;
    };
    const SCase cases[] = {
        {u"take", true},    {u"x loop", true},  {u"take -loop", false},
        {u"\xD800x", true}, {u"e\xD800", true}, {u"\xDC00", false},
    };
    for (int round = 0; round < 3; round++) {
        for (const SCase& testCase : cases) {
            CMediaAssetArray results;
            CLogCapture capture;
            CMASESearchEngine().search(fromUnits(testCase.mSearch), allAssets(), {&mTitle, &mComment},
                                       results);
            capture.take();
            EXPECT_EQ(results.getCount(), testCase.mMatches ? 1u : 0u)
                << "round " << round << ", case " << (&testCase - cases);
        }
    }
}
