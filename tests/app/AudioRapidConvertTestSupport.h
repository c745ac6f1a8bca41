// What the rapid-convert tests share: settings of the test's own (a fresh preferences folder, presets
// forgotten), the media layer and the jobs' interface hooks, WAVE files made by sox, and a delegate that
// records how often each run told it of its end and releases the controller there, as the application does.
#pragma once

#include "../CommandOutput.h"
#include "../WaitUntil.h"
#include "../WidgetTestSupport.h"
#include "../jobs/settings/ProcessSettingsTestSupport.h"
#include "app/AudioRapidConvertWindowController.h"
#include "app/AudioRapidConvertWindows.h"
#include "library/CAudioTrackMediaInfo.h"
#include "media/MediaStartup.h"
#include "media/split/CSplitAudioFileRegistry.h"
#include "panels/ImportProgressSheets.h"
#include "panels/JobInterfaceHooks.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rapidtest {

using testcommand::sRun;

// The widget tests' checks (every text in its table, windows closed, scripted answers dropped).
struct SWidgetTestChecks : uitest::WidgetTest
{
    void TestBody() override {}
    using uitest::WidgetTest::SetUp;
    using uitest::WidgetTest::TearDown;
};

class RapidConvertTest : public CProcessSettingsTest, public AudioRapidConvertWindowControllerDelegate
{
protected:
    void SetUp() override
    {
        CProcessSettingsTest::SetUp();
        mChecks.SetUp();
        startupMediaLayer();
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());
        JobInterface::installHooks();
        mFinished.clear();
    }
    void TearDown() override
    {
        mControllers.clear();
        mChecks.TearDown();
        CProcessSettingsTest::TearDown();
    }

    // Released at its end, as the application releases it.
    void audioRapidConvertWindowControllerFinished(AudioRapidConvertWindowController* controller) override
    {
        mFinished[controller]++;
        // The jobs must have returned from their events by now: releasing here is what the application
        // does, and the sanitiser reports any later use.
        if (mReleaseAtEnd)
            mControllers.erase(std::remove_if(mControllers.begin(), mControllers.end(),
                                              [controller](const auto& c) { return c.get() == controller; }),
                               mControllers.end());
    }

    AudioRapidConvertWindowController* newController()
    {
        mControllers.push_back(std::make_unique<AudioRapidConvertWindowController>());
        mControllers.back()->setDelegate(this);
        return mControllers.back().get();
    }

    // The folder queued on the run.
    static void addFolder(AudioRapidConvertWindowController* controller, const std::string& path)
    {
        CFolderX folder = folderOf(path);
        TPtrArray<CFolderX*> folders;
        folders.add(&folder);
        controller->addFolders(folders);
    }

    // A new run of the folder with the settings.
    AudioRapidConvertWindowController* newRun(const std::string& in,
                                              const CMediaAssetProcessSettings& settings)
    {
        AudioRapidConvertWindowController* controller = newController();
        controller->setMediaAssetProcessSettings(&settings);
        addFolder(controller, in);
        return controller;
    }

    int finishedCount(AudioRapidConvertWindowController* controller) const
    {
        auto found = mFinished.find(controller);
        return (found == mFinished.end()) ? 0 : found->second;
    }

    bool waitForEnd(AudioRapidConvertWindowController* controller,
                    double seconds = testwait::kDefaultTimeoutSeconds)
    {
        return uitest::pumpUntil([&] { return finishedCount(controller) > 0; }, seconds);
    }

    // Short 16-bit WAVE tones by sox in the folder below the test's own, made as it goes.
    std::string makeWaves(const std::string& folder, const std::vector<std::string>& names, int channels = 2,
                          int rate = 44100)
    {
        std::string path = mFolder + "/" + folder;
        std::filesystem::create_directories(path);
        for (const std::string& name : names)
            sRun("sox -n -b 16 -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " '" + path +
                 "/" + name + "' synth 0.2 sine 440 vol 0.5");
        return path;
    }

    static std::vector<std::string> numbered(int count, const std::string& extension = ".wav")
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; i++)
            names.push_back("tone" + std::to_string(i) + extension);
        return names;
    }

    // The names in the folder, sorted; none when it is missing.
    static std::vector<std::string> namesIn(const std::string& path)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static CFolderX folderOf(const std::string& path)
    {
        return CFolderX(CURLX(CString(path), true, CURLX::kPathStylePOSIX));
    }
    static CFileX fileOf(const std::string& path)
    {
        return CFileX(CURLX(CString(path), false, CURLX::kPathStylePOSIX));
    }

    // The output format of the type and codec at 16 bits, the sources' rate and channels, into the folder.
    CMediaAssetProcessSettings settingsFor(UInt32 fileType, UInt32 codec, const std::string& out)
    {
        CMediaAssetProcessSettings settings;
        settings.mFileMediaInfo.setFileTypeID(fileType);
        CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
        track->setCodecTypeID(codec);
        track->setBits(16);
        track->setSampleRate(0);
        track->setChannelMap(0);
        std::filesystem::create_directories(out);
        settings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
        settings.mDestFolder = folderOf(out);
        return settings;
    }

    SWidgetTestChecks mChecks;
    std::vector<std::unique_ptr<AudioRapidConvertWindowController>> mControllers;
    std::map<AudioRapidConvertWindowController*, int> mFinished;
    bool mReleaseAtEnd = false;
};

} // namespace rapidtest
