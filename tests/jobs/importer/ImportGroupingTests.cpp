// Grouping identified files into assets, with the split-file extension sets of a stereo pair (L, R) and a
// three-channel set (L, C, R) registered: files come in the order of a sorted folder listing, complete
// sets become one asset in channel order with the set's channel map, everything else one asset per file,
// and every asset is reported to the listener as it is made.
#include "ImporterTestSupport.h"

#include "../../LogCapture.h"

#include "framework/CArrayX.h"
#include "framework/CURLX.h"
#include "jobs/importer/ImportGrouping.h"
#include "library/CAudioTrackMediaInfo.h"
#include "media/MediaStartup.h"
#include "media/split/CSplitAudioFileRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace importertest;

namespace {

// The maps under which SetUp registers its two sets. An asset made from a set reports the same
// value through getAudioChannelMap, which tells the tests which set was matched.
constexpr UInt16 kStereoMap = 0x0002;
constexpr UInt16 kThreeChannelMap = 0x0003;

// A file as identification would hand it over. No such file exists on disk: grouping works from
// the name and the track information.
struct SInputFile
{
    const char* mName;
    UInt16 mChannels;
};

// The files are listed in channel order, which can differ from the order they were handed in. The
// first one also names the marker the asset must carry.
struct SExpectedAsset
{
    std::vector<std::string> mFiles;
    UInt16 mChannelMap; // 0: a single file, no set's map
};

// The files are handed over as listed, and the assets are expected in the order they are made,
// which need not be the order of the files.
struct SGroupingCase
{
    const char* mTitle;
    std::vector<SInputFile> mFiles;
    std::vector<SExpectedAsset> mAssets;
};

// Drives groupImportedFile directly with made-up file information. The extension sets live in a
// static registry shared by all tests, so SetUp replaces them and TearDown puts the factory sets
// back.
class ImportGrouping : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        startupMediaLayer();
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());
        // Taking away the first set moves the others down, so index 0 is asked for until none is
        // left.
        while (CSplitAudioFileRegistry::getExtensionSetCount(0) > 0)
            CSplitAudioFileRegistry::removeExtensionSet(CSplitAudioFileRegistry::getExtensionSetAtIndex(0));
        // The order of registration matters: the search goes from the last set to the first, so
        // the three-channel set added below is tried before this one. Both contain L and R, and
        // with the pair tried first Rain.C would be left over from a complete set of three.
        CSplitAudioFileExtensionSet* stereo = CSplitAudioFileRegistry::addExtensionSet(kStereoMap);
        stereo->setExtensionAtIndex(0, CString("L"));
        stereo->setExtensionAtIndex(1, CString("R"));
        CSplitAudioFileExtensionSet* three = CSplitAudioFileRegistry::addExtensionSet(kThreeChannelMap);
        // The index is the channel's place in the asset, so C lies between L and R although
        // Rain.C.wav sorts first among the files.
        three->setExtensionAtIndex(0, CString("L"));
        three->setExtensionAtIndex(1, CString("C"));
        three->setExtensionAtIndex(2, CString("R"));

        startCase();
        mState.mListener = &mListener;
    }
    void startCase()
    {
        // The record was made for the library, so it goes before the assignment below destroys the
        // old one.
        mRecord.reset();
        mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 0);
        mLibrary->setLocation(CFolderX(CURLX(CString(mFolder), true, 0)));
        mRecord = std::make_unique<ImportLibraryRecord>(mLibrary.get(), 0);
        // These are pointers to assets of the library just replaced, so none may stay in the list
        // for the next case.
        mState.mImportedAssets.removeAll();
        mListener.mEvents.clear();
    }
    void TearDown() override
    {
        // The record goes first for the same reason as in startCase.
        mRecord.reset();
        mLibrary.reset();
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());
        CTestFolderFixture::TearDown();
    }

    void hand(const SInputFile& input)
    {
        // The information and the metadata are handed over with the call below; the test does not
        // delete them.
        auto* fileMediaInfo = new CFileMediaInfo(nullptr);
        fileMediaInfo->setFilename(CString(input.mName));
        // The plain number, 1 or 2, serves as the track's channel map here.
        fileMediaInfo->addAudioTrackMediaInfo()->setChannelMap(input.mChannels);
        auto* metadata = new CMediaFileMetadata();
        // Each file's own marker tells whose annotations the asset took.
        auto* marker = new CMarker();
        marker->mName = CString(input.mName);
        metadata->mMarkers.add(marker);
        groupImportedFile(mState, *mRecord, fileMediaInfo, metadata);
    }
    // Null for both arguments means that no more files will come, so whatever is still pending has
    // to become assets.
    void flush() { groupImportedFile(mState, *mRecord, nullptr, nullptr); }

    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    // Declared after the library and therefore destroyed before it.
    std::unique_ptr<ImportLibraryRecord> mRecord;
    SImporterState mState;
    CImporterRecordingListener mListener;
};

