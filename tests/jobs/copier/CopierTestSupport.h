// What the copier tests share: libraries of assets whose files exist with contents of their own, a folder
// for the copies, a listener that records the copier's events with their parameters, and a scripted
// interface that records every hook call and answers later, from the run loop, as a window would.
#pragma once

#include "../../TemporaryFolder.h"

#include "framework/CFolderX.h"
#include "framework/CURLX.h"
#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/copier/CMediaAssetCopierUI.h"
#include "jobs/naming/CNamingOptionsRegistry.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "media/MediaStartup.h"
#include "media/split/CSplitAudioFileRegistry.h"
#include "platform/MainLoop.h"
#include "platform/PreferencesDomain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace copiertest {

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
class CScriptedCopierUI
{
public:
    using Answer = std::function<void(CMediaAssetCopier* copier)>;

    CScriptedCopierUI()
    {
        sCurrent = this;
        SMediaAssetCopierUIHooks hooks;
        hooks.mRetainObject = [](void* object) { sCurrent->mRetained[object]++; };
        hooks.mReleaseObject = [](void* object) { sCurrent->mRetained[object]--; };
        hooks.mCantFindFile = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& t) {
            sRecord("cantFindFile", c, t);
        };
        hooks.mCantDeleteFile = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& t) {
            sRecord("cantDeleteFile", c, t);
        };
        hooks.mChooseFolder = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c) {
            sRecord("chooseFolder", c, CString());
        };
        hooks.mFileAlreadyExists = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& t) {
            sRecord("fileAlreadyExists", c, t);
        };
        hooks.mFileIsLocked = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& t) {
            sRecord("fileIsLocked", c, t);
        };
        hooks.mFilesAlreadyExist = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& t) {
            sRecord("filesAlreadyExist", c, t);
        };
        hooks.mFilesAreLocked = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& t) {
            sRecord("filesAreLocked", c, t);
        };
        hooks.mOverwritingSourceFile = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& t) {
            sRecord("overwritingSourceFile", c, t);
        };
        hooks.mOverwritingSourceFiles = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& t) {
            sRecord("overwritingSourceFiles", c, t);
        };
        hooks.mShowSheet = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c) {
            sRecord("showSheet", c, CString());
        };
        CMediaAssetCopierUI::setHooks(hooks);
    }
    CScriptedCopierUI(const CScriptedCopierUI&) = delete;
    CScriptedCopierUI& operator=(const CScriptedCopierUI&) = delete;
    ~CScriptedCopierUI()
    {
        CMediaAssetCopierUI::setHooks(SMediaAssetCopierUIHooks());
        sCurrent = nullptr;
    }

    // Each call of the hook is answered so (the latest answer given for it).
    void answer(const std::string& hook, Answer answer) { mAnswers[hook] = std::move(answer); }

    std::vector<SHookCall> mCalls;
    std::map<std::string, Answer> mAnswers;
    // Retains less releases, per object.
    std::map<void*, int> mRetained;

private:
    static void sRecord(const char* hook, CMediaAssetCopier* copier, const CString& text)
    {
        CScriptedCopierUI* ui = sCurrent;
        if (ui == nullptr)
            return;
        ui->mCalls.push_back({hook, sUTF8(text)});
        auto found = ui->mAnswers.find(hook);
        if (found == ui->mAnswers.end())
            return;
        auto* pending = new std::function<void()>([answer = found->second, copier] { answer(copier); });
        platform::performOnMainLoop(
            [](void* userData) {
                auto* call = static_cast<std::function<void()>*>(userData);
                (*call)();
                delete call;
            },
            [](void* userData) { delete static_cast<std::function<void()>*>(userData); }, pending);
    }

    static inline CScriptedCopierUI* sCurrent = nullptr;
};

struct SCopierEvent
{
    OSType mKind = 0;
    std::string mText;
    // 'Cpy1' … 'Cpy6' and 'Cpy9' of the event, where present.
    std::map<OSType, UInt64> mNumbers;
    std::string mSourceName;
    std::string mDestinationName;
};

class CRecordingListener : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        SCopierEvent record;
        record.mKind = event.getKind();
        if (event.hasParameter(kCopierStartTextParameter))
            record.mText =
                sUTF8(*static_cast<const CString*>(event.getObjectParameter(kCopierStartTextParameter)));
        for (OSType key :
             {kCopierFilesDoneParameter, kCopierTotalFilesParameter, kCopierFailedFilesParameter})
            if (event.hasParameter(key))
                record.mNumbers[key] = event.getParameter(key, kEventParameterTypeUInt32, 4);
        for (OSType key : {kCopierFileBytesDoneParameter, kCopierFileSizeParameter, kCopierBytesDoneParameter,
                           kCopierTotalBytesParameter})
            if (event.hasParameter(key))
                record.mNumbers[key] = event.getParameter(key, kEventParameterTypeUInt64, 8);
        if ((record.mKind == kCopierProgressEventKind) && event.hasParameter(kCopierSourceNameParameter)) {
            record.mSourceName =
                sUTF8(*static_cast<const CString*>(event.getObjectParameter(kCopierSourceNameParameter)));
            record.mDestinationName = sUTF8(
                *static_cast<const CString*>(event.getObjectParameter(kCopierDestinationNameParameter)));
        }
        mEvents.push_back(record);
        return 0;
    }
    int countOf(OSType kind) const
    {
        int count = 0;
        for (const SCopierEvent& event : mEvents)
            count += (event.mKind == kind) ? 1 : 0;
        return count;
    }
    std::vector<SCopierEvent> eventsOf(OSType kind) const
    {
        std::vector<SCopierEvent> events;
        for (const SCopierEvent& event : mEvents)
            if (event.mKind == kind)
                events.push_back(event);
        return events;
    }
    std::vector<SCopierEvent> mEvents;
};

