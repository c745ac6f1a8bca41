/*
 * Checks how sets, bins and recent searches hold references to assets that a library owns, and how
 * they are written to dictionaries and read back. The tests build archived dictionaries by hand,
 * construct a collection from them with the fixture's reader, and mostly compare the asset IDs
 * that come out. The reader resolves a reference through the fixture's library list, so that
 * library has to stay alive and listed while a test reads. The remaining tests cover the modified
 * mark, parent and child links, and the difference between removing a reference and deleting an
 * asset.
 */
#include "MediaAssetTestSupport.h"

#include "library/CMediaAssetSet.h"

using namespace assettest;

namespace {

// Assets of one library and the reader that finds them again from reference records.
class MediaAssetSet : public CScratchFolderTest
{
protected:
    // The base class runs first because pathOf is needed for the library's path. Assets get the
    // IDs 1 to 4 in list order, so asset(i) has ID i + 1; the tests pass indexes in and compare
    // IDs.
    void SetUp() override
    {
        CScratchFolderTest::SetUp();
        mLibrary = std::make_unique<CMediaAssetLibrary>(
            nullptr,
            libraryDictionary("Lib", pathOf("lib"),
                              arrayOf({assetDictionary(1, {"a.wav"}), assetDictionary(2, {"b.wav"}),
                                       assetDictionary(3, {"c.wav"}), assetDictionary(4, {"d.wav"})})),
            0);
        mLibraries.add(mLibrary.get());
        // Captures the fixture, not a copy of the list, so each call searches mLibraries as it is
        // at that moment. The reader must not outlive the fixture.
        mReader = [this](const CDictionaryX& reference) {
            return CMediaAssetLibrary::findMediaAssetByReference(reference, mLibraries);
        };
    }
    // The index is a position, not an ID: once the library removes an asset, the same index names
    // the one that followed it.
    CMediaAsset* asset(UInt32 index) const { return mLibrary->getMediaAssetAtIndex(index); }
    // Keeps the order of the indexes. An empty list still writes the "mediaAssets" key, with an
    // empty array under it.
    CDictionaryX references(std::initializer_list<UInt32> indexes) const
    {
        CArrayX array;
        for (UInt32 index : indexes)
            array += asset(index)->newReferenceDictionary();
        CDictionaryX dictionary;
        dictionary.setArray(CString("mediaAssets"), array);
        return dictionary;
    }
    // A null uniqueID leaves the key out, which is how a test asks for a set that has to make its
    // own ID. "childSets" is written only when there are children.
    CDictionaryX setDictionary(const char* name, const char* uniqueID, std::initializer_list<UInt32> indexes,
                               const CArrayX& children = CArrayX()) const
    {
        CDictionaryX dictionary = references(indexes);
        dictionary.setString(CString("name"), CString(name));
        if (uniqueID != nullptr)
            dictionary.setString(CString("uniqueID"), CString(uniqueID));
        if (children.getCount() > 0)
            dictionary.setArray(CString("childSets"), children);
        return dictionary;
    }

    // Declared before the list that holds its raw pointer and before the reader, so it is
    // destroyed after both.
    std::unique_ptr<CMediaAssetLibrary> mLibrary;
    TPtrArray<CMediaAssetLibrary*> mLibraries;
    MediaAssetReader mReader;
};

} // namespace