TEST_F(ImportGrouping, MakesOneAssetPerCompleteSetAndOnePerOtherFile)
{
    // In "a stereo file after a pending mono file", Rain.L waits for partners, Rain.wav with two
    // channels becomes an asset at once, and Rain.L follows at the flush, hence the reversed
    // order. In the case with .aif and .wav the extensions must agree as well: Rain.L.aif joins
    // Rain.R.aif, not Rain.R.wav. Drum_L shows that an underscore may set off the suffix too.
    const std::vector<SGroupingCase> cases = {
        {"a stereo pair",
         {{"Rain.L.wav", 1}, {"Rain.R.wav", 1}},
         {{{"Rain.L.wav", "Rain.R.wav"}, kStereoMap}}},
        {"a right channel alone", {{"Rain.R.wav", 1}}, {{{"Rain.R.wav"}, 0}}},
        {"the three-channel set, tried first from the end, takes all three",
         {{"Rain.C.wav", 1}, {"Rain.L.wav", 1}, {"Rain.R.wav", 1}},
         {{{"Rain.L.wav", "Rain.C.wav", "Rain.R.wav"}, kThreeChannelMap}}},
        {"a stereo file after a pending mono file of its base name is made at once",
         {{"Rain.L.wav", 1}, {"Rain.wav", 2}},
         {{{"Rain.wav"}, 0}, {{"Rain.L.wav"}, 0}}},
        {"two mono files of one base name without a suffix",
         {{"Rain.aif", 1}, {"Rain.wav", 1}},
         {{{"Rain.aif"}, 0}, {{"Rain.wav"}, 0}}},
        {"a set missing a channel: the partly matched file goes to the end",
         {{"Rain.L.wav", 1}, {"Rain.wav", 1}},
         {{{"Rain.wav"}, 0}, {{"Rain.L.wav"}, 0}}},
        {"a set missing its centre, with the stereo set's files present",
         {{"Rain.C.wav", 1}, {"Rain.L.wav", 1}},
         {{{"Rain.C.wav"}, 0}, {{"Rain.L.wav"}, 0}}},
        {"after a complete set the search starts again from the last set",
         {{"Rain.L.aif", 1}, {"Rain.L.wav", 1}, {"Rain.R.aif", 1}, {"Rain.R.wav", 1}},
         {{{"Rain.L.wav", "Rain.R.wav"}, kStereoMap}, {{"Rain.L.aif", "Rain.R.aif"}, kStereoMap}}},
        {"two base names one after the other",
         {{"Drum_L.wav", 1}, {"Drum_R.wav", 1}, {"Rain.L.wav", 1}, {"Rain.R.wav", 1}},
         {{{"Drum_L.wav", "Drum_R.wav"}, kStereoMap}, {{"Rain.L.wav", "Rain.R.wav"}, kStereoMap}}},
        {"a set beside a file of a suffix that joined no set: parts of a set lacking files",
         {{"Rain.L.wav", 1}, {"Rain.Ls.wav", 1}, {"Rain.R.wav", 1}},
         {{{"Rain.Ls.wav"}, 0}, {{"Rain.L.wav"}, 0}, {{"Rain.R.wav"}, 0}}},
        {"two sets of one base name and extension: parts of one set lacking files",
         {{"Rain.FL.wav", 1}, {"Rain.FR.wav", 1}, {"Rain.L.wav", 1}, {"Rain.R.wav", 1}},
         {{{"Rain.L.wav"}, 0}, {{"Rain.R.wav"}, 0}, {{"Rain.FL.wav"}, 0}, {{"Rain.FR.wav"}, 0}}},
        {"a set beside a file of its base name without a suffix",
         {{"Rain.L.wav", 1}, {"Rain.R.wav", 1}, {"Rain.wav", 1}},
         {{{"Rain.L.wav", "Rain.R.wav"}, kStereoMap}, {{"Rain.wav"}, 0}}},
        {"a first file is pended whatever its channels",
         {{"Rain.L.wav", 2}, {"Rain.R.wav", 1}},
         {{{"Rain.L.wav", "Rain.R.wav"}, kStereoMap}}},
    };

    for (const SGroupingCase& c : cases) {
        SCOPED_TRACE(c.mTitle);
        startCase();

        for (const SInputFile& input : c.mFiles)
            hand(input);
        // The last group has no following file to end it and would stay pending without this.
        flush();

        // The library, the record's counter, the importer's list and the listener must agree on
        // the number. The fatal checks also keep the indexing in the loop below within bounds.
        ASSERT_EQ(mLibrary->getNumMediaAssets(), c.mAssets.size());
        EXPECT_EQ(mRecord->mAssetsCreated, c.mAssets.size());
        ASSERT_EQ(mState.mImportedAssets.getCount(), c.mAssets.size());
        ASSERT_EQ(mListener.mEvents.size(), c.mAssets.size());
        EXPECT_TRUE(mRecord->mPendingFiles.empty());
        for (size_t i = 0; i < c.mAssets.size(); i++) {
            CMediaAsset* asset = mLibrary->getMediaAssetAtIndex(UInt32(i));
            EXPECT_EQ(mState.mImportedAssets[UInt32(i)], asset);
            EXPECT_EQ(mListener.mEvents[i].mAsset, asset);
            EXPECT_EQ(mListener.mEvents[i].mAssetFiles, c.mAssets[i].mFiles);
            // For a single file the map is left unchecked, as 0 only says that no set is expected.
            if (c.mAssets[i].mChannelMap != 0) {
                EXPECT_EQ(asset->getAudioChannelMap(0), c.mAssets[i].mChannelMap);
            }
            // The annotations are the first file's.
            ASSERT_EQ(asset->getMediaFileMetadata().mMarkers.getCount(), 1u);
            // Each file came with one marker, so a set that merged its annotations would have two
            // or three. For the three-channel set the marker must be Rain.L.wav, the first
            // channel, although Rain.C.wav was handed in first.
            EXPECT_EQ(asset->getMediaFileMetadata().mMarkers[0]->mName.getUTF8String(),
                      c.mAssets[i].mFiles[0]);
        }
    }
}

