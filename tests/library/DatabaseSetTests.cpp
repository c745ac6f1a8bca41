// The database's sets and libraries: saving state, removal, new, smart, moved, copied sets.
#include "DatabaseTestSupport.h"

namespace {

// A save after each change returns the state to clean, so that each check that follows has one
// cause: a library added, a library renamed, a set added, the sets removed.
TEST_F(Database, NeedsSavingFollowsCountsAndModifiedFlags)
{
    EXPECT_FALSE(CDatabase::needsSaving());
    CMediaAssetLibrary* library = newLibrary("One");
    EXPECT_TRUE(CDatabase::needsSaving());
    ASSERT_TRUE(saveAndWait());
    EXPECT_FALSE(CDatabase::needsSaving());
    // The number of libraries is still one, so only the library's modified state can tell that
    // there is something to save.
    library->setName(CString("Renamed"));
    EXPECT_TRUE(CDatabase::needsSaving());
    ASSERT_TRUE(saveAndWait());
    newSet("New");
    EXPECT_TRUE(CDatabase::needsSaving());
    ASSERT_TRUE(saveAndWait());
    // No set is left to carry a modified state. The difference has to show in the count: one set
    // was saved and there are none now.
    CDatabase::removeAllMediaAssetSets();
    EXPECT_TRUE(CDatabase::needsSaving());
}

TEST_F(Database, RemovingEverythingAnnouncesAndEmptiesTheSets)
{
    CMediaAssetLibrary* library = newLibrary("Gone");
    CMediaAsset* asset = newAsset(library, 1);
    CMediaAssetSet* set = newSet("Refers");
    // The set refers to an asset of the library about to go, so the removal has to take it out of
    // the set as well.
    set->addMediaAsset(asset);
    CEventLog events{kMediaAssetLibraryRemovedEventKind, kMediaAssetSetUpdatedEventKind,
                     kMediaAssetSetRemovedEventKind, OSType('AsRm')};
    CDatabase::removeAllMediaAssetLibraries();
    EXPECT_EQ(events.count(kMediaAssetLibraryRemovedEventKind), 1u);
    EXPECT_EQ(events.count(OSType('AsRm')), 1u);
    // The set itself survives the removal of the libraries; it only loses its asset. It goes in
    // the next step, with an event of its own.
    EXPECT_EQ(set->getNumMediaAssets(), 0u);
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 0u);
    CDatabase::removeAllMediaAssetSets();
    EXPECT_EQ(events.count(kMediaAssetSetRemovedEventKind), 1u);
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 0u);
}

// Set operations.

std::vector<std::string> sTopLevelSetNames()
{
    std::vector<std::string> names;
    for (UInt32 i = 0; i < CDatabase::getNumMediaAssetSets(); i++)
        names.push_back(sText(CDatabase::getMediaAssetSetAtIndex(i)->getName()));
    return names;
}

// Rules selecting the assets whose 'DBu1' contains the text.
CSmartItemSet sCategoryRules(const char* text)
{
    // All rules must hold for an asset to be selected, which with a single rule means this one.
    // The match ignores case: "drum" selects the asset whose text is "Drum loop".
    CArrayX rules;
    rules += CDatabase::getMetadataRegistry().getItem('DBu1')->newRuleFromString(2, CString(text));
    return CSmartItemSet(CSmartItemSet::kInclusionMethodAll, rules);
}

