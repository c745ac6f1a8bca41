// What the copier tests share: libraries of assets whose files exist with contents of their own, a folder
// for the copies, a listener that records the copier's events with their parameters, and a scripted
// interface that records every hook call and answers later, from the run loop, as a window would.
#pragma once

#include "../JobTestSupport.h"

#include "jobs/copier/CMediaAssetCopier.h"
#include "jobs/copier/CMediaAssetCopierInternals.h"
#include "jobs/copier/CMediaAssetCopierSettings.h"
#include "jobs/copier/CMediaAssetCopierUI.h"
#include "jobs/naming/CNamingOptionsRegistry.h"
#include "library/CMediaAsset.h"
#include "library/CMediaAssetLibrary.h"
#include "library/COpenWithApplicationsRegistry.h"
#include "media/MediaStartup.h"
#include "media/split/CSplitAudioFileRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace copiertest {

using jobtest::SHookCall;
using jobtest::sUTF8;

// The files under the folder, as paths relative to it, in order.
inline std::vector<std::string> sFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The size of the file in bytes.
inline UInt64 sSize(const std::string& path)
{
    return UInt64(std::filesystem::file_size(path));
}

// The interface double: every hook of the table is recorded under its name, and retains are counted.
class CScriptedCopierUI : public jobtest::TScriptedJobUI<CMediaAssetCopier>
{
public:
    CScriptedCopierUI()
    {
        SMediaAssetCopierUIHooks hooks;
        hooks.mRetainObject = sRetain;
        hooks.mReleaseObject = sRelease;
        hooks.mCantFindFile = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& t) {
            sRecord("cantFindFile", c, t);
        };
        hooks.mCantDeleteFile = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& name,
                                   const CString& reason) {
            sRecord("cantDeleteFile", c, name + CString(" | ") + reason);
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
        hooks.mSourceIsShort = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& name,
                                  const CString& now, const CString& atImport, const CString& kept) {
            sRecord("sourceIsShort", c,
                    name + CString(" | ") + now + CString(" | ") + atImport + CString(" | ") + kept);
        };
        hooks.mOverwritingSourceFile = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& t) {
            sRecord("overwritingSourceFile", c, t);
        };
        hooks.mOverwritingSourceFiles = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& t) {
            sRecord("overwritingSourceFiles", c, t);
        };
        hooks.mCopyFailed = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& name,
                               const CString& reason) {
            sRecord("copyFailed", c, name + CString(" | ") + reason);
        };
        hooks.mFilesAreIdentical = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c, const CString& t) {
            sRecord("filesAreIdentical", c, t);
        };
        hooks.mShowSheet = [](SMediaAssetCopierUIInfo*, CMediaAssetCopier* c) {
            sRecord("showSheet", c, CString());
        };
        CMediaAssetCopierUI::setHooks(hooks);
    }
    ~CScriptedCopierUI() { CMediaAssetCopierUI::setHooks(SMediaAssetCopierUIHooks()); }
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

class CCopierRecordingListener : public jobtest::TEventRecorder<SCopierEvent>
{
protected:
    SCopierEvent recordOf(const CEvent& event) const override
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
        return record;
    }
};

class CopierFixture : public jobtest::TJobRunFixture<CMediaAssetCopier, CScriptedCopierUI>
{
protected:
    void SetUp() override
    {
        TJobRunFixture::SetUp();
        // Naming options and open-with applications start empty.
        CNamingOptionsRegistry::unload();
        COpenWithApplicationsRegistry::unload();
        startupMediaLayer();
        CSplitAudioFileRegistry::loadExtensionSets(CArrayX());

        mCopySliceSize = CMediaAssetCopierInternals::sCopySliceSize;
        makeFolder("lib");
        makeFolder("out");
        mLibrary = makeLibrary("Lib", "lib", nullptr);
        mSettings.mDestination = folderAt("out");
    }
    void TearDown() override
    {
        mCopier.reset();
        CMediaAssetCopierInternals::sCopySliceSize = mCopySliceSize;
        CMediaAssetCopierInternals::sCopySliceHook = nullptr;
        mLibraries.clear();
        CNamingOptionsRegistry::unload();
        COpenWithApplicationsRegistry::unload();
        TJobRunFixture::TearDown();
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

    CMediaAssetCopier& job() override { return copier(); }

    // Whether the two files hold the same bytes, by cmp.
    bool sameContents(const std::string& path1, const std::string& path2) const
    {
        std::string command = "cmp -s '" + path1 + "' '" + path2 + "'";
        return std::system(command.c_str()) == 0;
    }

    CCopierRecordingListener mListener;
    SMediaAssetCopierUIInfo mUIInfo;
    CMediaAssetCopierSettings mSettings;
    std::vector<std::unique_ptr<CMediaAssetLibrary>> mLibraries;
    CMediaAssetLibrary* mLibrary = nullptr;
    CMediaAssetArray mAssets;
    std::unique_ptr<CMediaAssetCopier> mCopier;
    // What a test may change of the copier's slices, put back afterwards.
    UInt64 mCopySliceSize = 0;
};

} // namespace copiertest
