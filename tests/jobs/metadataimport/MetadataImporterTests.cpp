// The metadata importer job over two small libraries: which asset each row finds by every library and
// asset match method, what is set on it, what the report says, and the events of a run.
#include "MetadataImportTestSupport.h"

#include "library/CDatabase.h"
#include "tags/itunes/ITunesMetadata.h"

using namespace metadataimporttest;

namespace {

// One value plays two parts: it is the column kind given to the importer and the item ID by which
// the tests read the asset.
constexpr UInt32 kComments = 'iTCo';
constexpr UInt32 kGenre = 'iTGe';

class MetadataImporter : public CMetadataImportFixture
{
};

TEST_F(MetadataImporter, ColumnKindValidity)
{
    struct SCase
    {
        const char* mName;
        UInt32 mLibraryMethod;
        UInt32 mAssetMethod;
        std::vector<UInt32> mKinds;
        bool mValid;
    };
    // A list is valid when it has at least one metadata column, repeats no identifying column and
    // holds what both methods need. An ignored column does not count as metadata. The asset method
    // asks for the file name (0), the CD_Track_Index (1) or all of CD name, track and index (2).
    // Library method 0 gets by without a library column, while 1 and 3 are refused without one.
    const SCase kCases[] = {
        {"file name and one item", 0, 0, {'FlNm', kComments}, true},
        {"no metadata column", 0, 0, {'FlNm', 'IGNR'}, false},
        {"file name twice", 0, 0, {'FlNm', 'FlNm', kComments}, false},
        {"library column twice", 0, 0, {'LNam', 'FlNm', 'LNam', kComments}, false},
        {"file name missing", 0, 0, {'DBdt', kComments}, false},
        {"library method 1 without a library column", 1, 0, {'FlNm', kComments}, false},
        {"library method 2 with a library column", 2, 0, {'LNam', 'FlNm', kComments}, true},
        {"library method 3 without a library column", 3, 0, {'FlNm', kComments}, false},
        {"CD_Track_Index match", 0, 1, {'DBdt', kComments}, true},
        {"CD_Track_Index missing", 0, 1, {'FlNm', kComments}, false},
        {"CD name, track and index", 0, 2, {'DBdi', 'DBtr', 'DBin', kComments}, true},
        {"index missing", 0, 2, {'DBdi', 'DBtr', kComments}, false},
        {"index twice", 0, 2, {'DBdi', 'DBtr', 'DBin', 'DBin', kComments}, false},
    };
    for (const SCase& validityCase : kCases) {
        SCOPED_TRACE(validityCase.mName);
        // No in.txt is written here: the answer depends on the kinds and the two methods, not on
        // the file.
        auto importer = newImporter("in.txt", kDelimiterKindTab, validityCase.mKinds);
        // The methods are set after the kinds, so validity has to be worked out when asked and not
        // when a column is set.
        importer->setLibraryMatchMethod(validityCase.mLibraryMethod);
        importer->setAssetMatchMethod(validityCase.mAssetMethod);
        EXPECT_EQ(importer->areColumnKindsValid(), validityCase.mValid);
    }
}

TEST_F(MetadataImporter, SettingAColumnBeyondTheListFillsTheGapWithIgnoredColumns)
{
    auto importer = newImporter("in.txt", kDelimiterKindTab, {});
    // Setting column 3 of an empty list makes four entries: 0 to 2 are ignored columns and 3 holds
    // the kind.
    importer->setColumnKind(3, kComments);
    TNumericArray<UInt32> kinds = importer->getColumnKinds();
    ASSERT_EQ(kinds.getCount(), 4u);
    // The cast is there because a character constant of this sort is an int, while the list holds
    // unsigned values.
    EXPECT_EQ(kinds[0], UInt32('IGNR'));
    EXPECT_EQ(kinds[2], UInt32('IGNR'));
    EXPECT_EQ(kinds[3], kComments);
}

TEST_F(MetadataImporter, EveryMatchMethodFindsItsAsset)
{
    struct SCase
    {
        const char* mName;
        UInt32 mLibraryMethod;
        UInt32 mAssetMethod;
        std::vector<UInt32> mKinds;
        std::string mRow;
        // Of Sounds a.wav, Sounds c.wav, Rain b.wav, Other a.wav.
        int mExpected;
    };
    // Library method 3 compares folder paths, and the test folder's path is known only at run
    // time.
    const std::string otherPath = pathOf("Other");
    // The same row "Other, a.wav" appears under two methods. Method 0 ignores the library cell and
    // finds the a.wav of Sounds, number 0; method 2 follows the cell and finds the one in Other,
    // number 3. Rain is plain "Rain" under method 1, which starts below a library, but
    // "Sounds/Rain" under method 2, which starts with the library's own name.
    const SCase kCases[] = {
        {"library 0: always the first library", 0, 0, {'LNam', 'FlNm', kComments}, "Other\ta.wav\tnew", 0},
        {"library 1: a path below a library", 1, 0, {'LNam', 'FlNm', kComments}, "Rain\tb.wav\tnew", 2},
        {"library 1: an empty cell is the first library",
         1,
         0,
         {'LNam', 'FlNm', kComments},
         "\ta.wav\tnew",
         0},
        {"library 2: a tree path from a library's own name",
         2,
         0,
         {'LNam', 'FlNm', kComments},
         "Other\ta.wav\tnew",
         3},
        {"library 2: down to a child", 2, 0, {'LNam', 'FlNm', kComments}, "Sounds/Rain\tb.wav\tnew", 2},
        {"library 3: a folder path", 3, 0, {'LNam', 'FlNm', kComments}, otherPath + "\ta.wav\tnew", 3},
        {"asset 1: the CD_Track_Index text", 0, 1, {'DBdt', kComments}, "Disc_03_08\tnew", 1},
        {"asset 2: track 03 and index 7 read as numbers",
         0,
         2,
         {'DBdi', 'DBtr', 'DBin', kComments},
         "Disc\t03\t7\tnew",
         0},
    };
    for (const SCase& matchCase : kCases) {
        SCOPED_TRACE(matchCase.mName);
        // Every asset starts each case with "old", so a value left by the case before cannot pass
        // for a match, and a write to the wrong asset shows.
        for (CMediaAsset* asset : {mSoundsA, mSoundsC, mRainB, mOtherA})
            asset->setString(kComments, CString("old"));
        // Listener and matched array are shared by all cases. Without the reset, run would see the
        // previous finish and return too early.
        mListener.reset();
        mMatched.removeAll();
        // The title line goes through matching as a row of its own. It finds nothing, so one match
        // is expected from two lines.
        makeFile("in.txt", "Library\tFile\tComments\n" + matchCase.mRow + "\n");
        auto importer = newImporter("in.txt", kDelimiterKindTab, matchCase.mKinds);
        importer->setLibraryMatchMethod(matchCase.mLibraryMethod);
        importer->setAssetMatchMethod(matchCase.mAssetMethod);
        run(*importer);

        // The list must keep the order that mExpected is counted in.
        CMediaAsset* expected =
            std::vector<CMediaAsset*>{mSoundsA, mSoundsC, mRainB, mOtherA}[matchCase.mExpected];
        ASSERT_EQ(mMatched.getCount(), 1u);
        EXPECT_EQ(mMatched[0], expected);
        // Guards the call of back(), which is undefined on an empty vector.
        ASSERT_FALSE(mListener.mCounts.empty());
        EXPECT_EQ(mListener.mCounts.back(), 1u);
        for (CMediaAsset* asset : {mSoundsA, mSoundsC, mRainB, mOtherA})
            EXPECT_EQ(asset->getString(kComments).getUTF8String(), (asset == expected) ? "new" : "old");
    }
}

TEST_F(MetadataImporter, ReportsEveryRowUnderItsHeader)
{
    // The first line holds no tab, so detection settles on the comma. The rows after it are a full
    // match, a file name that no asset has, and a match with an empty comment cell.
    makeFile("in.txt", "Library,File,Comments,Genre\n"
                       "Sounds,a.wav,Rain on a roof,Weather\n"
                       "Sounds,nothing.wav,x,y\n"
                       "Sounds,c.wav,,Drone\n");
    // Given a value beforehand, so that the clearing by the empty cell can be told from an item
    // that was never set.
    mSoundsC->setString(kComments, CString("to be cleared"));
    // Without the hold, reports that come too soon after the last one would be left out, and the
    // list of rows below would have gaps.
    mListener.mHoldEachReport = true;
    auto importer = newImporter("in.txt", kDelimiterKindDetect, {'LNam', 'FlNm', kComments, kGenre});
    run(*importer);

    // The header comes from the column kinds and not from the file's title line: "File" in the
    // file is "Filename:" in the report, and metadata columns carry their registry name.
    EXPECT_EQ(mListener.mHeader, (std::vector<std::string>{"Library:", "Filename:", nameOf(kComments) + ":",
                                                           nameOf(kGenre) + ":"}));
    // If the registry did not know the item, both sides of the header check would shrink to ":"
    // and still agree.
    EXPECT_NE(nameOf(kComments), "");
    // The title row is matched like any other: nothing carries its values, so it is reported empty. The
    // report forced at the end of the file carries the matched count and no row.
    EXPECT_EQ(mListener.mRows,
              (std::vector<std::vector<std::string>>{{"Library", "File", "", ""},
                                                     {"Sounds", "a.wav", "Rain on a roof", "Weather"},
                                                     {"Sounds", "nothing.wav", "", ""},
                                                     {"Sounds", "c.wav", "", "Drone"},
                                                     {}}));
    // One count per report, running and not per row: 0 after the titles, 1 after a.wav, still 1
    // after the unknown file, 2 after c.wav, and 2 again in the closing report.
    EXPECT_EQ(mListener.mCounts, (std::vector<UInt32>{0, 1, 1, 2, 2}));
    EXPECT_EQ(mSoundsA->getString(kComments).getUTF8String(), "Rain on a roof");
    EXPECT_EQ(mSoundsA->getString(kGenre).getUTF8String(), "Weather");
    // An empty cell on a matched row clears the item.
    EXPECT_EQ(mSoundsC->getString(kComments).getUTF8String(), "");
    EXPECT_EQ(mSoundsC->getString(kGenre).getUTF8String(), "Drone");
    EXPECT_EQ(mListener.mFinishedCount, 1);
}

TEST_F(MetadataImporter, CDNameMatchReportsItsThreeTextsAndAShortRowMatchesNothing)
{
    // The second row stops after the track. It lacks the index that this method needs, so it must
    // not fall back to the disc and track it does have.
    makeFile("in.txt", "Disc\t03\t7\tnew\nDisc\t03\n");
    mListener.mHoldEachReport = true;
    auto importer = newImporter("in.txt", kDelimiterKindTab, {'DBdi', 'DBtr', 'DBin', kComments});
    importer->setAssetMatchMethod(CMetadataImporter::kAssetMatchCDNameTrackIndex);
    run(*importer);
    // Four column kinds give five header entries: the library is reported even when no column
    // names it.
    EXPECT_EQ(mListener.mHeader, (std::vector<std::string>{
                                     "Library:", "CD Name:", "Track:", "Index:", nameOf(kComments) + ":"}));
    // The short row's "Disc" and "03" are not repeated in the report. An unmatched row shows these
    // columns empty, next to the library that was searched.
    EXPECT_EQ(mListener.mRows, (std::vector<std::vector<std::string>>{
                                   {"Sounds", "Disc", "03", "7", "new"}, {"Sounds", "", "", "", ""}, {}}));
    EXPECT_EQ(mListener.mCounts.back(), 1u);
    EXPECT_EQ(mMatched.getCount(), 1u);
}

TEST_F(MetadataImporter, ProgressIsThrottledAndForcedAtTheEndAndTheEndIsToldOnce)
{
    // All 300 rows name the same asset, so each one matches and the last count must be 300.
    const int kRows = 300;
    std::string contents;
    for (int i = 0; i < kRows; i++)
        contents += "a.wav\tcomment " + std::to_string(i) + "\n";
    makeFile("in.txt", contents);
    auto importer = newImporter("in.txt", kDelimiterKindTab, {'FlNm', kComments});
    run(*importer);
    // Let a few more passes of the loop go by: a parked job must not step again.
    testwait::waitUntil([] { return false; }, 0.2);

    // Checked after the extra wait, so that a second finish or a late report has had time to
    // arrive.
    EXPECT_EQ(mListener.mFinishedCount, 1);
    EXPECT_FALSE(mListener.mProgressAfterFinish);
    // The number of reports depends on the machine's speed, so only bounds are checked: at least
    // two, and fewer than 150 for the 300 rows.
    EXPECT_GE(mListener.mCounts.size(), 2u);
    EXPECT_LT(mListener.mCounts.size(), size_t(kRows) / 2);
    EXPECT_EQ(mListener.mCounts.back(), UInt32(kRows));
    // Rows are applied in file order and the last one wins, here "comment 299".
    EXPECT_EQ(mSoundsA->getString(kComments).getUTF8String(), "comment " + std::to_string(kRows - 1));
    // The matched array takes one entry per matched row, so the same asset stands in it 300 times.
    EXPECT_EQ(mMatched.getCount(), UInt32(kRows));
}

// The run's library, or an asset of it, leaves the database while the run goes on (a folder import replaces
// the library, another window removes the asset): the rows after go on matching only what is left, and
// what the run hands on at its end holds nothing that went.
TEST_F(MetadataImporter, WhatLeavesTheDatabaseMidRunIsNeitherMatchedNorHandedOn)
{
    // The database is shared by the whole process. It is emptied here and again at the end, so
    // that nothing passes between this test and others.
    CDatabase::resetForTesting();
    std::string contents;
    // Even rows name a.wav and odd rows b.wav, 20 each. The last row, 39, belongs to b.
    for (int i = 0; i < 40; i++)
        contents += std::string((i % 2 == 0) ? "a.wav" : "b.wav") + "\tcomment " + std::to_string(i) + "\n";
    makeFile("in.txt", contents);
    for (bool wholeLibrary : {true, false}) {
        SCOPED_TRACE(wholeLibrary ? "the library goes" : "an asset goes");
        mListener.reset();
        mMatched.removeAll();
        // This library is made by the database and not by the fixture's newLibrary, because the
        // removal below goes through the database too. The test holds no ownership of it.
        CMediaAssetLibrary* takes = CDatabase::newMediaAssetLibrary(CDictionaryX(), 2);
        takes->setName(CString("Takes"));
        takes->setLocation(folderAt("Other"));
        CMediaAsset* a = newAsset(*takes, "a.wav");
        CMediaAsset* b = newAsset(*takes, "b.wav");
        // Built by hand, since newImporter would set the fixture's own two libraries.
        auto importer = std::make_unique<CMetadataImporter>(&CHYMetadataRegistry::getSharedRegistry(),
                                                            &mListener, &mMatched);
        importer->setInputFile(fileAt("in.txt"), kDelimiterKindTab);
        importer->setLibraries(TPtrArray<CMediaAssetLibrary*>{takes});
        importer->setColumnKind(0, 'FlNm');
        importer->setColumnKind(1, kComments);
        // Start followed at once by pause lets the test make the steps itself, so the removal
        // falls at a chosen place in the run and not wherever the loop happens to be.
        ASSERT_EQ(importer->start(), kNoError);
        importer->pause();
        for (int row = 0; row < 10; row++)
            importer->doWork();
        // At least one match must be in the array before the removal; otherwise nothing would have
        // to be taken out of it and the test would prove little.
        ASSERT_GT(mMatched.getCount(), 0u);

        if (wholeLibrary)
            CDatabase::removeMediaAssetLibrary(takes);
        else
            CDatabase::removeMediaAssets(CMediaAssetArray(a, false), false);
        // Starting again carries on with the paused run. The 20 matches expected for b cover the
        // rows from both parts, each once.
        ASSERT_EQ(importer->start(), kNoError);
        ASSERT_TRUE(testwait::waitUntil([this] { return mListener.mFinishedCount > 0; }));

        // b's rows, before and after, when only a went.
        EXPECT_EQ(mMatched.getCount(), wholeLibrary ? 0u : 20u);
        for (UInt32 i = 0; i < mMatched.getCount(); i++)
            EXPECT_EQ(mMatched[i], b);
        // Only in this case is b still there to be read, and the library still there to be
        // removed; in the other case both went in the middle of the run.
        if (!wholeLibrary) {
            EXPECT_EQ(b->getString(kComments).getUTF8String(), "comment 39");
            CDatabase::removeMediaAssetLibrary(takes);
        }
    }
    CDatabase::resetForTesting();
}

TEST_F(MetadataImporter, AMissingFileEndsTheRunAtOnce)
{
    // Starting still succeeds, as run asserts. The missing file shows only as a finish without any
    // progress report.
    auto importer = newImporter("missing.txt", kDelimiterKindTab, {'FlNm', kComments});
    run(*importer);
    // Leaves time for a second finish or a stray report before the counts are checked.
    testwait::waitUntil([] { return false; }, 0.1);
    EXPECT_EQ(mListener.mFinishedCount, 1);
    EXPECT_TRUE(mListener.mCounts.empty());
}

} // namespace