// With the factory sets, a 7.0 split lacking its right side file would join its front pair as stereo and
// its surround pair as a pair, two assets of one name whose outputs clash: each file is an asset of its own
// and the log says which files lack their set, in the order of their names whatever the order they came in.
TEST_F(ImportGrouping, ASevenChannelSplitLackingAFileJoinsNothingAndSaysSo)
{
    // An empty array brings the factory sets back in place of the two from SetUp.
    CSplitAudioFileRegistry::loadExtensionSets(CArrayX());
    startCase();
    // The capture stays open over the flush, since the last group is settled there.
    CLogCapture capture;
    // Deliberately not in sorted order, so that the sorted names expected in the log cannot come
    // from the order of arrival.
    for (const char* name :
         {"Rain.Rs.wav", "Rain.C.wav", "Rain.L.wav", "Rain.Lss.wav", "Rain.Ls.wav", "Rain.R.wav"})
        hand({name, 1});
    flush();
    const std::string log = capture.take();

    ASSERT_EQ(mListener.mEvents.size(), 6u);
    for (const auto& event : mListener.mEvents)
        EXPECT_EQ(event.mAssetFiles.size(), 1u);
    EXPECT_NE(log.find("The files Rain.C.wav, Rain.L.wav, Rain.Ls.wav, Rain.Lss.wav, Rain.R.wav, Rain.Rs.wav "
                       "are parts of a split set that lacks files"),
              std::string::npos)
        << log;
}

TEST_F(ImportGrouping, FlushWithNothingPendingMakesNothing)
{
    // No file was handed over since startCase, as with a folder that holds no media.
    flush();
    EXPECT_EQ(mLibrary->getNumMediaAssets(), 0u);
    EXPECT_TRUE(mListener.mEvents.empty());
}

} // namespace
