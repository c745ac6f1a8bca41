// The view's edits of a row — its check box, its name, its comment — for every kind of row: what reaches
// the object, what is announced to the other windows, what the view is told and whether the session is
// marked modified.
#include "SearchMasterListTestSupport.h"

#include <functional>

using namespace sourcelisttest;

namespace {

// The database's announcements, with who sent them.
class CSenderLog : public CEventHandler
{
public:
    // Registers for the two update kinds, one for libraries and one for sets, so edits that stay
    // inside the session leave this log empty.
    CSenderLog()
    {
        for (OSType kind : {kMediaAssetLibraryUpdatedEventKind, kMediaAssetSetUpdatedEventKind})
            CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, kind), this);
    }
    // The registry holds a plain pointer to this handler, so it has to be withdrawn before the
    // object goes.
    ~CSenderLog() override { CEventRegistry::removeHandlerFromAll(this); }
    UInt64 handleEvent(const CEvent& event) override
    {
        mKinds.push_back(event.getKind());
        // An event without a sender is logged as null, which keeps mSenders the same length as
        // mKinds and lets an unsigned announcement fail the comparison with the model.
        mSenders.push_back(event.hasParameter(kEventRegistrySenderParameter)
                               ? event.getObjectParameter(kEventRegistrySenderParameter)
                               : nullptr);
        return 0;
    }
    void clear()
    {
        mKinds.clear();
        mSenders.clear();
    }
    std::vector<OSType> mKinds;
    std::vector<void*> mSenders;
};

// Drums (with the child Kicks), Loops (with the child Fills), the smart set Long, two bins (the first
// current) and one recent search.
class SearchMasterListItemEditTest : public SearchMasterListTest
{
protected:
    // The objects are made first and the model last, so the whole tree comes from the model's
    // initial build and the item pointers can be looked up once and kept for the test.
    void SetUp() override
    {
        SearchMasterListTest::SetUp();
        mDrums = addLibrary("Drums", 1);
        addChildLibrary(mDrums, "Kicks", 1);
        mLoops = CDatabase::newMediaAssetSet(CString("Loops"), nullptr, CMediaAssetArray());
        CDatabase::newMediaAssetSet(CString("Fills"), mLoops, CMediaAssetArray());
        mLong = addSmartSet("Long", CMediaAssetArray());
        mSession->newMediaAssetBin(CString("Second"));
        mSearch = mSession->addRecentSearch(CString("kick"), CMediaAssetArray());
        makeModel();
        mDrumsItem = child(heading(kSMLItemTypeLibrariesHeading), 0);
        mKicksItem = child(mDrumsItem, 0);
        mLoopsItem = child(heading(kSMLItemTypeSetsHeading), 0);
        mFillsItem = child(mLoopsItem, 0);
        mLongItem = child(heading(kSMLItemTypeSmartSetsHeading), 0);
        mSearchItem = child(heading(kSMLItemTypeRecentSearchesHeading), 0);
    }
    // Forgets what the set-up or the previous row left behind, so that events, announcements and
    // the modified mark belong to one edit alone. The check flags, names and current bin are not
    // put back.
    void prepare()
    {
        mSession->setModified(false);
        mView.clear();
        mSenders.clear();
    }

    CMediaAssetLibrary* mDrums = nullptr;
    CMediaAssetSet* mLoops = nullptr;
    CMediaAssetSet* mLong = nullptr;
    CMediaAssetRecentSearch* mSearch = nullptr;
    CSMLItem* mDrumsItem = nullptr;
    CSMLItem* mKicksItem = nullptr;
    CSMLItem* mLoopsItem = nullptr;
    CSMLItem* mFillsItem = nullptr;
    CSMLItem* mLongItem = nullptr;
    CSMLItem* mSearchItem = nullptr;
    // Being a member, the log listens from before SetUp until the fixture is destroyed, so it also
    // hears what the set-up announces; prepare() drops that.
    CSenderLog mSenders;
};

