// The preferences window's tests share a window over a preferences folder of the test's own, with the
// program's metadata registry, naming options and split-file extension sets as a fresh start has them, and
// the user columns' titles put back afterwards.
#pragma once

#include "../../panels/processsettings/ProcessSettingsPanelTestSupport.h"
#include "app/PreferencesWindowController.h"
#include "jobs/naming/CNamingOptionsRegistry.h"
#include "library/ApplicationMetadataItems.h"
#include "library/CDatabase.h"
#include "library/CDatabaseMetadataItems.h"
#include "library/CMetadataRegistry.h"
#include "media/split/CSplitAudioFileRegistry.h"

#include <memory>
#include <vector>

namespace preferencestest {

class PreferencesWindowTest : public processsettingstest::ProcessSettingsPanelTest
{
protected:
    void SetUp() override
    {
        processsettingstest::ProcessSettingsPanelTest::SetUp();
        sSetUpMetadata();
        originalUserTitles();
        CNamingOptionsRegistry::unload();
        CSplitAudioFileRegistry::createDefaultExtensionSets();
    }
    void TearDown() override
    {
        mWindow.reset();
        // The user items are the program's own: the next test sees the titles the process started with.
        for (UInt32 number = 1; number <= 30; ++number)
            const_cast<CMetadataItem*>(
                CDatabase::getMetadataRegistry().getItem(getDatabaseUserItemID(number)))
                ->setName(originalUserTitles()[number - 1]);
        CNamingOptionsRegistry::unload();
        CSplitAudioFileRegistry::createDefaultExtensionSets();
        processsettingstest::ProcessSettingsPanelTest::TearDown();
    }

    PreferencesWindowController& window()
    {
        if (!mWindow)
            mWindow = std::make_unique<PreferencesWindowController>();
        return *mWindow;
    }
    void show()
    {
        window().showWindow();
        ASSERT_TRUE(uitest::pumpUntil([&] { return window().isVisible(); }));
    }
    static std::vector<QString> extensionSetDescriptions()
    {
        std::vector<QString> descriptions;
        for (UInt32 index = 0; index < CSplitAudioFileRegistry::getExtensionSetCount(0); ++index)
            descriptions.push_back(QString::fromStdString(
                CSplitAudioFileRegistry::getExtensionSetAtIndex(index)->getDescription().getUTF8String()));
        return descriptions;
    }

    static const std::vector<CString>& originalUserTitles()
    {
        static const std::vector<CString> titles = [] {
            std::vector<CString> names;
            for (UInt32 number = 1; number <= 30; ++number)
                names.push_back(
                    CDatabase::getMetadataRegistry().getItem(getDatabaseUserItemID(number))->getName(0));
            return names;
        }();
        return titles;
    }

    std::unique_ptr<PreferencesWindowController> mWindow;
};

} // namespace preferencestest