TEST_F(Database, NewSetsTakeTheNameAndParentTheUserGives)
{
    CMediaAssetLibrary* library = newLibrary("Lib");
    CMediaAssetArray assets;
    assets.add(newAsset(library, 1));
    assets.add(newAsset(library, 2));
    CMediaAssetSet* folder = newSet("Folder");
    // The log is opened after Folder is made, so it holds only the sets made through the user's
    // dialog.
    CEventLog events{kMediaAssetSetAddedEventKind};

    // Cancelled: nothing is made.
    EXPECT_EQ(CDatabase::newMediaAssetSetFromUser(assets), nullptr);
    EXPECT_TRUE(events.mSeen.empty());
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 1u);

    // Left at its default, the double gives no name, which counts as cancelling in the call above.
    mInterface.mGiveSetName = true;
    mInterface.mSetName = "Top";
    CMediaAssetSet* top = CDatabase::newMediaAssetSetFromUser(assets);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(sTopLevelSetNames(), (std::vector<std::string>{"Folder", "Top"}));
    EXPECT_EQ(top->getNumMediaAssets(), 2u);
    EXPECT_FALSE(top->isSmartSet());

    mInterface.mSetName = "Inside";
    // The parent stays null for the first set, which therefore lands at the top level. From here
    // on new sets go under Folder.
    mInterface.mSetParent = folder;
    CMediaAssetSet* inside = CDatabase::newMediaAssetSetFromUser(assets);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->getParent(), folder);
    ASSERT_EQ(folder->getNumChildren(), 1u);
    EXPECT_EQ(folder->getChildAtIndex(0), inside);
    // Still two, Folder and Top: a set made under a parent isn't added to the top-level list.
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 2u);

    ASSERT_EQ(events.mSeen.size(), 2u);
    EXPECT_EQ(events.mSeen[0].mObject, top);
    EXPECT_EQ(events.mSeen[1].mObject, inside);
}

// The mEdit function stands for what the user does in the editor and mEditConfirms for how the
// editor is closed, so rules can be put in and then still be cancelled.
TEST_F(Database, ASmartSetIsAnnouncedOnlyWhenTheEditorConfirms)
{
    CMediaAssetLibrary* library = newLibrary("Lib");
    CMediaAsset* drum = newAsset(library, 1);
    CMediaAsset* bass = newAsset(library, 2);
    drum->setString('DBu1', CString("Drum loop"));
    bass->setString('DBu1', CString("Bass line"));
    CEventLog events{kMediaAssetSetAddedEventKind, kMediaAssetSetUpdatedEventKind};

    // Cancelled in the editor: the set is deleted (the leak checker sees it otherwise) and never announced.
    mInterface.mEdit = [](CMediaAssetSet* set) { set->setSmartItemSet(sCategoryRules("drum")); };
    EXPECT_EQ(CDatabase::newSmartMediaAssetSet(), nullptr);
    // The editor did open and the rules were set, so the missing set is due to the cancel and not
    // to an editor that was never shown.
    EXPECT_EQ(mInterface.mEdited.size(), 1u);
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 0u);
    EXPECT_TRUE(events.mSeen.empty());

    mInterface.mEditConfirms = true;
    CMediaAssetSet* smart = CDatabase::newSmartMediaAssetSet();
    ASSERT_NE(smart, nullptr);
    EXPECT_TRUE(smart->isSmartSet());
    EXPECT_EQ(smart->getParent(), nullptr);
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 1u);
    // The set is already filled when the call returns: one of the two assets matches.
    ASSERT_EQ(smart->getNumMediaAssets(), 1u);
    EXPECT_EQ(smart->getMediaAssetAtIndex(0), drum);
    // Setting the rules and filling the set send no update event of their own; a new set is
    // announced by the added event alone.
    ASSERT_EQ(events.mSeen.size(), 1u);
    EXPECT_EQ(events.mSeen[0].mKind, kMediaAssetSetAddedEventKind);

    // Editing refills the set from its new rules; what the old rules selected goes.
    mInterface.mEdit = [](CMediaAssetSet* set) { set->setSmartItemSet(sCategoryRules("bass")); };
    EXPECT_TRUE(CDatabase::editSmartMediaAssetSet(smart));
    ASSERT_EQ(smart->getNumMediaAssets(), 1u);
    EXPECT_EQ(smart->getMediaAssetAtIndex(0), bass);
    EXPECT_EQ(events.count(kMediaAssetSetUpdatedEventKind), 1u);

    // An edit without change leaves the set and sends nothing.
    mInterface.mEditConfirms = false;
    // Without a function the editor changes nothing, and the false result of the call tells the
    // caller so.
    mInterface.mEdit = nullptr;
    EXPECT_FALSE(CDatabase::editSmartMediaAssetSet(smart));
    EXPECT_EQ(smart->getMediaAssetAtIndex(0), bass);
    EXPECT_EQ(events.count(kMediaAssetSetUpdatedEventKind), 1u);
}

