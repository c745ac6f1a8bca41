// The source-list model's tests share these: a log of what the model sends its view, and a fixture with
// an empty database, a search session and a model over them, with helpers that fill the database.
#pragma once

#include "SourceListTestSupport.h"

#include "framework/CEventRegistry.h"
#include "jobs/session/CSearchSession.h"
#include "jobs/sourcelist/CSearchMasterListCore.h"
#include "library/CDatabase.h"
#include "library/CDatabaseUI.h"
#include "media/MediaStartup.h"
#include "platform/PreferencesDomain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sourcelisttest {

// One event as the view's bridge got it, with copies of its lists (they live only during the call).
struct SSent
{
    OSType mKind;
    CSMLItem* mItem = nullptr;
    std::vector<CSMLItem*> mItems;
    std::vector<CMediaAsset*> mAssets;
};

class CViewLog : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        SSent sent;
        sent.mKind = event.getKind();
        if (event.hasParameter(kSearchMasterListItemParameter))
            sent.mItem = static_cast<CSMLItem*>(event.getObjectParameter(kSearchMasterListItemParameter));
        if (event.hasParameter(kSearchMasterListItemsParameter)) {
            const auto* items =
                static_cast<const CSMLItemList*>(event.getObjectParameter(kSearchMasterListItemsParameter));
            for (UInt32 i = 0; i < items->getCount(); i++)
                sent.mItems.push_back(items->getAt(i));
        }
        if (event.hasParameter(kMediaAssetArrayEventParameter)) {
            const auto* assets = static_cast<const CMediaAssetArray*>(
                event.getObjectParameter(kMediaAssetArrayEventParameter));
            for (UInt32 i = 0; i < assets->getCount(); i++)
                sent.mAssets.push_back(assets->getAt(i));
        }
        mSent.push_back(sent);
        return 0;
    }

    std::vector<OSType> kinds() const
    {
        std::vector<OSType> kinds;
        for (const SSent& sent : mSent)
            kinds.push_back(sent.mKind);
        return kinds;
    }
    const SSent* last(OSType kind) const
    {
        for (auto it = mSent.rbegin(); it != mSent.rend(); ++it)
            if (it->mKind == kind)
                return &*it;
        return nullptr;
    }
    void clear() { mSent.clear(); }

    std::vector<SSent> mSent;
};

// Registered for everything the model broadcasts or hears, to see that nothing of the view's goes there.
class CBroadcastLog : public CEventHandler
{
public:
    explicit CBroadcastLog(std::initializer_list<OSType> kinds)
    {
        for (OSType kind : kinds)
            CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kind), this);
    }
    ~CBroadcastLog() override { CEventRegistry::removeHandlerFromAll(this); }
    UInt64 handleEvent(const CEvent& event) override
    {
        mKinds.push_back(event.getKind());
        return 0;
    }
    std::vector<OSType> mKinds;
};

inline std::vector<CMediaAsset*> sVector(const CMediaAssetArray& assets)
{
    std::vector<CMediaAsset*> vector;
    for (UInt32 i = 0; i < assets.getCount(); i++)
        vector.push_back(assets[i]);
    return vector;
}

inline std::vector<CMediaAsset*> sJoined(std::initializer_list<CMediaAssetArray> arrays)
{
    std::vector<CMediaAsset*> vector;
    for (const CMediaAssetArray& array : arrays)
        for (UInt32 i = 0; i < array.getCount(); i++)
            vector.push_back(array[i]);
    return vector;
}

class SearchMasterListTest : public CTestFolderFixture
{
protected:
    void SetUp() override
    {
        CTestFolderFixture::SetUp();
        ::setenv("XDG_CONFIG_HOME", (mFolder + "/config").c_str(), 1);
        platform::discardPreferencesDomains();
        startupMediaLayer();
        CDatabase::resetForTesting();
        mSession = std::make_unique<CSearchSession>();
    }
    void TearDown() override
    {
        mModel.reset();
        mSession.reset();
        CDatabase::resetForTesting();
        CDatabaseUI::setInterfaceHooks(SDatabaseInterfaceHooks());
        platform::discardPreferencesDomains();
        CTestFolderFixture::TearDown();
    }

    // The model over what the database and the session hold now.
    CSearchMasterListCore& makeModel()
    {
        mModel = std::make_unique<CSearchMasterListCore>(&mView, mSession.get());
        return *mModel;
    }

    // A top-level database library in a folder of the test (available), with new assets.
    CMediaAssetLibrary* addLibrary(const char* name, UInt32 assetCount, CMediaAssetArray* assets = nullptr)
    {
        std::string path = mFolder + "/" + name;
        std::filesystem::create_directories(path);
        CMediaAssetLibrary* library = CDatabase::newMediaAssetLibrary(libraryDictionary(name, path), 0);
        CMediaAssetArray made = addAssets(library, assetCount);
        if (assets != nullptr)
            *assets = made;
        return library;
    }
    CMediaAssetLibrary* addChildLibrary(CMediaAssetLibrary* parent, const char* name, UInt32 assetCount,
                                        CMediaAssetArray* assets = nullptr)
    {
        CMediaAssetLibrary* library =
            parent->newChildMediaAssetLibrary(childLibraryDictionary(name, name), 0);
        CMediaAssetArray made = addAssets(library, assetCount);
        if (assets != nullptr)
            *assets = made;
        return library;
    }
    // A top-level smart set of the database holding the assets (the rules are not run).
    CMediaAssetSet* addSmartSet(const char* name, const CMediaAssetArray& assets)
    {
        CMediaAssetSet* set = newSet(name, true, assets);
        CDatabase::addMediaAssetSet(set);
        return set;
    }

    CSMLItem* heading(UInt32 type) { return mModel->getHeadingItem(type); }
    CSMLItem* child(CSMLItem* parent, UInt32 index) { return parent->getChildren()[index]; }
    CSMLItem* binItem(UInt32 index) { return child(heading(kSMLItemTypeBinsHeading), index); }

    CViewLog mView;
    std::unique_ptr<CSearchSession> mSession;
    std::unique_ptr<CSearchMasterListCore> mModel;
};

} // namespace sourcelisttest