// The rows run in order on one model and build on each other. Kicks is switched off alone in the
// third row, for example, and the heading row at the end still expects Drums at 1 and Kicks at 0.
TEST_F(SearchMasterListItemEditTest, CheckBoxesOfEveryKind)
{
    CSMLItem* bin0 = binItem(0);
    CSMLItem* bin1 = binItem(1);
    CSMLItem* libraries = heading(kSMLItemTypeLibrariesHeading);
    struct SCase
    {
        const char* mName;
        CSMLItem* mItem;
        UInt32 mState;
        std::vector<OSType> mSent;
        // Can be empty although the event is sent: Kicks has no descendants, so switching it off
        // sends an 'SMC2' with no rows.
        std::vector<CSMLItem*> mRedrawn; // the rows of the first 'SMC2'
        bool mModified;
        // Lists rows that must have changed as well as rows that must have stayed as they were,
        // such as Drums while a set is switched off.
        std::vector<std::pair<CSMLItem*, UInt8>> mFlags;
    };
    const SCase cases[] = {
        {"library off: its descendants too, their rows redrawn",
         mDrumsItem,
         0,
         {'SMC2'},
         {mKicksItem},
         true,
         {{mDrumsItem, 0}, {mKicksItem, 0}}},
        {"library on", mDrumsItem, 1, {'SMC2'}, {mKicksItem}, true, {{mDrumsItem, 1}, {mKicksItem, 1}}},
        {"a child library alone", mKicksItem, 0, {'SMC2'}, {}, true, {{mDrumsItem, 1}, {mKicksItem, 0}}},
        {"set off: its child sets too",
         mLoopsItem,
         0,
         {'SMC2'},
         {mFillsItem},
         true,
         {{mLoopsItem, 0}, {mFillsItem, 0}, {mDrumsItem, 1}}},
        {"smart set: its own flag, no event", mLongItem, 0, {}, {}, true, {{mLongItem, 0}}},
        {"another bin: made current whatever the state",
         bin1,
         0,
         {'SMC2', 'SMC7'},
         {bin0, bin1},
         true,
         {{bin0, 0}, {bin1, 1}}},
        {"recent search: no check box", mSearchItem, 1, {}, {}, false, {{mSearchItem, 0}}},
        {"heading: no check box", libraries, 1, {}, {}, false, {{mDrumsItem, 1}, {mKicksItem, 0}}},
    };
    for (const SCase& c : cases) {
        prepare();
        mModel->setItemCheckState(c.mItem, c.mState);
        // A fatal check, because the next step reads the first event sent.
        ASSERT_EQ(mView.kinds(), c.mSent) << c.mName;
        if (!c.mSent.empty() && (c.mSent[0] == 'SMC2')) {
            EXPECT_EQ(mView.mSent[0].mItems, c.mRedrawn) << c.mName;
        }
        // Rows without a check box must leave the session unmodified as well as send nothing.
        EXPECT_EQ(mSession->isModified(), c.mModified) << c.mName;
        for (const auto& [item, flag] : c.mFlags)
            EXPECT_EQ(item->getCheckFlag(), flag) << c.mName;
        // Nothing of this goes to the other windows.
        EXPECT_TRUE(mSenders.mKinds.empty()) << c.mName;
    }
    // The recent search and heading rows came after the bin row, so this also shows that they left
    // the current bin alone.
    EXPECT_EQ(mSession->getCurrentMediaAssetBin(), bin1->getObject());
}

