// A save while the main thread goes on changing the database: values edited between the slices of the
// archive, assets, a library and a set removed before it is done. No other thread may read any of it
// (ThreadSanitizer's build, make test-threads, reports any such read), and each file is whole.
#include "DatabaseTestSupport.h"

#include <map>
#include <utility>

namespace {

TEST_F(Database, EditsAndRemovalsWhileASaveRunsStayOnTheMainThreadAndTheFilesAreWhole)
{
    constexpr int kAssetsPerLibrary = 1500;
    std::vector<CMediaAssetLibrary*> libraries;
    for (int l = 0; l < 3; l++) {
        libraries.push_back(newLibrary("Take " + std::to_string(l)));
        for (int a = 0; a < kAssetsPerLibrary; a++)
            newAsset(libraries[l], l * kAssetsPerLibrary + a);
    }
    newSet("Picked")->addMediaAssets(libraries[2]->getMediaAssets());
    CMediaAssetSet* gone = newSet("Gone");
    gone->addMediaAsset(libraries[1]->getMediaAssetAtIndex(3));

    CEventLog events{kDatabaseWriteEndedEventKind};
    CDatabase::save();
    ASSERT_TRUE(CDatabase::isBusy());
    // Values of every library edited, with a pass of the main loop after each round, where the save goes on.
    std::map<std::pair<std::string, UInt32>, bool> edited;
    for (int round = 0; round < 20; round++) {
        for (CMediaAssetLibrary* library : libraries) {
            CMediaAsset* asset = library->getMediaAssetAtIndex(UInt32(round * 70));
            asset->setString('DBu1', CString("Edited during the save"));
            edited[{sText(library->getName()), asset->getID()}] = true;
        }
        platform::runMainLoopUntil([] { return false; }, 0.002);
    }
    // Removals as the window's commands make them: assets, a whole library, a set.
    CMediaAssetArray removed;
    for (UInt32 i = 1000; i < 1010; i++)
        removed.add(libraries[2]->getMediaAssetAtIndex(i));
    EXPECT_TRUE(CDatabase::removeMediaAssets(removed, false));
    CDatabase::removeMediaAssetLibrary(libraries[1]);
    CDatabase::removeMediaAssetSet(gone);

    ASSERT_TRUE(events.waitFor(kDatabaseWriteEndedEventKind));
    CDatabase::waitUntilIdle();
    EXPECT_EQ(events.last(kDatabaseWriteEndedEventKind)->mResult, 1u);
    std::string first = scratch() + "/first.hydb";
    fs::copy_file(localPath(), first);
    // The removals came too late for the file, and the edits may have: the next save writes them.
    ASSERT_TRUE(CDatabase::needsSaving());
    ASSERT_TRUE(saveAndWait());

    // The first file: the database as the save began, read whole.
    {
        CDatabase::resetForTesting();
        CLogCapture capture;
        CEventLog read{kDatabaseReadEndedEventKind};
        CDatabase::startRead(CFileX(CURLX(CString(first), false, 0)), false);
        ASSERT_TRUE(read.waitFor(kDatabaseReadEndedEventKind));
        CDatabase::waitUntilIdle();
        EXPECT_EQ(read.last(kDatabaseReadEndedEventKind)->mResult, 1u);
        EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 3u);
        EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), UInt32(3 * kAssetsPerLibrary));
        ASSERT_EQ(CDatabase::getNumMediaAssetSets(), 2u);
        EXPECT_EQ(CDatabase::getMediaAssetSetAtIndex(0)->getNumMediaAssets(), UInt32(kAssetsPerLibrary));
        EXPECT_EQ(CDatabase::getMediaAssetSetAtIndex(1)->getNumMediaAssets(), 1u);
        EXPECT_EQ(capture.take().find("holds more than was read"), std::string::npos);
    }

    // The second: every change.
    ASSERT_TRUE(reloadAndWait());
    ASSERT_EQ(CDatabase::getNumMediaAssetLibraries(), 2u);
    EXPECT_EQ(CDatabase::getTotalNumMediaAssets(), UInt32(2 * kAssetsPerLibrary - 10));
    ASSERT_EQ(CDatabase::getNumMediaAssetSets(), 1u);
    EXPECT_EQ(sText(CDatabase::getMediaAssetSetAtIndex(0)->getName()), "Picked");
    EXPECT_EQ(CDatabase::getMediaAssetSetAtIndex(0)->getNumMediaAssets(), UInt32(kAssetsPerLibrary - 10));
    size_t found = 0;
    for (UInt32 l = 0; l < CDatabase::getNumMediaAssetLibraries(); l++) {
        CMediaAssetLibrary* library = CDatabase::getMediaAssetLibraryAtIndex(l);
        EXPECT_NE(sText(library->getName()), "Take 1");
        for (UInt32 i = 0; i < library->getNumMediaAssets(); i++) {
            CMediaAsset* asset = library->getMediaAssetAtIndex(i);
            bool wasEdited = edited.count({sText(library->getName()), asset->getID()}) > 0;
            EXPECT_EQ(asset->getString('DBu1') == CString("Edited during the save"), wasEdited)
                << sText(library->getName()) << " " << asset->getID();
            found += wasEdited;
        }
    }
    EXPECT_EQ(found, size_t(2 * 20));
}

} // namespace
