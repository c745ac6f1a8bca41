#include "../settings/ProcessSettingsTestSupport.h"

#include "framework/SDictionaryStorage.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/settings/SettingsLocations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

CDictionaryX sWriteCopierSettings(const CMediaAssetCopierSettings& settings)
{
    SDictionaryStorage* storage = SDictionaryStorage::create();
    CDictionaryX dictionary = settings.writeToDictionary(*storage);
    storage->dispose();
    return dictionary;
}

} // namespace

using CopierSettings = CProcessSettingsTest;

TEST_F(CopierSettings, AnEmptyDictionaryGivesTheDefaults)
{
    struct SCase
    {
        int mApplications;
    } cases[] = {{0}, {2}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mApplications);
        forgetLists();
        CFolderX* first = nullptr;
        for (int i = 0; i < c.mApplications; i++) {
            CFolderX* application = addApplication("Player" + std::to_string(i));
            if (first == nullptr)
                first = application;
        }
        for (const CMediaAssetCopierSettings& settings :
             {CMediaAssetCopierSettings(CDictionaryX()), CMediaAssetCopierSettings()}) {
            // A folder that is there, the desktop folder only when the user has one.
            EXPECT_EQ(settings.mDestination, settingslocations::defaultDestination());
            EXPECT_TRUE(settings.mDestination.exists());
            EXPECT_FALSE(settings.mRetainStructureEnabled);
            EXPECT_FALSE(settings.mLimitFilenameLengthEnabled);
            EXPECT_EQ(settings.mNamingOption, 1);
            EXPECT_FALSE(settings.mOpenWithEnabled);
            EXPECT_EQ(settings.mOpenWithApplication, first);
        }
    }
}

TEST_F(CopierSettings, EveryFieldSurvivesAWriteAndARead)
{
    CFolderX destination = makeFolder("copies");
    CFolderX* second = nullptr;
    addApplication("Editor");
    second = addApplication("Player");

    CMediaAssetCopierSettings settings;
    settings.mDestination = destination;
    settings.mRetainStructureEnabled = true;
    settings.mLimitFilenameLengthEnabled = true;
    settings.mNamingOption = 3;
    settings.mOpenWithEnabled = true;
    settings.mOpenWithApplication = second;

    CDictionaryX written = sWriteCopierSettings(settings);
    EXPECT_TRUE(written.containsKey(CString("destinationBookmarkData")));
    // The older alias key is only read, never written.
    EXPECT_FALSE(written.containsKey(CString("destination")));
    EXPECT_EQ(written.getString(CString("openWithApplication")), CString("Player"));

    CMediaAssetCopierSettings readBack(written);
    EXPECT_EQ(readBack.mDestination, destination);
    EXPECT_TRUE(readBack.mRetainStructureEnabled);
    EXPECT_TRUE(readBack.mLimitFilenameLengthEnabled);
    EXPECT_EQ(readBack.mNamingOption, 3);
    EXPECT_TRUE(readBack.mOpenWithEnabled);
    EXPECT_EQ(readBack.mOpenWithApplication, second);
}

TEST_F(CopierSettings, AStoredDestinationThatCannotBeFoundLeavesTheDefaultDestination)
{
    CFolderX destination = makeFolder("copies");
    CMediaAssetCopierSettings settings;
    settings.mDestination = destination;
    CDictionaryX written = sWriteCopierSettings(settings);

    // A folder that is gone by the time of the save has no bookmark at all.
    std::filesystem::remove(mFolder + "/copies");
    EXPECT_FALSE(sWriteCopierSettings(settings).containsKey(CString("destinationBookmarkData")));

    CDictionaryX unreadable;
    unreadable.setData(CString("destinationBookmarkData"), CData("not a bookmark", 14));
    CDictionaryX legacy;
    legacy.setData(CString("destination"), CData("an old alias record", 19));
    for (const CDictionaryX& stored : {written, unreadable, legacy}) {
        CMediaAssetCopierSettings readBack(stored);
        EXPECT_EQ(readBack.mDestination, settingslocations::defaultDestination());
        EXPECT_NE(readBack.mDestination.getPath(), CString("/"));
    }
}

TEST_F(CopierSettings, TheApplicationIsFoundByNameElseTheFirstIsTaken)
{
    CFolderX* editor = addApplication("Editor");
    CFolderX* player = addApplication("Player");
    struct SCase
    {
        const char* mStored;
        CFolderX* mExpected;
    } cases[] = {{"Player", player}, {"Editor", editor}, {"Gone", editor}, {"", editor}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mStored);
        CDictionaryX stored;
        stored.setString(CString("openWithApplication"), CString(c.mStored));
        stored.setBool(CString("openWithEnabled"), true);
        CMediaAssetCopierSettings settings(stored);
        EXPECT_EQ(settings.mOpenWithApplication, c.mExpected);
        EXPECT_TRUE(settings.mOpenWithEnabled);
        // A later save names the application that was selected.
        EXPECT_EQ(sWriteCopierSettings(settings).getString(CString("openWithApplication")),
                  c.mExpected->getURL().getFilesystemLastPathComponent());
    }
}

TEST_F(CopierSettings, OpenWithNeedsAnApplicationToOpenWith)
{
    CDictionaryX stored;
    stored.setBool(CString("openWithEnabled"), true);
    stored.setString(CString("openWithApplication"), CString("Player"));
    CMediaAssetCopierSettings settings(stored);
    EXPECT_FALSE(settings.mOpenWithEnabled);
    EXPECT_EQ(settings.mOpenWithApplication, nullptr);
    EXPECT_FALSE(sWriteCopierSettings(settings).containsKey(CString("openWithApplication")));
}

TEST_F(CopierSettings, AnInvalidNamingOptionIsReadUnchanged)
{
    for (UInt16 option : {UInt16(0), UInt16(7)}) {
        CDictionaryX stored;
        stored.setUInt16(CString("namingOption"), option);
        EXPECT_EQ(CMediaAssetCopierSettings(stored).mNamingOption, option);
    }
}
