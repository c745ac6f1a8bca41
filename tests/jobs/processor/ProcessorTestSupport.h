// What the processor tests share: a folder with a library of assets whose files exist (their audio is never
// read before the chains are built, so any bytes will do), settings that write WAVE into a folder of the
// test, a listener that records the job's events, and a scripted interface that records every hook call
// and answers later, from the run loop, through the continue function the script names.
#pragma once

#include "../../TemporaryFolder.h"

#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/processor/CMediaAssetProcessor.h"
#include "jobs/processor/CMediaAssetProcessorInternals.h"
#include "jobs/processor/CMediaAssetProcessorUI.h"
#include "jobs/processor/ProcessorPreferences.h"
#include "jobs/settings/CMediaAssetProcessSettings.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "media/MediaStartup.h"
#include "media/split/CSplitAudioFileRegistry.h"
#include "platform/MainLoop.h"
#include "platform/PreferencesDomain.h"
#include "toolbox/CPreferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace processortest {

inline std::string sUTF8(const CString& text)
{
    return text.getUTF8String();
}

struct SHookCall
{
    std::string mHook;
    std::string mText;
};

// The interface double. An answer in the script is queued to the main loop when its hook is called, as a
// window's answer would come; a hook without an answer leaves the job waiting.
class CScriptedProcessorUI
{
public:
    using Answer = std::function<void(CMediaAssetProcessor* processor)>;

    CScriptedProcessorUI()
    {
        sCurrent = this;
        SMediaAssetProcessorUIHooks hooks;
        hooks.mAssetIsProtected = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& t) {
            sRecord("assetIsProtected", p, t);
        };
        hooks.mCantDeleteFile = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& t) {
            sRecord("cantDeleteFile", p, t);
        };
        hooks.mCantFindFile = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& t) {
            sRecord("cantFindFile", p, t);
        };
        hooks.mChooseFolder = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p) {
            sRecord("chooseFolder", p, CString());
        };
        hooks.mFileAlreadyExists = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                      const CString& t) { sRecord("fileAlreadyExists", p, t); };
        hooks.mFileIsLocked = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& t) {
            sRecord("fileIsLocked", p, t);
        };
        hooks.mFilesAlreadyExist = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                      const CString& t) { sRecord("filesAlreadyExist", p, t); };
        hooks.mFilesAreLocked = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& t) {
            sRecord("filesAreLocked", p, t);
        };
        hooks.mFileHasNoAudio = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& t) {
            sRecord("fileHasNoAudio", p, t);
        };
        hooks.mFilesAreIdentical = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                      const CString& t) { sRecord("filesAreIdentical", p, t); };
        hooks.mFormatNotSupported = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                       CMediaAsset* asset, CFileMediaInfo*) {
            sRecord("formatNotSupported", p, asset->getFilenamesString());
        };
        hooks.mNoExtensionSetDefined = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                          const CString& t) { sRecord("noExtensionSetDefined", p, t); };
        hooks.mNormalizeWillClip = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p, const CString& a,
                                      const CString& b) {
            sRecord("normalizeWillClip", p, a + CString(" ") + b);
        };
        hooks.mOverwritingSourceFile = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                          const CString& t) { sRecord("overwritingSourceFile", p, t); };
        hooks.mOverwritingSourceFiles = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p,
                                           const CString& t) { sRecord("overwritingSourceFiles", p, t); };
        hooks.mShowSheet = [](SMediaAssetProcessorUIInfo*, CMediaAssetProcessor* p) {
            sRecord("showSheet", p, CString());
        };
        CMediaAssetProcessorUI::setHooks(hooks);
    }
    CScriptedProcessorUI(const CScriptedProcessorUI&) = delete;
    CScriptedProcessorUI& operator=(const CScriptedProcessorUI&) = delete;
    ~CScriptedProcessorUI()
    {
        CMediaAssetProcessorUI::setHooks(SMediaAssetProcessorUIHooks());
        sCurrent = nullptr;
    }

    // Each call of the hook is answered so (the latest answer given for it).
    void answer(const std::string& hook, Answer answer) { mAnswers[hook] = std::move(answer); }

    std::vector<SHookCall> mCalls;
    std::map<std::string, Answer> mAnswers;

private:
    static void sRecord(const char* hook, CMediaAssetProcessor* processor, const CString& text)
    {
        CScriptedProcessorUI* ui = sCurrent;
        if (ui == nullptr)
            return;
        ui->mCalls.push_back({hook, sUTF8(text)});
        auto found = ui->mAnswers.find(hook);
        if (found == ui->mAnswers.end())
            return;
        auto* pending = new std::function<void()>([answer = found->second, processor] { answer(processor); });
        platform::performOnMainLoop(
            [](void* userData) {
                auto* call = static_cast<std::function<void()>*>(userData);
                (*call)();
                delete call;
            },
            [](void* userData) { delete static_cast<std::function<void()>*>(userData); }, pending);
    }

    static inline CScriptedProcessorUI* sCurrent = nullptr;
};

struct SEventRecord
{
    OSType mKind;
    std::string mText;
    Float32 mTotal = 0;
};

class CRecordingListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        SEventRecord record{event.getKind(), std::string()};
        if (event.hasParameter(kProcessorStartTextParameter))
            record.mText =
                sUTF8(*static_cast<const CString*>(event.getObjectParameter(kProcessorStartTextParameter)));
        mEvents.push_back(record);
        return 0;
    }
    int countOf(OSType kind) const
    {
        int count = 0;
        for (const SEventRecord& event : mEvents)
            count += (event.mKind == kind) ? 1 : 0;
        return count;
    }
    std::vector<SEventRecord> mEvents;
};