// The table shows two routes. Libraries and sets are announced to the other windows, the view gets
// the heading's 'SMC1', and the session stays unmodified. Bins and recent searches belong to the
// session, so their edits mark it modified and announce nothing.
TEST_F(SearchMasterListItemEditTest, RenamingAndCommentingEveryKind)
{
    CSMLItem* bin0 = binItem(0);
    CSMLItem* bins = heading(kSMLItemTypeBinsHeading);
    CSMLItem* sets = heading(kSMLItemTypeSetsHeading);
    CSMLItem* libraries = heading(kSMLItemTypeLibrariesHeading);
    CSMLItem* smartSets = heading(kSMLItemTypeSmartSetsHeading);
    // The cast relies on the row being a bin's: the object is handed out untyped.
    auto* bin = static_cast<CMediaAssetBin*>(bin0->getObject());
    struct SCase
    {
        const char* mName;
        CSMLItem* mItem;
        bool mRename; // else the comment
        std::vector<OSType> mAnnounced;
        std::vector<OSType> mSent;
        // This is the heading above the edited row rather than the row itself, because the event
        // names the item whose children are to be shown again.
        CSMLItem* mRedrawnUnder; // the item of the 'SMC1', if any
        bool mModified;
        const char* mGiven;
        // Called after the edit, so it reads the object's value at that moment; the lambdas
        // capture by reference and must not outlive this test's variables.
        std::function<std::string()> mRead;
        // Differs from mGiven where the edit is refused: the recent search is given "snare" and
        // keeps "kick".
        const char* mValue; // what the object holds afterwards
    };
    // A bin's name and its comment differ in what the view is told: renaming sends 'SMC1' for the
    // heading, the comment sends nothing, and both mark the session modified.
    const SCase cases[] = {
        {"library name",
         mDrumsItem,
         true,
         {'LiUp'},
         {'SMC1'},
         libraries,
         false,
         "Percussion",
         [&] { return sUTF8(mDrums->getName()); },
         "Percussion"},
        {"set name",
         mLoopsItem,
         true,
         {'SeUp'},
         {'SMC1'},
         sets,
         false,
         "Grooves",
         [&] { return sUTF8(mLoops->getName()); },
         "Grooves"},
        {"smart set name",
         mLongItem,
         true,
         {'SeUp'},
         {'SMC1'},
         smartSets,
         false,
         "Longest",
         [&] { return sUTF8(mLong->getName()); },
         "Longest"},
        {"bin name",
         bin0,
         true,
         {},
         {'SMC1'},
         bins,
         true,
         "Keepers",
         [&] { return sUTF8(bin->getName()); },
         "Keepers"},
        {"recent search: not renamed",
         mSearchItem,
         true,
         {},
         {},
         nullptr,
         false,
         "snare",
         [&] { return sUTF8(mSearch->getSearchString()); },
         "kick"},
        {"heading: not renamed",
         libraries,
         true,
         {},
         {},
         nullptr,
         false,
         "Folders",
         [&] { return sUTF8(libraries->getObjectValue(0)); },
         "Libraries"},
        {"library comment",
         mDrumsItem,
         false,
         {'LiUp'},
         {'SMC1'},
         libraries,
         false,
         "studio A",
         [&] { return sUTF8(mDrums->getString('LCom')); },
         "studio A"},
        {"set comment",
         mLoopsItem,
         false,
         {'SeUp'},
         {'SMC1'},
         sets,
         false,
         "for the edit",
         [&] { return sUTF8(mLoops->getString('SCom')); },
         "for the edit"},
        {"smart set comment",
         mLongItem,
         false,
         {'SeUp'},
         {'SMC1'},
         smartSets,
         false,
         "over a minute",
         [&] { return sUTF8(mLong->getString('SCom')); },
         "over a minute"},
        {"bin comment",
         bin0,
         false,
         {},
         {},
         nullptr,
         true,
         "best",
         [&] { return sUTF8(bin->getComment()); },
         "best"},
        {"recent search comment",
         mSearchItem,
         false,
         {},
         {},
         nullptr,
         true,
         "from Tuesday",
         [&] { return sUTF8(mSearch->getComment()); },
         "from Tuesday"},
        {"heading: no comment",
         libraries,
         false,
         {},
         {},
         nullptr,
         false,
         "anything",
         [&] { return sUTF8(libraries->getComment()); },
         ""},
    };
    for (const SCase& c : cases) {
        prepare();
        if (c.mRename)
            mModel->renameItem(c.mItem, CString(c.mGiven));
        else
            mModel->setItemComment(c.mItem, CString(c.mGiven));
        // The value is read from the object rather than from the row, which proves that the edit
        // went through the model to what the row stands for.
        EXPECT_EQ(c.mRead(), c.mValue) << c.mName;
        EXPECT_EQ(mSenders.mKinds, c.mAnnounced) << c.mName;
        // The model announces the change as its sender.
        for (void* sender : mSenders.mSenders)
            EXPECT_EQ(sender, mModel.get()) << c.mName;
        // Fatal, since the check after it indexes the first event sent.
        ASSERT_EQ(mView.kinds(), c.mSent) << c.mName;
        if (c.mRedrawnUnder != nullptr) {
            EXPECT_EQ(mView.mSent[0].mItem, c.mRedrawnUnder) << c.mName;
        }
        EXPECT_EQ(mSession->isModified(), c.mModified) << c.mName;
    }
}

} // namespace