class CopierFixture : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        // Preferences of this test only: naming options and open-with applications start empty.
        ::setenv("XDG_CONFIG_HOME", pathOf("config").c_str(), 1);
        platform::discardPreferencesDomains();
        CNamingOptionsRegistry::unload();
        COpenWithApplicationsRegistry::unload();
        startupMediaLayer();
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());

        makeFolder("lib");
        makeFolder("out");
        mLibrary = makeLibrary("Lib", "lib", nullptr);
        mSettings.mDestination = folderAt("out");
    }
    void TearDown() override
    {
        mCopier.reset();
        mLibraries.clear();
        CNamingOptionsRegistry::unload();
        COpenWithApplicationsRegistry::unload();
        platform::discardPreferencesDomains();
        CTestFolderFixture::TearDown();
    }

    CFolderX folderAt(const std::string& name) const
    {
        return CFolderX(CURLX(CString(pathOf(name)), true, 0));
    }

    // A top-level library over a folder of the test, or a child library over a subfolder of its parent's
    // folder (owned by the parent).
    CMediaAssetLibrary* makeLibrary(const char* name, const std::string& folder, CMediaAssetLibrary* parent)
    {
        makeFolder(folder);
        if (parent != nullptr) {
            CDictionaryX dictionary;
            dictionary.setString(CString("name"), CString(name));
            dictionary.setString(CString("folderName"), CString(name));
            return parent->newChildMediaAssetLibrary(dictionary, 0);
        }
        CMediaAssetLibrary* library = new CMediaAssetLibrary(nullptr, CDictionaryX(), 0);
        library->setName(CString(name));
        library->setLocation(folderAt(folder));
        mLibraries.emplace_back(library);
        return library;
    }

    // An asset of the library whose files are made in the library's folder (unless told otherwise), each
    // with contents of its own.
    CMediaAsset* addAsset(const std::vector<std::string>& names, CMediaAssetLibrary* library = nullptr,
                          bool makeFiles = true)
    {
        if (library == nullptr)
            library = mLibrary;
        CMediaAsset* asset = new CMediaAsset(*library);
        std::string folder = sUTF8(library->getLocation().getPath());
        for (const std::string& name : names) {
            if (makeFiles)
                writeFile(folder + "/" + name, "contents of " + name + std::string(names.size() * 7, 'x'));
            CFileMediaInfo* file = new CFileMediaInfo(nullptr);
            file->setFilename(CString(name));
            file->setFileTypeID('WAVE');
            asset->addFileMediaInfo(file);
        }
        mAssets.add(asset);
        return asset;
    }

    static void writeFile(const std::string& path, const std::string& contents)
    {
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream << contents;
    }

    CMediaAssetCopier& copier()
    {
        if (!mCopier) {
            mCopier = std::make_unique<CMediaAssetCopier>();
            mCopier->setup(&mUIInfo, &mListener, &mSettings, mAssets);
        }
        return *mCopier;
    }

    // Starts a run and lets the main loop drive it until it has ended or waits for an answer nobody gives.
    void run()
    {
        ASSERT_EQ(copier().start(), kNoError);
        runOn();
    }
    void runOn()
    {
        platform::runMainLoopUntil([this] { return finishedOrStuck(); }, 10.0);
        ASSERT_TRUE(finishedOrStuck());
    }
    bool finishedOrStuck()
    {
        return (mCopier->getState() == CMediaAssetCopier::kStateFinished) ||
               ((mCopier->getState() == CMediaAssetCopier::kStateWaiting) && !mUI.mCalls.empty() &&
                (mUI.mAnswers.count(mUI.mCalls.back().mHook) == 0));
    }

    // Starts a run and steps it by hand (its timer parked) until the state comes; answers whether it came.
    bool stepUntil(UInt32 state)
    {
        if (copier().getState() == CMediaAssetCopier::kStateFinished) {
            if (copier().start() != kNoError)
                return false;
            copier().pause();
        }
        for (int step = 0; step < 10000; step++) {
            if (copier().getState() == state)
                return true;
            if ((copier().getState() == CMediaAssetCopier::kStateWaiting) ||
                (copier().getState() == CMediaAssetCopier::kStateFinished))
                return false;
            copier().doWork();
        }
        return false;
    }

    std::vector<std::string> hooksCalled() const
    {
        std::vector<std::string> hooks;
        for (const SHookCall& call : mUI.mCalls)
            if (call.mHook != "showSheet")
                hooks.push_back(call.mHook);
        return hooks;
    }

    // Whether the two files hold the same bytes, by cmp.
    bool sameContents(const std::string& path1, const std::string& path2) const
    {
        std::string command = "cmp -s '" + path1 + "' '" + path2 + "'";
        return std::system(command.c_str()) == 0;
    }

    CScriptedCopierUI mUI;
    CRecordingListener mListener;
    SMediaAssetCopierUIInfo mUIInfo;
    CMediaAssetCopierSettings mSettings;
    std::vector<std::unique_ptr<CMediaAssetLibrary>> mLibraries;
    CMediaAssetLibrary* mLibrary = nullptr;
    CMediaAssetArray mAssets;
    std::unique_ptr<CMediaAssetCopier> mCopier;
};

} // namespace copiertest