class ProcessorFixture : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        // Preferences of this test only.
        ::setenv("XDG_CONFIG_HOME", pathOf("config").c_str(), 1);
        platform::discardPreferencesDomains();
        startupMediaLayer();
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());

        mAssets = CMediaAssetArray();
        mSettings = CMediaAssetProcessSettings();
        mUI.mCalls.clear();
        mUI.mAnswers.clear();
        mListener.mEvents.clear();
        makeFolder("lib");
        makeFolder("out");
        mLibrary = std::make_unique<CMediaAssetLibrary>(nullptr, CDictionaryX(), 0);
        mLibrary->setName(CString("Lib"));
        mLibrary->setLocation(folderAt("lib"));

        mSettings.mFileMediaInfo.setFileTypeID('WAVE');
        CAudioTrackMediaInfo* track = mSettings.mFileMediaInfo.addAudioTrackMediaInfo();
        track->setCodecTypeID('NONE');
        track->setBits(16);
        track->setSampleRate(0);
        track->setChannelMap(0);
        mSettings.mDestFolderOption = CMediaAssetProcessSettings::kDestinationFolder;
        mSettings.mDestFolder = folderAt("out");
    }
    void TearDown() override
    {
        mProcessor.reset();
        mLibrary.reset();
        platform::discardPreferencesDomains();
        CTestFolderFixture::TearDown();
    }

    CFolderX folderAt(const std::string& name) const
    {
        return CFolderX(CURLX(CString(pathOf(name)), true, 0));
    }

    // An asset of the library, its files made in the library's folder unless told otherwise.
    CMediaAsset* addAsset(const std::vector<std::string>& names, UInt16 channelMap = 2,
                          Float32 seconds = 10.0f, UInt32 codec = 'NONE', bool withAudio = true,
                          bool makeFiles = true)
    {
        CMediaAsset* asset = new CMediaAsset(*mLibrary);
        for (const std::string& name : names) {
            if (makeFiles)
                makeFile("lib/" + name, "not audio");
            CFileMediaInfo* file = new CFileMediaInfo(nullptr);
            file->setFilename(CString(name));
            file->setFileTypeID('WAVE');
            if (withAudio) {
                CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
                track->setCodecTypeID(codec);
                track->setBits(16);
                track->setSampleRate(44100);
                track->setChannelMap(names.size() > 1 ? 1 : channelMap);
                track->getDuration() = CTimeInfo(seconds);
            }
            asset->addFileMediaInfo(file);
        }
        if (names.size() > 1)
            asset->setAudioChannelMap(0, channelMap);
        mAssets.add(asset);
        return asset;
    }

    void setPreference(const SUInt32Pref& pref, SInt32 value) { CPreferences::set(pref, value); }

    CMediaAssetProcessor& processor()
    {
        if (!mProcessor) {
            mProcessor = std::make_unique<CMediaAssetProcessor>();
            mProcessor->setup(&mUIInfo, &mListener, &mSettings, mAssets, nullptr);
        }
        return *mProcessor;
    }

    // Starts a run and lets the main loop drive it until it has ended or waits for an answer nobody gives.
    void run()
    {
        ASSERT_EQ(processor().start(), kNoError);
        runOn();
    }
    void runOn()
    {
        platform::runMainLoopUntil([this] { return finishedOrStuck(); }, 10.0);
        ASSERT_TRUE(finishedOrStuck());
    }
    bool finishedOrStuck()
    {
        return (mProcessor->getState() == CMediaAssetProcessor::kStateFinished) ||
               ((mProcessor->getState() == CMediaAssetProcessor::kStateWaiting) && !mUI.mCalls.empty() &&
                (mUI.mAnswers.count(mUI.mCalls.back().mHook) == 0));
    }

    // Starts a run and steps it by hand (its timer parked) until the state comes; answers whether it came.
    bool stepUntil(SInt32 state)
    {
        if (processor().getState() == CMediaAssetProcessor::kStateFinished) {
            if (processor().start() != kNoError)
                return false;
            processor().pause();
        }
        for (int step = 0; step < 10000; step++) {
            if (processor().getState() == state)
                return true;
            if ((processor().getState() == CMediaAssetProcessor::kStateWaiting) ||
                (processor().getState() == CMediaAssetProcessor::kStateFinished))
                return false;
            processor().doWork();
        }
        return false;
    }

    // The names of every file of every committed item, "|" between items' sets and "," between a set's
    // files.
    std::string itemNames() const
    {
        std::string names;
        for (const auto& item : mProcessor->getInternals().mItems)
            for (UInt32 s = 0; s < item->mFileSets.getCount(); s++) {
                CFileWriterFileInfo* set = item->mFileSets.getFileWriterFileInfoAtIndex(s);
                if (!names.empty())
                    names += "|";
                for (UInt32 f = 0; f < set->getFileCount(); f++)
                    names += (f > 0 ? "," : "") + sUTF8(set->getFileAtIndex(f).getName());
            }
        return names;
    }

    std::vector<std::string> hooksCalled() const
    {
        std::vector<std::string> hooks;
        for (const SHookCall& call : mUI.mCalls)
            if (call.mHook != "showSheet")
                hooks.push_back(call.mHook);
        return hooks;
    }

    CScriptedProcessorUI mUI;
    CRecordingListener mListener;
    SMediaAssetProcessorUIInfo mUIInfo;
    CMediaAssetProcessSettings mSettings;
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    CMediaAssetArray mAssets;
    std::unique_ptr<CMediaAssetProcessor> mProcessor;
};

} // namespace processortest
