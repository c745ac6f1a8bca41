// Resolving references through the index of a load answers exactly as the scan of the libraries does.
#include "MediaAssetTestSupport.h"

#include "library/CMediaAssetSet.h"
#include "library/MediaAssetReferenceIndex.h"

using namespace assettest;

namespace {

// Builds four top-level libraries that the tests address by position: 0 is Drums, 1 More Drums, 2
// FX with two children, 3 Cafe. The order of the add calls in SetUp therefore fixes what asset and
// childAsset return.
class MediaAssetReferenceIndex : public CScratchFolderTest
{
protected:
    void SetUp() override
    {
        CScratchFolderTest::SetUp();
        // Two top-level libraries in folders of one name (the first is found by it), one with children
        // found by folder name or, failing that, by library name, and one whose folder name has an accent.
        for (const char* folder : {"x/drums", "y/drums", "fx/hits", "fx/loops", "caf\xC3\xA9"})
            makeFolder(folder);
        add(libraryDictionary("Drums", pathOf("x/drums"), arrayOf({assetDictionary(1, {"kick.wav"})})));
        // Asset 1 exists in both drums folders, asset 2 only here. That lets a test tell which
        // library a "drums" reference was resolved in.
        add(libraryDictionary("More Drums", pathOf("y/drums"),
                              arrayOf({assetDictionary(1, {"snare.wav"}), assetDictionary(2, {"tom.wav"})})));
        // The first child's name differs from its folder only in case, the second's entirely, so
        // "Loops Renamed" can match by library name alone.
        add(libraryDictionary(
            "FX", pathOf("fx"), arrayOf({assetDictionary(9, {"fx.wav"})}),
            arrayOf(
                {childDictionary("Hits", "hits", arrayOf({assetDictionary(3, {"hit.wav"})})),
                 childDictionary("Loops Renamed", "loops", arrayOf({assetDictionary(4, {"loop.wav"})}))})));
        add(libraryDictionary("Cafe", pathOf("caf\xC3\xA9"), arrayOf({assetDictionary(5, {"cup.wav"})})));
    }

    void add(const CDictionaryX& dictionary)
    {
        // Each library is held through its own pointer, so the raw pointers in mLibraries stay
        // valid when this vector grows.
        mOwned.push_back(std::make_unique<CMediaAssetLibrary>(nullptr, dictionary, 0));
        mLibraries.add(mOwned.back().get());
    }
    CMediaAsset* asset(UInt32 library, UInt32 index) const
    {
        return mLibraries[library]->getMediaAssetAtIndex(index);
    }
    // Reaches only into library 2 (FX) and returns the first asset of the given child.
    CMediaAsset* childAsset(UInt32 child) const
    {
        return mLibraries[2]->getChildAtIndex(child)->getMediaAssetAtIndex(0);
    }

    std::vector<std::unique_ptr<CMediaAssetLibrary>> mOwned;
    TPtrArray<CMediaAssetLibrary*> mLibraries;
};

// The key is a folder name or path such as "fx\hits", although it is stored under "libraryName".
// Without withID the objectID entry is absent altogether, which is a different case from an ID of
// 0.
CDictionaryX sReference(const char* key, UInt64 assetID, bool withID = true)
{
    CDictionaryX reference;
    reference.setString(CString("libraryName"), CString(key));
    if (withID)
        reference.setUInt64(CString("objectID"), assetID);
    return reference;
}

} // namespace

TEST_F(MediaAssetReferenceIndex, AnswersAsTheScanOfTheLibraries)
{
    struct SCase
    {
        const char* mKey;
        UInt64 mAssetID;
        CMediaAsset* mExpected;
        // Defaults to true so that only the last case has to spell it out.
        bool mWithID = true;
    };
    const SCase cases[] = {
        {"drums", 1, asset(0, 0)},
        // The first library of the folder name is taken even where only a later one has the asset.
        {"drums", 2, nullptr},
        {"fx", 9, asset(2, 0)},
        {"fx\\hits", 3, childAsset(0)},
        {"fx\\Hits", 3, childAsset(0)},
        {"fx\\Loops Renamed", 4, childAsset(1)},
        {"fx\tloops", 4, childAsset(1)},
        {"fx\\loops\\deeper", 4, nullptr},
        {"caf\xC3\xA9", 5, asset(3, 0)},
        {"cafe\xCC\x81", 5, asset(3, 0)},
        {"FX", 9, nullptr},
        {"nowhere", 1, nullptr},
        {"", 1, nullptr},
        {"drums", 0, nullptr},
        {"drums", 1, nullptr, false},
    };
    // One index serves both rounds; making it inside the loop would leave nothing remembered to
    // test.
    CMediaAssetReferenceIndex index(mLibraries);
    // Twice over: the second round answers from what the first remembered.
    for (int round = 0; round < 2; round++) {
        for (const SCase& testCase : cases) {
            SCOPED_TRACE(std::string(testCase.mKey) + " " + std::to_string(testCase.mAssetID) + " round " +
                         std::to_string(round));
            CDictionaryX reference = sReference(testCase.mKey, testCase.mAssetID, testCase.mWithID);
            // The scan is held to the same expected value, so a wrong expectation can't pass
            // unnoticed as a difference between scan and index.
            EXPECT_EQ(CMediaAssetLibrary::findMediaAssetByReference(reference, mLibraries),
                      testCase.mExpected);
            EXPECT_EQ(index.findMediaAsset(reference), testCase.mExpected);
        }
    }
}

TEST_F(MediaAssetReferenceIndex, FindsAssetsAddedToAKnownLibraryDuringTheRun)
{
    CMediaAssetReferenceIndex index(mLibraries);
    // This miss makes the index look into "drums" before the new asset exists. Without it, the
    // lookup below would not show that later additions are seen.
    EXPECT_EQ(index.findMediaAsset(sReference("drums", 7)), nullptr);
    CMediaAsset* added = new CMediaAsset(*mLibraries[0]);
    EXPECT_EQ(index.findMediaAsset(sReference("drums", added->getID())), added);
}

TEST_F(MediaAssetReferenceIndex, ASetReadThroughItHoldsEachAssetOnceInTheOrderFirstReferredTo)
{
    CMediaAsset* kick = asset(0, 0);
    CMediaAsset* hit = childAsset(0);
    CArrayX references;
    // Six references: hit, kick, hit, one that resolves to nothing, kick, hit. The cast gives the
    // braced list a single element type.
    for (CMediaAsset* referred : {hit, kick, hit, static_cast<CMediaAsset*>(nullptr), kick, hit})
        references += (referred != nullptr) ? referred->newReferenceDictionary() : sReference("nowhere", 1);
    CDictionaryX dictionary;
    dictionary.setString(CString("uniqueID"), CString("picks"));
    dictionary.setString(CString("name"), CString("Picks"));
    dictionary.setArray(CString("mediaAssets"), references);

    CMediaAssetReferenceIndex index(mLibraries);
    // The lambda holds the index by reference, so the index has to be alive whenever the set calls
    // it.
    CMediaAssetSet set(nullptr, 0, dictionary,
                       [&index](const CDictionaryX& reference) { return index.findMediaAsset(reference); });
    // Of the six references, the repeats and the unresolved one add nothing, leaving hit and then
    // kick. The assertion stops the test here if the count is off, before the positions are read.
    ASSERT_EQ(set.getNumMediaAssets(), 2u);
    EXPECT_EQ(set.getMediaAssetAtIndex(0), hit);
    EXPECT_EQ(set.getMediaAssetAtIndex(1), kick);
    // Dropping those references while reading must not mark the set as changed.
    EXPECT_FALSE(set.isModified());
}