// Children don't travel with a top-level set. They move up first, one after the other, and only
// then does the set go under its new parent.
TEST_F(Database, MovingATopLevelSetMakesItsChildrenTopLevelSets)
{
    CMediaAssetSet* moved = newSet("Moved");
    CMediaAssetSet* a = newSet("A", moved);
    CMediaAssetSet* b = newSet("B", moved);
    CMediaAssetSet* c = newSet("C", moved);
    CMediaAssetSet* grandchild = newSet("Grandchild", b);
    CMediaAssetSet* target = newSet("Target");
    CEventLog events{kMediaAssetSetAddedEventKind, kMediaAssetSetRemovedEventKind};

    ASSERT_TRUE(CDatabase::moveMediaAssetSet(moved, target));
    EXPECT_EQ(moved->getParent(), target);
    EXPECT_EQ(moved->getNumChildren(), 0u);
    // Target is what remains of the old top level once Moved has left; A, B and C are appended
    // after it in their former order.
    EXPECT_EQ(sTopLevelSetNames(), (std::vector<std::string>{"Target", "A", "B", "C"}));
    for (CMediaAssetSet* child : {a, b, c})
        EXPECT_EQ(child->getParent(), nullptr);
    // Only direct children move up. The tree below each of them stays as it was.
    EXPECT_EQ(grandchild->getParent(), b);

    // Each move is a removed event followed by an added event for the same set. Three children and
    // the set itself make 8 events, with the moved set last.
    std::vector<std::pair<OSType, void*>> expected{{'SeRm', a},     {'SeAd', a},    {'SeRm', b},
                                                   {'SeAd', b},     {'SeRm', c},    {'SeAd', c},
                                                   {'SeRm', moved}, {'SeAd', moved}};
    std::vector<std::pair<OSType, void*>> seen;
    for (const SSeen& event : events.mSeen)
        seen.emplace_back(event.mKind, event.mObject);
    EXPECT_EQ(seen, expected);

    // And back to the top level: appended, announced once more.
    ASSERT_TRUE(CDatabase::moveMediaAssetSet(moved, nullptr));
    EXPECT_EQ(moved->getParent(), nullptr);
    EXPECT_EQ(target->getNumChildren(), 0u);
    EXPECT_EQ(sTopLevelSetNames().back(), "Moved");
    // The set has no children by now, so the way back adds one removed and one added event: 8 plus
    // 2.
    EXPECT_EQ(events.mSeen.size(), expected.size() + 2);
}

// Putting a set into its own tree would make a ring that no longer hangs from the top level, and
// walking through the parents or children would never end.
TEST_F(Database, ASetNeverMovesIntoItsOwnTree)
{
    CMediaAssetSet* top = newSet("Top");
    CMediaAssetSet* middle = newSet("Middle", top);
    CMediaAssetSet* bottom = newSet("Bottom", middle);
    CEventLog events{kMediaAssetSetAddedEventKind, kMediaAssetSetRemovedEventKind};

    struct SCase
    {
        const char* mName;
        CMediaAssetSet* mSet;
        CMediaAssetSet* mNewParent;
    };
    // A refused move must leave everything as it was, which is why the three cases can share the
    // same sets and one event log.
    for (const SCase& refused :
         {SCase{"child under itself", middle, middle}, SCase{"child under its own child", middle, bottom},
          SCase{"top-level set under itself", top, top}}) {
        SCOPED_TRACE(refused.mName);
        CLogCapture capture;
        EXPECT_FALSE(CDatabase::moveMediaAssetSet(refused.mSet, refused.mNewParent));
        // A refusal is logged with the name of the source file, so it leaves a trace besides the
        // false result.
        EXPECT_NE(capture.take().find("CDatabaseSets.cpp"), std::string::npos);
        EXPECT_TRUE(events.mSeen.empty());
        EXPECT_EQ(middle->getParent(), top);
        EXPECT_EQ(bottom->getParent(), middle);
        EXPECT_EQ(sTopLevelSetNames(), std::vector<std::string>{"Top"});
    }

    // A top-level set may go under its former child: the child is a top-level set by then.
    ASSERT_TRUE(CDatabase::moveMediaAssetSet(top, middle));
    // The chain Top, Middle has been turned round: Middle moved up first, so it was no longer in
    // Top's tree when Top was put under it.
    EXPECT_EQ(middle->getParent(), nullptr);
    EXPECT_EQ(top->getParent(), middle);
    EXPECT_EQ(sTopLevelSetNames(), std::vector<std::string>{"Middle"});
}

