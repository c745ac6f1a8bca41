// The parameters each of the model's events carries to its view: a view reads them by key, so a missing
// or extra parameter (an item list where the item was expected) breaks it without any other sign.
#include "SearchMasterListTestSupport.h"

#include <map>
#include <set>

using namespace sourcelisttest;

namespace {

// Which of the model's parameter keys each event the view got carries.
class CParameterLog : public CEventHandler
{
public:
    UInt64 handleEvent(const CEvent& event) override
    {
        std::set<OSType> keys;
        for (OSType key : {kSearchMasterListItemParameter, kSearchMasterListItemsParameter,
                           kMediaAssetArrayEventParameter, kEventRegistrySenderParameter})
            if (event.hasParameter(key))
                keys.insert(key);
        mKeys[event.getKind()].push_back(keys);
        mClass = event.getClass();
        return 0;
    }

    std::map<OSType, std::vector<std::set<OSType>>> mKeys;
    UInt32 mClass = 0;
};

TEST_F(SearchMasterListTest, EachEventToTheViewCarriesExactlyItsParameters)
{
    CMediaAssetArray assets;
    CMediaAssetLibrary* drums = addLibrary("Drums", 2, &assets);
    mSession->addMediaAssetsToCurrentBin(assets);
    CParameterLog log;
    CSearchMasterListCore model(&log, mSession.get());

    // Every one of the seven events, from the calls and announcements that send them.
    model.postItemsChanged(nullptr); // 'SMC1' for the root
    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind,
                                          addChildLibrary(drums, "Kicks", 0)); // 'SMC2'
    model.newBin();                                                            // 'SMC1' 'SMC4' 'SMC2' 'SMC3'
    (void)mSession->addRecentSearch(CString("kick"), assets);                  // 'SMC5' 'SMC6'
    model.emptyBin(mSession->getMediaAssetBinAt(0));                           // 'SMC7'

    const std::set<OSType> item{kSearchMasterListItemParameter};
    const std::set<OSType> items{kSearchMasterListItemsParameter};
    const std::set<OSType> itemAndChildren{kSearchMasterListItemParameter, kSearchMasterListItemsParameter};
    const std::set<OSType> assetsOnly{kMediaAssetArrayEventParameter};
    const std::set<OSType> none;
    const std::pair<OSType, std::set<OSType>> expected[] = {
        {'SMC1', itemAndChildren}, {'SMC2', items}, {'SMC3', item}, {'SMC4', items}, {'SMC5', none},
        {'SMC6', assetsOnly},      {'SMC7', none},
    };
    for (const auto& [kind, keys] : expected) {
        ASSERT_FALSE(log.mKeys[kind].empty()) << std::string(reinterpret_cast<const char*>(&kind), 4);
        for (const std::set<OSType>& got : log.mKeys[kind])
            EXPECT_EQ(got, keys) << std::string(reinterpret_cast<const char*>(&kind), 4);
    }
    EXPECT_EQ(log.mClass, UInt32(kEventClassCustom));
}

// 'SMC1' names the item and hands over that item's own children (the root list for the root).
TEST_F(SearchMasterListTest, ChildrenChangedHandsOverTheItemsOwnChildren)
{
    addLibrary("Drums", 0);
    CSearchMasterListCore& model = makeModel();
    CSMLItem* libraries = heading(kSMLItemTypeLibrariesHeading);
    CSMLItem* bins = heading(kSMLItemTypeBinsHeading);

    CDatabase::sendMediaAssetLibraryEvent(kMediaAssetLibraryAddedEventKind, addLibrary("Keys", 0));
    model.renameItem(binItem(0), CString("Keepers"));
    model.postItemsChanged(nullptr);

    std::vector<const SSent*> childrenChanged;
    for (const SSent& sent : mView.mSent)
        if (sent.mKind == 'SMC1')
            childrenChanged.push_back(&sent);
    ASSERT_EQ(childrenChanged.size(), 3u);
    EXPECT_EQ(childrenChanged[0]->mItem, libraries);
    EXPECT_EQ(childrenChanged[0]->mItems, (std::vector<CSMLItem*>{child(libraries, 0), child(libraries, 1)}));
    EXPECT_EQ(childrenChanged[1]->mItem, bins);
    EXPECT_EQ(childrenChanged[1]->mItems, (std::vector<CSMLItem*>{binItem(0)}));
    EXPECT_EQ(childrenChanged[2]->mItem, nullptr);
    std::vector<CSMLItem*> root;
    for (UInt32 i = 0; i < model.getRootItems().getCount(); i++)
        root.push_back(model.getRootItems()[i]);
    EXPECT_EQ(childrenChanged[2]->mItems, root);
}

} // namespace