// A set read with its ID and without children starts unmodified. A missing ID has to be generated,
// which marks the set, and so does adding a child while reading, even when both sets bring their
// IDs.
TEST_F(MediaAssetSet, ReadsItsKeysAndIsModifiedOnlyWhenSomethingWasAdded)
{
    struct SCase
    {
        const char* mName;
        CDictionaryX mDictionary;
        bool mModified;
    } cases[] = {
        {"with ID, no children", setDictionary("S", "id-1", {0, 1}), false},
        {"without ID", setDictionary("S", nullptr, {0}), true},
        {"with children", setDictionary("S", "id-1", {}, arrayOf({setDictionary("C", "id-2", {2})})), true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        CMediaAssetSet set(nullptr, 0, c.mDictionary, mReader);
        EXPECT_EQ(set.isModified(), c.mModified);
        EXPECT_FALSE(set.getUniqueID().isEmpty());
        EXPECT_FALSE(set.isSmartSet());
    }

    CMediaAssetSet set(nullptr, 0, setDictionary("S", nullptr, {0, 3}), mReader);
    // The generated ID differs from run to run, so only its length and lower case can be checked.
    EXPECT_EQ(set.getUniqueID().getLength(), 36u);
    EXPECT_EQ(set.getUniqueID(), set.getUniqueID().lowercased());
    EXPECT_EQ(idsOf(set.getMediaAssets()), (std::vector<UInt32>{1, 4}));
    EXPECT_EQ(sUTF8(set.getName()), "S");

    // Older files keep the references under "objects2"; references that resolve to nothing are dropped.
    CDictionaryX legacy;
    // Takes the array out from under its current key, so that the same kind of record can be
    // stored under the older one. Index 1 is the asset with ID 2.
    CArrayX legacyReferences = references({1}).getArray(CString("mediaAssets"));
    CDictionaryX unknown;
    // An asset with ID 1 does exist in the fixture's library, so it is the library name alone that
    // makes this reference fail.
    unknown.setString(CString("libraryName"), CString("nowhere"));
    unknown.setUInt64(CString("objectID"), 1);
    legacyReferences += unknown;
    legacy.setArray(CString("objects2"), legacyReferences);
    EXPECT_EQ(idsOf(CMediaAssetSet(nullptr, 0, legacy, mReader).getMediaAssets()), (std::vector<UInt32>{2}));
}

TEST_F(MediaAssetSet, RulesComeFromTheDictionaryOrAsTheDefaultForANewSmartSet)
{
    CMediaAssetSet plain(nullptr, 0, CDictionaryX(), mReader);
    EXPECT_FALSE(plain.isSmartSet());
    // Compares addresses: a set without rules hands out the shared default object instead of one
    // of its own.
    EXPECT_EQ(&plain.getSmartItemSet(), &CSmartItemSet::getDefault());

    // The flag makes a set smart although its dictionary is empty, and it starts with one rule in
    // an object of its own.
    CMediaAssetSet smart(nullptr, CMediaAssetSet::kFlagNewSmartSet, CDictionaryX(), mReader);
    ASSERT_TRUE(smart.isSmartSet());
    EXPECT_NE(&smart.getSmartItemSet(), &CSmartItemSet::getDefault());
    EXPECT_EQ(smart.getSmartItemSet().getRules().getCount(), 1u);

    // With flags 0, the "smartItemSet" key is what makes the set smart. Method 1 is stored so that
    // replacing it with 0 further down shows.
    CDictionaryX rules;
    rules.setUInt8(CString("metadataItemInclusionMethod"), 1);
    rules.setArray(CString("metadataItemInfos"), CArrayX());
    CDictionaryX stored = setDictionary("Smart", "id", {});
    stored.setDictionary(CString("smartItemSet"), rules);
    CMediaAssetSet read(nullptr, 0, stored, mReader);
    ASSERT_TRUE(read.isSmartSet());
    EXPECT_EQ(read.getSmartItemSet().getInclusionMethod(), 1);

    // Rules are copied in, and only into a smart set.
    CSmartItemSet any(0, CArrayX());
    read.setSmartItemSet(any);
    EXPECT_EQ(read.getSmartItemSet().getInclusionMethod(), 0);
    // Giving rules to a plain set is ignored; it does not turn the set into a smart one.
    plain.setSmartItemSet(any);
    EXPECT_FALSE(plain.isSmartSet());
}

TEST_F(MediaAssetSet, WritesReferencesAndReadsThemBack)
{
    // The indexes 2, 0 are out of ID order on purpose: the result has to be the IDs 3, 1, which
    // shows that the set's order is kept and not sorted.
    CMediaAssetSet set(
        nullptr, CMediaAssetSet::kFlagNewSmartSet,
        setDictionary("Top", "id-top", {2, 0}, arrayOf({setDictionary("Child", "id-child", {1})})), mReader);
    set.setString('SCom', CString("comment"));
    StorageHolder storage = newStorage();
    CDictionaryX written = set.writeToDictionary(*storage);
    EXPECT_EQ(sUTF8(written.getString(CString("uniqueID"))), "id-top");
    EXPECT_EQ(sUTF8(written.getString(CString("name"))), "Top");
    EXPECT_TRUE(written.containsKey(CString("smartItemSet")));
    EXPECT_TRUE(written.containsKey(CString("metadataMapInfo")));
    CArrayX assets = written.getArray(CString("mediaAssets"));
    ASSERT_EQ(assets.getCount(), 2u);
    // A reference holds just the library name and the object ID, so the asset's own data is not
    // stored a second time in the set.
    EXPECT_EQ(assets.getDictionaryAtIndex(0).getCount(), 2u) << "references only";
    EXPECT_EQ(assets.getDictionaryAtIndex(0).getUInt32(CString("objectID")), 3u);
    CDictionaryX child = written.getArray(CString("childSets")).getDictionaryAtIndex(0);
    // The child has neither children nor rules, and both keys are left out instead of being
    // written empty.
    EXPECT_FALSE(child.containsKey(CString("childSets")));
    EXPECT_FALSE(child.containsKey(CString("smartItemSet")));

    // Read with flags 0, so being smart can only come from the rules that were written.
    CMediaAssetSet read(nullptr, 0, written, mReader);
    EXPECT_EQ(idsOf(read.getMediaAssets()), (std::vector<UInt32>{3, 1}));
    EXPECT_EQ(sUTF8(read.getString('SCom')), "comment");
    ASSERT_EQ(read.getNumChildren(), 1u);
    EXPECT_EQ(idsOf(read.getChildAtIndex(0)->getMediaAssets()), (std::vector<UInt32>{2}));
    EXPECT_TRUE(read.isSmartSet());
}

TEST_F(MediaAssetSet, TreesCountDeepButCollectOneLevel)
{
    CDictionaryX grandchild = setDictionary("G", "g", {3});
    CMediaAssetSet top(
        nullptr, 0,
        setDictionary("Top", "t", {0}, arrayOf({setDictionary("C", "c", {0, 1}, arrayOf({grandchild}))})),
        mReader);
    // Top holds one asset, C two and G one, which makes 4. The asset with ID 1 sits in both Top
    // and C and counts twice, as the total adds up list lengths.
    EXPECT_EQ(top.getTotalNumMediaAssets(), 4u);
    EXPECT_EQ(sUTF8(top.getDisplayName(true, true)), "Top (4)");
    // Collects Top's {1} and C's {1, 2} but not ID 4 from G, which is two levels down. Passing
    // true drops the repeated 1.
    EXPECT_EQ(idsOf(top.getAllMediaAssets(false)), (std::vector<UInt32>{1, 1, 2}));
    EXPECT_EQ(idsOf(top.getAllMediaAssets(true)), (std::vector<UInt32>{1, 2}));

    TPtrArray<CMediaAssetSet*> sets{&top};
    CMediaAssetSet* c = top.getChildAtIndex(0);
    CMediaAssetSet* g = c->getChildAtIndex(0);
    // A path starts at a set in the given list and may be split by a backslash or a tab. Names
    // match by exact case, and a nested name such as "C" is not found without its parent.
    EXPECT_EQ(CMediaAssetSet::findMediaAssetSetByPathKey(CString("Top\\C"), sets), c);
    EXPECT_EQ(CMediaAssetSet::findMediaAssetSetByPathKey(CString("Top\tC\tG"), sets), g);
    EXPECT_EQ(CMediaAssetSet::findMediaAssetSetByPathKey(CString("Top\\c"), sets), nullptr);
    EXPECT_EQ(CMediaAssetSet::findMediaAssetSetByPathKey(CString("C"), sets), nullptr);

    // Takes ID 1 out of both Top and C, so 4 becomes 2: ID 2 in C and ID 4 in G. The false keeps
    // the temporary array from deleting the asset.
    top.removeMediaAssetsFromTree(CMediaAssetArray(asset(0), false));
    EXPECT_EQ(top.getTotalNumMediaAssets(), 2u);
    // Top has one child, so index 1 is just past the end; that ends the process instead of
    // returning null.
    EXPECT_DEATH(top.getChildAtIndex(1), "getChildAtIndex");
}

TEST_F(MediaAssetSet, MarksGoUpClearingGoesDownAndParentsFollowTheirChildren)
{
    CMediaAssetSet top(
        nullptr, 0,
        setDictionary("Top", "t", {}, arrayOf({setDictionary("C", "c", {}), setDictionary("D", "d", {})})),
        mReader);
    CMediaAssetSet* c = top.getChildAtIndex(0);
    CMediaAssetSet* d = top.getChildAtIndex(1);
    // Clearing the mark on a set also clears it on the sets below, which gives the following steps
    // a clean start.
    top.setModified(false);
    EXPECT_FALSE(c->isModified());

    c->addMediaAsset(asset(0));
    EXPECT_TRUE(top.isModified());
    // Clearing one child must leave the mark of its parent and its sibling alone, because the
    // change in C is still there.
    d->setModified(false);
    EXPECT_TRUE(top.isModified());
    EXPECT_TRUE(c->isModified());

    // Moving a set re-parents it without deleting it.
    CMediaAssetSet other(nullptr, 0, setDictionary("Other", "o", {}), mReader);
    other.setModified(false);
    // One call updates both sides: d leaves top's list and joins other's, and the new parent is
    // marked.
    d->setParent(&other);
    EXPECT_EQ(top.getNumChildren(), 1u);
    EXPECT_EQ(other.getChildAtIndex(0), d);
    EXPECT_TRUE(other.isModified());
    // A null parent detaches the set. The object lives on, as it is added to top again and asked
    // for its parent.
    d->setParent(nullptr);
    EXPECT_EQ(other.getNumChildren(), 0u);
    top.addChildSet(d);
    EXPECT_EQ(d->getParent(), &top);

    // Cleared first, so the mark seen afterwards can only come from the removal.
    top.setModified(false);
    top.removeChildSet(d);
    EXPECT_EQ(top.getNumChildren(), 1u);
    EXPECT_TRUE(top.isModified());
    EXPECT_EQ(top.findChildSetByName(CString("C")), c);
    // The lookup by name respects case.
    EXPECT_EQ(top.findChildSetByName(CString("c")), nullptr);
}

// A duplicate gets a new ID, the given name, no parent and a modified mark. Rules and children are
// copied into new objects, while the asset list refers to the same assets.
TEST_F(MediaAssetSet, ADuplicateHasANewIDAndCopiesOfItsChildren)
{
    CMediaAssetSet source(nullptr, CMediaAssetSet::kFlagNewSmartSet,
                          setDictionary("Src", "s", {0, 1}, arrayOf({setDictionary("C", "c", {2})})),
                          mReader);
    source.setString('SCom', CString("note"));
    CMediaAssetSet copy(source, CString("Src copy"));
    EXPECT_NE(copy.getUniqueID(), source.getUniqueID());
    EXPECT_EQ(sUTF8(copy.getName()), "Src copy");
    EXPECT_EQ(copy.getParent(), nullptr);
    EXPECT_TRUE(copy.isModified());
    EXPECT_TRUE(copy.isSmartSet());
    EXPECT_NE(&copy.getSmartItemSet(), &source.getSmartItemSet());
    EXPECT_EQ(idsOf(copy.getMediaAssets()), (std::vector<UInt32>{1, 2}));
    EXPECT_EQ(sUTF8(copy.getString('SCom')), "note");
    ASSERT_EQ(copy.getNumChildren(), 1u);
    EXPECT_NE(copy.getChildAtIndex(0), source.getChildAtIndex(0));
    EXPECT_EQ(sUTF8(copy.getChildAtIndex(0)->getName()), "C");

    // The copy's list is its own once changed.
    copy.removeAllMediaAssets();
    EXPECT_EQ(source.getNumMediaAssets(), 2u);
    EXPECT_EQ(mLibrary->getNumMediaAssets(), 4u);
}

TEST_F(MediaAssetSet, BinsAndRecentSearchesKeepReferencesWithTheirTexts)
{
    CMediaAssetBin bin(CString("Picks"));
    EXPECT_EQ(bin.getUniqueID().getLength(), 36u);
    bin.addMediaAssets(CMediaAssetArray(mLibrary->getMediaAssets()));
    // This asset came in with the list above, so the count stays at 4.
    bin.addMediaAsset(asset(0));
    EXPECT_EQ(bin.getNumMediaAssets(), 4u) << "an asset is held once";
    // Cleared after the additions, so that the comment is the only change that can set the mark.
    bin.setModified(false);
    bin.setComment(CString("for the trailer"));
    EXPECT_TRUE(bin.isModified());
    EXPECT_EQ(sUTF8(bin.getDisplayName(true)), "Picks (4)");

    // A recent search goes by its search string: it is shown as the display name and stored under
    // "searchString", with no "name" key.
    CMediaAssetRecentSearch search(CString("drum -loop"));
    search.addMediaAsset(asset(3));
    search.setComment(CString("c"));
    EXPECT_EQ(sUTF8(search.getDisplayName(true)), "drum -loop (1)");

    StorageHolder storage = newStorage();
    CDictionaryX writtenBin = bin.writeToDictionary(*storage);
    CDictionaryX writtenSearch = search.writeToDictionary(*storage);
    EXPECT_EQ(sUTF8(writtenSearch.getString(CString("searchString"))), "drum -loop");
    EXPECT_FALSE(writtenSearch.containsKey(CString("name")));

    CMediaAssetBin readBin(writtenBin, mReader);
    EXPECT_EQ(readBin.getUniqueID(), bin.getUniqueID());
    EXPECT_EQ(sUTF8(readBin.getName()), "Picks");
    EXPECT_EQ(sUTF8(readBin.getComment()), "for the trailer");
    EXPECT_EQ(idsOf(readBin.getMediaAssets()), (std::vector<UInt32>{1, 2, 3, 4}));
    // Bringing its ID and its assets from the dictionary does not count as a change to the bin.
    EXPECT_FALSE(readBin.isModified());

    CMediaAssetRecentSearch readSearch(writtenSearch, mReader);
    EXPECT_EQ(readSearch.getUniqueID(), search.getUniqueID());
    EXPECT_EQ(sUTF8(readSearch.getSearchString()), "drum -loop");
    EXPECT_EQ(idsOf(readSearch.getMediaAssets()), (std::vector<UInt32>{4}));

    // Removing from a set, bin or search never deletes the asset.
    readBin.removeMediaAssets(CMediaAssetArray(mLibrary->getMediaAssets()));
    EXPECT_EQ(readBin.getNumMediaAssets(), 0u);
    EXPECT_EQ(mLibrary->getNumMediaAssets(), 4u);
}

// Adding a list keeps what is held, then appends each asset not held yet at its first place in the list.
TEST_F(MediaAssetSet, AddingAListAppendsEachAssetNotHeldOnceInItsOrder)
{
    // mHeld and mAdded are fixture indexes, while mIDs are asset IDs, one higher. In "some held"
    // the bin starts with IDs 4, 2; the list offers 1, 2, 3, 4, of which 1 and 3 are new, giving
    // 4, 2, 1, 3.
    struct SCase
    {
        const char* mName;
        std::vector<UInt32> mHeld;
        std::vector<UInt32> mAdded;
        std::vector<UInt32> mIDs;
    } cases[] = {
        {"into an empty bin", {}, {2, 0, 3, 1}, {3, 1, 4, 2}},
        {"given twice", {}, {2, 0, 2, 1, 0, 2}, {3, 1, 2}},
        {"some held", {3, 1}, {0, 1, 2, 3}, {4, 2, 1, 3}},
        {"all held", {1, 0}, {0, 1, 1}, {2, 1}},
        {"nothing", {2}, {}, {3}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        CMediaAssetBin bin(CString("b"));
        for (UInt32 index : test.mHeld)
            bin.addMediaAsset(asset(index));
        CMediaAssetArray added;
        for (UInt32 index : test.mAdded)
            added.add(asset(index));
        bin.setModified(false);
        bin.addMediaAssets(added);
        EXPECT_EQ(idsOf(bin.getMediaAssets()), test.mIDs);
        // The mark is set even when nothing was appended, as in "all held" and "nothing".
        EXPECT_TRUE(bin.isModified());
    }
}

TEST_F(MediaAssetSet, CollectionsMarkChangesOfTheirValuesAndAssets)
{
    CMediaAssetBin bin(CString("b"));
    // The cases share one bin and run in order: "remove value" takes away what "string" set, and
    // "remove" the asset that "add" put in. "remove all" then finds no assets left and must still
    // mark the bin.
    struct SCase
    {
        const char* mName;
        void (*mChange)(CMediaAssetBin&, CMediaAsset*);
    } cases[] = {
        {"array", [](CMediaAssetBin& b, CMediaAsset*) { b.setArray('trks', CArrayX()); }},
        {"string", [](CMediaAssetBin& b, CMediaAsset*) { b.setString('LCom', CString("x")); }},
        {"remove value", [](CMediaAssetBin& b, CMediaAsset*) { b.removeValue('LCom'); }},
        {"remove all values", [](CMediaAssetBin& b, CMediaAsset*) { b.removeAllValues(); }},
        {"add", [](CMediaAssetBin& b, CMediaAsset* a) { b.addMediaAsset(a); }},
        {"remove", [](CMediaAssetBin& b, CMediaAsset* a) { b.removeMediaAsset(a); }},
        {"remove all", [](CMediaAssetBin& b, CMediaAsset*) { b.removeAllMediaAssets(); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        bin.setModified(false);
        c.mChange(bin, asset(0));
        EXPECT_TRUE(bin.isModified());
    }

    // A library deletes what it removes.
    mLibrary->removeMediaAsset(asset(0));
    mLibrary->removeMediaAssets(CMediaAssetArray(asset(0), false));
    EXPECT_EQ(idsOf(mLibrary->getMediaAssets()), (std::vector<UInt32>{3, 4}));
    // The clone of a library refers to the same assets without owning them, so emptying it leaves
    // the library's two in place.
    std::unique_ptr<CMediaAssetCollection> clone(static_cast<CMediaAssetCollection*>(mLibrary->clone()));
    EXPECT_FALSE(clone->ownsMediaAssets());
    EXPECT_EQ(clone->getNumMediaAssets(), 2u);
    clone->removeAllMediaAssets();
    EXPECT_EQ(mLibrary->getNumMediaAssets(), 2u);
    mLibrary->removeAllMediaAssets();
    EXPECT_EQ(mLibrary->getNumMediaAssets(), 0u);
}

TEST_F(MediaAssetSet, ArraysOfTheWrongKindInADamagedFileReadAsEmpty)
{
    // The keys exist and hold arrays, but of strings where dictionaries are expected. Reading has
    // to skip such entries and still give a usable, empty set.
    CArrayX texts;
    texts += CString("not a dictionary");
    CDictionaryX dictionary = setDictionary("S", "id", {});
    dictionary.setArray(CString("mediaAssets"), texts);
    dictionary.setArray(CString("childSets"), texts);
    CMediaAssetSet set(nullptr, 0, dictionary, mReader);
    EXPECT_EQ(set.getNumMediaAssets(), 0u);
    EXPECT_EQ(set.getNumChildren(), 0u);
}