TEST_F(Database, ADuplicateLiesBesideTheOriginalUnannounced)
{
    CMediaAssetLibrary* library = newLibrary("Lib");
    CMediaAsset* asset = newAsset(library, 1);
    CMediaAssetSet* top = newSet("Mix");
    top->addMediaAsset(asset);
    CMediaAssetSet* child = newSet("Stems", top);
    CEventLog events{kMediaAssetSetAddedEventKind, kMediaAssetSetUpdatedEventKind};

    // The copy refers to the same asset object, not to a copy of it, but has a unique ID of its
    // own.
    CMediaAssetSet* topCopy = CDatabase::duplicateMediaAssetSet(top);
    EXPECT_EQ(sText(topCopy->getName()), "Mix copy");
    EXPECT_EQ(topCopy->getParent(), nullptr);
    EXPECT_EQ(sTopLevelSetNames(), (std::vector<std::string>{"Mix", "Mix copy"}));
    ASSERT_EQ(topCopy->getNumMediaAssets(), 1u);
    EXPECT_EQ(topCopy->getMediaAssetAtIndex(0), asset);
    EXPECT_NE(topCopy->getUniqueID(), top->getUniqueID());

    CMediaAssetSet* childCopy = CDatabase::duplicateMediaAssetSet(child);
    EXPECT_EQ(sText(childCopy->getName()), "Stems copy");
    EXPECT_EQ(childCopy->getParent(), top);
    // The copy of a child goes under the same parent, so Mix now has two children while the
    // top-level count stays at two, for Mix and Mix copy.
    EXPECT_EQ(top->getNumChildren(), 2u);
    EXPECT_EQ(CDatabase::getNumMediaAssetSets(), 2u);
    // No event is sent for either copy, so a caller that wants the new set shown can't wait for
    // one.
    EXPECT_TRUE(events.mSeen.empty());
}

TEST_F(Database, RemovingSetsFreesEachOnce)
{
    CMediaAssetSet* keep = newSet("Keep");
    CMediaAssetSet* parent = newSet("Parent");
    CMediaAssetSet* child = newSet("Child", parent);
    CMediaAssetSet* loose = newSet("Loose");
    CMediaAssetSet* nested = newSet("Nested", keep);
    CEventLog events{kMediaAssetSetRemovedEventKind};

    // A child listed with its parent, and a set listed twice: each is deleted once (the address
    // sanitiser reports a second delete).
    CDatabase::removeMediaAssetSets(TPtrArray<CMediaAssetSet*>{child, parent, loose, loose});
    // From here on child, parent and loose point to deleted sets. They may be compared as
    // addresses, as below, but not used.
    EXPECT_EQ(sTopLevelSetNames(), std::vector<std::string>{"Keep"});
    // Four entries give two events. The child goes with its parent without an event, though it
    // comes first in the list, and the second entry for Loose is skipped.
    ASSERT_EQ(events.mSeen.size(), 2u);
    EXPECT_EQ(events.mSeen[0].mObject, parent);
    EXPECT_EQ(events.mSeen[1].mObject, loose);

    // A child set alone leaves its parent.
    CDatabase::removeMediaAssetSet(nested);
    EXPECT_EQ(keep->getNumChildren(), 0u);
    EXPECT_EQ(events.mSeen.size(), 3u);
}

// Parent and child are separate holders of assets: what is added to or taken from one doesn't
// reach the other.
TEST_F(Database, AddingAndRemovingAssetsUpdatesTheNamedSetsOnly)
{
    CMediaAssetLibrary* library = newLibrary("Lib");
    CMediaAssetArray assets;
    assets.add(newAsset(library, 1));
    assets.add(newAsset(library, 2));
    CMediaAssetSet* parent = newSet("Parent");
    CMediaAssetSet* child = newSet("Child", parent);
    CEventLog events{kMediaAssetSetUpdatedEventKind};

    CDatabase::addMediaAssetsToSet(assets, parent);
    CDatabase::addMediaAssetsToSet(assets, child);
    EXPECT_EQ(parent->getNumMediaAssets(), 2u);
    // One event for each call, not for each asset: both calls add two assets.
    EXPECT_EQ(events.count(kMediaAssetSetUpdatedEventKind), 2u);

    // The child holds the same asset but isn't named in the call, so it keeps both of its assets
    // and isn't announced.
    CDatabase::removeMediaAssetsFromSets(CMediaAssetArray(assets[0], false),
                                         TPtrArray<CMediaAssetSet*>{parent});
    EXPECT_EQ(parent->getNumMediaAssets(), 1u);
    EXPECT_EQ(child->getNumMediaAssets(), 2u);
    EXPECT_EQ(events.count(kMediaAssetSetUpdatedEventKind), 3u);
    EXPECT_EQ(events.last(kMediaAssetSetUpdatedEventKind)->mObject, parent);
}

// Checks, when assets are announced as removed, that no set still refers to one of them.
class CRemovedAssetsChecker : public CEventHandler
{
public:
    CRemovedAssetsChecker()
    {
        CEventRegistry::addHandler(makeEventClassAndKind(kEventClassCustom, 'AsRm'), this);
    }
    // The registry was given a pointer to this object, so it has to be taken out before the object
    // is gone; otherwise the next event would reach a dead handler.
    ~CRemovedAssetsChecker() override { CEventRegistry::removeHandlerFromAll(this); }

    // The check runs while the event is being sent. After the call it would be too late to tell
    // whether the sets were cleaned before or after the announcement.
    UInt64 handleEvent(const CEvent& event) override
    {
        const auto* assets = static_cast<const CMediaAssetArray*>(event.getObjectParameter('MeAA'));
        mAnnouncements++;
        for (UInt32 i = 0; i < assets->getCount(); i++) {
            mAssets++;
            // Every top-level tree is searched for each asset. An asset adds at most one per tree,
            // however many sets of that tree hold it.
            for (UInt32 j = 0; j < CDatabase::getNumMediaAssetSets(); j++)
                if (sInTree(CDatabase::getMediaAssetSetAtIndex(j), (*assets)[i]))
                    mStillReferred++;
        }
        return 0;
    }
    // Looks at the set first and then goes down through its children, stopping at the first hit,
    // so an asset in a deeply nested set is found too.
    static bool sInTree(const CMediaAssetSet* set, const CMediaAsset* asset)
    {
        if (set->containsMediaAsset(asset))
            return true;
        for (UInt32 i = 0; i < set->getNumChildren(); i++)
            if (sInTree(set->getChildAtIndex(i), asset))
                return true;
        return false;
    }

    int mAnnouncements = 0;
    // Without this count the test could pass on an empty announcement, where there is nothing to
    // be still referred to.
    int mAssets = 0;
    int mStillReferred = 0;
};

TEST_F(Database, RemovingALibraryCleansEverySetTreeBeforeAnnouncingItsAssets)
{
    CMediaAssetLibrary* gone = newLibrary("Gone");
    CMediaAssetLibrary* kept = newLibrary("Kept");
    CDictionaryX childDictionary;
    childDictionary.setString(CString("name"), CString("Sub"));
    childDictionary.setString(CString("folderName"), CString("Sub"));
    CMediaAssetLibrary* sub = gone->newChildMediaAssetLibrary(childDictionary, 2);
    ASSERT_NE(sub, nullptr);
    CMediaAsset* own = newAsset(gone, 1);
    CMediaAsset* inSub = newAsset(sub, 2);
    CMediaAsset* other = newAsset(kept, 3);
    CMediaAssetSet* top = newSet("Top");
    // The inner call runs first, which gives the chain Top, Middle, Deep. The asset of the child
    // library lies at its end, so cleaning only the top-level sets would miss it.
    CMediaAssetSet* deep = newSet("Deep", newSet("Middle", top));
    top->addMediaAsset(own);
    top->addMediaAsset(other);
    deep->addMediaAsset(inSub);
    CEventLog events{kMediaAssetLibraryRemovedEventKind};
    // Registered only now, so that it hears of nothing but the removal below.
    CRemovedAssetsChecker checker;

    // Listed twice and with its own child library: removed once.
    CDatabase::removeMediaAssetLibraries(TPtrArray<CMediaAssetLibrary*>{sub, gone, gone});
    EXPECT_EQ(events.count(kMediaAssetLibraryRemovedEventKind), 1u);
    // The assets of the library and of its child come in one announcement: own and inSub, 2 in
    // all.
    EXPECT_EQ(checker.mAnnouncements, 1);
    EXPECT_EQ(checker.mAssets, 2);
    EXPECT_EQ(checker.mStillReferred, 0);
    EXPECT_EQ(CDatabase::getNumMediaAssetLibraries(), 1u);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0), kept);
    ASSERT_EQ(top->getNumMediaAssets(), 1u);
    // The asset of the library that stays is left in the set, so the set is cleaned and not simply
    // emptied.
    EXPECT_EQ(top->getMediaAssetAtIndex(0), other);
    EXPECT_EQ(deep->getNumMediaAssets(), 0u);

    // A library that is not the database's is left alone.
    CMediaAssetLibrary foreign(nullptr, CDictionaryX(), 0);
    // This library lives on the stack and was never added to the database, so deleting it would be
    // an error. The event count must stay at 1.
    CDatabase::removeMediaAssetLibrary(&foreign);
    EXPECT_EQ(events.count(kMediaAssetLibraryRemovedEventKind), 1u);
}

TEST_F(Database, TheRegistryHoldsTheDatabaseFamily)
{
    const CHYMetadataRegistry& registry = CDatabase::getMetadataRegistry();
    // Comparing addresses shows that there is one registry, not a new one built for each call.
    EXPECT_EQ(&registry, &CDatabase::getMetadataRegistry());
    const SMetadataFamily* family = registry.getFamilyOfItem('DBuU');
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->mFamilyID, UInt32('DBse'));
    EXPECT_EQ(sText(family->mName), "Database");
    EXPECT_EQ(family->mCategoryBits, 128u);
    // An item added to or taken from this family changes the number, so the two must be kept in
    // step.
    EXPECT_EQ(registry.getItemsOfFamily('DBse', 0, 0).getCount(), 35u);
    EXPECT_EQ(sText(registry.getItem('DBu4')->getName(0)), "User 4");
    EXPECT_EQ(registry.getItem('MAAd')->getFlags(), 3u);
    EXPECT_EQ(registry.getItem('DBin')->getDataTypeID(), UInt32('UI16'));
}

} // namespace

namespace {

// A renamed set, top-level or nested, is found, shown and saved under its new name only.
TEST_F(Database, ARenamedSetKeepsOnlyItsNewName)
{
    CMediaAssetSet* top = newSet("Mix");
    CMediaAssetSet* child = newSet("Stems", top);
    // Saving first clears the state left by making the sets, so what needs saving below comes from
    // the renames.
    ASSERT_TRUE(saveAndWait());
    top->setName(CString("Master"));
    child->setName(CString("Parts"));
    EXPECT_TRUE(CDatabase::needsSaving());
    EXPECT_EQ(sText(top->getDisplayName(false, true)), "Master");
    // A path key joins the names from the top level down with a backslash, doubled here only
    // because of the string literal. It is built from current names, so a rename changes the key
    // of the nested set too.
    EXPECT_EQ(CDatabase::findMediaAssetSetByPathKey(CString("Master\\Parts")), child);
    EXPECT_EQ(CDatabase::findMediaAssetSetByPathKey(CString("Mix")), nullptr);
    EXPECT_EQ(top->findChildSetByName(CString("Stems")), nullptr);
    ASSERT_TRUE(saveAndWait());
    ASSERT_TRUE(reloadAndWait());
    // One name only: the old one wasn't saved beside the new one.
    EXPECT_EQ(sTopLevelSetNames(), (std::vector<std::string>{"Master"}));
    // The nested set is looked up again by its path key, since pointers from before the reload
    // can't be relied on.
    CMediaAssetSet* reloaded = CDatabase::findMediaAssetSetByPathKey(CString("Master\\Parts"));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(sText(reloaded->getName()), "Parts");
}

} // namespace
